#pragma once
// What the exchange fuzz targets share: the input as a file, packed or plain.
#include "exchange/ZelZip.h"
#include "platform/Files.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include <zlib.h>

namespace FuzzExchange {

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// The bytes as a packed file: the header claiming their length, then one zlib stream
// (at the fastest level; the reader takes any stream).
inline void WritePacked(const std::string& path, const uint8_t* data, size_t size)
{
    uLongf n = compressBound(static_cast<uLong>(size));
    std::vector<uint8_t> file(ZelZipHeader::kSize + n);
    ZelZipHeader h;
    h.length = static_cast<uint32_t>(size);
    h.Write(file.data());
    compress2(file.data() + ZelZipHeader::kSize, &n, data, static_cast<uLong>(size), 1);
    file.resize(ZelZipHeader::kSize + n);
    WriteFile(path, file.data(), file.size());
}

} // namespace FuzzExchange
