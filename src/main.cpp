#include "app/AppState.h"
#include "app/EndOfSession.h"
#include "context/ZelApp.h"
#include "platform/OleDateTime.h"
#include "platform/System.h"
#include "platform/gui/WidgetPrompt.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // First of all, so that the end of the desktop session is never missed.
    System::InstallTerminationPipe();
    QApplication application(argc, argv);
    COleDateTime::TakeSystemLocale();
    InstallGuiPlatform();
    CEndOfSessionWatcher endOfSession;
    CreateAppObjects();
    SetAbruptExitGuard(true);
    int code = 0;
    if (theApp.InitInstance(argc, argv)) {
        if (endOfSession.QuitRequested())
            QMetaObject::invokeMethod(
                &application, [] { theApp.OnAppExit(); }, Qt::QueuedConnection);
        endOfSession.SetLoopRunning();
        code = QApplication::exec();
    }
    const int exitCode = theApp.ExitInstance();
    // Ended by the desktop: what is still to say goes to standard error, not into a box
    // that nobody is left to close.
    if (endOfSession.EndedFromOutside())
        SetPromptsWithdrawn(true);
    DestroyAppObjects();
    SetAbruptExitGuard(false);
    return code != 0 ? code : exitCode;
}
