#pragma once
// Watches what a serial sensor delivers during a trial, take by take: a sensor that sends
// nothing for 3 s has gone (unplugged, switched off, its line hung up), and a stream that
// stays faster than the sensor's rate by a clear margin is not the sensor. A delay never
// looks like speed: the rate is judged over the whole window of the last ten seconds, so
// that a lagging link's catch-up is lag, and a backlog that piled up while the program
// itself was not running (no take for a while) is judged against the time it piled up in.
// A line that keeps bringing bytes from which no value comes (a flood of frame starts, say)
// is not silent: it is not the sensor either.
#include <cstdint>
#include <deque>

class CStreamWatch {
public:
    static constexpr int64_t kSilentMs = 3000;
    // Faster than the sensor's rate times this, plus a second's worth, is not the sensor.
    static constexpr int kRateMargin = 2;
    // How far back the window reaches, and how far apart its marks are.
    static constexpr int64_t kSpanMs = 10000;
    static constexpr int64_t kMarkMs = 250;
    // No take for this long: the program was not running (a freeze, a suspended machine);
    // beyond a second its absence is no silence, and its backlog no speed.
    static constexpr int64_t kAwayMs = 1000;
    // More bytes than this on the line over a silence: what comes there is not the sensor.
    static constexpr int64_t kStrayBytes = 32;

    // Unreadable: no value for kSilentMs while the line brought bytes.
    enum class Verdict { Fine, Silent, TooFast, Unreadable };

    // A trial starts: values at `rate` a second are due from `nowMs` on.
    void Start(int rate, int64_t nowMs);
    // `count` new values at `nowMs`, looked at before they are kept; `lineBytes`: the bytes
    // the line has brought so far (-1: not known).
    Verdict Take(int count, int64_t nowMs, int64_t lineBytes = -1);
    // After TooFast: how many of the values kept so far came before the stream went too
    // fast (those up to the last good mark); the rest are the fast stream's.
    int64_t GoodCount() const { return nGoodCount; }

private:
    struct Mark {
        int64_t ms;
        int64_t total; // values before the mark
    };
    // The values before the newest mark (or the last take) from which on the stream
    // brought the most beyond the sensor's rate: where the fast stream began.
    int64_t FastStreamStart(int64_t total, int64_t nowMs, const Mark& lastTake) const;

    std::deque<Mark> marks;
    int64_t nStartMs = 0;
    int64_t nTotal = 0;
    int64_t nLastValueMs = 0;
    int64_t nLastTakeMs = 0;
    int64_t nHoldUntilMs = 0; // after an absence: the window drops no mark until then
    int64_t nGoodCount = 0;
    int64_t nBytesAtValue = -1; // the line's bytes at the last value (-1: none seen yet)
    int nRate = 0;
};
