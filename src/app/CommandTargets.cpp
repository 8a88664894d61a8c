#include "app/CommandTargets.h"

#include "platform/Prompt.h"

namespace CommandTargets {

int NotAvailable()
{
    Prompt::Show(kNotAvailableText, "", Prompt::Ok, Prompt::Information);
    return Prompt::IdCancel;
}

namespace {
Dialogs Notices()
{
    Dialogs d;
    d.client = [](CClientRecord&) { return NotAvailable(); };
    d.protocol = [](int, CProtocolRecord&) { return NotAvailable(); };
    d.viewSession = [] { return NotAvailable(); };
    d.questionnaire = [](bool) { return NotAvailable(); };
    return d;
}
} // namespace

Dialogs& Get()
{
    static Dialogs dialogs = Notices();
    return dialogs;
}

void Reset()
{
    Get() = Notices();
}

} // namespace CommandTargets
