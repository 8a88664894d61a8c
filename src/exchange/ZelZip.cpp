#include "exchange/ZelZip.h"

#include "platform/BinaryIO.h"
#include "platform/Progress.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kChunk = 256 * 1024;
// The unpacked length field holds 32 bits.
constexpr uint64_t kLargestSource = UINT32_MAX;
// Progress is reported in per mille of the input.
constexpr int kProgressRange = 1000;

// A file opened for reading, closed with the object.
class Source {
public:
    explicit Source(const std::string& path)
        : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st;
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            nSize = static_cast<uint64_t>(st.st_size);
        else if (fd >= 0)
            errno = EISDIR;
    }
    ~Source()
    {
        if (fd >= 0)
            close(fd);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    bool Opened() const { return fd >= 0 && nSize != UINT64_MAX; }
    uint64_t Size() const { return nSize; }
    // Fills up to `size` bytes; the count read, -1 on an error.
    ssize_t Read(uint8_t* out, size_t size)
    {
        size_t got = 0;
        while (got < size) {
            const ssize_t n = read(fd, out + got, size - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(got);
    }

private:
    int fd;
    uint64_t nSize = UINT64_MAX;
};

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
        const int pos = static_cast<int>(std::min<uint64_t>(done, nTotal) * kProgressRange / nTotal);
        if (pos != progress->GetPos())
            progress->SetPos(pos);
        return !progress->Cancelled();
    }

private:
    IProgress* progress;
    uint64_t nTotal;
};

std::string ZlibText(int code, const z_stream& z)
{
    if (z.msg)
        return z.msg;
    const char* text = zError(code);
    return text ? text : "zlib error " + std::to_string(code);
}

} // namespace

void ZelZipHeader::Write(uint8_t* out) const
{
    std::memcpy(out, magic, kMagicSize);
    out[7] = padding;
    for (int i = 0; i < 4; ++i)
        out[8 + i] = static_cast<uint8_t>(length >> (8 * i));
}

bool ZelZipHeader::Read(const uint8_t* in)
{
    std::memcpy(magic, in, kMagicSize);
    padding = in[7];
    length = BlockReader(in, kSize).U32(8);
    return std::memcmp(magic, kMagic, kMagicSize) == 0;
}

int CZelZip::Failed(int code, const std::string& why)
{
    strError = why;
    return code;
}

int CZelZip::IntoFile(const std::string& target, const std::function<int(Files::AtomicFile&)>& write)
{
    Files::AtomicFile out(target);
    std::string why;
    if (!out.Open(&why))
        return Failed(kFileError, "Cannot create " + target + ": " + why);
    const int result = write(out);
    if (result != Z_OK)
        return result;
    if (!out.Commit(&why))
        return Failed(kFileError, "Cannot write " + target + ": " + why);
    return Z_OK;
}

int CZelZip::Pack(const std::string& source, const std::string& target, IProgress* progress)
{
    return IntoFile(target, [&](Files::AtomicFile& out) { return Pack(source, out, progress); });
}

int CZelZip::Pack(const std::string& source, Files::AtomicFile& target, IProgress* progress, PackLimit limit)
{
    strError.clear();
    Source in(source);
    if (!in.Opened())
        return Failed(kFileError, "Cannot open " + source + ": " + std::strerror(errno));
    const uint64_t n = in.Size();
    if (n == 0)
        return Failed(kFileError, source + " is empty.");
    if (n > kLargestSource)
        return Failed(kFileError, source + " is too large to be packed (" + std::to_string(n) + " bytes).");
    if (!target.IsOpen())
        return Failed(kFileError, "The target " + target.Path() + " is not open.");

    uint8_t header[ZelZipHeader::kSize];
    ZelZipHeader h;
    h.length = static_cast<uint32_t>(n);
    h.Write(header);
    std::string why;
    if (!target.Write(header, sizeof header, &why))
        return Failed(kFileError, "Cannot write " + target.Path() + ": " + why);

    z_stream z {};
    int rc = deflateInit(&z, Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        return Failed(rc, ZlibText(rc, z));
    std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, deflateEnd);
    std::vector<uint8_t> inBuf(kChunk), outBuf(kChunk);
    ProgressSteps steps(progress, n);
    uint64_t read = 0, packed = 0;
    int flush = Z_NO_FLUSH;
    do {
        const ssize_t got = in.Read(inBuf.data(), static_cast<size_t>(std::min<uint64_t>(kChunk, n - read)));
        if (got < 0)
            return Failed(kFileError, "Cannot read " + source + ": " + std::strerror(errno));
        read += static_cast<uint64_t>(got);
        if (got == 0 && read < n)
            return Failed(kFileError, source + " ended before its " + std::to_string(n) + " bytes.");
        flush = read == n ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = inBuf.data();
        z.avail_in = static_cast<uInt>(got);
        do {
            z.next_out = outBuf.data();
            z.avail_out = static_cast<uInt>(outBuf.size());
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR)
                return Failed(rc, ZlibText(rc, z));
            const size_t have = outBuf.size() - z.avail_out;
            packed += have;
            // The packed data may not be longer than the file itself.
            if (packed > n && limit == kMustShrink)
                return Failed(Z_BUF_ERROR, source + " does not become smaller when packed.");
            if (have && !target.Write(outBuf.data(), have, &why))
                return Failed(kFileError, "Cannot write " + target.Path() + ": " + why);
        } while (z.avail_out == 0);
        if (!steps.At(read))
            return Failed(kCancelled, "Cancelled.");
    } while (flush != Z_FINISH);
    return rc == Z_STREAM_END ? Z_OK : Failed(Z_BUF_ERROR, ZlibText(Z_BUF_ERROR, z));
}

int CZelZip::Unpack(const std::string& source, const std::string& target, uint64_t cap, IProgress* progress)
{
    return IntoFile(target, [&](Files::AtomicFile& out) { return Unpack(source, out, cap, progress); });
}

int CZelZip::UnpackSafely(const std::string& source, const std::string& target, IProgress* progress)
{
    const int64_t packed = Files::Size(source);
    return Unpack(
        source, target, SafeCap(packed < 0 ? 0 : static_cast<uint64_t>(packed), Files::FolderOf(target)), progress);
}

int CZelZip::Unpack(const std::string& source, Files::AtomicFile& target, uint64_t cap, IProgress* progress)
{
    strError.clear();
    Source in(source);
    if (!in.Opened())
        return Failed(kFileError, "Cannot open " + source + ": " + std::strerror(errno));
    uint8_t header[ZelZipHeader::kSize];
    ZelZipHeader h;
    const ssize_t got = in.Read(header, sizeof header);
    if (got < 0)
        return Failed(kFileError, "Cannot read " + source + ": " + std::strerror(errno));
    if (static_cast<size_t>(got) < sizeof header || !h.Read(header))
        return Failed(kFileError, source + " is not a packed file.");
    if (in.Size() == ZelZipHeader::kSize)
        return Failed(kFileError, source + " holds no packed data.");
    if (!target.IsOpen())
        return Failed(kFileError, "The target " + target.Path() + " is not open.");

    const uint64_t limit = std::min<uint64_t>(2 * static_cast<uint64_t>(h.length), cap);
    z_stream z {};
    int rc = inflateInit(&z);
    if (rc != Z_OK)
        return Failed(rc, ZlibText(rc, z));
    std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, inflateEnd);
    std::vector<uint8_t> inBuf(kChunk), outBuf(kChunk);
    const uint64_t packedSize = in.Size() - ZelZipHeader::kSize;
    ProgressSteps steps(progress, packedSize);
    uint64_t read = 0, unpacked = 0;
    std::string why;
    rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const ssize_t n = in.Read(inBuf.data(), inBuf.size());
        if (n < 0)
            return Failed(kFileError, "Cannot read " + source + ": " + std::strerror(errno));
        if (n == 0)
            return Failed(Z_DATA_ERROR, source + " ends within its packed data.");
        read += static_cast<uint64_t>(n);
        z.next_in = inBuf.data();
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = outBuf.data();
            z.avail_out = static_cast<uInt>(outBuf.size());
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_NEED_DICT)
                rc = Z_DATA_ERROR;
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return Failed(rc, source + ": " + ZlibText(rc, z));
            const size_t have = outBuf.size() - z.avail_out;
            unpacked += have;
            if (unpacked > limit)
                return Failed(Z_BUF_ERROR,
                    source + " unpacks to more than " + std::to_string(limit) + " bytes (its header says "
                        + std::to_string(h.length) + ").");
            if (have && !target.Write(outBuf.data(), have, &why))
                return Failed(kFileError, "Cannot write " + target.Path() + ": " + why);
        } while (z.avail_out == 0 && rc != Z_STREAM_END);
        if (!steps.At(read))
            return Failed(kCancelled, "Cancelled.");
    }
    return Z_OK;
}

int CZelZip::Compress(const Bytef* source, Bytef* target, uLong sourceLength, uLongf* targetLength)
{
    return compress(target, targetLength, source, sourceLength);
}

int CZelZip::Uncompress(const Bytef* source, Bytef* target, uLong sourceLength, uLongf* targetLength)
{
    return uncompress(target, targetLength, source, sourceLength);
}

uint64_t CZelZip::SafeCap(uint64_t packedSize, const std::string& folder)
{
    const uint64_t ratio = packedSize > UINT64_MAX / kLargestRatio ? UINT64_MAX : packedSize * kLargestRatio;
    const int64_t free = Files::FreeSpace(folder);
    return free < 0 ? ratio : std::min<uint64_t>(ratio, static_cast<uint64_t>(free));
}
