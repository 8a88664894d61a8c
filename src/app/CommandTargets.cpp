/*
 * Holds the one set of dialog functions, filled with the program's own on the first call of Get.
 */
#include "app/CommandTargets.h"

#include "app/AppDialogs.h"
#include "app/dialogs/ClientInfoDlg.h"
#include "app/dialogs/ProtocolDlg.h"
#include "app/dialogs/ViewSessionDlg.h"

namespace CommandTargets {

namespace {
Dialogs Defaults()
{
    Dialogs d;
    d.client = RunClientDialog;
    d.protocol = RunProtocolDialog;
    d.viewSession = RunViewSessionDialog;
    d.questionnaire = RunQuestionnaireWizard;
    return d;
}
} // namespace

Dialogs& Get()
{
    static Dialogs dialogs = Defaults();
    return dialogs;
}

void Reset()
{
    // Assigns into the same object, so a reference taken earlier from Get sees the defaults too.
    Get() = Defaults();
}

} // namespace CommandTargets
