#pragma once
// Where the window's thread runs code that is not the job's. A long job lets the event
// loop turn (its progress takes the waiting events; a nested loop runs while a part of it
// runs apart), and the handlers that run meanwhile (a timer, a posted reply) are not part of
// the job: what the job holds (a database connection) tells their calls by the depth.
#include <string>

namespace EventTurns {

// Around a place where a job lets the waiting events be handled (processEvents).
class Turn {
public:
    Turn();
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
};

// How deep this thread is now in turns and in nested event loops (a QEventLoop's exec, a
// modal dialog's).
int Depth();

// A call refused because a handler made it while a job held what it called. Tests set a
// hook that fails the case; the program has none (the call's caller tells the refusal).
using StrayHook = void (*)(const std::string& what);
StrayHook SetStrayHook(StrayHook hook);
void Stray(const std::string& what);

} // namespace EventTurns
