#pragma once
// Numeric kernels of the analysis. Sums run in double precision; MeanSD and LinReg write
// single-precision results.

// mean = sum / n, sd = sample standard deviation (divisor n - 1). n = 0 writes nothing;
// n = 1 gives an sd that is not a number.
void MeanSD(const float* x, float* mean, float* sd, int n);

// The least-squares line y = slope x + intercept, Pearson's r and the standard errors of
// slope and intercept. n = 0 writes nothing. For n < 2, or when all x are equal, the line
// is flat through the mean (slope 0, intercept mean of y) with r 0 and standard errors 0;
// n = 2 gives standard errors of 0.
void LinReg(const float* x, const float* y, float* slope, float* intercept, float* r, float* seSlope,
            float* seIntercept, int n);

// The sum of n single-precision values taken with the given stride (accumulated in double).
float VectorSum(const float* x, int n, int stride = 1);

// v truncated toward zero as an int; 0 for a value that is not a number, and the nearest
// int for one beyond the int range (where a plain conversion is undefined).
int TruncToInt(double v);
