/*
 * Checks how implausible beats are found in a series, from the critical value for its length up to
 * runs over plain values and beat records, and how the settings are loaded. A flag of 0 marks an
 * artifact, a nonzero one a good beat. Detect and DetectBeats judge a whole series, while
 * CheckInterval looks at one value between its two neighbours and repairs it in place. The helpers
 * build a nearly constant series with planted values and turn flags back into positions, so a case
 * names just the beats it expects.
 */
#include "analysis/ArtifactDetector.h"
#include "platform/BinaryIO.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A steady series around 800 ms (spread of a few ms) with values put in at given places.
std::vector<float> Steady(int n, std::initializer_list<std::pair<int, float>> put = {})
{
    // The term (i * 7) % 11 mixes 0 to 10, so the values stay between 795 and 805, starting 795,
    // 802, 798, 805. Planted values overwrite, so the length stays n and each place must lie in 0
    // to n - 1.
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(800.0f + static_cast<float>((i * 7) % 11) - 5.0f);
    for (auto [i, x] : put)
        v[static_cast<size_t>(i)] = x;
    return v;
}

std::vector<int> Artifacts(const std::vector<BYTE>& flags)
{
    std::vector<int> at;
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i] == 0)
            at.push_back(static_cast<int>(i));
    return at;
}

struct Beat {
    float value;
    int nSample;
    BYTE bFlag;
};

} // namespace

// Several rows sit on both sides of a step: 6 and 7, 19 and 20, 21 and 22, 101 and 102, 1001 and
// 1002. At the last one the value rises again, from 1.96 to 2.576.
TEST(ArtifactDetector, CriticalValueByLength)
{
    const struct {
        int n;
        double z;
    } rows[] = {{1, 3.04},   {6, 3.04},  {7, 2.78},   {16, 2.22},  {19, 2.17},    {20, 2.145},
                {21, 2.145}, {22, 2.105}, {101, 1.994}, {102, 1.96}, {1001, 1.96}, {1002, 2.576}};
    for (const auto& r : rows)
        EXPECT_EQ(CArtifactDetector::CriticalValue(r.n), r.z) << r.n;

    // The distance from the mean counts without its sign, in units of the deviation: at 1002
    // values 2.5 is still under 2.576, 2.6 is over it.
    CArtifactDetector d;
    EXPECT_TRUE(d.IsOutlier(3.05f, 0.0f, 1.0f, 6));
    EXPECT_FALSE(d.IsOutlier(3.03f, 0.0f, 1.0f, 6));
    EXPECT_FALSE(d.IsOutlier(-2.5f, 0.0f, 1.0f, 1002));
    EXPECT_TRUE(d.IsOutlier(-2.6f, 0.0f, 1.0f, 1002));
    // A deviation of 0: the mean itself is never an outlier, anything else is.
    EXPECT_FALSE(d.IsOutlier(800.0f, 800.0f, 0.0f, 30));
    EXPECT_TRUE(d.IsOutlier(801.0f, 800.0f, 0.0f, 30));
}

// Being an outlier is not enough: the value must also differ clearly from its predecessor, unless
// that one is an artifact or there is none. So 1000 after 850, a change of 17.6 %, stays good,
// while 1500 right after the flagged 1600 is flagged too.
TEST(ArtifactDetector, DetectFlagsOutliersByTheirChange)
{
    struct Case {
        const char* what;
        std::vector<float> values;
        BOOL detrend;
        std::vector<int> artifacts;
    };
    std::vector<float> ramp;
    for (int i = 0; i < 100; ++i)
        ramp.push_back(600.0f + 8.0f * static_cast<float>(i));
    std::vector<float> rampSpike = ramp;
    // The spike of 1400 is only about 1.7 deviations from the ramp's mean of 1000, less than any
    // critical value in the table above. Once the trend is removed it stands out by some 400.
    rampSpike[50] += 400.0f;
    const Case cases[] = {
        {"clean", Steady(40), FALSE, {}},
        {"a jump of 97.5 %", Steady(40, {{2, 1600.0f}}), FALSE, {2}},
        {"an outlier after an artifact, whatever its change", Steady(40, {{2, 1600.0f}, {3, 1500.0f}}), FALSE, {2, 3}},
        {"the first value", Steady(40, {{0, 1600.0f}}), FALSE, {0}},
        {"less than 20 % from a good predecessor", Steady(40, {{10, 850.0f}, {11, 1000.0f}}), FALSE, {}},
        {"a spike on a ramp, without detrend", rampSpike, FALSE, {}},
        {"a spike on a ramp, with detrend", rampSpike, TRUE, {50}},
        {"a ramp with detrend", ramp, TRUE, {}},
        {"all equal", std::vector<float>(30, 900.0f), TRUE, {}},
        {"one value", {900.0f}, TRUE, {}},
    };
    CArtifactDetector d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A wrong length and a filler value show that Detect sizes and fills the flags itself.
        std::vector<BYTE> flags(3, 9);
        const BOOL found = d.Detect(c.values, flags, c.detrend);
        EXPECT_EQ(flags.size(), c.values.size());
        EXPECT_EQ(Artifacts(flags), c.artifacts);
        EXPECT_EQ(found, c.artifacts.empty() ? FALSE : TRUE);
    }
    std::vector<BYTE> flags(3, 9);
    EXPECT_FALSE(d.Detect({}, flags, TRUE));
    EXPECT_TRUE(flags.empty());
}

// Without an artifact the flags stay as they were, so the 0 on beat 4 survives the first run. Once
// beat 9 is found, the flags of the whole series are rewritten and beat 4 becomes good again.
TEST(ArtifactDetector, DetectBeatsWritesFlagsOnlyWhenItFindsAnArtifact)
{
    CArtifactDetector d;
    std::vector<Beat> none;
    EXPECT_FALSE(d.DetectBeats(none));

    std::vector<Beat> beats;
    for (float v : Steady(30))
        beats.push_back({v, 0, 1});
    beats[4].bFlag = 0;   // set by an earlier run
    EXPECT_FALSE(d.DetectBeats(beats));
    EXPECT_EQ(beats[4].bFlag, 0);

    beats[9].value = 1700.0f;
    EXPECT_TRUE(d.DetectBeats(beats));
    for (size_t i = 0; i < beats.size(); ++i)
        EXPECT_EQ(beats[i].bFlag, i == 9 ? 0 : 1) << i;
}

// A replaced value becomes the mean of its neighbours, as 800 and 820 give 810. Neighbours that
// agree closely enough judge the value by themselves; otherwise only the fixed limits count, 300
// to 2000 ms or 30 to 200 bpm. That is why 400 stays between 800 and 1200 but 250 becomes 1000.
TEST(ArtifactDetector, CheckIntervalReplacesImplausibleValues)
{
    struct Case {
        float p, x, q;
        BOOL bpm;
        BOOL replaced;
        float result;
    };
    const Case cases[] = {
        {800, 400, 820, FALSE, TRUE, 810},     // far below both neighbours
        {800, 400, 1200, FALSE, FALSE, 400},   // neighbours differ by more than a third, 400 in range
        {800, 250, 1200, FALSE, TRUE, 1000},   // below 300 ms
        {800, 2100, 1200, FALSE, TRUE, 1000},  // above 2000 ms
        {800, 2000, 1900, FALSE, FALSE, 2000}, // the bounds themselves are plausible
        {310, 300, 290, FALSE, FALSE, 300},
        {800, 1100, 810, FALSE, TRUE, 805},    // above four thirds of both
        {900, 300, 600, FALSE, TRUE, 750},     // the next value at two thirds of the previous is near
        {900, 300, 599, FALSE, FALSE, 300},
        {70, 20, 30, TRUE, TRUE, 50},          // below 30 bpm
        {100, 201, 250, TRUE, TRUE, 175},      // above 200 bpm
        {100, 200, 250, TRUE, FALSE, 200},
        {60, 205, 61, TRUE, TRUE, 60.5},
    };
    CArtifactDetector d;
    for (const Case& c : cases) {
        float p = c.p, x = c.x, q = c.q;
        EXPECT_EQ(d.CheckInterval(&p, &x, &q, c.bpm), c.replaced) << c.p << " " << c.x << " " << c.q;
        EXPECT_FLOAT_EQ(x, c.result);
        // The neighbours are passed by pointer too, but must come back unchanged.
        EXPECT_EQ(p, c.p);
        EXPECT_EQ(q, c.q);
    }
}

TEST(ArtifactDetector, LoadReadsTheWholeBlockOrKeepsTheDefaults)
{
    TempFolder dir;
    Bytes block(ArtifactSettings::kSize, 0);
    BlockWriter w(block);
    // The two zeros hold the places of the floats at offsets 20 and 24, written below.
    const int32_t words[13] = {1, 2, 3, 4, 5, 0, 0, 11, 12, 13, 14, 15, 16};
    for (size_t i = 0; i < 13; ++i)
        w.PutI32(4 * i, words[i]);
    w.PutF32(20, 2.5f);
    w.PutF32(24, 0.25f);
    Bytes longer = block;
    // Bytes after the block are ignored, so a longer file still loads.
    longer.resize(60, 0xEE);
    ASSERT_TRUE(Files::WriteAtomic(dir.File("ZEL.ART"), longer));

    CArtifactDetector d;
    d.SetFileName("ZEL.ART");
    d.Load();
    const ArtifactSettings& s = d.Settings;
    EXPECT_EQ(s.bEnableRejection, 1);
    EXPECT_EQ(s.nWord1, 2);
    EXPECT_EQ(s.nWord4, 5);
    EXPECT_EQ(s.ABMAX, 2.5f);
    EXPECT_EQ(s.ABMIN, 0.25f);
    EXPECT_EQ(s.Alen, 11);
    EXPECT_EQ(s.LASTEVENTS, 12);
    EXPECT_EQ(s.LASTTIME, 13);
    EXPECT_EQ(s.NUMEVENTS, 14);
    EXPECT_EQ(s.PERMAX, 15);
    EXPECT_EQ(s.PERMIN, 16);

    // Short and missing files give the defaults; the rejection switch keeps its value.
    block.resize(51);
    ASSERT_TRUE(Files::WriteAtomic(dir.File("zel.art"), block));
    ASSERT_EQ(std::remove("ZEL.ART"), 0);
    // The first round meets the short file and deletes it at its end; the second finds none, so
    // remove returns -1. The switch is still 1 from the first file, while the other settings go
    // back to their defaults.
    for (int round = 0; round < 2; ++round) {
        d.Load();
        EXPECT_EQ(s.bEnableRejection, 1);
        EXPECT_EQ(s.nWord1, 1);
        EXPECT_EQ(s.nWord2, 1);
        EXPECT_EQ(s.nWord3, 18);
        EXPECT_EQ(s.nWord4, 3);
        EXPECT_EQ(s.ABMAX, 1.4f);
        EXPECT_EQ(s.ABMIN, 0.5f);
        EXPECT_EQ(s.Alen, 10);
        EXPECT_EQ(s.LASTEVENTS, 10);
        EXPECT_EQ(s.LASTTIME, 30);
        EXPECT_EQ(s.NUMEVENTS, 5);
        EXPECT_EQ(s.PERMAX, 64);
        EXPECT_EQ(s.PERMIN, 64);
        ASSERT_EQ(std::remove("zel.art"), round == 0 ? 0 : -1);
    }
    d.nCounter = 7;
    d.Reset();
    EXPECT_EQ(d.nCounter, 0);
    EXPECT_EQ(d.bEvent, 0);
}
