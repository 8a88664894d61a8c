#pragma once
// Serial sensors played on the far end of a pseudo-terminal: the code under test opens
// PortName() (map it with ZEL_SERIAL_PORTS). An emulator answers the commands it receives
// on a thread of its own and sends its signal either in real time or, once Step() is
// called, only when Advance(ms) moves its time on (that period's bytes are written before
// Advance returns; the test then waits, bounded, until the port has parsed them).
#include "support/PtyPeer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

struct SyntheticEcg;

class SensorEmulator {
public:
    virtual ~SensorEmulator();
    SensorEmulator(const SensorEmulator&) = delete;
    SensorEmulator& operator=(const SensorEmulator&) = delete;

    const std::string& PortName() const { return peer.SlaveName(); }
    bool IsOpen() const { return peer.IsOpen(); }

    // The signal follows the steady clock until Step(), then only Advance.
    void Step();
    void Advance(int ms);

    // Nothing more is answered or sent.
    void FallSilent();
    // From now on the line carries `bytesPerMs` bytes a millisecond in place of the signal:
    // `byte`, or random bytes for -1. Commands are still answered.
    void Flood(int bytesPerMs, int byte = -1);
    // The line goes away (an unplugged adapter).
    void HangUp();

    // Every byte the port has sent.
    std::string Received() const;
    // The line settings the port set ("9600 8N1").
    std::string LineSettings() const { return peer.LineSettings(); }

protected:
    SensorEmulator();
    // Starts the emulator's thread; the derived class calls it last in its constructor,
    // and StopThread first in its destructor.
    void StartThread();
    void StopThread();
    // With the lock held: what to do with received bytes, and the bytes of the signal's
    // next `ms` milliseconds.
    virtual void OnReceived(const std::string& bytes) = 0;
    virtual std::string Produce(int64_t ms) = 0;
    // With the lock held: sends the bytes (or loses what a full line does not take).
    void Send(const std::string& bytes);
    // Sends in pieces of at most this many bytes, with a short pause between (0: whole).
    size_t nPiece = 0;

    mutable std::mutex lock;

private:
    void Run();
    // With the lock held: the signal's or the flood's bytes of the next `ms` milliseconds.
    std::string Next(int64_t ms);

    PtyPeer peer;
    std::thread thread;
    std::atomic<bool> bRunning { false };
    bool bStepped = false;
    bool bSilent = false;
    int nFloodPerMs = 0;
    int nFloodByte = -1;
    std::mt19937 floodBytes { 1 };
    int64_t nLastRealMs = 0;
    std::string received;
};

// The Active ECG unit: 'Q' is answered with 'P' and two bytes, 'M' with 'N' and the four
// bytes of serial 1300005, 'E' 0x88 0x82 starts the stream (250 two-byte samples a
// second, bit 0 set at each R peak, from the start of the signal), 'Z' stops it.
class EcgUnitEmulator final : public SensorEmulator {
public:
    enum class Answers { All, NoSerial, Nothing };
    static constexpr int kRate = 250;
    static constexpr int kSerial = 1300005;

    // The signal is scaled into the unit's 10 bits; its beats mark their nearest sample.
    explicit EcgUnitEmulator(const SyntheticEcg& ecg, Answers answers = Answers::All);
    ~EcgUnitEmulator() override;

    // A status byte in place of every n-th sample (0: none); never within a QRS complex
    // (it would flatten the peak), where it waits for the next sample outside one.
    void SetStatusEvery(int n);
    bool Streaming() const;
    // Samples (and status bytes in their place) sent since the last start of the stream.
    int64_t SamplesSent() const;
    // Status bytes among them.
    int64_t StatusSent() const;
    // The 10-bit sample i of the signal (it repeats).
    short Sample(int64_t i) const;

    // The two bytes of a sample.
    static std::string SampleBytes(int value, bool beat);

protected:
    void OnReceived(const std::string& bytes) override;
    std::string Produce(int64_t ms) override;

private:
    Answers answers;
    std::vector<short> samples;
    static constexpr long kQrsSamples = 12; // either side of an R peak
    std::vector<bool> beats;
    std::vector<bool> nearBeat;
    bool bStreaming = false;
    bool bStatusDue = false;
    int nStatusEvery = 0;
    int64_t nStreamMs = 0; // time since the stream started, in whole ms
    int64_t nSent = 0;
    int64_t nStatusSent = 0;
    int nSkip = 0; // payload bytes of the command under way to skip
};

// The pulse sensor: frames or words at 62.5 values a second per channel; channel 0 a
// pulse wave, channel 1 the last finished interval in every frame (0 before the first
// beat), channels 2 and 3 constants (channel 3 may count the frames instead).
class PulseSensorEmulator final : public SensorEmulator {
public:
    enum class Format { Frames, Words };
    static constexpr int kFrameMs = 16;

    PulseSensorEmulator(Format format, std::vector<int> intervalsMs);
    ~PulseSensorEmulator() override;

    void SetChannel(int channel, uint16_t constant);
    // Channel 3 carries the number of each frame (modulo the format's range).
    void CountFramesOnChannel3();
    // Each write carries at most `piece` bytes.
    void SplitWrites(size_t piece);
    // The stream's byte number `index` (from 0) never goes out.
    void DropByte(int64_t index);
    // The number the last frame carried on channel 3.
    uint16_t LastCount() const;

    // The channel-1 value of an interval in ms.
    static uint16_t IntervalValue(int ms, Format format);
    // The bytes of one frame, or of the four words of one period.
    static std::string FrameBytes(const uint16_t values[4]);
    static std::string WordBytes(const uint16_t values[4]);

protected:
    void OnReceived(const std::string&) override { }
    std::string Produce(int64_t ms) override;

private:
    Format format;
    std::vector<int> intervals;
    uint16_t constants[4] = {};
    bool bCount = false;
    int64_t nTimeMs = 0;
    int64_t nFrames = 0;
    int64_t nBytes = 0;
    int64_t nDrop = -1;
    uint16_t nLastCount = 0;
    size_t nBeat = 0;        // beats passed
    int64_t nNextBeatMs = 0; // when the next one comes
    int64_t nLastBeatMs = 0;
};

// Ports without a sensor: ptys whose far end says nothing (an ECG unit that never answers).
struct SilentPorts {
    explicit SilentPorts(int n);
    const std::string& Name(size_t i) const { return ports[i]->PortName(); }
    // The port map of them all, COM1 first.
    std::string List() const;

    std::vector<std::unique_ptr<EcgUnitEmulator>> ports;
};
