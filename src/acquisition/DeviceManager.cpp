/*
 * Opens, prepares and closes the sensor that the device type selects, and keeps the raw samples
 * and intervals of the running trial. The type picks a table row, the row's family picks a set of
 * member functions, and the public steps call through that set. Calls go in the order Open,
 * StartReading for each trial, the polls, StopReading, Close. The open functions of the serial
 * sensors close their own port on failure, because Close skips the sensor unless bDeviceOpen is
 * set. bSkipCalibration, settled while the pulse-wave device opens, later decides how its rate,
 * beats and calibration are handled.
 */
#include "acquisition/DeviceManager.h"

#include "acquisition/AcquisitionHost.h"
#include "acquisition/BeatDetector.h"
#include "acquisition/Simulator.h"
#include "acquisition/serial/PulseSensorStream.h"
#include "context/AskUser.h"
#include "context/DeviceTypes.h"
#include "platform/Clock.h"

#include <atomic>
#include <iterator>

// The 32-bit value wraps after about 49.7 days, so compare two ticks by their unsigned difference
// and not by which is larger.
DWORD DeviceTickCount()
{
    return static_cast<DWORD>(Clock::TickMs());
}

// Takes over the sensor objects. A null one stays null, and the open function of its family then
// returns FALSE.
CDeviceManager::CDeviceManager(DeviceSet devices)
    : DriverDevice(std::move(devices.pDriverDevice))
    , PulseSensorPort(std::move(devices.pPulseSensorPort))
    , ActiveEcgPort(std::move(devices.pActiveEcgPort))
    , PulseWaveDriver(std::move(devices.pPulseWaveDriver))
{
}

CDeviceManager::~CDeviceManager()
{
    // Must come before the resets, since the family's close function still calls its sensor
    // object.
    Close();
    // The sensor objects go in the reverse order of their construction.
    PulseWaveDriver.reset();
    ActiveEcgPort.reset();
    PulseSensorPort.reset();
    DriverDevice.reset();
}

const DeviceTypeRow& CDeviceManager::Row() const
{
    return DeviceTypes::Of(nDeviceType);
}

// A row without a signal leaves range and rate as they were; a row with rate 0 changes the range
// and keeps the rate.
void CDeviceManager::ApplySignal(const SignalRange& signal)
{
    if (!signal.set)
        return;
    nMinValue = signal.minValue;
    nMaxValue = signal.maxValue;
    if (signal.rate != 0)
        nDeviceRate = signal.rate;
}

const CDeviceManager::FamilyOps& CDeviceManager::Ops() const
{
    // The device class of each family, in the order of DeviceFamily.
    using M = CDeviceManager;
    // Indexed by the numeric value of the family, so a new family needs its row at the same
    // position here. The assertion below checks the number of rows but not their order.
    static const FamilyOps kOps[] = {
        { &M::OpenPulseSensor, &M::StartPulseSensor, &M::PollPulseSensor, &M::ClosePulseSensor, true, false },
        { &M::OpenActiveEcg, &M::StartActiveEcg, &M::PollActiveEcg, &M::CloseActiveEcg, true, false },
        { &M::OpenDriverEcg, &M::StartDriverEcg, &M::PollDriverEcg, &M::CloseDriverEcg, true, false },
        { &M::OpenPulseWave, &M::StartPulseWave, &M::PollDriverPulse, &M::ClosePulseWave, true, false },
        { &M::OpenSimulator, &M::StartSimulator, &M::PollSimulator, &M::CloseNothing, false, true },
        { &M::OpenNothing, &M::StartNothing, &M::PollNothing, &M::CloseNothing, true, false },
    };
    static_assert(std::size(kOps) == static_cast<size_t>(DeviceFamily::Reserved) + 1);
    return kOps[static_cast<size_t>(Row().family)];
}

BOOL CDeviceManager::Open(int deviceType, int arg)
{
    // Whatever is open now is closed first, so no device stays open behind a new one.
    if (bDeviceOpen)
        Close();
    // Changed only after the old device is closed: Close finds its function through nDeviceType
    // and would otherwise close the wrong family.
    nDeviceType = deviceType;
    bSearchCancelled = 0;
    const DeviceTypeRow& row = Row();
    ApplySignal(row.openSignal);
    (void)arg; // the port number of a device on a numbered port (none is served)
    bDeviceOpen = (this->*Ops().open)() ? 1 : 0;
    // Tested after the open, because OpenPulseWave decides there whether calibration is skipped.
    if (!bSkipCalibration && row.calibrates)
        bCalibrationPending = 1;
    bStopped = 0;
    return bDeviceOpen;
}

// Without a host the work runs right here, cannot be cancelled, and the result is true. With one,
// both callbacks refer to locals of this call, so the host must be done with them when
// WaitForSearch returns.
bool CDeviceManager::Search(CSignalDevice& device, const std::function<void()>& work, int expectedMs)
{
    std::atomic<bool> cancelled { false };
    device.CancelSearch(false);
    const auto cancel = [&cancelled, &device] {
        cancelled = true;
        device.CancelSearch(true);
    };
    if (pHost)
        pHost->WaitForSearch(work, cancel, expectedMs);
    else
        work();
    bSearchCancelled = cancelled ? 1 : 0;
    return !cancelled;
}

BOOL CDeviceManager::OpenPulseSensor()
{
    if (!PulseSensorPort)
        return FALSE;
    BOOL found = FALSE;
    const bool searched
        = Search(*PulseSensorPort, [&] { found = PulseSensorPort->SearchPort(nullptr); }, PulseSensorStream::ProbeMs(false));
    SoundBeeps(*PulseSensorPort); // a stream that failed the probe's word test
    if (!found)
        return FALSE;
    // The user may cancel after the port was found, so a found port is closed again here. After a
    // cancel the reader thread is not started at all.
    if (!searched || !PulseSensorPort->StartThread()) {
        PulseSensorPort->Close();
        return FALSE;
    }
    return TRUE;
}

std::string CDeviceManager::LibraryFolder() const
{
    return pHost ? pHost->LibraryFolder() : std::string();
}

BOOL CDeviceManager::OpenDriverEcg()
{
    if (!DriverDevice)
        return FALSE;
    DriverDevice->SetLibraryFolder(LibraryFolder());
    if (!DriverDevice->OpenDriver(2))
        return FALSE;
    DriverDevice->StartThread();
    return TRUE;
}

BOOL CDeviceManager::OpenSimulator()
{
    // Only names the files; the players are made by StartSimulator. Since this replaces names set
    // earlier, other files have to be set after Open and before the first StartReading.
    SetSimulatorFiles("nf", "klf.ppg");
    return TRUE;
}

BOOL CDeviceManager::OpenActiveEcg()
{
    if (!ActiveEcgPort)
        return FALSE;
    // The search of the ports and the reader's start-up with the unit (two steps of up to
    // a second each, in real time, whatever clock the trials use) run behind the wait.
    BOOL found = FALSE, started = FALSE;
    int startup = 0;
    const bool searched = Search(
        *ActiveEcgPort,
        [&] {
            found = ActiveEcgPort->SearchPort(nullptr);
            started = found && ActiveEcgPort->StartThread();
            if (started)
                startup = ActiveEcgPort->WaitForStartup(kActiveEcgStartupWaitMs);
        },
        ActiveEcgProtocol::kReplyWaitMs + ActiveEcgProtocol::kReplySettleMs + kActiveEcgStartupWaitMs);
    ActiveEcgPort->ShowSearchMessages();
    if (!found)
        return FALSE;
    if (!searched || !started || startup != IActiveEcgDevice::kStartupDone) {
        // The port and its reader are closed here: the device is not open yet, so the
        // manager's own close would leave them running.
        ActiveEcgPort->StopThread();
        ActiveEcgPort->Close();
        SoundBeeps(*ActiveEcgPort);
        // The message is for a unit that was found and whose reader started but did not finish its
        // start-up. A cancelled search or a reader that failed to start ends without it.
        if (searched && started) {
            Close();
            ShowMessage("Unable to detect Active ECG sensor!!!");
        }
        return FALSE;
    }
    return TRUE;
}

BOOL CDeviceManager::OpenPulseWave()
{
    // Beat numbers equal to the last one are dropped as repeats, so a number left from an earlier
    // open must not remain.
    nLastBeatNumber = 0;
    if (!PulseWaveDriver)
        return FALSE;
    PulseWaveDriver->SetLibraryFolder(LibraryFolder());
    BOOL open = FALSE;
    // Open(TRUE) is tried first and brings the calibration with it; Open(FALSE) is the fallback
    // without one. When both fail, bSkipCalibration keeps its earlier value.
    if (PulseWaveDriver->Open(TRUE)) {
        bSkipCalibration = 0;
        open = TRUE;
    } else if (PulseWaveDriver->Open(FALSE)) {
        bSkipCalibration = 1;
        open = TRUE;
    }
    if (open && !bSkipCalibration) {
        PulseWaveDriver->StartCalibration(5, 0);
        // While this is set, the polls run CalibrationStep instead of reading; when it ends, the
        // series are emptied and a restart of the trial is requested.
        bCalibrationPending = 1;
        nCalibProgress = 0;
        ShowCalibrationProgress();
    }
    return open;
}

// The order matters: the family's start function may change nDeviceRate, which then sizes the raw
// series and goes to the watch and a new beat detector. Resetting after it also keeps the time
// spent dropping data out of the trial. TRUE is returned even with no device open; Poll then does
// nothing.
BOOL CDeviceManager::StartReading(int nSeconds)
{
    ApplySignal(Row().trialSignal);
    (this->*Ops().start)();
    ResetSeries(nSeconds);
    Fault = SensorFault {};
    bFaultReported = 0;
    Watch.Start(nDeviceRate, Clock::TickMs());
    if (Ops().beatDetector) {
        // The detector lives from the first trial after an open until the next stop, and
        // starts every trial afresh.
        if (!pBeatDetector)
            pBeatDetector = std::make_unique<CBeatDetector>(nDeviceRate);
        pBeatDetector->Reset();
    }
    bStopped = 0;
    return TRUE;
}

void CDeviceManager::StartPulseSensor()
{
    if (bDeviceOpen && PulseSensorPort)
        PulseSensorPort->Update();
}

void CDeviceManager::StartDriverEcg()
{
    if (bDeviceOpen && DriverDevice) {
        // The first 550 ms of data are read and dropped.
        for (int i = 0; i < 10; ++i) {
            DriverDevice->Update();
            DriverDevice->GetSampleCount(1);
            // Blocks the user interface thread, so no tick is handled during these pauses.
            Clock::SleepMs(55);
        }
    }
}

void CDeviceManager::StartActiveEcg()
{
    if (bDeviceOpen && ActiveEcgPort)
        ActiveEcgPort->Update();
}

void CDeviceManager::StartPulseWave()
{
    // The library's range and rate once it is read; the row's before.
    float lo = Row().trialSignal.minValue, hi = Row().trialSignal.maxValue;
    if (PulseWaveDriver)
        PulseWaveDriver->GetRange(0, &lo, &hi);
    nMinValue = TruncToShort(lo);
    nMaxValue = TruncToShort(hi);
    nDeviceRate = RateBeforeRead();
    if (bDeviceOpen && PulseWaveDriver) {
        // A library rate that gives less than one sample per second keeps the rate before.
        const short rate = TruncToShort(TruncToShort(PulseWaveDriver->GetSignalRate(0)) / 4);
        // The quarter matches PollPulseWave, which keeps one raw sample in four: a library rate of
        // 1000 gives 250, while 3 gives 0 and is passed over.
        if (rate >= 1)
            nDeviceRate = rate;
        for (int i = 0; i < 10; ++i) {
            PulseWaveDriver->Read();
            PulseWaveDriver->GetCount(1);
        }
    }
}

void CDeviceManager::StartSimulator()
{
    if (!strSimRRFile.empty() && !strSimPpgFile.empty()) {
        // The players are made once and kept until Close. The interval player is rewound for each
        // trial, but the raw signal continues where the last trial left it.
        if (!pSimPpg)
            pSimPpg = std::make_unique<CSimulator>(FALSE, strSimPpgFile);
        if (!pSimRR)
            pSimRR = std::make_unique<CSimulator>(TRUE, strSimRRFile);
        pSimRR->Reset();
    }
}

void CDeviceManager::ResetSeries(int nSeconds)
{
    // Sizes memory only. With nSeconds 0 and a rate of 250, room is made for 1000 intervals (two
    // per second) and 125000 raw samples; longer trials still grow.
    const size_t n = static_cast<size_t>(nSeconds > 0 ? nSeconds : 500);
    RRSeries.clear();
    RRSeries.reserve(2 * n);
    BeatTicks.clear();
    BeatTicks.reserve(2 * n);
    BeatLearned.clear();
    BeatLearned.reserve(2 * n);
    BeatRawCount.clear();
    BeatRawCount.reserve(2 * n);
    RawSamples.clear();
    RawSamples.reserve(static_cast<size_t>(nDeviceRate > 0 ? nDeviceRate : 0) * n);
    timeReset = COleDateTime::GetCurrentTime();
    nResetTickMs = Clock::TickMs();
    dwFirstBeatTick = DeviceTickCount();
    // Clears a half-filled average, so samples from before the reset do not leak into the first
    // value of the new trial.
    nAvgCount = 0;
    fAvgSum = 0.0f;
    nDecimation = 0;
    // PollSimulator releases intervals by the time since nResetTickMs, so player and clock must go
    // back to the start together.
    if (Ops().replaysFiles && pSimRR)
        pSimRR->Reset();
}

// The four beat series run in parallel: the same index means the same beat, so they must grow and
// shrink together, as KeepFirstSamples does.
void CDeviceManager::AddBeat(short rr, DWORD tick, bool learned)
{
    RRSeries.push_back(rr);
    BeatTicks.push_back(tick);
    BeatLearned.push_back(learned ? 1 : 0);
    BeatRawCount.push_back(RawSamples.size());
    const size_t n = RRSeries.size();
    if (n > 10) {
        // The newest interval is examined one beat later, with its successor beside it.
        float a = RRSeries[n - 3], b = RRSeries[n - 2], c = RRSeries[n - 1];
        // With 11 intervals, indexes 8, 9 and 10 are passed and only index 9 can be rewritten;
        // changes to the copies a and c are lost. The newest interval stays unchecked until
        // another follows.
        if (Detector.CheckInterval(&a, &b, &c, FALSE))
            RRSeries[n - 2] = TruncToShort(b);
    }
}

void CDeviceManager::StopReading()
{
    bStopped = 1;
    // The detector is built with the sample rate, so the next StartReading makes a new one with
    // the rate then in force. The series stay readable.
    pBeatDetector.reset();
}

void CDeviceManager::Close()
{
    StopReading();
    if (!bDeviceOpen)
        return;
    (this->*Ops().close)();
    pSimPpg.reset();
    pSimRR.reset();
    if (!bSkipCalibration && Row().calibrates)
        CloseCalibrationProgress();
    bDeviceOpen = 0;
}

void CDeviceManager::ClosePulseSensor()
{
    if (PulseSensorPort) {
        PulseSensorPort->Close();
        SoundBeeps(*PulseSensorPort);
    }
}

void CDeviceManager::CloseDriverEcg()
{
    if (DriverDevice) {
        DriverDevice->StopThread();
        DriverDevice->Close();
    }
    // Holds the caller for two seconds, which includes an Open that replaces this device and the
    // destructor while it is open.
    Clock::SleepMs(2000);
}

void CDeviceManager::CloseActiveEcg()
{
    if (ActiveEcgPort) {
        ActiveEcgPort->StopThread();
        ActiveEcgPort->Close();
        SoundBeeps(*ActiveEcgPort);
    }
}

void CDeviceManager::ClosePulseWave()
{
    if (PulseWaveDriver)
        PulseWaveDriver->Close();
}

BOOL CDeviceManager::IsCalibrationPending() const
{
    // The flag alone is not enough: neither Open nor Close clears it, so it can be left from an
    // earlier device. It counts only for a type that calibrates and does not skip it.
    return (!bSkipCalibration && Row().calibrates) ? bCalibrationPending : FALSE;
}

short CDeviceManager::RateBeforeRead() const
{
    return DeviceTypes::DefaultRate(nDeviceType, bSkipCalibration != 0);
}

void CDeviceManager::SetShortPortTimeouts()
{
    if (PulseSensorPort)
        PulseSensorPort->SetShortTimeouts();
}

void CDeviceManager::SetSimulatorFiles(const std::string& rrFile, const std::string& ppgFile)
{
    strSimRRFile = rrFile;
    strSimPpgFile = ppgFile;
}

void CDeviceManager::ShowMessage(const char* text)
{
    AskUser::Tell(text);
}

// The requests are taken before the host is tested, so without a host they are dropped.
void CDeviceManager::SoundBeeps(CSignalDevice& device)
{
    // However many a reader asked for since the last look, one beep is heard.
    if (device.TakeBeeps() > 0 && pHost)
        pHost->Beep();
}

void CDeviceManager::ShowCalibrationProgress()
{
    if (bCalibWndShown)
        return;
    // Set before the host is called, so a call that comes in while the window is being shown does
    // not show a second one.
    bCalibWndShown = TRUE;
    if (pHost)
        pHost->ShowCalibrationProgress();
}

void CDeviceManager::StepCalibrationProgress()
{
    if (bCalibWndShown && pHost)
        pHost->StepCalibrationProgress();
}

// Reached both at the end of the calibration and from Close; whichever comes second finds the flag
// cleared and returns.
void CDeviceManager::CloseCalibrationProgress()
{
    if (!bCalibWndShown)
        return;
    bCalibWndShown = FALSE;
    if (pHost)
        pHost->CloseCalibrationProgress();
}
