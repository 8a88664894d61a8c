#pragma once
// "Trial Properties" (IDD_TRIAL_PROPERTIES): the name and description of one trial. Its duration
// comes from the protocol dialog it serves; its start and end flags are kept.
#include "context/Records.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <string>

class CProtocolDlg;
class QLineEdit;
class QPlainTextEdit;

class CTrialPropDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_TRIAL_PROPERTIES };
    enum { ModeNew = 1, ModeEdit = 2 };
    static constexpr int kNameChars = 80;
    static constexpr int kDescriptionChars = 240;

    // `trial` is filled on OK (nothing when null). With a protocol dialog the trial takes
    // its duration choice; without one (a running session's trial list) the caller sets it.
    CTrialPropDlg(CTrialDefinition* trial, int mode, const CProtocolDlg* protocolDlg, QWidget* parent = nullptr);
    ~CTrialPropDlg() override;
    Q_DISABLE_COPY(CTrialPropDlg)

    void OnInitDialog() override;
    void OnOK() override;
    void UpdateData(BOOL bSaveAndValidate);

    std::string strName;
    std::string strDescription;
    int nShowAtStart = 0;
    int nShowAtEnd = 0;

private:
    CTrialDefinition* pTrial;
    int nMode;
    const CProtocolDlg* pProtocolDlg;
    QLineEdit* pName;
    QPlainTextEdit* pDescription;
};
