#pragma once
// Watches what a serial sensor delivers during a trial, take by take: a sensor that sends
// nothing for 3 s has gone (unplugged, switched off, its line hung up), and a stream that
// comes faster than the sensor's rate by a clear margin is not the sensor. A delay never
// looks like speed: the limit of every span looked at grows with the span's own length.
#include <cstdint>
#include <deque>

class CStreamWatch {
public:
    static constexpr int64_t kSilentMs = 3000;
    // Faster than the sensor's rate times this, plus a second's worth, is not the sensor.
    static constexpr int kRateMargin = 2;
    // How far back the spans reach, and how far apart their starts are.
    static constexpr int64_t kSpanMs = 10000;
    static constexpr int64_t kMarkMs = 250;

    enum class Verdict { Fine, Silent, TooFast };

    // A trial starts: values at `rate` a second are due from `nowMs` on.
    void Start(int rate, int64_t nowMs);
    // `count` new values at `nowMs`, looked at before they are kept.
    Verdict Take(int count, int64_t nowMs);

private:
    struct Mark {
        int64_t ms;
        int64_t total; // values before the mark
    };
    std::deque<Mark> marks;
    int64_t nTotal = 0;
    int64_t nLastValueMs = 0;
    int nRate = 0;
};
