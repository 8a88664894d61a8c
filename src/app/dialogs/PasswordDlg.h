#pragma once
// "Password" (IDD_PASSWORD): the login's entry. With a stored password one text is asked
// for; without one, a new password is entered and then repeated. There are no buttons:
// Enter confirms, Escape cancels.
#include "platform/WinTypes.h"
#include "res/ResourceIds.h"

#include <QDialog>
#include <string>

class CPassword;
class QLabel;
class QLineEdit;

class CPasswordDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_PASSWORD };

    explicit CPasswordDlg(CPassword& store, QWidget* parent = nullptr);
    ~CPasswordDlg() override;
    Q_DISABLE_COPY(CPasswordDlg)

    // Enter: closes with OK, or moves on to the repeated entry, or starts the new
    // password over when the two entries differ.
    void OnOK();
    // After the dialog has closed, however it was closed: the access level (0 refused,
    // 1 user, 2 developer), said in a message. Without a stored password the confirmed
    // text becomes the password.
    int CheckAccess();

    std::string strPassword; // edit 1009, as read at the last Enter
    std::string strConfirm;  // edit 1014, as read at the last Enter
    BOOL bHadPassword = FALSE;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();
    void SetStep(bool confirming);

    CPassword& Store;
    QLabel* pEnterLabel;
    QLineEdit* pEnter;
    QLabel* pConfirmLabel;
    QLineEdit* pConfirm;
};
