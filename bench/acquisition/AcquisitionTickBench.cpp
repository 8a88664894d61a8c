// The work of one 55 ms acquisition tick: the device poll and the on-line hand-over.
#include "acquisition/AcquisitionWnd.h"
#include "acquisition/FakeDevices.h"
#include "acquisition/OnlineData.h"
#include "analysis/ArtifactDetector.h"
#include "context/DeviceTypes.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "support/BenchMain.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>

namespace {

constexpr int kTicksPerTrial = 5 * 60 * 1000 / 55;   // a five-minute trial

struct Setup {
    explicit Setup(int type) : useClock(&clock)
    {
        theApp.ArtifactDetector.Create();
        theApp.OnlineBuf.Create();
        acq = &theApp.AcqWnd.Create(fakes.Make());
        theApp.bOnlineRunning = 1;
        theApp.fHrtUpdate = 0.5f;
        acq->OpenDevice(type);
        acq->Start(FALSE);
    }
    ~Setup()
    {
        theApp.AcqWnd.reset();
        theApp.OnlineBuf.reset();
        theApp.ArtifactDetector.reset();
        theApp.bOnlineRunning = 0;
    }
    // One tick: the poll and the hand-over; a new trial every five minutes (not timed).
    void Tick(benchmark::State& state)
    {
        if (++tick % kTicksPerTrial == 0) {
            state.PauseTiming();
            acq->Start(FALSE);
            state.ResumeTiming();
        }
        clock.AdvanceMs(55);
        if (feed)
            feed(tick);
        acq->OnTimer();
        acq->TransferNewData();
        benchmark::DoNotOptimize(theApp.OnlineBuf->nNewRaw);
    }

    ManualClock clock;
    ScopedClock useClock;
    FakeDevices fakes;
    CAcquisitionWnd* acq = nullptr;
    int tick = 0;
    std::function<void(int)> feed;   // what the device has for the tick
};

// A pulse sensor delivering 500 samples per second (27 or 28 per tick) and a beat about
// every 800 ms.
void BM_TickAt500SamplesPerSecond(benchmark::State& state)
{
    Setup s(DevPulseSensor);
    int64_t sampleClock = 0;
    s.feed = [&](int tick) {
        const int64_t due = static_cast<int64_t>(tick) * 55 * 500 / 1000;
        for (; sampleClock < due; ++sampleClock)
            s.fakes.pulse->waves.push_back(static_cast<float>(500 + (sampleClock % 200)));
        if (tick % 15 == 0)
            s.fakes.pulse->intervals.push_back(780 + tick % 40);
    };
    for (auto _ : state)
        s.Tick(state);
    state.counters["samples/tick"] = benchmark::Counter(static_cast<double>(sampleClock) / s.tick);
}
BENCHMARK(BM_TickAt500SamplesPerSecond);

// An ECG unit through its driver library delivering 500 samples per second, every sample
// through the live beat detector: an R-like spike every 400 samples on a slow wave.
void BM_TickEcgAt500SamplesPerSecond(benchmark::State& state)
{
    Setup s(DevEcgArdo);
    int64_t sampleClock = 0;
    s.feed = [&](int tick) {
        const int64_t due = static_cast<int64_t>(tick) * 55 * 500 / 1000;
        for (; sampleClock < due; ++sampleClock) {
            const int64_t k = sampleClock % 400;
            const float spike = k < 5 ? 200.0f * static_cast<float>(k) : (k < 10 ? 200.0f * static_cast<float>(10 - k) : 0.0f);
            s.fakes.driver->next.push_back(spike + 50.0f * std::sin(static_cast<float>(sampleClock) * 0.01f));
        }
    };
    for (auto _ : state)
        s.Tick(state);
    state.counters["beats"] = benchmark::Counter(static_cast<double>(s.acq->RRSeries.size()));
}
BENCHMARK(BM_TickEcgAt500SamplesPerSecond);

// The simulator: one pulse-wave sample per tick and its intervals by the second.
void BM_TickSimulator(benchmark::State& state)
{
    // The simulator's files are looked for in the run's folder, which has none.
    Setup s(DevSimulator); // the built-in series, after its two messages
    for (auto _ : state)
        s.Tick(state);
}
BENCHMARK(BM_TickSimulator);

// Messages of the simulator's start go nowhere.
struct SilentPrompt : Prompt::Handler {
    int Message(const Prompt::Request&) override { return Prompt::IdOk; }
    std::string File(const Prompt::FileRequest&) override { return {}; }
    int Dialog(const Prompt::DialogRequest&) override { return 0; }
};

} // namespace

int main(int argc, char** argv)
{
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "acquisition-tick", [](int& count, char** args) {
        QCoreApplication app(count, args);
        SilentPrompt prompt;
        Prompt::SetHandler(&prompt);
        const int code = Bench::RunSpecified();
        Prompt::SetHandler(nullptr);
        return code;
    });
}
