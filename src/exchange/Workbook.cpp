#include "exchange/Workbook.h"

#include "platform/FileModes.h"
#include "platform/WorkNames.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <ostream>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <xlsxwriter.h>
#include <zlib.h>

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A workbook is saved for others: a new one gets what the umask gives, one in place of a
// regular file that file's permissions, never more (FileModes::Replacing).
mode_t ModeFor(const std::string& path)
{
    const mode_t fresh = FileModes::Shared();
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return FileModes::Replacing(st.st_mode, fresh);
    return fresh;
}

bool SyncFile(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    const int err = errno;
    close(fd);
    errno = err;
    return synced;
}

// Where the writer keeps its temporaries: the working folder, as the kernel names it.
std::string TemporariesFolder(const std::string& workbook)
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::current_path(ec);
    if (ec)
        folder = std::filesystem::weakly_canonical(std::filesystem::absolute(FolderOf(workbook), ec), ec);
    return folder.string();
}

// The pages of a block of memory that hold only zeros go back to the system; they read as
// zeros again when they are next looked at.
void ReleaseZeroPages(const void* block, size_t size)
{
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t end = (start + size) & ~(page - 1);
    uintptr_t run = 0;
    for (uintptr_t at = (start + page - 1) & ~(page - 1); at + page <= end; at += page) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(at);
        const bool zero = bytes[0] == 0 && std::memcmp(bytes, bytes + 1, page - 1) == 0;
        if (zero && !run)
            run = at;
        if (run && (!zero || at + page == end)) {
            const uintptr_t stop = zero ? at + page : at;
            madvise(reinterpret_cast<void*>(run), stop - run, MADV_DONTNEED);
            run = 0;
        }
    }
}

// A failed write of the system's that the message may name; others say nothing here.
std::string WriteErrno(int err)
{
    switch (err) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
    case EIO:
    case EMFILE:
    case ENFILE:
    case EACCES:
    case EROFS:
        return std::string(" (") + std::strerror(err) + ")";
    default:
        return {};
    }
}

// ---- The check of the written file: every part whole.

uint32_t U32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool ReadAt(int fd, std::vector<unsigned char>& out, size_t size, off_t at)
{
    out.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, out.data() + done, size - done, at + static_cast<off_t>(done));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads an XML part as it is inflated: its elements must nest and close, and the cells of a
// worksheet ("c") are counted. A part of which a piece went missing (a write that failed
// while the disk was full, the rest written once room was made) fails here.
class CXmlScan {
public:
    void Feed(const unsigned char* bytes, size_t n)
    {
        for (size_t i = 0; i < n && !bBroken; ++i)
            Take(static_cast<char>(bytes[i]));
    }
    // The part was well formed to its end.
    bool Whole() const { return !bBroken && bRoot && stack.empty() && state == Text; }
    uint64_t Cells() const { return nCells; }

private:
    enum State { Text, Open, Name, Attributes, Quoted, Special };

    static bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void Take(char c)
    {
        // No control character stands in an XML part (the bytes of a hole read as zeros).
        if (static_cast<unsigned char>(c) < 0x20 && !Space(c)) {
            bBroken = true;
            return;
        }
        switch (state) {
        case Text:
            if (c == '<') {
                state = Open;
                name.clear();
                bClosing = false;
            } else if (stack.empty() && !Space(c)) {
                bBroken = true; // text outside the root
            }
            break;
        case Open:
            if (c == '/' && name.empty() && !bClosing) {
                bClosing = true;
            } else if ((c == '?' || c == '!') && name.empty() && !bClosing) {
                state = Special;
            } else {
                state = Name;
                Take(c);
            }
            break;
        case Name:
            if (c == '>' || c == '/' || Space(c)) {
                if (name.empty()) {
                    bBroken = true;
                    return;
                }
                state = Attributes;
                Take(c);
            } else if (c == '<' || c == '"') {
                bBroken = true;
            } else {
                name += c;
            }
            break;
        case Attributes:
            if (c == '"') {
                state = Quoted;
            } else if (c == '<') {
                bBroken = true;
            } else if (c == '/') {
                bEmpty = true;
            } else if (c == '>') {
                End();
            } else if (!Space(c)) {
                bEmpty = false;
            }
            break;
        case Quoted:
            if (c == '"')
                state = Attributes;
            else if (c == '<')
                bBroken = true;
            break;
        case Special:
            if (c == '>')
                state = Text;
            break;
        }
    }

    // The tag in hand is complete.
    void End()
    {
        state = Text;
        if (bClosing) {
            if (stack.empty() || stack.back() != name || bEmpty)
                bBroken = true;
            else
                stack.pop_back();
        } else {
            if (stack.empty() && bRoot)
                bBroken = true; // a second root
            bRoot = true;
            if (name == "c")
                ++nCells;
            if (!bEmpty)
                stack.push_back(name);
        }
        bEmpty = false;
    }

    State state = Text;
    std::string name;
    std::vector<std::string> stack;
    bool bClosing = false;
    bool bEmpty = false;
    bool bRoot = false;
    bool bBroken = false;
    uint64_t nCells = 0;
};

constexpr const char* kSheetPart = "xl/worksheets/sheet";

// The n of "xl/worksheets/sheet<n>.xml"; 0 for any other name.
size_t SheetNumber(const std::string& name)
{
    if (name.rfind(kSheetPart, 0) != 0)
        return 0;
    char* end = nullptr;
    const size_t n = std::strtoul(name.c_str() + std::strlen(kSheetPart), &end, 10);
    return std::strcmp(end, ".xml") == 0 ? n : 0;
}

// One member of the zip: inflated in pieces, its size and CRC compared with the
// directory's, an XML part read through, and a worksheet's cells counted. Empty when
// whole, else what is wrong.
std::string CheckMember(int fd, const std::string& name, int method, off_t data, uint64_t packed, uint64_t size,
    uint32_t crc, const std::vector<uint64_t>& sheetCells)
{
    constexpr size_t kPiece = 1 << 16;
    z_stream z {};
    if (method == Z_DEFLATED && inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return name + ": cannot be read back";
    const bool xml = name.size() > 5
        && (name.compare(name.size() - 4, 4, ".xml") == 0 || name.compare(name.size() - 5, 5, ".rels") == 0);
    CXmlScan scan;
    std::vector<unsigned char> in;
    std::vector<unsigned char> out(kPiece);
    uint64_t produced = 0, consumed = 0;
    uLong sum = crc32(0L, Z_NULL, 0);
    bool ended = method != Z_DEFLATED;
    auto take = [&](const unsigned char* bytes, size_t n) {
        sum = crc32(sum, bytes, static_cast<uInt>(n));
        produced += n;
        if (xml)
            scan.Feed(bytes, n);
    };
    std::string fault;
    while (consumed < packed && fault.empty()) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, packed - consumed));
        if (!ReadAt(fd, in, n, data + static_cast<off_t>(consumed))) {
            fault = name + ": cannot be read back";
            break;
        }
        consumed += n;
        if (method != Z_DEFLATED) {
            take(in.data(), n);
            continue;
        }
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(n);
        while (z.avail_in > 0 && !ended) {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            const int r = inflate(&z, Z_NO_FLUSH);
            take(out.data(), out.size() - z.avail_out);
            if (r == Z_STREAM_END)
                ended = true;
            else if (r != Z_OK) {
                fault = name + ": its data are damaged";
                break;
            }
        }
    }
    if (method == Z_DEFLATED)
        inflateEnd(&z);
    if (!fault.empty())
        return fault;
    if (!ended || produced != size || sum != crc)
        return name + ": its data are damaged";
    if (xml && !scan.Whole())
        return name + " is not whole";
    // The n-th worksheet, with every cell written to it.
    if (const size_t n = SheetNumber(name); n >= 1 && n <= sheetCells.size() && scan.Cells() != sheetCells[n - 1])
        return name + " lacks cells";
    return {};
}

// One member of a zip, as its central directory gives it.
struct ZipEntry {
    std::string name;
    uint16_t madeBy = 0;
    uint16_t needed = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t crc = 0;
    uint32_t packed = 0;
    uint32_t size = 0;
    uint16_t internal = 0;
    uint32_t external = 0;
    uint32_t local = 0; // where its local header starts
    off_t data = 0;     // where its packed data start
};

// The members of the zip open at `fd`, each with its data found and within the file;
// empty when it is whole, else what is wrong.
std::string ReadDirectory(int fd, std::vector<ZipEntry>& entries)
{
    entries.clear();
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 22)
        return "is not a workbook";
    // The end of the central directory, within the last 64 KiB and its own 22 bytes.
    const size_t tailSize = static_cast<size_t>(std::min<off_t>(st.st_size, 65535 + 22));
    std::vector<unsigned char> tail;
    if (!ReadAt(fd, tail, tailSize, st.st_size - static_cast<off_t>(tailSize)))
        return "cannot be read back";
    size_t eocd = std::string::npos;
    for (size_t i = tailSize - 22 + 1; i-- > 0;)
        if (U32(&tail[i]) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd == std::string::npos)
        return "is not a whole workbook: its directory is missing";
    const unsigned count = U16(&tail[eocd + 10]);
    const uint32_t dirSize = U32(&tail[eocd + 12]);
    const uint32_t dirAt = U32(&tail[eocd + 16]);
    std::vector<unsigned char> dir;
    if (static_cast<off_t>(dirAt) + dirSize > st.st_size || !ReadAt(fd, dir, dirSize, dirAt))
        return "is not a whole workbook: its directory is damaged";
    size_t at = 0;
    for (unsigned e = 0; e < count; ++e) {
        if (at + 46 > dir.size() || U32(&dir[at]) != 0x02014b50)
            return "is not a whole workbook: its directory is damaged";
        ZipEntry z;
        z.madeBy = U16(&dir[at + 4]);
        z.needed = U16(&dir[at + 6]);
        z.flags = U16(&dir[at + 8]);
        z.method = U16(&dir[at + 10]);
        z.time = U16(&dir[at + 12]);
        z.date = U16(&dir[at + 14]);
        z.crc = U32(&dir[at + 16]);
        z.packed = U32(&dir[at + 20]);
        z.size = U32(&dir[at + 24]);
        const size_t nameLen = U16(&dir[at + 28]);
        const size_t skip = nameLen + U16(&dir[at + 30]) + U16(&dir[at + 32]);
        z.internal = U16(&dir[at + 36]);
        z.external = U32(&dir[at + 38]);
        z.local = U32(&dir[at + 42]);
        if (at + 46 + skip > dir.size())
            return "is not a whole workbook: its directory is damaged";
        z.name.assign(reinterpret_cast<const char*>(&dir[at + 46]), nameLen);
        at += 46 + skip;
        std::vector<unsigned char> header;
        if ((z.method != 0 && z.method != Z_DEFLATED) || !ReadAt(fd, header, 30, z.local)
            || U32(header.data()) != 0x04034b50)
            return z.name + ": its data are damaged";
        z.data = static_cast<off_t>(z.local) + 30 + U16(&header[26]) + U16(&header[28]);
        if (z.data + static_cast<off_t>(z.packed) > st.st_size)
            return z.name + ": its data are cut short";
        entries.push_back(std::move(z));
    }
    return {};
}

// Empty when every member of the zip at `path` is whole, and the worksheets hold the cells
// written to them, else the first that is not.
std::string CheckZip(const std::string& path, const std::vector<uint64_t>& sheetCells)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string("cannot be read back: ") + std::strerror(errno);
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer { fd };
    std::vector<ZipEntry> entries;
    if (std::string fault = ReadDirectory(fd, entries); !fault.empty())
        return fault;
    size_t sheetsFound = 0;
    for (const ZipEntry& e : entries) {
        const std::string fault = CheckMember(fd, e.name, e.method, e.data, e.packed, e.size, e.crc, sheetCells);
        if (!fault.empty())
            return fault;
        if (SheetNumber(e.name) != 0)
            ++sheetsFound;
    }
    if (sheetsFound != sheetCells.size())
        return "a worksheet is missing";
    return {};
}

// Little-endian fields into a buffer.
void Put16(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// What a member's local header and its directory entry share: from the version needed
// to the sizes.
void PutShared(std::vector<unsigned char>& out, const ZipEntry& e, uint16_t flags)
{
    Put16(out, e.needed);
    Put16(out, flags);
    Put16(out, e.method);
    Put16(out, e.time);
    Put16(out, e.date);
    Put32(out, e.crc);
    Put32(out, e.packed);
    Put32(out, e.size);
}

// Writes to a descriptor from its start, in large pieces; the first failure is kept.
class CZipOut {
public:
    explicit CZipOut(int descriptor)
        : fd(descriptor)
    {
    }
    bool Put(const void* data, size_t n)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        buffer.insert(buffer.end(), bytes, bytes + n);
        offset += n;
        return buffer.size() < kPiece || Flush();
    }
    bool Put(const std::vector<unsigned char>& data) { return Put(data.data(), data.size()); }
    // `n` bytes of `from` at `at`.
    bool Copy(int from, off_t at, uint64_t n)
    {
        std::vector<unsigned char> piece;
        while (n > 0 && err == 0) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(n, kPiece));
            if (!ReadAt(from, piece, take, at)) {
                err = errno ? errno : EIO;
                return false;
            }
            if (!Put(piece))
                return false;
            at += static_cast<off_t>(take);
            n -= take;
        }
        return err == 0;
    }
    bool Flush()
    {
        size_t done = 0;
        while (done < buffer.size() && err == 0) {
            const ssize_t w = write(fd, buffer.data() + done, buffer.size() - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                err = w < 0 ? errno : EIO;
            else
                done += static_cast<size_t>(w);
        }
        buffer.clear();
        return err == 0;
    }
    uint64_t Offset() const { return offset; }
    int Errno() const { return err; }

private:
    static constexpr size_t kPiece = 1 << 20;
    int fd;
    std::vector<unsigned char> buffer;
    uint64_t offset = 0;
    int err = 0;
};

// The cores the process may run on.
unsigned Cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The weight of sheet `i`: 1 where none is given.
uint64_t WeightOf(const std::vector<uint64_t>& weights, size_t i)
{
    return i < weights.size() ? weights[i] : 1;
}

// The sheets from 0 on, cut into at most `pieces` runs of about the same weight.
std::vector<std::pair<size_t, size_t>> Runs(const std::vector<uint64_t>& weights, size_t count, size_t pieces)
{
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += WeightOf(weights, i);
    const uint64_t share = std::max<uint64_t>(1, (total + pieces - 1) / pieces);
    std::vector<std::pair<size_t, size_t>> runs;
    uint64_t filled = 0;
    size_t first = 0;
    for (size_t i = 0; i < count; ++i) {
        filled += WeightOf(weights, i);
        if (filled >= share || i + 1 == count) {
            runs.push_back({ first, i + 1 });
            first = i + 1;
            filled = 0;
        }
    }
    return runs;
}

// What a worker threw, as the end of the message of the write's failure.
std::string Thrown(const std::exception_ptr& thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        return " (out of memory)";
    } catch (const std::exception& e) {
        return std::string(": ") + e.what();
    } catch (...) {
        return " (an unexpected fault)";
    }
}

} // namespace

// A removed temporary of the working folder under the program's own name, handed to the
// writer as the stream of a worksheet's rows. The writer closes it once it has copied the
// rows into the workbook, but not that of a worksheet without rows, nor those it did not
// reach when it failed: the workbook closes those itself, knowing which they are. No other
// descriptor is looked at. Once `stop` is set its rows read as a failed read, so that the
// writer's close of the workbook copies no more of them and ends soon.
class CWorkbook::RowsFile {
public:
    // Nullptr when no file can be made in `folder` (errno says why).
    static std::unique_ptr<RowsFile> Make(const std::string& folder, const std::atomic<bool>* stop)
    {
        std::string name = WorkNames::InFolder(folder, "rows");
        const int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        unlink(name.c_str());
        std::unique_ptr<RowsFile> file(new RowsFile(fd, stop));
        file->stream = fopencookie(file.get(), "w+", { &Read, &Write, &Seek, &Closed });
        if (!file->stream) {
            const int err = errno;
            close(fd);
            file->fd = -1;
            errno = err;
            return nullptr;
        }
        return file;
    }
    ~RowsFile()
    {
        if (stream)
            std::fclose(stream);
    }
    RowsFile(const RowsFile&) = delete;
    RowsFile& operator=(const RowsFile&) = delete;

    // Nullptr once closed.
    FILE* Stream() const { return stream; }

private:
    RowsFile(int descriptor, const std::atomic<bool>* stop)
        : fd(descriptor)
        , pStop(stop)
    {
    }
    static ssize_t Read(void* self, char* to, size_t n)
    {
        auto* file = static_cast<RowsFile*>(self);
        if (file->pStop && file->pStop->load()) {
            errno = ECANCELED;
            return -1;
        }
        for (;;) {
            const ssize_t got = read(file->fd, to, n);
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }
    static ssize_t Write(void* self, const char* from, size_t n)
    {
        // What was written; short when a write failed (its errno kept), which marks the
        // stream as failed.
        size_t done = 0;
        while (done < n) {
            const ssize_t put = write(static_cast<RowsFile*>(self)->fd, from + done, n - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                break;
            done += static_cast<size_t>(put);
        }
        return static_cast<ssize_t>(done);
    }
    static int Seek(void* self, off64_t* at, int whence)
    {
        const off64_t to = lseek64(static_cast<RowsFile*>(self)->fd, *at, whence);
        if (to < 0)
            return -1;
        *at = to;
        return 0;
    }
    // The stream has been closed, by the writer or here.
    static int Closed(void* self)
    {
        auto* file = static_cast<RowsFile*>(self);
        file->stream = nullptr;
        const int rc = file->fd >= 0 ? close(file->fd) : 0;
        file->fd = -1;
        return rc;
    }

    int fd;
    const std::atomic<bool>* pStop;
    FILE* stream = nullptr;
};

CWorkbook::CWorkbook() = default;

CWorkbook::~CWorkbook()
{
    Discard();
}

void CWorkbook::Discard()
{
    parts.clear();
    sheetsAt.clear();
    index.reset();
    if (book) {
        // The writer frees a worksheet without closing the temporary of its rows.
        lxw_worksheet* each = nullptr;
        LXW_FOREACH_WORKSHEET(each, book)
        {
            if (each->optimize_tmpfile)
                std::fclose(each->optimize_tmpfile);
            each->optimize_tmpfile = nullptr;
            each->file = nullptr;
        }
        lxw_workbook_free(book);
    }
    book = nullptr;
    sheet = nullptr;
    sheets.clear();
    formats.clear();
    if (!strTemp.empty() && !bPart)
        unlink(strTemp.c_str());
    strTemp.clear();
    HoldTemp(-1);
}

void CWorkbook::HoldTemp(int fd)
{
    if (fdTemp >= 0)
        close(fdTemp);
    fdTemp = fd;
}

bool CWorkbook::Check(int result, const char* what)
{
    if (result == LXW_NO_ERROR)
        return true;
    return RaiseError(strPath + ": " + what + ": " + lxw_strerror(static_cast<lxw_error>(result)));
}

size_t CWorkbook::TextChars(const std::string& text)
{
    return lxw_utf8_strlen(text.c_str());
}

bool CWorkbook::NumberOfText(const char* text, double& value, int& decimals)
{
    if (!text)
        return false;
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    const char* whole = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    const size_t wholeDigits = static_cast<size_t>(p - whole);
    // "0", or digits without a leading zero.
    if (wholeDigits == 0 || (wholeDigits > 1 && *whole == '0'))
        return false;
    int places = 0;
    const char* fraction = nullptr;
    if (*p == '.') {
        fraction = ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        places = static_cast<int>(p - fraction);
        if (places == 0)
            return false;
    }
    if (*p != '\0' || places > kMaxDecimals)
        return false;
    // The digits from the first that is not 0 to the last that is not: what the value
    // must hold exactly; the zeros around them the cell's form shows.
    std::string digits(whole, wholeDigits);
    if (fraction)
        digits.append(fraction, static_cast<size_t>(places));
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        // No minus before a zero: the cell would not show it.
        if (negative)
            return false;
    } else if (digits.find_last_not_of('0') - first + 1 > 15) {
        return false;
    }
    char* end = nullptr;
    value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value))
        return false;
    decimals = places > 0 ? places : (wholeDigits <= 11 ? kGeneral : 0);
    return true;
}

bool CWorkbook::StartBook(const char* file, bool streamed)
{
    lxw_workbook_options options {};
    options.constant_memory = streamed ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = strTempFolder.data();
    book = workbook_new_opt(file, &options);
    if (!book)
        return false;
    // The date the document properties carry is the program's, the same for the whole
    // workbook and its parts: the writer takes it through the C library's one shared
    // buffer of broken-down time, so the parts closed at once on several threads all put
    // the same date there.
    lxw_doc_properties properties {};
    properties.created = tCreated;
    if (workbook_set_properties(book, &properties) != LXW_NO_ERROR)
        return false;
    // Every format is in the workbook's styles from the start, in the same order, so a
    // cell's style is the same whichever workbook of the parts wrote it.
    formats.clear();
    for (int d = 0; d <= kMaxDecimals; ++d) {
        lxw_format* f = workbook_add_format(book);
        if (!f)
            return false;
        const std::string form = d == 0 ? "0" : "0." + std::string(static_cast<size_t>(d), '0');
        format_set_num_format(f, form.c_str());
        lxw_format_get_xf_index(f);
        formats.push_back(f);
    }
    return true;
}

bool CWorkbook::Create(const std::string& path)
{
    Discard();
    ClearError();
    bStopped = false;
    pProgress = nullptr;
    strPath = path;
    std::string tmp = WorkNames::Beside(path, "tmp");
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return RaiseError(FolderOf(path) + ": no file can be made there: " + std::strerror(errno));
    strTemp = tmp;
    const bool moded = fchmod(fd, ModeFor(path)) == 0;
    const int err = errno;
    // Held open while the workbook is built, so that another run's start sees it in use.
    HoldTemp(fd);
    if (!moded) {
        Discard();
        return RaiseError(tmp + ": " + std::strerror(err));
    }
    strTempFolder = TemporariesFolder(path);
    tCreated = std::time(nullptr);
    if (!StartBook(strTemp.c_str(), true)) {
        Discard();
        return RaiseError(strPath + ": the workbook could not be started (out of memory)");
    }
    return true;
}

bool CWorkbook::CreatePart(const std::string& path, const std::string& folder, bool streamed, time_t created)
{
    strPath = path;
    strTempFolder = folder;
    bPart = true;
    tCreated = created;
    // Under the program's own name, so that the start-up tidy removes it if a kill cuts
    // the moment before it is removed.
    std::string tmp = WorkNames::InFolder(folder, "book");
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return RaiseError(folder + ": no file can be made there: " + std::strerror(errno));
    // Removed at once: the file is reached through its descriptor and goes with it.
    unlink(tmp.c_str());
    HoldTemp(fd);
    strTemp = "/proc/self/fd/" + std::to_string(fd);
    if (!StartBook(strTemp.c_str(), streamed))
        return RaiseError(strPath + ": the workbook could not be started (out of memory)");
    return true;
}

bool CWorkbook::SheetStreamed(const Sheet& which)
{
    FILE* rows = which.rows->optimize_tmpfile;
    if (!rows)
        return true;
    errno = 0;
    if (std::fflush(rows) == 0 && !std::ferror(rows))
        return true;
    const std::string why = errno ? std::strerror(errno) : "a write failed";
    return RaiseError(strPath + ": the rows of the worksheet \"" + which.name + "\" could not be kept in "
        + strTempFolder + ": " + why);
}

void CWorkbook::AllowOpenFiles(size_t count) const
{
    // A few dozen for the rest of the program and the writer's own files.
    constexpr rlim_t kHeadroom = 64;
    rlimit r {};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY || count + kHeadroom <= r.rlim_cur)
        return;
    r.rlim_cur = r.rlim_max == RLIM_INFINITY ? count + kHeadroom : std::min<rlim_t>(r.rlim_max, count + kHeadroom);
    setrlimit(RLIMIT_NOFILE, &r);
}

bool CWorkbook::AddSheet(const std::string& name)
{
    if (!book)
        return RaiseError("no workbook");
    if (!sheets.empty() && !SheetStreamed(sheets.back()))
        return false;
    if (!bPart)
        AllowOpenFiles(sheets.size() + 1);
    errno = 0;
    sheet = workbook_add_worksheet(book, name.c_str());
    if (!sheet)
        return RaiseError(strPath + ": the worksheet \"" + name + "\" could not be added" + WriteErrno(errno));
    sheets.push_back(Sheet { sheet, name, nullptr, 0, -1, {} });
    // The rows go to a temporary of the workbook's own in place of the writer's.
    if (FILE* writers = sheet->optimize_tmpfile) {
        std::unique_ptr<RowsFile> own = RowsFile::Make(strTempFolder, pProgress ? &pProgress->stop : nullptr);
        if (!own)
            return RaiseError(strPath + ": the worksheet \"" + name + "\" could not be added: " + strTempFolder
                + ": no file can be made there: " + std::strerror(errno));
        sheet->optimize_tmpfile = own->Stream();
        if (sheet->file == writers)
            sheet->file = own->Stream();
        std::fclose(writers);
        sheets.back().file = std::move(own);
    }
    // The writer holds a pointer for each of a worksheet's 16,384 columns (128 KiB, all
    // zero) until the workbook is closed: with a worksheet a client, most of the export's
    // memory. The export fills a few hundred columns at most.
    const size_t columns = LXW_COL_MAX * sizeof(*sheet->array);
    if (sheet->array && malloc_usable_size(sheet->array) >= columns)
        ReleaseZeroPages(sheet->array, columns);
    return true;
}

bool CWorkbook::AddSheets(const std::vector<std::string>& names, const std::vector<uint64_t>& weights,
    const SheetFill& fill, WorkbookProgress* progress, unsigned threads)
{
    if (!book)
        return RaiseError("no workbook");
    if (!sheets.empty() || index)
        return RaiseError(strPath + ": the workbook has worksheets already");
    auto stopped = [this, progress] {
        bStopped = progress && progress->stop.load();
        return bStopped ? RaiseError(kStoppedText) : true;
    };
    if (threads == 0)
        threads = Cores();
    // Heard to the end of the save too.
    pProgress = progress;
    if (threads <= 1 || names.size() <= 1) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (!stopped() || !AddSheet(names[i]))
                return false;
            // A fill that said nothing of its failure gets this reason.
            if (!fill(i, *this))
                return RaiseError(strPath + ": a worksheet could not be written");
            if (progress)
                progress->done += 2 * WeightOf(weights, i);
        }
        return true;
    }

    // The workbook that names every worksheet and writes none.
    index = std::make_unique<CWorkbook>();
    if (!index->CreatePart(strPath, strTempFolder, false, tCreated))
        return RaiseError(index->Error());
    for (const std::string& name : names)
        if (!index->AddSheet(name))
            return RaiseError(index->Error());
    // More runs than threads, so that a stop is heard soon and the threads end together.
    const std::vector<std::pair<size_t, size_t>> runs = Runs(weights, names.size(), 4 * size_t { threads });
    parts.resize(runs.size());
    sheetsAt.assign(names.size(), { 0, 0 });
    // How each run ended short, written by the thread that ran it: its cells heard the stop,
    // it failed (the part says why), or it threw.
    std::vector<char> partStopped(runs.size(), 0);
    std::vector<char> partFailed(runs.size(), 0);
    std::vector<std::exception_ptr> partThrew(runs.size());
    AllowOpenFiles(names.size() + 2 * runs.size());
    const auto stopAsked = [progress] { return progress && progress->stop.load(); };
    std::atomic<size_t> next { 0 };
    const auto work = [&]() noexcept {
        for (size_t k = next++; k < runs.size(); k = next++) {
            try {
                parts[k] = std::make_unique<CWorkbook>();
                CWorkbook& part = *parts[k];
                part.pProgress = progress;
                const auto [first, end] = runs[k];
                bool ok = part.CreatePart(strPath, strTempFolder, true, tCreated);
                size_t local = 0;
                // The first worksheet of a workbook is its selected one: a run that does not
                // hold the first sheet begins with one of its own that is left out.
                if (ok && first != 0) {
                    std::string spare = "x";
                    while (std::find(names.begin() + static_cast<std::ptrdiff_t>(first),
                               names.begin() + static_cast<std::ptrdiff_t>(end), spare)
                        != names.begin() + static_cast<std::ptrdiff_t>(end))
                        spare += 'x';
                    ok = part.AddSheet(spare);
                    ++local;
                }
                uint64_t done = 0;
                for (size_t i = first; ok && i < end; ++i) {
                    if (stopAsked()) {
                        partStopped[k] = 1;
                        break;
                    }
                    ok = part.AddSheet(names[i]) && fill(i, part);
                    sheetsAt[i] = { k, ++local };
                    done += WeightOf(weights, i);
                    if (ok && progress)
                        progress->done += WeightOf(weights, i);
                }
                if (ok && !partStopped[k] && stopAsked())
                    partStopped[k] = 1;
                if (!ok || partStopped[k]) {
                    partStopped[k] = partStopped[k] || part.Stopped();
                    partFailed[k] = !partStopped[k];
                    continue;
                }
                if (!part.Finish()) {
                    partStopped[k] = part.Stopped();
                    partFailed[k] = !partStopped[k];
                    continue;
                }
                if (progress)
                    progress->done += done;
            } catch (...) {
                partThrew[k] = std::current_exception();
            }
        }
    };
    {
        // Room for every thread before the first starts, so that none is left running when
        // the list cannot grow; each is joined however the block is left.
        const size_t count = std::min<size_t>(threads, runs.size());
        std::vector<std::jthread> pool;
        pool.reserve(count);
        for (size_t t = 0; t < count; ++t) {
            try {
                pool.emplace_back(work);
            } catch (const std::system_error&) {
                break; // the runs go to the threads there are
            }
        }
        if (pool.empty())
            work();
    }
    // A failure is told before a stop: what failed did so whether or not the rest was
    // stopped meanwhile.
    for (size_t k = 0; k < runs.size(); ++k) {
        if (partThrew[k])
            return RaiseError(strPath + ": the workbook could not be written" + Thrown(partThrew[k]));
        if (partFailed[k])
            return RaiseError(
                parts[k] && parts[k]->HasError() ? parts[k]->Error() : strPath + ": a worksheet could not be written");
    }
    for (size_t k = 0; k < runs.size(); ++k)
        if (partStopped[k]) {
            bStopped = true;
            return RaiseError(kStoppedText);
        }
    return true;
}

void CWorkbook::Sheet::Count(int atRow, int atColumn)
{
    if (atRow != row) {
        cells = Cells();
        columns.clear();
        row = atRow;
    }
    columns.push_back(atColumn);
}

uint64_t CWorkbook::Sheet::Cells() const
{
    // A cell written twice is one cell.
    std::vector<int> distinct = columns;
    std::sort(distinct.begin(), distinct.end());
    return cells + static_cast<uint64_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
}

bool CWorkbook::StopAsked() const
{
    return pProgress && pProgress->stop.load();
}

bool CWorkbook::Stop()
{
    bStopped = true;
    return RaiseError(kStoppedText);
}

bool CWorkbook::GoOn()
{
    if (!pProgress || ++nCellsSinceCheck < 4096)
        return true;
    nCellsSinceCheck = 0;
    return StopAsked() ? Stop() : true;
}

bool CWorkbook::WriteText(int row, int col, const char* text)
{
    if (!sheet)
        return RaiseError("no worksheet");
    if (!GoOn())
        return false;
    if (!Check(worksheet_write_string(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), text, nullptr),
            "a cell could not be written"))
        return false;
    if (text && text[0] != '\0')
        sheets.back().Count(row, col);
    return true;
}

bool CWorkbook::WriteNumber(int row, int col, double value, int decimals)
{
    if (!sheet)
        return RaiseError("no worksheet");
    if (!GoOn())
        return false;
    lxw_format* format = decimals >= 0 && static_cast<size_t>(decimals) < formats.size()
        ? formats[static_cast<size_t>(decimals)]
        : nullptr;
    if (!Check(worksheet_write_number(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value, format),
            "a cell could not be written"))
        return false;
    sheets.back().Count(row, col);
    return true;
}

bool CWorkbook::Save()
{
    if (!Finish())
        return false;
    if (!SyncFile(strTemp, O_RDONLY)) {
        const std::string why = strPath + ": " + std::strerror(errno);
        Discard();
        return RaiseError(why);
    }
    // The last point where a stop is heard: after it the workbook is in place.
    if (StopAsked()) {
        Discard();
        return Stop();
    }
    if (rename(strTemp.c_str(), strPath.c_str()) != 0) {
        const std::string why = strPath + ": " + std::strerror(errno);
        Discard();
        return RaiseError(why);
    }
    strTemp.clear();
    HoldTemp(-1);
    SyncFile(FolderOf(strPath), O_RDONLY | O_DIRECTORY);
    return true;
}

bool CWorkbook::Save(std::ostream& out)
{
    if (!Finish())
        return false;
    std::FILE* whole = std::fopen(strTemp.c_str(), "rb");
    if (!whole) {
        const std::string why = strTemp + ": " + std::strerror(errno);
        Discard();
        return RaiseError(why);
    }
    char piece[64 * 1024];
    bool read = true;
    for (;;) {
        const size_t n = std::fread(piece, 1, sizeof piece, whole);
        if (n > 0 && !out.write(piece, static_cast<std::streamsize>(n)))
            break;
        if (n < sizeof piece) {
            read = !std::ferror(whole);
            break;
        }
    }
    std::fclose(whole);
    const bool written = out.flush().good();
    Discard();
    if (!read)
        return RaiseError(strTemp + ": the workbook could not be read back");
    if (!written)
        return RaiseError(strPath + ": the workbook could not be written: input/output error");
    return true;
}

bool CWorkbook::Finish()
{
    if (!book)
        return RaiseError("no workbook");
    if (index) {
        // The worksheets are in the parts: this workbook's own writer writes nothing.
        lxw_workbook_free(book);
        book = nullptr;
        sheet = nullptr;
        const bool whole = index->Finish() && Assemble();
        if (!whole) {
            RaiseError(index->Error());
            Discard();
            return false;
        }
        parts.clear();
        sheetsAt.clear();
        index.reset();
        return true;
    }
    std::vector<uint64_t> cells;
    for (const Sheet& each : sheets) {
        if (!SheetStreamed(each)) {
            Discard();
            return false;
        }
        cells.push_back(each.Cells());
    }
    // Closing writes the file and frees the workbook, whatever its result; the temporaries
    // of the rows it leaves open go with the sheets.
    errno = 0;
    const lxw_error written = workbook_close(book);
    const int err = errno;
    book = nullptr;
    sheet = nullptr;
    sheets.clear();
    // Asked during the close, its rows were no longer copied: the workbook is not whole.
    if (StopAsked()) {
        Discard();
        return Stop();
    }
    if (written != LXW_NO_ERROR) {
        const std::string why
            = strPath + ": the workbook could not be written: " + lxw_strerror(written) + WriteErrno(err);
        Discard();
        return RaiseError(why);
    }
    // The writer does not see a temporary that could not be written whole.
    const std::string incomplete = CheckZip(strTemp, cells);
    if (!incomplete.empty()) {
        const std::string why = strPath + ": the workbook was not written whole (" + incomplete
            + "): a temporary file in " + strTempFolder + " could not be written (is the disk full?)";
        Discard();
        return RaiseError(why);
    }
    return true;
}

bool CWorkbook::Assemble()
{
    auto fail = [this](const std::string& what) {
        return RaiseError(strPath + ": the workbook could not be put together: " + what);
    };
    std::vector<ZipEntry> members;
    if (std::string fault = ReadDirectory(index->fdTemp, members); !fault.empty())
        return fail(fault);
    std::vector<std::unordered_map<std::string, ZipEntry>> partMembers(parts.size());
    for (size_t k = 0; k < parts.size(); ++k) {
        std::vector<ZipEntry> entries;
        if (std::string fault = ReadDirectory(parts[k]->fdTemp, entries); !fault.empty())
            return fail(fault);
        for (ZipEntry& e : entries)
            partMembers[k].emplace(e.name, std::move(e));
    }
    if (ftruncate(fdTemp, 0) != 0 || lseek(fdTemp, 0, SEEK_SET) != 0)
        return RaiseError(strPath + ": the workbook could not be written: " + std::strerror(errno));
    CZipOut out(fdTemp);
    std::vector<unsigned char> directory;
    bool ok = true;
    for (const ZipEntry& member : members) {
        if (StopAsked())
            return Stop();
        const ZipEntry* from = &member;
        int fd = index->fdTemp;
        if (const size_t n = SheetNumber(member.name); n >= 1 && n <= sheetsAt.size()) {
            const auto [k, local] = sheetsAt[n - 1];
            const auto found = partMembers[k].find(kSheetPart + std::to_string(local) + ".xml");
            if (found == partMembers[k].end())
                return fail(member.name + " is missing");
            from = &found->second;
            fd = parts[k]->fdTemp;
        }
        if (out.Offset() + 30 + member.name.size() + from->packed > UINT32_MAX)
            return fail("it is larger than 4 GB");
        const auto local = static_cast<uint32_t>(out.Offset());
        // The sizes stand in the header, so no descriptor follows the data.
        const uint16_t flags = static_cast<uint16_t>(from->flags & ~0x0008);
        std::vector<unsigned char> header;
        Put32(header, 0x04034b50);
        PutShared(header, *from, flags);
        Put16(header, static_cast<uint32_t>(member.name.size()));
        Put16(header, 0);
        header.insert(header.end(), member.name.begin(), member.name.end());
        ok = out.Put(header) && out.Copy(fd, from->data, from->packed);
        if (!ok)
            break;
        Put32(directory, 0x02014b50);
        Put16(directory, from->madeBy);
        PutShared(directory, *from, flags);
        Put16(directory, static_cast<uint32_t>(member.name.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, from->internal);
        Put32(directory, from->external);
        Put32(directory, local);
        directory.insert(directory.end(), member.name.begin(), member.name.end());
    }
    if (ok) {
        if (out.Offset() + directory.size() + 22 > UINT32_MAX || members.size() > 0xFFFF)
            return fail("it is larger than 4 GB");
        const auto at = static_cast<uint32_t>(out.Offset());
        std::vector<unsigned char> end;
        Put32(end, 0x06054b50);
        Put16(end, 0);
        Put16(end, 0);
        Put16(end, static_cast<uint32_t>(members.size()));
        Put16(end, static_cast<uint32_t>(members.size()));
        Put32(end, static_cast<uint32_t>(directory.size()));
        Put32(end, at);
        Put16(end, 0);
        ok = out.Put(directory) && out.Put(end) && out.Flush();
    }
    if (!ok) {
        const std::string why = WriteErrno(out.Errno());
        return RaiseError(strPath + ": the workbook could not be written" + (why.empty() ? ": a write failed" : why));
    }
    return true;
}
