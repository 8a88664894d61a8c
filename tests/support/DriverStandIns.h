#pragma once
// The stand-in driver libraries of the build (XXDriver.DLL, pws55.dll, pws3x.dll and the
// variants that lack an export): folders that hold them, what they play (the [emulator]
// section of the working folder's device.ini), and the rhythms tests play on them.
#include "support/TestSupport.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

// A folder of the test tree with a library that lacks an export: "no-open", "no-pause"
// (XXDriver.DLL) or "no-gain" (pws55.dll).
inline std::string StandInVariantFolder(const std::string& variant)
{
    return BinPath("../tests/driver-variants/" + variant);
}

// A new folder `name` of the working folder holding copies of the given libraries, each
// from its folder (a file name alone: from the program's folder).
inline std::string LibraryFolderWith(const std::string& name, const std::vector<std::string>& libraries)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::current_path() / name;
    fs::create_directories(folder);
    for (const std::string& lib : libraries) {
        const fs::path from = lib.find('/') == std::string::npos ? fs::path(BinPath(lib)) : fs::path(lib);
        fs::copy_file(from, folder / from.filename(), fs::copy_options::overwrite_existing);
    }
    return folder.string();
}

// device.ini of the working folder with the mains line and the [emulator] section of
// these keys (none: the section alone; `section` false: no section, no unit attached).
inline void WriteEmulator(std::initializer_list<std::pair<std::string, std::string>> keys, bool section = true)
{
    std::string text = "[main]\nfrq=50.0\n";
    if (section) {
        text += "[emulator]\n";
        for (const auto& [key, value] : keys)
            text += key + "=" + value + "\n";
    }
    WriteText("device.ini", text);
}

// Raw 32-bit little-endian floats.
inline void WriteFloatFile(const std::string& path, const std::vector<float>& values)
{
    WriteText(path, FloatBytes(values));
}

inline void WriteIntervalFile(const std::string& path, const std::vector<int>& ms)
{
    std::string text;
    for (const int v : ms)
        text += std::to_string(v) + "\n";
    WriteText(path, text);
}

// n intervals about 800 ms that wander slowly with a little jitter, each within a tenth
// of the one before, no stretch repeating another.
inline std::vector<int> WanderingRhythm(int n, uint32_t seed = 1)
{
    std::vector<int> rr;
    uint32_t state = seed * 2654435761u + 1;
    for (int k = 0; k < n; ++k) {
        state = state * 1664525u + 1013904223u;
        const double jitter = static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 30.0 - 15.0;
        const double slow = 70.0 * std::sin(2.0 * std::numbers::pi * k / 23.0) + 30.0 * std::sin(k / 5.0);
        rr.push_back(static_cast<int>(std::lround(800.0 + slow + jitter)));
    }
    return rr;
}

// A pulse wave at `rate`: one smooth pulse per interval, `swing` from its lowest to its
// highest value, around 0.
inline std::vector<float> PulseWave(int rate, const std::vector<int>& rr, float swing)
{
    std::vector<float> wave;
    for (const int ms : rr) {
        const int n = ms * rate / 1000;
        for (int i = 0; i < n; ++i)
            wave.push_back(static_cast<float>(-0.5 * swing * std::cos(2.0 * std::numbers::pi * i / n)));
    }
    return wave;
}

// Where `stored` runs along `played` (every interval within `tolerance` ms, in order,
// none left out or added): the index of its first interval in `played`, -1 when nowhere.
inline int FindRun(const std::vector<float>& stored, const std::vector<int>& played, double tolerance)
{
    if (stored.empty() || stored.size() > played.size())
        return -1;
    for (size_t at = 0; at + stored.size() <= played.size(); ++at) {
        bool all = true;
        for (size_t j = 0; j < stored.size() && all; ++j)
            all = std::fabs(stored[j] - static_cast<float>(played[at + j])) <= tolerance;
        if (all)
            return static_cast<int>(at);
    }
    return -1;
}
