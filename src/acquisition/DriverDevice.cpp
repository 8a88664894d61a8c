/*
 * Drives an ECG unit through a CDriverLibrary and keeps two flags beside it. OpenDriver sets both
 * from the library's result, Read delivers only while the reading flag is up, and Close clears
 * both, after which the unit can be opened again.
 */
#include "acquisition/DriverDevice.h"

#include "platform/Files.h"

namespace {
constexpr const char* kSettingsFile = "/device.ini";
} // namespace

CDriverDevice::CDriverDevice()
    : Driver(kMaxChannels, kMaxChannels, kMaxValues)
{
}

CDriverDevice::~CDriverDevice()
{
    Close();
}

BOOL CDriverDevice::OpenDriver(int mode)
{
    if (bPortOpen)
        return FALSE;
    const BOOL open = Driver.Open(kLibraryName, strLibraryFolder, DriverKind::EcgUnit, [&](DriverLibraryInterface& fn) {
        // The library's settings live in the working folder.
        const std::string ini = Files::WorkingFolder() + kSettingsFile;
        fn.Set_File_Name(ini.c_str(), 0);
        // Open is optional for this kind, so a null pointer falls back to Initialize.
        return bUseOpenExport && fn.Open ? fn.Open(1, mode) : fn.Initialize(1, mode);
    });
    bPortOpen = open ? 1 : 0;
    bReading = open ? 1 : 0;
    return open;
}

int CDriverDevice::Read()
{
    if (!bReading.load() || Driver.hDriver < 0)
        return 0;
    return Driver.Read() ? 1 : 0;
}

BOOL CDriverDevice::Close()
{
    bReading = 0;
    Driver.Close();
    bPortOpen = 0;
    return TRUE;
}
