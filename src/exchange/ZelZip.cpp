/*
 * Packs a stream into one zlib stream behind a small header that carries the unpacked length, and
 * unpacks it again under a byte cap. Packing cuts the input into blocks that CParallelDeflate
 * works on in several threads, then joins the results and their checksums in input order.
 * Unpacking goes through a Reader, which checks the header when it is made and then hands out one
 * piece per Next() call. The overloads that take paths open the files and pass on to the stream
 * versions. A file made by IntoFile is committed only after the job returned Z_OK. Failures are
 * raised as an error text with a code, which travels back up unchanged.
 */
#include "exchange/ZelZip.h"

#include "exchange/ParallelDeflate.h"
#include "platform/BinaryIO.h"
#include "platform/FileStreams.h"
#include "platform/Progress.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <sched.h>
#include <unistd.h>
#include <vector>

namespace {

// Size of a Reader's input buffer and of its output buffer, so Next() hands out at most 262144
// bytes at a time.
constexpr size_t kChunk = 256 * 1024;
// The zlib header compress writes: deflate with a 32 KiB window at the default level.
constexpr uint8_t kZlibHeader[2] = { 0x78, 0x9C };
// The Adler-32 of the unpacked data, which closes a zlib stream.
constexpr size_t kAdlerSize = 4;
// Progress is reported in per mille of the input.
constexpr int kProgressRange = 1000;

// Shared by every CZelZip of the process; null means no faults. It is loaded anew for each block
// asked about, and the object is not owned here.
std::atomic<CZelZip::IFaults*> g_faults { nullptr };

// Turns byte counts into steps of an IProgress, which may be null: the job then runs without
// reports and cannot be cancelled. A total of 0 is held as 1 so that At() never divides by zero.
class ProgressSteps {
public:
    ProgressSteps(IProgress* p, uint64_t total)
        : progress(p)
        , nTotal(total ? total : 1)
    {
        if (progress)
            progress->SetRange(kProgressRange);
    }
    // False when the job is to stop.
    bool At(uint64_t done)
    {
        if (!progress)
            return true;
        // Worked out in 64 bits, as the byte count times 1000 would overflow 32 bits for inputs of
        // a few megabytes. 300 of 1200 bytes give 250; a count beyond the total is held at 1000.
        const int pos = static_cast<int>(std::min<uint64_t>(done, nTotal) * kProgressRange / nTotal);
        // Set only when the per mille value moves, so many small pieces do not each cause an
        // update.
        if (pos != progress->GetPos())
            progress->SetPos(pos);
        // Asked on each call, even when the position has not moved.
        return !progress->Cancelled();
    }

private:
    IProgress* progress;
    uint64_t nTotal;
};

// The stream's own message comes first, as it tells the precise cause; zError knows only the
// general text of the code.
std::string ZlibText(int code, const z_stream& z)
{
    if (z.msg)
        return z.msg;
    const char* text = zError(code);
    return text ? text : "zlib error " + std::to_string(code);
}

} // namespace

// The data to pack or unpack: a stream of known size, read in pieces.
class CZelZip::Source {
public:
    // Measures by seeking to the end and back, so the stream is left where it was and may start
    // anywhere: 100 bytes with the position at 40 give a size of 60. If any of the seeks fails,
    // nSize keeps its marker and Opened() is false.
    explicit Source(std::istream& stream)
        : in(stream)
    {
        // The size is what lies between here and the end.
        const std::istream::pos_type here = in.tellg();
        if (in && here != std::istream::pos_type(-1) && in.seekg(0, std::ios_base::end)) {
            const std::istream::pos_type end = in.tellg();
            if (in.seekg(here) && end != std::istream::pos_type(-1))
                nSize = static_cast<uint64_t>(end - here);
        }
    }

    bool Opened() const { return nSize != UINT64_MAX; }
    uint64_t Size() const { return nSize; }
    // Fills up to `size` bytes; the count read, -1 on an error (Reason() says why).
    ssize_t Read(uint8_t* out, size_t size)
    {
        in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
        // Looked at before the count: a real fault must not pass for a short read.
        if (in.bad())
            return -1;
        const auto got = static_cast<ssize_t>(in.gcount());
        // A read that meets the end sets eofbit and failbit. They are cleared so that a short last
        // piece counts as a success and the next call returns 0; badbit would stay.
        if (!in)
            in.clear(in.rdstate() & ~(std::ios_base::eofbit | std::ios_base::failbit));
        return got;
    }
    std::string Reason() const
    {
        // A stream that merely cannot seek may have no fault of its own to report, hence the fixed
        // text.
        return Opened() || in.bad() ? Files::StreamFault(in) : "its size cannot be told (it cannot seek)";
    }

private:
    std::istream& in;
    // UINT64_MAX marks a size that could not be told.
    uint64_t nSize = UINT64_MAX;
};

// Carries a cap together with its reason into the Reader; the constructor that takes a plain byte
// count wraps it in one too, with no reason.
struct CZelZip::Reader::CapOf {
    Cap value;
};

// Fills bytes 0 to 11 of the buffer, which the caller must provide. The length is little-endian at
// offset 8: 1000 (0x3E8) becomes E8 03 00 00.
void ZelZipHeader::Write(uint8_t* out) const
{
    std::memcpy(out, magic, kMagicSize);
    out[7] = padding;
    for (int i = 0; i < 4; ++i)
        out[8 + i] = static_cast<uint8_t>(length >> (8 * i));
}

// Needs kSize readable bytes. The fields are filled even when the magic differs, so they count
// only if the result is true; the padding is not tested.
bool ZelZipHeader::Read(const uint8_t* in)
{
    std::memcpy(magic, in, kMagicSize);
    padding = in[7];
    length = BlockReader(in, kSize).U32(8);
    return std::memcmp(magic, kMagic, kMagicSize) == 0;
}

CZelZip::CZelZip(unsigned threads)
    : nThreads(threads ? threads : Cores())
{
}

// Counts the processors this process may run on, so one pinned to 2 of 16 gets 2. If the mask
// cannot be had, the hardware count stands in, and since that may be 0 for unknown, at least 1 is
// returned.
unsigned CZelZip::Cores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

// The caller keeps ownership: the object must live until it is replaced or set to null and no
// packing still uses it.
void CZelZip::SetFaults(IFaults* faults)
{
    g_faults.store(faults);
}

// Runs `write` on a newly opened atomic file. Any result but Z_OK returns before Commit(), with
// the error `write` itself has raised.
int CZelZip::IntoFile(const std::string& target, const std::function<int(Files::AtomicFile&)>& write)
{
    Files::AtomicFile out(target);
    std::string why;
    if (!out.Open(&why))
        return RaiseError(target + ": " + why, kFileError);
    const int result = write(out);
    if (result != Z_OK)
        return result;
    if (!out.Commit(&why))
        return RaiseError(target + ": " + why, kFileError);
    return Z_OK;
}

int CZelZip::WriteFailed(std::ostream& out, const Names& names)
{
    return RaiseError(names.target + ": " + Files::StreamFault(out), kFileError);
}

int CZelZip::Pack(const std::string& source, const std::string& target, IProgress* progress)
{
    ClearError();
    return IntoFile(target, [&](Files::AtomicFile& out) { return Pack(source, out, progress); });
}

// Opens the source and wraps the caller's already open target as a stream for the job. It does not
// commit: that stays with whoever opened the target.
int CZelZip::OnFiles(const std::string& source, Files::AtomicFile& target, const StreamJob& job)
{
    ClearError();
    Files::ReadStream in(source);
    if (!in.IsOpen())
        return RaiseError("Cannot open " + source + ": " + in.Reason(), kFileError);
    if (!target.IsOpen())
        return RaiseError("The target " + target.Path() + " is not open.", kFileError);
    Files::AtomicStream out(target);
    return job(in, out, { source, target.Path() });
}

int CZelZip::Pack(const std::string& source, Files::AtomicFile& target, IProgress* progress, PackLimit limit)
{
    return OnFiles(source, target, [&](std::istream& in, std::ostream& out, const Names& names) {
        return Pack(in, out, progress, limit, names);
    });
}

// Writes header, blocks and checksum in one forward pass, never seeking in the target. A failure
// or a cancel leaves what was written so far in the target, so the caller must discard it.
int CZelZip::Pack(std::istream& source, std::ostream& target, IProgress* progress, PackLimit limit, const Names& names)
{
    ClearError();
    Source in(source);
    if (!in.Opened())
        return RaiseError("Cannot read " + names.source + ": " + in.Reason(), kFileError);
    const uint64_t n = in.Size();
    if (n == 0)
        return RaiseError(names.source + " is empty.", kFileError);
    // Tested before the size is narrowed to the 32-bit length of the header.
    if (n > CZelZip::kLargestSource)
        return RaiseError(names.source + " is too large to be packed (" + std::to_string(n) + " bytes).", kFileError);

    uint8_t header[ZelZipHeader::kSize + sizeof kZlibHeader];
    ZelZipHeader h;
    h.length = static_cast<uint32_t>(n);
    h.Write(header);
    std::memcpy(header + ZelZipHeader::kSize, kZlibHeader, sizeof kZlibHeader);
    if (!target.write(reinterpret_cast<const char*>(header), sizeof header))
        return WriteFailed(target, names);

    // Rounded up, so one byte more than a full block makes two blocks. No more threads are asked
    // for than there are blocks, and an empty source was refused above, so there is at least one.
    const uint64_t blocks = (n + kBlockSize - 1) / kBlockSize;
    CParallelDeflate deflater(static_cast<unsigned>(std::min<uint64_t>(nThreads, blocks)), [](uint64_t index) {
        IFaults* faults = g_faults.load();
        return faults ? faults->BlockFault(index) : Z_OK;
    });
    ProgressSteps steps(progress, n);
    // `packed` counts the zlib stream alone: its two header bytes, the blocks and the checksum,
    // without the ZelZipHeader.
    uint64_t read = 0, done = 0, packed = sizeof kZlibHeader;
    uLong adler = adler32(0L, Z_NULL, 0);
    do {
        // Every thread busy, the next blocks read and waiting.
        while (read < n && deflater.HasRoom()) {
            std::vector<uint8_t>& block = deflater.Fill();
            // Full blocks but for the last, which takes the rest: two and a half blocks of input
            // become two full ones and a half.
            block.resize(static_cast<size_t>(std::min<uint64_t>(kBlockSize, n - read)));
            const ssize_t got = in.Read(block.data(), block.size());
            if (got < 0)
                return RaiseError("Cannot read " + names.source + ": " + in.Reason(), kFileError);
            // The header already promises n bytes, so a source that shrank meanwhile cannot be
            // packed as it is.
            if (static_cast<size_t>(got) < block.size())
                return RaiseError(names.source + " ended before its " + std::to_string(n) + " bytes.", kFileError);
            read += block.size();
            // True only for the block that reaches the end of the input.
            deflater.Submit(read == n);
        }
        // Blocks must be taken in input order, whichever thread finishes first, since both the
        // output and the combined checksum depend on it. The reference is used only up to
        // PopFront().
        const CParallelDeflate::Block& b = deflater.Front();
        if (b.rc != Z_OK)
            return RaiseError("Cannot pack " + names.source + ": " + b.Error(), b.rc);
        // The checksum is added with the last block, before it is written. For a source of 1000
        // bytes a stream of 1000 passes and one of 1001 is refused, as soon as the sum goes over.
        packed += b.packed.size() + (b.bLast ? kAdlerSize : 0);
        // The packed data may not be longer than the file itself.
        if (packed > n && limit == kMustShrink)
            return RaiseError(names.source + " does not become smaller when packed.", Z_BUF_ERROR);
        if (!target.write(reinterpret_cast<const char*>(b.packed.data()), static_cast<std::streamsize>(b.packed.size())))
            return WriteFailed(target, names);
        // Joins the checksum so far with that of this block without reading the data again. The
        // length it needs is that of the unpacked block, not of the packed one.
        adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.data.size()));
        done += b.data.size();
        deflater.PopFront();
        if (!steps.At(done))
            return RaiseError("Cancelled.", kCancelled);
    } while (read < n || !deflater.Empty());

    uint8_t trailer[kAdlerSize];
    // The zlib format wants the checksum with its highest byte first: 0x11E60398 goes out as 11 E6
    // 03 98.
    for (size_t i = 0; i < kAdlerSize; ++i)
        trailer[i] = static_cast<uint8_t>(adler >> (8 * (kAdlerSize - 1 - i)));
    // Flushed here so that an error held back by buffering is still reported as a failure of this
    // call.
    if (!target.write(reinterpret_cast<const char*>(trailer), sizeof trailer) || !target.flush())
        return WriteFailed(target, names);
    return Z_OK;
}

int CZelZip::Unpack(const std::string& source, const std::string& target, uint64_t cap, IProgress* progress)
{
    return UnpackInto(source, target, { cap, {} }, progress);
}

// The lower of two bounds: what so many packed bytes can unpack to, and the free space of the
// folder. The text of the bound that won goes along for the error message. A negative free space
// means it is unknown, and the ratio alone decides.
CZelZip::Cap CZelZip::SafeCapFor(uint64_t packed, const std::string& folder)
{
    const uint64_t most = RatioCap(packed);
    const int64_t free = Files::FreeSpace(folder);
    if (free >= 0 && static_cast<uint64_t>(free) < most)
        return { static_cast<uint64_t>(free),
            (folder.empty() ? std::string(".") : folder) + " has only " + std::to_string(free) + " bytes free" };
    return { most, "its " + std::to_string(packed) + " packed bytes cannot hold more than " + std::to_string(most) };
}

int CZelZip::UnpackSafely(const std::string& source, const std::string& target, IProgress* progress)
{
    const int64_t size = Files::Size(source);
    return UnpackInto(
        source, target, SafeCapFor(size < 0 ? 0 : static_cast<uint64_t>(size), Files::FolderOf(target)), progress);
}

int CZelZip::UnpackSafely(
    std::istream& source, std::ostream& target, const std::string& folder, IProgress* progress, const Names& names)
{
    ClearError();
    // Measuring puts the stream back where it was, so the Reader below starts at the same byte.
    const Source measured(source);
    Reader in(*this, source, Reader::CapOf { SafeCapFor(measured.Opened() ? measured.Size() : 0, folder) }, progress,
        names);
    return Inflate(in, target, names);
}

int CZelZip::UnpackInto(const std::string& source, const std::string& target, const Cap& cap, IProgress* progress)
{
    ClearError();
    Files::ReadStream file(source);
    if (!file.IsOpen())
        return RaiseError("Cannot open " + source + ": " + file.Reason(), kFileError);
    Reader in(*this, file, Reader::CapOf { cap }, progress, { source, target });
    // A header refused leaves the target untouched.
    if (const int rc = in.Status())
        return rc;
    return IntoFile(target, [&](Files::AtomicFile& out) {
        Files::AtomicStream stream(out);
        return Inflate(in, stream, { source, target });
    });
}

int CZelZip::Unpack(const std::string& source, Files::AtomicFile& target, uint64_t cap, IProgress* progress)
{
    return OnFiles(source, target, [&](std::istream& in, std::ostream& out, const Names& names) {
        return Unpack(in, out, cap, progress, names);
    });
}

int CZelZip::Unpack(std::istream& source, std::ostream& target, uint64_t cap, IProgress* progress, const Names& names)
{
    ClearError();
    Reader in(*this, source, cap, progress, names);
    return Inflate(in, target, names);
}

// `bytes` is the full size where it is known, else 0. With a cap of 200, a header of 500 reads
// "unpacks to 500 bytes", while 0 reads "more than 200 bytes".
int CZelZip::CapExceeded(const std::string& source, uint64_t bytes, const Cap& cap)
{
    return RaiseError(source + " unpacks to "
            + (bytes > cap.bytes ? std::to_string(bytes) : "more than " + std::to_string(cap.bytes)) + " bytes; "
            + (cap.strWhy.empty() ? "at most " + std::to_string(cap.bytes) + " bytes may be unpacked here" : cap.strWhy)
            + ".",
        Z_BUF_ERROR);
}

// On Z_OK the stream stands at the first byte of the zlib data and `h` is filled.
int CZelZip::OpenPacked(Source& in, const std::string& source, ZelZipHeader& h, const Cap& cap)
{
    if (!in.Opened())
        return RaiseError("Cannot read " + source + ": " + in.Reason(), kFileError);
    uint8_t header[ZelZipHeader::kSize];
    const ssize_t got = in.Read(header, sizeof header);
    if (got < 0)
        return RaiseError("Cannot read " + source + ": " + in.Reason(), kFileError);
    if (static_cast<size_t>(got) < sizeof header || !h.Read(header))
        return RaiseError(source + " is not a packed file.", kFileError);
    // Anything shorter than the header was refused just above, so equality is enough.
    if (in.Size() == ZelZipHeader::kSize)
        return RaiseError(source + " holds no packed data.", kFileError);
    // A file of the length its header gives would not fit: refused before anything is made.
    if (h.length > cap.bytes)
        return CapExceeded(source, h.length, cap);
    return Z_OK;
}

// Holds the CZelZip and the stream by reference: both must outlive the Reader. The names and the
// cap are copies.
struct CZelZip::Reader::State {
    State(CZelZip& owner, std::istream& source, const ZelZipNames& given, const Cap& most, IProgress* shown)
        : zip(owner)
        , in(source)
        , names(given)
        , cap(most)
        , progress(shown)
    {
    }
    ~State()
    {
        // Only a z_stream that inflateInit has set up may be ended.
        if (bInflating)
            inflateEnd(&z);
    }

    CZelZip& zip;
    Source in;
    ZelZipNames names;
    Cap cap;
    IProgress* progress;
    ZelZipHeader header;
    // Zeroed, as inflateInit reads the allocator and input fields: null allocators select zlib's
    // own.
    z_stream z {};
    bool bInflating = false;
    std::vector<uint8_t> inBuf, outBuf;
    std::optional<ProgressSteps> steps;
    uint64_t limit = 0;
    // `read` counts packed bytes after the header; `heard` is the value of `unpacked` when the
    // stop was last asked for within a piece.
    uint64_t read = 0, unpacked = 0, heard = 0;
    int status = Z_OK; // the failure, once there is one
    bool bEnded = false;
    bool bNeedInput = true;
    bool bInputUsed = false; // the progress is still to follow it
};

CZelZip::Reader::Reader(CZelZip& zip, std::istream& source, uint64_t cap, IProgress* progress, const ZelZipNames& names)
    : Reader(zip, source, CapOf { { cap, {} } }, progress, names)
{
}

// Failures are kept in the status instead of thrown, and Next() returns that status before it
// touches the buffers or `steps`, which are set up only at the end here.
CZelZip::Reader::Reader(
    CZelZip& zip, std::istream& source, const CapOf& cap, IProgress* progress, const ZelZipNames& names)
    : state(std::make_unique<State>(zip, source, names, cap.value, progress))
{
    State& s = *state;
    zip.ClearError();
    s.status = zip.OpenPacked(s.in, names.source, s.header, s.cap);
    if (s.status != Z_OK)
        return;
    // Allows twice the length in the header, but no more than the cap: a length of 1000 gives 2000
    // under a cap of 5000, and 1500 under a cap of 1500. Widened first, since a doubled length may
    // not fit 32 bits.
    s.limit = std::min<uint64_t>(2 * static_cast<uint64_t>(s.header.length), s.cap.bytes);
    const int rc = inflateInit(&s.z);
    if (rc != Z_OK) {
        s.status = zip.RaiseError(ZlibText(rc, s.z), rc);
        return;
    }
    s.bInflating = true;
    s.inBuf.resize(kChunk);
    s.outBuf.resize(kChunk);
    // Excludes the header, to match `read`, which starts after it.
    s.steps.emplace(progress, s.in.Size() - ZelZipHeader::kSize);
}

CZelZip::Reader::~Reader() = default;

int CZelZip::Reader::Status() const
{
    return state->status;
}

// Z_OK with a size of 0 means the end; otherwise `data` points into the Reader's own buffer and
// holds only until the next call. Pieces that unpack to nothing are passed over within the call,
// so a size of 0 cannot mean anything else.
int CZelZip::Reader::Next(const uint8_t*& data, size_t& size)
{
    State& s = *state;
    data = nullptr;
    size = 0;
    // A failure is final: each later call returns the same code.
    if (s.status != Z_OK)
        return s.status;
    CZelZip& zip = s.zip;
    const std::string& source = s.names.source;
    // Stores the code as the lasting status and returns it.
    const auto fail = [&s](int rc) { return s.status = rc; };
    constexpr uint64_t kHearEvery = 16 << 20;
    // The progress follows a piece of input once what it unpacked to has been taken.
    if (s.bInputUsed) {
        s.bInputUsed = false;
        if (!s.steps->At(s.read))
            return fail(zip.RaiseError("Cancelled.", kCancelled));
    }
    while (!s.bEnded) {
        if (s.bNeedInput) {
            const ssize_t n = s.in.Read(s.inBuf.data(), s.inBuf.size());
            if (n < 0)
                return fail(zip.RaiseError("Cannot read " + source + ": " + s.in.Reason(), kFileError));
            // Input ran out before zlib saw the end of its stream: the file is cut short.
            if (n == 0)
                return fail(zip.RaiseError(source + " ends within its packed data.", Z_DATA_ERROR));
            s.read += static_cast<uint64_t>(n);
            s.z.next_in = s.inBuf.data();
            s.z.avail_in = static_cast<uInt>(n);
            s.bNeedInput = false;
        }
        s.z.next_out = s.outBuf.data();
        s.z.avail_out = static_cast<uInt>(s.outBuf.size());
        int rc = inflate(&s.z, Z_NO_FLUSH);
        // Z_NEED_DICT is positive and no error to zlib, but no dictionary is ever supplied here,
        // so the data cannot be unpacked.
        if (rc == Z_NEED_DICT)
            rc = Z_DATA_ERROR;
        // Z_BUF_ERROR only says that no progress was possible, as when the last call used up the
        // input and filled the output exactly. The loop then goes on to read more.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return fail(zip.RaiseError(source + ": " + ZlibText(rc, s.z), rc));
        const size_t have = s.outBuf.size() - s.z.avail_out;
        s.unpacked += have;
        // Both bounds are tested before the piece is handed out, so the taker never gets more than
        // they allow. The cap comes first: where it is the lower one, `limit` equals it and this
        // message is given.
        if (s.unpacked > s.cap.bytes)
            return fail(zip.CapExceeded(source, 0, s.cap));
        if (s.unpacked > s.limit)
            return fail(zip.RaiseError(source + " unpacks to more than " + std::to_string(s.limit)
                    + " bytes (its header says " + std::to_string(s.header.length) + ").",
                Z_BUF_ERROR));
        // A piece of input may unpack to a thousand times its size: the stop is heard
        // within it as well.
        if (s.progress && s.unpacked - s.heard >= kHearEvery) {
            s.heard = s.unpacked;
            if (s.progress->Cancelled())
                return fail(zip.RaiseError("Cancelled.", kCancelled));
        }
        // Z_STREAM_END comes only after zlib has checked the Adler-32 of the data.
        s.bEnded = rc == Z_STREAM_END;
        // The piece of input is used up (or the stream has ended).
        if (s.z.avail_out != 0 || s.bEnded) {
            s.bNeedInput = true;
            s.bInputUsed = true;
        }
        // The progress for this input waits for the next call, when the caller has dealt with the
        // piece.
        if (have > 0) {
            data = s.outBuf.data();
            size = have;
            return Z_OK;
        }
        // Nothing was handed out, so there is nothing to wait for and the progress moves at once.
        if (s.bInputUsed) {
            s.bInputUsed = false;
            if (!s.steps->At(s.read))
                return fail(zip.RaiseError("Cancelled.", kCancelled));
        }
    }
    return Z_OK;
}

// Draws pieces from the Reader until an empty one. On a failure the pieces before it are already
// in the target, so the caller must not keep it.
int CZelZip::Inflate(Reader& in, std::ostream& target, const Names& names)
{
    if (const int rc = in.Status())
        return rc;
    const uint8_t* data = nullptr;
    size_t size = 0;
    for (;;) {
        if (const int rc = in.Next(data, size))
            return rc;
        if (size == 0)
            break;
        if (!target.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)))
            return WriteFailed(target, names);
    }
    return target.flush() ? Z_OK : WriteFailed(target, names);
}

// Plain zlib data without the ZelZipHeader, with the arguments in another order than zlib's.
// `targetLength` must hold the room in `target` on entry and gets the bytes written.
int CZelZip::Compress(const Bytef* source, Bytef* target, uLong sourceLength, uLongf* targetLength)
{
    return compress(target, targetLength, source, sourceLength);
}

// `targetLength` works as in Compress(); the unpacked size must be known beforehand, as too little
// room fails with Z_BUF_ERROR.
int CZelZip::Uncompress(const Bytef* source, Bytef* target, uLong sourceLength, uLongf* targetLength)
{
    return uncompress(target, targetLength, source, sourceLength);
}

// The same bound as SafeCapFor() without its reason; a change to one belongs in the other.
uint64_t CZelZip::SafeCap(uint64_t packedSize, const std::string& folder)
{
    const uint64_t ratio = RatioCap(packedSize);
    const int64_t free = Files::FreeSpace(folder);
    return free < 0 ? ratio : std::min<uint64_t>(ratio, static_cast<uint64_t>(free));
}
