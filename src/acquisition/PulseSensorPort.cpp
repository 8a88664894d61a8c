/*
 * Finds the port that carries the sensor's stream, parses it on a reader thread and hands the
 * values over in batches. OpenPort probes the ports and notes the format found; StartThread
 * chooses the full scale and the parser from it, so it has to come second. ReadStream passes the
 * bytes to the parser, whose RingSink writes into Rings, and Update takes each ring's batch and
 * scales it into plain arrays. The getters then work on that last batch until the next take.
 */
#include "acquisition/PulseSensorPort.h"

#include "platform/Clock.h"
#include "platform/SerialPortMap.h"
#include "platform/System.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr int kReadBytes = 512;
constexpr int kMinRead = 4;

} // namespace

// The reader's parser output: each value into its channel's ring, one lock at a time.
class CPulseSensorPort::RingSink final : public PulseSensorStream::IChannelSink {
public:
    explicit RingSink(CPulseSensorPort& port)
        : port(port)
    {
    }
    void Put(int channel, uint16_t value) override
    {
        // The mask keeps the index within the four channels. The ring is written before the count
        // goes up, so whoever sees the new count knows that the write has been done.
        port.Rings[channel & 3].Write(value);
        port.nParsed[channel & 3].fetch_add(1);
        port.nLast[channel & 3].store(value);
    }

private:
    CPulseSensorPort& port;
};

CPulseSensorPort::CPulseSensorPort() = default;

CPulseSensorPort::~CPulseSensorPort()
{
    Close();
}

BOOL CPulseSensorPort::OpenPort(const char* name)
{
    if (bPortOpen)
        return FALSE;
    nPortError = 0;
    // The stream format of each COM's sensor, each written by the thread of its own COM.
    std::array<bool, SerialPortMap::kPorts + 1> frames {};
    // Read once before the probing starts, so that all ports tried are set up in the same mode.
    const bool latch = bLatchMode != 0;
    // The sensor only sends: the ports are opened for reading.
    const int com = LookForPort(name, true, nPortError, [&](SerialPort& port, int digit, int& error) {
        if (PulseSensorStream::SetupLine(port, latch)) {
            RaiseRts(port, error);
            bool frameMode = true;
            if (Probe(port, frameMode, error)) {
                frames[static_cast<size_t>(digit)] = frameMode;
                return true;
            }
        }
        // Reached when either the set-up or the probe failed. A port that carries the stream has
        // returned above and stays open.
        port.SetRts(false);
        port.Close();
        return false;
    });
    if (com == 0)
        return FALSE;
    nPortNumber = com;
    bFrameMode = frames[static_cast<size_t>(com)] ? 1 : 0;
    bPortOpen = 1;
    return TRUE;
}

// Stops at the first call that fails, so `error` names that step. The purge comes last, so that
// bytes queued before it do not reach the probe.
BOOL CPulseSensorPort::RaiseRts(SerialPort& port, int& error)
{
    if (!port.SetRts(true)) {
        error = 5;
        return FALSE;
    }
    if (!port.ClearErrors()) {
        error = 4;
        return FALSE;
    }
    if (!port.Purge()) {
        error = 3;
        return FALSE;
    }
    return TRUE;
}

BOOL CPulseSensorPort::Probe(SerialPort& port, bool& frameMode, int& error)
{
    return PulseSensorStream::Probe(port, std::numeric_limits<int64_t>::max(), &frameMode, &error, [this] { ++nBeeps; })
        ? TRUE
        : FALSE;
}

void CPulseSensorPort::ClearChannels()
{
    for (PulseChannelRing& ring : Rings)
        ring.Clear();
}

// The counts and the full scale are set before the thread starts, so nothing of an earlier run is
// mixed with the new values.
BOOL CPulseSensorPort::StartThread()
{
    if (!PrepareReader())
        return FALSE;
    nNewWave = nNewIntervals = nNewChannel2 = nNewChannel3 = 0;
    for (auto& n : nParsed)
        n = 0;
    nFullScale = bFrameMode ? 65535 : 4096;
    if (bFrameMode)
        return StartReader([this] { PulseFrameThread(); });
    return StartReader([this] { PulseWordThread(); });
}

int CPulseSensorPort::Read()
{
    // Taken while the port is open, also after a reader that lost its port has ended.
    if (!bPortOpen)
        return 0;
    // All four rings are taken together, although only the count of the wave is returned; the
    // other counts are read through TakenCount.
    const int n = Rings[0].Take();
    for (int c = 1; c < 4; ++c)
        Rings[c].Take();
    return n;
}

void CPulseSensorPort::Update()
{
    if (!bPortOpen)
        return;
    Read();
    nNewWave = Rings[0].TakenCount();
    nNewIntervals = Rings[1].TakenCount();
    nNewChannel2 = Rings[2].TakenCount();
    nNewChannel3 = Rings[3].TakenCount();
    for (int i = 0; i < nNewWave && i < kRingSize; ++i)
        fWave[i] = GetWaveValue(i);
    // Brings a raw value to its channel's range. In word mode 2048 on channel 2 gives 2048 * 1000
    // / 4096 = 500, and 1024 on channel 3 gives 1024 * 100 / 4096 = 25. The loops stop at
    // kRingSize, the length of the target arrays.
    const float scale = 1.0f / static_cast<float>(nFullScale);
    for (int i = 0; i < nNewChannel2 && i < kRingSize; ++i)
        fChannel2[i] = static_cast<float>(Rings[2].TakenAt(i)) * static_cast<float>(nChannelScale[2]) * scale;
    for (int i = 0; i < nNewChannel3 && i < kRingSize; ++i)
        fChannel3[i] = static_cast<float>(Rings[3].TakenAt(i)) * static_cast<float>(nChannelScale[3]) * scale;
}

int CPulseSensorPort::GetSampleCount(int channel)
{
    const int counts[4] = { nNewWave, nNewIntervals, nNewChannel2, nNewChannel3 };
    return channel >= 0 && channel < 4 ? counts[channel] : 0;
}

float CPulseSensorPort::GetWaveValue(int i)
{
    if (!bPortOpen)
        return 0.0f;
    return static_cast<float>(Rings[0].TakenAt(i)) * 1000.0f / static_cast<float>(nFullScale);
}

// In latch mode a call changes LatchCounter, so asking twice for the same j counts as a repeat.
// With the default limit of 10, a value is taken over when it comes for the eleventh time in a
// row; until then the former one is returned. The scaling comes last: in word mode a raw 1600
// gives 1600 * 2048 / 4096 = 800 ms.
int CPulseSensorPort::GetInterval(int j)
{
    if (!bPortOpen)
        return 0;
    int v = Rings[1].TakenAt(j);
    if (bLatchMode) {
        LatchCounter.Feed(static_cast<float>(v));
        v = static_cast<int>(LatchCounter.Get());
    }
    return v * 2048 / nFullScale;
}

void CPulseSensorPort::PulseWordThread()
{
    PulseSensorStream::WordParser parser;
    ReadStream(parser, true);
}

void CPulseSensorPort::PulseFrameThread()
{
    PulseSensorStream::FrameParser parser;
    ReadStream(parser, false);
}

template <typename Parser> void CPulseSensorPort::ReadStream(Parser& parser, bool beepOnLineErrors)
{
    System::RaiseThreadPriority();
    RingSink sink(*this);
    unsigned char buffer[kReadBytes];
    // False once the port has failed (unplugged, hung up): the reader leaves.
    const auto clearErrors = [&](int* waiting) {
        SerialPort::LineStatus line;
        // A failure caused by an interrupt is no port failure, so it returns true and leaves the
        // end of the loop to bReading. `waiting` then keeps its 0.
        if (!hPort.ClearErrors(&line))
            return hPort.IsInterrupted();
        if (beepOnLineErrors && line.Any())
            ++nBeeps;
        if (waiting)
            *waiting = line.bytesWaiting;
        return true;
    };
    while (bReading) {
        int waiting = 0;
        if (!clearErrors(&waiting))
            break;
        // With nothing waiting, 4 bytes are still asked for; with 2000 waiting, 512 are, which is
        // all the buffer holds.
        const size_t n = static_cast<size_t>(std::clamp(waiting, kMinRead, kReadBytes));
        int got = hPort.Read(buffer, n);
        // A read that brings nothing is tried again until the stop; a port that failed
        // ends the reader.
        while (got <= 0 && bReading) {
            if (got < 0 && !hPort.IsInterrupted())
                break;
            if (!clearErrors(nullptr))
                break;
            got = hPort.Read(buffer, n);
        }
        if (got <= 0)
            break;
        nBytesRead += got;
        parser.Parse(buffer, static_cast<size_t>(got), sink);
    }
    // Cleared here too, since the reader may leave because of a failed port and not because of a
    // stop. bPortOpen stays set, so Read can still take what was parsed before. The beep count
    // rises in both cases.
    bReading = 0;
    ++nBeeps;
}
