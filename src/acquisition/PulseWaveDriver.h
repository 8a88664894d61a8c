#pragma once
// The pulse-wave sensor of device type 3 through one of its two driver libraries:
// "pws55.dll" with an adjustable input gain, which is calibrated first, or "pws3x.dll"
// without one. Channel 0 is the wave, channel 1 the interval in ms at each beat, channel 2
// the library's beat number. No thread: the device manager reads it on every tick.
#include "acquisition/DriverLibrary.h"
#include "acquisition/SensorDevices.h"

#include <array>
#include <string>
#include <vector>

// Thins a series into blocks of n values; a block's result is its last value.
class CBlockAverager {
public:
    void Init(int n, int option);
    // TRUE when x completes a block (Result() is then the block's value).
    BOOL Add(float x);
    float Result() const { return fResult; }

    int bTakeLast = 1;
    int nCount = 0;
    int nLength = 0;
    float fResult = 0.0f;
    float fSum = 0.0f;
    int nOption = 0; // kept, not used
};

class CPulseWaveDriver final : public IPulseWaveDevice {
public:
    static constexpr const char* kGainLibraryName = "pws55.dll";
    static constexpr const char* kLibraryName = "pws3x.dll";
    static constexpr int kMaxChannels = 16; // rate slots
    static constexpr int kCountSlots = 20;
    static constexpr int kMaxValues = 2000;
    static constexpr int kTopGain = 7;
    // The swing (maximum - minimum of a window) the calibration looks for.
    static constexpr float kWantedSwing = 80.0f;

    CPulseWaveDriver();
    ~CPulseWaveDriver() override;

    float GetSample(int channel, int i) override { return Driver.GetSample(channel, i); }
    BOOL Read() override { return Driver.Read(); }
    BOOL Close() override;
    BOOL Open(BOOL bFirstLibrary) override;
    int GetCount(int channel) override { return Driver.GetCount(channel); }
    float GetSignalRate(int channel) override { return Driver.GetSignalRate(channel); }
    void GetRange(int channel, float* min, float* max) override { Driver.GetRange(channel, min, max); }
    BOOL IsOpen() override { return Driver.IsOpen(); }
    BOOL IsReading() override { return Driver.IsReading(); }
    int GetState() override { return Driver.nDriverState; }
    void SetLibraryFolder(const std::string& folder) override { strLibraryFolder = folder; }

    // Gains 7 down to 1 for `seconds` each (mode 0), then the best one once more.
    void StartCalibration(int seconds, int mode) override;
    // One poll's part of the calibration; FALSE once it has ended.
    BOOL CalibrationStep() override;
    int GetProgress() override { return nProgress; }
    void FinishCalibration() override;
    GainScore ScoreWindow() override;
    void SetGain(int gain) override;

    int nProgress = 0;
    std::vector<float> CalibWindow; // block values of the gain level under test
    CBlockAverager Thinning;
    int nWindowBlocks = 0; // blocks per gain level
    std::array<GainScore, kTopGain + 1> Scores {};
    int nBlocksDone = 0;
    int nGain = 0; // the gain under test, at the end the gain chosen
    int bGainChosen = 0;
    int nCalibMode = 0;
    int bCalibrating = 0;
    CDriverLibrary Driver;

private:
    std::string strLibraryFolder;
};
