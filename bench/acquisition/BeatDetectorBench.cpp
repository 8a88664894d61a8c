// Beat detection on 30 minutes of a 360 Hz synthetic ECG (648,000 samples).
#include "support/SyntheticEcg.h"
#include "acquisition/BeatDetector.h"
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <random>

namespace
{
// Times the beat detector in two ways over one synthetic signal: the whole series in a single
// call, and one sample at a time. The signal is built on first use and shared by both benchmarks,
// which report samples per second and the beats found.
constexpr int Rate = 360;
constexpr size_t Samples = 30 * 60 * Rate;

const std::vector<float>& HalfHour()
{
    static const std::vector<float> samples = [] {
        std::mt19937 random(42);
        std::uniform_int_distribution<int> pick(600, 1100);
        std::vector<int> rr;
        // Draws intervals of 600 to 1100 ms until they reach 1,800,000 ms; the last one can
        // overshoot by up to 1099 ms.
        for (int total = 0; total < 30 * 60 * 1000;) {
            rr.push_back(pick(random));
            total += rr.back();
        }
        EcgShape shape;
        shape.fLeadIn = 0.6;
        std::vector<float> s = MakeSyntheticEcg(Rate, rr, shape).samples;
        // Cuts or zero-fills the signal to exactly the count that the benchmarks report for each
        // pass.
        s.resize(Samples);
        return s;
    }();
    return samples;
}

void BM_Process(benchmark::State& state)
{
    const std::vector<float>& source = HalfHour();
    CBeatDetector detector(Rate);
    std::vector<float> x;
    for (auto _ : state) {
        state.PauseTiming();
        x = source;
        state.ResumeTiming();
        detector.Process(x);
        benchmark::DoNotOptimize(detector.GetBeatPositions().data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Samples));
    state.counters["beats"] = static_cast<double>(detector.GetBeatPositions().size());
}
BENCHMARK(BM_Process)->Unit(benchmark::kMillisecond);

void BM_ProcessSample(benchmark::State& state)
{
    std::vector<short> source(HalfHour().begin(), HalfHour().end());
    CBeatDetector detector(Rate);
    int beats = 0;
    for (auto _ : state) {
        // The detector and the count start anew in each pass, so the counter shows the beats of
        // one pass, not a running sum.
        detector.Reset();
        beats = 0;
        for (short s : source)
            beats += detector.ProcessSample(s) != 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Samples));
    state.counters["beats"] = beats;
}
BENCHMARK(BM_ProcessSample)->Unit(benchmark::kMillisecond);
} // namespace

ZEL_BENCH_MAIN("beat-detection")
