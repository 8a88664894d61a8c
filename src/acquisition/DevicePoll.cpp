// The reading step of every acquisition tick, by the family of the device type.
#include "acquisition/AcquisitionHost.h"
#include "acquisition/BeatDetector.h"
#include "acquisition/DeviceManager.h"
#include "acquisition/Simulator.h"
#include "context/DeviceTypes.h"
#include "platform/Clock.h"

namespace {

// A message box or a wait inside a device call can let the next tick through: a step
// never starts inside another one.
bool g_pollBusy = false;

class BusyGuard {
public:
    BusyGuard() { g_pollBusy = true; }
    ~BusyGuard() { g_pollBusy = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

} // namespace

void CDeviceManager::Poll()
{
    if (bStopped || !bDeviceOpen || g_pollBusy)
        return;
    BusyGuard busy;
    (this->*Ops().poll)();
}

namespace {

constexpr const char* kSilentText = "The sensor has sent nothing for 3 seconds: it may have been unplugged or "
                                    "switched off.";
constexpr const char* kTooFastText = "The sensor's port brings data much faster than the sensor sends them: "
                                     "what comes there is not the sensor.";
constexpr const char* kUnreadableText = "The sensor's port brings data in which there is nothing the sensor sends: "
                                        "what comes there is not the sensor.";

} // namespace

bool CDeviceManager::Watched(int count, int64_t lineBytes)
{
    if (Fault.kind != SensorFault::None)
        return false;
    switch (Watch.Take(count, Clock::TickMs(), lineBytes)) {
    case CStreamWatch::Verdict::Fine:
        return true;
    case CStreamWatch::Verdict::Silent:
        Fault = SensorFault { SensorFault::Silent, kSilentText };
        return false;
    case CStreamWatch::Verdict::TooFast:
        // Not the sensor: what came before the stream went too fast is the sensor's and
        // stays; the values of the fast stream that went in before the speed showed go.
        Fault = SensorFault { SensorFault::NotTheSensor, kTooFastText };
        KeepFirstSamples(static_cast<size_t>(Watch.GoodCount()));
        return false;
    case CStreamWatch::Verdict::Unreadable:
        // Nothing of what the line brought went in: all that came before is the sensor's.
        Fault = SensorFault { SensorFault::NotTheSensor, kUnreadableText };
        return false;
    }
    return false;
}

void CDeviceManager::KeepFirstSamples(size_t samples)
{
    if (RawSamples.size() > samples)
        RawSamples.resize(samples);
    while (!BeatRawCount.empty() && BeatRawCount.back() > RawSamples.size()) {
        BeatRawCount.pop_back();
        if (!RRSeries.empty())
            RRSeries.pop_back();
        if (!BeatTicks.empty())
            BeatTicks.pop_back();
        if (!BeatLearned.empty())
            BeatLearned.pop_back();
    }
}

void CDeviceManager::PollDriverEcg()
{
    if (DriverDevice && DriverDevice->bPortOpen && DriverDevice->bReading.load()) {
        DriverDevice->Read();
        // Once the library has reported an error, no more samples until it is opened again.
        if (DriverDevice->GetLastError() == 0)
            PollDriverUnit();
    }
}

void CDeviceManager::PollDriverPulse()
{
    if (PulseWaveDriver && PulseWaveDriver->IsOpen() && PulseWaveDriver->IsReading()) {
        CalibrationStep();
        PollPulseWave();
    }
}

void CDeviceManager::TakeBeat(short rr, DWORD tick, bool learned)
{
    if (RRSeries.empty() || BeatTicks.empty())
        dwFirstBeatTick = tick;
    AddBeat(rr, tick, learned);
}

void CDeviceManager::AdmitBeat(short rr, DWORD& tick)
{
    if (!RRSeries.empty() && !BeatTicks.empty()
        && !CBeatDetector::CheckBeat(rr, &tick, RRSeries.back(), BeatTicks.back()))
        return;
    TakeBeat(rr, tick);
}

void CDeviceManager::PollDriverUnit()
{
    const DWORD tick = DeviceTickCount();
    const int n = DriverDevice->GetSampleCount(0);
    const int averaged = Row().averaged;
    for (int i = 0; i < n; ++i) {
        float x = DriverDevice->GetSample(0, i);
        if (averaged > 1) {
            fAvgSum += x;
            if (++nAvgCount % averaged != 0)
                continue;
            x = fAvgSum / static_cast<float>(averaged);
            fAvgSum = 0.0f;
        }
        const short s = TruncToShort(x);
        const short r = pBeatDetector ? pBeatDetector->ProcessSample(s) : 0;
        RawSamples.push_back(s);
        // These units' beats come from the detector alone and are taken without a check.
        if (r != 0 && r != 1)
            TakeBeat(r, tick, pBeatDetector->LastBeatLearned() != FALSE);
    }
}

void CDeviceManager::PollActiveEcg()
{
    if (!ActiveEcgPort)
        return;
    const DWORD tick = DeviceTickCount();
    ActiveEcgPort->Update();
    SoundBeeps(*ActiveEcgPort);
    const int n = ActiveEcgPort->GetNewCount();
    if (!Watched(n, ActiveEcgPort->BytesReceived()))
        return;
    for (int i = 0; i < n; ++i) {
        const short v = ActiveEcgPort->GetNewSample(i);
        RawSamples.push_back(v);
        const short r = pBeatDetector ? pBeatDetector->ProcessSample(v) : 0;
        if (r == 0)
            continue;
        // The detector reports each beat once, so only the plausible range applies (the
        // admission rule for repeating devices would drop every equal interval).
        if (!RRSeries.empty() && !BeatTicks.empty() && !CBeatDetector::CheckRange(r))
            continue;
        TakeBeat(r, tick, pBeatDetector->LastBeatLearned() != FALSE);
    }
}

void CDeviceManager::PollPulseSensor()
{
    if (!PulseSensorPort)
        return;
    DWORD tick = DeviceTickCount();
    PulseSensorPort->Update();
    SoundBeeps(*PulseSensorPort);
    const int waves = PulseSensorPort->GetSampleCount(0);
    if (!Watched(waves, PulseSensorPort->BytesReceived()))
        return;
    for (int i = 0; i < waves; ++i)
        RawSamples.push_back(TruncToShort(PulseSensorPort->GetWaveValue(i)));
    const int intervals = PulseSensorPort->GetSampleCount(1);
    for (int j = 0; j < intervals; ++j) {
        const short r = TruncToShort(PulseSensorPort->GetInterval(j));
        if (r != 0)
            AdmitBeat(r, tick);
    }
}

void CDeviceManager::PollPulseWave()
{
    DWORD tick = DeviceTickCount();
    const bool reading = bSkipCalibration || !bCalibrationPending; // during the calibration its step reads
    if (reading)
        PulseWaveDriver->Read();
    const int n = PulseWaveDriver->GetCount(0);
    for (int i = 0; i < n; ++i) {
        const float x = PulseWaveDriver->GetSample(0, i);
        if (++nDecimation % 4 == 0)
            RawSamples.push_back(TruncToShort(x));
    }
    if (!reading)
        return;
    const int beats = PulseWaveDriver->GetCount(1);
    for (int j = 0; j < beats; ++j) {
        const short r = TruncToShort(PulseWaveDriver->GetSample(1, j));
        const int q = TruncToInt(PulseWaveDriver->GetSample(2, j)); // the library's beat number
        if (r == 0)
            continue;
        if (bSkipCalibration && (q < 2 || q == nLastBeatNumber))
            continue;
        nLastBeatNumber = q;
        if (r < 300 || r > 2000)
            continue;
        if (!RRSeries.empty() && !BeatTicks.empty()) {
            // With the second library the beat numbers are the only check.
            if (!bSkipCalibration && !CBeatDetector::CheckBeat(r, &tick, RRSeries.back(), BeatTicks.back()))
                continue;
        } else {
            dwFirstBeatTick = tick;
        }
        AddBeat(r, tick);
    }
}

void CDeviceManager::CalibrationStep()
{
    if (bSkipCalibration || !bCalibrationPending)
        return;
    const int progress = PulseWaveDriver->GetProgress();
    if (progress != nCalibProgress) {
        nCalibProgress = progress;
        StepCalibrationProgress();
    }
    if (!PulseWaveDriver->CalibrationStep()) {
        bCalibrationPending = 0;
        CloseCalibrationProgress();
        ResetSeries(0);
        bRestartRequest = 1;
    }
}

void CDeviceManager::PollSimulator()
{
    if (pSimPpg) {
        // One raw value per tick is shown and two are consumed.
        RawSamples.push_back(TruncToShort(pSimPpg->GetNext()));
        pSimPpg->GetNext();
    }
    if (pSimRR) {
        // Whole seconds since the reset on the steady clock, so that a change of the
        // wall clock neither releases a burst of beats nor stalls them.
        const int64_t elapsedMs = Clock::TickMs() - nResetTickMs;
        const int64_t seconds = elapsedMs > 0 ? elapsedMs / 1000 : 0;
        std::vector<float> released;
        pSimRR->TakeUntil(static_cast<float>(seconds) * 1000.0f, &released);
        for (const float v : released)
            AddBeat(TruncToShort(v), DeviceTickCount());
    }
}
