/*
 * Copies raw bytes, floating-point values and Windows-1252 text into and out of fixed blocks. Each
 * access is checked against the block first; a misfit clears a flag that nothing here sets again,
 * so one ok() after many fields covers them all.
 */
#include "platform/BinaryIO.h"

#include "platform/Text1252.h"

void BlockWriter::PutRaw(size_t offset, const void* data, size_t count)
{
    // The offset is tested first so that the subtraction cannot wrap: in a 12-byte block, offset 8
    // takes 4 bytes but not 5.
    if (offset > buf.size() || count > buf.size() - offset) {
        good = false;
        return;
    }
    if (count)
        std::memcpy(buf.data() + offset, data, count);
}

void BlockWriter::PutF32(size_t offset, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    PutU32(offset, u);
}

void BlockWriter::PutF64(size_t offset, double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    PutLE(offset, u);
}

void BlockWriter::PutText(size_t offset, size_t width, const std::string& utf8, bool terminated)
{
    if (offset > buf.size() || width > buf.size() - offset) {
        good = false;
        return;
    }
    std::string text = Utf8To1252(utf8);
    // Width 4 keeps 3 bytes if terminated, else 4; width 0 must not wrap to a huge count.
    const size_t keep = terminated ? (width ? width - 1 : 0) : width;
    if (text.size() > keep)
        text.resize(keep);
    std::memset(buf.data() + offset, 0, width);
    std::memcpy(buf.data() + offset, text.data(), text.size());
}

void BlockReader::GetRaw(size_t offset, void* out, size_t count)
{
    if (offset > n || count > n - offset) {
        good = false;
        // Gives the numeric readers their 0 on failure.
        std::memset(out, 0, count);
        return;
    }
    if (count)
        std::memcpy(out, p + offset, count);
}

float BlockReader::F32(size_t offset)
{
    const uint32_t u = U32(offset);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

double BlockReader::F64(size_t offset)
{
    const uint64_t u = GetLE<uint64_t>(offset);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

std::string BlockReader::Text(size_t offset, size_t width)
{
    if (offset > n || width > n - offset) {
        good = false;
        return {};
    }
    const char* s = reinterpret_cast<const char*>(p + offset);
    size_t len = 0;
    while (len < width && s[len] != '\0')
        ++len;
    return Cp1252ToUtf8(std::string(s, len));
}
