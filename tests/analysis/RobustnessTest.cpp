// The analysis of bad series: no crash, no hang, nothing unset, and a trial that cannot be
// analysed counts as empty.
#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A sawtooth of seven steps: v, v+6 up to v+36, then v again, so 850 gives 850 to 886 ms. The
// variation matters, since the table below expects a series of equal values to count as empty.
std::vector<float> Steady(size_t n, float v = 850.0f)
{
    std::vector<float> s;
    for (size_t i = 0; i < n; ++i)
        s.push_back(v + static_cast<float>(i % 7) * 6.0f);
    return s;
}

// The series comes in by value, so the caller's stays as it was. The positions are not checked:
// each must be below the size of s.
std::vector<float> With(std::vector<float> s, std::initializer_list<std::pair<size_t, float>> put)
{
    for (auto [i, v] : put)
        s[i] = v;
    return s;
}

} // namespace

TEST(AnalysisRobustness, BadSeriesLiveAndStored)
{
    TempFolder dir;
    theApp.bNewFormatRow = 1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<float> values;   // ms for stored rows; the live run gets 60000 / value
        bool emptyStored;
        bool emptyLive;   // the live run's detector replaces single wild beats
    };
    // The pairs mark the limits. 15 values are empty and 16 are not. Three days are 259,200 s: a
    // beat of 2.7e8 ms (270,000 s) empties a stored trial and one of 2.5e8 ms (250,000 s) does
    // not. The 100,000 steady values last about a day and stay inside.
    const Case cases[] = {
        {"no values", {}, true, true},
        {"one value", {800}, true, true},
        {"two values", {800, 810}, true, true},
        {"15 values", Steady(15), true, true},
        {"16 values", Steady(16), false, false},
        {"all equal", std::vector<float>(300, 900.0f), true, true},
        {"all zero", std::vector<float>(300, 0.0f), true, true},
        {"all negative", std::vector<float>(300, -900.0f), true, true},
        {"all not a number", std::vector<float>(300, nan), true, true},
        {"all infinite", std::vector<float>(300, inf), true, true},
        {"zeros inside", With(Steady(300), {{10, 0}, {11, 0}, {200, 0}}), false, false},
        {"not a number inside", With(Steady(300), {{0, nan}, {50, nan}, {299, nan}}), false, false},
        {"infinity inside", With(Steady(300), {{3, inf}, {4, -inf}}), false, false},
        {"beats beyond 2^22 s", With(Steady(300), {{100, 5e9f}}), true, false},
        {"beats beyond three days", With(Steady(300), {{100, 2.7e8f}}), true, false},
        {"beats within three days", With(Steady(300), {{100, 2.5e8f}}), false, false},
        {"the largest floats", With(Steady(300), {{100, std::numeric_limits<float>::max()}}), true, false},
        {"tiny values", std::vector<float>(300, 1e-30f), true, true},
        {"100,000 values", Steady(100000), false, false},
    };
    for (const Case& c : cases) {
        for (BOOL live : {FALSE, TRUE}) {
            SCOPED_TRACE(std::string(c.what) + (live ? ", live" : ", stored"));
            CSessionData s;
            if (live) {
                CCheckedArray<float> hr;
                // A zero interval turns into an infinite rate here and an infinite one into 0, so
                // the live path meets its own kind of bad number.
                for (float v : c.values)
                    hr.Add(60000.0f / v);
                s.StoreLiveTrial(0, hr);
            } else {
                CTrialData row;
                row.fDuration = 300.0f;
                for (float v : c.values)
                    row.Ibi.Add(v);
                s.AddTrialFromRecord(row, 1, RowLoad::Append);
            }
            std::vector<float> power, freq;
            s.GetSpectrum(0, power, freq);
            // The frequencies are one longer than the powers, except that both are empty where
            // there is no spectrum.
            EXPECT_EQ(freq.size(), power.empty() ? 0u : power.size() + 1);
            const bool empty = live ? c.emptyLive : c.emptyStored;
            EXPECT_EQ(s.IsTrialEmpty(0) != 0, empty);
            // Finite parameters and a spectrum are demanded just of trials that count as analysed;
            // for empty ones the flag itself is the result.
            if (!empty) {
                for (int p = PARAM_HR; p <= PARAM_HF_NORM; ++p)
                    EXPECT_TRUE(std::isfinite(s.GetParam(p, 0))) << p;
                EXPECT_FALSE(power.empty());
            }
            // The series can be fetched for an empty trial too: the call must succeed whatever the
            // values were.
            CCheckedArray<float> hr;
            std::string label;
            EXPECT_TRUE(s.GetSeries(0, 0, hr, label, TRUE));
        }
    }
}
