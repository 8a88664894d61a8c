#pragma once
// "End Session Options" (dialog 201): whether the saved session is complete or kept open
// to be continued with the next run of its protocol. It has no Cancel: Escape leaves the
// choice unread, and the session is saved as complete.
#include <QDialog>

class QRadioButton;

class CEndSessionDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 201, IDC_CHOICE = 1265 };
    enum Choice { kComplete = 0, kResume = 1 };

    explicit CEndSessionDlg(QWidget* parent = nullptr);
    ~CEndSessionDlg() override;
    Q_DISABLE_COPY(CEndSessionDlg)

    // OK: the choice is read.
    void OnOK();

    int nChoice = kComplete;
    QRadioButton* ctlComplete = nullptr;
    QRadioButton* ctlResume = nullptr;
};
