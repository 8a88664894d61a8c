#pragma once
// What acquisition asks of the windows and the session workflow above it. The upper
// layers implement these and hand them to the acquisition window; until they do, the
// calls do nothing.
#include "platform/WinTypes.h"

#include <string>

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
};
