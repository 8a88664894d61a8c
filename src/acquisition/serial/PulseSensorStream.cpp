#include "acquisition/serial/PulseSensorStream.h"

#include "platform/Clock.h"
#include "platform/SerialPort.h"

#include <algorithm>
#include <cstring>

namespace PulseSensorStream {

void WordParser::Parse(const unsigned char* bytes, size_t count, IChannelSink& sink)
{
    for (size_t i = 0; i < count; ++i) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            nLow = b;
            bPending = true;
        } else if (bPending) {
            sink.Put((b >> 5) & 3, static_cast<uint16_t>(((b & 0x1F) << 7) | nLow));
            bPending = false;
        }
    }
}

bool CheckByteMatches(const unsigned char* frame)
{
    unsigned char x = kFrameStart;
    for (int i = 1; i <= 8; ++i)
        x ^= frame[i];
    return x == frame[9];
}

namespace {

void Deliver(const unsigned char* frame, IChannelSink& sink)
{
    for (int c = 0; c < kChannels; ++c)
        sink.Put(c, static_cast<uint16_t>(frame[1 + 2 * c] | (frame[2 + 2 * c] << 8)));
}

// Nothing but starts: the nine bytes after the 'I' are 'I's too (a line flooded with 0x49).
bool OnlyStarts(const unsigned char* frame)
{
    return std::all_of(frame + 1, frame + kFrameBytes, [](unsigned char b) { return b == kFrameStart; });
}

// A frame may start at `at`: an 'I' there and ten bytes on, and not only 'I's between.
bool Starts(const unsigned char* bytes, size_t at)
{
    return bytes[at] == kFrameStart && bytes[at + 10] == kFrameStart && !OnlyStarts(bytes + at);
}

} // namespace

void FrameParser::Drop(size_t n)
{
    n = std::min(n, nHeld);
    std::memmove(window, window + n, nHeld - n);
    nHeld -= n;
}

void FrameParser::Parse(const unsigned char* bytes, size_t count, IChannelSink& sink)
{
    for (size_t i = 0; i < count; ++i) {
        window[nHeld++] = bytes[i];
        Step(sink);
    }
}

void FrameParser::Step(IChannelSink& sink)
{
    for (;;) {
        if (bInStep) {
            // The window starts with a frame's 'I'; its fate is known with the byte after it.
            if (nHeld <= static_cast<size_t>(kFrameBytes))
                return;
            if (window[kFrameBytes] == kFrameStart && !OnlyStarts(window)) {
                Deliver(window, sink);
                ++nFrames;
                Drop(kFrameBytes);
                continue;
            }
            bInStep = false;
            ++nLost;
            Drop(1);
            continue;
        }
        // Out of step: the earliest position where a frame may start.
        while (nHeld > static_cast<size_t>(kFrameBytes) && !Starts(window, 0))
            Drop(1);
        if (nHeld <= static_cast<size_t>(kFrameBytes))
            return;
        // The first position whose check byte matches wins, once every candidate before it
        // is known; looking two frames on finds the true start also behind a frame that
        // lost a byte in a stream with a 0x49 column. None matches: the first.
        size_t chosen = 0;
        for (size_t c = 0; c < kSearch; ++c) {
            if (window[c] != kFrameStart)
                continue;
            if (c + kFrameBytes >= nHeld)
                return;
            if (Starts(window, c) && CheckByteMatches(window + c)) {
                chosen = c;
                break;
            }
        }
        Deliver(window + chosen, sink);
        ++nFrames;
        Drop(chosen + kFrameBytes);
        bInStep = true;
    }
}

bool FrameTest(const unsigned char* bytes, size_t count)
{
    for (size_t i = 0; i + kFrameBytes < count; ++i)
        if (Starts(bytes, i))
            return true;
    return false;
}

bool WordTest(const unsigned char* bytes, size_t count)
{
    if (count < 2)
        return false;
    for (size_t i = 0; i + 1 < count; i += 2)
        if (((bytes[i] ^ bytes[i + 1]) & 0x80) == 0)
            return false;
    return true;
}

namespace {

uint32_t ReadMultiplier(bool latchMode)
{
    return latchMode ? 2 : 20;
}

uint32_t ReadConstant(bool latchMode)
{
    return latchMode ? 2 : 500;
}

} // namespace

int ProbeMs(bool latchMode)
{
    return kProbeAttempts * static_cast<int>(ReadMultiplier(latchMode) * kProbeBytes + ReadConstant(latchMode));
}

bool SetupLine(SerialPort& port, bool latchMode)
{
    if (!port.Configure({ kBaud, 8, SerialPort::NoParity, 1 }))
        return false;
    if (!port.SetDtr(true) || !port.SetRts(true))
        return false;
    SerialPort::Timeouts t;
    t.readInterval = SerialPort::kForever;
    t.readMultiplier = ReadMultiplier(latchMode);
    t.readConstant = ReadConstant(latchMode);
    t.writeMultiplier = 20;
    t.writeConstant = latchMode ? 55 : 500;
    port.SetTimeouts(t);
    return port.Purge();
}

bool Probe(SerialPort& port, int64_t deadlineMs, bool* frameMode, int* portError, const std::function<void()>& beep)
{
    auto error = [portError](int code) {
        if (portError)
            *portError = code;
    };
    const SerialPort::Timeouts saved = port.GetTimeouts();
    bool found = false;
    for (int attempt = 0; attempt < kProbeAttempts && !found; ++attempt) {
        const int64_t left = deadlineMs - Clock::RealTickMs();
        if (left <= 0)
            break;
        if (!port.ClearErrors())
            error(4);
        if (!port.Purge())
            error(3);
        // The port's time-outs, cut to what is left before the deadline.
        SerialPort::Timeouts t = saved;
        const int64_t total = static_cast<int64_t>(t.readMultiplier) * kProbeBytes + t.readConstant;
        if (total > left) {
            t.readMultiplier = 0;
            t.readConstant = static_cast<uint32_t>(left);
        }
        port.SetTimeouts(t);
        unsigned char bytes[kProbeBytes];
        const int n = port.Read(bytes, sizeof bytes);
        if (n <= 0) {
            error(2);
            continue;
        }
        const size_t count = static_cast<size_t>(n);
        if (FrameTest(bytes, count)) {
            *frameMode = true;
            found = true;
        } else if (WordTest(bytes, count)) {
            *frameMode = false;
            found = true;
        } else if (count >= 2 && beep) {
            beep();
        }
    }
    port.SetTimeouts(saved);
    if (!found)
        error(2);
    return found;
}

} // namespace PulseSensorStream
