// zel-sensor-emulator: a serial sensor on a pseudo-terminal, in real time, for trying the
// program by hand:
//
//     zel-sensor-emulator ecg|pulse-frames|pulse-words [interval file] [--flood-after SECONDS]
//     zel-sensor-emulator silent [N]
//     ZEL_SERIAL_PORTS=/dev/pts/N ./run.sh
//
// The interval file holds one R-R interval in ms per line (the simulator's nf will do);
// without one a resting rhythm of about 70 beats a minute plays. --flood-after floods the
// line after that many seconds of the sensor's stream: random bytes on the ECG unit's,
// 0x49 bytes on the pulse sensor's. `silent` opens N ports (1 to 8, default 8) that never
// say anything. Runs until interrupted; interrupting it is pulling the plug.
#include "support/SensorEmulators.h"
#include "support/SyntheticEcg.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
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

void Usage()
{
    std::fputs("usage: zel-sensor-emulator ecg|pulse-frames|pulse-words [interval file] [--flood-after SECONDS]\n"
               "       zel-sensor-emulator silent [N]\n",
        stderr);
}

void WaitForTheEnd(const std::function<void(double seconds)>& each = {})
{
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    const auto start = std::chrono::steady_clock::now();
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (each)
            each(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc > 1 ? argv[1] : "";
    if (kind == "silent") {
        const int n = argc > 2 ? std::atoi(argv[2]) : 8;
        if (n < 1 || n > 8) {
            Usage();
            return 2;
        }
        const SilentPorts ports(n);
        for (size_t i = 0; i < ports.ports.size(); ++i)
            std::printf("silent port on %s\n", ports.Name(i).c_str());
        std::printf("ZEL_SERIAL_PORTS=%s ./run.sh\n", ports.List().c_str());
        std::fflush(stdout);
        WaitForTheEnd();
        return 0;
    }
    if (kind != "ecg" && kind != "pulse-frames" && kind != "pulse-words") {
        Usage();
        return 2;
    }
    const char* file = nullptr;
    double floodAfter = -1.0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--flood-after") == 0 && i + 1 < argc)
            floodAfter = std::atof(argv[++i]);
        else
            file = argv[i];
    }
    const std::vector<int> rr = Intervals(file);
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
    std::printf("%s on %s\nZEL_SERIAL_PORTS=%s ./run.sh\n", kind.c_str(), sensor->PortName().c_str(),
        sensor->PortName().c_str());
    std::fflush(stdout);
    bool flooding = false;
    WaitForTheEnd([&](double seconds) {
        if (floodAfter < 0 || flooding || seconds < floodAfter)
            return;
        flooding = true;
        if (kind == "ecg")
            sensor->Flood(50);
        else
            sensor->Flood(10, 0x49);
        std::printf("flooding the line\n");
        std::fflush(stdout);
    });
    return 0;
}
