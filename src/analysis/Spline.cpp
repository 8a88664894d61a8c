#include "analysis/Spline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Second derivatives at the knots of the not-a-knot spline (n >= 2).
std::vector<double> SecondDerivatives(int n, const float* x, const float* f)
{
    std::vector<double> M(static_cast<size_t>(n), 0.0);
    if (n == 2)
        return M;
    auto h = [x](int i) { return static_cast<double>(x[i + 1]) - x[i]; };
    auto d = [f, &h](int i) { return (static_cast<double>(f[i + 1]) - f[i]) / h(i); };
    if (n == 3) {   // the parabola: one second derivative everywhere
        const double c = 2.0 * (d(1) - d(0)) / (h(0) + h(1));
        std::fill(M.begin(), M.end(), c);
        return M;
    }
    // Rows i = 1 .. n-2 of h(i-1) M(i-1) + 2 (h(i-1) + h(i)) M(i) + h(i) M(i+1) = 6 (d(i) - d(i-1)),
    // with M(0) and M(n-1) eliminated through the continuous third derivative at x(1) and
    // x(n-2). The system stays strictly diagonally dominant, so it is solved directly.
    const int m = n - 2;
    std::vector<double> sub(static_cast<size_t>(m)), diag(static_cast<size_t>(m)), sup(static_cast<size_t>(m)),
        rhs(static_cast<size_t>(m));
    for (int r = 0; r < m; ++r) {
        const int i = r + 1;
        sub[static_cast<size_t>(r)] = h(i - 1);
        diag[static_cast<size_t>(r)] = 2.0 * (h(i - 1) + h(i));
        sup[static_cast<size_t>(r)] = h(i);
        rhs[static_cast<size_t>(r)] = 6.0 * (d(i) - d(i - 1));
    }
    {
        const double h0 = h(0), h1 = h(1);
        diag[0] = (h0 + h1) * (h0 + 2.0 * h1) / h1;
        sup[0] = (h1 * h1 - h0 * h0) / h1;
        sub[0] = 0.0;
    }
    {
        const double p = h(n - 3), q = h(n - 2);
        diag[static_cast<size_t>(m - 1)] = (p + q) * (2.0 * p + q) / p;
        sub[static_cast<size_t>(m - 1)] = (p * p - q * q) / p;
        sup[static_cast<size_t>(m - 1)] = 0.0;
    }
    for (int r = 1; r < m; ++r) {
        const size_t u = static_cast<size_t>(r);
        const double w = sub[u] / diag[u - 1];
        diag[u] -= w * sup[u - 1];
        rhs[u] -= w * rhs[u - 1];
    }
    M[static_cast<size_t>(m)] = rhs[static_cast<size_t>(m - 1)] / diag[static_cast<size_t>(m - 1)];
    for (int r = m - 2; r >= 0; --r) {
        const size_t u = static_cast<size_t>(r);
        M[u + 1] = (rhs[u] - sup[u] * M[u + 2]) / diag[u];
    }
    {
        const double h0 = h(0), h1 = h(1);
        M[0] = ((h0 + h1) * M[1] - h0 * M[2]) / h1;
        const double p = h(n - 3), q = h(n - 2);
        const size_t e = static_cast<size_t>(n - 1);
        M[e] = ((p + q) * M[e - 1] - q * M[e - 2]) / p;
    }
    return M;
}

} // namespace

bool SplineInterpolate(int ndata, const float* xdata, const float* fdata, int n, const float* xvec, float* value)
{
    if (n <= 0)
        return false;
    bool ok = ndata >= 2;
    for (int i = 0; ok && i < ndata; ++i)
        ok = std::isfinite(xdata[i]) && (i == 0 || xdata[i] > xdata[i - 1]);
    if (!ok) {
        std::fill(value, value + n, 0.0f);
        return false;
    }
    const std::vector<double> M = SecondDerivatives(ndata, xdata, fdata);
    for (int j = 0; j < n; ++j) {
        const float t = xvec[j];
        // The piece [x(i), x(i+1)] that holds t, the end pieces beyond the data.
        const int after = static_cast<int>(std::upper_bound(xdata, xdata + ndata, t) - xdata);
        const int i = std::clamp(after - 1, 0, ndata - 2);
        const double x0 = xdata[i], x1 = xdata[i + 1], h = x1 - x0;
        const double a = x1 - t, b = t - x0;
        const double m0 = M[static_cast<size_t>(i)], m1 = M[static_cast<size_t>(i) + 1];
        const double s = (m0 * a * a * a + m1 * b * b * b) / (6.0 * h) + (fdata[i] - m0 * h * h / 6.0) * a / h
            + (fdata[i + 1] - m1 * h * h / 6.0) * b / h;
        value[j] = static_cast<float>(s);
    }
    return true;
}
