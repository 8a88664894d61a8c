#include "reports/ReportRows.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

std::string ReportPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

bool IsOutsideRange(double value, double low, double high)
{
    return low > value || value > high;
}

std::vector<std::string> SplitTableRow(const std::string& row)
{
    std::vector<std::string> cells;
    size_t from = 0;
    for (size_t bar = row.find('|'); bar != std::string::npos; bar = row.find('|', from)) {
        cells.push_back(row.substr(from, bar - from));
        from = bar + 1;
    }
    return cells;
}

namespace {

const char* Star(bool outside)
{
    return outside ? "*" : "";
}

// A row compared with its limits: name|unit|value[*]|(lo-hi)<!>|
std::string RangedRow(const char* name, const char* unit, double value, double lo, double hi)
{
    return ReportPrintf(
        "%s|%s|%5.1f%s|(%3.1f-%3.1f)<!>|", name, unit, value, Star(IsOutsideRange(value, lo, hi)), lo, hi);
}

// A frequency row compared by its logarithm (or, for LF / HF, by the shown value):
// name|unit|value|ln[*]|(lo-hi)<!>|
std::string RangedLnRow(const char* name, const char* unit, double value, double shown, double lo, double hi)
{
    return ReportPrintf(
        "%s|%s|%5.1f|%3.1f%s|(%3.1f-%3.1f)<!>|", name, unit, value, shown, Star(IsOutsideRange(shown, lo, hi)), lo, hi);
}

} // namespace

std::vector<ReportTableRow> TimeDomainRows(const ReportValues& v, const ReportNorms& norms)
{
    std::vector<ReportTableRow> rows;
    const auto lo = [&](int i) { return static_cast<double>(norms.Low[static_cast<size_t>(i)]); };
    const auto hi = [&](int i) { return static_cast<double>(norms.High[static_cast<size_t>(i)]); };
    const double hr = v[RV_HR], rr = v[RV_MEAN_NN], sdnn = v[RV_SDNN], rmssd = v[RV_RMSSD];
    if (norms.bValid) {
        rows.push_back(" |Unit|Record|Ref.|");
        rows.push_back(RangedRow("Mean HR", "bpm", hr, lo(NORM_HR), hi(NORM_HR)));
        rows.push_back(ReportPrintf("Mean RR|ms|%5.1f| - - - |", rr));
        rows.push_back(RangedRow("SDNN", "ms", sdnn, lo(NORM_SDNN), hi(NORM_SDNN)));
        rows.push_back(RangedRow("RMS-SD", "ms", rmssd, lo(NORM_RMSSD), hi(NORM_RMSSD)));
    } else {
        rows.push_back(" |Unit|Record|   |");
        rows.push_back(ReportPrintf("Mean HR|bpm|%5.1f| |", hr));
        rows.push_back(ReportPrintf("Mean RR|ms|%5.1f| |", rr));
        rows.push_back(ReportPrintf("%s|ms|%5.1f| - - - |", "SDNN", sdnn));
        rows.push_back(ReportPrintf("RMS-SD|ms|%5.1f| - - - |", rmssd));
    }
    // Fillers: the two tables stand side by side with the same eight rows.
    for (int i = 0; i < 3; ++i)
        rows.push_back(" | | | |");
    return rows;
}

std::vector<ReportTableRow> FrequencyDomainRows(
    const ReportValues& v, const ReportNorms& norms, bool newFormat, bool lnOfRatio)
{
    std::vector<ReportTableRow> rows;
    const char* unit = newFormat ? "ms2/Hz" : "ms2";
    struct Band {
        const char* name;
        int value;
        int norm;
    };
    const Band bands[] = { { "Total Power", RV_TOTAL_POWER, NORM_LN_TP }, { "VLF", RV_VLF, NORM_LN_VLF },
        { "LF", RV_LF, NORM_LN_LF }, { "HF", RV_HF, NORM_LN_HF } };
    const double lfNorm = v[RV_LF_NORM], hfNorm = v[RV_HF_NORM], ratio = v[RV_LF_HF];
    if (norms.bValid) {
        rows.push_back(" |Unit|Record|Ln|Ref.(Ln)|");
        for (const Band& b : bands) {
            const double value = v[static_cast<size_t>(b.value)];
            rows.push_back(RangedLnRow(b.name, unit, value, std::log(value), norms.Low[static_cast<size_t>(b.norm)],
                norms.High[static_cast<size_t>(b.norm)]));
        }
        rows.push_back(ReportPrintf("LF norm|n.u.|%5.1f| | - - - |", lfNorm));
        rows.push_back(ReportPrintf("HF norm|n.u.|%5.1f| | - - - |", hfNorm));
        rows.push_back(RangedLnRow("LF / HF", " ", ratio, ratio, norms.Low[NORM_LF_HF], norms.High[NORM_LF_HF]));
    } else {
        rows.push_back(" |Unit|Record|Ln|");
        for (const Band& b : bands) {
            const double value = v[static_cast<size_t>(b.value)];
            rows.push_back(ReportPrintf("%s|%s|%5.1f|%3.1f|", b.name, unit, value, std::log(value)));
        }
        rows.push_back(ReportPrintf("LF norm|n.u.|%5.1f| |", lfNorm));
        rows.push_back(ReportPrintf("HF norm|n.u.|%5.1f| |", hfNorm));
        rows.push_back(ReportPrintf("LF / HF| |%5.1f|%3.1f|", ratio, lnOfRatio ? std::log(ratio) : ratio));
    }
    return rows;
}
