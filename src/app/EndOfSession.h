#pragma once
// The end of the desktop session (SIGTERM, SIGINT, SIGHUP) takes the program's normal exit,
// also while start-up still has a message box up, and while a session runs: then the run
// ends first as nobody is there to answer it. A long job is cancelled as its Cancel does,
// and the program exits once it has stopped.
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <vector>

class QSocketNotifier;

// An exit() from inside the run, as the window system's code calls when the X connection
// breaks, would leave the application objects to the static destructors, in no fixed
// order and while the objects they use are gone. While the guard is on, such an exit saves
// the settings files, says on standard error what it could not save and ends the process at
// once with status 1. Off again once the normal teardown is done.
void SetAbruptExitGuard(bool on);

class CEndOfSessionWatcher : public QObject {
    Q_OBJECT
public:
    CEndOfSessionWatcher();
    Q_DISABLE_COPY(CEndOfSessionWatcher)

    // The event loop runs from now on: a signal exits at once.
    void SetLoopRunning() { bLoopRunning = true; }
    // A signal came during start-up: the exit is due as soon as the loop runs.
    bool QuitRequested() const { return bQuitRequested; }
    // A signal came at any time: nobody may be there to answer a message at the end.
    bool EndedFromOutside() const { return bEndedFromOutside; }

private:
    void OnSignal();
    // Once no dialog waits for an answer and no long job runs: the run in hand ends as
    // nobody is there to answer, and the program exits.
    void EndWhenIdle();
    // Presses the Cancel of every long job's progress window that is up (the program's and
    // a plain one's, as the export library's); whether a job still runs.
    bool CancelJobs();

    QSocketNotifier* pNotifier = nullptr;
    // The plain progress windows whose Cancel was pressed: their jobs run until they go.
    std::vector<QPointer<QProgressDialog>> pressed;
    bool bLoopRunning = false;
    bool bEnding = false; // the end has begun: a further signal changes nothing
    bool bQuitRequested = false;
    bool bEndedFromOutside = false;
};
