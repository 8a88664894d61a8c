#include "acquisition/AcquisitionWnd.h"

#include "acquisition/AcquisitionHost.h"
#include "acquisition/OnlineData.h"
#include "context/DeviceTypes.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

CAcquisitionWnd::CAcquisitionWnd(DeviceSet devices) : CDeviceManager(std::move(devices))
{
    setObjectName("AcquisitionWnd");
    timer.setInterval(kAcqTimerMs);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &CAcquisitionWnd::OnTimer);
    theApp.pDeviceType = this;
}

CAcquisitionWnd::~CAcquisitionWnd()
{
    StopTimer();
    if (theApp.pDeviceType == this)
        theApp.pDeviceType = nullptr;
}

BOOL CAcquisitionWnd::OpenDevice(int deviceType)
{
    bRestartRequest = 0;
    return Open(deviceType, 4);
}

void CAcquisitionWnd::Start(BOOL bStartTimer)
{
    bStopped = 0;
    StartReading(0);
    if (theApp.OnlineBuf)
        theApp.OnlineBuf->Clear();
    if (pEcgFeed)
        pEcgFeed->Setup(TRUE);
    nFeedBase = pEcgFeed ? pEcgFeed->GetSampleCount() : 0;
    FeedRepeats.clear();
    if (theApp.ArtifactDetector)
        theApp.ArtifactDetector->Reset();
    theApp.timeAcqStart = COleDateTime::GetCurrentTime();
    nRawTaken = 0;
    nBeatsTaken = 0;
    if (OnlineData* online = theApp.OnlineBuf.get()) {
        const DeviceTypeRow& row = DeviceTypes::Of(nSelDeviceType);
        online->fYMin = row.onlineMin;
        online->fYMax = row.onlineMax;
    }
    if (!timer.isActive() && bStartTimer) {
        timer.start();
        nAcqTimer = kAcqTimerId;
    }
}

void CAcquisitionWnd::Stop()
{
    Close();
    StopTimer();
}

void CAcquisitionWnd::StopTimer()
{
    bStopped = 1;
    if (nAcqTimer) {
        timer.stop();
        nAcqTimer = 0;
    }
    StopReading();
    CBandSet::Clear();
}

int CAcquisitionWnd::GetSampleRate() const
{
    if (nDeviceRate != 0)
        return nDeviceRate;
    // The chosen type's rate until a device has started.
    return DeviceTypes::DefaultRate(nSelDeviceType, bSkipCalibration != 0);
}

void CAcquisitionWnd::OnTimer()
{
    if (!bStopped)
        Poll();
    if (Fault.kind != SensorFault::None && !bFaultReported && theApp.bOnlineRunning) {
        bFaultReported = 1;
        // Nothing of a stream that is not the sensor stays in the trial.
        if (Fault.kind == SensorFault::NotTheSensor)
            TrimHandedOver();
        const SensorFault fault = Fault;
        if (pHost)
            pHost->SensorFailed(fault);
    }
    if (bRestartRequest) {
        if (pHost)
            pHost->RestartTrial();
        bRestartRequest = 0;
    }
}

void CAcquisitionWnd::TrimHandedOver()
{
    const int raw = static_cast<int>(RawSamples.size());
    const int beats = static_cast<int>(RRSeries.size());
    OnlineData* online = theApp.OnlineBuf.get();
    if (online && online->HrBeat.GetSize() > beats)
        online->HrBeat.SetSize(beats);
    if (pEcgFeed && (nRawTaken > raw || nBeatsTaken > beats)) {
        int repeats = 0;
        for (const auto& [handed, total] : FeedRepeats)
            if (handed <= raw)
                repeats = total;
        pEcgFeed->KeepFirst(nFeedBase + std::min(nRawTaken, raw) + repeats, std::min(nBeatsTaken, beats));
    }
    nRawTaken = std::min(nRawTaken, raw);
    nBeatsTaken = std::min(nBeatsTaken, beats);
}

void CAcquisitionWnd::SaveTrialSnapshot()
{
    if (pHost)
        pHost->SetStatusText(std::to_string(theApp.GetTrialIndex()));
}

void CAcquisitionWnd::TransferNewData()
{
    if (!theApp.bOnlineRunning)
        return;
    OnlineData* online = theApp.OnlineBuf.get();
    if (!online)
        return;
    if (theApp.bRestartAcq) {
        Start(FALSE);
        theApp.bRestartAcq = 0;
    }
    const int nHr = static_cast<int>(RRSeries.size());
    const int nRaw = static_cast<int>(RawSamples.size());
    online->nNewRaw = 0;
    online->nNewHr = 0;
    // Beats go on only in a tick that also brings raw samples.
    if (nRaw <= nRawTaken)
        return;
    online->fYMin = nMinValue;
    online->fYMax = nMaxValue;

    const int base = pEcgFeed ? pEcgFeed->GetSampleCount() : 0;
    for (int i = nRawTaken; i < nRaw; ++i) {
        const float v = RawSamples[static_cast<size_t>(i)];
        online->Raw.Add(v);
        if (pEcgFeed)
            pEcgFeed->AddSample(v);
        ++online->nNewRaw;
    }

    // One trend value per fHrtUpdate seconds since the first beat; an update interval
    // that is not a positive number leaves the trend without padding.
    int target = 0;
    const float update = theApp.fHrtUpdate;
    if (update > 0.0f && std::isfinite(update)) {
        const DWORD seconds = (DeviceTickCount() - dwFirstBeatTick) / 1000;
        const double t = static_cast<double>(seconds) / update;
        target = t >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(t);
    }

    float last = 0.0f;
    const int repeatsBefore = FeedRepeats.empty() ? 0 : FeedRepeats.back().second;
    int repeats = repeatsBefore;
    for (int i = nBeatsTaken, k = 0; i < nHr; ++i, ++k) {
        const float hr = static_cast<float>(60000.0 / RRSeries[static_cast<size_t>(i)]);
        online->HrBeat.Add(hr);
        if (pEcgFeed) {
            // Each beat is marked on a sample of its own: a tick that brings more beats
            // than samples repeats its last sample in the record for each further beat.
            if (k >= online->nNewRaw) {
                pEcgFeed->AddSample(static_cast<float>(RawSamples[static_cast<size_t>(nRaw - 1)]));
                ++repeats;
            }
            pEcgFeed->SetBeatAt(hr, base + k);
        }
        // A beat the detector found while it was still learning the signal is kept with
        // the trial but not shown: no trend value, no return-map point, no value box.
        if (static_cast<size_t>(i) < BeatLearned.size() && !BeatLearned[static_cast<size_t>(i)])
            continue;
        online->fLastHr = hr;
        last = hr;
        online->HrTrend.Add(hr);
        ++online->nNewHr;
        if (target > online->HrTrend.GetSize()) {
            online->HrTrend.Add(hr);
            ++online->nNewHr;
        }
    }
    const int d = target - online->HrTrend.GetSize();
    if (d > 0 && last != 0.0f) {
        for (int i = 0; i < d; ++i)
            online->HrTrend.Add(last);
        online->nNewHr += d;
    }
    if (repeats > repeatsBefore)
        FeedRepeats.emplace_back(nRaw, repeats);
    // The trial's clock starts with its first beat, shown or not.
    if (nHr > nBeatsTaken)
        theApp.bTrialStarting = 0;
    nRawTaken = nRaw;
    nBeatsTaken = nHr;
}
