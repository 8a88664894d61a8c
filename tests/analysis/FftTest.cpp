#include "analysis/Fft.h"

#include "analysis/FftStagesAvx.h"
#include "analysis/FftTables.h"
#include "analysis/ReportSpectrum.h"
#include "analysis/Spline.h"
#include "support/TestSupport.h"

#include <cfloat>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <thread>

namespace {

using Complex = std::complex<double>;

std::vector<float> RandomSeries(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-500.0f, 1500.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x)
        v = u(gen);
    return x;
}

// The transform by its definition, for k = 0 .. last (double sums are far within 1e-9).
std::vector<Complex> DirectDft(const std::vector<float>& x, double centre, size_t last)
{
    const size_t n = x.size();
    std::vector<double> c(n), s(n);
    for (size_t j = 0; j < n; ++j) {
        const double a = -2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(n);
        c[j] = std::cos(a);
        s[j] = std::sin(a);
    }
    std::vector<Complex> X(last + 1);
    for (size_t k = 0; k <= last; ++k) {
        double re = 0, im = 0;
        size_t idx = 0;
        for (size_t t = 0; t < n; ++t) {
            const double v = static_cast<double>(x[t]) - centre;
            re += v * c[idx];
            im += v * s[idx];
            idx += k;
            if (idx >= n)
                idx -= n;
        }
        X[k] = { re, im };
    }
    return X;
}

} // namespace

TEST(RealFFT, AgreesWithTheDefinitionForEveryPowerOfTwo)
{
    for (int m = 1; m <= 13; ++m) {
        const int n = 1 << m;
        const std::vector<float> x = RandomSeries(n, static_cast<unsigned>(m));
        std::vector<double> packed(x.begin(), x.end());
        RealFFT(packed.data(), m);
        const std::vector<Complex> X = DirectDft(x, 0.0, static_cast<size_t>(n / 2));
        double largest = 0, worst = 0;
        for (int k = 0; k <= n / 2; ++k) {
            const double re = packed[static_cast<size_t>(k)];
            const double im = (k == 0 || k == n / 2) ? 0.0 : packed[static_cast<size_t>(n - k)];
            largest = std::max(largest, std::abs(X[static_cast<size_t>(k)]));
            // The sign of the imaginary part is the transform's convention; ours is e^(-i...).
            worst = std::max(worst, std::abs(X[static_cast<size_t>(k)] - Complex(re, im)));
        }
        EXPECT_LT(worst, 1e-9 * largest) << "N = " << n;
    }
}

TEST(RealFFT, ComplexSpectrumOfAnImpulseAndOfAConstant)
{
    std::vector<std::complex<double>> impulse(8, 0.0), ones(8, { 1.0, 5.0 }); // imaginary parts ignored
    impulse[0] = { 1.0, 3.0 };
    ComplexSpectrum(impulse.data(), 3);
    ComplexSpectrum(ones.data(), 3);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(impulse[static_cast<size_t>(k)].real(), 1.0, 1e-12);
        EXPECT_NEAR(impulse[static_cast<size_t>(k)].imag(), 0.0, 1e-12);
        EXPECT_NEAR(ones[static_cast<size_t>(k)].real(), k == 0 ? 8.0 : 0.0, 1e-12);
        EXPECT_NEAR(ones[static_cast<size_t>(k)].imag(), 0.0, 1e-12);
    }
}

TEST(Periodogram, AgreesWithTheDefinitionForAnyLength)
{
    // Powers of two; even lengths whose half has only the factors 2, 3 and 5 (6, 100, 240,
    // 600, 1000, 1350, 7200), taken as a complex transform of their pairs directly, or a
    // larger one (14, 602, 2732, 3602), through the chirp-z transform; odd lengths with
    // only those factors directly (3, 5, 15, 125, 3645), odd primes by their correlations
    // (7, 11, 13, 17, 31, 127, 601, 3607, 4093, 8191), other odd lengths by rows of their
    // largest prime factor and columns of the rest: columns of fewer than 16 points
    // (21 = 3 x 7, 49 = 7 x 7, 3601 = 13 x 277), of only the factors 2, 3 and 5 (189 = 27 x 7,
    // 1701 = 243 x 7), of other factors through the chirp-z (1331 = 11^3, 2401 = 7^4, 4097 =
    // 17 x 241, 15015 = 3 x 5 x 7 x 11 x 13).
    const int lengths[] = { 1, 2, 3, 5, 6, 7, 11, 13, 14, 15, 16, 17, 21, 31, 49, 64, 100, 125, 127, 189, 240, 600, 601,
        602, 1000, 1331, 1350, 1701, 2048, 2401, 2732, 3601, 3602, 3607, 3645, 4093, 4097, 7200, 8191, 8192, 15015 };
    for (int n : lengths) {
        const std::vector<float> x = RandomSeries(n, static_cast<unsigned>(n));
        const float centre = 437.5f;
        std::vector<double> I;
        Periodogram(x.data(), n, centre, I);
        ASSERT_EQ(I.size(), static_cast<size_t>(n / 2 + 1)) << n;
        const std::vector<Complex> X = DirectDft(x, centre, static_cast<size_t>(n / 2));
        double largest = 0, worst = 0;
        for (size_t k = 0; k < I.size(); ++k) {
            const double expected = 2.0 / n * std::norm(X[k]);
            largest = std::max(largest, expected);
            worst = std::max(worst, std::abs(expected - I[k]));
        }
        EXPECT_LT(worst, 1e-9 * largest) << "n = " << n;
    }
    std::vector<double> I(3, 1.0);
    Periodogram(nullptr, 0, 0.0f, I);
    EXPECT_TRUE(I.empty());
}

TEST(Periodogram, FourDoublesAVectorGiveTheSameBitsAsTwo)
{
    // Lengths whose stages leave remainders of every width: odd counts of butterflies, a
    // last stage of one column, and the chirp-z's padded transforms.
    const int lengths[] = { 6, 10, 18, 30, 50, 126, 189, 250, 602, 1458, 1701, 2401, 3601, 3602, 3607, 3645, 4097, 7200,
        10001, 15015 };
    if (!HasAvxStages())
        GTEST_SKIP() << "no AVX on this processor";
    for (int n : lengths) {
        const std::vector<float> x = RandomSeries(n, static_cast<unsigned>(n) + 5);
        std::vector<double> wide, narrow;
        Periodogram(x.data(), n, 3.0f, wide);
        AllowAvxStages(false);
        Periodogram(x.data(), n, 3.0f, narrow);
        AllowAvxStages(true);
        EXPECT_EQ(wide, narrow) << n;
    }
}

TEST(Periodogram, TablesAreBuiltOncePerLengthAndSharedByThreads)
{
    CTableCache& cache = CTableCache::Transforms();
    const std::vector<float> a = RandomSeries(3601, 3), b = RandomSeries(4096, 4);
    std::vector<double> firstA, firstB;
    Periodogram(a.data(), 3601, 10.0f, firstA);
    Periodogram(b.data(), 4096, 10.0f, firstB);
    const long long builds = cache.Builds();
    std::vector<double> again;
    Periodogram(a.data(), 3601, 10.0f, again);
    EXPECT_EQ(again, firstA);
    EXPECT_EQ(cache.Builds(), builds);

    // Two threads on lengths of their own and on a shared one, tables built or not.
    cache.Clear();
    auto work = [&](int own, std::vector<double>* shared, bool* same) {
        const std::vector<float> x = RandomSeries(own, static_cast<unsigned>(own));
        std::vector<double> once, I;
        Periodogram(x.data(), own, 0.0f, once);
        *same = true;
        for (int round = 0; round < 20; ++round) {
            Periodogram(x.data(), own, 0.0f, I);
            *same = *same && I == once;
            Periodogram(a.data(), 3601, 10.0f, *shared);
        }
    };
    std::vector<double> sharedOne, sharedTwo;
    bool sameOne = false, sameTwo = false;
    std::thread one(work, 1000, &sharedOne, &sameOne), two(work, 1001, &sharedTwo, &sameTwo);
    one.join();
    two.join();
    EXPECT_TRUE(sameOne);
    EXPECT_TRUE(sameTwo);
    EXPECT_EQ(sharedOne, firstA);
    EXPECT_EQ(sharedTwo, firstA);
}

TEST(Periodogram, TheKeptTablesStayWithinTheBudget)
{
    CTableCache& cache = CTableCache::Transforms();
    cache.Clear();
    // Trials of every length from 5 to 40 minutes: each length keeps its own tables.
    std::vector<double> I;
    for (int n = 600; n <= 4800; n += 7) {
        const std::vector<float> x = RandomSeries(n, static_cast<unsigned>(n));
        Periodogram(x.data(), n, 0.0f, I);
        EXPECT_LE(cache.Bytes(), CTableCache::kBudgetBytes) << n;
    }
    EXPECT_GT(cache.Count(), 10u);
    // Beyond the largest size kept the tables serve one call only.
    const size_t count = cache.Count();
    const int large = static_cast<int>(CTableCache::kMaxPoints) + 1;
    std::vector<float> x(static_cast<size_t>(large));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    Periodogram(x.data(), large, 0.0f, I);
    ASSERT_EQ(I.size(), static_cast<size_t>(large / 2 + 1));
    const size_t peak = static_cast<size_t>(std::lround(0.05 * large / (2.0 * std::numbers::pi)));
    EXPECT_EQ(std::max_element(I.begin(), I.end()) - I.begin(), static_cast<std::ptrdiff_t>(peak));
    EXPECT_LE(cache.Count(), count);
    EXPECT_LE(cache.Bytes(), CTableCache::kBudgetBytes);
}

TEST(TableCache, KeepsTheRecentTablesWithinItsBudget)
{
    // 100 doubles of room, sizes up to 1000 points.
    CTableCache cache(800, 1000);
    int built = 0;
    auto table = [&](int kind, long long size, size_t doubles) {
        return cache.Get(kind, size, [&, doubles](std::vector<double>& t) {
            ++built;
            t.assign(doubles, static_cast<double>(size));
        });
    };
    EXPECT_EQ(table(0, 10, 40)->front(), 10.0);
    EXPECT_EQ(table(1, 10, 40)->size(), 40u); // another kind of the same size
    EXPECT_EQ(built, 2);
    EXPECT_EQ(table(0, 10, 40)->front(), 10.0); // kept: not built again
    EXPECT_EQ(built, 2);
    EXPECT_EQ(cache.Bytes(), 640u);

    table(0, 20, 40); // past the budget: the least recently used (1, 10) goes
    EXPECT_EQ(cache.Count(), 2u);
    EXPECT_EQ(cache.Bytes(), 640u);
    table(0, 10, 40);
    EXPECT_EQ(built, 3);
    table(1, 10, 40);
    EXPECT_EQ(built, 4);

    // A table that its caller still holds stays while others go.
    const CTableCache::Table held = table(0, 30, 40);
    table(0, 40, 40);
    table(0, 50, 40);
    table(0, 30, 40);
    EXPECT_EQ(built, 7);
    EXPECT_EQ(held->front(), 30.0);

    // Larger than the budget, or of more points than the largest size: used, not kept.
    const size_t count = cache.Count();
    EXPECT_EQ(table(0, 60, 101)->size(), 101u);
    EXPECT_EQ(table(0, 2000, 10)->size(), 10u);
    EXPECT_EQ(cache.Count(), count);
    table(0, 2000, 10);
    EXPECT_EQ(built, 10);

    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Bytes(), 0u);
    EXPECT_EQ(held->front(), 30.0); // still valid for its holder
}

TEST(Periodogram, AgreesWithTheDefinitionAtTheLengthsOfADay)
{
    // Trials of about 24 hours on the 2 Hz grid: the smooth length, a prime, twice a large
    // prime, and odd lengths whose rows and columns take each path (172803 = 3 x 57601,
    // 172805 = 5 x 17 x 19 x 107, 172809 = 3^2 x 7 x 13 x 211, 172811 = 29 x 59 x 101).
    // The definition is summed at some frequencies only: the breathing peak, the ends, and
    // a spread of others.
    for (const int n : { 172800, 172801, 172802, 172803, 172805, 172807, 172809, 172811 }) {
        std::mt19937 gen(static_cast<unsigned>(n));
        std::normal_distribution<double> noise(0.0, 20.0);
        std::vector<float> x(static_cast<size_t>(n));
        for (size_t t = 0; t < x.size(); ++t)
            x[t] = static_cast<float>(850.0 + 30.0 * std::sin(0.25 * std::numbers::pi * static_cast<double>(t)) + noise(gen));
        const float centre = 850.0f;
        std::vector<double> I;
        Periodogram(x.data(), n, centre, I);
        ASSERT_EQ(I.size(), static_cast<size_t>(n / 2 + 1)) << n;
        const double largest = *std::max_element(I.begin(), I.end());
        std::vector<long long> ks { 0, 1, n / 8, n / 8 + 1, n / 2 - 1, n / 2 };
        for (long long k = 7; k < n / 2; k += n / 29)
            ks.push_back(k);
        for (const long long k : ks) {
            double re = 0, im = 0;
            for (long long t = 0; t < n; ++t) {
                const double a = -2.0 * std::numbers::pi * static_cast<double>((k * t) % n) / static_cast<double>(n);
                const double v = static_cast<double>(x[static_cast<size_t>(t)]) - centre;
                re += v * std::cos(a);
                im += v * std::sin(a);
            }
            const double expected = 2.0 / n * (re * re + im * im);
            EXPECT_LT(std::abs(expected - I[static_cast<size_t>(k)]), 1e-9 * largest) << "n = " << n << ", k = " << k;
        }
    }
}

TEST(Periodogram, ASeriesEqualToItsCentreIsZeroEverywhere)
{
    for (int n : { 16, 601 }) {
        const std::vector<float> x(static_cast<size_t>(n), 812.25f);
        std::vector<double> I;
        Periodogram(x.data(), n, 812.25f, I);
        for (double v : I)
            EXPECT_EQ(v, 0.0);
    }
}

TEST(Spline, ReproducesACubicFromFourOrMorePoints)
{
    auto cubic = [](double x) { return 0.5 * x * x * x - 2.0 * x * x + 3.0 * x - 7.0; };
    for (int points : { 4, 5, 9, 40 }) {
        std::vector<float> xs, fs;
        float x = -3.0f;
        for (int i = 0; i < points; ++i) {
            xs.push_back(x);
            fs.push_back(static_cast<float>(cubic(x)));
            x += 0.37f + 0.29f * static_cast<float>(i % 3); // uneven spacing
        }
        std::vector<float> at;
        for (float t = -4.0f; t <= x + 1.0f; t += 0.173f)
            at.push_back(t);
        double range = 0;
        for (float t : at)
            range = std::max(range, std::abs(cubic(t)));
        std::vector<float> v(at.size());
        ASSERT_TRUE(SplineInterpolate(points, xs.data(), fs.data(), static_cast<int>(at.size()), at.data(), v.data()));
        for (size_t j = 0; j < at.size(); ++j) {
            // The data are floats: inside them the error stays within a few float steps of the
            // range; the end pieces extended beyond them carry the data's rounding further.
            const bool inside = at[j] >= xs.front() && at[j] <= xs.back();
            const double tolerance = (inside ? 4.0 * FLT_EPSILON : 2e-6) * range;
            EXPECT_NEAR(v[j], cubic(at[j]), tolerance) << points << " points at " << at[j];
        }
    }
}

TEST(Spline, FewPointsAndBadTimes)
{
    const float t[] = { 0.0f, 0.5f, 1.5f, 4.0f };
    float v[4];
    const float x2[] = { 1, 3 }, f2[] = { 10, 20 };
    ASSERT_TRUE(SplineInterpolate(2, x2, f2, 4, t, v)); // the line
    EXPECT_FLOAT_EQ(v[0], 5.0f);
    EXPECT_FLOAT_EQ(v[3], 25.0f);
    const float x3[] = { 0, 1, 3 }, f3[] = { 1, 2, 10 }; // 1 + x^2
    ASSERT_TRUE(SplineInterpolate(3, x3, f3, 4, t, v));
    for (int j = 0; j < 4; ++j)
        EXPECT_FLOAT_EQ(v[j], 1.0f + t[j] * t[j]);

    const float unordered[] = { 0, 2, 1, 3 }, f4[] = { 1, 2, 3, 4 };
    const float nanTimes[] = { 0, NAN, 1, 3 };
    const float repeated[] = { 0, 1, 1, 3 };
    for (const float* xs : { unordered, nanTimes, repeated }) {
        std::fill(v, v + 4, 9.0f);
        EXPECT_FALSE(SplineInterpolate(4, xs, f4, 4, t, v));
        for (float r : v)
            EXPECT_EQ(r, 0.0f);
    }
    EXPECT_FALSE(SplineInterpolate(1, x2, f2, 4, t, v));
}

TEST(SplineResampler, ZerosWhenTooFewPointsAndNoReadsPastTheSources)
{
    CSplineResampler r;
    r.Compute({ 0.0f, 1.0f });
    EXPECT_TRUE(r.GetResult().empty()); // sources never set

    std::vector<float> times { 0.0f }, values { 800.0f };
    r.SetData(times, values);
    r.Compute({ 0.0f, 0.5f, 1.0f });
    EXPECT_EQ(r.GetResult(), std::vector<float>(3, 0.0f));
    r.Compute({});
    EXPECT_TRUE(r.GetResult().empty());

    times = { 0.0f, 1.0f, 2.0f };
    values = { 800.0f, 900.0f, 1000.0f };
    r.SetData(times, values);
    r.Compute({ 0.5f }); // a grid of one point
    EXPECT_EQ(r.GetResult(), std::vector<float>(1, 0.0f));
    r.Compute({ 0.5f, 1.5f });
    ASSERT_EQ(r.GetResult().size(), 2u);
    EXPECT_FLOAT_EQ(r.GetResult()[0], 850.0f);
    EXPECT_FLOAT_EQ(r.GetResult()[1], 950.0f);
    values.resize(1); // shrunk after SetData
    r.Compute({ 0.5f, 1.5f });
    EXPECT_EQ(r.GetResult(), std::vector<float>(2, 0.0f));
}

TEST(FftSpectrum, BlockLengthAndAxisByCount)
{
    TempFolder dir; // the block search leaves its checkpoints in Debug.log
    const struct {
        int count, block;
    } rows[] = { { 127, 0 }, { 128, 128 }, { 256, 128 }, { 257, 256 }, { 512, 256 }, { 513, 512 }, { 3000, 2048 } };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.count);
        CCheckedArray<float> series, power;
        for (int i = 0; i < r.count; ++i)
            series.Add(i < r.count - r.block ? 9999.0f : 10.7f); // only the last block counts
        power.Add(-1.0f);
        CFftSpectrum fft(2, 300, FALSE);
        fft.Compute(series, power);
        std::vector<float> axis;
        fft.GetFrequencies(axis);
        if (r.block == 0) {
            EXPECT_EQ(power.GetSize(), 1);
            EXPECT_TRUE(axis.empty());
            continue;
        }
        const int half = r.block / 2;
        ASSERT_EQ(power.GetSize(), half);
        const double dc = 10.0 * r.block; // 10.7 is taken as 10
        EXPECT_DOUBLE_EQ(power[0], static_cast<float>(dc * dc));
        for (int k = 1; k < half; ++k)
            EXPECT_NEAR(power[k], 0.0f, 1e-6) << k;
        ASSERT_EQ(axis.size(), static_cast<size_t>(r.block));
        for (int k = 0; k < r.block; ++k)
            EXPECT_FLOAT_EQ(axis[static_cast<size_t>(k)], k <= half ? static_cast<float>(k) / half : 0.0f) << k;
    }
    EXPECT_NE(ReadText("Debug.log").find("Code 3230\nCode 3231\n"), std::string::npos);
}
