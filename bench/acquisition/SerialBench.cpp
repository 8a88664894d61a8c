// The serial sensors: one poll tick of each with its buffers filled as the reader leaves
// them (the ECG unit's 14 samples through Update and the beat detector; the pulse
// sensor's four frames), and the parsers' throughput.
#include "acquisition/ActiveEcgPort.h"
#include "acquisition/DeviceManager.h"
#include "acquisition/PulseSensorPort.h"
#include "acquisition/serial/ActiveEcgProtocol.h"
#include "acquisition/serial/PulseSensorStream.h"
#include "context/DeviceTypes.h"
#include "platform/Clock.h"
#include "support/SensorEmulators.h"
#include "support/SyntheticEcg.h"
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTicksPerTrial = 5 * 60 * 1000 / 55; // a new trial every five minutes

// The manager with the real sensor classes, the device of `type` taken as open without
// a port (the buffers are filled here, as the reader would).
struct Tick {
    explicit Tick(int type)
        : useClock(&clock)
    {
        manager.nDeviceType = type;
        manager.bDeviceOpen = 1;
        manager.ActiveEcgPort->bPortOpen = 1;
        manager.PulseSensorPort->bPortOpen = 1;
        manager.StartReading(0);
    }
    ~Tick()
    {
        manager.ActiveEcgPort->bPortOpen = 0;
        manager.PulseSensorPort->bPortOpen = 0;
        manager.bDeviceOpen = 0;
    }
    void NewTrialNowAndThen(benchmark::State& state)
    {
        if (++tick % kTicksPerTrial == 0) {
            state.PauseTiming();
            manager.StartReading(0);
            state.ResumeTiming();
        }
        clock.AdvanceMs(55);
    }

    ManualClock clock;
    ScopedClock useClock;
    CDeviceManager manager;
    int tick = 0;
};

void BM_PollTickActiveEcg(benchmark::State& state)
{
    Tick t(DevActiveEcg);
    auto& port = static_cast<CActiveEcgPort&>(*t.manager.ActiveEcgPort);
    std::vector<int> rr;
    for (int i = 0; i < 400; ++i)
        rr.push_back(static_cast<int>(850 + 80 * std::sin(i * 0.4)));
    std::vector<short> signal;
    for (const float s : MakeSyntheticEcg(ActiveEcgProtocol::kSampleRate, rr).samples)
        signal.push_back(static_cast<short>(std::lround(std::fmin(std::fmax(s * 0.4f + 300.0f, 0.0f), 1023.0f))));
    size_t at = 0;
    for (auto _ : state) {
        t.NewTrialNowAndThen(state);
        for (int i = 0; i < 14; ++i) {
            port.Channels[0].Append(signal[at]);
            port.Channels[1].Append(0);
            at = (at + 1) % signal.size();
        }
        t.manager.Poll();
        benchmark::DoNotOptimize(t.manager.RRSeries.data());
    }
    state.counters["beats"] = static_cast<double>(t.manager.RRSeries.size());
}
BENCHMARK(BM_PollTickActiveEcg);

void BM_PollTickPulseSensor(benchmark::State& state)
{
    Tick t(DevPulseSensor);
    auto& port = static_cast<CPulseSensorPort&>(*t.manager.PulseSensorPort);
    int frame = 0;
    for (auto _ : state) {
        t.NewTrialNowAndThen(state);
        for (int i = 0; i < 4; ++i, ++frame) {
            port.Rings[0].Write(static_cast<uint16_t>(20000 + 20000 * std::sin(frame * 0.1)));
            port.Rings[1].Write(static_cast<uint16_t>(26000 + 800 * ((frame / 50) % 5))); // a new interval every 800 ms
            port.Rings[2].Write(0);
            port.Rings[3].Write(static_cast<uint16_t>(frame));
        }
        t.manager.Poll();
        benchmark::DoNotOptimize(t.manager.RawSamples.data());
    }
    state.counters["beats"] = static_cast<double>(t.manager.RRSeries.size());
}
BENCHMARK(BM_PollTickPulseSensor);

// ---- The search of the ports

// The open's search of eight ports without a sensor (the port map set to eight ptys whose
// far end says nothing): argument 0 the pulse sensor's, 1 the ECG unit's.
void BM_SearchOfEightSilentPorts(benchmark::State& state)
{
    const SilentPorts silent(8);
    setenv("ZEL_SERIAL_PORTS", silent.List().c_str(), 1);
    for (auto _ : state) {
        std::unique_ptr<CSignalDevice> port;
        if (state.range(0) == 0)
            port = std::make_unique<CPulseSensorPort>();
        else
            port = std::make_unique<CActiveEcgPort>();
        if (port->OpenPort(nullptr))
            state.SkipWithError("a silent port was taken for a sensor");
    }
    unsetenv("ZEL_SERIAL_PORTS");
}
BENCHMARK(BM_SearchOfEightSilentPorts)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(Bench::Sized(3, 1))
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The parsers

constexpr size_t kStreamBytes = 1 << 20;

struct EcgDrain : IEcgChannelSink {
    int64_t sum = 0;
    bool Put(int, short v) override
    {
        sum += v;
        return true;
    }
};

struct PulseDrain : PulseSensorStream::IChannelSink {
    int64_t sum = 0;
    void Put(int, uint16_t v) override { sum += v; }
};

// Parses the stream in reads of `piece` bytes, as the readers do.
template <typename Parser, typename Sink>
void Throughput(benchmark::State& state, const std::string& stream, size_t piece)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
    for (auto _ : state) {
        Parser parser;
        Sink sink;
        for (size_t at = 0; at < stream.size(); at += piece)
            parser.Parse(bytes + at, std::min(piece, stream.size() - at), sink);
        benchmark::DoNotOptimize(sink.sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}

void BM_ActiveEcgParser(benchmark::State& state)
{
    // Samples with a beat every 200 and a status byte now and then.
    std::string stream;
    for (int i = 0; stream.size() < kStreamBytes; ++i) {
        if (i % 97 == 0)
            stream += std::string("\x40\x80", 2);
        else
            stream += EcgUnitEmulator::SampleBytes(512 + static_cast<int>(300 * std::sin(i * 0.05)), i % 200 == 0);
    }
    Throughput<ActiveEcgParser, EcgDrain>(state, stream, 1000);
}
BENCHMARK(BM_ActiveEcgParser);

// Values with 0x49 bytes now and then, as the sensor's are.
std::string PulseStream(bool frames)
{
    std::string stream;
    for (int i = 0; stream.size() < kStreamBytes; ++i) {
        const uint16_t v[4] = { static_cast<uint16_t>((i * 37) & 0x0FFF), static_cast<uint16_t>(18688 + i % 8), 0x0049,
            static_cast<uint16_t>(i & 0x0FFF) };
        stream += frames ? PulseSensorEmulator::FrameBytes(v) : PulseSensorEmulator::WordBytes(v);
    }
    return stream;
}

void BM_PulseFrameParser(benchmark::State& state)
{
    Throughput<PulseSensorStream::FrameParser, PulseDrain>(state, PulseStream(true), 512);
}
void BM_PulseWordParser(benchmark::State& state)
{
    Throughput<PulseSensorStream::WordParser, PulseDrain>(state, PulseStream(false), 512);
}
BENCHMARK(BM_PulseFrameParser);
BENCHMARK(BM_PulseWordParser);

} // namespace

ZEL_BENCH_MAIN("serial")
