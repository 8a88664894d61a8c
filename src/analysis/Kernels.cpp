/*
 * Basic statistics over plain float arrays, and a total conversion from double to int. Sums are
 * gathered in double in one pass and narrowed to float only at the end, and the spread, the line
 * and its errors are all derived from those raw sums.
 */
#include "analysis/Kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

void MeanSD(const float* x, float* mean, float* sd, int n)
{
    if (n <= 0)
        return;
    double sx = 0.0, sxx = 0.0;
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        sx += v;
        sxx += v * v;
    }
    *mean = static_cast<float>(sx / n);
    if (n == 1) {
        *sd = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    // Rounding can take the sum of squares of an all-equal series just below 0.
    const double ss = std::max(0.0, sxx - sx * sx / n);
    *sd = static_cast<float>(std::sqrt(ss / (n - 1)));
}

void LinReg(const float* x, const float* y, float* slope, float* intercept, float* r, float* seSlope,
            float* seIntercept, int n)
{
    if (n <= 0)
        return;
    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    float xMin = x[0], xMax = x[0];
    for (int i = 0; i < n; ++i) {
        const double u = x[i], v = y[i];
        sx += u;
        sy += v;
        sxx += u * u;
        syy += v * v;
        sxy += u * v;
        xMin = std::min(xMin, x[i]);
        xMax = std::max(xMax, x[i]);
    }
    // Squares about the mean, taken from the raw sums: x = 1, 2, 3 gives 14 - 36 / 3 = 2.
    const double ssxx = sxx - sx * sx / n;
    // Rounding can leave ssxx slightly above 0 when all x are equal, so xMin and xMax decide that
    // case exactly and keep the division below from using noise.
    if (n < 2 || !(ssxx > 0.0) || xMin == xMax) {
        *slope = 0.0f;
        *intercept = static_cast<float>(sy / n);
        *seSlope = 0.0f;
        *seIntercept = 0.0f;
        *r = 0.0f;
        return;
    }
    const double ssxy = sxy - sx * sy / n;
    const double ssyy = std::max(0.0, syy - sy * sy / n);
    const double b = ssxy / ssxx;
    const double a = (sy * sxx - sx * sxy) / (n * ssxx);
    double seB = 0.0, seA = 0.0;
    // With two points the line fits exactly and n - 2 would divide by 0, so the errors stay 0.
    if (n > 2) {
        // The residual sum of squares follows from the sums without a second pass; on a
        // near-perfect fit rounding could make it negative and the root not a number.
        const double sse = std::max(0.0, syy - a * sy - b * sxy);
        const double s = std::sqrt(sse / (n - 2));
        seB = s / std::sqrt(ssxx);
        seA = seB * std::sqrt(sxx / n);
    }
    *slope = static_cast<float>(b);
    *intercept = static_cast<float>(a);
    *seSlope = static_cast<float>(seB);
    *seIntercept = static_cast<float>(seA);
    *r = static_cast<float>(ssxy / std::sqrt(ssxx * ssyy));
}

float VectorSum(const float* x, int n, int stride)
{
    double s = 0.0;
    // The index is long long so that i * stride cannot overflow an int.
    for (long long i = 0; i < n; ++i)
        s += x[i * stride];
    return static_cast<float>(s);
}

int TruncToInt(double v)
{
    // This test must come first: both range comparisons are false for such a value, and it would
    // reach the cast, which is undefined for it.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
