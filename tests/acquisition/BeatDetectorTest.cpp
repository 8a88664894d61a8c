#include "support/SyntheticEcg.h"
#include "acquisition/BeatDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {
struct LiveBeat {
    size_t nSample; // the sample whose call reported the beat
    short rr;
};

std::vector<LiveBeat> RunLive(CBeatDetector& detector, const std::vector<float>& samples, size_t first = 0)
{
    std::vector<LiveBeat> beats;
    for (size_t i = 0; i < samples.size(); ++i)
        if (const short rr = detector.ProcessSample(static_cast<short>(samples[i])))
            beats.push_back({first + i, rr});
    return beats;
}

// The whole number of samples that an interval reported in ms stands for.
int SamplesOf(short ms, int rate)
{
    return static_cast<int>(std::ceil(ms * rate / 1000.0 - 1e-9));
}

// Index of the last true beat at or before the sample (a beat is reported after its peak).
int TrueBeatBefore(const SyntheticEcg& ecg, size_t sample)
{
    const auto it = std::upper_bound(ecg.beats.begin(), ecg.beats.end(), static_cast<double>(sample));
    return static_cast<int>(it - ecg.beats.begin()) - 1;
}

// A warm-up at 600 ms, then intervals between 600 and 1400 ms with a run of equal ones.
std::vector<int> TestRhythm(uint32_t seed)
{
    std::vector<int> rr;
    for (int i = 0; i < 12; ++i)
        rr.push_back(600 + 3 * i);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(600, 1400);
    for (int i = 0; i < 80; ++i)
        rr.push_back(pick(random));
    rr.insert(rr.end(), 10, 800);
    for (int i = 0; i < 30; ++i)
        rr.push_back(pick(random));
    return rr;
}

EcgShape Clean()
{
    EcgShape shape;
    shape.fNoise = 0;
    shape.fWander = 0;
    return shape;
}
} // namespace

TEST(BeatDetector, CheckBeatTable)
{
    struct Case {
        short rr;
        DWORD tick;
        short lastRR;
        DWORD lastTick;
        BOOL result;
        DWORD tickAfter;
    };
    const Case cases[] = {
        {0, 5000, 800, 4000, FALSE, 5000},
        {285, 5000, 800, 4000, FALSE, 5000},   // above 210 beats per minute
        {286, 5000, 800, 4000, TRUE, 5000},
        {2000, 5000, 800, 4000, TRUE, 5000},
        {2001, 5000, 800, 4000, FALSE, 5000},  // below 30 beats per minute
        {-800, 5000, 800, 4000, FALSE, 5000},
        {800, 10000, 800, 9000, FALSE, 10000}, // repeated: 1000 ms passed, more than 1200 needed
        {800, 10200, 800, 9000, FALSE, 10200},
        {800, 10201, 800, 9000, TRUE, 9800},   // placed one interval after the last beat
        {800, 10300, 800, 9000, TRUE, 9800},
        {801, 9100, 800, 9000, TRUE, 9100},    // differs: taken at once
        {1000, 1000, 1000, 0xFFFFFC18, TRUE, 0}, // the tick count wrapped: 2000 ms passed
    };
    for (const Case& c : cases) {
        DWORD tick = c.tick;
        EXPECT_EQ(CBeatDetector::CheckBeat(c.rr, &tick, c.lastRR, c.lastTick), c.result) << c.rr << " at " << c.tick;
        EXPECT_EQ(tick, c.tickAfter) << c.rr << " at " << c.tick;
    }
    for (short rr : {0, 285, 2001, -300})
        EXPECT_FALSE(CBeatDetector::CheckRange(rr)) << rr;
    for (short rr : {286, 800, 2000})
        EXPECT_TRUE(CBeatDetector::CheckRange(rr)) << rr;
}

TEST(BeatDetector, BlockEdgeCases)
{
    CBeatDetector detector(250);

    std::vector<float> zeros(100, 0.0f);
    std::vector<float> feature;
    detector.Process(zeros, &feature);
    EXPECT_TRUE(detector.GetBeatPositions().empty());
    EXPECT_EQ(zeros, std::vector<float>(100, 0.0f));
    EXPECT_EQ(feature, std::vector<float>(100, 0.0f));

    for (size_t n : {0u, 1u}) {
        std::vector<float> tiny(n, 5.0f);
        detector.Process(tiny, &feature);
        EXPECT_TRUE(detector.GetBeatPositions().empty()) << n;
        EXPECT_EQ(tiny, std::vector<float>(n, 0.0f)) << n;
        EXPECT_EQ(feature.size(), n);
    }

    // Values that are not numbers never make the block read or sort out of bounds.
    std::vector<float> bad(300, 0.0f);
    bad[0] = std::nanf("");
    for (size_t p : {40u, 120u})
        bad[p] = 500.0f;
    bad[200] = std::numeric_limits<float>::infinity();
    detector.Process(bad, &feature);
    EXPECT_LE(detector.GetBeatPositions().size(), bad.size());
}

TEST(BeatDetector, BlockOfSevenSamplesSmoothsOnlyPositionThree)
{
    std::vector<float> x = {1, 2, 4, 8, 16, 32, 64};
    CBeatDetector detector(250);
    std::vector<float> feature;
    detector.Process(x, &feature);
    std::vector<float> smoothed = {1, 2, 4, (1 + 2 + 4 + 8 + 16 + 32) / 6.0f, 16, 32, 64};
    std::vector<float> expected(7, 0.0f);
    for (size_t i = 0; i + 1 < 7; ++i)
        expected[i] = std::pow(smoothed[i + 1] - smoothed[i], 4.0f);
    ASSERT_EQ(feature.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(feature[i], expected[i]) << i;
}

TEST(BeatDetector, BlockMarksTheBeatsOfAPulseTrain)
{
    const int rate = 90; // refractory period 29 samples
    std::vector<float> x(200, 0.0f);
    const std::vector<int> peaks = {20, 70, 120, 171};
    for (int p : peaks)
        for (int k = -3; k <= 3; ++k)
            x[static_cast<size_t>(p + k)] = static_cast<float>(100 * (4 - std::abs(k)));
    CBeatDetector detector(rate);
    EXPECT_EQ(detector.GetRefractory(), 29);
    std::vector<float> feature;
    detector.Process(x, &feature);
    const std::vector<int>& beats = detector.GetBeatPositions();
    ASSERT_EQ(beats.size(), peaks.size());
    for (size_t i = 1; i < beats.size(); ++i)
        EXPECT_EQ(beats[i] - beats[i - 1], peaks[i] - peaks[i - 1]);
    for (size_t i = 0; i < x.size(); ++i) {
        const bool beat = std::find(beats.begin(), beats.end(), static_cast<int>(i)) != beats.end();
        EXPECT_EQ(x[i], beat ? 1000.0f : 0.0f) << i;
    }
    for (int b : beats)
        EXPECT_GT(feature[static_cast<size_t>(b)], 0.0f);
}

// Both paths on a synthetic ECG: every interval within one sample and no extra beat, the
// live path after its first 11 beats (its threshold is 0 until then).
TEST(BeatDetector, SyntheticEcgAtTheDeviceRates)
{
    for (int rate : {250, 256, 500}) {
        for (uint32_t seed : {1u, 7u}) {
            EcgShape shape;
            shape.nSeed = seed;
            const SyntheticEcg ecg = MakeSyntheticEcg(rate, TestRhythm(seed), shape);
            const auto trueSamples = [&](int k) { return std::round(ecg.beats[k] - ecg.beats[k - 1]); };

            CBeatDetector live(rate);
            std::vector<int> reported(ecg.beats.size(), 0);
            for (const LiveBeat& b : RunLive(live, ecg.samples)) {
                const int k = TrueBeatBefore(ecg, b.nSample);
                if (k < 12)
                    continue;
                ++reported[static_cast<size_t>(k)];
                EXPECT_LE(std::fabs(SamplesOf(b.rr, rate) - trueSamples(k)), 1.0)
                    << rate << " Hz seed " << seed << " beat " << k << " rr " << b.rr;
            }
            for (size_t k = 12; k < reported.size(); ++k)
                EXPECT_EQ(reported[k], 1) << rate << " Hz seed " << seed << " beat " << k;

            std::vector<float> x = ecg.samples;
            CBeatDetector block(rate);
            block.Process(x);
            const std::vector<int>& p = block.GetBeatPositions();
            ASSERT_EQ(p.size(), ecg.beats.size()) << rate << " Hz seed " << seed;
            for (size_t k = 1; k < p.size(); ++k)
                EXPECT_LE(std::fabs((p[k] - p[k - 1]) - trueSamples(static_cast<int>(k))), 1.0)
                    << rate << " Hz seed " << seed << " beat " << k;
        }
    }
}

// Each detected beat is reported once, so a run of equal intervals must be kept beat by
// beat; the repeat rule meant for devices that repeat their last interval would drop them.
TEST(BeatDetector, RunOfEqualIntervalsIsReportedBeatByBeat)
{
    const int rate = 250;
    std::vector<int> rr(12, 600);
    rr.insert(rr.end(), 30, 800);
    const SyntheticEcg ecg = MakeSyntheticEcg(rate, rr, Clean());
    CBeatDetector detector(rate);
    std::vector<LiveBeat> beats = RunLive(detector, ecg.samples);
    ASSERT_EQ(beats.size(), 42u);
    beats.erase(beats.begin(), beats.begin() + 12);
    int keptByRange = 0;
    int keptByRepeatRule = 0;
    DWORD lastTick = 0;
    for (size_t i = 0; i < beats.size(); ++i) {
        EXPECT_EQ(beats[i].rr, 800) << i; // 200 samples at 250 per second
        keptByRange += CBeatDetector::CheckRange(beats[i].rr);
        DWORD tick = static_cast<DWORD>(beats[i].nSample * 1000 / rate);
        if (i == 0 || CBeatDetector::CheckBeat(beats[i].rr, &tick, beats[i - 1].rr, lastTick)) {
            ++keptByRepeatRule;
            lastTick = tick;
        }
    }
    EXPECT_EQ(keptByRange, 30);
    EXPECT_LT(keptByRepeatRule, 30);
}

TEST(BeatDetector, RefractoryPeriodAndSearchWindowFollowTheIntervals)
{
    const int rate = 250;
    std::vector<int> rr(14, 500);
    const SyntheticEcg fast = MakeSyntheticEcg(rate, rr, Clean());
    CBeatDetector detector(rate);
    EXPECT_EQ(detector.GetRefractory(), 83);
    EXPECT_EQ(detector.GetSearchWindow(), 500);
    std::vector<LiveBeat> beats = RunLive(detector, fast.samples);
    ASSERT_EQ(beats.size(), 14u);
    EXPECT_EQ(beats.back().rr, 500);
    // 500 ms only: upper rate 120 + 60 = 180, lower rate 120 - 60 = 60.
    EXPECT_EQ(detector.GetRefractory(), 83);
    EXPECT_EQ(detector.GetSearchWindow(), 250);

    EcgShape shape = Clean();
    shape.fLeadIn = 0.5;
    const SyntheticEcg mixed = MakeSyntheticEcg(rate, {1000, 500, 1000, 500}, shape);
    beats = RunLive(detector, mixed.samples, fast.samples.size());
    ASSERT_GE(beats.size(), 4u);
    EXPECT_EQ(beats.back().rr, 500);
    // 500 to 1000 ms: upper rate 180, refractory 83; lower rate 60 - 30 = 30, window 500.
    EXPECT_EQ(detector.GetRefractory(), 83);
    EXPECT_EQ(detector.GetSearchWindow(), 500);
    EXPECT_TRUE(detector.GetPeakState().bArmed);
}

TEST(BeatDetector, ThresholdStaysZeroBeforeTheEleventhPeak)
{
    // At one beat a second, the slope that is left once the refractory period has passed
    // outlives it too and counts as a beat while there is no threshold.
    const int rate = 250;
    const SyntheticEcg ecg = MakeSyntheticEcg(rate, std::vector<int>(20, 1000), Clean());
    CBeatDetector detector(rate);
    int shortBeats = 0;
    bool armedSeen = false;
    for (float v : ecg.samples) {
        const short rr = detector.ProcessSample(static_cast<short>(v));
        const PeakState& s = detector.GetPeakState();
        if (s.Peaks.size() < 11) {
            EXPECT_FALSE(s.bArmed);
            EXPECT_EQ(s.fThreshold, 0.0);
            if (rr != 0 && rr < 500)
                ++shortBeats;
        } else if (!armedSeen) {
            armedSeen = true;
            EXPECT_TRUE(s.bArmed);
            EXPECT_GT(s.fThreshold, 0.0);
            EXPECT_DOUBLE_EQ(s.fCeiling, s.fMedianPeak * 1.6);
            EXPECT_DOUBLE_EQ(s.fThreshold, s.fMedianPeak * 0.0625);
        }
    }
    EXPECT_TRUE(armedSeen);
    EXPECT_GT(shortBeats, 0);
}

TEST(BeatDetector, ThresholdFollowsASmallerSignal)
{
    const int rate = 250;
    EcgShape shape = Clean();
    shape.fLeadIn = 0.3;
    shape.fTail = 0.3;
    const SyntheticEcg loud = MakeSyntheticEcg(rate, std::vector<int>(40, 600), shape);
    shape.fAmplitude *= 0.4;
    shape.fTail = 0.6; // long enough to confirm the last beat
    const SyntheticEcg quiet = MakeSyntheticEcg(rate, std::vector<int>(40, 600), shape);

    CBeatDetector detector(rate);
    std::vector<LiveBeat> beats = RunLive(detector, loud.samples);
    const double loudThreshold = detector.GetPeakState().fThreshold;
    const std::vector<LiveBeat> more = RunLive(detector, quiet.samples, loud.samples.size());
    beats.insert(beats.end(), more.begin(), more.end());

    ASSERT_EQ(beats.size(), 81u); // the beat between the two parts included
    for (const LiveBeat& b : beats)
        EXPECT_EQ(b.rr, 600) << b.nSample;
    const PeakState& s = detector.GetPeakState();
    EXPECT_LT(s.fThreshold, 0.25 * loudThreshold); // the loud peaks have left the list
    ASSERT_EQ(s.Peaks.size(), 30u);
    for (size_t i = 1; i < s.Peaks.size(); ++i)
        EXPECT_LT(s.Peaks[i - 1].nIndex, s.Peaks[i].nIndex); // in order of arrival
    EXPECT_EQ(s.Peaks.back().nIndex, s.nLastBeatIndex);
    EXPECT_LE(s.RecentIntervals.size(), 30u);
}

TEST(BeatDetector, GapLongerThanTheIntervalRangeOnlyRestartsTheCount)
{
    // After 100 s of silence the next beat reports 0 (not a wrapped negative interval), and
    // the beats after it their own intervals.
    const int rate = 250;
    EcgShape shape = Clean();
    shape.fOffset = 0;
    const SyntheticEcg ecg = MakeSyntheticEcg(rate, std::vector<int>(20, 600), shape);
    std::vector<float> signal = ecg.samples;
    signal.insert(signal.end(), 100 * rate, 0.0f);
    const size_t resume = signal.size();
    signal.insert(signal.end(), ecg.samples.begin(), ecg.samples.end());

    CBeatDetector detector(rate);
    const std::vector<LiveBeat> beats = RunLive(detector, signal);
    for (const LiveBeat& b : beats)
        EXPECT_GT(b.rr, 0);
    std::vector<short> after;
    for (const LiveBeat& b : beats)
        if (b.nSample >= resume)
            after.push_back(b.rr);
    EXPECT_EQ(after, std::vector<short>(20, 600)); // 21 beats, the first only restarts
    EXPECT_EQ(detector.GetRefractory(), 83);
}

TEST(BeatDetector, VeryLowRatesNeverStall)
{
    for (int rate : {0, 1, 2, 3}) {
        CBeatDetector detector(rate);
        EXPECT_GE(detector.GetRefractory(), 1) << rate;
        std::vector<float> x(64);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float>((i % 8) * 100);
        detector.Process(x);
        EXPECT_LE(detector.GetBeatPositions().size(), x.size()) << rate;
        for (int i = 0; i < 2000; ++i) {
            const short rr = detector.ProcessSample(static_cast<short>((i % 5) * 1000));
            EXPECT_GE(rr, 0) << rate;
        }
        EXPECT_GE(detector.GetRefractory(), 1) << rate;
    }
}

TEST(BeatDetector, ResetStartsAFreshTrial)
{
    const int rate = 256;
    EcgShape shape;
    const SyntheticEcg ecg = MakeSyntheticEcg(rate, TestRhythm(3), shape);
    CBeatDetector fresh(rate);
    const std::vector<LiveBeat> expected = RunLive(fresh, ecg.samples);

    CBeatDetector reused(rate);
    RunLive(reused, std::vector<float>(ecg.samples.begin(), ecg.samples.begin() + 5000));
    reused.Reset();
    const std::vector<LiveBeat> again = RunLive(reused, ecg.samples);
    ASSERT_EQ(again.size(), expected.size());
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].nSample, expected[i].nSample);
        EXPECT_EQ(again[i].rr, expected[i].rr);
    }
}

namespace {

// A resting rhythm about 860 ms, and its slowest and fastest intervals.
std::vector<int> RestingRhythm()
{
    std::vector<int> rr;
    for (int i = 0; i < 120; ++i)
        rr.push_back(static_cast<int>(860 + 60 * std::sin(i * 0.45) + 20 * std::sin(i * 0.05)));
    return rr;
}

struct FlaggedBeat {
    size_t nSample;
    short rr;
    bool learned;
};

std::vector<FlaggedBeat> RunFlagged(CBeatDetector& detector, const std::vector<float>& samples, size_t from, size_t to)
{
    std::vector<FlaggedBeat> beats;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        if (const short rr = detector.ProcessSample(static_cast<short>(samples[i])))
            beats.push_back({ i, rr, detector.LastBeatLearned() != FALSE });
    return beats;
}

} // namespace

// A trial starts in the middle of the signal: while the detector learns it, a T wave or
// the band-pass's start can pass for a beat. Those beats are marked; every beat marked
// learned lies within the played rhythm, give or take the peak's jitter on the noisy
// signal (T waves give intervals far shorter).
TEST(BeatDetector, TheBeatsOfTheLearningPeriodAreMarked)
{
    const std::vector<int> rr = RestingRhythm();
    constexpr int kJitterMs = 40;
    const auto [fastest, slowest] = std::minmax_element(rr.begin(), rr.end());
    const SyntheticEcg ecg = MakeSyntheticEcg(250, rr);
    int outside = 0;
    for (const size_t start : { 0u, 777u, 1234u, 3001u, 5000u, 8888u }) {
        SCOPED_TRACE(start);
        CBeatDetector detector(250);
        const std::vector<FlaggedBeat> beats = RunFlagged(detector, ecg.samples, start, start + 30 * 250);
        ASSERT_GE(beats.size(), 25u);
        size_t firstLearned = beats.size();
        for (size_t i = 0; i < beats.size(); ++i) {
            const FlaggedBeat& b = beats[i];
            if (!b.learned) {
                EXPECT_EQ(firstLearned, beats.size()) << "a learning beat after a learned one, beat " << i;
                outside += b.rr < *fastest - kJitterMs || b.rr > *slowest + kJitterMs;
                continue;
            }
            firstLearned = std::min(firstLearned, i);
            EXPECT_GE(b.rr, *fastest - kJitterMs) << "beat " << i;
            EXPECT_LE(b.rr, *slowest + kJitterMs) << "beat " << i;
        }
        EXPECT_LE(firstLearned, 12u) << "learned by the 12th beat";
    }
    EXPECT_GT(outside, 0) << "some learning beats were T waves";
}

TEST(BeatDetector, ASearchWindowWithoutABeatStartsTheLearningAgain)
{
    const std::vector<int> rr = RestingRhythm();
    SyntheticEcg ecg = MakeSyntheticEcg(250, rr, Clean());
    // Four seconds of a lost signal after the 40th second.
    std::fill(ecg.samples.begin() + 40 * 250, ecg.samples.begin() + 44 * 250, ecg.samples[40 * 250]);
    CBeatDetector detector(250);
    const std::vector<FlaggedBeat> beats = RunFlagged(detector, ecg.samples, 0, 80 * 250);
    size_t before = 0, relearning = 0, after = 0;
    for (const FlaggedBeat& b : beats) {
        if (b.nSample < 40 * 250)
            before += b.learned;
        else if (!b.learned)
            ++relearning;
        else
            ++after;
    }
    EXPECT_GE(before, 30u);
    EXPECT_GE(relearning, 10u) << "the detector learns the signal again";
    EXPECT_GE(after, 20u);
    detector.Reset();
    EXPECT_FALSE(detector.LastBeatLearned());
}
