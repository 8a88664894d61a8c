#pragma once
// A synthetic ECG: QRS complexes at known R-R intervals on a wandering baseline with noise.
#include <cstdint>
#include <vector>

struct EcgShape {
    double fAmplitude = 1000.0;   // R wave height, raw units
    double fOffset = 200.0;       // constant baseline
    double fWander = 150.0;       // amplitude of the slow baseline wander
    double fNoise = 10.0;         // standard deviation of white noise
    double fTWave = 0.15;         // T wave height as a share of the R wave
    double fLeadIn = 0.6;         // seconds before the first R peak
    double fTail = 0.6;           // seconds after the last R peak
    uint32_t nSeed = 12345;
};

struct SyntheticEcg {
    std::vector<float> samples;
    std::vector<double> beats;    // R peak positions in samples (fractional), the first one included
};

// Beats at lead-in, then one after each interval of rrMs.
SyntheticEcg MakeSyntheticEcg(int rate, const std::vector<int>& rrMs, const EcgShape& shape = EcgShape{});
