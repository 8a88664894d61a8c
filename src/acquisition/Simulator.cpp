/*
 * Loads a list of floats once, in the constructor, and replays it in two independent ways. GetNext
 * steps through SimValues with nNextPos, while TakeUntil keeps its own position nTakePos and the
 * running sum fElapsed, so neither call moves the other's place. The loaders fill SimValues from
 * strSimFile or fall back on BuiltInSeries.
 */
#include "acquisition/Simulator.h"

#include "context/AskUser.h"
#include "platform/Files.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char* kNotFoundText = "Simulator File not found. (Random SIN + 0.1Hz SIN).";

void ShowFileError(const std::string& name)
{
    AskUser::Tell("File ERROR: " + name);
}

} // namespace

CSimulator::CSimulator(BOOL bText, const std::string& fileName) : strSimFile(fileName)
{
    SimValues.reserve(100);
    if (bText)
        LoadText();
    else
        LoadBinary();
}

std::vector<float> CSimulator::BuiltInSeries()
{
    std::vector<float> v;
    v.reserve(480);
    // 0.6283185 is a tenth of a full turn, so the sine repeats every 10 values; the second half
    // repeats every 20. Both halves hold whole cycles, so the wrap from the last value to the
    // first brings no jump.
    for (int i = 0; i < 240; ++i)
        v.push_back(static_cast<float>(750.0 + 50.0 * std::sin(0.6283185 * i)));
    for (int i = 0; i < 240; ++i)
        v.push_back(static_cast<float>(750.0 + 50.0 * std::sin(0.3141593 * i)));
    return v;
}

bool CSimulator::ParseInterval(const std::string& line, float* value)
{
    // from_chars accepts neither leading white space nor a plus sign, so both are skipped by hand.
    // What follows the number is ignored: "812 ms" gives 812.
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f'))
        ++p;
    if (p < end && *p == '+')
        ++p;
    double d = 0.0;
    const auto r = std::from_chars(p, end, d);
    if (r.ec != std::errc())
        return false;
    // The interval becomes a 16-bit whole number of ms.
    if (!std::isfinite(d) || d < 1.0 || d >= 32768.0)
        return false;
    *value = static_cast<float>(d);
    return true;
}

void CSimulator::LoadText()
{
    SimValues.clear();
    if (!strSimFile.empty()) {
        const std::string path = Files::Find(strSimFile);
        Bytes data;
        if (path.empty() || !Files::Read(path, data)) {
            ShowFileError(strSimFile);
        } else {
            size_t start = 0;
            while (start < data.size()) {
                const auto* begin = reinterpret_cast<const char*>(data.data());
                const void* nl = std::memchr(begin + start, '\n', data.size() - start);
                // A last line without a newline runs to the end of the data; start then lands past
                // the end and the loop stops.
                const size_t stop = nl ? static_cast<size_t>(static_cast<const char*>(nl) - begin) : data.size();
                float v;
                if (ParseInterval(std::string(begin + start, stop - start), &v))
                    SimValues.push_back(v);
                start = stop + 1;
            }
        }
    }
    // Reached after a missing file, an empty name, or a file in which no line had a usable
    // interval.
    if (SimValues.empty()) {
        AskUser::Tell(kNotFoundText, "", AskUser::Icon::Stop);
        SimValues = BuiltInSeries();
    }
}

void CSimulator::LoadBinary()
{
    SimValues.clear();
    const std::string path = strSimFile.empty() ? std::string() : Files::Find(strSimFile);
    // Only a regular file is read: a FIFO or a device in its place would hold the start.
    const int fd = path.empty() ? -1 : Files::OpenForReading(path);
    std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (!f) {
        // When fdopen fails the descriptor still belongs to this function; once it succeeds,
        // fclose closes both.
        if (fd >= 0)
            close(fd);
        SimValues = BuiltInSeries();
        return;
    }
    unsigned char word[4];
    size_t n;
    while ((n = std::fread(word, 1, sizeof word, f)) == sizeof word) {
        // Assembled byte by byte, so the host's byte order does not matter: 00 80 3B 44 becomes
        // 0x443B8000, which is 750.0.
        const uint32_t bits = static_cast<uint32_t>(word[0]) | (static_cast<uint32_t>(word[1]) << 8) |
                              (static_cast<uint32_t>(word[2]) << 16) | (static_cast<uint32_t>(word[3]) << 24);
        SimValues.push_back(std::bit_cast<float>(bits));
    }
    // The error flag has to be read before fclose ends the stream. Values read before a failure
    // stay in the list.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        ShowFileError(strSimFile);
}

float CSimulator::GetNext()
{
    if (SimValues.empty())
        return 0.0f;
    if (nNextPos < 0 || static_cast<size_t>(nNextPos) >= SimValues.size())
        nNextPos = 0;
    const float v = SimValues[static_cast<size_t>(nNextPos)];
    if (static_cast<size_t>(++nNextPos) >= SimValues.size())
        nNextPos = 0;
    return v;
}

void CSimulator::TakeUntil(float t, std::vector<float>* out)
{
    out->clear();
    const int count = static_cast<int>(SimValues.size());
    while (nTakePos >= 0 && nTakePos < count) {
        const float v = SimValues[static_cast<size_t>(nTakePos)];
        // Nothing is changed before the break, so a value that is not yet due is tried again on
        // the next call. With 750 and 800 in the list, t = 1000 releases 750; 800 waits until t is
        // above 1550. The negated comparison also stops on a NaN.
        const float next = fElapsed + v;
        // A value too small to move the float sum on would hold the loop for ever.
        if (!(next < t) || next == fElapsed)
            break;
        fElapsed = next;
        out->push_back(v);
        if (++nTakePos >= count)
            nTakePos = 0;
    }
}

void CSimulator::Reset()
{
    // Sum and position go back together; GetNext's nNextPos stays where it is.
    fElapsed = 0.0f;
    nTakePos = 0;
}
