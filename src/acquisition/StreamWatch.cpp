#include "acquisition/StreamWatch.h"

#include <algorithm>

void CStreamWatch::Start(int rate, int64_t nowMs)
{
    nRate = rate > 0 ? rate : 1;
    nTotal = 0;
    nStartMs = nLastValueMs = nLastTakeMs = nHoldUntilMs = nowMs;
    nGoodCount = 0;
    nBytesAtValue = -1;
    marks.assign(1, Mark { nowMs, 0 });
}

CStreamWatch::Verdict CStreamWatch::Take(int count, int64_t nowMs, int64_t lineBytes)
{
    if (lineBytes >= 0 && (nBytesAtValue < 0 || count > 0))
        nBytesAtValue = lineBytes;
    const int64_t lastTakeMs = nLastTakeMs;
    const int64_t awayMs = nowMs - lastTakeMs;
    nLastTakeMs = nowMs;
    if (awayMs >= kAwayMs) {
        // Nobody looked for a while: of that time a second counts as silence (as a slow
        // tick would), and the window drops no mark until the backlog of that time is in.
        nLastValueMs = std::min(nLastValueMs + awayMs - kAwayMs, nowMs);
        nHoldUntilMs = nowMs + kSpanMs;
    }
    if (count <= 0) {
        if (nowMs - nLastValueMs < kSilentMs)
            return Verdict::Fine;
        return lineBytes >= 0 && lineBytes - nBytesAtValue > kStrayBytes ? Verdict::Unreadable : Verdict::Silent;
    }
    nLastValueMs = nowMs;
    const int64_t total = nTotal + count;
    const Mark& first = marks.front();
    const int64_t spanMs = std::max<int64_t>(nowMs - first.ms, 0);
    const int64_t allowed = static_cast<int64_t>(kRateMargin) * nRate * spanMs / 1000 + nRate;
    if (total - first.total > allowed) {
        nGoodCount = FastStreamStart(total, nowMs, Mark { lastTakeMs, nTotal });
        return Verdict::TooFast;
    }
    nTotal = total;
    // A backlog still coming (more than its share since the last take) holds the window.
    const int64_t share = static_cast<int64_t>(kRateMargin) * nRate * std::max<int64_t>(awayMs, 0) / 1000 + 1;
    if (nowMs < nHoldUntilMs && count > share)
        nHoldUntilMs = nowMs + kSpanMs;
    if (nowMs - marks.back().ms >= kMarkMs)
        marks.push_back(Mark { nowMs, nTotal });
    if (nowMs >= nHoldUntilMs)
        while (marks.size() > 1 && nowMs - marks.front().ms > kSpanMs)
            marks.pop_front();
    return Verdict::Fine;
}

int64_t CStreamWatch::FastStreamStart(int64_t total, int64_t nowMs, const Mark& lastTake) const
{
    // What the span from each mark (and from the last take) brought beyond what the sensor
    // delivers in it and what it still owed at the mark (a lagging link's backlog):
    // largest from where the fast stream began (an earlier start adds the sensor's own
    // share, a later one misses part of the excess). Of the marks within a quarter
    // second's worth of the largest, the newest.
    auto excess = [&](const Mark& m) {
        const int64_t owed = std::max<int64_t>(nRate * (m.ms - nStartMs) / 1000 - m.total, 0);
        return (total - m.total) - nRate * (nowMs - m.ms) / 1000 - owed;
    };
    int64_t most = excess(lastTake);
    for (const Mark& m : marks)
        most = std::max(most, excess(m));
    if (excess(lastTake) >= most - nRate / 4)
        return lastTake.total;
    for (auto it = marks.rbegin(); it != marks.rend(); ++it)
        if (excess(*it) >= most - nRate / 4)
            return it->total;
    return marks.front().total;
}
