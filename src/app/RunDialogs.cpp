/*
 * Passes four dialog requests through one helper, whose callback shows a notice and yields
 * IdCancel, the value of a cancelled dialog. The trial and record arguments are left untouched.
 * The questionnaire has no result to return, so it only sets the status text.
 */
#include "app/RunDialogs.h"

#include "app/ZelApp.h"
#include "platform/Prompt.h"
#include "res/ResourceIds.h"

namespace RunDialogs {

namespace {
int NotAvailable(UINT dialogId)
{
    return Prompt::Dialog(static_cast<int>(dialogId), nullptr, [] {
        Prompt::Show("Not available yet.", "", Prompt::Ok, Prompt::Information);
        return static_cast<int>(Prompt::IdCancel);
    });
}
} // namespace

int SelectProtocol()
{
    return NotAvailable(IDD_SELECT_PROTOCOL);
}

int ContinueSession()
{
    return NotAvailable(IDD_VIEW_SESSION);
}

int TrialProperties(QWidget*, CTrialDefinition&, bool)
{
    return NotAvailable(IDD_TRIAL_PROPERTIES);
}

int SaveProtocolAsNew(CProtocolRecord&)
{
    return NotAvailable(IDD_PROTOCOL);
}

void Questionnaire(bool)
{
    // Until the wizard is there, the session runs without it.
    theApp.SetStatusText("The questionnaire of this protocol is not available yet; the session runs without it.");
}

} // namespace RunDialogs
