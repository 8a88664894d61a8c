#pragma once
// The Active ECG unit (device type 2) on a serial port: found by trying COM1 to COM8 of
// the port map, then one reader thread that starts the unit, keeps it streaming and
// parses its bytes into two channel buffers (0 the samples at 250 per second, 1 the
// unit's beat intervals), which Update hands to the user interface thread.
#include "acquisition/SensorDevices.h"
#include "acquisition/SerialSensorPort.h"
#include "acquisition/serial/ActiveEcgProtocol.h"
#include "acquisition/serial/ChannelBuffers.h"
#include "platform/SerialPort.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CActiveEcgPort final : public CSerialSensorPort<IActiveEcgDevice> {
public:
    static constexpr int kBufferSize = EcgChannelBuffer::kCapacity;

    CActiveEcgPort();
    ~CActiveEcgPort() override;

    // A port name ("COM3") tries only that port; nullptr tries them all at once, the
    // lowest COM whose unit answered winning. TRUE when a unit answered. The system's
    // texts of failed port calls are shown at the end.
    BOOL OpenPort(const char* name) override;
    // OpenPort without its messages, which ShowSearchMessages shows later.
    BOOL SearchPort(const char* name) override;
    void ShowSearchMessages() override;
    // Also ends a wait for the reader's start-up.
    void CancelSearch(bool cancel) override;
    BOOL StartThread() override;
    void Update() override;
    int Read() override;
    int GetNewCount() override { return nNewCount; }
    short GetNewSample(int i) override;
    void GetStatus(ActiveEcgStatus* out) override;
    int WaitForStartup(int maxMs) override;

    BOOL ScanPorts(const char* name);
    // Whether the unit answers on a port being tried; its reply into `status`.
    BOOL Probe(SerialPort& port, ActiveEcgStatus& status, int& error);
    // The system's text of a port's failure, with the information icon.
    void ShowSystemError(const std::string& text);

    // The intervals of channel 1 taken by the last Update (one fewer than the samples
    // when the reader was between the two channels).
    int GetNewIntervalCount() const { return nNewIntervalCount; }
    // Samples the reader has parsed since it started (tests wait on it).
    int64_t SamplesParsed() const { return nSamplesParsed.load(); }

    std::atomic<int> bThreadAlive { 0 };
    std::string strPortName;
    int nLastError = 0;  // 0 none, 1 port missing, 2 system error (shown), 3 no answer yet
    short NewSamples[kBufferSize] = {};
    short NewIntervals[kBufferSize] = {};
    int nNewCount = 0;
    int nNewIntervalCount = 0;
    EcgChannelBuffer Channels[2];

private:
    class ChannelSink;

    void ActiveEcgThread();
    void SetStatus(const ActiveEcgStatus& status);
    void EndStartup(int step);
    void ClearChannels() override;
    // A failure's text of a port being tried, kept for ShowSearchMessages.
    void KeepSystemError(const std::string& text);

    std::mutex messageLock;
    std::vector<std::string> searchMessages;
    ActiveEcgStatus Status;
    std::mutex statusLock;
    std::mutex startupLock;
    std::condition_variable startupEnded;
    int nStartupStep = 0;
    bool bSearchCancelled = false; // under startupLock
    std::atomic<int64_t> nSamplesParsed { 0 };
};
