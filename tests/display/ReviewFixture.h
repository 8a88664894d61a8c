#pragma once
// What the review screens' tests share: the report tests' session of synthetic beats read
// back as the session summary reads it, one channel (HR) unless a test turns GSR and TMP
// on, and the HR chart's intervals taken from the session's own heart-rate series.
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "display/ReviewThirdScreen.h"
#include "reports/ReportFixture.h"
#include "res/ResourceIds.h"

#include <map>

class ReviewTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        theApp.bHrtEnable = 1;
        theApp.bGsrEnable = theApp.bTmpEnable = 0;
        theApp.fHrtUpdate = theApp.fGsrUpdate = theApp.fTmpUpdate = 0.5f;
        theApp.nToolbarId = IDR_SUMMARY_TOOLBAR;
    }
    void TearDown() override
    {
        theApp.bGsrEnable = theApp.bTmpEnable = 0;
        theApp.nToolbarId = 0;
        ReportTest::TearDown();
    }
    // GSR and TMP on, each with two values a second.
    static void WithAllChannels() { theApp.bGsrEnable = theApp.bTmpEnable = 1; }
};

// The R-R intervals of each trial the session holds, from its heart-rate series.
class SessionTachograms : public ITrialTachograms {
public:
    void LoadTrialLines() override
    {
        ++loads;
        lines.clear();
        for (int k = 0; k < static_cast<int>(theApp.curProtocol.Trials.size()); ++k) {
            CCheckedArray<float> hr;
            std::string label;
            if (!theApp.SessionData->GetSeries(0, k, hr, label, FALSE))
                continue;
            CCheckedArray<float>& line = lines[k];
            for (float v : hr)
                line.Add(v > 0.0f ? 60000.0f / v : 0.0f);
        }
    }
    const CCheckedArray<float>* Tachogram(int trial) override
    {
        const auto it = lines.find(trial);
        return it == lines.end() ? nullptr : &it->second;
    }
    std::map<int, CCheckedArray<float>> lines;
    int loads = 0;
};
