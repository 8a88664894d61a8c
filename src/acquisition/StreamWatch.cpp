#include "acquisition/StreamWatch.h"

void CStreamWatch::Start(int rate, int64_t nowMs)
{
    nRate = rate > 0 ? rate : 1;
    nTotal = 0;
    nLastValueMs = nowMs;
    marks.assign(1, Mark { nowMs, 0 });
}

CStreamWatch::Verdict CStreamWatch::Take(int count, int64_t nowMs)
{
    if (count <= 0)
        return nowMs - nLastValueMs >= kSilentMs ? Verdict::Silent : Verdict::Fine;
    nLastValueMs = nowMs;
    const int64_t total = nTotal + count;
    for (const Mark& m : marks) {
        const int64_t spanMs = nowMs > m.ms ? nowMs - m.ms : 0;
        const int64_t allowed = static_cast<int64_t>(kRateMargin) * nRate * spanMs / 1000 + nRate;
        if (total - m.total > allowed)
            return Verdict::TooFast;
    }
    nTotal = total;
    if (nowMs - marks.back().ms >= kMarkMs)
        marks.push_back(Mark { nowMs, nTotal });
    while (marks.size() > 1 && nowMs - marks.front().ms > kSpanMs)
        marks.pop_front();
    return Verdict::Fine;
}
