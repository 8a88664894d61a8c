#pragma once
// Little-endian fixed-size blocks read and written field by field, with bounds checks.
// Character fields hold Windows-1252 text, cut to the field width and NUL-padded.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Writes fields at fixed offsets of a block of a given size. A field that does not fit
// is not written and clears ok().
class BlockWriter {
public:
    explicit BlockWriter(Bytes& block) : buf(block) {}

    void PutU8(size_t offset, uint8_t v) { PutRaw(offset, &v, 1); }
    void PutU16(size_t offset, uint16_t v) { PutLE(offset, v); }
    void PutI16(size_t offset, int16_t v) { PutLE(offset, static_cast<uint16_t>(v)); }
    void PutU32(size_t offset, uint32_t v) { PutLE(offset, v); }
    void PutI32(size_t offset, int32_t v) { PutLE(offset, static_cast<uint32_t>(v)); }
    void PutF32(size_t offset, float v);
    void PutF64(size_t offset, double v);
    void PutBytes(size_t offset, const void* data, size_t n) { PutRaw(offset, data, n); }
    // UTF-8 text stored as Windows-1252 in a field of `width` bytes. With `terminated`
    // at most width - 1 characters are kept so that a NUL always follows; else a full
    // field has no NUL. The rest of the field is NUL.
    void PutText(size_t offset, size_t width, const std::string& utf8, bool terminated = true);

    bool ok() const { return good; }

private:
    template <typename T> void PutLE(size_t offset, T v)
    {
        uint8_t b[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            b[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
        PutRaw(offset, b, sizeof(T));
    }
    void PutRaw(size_t offset, const void* data, size_t n);

    Bytes& buf;
    bool good = true;
};

// Reads fields at fixed offsets. A field outside the data reads as 0 (empty text) and
// clears ok().
class BlockReader {
public:
    BlockReader(const uint8_t* data, size_t size) : p(data), n(size) {}
    explicit BlockReader(const Bytes& block) : p(block.data()), n(block.size()) {}

    uint8_t U8(size_t offset) { uint8_t v = 0; GetRaw(offset, &v, 1); return v; }
    uint16_t U16(size_t offset) { return GetLE<uint16_t>(offset); }
    int16_t I16(size_t offset) { return static_cast<int16_t>(GetLE<uint16_t>(offset)); }
    uint32_t U32(size_t offset) { return GetLE<uint32_t>(offset); }
    int32_t I32(size_t offset) { return static_cast<int32_t>(GetLE<uint32_t>(offset)); }
    float F32(size_t offset);
    double F64(size_t offset);
    void Bytes(size_t offset, void* out, size_t count) { GetRaw(offset, out, count); }
    // Text up to the first NUL or the field's end, as UTF-8.
    std::string Text(size_t offset, size_t width);

    size_t size() const { return n; }
    bool ok() const { return good; }

private:
    template <typename T> T GetLE(size_t offset)
    {
        uint8_t b[sizeof(T)] = {};
        GetRaw(offset, b, sizeof(T));
        T v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v = static_cast<T>(v | (static_cast<T>(b[i]) << (8 * i)));
        return v;
    }
    void GetRaw(size_t offset, void* out, size_t count);

    const uint8_t* p;
    size_t n;
    bool good = true;
};

// Appends fields one after another (archives and blobs of variable length).
class StreamWriter {
public:
    void U8(uint8_t v) { data.push_back(v); }
    void U16(uint16_t v) { LE(v); }
    void U32(uint32_t v) { LE(v); }
    void I32(int32_t v) { LE(static_cast<uint32_t>(v)); }
    void F32(float v) { uint32_t u; std::memcpy(&u, &v, 4); LE(u); }
    void F64(double v) { uint64_t u; std::memcpy(&u, &v, 8); LE(u); }
    void Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
    }

    ::Bytes data;

private:
    template <typename T> void LE(T v)
    {
        for (size_t i = 0; i < sizeof(T); ++i)
            data.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
    }
};

// Reads fields one after another; a read past the end fails and stays failed.
class StreamReader {
public:
    StreamReader(const uint8_t* data, size_t size) : r(data, size) {}
    explicit StreamReader(const ::Bytes& data) : r(data) {}

    uint8_t U8() { auto v = r.U8(pos); pos += 1; return v; }
    uint16_t U16() { auto v = r.U16(pos); pos += 2; return v; }
    uint32_t U32() { auto v = r.U32(pos); pos += 4; return v; }
    int32_t I32() { auto v = r.I32(pos); pos += 4; return v; }
    float F32() { auto v = r.F32(pos); pos += 4; return v; }
    double F64() { auto v = r.F64(pos); pos += 8; return v; }
    bool Raw(void* out, size_t n) { r.Bytes(pos, out, n); pos += n; return r.ok(); }

    size_t position() const { return pos; }
    size_t remaining() const { return pos >= r.size() ? 0 : r.size() - pos; }
    bool ok() const { return r.ok(); }

private:
    BlockReader r;
    size_t pos = 0;
};
