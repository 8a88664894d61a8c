#pragma once
// A serial port on termios (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*): line settings,
// read and write time-outs, purge and the modem lines. Reads wait with poll() and can be
// interrupted from another thread, so a reader thread can always be stopped and joined.
// One thread reads; Interrupt() may come from any thread; Close() only once the reader
// has been joined.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class SerialPort {
public:
    enum Parity { NoParity, OddParity, EvenParity, MarkParity, SpaceParity };

    struct LineSettings {
        int baud = 9600;
        int dataBits = 8; // 5 .. 8
        Parity parity = NoParity;
        int stopBits = 1; // 1 or 2
    };

    // Time-outs in ms, read the way the devices were written for:
    // - readInterval kForever with readMultiplier and readConstant 0: a read returns at
    //   once with what has arrived;
    // - readInterval and readMultiplier kForever, readConstant c: a read returns what has
    //   arrived, or waits up to c ms for the first byte;
    // - otherwise a read waits for all bytes asked for, at most readMultiplier x count +
    //   readConstant ms in all (no limit when both are 0), and at most readInterval ms
    //   between two bytes once one has come (0 or kForever: no such limit).
    // A write gives up after writeMultiplier x count + writeConstant ms (0 and 0: never).
    static constexpr uint32_t kForever = 0xFFFFFFFFu;
    struct Timeouts {
        uint32_t readInterval = 0;
        uint32_t readMultiplier = 0;
        uint32_t readConstant = 0;
        uint32_t writeMultiplier = 0;
        uint32_t writeConstant = 0;
    };

    // Line errors seen since the last call, and what waits to be read.
    struct LineStatus {
        bool overrun = false;
        bool parity = false;
        bool framing = false;
        bool breakSeen = false;
        int bytesWaiting = 0;
        bool Any() const { return overrun || parity || framing || breakSeen; }
    };

    // What the port did to its line, in order, with the steady time in ms: kept while
    // RecordLines is on (tests: a pseudo-terminal has no modem lines to look at).
    struct LineEvent {
        enum Kind { RtsUp, RtsDown, DtrUp, DtrDown, Sent, Drained };
        Kind kind;
        size_t bytes = 0; // Sent: how many
        int64_t ms = 0;
    };

    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the port exclusively (a second open, by this or another process, fails) in
    // raw mode. False with LastError() when it cannot be opened.
    bool Open(const std::string& name, bool readOnly = false);
    void Close();
    bool IsOpen() const { return fd >= 0; }
    const std::string& Name() const { return portName; }

    bool Configure(const LineSettings& settings);
    void SetTimeouts(const Timeouts& t) { timeouts = t; }
    const Timeouts& GetTimeouts() const { return timeouts; }

    // Bytes read (0 on a time-out), or -1 when the port failed, the other end went away
    // or the read was interrupted with nothing read.
    int Read(void* buffer, size_t size);
    // Bytes written (fewer on a time-out), -1 on failure.
    int Write(const void* data, size_t size);

    // Drops what waits in the input and/or output queue.
    bool Purge(bool input = true, bool output = true);
    // The modem lines; a driver without them (a pseudo-terminal, some adapters) is no
    // failure.
    bool SetRts(bool on);
    bool SetDtr(bool on);
    // RTS up only while the port sends: the driver toggles it where it can (RS-485 mode),
    // else every Write raises RTS, writes, waits until the bytes have left and lowers it.
    bool SetRtsToggle(bool on);
    // Waits until what was written has left the port, at most timeoutMs.
    bool Drain(int timeoutMs);
    // Reads and clears the line errors; false when the port is not usable.
    bool ClearErrors(LineStatus* status = nullptr);

    // Makes the current and every later read return at once, until Resume().
    void Interrupt();
    void Resume();
    bool IsInterrupted() const { return bInterrupted.load(); }

    void RecordLines(bool on);
    bool IsRecordingLines() const { return bRecordLines.load(); }
    std::vector<LineEvent> LineRecord() const;

    // Trades everything with another port object: its line, settings, errors and record
    // (only while neither is read or written, and neither is interrupted).
    void Swap(SerialPort& other);

    // The system's text of the last failure.
    const std::string& LastError() const { return strLastError; }
    int LastErrorCode() const { return nLastError; }

private:
    bool Fail(int code);
    bool SetModemLine(int line, bool on);
    int WriteBytes(const void* data, size_t size);
    void Note(LineEvent::Kind kind, size_t bytes = 0, int64_t ms = -1);

    int fd = -1;
    int wakeFd = -1;
    std::atomic<bool> bInterrupted { false };
    bool bRtsToggle = false;
    bool bDriverToggles = false;            // the driver's RS-485 mode does it
    std::vector<unsigned char> rs485Before; // the driver's RS-485 settings before ours (empty: none)
    std::atomic<bool> bRecordLines { false };
    mutable std::mutex recordLock;
    std::vector<LineEvent> lineRecord;
    Timeouts timeouts;
    std::string portName;
    std::string strLastError;
    int nLastError = 0;
    // Error counters of the driver at the last ClearErrors (when it keeps them).
    int nOverruns = 0, nParityErrors = 0, nFrameErrors = 0, nBreaks = 0;
};
