// The watch over a serial sensor's stream: silence, a stream too fast to be the sensor,
// and the delays a loaded machine brings, which must never look like either.
#include "acquisition/StreamWatch.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Verdict = CStreamWatch::Verdict;

// A stream of takes: each `count` values, `afterMs` after the one before.
struct Take {
    int64_t afterMs;
    int count;
};

std::vector<Take> Steady(int rate, int64_t forMs, int64_t tickMs = 55)
{
    std::vector<Take> takes;
    int64_t due = 0, given = 0;
    for (int64_t t = tickMs; t <= forMs; t += tickMs) {
        due = t * rate / 1000;
        takes.push_back({ tickMs, static_cast<int>(due - given) });
        given = due;
    }
    return takes;
}

std::vector<Take> operator+(std::vector<Take> a, const std::vector<Take>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(StreamWatch, SilenceAndSpeedAreToldApartFromDelays)
{
    constexpr int kRate = 250;
    struct Case {
        const char* name;
        std::vector<Take> takes;
        Verdict verdict; // the first verdict that is not Fine, by the last take (Fine: none)
    };
    const Case cases[] = {
        { "the sensor's rate for a minute", Steady(kRate, 60000), Verdict::Fine },
        { "1.5 times its rate for a minute", Steady(kRate * 3 / 2, 60000), Verdict::Fine },
        { "a window that stalled 4 s, then a full buffer at once",
            Steady(kRate, 5000) + std::vector<Take> { { 4000, 1000 } } + Steady(kRate, 20000), Verdict::Fine },
        { "ticks of 500 ms", Steady(kRate, 30000, 500), Verdict::Fine },
        { "nothing for 2.9 s, then the stream again",
            Steady(kRate, 2000) + std::vector<Take> { { 2900, 0 }, { 100, 25 } } + Steady(kRate, 2000), Verdict::Fine },
        { "nothing for 3 s", Steady(kRate, 2000) + std::vector<Take> { { 1500, 0 }, { 1500, 0 } }, Verdict::Silent },
        { "nothing from the start for 3 s", { { 2999, 0 }, { 1, 0 } }, Verdict::Silent },
        { "a full buffer in the first tick", { { 55, 1000 } }, Verdict::TooFast },
        { "three times its rate for 1.5 s after ten seconds", Steady(kRate, 10000) + Steady(kRate * 3, 1500),
            Verdict::TooFast },
        { "a flood after five minutes", Steady(kRate, 300000) + std::vector<Take> { { 55, 1000 } }, Verdict::TooFast },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStreamWatch watch;
        int64_t now = 1000000;
        watch.Start(kRate, now);
        Verdict v = Verdict::Fine;
        for (size_t i = 0; i < c.takes.size() && v == Verdict::Fine; ++i) {
            now += c.takes[i].afterMs;
            v = watch.Take(c.takes[i].count, now);
        }
        EXPECT_EQ(v, c.verdict);
    }
}

TEST(StreamWatch, AStartBeginsAfresh)
{
    CStreamWatch watch;
    watch.Start(62, 0);
    EXPECT_EQ(watch.Take(0, 3000), Verdict::Silent);
    watch.Start(62, 5000);
    EXPECT_EQ(watch.Take(4, 5064), Verdict::Fine);
    EXPECT_EQ(watch.Take(0, 8000), Verdict::Fine);
    EXPECT_EQ(watch.Take(0, 8064), Verdict::Silent);
}

} // namespace
