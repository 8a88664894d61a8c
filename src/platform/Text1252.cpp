#include "platform/Text1252.h"

#include <cerrno>
#include <iconv.h>

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// A converter opened when a text first needs it and kept for the thread's later texts
// (opening one costs more than converting a field); one of ASCII alone needs none.
class Iconv {
public:
    Iconv(const char* to, const char* from)
        : pTo(to)
        , pFrom(from)
    {
    }
    ~Iconv()
    {
        if (cd != kNoConverter)
            iconv_close(cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // In its initial state; kNoConverter when the system has none.
    iconv_t Get()
    {
        if (!bTried) {
            bTried = true;
            cd = iconv_open(pTo, pFrom);
        }
        if (cd != kNoConverter)
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return cd;
    }

private:
    const char* pTo;
    const char* pFrom;
    iconv_t cd = kNoConverter;
    bool bTried = false;
};

Iconv& To1252()
{
    thread_local Iconv converter("WINDOWS-1252", "UTF-8");
    return converter;
}

Iconv& From1252()
{
    thread_local Iconv converter("UTF-8", "WINDOWS-1252");
    return converter;
}

bool IsUnassigned1252(unsigned char c) { return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D; }

// Length of the UTF-8 sequence that starts with c (1 for a stray byte).
size_t Utf8Length(unsigned char c)
{
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

// The Windows-1252 form of UTF-8 text; each character without one becomes '?' and, when
// `unstorable` is given, goes into it once.
std::string Encode1252(const std::string& utf8, std::string* unstorable)
{
    std::string out;
    out.reserve(utf8.size());
    iconv_t cd = kNoConverter;
    bool opened = false;
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const size_t len = Utf8Length(c);
        // U+0080..U+009F for the unassigned bytes (C2 80..C2 9F)
        if (len == 2 && c == 0xC2 && i + 1 < utf8.size()) {
            const unsigned char c2 = static_cast<unsigned char>(utf8[i + 1]);
            if (IsUnassigned1252(c2)) {
                out.push_back(static_cast<char>(c2));
                i += 2;
                continue;
            }
        }
        if (!opened) {
            cd = To1252().Get();
            opened = true;
        }
        char buf[8];
        char* inPtr = const_cast<char*>(utf8.data() + i);
        size_t inLeft = std::min(len, utf8.size() - i);
        char* outPtr = buf;
        size_t outLeft = sizeof buf;
        if (cd != kNoConverter && iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)
            && inLeft == 0 && outPtr == buf + 1) {
            out.push_back(buf[0]);
        } else {
            out.push_back('?');
            if (cd != kNoConverter)
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (unstorable) {
                // A whole sequence never matches inside another one.
                const std::string character = utf8.substr(i, std::min(len, utf8.size() - i));
                if (unstorable->find(character) == std::string::npos)
                    unstorable->append(character);
            }
        }
        i += std::min(len, utf8.size() - i);
    }
    return out;
}

} // namespace

std::string Utf8To1252(const std::string& utf8)
{
    return Encode1252(utf8, nullptr);
}

std::string Unstorable1252(const std::string& utf8)
{
    std::string unstorable;
    Encode1252(utf8, &unstorable);
    return unstorable;
}

std::string Cp1252ToUtf8(const std::string& cp1252)
{
    std::string out;
    out.reserve(cp1252.size() * 2);
    iconv_t cd = kNoConverter;
    bool opened = false;
    for (char ch : cp1252) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
            continue;
        }
        if (!opened) {
            cd = From1252().Get();
            opened = true;
        }
        if (IsUnassigned1252(c) || cd == kNoConverter) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            continue;
        }
        char in = ch;
        char* inPtr = &in;
        size_t inLeft = 1;
        char buf[8];
        char* outPtr = buf;
        size_t outLeft = sizeof buf;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            out.push_back('?');
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else {
            out.append(buf, static_cast<size_t>(outPtr - buf));
        }
    }
    return out;
}

std::string Utf8Cut(const std::string& utf8, size_t maxBytes)
{
    if (utf8.size() <= maxBytes)
        return utf8;
    size_t end = maxBytes;
    // Step back over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return utf8.substr(0, end);
}

std::string WithoutControls(const std::string& utf8, bool keepLineBreaks)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const bool lineBreak = c == '\n' || c == '\r' || c == '\t';
        if ((c < 0x20 && !(keepLineBreaks && lineBreak)) || c == 0x7F)
            continue;
        // U+0080 to U+009F, the C1 controls: 0xC2 0x80 to 0xC2 0x9F.
        if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80
            && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}
