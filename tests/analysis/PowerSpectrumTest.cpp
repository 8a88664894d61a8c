/*
 * Follows beat intervals through the whole analysis: normalizing stored values, resampling them
 * onto an even time grid, computing the spectrum, and summing it into bands and report values. The
 * helpers build interval series and run the steps in the order they depend on each other. Expected
 * numbers come from hand calculation, from sums repeated independently in the test, or from the
 * known variance of a signal. The last test also checks the shared cache of transform tables,
 * which outlives a single CPowerSpectrum.
 */
#include "analysis/FftTables.h"
#include "analysis/Intervals.h"
#include "analysis/PowerSpectrum.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

namespace {

CCheckedArray<float> Series(std::initializer_list<float> values)
{
    CCheckedArray<float> s;
    for (float v : values)
        s.Add(v);
    return s;
}

// Intervals of a heart whose rate is modulated at f Hz for the given number of seconds.
std::vector<float> Modulated(double f, double seconds, double depth = 60.0)
{
    // Each interval is taken from the sine at the time its beat begins, and that interval in ms
    // then advances t in seconds. The beats are therefore unevenly spaced, as in a real recording,
    // and the last one may overshoot the requested length.
    std::vector<float> rr;
    double t = 0.0;
    while (t < seconds) {
        const float r = static_cast<float>(900.0 + depth * std::sin(2.0 * std::numbers::pi * f * t));
        rr.push_back(r);
        t += r * 0.001;
    }
    return rr;
}

struct Analysis {
    BOOL ok;
    std::vector<float> power, freqs;
    std::vector<SpectralBand> bands;
    ReportValues rv;
};

// The series is taken by value because Compute replaces and trims artifacts in place. Band powers
// must be filled in before GetResults, which reads them from the table. The getters run even when
// Compute fails, so that tests can check what a failed analysis leaves behind.
Analysis Analyse(std::vector<float> a, const std::vector<BYTE>* flags = nullptr)
{
    CPowerSpectrum ps(2, 123);
    Analysis r;
    r.ok = ps.Compute(a, flags);
    ps.GetPower(r.power);
    ps.GetFrequencies(r.freqs);
    r.bands = MakeBandTable();
    ps.ComputeBandPowers(r.bands);
    r.rv = ps.GetResults(r.bands);
    return r;
}

} // namespace

TEST(NormalizeIntervals, SignsFlagsAndHeartRates)
{
    struct Case {
        const char* what;
        CCheckedArray<float> in;
        bool withFlags;
        std::vector<float> out;
        std::vector<BYTE> flags;
    };
    // In the flags 1 means a good beat and 0 an artifact. Heart rates are converted with 60000 /
    // rate, so 75 becomes 800 ms. The decision covers the whole series: one low value in four
    // changes nothing, but two in five convert every value, so 900 becomes 66.67. A 0 is left
    // alone, as it has no reciprocal.
    const Case cases[] = {
        {"an artifact by its sign", Series({800, -900, 780}), true, {800, 900, 780}, {1, 0, 1}},
        {"no flags keep the sign", Series({800, -900, 780}), false, {800, -900, 780}, {}},
        {"older heart rates", Series({75, 80, 70}), true, {800, 750, 857.142857f}, {1, 1, 1}},
        {"one rate of four is not a heart-rate series", Series({50, 900, 900, 900}), true, {50, 900, 900, 900}, {1, 1, 1, 1}},
        {"two of five are", Series({50, 60, 900, 900, 900}), true, {1200, 1000, 66.666667f, 66.666667f, 66.666667f},
         {1, 1, 1, 1, 1}},
        {"a 0 stays 0 and is an artifact", Series({60, 0, 75}), true, {1000, 0, 800}, {1, 0, 1}},
        {"a 0 without flags", Series({60, 0, 75}), false, {1000, 0, 800}, {}},
        {"negative heart rates without flags", Series({-60, 75, 80}), false, {-1000, 800, 750}, {}},
        {"empty", Series({}), true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCheckedArray<float> s;
        s.Copy(c.in);
        // Two sevens match no expected result, so they reveal whether the vector was resized and
        // rewritten, or left untouched when no flags are passed.
        std::vector<BYTE> flags{7, 7};
        NormalizeIntervals(s, c.withFlags ? &flags : nullptr);
        ASSERT_EQ(s.GetSize(), static_cast<int>(c.out.size()));
        for (int i = 0; i < s.GetSize(); ++i)
            EXPECT_FLOAT_EQ(s[i], c.out[static_cast<size_t>(i)]) << i;
        if (c.withFlags)
            EXPECT_EQ(flags, c.flags);
        else
            EXPECT_EQ(flags, (std::vector<BYTE>{7, 7}));
    }
}

TEST(NormalizeIntervals, StoredTrialSecondsAndTheLongestTrialAnalysed)
{
    const float nan = std::nanf("");
    // The first interval adds no time, because its beat is the origin: 800, 1000, 1200 lasts 1.0 +
    // 1.2 = 2.2 s. The heart rates 60, 75, 50, 100 become 1000, 800, 1200, 600 ms and last 2.6 s.
    const struct {
        const char* what;
        CCheckedArray<float> in;
        double seconds;
    } cases[] = {
        { "the first beat sits at the start", Series({ 800, 1000, 1200 }), 2.2 },
        { "an artifact by its magnitude", Series({ 800, -1000, 1200 }), 2.2 },
        { "heart rates as intervals", Series({ 60, 75, 50, 100 }), 2.6 },
        { "zeros and no numbers take no time", Series({ 800, 0, nan, 900 }), 0.9 },
        { "one beat", Series({ 900 }), 0.0 },
        { "none", Series({}), 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(StoredTrialSeconds(c.in), c.seconds, 1e-9) << c.what;

    // The analysis takes a series whose beats end at the limit, and none beyond it.
    for (const float last : { 16384000.0f, 16385000.0f }) {
        CCheckedArray<float> series = Series({ 800 });
        for (int i = 0; i < 15; ++i)
            series.Add(16384000.0f);
        series.Add(last);
        // Sixteen intervals of 16384000 ms follow the first beat and end at 262144 s. The longer
        // last interval ends one second later and must be refused, by this comparison and by the
        // analysis alike.
        const bool within = StoredTrialSeconds(series) <= kMaxBeatSeconds;
        EXPECT_EQ(within, last == 16384000.0f);
        EXPECT_EQ(Analyse(std::vector<float>(series.begin(), series.end())).ok != 0, within) << last;
    }
}

TEST(LinearResampler, GridValuesAndDuration)
{
    // At 2 Hz the grid step is 0.5 s, so 15 s gives 15 * 2 + 1 = 31 points with both ends
    // included.
    CLinearResampler r(2.0f);
    std::vector<float> out;
    r.Resample(0.0f, std::vector<float>(16, 1000.0f));
    r.GetResult(out);
    EXPECT_EQ(out, std::vector<float>(31, 1000.0f));   // beats at 0 .. 15 s
    EXPECT_EQ(r.GetGridTimes().back(), 15.0f);
    EXPECT_EQ(r.GetDuration(), 15);

    r.Resample(0.0f, {800, 1000});
    r.GetResult(out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_FLOAT_EQ(out[0], 800.0f);
    EXPECT_FLOAT_EQ(out[1], 900.0f);   // half-way to the second beat at 1.0 s
    EXPECT_FLOAT_EQ(out[2], 1000.0f);  // the last beat lies on the grid: it carries the last interval

    // The grid stops at 1.0 s, the last half second not beyond the final beat at 1.4 s.
    r.Resample(0.0f, {700, 700, 700});  // beats at 0, 0.7, 1.4
    r.GetResult(out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(r.GetDuration(), 1);

    // Beat times that are not finite and increasing, or too late, give no grid.
    const std::vector<std::vector<float>> bad = {
        {800, -800, 900}, {800, 0, 900}, {800, NAN, 900}, {800, INFINITY, 900}, {800, 4.2e9f}, {800, 3e9f, 1e-3f},   // the last beat time rounds onto the one before
    };
    for (const auto& b : bad) {
        // The resampler still holds a good grid from the calls above, so an empty result also
        // proves that a failure discards the earlier one.
        r.Resample(0.0f, b);
        r.GetResult(out);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(r.GetDuration(), 0);
    }
    r.Resample(NAN, {800, 900});
    r.GetResult(out);
    EXPECT_TRUE(out.empty());
    r.Resample(0.0f, {});
    r.GetResult(out);
    EXPECT_TRUE(out.empty());
    // Just within the last beat time allowed; one second beyond it gives no grid.
    r.Resample(262140.0f, {1000, 4000});
    // Only the second interval adds time: 262140 + 4 = 262144 s. Four seconds at 2 Hz give 4 * 2 +
    // 1 = 9 points.
    r.GetResult(out);
    EXPECT_EQ(out.size(), 9u);
    r.Resample(262141.0f, {1000, 4000});
    r.GetResult(out);
    EXPECT_TRUE(out.empty());
}

TEST(PowerSpectrum, SixteenEqualIntervals)
{
    // Sixteen is the smallest number of intervals that gives a spectrum here. A constant series
    // has no power in any band, which also shows that its mean of 1000 ms does not leak into the
    // value at 0 Hz.
    const Analysis a = Analyse(std::vector<float>(16, 1000.0f));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.power.size(), 15u);   // 31 grid points
    EXPECT_EQ(a.freqs.size(), 16u);
    EXPECT_FLOAT_EQ(a.rv[RV_HR], 60.0f);
    EXPECT_FLOAT_EQ(a.rv[RV_MEAN_NN], 1000.0f);
    EXPECT_EQ(a.rv[RV_SDNN], 0.0f);
    EXPECT_EQ(a.rv[RV_RMSSD], 0.0f);
    for (const SpectralBand& b : a.bands)
        EXPECT_EQ(b.fPower, 0.0f) << b.strName;
    EXPECT_TRUE(std::isnan(a.rv[RV_LF_NORM]));   // 0/0: the trial counts as empty
    EXPECT_EQ(a.rv[RV_ZERO], 0.0f);
    EXPECT_EQ(a.rv[RV_UNUSED], 0.0f);
}

TEST(PowerSpectrum, FrequencyAxisAndBandEdges)
{
    // 601 grid points: beats every 500 ms up to 300 s.
    const Analysis b = Analyse(std::vector<float>(601, 500.0f));
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.power.size(), 300u);
    ASSERT_EQ(b.freqs.size(), 301u);
    // The bins are 1/300 Hz apart for a 300 s grid, and the last one, k = 300, is half the
    // sampling rate of 2 Hz. There is one frequency more than there are power values.
    for (size_t k = 0; k <= 300; ++k)
        EXPECT_FLOAT_EQ(b.freqs[k], static_cast<float>(k) / 300.0f);
    EXPECT_EQ(b.freqs[300], 1.0f);
    const SpectralBand& vlf = b.bands[2];
    const SpectralBand& lf = b.bands[1];
    EXPECT_TRUE(vlf.fLow > b.freqs[0] && vlf.fLow <= b.freqs[1]);   // VLF begins at k = 1
    EXPECT_TRUE(lf.fLow > b.freqs[11] && lf.fLow <= b.freqs[12]);   // LF at k = 12 (0.04 Hz)
    // The equality has to be exact: the lower band edge is inclusive, so a bin frequency rounded
    // slightly below 0.04 would move this bin from LF to VLF.
    EXPECT_EQ(b.freqs[12], lf.fLow);
}

TEST(PowerSpectrum, BandsSumTheirSpectrumValues)
{
    const Analysis a = Analyse(Modulated(0.1, 300));
    ASSERT_TRUE(a.ok);
    // Repeats the band sums in double precision. Lower edges are inclusive and upper edges
    // exclusive, so a bin on 0.04 or 0.15 counts once. The total has no lower edge and thus
    // includes bins below 0.0033 Hz that belong to no other band.
    double tp = 0, lf = 0, hf = 0, vlf = 0;
    for (size_t k = 0; k < a.power.size(); ++k) {
        const float f = a.freqs[k];
        tp += f < 0.4f ? a.power[k] : 0.0f;
        lf += (f >= 0.04f && f < 0.15f) ? a.power[k] : 0.0f;
        hf += (f >= 0.15f && f < 0.4f) ? a.power[k] : 0.0f;
        vlf += (f >= 0.0033f && f < 0.04f) ? a.power[k] : 0.0f;
    }
    EXPECT_NEAR(a.rv[RV_TOTAL_POWER], tp, 1e-4 * tp);   // from 0 Hz
    EXPECT_NEAR(a.rv[RV_LF], lf, 1e-4 * lf);
    // HF and VLF may be close to 0 for a 0.1 Hz modulation, where a purely relative tolerance
    // would be too strict; the 1e-6 covers that.
    EXPECT_NEAR(a.rv[RV_HF], hf, 1e-4 * hf + 1e-6);
    EXPECT_NEAR(a.rv[RV_VLF], vlf, 1e-4 * vlf + 1e-6);
    // The denominator is total power without VLF, so LF and HF norms are percentages of what
    // remains above the VLF band.
    EXPECT_FLOAT_EQ(a.rv[RV_LF_NORM], a.rv[RV_LF] * 100.0f / (a.rv[RV_TOTAL_POWER] - a.rv[RV_VLF]));
    EXPECT_FLOAT_EQ(a.rv[RV_HF_NORM], a.rv[RV_HF] * 100.0f / (a.rv[RV_TOTAL_POWER] - a.rv[RV_VLF]));
    EXPECT_FLOAT_EQ(a.rv[RV_LF_HF], a.rv[RV_LF] / a.rv[RV_HF]);
}

TEST(PowerSpectrum, ModulationAt0p1HzIsLowFrequencyAndAt0p25HzHighFrequency)
{
    // 0.1 Hz falls inside LF (0.04 to 0.15) and 0.25 Hz inside HF (0.15 to 0.4). Uneven beats and
    // linear interpolation spread a little power elsewhere, so the checks ask for dominance, not
    // for an empty other band.
    const Analysis lf = Analyse(Modulated(0.1, 300));
    const Analysis hf = Analyse(Modulated(0.25, 300));
    ASSERT_TRUE(lf.ok && hf.ok);
    EXPECT_GT(lf.rv[RV_LF], 20.0f * lf.rv[RV_HF]);
    EXPECT_GT(lf.rv[RV_LF_NORM], 90.0f);
    EXPECT_GT(hf.rv[RV_HF], 20.0f * hf.rv[RV_LF]);
    EXPECT_GT(hf.rv[RV_HF_NORM], 90.0f);
    // A sine of amplitude 60 ms carries 1800 ms^2; the window keeps 3/8 of it.
    EXPECT_NEAR(lf.rv[RV_LF], 0.375 * 1800.0, 0.1 * 0.375 * 1800.0);
}

TEST(PowerSpectrum, TotalPowerIsThreeEighthsOfTheResampledVariance)
{
    // A long stationary random series whose power lies below 0.4 Hz: random phases at
    // random frequencies.
    std::mt19937 gen(4);
    // The upper limit of 0.35 Hz keeps the components under the 0.4 Hz end of the total power sum;
    // power above it would be missing from the ratio. The fixed seed makes the series repeatable.
    std::uniform_real_distribution<double> freq(0.01, 0.35), phase(0.0, 2.0 * std::numbers::pi);
    std::vector<std::pair<double, double>> parts;
    for (int i = 0; i < 40; ++i)
        parts.emplace_back(freq(gen), phase(gen));
    std::vector<float> rr;
    // Forty sines of amplitude 8 can move the interval by at most 320 ms, so it stays at 580 ms or
    // more and time keeps advancing.
    for (double t = 0.0; t < 3600.0;) {
        double v = 900.0;
        for (auto [f, p] : parts)
            v += 8.0 * std::sin(2.0 * std::numbers::pi * f * t + p);
        rr.push_back(static_cast<float>(v));
        t += v * 0.001;
    }
    const Analysis a = Analyse(rr);
    ASSERT_TRUE(a.ok);
    // The variance is taken from the resampled series, not from rr, because interpolation itself
    // lowers the variance. The rate must match the 2 Hz used by Analyse.
    CLinearResampler r(2.0f);
    r.Resample(0.0f, rr);
    std::vector<float> x;
    r.GetResult(x);
    double mean = 0, var = 0;
    for (float v : x)
        mean += v;
    mean /= static_cast<double>(x.size());
    for (float v : x)
        var += (v - mean) * (v - mean);
    // Division by n, not n - 1, matches the power of the series as the mean of its squared
    // deviations.
    var /= static_cast<double>(x.size());
    EXPECT_NEAR(a.rv[RV_TOTAL_POWER] / var, 3.0 / 8.0, 0.05 * 3.0 / 8.0);
}

TEST(PowerSpectrum, RmsSdDividesByTheNumberOfIntervals)
{
    std::vector<float> rr;
    for (int i = 0; i < 20; ++i)
        rr.push_back(i % 2 ? 1000.0f : 900.0f);
    const Analysis a = Analyse(rr);
    ASSERT_TRUE(a.ok);
    // Twenty intervals have 19 differences of 100 ms each. Dividing by 20 gives sqrt(9500), about
    // 97.47; dividing by 19 would give exactly 100.
    EXPECT_FLOAT_EQ(a.rv[RV_RMSSD], static_cast<float>(std::sqrt(19.0 * 100.0 * 100.0 / 20.0)));
    EXPECT_FLOAT_EQ(a.rv[RV_MEAN_NN], 950.0f);
}

TEST(PowerSpectrum, ArtifactReplacement)
{
    std::vector<float> rr = {800, 1500, 820, 810};
    rr.resize(20, 805.0f);
    std::vector<BYTE> flags(rr.size(), 1);
    flags[1] = 0;
    std::vector<float> a = rr;
    CPowerSpectrum ps(2, 0);
    ASSERT_TRUE(ps.Compute(a, &flags));
    // The flagged 1500 becomes the mean of its neighbours, (800 + 820) / 2 = 810. The replacement
    // is written into the caller's vector, and GetTimeSeries returns the same values.
    EXPECT_EQ(std::vector<float>(a.begin(), a.begin() + 4), (std::vector<float>{800, 810, 820, 810}));
    EXPECT_EQ(ps.GetTimeSeries(), a);

    // A run of three between 800 and 1000: 850, 900, 950. Artifacts at the ends go.
    rr = {1, 2, 800, 0, 0, 0, 1000};
    rr.resize(25, 900.0f);
    rr.push_back(5);
    flags.assign(rr.size(), 1);
    // Two artifacts lead the series, three form the inner run and one ends it. The inner ones are
    // filled in steps of (1000 - 800) / 4 = 50. The outer three have a good neighbour on one side
    // only and are removed, which shortens the series from 26 to 23.
    flags[0] = flags[1] = flags[3] = flags[4] = flags[5] = flags.back() = 0;
    a = rr;
    ASSERT_TRUE(ps.Compute(a, &flags));
    ASSERT_EQ(a.size(), rr.size() - 3);
    EXPECT_EQ(std::vector<float>(a.begin(), a.begin() + 5), (std::vector<float>{800, 850, 900, 950, 1000}));
    EXPECT_EQ(a.back(), 900.0f);
}

TEST(PowerSpectrum, NoSpectrumCases)
{
    struct Case {
        const char* what;
        std::vector<float> values;
        std::vector<BYTE> flags;   // empty: no flags
    };
    std::vector<BYTE> trimmed(20, 0);
    for (int i = 5; i < 20; ++i)
        trimmed[static_cast<size_t>(i)] = 1;   // 15 good values remain
    // The rows fail at different stages. Sixteen intervals of 300 ms are enough values, but their
    // last beat is at 4.5 s, which gives only 10 grid points. The negative intervals come without
    // flags, so they keep their sign and beat times run backwards.
    const Case cases[] = {
        {"15 values", std::vector<float>(15, 800.0f), {}},
        {"empty", {}, {}},
        {"all artifacts", std::vector<float>(40, 800.0f), std::vector<BYTE>(40, 0)},
        {"fewer than 16 after trimming", std::vector<float>(20, 800.0f), trimmed},
        {"fewer than 16 grid points", std::vector<float>(16, 300.0f), {}},
        {"beat times that stop increasing", std::vector<float>(30, -800.0f), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Analysis a = Analyse(c.values, c.flags.empty() ? nullptr : &c.flags);
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.power.empty());
        EXPECT_TRUE(a.freqs.empty());
        for (const SpectralBand& b : a.bands)
            EXPECT_EQ(b.fPower, 0.0f);
        // A failed analysis reports plain zeros, including the norms and ratios, unlike the flat
        // series above, whose LF norm is NaN.
        for (float v : a.rv)
            EXPECT_EQ(v, 0.0f);
    }
    CPowerSpectrum ps(2, 77);
    std::vector<float> a(15, 800.0f);
    ps.Compute(a, nullptr);
    EXPECT_EQ(ps.GetDuration(), 77);   // unchanged without a spectrum
}

TEST(PowerSpectrum, ADayLongTrialBuildsItsTablesOnce)
{
    // Grids of a day's trial: every factor small, an odd prime, and twice a product with a
    // large prime. Intervals of 875 and 1125 ms put the last beat a quarter second past a
    // grid point, exactly.
    CTableCache& cache = CTableCache::Transforms();
    for (const int n : { 172800, 172801, 172802 }) {
        std::vector<float> rr(1, 1000.0f);
        double end = 0.0;
        // For n = 172800 this is 86399.5 + 0.25 = 86399.75 s. The pairs below reach 86398 s, and
        // the final interval covers the remaining 1750 ms. The quarter second keeps the last beat
        // clear of a grid point, so rounding cannot change the grid size.
        const double last = (n - 1) / 2.0 + 0.25;
        while (end + 2.0 <= last) {
            rr.push_back(875.0f);
            rr.push_back(1125.0f);
            end += 2.0;
        }
        rr.push_back(static_cast<float>((last - end) * 1000.0));
        CLinearResampler grid(2.0f);
        grid.Resample(0.0f, rr);
        ASSERT_EQ(grid.GetGridTimes().size(), static_cast<size_t>(n));

        // Starting from an empty cache makes the first analysis build what it needs, whatever
        // earlier tests left there.
        cache.Clear();
        CPowerSpectrum first(2, 86400);
        std::vector<float> a = rr;
        ASSERT_TRUE(first.Compute(a, nullptr));
        const long long builds = cache.Builds();
        // A new object holds no tables of its own from the first run, so an unchanged build count
        // means they came from the shared cache. A table dropped for lack of budget would have to
        // be built again and raise the count.
        CPowerSpectrum second(2, 86400);
        a = rr;
        ASSERT_TRUE(second.Compute(a, nullptr));
        EXPECT_EQ(cache.Builds(), builds) << "grid of " << n << ": every table kept";
        EXPECT_LE(cache.Bytes(), CTableCache::kBudgetBytes) << n;
    }
}
