// The normal ranges the reports ask for on every page (once per lookup key the library is
// loaded), and the cost of a password check at the login.
#include "analysis/NormRanges.h"
#include "app/dialogs/Password.h"
#include "context/ZelApp.h"
#include "platform/Files.h"
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>

namespace {

void SetUpClient()
{
    theApp.strNormDll = "norm.dll";
    theApp.curClient.Birthday.SetDate(1980, 3, 1);
    theApp.curProtocol.Trials.resize(1);
    theApp.curProtocol.Trials[0].DurationSec = 300;
    SetNormRangesFolder(Files::ProgramFolder() + "/../bin");
}

void NormRangesCached(benchmark::State& state)
{
    SetUpClient();
    float r[4];
    for (auto _ : state) {
        theApp.GetNormRanges(&r[0], &r[1], &r[2], &r[3]);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(NormRangesCached);

// A new trial length every time: the library is loaded, asked and freed on each call.
void NormRangesLoaded(benchmark::State& state)
{
    SetUpClient();
    float r[4];
    int seconds = 300;
    for (auto _ : state) {
        theApp.curProtocol.Trials[0].DurationSec = static_cast<float>(++seconds);
        theApp.GetNormRanges(&r[0], &r[1], &r[2], &r[3]);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(NormRangesLoaded);

void PasswordCheck(benchmark::State& state)
{
    CPassword store;
    store.SetPassword("Garnet");
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Matches("garnet"));
}
BENCHMARK(PasswordCheck)->Unit(benchmark::kMillisecond)->Iterations(Bench::Sized(5, 1));

} // namespace

ZEL_BENCH_MAIN("app-services")
