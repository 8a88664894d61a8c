#pragma once
// Process-level services: the crash handler, the end-of-session signals and priority.
#include <string>

namespace System {

// On a processor fault (or abort) the handler appends the prepared line to `logPath`
// with async-signal-safe calls only, then lets the process end with the signal.
void InstallCrashHandler(const std::string& logPath);
// Prepares the line the crash handler writes (the last checkpoint code).
void SetCrashCheckpoint(int code);

// SIGTERM, SIGINT and SIGHUP are turned into a byte on a pipe; returns its read end
// (-1 on failure). The caller watches it and closes the program the normal way.
int InstallTerminationPipe();
// Reads the pending bytes of the pipe; returns the last signal number seen, 0 for none.
int TakeTerminationSignal();

// Asks for the highest scheduling priority this user may have (a lower nice value),
// never a real-time class; refusal is ignored.
void RaiseProcessPriority();
// Asks for the calling thread one step above the priority it has (a reader thread that
// must keep up with its device), within what this user may have; refusal is ignored.
void RaiseThreadPriority();

} // namespace System
