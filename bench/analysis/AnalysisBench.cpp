// The analysis of one trial of a resting heart: a 5-minute and a 30-minute trial, stored
// and live, the growth with the number of beats, and the load of a progress screen over
// 100 sessions of 10 five-minute trials each (every trial analysed as it is added).
#include "analysis/Fft.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// About 70 beats a minute (857 ms between beats) with a breathing wave at 0.25 Hz, a
// blood-pressure wave at 0.1 Hz and noise; beats until the trial's seconds are full or
// the count is reached, whichever comes first.
CTrialData Trial(double seconds, int maxBeats, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 12.0);
    CTrialData rec;
    double t = 0.0;
    for (int i = 0; i < maxBeats && t < seconds; ++i) {
        const double rr = 857.0 + 35.0 * std::sin(2.0 * std::numbers::pi * 0.1 * t)
            + 25.0 * std::sin(2.0 * std::numbers::pi * 0.25 * t) + noise(gen);
        rec.Ibi.Add(static_cast<float>(rr));
        t += rr * 0.001;
    }
    rec.fDuration = static_cast<float>(t);
    return rec;
}

void Analyse(benchmark::State& state, const CTrialData& source, bool live)
{
    theApp.bNewFormatRow = 1;
    CSessionData session;
    CTrialData input;
    input.Ibi.Copy(source.Ibi);
    input.fDuration = source.fDuration;
    if (live)
        for (int i = 0; i < input.Ibi.GetSize(); ++i)
            input.Ibi[i] = 60000.0f / input.Ibi[i];
    CTrialData rec;
    for (auto _ : state) {
        rec.Ibi.Copy(input.Ibi); // the analysis corrects the series in place
        rec.fDuration = input.fDuration;
        session.ComputeTrial(rec, live ? TRUE : FALSE);
        benchmark::DoNotOptimize(rec.Results.GetData());
    }
    state.counters["beats"] = static_cast<double>(input.Ibi.GetSize());
    state.counters["grid"] = static_cast<double>(rec.Power.size() * 2);
}

// Arg: the trial's minutes.
void BM_AnalyseTrialStored(benchmark::State& state)
{
    Analyse(state, Trial(60.0 * static_cast<double>(state.range(0)), 1 << 30, 7), false);
}
void BM_AnalyseTrialLive(benchmark::State& state)
{
    Analyse(state, Trial(60.0 * static_cast<double>(state.range(0)), 1 << 30, 7), true);
}

// Arg: the number of beats.
void BM_AnalyseTrialGrowth(benchmark::State& state)
{
    const int beats = static_cast<int>(state.range(0));
    Analyse(state, Trial(1e9, beats, 7), false);
    state.SetComplexityN(beats);
}

// The analysis of a progress screen's load: 1,000 stored five-minute trials added one by
// one, as the load adds the rows it reads.
void BM_ProgressLoad1000Trials(benchmark::State& state)
{
    theApp.bNewFormatRow = 1;
    std::vector<CTrialData> rows(1000);
    for (size_t i = 0; i < rows.size(); ++i) {
        const CTrialData t = Trial(300.0, 1 << 30, static_cast<unsigned>(100 + i));
        rows[i].Ibi.Copy(t.Ibi);
        rows[i].fDuration = t.fDuration;
        rows[i].nTrial = static_cast<int>(i % 10);
    }
    CSessionData session;
    for (auto _ : state) {
        state.PauseTiming();
        session.Clear();
        state.ResumeTiming();
        for (size_t i = 0; i < rows.size(); ++i)
            session.AddTrialFromRecord(rows[i], static_cast<int>(1 + i / 10), RowLoad::Append);
        benchmark::DoNotOptimize(session.GetSize());
    }
}

// The periodogram alone. Arg: the series length (a trial of n / 2 seconds on the 2 Hz grid).
void BM_Periodogram(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::mt19937 gen(11);
    std::normal_distribution<float> noise(0.0f, 30.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x)
        v = noise(gen);
    std::vector<double> ordinates;
    for (auto _ : state) {
        Periodogram(x.data(), n, 0.5f, ordinates);
        benchmark::DoNotOptimize(ordinates.data());
    }
}

} // namespace

BENCHMARK(BM_AnalyseTrialStored)->Arg(5)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnalyseTrialLive)->Arg(5)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnalyseTrialGrowth)
    ->RangeMultiplier(2)
    ->Range(256, 65536)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMicrosecond);
// Even lengths whose half has only the factors 2, 3 and 5 (600, 3600) or others (602 = 2 x 7
// x 43, 3602 = 2 x 1801), odd ones of both kinds (3645 = 3^6 x 5; 601, 3601 = 13 x 277),
// and a power of two.
BENCHMARK(BM_Periodogram)
    ->Arg(600)
    ->Arg(601)
    ->Arg(602)
    ->Arg(3600)
    ->Arg(3601)
    ->Arg(3602)
    ->Arg(3645)
    ->Arg(4096)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgressLoad1000Trials)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
