#pragma once
// The ECG units of the driver library "XXDriver.DLL" (device types 1, 4 and 11). No
// thread: the device manager reads the unit on every tick and takes channel 0 as the ECG.
#include "acquisition/DriverLibrary.h"
#include "acquisition/SensorDevices.h"

#include <string>

class CDriverDevice final : public IDriverEcgDevice {
public:
    static constexpr const char* kLibraryName = "XXDriver.DLL";
    static constexpr int kMaxChannels = 30;
    static constexpr int kMaxValues = 4096;

    CDriverDevice();
    ~CDriverDevice() override;

    // Opens the unit through the library (the device manager passes mode 2).
    BOOL OpenDriver(int mode) override;
    int Read() override;
    void Update() override { Read(); }
    float GetSample(int channel, int i) override { return Driver.GetSample(channel, i); }
    int GetSampleCount(int channel) override { return Driver.GetCount(channel); }
    float GetSignalRate(int channel) override { return Driver.GetSignalRate(channel); }
    BOOL Close() override;
    int GetLastError() override { return Driver.nLastDriverError; }
    void SetLibraryFolder(const std::string& folder) override { strLibraryFolder = folder; }

    int GetState() const { return Driver.nDriverState; }
    int GetChannelCount() const { return Driver.nChannels; }

    int bUseOpenExport = 1; // Open is preferred to Initialize when the library has it
    CDriverLibrary Driver;

private:
    std::string strLibraryFolder;
};
