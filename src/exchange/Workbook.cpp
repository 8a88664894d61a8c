#include "exchange/Workbook.h"

#include "platform/WorkNames.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <ostream>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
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

// The mode the file keeps when it is replaced, else the one a new file gets: a workbook
// holds client data, readable by its owner only.
mode_t ModeFor(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return S_IRUSR | S_IWUSR;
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

// The open descriptors of the writer's removed temporaries in `folder`
// ("<folder>/tmp.<ten characters> (deleted)").
std::vector<int> OpenTemporaries(const std::string& folder)
{
    std::vector<int> fds;
    DIR* d = opendir("/proc/self/fd");
    if (!d)
        return fds;
    const std::string prefix = folder + "/tmp.";
    const std::string suffix = " (deleted)";
    while (const dirent* e = readdir(d)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd == dirfd(d))
            continue;
        char target[4096];
        const ssize_t n = readlink((std::string("/proc/self/fd/") + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const std::string link(target, static_cast<size_t>(n));
        if (link.size() == prefix.size() + 10 + suffix.size() && link.compare(0, prefix.size(), prefix) == 0
            && link.compare(link.size() - suffix.size(), suffix.size(), suffix) == 0)
            fds.push_back(static_cast<int>(fd));
    }
    closedir(d);
    return fds;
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
    // "xl/worksheets/sheet<n>.xml": the n-th worksheet, with every cell written to it.
    constexpr const char* kSheet = "xl/worksheets/sheet";
    if (name.rfind(kSheet, 0) == 0) {
        const size_t n = std::strtoul(name.c_str() + std::strlen(kSheet), nullptr, 10);
        if (n >= 1 && n <= sheetCells.size() && scan.Cells() != sheetCells[n - 1])
            return name + " lacks cells";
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
    const unsigned entries = U16(&tail[eocd + 10]);
    const uint32_t dirSize = U32(&tail[eocd + 12]);
    const uint32_t dirAt = U32(&tail[eocd + 16]);
    std::vector<unsigned char> dir;
    if (static_cast<off_t>(dirAt) + dirSize > st.st_size || !ReadAt(fd, dir, dirSize, dirAt))
        return "is not a whole workbook: its directory is damaged";
    size_t at = 0;
    size_t sheetsFound = 0;
    for (unsigned e = 0; e < entries; ++e) {
        if (at + 46 > dir.size() || U32(&dir[at]) != 0x02014b50)
            return "is not a whole workbook: its directory is damaged";
        const int method = U16(&dir[at + 10]);
        const uint32_t crc = U32(&dir[at + 16]);
        const uint32_t packed = U32(&dir[at + 20]);
        const uint32_t size = U32(&dir[at + 24]);
        const size_t nameLen = U16(&dir[at + 28]);
        const size_t skip = nameLen + U16(&dir[at + 30]) + U16(&dir[at + 32]);
        const uint32_t local = U32(&dir[at + 42]);
        if (at + 46 + skip > dir.size())
            return "is not a whole workbook: its directory is damaged";
        const std::string name(reinterpret_cast<const char*>(&dir[at + 46]), nameLen);
        at += 46 + skip;
        std::vector<unsigned char> header;
        if ((method != 0 && method != Z_DEFLATED) || !ReadAt(fd, header, 30, local) || U32(header.data()) != 0x04034b50)
            return name + ": its data are damaged";
        const off_t data = static_cast<off_t>(local) + 30 + U16(&header[26]) + U16(&header[28]);
        if (data + static_cast<off_t>(packed) > st.st_size)
            return name + ": its data are cut short";
        const std::string fault = CheckMember(fd, name, method, data, packed, size, crc, sheetCells);
        if (!fault.empty())
            return fault;
        if (name.rfind("xl/worksheets/sheet", 0) == 0)
            ++sheetsFound;
    }
    if (sheetsFound != sheetCells.size())
        return "a worksheet is missing";
    return {};
}

} // namespace

CWorkbook::~CWorkbook()
{
    Discard();
}

void CWorkbook::CloseTemporaries() const
{
    for (int fd : OpenTemporaries(strTempFolder))
        if (std::find(fdsBefore.begin(), fdsBefore.end(), fd) == fdsBefore.end())
            close(fd);
}

void CWorkbook::Discard()
{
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
        CloseTemporaries();
    }
    book = nullptr;
    sheet = nullptr;
    sheets.clear();
    if (!strTemp.empty())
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

bool CWorkbook::Fail(const std::string& what)
{
    strError = what;
    return false;
}

bool CWorkbook::Check(int result, const char* what)
{
    if (result == LXW_NO_ERROR)
        return true;
    return Fail(strPath + ": " + what + ": " + lxw_strerror(static_cast<lxw_error>(result)));
}

size_t CWorkbook::TextChars(const std::string& text)
{
    return lxw_utf8_strlen(text.c_str());
}

bool CWorkbook::Create(const std::string& path)
{
    Discard();
    strError.clear();
    strPath = path;
    std::string tmp = WorkNames::Beside(path, "tmp");
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(FolderOf(path) + ": no file can be made there: " + std::strerror(errno));
    strTemp = tmp;
    const bool moded = fchmod(fd, ModeFor(path)) == 0;
    const int err = errno;
    // Held open while the workbook is built, so that another run's start sees it in use.
    HoldTemp(fd);
    if (!moded) {
        Discard();
        return Fail(tmp + ": " + std::strerror(err));
    }
    strTempFolder = TemporariesFolder(path);
    fdsBefore = OpenTemporaries(strTempFolder);
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = strTempFolder.data();
    book = workbook_new_opt(strTemp.c_str(), &options);
    if (!book) {
        Discard();
        return Fail(strPath + ": the workbook could not be started (out of memory)");
    }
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
    return Fail(strPath + ": the rows of the worksheet \"" + which.name + "\" could not be kept in " + strTempFolder
        + ": " + why);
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
        return Fail("no workbook");
    if (!sheets.empty() && !SheetStreamed(sheets.back()))
        return false;
    AllowOpenFiles(sheets.size() + 1);
    errno = 0;
    sheet = workbook_add_worksheet(book, name.c_str());
    if (!sheet)
        return Fail(strPath + ": the worksheet \"" + name + "\" could not be added" + WriteErrno(errno));
    sheets.push_back(Sheet { sheet, name, 0, -1, {} });
    // The writer holds a pointer for each of a worksheet's 16,384 columns (128 KiB, all
    // zero) until the workbook is closed: with a worksheet a client, most of the export's
    // memory. The export fills a few hundred columns at most.
    const size_t columns = LXW_COL_MAX * sizeof(*sheet->array);
    if (sheet->array && malloc_usable_size(sheet->array) >= columns)
        ReleaseZeroPages(sheet->array, columns);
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

bool CWorkbook::WriteText(int row, int col, const char* text)
{
    if (!sheet)
        return Fail("no worksheet");
    if (!Check(worksheet_write_string(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), text, nullptr),
            "a cell could not be written"))
        return false;
    if (text && text[0] != '\0')
        sheets.back().Count(row, col);
    return true;
}

bool CWorkbook::WriteNumber(int row, int col, double value)
{
    if (!sheet)
        return Fail("no worksheet");
    if (!Check(worksheet_write_number(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value, nullptr),
            "a cell could not be written"))
        return false;
    sheets.back().Count(row, col);
    return true;
}

bool CWorkbook::Save()
{
    if (!Finish())
        return false;
    if (!SyncFile(strTemp, O_RDONLY) || rename(strTemp.c_str(), strPath.c_str()) != 0) {
        const std::string why = strPath + ": " + std::strerror(errno);
        Discard();
        return Fail(why);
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
        return Fail(why);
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
        return Fail(strTemp + ": the workbook could not be read back");
    if (!written)
        return Fail(strPath + ": the workbook could not be written: input/output error");
    return true;
}

bool CWorkbook::Finish()
{
    if (!book)
        return Fail("no workbook");
    std::vector<uint64_t> cells;
    for (const Sheet& each : sheets) {
        if (!SheetStreamed(each)) {
            const std::string why = strError;
            Discard();
            return Fail(why);
        }
        cells.push_back(each.Cells());
    }
    // Closing writes the file and frees the workbook, whatever its result; it leaves the
    // temporaries of worksheets without rows open, and those not reached on a failure.
    errno = 0;
    const lxw_error written = workbook_close(book);
    const int err = errno;
    book = nullptr;
    sheet = nullptr;
    sheets.clear();
    CloseTemporaries();
    if (written != LXW_NO_ERROR) {
        const std::string why
            = strPath + ": the workbook could not be written: " + lxw_strerror(written) + WriteErrno(err);
        Discard();
        return Fail(why);
    }
    // The writer does not see a temporary that could not be written whole.
    const std::string incomplete = CheckZip(strTemp, cells);
    if (!incomplete.empty()) {
        const std::string why = strPath + ": the workbook was not written whole (" + incomplete
            + "): a temporary file in " + strTempFolder + " could not be written (is the disk full?)";
        Discard();
        return Fail(why);
    }
    return true;
}
