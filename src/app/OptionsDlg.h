#pragma once
// "Options" (dialog 152): the signal source, how clients are listed, list filtering, the
// Ln display of band powers, the simulation files, the login password, the automatic
// hardware search and the Bluetooth port. The settings are copied in when the dialog is
// made and written back on OK only.
#include "analysis/ArtifactDetector.h"
#include "app/ModalDialog.h"

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

class COptionsDlg : public CModalDialog {
    Q_OBJECT
public:
    enum {
        IDD = 152,
        IDC_REAL_NAME = 1101,
        IDC_ALIAS_NAME = 1102,
        IDC_PULSE_SENSOR = 1084,
        IDC_ARDO = 1085,
        IDC_ACTIVE_ECG = 1315,
        IDC_PULSE_WAVE = 1051,
        IDC_BEMO = 1087,
        IDC_NO_DEVICE = 1086,
        IDC_BLUETOOTH = 1015,
        IDC_CIRRO = 1142,
        IDC_SENSOR_CHECK = 1036,
        IDC_PERMIT_FILTER = 1103,
        IDC_SHOW_LN = 1294,
        IDC_HR_SIM_FILE = 1034,
        IDC_PPG_SIM_FILE = 1039,
        IDC_ARTIFACTS = 1259,
        IDC_PASSWORD = 1262,
        IDC_AUTO_SEARCH = 1059,
        IDC_BT_PORT = 1323,
    };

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

// The Options dialog; its answer.
int RunOptionsDialog();
