/*
 * Stands in for four kinds of sensor and for the windows above them, all in memory. Queued values
 * sit in public vectors; an update or read moves them to a second set, which the count and value
 * calls serve until the next one. A batch is thus delivered once, and an update with nothing
 * queued yields an empty batch. Public result fields decide how opening and start-up end.
 * DeviceSet owns the sensors, while FakeDevices keeps plain pointers to them, so those are usable
 * only after Make and while the owner lives.
 */
#pragma once
// Sensors played by a test: each hands out, at its next update or read, what the test
// has queued, and counts the calls the device manager makes.
#include "acquisition/AcquisitionHost.h"
#include "acquisition/SensorDevices.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// A serial sensor's port: found or not, its reader started or not.
template <typename Device> struct FakePort : Device {
    // The two results are independent, so a test can have a port that opens but whose reader does
    // not start.
    BOOL openResult = TRUE, threadResult = TRUE;
    int opens = 0, closes = 0;
    int beeps = 0; // asked for by the reader, not yet sounded

    // Handing out the count also sets it to 0, so each beep is reported once.
    int TakeBeeps() override { return std::exchange(beeps, 0); }

    BOOL OpenPort(const char*) override
    {
        ++opens;
        // The flags belong to a base that depends on the template parameter, so they are found
        // only through `this`.
        this->bPortOpen = openResult;
        return openResult;
    }
    BOOL StartThread() override
    {
        this->bReading = threadResult;
        return threadResult;
    }
    BOOL Close() override
    {
        // Counts each call, including one on a port that is already closed.
        ++closes;
        this->bPortOpen = 0;
        this->bReading = 0;
        return TRUE;
    }
};

struct FakePulseSensor : FakePort<IPulseSensorDevice> {
    std::vector<float> waves, takenWaves;       // channel 0, scaled 0 .. 1000
    std::vector<int> intervals, takenIntervals; // channel 1, ms
    int updates = 0, shortTimeouts = 0;
    // Optional; runs inside Update, for a test that has to act in the middle of a poll.
    std::function<void()> onUpdate;

    void Update() override
    {
        ++updates;
        takenWaves = std::move(waves);
        // A vector that was moved from is valid but its content is not specified, so it is emptied
        // explicitly before the test queues more.
        waves.clear();
        takenIntervals = std::move(intervals);
        intervals.clear();
        // Called after the move, so it sees the new batch as taken, and what it queues waits for
        // the next update.
        if (onUpdate)
            onUpdate();
    }
    int GetSampleCount(int channel) override
    {
        return channel == 0 ? static_cast<int>(takenWaves.size())
                            : (channel == 1 ? static_cast<int>(takenIntervals.size()) : 0);
    }
    // No range check here or in GetInterval: the index must lie below the count of its channel.
    float GetWaveValue(int i) override { return takenWaves[static_cast<size_t>(i)]; }
    int GetInterval(int j) override { return takenIntervals[static_cast<size_t>(j)]; }
    void SetShortTimeouts() override { ++shortTimeouts; }
};

struct FakeDriverDevice : IDriverEcgDevice {
    BOOL openResult = TRUE;
    // The mode stays -1 until OpenDriver is called, which tells "not called" from a real mode.
    int openMode = -1, lastError = 0;
    std::vector<float> next, taken; // channel 0
    int opens = 0, closes = 0, reads = 0, updates = 0;

    BOOL OpenDriver(int mode) override
    {
        ++opens;
        openMode = mode;
        bPortOpen = openResult;
        // No reader has to be started for this family, so opening sets both flags at once.
        bReading = openResult;
        return openResult;
    }
    int Read() override
    {
        ++reads;
        taken = std::move(next);
        next.clear();
        // Success even when nothing was queued; an empty batch is no failure.
        return 1;
    }
    void Update() override
    {
        ++updates;
        // An update reads as well, so it raises both counters.
        Read();
    }
    float GetSample(int channel, int i) override
    {
        // The sign is tested before the cast, since a negative index would turn into a huge
        // unsigned one.
        return channel == 0 && i >= 0 && static_cast<size_t>(i) < taken.size() ? taken[static_cast<size_t>(i)] : 0.0f;
    }
    int GetSampleCount(int channel) override { return channel == 0 ? static_cast<int>(taken.size()) : 0; }
    BOOL Close() override
    {
        ++closes;
        bPortOpen = 0;
        bReading = 0;
        return TRUE;
    }
    int GetLastError() override { return lastError; }
};

struct FakeActiveEcg : FakePort<IActiveEcgDevice> {
    int startup = kStartupDone; // how the reader's start-up ends
    int startupWaitMs = -1;     // the wait the manager asked for
    std::vector<short> next, taken;
    int threadStops = 0, updates = 0;

    BOOL StopThread() override
    {
        ++threadStops;
        // Stops the reader but leaves the port open, unlike Close, which clears both flags.
        bReading = 0;
        return TRUE;
    }
    void Update() override
    {
        ++updates;
        taken = std::move(next);
        next.clear();
    }
    int GetNewCount() override { return static_cast<int>(taken.size()); }
    short GetNewSample(int i) override { return taken[static_cast<size_t>(i)]; }
    void GetStatus(ActiveEcgStatus* out) override
    {
        *out = ActiveEcgStatus {};
        // All other fields keep their defaults; the unit just counts as detected.
        out->bDetected = 1;
    }
    int WaitForStartup(int maxMs) override
    {
        startupWaitMs = maxMs;
        return startup;
    }
};

struct FakePulseWave : IPulseWaveDevice {
    // Separate results for the two libraries, so a test can fail the first and watch the fallback
    // to the second.
    BOOL firstLibrary = TRUE, secondLibrary = TRUE;
    BOOL open = FALSE;
    float rate = 500.0f, lo = -100.0f, hi = 100.0f;
    // Queued per channel for the next read: 0 the wave, 1 intervals, 2 beat numbers.
    std::vector<float> next[3], taken[3];
    int calibrationStepsLeft = 0, progress = 0;
    int reads = 0, closes = 0, calibrationSeconds = -1, calibrationMode = -1;

    float GetSample(int channel, int i) override
    {
        return channel >= 0 && channel < 3 && i >= 0 && static_cast<size_t>(i) < taken[channel].size()
            ? taken[channel][static_cast<size_t>(i)]
            : 0.0f;
    }
    BOOL Read() override
    {
        ++reads;
        for (int c = 0; c < 3; ++c) {
            taken[c] = std::move(next[c]);
            next[c].clear();
        }
        return TRUE;
    }
    BOOL Close() override
    {
        ++closes;
        open = FALSE;
        return TRUE;
    }
    BOOL Open(BOOL bFirst) override
    {
        // Each attempt overwrites the result of the one before, so a failed second attempt leaves
        // the sensor closed.
        open = bFirst ? firstLibrary : secondLibrary;
        return open;
    }
    int GetCount(int channel) override
    {
        return channel >= 0 && channel < 3 ? static_cast<int>(taken[channel].size()) : 0;
    }
    // A closed sensor answers 1, and GetRange leaves the caller's values alone, as the driver
    // tests expect of CPulseWaveDriver.
    float GetSignalRate(int) override { return open ? rate : 1.0f; }
    void GetRange(int, float* min, float* max) override
    {
        if (open) {
            *min = lo;
            *max = hi;
        }
    }
    BOOL IsOpen() override { return open; }
    BOOL IsReading() override { return open; }
    void StartCalibration(int seconds, int mode) override
    {
        calibrationSeconds = seconds;
        calibrationMode = mode;
    }
    BOOL CalibrationStep() override
    {
        Read();
        // Reads first, then counts down; true means more steps follow. With 3 steps left the
        // answers are true, true, false, and with 0 the first call already ends it.
        return --calibrationStepsLeft > 0;
    }
    int GetProgress() override { return progress; }
    int GetState() override { return open ? 0 : 1; }
    void SetGain(int g) override { gain = g; }
    GainScore ScoreWindow() override { return {}; }
    void FinishCalibration() override { }
    // Stays -1 until SetGain is called.
    int gain = -1;
};

// One fake of each family; the manager owns them, the test keeps their addresses.
struct FakeDevices {
    FakeDriverDevice* driver = nullptr;
    FakePulseSensor* pulse = nullptr;
    FakeActiveEcg* ecg = nullptr;
    FakePulseWave* wave = nullptr;

    DeviceSet Make()
    {
        DeviceSet set;
        set.pDriverDevice = std::make_unique<FakeDriverDevice>();
        set.pPulseSensorPort = std::make_unique<FakePulseSensor>();
        set.pActiveEcgPort = std::make_unique<FakeActiveEcg>();
        set.pPulseWaveDriver = std::make_unique<FakePulseWave>();
        // Taken before the set is returned: moving a unique_ptr leaves the object where it is, so
        // the addresses stay good under the new owner.
        driver = static_cast<FakeDriverDevice*>(set.pDriverDevice.get());
        pulse = static_cast<FakePulseSensor*>(set.pPulseSensorPort.get());
        ecg = static_cast<FakeActiveEcg*>(set.pActiveEcgPort.get());
        wave = static_cast<FakePulseWave*>(set.pPulseWaveDriver.get());
        return set;
    }
};

// The detection program's 12-byte reply.
inline QByteArray ReplyBytes(int type, int optionA, int optionB)
{
    // Three 4-byte numbers, lowest byte first: 258 becomes 2, 1, 0, 0. The shift works on the
    // unsigned value, so -1 gives four bytes of 255.
    QByteArray bytes;
    for (int v : { type, optionA, optionB })
        for (int i = 0; i < 4; ++i)
            bytes.append(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
    return bytes;
}

// The windows above acquisition, recording what they are asked.
struct RecordingHost : IAcquisitionHost {
    int restarts = 0, shown = 0, steps = 0, closed = 0;
    // In the order of the calls, repeated texts included.
    std::vector<std::string> status;
    void RestartTrial() override { ++restarts; }
    void SetStatusText(const std::string& text) override { status.push_back(text); }
    void ShowCalibrationProgress() override { ++shown; }
    void StepCalibrationProgress() override { ++steps; }
    void CloseCalibrationProgress() override { ++closed; }
    void Beep() override { ++beeps; }
    // Keeps only the kind of each fault; the rest of it is dropped.
    void SensorFailed(const SensorFault& fault) override { faults.push_back(fault.kind); }
    int beeps = 0;
    std::vector<SensorFault::Kind> faults;
};
