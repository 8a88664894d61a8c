#pragma once
// "End Session Options" (IDD_END_SESSION): whether the saved session is complete or kept open
// to be continued with the next run of its protocol. Its Cancel is hidden: Escape leaves
// the choice unread, and the session is saved as complete.
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

class QRadioButton;

class CEndSessionDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_END_SESSION };
    enum Choice { kComplete = 0, kResume = 1 };

    explicit CEndSessionDlg(QWidget* parent = nullptr);
    ~CEndSessionDlg() override;
    Q_DISABLE_COPY(CEndSessionDlg)

    // The choice is read.
    void OnOK() override;

    int nChoice = kComplete;
    QRadioButton* ctlComplete = nullptr;
    QRadioButton* ctlResume = nullptr;
};
