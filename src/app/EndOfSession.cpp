#include "app/EndOfSession.h"

#include "app/ZelDoc.h"
#include "app/dialogs/Password.h"
#include "context/ZelApp.h"
#include "display/GraphAdjust.h"
#include "platform/System.h"
#include "platform/gui/WidgetPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

bool g_guardOn = false;

void OnAbruptExit()
{
    if (!g_guardOn)
        return;
    g_guardOn = false;
    // Nobody is left to answer a box.
    SetPromptsWithdrawn(true);
    // The settings files the normal exit writes; the databases stay as their last commit
    // left them.
    theApp.Config.Save();
    if (theApp.pDoc)
        theApp.pDoc->OnCloseDocument();
    if (theApp.GraphAdjust)
        theApp.GraphAdjust->Save();
    if (theApp.Password)
        theApp.Password->Save();
    theApp.ReportUnsavedSettings();
    std::fflush(nullptr);
    _exit(1);
}

} // namespace

void SetAbruptExitGuard(bool on)
{
    static const bool registered = std::atexit(OnAbruptExit) == 0;
    g_guardOn = on && registered;
}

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
