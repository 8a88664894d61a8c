/*
 * Asks for the login password and turns the entry into an access level. At each Enter, OnOK copies
 * the fields into the two strings and decides whether to close, ask for the repeat or start over;
 * it does not judge an entry against a stored password. CheckAccess does that after the dialog has
 * closed, working from those strings alone. Whether a password existed is noted once at
 * construction, and both methods follow that note.
 */
#include "app/dialogs/PasswordDlg.h"

#include "app/dialogs/DeveloperCode.h"
#include "app/dialogs/Password.h"
#include "platform/Prompt.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

void Say(UINT textId)
{
    Prompt::Show(std::string(LoadString(textId)), "", Prompt::Ok, Prompt::Exclamation);
}

QLineEdit* PasswordEdit(QWidget* parent, const char* name, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setProperty("controlId", id);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(255);
    return edit;
}

QLabel* Label(QWidget* parent, const char* text, const char* name, int id, QLineEdit* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setProperty("controlId", id);
    label->setBuddy(buddy);
    return label;
}

} // namespace

CPasswordDlg::CPasswordDlg(CPassword& store, QWidget* parent)
    : QDialog(parent)
    , bHadPassword(store.HasPassword())
    , Store(store)
{
    setObjectName("PasswordDlg");
    CModalDialog::HelpOnF1(this, [] { return static_cast<UINT>(IDD); });
    setWindowTitle("Password");
    pEnter = PasswordEdit(this, "enter", IDC_ENTER);
    pConfirm = PasswordEdit(this, "confirm", IDC_CONFIRM);
    pEnterLabel = Label(this, "&Enter password:", "enterLabel", IDC_ENTER_LABEL, pEnter);
    pConfirmLabel = Label(this, "&Re-enter password:", "confirmLabel", IDC_CONFIRM_LABEL, pConfirm);
    auto* grid = new QGridLayout(this);
    grid->addWidget(pEnterLabel, 0, 0);
    grid->addWidget(pEnter, 0, 1);
    grid->addWidget(pConfirmLabel, 1, 0);
    grid->addWidget(pConfirm, 1, 1);
    setFixedSize(DialogUnitsToPixels(*this, 186, 50));
    // Comes last, since it hides, disables and focuses the widgets made above.
    OnInitDialog();
}

CPasswordDlg::~CPasswordDlg() = default;

void CPasswordDlg::OnInitDialog()
{
    if (bHadPassword) {
        pConfirmLabel->hide();
        pConfirm->hide();
        pConfirm->setEnabled(false);
    } else {
        pConfirmLabel->setEnabled(false);
        pConfirm->setEnabled(false);
    }
    pEnter->setFocus();
}

// The fields are enabled before the focus moves, because a disabled widget cannot take it.
void CPasswordDlg::SetStep(bool confirming)
{
    pEnterLabel->setEnabled(!confirming);
    pEnter->setEnabled(!confirming);
    pConfirmLabel->setEnabled(confirming);
    pConfirm->setEnabled(confirming);
    (confirming ? pConfirm : pEnter)->setFocus();
}

void CPasswordDlg::OnOK()
{
    strPassword = pEnter->text().toStdString();
    strConfirm = pConfirm->text().toStdString();
    // Any text closes the dialog here, even a wrong or empty one; CheckAccess decides what it is
    // worth.
    if (bHadPassword) {
        accept();
        return;
    }
    // At the first Enter the repeat is still empty, so this fails and the code goes on to
    // SetStep(true). Entering "abc" and then "abc" again passes here.
    if (!strConfirm.empty() && strConfirm == strPassword) {
        accept(); // a new password, entered twice
        return;
    }
    if (DeveloperCode::Matches(strPassword)) {
        accept();
        return;
    }
    if (!strConfirm.empty()) {
        Say(IDS_PASSWORD_MISMATCH);
        strPassword.clear();
        strConfirm.clear();
        pEnter->clear();
        pConfirm->clear();
        SetStep(false);
        return;
    }
    // Reached only while the repeat is empty; pressing Enter on an empty repeat just stays at that
    // step.
    SetStep(true);
}

int CPasswordDlg::CheckAccess()
{
    // Tested before anything is stored, so this way in leaves the password store unchanged.
    if (DeveloperCode::Matches(strPassword)) {
        Say(IDS_DEVELOPER_ACCESS);
        return 2;
    }
    // Escape at the repeat leaves strConfirm empty, as it is read only at Enter. SetPassword then
    // stores no password, the test below fails and access is refused.
    if (!bHadPassword)
        Store.SetPassword(strConfirm);
    if (Store.HasPassword() && Store.Matches(strPassword)) {
        Say(IDS_USER_ACCESS);
        return 1;
    }
    Say(IDS_INVALID_PASSWORD);
    return 0;
}

void CPasswordDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event); // Escape cancels
}
