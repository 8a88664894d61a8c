// One device poll of the driver-library sensors on their stand-in libraries: an ECG unit
// with 30 channels of 14 values per tick, and the pulse-wave sensor while it calibrates
// its gain (3 channels at 500 values per second).
#include "acquisition/AcquisitionHost.h"
#include "acquisition/DeviceManager.h"
#include "context/DeviceTypes.h"
#include "platform/Clock.h"
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct Host : IAcquisitionHost {
    void RestartTrial() override { }
    void SetStatusText(const std::string&) override { }
    void ShowCalibrationProgress() override { }
    void StepCalibrationProgress() override { }
    void CloseCalibrationProgress() override { }
    std::string LibraryFolder() override { return ZEL_BIN_DIR; }
};

// A working folder of the run's whose device.ini plays a wave at `rate` on `channels`
// channels.
struct Folder {
    Folder(int channels, int rate)
    {
        std::string name = Bench::Folder() + "/poll-XXXXXX";
        // mkdtemp writes the unique name into the string itself. The path is set only once the
        // folder is both made and entered; an empty path makes the benchmarks skip and the
        // destructor remove nothing.
        if (mkdtemp(name.data()) && chdir(name.c_str()) == 0)
            path = name;
        std::ofstream wave("wave.f32", std::ios::binary);
        // One minute of a sine with a period of 0.8 s: 400 values at a rate of 500, 204.8 at 256.
        for (int i = 0; i < rate * 60; ++i) {
            const float v = static_cast<float>(8.0 * std::sin(i * 2.0 * M_PI / (0.8 * rate)));
            wave.write(reinterpret_cast<const char*>(&v), 4);
        }
        std::ofstream rr("rr.txt");
        for (int i = 0; i < 100; ++i)
            rr << 780 + 7 * (i % 9) << "\n";
        std::ofstream ini("device.ini");
        ini << "[emulator]\nsignal=wave.f32\nintervals=rr.txt\nchannels=" << channels << "\nrate=" << rate << "\n";
    }
    ~Folder()
    {
        if (path.empty())
            return;
        std::error_code ignored;
        // Steps out of the folder before deleting it; errors come back as codes, so a failed
        // removal raises no exception in the destructor.
        std::filesystem::current_path(Bench::Folder(), ignored);
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

struct Poller {
    explicit Poller(int type)
        : useClock(&clock)
    {
        manager.SetHost(&host);
        ok = manager.Open(type, 4) && manager.StartReading(0);
    }
    void Tick()
    {
        clock.AdvanceMs(55);
        manager.Poll();
    }
    // The member order matters: the clock is built before useClock takes its address, and the host
    // is destroyed after the manager that was given it.
    ManualClock clock;
    ScopedClock useClock;
    Host host;
    CDeviceManager manager;
    bool ok = false;
};

void BM_PollEcgUnitThirtyChannels(benchmark::State& state)
{
    Folder folder(30, 256);
    Poller p(DevEcgArdo);
    if (folder.path.empty() || !p.ok) {
        state.SkipWithError("the stand-in did not open");
        return;
    }
    int ticks = 0;
    for (auto _ : state) {
        p.Tick();
        // 5000 ticks are 275 s on the manual clock; the reset between them is not timed.
        if (++ticks % 5000 == 0) {
            state.PauseTiming();
            p.manager.ResetSeries(0);
            state.ResumeTiming();
        }
    }
    // Channels count from 0, so 29 is the last of the 30. At 256 values per second a 55 ms tick is
    // due 14.08 values.
    state.counters["values/tick"] = benchmark::Counter(static_cast<double>(p.manager.DriverDevice->GetSampleCount(29)));
}
BENCHMARK(BM_PollEcgUnitThirtyChannels)->Unit(benchmark::kMicrosecond);

void BM_PollPulseWaveCalibrating(benchmark::State& state)
{
    Folder folder(3, 500);
    Poller p(DevPulseWave);
    if (folder.path.empty() || !p.ok || !p.manager.IsCalibrationPending()) {
        state.SkipWithError("the stand-in did not open calibrating");
        return;
    }
    for (auto _ : state) {
        p.Tick();
        if (!p.manager.IsCalibrationPending()) {
            // Another calibration from the start, not timed.
            state.PauseTiming();
            p.manager.Open(DevPulseWave, 4);
            p.manager.StartReading(0);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PollPulseWaveCalibrating)->Unit(benchmark::kMicrosecond);

} // namespace

ZEL_BENCH_MAIN("driver-poll")
