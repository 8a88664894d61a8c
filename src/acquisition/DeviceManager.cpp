#include "acquisition/DeviceManager.h"

#include "acquisition/AcquisitionHost.h"
#include "acquisition/BeatDetector.h"
#include "acquisition/DeviceType.h"
#include "acquisition/Simulator.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"

DWORD DeviceTickCount() { return static_cast<DWORD>(Clock::TickMs()); }

CDeviceManager::CDeviceManager(DeviceSet devices)
    : DriverDevice(std::move(devices.pDriverDevice)), PulseSensorPort(std::move(devices.pPulseSensorPort)),
      ActiveEcgPort(std::move(devices.pActiveEcgPort)), PulseWaveDriver(std::move(devices.pPulseWaveDriver))
{
}

CDeviceManager::~CDeviceManager()
{
    Close();
    // The sensor objects go in the reverse order of their construction.
    PulseWaveDriver.reset();
    ActiveEcgPort.reset();
    PulseSensorPort.reset();
    DriverDevice.reset();
}

BOOL CDeviceManager::Open(int deviceType, int arg)
{
    // Whatever is open now is closed first, so no device stays open behind a new one.
    if (bDeviceOpen)
        Close();
    nDeviceType = deviceType;
    switch (deviceType) {
    case DevPulseSensor:
        if (PulseSensorPort && PulseSensorPort->OpenPort(nullptr)) {
            bDeviceOpen = PulseSensorPort->StartThread() ? 1 : 0;
            if (!bDeviceOpen)
                PulseSensorPort->Close();
        } else {
            bDeviceOpen = 0;
        }
        break;
    case DevEcgBemo:
    case DevEcgCirro:
        SetSignal(-2000, 2000, 256);
        [[fallthrough]];
    case DevEcgArdo:
        bDeviceOpen = 0;
        if (DriverDevice && DriverDevice->OpenDriver(2)) {
            DriverDevice->StartThread();
            bDeviceOpen = 1;
        }
        break;
    case DevActiveEcg:
        bDeviceOpen = OpenActiveEcg() ? 1 : 0;
        break;
    case DevPulseWave:
        bDeviceOpen = OpenPulseWave() ? 1 : 0;
        break;
    case DevSimulator:
        SetSimulatorFiles("nf", "klf.ppg");
        bDeviceOpen = 1;
        break;
    case DevBluetoothEcg:
        (void)arg;   // the port number of a device that does not exist
        bDeviceOpen = 0;
        break;
    case DevType7:
    case DevType10:
        SetSignal(-5, 5, 500);
        bDeviceOpen = 0;
        break;
    default:
        break;   // 8, 9 and unknown codes: nothing opens
    }
    if (!bSkipCalibration && nDeviceType == DevPulseWave)
        bCalibrationPending = 1;
    bStopped = 0;
    return bDeviceOpen;
}

BOOL CDeviceManager::OpenActiveEcg()
{
    if (!ActiveEcgPort || !ActiveEcgPort->OpenPort(nullptr))
        return FALSE;
    if (!ActiveEcgPort->StartThread()) {
        ActiveEcgPort->Close();
        return FALSE;
    }
    Clock::SleepMs(200);
    ActiveEcgStatus status;
    ActiveEcgPort->GetStatus(&status);
    if (!status.bDetected) {
        // The port and its reader are closed here: the device is not open yet, so the
        // manager's own close would leave them running.
        ActiveEcgPort->StopThread();
        ActiveEcgPort->Close();
        Close();
        ShowMessage("Unable to detect Active ECG sensor!!!");
        return FALSE;
    }
    return TRUE;
}

BOOL CDeviceManager::OpenPulseWave()
{
    nLastBeatNumber = 0;
    if (!PulseWaveDriver)
        return FALSE;
    BOOL open = FALSE;
    if (PulseWaveDriver->Open(TRUE)) {
        bSkipCalibration = 0;
        open = TRUE;
    } else if (PulseWaveDriver->Open(FALSE)) {
        bSkipCalibration = 1;
        open = TRUE;
    }
    if (open && !bSkipCalibration) {
        PulseWaveDriver->StartCalibration(5, 0);
        bCalibrationPending = 1;
        nCalibProgress = 0;
        ShowCalibrationProgress();
    }
    return open;
}

BOOL CDeviceManager::StartReading(int nSeconds)
{
    switch (nDeviceType) {
    case DevPulseSensor:
        SetSignal(0, 1000, 62);
        if (bDeviceOpen && PulseSensorPort)
            PulseSensorPort->Update();
        break;
    case DevEcgArdo:
    case DevEcgBemo:
    case DevEcgCirro:
        SetSignal(-2000, 2000, 256);
        if (bDeviceOpen && DriverDevice) {
            // The first 550 ms of data are read and dropped.
            for (int i = 0; i < 10; ++i) {
                DriverDevice->Update();
                DriverDevice->GetSampleCount(1);
                Clock::SleepMs(55);
            }
        }
        break;
    case DevActiveEcg:
        SetSignal(0, 1023, 250);
        if (bDeviceOpen && ActiveEcgPort)
            ActiveEcgPort->Update();
        break;
    case DevPulseWave: {
        float lo = -127.0f, hi = 128.0f;
        if (PulseWaveDriver)
            PulseWaveDriver->GetRange(0, &lo, &hi);
        nMinValue = TruncToShort(lo);
        nMaxValue = TruncToShort(hi);
        nDeviceRate = bSkipCalibration ? 120 : 125;
        if (bDeviceOpen && PulseWaveDriver) {
            nDeviceRate = TruncToShort(TruncToShort(PulseWaveDriver->GetSignalRate(0)) / 4);
            for (int i = 0; i < 10; ++i) {
                PulseWaveDriver->Read();
                PulseWaveDriver->GetCount(1);
            }
        }
        break;
    }
    case DevSimulator:
        SetSignal(0, 1000, 62);
        if (!strSimRRFile.empty() && !strSimPpgFile.empty()) {
            if (!pSimPpg)
                pSimPpg = std::make_unique<CSimulator>(FALSE, strSimPpgFile);
            if (!pSimRR)
                pSimRR = std::make_unique<CSimulator>(TRUE, strSimRRFile);
            pSimRR->Reset();
        }
        break;
    case DevBluetoothEcg:
        nMinValue = -2000;
        nMaxValue = 2000;
        break;
    case DevType7:
    case DevType10:
        SetSignal(-5, 5, 500);
        break;
    default:
        break;
    }
    ResetSeries(nSeconds);
    if (nDeviceType != DevSimulator) {
        // The detector lives from the first trial after an open until the next stop, and
        // starts every trial afresh.
        if (!pBeatDetector)
            pBeatDetector = std::make_unique<CBeatDetector>(nDeviceRate);
        pBeatDetector->Reset();
    }
    bStopped = 0;
    return TRUE;
}

void CDeviceManager::ResetSeries(int nSeconds)
{
    const size_t n = static_cast<size_t>(nSeconds > 0 ? nSeconds : 500);
    RRSeries.clear();
    RRSeries.reserve(2 * n);
    BeatTicks.clear();
    BeatTicks.reserve(2 * n);
    RawSamples.clear();
    RawSamples.reserve(static_cast<size_t>(nDeviceRate > 0 ? nDeviceRate : 0) * n);
    timeReset = COleDateTime::GetCurrentTime();
    nResetTickMs = Clock::TickMs();
    dwFirstBeatTick = DeviceTickCount();
    nAvgCount = 0;
    fAvgSum = 0.0f;
    nDecimation = 0;
    if (nDeviceType == DevSimulator && pSimRR)
        pSimRR->Reset();
}

void CDeviceManager::AddBeat(short rr, DWORD tick)
{
    RRSeries.push_back(rr);
    BeatTicks.push_back(tick);
    const size_t n = RRSeries.size();
    if (n > 10) {
        // The newest interval is examined one beat later, with its successor beside it.
        float a = RRSeries[n - 3], b = RRSeries[n - 2], c = RRSeries[n - 1];
        if (Detector.CheckInterval(&a, &b, &c, FALSE))
            RRSeries[n - 2] = TruncToShort(b);
    }
}

void CDeviceManager::StopReading()
{
    bStopped = 1;
    pBeatDetector.reset();
}

void CDeviceManager::Close()
{
    StopReading();
    if (!bDeviceOpen)
        return;
    switch (nDeviceType) {
    case DevPulseSensor:
        if (PulseSensorPort)
            PulseSensorPort->Close();
        break;
    case DevEcgArdo:
    case DevEcgBemo:
    case DevEcgCirro:
        if (DriverDevice) {
            DriverDevice->StopThread();
            DriverDevice->Close();
        }
        Clock::SleepMs(2000);
        break;
    case DevActiveEcg:
        if (ActiveEcgPort) {
            ActiveEcgPort->StopThread();
            ActiveEcgPort->Close();
        }
        break;
    case DevPulseWave:
        if (PulseWaveDriver)
            PulseWaveDriver->Close();
        break;
    default:
        break;
    }
    pSimPpg.reset();
    pSimRR.reset();
    if (!bSkipCalibration && nDeviceType == DevPulseWave)
        CloseCalibrationProgress();
    bDeviceOpen = 0;
}

void CDeviceManager::SetSignal(short minValue, short maxValue, short rate)
{
    nMinValue = minValue;
    nMaxValue = maxValue;
    nDeviceRate = rate;
}

BOOL CDeviceManager::IsCalibrationPending() const
{
    return (!bSkipCalibration && nDeviceType == DevPulseWave) ? bCalibrationPending : FALSE;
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

void CDeviceManager::ShowMessage(const char* text) { Prompt::Show(text, "", Prompt::Ok); }

void CDeviceManager::ShowCalibrationProgress()
{
    if (bCalibWndShown)
        return;
    bCalibWndShown = TRUE;
    if (pHost)
        pHost->ShowCalibrationProgress();
}

void CDeviceManager::StepCalibrationProgress()
{
    if (bCalibWndShown && pHost)
        pHost->StepCalibrationProgress();
}

void CDeviceManager::CloseCalibrationProgress()
{
    if (!bCalibWndShown)
        return;
    bCalibWndShown = FALSE;
    if (pHost)
        pHost->CloseCalibrationProgress();
}
