/*
 * Turns sessions into semicolon-separated lines and back, and carries that text between memory and
 * disk. Output has two routes: Create, Write and Close send bytes through the descriptor the
 * object holds, while RewriteFile has WriteLines fill a temporary that then replaces the target.
 * For input, ReadFile opens the path and hands a stream to Read, which yields one text that
 * ParseAll can split. System failures reach RaiseError with errno put into words by Reason, so
 * errno must be read before another call changes it.
 */
#include "exchange/ExportLines.h"

#include "platform/WorkNames.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

// The system's reason when it gave one; a stream of another kind says none.
std::string Reason(const std::string& path, const char* what, int err)
{
    return path + ": " + what + ": " + (err ? std::strerror(err) : "input/output error");
}

// Digits only, at least one, from 1 to INT_MAX.
bool PositiveDecimal(std::string_view text, int& value)
{
    // Signs and spaces must go first: from_chars alone would accept the minus of "-5".
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // "2147483648" passes the digit check but overflows here, and "0" fails the last test; "007"
    // gives 7. On failure `value` keeps what it had.
    if (ec != std::errc() || end != text.data() + text.size() || v <= 0)
        return false;
    value = v;
    return true;
}

// The next field: the text up to the next ";" (or the end), which is taken off.
std::string_view NextField(std::string_view& rest)
{
    const size_t at = rest.find(';');
    // Without a ";" the whole rest is the field. Later calls then return empty fields, so "5;Ann"
    // reads as "5", "Ann", "", "".
    const std::string_view field = rest.substr(0, at);
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    return field;
}

// A single write may take only part of the data, so the loop goes on from where it stopped. On
// false, errno still holds the cause for the caller.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

namespace ExportLines {

std::string CleanField(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c == ';')
            c = ',';
        else if (c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

// With ids 12 and 7, the name "Doe; Ann" gives "12;Doe, Ann;7;" followed by the date, ";" and a
// line feed.
std::string Format(const ExportLine& line)
{
    return std::to_string(line.ClientRecID) + ';' + CleanField(line.name) + ';' + std::to_string(line.SessionRecID)
        + ';' + CleanField(line.date) + ";\n";
}

bool Parse(std::string_view line, ExportLine& out)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // Filled apart, so that `out` stays untouched when an id is refused. Anything after the fourth
    // ";" is ignored.
    ExportLine parsed;
    std::string_view rest = line;
    const std::string_view client = NextField(rest);
    parsed.name = std::string(NextField(rest));
    const std::string_view session = NextField(rest);
    parsed.date = std::string(NextField(rest));
    if (!PositiveDecimal(client, parsed.ClientRecID) || !PositiveDecimal(session, parsed.SessionRecID))
        return false;
    out = std::move(parsed);
    return true;
}

std::vector<ExportLine> ParseAll(std::string_view text, int& rejected)
{
    std::vector<ExportLine> lines;
    rejected = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Dropped before the empty test, so that a blank CRLF line is skipped rather than counted
        // as rejected.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        ExportLine parsed;
        if (Parse(line, parsed))
            lines.push_back(std::move(parsed));
        else
            ++rejected;
    }
    return lines;
}

} // namespace ExportLines

CExchangeFile::~CExchangeFile()
{
    if (fd >= 0)
        close(fd);
}

bool CExchangeFile::Create(const std::string& path)
{
    if (fd >= 0)
        close(fd);
    // Forgotten before the steps that can fail, so that a failed Create leaves the object not
    // open.
    fd = -1;
    strPath = path;
    ClearError();
    // O_EXCL below refuses an existing name, so the old one goes first; its absence is no failure.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return RaiseError(Reason(strPath, "the old file cannot be removed", errno));
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly);
    if (fd < 0)
        return RaiseError(Reason(strPath, "cannot be created", errno));
    return true;
}

bool CExchangeFile::Write(std::string_view bytes)
{
    if (fd < 0) {
        errno = EBADF;
        return RaiseError(Reason(strPath, "is not open", errno));
    }
    return WriteAll(fd, bytes.data(), bytes.size()) ? true : RaiseError(Reason(strPath, "cannot be written", errno));
}

bool CExchangeFile::Close()
{
    if (fd < 0)
        return true;
    const bool closed = close(fd) == 0;
    // Reset even when close fails, so the destructor cannot close a number that may since belong
    // to another file.
    fd = -1;
    return closed ? true : RaiseError(Reason(strPath, "cannot be written", errno));
}

bool CExchangeFile::Read(std::istream& in, const std::string& name, std::string& text)
{
    ClearError();
    text.clear();
    char buffer[65536];
    errno = 0;
    // A short last block fails the read but still has a count: 70000 bytes come as 65536, then
    // 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const auto n = static_cast<size_t>(in.gcount());
        if (text.size() + n > ExportLines::kMaxFileBytes) {
            text.clear();
            return RaiseError(name + ": larger than " + std::to_string(ExportLines::kMaxFileBytes >> 20) + " MiB");
        }
        text.append(buffer, n);
    }
    if (in.bad()) {
        text.clear();
        return RaiseError(Reason(name, "cannot be read", errno));
    }
    return true;
}

bool CExchangeFile::WriteLines(std::ostream& out, const std::string& name, const std::vector<ExportLine>& lines)
{
    ClearError();
    errno = 0;
    for (const ExportLine& line : lines)
        if (!(out << ExportLines::Format(line)))
            break;
    // A stream that failed in the loop stays failed through the flush, so this one test covers
    // both.
    if (out.flush())
        return true;
    return RaiseError(Reason(name, "cannot be written", errno));
}

bool CExchangeFile::ReadFile(const std::string& path, std::string& text)
{
    ClearError();
    text.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return RaiseError(Reason(path, "cannot be opened", errno));
    // The buffer takes over the descriptor and closes it on every way out.
    __gnu_cxx::stdio_filebuf<char> file(fd, std::ios_base::in);
    std::istream in(&file);
    return Read(in, path, text);
}

bool CExchangeFile::RewriteFile(const std::string& path, const std::vector<ExportLine>& lines)
{
    ClearError();
    std::string tmp = WorkNames::Beside(path, "tmp");
    // mkostemp writes the name it chose into `tmp`, which the rename and the unlink below then
    // use.
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return RaiseError(Reason(path, "no temporary file beside it", errno));
    // A file that lives only while the export runs: renamed whole, but not forced to disk.
    bool ok = fchmod(fd, kOwnerOnly) == 0 || RaiseError(Reason(path, "cannot be written", errno));
    {
        __gnu_cxx::stdio_filebuf<char> file(fd, std::ios_base::out);
        std::ostream out(&file);
        ok = ok && WriteLines(out, path, lines);
        // Closing writes out what is still buffered and can fail, so it must succeed before the
        // rename replaces the old file.
        if (!file.close())
            ok = RaiseError(Reason(path, "cannot be written", errno));
    }
    if (ok && rename(tmp.c_str(), path.c_str()) != 0)
        ok = RaiseError(Reason(path, "cannot be written", errno));
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}
