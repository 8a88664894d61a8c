// The login: the access level from the password store or the developer access code.
#include "app/MainFrame.h"
#include "app/dialogs/Password.h"
#include "app/dialogs/PasswordDlg.h"
#include "context/ZelApp.h"
#include "platform/Prompt.h"

void CZelApp::Login()
{
    if (!Password) {
        nAccessLevel = 0;
        return;
    }
    if (bAskPassword) {
        CPasswordDlg dlg(*Password, m_pMainWnd);
        Prompt::Dialog(
            CPasswordDlg::IDD, static_cast<QDialog*>(&dlg), [&dlg] { return dlg.exec() == QDialog::Accepted ? 1 : 0; });
        nAccessLevel = dlg.CheckAccess();
    } else {
        nAccessLevel = 1;
    }
    // A store of the old layout holds the password's characters: once the user is in,
    // it is written again in the hashed form at once.
    if (nAccessLevel == 1 && Password->IsLegacy())
        Password->Save();
}

void CZelApp::ChangePassword()
{
    Login();
    if (nAccessLevel != 1 || !Password)
        return;
    const Bytes kept = Password->Block();
    Password->Reset();
    Login(); // asks for the new password twice
    if (nAccessLevel == 2)
        Password->LoadBlock(kept);
}
