#include "support/SyntheticEcg.h"

#include <cmath>
#include <numbers>
#include <random>

namespace {
// A Gaussian bump, with its own width on each side of its peak.
struct Wave {
    double offset;  // s from the R peak
    double height;  // share of the R wave
    double rise;    // s, standard deviation before the peak
    double fall;    // s, after it
};
// The R wave rises faster than it falls, so that its steepest slope is always the upstroke.
constexpr Wave Waves[] = {
    {-0.030, -0.10, 0.008, 0.008}, // Q
    {0.0, 1.0, 0.006, 0.014},      // R
    {0.034, -0.15, 0.010, 0.010},  // S
    {0.250, 0.0, 0.045, 0.045},    // T, height from the shape
};

double Bump(const Wave& w, double height, double dt)
{
    const double u = (dt - w.offset) / (dt < w.offset ? w.rise : w.fall);
    return height * std::exp(-0.5 * u * u);
}
} // namespace

SyntheticEcg MakeSyntheticEcg(int rate, const std::vector<int>& rrMs, const EcgShape& shape)
{
    SyntheticEcg ecg;
    double t = shape.fLeadIn;
    ecg.beats.push_back(t * rate);
    for (int rr : rrMs) {
        t += rr / 1000.0;
        ecg.beats.push_back(t * rate);
    }
    const size_t n = static_cast<size_t>(std::lround((t + shape.fTail) * rate));

    std::mt19937 random(shape.nSeed);
    std::normal_distribution<double> noise(0.0, 1.0);
    constexpr double TwoPi = 2.0 * std::numbers::pi;
    ecg.samples.resize(n);
    size_t next = 0; // first beat that may still reach the current sample
    for (size_t i = 0; i < n; ++i) {
        const double ts = static_cast<double>(i) / rate;
        const double wander = std::sin(TwoPi * 0.25 * ts) + 0.5 * std::sin(TwoPi * 0.07 * ts + 1.0);
        double v = shape.fOffset + shape.fWander * wander;
        while (next < ecg.beats.size() && ecg.beats[next] / rate < ts - 0.5)
            ++next;
        for (size_t b = next; b < ecg.beats.size() && ecg.beats[b] / rate < ts + 0.1; ++b) {
            const double dt = ts - ecg.beats[b] / rate;
            for (size_t k = 0; k < 3; ++k)
                v += Bump(Waves[k], shape.fAmplitude * Waves[k].height, dt);
            v += Bump(Waves[3], shape.fAmplitude * shape.fTWave, dt);
        }
        v += shape.fNoise * noise(random);
        ecg.samples[i] = static_cast<float>(v);
    }
    return ecg;
}
