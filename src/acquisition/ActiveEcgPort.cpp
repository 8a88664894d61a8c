/*
 * Finds an Active ECG unit on a serial port and streams its data. ScanPorts tries the COM ports
 * and keeps the one whose unit answered; StartThread then runs ActiveEcgThread, which goes through
 * the start-up dialogue and feeds incoming bytes to the parser. Parsed values pass through
 * ChannelSink into two channel buffers, and Update copies what has gathered there into plain
 * arrays for the caller. The status, the start-up step and the search messages are shared between
 * threads, each under its own lock. A search must have detected a unit before StartThread, and
 * Update delivers only while the port is open.
 */
#include "acquisition/ActiveEcgPort.h"

#include "context/AskUser.h"
#include "platform/Clock.h"
#include "platform/SerialPortMap.h"
#include "platform/System.h"

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr int kReadBytes = 1000;
constexpr int kStartupReadWaitMs = 10; // a start-up step waits this long for the unit's bytes
constexpr int kLoopPauseMs = 10;       // the streaming loop's pause between two reads

// The steps of the reader's start-up with the unit, before it ends done or failed.
enum StartupStep { kAskUnit, kAwaitUnit, kAwaitSerial };

} // namespace

// The reader's parser output: each value into its channel's buffer, one lock at a time.
class CActiveEcgPort::ChannelSink final : public IEcgChannelSink {
public:
    explicit ChannelSink(CActiveEcgPort& port)
        : port(port)
    {
    }
    // Channel 0 is counted before the append, whatever Append then returns. The mask maps any
    // channel number onto the two buffers (2 goes to 0, 3 to 1), so the index stays in range.
    bool Put(int channel, short value) override
    {
        if (channel == 0)
            port.nSamplesParsed.fetch_add(1);
        return port.Channels[channel & 1].Append(value);
    }

private:
    CActiveEcgPort& port;
};

CActiveEcgPort::CActiveEcgPort() = default;

CActiveEcgPort::~CActiveEcgPort()
{
    // Closing here and not in the base destructor matters: the channel buffers, the locks and the
    // status, which the reader uses, are destroyed before the base part.
    Close();
}

BOOL CActiveEcgPort::OpenPort(const char* name)
{
    const BOOL found = SearchPort(name);
    ShowSearchMessages();
    return found;
}

BOOL CActiveEcgPort::SearchPort(const char* name)
{
    nLastError = 0;
    return ScanPorts(name);
}

BOOL CActiveEcgPort::ScanPorts(const char* name)
{
    if (bPortOpen)
        return FALSE;
    strPortName = name ? name : "";
    // Each port's probe starts from this one snapshot, so no probe needs statusLock or sees what
    // another port's unit replied.
    ActiveEcgStatus before;
    GetStatus(&before);
    // The reply of each COM's unit, each written by the thread of its own COM.
    std::array<ActiveEcgStatus, SerialPortMap::kPorts + 1> probed {};
    // A probe that succeeds leaves its port open; one that fails lowers RTS and closes it. The
    // reply goes into the slot of the probe's own COM, so the slots need no lock, and the result
    // picks the winner's slot once the search is over.
    const int found = LookForPort(name, false, nLastError, [&](SerialPort& port, int com, int& error) {
        const bool lineSet = ActiveEcgProtocol::SetupLine(port);
        ActiveEcgStatus status = before;
        // RTS is in toggle mode: it goes up with each write by itself.
        if (lineSet && port.ClearErrors() && port.Purge() && Probe(port, status, error)) {
            probed[static_cast<size_t>(com)] = status;
            return true;
        }
        port.SetRts(false);
        if (!lineSet) {
            KeepSystemError(port.LastError());
            error = 2;
        }
        port.Close();
        return false;
    });
    if (!found)
        return FALSE;
    {
        std::lock_guard<std::mutex> hold(statusLock);
        const ActiveEcgStatus& reply = probed[static_cast<size_t>(found)];
        // Starting from an empty status drops the serial number of an earlier unit; the reader
        // fills in the new one during its start-up.
        Status = ActiveEcgStatus {};
        Status.bDetected = reply.bDetected;
        Status.bReplyFlag = reply.bReplyFlag;
    }
    bPortOpen = 1;
    nPortNumber = found;
    return TRUE;
}

BOOL CActiveEcgPort::Probe(SerialPort& port, ActiveEcgStatus& status, int& error)
{
    // The time limit is an absolute tick, now plus the reply wait, and not a duration.
    const bool detected = ActiveEcgProtocol::Probe(port, status, Clock::RealTickMs() + ActiveEcgProtocol::kReplyWaitMs,
        [this](const std::string& text) { KeepSystemError(text); }, &error);
    return detected ? TRUE : FALSE;
}

void CActiveEcgPort::KeepSystemError(const std::string& text)
{
    std::lock_guard<std::mutex> hold(messageLock);
    searchMessages.push_back(text);
}

void CActiveEcgPort::ShowSearchMessages()
{
    std::vector<std::string> texts;
    {
        std::lock_guard<std::mutex> hold(messageLock);
        // The swap empties the shared list, so a text is shown once, and lets the lock go before
        // the message boxes open. Otherwise a thread in KeepSystemError would wait until the user
        // had closed them.
        texts.swap(searchMessages);
    }
    for (const std::string& text : texts)
        ShowSystemError(text);
}

void CActiveEcgPort::ShowSystemError(const std::string& text)
{
    AskUser::Tell(text, "", AskUser::Icon::Information);
}

void CActiveEcgPort::CancelSearch(bool cancel)
{
    CSerialSensorPort::CancelSearch(cancel);
    {
        std::lock_guard<std::mutex> hold(startupLock);
        // Ends a running WaitForStartup, which then returns 0 unless the start-up had already
        // ended. Passing false clears the flag again; while it is set, later waits return at once
        // too.
        bSearchCancelled = cancel;
    }
    startupEnded.notify_all();
}

BOOL CActiveEcgPort::StartThread()
{
    if (!PrepareReader())
        return FALSE;
    nNewCount = nNewIntervalCount = 0;
    {
        std::lock_guard<std::mutex> hold(statusLock);
        // Without a unit detected earlier there is nothing to start, so bReading is cleared before
        // giving up.
        if (!Status.bDetected) {
            bReading = 0;
            return FALSE;
        }
    }
    {
        std::lock_guard<std::mutex> hold(startupLock);
        // Must be reset before the thread starts, or WaitForStartup could return the outcome of
        // the previous run.
        nStartupStep = 0;
    }
    nSamplesParsed = 0;
    // Set before the start because the reader clears it itself when it ends; set afterwards, it
    // could overwrite the 0 of a reader that ended quickly.
    bThreadAlive = 1;
    if (!StartReader([this] { ActiveEcgThread(); })) {
        bThreadAlive = 0;
        return FALSE;
    }
    return TRUE;
}

void CActiveEcgPort::ClearChannels()
{
    Channels[0].Clear();
    Channels[1].Clear();
}

int CActiveEcgPort::Read()
{
    // What the reader collected is taken while the port is open, also after a reader
    // that lost its port has ended: the trial keeps what came.
    if (!bPortOpen)
        return 0;
    const int n = Channels[0].Take();
    Channels[1].Take();
    return n;
}

void CActiveEcgPort::Update()
{
    if (!bPortOpen)
        return;
    // Read moves both channels' gathered values out of the buffers. The arrays copied into have
    // the buffers' capacity as their size.
    nNewCount = Read();
    // Each channel's own count: channel 1 may lag one value behind channel 0.
    std::memcpy(NewSamples, Channels[0].Taken(), sizeof(short) * static_cast<size_t>(nNewCount));
    nNewIntervalCount = Channels[1].TakenCount();
    std::memcpy(NewIntervals, Channels[1].Taken(), sizeof(short) * static_cast<size_t>(nNewIntervalCount));
}

short CActiveEcgPort::GetNewSample(int i)
{
    return i >= 0 && i < nNewCount ? NewSamples[i] : 0;
}

void CActiveEcgPort::GetStatus(ActiveEcgStatus* out)
{
    std::lock_guard<std::mutex> hold(statusLock);
    *out = Status;
}

void CActiveEcgPort::SetStatus(const ActiveEcgStatus& status)
{
    std::lock_guard<std::mutex> hold(statusLock);
    Status = status;
}

// Returns kStartupDone or kStartupFailed, or 0 when the time ran out or the search was cancelled
// first. The condition is tested before sleeping, so a start-up that ended before the call is not
// missed; a negative time counts as 0.
int CActiveEcgPort::WaitForStartup(int maxMs)
{
    std::unique_lock<std::mutex> hold(startupLock);
    startupEnded.wait_for(hold, std::chrono::milliseconds(maxMs > 0 ? maxMs : 0),
        [this] { return nStartupStep == kStartupDone || nStartupStep == kStartupFailed || bSearchCancelled; });
    return nStartupStep == kStartupDone || nStartupStep == kStartupFailed ? nStartupStep : 0;
}

void CActiveEcgPort::EndStartup(int step)
{
    {
        std::lock_guard<std::mutex> hold(startupLock);
        // Written under the lock so that a waiter that has just tested the step but is not yet
        // asleep cannot miss the notification.
        nStartupStep = step;
    }
    startupEnded.notify_all();
}

// Runs in three stages on the reader thread: the start-up dialogue, the streaming loop, and the
// stop. Clearing bReading ends either loop, and bGone records a lost port, after which nothing
// more is written. Only this thread touches the parser; others see copies through SetStatus and
// the channel buffers.
void CActiveEcgPort::ActiveEcgThread()
{
    System::RaiseThreadPriority();
    ActiveEcgParser parser;
    GetStatus(&parser.Status);
    ChannelSink sink(*this);
    unsigned char buffer[kReadBytes];
    bool bParserRunning = true;
    bool bGone = false; // the port failed: the adapter was unplugged or the line hung up
    const auto send
        = [this](const unsigned char* bytes, size_t n) { return hPort.Write(bytes, n) == static_cast<int>(n); };
    // The last keep-alive and time mark; the first of each goes out at once.
    int64_t lastKeepAlive = Clock::RealTickMs() - 2 * ActiveEcgProtocol::kKeepAliveMs;
    int64_t lastTimeMark = lastKeepAlive;
    // The time moves on only when the whole message was written, so a failed keep-alive is tried
    // again at the next call.
    const auto keepAlive = [&] {
        const int64_t now = Clock::RealTickMs();
        if (bParserRunning && now - lastKeepAlive > ActiveEcgProtocol::kKeepAliveMs
            && send(ActiveEcgProtocol::kKeepAlive, sizeof ActiveEcgProtocol::kKeepAlive))
            lastKeepAlive = now;
    };
    const SerialPort::Timeouts atOnce = hPort.GetTimeouts();
    SerialPort::Timeouts startupWait = atOnce;
    startupWait.readInterval = startupWait.readMultiplier = SerialPort::kForever;
    // The start-up loop has no sleep of its own; this wait inside the read paces it. The former
    // time-outs come back before streaming, where the loop pauses by itself.
    startupWait.readConstant = kStartupReadWaitMs;
    // One read within the port's time-outs and its bytes parsed; false once the port has
    // failed.
    const auto parse = [&] {
        const int n = hPort.Read(buffer, sizeof buffer);
        // An interrupted read counts as no data, not as a lost port.
        if (n < 0 && !hPort.IsInterrupted())
            return false;
        if (n <= 0) {
            hPort.ClearErrors();
            return true;
        }
        nBytesRead += n;
        parser.Parse(buffer, static_cast<size_t>(n), sink);
        SetStatus(parser.Status);
        return true;
    };

    // The start-up: 'Q' answered with 'P', then 'M' with the serial number, each within
    // a second.
    int step = kAskUnit;
    int64_t stepStart = Clock::RealTickMs();
    hPort.SetTimeouts(startupWait);
    while (bParserRunning && bReading && step != kStartupDone && step != kStartupFailed) {
        if (!parse()) {
            bGone = true;
            break;
        }
        const int64_t now = Clock::RealTickMs();
        switch (step) {
        case kAskUnit:
            send(&ActiveEcgProtocol::kQuery, 1);
            // Drops a 'P' parsed before the question was sent. Clearing after the send loses no
            // answer, because bytes are parsed only in this thread.
            parser.bReplyP = false;
            stepStart = now;
            step = kAwaitUnit;
            break;
        case kAwaitUnit:
            // The reply is tested before the time limit, so one that came with the last read still
            // counts.
            if (parser.bReplyP) {
                send(&ActiveEcgProtocol::kSerialQuery, 1);
                parser.bReplyN = false;
                stepStart = now;
                keepAlive();
                step = kAwaitSerial;
            } else if (now - stepStart > ActiveEcgProtocol::kReplyWaitMs) {
                step = kStartupFailed;
            }
            break;
        case kAwaitSerial:
            if (parser.bReplyN) {
                step = kStartupDone;
                parser.Status.bDetected = 1;
                parser.Status.nSerial = parser.Serial();
                SetStatus(parser.Status);
            } else if (now - stepStart > ActiveEcgProtocol::kReplyWaitMs) {
                step = kStartupFailed;
            }
            break;
        }
    }
    // Keeps the streaming stage from running after a failed or interrupted start-up.
    if (step != kStartupDone)
        bParserRunning = false;
    // Every way out of the loop is reported, also a lost port or a cleared bReading, so that
    // WaitForStartup does not sit out its full time.
    EndStartup(step == kStartupDone ? kStartupDone : kStartupFailed);
    hPort.SetTimeouts(atOnce);

    if (bParserRunning && bReading && !bGone) {
        keepAlive();
        send(ActiveEcgProtocol::kStart, sizeof ActiveEcgProtocol::kStart);
    }
    while (bParserRunning && bReading && !bGone) {
        SerialPort::LineStatus line;
        if (!hPort.ClearErrors(&line)) {
            // An interrupted call leaves the loop without marking the port as lost, so the stop
            // command is still sent below.
            if (!hPort.IsInterrupted())
                bGone = true;
            break;
        }
        if (line.Any())
            ++nBeeps;
        const int64_t now = Clock::RealTickMs();
        if (now - lastTimeMark >= ActiveEcgProtocol::kKeepAliveMs && send(&ActiveEcgProtocol::kTimeMark, 1))
            lastTimeMark = now;
        keepAlive();
        if (!parse()) {
            bGone = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kLoopPauseMs));
    }

    bParserRunning = false;
    if (!bGone)
        send(&ActiveEcgProtocol::kStop, 1);
    bReading = 0;
    ++nBeeps;
    // Cleared last, once the reader has finished with the port. The port stays marked open, which
    // lets Read still fetch what was collected.
    bThreadAlive = 0;
}
