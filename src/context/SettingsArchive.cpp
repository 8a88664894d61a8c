#include "context/SettingsArchive.h"

#include "platform/Text1252.h"

Bytes WriteSettingsArchive(const SettingsArchive& v)
{
    StreamWriter w;
    std::string path = Utf8To1252(v.strDbPath);
    if (path.size() > 0xFFFE)
        path.resize(0xFFFE);
    // The framework's string: a length byte below 255, else 0xFF and a 16-bit length.
    if (path.size() < 0xFF) {
        w.U8(static_cast<uint8_t>(path.size()));
    } else {
        w.U8(0xFF);
        w.U16(static_cast<uint16_t>(path.size()));
    }
    w.Raw(path.data(), path.size());
    w.U32(v.bShowLn ? 1 : 0);
    w.U32(v.dwDbSize);
    w.U32(v.nBackupCount);
    w.U32(v.bAutoSearchHardware ? 1 : 0);
    return w.data;
}

bool ReadSettingsArchive(const Bytes& data, SettingsArchive& out)
{
    StreamReader r(data);
    size_t len = r.U8();
    if (len == 0xFF) {
        len = r.U16();
        if (len == 0xFFFF)
            len = r.U32();
        else if (len == 0xFFFE) // a wide-character string: not of this archive
            return false;
    }
    if (!r.ok() || len > r.remaining())
        return false;
    std::string path(len, '\0');
    r.Raw(path.data(), len);
    SettingsArchive v;
    v.strDbPath = Cp1252ToUtf8(path);
    v.bShowLn = r.U32() != 0;
    v.dwDbSize = r.U32();
    v.nBackupCount = r.U32();
    v.bAutoSearchHardware = r.U32() != 0;
    // The file is the archive whole: bytes after its last value mean it is something else.
    if (!r.ok() || r.remaining() != 0)
        return false;
    out = v;
    return true;
}
