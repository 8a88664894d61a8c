/*
 * Time reads and sleeps go through whichever clock is installed in g_clock, falling back to the
 * one static system clock, which RealTickMs() reads directly.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace {

class SystemClock final : public Clock {
public:
    double WallSeconds() const override
    {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }
    int64_t SteadyMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

SystemClock g_system;
Clock* g_clock = nullptr;

} // namespace

void Clock::Sleep(int64_t ms)
{
    // Zero and negative waits return at once.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t Clock::RealTickMs()
{
    return g_system.SteadyMs();
}

Clock& Clock::Get()
{
    return g_clock ? *g_clock : g_system;
}

Clock* Clock::Set(Clock* clock)
{
    // Handed back so that ScopedClock can restore it, which lets guards nest.
    Clock* old = g_clock;
    g_clock = clock;
    return old;
}

