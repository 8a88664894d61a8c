#pragma once
// The command protocol of the Active ECG unit on a serial line (9600 baud, 8N1, RTS up
// while sending): the unit answers 'Q' with 'P', 'M' with its serial number ('N'),
// streams two-byte samples at 250 per second after 'E' 0x88 0x82, wants 'A' 0xAA and 'T'
// at least once a second while streaming and stops at 'Z'. Its byte stream: 0x00-0x3F
// starts a sample, 0x40-0x7F a reply by its letter, 0x80-0xFF carries the payload.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class SerialPort;

// What the unit has reported about itself.
struct ActiveEcgStatus {
    uint8_t bDetected = 0;
    uint8_t bReplyFlag = 0;
    int nReplyBit = 0;
    int nReplyValue = 0;
    uint8_t bKFlag = 0;
    uint8_t bLeadOff = 0;
    int nSerial = 0;
    uint8_t StatusBits[5] = {};
    int nKValueA = 0;
    int nKValueB = 0;
    int nHValue = 0;
    int nVValue = 0;
    int nXValue = 0;
    int nRValue = 0;
    uint8_t bStatusBit3 = 0;
};

namespace ActiveEcgProtocol {

constexpr int kBaud = 9600;
constexpr int kSampleRate = 250; // samples per second of channel 0
constexpr unsigned char kQuery = 'Q';
constexpr unsigned char kSerialQuery = 'M';
constexpr unsigned char kStop = 'Z';
constexpr unsigned char kTimeMark = 'T';
constexpr unsigned char kStart[] = { 'E', 0x88, 0x82 };
constexpr unsigned char kKeepAlive[] = { 'A', 0xAA };
constexpr int kReplyWaitMs = 1000; // the probe's and each start-up step's wait
constexpr int kKeepAliveMs = 1000; // at most this long between keep-alives and time marks

// 9600 baud 8N1, binary, no flow control, DTR off, RTS in toggle mode; reads return at
// once with what has arrived, writes give up after 55 ms per byte plus 55 ms; both
// queues purged. False with the port's error when a call failed.
bool SetupLine(SerialPort& port);

constexpr int kReplySettleMs = 30; // after its 'P' reply the unit stays quiet this long

// The probe's look at the bytes a port sent: the unit's when they hold a whole 'P' reply
// and nothing that is not one of the unit's frames (a frame cut short, a payload byte
// without its frame, a letter the unit never sends); payload bytes before the first frame
// are the end of one that began before the look. A reply sets bDetected and the reply
// fields of `status`.
bool FindReply(const unsigned char* bytes, size_t count, ActiveEcgStatus& status);

// Sends 'Q' and waits for the unit's 'P' reply (as FindReply judges the bytes) until
// 1000 ms have passed or `deadlineMs` (steady clock) has come, whichever is first, and
// for a short while after the reply for anything that is not the unit's; then sends 'Z'
// whatever happened. Each failed write or read goes to `report` with the port's error
// text (an interrupted read ends the probe without a report); `lastError` becomes 3 while
// bytes come without a reply.
using ErrorReport = std::function<void(const std::string&)>;
bool Probe(
    SerialPort& port, ActiveEcgStatus& status, int64_t deadlineMs, const ErrorReport& report, int* lastError = nullptr);

} // namespace ActiveEcgProtocol

// Where the parser puts its values: channel 0 the samples (0 .. 1023), channel 1 the
// unit's beat intervals in ms (0 where a sample holds no beat). False when the channel
// had no room and dropped the value.
class IEcgChannelSink {
public:
    virtual ~IEcgChannelSink() = default;
    virtual bool Put(int channel, short value) = 0;
};

// The unit's byte stream, parsed byte by byte: any sequence of bytes is taken, a reply
// never reads past its length, an unknown letter returns to idle and a new sample or
// reply start drops an unfinished one.
class ActiveEcgParser {
public:
    enum State {
        Idle = 0,
        Sample = 2,
        StatusByte,
        StatusExtra,
        ReplyB,
        ReplyH,
        ReplyK,
        ReplyN,
        ReplyP,
        ReplyR,
        ReplyS,
        ReplyV,
        ReplyX
    };

    void Parse(const unsigned char* bytes, size_t count, IEcgChannelSink& sink);
    // The serial number of the last 'N' reply.
    int Serial() const { return nSerialHigh * 10000 + nSerialLow; }

    ActiveEcgStatus Status;
    int nState = Idle;
    int nSampleValue = 0;
    int64_t nEcgSampleCounter = 0; // samples since the reader started (a status byte counts)
    int64_t nLastBeatCount = 0;    // nEcgSampleCounter at the last beat, 0 before the first
    int nPayloadIndex = 0;
    int nPayloadLength = 0; // bytes the reply under way carries
    unsigned char Payload[4] = {};
    bool bReplyP = false; // a 'P' reply arrived
    bool bReplyN = false; // an 'N' reply arrived
    int nSerialHigh = 0, nSerialLow = 0;
    // Bytes that were no part of a whole frame since the first frame began: frames cut
    // short, payload bytes without a frame, letters the unit never sends.
    int64_t nStray = 0;
    bool bFrameSeen = false;

private:
    void Begin(State state, int length);
    void Payload1(unsigned char x);
    void Finish();
};
