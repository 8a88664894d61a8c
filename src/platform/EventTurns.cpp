#include "platform/EventTurns.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>

namespace {
thread_local int t_turns = 0;
std::atomic<EventTurns::StrayHook> g_strayHook { nullptr };
} // namespace

namespace EventTurns {

Turn::Turn()
{
    ++t_turns;
}

Turn::~Turn()
{
    --t_turns;
}

int Depth()
{
    // Nested loops count only on a thread that runs Qt's events.
    const int loops = QCoreApplication::instance() ? QThread::currentThread()->loopLevel() : 0;
    return t_turns + loops;
}

StrayHook SetStrayHook(StrayHook hook)
{
    return g_strayHook.exchange(hook);
}

void Stray(const std::string& what)
{
    if (const StrayHook hook = g_strayHook.load())
        hook(what);
}

} // namespace EventTurns
