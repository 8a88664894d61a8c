#pragma once
// The sensor driver libraries: the table of their plain C exports (DriverLibraryInterface),
// looked up at each open, and the channel table both driver-library sensors read into.
// Every library result is checked against the table's limits before it is used.
#include "interfaces/DriverExports.h"
#include "platform/DynamicLibrary.h"
#include "platform/WinTypes.h"

#include <string>
#include <vector>

struct DriverLibraryInterface {
    DriverInitializeFn Initialize = nullptr;
    DriverOpenFn Open = nullptr;
    DriverSignalRateFn Signal_Rate = nullptr;
    DriverSignalNameFn Signal_Name = nullptr;
    DriverValueLimitFn Minimum_Value = nullptr;
    DriverValueLimitFn Maximum_Value = nullptr;
    DriverTotalChannelsFn Total_Channels = nullptr;
    DriverErrorMessageFn Error_Message = nullptr;
    DriverReadBufferFn Read_Buffer = nullptr;
    DriverCloseFn Close = nullptr;
    DriverPauseFn Pause = nullptr;
    DriverReadDftFn Read_DFT = nullptr;
    DriverIsImpedanceModeFn Is_Impedance_Mode = nullptr;
    DriverSetFileNameFn Set_File_Name = nullptr;
    DriverSendCommandFn Send_Command = nullptr;
    DriverSetIniFileFn SetIniFile = nullptr;
    DriverCo2Fn Reset_CO2_T0_0 = nullptr;
    DriverCo2Fn Callibrate_CO2_T0_5 = nullptr;
    DriverSetGainFactorFn SetGainFactor = nullptr;
};

// Which exports a library must have.
enum class DriverKind {
    EcgUnit,       // XXDriver.DLL: Open optional, Pause .. Set_File_Name required
    PulseWaveGain, // pws55.dll: Open and SetGainFactor required
    PulseWave,     // pws3x.dll: Open required, no gain
};

// Looks up the exports of `kind`; false when a required one is missing (the optional
// ones the library lacks stay null).
bool BindDriverExports(const DynamicLibrary& library, DriverKind kind, DriverLibraryInterface& out);

// One open driver library and the values of its last read.
class CDriverLibrary {
public:
    // nDriverState
    enum { kReady = 0, kNotFound = 1, kExportMissing = 2, kRefused = 3 };

    // Channels read at most (the rate slots), counts kept, and values per channel and read.
    CDriverLibrary(int maxChannels, int countSlots, int rows);

    // Loads `name` from `folder` (empty: the program's folder) and binds its exports, then
    // `open` gives the handle. FALSE, with nDriverState telling the step, when a step fails;
    // the library is then unloaded.
    template <typename OpenCall>
    BOOL Open(const std::string& name, const std::string& folder, DriverKind kind, OpenCall&& open);
    // Reads every channel up to the limit; FALSE unless open with a handle of 0 or more. An
    // exception raised inside the library ends the read with FALSE.
    BOOL Read();
    // Reading off, Close (handle), the library unloaded.
    void Close();

    // The value of the last read, 0.0 beyond the channel's count or while not reading.
    float GetSample(int channel, int i) const;
    // The channel's count of the last read (negative: its error code).
    int GetCount(int channel) const;
    // Signal_Rate of the library while open, else 1.0.
    float GetSignalRate(int channel) const;
    // Minimum_Value and Maximum_Value while open, when they are numbers and the minimum is
    // below the maximum; otherwise the outputs stay as they are.
    void GetRange(int channel, float* min, float* max) const;

    bool IsOpen() const { return bOpen; }
    bool IsReading() const { return bReadingOn; }
    const DriverLibraryInterface& Exports() const { return fn; }
    // The values per channel and read the table holds.
    int Rows() const { return nRows; }

    int nDriverState = kReady;
    int nChannels = 0;              // channel count reported by the library
    int nLastDriverError = 0;       // the last error code of a read (positive), 0 when none
    int hDriver = -999;             // the library's handle, -999 while closed
    std::vector<int> nChannelRate;  // whole samples per second of each channel read
    std::vector<int> nChannelCount; // values of each channel in the last read

private:
    BOOL Bind(const std::string& name, const std::string& folder, DriverKind kind);
    BOOL Opened(int handle);
    void Unload();
    int ChannelsRead() const;

    DynamicLibrary hDriverLib;
    DriverLibraryInterface fn;
    int nMaxChannels;
    int nRows;
    std::vector<double> Buffer; // one read of one channel, exactly nRows values
    std::vector<double> Table;  // nRows values per channel slot, channel by channel
    bool bOpen = false;
    bool bReadingOn = false;
};

template <typename OpenCall>
BOOL CDriverLibrary::Open(const std::string& name, const std::string& folder, DriverKind kind, OpenCall&& open)
{
    if (bOpen)
        return FALSE;
    nDriverState = kReady;
    nLastDriverError = 0;
    if (!Bind(name, folder, kind))
        return FALSE;
    return Opened(open(fn));
}
