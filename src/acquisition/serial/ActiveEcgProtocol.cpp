/*
 * Prepares the serial line, asks the unit on it for a reply and parses its byte stream. Probe and
 * FindReply each feed a fresh ActiveEcgParser and accept the bytes only if a whole 'P' reply came
 * and nStray stayed 0. In the parser a byte below 0x80 picks the state and the bytes from 0x80 up
 * are taken according to it. The state lives in the parser object between Parse calls, so a frame
 * may be split over several reads.
 */
#include "acquisition/serial/ActiveEcgProtocol.h"

#include "platform/Clock.h"
#include "platform/SerialPort.h"

#include <algorithm>

namespace ActiveEcgProtocol {

bool SetupLine(SerialPort& port)
{
    if (!port.Configure({ kBaud, 8, SerialPort::NoParity, 1 }))
        return false;
    if (!port.SetDtr(false) || !port.SetRtsToggle(true))
        return false;
    SerialPort::Timeouts t;
    // With only the interval set to its maximum, a read returns at once, even with nothing to
    // give. The write limits grow with the length: the three bytes of kStart get 3 * 55 + 55 = 220
    // ms.
    t.readInterval = SerialPort::kForever;
    t.writeMultiplier = 55;
    t.writeConstant = 55;
    port.SetTimeouts(t);
    // Purged last, so that bytes received under the earlier settings are dropped.
    return port.Purge();
}

namespace {

// Takes the values of the bytes the probe judges.
class NoSink final : public IEcgChannelSink {
public:
    // Answers true as a channel with room would, and keeps nothing.
    bool Put(int, short) override { return true; }
};

void TakeReply(const ActiveEcgParser& parser, ActiveEcgStatus& status)
{
    // Only these four fields are written; the rest of the caller's status stays as it was.
    status.bDetected = 1;
    status.bReplyFlag = parser.Status.bReplyFlag;
    status.nReplyBit = parser.Status.nReplyBit;
    status.nReplyValue = parser.Status.nReplyValue;
}

} // namespace

bool FindReply(const unsigned char* bytes, size_t count, ActiveEcgStatus& status)
{
    ActiveEcgParser parser;
    NoSink sink;
    parser.Parse(bytes, count, sink);
    // On false the caller's `status` is untouched.
    if (!parser.bReplyP || parser.nStray != 0)
        return false;
    TakeReply(parser, status);
    return true;
}

bool Probe(SerialPort& port, ActiveEcgStatus& status, int64_t deadlineMs, const ErrorReport& report, int* lastError)
{
    auto fail = [&] {
        if (report)
            report(port.LastError());
    };
    ActiveEcgParser parser;
    NoSink sink;
    if (port.Write(&kQuery, 1) != 1) {
        fail();
    } else {
        // Each read waits for the first byte at most as long as is left, so the wait
        // never spins. Once the reply is whole, the wait ends after the settle time.
        const SerialPort::Timeouts saved = port.GetTimeouts();
        int64_t end = std::min(Clock::RealTickMs() + kReplyWaitMs, deadlineMs);
        bool settling = false;
        for (int64_t now = Clock::RealTickMs(); now < end && parser.nStray == 0; now = Clock::RealTickMs()) {
            SerialPort::Timeouts wait = saved;
            // Interval and multiplier at the maximum together with a constant make a read return
            // as soon as bytes are there, and otherwise wait for the first one up to the constant.
            // The loop condition keeps end - now above zero, so the cast cannot wrap.
            wait.readInterval = wait.readMultiplier = SerialPort::kForever;
            wait.readConstant = static_cast<uint32_t>(end - now);
            port.SetTimeouts(wait);
            unsigned char bytes[10];
            // Cleared before each read and set to 3 after it, so the value left behind tells about
            // the last read only.
            if (lastError)
                *lastError = 0;
            const int n = port.Read(bytes, sizeof bytes);
            if (n < 0) {
                if (!port.IsInterrupted())
                    fail();
                // A read that fails during the settle time also discards a reply already found,
                // since the quiet after it was not seen through.
                parser.bReplyP = false;
                break;
            }
            parser.Parse(bytes, static_cast<size_t>(n), sink);
            // The end is moved only once, so later bytes cannot prolong the wait. A reply 200 ms
            // into the probe ends it at about 230 ms instead of 1000; one at 990 ms may extend it
            // to 1020, if the deadline allows.
            if (parser.bReplyP && !settling) {
                settling = true;
                end = std::min(Clock::RealTickMs() + kReplySettleMs, deadlineMs);
            }
            if (!parser.bReplyP && n > 0 && lastError)
                *lastError = 3;
        }
        port.SetTimeouts(saved);
    }
    port.Write(&kStop, 1);
    if (!parser.bReplyP || parser.nStray != 0)
        return false;
    TakeReply(parser, status);
    return true;
}

} // namespace ActiveEcgProtocol

void ActiveEcgParser::Begin(State state, int length)
{
    // nPayloadIndex counts from 1. No reply is given more than 4 bytes, the size of Payload, and a
    // new length must keep to that.
    nState = state;
    nPayloadIndex = 1;
    nPayloadLength = length;
}

void ActiveEcgParser::Parse(const unsigned char* bytes, size_t count, IEcgChannelSink& sink)
{
    for (size_t i = 0; i < count; ++i) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            // A start in the middle of a frame cuts that frame short.
            if (nState != Idle)
                ++nStray;
            bFrameSeen = true;
        }
        if (b < 0x40) {
            // The start byte carries the upper six bits of the sample and the next byte the lower
            // four: 0x20 then 0xC0 gives 512 + 8 = 520, and the largest value is 1008 + 15 = 1023.
            nSampleValue = b << 4;
            nState = Sample;
            continue;
        }
        if (b < 0x80) {
            switch (b) {
            case 0x40:
                Begin(StatusByte, 1);
                break;
            case 'B':
                Begin(ReplyB, 1);
                break;
            case 'H':
                Begin(ReplyH, 2);
                break;
            case 'K':
                Begin(ReplyK, 3);
                break;
            case 'N':
                Begin(ReplyN, 4);
                break;
            case 'P':
                Begin(ReplyP, 2);
                break;
            case 'R':
                Begin(ReplyR, 2);
                break;
            case 'S':
                Begin(ReplyS, 2);
                break;
            case 'V':
                Begin(ReplyV, 2);
                break;
            case 'X':
                Begin(ReplyX, 2);
                break;
            default:
                ++nStray;
                nState = Idle;
                break;
            }
            continue;
        }
        const unsigned char x = b & 0x7F;
        switch (nState) {
        case Sample: {
            nSampleValue += (x >> 3) & 0x0F;
            ++nEcgSampleCounter;
            sink.Put(0, static_cast<short>(nSampleValue));
            // Bit 0 marks a beat. The interval is counted in samples of 4 ms, so 200 samples after
            // the last beat give 800 ms; from 8192 samples on it is held at 32767 to fit a short.
            // The first beat has nothing to measure from and gives 0. The counter is raised before
            // this point, so 0 can stand for "no beat yet".
            int64_t interval = 0;
            if (x & 1) {
                if (nLastBeatCount != 0)
                    interval = std::min<int64_t>(
                        (nEcgSampleCounter - nLastBeatCount) * 1000 / ActiveEcgProtocol::kSampleRate, 32767);
                nLastBeatCount = nEcgSampleCounter;
            }
            // The lead-off flag changes only when channel 1 took the value, so it stays in step
            // with what the sink holds.
            if (sink.Put(1, static_cast<short>(interval)))
                Status.bLeadOff = (x >> 1) & 1;
            nState = Idle;
            break;
        }
        case StatusByte:
            // A status byte takes the place of a sample: it counts as one and puts nSampleValue
            // again with a zero interval. Both channels thus keep the same pace, and beat
            // intervals measured across it stay right.
            ++nEcgSampleCounter;
            Status.StatusBits[0] = (x >> 3) & 1;
            Status.StatusBits[1] = (x >> 6) & 1;
            Status.StatusBits[2] = (x >> 5) & 1;
            Status.StatusBits[3] = (x >> 4) & 1;
            sink.Put(0, static_cast<short>(nSampleValue));
            sink.Put(1, 0);
            // Bit 2 announces one more status byte.
            nState = (x & 0x04) ? StatusExtra : Idle;
            break;
        case StatusExtra:
            Status.StatusBits[4] = (x >> 5) & 1;
            Status.bStatusBit3 = (x >> 4) & 1;
            nState = Idle;
            break;
        case Idle:
            // Before the first frame such a byte is taken as the tail of one already under way.
            // Afterwards it counts, as do payload bytes that follow an unknown letter.
            if (bFrameSeen)
                ++nStray;
            break;
        case ReplyB:
            // The single payload byte is taken off the stream and not used.
            nState = Idle;
            break;
        default:
            Payload[nPayloadIndex - 1] = x;
            // Has to run before the length check below, because the first byte of a 'P' or 'S'
            // reply decides whether two or three bytes belong to it.
            if (nPayloadIndex == 1)
                Payload1(x);
            if (nPayloadIndex >= nPayloadLength)
                Finish();
            else
                ++nPayloadIndex;
            break;
        }
    }
}

void ActiveEcgParser::Payload1(unsigned char x)
{
    switch (nState) {
    case ReplyP:
        Status.bReplyFlag = (x >> 6) & 1;
        Status.nReplyBit = (x >> 2) & 1;
        // A third byte follows (and is not used) when bit 5 is set.
        nPayloadLength = (x & 0x20) ? 3 : 2;
        break;
    case ReplyS:
        Status.bReplyFlag = (x >> 6) & 1;
        nPayloadLength = (x & 0x20) ? 3 : 2;
        break;
    default:
        break;
    }
}

void ActiveEcgParser::Finish()
{
    const unsigned char* p = Payload;
    switch (nState) {
    case ReplyP:
        // Runs only after the last byte, so with a third byte announced bReplyP is not set until
        // that byte has come.
        Status.nReplyValue = p[1];
        bReplyP = true;
        break;
    case ReplyN:
        // Payload bytes hold 7 bits, hence the factor 128. Serial() joins the halves in decimal:
        // 1, 2, 0, 5 gives 130 and 5, so 1300005.
        nSerialHigh = p[0] * 128 + p[1];
        nSerialLow = p[2] * 128 + p[3];
        bReplyN = true;
        break;
    case ReplyK:
        // Seven bits from the first byte and three from the third form a 10-bit value; the second
        // byte is not used. With p[0] = 100 and p[2] = 0x35 the results are 803, 2 and 1.
        Status.nKValueA = p[0] * 8 + (p[2] >> 4);
        Status.nKValueB = (p[2] >> 1) & 7;
        Status.bKFlag = p[2] & 1;
        break;
    case ReplyH:
        // The same 10-bit form from two bytes, shared by the 'V', 'X' and 'R' replies: 100 and
        // 0x50 give 805.
        Status.nHValue = p[0] * 8 + ((p[1] >> 4) & 7);
        break;
    case ReplyV:
        Status.nVValue = p[0] * 8 + ((p[1] >> 4) & 7);
        break;
    case ReplyX:
        Status.nXValue = p[0] * 8 + ((p[1] >> 4) & 7);
        break;
    case ReplyR:
        Status.nRValue = p[0] * 8 + ((p[1] >> 4) & 7);
        break;
    default:
        break;
    }
    // Without the return to idle, the next frame's start would count this whole reply as cut
    // short.
    nState = Idle;
}
