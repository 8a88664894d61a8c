#pragma once
// One trial of the open session: its series, its 13 results and its power spectrum.
#include "platform/CheckedArray.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

#include <vector>

class CTrialData {
public:
    COleDateTime Start;       // when the trial was stored, or the stored row's creation date
    float fDuration = 0.0f;   // seconds
    int nTrial = 0;           // 0-based position of the trial in its protocol
    int nRebuild = 0;         // 0: the HR series is rebuilt from the intervals when asked for
    int nSessionKey = 0;      // session record id; 0 for a trial of the live run
    // Seconds per value of the HR, GSR and TMP series of a record read from a stored row
    // (a copy writes them again); 0: the application's current ones.
    float fHrtUpdate = 0.0f;
    float fGsrUpdate = 0.0f;
    float fTmpUpdate = 0.0f;
    // The format of the record's stored row: 1 the current one (analysed as it enters the
    // session data), 0 the older one (its results are those it was stored with).
    BYTE bNewFormat = 1;
    CCheckedArray<float> Ibi;       // beat intervals; in ms with artifacts replaced once analysed
    CCheckedArray<float> Gsr;       // skin conductance, one value per update interval
    CCheckedArray<float> Tmp;       // skin temperature, one value per update interval
    CCheckedArray<float> Results;   // 13 values by ParamIndex
    CCheckedArray<float> Hr;        // heart rate (bpm) derived from the intervals
    std::vector<float> Power;       // spectrum values (ms^2/Hz)
    std::vector<float> Freq;        // their frequencies (Hz), one more than the values
    // The analysis computed no results (a series too short, or longer than it takes);
    // a row of the older format keeps the results it was stored with.
    bool bNoResults = false;
};
