#pragma once
// The acquisition window: keeps the chosen device type, opens and closes the device for
// the session workflow, polls it every 55 ms on the user interface thread (timer 338),
// and hands each on-line tick's new samples and beats to the on-line display through
// the application's hand-over block (OnlineBuf).
#include "acquisition/DeviceManager.h"
#include "analysis/SpectralBand.h"
#include "context/ZelApp.h"
#include "platform/WinTypes.h"

#include <QObject>
#include <QTimer>
#include <utility>
#include <vector>

class IEcgRecordFeed;

class CAcquisitionWnd : public QObject, public CDeviceManager, public CBandSet, public IDeviceTypeHolder {
    Q_OBJECT
public:
    static constexpr UINT kAcqTimerId = 338;
    static constexpr int kAcqTimerMs = 55;

    explicit CAcquisitionWnd(DeviceSet devices = CreateDeviceSet());
    ~CAcquisitionWnd() override;
    Q_DISABLE_COPY(CAcquisitionWnd)

    BOOL OpenDevice(int deviceType);
    // Starts a trial's acquisition; with bStartTimer the poll timer when it is not running.
    void Start(BOOL bStartTimer);
    void Stop();
    void StopTimer();
    int GetSampleRate() const;
    void SetDeviceType(int type) override { nSelDeviceType = type; }
    int GetDeviceType() const override { return nSelDeviceType; }
    // The hand-over, on every tick of the on-line window.
    void TransferNewData();
    // A recorded trial has ended: its index in the status bar.
    void SaveTrialSnapshot();
    // The poll timer's tick.
    void OnTimer();
    bool IsTimerRunning() const { return timer.isActive(); }

    // The heart-rate edit screen's live record; null until that screen is there.
    void SetEcgFeed(IEcgRecordFeed* feed) { pEcgFeed = feed; }

    UINT nAcqTimer = 0;       // id of the running timer, 0 when none
    int nSelDeviceType = 0;   // the device type of the next open
    int nRawTaken = 0;        // entries of RawSamples and RRSeries already handed over
    int nBeatsTaken = 0;

private:
    // After a stream that was not the sensor: the hand-over block and the live record keep
    // only what the trial still holds.
    void TrimHandedOver();

    QTimer timer;
    IEcgRecordFeed* pEcgFeed = nullptr;
    // The live record's samples at the trial's start, and for each hand-over that repeated
    // samples for its beats: the raw samples handed over then and all repeats so far.
    int nFeedBase = 0;
    std::vector<std::pair<int, int>> FeedRepeats;
};
