#pragma once
// The analysis of one trial's intervals: artifact replacement, 2 Hz linear resampling,
// detrending, a symmetric Hann window and the periodogram, with band powers and the
// time-domain results.
#include "analysis/ParamIndex.h"
#include "analysis/SpectralBand.h"
#include "platform/WinTypes.h"

#include <array>
#include <vector>

// The 13 results of a trial in report order (the normative data and the reports use it).
using ReportValues = std::array<float, kResultCount>;
enum ReportIndex : int {
    RV_HR = 0,
    RV_MEAN_NN = 1,
    RV_SDNN = 2,
    RV_ZERO = 3,
    RV_RMSSD = 4,
    RV_TOTAL_POWER = 5,
    RV_VLF = 6,
    RV_LF = 7,
    RV_LF_NORM = 8,
    RV_HF = 9,
    RV_HF_NORM = 10,
    RV_LF_HF = 11,
    RV_UNUSED = 12,
};

// Beat times beyond this many seconds (about three days, far beyond any recorded trial or
// imported interval file) are not resampled: a damaged row would otherwise ask for a grid of
// millions of points and a transform of gigabytes.
constexpr float kMaxBeatSeconds = 262144.0f; // 2^18

// Puts an interval series on a uniform time grid by linear interpolation.
class CLinearResampler {
public:
    explicit CLinearResampler(float rate);
    virtual ~CLinearResampler();

    // Beat times: the first beat at start, then each interval (ms) later. The grid runs
    // from start in steps of 1 / rate up to the last beat. Beat times that are not finite
    // and increasing, or that end beyond kMaxBeatSeconds, give no grid at all.
    void Resample(float start, const std::vector<float>& intervals);
    // The last beat time rounded to whole seconds; 0 without beat times.
    int GetDuration() const;
    void GetResult(std::vector<float>& out) const { out = Values; }
    const std::vector<float>& GetGridTimes() const { return GridTimes; }

private:
    std::vector<float> Values;
    std::vector<float> BeatTimes;
    std::vector<float> GridTimes;
    int nRate = 0;
};

class CPowerSpectrum {
public:
    // rate in Hz; seconds: the duration until a spectrum replaces it.
    CPowerSpectrum(int rate, int seconds);
    virtual ~CPowerSpectrum();

    // Works on A in place: with F (one flag per value, 1 good) the artifacts before the
    // first and after the last good value are dropped and inner runs are interpolated
    // between their good neighbours. FALSE, with no spectrum and an empty time-domain
    // series, for fewer than 16 values before or after that, for a series without any good
    // value, or when the beat times give fewer than 16 grid points.
    BOOL Compute(std::vector<float>& A, const std::vector<BYTE>* F);
    // Every band's power: the sum of the spectrum values at frequencies low <= f < high.
    void ComputeBandPowers(std::vector<SpectralBand>& bands) const;
    // All 0 without a time-domain series.
    ReportValues GetResults(const std::vector<SpectralBand>& bands) const;
    void GetPower(std::vector<float>& out) const { out = Power; }
    void GetFrequencies(std::vector<float>& out) const { out = Freqs; }
    int GetDuration() const { return nDuration; }
    const std::vector<float>& GetTimeSeries() const { return TimeSeries; }

private:
    int nRate;
    std::vector<float> Power;
    std::vector<float> Freqs;
    std::vector<float> TimeSeries;
    int nDuration;
};
