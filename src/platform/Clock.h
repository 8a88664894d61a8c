#pragma once
// Wall time for dates in logs and records, and a steady clock for durations.
// Tests install their own clock; everything that reads time goes through here.
#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 UTC, with fractions.
    virtual double WallSeconds() const = 0;
    // Milliseconds on a clock that never jumps (the tick count of the device timing).
    virtual int64_t SteadyMs() const = 0;
    // Waits on the steady clock (a test clock just moves on).
    virtual void Sleep(int64_t ms);

    // The clock in use; never null.
    static Clock& Get();
    // Installs a clock (nullptr restores the system clock). Returns the previous one.
    static Clock* Set(Clock* clock);

    static double Now() { return Get().WallSeconds(); }
    static int64_t TickMs() { return Get().SteadyMs(); }
    static void SleepMs(int64_t ms) { Get().Sleep(ms); }
    // The system's steady clock in ms, whatever clock is installed: for the timing of
    // threads and devices that runs in real time (an installed clock serves one thread).
    static int64_t RealTickMs();
};

// A clock that moves only when told to.
class ManualClock : public Clock {
public:
    explicit ManualClock(double wallSeconds = 1.7e9, int64_t steadyMs = 1000)
        : wall(wallSeconds)
        , steady(steadyMs)
    {
    }
    double WallSeconds() const override { return wall; }
    int64_t SteadyMs() const override { return steady; }
    void AdvanceMs(int64_t ms)
    {
        steady += ms;
        wall += static_cast<double>(ms) / 1000.0;
    }
    void Sleep(int64_t ms) override { AdvanceMs(ms); }
    void SetWall(double seconds) { wall = seconds; }

    double wall;
    int64_t steady;
};

// Installs a clock for the lifetime of the guard.
class ScopedClock {
public:
    explicit ScopedClock(Clock* clock)
        : previous(Clock::Set(clock))
    {
    }
    ~ScopedClock() { Clock::Set(previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous;
};
