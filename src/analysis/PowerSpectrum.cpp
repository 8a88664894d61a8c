/*
 * Turns a series of beat intervals in milliseconds into a power spectrum, band powers and the
 * summary values of a trial. Compute replaces flagged artifacts, lays the beats on an even time
 * grid, removes the linear trend, applies the window and scales the periodogram. ComputeBandPowers
 * then sums the spectrum into the caller's bands, and GetResults combines those bands with
 * statistics of the cleaned series, so the calls belong in that order. Work buffers are shared by
 * the analyses of one thread, window tables by all threads.
 */
#include "analysis/PowerSpectrum.h"

#include "analysis/Fft.h"
#include "analysis/FftTables.h"
#include "analysis/Kernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

constexpr size_t kMinValues = 16;

// The work buffers of one thread's analyses, kept from call to call.
struct SpectrumWork {
    std::optional<CLinearResampler> resampler;
    int nRate = 0;
    std::vector<float> replaced; // storage for the series after artifact replacement
    std::vector<float> x;        // the resampled, then detrended and windowed series
    std::vector<float> index;    // 0, 1, 2, ... for the least-squares line
    std::vector<double> ordinates;
};

SpectrumWork& Work()
{
    // One instance per thread, so the buffers need no lock; a reference to it must not be handed
    // to another thread.
    thread_local SpectrumWork work;
    return work;
}

// 0.5 (1 - cos(2 pi i / (n - 1))) for i = 0 .. n-1, kept per length.
CTableCache::Table HannWindow(int n)
{
    // The formula divides by n - 1, so n must be at least 2; Compute asks for no fewer than
    // kMinValues points.
    return CTableCache::Transforms().Get(TableHannWindow, n, [n](std::vector<double>& t) {
        t.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            t[static_cast<size_t>(i)] = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * i / (n - 1)));
    });
}

// Drops the artifacts at both ends and fills each inner run linearly between its good
// neighbours; out is the storage the result is built in (it gets a's old storage back).
// False when no value is good.
bool ReplaceArtifacts(std::vector<float>& a, const std::vector<BYTE>& flags, std::vector<float>& out)
{
    const size_t n = a.size();
    // Values beyond the end of a shorter flag list count as good.
    auto good = [&flags](size_t i) { return i >= flags.size() || flags[i] != 0; };
    size_t first = 0;
    while (first < n && !good(first))
        ++first;
    if (first == n)
        return false;
    size_t last = n - 1;
    // Needs no lower bound: the value at first is good and stops the search.
    while (!good(last))
        --last;
    out.clear();
    out.reserve(last - first + 1);
    for (size_t i = first; i <= last;) {
        if (good(i)) {
            out.push_back(a[i++]);
            continue;
        }
        // A run starts after first and ends before last, both good, so a[i - 1] and a[j] exist and
        // this search cannot pass the end.
        size_t j = i;
        while (!good(j))
            ++j;
        const double p = a[i - 1], q = a[j];
        // A run of two between 800 and 830 makes three parts, which gives 810 and 820.
        const double parts = static_cast<double>(j - i + 1);
        for (size_t k = 1; k <= j - i; ++k)
            out.push_back(static_cast<float>(p + static_cast<double>(k) * (q - p) / parts));
        i = j;
    }
    a.swap(out);
    return true;
}

} // namespace

CLinearResampler::CLinearResampler(float rate)
    : nRate(TruncToInt(rate))
{
}

CLinearResampler::~CLinearResampler() = default;

void CLinearResampler::Resample(float start, const std::vector<float>& intervals)
{
    Values.clear();
    BeatTimes.clear();
    GridTimes.clear();
    const size_t m = intervals.size();
    if (m == 0 || nRate <= 0 || !std::isfinite(start) || std::fabs(start) > kMaxBeatSeconds)
        return;
    BeatTimes.reserve(m);
    BeatTimes.push_back(start);
    // An interval ends at its own beat, so the first one adds no time: from start 0, the intervals
    // 800, 900 and 1000 put beats at 0, 0.9 and 1.9 s.
    for (size_t i = 1; i < m; ++i) {
        const float t = static_cast<float>(BeatTimes.back() + static_cast<double>(intervals[i]) * 0.001);
        // Beat times must rise strictly, or the interpolation below could divide by 0. One
        // interval that is zero, negative, not finite or too small to move a float, or a time past
        // the limit, voids the whole series and leaves all three lists empty.
        if (!std::isfinite(t) || !(t > BeatTimes.back()) || t > kMaxBeatSeconds) {
            BeatTimes.clear();
            return;
        }
        BeatTimes.push_back(t);
    }

    const float dt = 1.0f / static_cast<float>(nRate);
    const float end = BeatTimes.back();
    const double span = (static_cast<double>(end) - start) * nRate;
    const size_t expected = static_cast<size_t>(std::min(span, 16777216.0)) + 2; // a hint only
    GridTimes.reserve(expected);
    Values.reserve(expected);
    size_t j = 0; // the grid only moves forward, so the search goes on from the last beat
    for (float t = start; t <= end;) {
        // Afterwards beat j is the last one before t, or the first beat, so t lies at beat j, at
        // beat j + 1 or between them.
        while (j + 1 < m && BeatTimes[j + 1] < t)
            ++j;
        float v = 0.0f;
        if (t == BeatTimes[j]) {
            v = intervals[j];
        } else if (j + 1 < m && t == BeatTimes[j + 1]) {
            v = intervals[j + 1];
        } else if (j + 1 < m && BeatTimes[j] < t && t < BeatTimes[j + 1]) {
            // With 800 at 1.0 s and 1000 at 2.0 s, the grid time 1.25 s gets 850.
            const double r0 = intervals[j], r1 = intervals[j + 1];
            v = static_cast<float>(r0 + (r1 - r0) * (t - BeatTimes[j]) / (BeatTimes[j + 1] - BeatTimes[j]));
        }
        GridTimes.push_back(t);
        Values.push_back(v);
        const float next = t + dt;
        // Far from 0 the spacing of floats can exceed dt; t would then stop moving and the loop
        // would never end.
        if (!(next > t))
            break;
        t = next;
    }
}

int CLinearResampler::GetDuration() const
{
    // Rounds to whole seconds, so a last beat at 299.6 s gives 300.
    return BeatTimes.empty() ? 0 : TruncToInt(BeatTimes.back() + 0.5);
}

CPowerSpectrum::CPowerSpectrum(int rate, int seconds)
    : nRate(rate)
    , nDuration(seconds)
{
}

CPowerSpectrum::~CPowerSpectrum() = default;

BOOL CPowerSpectrum::Compute(std::vector<float>& A, const std::vector<BYTE>* F)
{
    // Emptied before the first check, so after a failure no results of an earlier series remain
    // and GetResults returns zeros.
    Power.clear();
    Freqs.clear();
    TimeSeries.clear();
    if (A.size() < kMinValues || nRate <= 0)
        return FALSE;
    SpectrumWork& work = Work();
    // This changes the caller's series: artifacts at the ends are dropped, so A can come back
    // shorter and its length is checked again below.
    if (F && !ReplaceArtifacts(A, *F, work.replaced))
        return FALSE;
    if (A.size() < kMinValues)
        return FALSE;

    // The resampler fixes its rate when it is made, so it is replaced when this thread's next
    // analysis uses another rate.
    if (!work.resampler || work.nRate != nRate) {
        work.resampler.emplace(static_cast<float>(nRate));
        work.nRate = nRate;
    }
    CLinearResampler& resampler = *work.resampler;
    resampler.Resample(0.0f, A);
    std::vector<float>& x = work.x;
    resampler.GetResult(x);
    const int seconds = resampler.GetDuration();
    // An empty grid here also covers a series that the resampler rejected.
    if (x.size() < kMinValues || seconds <= 0)
        return FALSE;
    // Keeps the cleaned beats, not the resampled grid, because GetResults takes its mean and
    // deviations from beat to beat.
    TimeSeries = A;
    nDuration = seconds;

    // The least-squares line over the index comes off, then the symmetric Hann window.
    const int n = static_cast<int>(x.size());
    std::vector<float>& index = work.index;
    // The ramp only grows; a shorter series uses its beginning, which holds the same numbers.
    for (size_t i = index.size(); i < x.size(); ++i)
        index.push_back(static_cast<float>(i));
    float slope = 0, intercept = 0, r = 0, seSlope = 0, seIntercept = 0;
    LinReg(index.data(), x.data(), &slope, &intercept, &r, &seSlope, &seIntercept, n);
    const CTableCache::Table table = HannWindow(n);
    const double* window = table->data();
    std::vector<float>& y = x;
    for (int i = 0; i < n; ++i) {
        const size_t u = static_cast<size_t>(i);
        y[u] = static_cast<float>((x[u] - (slope * index[u] + intercept)) * window[u]);
    }

    // The window brings back a small offset after the trend is gone, so the mean is taken anew.
    const float centre = VectorSum(y.data(), n) / static_cast<float>(n);
    std::vector<double>& ordinates = work.ordinates;
    Periodogram(y.data(), n, centre, ordinates);
    const int half = n / 2;
    Power.resize(static_cast<size_t>(half));
    for (int k = 0; k < half; ++k)
        Power[static_cast<size_t>(k)] = static_cast<float>(ordinates[static_cast<size_t>(k)] / nRate / nDuration);
    // One entry more than Power, ending at half the rate: at 4 Hz with 1200 points, half is 600,
    // the step 1/300 Hz and the last entry 2 Hz.
    Freqs.resize(static_cast<size_t>(half) + 1);
    const float nyquist = static_cast<float>(nRate) / 2.0f;
    for (int k = 0; k <= half; ++k)
        Freqs[static_cast<size_t>(k)] = static_cast<float>(k) / static_cast<float>(half) * nyquist;

    // A very long trial gives its storage back.
    ReleaseIfLarge(work.replaced);
    ReleaseIfLarge(work.index);
    ReleaseIfLarge(work.ordinates);
    // The resampler's own lists grow with the same grid, so it goes along with a large x; the next
    // call makes a new one.
    if (ReleaseIfLarge(work.x))
        work.resampler.reset();
    return TRUE;
}

void CPowerSpectrum::ComputeBandPowers(std::vector<SpectralBand>& bands) const
{
    // Reset first, so the same bands can be used for one spectrum after another without adding up.
    for (SpectralBand& b : bands)
        b.fPower = 0.0f;
    for (size_t k = 0; k < Power.size(); ++k) {
        // The upper limit is excluded, so a frequency on the border of two adjoining bands counts
        // only in the higher one; overlapping bands such as a total and its parts each get it.
        const float f = Freqs[k];
        for (SpectralBand& b : bands)
            if (b.fLow <= f && f < b.fHigh)
                b.fPower += Power[k];
    }
}

// The bands must already hold their powers, as this only looks them up by name.
ReportValues CPowerSpectrum::GetResults(const std::vector<SpectralBand>& bands) const
{
    ReportValues rv {};
    const int m = static_cast<int>(TimeSeries.size());
    if (m == 0)
        return rv;
    float mean = 0, sd = 0;
    MeanSD(TimeSeries.data(), &mean, &sd, m);
    double successive = 0.0;
    for (int i = 0; i + 1 < m; ++i) {
        const double d
            = static_cast<double>(TimeSeries[static_cast<size_t>(i)]) - TimeSeries[static_cast<size_t>(i) + 1];
        successive += d * d;
    }
    const float tp = BandPower(bands, "TP"), vlf = BandPower(bands, "VLF");
    const float lf = BandPower(bands, "LF"), hf = BandPower(bands, "HF");
    rv[RV_HR] = 60000.0f / mean;
    rv[RV_MEAN_NN] = mean;
    rv[RV_SDNN] = sd;
    rv[RV_RMSSD] = static_cast<float>(std::sqrt(successive / m));
    rv[RV_TOTAL_POWER] = tp;
    rv[RV_VLF] = vlf;
    rv[RV_LF] = lf;
    rv[RV_HF] = hf;
    // Shares of the power outside VLF, in percent: with a total of 1000, VLF 200 and LF 500, LF
    // Norm is 62.5.
    rv[RV_LF_NORM] = lf * 100.0f / (tp - vlf);
    rv[RV_HF_NORM] = hf * 100.0f / (tp - vlf);
    rv[RV_LF_HF] = lf / hf;
    return rv;
}
