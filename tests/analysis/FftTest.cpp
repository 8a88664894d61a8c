#include "analysis/Fft.h"
#include "analysis/ReportSpectrum.h"
#include "analysis/Spline.h"
#include "support/TestSupport.h"

#include <cfloat>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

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
        X[k] = {re, im};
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
    std::vector<std::complex<double>> impulse(8, 0.0), ones(8, {1.0, 5.0});   // imaginary parts ignored
    impulse[0] = {1.0, 3.0};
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
    const int lengths[] = {1, 2, 3, 5, 7, 16, 17, 31, 64, 100, 127, 600, 601, 1000, 2048, 4097, 7200, 8191, 8192};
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

TEST(Periodogram, ASeriesEqualToItsCentreIsZeroEverywhere)
{
    for (int n : {16, 601}) {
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
    for (int points : {4, 5, 9, 40}) {
        std::vector<float> xs, fs;
        float x = -3.0f;
        for (int i = 0; i < points; ++i) {
            xs.push_back(x);
            fs.push_back(static_cast<float>(cubic(x)));
            x += 0.37f + 0.29f * static_cast<float>(i % 3);   // uneven spacing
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
    const float t[] = {0.0f, 0.5f, 1.5f, 4.0f};
    float v[4];
    const float x2[] = {1, 3}, f2[] = {10, 20};
    ASSERT_TRUE(SplineInterpolate(2, x2, f2, 4, t, v));   // the line
    EXPECT_FLOAT_EQ(v[0], 5.0f);
    EXPECT_FLOAT_EQ(v[3], 25.0f);
    const float x3[] = {0, 1, 3}, f3[] = {1, 2, 10};      // 1 + x^2
    ASSERT_TRUE(SplineInterpolate(3, x3, f3, 4, t, v));
    for (int j = 0; j < 4; ++j)
        EXPECT_FLOAT_EQ(v[j], 1.0f + t[j] * t[j]);

    const float unordered[] = {0, 2, 1, 3}, f4[] = {1, 2, 3, 4};
    const float nanTimes[] = {0, NAN, 1, 3};
    const float repeated[] = {0, 1, 1, 3};
    for (const float* xs : {unordered, nanTimes, repeated}) {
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
    r.Compute({0.0f, 1.0f});
    EXPECT_TRUE(r.GetResult().empty());   // sources never set

    std::vector<float> times{0.0f}, values{800.0f};
    r.SetData(times, values);
    r.Compute({0.0f, 0.5f, 1.0f});
    EXPECT_EQ(r.GetResult(), std::vector<float>(3, 0.0f));
    r.Compute({});
    EXPECT_TRUE(r.GetResult().empty());

    times = {0.0f, 1.0f, 2.0f};
    values = {800.0f, 900.0f, 1000.0f};
    r.SetData(times, values);
    r.Compute({0.5f});                     // a grid of one point
    EXPECT_EQ(r.GetResult(), std::vector<float>(1, 0.0f));
    r.Compute({0.5f, 1.5f});
    ASSERT_EQ(r.GetResult().size(), 2u);
    EXPECT_FLOAT_EQ(r.GetResult()[0], 850.0f);
    EXPECT_FLOAT_EQ(r.GetResult()[1], 950.0f);
    values.resize(1);                      // shrunk after SetData
    r.Compute({0.5f, 1.5f});
    EXPECT_EQ(r.GetResult(), std::vector<float>(2, 0.0f));
}

TEST(FftSpectrum, BlockLengthAndAxisByCount)
{
    TempFolder dir;   // the block search leaves its checkpoints in Debug.log
    const struct {
        int count, block;
    } rows[] = {{127, 0}, {128, 128}, {256, 128}, {257, 256}, {512, 256}, {513, 512}, {3000, 2048}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.count);
        CCheckedArray<float> series, power;
        for (int i = 0; i < r.count; ++i)
            series.Add(i < r.count - r.block ? 9999.0f : 10.7f);   // only the last block counts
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
        const double dc = 10.0 * r.block;   // 10.7 is taken as 10
        EXPECT_DOUBLE_EQ(power[0], static_cast<float>(dc * dc));
        for (int k = 1; k < half; ++k)
            EXPECT_NEAR(power[k], 0.0f, 1e-6) << k;
        ASSERT_EQ(axis.size(), static_cast<size_t>(r.block));
        for (int k = 0; k < r.block; ++k)
            EXPECT_FLOAT_EQ(axis[static_cast<size_t>(k)], k <= half ? static_cast<float>(k) / half : 0.0f) << k;
    }
    EXPECT_NE(ReadText("Debug.log").find("Code 3230\nCode 3231\n"), std::string::npos);
}
