#pragma once
// What every benchmark program shares: a run in a folder of its own that goes whatever
// becomes of the run, the smoke run, and an exit code that tells a benchmark whose job
// failed.
//
// A smoke run (ZEL_BENCH_SMOKE=1 in the environment, as ctest runs every program): each
// benchmark once, or as few times as it takes, at its smallest size and with its fixtures
// at theirs, to show that it still runs to its end; none of its figures means anything.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace Bench {

bool Smoke();
// `full`, or `smoke` in a smoke run.
template <typename T> T Sized(T full, T smoke)
{
    return Smoke() ? smoke : full;
}
// A benchmark's arguments (for ArgsProduct): `full`, or `smoke` in a smoke run.
std::vector<int64_t> Sizes(std::vector<int64_t> full, std::vector<int64_t> smoke);

// The run's folder (made by Main, the working folder when the run begins).
const std::string& Folder();

// The console's report, which keeps the runs that reported an error.
class Reporter : public benchmark::ConsoleReporter {
public:
    explicit Reporter(OutputOptions options = OO_None);
    void ReportRuns(const std::vector<Run>& runs) override;
    // Each failed run's name and its error.
    const std::vector<std::string>& Failures() const { return failures; }

private:
    std::vector<std::string> failures;
};

// `run` for benchmark::RegisterBenchmark under `name`: what it throws becomes its error, and
// a run with an error fails the program also where only the aggregates of its repetitions
// are shown.
std::function<void(benchmark::State&)> Guarded(const std::string& name, std::function<void(benchmark::State&)> run);

// Runs the benchmarks the command line names, reported through `display` (a console
// report of its own when null). 0, or 1 when one of them reported an error (each said
// again on standard error at the end).
int RunSpecified(Reporter* display = nullptr);

// The program's main. Makes the run's folder `<parent>/<name>-XXXXXX`, then runs `body` in
// a child process, with that folder as its working folder and the benchmark library's
// flags taken from the command line (in a smoke run the shortest time comes first), and
// removes the folder once the child has ended, however it ended. The child's exit code,
// 128 + the signal that ended it, or 1 when `body` threw (what it threw is said).
int Main(int argc, char** argv, const std::string& parent, const std::string& name,
    const std::function<int(int& argc, char** argv)>& body);

} // namespace Bench

// The main of a program that only runs its benchmarks.
#define ZEL_BENCH_MAIN(name)                                                                                          \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, name, [](int&, char**) { return Bench::RunSpecified(); });   \
    }
