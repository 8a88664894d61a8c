/*
 * Detects heart beats from the slope of the signal, with a refractory period and a threshold of
 * one sixteenth of the median peak height. ProcessSample filters one sample at a time, turns it
 * into a squared slope and passes that to PeakStep, which tracks a candidate peak and reports the
 * interval once it is confirmed; AdaptPeriods then fits the refractory period and search window to
 * the recent intervals. Process does a comparable job on a stored block in several passes over the
 * same array. Both paths share nRefractory, so intervals learned live also affect a later block
 * until Reset.
 */
#include "acquisition/BeatDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {
// Butterworth band-pass of order 2 from 5 to 40 Hz.
constexpr IirSettings BandPassSettings{5, 2, 2, 5.0f, 40.0f, 0.1f};

constexpr size_t MinPeaksForThreshold = 11;
constexpr size_t MaxPeaks = 30;
constexpr size_t MaxRecentIntervals = 30;
constexpr int MaxUpperRate = 180; // beats per minute
constexpr int MinLowerRate = 30;
// Periods in samples stay within this, so that index sums cannot overflow.
constexpr int MaxPeriod = 1 << 28;

constexpr double MinRR = 285.71429; // 210 beats per minute
constexpr double MaxRR = 2000.0;    // 30 beats per minute

// Turns a computed period into a count from 1 to MaxPeriod. The negated comparison also sends a
// value that is not a number to 1.
int PeriodSamples(double samples)
{
    if (!(samples >= 1.0))
        return 1;
    if (samples >= MaxPeriod)
        return MaxPeriod;
    return static_cast<int>(samples);
}

template <typename T> void KeepLast(std::vector<T>& list, size_t count)
{
    if (list.size() > count)
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(count));
}
} // namespace

void PeakState::Clear()
{
    *this = PeakState{};
}

CBeatDetector::CBeatDetector(int rate)
    : nRate(rate)
{
    Reset();
}

void CBeatDetector::Reset()
{
    // Both periods go back to their starting values, whatever AdaptPeriods had made of them: at
    // 250 samples per second, 83 samples and 500 samples.
    nRefractory = PeriodSamples(static_cast<int>(nRate * 0.3333333));
    nSearchWindow = PeriodSamples(2.0 * nRate);

    BeatPositions.clear();
    Filtered.clear();
    Slope.clear();
    Energy.clear();
    if (nRate > 0) {
        // Room for 20 seconds up front, 5000 values at 250 per second. It is no limit; the series
        // grow past it.
        const size_t chunk = 20 * static_cast<size_t>(nRate);
        Filtered.reserve(chunk);
        Slope.reserve(chunk);
        Energy.reserve(chunk);
    }
    nSampleIndex = 0;
    bLastBeatLearned = false;

    SlopeState.Clear();
    EnergyState.Clear();
    BandPass.Set(BandPassSettings, nRate);
}

short CBeatDetector::IntervalMs(int samples) const
{
    if (nRate <= 0 || samples <= 0)
        return 0;
    // Widened because the product overflows an int beyond 2147483 samples. At 250 per second, 200
    // samples give 800 ms.
    const int64_t ms = static_cast<int64_t>(samples) * 1000 / nRate;
    return ms > std::numeric_limits<short>::max() ? 0 : static_cast<short>(ms);
}

// Works behind the input, since smoothing looks ahead and the slope needs a smoothed neighbour:
// the tracker is given the value 9 samples before the newest. The first five samples only fill the
// series.
short CBeatDetector::ProcessSample(short sample)
{
    const double y = BandPass.Filter(static_cast<float>(sample * 0.01));
    Filtered.push_back(y);
    Slope.push_back(y);
    Energy.push_back(y);
    if (Filtered.size() < 6)
        return 0;

    short result = 0;
    const int k = nSampleIndex;
    if (k >= 3) {
        const double* f = &Filtered[static_cast<size_t>(k - 3)];
        const double m = (f[0] + f[1] + f[2] + f[3] + f[4] + f[5]) / 6.0;
        Slope[static_cast<size_t>(k)] = m;
        Energy[static_cast<size_t>(k)] = m;
        const int j = k - 3;
        if (j >= 1) {
            const size_t p = static_cast<size_t>(j - 1);
            // Slope[p + 1] is still a smoothed value here and is squared only by the next call.
            // Squaring it earlier would spoil the next difference.
            const double d = Slope[p + 1] - Slope[p];
            Slope[p] = d * d;
            Energy[p] = Energy[p] * Energy[p];
            result = PeakStep(SlopeState, j - 1, Slope);
        }
    }
    ++nSampleIndex;
    return result;
}

// Needs at least one interval, and positive ones, because it divides by them. The shortest sets
// the refractory period at one and a half times its rate, the longest sets the search window at
// about half its rate. With all intervals at 800 ms and 250 samples per second, 75 beats per
// minute gives limits of 112 and 38, so 133 and 394 samples.
void CBeatDetector::AdaptPeriods(const PeakState& state)
{
    const auto [lo, hi] = std::minmax_element(state.RecentIntervals.begin(), state.RecentIntervals.end());
    const int q = 60000 / *lo;
    const int upper = std::max(std::min(q + q / 2, MaxUpperRate), 1);
    const int q2 = 60000 / *hi;
    const int lower = std::max(q2 - q2 / 2, MinLowerRate);
    nRefractory = PeriodSamples(nRate * 60.0 / upper);
    nSearchWindow = PeriodSamples(nRate * 60.0 / lower);
}

// Holds the highest value as candidate until a refractory period passes without a higher one. It
// is then a beat if it exceeds the threshold; if not, it stays until something higher comes or the
// search window ends. Returns the interval to the previous beat, or 0.
short CBeatDetector::PeakStep(PeakState& s, int i, const std::vector<double>& series)
{
    const double v = series[static_cast<size_t>(i)];
    if (i < s.nBlockedUntil)
        return 0;
    // Once a threshold is learned, values above the ceiling are passed over, so a large artefact
    // does not become the candidate.
    if (v > s.Candidate.value && (!s.bArmed || v <= s.fCeiling)) {
        s.Candidate = {v, i, 0};
        s.nCandidateEnd = i + nRefractory;
        s.nCandidateWindowEnd = i + nSearchWindow;
        return 0;
    }
    if (i < s.nCandidateEnd)
        return 0;

    const int c = s.Candidate.nIndex;
    if (s.Candidate.value > s.fThreshold) {
        // Read before this beat can arm the tracker. After a reset the 11th peak sets the
        // threshold, the 12th is the first found with it, and the 13th is the first for which
        // LastBeatLearned is true.
        const BYTE armed = s.bArmed; // the threshold this beat was found with was learned
        bLastBeatLearned = armed && s.bLastBeatArmed;
        s.bLastBeatArmed = armed;
        s.nBlockedUntil = c + nRefractory;
        s.Peaks.push_back(s.Candidate);
        if (s.Peaks.size() >= MinPeaksForThreshold) {
            KeepLast(s.Peaks, MaxPeaks);
            std::vector<double> values;
            values.reserve(s.Peaks.size());
            for (const PeakCandidate& p : s.Peaks)
                values.push_back(p.value);
            std::sort(values.begin(), values.end());
            // The upper middle for an even count: entry 15 of 30. The sort works on a copy because
            // Peaks must stay in order of arrival for KeepLast.
            const double median = values[values.size() / 2];
            s.fMedianPeak = median;
            s.fThreshold = median * 0.0625;
            s.fCeiling = median * 1.6;
            s.bArmed = 1;
        }
        short interval = 0;
        // Index 0 stands for no beat yet, so the first beat gives no interval.
        if (s.nLastBeatIndex != 0) {
            interval = IntervalMs(c - s.nLastBeatIndex);
            if (interval > 0) {
                s.RecentIntervals.push_back(interval);
                KeepLast(s.RecentIntervals, MaxRecentIntervals);
                AdaptPeriods(s);
            }
        }
        s.nLastBeatIndex = c;
        s.Candidate.value = 0;
        return interval;
    }
    if (i < s.nCandidateWindowEnd)
        return 0;

    // The search window passed without a beat: start learning again from this candidate.
    s.Peaks.assign(1, s.Candidate);
    // The learned threshold goes, so the next positive peak can pass again; ten more accepted
    // peaks arm the tracker anew.
    s.bArmed = 0;
    s.bLastBeatArmed = 0;
    bLastBeatLearned = false;
    s.nBlockedUntil = c + nRefractory;
    s.fMedianPeak = 0;
    s.fThreshold = 0;
    s.fCeiling = 0;
    s.Candidate.value = 0;
    const short interval = s.nLastBeatIndex != 0 ? IntervalMs(c - s.nLastBeatIndex) : 0;
    s.nLastBeatIndex = c;
    return interval;
}

// Overwrites the samples step by step: smoothed, slope, fourth power, and finally markers. The
// feature copy must be taken before the marking clears the values.
void CBeatDetector::Process(std::vector<float>& x, std::vector<float>* feature)
{
    BeatPositions.clear();
    const size_t n = x.size();
    if (n < 2) {
        std::fill(x.begin(), x.end(), 0.0f);
        if (feature)
            *feature = x;
        return;
    }

    if (n > 6) {
        // Done in place, so the earlier terms of a mean may already be smoothed. The first three
        // and last three samples stay as they are.
        for (size_t i = 3; i + 4 <= n; ++i) {
            const double sum = static_cast<double>(x[i - 3]) + x[i - 2] + x[i - 1] + x[i] + x[i + 1] + x[i + 2];
            x[i] = static_cast<float>(sum / 6.0);
        }
    }
    // Ascending order matters: x[i] must still be a signal value when the difference before it is
    // taken. The last sample has no successor and becomes 0.
    for (size_t i = 1; i < n; ++i)
        x[i - 1] = x[i] - x[i - 1];
    x[n - 1] = 0.0f;
    for (float& v : x) {
        const double sq = static_cast<double>(v) * v;
        v = static_cast<float>(sq * sq);
    }
    if (feature)
        *feature = x;

    // Peak heights: values that no value within the refractory period ahead or behind exceeds.
    const size_t r = static_cast<size_t>(nRefractory);
    std::vector<float> heights;
    float cur = x[0];
    size_t i = 1;
    while (i < n) {
        if (x[i] > cur) {
            cur = x[i];
            ++i;
            continue;
        }
        const size_t aheadEnd = std::min(n, i + r);
        size_t ahead = i + 1;
        while (ahead < aheadEnd && !(x[ahead] > cur))
            ++ahead;
        if (ahead < aheadEnd) {
            cur = x[ahead];
            i = ahead;
            continue;
        }
        bool higherBehind = false;
        // Looks back at most one refractory period. The added 2 keeps the unsigned index j - 2
        // from wrapping below 0.
        const size_t backEnd = i >= r ? i - r : 0;
        for (size_t j = i; j >= backEnd + 2 && !higherBehind; --j)
            higherBehind = x[j - 2] > cur;
        if (!higherBehind) {
            heights.push_back(cur);
            cur = 0.0f;
        }
        i += r;
    }
    if (heights.empty()) {
        std::fill(x.begin(), x.end(), 0.0f);
        return;
    }
    // A value that is not a number sorts first, so that the order stays strict.
    std::sort(heights.begin(), heights.end(),
              [](float a, float b) { return std::isnan(a) ? !std::isnan(b) : a < b; });
    // On fourth powers a sixteenth means half the median peak's slope; on the live path's squares
    // it means a quarter.
    const double threshold = heights[heights.size() / 2] * 0.0625;

    // Marking: a value above the threshold is a beat when nothing within the refractory
    // period after it is higher; what it outlives is cleared.
    for (size_t k = 0; k < n; ++k) {
        if (!(x[k] > threshold)) {
            x[k] = 0.0f;
            continue;
        }
        bool beat = true;
        const size_t end = std::min(n, k + r);
        // Clearing what follows keeps beats at least r samples apart: with r at 83, a beat at 100
        // clears 101 to 182. Of equal values the first wins, as only a strictly higher one ends
        // the scan.
        for (size_t j = k + 1; j < end; ++j) {
            if (x[j] > x[k]) {
                beat = false;
                break;
            }
            x[j] = 0.0f;
        }
        if (beat) {
            x[k] = 1000.0f;
            BeatPositions.push_back(static_cast<int>(k));
        } else {
            x[k] = 0.0f;
        }
    }
}

BOOL CBeatDetector::CheckRange(short rr)
{
    // In whole milliseconds this admits 286 to 2000.
    return rr != 0 && rr >= MinRR && rr <= MaxRR;
}

BOOL CBeatDetector::CheckBeat(short rr, DWORD* tick, short lastRR, DWORD lastTick)
{
    if (!CheckRange(rr))
        return FALSE;
    if (rr != lastRR)
        return TRUE;
    if (!tick)
        return FALSE;
    // Unsigned subtraction stays right when the tick counter wraps. With a repeated 800 ms the
    // limit is 1200: after 1250 ms the beat is admitted and the tick set to 800 after the last
    // one, so the other 450 ms count towards the next.
    const DWORD elapsed = *tick - lastTick;
    const DWORD needed = static_cast<DWORD>(lastRR + lastRR / 2);
    if (elapsed > needed) {
        *tick = lastTick + static_cast<DWORD>(lastRR);
        return TRUE;
    }
    return FALSE;
}
