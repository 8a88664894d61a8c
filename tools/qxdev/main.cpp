// qxdev: the device detection program. Started by the program with its main window's id
// as the first argument, it looks for an attached sensor and answers once, on standard
// output, with the 12-byte reply: device type, option A, option B, each a 32-bit
// little-endian integer.
//
// Every port of the serial port map is tried at the same time (ports above the lowest one
// found are given up once each port below it has answered): first listening at 57600
// baud for the pulse sensor's stream, then at 9600 baud asking for the ECG unit ('Q',
// answered with a whole 'P' reply among nothing but the unit's frames). The sensor on the
// lowest COM number is named (type 0 or 2), else the simulator (type 5). All ports are
// closed before the reply, and the whole search stays within a fixed time, well before
// the program gives up on the answer. Errors go to standard error.
#include "acquisition/serial/ActiveEcgProtocol.h"
#include "acquisition/serial/PortScan.h"
#include "acquisition/serial/PulseSensorStream.h"
#include "context/DeviceTypes.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "platform/SerialPortMap.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// When each stage of the search ends, from the program's start (steady clock).
constexpr int64_t kListenEndsMs = 1200;
constexpr int64_t kSearchEndsMs = 2500;

enum class Found { Nothing, PulseSensor, ActiveEcg };

struct Reply {
    int32_t deviceType = DevSimulator;
    int32_t optionA = 0;
    int32_t optionB = 0;
};

bool IsWindowId(const char* text)
{
    if (!text || !*text)
        return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

void Put(unsigned char* out, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool WriteAll(const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void Complain(int com, const std::string& path, const std::string& what)
{
    std::fprintf(stderr, "qxdev: COM%d (%s): %s\n", com, path.c_str(), what.c_str());
}

// What answers on one port, before the deadlines; the port is closed again.
Found Search(SerialPort& port, int com, const std::string& path, int64_t startMs)
{
    if (path.empty())
        return Found::Nothing;
    if (!port.Open(path)) {
        Complain(com, path, port.LastError());
        return Found::Nothing;
    }
    Found found = Found::Nothing;
    bool frames = true;
    if (!PulseSensorStream::SetupLine(port, false) || !port.SetRts(true))
        Complain(com, path, port.LastError());
    else if (PulseSensorStream::Probe(port, startMs + kListenEndsMs, &frames))
        found = Found::PulseSensor;
    if (found == Found::Nothing && !port.IsInterrupted()) {
        if (!ActiveEcgProtocol::SetupLine(port)) {
            Complain(com, path, port.LastError());
        } else {
            port.ClearErrors();
            port.Purge();
            ActiveEcgStatus status;
            const auto report = [&](const std::string& error) { Complain(com, path, error); };
            if (ActiveEcgProtocol::Probe(port, status, startMs + kSearchEndsMs, report))
                found = Found::ActiveEcg;
        }
    }
    port.SetRts(false);
    port.Close();
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !IsWindowId(argv[1])) {
        std::fputs("usage: qxdev <main window id>\n", stderr);
        return 2;
    }
    const int64_t start = Clock::RealTickMs();
    std::array<Found, SerialPortMap::kPorts + 1> found {};
    CPortScan scan;
    SerialPort chosen;
    const int com = scan.Run(nullptr, chosen, [&found, start](SerialPort& port, int digit, const std::string& path) {
        found[static_cast<size_t>(digit)] = Search(port, digit, path, start);
        return found[static_cast<size_t>(digit)] != Found::Nothing;
    });

    Reply reply;
    if (com != 0)
        reply.deviceType = found[static_cast<size_t>(com)] == Found::PulseSensor ? DevPulseSensor : DevActiveEcg;
    unsigned char bytes[12];
    Put(bytes, reply.deviceType);
    Put(bytes + 4, reply.optionA);
    Put(bytes + 8, reply.optionB);
    return WriteAll(bytes, sizeof bytes) ? 0 : 1;
}
