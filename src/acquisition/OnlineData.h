#pragma once
// The hand-over block of the on-line display: what each on-line tick adds of the running
// trial's raw signal and heart rates. The on-line page draws from it; the session data
// take the trial from it when the trial ends.
#include "platform/CheckedArray.h"

struct OnlineData {
    OnlineData();
    // Empties the three series (they grow by 500 values); no heart rate yet.
    void Clear();

    int nNewRaw = 0;         // raw samples added to Raw in the current tick
    float fYMin = 0.0f;      // display range of the raw signal
    float fYMax = 1000.0f;
    int nNewHr = 0;          // values added to HrTrend in the current tick
    float fLastHr = 0.0f;    // last heart rate (bpm)
    CCheckedArray<float> Raw;       // raw samples of the trial, as the device gave them
    CCheckedArray<float> HrTrend;   // heart rate about once every fHrtUpdate seconds
    CCheckedArray<float> HrBeat;    // heart rate per beat, 60000 / R-R in ms
};
