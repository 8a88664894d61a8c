#pragma once
// What the progress tests share: the progress screen up, a protocol of three trials and
// sessions loaded one after another as the progress summary loads them, each trial with
// stored results of known values.
#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "context/ZelApp.h"
#include "reports/ReportFixture.h"
#include "res/ResourceIds.h"

#include <cmath>
#include <initializer_list>

class ProgressTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        theApp.pfnGetViewMode = [] { return 4; };
        theApp.nToolbarId = IDR_PROGRESS_TOOLBAR;
        theApp.bNewFormatRow = 0; // the results as stored
        theApp.bGsrEnable = theApp.bTmpEnable = 0;
        SetProtocol(3);
    }
    void TearDown() override
    {
        theApp.nToolbarId = 0;
        theApp.pfnGetProgressParam = nullptr;
        ReportTest::TearDown();
    }

    // The stored result of a parameter in session s (from 0) for trial t: all positive
    // and different, a ratio near 1.
    static float Value(int param, int s, int t)
    {
        if (param == PARAM_LF_HF)
            return 0.8f + 0.1f * static_cast<float>(s) + 0.01f * static_cast<float>(t);
        return 10.0f * static_cast<float>(param + 1) + static_cast<float>(s) + 0.25f * static_cast<float>(t);
    }
    // When session s (from 0) started trial t: 9:00 on the s-th day after 1 March 2024, a
    // trial every six minutes.
    static COleDateTime Start(int s, int t)
    {
        return COleDateTime(COleDateTime(2024, 3, 1, 9, 6 * t, 0).m_dt + static_cast<double>(s));
    }
    // Session s with the trials given, in order; `value` gives each result.
    template <typename F> static void LoadSession(int s, std::initializer_list<int> trials, F value)
    {
        for (int t : trials) {
            CTrialData row;
            row.nTrial = t;
            row.fDuration = 300.0f;
            row.Start = Start(s, t);
            row.bNewFormat = theApp.IsNewFormatRow(); // the format the test gives the rows
            for (int i = 0; i < 330; ++i)
                row.Ibi.Add(900.0f);
            for (int p = 0; p < 13; ++p)
                row.Results.Add(value(p, s, t));
            theApp.SessionData->AddTrialFromRecord(row, 100 + s, RowLoad::Append);
        }
    }
    static void LoadSession(int s, std::initializer_list<int> trials) { LoadSession(s, trials, &Value); }
    // Sessions 0 to 3: trial 1 held, missing, held, missing; session 1 also lacks trial 0.
    static void LoadFourSessions()
    {
        LoadSession(0, { 0, 1, 2 });
        LoadSession(1, { 2 });
        LoadSession(2, { 0, 1, 2 });
        LoadSession(3, { 0, 2 });
    }
    // n sessions holding every trial.
    static void LoadSessions(int n)
    {
        for (int s = 0; s < n; ++s)
            LoadSession(s, { 0, 1, 2 });
    }
};
