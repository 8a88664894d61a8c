// The analysis of one trial of a resting heart: a 5-minute and a 30-minute trial, stored
// and live, trials of 5 minutes to 24 hours whose grids have small or large factors, the
// growth with the number of beats, and the load of a progress screen over 100 sessions of
// 10 five-minute trials each (every trial analysed as it is added).
#include "analysis/Fft.h"
#include "analysis/PowerSpectrum.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "support/BenchMain.h"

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

// The same heart for a trial whose analysed grid (2 values a second from the first beat to
// the last) has `grid` points: the last beat a quarter second past the last point. The
// beat times add up in single precision, as the resampler adds them.
CTrialData TrialOfGrid(long long grid, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 12.0);
    CTrialData rec;
    const double end = 0.5 * static_cast<double>(grid - 1) + 0.25;
    float beat = 0.0f;
    const auto add = [&](double rr) {
        const float v = static_cast<float>(rr);
        rec.Ibi.Add(v);
        beat = static_cast<float>(beat + static_cast<double>(v) * 0.001);
    };
    rec.Ibi.Add(857.0f); // the first beat's interval takes no time on the grid
    while (end - beat > 1.8) {
        const double t = beat;
        add(857.0 + 35.0 * std::sin(2.0 * std::numbers::pi * 0.1 * t)
            + 25.0 * std::sin(2.0 * std::numbers::pi * 0.25 * t) + noise(gen));
    }
    if (end - beat > 1.2)
        add((end - beat) * 500.0);
    add((end - beat) * 1000.0);
    rec.fDuration = beat;
    return rec;
}

// The points of the grid a trial's intervals give.
double GridPoints(const CTrialData& trial)
{
    CLinearResampler grid(2.0f);
    grid.Resample(0.0f, std::vector<float>(trial.Ibi.begin(), trial.Ibi.end()));
    return static_cast<double>(grid.GetGridTimes().size());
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

// Arg: the points of the analysed grid. Its transform's cost depends on their factors.
void BM_AnalyseTrialOfGrid(benchmark::State& state)
{
    const CTrialData trial = TrialOfGrid(state.range(0), 7);
    Analyse(state, trial, false);
    state.counters["grid"] = GridPoints(trial);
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

// The day-long lengths of both benchmarks of lengths: the smooth one, primes, twice a
// large prime and odd ones with large prime factors (see below).
void DayLongLengths(benchmark::internal::Benchmark* b)
{
    for (const long long n : { 172800, 172801, 172802, 172803, 172805, 172807, 172809, 172811 })
        b->Arg(n);
}

} // namespace

BENCHMARK(BM_AnalyseTrialStored)->Arg(5)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnalyseTrialLive)->Arg(5)->Arg(30)->Unit(benchmark::kMicrosecond);
// Grids of 5 minutes, 30 minutes, 6, 12 and 24 hours: smooth (600, 3600, 43200, 86400,
// 172800: only the factors 2, 3 and 5), prime (601, 3607, 43207, 86399, 172801, 172807),
// twice a prime (614 = 2 x 307, 3554 = 2 x 1777, 3602 = 2 x 1801), others with a large
// prime factor (602 = 2 x 7 x 43, 3241 = 7 x 463, 3507 = 3 x 7 x 167, 3555 = 3^2 x 5 x 79,
// 172802 = 2 x 7 x 12343; 3241, 3507 and 3555 are trials of 1620, 1753 and 1777 s), odd
// day-long ones (172803 = 3 x 57601, 172805 = 5 x 17 x 19 x 107, 172809 = 3^2 x 7 x 13 x
// 211, 172811 = 29 x 59 x 101), and a power of two (4096).
BENCHMARK(BM_AnalyseTrialOfGrid)
    ->Arg(600)
    ->Arg(601)
    ->Arg(602)
    ->Arg(614)
    ->Arg(3600)
    ->Arg(3241)
    ->Arg(3507)
    ->Arg(3554)
    ->Arg(3555)
    ->Arg(3602)
    ->Arg(3607)
    ->Arg(4096)
    ->Arg(43200)
    ->Arg(43207)
    ->Arg(86400)
    ->Arg(86399)
    ->Apply(DayLongLengths)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnalyseTrialGrowth)
    ->RangeMultiplier(2)
    ->Range(256, 65536)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMicrosecond);
// Even lengths whose half has only the factors 2, 3 and 5 (600, 3600, 172800) or others
// (602 = 2 x 7 x 43, 3602 = 2 x 1801, 172802 = 2 x 7 x 12343), odd ones of both kinds
// (3645 = 3^6 x 5; 601, 3601 = 13 x 277, and the day-long odd grids above), and a power of
// two.
BENCHMARK(BM_Periodogram)
    ->Arg(600)
    ->Arg(601)
    ->Arg(602)
    ->Arg(3600)
    ->Arg(3601)
    ->Arg(3602)
    ->Arg(3645)
    ->Arg(4096)
    ->Apply(DayLongLengths)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgressLoad1000Trials)->Unit(benchmark::kMillisecond);

ZEL_BENCH_MAIN("analysis")
