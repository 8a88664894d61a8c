// The stand-in sensor driver libraries. One source builds "XXDriver.DLL" (the ECG units,
// ZEL_STANDIN_ECG), "pws55.dll" (the pulse-wave sensor with its input gain,
// ZEL_STANDIN_GAIN) and "pws3x.dll" (without it), each with its library's exports.
//
// No unit is attached unless the [emulator] section of device.ini (the file Set_File_Name
// names, else device.ini of the working folder) says what to play:
//
//   [emulator]
//   signal=ecg.f32      channel 0: raw 32-bit little-endian floats, played round
//   intervals=rr.txt    beats: one interval in ms per line, played round; channel 1
//                       repeats the current beat's interval on every value, channel 2 its
//                       beat number (1 for the first beat, 0 before it)
//   tick=55             each Read_Buffer call of a channel gives this many ms of signal
//   rate=256            samples per second of every channel (nan and 0 are answered as given)
//   channels=3          the channel count the library reports
//   min=-2000, max=2000 the display limits of the channels
//   read=-5             the result of reading channel 0: a number, "above" (one more than
//                       the room it was given) or "throw" (a C++ exception); with
//                       read_at=k only the k-th read of channel 0 answers so
//
// File names are taken relative to device.ini's folder. The pulse-wave sensor's wave
// swings with the gain SetGainFactor set (1 until it is called, and for 255).
//
// Variants for tests: ZEL_STANDIN_NO_OPEN, ZEL_STANDIN_NO_PAUSE, ZEL_STANDIN_NO_GAIN leave
// out those exports.
#include "interfaces/DriverExports.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

#ifdef ZEL_STANDIN_ECG
constexpr double kDefaultRate = 256.0;
constexpr double kDefaultMin = -2000.0, kDefaultMax = 2000.0;
#elif defined(ZEL_STANDIN_GAIN)
constexpr double kDefaultRate = 500.0;
constexpr double kDefaultMin = -127.0, kDefaultMax = 128.0;
#else
constexpr double kDefaultRate = 480.0;
constexpr double kDefaultMin = -127.0, kDefaultMax = 128.0;
#endif
constexpr int kHandle = 1;
constexpr int kMaxChannels = 64;
constexpr size_t kMaxSignalBytes = 256u << 20;

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// A file of a folder, its name found regardless of case.
std::string FindFile(const std::string& folder, const std::string& name)
{
    const std::string exact = folder + "/" + name;
    if (access(exact.c_str(), R_OK) == 0)
        return exact;
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir)) {
            if (Lower(e->d_name) == Lower(name)) {
                found = folder + "/" + e->d_name;
                break;
            }
        }
        closedir(dir);
    }
    return found;
}

bool ParseDouble(const std::string& text, double& out)
{
    const std::string t = Trim(text);
    if (t.empty())
        return false;
    const char* first = t.data();
    if (*first == '+')
        ++first;
    return std::from_chars(first, t.data() + t.size(), out).ec == std::errc();
}

struct Settings {
    bool present = false;
    std::string signal, intervals;
    double tick = 55.0;
    double rate = kDefaultRate;
    int channels = 3;
    double minValue = kDefaultMin, maxValue = kDefaultMax;
    std::string read; // empty: normal reads
    long readAt = 0;  // 0: every read of channel 0
};

Settings ReadSettings(const std::string& iniPath, std::string& folder)
{
    Settings s;
    const size_t slash = iniPath.rfind('/');
    folder = slash == std::string::npos ? "." : iniPath.substr(0, slash);
    const std::string path = FindFile(folder, slash == std::string::npos ? iniPath : iniPath.substr(slash + 1));
    std::ifstream in(path);
    std::string line;
    bool inSection = false;
    while (in && std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            inSection = Lower(line) == "[emulator]";
            s.present = s.present || inSection;
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos)
            continue;
        const std::string key = Lower(Trim(line.substr(0, eq)));
        const std::string value = Trim(line.substr(eq + 1));
        double number = 0.0;
        const bool isNumber = ParseDouble(value, number);
        if (key == "signal")
            s.signal = value;
        else if (key == "intervals")
            s.intervals = value;
        else if (key == "tick" && isNumber && number > 0.0 && number < 1e6)
            s.tick = number;
        else if (key == "rate" && isNumber)
            s.rate = number;
        else if (key == "channels" && isNumber)
            s.channels = static_cast<int>(std::clamp(number, -1e6, 1e6));
        else if (key == "min" && isNumber)
            s.minValue = number;
        else if (key == "max" && isNumber)
            s.maxValue = number;
        else if (key == "read")
            s.read = Lower(value);
        else if (key == "read_at" && isNumber && number >= 1.0)
            s.readAt = static_cast<long>(std::min(number, 1e15));
    }
    return s;
}

std::vector<float> ReadFloats(const std::string& path)
{
    std::vector<float> values;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes;
    char chunk[65536];
    while (in && bytes.size() < kMaxSignalBytes) {
        in.read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    }
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const uint32_t bits = static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8
            | static_cast<uint32_t>(bytes[i + 2]) << 16 | static_cast<uint32_t>(bytes[i + 3]) << 24;
        float f;
        std::memcpy(&f, &bits, 4);
        values.push_back(std::isfinite(f) ? f : 0.0f);
    }
    return values;
}

std::vector<double> ReadIntervals(const std::string& path)
{
    std::vector<double> values;
    std::ifstream in(path);
    std::string line;
    while (in && std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        double v = 0.0;
        if (words >> first && ParseDouble(first, v) && v >= 1.0 && v <= 60000.0)
            values.push_back(v);
    }
    return values;
}

// Where a channel's time is in the interval list.
struct BeatCursor {
    long beat = 0;         // beats passed (the current beat's number)
    double nextAt = 0.0;   // ms at which beat `beat + 1` comes
    double interval = 0.0; // the current beat's interval
};

struct Unit {
    bool open = false;
    Settings settings;
    std::vector<float> signal;
    std::vector<double> intervals;
    int gain = 1;
    std::vector<long long> calls, position;
    std::vector<BeatCursor> beats;
    long channel0Reads = 0;

    void Start(const std::string& iniPath)
    {
        std::string folder;
        settings = ReadSettings(iniPath, folder);
        signal.clear();
        intervals.clear();
        if (!settings.signal.empty())
            signal = ReadFloats(FindFile(folder, settings.signal));
        if (!settings.intervals.empty())
            intervals = ReadIntervals(FindFile(folder, settings.intervals));
        gain = 1;
        calls.assign(kMaxChannels, 0);
        position.assign(kMaxChannels, 0);
        beats.assign(kMaxChannels, BeatCursor {});
        for (BeatCursor& b : beats)
            b.nextAt = intervals.empty() ? INFINITY : intervals[0];
        channel0Reads = 0;
        open = settings.present;
    }

    double BeatValue(int channel, double ms)
    {
        BeatCursor& b = beats[static_cast<size_t>(channel)];
        while (!intervals.empty() && ms >= b.nextAt) {
            b.interval = intervals[static_cast<size_t>(b.beat) % intervals.size()];
            ++b.beat;
            b.nextAt += intervals[static_cast<size_t>(b.beat) % intervals.size()];
        }
        return channel == 1 ? b.interval : static_cast<double>(b.beat);
    }

    double Value(int channel, long long k)
    {
        const double ms = static_cast<double>(k) * 1000.0 / settings.rate;
        switch (channel) {
        case 0:
            return signal.empty() ? 0.0 : static_cast<double>(signal[static_cast<size_t>(k) % signal.size()]) * gain;
        case 1:
        case 2:
            return BeatValue(channel, ms);
        default:
            return 0.0;
        }
    }

    int Read(int channel, double* buffer, int room)
    {
        const size_t c = static_cast<size_t>(channel);
        // One tick of this channel: the samples whose time has come.
        ++calls[c];
        const double rate = settings.rate;
        const long long due = std::isfinite(rate) && rate > 0.0
            ? static_cast<long long>(std::floor(static_cast<double>(calls[c]) * settings.tick * rate / 1000.0))
            : position[c];
        const long long wanted = std::max(0LL, due - position[c]);
        const int n = static_cast<int>(std::min<long long>(wanted, room));
        for (int i = 0; i < n; ++i)
            buffer[i] = Value(channel, position[c] + i);
        // What did not fit is lost, as with a unit whose buffer overflowed.
        position[c] += wanted;
        if (channel == 0 && !settings.read.empty()) {
            ++channel0Reads;
            if (settings.readAt == 0 || settings.readAt == channel0Reads) {
                if (settings.read == "above")
                    return room + 1;
                if (settings.read == "throw")
                    throw std::runtime_error("stand-in read fault");
                double result = 0.0;
                if (ParseDouble(settings.read, result))
                    return static_cast<int>(std::clamp(result, -2147483648.0, 2147483647.0));
            }
        }
        return n;
    }
};

Unit g_unit;
std::string g_iniPath = "device.ini";

int OpenUnit()
{
    g_unit.Start(g_iniPath);
    return g_unit.open ? kHandle : -1;
}

bool Valid(int handle)
{
    return g_unit.open && handle == kHandle;
}

} // namespace

#ifndef ZEL_STANDIN_NO_OPEN
STANDIN_EXPORT int Open(int /*unit*/, int /*mode*/)
{
    return OpenUnit();
}
#endif

STANDIN_EXPORT int Initialize(int /*unit*/, int /*mode*/)
{
    return OpenUnit();
}

STANDIN_EXPORT int Total_Channels(int handle)
{
    return Valid(handle) ? g_unit.settings.channels : -1;
}

STANDIN_EXPORT double Signal_Rate(int handle, int channel)
{
    if (!Valid(handle) || channel < 0 || channel >= g_unit.settings.channels)
        return 0.0;
    return g_unit.settings.rate;
}

STANDIN_EXPORT const char* Signal_Name(int handle, int channel)
{
    static const char* const kNames[] = { "Signal", "Interval", "Beat" };
    return Valid(handle) && channel >= 0 && channel < 3 ? kNames[channel] : "";
}

STANDIN_EXPORT double Minimum_Value(int handle, int /*channel*/)
{
    return Valid(handle) ? g_unit.settings.minValue : 0.0;
}

STANDIN_EXPORT double Maximum_Value(int handle, int /*channel*/)
{
    return Valid(handle) ? g_unit.settings.maxValue : 0.0;
}

STANDIN_EXPORT const char* Error_Message(int code)
{
    return code < 0 ? "no unit attached" : "";
}

STANDIN_EXPORT int Read_Buffer(int handle, int channel, double* buffer, int count)
{
    if (!Valid(handle))
        return -1;
    if (channel < 0 || channel >= std::min(g_unit.settings.channels, kMaxChannels) || !buffer || count <= 0)
        return 0;
    return g_unit.Read(channel, buffer, count);
}

STANDIN_EXPORT void Close(int /*handle*/)
{
    g_unit.open = false;
}

STANDIN_EXPORT int Send_Command(int handle, const char* /*command*/)
{
    return Valid(handle) ? 0 : -1;
}

#ifdef ZEL_STANDIN_ECG
#ifndef ZEL_STANDIN_NO_PAUSE
STANDIN_EXPORT int Pause(int handle, int /*pause*/)
{
    return Valid(handle) ? 0 : -1;
}
#endif

STANDIN_EXPORT int Read_DFT(int /*handle*/, int /*channel*/, double* /*buffer*/, int /*count*/)
{
    return 0;
}

STANDIN_EXPORT int Is_Impedance_Mode(int /*handle*/)
{
    return 0;
}

STANDIN_EXPORT void Set_File_Name(const char* path, int /*flags*/)
{
    if (path && *path)
        g_iniPath = path;
}

STANDIN_EXPORT void SetIniFile(const char* path)
{
    Set_File_Name(path, 0);
}

STANDIN_EXPORT int Reset_CO2_T0_0(int /*handle*/)
{
    return 0;
}

STANDIN_EXPORT int Callibrate_CO2_T0_5(int /*handle*/)
{
    return 0;
}
#endif

#if defined(ZEL_STANDIN_GAIN) && !defined(ZEL_STANDIN_NO_GAIN)
STANDIN_EXPORT void SetGainFactor(int gain)
{
    g_unit.gain = gain >= 0 && gain <= 7 ? gain : 1;
}
#endif
