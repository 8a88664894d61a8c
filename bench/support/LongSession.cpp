/*
 * Fills theApp with synthetic sessions, so that reports can be measured without a database.
 * MakeLongSession sets colours, flags, protocol and the trials of one session;
 * MakeProgressSessions calls it with no trials for the settings alone, then changes the view mode
 * and adds several sessions. Both give the protocol its trials before adding any record.
 * DropLongSession clears the session data, protocol, view mode function and toolbar id, but leaves
 * the colours and flags as they were set.
 */
#include "support/LongSession.h"

#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "context/ZelApp.h"
#include "database/TrialDefinition.h"

#include <cmath>
#include <string>

namespace {

// A trial of synthetic beats at 60 + variant % 20 beats a minute, with GSR and TMP.
CTrialData SyntheticTrial(int t, int seconds, const COleDateTime& start, int variant)
{
    constexpr double kPi = 3.14159265358979323846;
    CTrialData row;
    row.nTrial = t;
    row.fDuration = static_cast<float>(seconds);
    row.Start = start;
    // Variant 25 gives 60 + 5 = 65 beats a minute, a mean interval of about 923 ms.
    const double mean = 60000.0 / (60.0 + variant % 20);
    for (double s = 0.0; s < seconds;) {
        const double rr = mean + 0.07 * mean * std::sin(2 * kPi * 0.1 * s) + 0.05 * mean * std::sin(2 * kPi * 0.25 * s);
        row.Ibi.Add(static_cast<float>(rr));
        s += rr / 1000.0;
    }
    // Two samples of each signal for every second: 1800 seconds give 3600 values in each array.
    for (int i = 0; i < 2 * seconds; ++i) {
        row.Gsr.Add(4.0f + std::sin(static_cast<float>(i) * 0.01f));
        row.Tmp.Add(90.0f + 0.5f * std::cos(static_cast<float>(i) * 0.002f));
    }
    return row;
}

// The protocol: that many trials of that length, named "Trial 1", ...
void SetProtocol(int trials, int seconds)
{
    theApp.curProtocol.Trials.clear();
    for (int t = 0; t < trials; ++t) {
        CTrialDefinition def;
        def.DurationSec = static_cast<float>(seconds);
        SetTrialName(def, "Trial " + std::to_string(t + 1));
        theApp.curProtocol.Trials.push_back(def);
    }
}

} // namespace

void MakeLongSession(int trials, int seconds)
{
    theApp.SessionData.Create();
    theApp.curClient.FirstName = "Ada";
    theApp.curClient.LastName = "Lovelace";
    theApp.curClient.Birthday = COleDateTime(1980, 5, 17, 0, 0, 0);
    const COLORREF colors[10]
        = { 0x0000FF, 0x007FFF, 0x00FFFF, 0x00FFBF, 0x00FF00, 0x7FFF00, 0xFFFF00, 0xFF7F00, 0xFF0000, 0xFF00FF };
    for (int i = 0; i < 10; ++i)
        theApp.clrTrial[i] = colors[i];
    theApp.clrBackground = 0xBFBFBF;
    theApp.clrPlot = 0xFFFFFF;
    theApp.bNewFormatRow = 1;
    theApp.bShowLn = 1;
    theApp.bHrtEnable = theApp.bGsrEnable = theApp.bTmpEnable = 1;
    theApp.fHrtUpdate = theApp.fGsrUpdate = theApp.fTmpUpdate = 0.5f;
    theApp.bColorPrint = 1;
    // The session as the summary screen reads it back.
    theApp.pfnGetViewMode = [] { return 3; };
    SetProtocol(trials, seconds);
    for (int t = 0; t < trials; ++t)
        theApp.SessionData->AddTrialFromRecord(
            SyntheticTrial(t, seconds, COleDateTime(2024, 3, 5, 8, 0, 0), t), 1, RowLoad::AtTrialIndex);
}

void MakeProgressSessions(int sessions, int trials, int seconds)
{
    MakeLongSession(0, seconds);
    // Loaded one session after another, as the progress summary reads them.
    theApp.pfnGetViewMode = [] { return 4; };
    theApp.nToolbarId = 150;
    // The call above left the protocol without trials, so it is filled here before the records are
    // added.
    SetProtocol(trials, seconds);
    for (int k = 0; k < sessions; ++k)
        for (int t = 0; t < trials; ++t) {
            // A day apart, the trials 40 minutes apart.
            const COleDateTime start(COleDateTime(2024, 3, 5, 8, 0, 0).m_dt + k + t * 40.0 / 1440.0);
            // The variant t + k shifts the rate from session to session: trial 2 of session index
            // 1 starts on 6 March at 9:20 with 63 beats a minute.
            theApp.SessionData->AddTrialFromRecord(SyntheticTrial(t, seconds, start, t + k), k + 1, RowLoad::Append);
        }
}

void DropLongSession()
{
    theApp.nToolbarId = 0;
    theApp.SessionData.reset();
    // While this function is set it keeps reporting mode 3 or 4, so it has to go along with the
    // session.
    theApp.pfnGetViewMode = nullptr;
    theApp.curProtocol = {};
}
