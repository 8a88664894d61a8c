#pragma once
// The device manager: owns one object of each sensor class, opens and closes the device
// of a device type, prepares it at the start of every trial, and collects the trial's
// raw samples and R-R intervals on every tick of the acquisition window (Poll).
// User interface thread only; only the serial sensors add reader threads of their own.
#include "acquisition/AcquisitionHost.h"
#include "acquisition/SensorDevices.h"
#include "acquisition/StreamWatch.h"
#include "analysis/ArtifactDetector.h"
#include "context/DeviceTypes.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBeatDetector;
class CSimulator;

class CDeviceManager {
public:
    // How long the open of the ECG unit on a serial port waits for its reader's start-up
    // (two steps of at most a second each, and a margin).
    static constexpr int kActiveEcgStartupWaitMs = 2500;

    explicit CDeviceManager(DeviceSet devices = CreateDeviceSet());
    virtual ~CDeviceManager();
    CDeviceManager(const CDeviceManager&) = delete;
    CDeviceManager& operator=(const CDeviceManager&) = delete;

    // Opens the device of a type (a device already open is closed first); the result
    // is bDeviceOpen.
    BOOL Open(int deviceType, int arg);
    // Prepares the open device for a trial and empties the series; nSeconds only sizes
    // the series' growth (0: 500).
    BOOL StartReading(int nSeconds);
    // One reading step (on every tick of the acquisition window).
    void Poll();
    void Close();
    void StopReading();
    void ResetSeries(int nSeconds);
    // Appends one interval; from the 11th on, the one before it gets the artifact check.
    // `learned`: the beat detector had learned the signal when it found the beat (the
    // devices' own beats always count as learned).
    void AddBeat(short rr, DWORD tick, bool learned = true);
    int GetDeviceType() const { return nDeviceType; }
    BOOL IsCalibrationPending() const;
    void SkipCalibration() { bSkipCalibration = 1; }
    void SetShortPortTimeouts();
    void SetSimulatorFiles(const std::string& rrFile, const std::string& ppgFile);
    void ShowMessage(const char* text);
    // The beeps a device's reader asked for, sounded through the host.
    void SoundBeeps(CSignalDevice& device);
    void ShowCalibrationProgress();
    void StepCalibrationProgress();
    void CloseCalibrationProgress();

    // The windows and workflow above; null until they are there.
    void SetHost(IAcquisitionHost* host) { pHost = host; }

    short nMinValue = 0;
    short nMaxValue = 1000;
    std::vector<short> RawSamples; // raw samples of the running trial
    std::vector<short> RRSeries;   // the trial's R-R intervals in ms
    std::vector<DWORD> BeatTicks;  // tick count (ms) at which each interval was taken
    // Each interval found after the beat detector had learned the signal (1), or while it
    // was learning (0): the on-line display shows only the learned ones.
    std::vector<BYTE> BeatLearned;
    // The raw samples the trial held when each interval was taken.
    std::vector<size_t> BeatRawCount;
    short nDeviceRate = 0;         // samples per second of RawSamples; 0 until the first start
    int nDecimation = 0;           // sample counter of the type 3 reading
    DWORD dwFirstBeatTick = 0;     // tick count of the trial's first beat (of the reset until one comes)
    BYTE bStopped = 0;
    BYTE bDeviceOpen = 0;
    BYTE bRestartRequest = 0; // the trial is to start again (calibration ended)
    BYTE bCalibrationPending = 0;
    BYTE bSearchCancelled = 0; // the user cancelled the last open's search of the ports
    // A serial sensor's failure in the running trial, from the poll until the next start;
    // the acquisition window tells the windows once (bFaultReported).
    SensorFault Fault;
    BYTE bFaultReported = 0;
    CStreamWatch Watch; // what the serial sensors deliver
    int nDeviceType = 0;
    COleDateTime timeReset;   // date and time of the last series reset
    int64_t nResetTickMs = 0; // the same moment on the steady clock (the simulator's clock)
    std::string strSimRRFile;
    std::string strSimPpgFile;
    int nCalibProgress = 0;
    int nLastBeatNumber = 0; // last beat number of the second pulse-wave library
    BYTE bSkipCalibration = 1;
    int nAvgCount = 0; // the 4-sample averaging of type 11
    float fAvgSum = 0.0f;
    std::unique_ptr<CBeatDetector> pBeatDetector; // from the first trial start after an open to the stop

    // The sensor objects (a family this program has no class for is null and never opens).
    std::unique_ptr<IDriverEcgDevice> DriverDevice;
    std::unique_ptr<IPulseSensorDevice> PulseSensorPort;
    std::unique_ptr<IActiveEcgDevice> ActiveEcgPort;
    std::unique_ptr<IPulseWaveDevice> PulseWaveDriver;
    std::unique_ptr<CSimulator> pSimRR;
    std::unique_ptr<CSimulator> pSimPpg;
    CArtifactDetector Detector; // default settings; used by AddBeat only

    // The row of the device type in the table of device types.
    const DeviceTypeRow& Row() const;
    // Samples per second of the device's raw signal before its first read.
    short RateBeforeRead() const;

protected:
    // The display range and sample rate of the device's raw signal, as a row gives them.
    void ApplySignal(const SignalRange& signal);

    // The device class of a family: how its device opens (the result is bDeviceOpen),
    // is prepared for a trial, is read on every tick and closes; whether a beat detector
    // runs over its trials, and whether it replays its interval file.
    struct FamilyOps {
        BOOL (CDeviceManager::*open)();
        void (CDeviceManager::*start)();
        void (CDeviceManager::*poll)();
        void (CDeviceManager::*close)();
        bool beatDetector;
        bool replaysFiles;
    };
    // The operations of the open device type's family.
    const FamilyOps& Ops() const;

    BOOL OpenPulseSensor();
    BOOL OpenActiveEcg();
    BOOL OpenDriverEcg();
    BOOL OpenPulseWave();
    BOOL OpenSimulator();
    BOOL OpenNothing() { return FALSE; }
    void StartPulseSensor();
    void StartActiveEcg();
    void StartDriverEcg();
    void StartPulseWave();
    void StartSimulator();
    void StartNothing() { }
    void PollDriverEcg();
    void PollDriverUnit();
    void PollActiveEcg();
    void PollPulseSensor();
    void PollDriverPulse();
    void PollPulseWave();
    void PollSimulator();
    void PollNothing() { }
    void ClosePulseSensor();
    void CloseActiveEcg();
    void CloseDriverEcg();
    void ClosePulseWave();
    void CloseNothing() { }
    void CalibrationStep();
    // Runs a serial device's search of the ports behind the windows' wait (or here,
    // without windows); false when the user cancelled it.
    bool Search(CSignalDevice& device, const std::function<void()>& work, int expectedMs);
    // The folder of the driver libraries, as the windows above give it.
    std::string LibraryFolder() const;
    // Takes a sensor's own beat when the detector's admission rule passes it (the first
    // beat of a trial always; it sets dwFirstBeatTick). The rule may move the tick.
    void AdmitBeat(short rr, DWORD& tick);
    // Whether a serial sensor's `count` new values may be kept, its line having brought
    // `lineBytes` bytes so far; false from its failure on.
    bool Watched(int count, int64_t lineBytes);
    // The trial keeps its first `samples` raw samples and the intervals taken with them.
    void KeepFirstSamples(size_t samples);
    // Takes a beat without a check (the first of a trial sets dwFirstBeatTick).
    void TakeBeat(short rr, DWORD tick, bool learned = true);

    IAcquisitionHost* pHost = nullptr;
    BOOL bCalibWndShown = FALSE;
};

// The tick count of the device timing: ms on the steady clock, as 32 bits.
DWORD DeviceTickCount();

// A device value as a whole number, truncated toward zero, within the int range (a
// value that is not a number gives 0).
inline int TruncToInt(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return 2147483647;
    if (x <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(x);
}

// A device value as a 16-bit sample, truncated toward zero; values beyond the range
// stop at its ends and a value that is not a number gives 0.
inline short TruncToShort(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 32767.0)
        return 32767;
    if (x <= -32768.0)
        return -32768;
    return static_cast<short>(x);
}
