/*
 * Computes an unscaled power spectrum from the tail of a series and, separately, evaluates a
 * spline through borrowed source arrays on a caller's grid. The two classes share no state. The
 * spectrum is written to the caller's array while its axis stays in the object, so GetFrequencies
 * describes the last Compute that had enough values. The resampler needs SetData before Compute,
 * which replaces the stored result on each call.
 */
#include "analysis/ReportSpectrum.h"

#include "analysis/Fft.h"
#include "analysis/Spline.h"
#include "context/ZelApp.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

// The exponent of a power-of-two block length, traced as the report's checkpoints.
int BlockExponent(int length)
{
    // The two checkpoints bracket the exponent step, so a trace that ends at 3230 stopped inside
    // it.
    Trace::Checkpoint(3230);
    const int m = PowerOfTwoExponent(length);
    Trace::Checkpoint(3231);
    return m;
}

} // namespace

CFftSpectrum::CFftSpectrum(int, int, BOOL) {}

CFftSpectrum::~CFftSpectrum() = default;

void CFftSpectrum::Compute(const CCheckedArray<float>& series, CCheckedArray<float>& power)
{
    const int n = series.GetSize();
    if (n < 128)
        return;
    int N = 128;
    // The comparison is strict: 512 values give N = 256, and 513 give 512.
    if (n > 256)
        while (2 * N < n)
            N *= 2;
    const int half = N / 2;

    Axis.SetSize(N);
    for (int k = 0; k <= half; ++k)
        Axis[k] = static_cast<float>(k) / static_cast<float>(half);

    std::vector<std::complex<double>> buffer(static_cast<size_t>(N));
    // Skips the oldest n - N values; with 300 values and N = 256 the block starts at index 44.
    const float* block = series.GetData() + (n - N);
    for (int t = 0; t < N; ++t)
        buffer[static_cast<size_t>(t)] = {std::trunc(static_cast<double>(block[t])), 0.0};
    ComplexSpectrum(buffer.data(), BlockExponent(N));

    power.SetSize(0, half);
    for (int k = 0; k < half; ++k)
        power.Add(static_cast<float>(std::norm(buffer[static_cast<size_t>(k)])));
}

void CFftSpectrum::GetFrequencies(std::vector<float>& out) const
{
    out.assign(Axis.begin(), Axis.end());
}

CSplineResampler::CSplineResampler() = default;

CSplineResampler::~CSplineResampler() = default;

void CSplineResampler::SetData(const std::vector<float>& times, const std::vector<float>& values)
{
    pTimes = &times;
    pValues = &values;
    nSource = static_cast<int>(times.size());
}

void CSplineResampler::Compute(const std::vector<float>& grid)
{
    nGrid = static_cast<int>(grid.size());
    Result.clear();
    Result.reserve(grid.size());
    if (!pTimes || !pValues || grid.empty())
        return;
    // Zeros first, so the result has the grid's length even when the spline is not run.
    Result.assign(grid.size(), 0.0f);
    // The arrays may have shrunk since SetData: never read past either of them.
    const int points = std::min({nSource, static_cast<int>(pTimes->size()), static_cast<int>(pValues->size())});
    if (points >= 2 && nGrid >= 2)
        SplineInterpolate(points, pTimes->data(), pValues->data(), nGrid, grid.data(), Result.data());
}
