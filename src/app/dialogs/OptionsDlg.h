#pragma once
// "Options" (IDD_OPTIONS): the signal source, how clients are listed, list filtering, the
// Ln display of band powers, the simulation files, the login password, the automatic
// hardware search and the Bluetooth port. The settings are copied in when the dialog is
// made and written back on OK only.
#include "analysis/ArtifactDetector.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

class COptionsDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_OPTIONS };

    explicit COptionsDlg(QWidget* parent = nullptr);
    ~COptionsDlg() override;
    Q_DISABLE_COPY(COptionsDlg)

    void OnInitDialog() override;
    void OnOK() override;
    // FALSE: the dialog's values into the controls; TRUE: the controls into the values.
    void UpdateData(BOOL bSaveAndValidate);
    // The values into the application's settings, in their order.
    void Store() const;

    int nListClientsBy = 0;
    int nSignalSource = -1; // radio index, -1 none
    BOOL bSensorCheck = FALSE;
    BOOL bPermitFilter = FALSE;
    BOOL bShowLn = FALSE;
    std::string strBeatSimFile;
    std::string strPpgSimFile;
    ArtifactSettings Artifacts;
    BOOL bAskPassword = FALSE;
    BOOL bAutoSearchHardware = FALSE;
    std::string strBtComPort;

private:
    QButtonGroup* pListBy;
    QButtonGroup* pSource;
    QCheckBox* pSensorCheck;
    QCheckBox* pPermitFilter;
    QCheckBox* pShowLn;
    QLineEdit* pBeatSimFile;
    QLineEdit* pPpgSimFile;
    QCheckBox* pArtifacts;
    QCheckBox* pPassword;
    QCheckBox* pAutoSearch;
    QComboBox* pBtPort;
};
