/*
 * Reads a pulse-wave sensor through a driver library and can choose its input gain by trial. In
 * mode 0 StartCalibration sets the top gain, and each CalibrationStep thins the newly read samples
 * into blocks that fill CalibWindow. A full window is scored and the gain lowered by one; after
 * gain 1 FinishCalibration picks the best level. One more window is then filled at that gain
 * before the step returns FALSE.
 */
#include "acquisition/PulseWaveDriver.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace {
// A score this high or higher never chooses its gain.
constexpr float kNoScore = 1000.0f;
// The gain the library chooses itself (the calibration's other mode).
constexpr int kLibraryGain = 255;
// Together these assume 500 values a second on channel 0; at another rate a level lasts longer or
// shorter than the seconds asked for.
constexpr int kBlockLength = 10;
constexpr int kBlocksPerSecond = 50;
} // namespace

void CBlockAverager::Init(int n, int option)
{
    nLength = n;
    nOption = option;
    nCount = 0;
    fResult = 0.0f;
    fSum = 0.0f;
}

// Each value replaces the one before, so a block of three with 5, 6, 9 yields 9. The count
// restarts by itself, ready for the next block.
BOOL CBlockAverager::Add(float x)
{
    ++nCount;
    fSum = x;
    if (nCount < nLength)
        return FALSE;
    fResult = fSum;
    fSum = 0.0f;
    nCount = 0;
    return TRUE;
}

CPulseWaveDriver::CPulseWaveDriver()
    : Driver(kMaxChannels, kCountSlots, kMaxValues)
{
}

CPulseWaveDriver::~CPulseWaveDriver()
{
    Close();
}

BOOL CPulseWaveDriver::Open(BOOL bFirstLibrary)
{
    const char* name = bFirstLibrary ? kGainLibraryName : kLibraryName;
    const DriverKind kind = bFirstLibrary ? DriverKind::PulseWaveGain : DriverKind::PulseWave;
    return Driver.Open(name, strLibraryFolder, kind,
        [bFirstLibrary](DriverLibraryInterface& fn) { return fn.Open(1, bFirstLibrary ? 1 : 0); });
}

BOOL CPulseWaveDriver::Close()
{
    Driver.Close();
    return TRUE;
}

void CPulseWaveDriver::StartCalibration(int seconds, int mode)
{
    nCalibMode = mode;
    bCalibrating = 1;
    bGainChosen = 0;
    nBlocksDone = 0;
    Thinning.Init(kBlockLength, 0);
    // At least one block per level, so that the progress has a whole to count against.
    nWindowBlocks = std::max(1, seconds * kBlocksPerSecond);
    CalibWindow.clear();
    CalibWindow.reserve(static_cast<size_t>(nWindowBlocks));
    nGain = kTopGain;
    nProgress = 0;
    SetGain(mode == 0 ? kTopGain : 0);
    Scores.fill(GainScore {});
    // The samples of these two reads are not fed to Thinning, which helps to keep values from
    // before the gain was set out of the first window.
    for (int i = 0; i < 2; ++i) {
        Read();
        Clock::SleepMs(10);
    }
}

BOOL CPulseWaveDriver::CalibrationStep()
{
    if (!bCalibrating)
        return TRUE;
    Read();
    const int n = GetCount(0);
    for (int i = 0; i < n; ++i) {
        if (!Thinning.Add(GetSample(0, i)))
            continue;
        ++nBlocksDone;
        // With 2 seconds a level has 100 blocks and the seven levels 700, so block 350 gives 50 %.
        // The window after the choice is not part of that whole, hence the cap at 100.
        nProgress = static_cast<int>(std::min<long long>(
            100, static_cast<long long>(nBlocksDone) * 100 / (static_cast<long long>(kTopGain) * nWindowBlocks)));
        CalibWindow.push_back(Thinning.Result());
        if (static_cast<int>(CalibWindow.size()) < nWindowBlocks)
            continue;
        // This was the window at the chosen gain: it is not scored, and the remaining samples of
        // this read are left alone.
        if (bGainChosen) {
            bCalibrating = 0;
            return FALSE;
        }
        Scores[static_cast<size_t>(nGain)] = ScoreWindow();
        CalibWindow.clear();
        // Every level down to gain 1 is scored before the choice.
        if (nGain > 1) {
            --nGain;
            SetGain(nGain);
        } else {
            FinishCalibration();
        }
    }
    return TRUE;
}

// A window from 460 to 530 swings by 70 and scores 10, as would a swing of 90; 0 is the best. An
// empty window scores 19920, too high to be chosen.
GainScore CPulseWaveDriver::ScoreWindow()
{
    GainScore s;
    float lo = 10000.0f, hi = -10000.0f;
    for (const float v : CalibWindow) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    s.minimum = lo;
    s.maximum = hi;
    s.score = std::fabs(std::fabs(hi - lo) - kWantedSwing);
    return s;
}

// In mode 0 all seven levels must have been scored first, because an unscored one still holds 0
// and would win.
void CPulseWaveDriver::FinishCalibration()
{
    if (!bCalibrating)
        return;
    if (nCalibMode != 0) {
        bCalibrating = 0;
        SetGain(kLibraryGain);
        return;
    }
    // The smallest score below the limit, the lower gain on equal scores; gain 1 when none.
    nGain = 1;
    float best = kNoScore;
    for (int g = 1; g <= kTopGain; ++g) {
        const float score = Scores[static_cast<size_t>(g)].score;
        if (score < best) {
            best = score;
            nGain = g;
        }
    }
    SetGain(nGain);
    bGainChosen = 1;
}

void CPulseWaveDriver::SetGain(int gain)
{
    // The export is tested first, as a library without adjustable gain need not have it.
    if (Driver.Exports().SetGainFactor)
        Driver.Exports().SetGainFactor(gain);
}
