#include "exchange/IntListFile.h"

#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t kBufferBytes = 64 * 1024;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

int32_t LeadingInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // One beyond the largest magnitude: -2147483648 still fits.
    constexpr int64_t kLimit = int64_t { INT32_MAX } + 1;
    int64_t value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        value = value * 10 + (text[i] - '0');
        if (value > kLimit)
            return 0;
    }
    if (!digits || (!negative && value == kLimit))
        return 0;
    return static_cast<int32_t>(negative ? -value : value);
}

CIntListFile::CIntListFile(const std::string& fileName)
    : strFileName(fileName)
{
    // Only a regular file: a FIFO or a device would block the reader or never end.
    fd = Files::OpenForReading(fileName, &strError);
    if (fd < 0)
        return;
    buffer.resize(kBufferBytes);
}

CIntListFile::~CIntListFile()
{
    if (fd >= 0)
        ::close(fd);
}

bool CIntListFile::Fill()
{
    if (fd < 0 || bEof || Failed())
        return false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            nPos = 0;
            nEnd = static_cast<size_t>(n);
            return true;
        }
        if (n == 0) {
            bEof = true;
            return false;
        }
        if (errno != EINTR) {
            strError = std::strerror(errno);
            return false;
        }
    }
}

BOOL CIntListFile::ReadString(std::string& line)
{
    line.clear();
    bool any = false;
    bool cut = false;
    for (;;) {
        if (nPos == nEnd && !Fill()) {
            if (Failed())
                return FALSE;
            break;
        }
        any = true;
        const char* start = buffer.data() + nPos;
        const void* nl = std::memchr(start, '\n', nEnd - nPos);
        const size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) : nEnd - nPos;
        const size_t room = kMaxLineBytes - line.size();
        line.append(start, std::min(take, room));
        cut = cut || take > room;
        nPos += take;
        if (nl) {
            ++nPos;
            break;
        }
    }
    if (!any)
        return FALSE;
    if (!cut && !line.empty() && line.back() == '\r')
        line.pop_back();
    return TRUE;
}

BOOL CIntListFile::ReadInts(std::vector<int32_t>& values, size_t maxCount)
{
    std::vector<int32_t>().swap(values);
    bTooMany = FALSE;
    std::string line;
    while (ReadString(line)) {
        if (values.size() == maxCount) {
            bTooMany = TRUE;
            return FALSE;
        }
        values.push_back(LeadingInt(line));
    }
    return !Failed();
}
