#include "app/EndOfSession.h"

#include "context/ZelApp.h"
#include "platform/System.h"
#include "platform/gui/WidgetPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

CEndOfSessionWatcher::CEndOfSessionWatcher()
{
    const int fd = System::InstallTerminationPipe();
    if (fd >= 0) {
        pNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(pNotifier, &QSocketNotifier::activated, this, &CEndOfSessionWatcher::OnSignal);
    }
}

void CEndOfSessionWatcher::OnSignal()
{
    if (System::TakeTerminationSignal() == 0)
        return;
    bEndedFromOutside = true;
    if (bLoopRunning) {
        theApp.OnAppExit();
        return;
    }
    // Start-up is waiting in a message box: close it, answer every further one with its
    // cancelling button, and exit once start-up is over.
    bQuitRequested = true;
    SetPromptsWithdrawn(true);
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->done(QDialog::Rejected);
}
