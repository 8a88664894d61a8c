#pragma once
// What acquisition asks of the windows and the session workflow above it. The upper
// layers implement these and hand them to the acquisition window; until they do, the
// calls do nothing.
#include "platform/WinTypes.h"

#include <functional>
#include <string>

// A serial sensor that failed during a trial, and the reason to tell the user.
struct SensorFault {
    enum Kind {
        None,
        Silent,       // it sent nothing for a while: what came before is the sensor's
        NotTheSensor, // its stream is faster than the sensor sends, or holds nothing of the sensor:
                      // what came before it is kept
    };
    Kind kind = None;
    std::string reason;
};

class IAcquisitionHost {
public:
    virtual ~IAcquisitionHost() = default;
    // The running trial starts again (its clock and its data).
    virtual void RestartTrial() = 0;
    // The text of the first pane of the status bar.
    virtual void SetStatusText(const std::string& text) = 0;
    // The pulse-wave sensor's calibration window: shown with 100 steps, advanced one
    // step at a time, closed with the focus back on the main window.
    virtual void ShowCalibrationProgress() = 0;
    virtual void StepCalibrationProgress() = 0;
    virtual void CloseCalibrationProgress() = 0;
    // The folder the sensors' driver libraries are loaded from (empty: the program's).
    virtual std::string LibraryFolder() { return {}; }
    // The standard beep (a serial sensor's reader asks for it: line errors, its end).
    virtual void Beep() {}
    // A serial sensor failed during the running trial (told once; the device reads
    // nothing more until the next trial start).
    virtual void SensorFailed(const SensorFault& fault) { (void)fault; }
    // Runs `search` (a look for the sensor on the serial ports) on a thread of its own
    // while a wait window, whose Cancel calls `cancel`, keeps the windows alive; returns
    // once the search has ended. `expectedMs`: about how long it may take. Without
    // windows the search runs on the caller's thread.
    virtual void WaitForSearch(const std::function<void()>& search, const std::function<void()>& cancel, int expectedMs)
    {
        (void)cancel;
        (void)expectedMs;
        search();
    }
};

// The heart-rate edit screen's record of the running trial, fed while it is acquired.
class IEcgRecordFeed {
public:
    virtual ~IEcgRecordFeed() = default;
    // An empty record for the running trial (live TRUE).
    virtual void Setup(BOOL live) = 0;
    virtual int GetSampleCount() = 0;
    virtual void AddSample(float value) = 0;
    // Marks sample `index` as a beat with this heart rate (bpm); beyond the record: nothing.
    virtual void SetBeatAt(float heartRate, int index) = 0;
    // The record keeps its first `samples` samples, and of the beats marked on them the
    // first `beats`.
    virtual void KeepFirst(int samples, int beats) = 0;
};
