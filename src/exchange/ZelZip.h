#pragma once
// Packed files: one whole file compressed as one zlib stream behind a 12-byte header.
// Backups of both databases and the export files with their companions travel in this
// form. Packing and unpacking stream the data in pieces, so any size is done in little
// memory, and the target is written through an atomic file: it is there whole, or the
// old one stays as it was.
#include "platform/Files.h"

#include <cstdint>
#include <functional>
#include <string>
#include <zlib.h>

class IProgress;

// The header of every packed file, little-endian.
struct ZelZipHeader {
    static constexpr size_t kSize = 12;
    static constexpr size_t kMagicSize = 7;
    static constexpr char kMagic[kMagicSize] = { 'z', 'e', 'l', 'z', 'i', 'p', '\0' };

    char magic[kMagicSize] = { 'z', 'e', 'l', 'z', 'i', 'p', '\0' };
    uint8_t padding = 0; // readers ignore it
    uint32_t length = 0; // bytes of the unpacked file

    void Write(uint8_t* out) const;
    // False when the bytes do not begin with the magic text.
    bool Read(const uint8_t* in);
};

class CZelZip {
public:
    // Besides 0 and zlib's own codes: a file that cannot be opened, read or written, or
    // is not a packed file.
    static constexpr int kFileError = 100;
    // The job's progress asked it to stop; nothing was written.
    static constexpr int kCancelled = 101;
    // No cap on the unpacked size beyond the header's own.
    static constexpr uint64_t kNoCap = UINT64_MAX;
    // zlib never expands data by more than this factor.
    static constexpr uint64_t kLargestRatio = 1032;

    CZelZip() = default;
    virtual ~CZelZip() = default;

    // What a packing may give: data no longer than the file (else Z_BUF_ERROR), or any
    // length, for files that must travel whatever their size (a few bytes never shrink);
    // every reader unpacks both alike.
    enum PackLimit { kMustShrink, kMayGrow };

    // Packs the file at `source` into a packed file at `target`. 0 on success; on any
    // other result the target is as it was.
    int Pack(const std::string& source, const std::string& target, IProgress* progress = nullptr);
    // The same into a target that the caller opened and puts in place (Commit) itself,
    // so that several files go in place only once all of them are complete.
    int Pack(const std::string& source, Files::AtomicFile& target, IProgress* progress = nullptr,
        PackLimit limit = kMustShrink);
    // Unpacks the packed file at `source` into a plain file at `target`. The result may
    // be at most twice the header's length and at most `cap` bytes; beyond either:
    // Z_BUF_ERROR. 0 on success; on any other result the target is as it was.
    int Unpack(
        const std::string& source, const std::string& target, uint64_t cap = kNoCap, IProgress* progress = nullptr);
    int Unpack(
        const std::string& source, Files::AtomicFile& target, uint64_t cap = kNoCap, IProgress* progress = nullptr);
    // Unpack with the cap SafeCap gives for the source's size and the target's folder.
    int UnpackSafely(const std::string& source, const std::string& target, IProgress* progress = nullptr);

    // zlib's compress and uncompress, their results unchanged.
    int Compress(const Bytef* source, Bytef* target, uLong sourceLength, uLongf* targetLength);
    int Uncompress(const Bytef* source, Bytef* target, uLong sourceLength, uLongf* targetLength);

    // The cap for unpacking a packed file of `packedSize` bytes into `folder`: what zlib
    // can make of that many bytes at most, and no more than the folder's free space.
    static uint64_t SafeCap(uint64_t packedSize, const std::string& folder);

    // Why the last Pack or Unpack failed; empty after a success.
    const std::string& Error() const { return strError; }

private:
    int Failed(int code, const std::string& why);
    // The target opened, filled by `write` and put in place; 0, or the first failure.
    int IntoFile(const std::string& target, const std::function<int(Files::AtomicFile&)>& write);

    std::string strError;
};
