/*
 * Checks MeanSD and LinReg on small series whose answers can be worked out by hand. Both kernels
 * return results through pointers and take the element count last. Several tests preset the
 * outputs to values the kernel would not produce, so an output that keeps its preset was not
 * written, as count 0 requires.
 */
#include "analysis/Kernels.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

TEST(MeanSD, MeanAndSampleDeviation)
{
    const float x[] = {1, 2, 3, 4};
    float mean = -1, sd = -1;
    MeanSD(x, &mean, &sd, 4);
    EXPECT_FLOAT_EQ(mean, 2.5f);
    // The divisor is n - 1: the squared deviations sum to 5, and sqrt(5 / 3) is 1.29099. With one
    // value this becomes 0 / 0, hence the NaN expected below.
    EXPECT_FLOAT_EQ(sd, 1.2909944f);

    mean = sd = -1;
    MeanSD(x, &mean, &sd, 0);   // nothing written
    EXPECT_EQ(mean, -1);
    EXPECT_EQ(sd, -1);

    MeanSD(x, &mean, &sd, 1);
    EXPECT_EQ(mean, 1.0f);
    EXPECT_TRUE(std::isnan(sd));
}

TEST(MeanSD, AnAllEqualSeriesHasDeviationZeroNotNaN)
{
    for (float v : {967.74194f, 1034.4828f, 0.1f, 812.3f}) {
        const std::vector<float> x(997, v);
        float mean = 0, sd = -1;
        MeanSD(x.data(), &mean, &sd, static_cast<int>(x.size()));
        EXPECT_FLOAT_EQ(mean, v);
        // Rounding over 997 equal floats can push a computed variance below 0, and its square root
        // would be NaN. A NaN fails this comparison too.
        EXPECT_GE(sd, 0.0f) << v;
        EXPECT_LT(sd, 1e-3f * v) << v;
    }
}

TEST(LinReg, LineThroughExactPoints)
{
    const float x[] = {0, 1, 2, 3};
    const float y[] = {1, 3, 5, 7};
    float b = 0, a = 0, r = 0, seB = -1, seA = -1;
    LinReg(x, y, &b, &a, &r, &seB, &seA, 4);
    EXPECT_FLOAT_EQ(b, 2.0f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_EQ(seB, 0.0f);   // a residual that rounds below 0 is clamped
    EXPECT_EQ(seA, 0.0f);
}

TEST(LinReg, StandardErrorsOfANoisyLine)
{
    // y = 2x + 1 with residuals +1, -1, -1, +1: SSE 4, s = sqrt(2), SSxx 5.
    const float x[] = {0, 1, 2, 3};
    const float y[] = {2, 2, 4, 8};
    float b = 0, a = 0, r = 0, seB = 0, seA = 0;
    LinReg(x, y, &b, &a, &r, &seB, &seA, 4);
    EXPECT_FLOAT_EQ(b, 2.0f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_FLOAT_EQ(seB, static_cast<float>(std::sqrt(2.0) / std::sqrt(5.0)));
    EXPECT_FLOAT_EQ(seA, static_cast<float>(std::sqrt(2.0) / std::sqrt(5.0) * std::sqrt(14.0 / 4.0)));
    // SSxy is 10; SSyy is 24, from y deviations -2, -2, 0 and 4 around the mean 4.
    EXPECT_FLOAT_EQ(r, static_cast<float>(10.0 / std::sqrt(5.0 * 24.0)));
}

TEST(LinReg, DegenerateInputs)
{
    struct Case {
        const char* what;
        std::vector<float> x, y;
        float slope, intercept;
    };
    // Without spread in x the slope is 0 and the intercept is the mean of y, (1 + 2 + 6) / 3 = 3.
    // Two points leave n - 2 = 0 degrees of freedom, yet the standard errors must be 0, not 0 / 0.
    const Case cases[] = {
        {"one point", {5}, {7}, 0, 7},
        {"all x equal", {2, 2, 2}, {1, 2, 6}, 0, 3},
        {"two points", {0, 1}, {1, 3}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float b = -9, a = -9, r = -9, seB = -9, seA = -9;
        LinReg(c.x.data(), c.y.data(), &b, &a, &r, &seB, &seA, static_cast<int>(c.x.size()));
        EXPECT_FLOAT_EQ(b, c.slope);
        EXPECT_FLOAT_EQ(a, c.intercept);
        EXPECT_EQ(seB, 0.0f);
        EXPECT_EQ(seA, 0.0f);
        EXPECT_FALSE(std::isnan(r));
    }
    float b = -9, a = -9, r = -9, seB = -9, seA = -9;
    LinReg(nullptr, nullptr, &b, &a, &r, &seB, &seA, 0);   // nothing written
    EXPECT_EQ(b, -9);
    EXPECT_EQ(a, -9);
    EXPECT_EQ(r, -9);
}
