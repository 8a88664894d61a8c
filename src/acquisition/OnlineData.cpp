/*
 * Starts the block empty and empties it again on Clear, which leaves the tick counts and the
 * display range untouched.
 */
#include "acquisition/OnlineData.h"

namespace {
constexpr int kGrowBy = 500;
}

OnlineData::OnlineData() { Clear(); }

void OnlineData::Clear()
{
    HrTrend.SetSize(0, kGrowBy);
    Raw.SetSize(0, kGrowBy);
    HrBeat.SetSize(0, kGrowBy);
    fLastHr = 0.0f;
}
