/*
 * Turns computed heart rate variability values into the text rows of the report's time and
 * frequency tables. A row is one string whose cells each end in a bar, and SplitTableRow cuts such
 * a string back into cells. The two table functions choose a layout by whether the norms are
 * valid, then build each line through shared row helpers, which print numbers with ReportPrintf
 * and put a dash where there is no number. Both tables come out with eight rows, and within a
 * table the rows have the same number of cells, so a change to one row must keep its bars in step
 * with the heading.
 */
#include "reports/ReportRows.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

// Formats twice: the first pass only counts, the second writes into a string of that size. "%3.1f"
// with 12.34 counts 4, makes room for 5 with the terminator, and is cut back to "12.3". A failed
// or empty format gives an empty string.
std::string ReportPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The first pass uses up args, so the second needs its own copy.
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

// Both limits belong to the range, so a value equal to one is inside. NaN fails both comparisons
// and counts as inside, which is why Star asks Shown first.
bool IsOutsideRange(double value, double low, double high)
{
    return low > value || value > high;
}

// A cell counts only when a bar closes it: "SDNN|ms|42.0|" gives three cells, while in "a|b" the b
// is dropped. Two bars in a row give an empty cell.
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

// The cells of a trial's numbers: each in its printf format, or "-" for every number of a
// trial the analysis computed nothing for and for a number that is none (the logarithm
// of a power of 0, a ratio over 0).
struct Cells {
    bool analysed;

    // The logarithm of 0 is minus infinity and that of a negative number NaN; both fail here, so
    // the cell shows a dash and gets no star.
    bool Shown(double value) const { return analysed && std::isfinite(value); }
    std::string operator()(const char* format, double value) const
    {
        return Shown(value) ? ReportPrintf(format, value) : std::string("-");
    }
    // "*" after a number outside its range.
    const char* Star(double value, double low, double high) const
    {
        return Shown(value) && IsOutsideRange(value, low, high) ? "*" : "";
    }
};

std::string Reference(double lo, double hi)
{
    return ReportPrintf("(%3.1f-%3.1f)<!>|", lo, hi);
}

// A row compared with its limits: name|unit|value[*]|(lo-hi)<!>|
std::string RangedRow(const Cells& cell, const char* name, const char* unit, double value, double lo, double hi)
{
    // The star is decided by the unrounded value: with an upper limit of 100, a value of 100.04
    // prints as "100.0*".
    return std::string(name) + "|" + unit + "|" + cell("%5.1f", value) + cell.Star(value, lo, hi) + "|"
        + Reference(lo, hi);
}

// A frequency row compared by its logarithm (or, for LF / HF, by the shown value):
// name|unit|value|ln[*]|(lo-hi)<!>|
std::string RangedLnRow(
    const Cells& cell, const char* name, const char* unit, double value, double shown, double lo, double hi)
{
    // The limits apply to shown, not to value. A power of 1000 has the logarithm 6.9, so limits of
    // 5 to 7 leave it without a star.
    return std::string(name) + "|" + unit + "|" + cell("%5.1f", value) + "|" + cell("%3.1f", shown)
        + cell.Star(shown, lo, hi) + "|" + Reference(lo, hi);
}

// name|unit|value|<rest>
std::string ValueRow(const Cells& cell, const char* name, const char* unit, double value, const std::string& rest)
{
    // The rest has to bring its own closing bars, one for each column still open.
    return std::string(name) + "|" + unit + "|" + cell("%5.1f", value) + "|" + rest;
}

} // namespace

std::vector<ReportTableRow> TimeDomainRows(const ReportValues& v, const ReportNorms& norms, bool analysed)
{
    const Cells cell { analysed };
    std::vector<ReportTableRow> rows;
    const auto lo = [&](int i) { return static_cast<double>(norms.Low[static_cast<size_t>(i)]); };
    const auto hi = [&](int i) { return static_cast<double>(norms.High[static_cast<size_t>(i)]); };
    const double hr = v[RV_HR], rr = v[RV_MEAN_NN], sdnn = v[RV_SDNN], rmssd = v[RV_RMSSD];
    if (norms.bValid) {
        // Four columns here and in the other layout; a heading and four values in both cases,
        // which the three fillers bring to eight rows.
        rows.push_back(" |Unit|Record|Ref.|");
        rows.push_back(RangedRow(cell, "Mean HR", "bpm", hr, lo(NORM_HR), hi(NORM_HR)));
        rows.push_back(ValueRow(cell, "Mean RR", "ms", rr, " - - - |"));
        rows.push_back(RangedRow(cell, "SDNN", "ms", sdnn, lo(NORM_SDNN), hi(NORM_SDNN)));
        rows.push_back(RangedRow(cell, "RMS-SD", "ms", rmssd, lo(NORM_RMSSD), hi(NORM_RMSSD)));
    } else {
        rows.push_back(" |Unit|Record|   |");
        rows.push_back(ValueRow(cell, "Mean HR", "bpm", hr, " |"));
        rows.push_back(ValueRow(cell, "Mean RR", "ms", rr, " |"));
        rows.push_back(ValueRow(cell, "SDNN", "ms", sdnn, " - - - |"));
        rows.push_back(ValueRow(cell, "RMS-SD", "ms", rmssd, " - - - |"));
    }
    // Fillers: the two tables stand side by side with the same eight rows.
    for (int i = 0; i < 3; ++i)
        rows.push_back(" | | | |");
    return rows;
}

// newFormat changes only the unit's text; the numbers are not converted. lnOfRatio matters only
// when the norms are not valid.
std::vector<ReportTableRow> FrequencyDomainRows(
    const ReportValues& v, const ReportNorms& norms, bool newFormat, bool lnOfRatio, bool analysed)
{
    const Cells cell { analysed };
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
            // The band's logarithm is compared, as its norms are held as logarithms too.
            rows.push_back(RangedLnRow(cell, b.name, unit, value, std::log(value),
                norms.Low[static_cast<size_t>(b.norm)], norms.High[static_cast<size_t>(b.norm)]));
        }
        // The rest fills two columns, an empty Ln and a dashed reference, to reach the five cells
        // of this layout.
        rows.push_back(ValueRow(cell, "LF norm", "n.u.", lfNorm, " | - - - |"));
        rows.push_back(ValueRow(cell, "HF norm", "n.u.", hfNorm, " | - - - |"));
        // The ratio is passed as both value and shown, so it is compared as it is, without a
        // logarithm.
        rows.push_back(RangedLnRow(cell, "LF / HF", " ", ratio, ratio, norms.Low[NORM_LF_HF], norms.High[NORM_LF_HF]));
    } else {
        rows.push_back(" |Unit|Record|Ln|");
        for (const Band& b : bands) {
            const double value = v[static_cast<size_t>(b.value)];
            rows.push_back(ValueRow(cell, b.name, unit, value, cell("%3.1f", std::log(value)) + "|"));
        }
        rows.push_back(ValueRow(cell, "LF norm", "n.u.", lfNorm, " |"));
        rows.push_back(ValueRow(cell, "HF norm", "n.u.", hfNorm, " |"));
        // For a ratio of 2 the last cell reads 0.7 with lnOfRatio and 2.0 without.
        rows.push_back(ValueRow(cell, "LF / HF", " ", ratio, cell("%3.1f", lnOfRatio ? std::log(ratio) : ratio) + "|"));
    }
    return rows;
}
