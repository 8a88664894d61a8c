/*
 * Reads a text of one integer per line into a vector, from a file it opens itself or from a
 * caller's stream. Bytes come in blocks through a shared buffer, which Fill refills and ReadString
 * cuts into lines; ReadInts checks each line, converts it and keeps a tally. A failed open or read
 * is kept as the error, and after it no more is read.
 */
#include "exchange/IntListFile.h"

#include "platform/FileStreams.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kBufferBytes = 64 * 1024;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

// Blanks, one sign, then digits up to the first other character: " -12abc" gives -12. No digits or
// a value out of range gives 0, so 0 alone doesn't prove that a number was there.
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
        // Tested after each digit, so the 64-bit value can't overflow however many digits follow.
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
    auto opened = std::make_unique<Files::ReadStream>(fileName);
    if (!opened->IsOpen()) {
        RaiseError(opened->Reason());
        return;
    }
    file = std::move(opened);
    in = file.get();
    buffer.resize(kBufferBytes);
}

CIntListFile::CIntListFile(std::istream& stream, const std::string& name)
    : strFileName(name)
    , in(&stream)
{
    buffer.resize(kBufferBytes);
}

CIntListFile::~CIntListFile() = default;

bool CIntListFile::Fill()
{
    if (!in || bEof || HasError())
        return false;
    in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // A short last block sets the fail bit too, so only bad() counts as an error here; the bytes
    // got are still used.
    if (in->bad())
        return RaiseError(Files::StreamFault(*in));
    const auto n = static_cast<size_t>(in->gcount());
    if (n == 0) {
        bEof = true;
        return false;
    }
    nPos = 0;
    nEnd = n;
    return true;
}

BOOL CIntListFile::ReadString(std::string& line)
{
    line.clear();
    bool any = false;
    bool cut = false;
    for (;;) {
        if (nPos == nEnd && !Fill()) {
            if (HasError())
                return FALSE;
            break;
        }
        any = true;
        const char* start = buffer.data() + nPos;
        const void* nl = std::memchr(start, '\n', nEnd - nPos);
        const size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) : nEnd - nPos;
        const size_t room = kMaxLineBytes - line.size();
        line.append(start, std::min(take, room));
        // The rest of an overlong line is consumed but dropped, so the next call starts at a real
        // line and nLines stays right.
        cut = cut || take > room;
        nPos += take;
        if (nl) {
            ++nPos;
            break;
        }
    }
    // "5\n6" and "5\n6\n" both give two lines: a final newline starts no third.
    if (!any)
        return FALSE;
    if (!cut && !line.empty() && line.back() == '\r')
        line.pop_back();
    ++nLines;
    return TRUE;
}

bool CIntListFile::IsTextLine(std::string_view line)
{
    for (const char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && c != '\v' && c != '\f' && c != '\r' && c != 0x1A) || c == 0x7F)
            return false;
    }
    return true;
}

bool CIntListFile::BeginsWithNumber(std::string_view line)
{
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    if (i < line.size() && (line[i] == '+' || line[i] == '-'))
        ++i;
    return i < line.size() && line[i] >= '0' && line[i] <= '9';
}

BOOL CIntListFile::ReadInts(std::vector<int32_t>& values, size_t maxCount)
{
    // Swapping with an empty vector also gives back the old memory, which clear() would keep.
    std::vector<int32_t>().swap(values);
    bTooMany = FALSE;
    nNotText = 0;
    tally = {};
    std::string line;
    while (ReadString(line)) {
        if (!IsTextLine(line)) {
            nNotText = nLines;
            return FALSE;
        }
        // Tested before adding, so exactly maxCount lines pass; on one more, the values read so
        // far stay in the vector.
        if (values.size() == maxCount) {
            bTooMany = TRUE;
            return FALSE;
        }
        values.push_back(LeadingInt(line));
        // A blank line adds a 0 but counts as neither number nor other.
        if (BeginsWithNumber(line)) {
            ++tally.numbers;
        } else if (!std::all_of(line.begin(), line.end(), IsBlank)) {
            if (tally.others++ == 0) {
                tally.firstOther = nLines;
                tally.firstOtherText = line;
            }
        }
    }
    // ReadString answers FALSE at the end and on a failure alike; the kept error tells them apart.
    return !HasError();
}
