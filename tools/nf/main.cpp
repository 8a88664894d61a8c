// Writes the simulator's interval file "nf": 30 minutes of beat-to-beat intervals of a
// resting adult, one whole number of milliseconds per line.
//
// Model (all times in seconds, intervals in ms). Beat n starts at t(n); its interval is
//   RR(n) = 857                               the mean: about 70 beats per minute
//         + A(t) sin(phi_r(t))                respiratory sinus arrhythmia
//         + 28 sin(phi_m(t))                  slower (Mayer) waves near 0.1 Hz
//         + 22 sin(2 pi 0.025 t + 0.7)        very slow waves
//         + 14 sin(2 pi 0.012 t + 2.1)
//         + e(n)                              beat-to-beat noise, normal, sd 7 ms
// with t = t(n) and t(n + 1) = t(n) + RR(n) / 1000. Breathing runs at
//   f_r(t) = 0.25 + 0.012 sin(2 pi t / 310 + 1.3) Hz,
// its depth at A(t) = 25 (1 + 0.25 sin(2 pi t / 170)) ms, and phi_r advances by
// 2 pi f_r RR / 1000 each beat. phi_m advances by 2 pi 0.1 RR / 1000 each beat plus a
// normal step of sd 0.05 rad, so that the slower waves wander a little. t, phi_r and
// phi_m start at 0; beats are written until t reaches 1800 s, each RR rounded to whole ms
// (the clock runs on the unrounded value). There are no artifacts: no missed, extra or
// ectopic beats.
//
// Random numbers: std::mt19937 with seed 1729; uniform numbers (k + 0.5) / 2^32 from its
// raw output, normal ones by the Box-Muller transform, so that every standard library
// gives the same file. The noise draws come before the Mayer-wave step of each beat.
//
// Usage: zel-make-nf [file]   (standard output without a file). To make the shipped file
// again: build/test/tools/zel-make-nf tools/nf/nf
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSeconds = 1800.0;
constexpr uint32_t kSeed = 1729;

class Normal {
public:
    explicit Normal(uint32_t seed)
        : random(seed)
    {
    }
    double Next()
    {
        if (bHaveSpare) {
            bHaveSpare = false;
            return spare;
        }
        const double u1 = Uniform(), u2 = Uniform();
        const double r = std::sqrt(-2.0 * std::log(u1));
        spare = r * std::sin(2.0 * kPi * u2);
        bHaveSpare = true;
        return r * std::cos(2.0 * kPi * u2);
    }

private:
    double Uniform() { return (static_cast<double>(random()) + 0.5) / 4294967296.0; }
    std::mt19937 random;
    double spare = 0.0;
    bool bHaveSpare = false;
};

} // namespace

int main(int argc, char** argv)
{
    std::FILE* out = argc > 1 ? std::fopen(argv[1], "w") : stdout;
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    Normal normal(kSeed);
    double t = 0.0, phiR = 0.0, phiM = 0.0;
    while (t < kSeconds) {
        const double depth = 25.0 * (1.0 + 0.25 * std::sin(2.0 * kPi * t / 170.0));
        const double breathing = 0.25 + 0.012 * std::sin(2.0 * kPi * t / 310.0 + 1.3);
        const double rr = 857.0 + depth * std::sin(phiR) + 28.0 * std::sin(phiM)
            + 22.0 * std::sin(2.0 * kPi * 0.025 * t + 0.7) + 14.0 * std::sin(2.0 * kPi * 0.012 * t + 2.1)
            + 7.0 * normal.Next();
        const long ms = std::lround(rr);
        std::fprintf(out, "%ld\n", ms);
        phiR += 2.0 * kPi * breathing * rr / 1000.0;
        phiM += 2.0 * kPi * 0.1 * rr / 1000.0 + 0.05 * normal.Next();
        t += rr / 1000.0;
    }
    if (out != stdout && std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
