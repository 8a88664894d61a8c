#pragma once
// When the program may close while a session runs.
#include "platform/WinTypes.h"

inline constexpr const char* kQuitWhileRunningText
    = "You cannot quit program while running session!.\nTerminate session,then quit!";

// The frame's check before the exit has begun, and the document's, which also runs once
// it has: refused while the run of a session holds a trial not saved yet, or a trial's
// clock runs, whatever screen is up.
constexpr bool RunAllowsClose(bool sessionRunning, bool anyTrialStored, bool onlineRunning)
{
    return !onlineRunning && !(sessionRunning && anyTrialStored);
}
