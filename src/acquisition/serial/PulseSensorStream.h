#pragma once
// The stream of the pulse sensor on a serial line (57600 baud, 8N1; the sensor only
// sends). Four channels in one of two formats:
// - words: two bytes a value, a low byte below 0x80 with 7 bits, then a high byte of
//   0x80 or more with the channel in bits 5-6 and 5 more bits (12-bit values);
// - frames: 'I' (0x49), the four channels as 16-bit values low byte first, and a check
//   byte, the XOR of 'I' and the eight data bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class SerialPort;

namespace PulseSensorStream {

constexpr int kBaud = 57600;
constexpr int kChannels = 4;
constexpr unsigned char kFrameStart = 0x49;
constexpr int kFrameBytes = 10;
constexpr int kProbeBytes = 64; // bytes read per attempt of the probe
constexpr int kProbeAttempts = 3;

// Where the parsers put the values, channel by channel.
class IChannelSink {
public:
    virtual ~IChannelSink() = default;
    virtual void Put(int channel, uint16_t value) = 0;
};

class WordParser {
public:
    void Parse(const unsigned char* bytes, size_t count, IChannelSink& sink);

private:
    int nLow = 0;
    bool bPending = false;
};

// Frames are cut by position: the nine bytes after a start belong to the frame whatever
// their values, and the frame counts when the byte after them is 'I' again (which starts
// the next). Out of step (at the start, and after a frame not followed by 'I') the parser
// locks onto an 'I' with an 'I' ten bytes on; where several such positions fall within
// two frames' span (a column of 0x49 bytes), the first whose check byte matches wins,
// else the first. Ten 0x49 bytes in a row are no frame (a line flooded with them carries
// none).
class FrameParser {
public:
    void Parse(const unsigned char* bytes, size_t count, IChannelSink& sink);

    int64_t nFrames = 0; // frames delivered
    int64_t nLost = 0;   // times the parser fell out of step

private:
    void Step(IChannelSink& sink);
    void Drop(size_t n);

    static constexpr size_t kSearch = 2 * kFrameBytes;       // positions a lock looks at
    static constexpr size_t kWindow = kSearch + kFrameBytes; // and the bytes that decides
    unsigned char window[kWindow] = {};
    size_t nHeld = 0;
    bool bInStep = false;
};

// The check byte of a frame matches its data.
bool CheckByteMatches(const unsigned char* frame);

// The probe's tests of the bytes read: frames when an 'I' has another 'I' ten bytes on
// and not only 'I's between (fewer than 11 bytes hold no frame); words when the bytes, taken in pairs from the
// start, each have bit 7 set in exactly one byte (at least one pair; an odd last byte is
// not paired).
bool FrameTest(const unsigned char* bytes, size_t count);
bool WordTest(const unsigned char* bytes, size_t count);

// 57600 baud 8N1, binary, DTR and RTS on, no flow control; read time-outs of 20 ms per
// byte plus 500 ms (latch mode: 2 ms plus 2 ms), write 20 ms per byte plus 500 ms (latch
// mode: plus 55 ms); both queues purged. False with the port's error when a call failed.
bool SetupLine(SerialPort& port, bool latchMode);

// The longest the probe of a silent port takes: its three reads' time-outs.
int ProbeMs(bool latchMode);

// Up to three attempts, each clearing the line errors, purging and reading up to 64 bytes
// within the port's time-outs but never past `deadlineMs` (steady clock): frames are
// tried first, then words. True with `frameMode` set when the stream was recognised;
// `portError` follows the failed calls (4 clearing the errors, 3 purging, 2 no data).
// A failed word test calls `beep`.
bool Probe(SerialPort& port, int64_t deadlineMs, bool* frameMode, int* portError = nullptr,
    const std::function<void()>& beep = {});

} // namespace PulseSensorStream
