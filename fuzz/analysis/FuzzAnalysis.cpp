// The analysis of one trial on any series: a live trial, a stored row on the list screen
// or on a summary screen, and the report's spline, from one input.
//
// Byte 0: bits 0-1 the path (0 live, 1 stored, 2 stored on a summary screen, 3 spline),
// bit 2 values as 16-bit integers (else 32-bit floats), bit 3 a GSR series from the second
// half. Bytes 1-4: the trial's duration (float). The rest: the values.
#include "analysis/SessionData.h"
#include "analysis/Spline.h"
#include "context/ZelApp.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

int g_mode = 0;
int ViewMode() { return g_mode; }

std::vector<float> Decode(const uint8_t* p, size_t n, bool shorts)
{
    std::vector<float> v;
    if (shorts) {
        for (size_t i = 0; i + 2 <= n; i += 2) {
            int16_t s;
            std::memcpy(&s, p + i, 2);
            v.push_back(static_cast<float>(s));
        }
    } else {
        for (size_t i = 0; i + 4 <= n; i += 4) {
            float f;
            std::memcpy(&f, p + i, 4);
            v.push_back(f);
        }
    }
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const int path = data[0] & 3;
    const bool shorts = (data[0] & 4) != 0;
    const bool gsr = (data[0] & 8) != 0;
    float duration;
    std::memcpy(&duration, data + 1, 4);
    std::vector<float> values = Decode(data + 5, size - 5, shorts);

    theApp.bNewFormatRow = 1;
    theApp.pfnGetViewMode = &ViewMode;
    theApp.nElapsedSec = static_cast<int>(values.size());

    if (path == 3) {
        const size_t half = values.size() / 2;
        std::vector<float> xs(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
        std::vector<float> fs(values.begin() + static_cast<std::ptrdiff_t>(half), values.end());
        std::vector<float> out(fs.size());
        SplineInterpolate(static_cast<int>(half), xs.data(), fs.data(), static_cast<int>(out.size()), fs.data(),
                          out.data());
        return 0;
    }

    // One model for the whole run (its destructor would log every input).
    static CSessionData& session = *new CSessionData;
    session.Clear();
    CTrialData row;
    row.fDuration = duration;
    const size_t split = gsr ? values.size() / 2 : values.size();
    for (size_t i = 0; i < values.size(); ++i)
        (i < split ? row.Ibi : row.Gsr).Add(values[i]);
    if (path == 0) {
        session.StoreLiveTrial(0, row.Ibi);
    } else {
        g_mode = path == 1 ? 1 : 3;
        // The list screen appends rows; a summary screen puts each at its trial index.
        const RowLoad load = path == 1 ? RowLoad::Append : RowLoad::AtTrialIndex;
        session.AddTrialFromRecord(row, 1, load);
        row.nTrial = 2;
        session.AddTrialFromRecord(row, 1, load);
    }
    CCheckedArray<float> hr;
    std::string label;
    session.GetSeries(0, 0, hr, label, TRUE);
    session.IsTrialEmpty(0);
    std::vector<float> power, freq;
    session.GetSpectrum(0, power, freq);
    if (!power.empty() && freq.size() != power.size() + 1)
        __builtin_trap();
    return 0;
}
