#pragma once
// The Active ECG unit (device type 2) on a serial port: found by trying COM1 to COM8 of
// the port map, then one reader thread that starts the unit, keeps it streaming and
// parses its bytes into two channel buffers (0 the samples at 250 per second, 1 the
// unit's beat intervals), which Update hands to the user interface thread.
#include "acquisition/SensorDevices.h"
#include "acquisition/serial/ActiveEcgProtocol.h"
#include "acquisition/serial/ChannelBuffers.h"
#include "platform/SerialPort.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class CActiveEcgPort final : public IActiveEcgDevice {
public:
    static constexpr int kBufferSize = EcgChannelBuffer::kCapacity;

    CActiveEcgPort();
    ~CActiveEcgPort() override;

    // A port name ("COM3") tries only that port; nullptr tries them all. TRUE when a unit
    // answered.
    BOOL OpenPort(const char* name) override;
    BOOL StartThread() override;
    // Ends the reader: its reads are interrupted and it is joined before this returns.
    BOOL StopThread() override;
    BOOL Close() override;
    void Update() override;
    int Read() override;
    int GetNewCount() override { return nNewCount; }
    short GetNewSample(int i) override;
    void GetStatus(ActiveEcgStatus* out) override;
    int WaitForStartup(int maxMs) override;
    int TakeBeeps() override { return nBeeps.exchange(0); }

    BOOL ScanPorts(const char* name);
    BOOL Probe();
    void ClosePort();
    // The system's text of the port's last failure, with the information icon.
    void ShowSystemError();

    // The intervals of channel 1 taken by the last Update (one fewer than the samples
    // when the reader was between the two channels).
    int GetNewIntervalCount() const { return nNewIntervalCount; }
    // Samples the reader has parsed since it started (tests wait on it).
    int64_t SamplesParsed() const { return nSamplesParsed.load(); }

    std::atomic<int> bThreadAlive { 0 };
    std::string strPortName;
    int nPortNumber = 0; // 1 to 8, the COM in use
    int nLastError = 0;  // 0 none, 1 port missing, 2 system error (shown), 3 no answer yet
    short NewSamples[kBufferSize] = {};
    short NewIntervals[kBufferSize] = {};
    int nNewCount = 0;
    int nNewIntervalCount = 0;
    EcgChannelBuffer Channels[2];
    SerialPort hPort;

private:
    class ChannelSink;

    void ActiveEcgThread();
    void SetStatus(const ActiveEcgStatus& status);
    void EndStartup(int step);

    std::thread hThread;
    ActiveEcgStatus Status;
    std::mutex statusLock;
    std::mutex startupLock;
    std::condition_variable startupEnded;
    int nStartupStep = 0;
    std::atomic<int> nBeeps { 0 };
    std::atomic<int64_t> nSamplesParsed { 0 };
};
