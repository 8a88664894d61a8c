#pragma once
// What the program asks of the desktop: the warning sound, and the screen saver kept off
// while a session runs (through the desktop's org.freedesktop.ScreenSaver service). A
// desktop without the service, or without a session bus, changes nothing and never fails
// the caller.
#include <string>

namespace Desktop {

// The exclamation sound of a message box.
void MessageBeep();

// Keeps the screen saver off until ReleaseScreenSaver; a second call while it is held
// changes nothing. True when the desktop holds it off.
bool InhibitScreenSaver(const std::string& reason);
void ReleaseScreenSaver();
bool ScreenSaverInhibited();

// The name of the Qt bus connection the service is asked on (tests give a private bus);
// empty: the session bus.
void SetScreenSaverBus(const std::string& connectionName);

} // namespace Desktop
