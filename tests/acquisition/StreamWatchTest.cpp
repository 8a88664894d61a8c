// The watch over a serial sensor's stream: silence, a stream too fast to be the sensor,
// and the delays a loaded machine brings, which must never look like either.
#include "acquisition/StreamWatch.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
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

// `n` takes of `count` values, `afterMs` apart.
std::vector<Take> Takes(int n, int64_t afterMs, int count)
{
    return std::vector<Take>(static_cast<size_t>(n), Take { afterMs, count });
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
        { "a clock 5 % fast for ten minutes", Steady(kRate * 21 / 20, 600000), Verdict::Fine },
        { "a window that stalled 4 s, then a full buffer at once",
            Steady(kRate, 5000) + std::vector<Take> { { 4000, 1000 } } + Steady(kRate, 20000), Verdict::Fine },
        { "ticks of 500 ms", Steady(kRate, 30000, 500), Verdict::Fine },
        { "nothing for 2.9 s, then the stream again",
            Steady(kRate, 2000) + std::vector<Take> { { 2900, 0 }, { 100, 25 } } + Steady(kRate, 2000), Verdict::Fine },
        // A lagging link: a trickle, then what it held back at once or within a few ticks.
        { "a 2.5 s trickle after two minutes, then the backlog at once",
            Steady(kRate, 120000) + Takes(5, 500, 10) + std::vector<Take> { { 55, 589 } } + Steady(kRate, 20000),
            Verdict::Fine },
        { "a 2 s trickle after a minute, caught up over 0.4 s",
            Steady(kRate, 60000) + Takes(4, 500, 10) + Takes(8, 55, 72) + Steady(kRate, 20000), Verdict::Fine },
        { "three times its rate for 1.5 s after ten seconds (a catch-up)",
            Steady(kRate, 10000) + Steady(kRate * 3, 1500) + Steady(kRate, 20000), Verdict::Fine },
        { "four seconds' values at once after five minutes (a catch-up)",
            Steady(kRate, 300000) + std::vector<Take> { { 55, 1000 } } + Steady(kRate, 20000), Verdict::Fine },
        // The program itself was not running (a freeze, a stopped process, a suspended
        // machine): no take for that long, then the backlog, in pieces as the reader
        // catches up, the first look perhaps before it has any.
        { "the program away 3.2 s, its first look finds nothing yet",
            Steady(kRate, 30000) + std::vector<Take> { { 3200, 0 }, { 55, 0 }, { 55, 814 } } + Steady(kRate, 20000),
            Verdict::Fine },
        { "the program away 5 s, then its backlog in pieces",
            Steady(kRate, 30000) + std::vector<Take> { { 5000, 0 } } + Takes(3, 55, 430) + Steady(kRate, 20000),
            Verdict::Fine },
        { "the program away a minute, then its backlog in pieces",
            Steady(kRate, 30000) + std::vector<Take> { { 60000, 0 } } + Takes(6, 55, 2500) + Steady(kRate, 20000),
            Verdict::Fine },
        { "nothing for 3 s", Steady(kRate, 2000) + Takes(55, 55, 0), Verdict::Silent },
        { "nothing from the start for 3 s", Takes(54, 55, 0) + std::vector<Take> { { 30, 0 } }, Verdict::Silent },
        { "nothing for 3 s, looked at in slow ticks of 1.2 s", Steady(kRate, 2000) + Takes(8, 1200, 0),
            Verdict::Silent },
        { "nothing for 3 s after the program was away",
            Steady(kRate, 2000) + std::vector<Take> { { 5000, 0 } } + Takes(55, 55, 0), Verdict::Silent },
        { "a full buffer in the first tick", { { 55, 1000 } }, Verdict::TooFast },
        { "three times its rate for good after ten seconds", Steady(kRate, 10000) + Steady(kRate * 3, 60000),
            Verdict::TooFast },
        { "a flood after five minutes", Steady(kRate, 300000) + Takes(40, 55, 1000), Verdict::TooFast },
        { "a flood after the program was away", Steady(kRate, 30000) + std::vector<Take> { { 5000, 1250 } }
                + Takes(400, 55, 1000),
            Verdict::TooFast },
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

TEST(StreamWatch, ARefusalKeepsWhatCameBeforeTheFastStreamWhichIsToldBeforeTenSecondsWorthOfItCame)
{
    constexpr int kRate = 250;
    struct Case {
        const char* name;
        std::vector<Take> sensor; // the sensor's own stream
        std::vector<Take> fast;   // then the stream that is not the sensor
    };
    const Case cases[] = {
        { "a flood in the first tick", {}, Takes(100, 55, 1000) },
        { "random bytes after a minute", Steady(kRate, 60000), Takes(100, 55, 1400) },
        { "three times its rate after a minute", Steady(kRate, 60000), Steady(kRate * 3, 60000) },
        { "a flood after a lagging link's catch-up",
            Steady(kRate, 60000) + Takes(4, 500, 10) + Takes(8, 55, 72), Takes(100, 55, 1400) },
        { "a flood after the program was away",
            Steady(kRate, 60000) + std::vector<Take> { { 5000, 1250 } } + Steady(kRate, 3000), Takes(100, 55, 1400) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStreamWatch watch;
        int64_t now = 1000000;
        watch.Start(kRate, now);
        int64_t good = 0, kept = 0;
        std::vector<std::pair<int64_t, int64_t>> given; // time, values so far
        for (const Take& t : c.sensor) {
            now += t.afterMs;
            ASSERT_EQ(watch.Take(t.count, now), Verdict::Fine);
            good += t.count;
            given.emplace_back(now, good);
        }
        // The sensor's values up to a mark's spacing (and a tick) before the fast stream.
        int64_t beforeLastMark = 0;
        for (const auto& [at, sofar] : given)
            if (at <= now - CStreamWatch::kMarkMs - 55)
                beforeLastMark = sofar;
        kept = good;
        Verdict v = Verdict::Fine;
        for (size_t i = 0; i < c.fast.size() && v == Verdict::Fine; ++i) {
            now += c.fast[i].afterMs;
            v = watch.Take(c.fast[i].count, now);
            if (v == Verdict::Fine)
                kept += c.fast[i].count;
        }
        ASSERT_EQ(v, Verdict::TooFast);
        EXPECT_LE(kept - good, CStreamWatch::kRateMargin * kRate * CStreamWatch::kSpanMs / 1000 + kRate)
            << "told before ten seconds' worth of the fast stream came";
        EXPECT_LE(watch.GoodCount(), good) << "nothing of the fast stream is kept";
        EXPECT_GE(watch.GoodCount(), beforeLastMark - kRate / 4) << "what came before it is kept, up to its last mark";
    }
}

// A line that goes on bringing bytes while no value comes from them is not the sensor;
// one that brings nothing, or a few stray bytes, has fallen silent.
TEST(StreamWatch, BytesWithoutValuesAreNotTheSensorAndNoBytesAreSilence)
{
    constexpr int kRate = 250;
    struct Case {
        const char* name;
        int strayBytes;   // on the line once no value comes, from the third second on
        int bytesPerTake; // and on every take after that
        int64_t from;     // the line's count when the trial starts
        Verdict verdict;
    };
    const Case cases[] = {
        { "nothing on the line", 0, 0, 0, Verdict::Silent },
        { "the rest of a frame", 9, 0, 0, Verdict::Silent },
        { "a flood of frame starts", 0, 550, 0, Verdict::Unreadable },
        { "a flood, the line counted since an earlier trial", 0, 550, 1 << 20, Verdict::Unreadable },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStreamWatch watch;
        int64_t now = 1000000, bytes = c.from;
        watch.Start(kRate, now);
        Verdict v = Verdict::Fine;
        for (const Take& t : Steady(kRate, 2000)) {
            now += t.afterMs;
            bytes += 10 * t.count;
            ASSERT_EQ(watch.Take(t.count, now, bytes), Verdict::Fine);
        }
        int64_t silentMs = 0;
        bytes += c.strayBytes;
        while (v == Verdict::Fine && silentMs < 10000) {
            now += 55;
            silentMs += 55;
            bytes += c.bytesPerTake;
            v = watch.Take(0, now, bytes);
        }
        EXPECT_EQ(v, c.verdict);
        EXPECT_LE(silentMs, CStreamWatch::kSilentMs + 55) << "told after the silence's time";
    }
}

TEST(StreamWatch, AStartBeginsAfresh)
{
    CStreamWatch watch;
    watch.Start(62, 0);
    Verdict v = Verdict::Fine;
    for (int64_t t = 50; t <= 3000; t += 50)
        v = watch.Take(0, t);
    EXPECT_EQ(v, Verdict::Silent);
    watch.Start(62, 5000);
    EXPECT_EQ(watch.Take(4, 5064), Verdict::Fine);
    for (int64_t t = 5114; t < 8064; t += 50)
        EXPECT_EQ(watch.Take(0, t), Verdict::Fine) << t;
    EXPECT_EQ(watch.Take(0, 8064), Verdict::Silent);
}

} // namespace
