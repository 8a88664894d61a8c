#pragma once
// What the device manager asks of each sensor family beyond the common operations. The
// sensor classes implement these; CreateDeviceSet (DeviceSet.cpp) makes the ones this
// program has, and a family without a class answers every open with FALSE.
#include "acquisition/SignalDevice.h"
#include "acquisition/serial/ActiveEcgProtocol.h"
#include "platform/WinTypes.h"

#include <memory>
#include <string>

// Pulse-wave sensor on a serial port (type 0). After Update: GetSampleCount(0) new wave
// values, GetWaveValue(i) each scaled to 0 .. 1000; GetSampleCount(1) new intervals,
// GetInterval(j) each in ms (0: none).
class IPulseSensorDevice : public CSignalDevice {
public:
    virtual float GetWaveValue(int i) = 0;
    virtual int GetInterval(int j) = 0;
    // Short read time-outs and latched intervals from the next open on.
    virtual void SetShortTimeouts() = 0;
};

// ECG unit on a serial port (type 2). After Update: GetNewCount() new samples,
// GetNewSample(i) each 0 .. 1023.
class IActiveEcgDevice : public CSignalDevice {
public:
    virtual int GetNewCount() = 0;
    virtual short GetNewSample(int i) = 0;
    virtual void GetStatus(ActiveEcgStatus* out) = 0;
    // Waits (on the system's steady clock) at most maxMs for the reader's start-up with
    // the unit to end; the step it ended on: kStartupDone, kStartupFailed, or 0 while it
    // still runs.
    static constexpr int kStartupDone = 99;
    static constexpr int kStartupFailed = 100;
    virtual int WaitForStartup(int maxMs) = 0;
};

// ECG unit through the driver library (types 1, 4, 11): Read, then GetSampleCount(0)
// values of channel 0, GetSample(0, i).
class IDriverEcgDevice : public CSignalDevice {
public:
    // The error code of the last failed read (positive); 0 while none has failed.
    virtual int GetLastError() = 0;
    // The folder the library is loaded from at the next open (empty: the program's).
    virtual void SetLibraryFolder(const std::string& /*folder*/) { }
};

// The score of one gain level of the pulse-wave sensor's calibration: how far the swing
// of its window is from the wanted 80, and the window's minimum and maximum.
struct GainScore {
    float score = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
};

// Pulse-wave sensor through one of its two driver libraries (type 3): channel 0 the
// wave, channel 1 the interval in ms at each beat, channel 2 the library's beat number.
class IPulseWaveDevice {
public:
    virtual ~IPulseWaveDevice() = default;
    virtual float GetSample(int channel, int i) = 0;
    virtual BOOL Read() = 0;
    virtual BOOL Close() = 0;
    // The first library (with gain calibration) or the second.
    virtual BOOL Open(BOOL bFirstLibrary) = 0;
    virtual int GetCount(int channel) = 0;
    virtual float GetSignalRate(int channel) = 0;
    // Leaves min and max as they are while closed.
    virtual void GetRange(int channel, float* min, float* max) = 0;
    virtual BOOL IsOpen() = 0;
    virtual BOOL IsReading() = 0;
    virtual void StartCalibration(int seconds, int mode) = 0;
    // FALSE once the calibration has ended.
    virtual BOOL CalibrationStep() = 0;
    // Calibration progress, 0 .. 100 %.
    virtual int GetProgress() = 0;
    // Which step of the last open failed: 0 none, 1 library not found, 2 an export
    // missing, 3 the library refused to open.
    virtual int GetState() = 0;
    // The library's input gain, when it has one.
    virtual void SetGain(int gain) = 0;
    // The score of the window of the gain level under test.
    virtual GainScore ScoreWindow() = 0;
    // Chooses the gain of the scored levels (or ends a calibration of the other mode).
    virtual void FinishCalibration() = 0;
    // The folder the library is loaded from at the next open (empty: the program's).
    virtual void SetLibraryFolder(const std::string& /*folder*/) { }
};

// One object of each sensor class, owned by the device manager.
struct DeviceSet {
    std::unique_ptr<IDriverEcgDevice> pDriverDevice;
    std::unique_ptr<IPulseSensorDevice> pPulseSensorPort;
    std::unique_ptr<IActiveEcgDevice> pActiveEcgPort;
    std::unique_ptr<IPulseWaveDevice> pPulseWaveDriver;
};

// The sensors of this program.
DeviceSet CreateDeviceSet();
