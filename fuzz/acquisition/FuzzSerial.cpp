// The serial sensors' byte streams from any input: the ECG unit's parser, the pulse
// sensor's word and frame parsers, the probes' tests of what a read brought, and the
// channel buffers they fill.
//
// Byte 0: the path (0 the ECG unit, 1 words, 2 frames, 3 the probes' tests); byte 1: the
// size of the pieces the rest arrives in (0: whole). The rest: the bytes of the line.
#include "acquisition/serial/ActiveEcgProtocol.h"
#include "acquisition/serial/ChannelBuffers.h"
#include "acquisition/serial/PulseSensorStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

struct EcgSink : IEcgChannelSink {
    EcgChannelBuffer channels[2];
    bool Put(int channel, short value) override
    {
        if (channel < 0 || channel > 1 || value < 0 || (channel == 0 && value > 1023))
            std::abort();
        return channels[channel].Append(value);
    }
};

struct PulseSink : PulseSensorStream::IChannelSink {
    PulseChannelRing rings[4];
    bool words = false;
    void Put(int channel, uint16_t value) override
    {
        if (channel < 0 || channel > 3 || (words && value > 4095))
            std::abort();
        rings[channel].Write(value);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int path = data[0] & 3;
    const size_t piece = data[1] == 0 ? size : data[1];
    const unsigned char* bytes = data + 2;
    const size_t n = size - 2;
    switch (path) {
    case 0: {
        ActiveEcgParser parser;
        EcgSink sink;
        for (size_t at = 0; at < n; at += piece) {
            parser.Parse(bytes + at, std::min(piece, n - at), sink);
            if (parser.nPayloadIndex < 0 || parser.nPayloadIndex > 4)
                std::abort();
            if (at % 4096 == 0)
                sink.channels[0].Take();
        }
        break;
    }
    case 1:
    case 2: {
        PulseSink sink;
        sink.words = path == 1;
        PulseSensorStream::WordParser words;
        PulseSensorStream::FrameParser frames;
        for (size_t at = 0; at < n; at += piece) {
            if (path == 1)
                words.Parse(bytes + at, std::min(piece, n - at), sink);
            else
                frames.Parse(bytes + at, std::min(piece, n - at), sink);
            sink.rings[0].Take();
        }
        break;
    }
    default: {
        PulseSensorStream::FrameTest(bytes, n);
        PulseSensorStream::WordTest(bytes, n);
        ActiveEcgStatus status;
        if (ActiveEcgProtocol::FindReply(bytes, n, status) != (status.bDetected == 1))
            std::abort();
        break;
    }
    }
    return 0;
}
