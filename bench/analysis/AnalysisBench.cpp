// The analysis of one trial: a 5-minute trial (about 350 beats), a 60-minute trial (about
// 4,000 beats), and the growth with the trial length.
#include "analysis/SessionData.h"
#include "context/ZelApp.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <random>

namespace {

// A resting heart: about 857 ms between beats, breathing and blood-pressure waves, noise.
CTrialData Trial(int beats)
{
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, 12.0);
    CTrialData rec;
    double t = 0.0;
    for (int i = 0; i < beats; ++i) {
        const double rr = 857.0 + 35.0 * std::sin(2.0 * std::numbers::pi * 0.1 * t)
            + 25.0 * std::sin(2.0 * std::numbers::pi * 0.25 * t) + noise(gen);
        rec.Ibi.Add(static_cast<float>(rr));
        t += rr * 0.001;
    }
    rec.fDuration = static_cast<float>(t);
    return rec;
}

void Analyse(benchmark::State& state, bool live)
{
    theApp.bNewFormatRow = 1;
    CSessionData session;
    CTrialData source = Trial(static_cast<int>(state.range(0)));
    if (live)
        for (int i = 0; i < source.Ibi.GetSize(); ++i)
            source.Ibi[i] = 60000.0f / source.Ibi[i];
    CTrialData rec;
    for (auto _ : state) {
        rec.Ibi.Copy(source.Ibi);   // the analysis corrects the series in place
        rec.fDuration = source.fDuration;
        session.ComputeTrial(rec, live ? TRUE : FALSE);
        benchmark::DoNotOptimize(rec.Results.GetData());
    }
    state.SetComplexityN(state.range(0));
}

void BM_ComputeTrialStored(benchmark::State& state) { Analyse(state, false); }
void BM_ComputeTrialLive(benchmark::State& state) { Analyse(state, true); }

} // namespace

BENCHMARK(BM_ComputeTrialStored)->Arg(350)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeTrialLive)->Arg(350)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeTrialStored)
    ->Name("BM_ComputeTrialGrowth")
    ->RangeMultiplier(2)
    ->Range(256, 65536)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
