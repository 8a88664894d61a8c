#pragma once
// The pulse sensor (device type 0) on a serial port: found by listening on COM1 to COM8
// of the port map for one of its two stream formats, then one reader thread that splits
// the stream into four ring buffers (0 the pulse wave, 1 the sensor's beat interval),
// which Update hands to the user interface thread. The program never writes to it.
#include "acquisition/RepeatCounter.h"
#include "acquisition/SensorDevices.h"
#include "acquisition/SerialSensorPort.h"
#include "acquisition/serial/ChannelBuffers.h"
#include "acquisition/serial/PulseSensorStream.h"
#include "platform/SerialPort.h"

#include <atomic>
#include <cstdint>

class CPulseSensorPort final : public CSerialSensorPort<IPulseSensorDevice> {
public:
    static constexpr int kRingSize = PulseChannelRing::kCapacity;

    CPulseSensorPort();
    ~CPulseSensorPort() override;

    // A port name ("COM3") tries only that port; nullptr listens on them all at once, the
    // lowest COM with a stream winning. TRUE when one carries the sensor's stream.
    BOOL OpenPort(const char* name) override;
    BOOL StartThread() override;
    int Read() override;
    void Update() override;
    // The interval of the first value taken (the operation's eighth slot).
    int GetIntValue() override { return GetInterval(0); }
    float GetFloatValue(int i) override { return GetWaveValue(i); }
    int GetSampleCount(int channel) override;
    float GetWaveValue(int i) override;
    int GetInterval(int j) override;
    void SetShortTimeouts() override { bLatchMode = 1; }

    // RTS up, the line errors cleared, both queues purged on a port being tried; its
    // error code (5, 4, 3) into `error` when a call fails.
    BOOL RaiseRts(SerialPort& port, int& error);
    // Whether the port carries either stream, and which (`frameMode`).
    BOOL Probe(SerialPort& port, bool& frameMode, int& error);

    // Values the reader has parsed on a channel since it started, and the last of them
    // (tests wait on them).
    int64_t ValuesParsed(int channel) const { return nParsed[channel & 3].load(); }
    uint16_t LastValue(int channel) const { return nLast[channel & 3].load(); }

    CRepeatCounter LatchCounter;
    int nPortError = 0; // 0 none, 1 port missing, 2 no recognisable data, 3 purge, 4 line errors, 5 RTS
    int bLatchMode = 0; // short time-outs and latched intervals
    float fWave[kRingSize] = {};
    float fChannel2[kRingSize] = {};
    float fChannel3[kRingSize] = {};
    int nFullScale = 65535; // 4096 in word mode
    int bFrameMode = 1;
    int nChannelScale[4] = { 1000, 2048, 1000, 100 };
    PulseChannelRing Rings[4];
    int nNewWave = 0, nNewIntervals = 0, nNewChannel2 = 0, nNewChannel3 = 0;

private:
    class RingSink;

    void PulseWordThread();
    void PulseFrameThread();
    template <typename Parser> void ReadStream(Parser& parser, bool beepOnLineErrors);
    void ClearChannels() override;

    std::atomic<int64_t> nParsed[4] = {};
    std::atomic<uint16_t> nLast[4] = {};
};
