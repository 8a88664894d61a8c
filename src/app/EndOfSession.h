#pragma once
// The end of the desktop session (SIGTERM, SIGINT, SIGHUP) takes the program's normal exit,
// also while start-up still has a message box up.
#include <QObject>

class QSocketNotifier;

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

    QSocketNotifier* pNotifier = nullptr;
    bool bLoopRunning = false;
    bool bQuitRequested = false;
    bool bEndedFromOutside = false;
};
