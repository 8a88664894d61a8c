// zel-sensor-emulator: a serial sensor on a pseudo-terminal, in real time, for trying the
// program by hand:
//
//     zel-sensor-emulator ecg|pulse-frames|pulse-words [interval file]
//     ZEL_SERIAL_PORTS=/dev/pts/N ./run.sh
//
// The interval file holds one R-R interval in ms per line (the simulator's nf will do);
// without one a resting rhythm of about 70 beats a minute plays. Runs until interrupted.
#include "support/SensorEmulators.h"
#include "support/SyntheticEcg.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

std::vector<int> Intervals(const char* file)
{
    std::vector<int> rr;
    if (file) {
        std::ifstream in(file);
        double ms = 0;
        while (in >> ms)
            if (ms >= 300 && ms <= 2000)
                rr.push_back(static_cast<int>(ms));
    }
    if (rr.empty()) {
        // Ten minutes of a breathing-modulated resting rhythm.
        for (int i = 0; i < 700; ++i)
            rr.push_back(static_cast<int>(860 + 60 * std::sin(i * 0.45) + 20 * std::sin(i * 0.05)));
    }
    return rr;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc > 1 ? argv[1] : "";
    if (kind != "ecg" && kind != "pulse-frames" && kind != "pulse-words") {
        std::fputs("usage: zel-sensor-emulator ecg|pulse-frames|pulse-words [interval file]\n", stderr);
        return 2;
    }
    const std::vector<int> rr = Intervals(argc > 2 ? argv[2] : nullptr);
    std::unique_ptr<SensorEmulator> sensor;
    if (kind == "ecg") {
        sensor = std::make_unique<EcgUnitEmulator>(MakeSyntheticEcg(EcgUnitEmulator::kRate, rr));
    } else {
        const auto format
            = kind == "pulse-frames" ? PulseSensorEmulator::Format::Frames : PulseSensorEmulator::Format::Words;
        std::vector<int> even = rr;
        if (format == PulseSensorEmulator::Format::Words)
            for (int& v : even)
                v -= v % 2;
        sensor = std::make_unique<PulseSensorEmulator>(format, even);
    }
    if (!sensor->IsOpen()) {
        std::fputs("zel-sensor-emulator: no pseudo-terminal\n", stderr);
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("%s on %s\nZEL_SERIAL_PORTS=%s ./run.sh\n", kind.c_str(), sensor->PortName().c_str(),
        sensor->PortName().c_str());
    std::fflush(stdout);
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
