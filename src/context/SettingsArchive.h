#pragma once
// vsr.dat: the document's settings archive (database path, Ln display, database size at
// the last check, sessions since the last backup, automatic hardware search).
#include "platform/BinaryIO.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <string>

struct SettingsArchive {
    std::string strDbPath;
    DWORD bShowLn = 1;
    DWORD dwDbSize = 0;
    DWORD nBackupCount = 0;
    DWORD bAutoSearchHardware = 1;
};

Bytes WriteSettingsArchive(const SettingsArchive& values);
// False (and `out` untouched) when the data is not exactly one whole archive.
bool ReadSettingsArchive(const Bytes& data, SettingsArchive& out);

// A file size for a 32-bit field: sizes above 4 GiB - 1 are stored as 0xFFFFFFFF.
inline DWORD SaturateToDword(int64_t size)
{
    if (size <= 0)
        return 0;
    return size >= 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(size);
}
