#pragma once
// When the program may close while a session runs.
#include "platform/WinTypes.h"

inline constexpr WORD kOnlineToolbarId = 143;
inline constexpr const char* kQuitWhileRunningText =
    "You cannot quit program while running session!.\nTerminate session,then quit!";

// The frame's own check, before the exit has begun.
constexpr bool FrameAllowsClose(WORD toolbarId, bool anyTrialStored, bool onlineRunning)
{
    return toolbarId != kOnlineToolbarId || (!anyTrialStored && !onlineRunning);
}

// The document's check, which also runs once the exit has begun.
constexpr bool DocumentAllowsClose(WORD toolbarId, bool trial0Stored, bool onlineRunning)
{
    return toolbarId != kOnlineToolbarId || (!trial0Stored && !onlineRunning);
}
