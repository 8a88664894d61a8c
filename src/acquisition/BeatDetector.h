#pragma once
// Finds heart beats in a raw ECG or pulse-wave signal, live sample by sample (band-passed,
// squared slope, adaptive threshold and refractory period) or on a whole stored block
// (fourth power of the slope, median-based threshold). Also holds the admission rule for
// intervals that devices report themselves.
#include "acquisition/IirFilter.h"
#include "platform/WinTypes.h"

#include <vector>

struct PeakCandidate {
    double value = 0;
    int nIndex = 0;
    BYTE bFlag = 0;
};

// State of the live peak tracker.
struct PeakState {
    BYTE bArmed = 0;             // a threshold has been learned
    PeakCandidate Candidate;     // the highest value since the last beat
    double fMedianPeak = 0;
    double fThreshold = 0;       // median / 16
    double fCeiling = 0;         // median x 1.6
    int nBlockedUntil = 0;       // no candidate before this index
    int nCandidateEnd = 0;       // candidate index + refractory period
    int nCandidateWindowEnd = 0; // candidate index + search window
    int nLastBeatIndex = 0;      // 0 before the first beat
    BYTE bLastBeatArmed = 0;     // the last beat was found with a learned threshold
    std::vector<PeakCandidate> Peaks;  // accepted peaks in order of arrival, at most 30
    std::vector<int> RecentIntervals;  // ms, at most 30

    void Clear();
};

class CBeatDetector {
public:
    explicit CBeatDetector(int rate);
    virtual ~CBeatDetector() = default;

    // Clears all series and states and designs the band-pass again (every trial start).
    void Reset();

    // Live path: the R-R interval in ms ending at a beat that this sample confirms, else 0.
    // A gap longer than 32767 ms gives 0 and only restarts the count.
    short ProcessSample(short sample);
    // Whether the beat the live path reported last was found after the detector had
    // learned the signal: it and the beat before it were both found with a learned
    // threshold (while it learns, from each reset and after a search window without a
    // beat, a T wave or the band-pass's start can pass for a beat).
    BOOL LastBeatLearned() const { return bLastBeatLearned ? TRUE : FALSE; }

    // Block path on raw samples. The samples come back as the marker series (1000 at the
    // beats, 0 elsewhere); feature, when given, receives the fourth power of the slope.
    // Fewer than 2 samples give no beat.
    void Process(std::vector<float>& samples, std::vector<float>* feature = nullptr);
    // Sample indices of the beats the block path found, ascending.
    const std::vector<int>& GetBeatPositions() const { return BeatPositions; }

    // Admission of an interval reported by a device that repeats its last interval until
    // the next beat: the plausible range, and a repeated value only once one and a half
    // intervals have passed since the last beat (then *tick is moved to one interval after it).
    static BOOL CheckBeat(short rr, DWORD* tick, short lastRR, DWORD lastTick);
    // The plausible range alone: 285.7 to 2000 ms (210 to 30 beats per minute). This is the
    // rule for the detector's own intervals, which report each beat once.
    static BOOL CheckRange(short rr);

    int GetSampleRate() const { return nRate; }
    int GetRefractory() const { return nRefractory; }
    int GetSearchWindow() const { return nSearchWindow; }
    const PeakState& GetPeakState() const { return SlopeState; }

private:
    short PeakStep(PeakState& state, int index, const std::vector<double>& series);
    short IntervalMs(int samples) const;
    void AdaptPeriods(const PeakState& state);

    std::vector<int> BeatPositions;
    std::vector<double> Filtered;
    std::vector<double> Slope;
    std::vector<double> Energy;
    int nRate = 0;
    PeakState SlopeState;
    PeakState EnergyState;
    int nRefractory = 0;
    int nSearchWindow = 0;
    int nSampleIndex = 0;
    bool bLastBeatLearned = false;
    CIirFilter BandPass;
};
