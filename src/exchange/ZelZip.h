#pragma once
// Packed files: one whole file compressed as one zlib stream behind a 12-byte header.
// Backups of both databases and the export files with their companions travel in this
// form. Packing deflates the file in blocks on all cores into that one stream (see
// ParallelDeflate.h), unpacking inflates it in pieces, so any size is done in little
// memory, and the target is written through an atomic file: it is there whole, or the
// old one stays as it was.
#include "exchange/FormatError.h"
#include "platform/Files.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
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

// What the stream forms of CZelZip call their source and target in messages.
struct ZelZipNames {
    std::string source = "the source";
    std::string target = "the target";
};

class CZelZip : public CFormatError {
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
    // What zlib can make of that many packed bytes at most.
    static uint64_t RatioCap(uint64_t packedSize)
    {
        return packedSize > kNoCap / kLargestRatio ? kNoCap : packedSize * kLargestRatio;
    }
    // The largest file a packed file can hold: its header's length field has 32 bits.
    static constexpr uint64_t kLargestSource = UINT32_MAX;

    // Packing cuts the file into blocks of this size; a file of one block packs to what
    // zlib's compress makes of it.
    static constexpr size_t kBlockSize = 1024 * 1024;

    // Packs on `threads` threads; 0: one per core the process may run on.
    explicit CZelZip(unsigned threads = 0);
    virtual ~CZelZip() = default;

    // The cores the process may run on.
    static unsigned Cores();

    // Faults injected into the packing of blocks, for tests.
    class IFaults {
    public:
        virtual ~IFaults() = default;
        // 0, or the zlib code with which the block of that index fails; called on the
        // packing threads.
        virtual int BlockFault(uint64_t index) = 0;
    };
    static void SetFaults(IFaults* faults);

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
    using Names = ZelZipNames;
    // The same from the stream's position to its end (it must be able to seek, so that
    // its size is known) into a stream. 0 on success; the target is flushed.
    int Pack(std::istream& source, std::ostream& target, IProgress* progress = nullptr, PackLimit limit = kMustShrink,
        const Names& names = {});
    // Unpacks the packed file at `source` into a plain file at `target`. The result may
    // be at most twice the header's length and at most `cap` bytes; beyond either:
    // Z_BUF_ERROR, and a header whose length is beyond the cap is refused before anything
    // is written. 0 on success; on any other result the target is as it was.
    int Unpack(
        const std::string& source, const std::string& target, uint64_t cap = kNoCap, IProgress* progress = nullptr);
    int Unpack(
        const std::string& source, Files::AtomicFile& target, uint64_t cap = kNoCap, IProgress* progress = nullptr);
    // The same from stream to stream (the source must be able to seek); the target is
    // flushed, what it holds on a failure is the caller's to throw away.
    int Unpack(std::istream& source, std::ostream& target, uint64_t cap = kNoCap, IProgress* progress = nullptr,
        const Names& names = {});
    // A packed stream unpacked as its reader asks for it, a piece at a time, in little
    // memory: what Unpack writes to a target, handed out in its place, so that nothing of
    // it need be kept. Its failures are Unpack's, with its codes, kept in the CZelZip given.
    class Reader {
    public:
        // `source` from where it stands (it must be able to seek): at most `cap` bytes and
        // twice what its header says; `progress` follows the packed bytes read, and its
        // Cancel is heard as Unpack hears it (kCancelled).
        Reader(CZelZip& zip, std::istream& source, uint64_t cap = kNoCap, IProgress* progress = nullptr,
            const ZelZipNames& names = {});
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // 0 and the next piece of the unpacked bytes, valid until the next call (`size` 0:
        // the stream has ended, whole); else the code Unpack answers (the CZelZip's Error()
        // says why), and that again at every later call.
        int Next(const uint8_t*& data, size_t& size);
        // 0 once the header is read and checked, else why not (as Next).
        int Status() const;

    private:
        friend class CZelZip;
        struct State;
        struct CapOf;
        Reader(CZelZip& zip, std::istream& source, const CapOf& cap, IProgress* progress, const ZelZipNames& names);
        std::unique_ptr<State> state;
    };

    // Unpack with the cap SafeCap gives for the source's size and the target's folder.
    int UnpackSafely(const std::string& source, const std::string& target, IProgress* progress = nullptr);
    // The same from stream to stream, the cap that of the stream's size and of `folder`,
    // where the target lies.
    int UnpackSafely(std::istream& source, std::ostream& target, const std::string& folder,
        IProgress* progress = nullptr, const Names& names = {});

    // zlib's compress and uncompress, their results unchanged.
    int Compress(const Bytef* source, Bytef* target, uLong sourceLength, uLongf* targetLength);
    int Uncompress(const Bytef* source, Bytef* target, uLong sourceLength, uLongf* targetLength);

    // The cap for unpacking a packed file of `packedSize` bytes into `folder`: what zlib
    // can make of that many bytes at most, and no more than the folder's free space.
    static uint64_t SafeCap(uint64_t packedSize, const std::string& folder);

    // Error(): why the last Pack or Unpack failed; empty after a success.

private:
    class Source;
    int WriteFailed(std::ostream& target, const Names& names);
    // The source opened as a stream and the caller's open target wrapped in one, for `job`.
    using StreamJob = std::function<int(std::istream&, std::ostream&, const Names&)>;
    int OnFiles(const std::string& source, Files::AtomicFile& target, const StreamJob& job);
    // The most an unpacking may write, and what sets it (empty: the caller).
    struct Cap {
        uint64_t bytes;
        std::string strWhy;
    };
    int UnpackInto(const std::string& source, const std::string& target, const Cap& cap, IProgress* progress);
    // The source opened and its header read and checked against the cap; 0, or why not.
    int OpenPacked(Source& in, const std::string& source, ZelZipHeader& header, const Cap& cap);
    // What `in` unpacks to, written to the target.
    int Inflate(Reader& in, std::ostream& target, const Names& names);
    int CapExceeded(const std::string& source, uint64_t bytes, const Cap& cap);
    static Cap SafeCapFor(uint64_t packedSize, const std::string& folder);
    // The target opened, filled by `write` and put in place; 0, or the first failure.
    int IntoFile(const std::string& target, const std::function<int(Files::AtomicFile&)>& write);

    unsigned nThreads;
};
