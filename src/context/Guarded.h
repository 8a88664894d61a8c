#pragma once
// The fatal-error guard: a fault inside a guarded step shows the box with the last
// checkpoint code (platform/Trace.h) instead of ending the program.

// "Fatal Error encountered! Code = n" (caption "Exception Handler"), through the teller.
void ShowFatalError();

// Runs the body; any exception that escapes it shows the fatal-error box with the last
// checkpoint code. Returns false when that happened.
template <typename F> bool RunGuarded(F&& body)
{
    try {
        body();
        return true;
    } catch (...) {
        ShowFatalError();
        return false;
    }
}
