// The charts of the profile-test page: the tachogram, the power spectrum, the balance
// diagram and the summary groups. Every computed coordinate goes through ReportPixel, so
// a value that is not finite (the logarithm of a power of 0, a NaN result) draws no bar,
// point or curve point while frames, scales and names are drawn.
#include "analysis/NormRanges.h"
#include "context/ZelApp.h"
#include "display/DibImage.h"
#include "reports/ReportAxes.h"
#include "reports/WndPrintResult.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr float kLowestFrequency = 0.0033f; // the spectrum is plotted from here
constexpr COLORREF kBlack = 0x000000;

// Half up, then truncated toward zero; false when the value is not finite.
bool Round(double value, int& out)
{
    return ReportPixel(value + 0.5, out);
}

int RoundOr(double value, int fallback)
{
    int out = fallback;
    Round(value, out);
    return out;
}

// A label that reads as the number zero ("0", "-0").
bool ReadsAsZero(const std::string& text)
{
    double value = 1.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value == 0.0;
}

// A curve through computed points: a point that is missing is left out, the curve goes
// on from the last one drawn.
class Curve {
public:
    explicit Curve(CDC* dc)
        : dc(dc)
    {
    }
    void Point(int x, int y)
    {
        if (started)
            dc->LineTo(x, y);
        else
            dc->MoveTo(x, y);
        started = true;
    }

private:
    CDC* dc;
    bool started = false;
};

} // namespace

int CWndPrintResult::TitleDepth(CDC* dc, const std::string& text)
{
    SelectFont(dc, 3);
    const int depth = dc->GetTextExtent(text).cy;
    SelectFont(dc, 2);
    return depth;
}

int CWndPrintResult::Widest(CDC* dc, const std::vector<std::string>& texts)
{
    int widest = 0;
    for (const std::string& t : texts)
        widest = std::max(widest, dc->GetTextExtent(t).cx);
    return widest;
}

void CWndPrintResult::DrawTachogram(CDC* dc, RECT s)
{
    const int L = s.left, T = s.top, R = s.right, B = s.bottom;
    const int h = nTextHeight, mmX = MmX(), mmY = MmY();
    dc->Rectangle(s);
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    const int cw = tm.tmAveCharWidth;
    // Heart rate 10 to 130 bpm on the left, the same levels as intervals on the right.
    std::vector<std::string> rates, intervals;
    for (int k = 0; k <= 5; ++k) {
        const int rate = 10 + 24 * k;
        rates.push_back(ReportPrintf("%d", rate));
        intervals.push_back(ReportPrintf("%d", RoundOr(60000.0 / rate, 0)));
    }
    const std::string bpm = "BPM", ms = "Milliseconds";
    const int gap = TitleGap(), hB = TitleDepth(dc, bpm), hM = TitleDepth(dc, ms);
    // The plot leaves room for each title and its scale's labels side by side.
    const int Pl = std::max(L + 4 * cw, L + 2 * gap + hB + Widest(dc, rates) + nPixPerCmX / 5);
    const int Pr = std::min(R - 5 * cw, R - 2 * gap - hM - Widest(dc, intervals) - mmX);
    const int Pt = T + (B - T) / 15, Pb = B - mmY - h - 1;
    const int pw = Pr - Pl, ph = Pb - Pt;
    dc->Rectangle(Pl, Pt, Pr, Pb);
    SelectFont(dc, 2);

    for (int k = 0; k <= 5; ++k) {
        const int y = Pb - RoundOr(k * ph * 0.2, 0);
        Line(dc, Pl, y, Pl - mmX, y);
        Line(dc, Pr, y, Pr + mmX, y);
        Label(dc, rates[static_cast<size_t>(k)], L, y - h / 2, Pl - nPixPerCmX / 5, y + h / 2, 0x26);
        Label(dc, intervals[static_cast<size_t>(k)], Pr + mmX, y - h / 2, R, y + h / 2, 0x24);
    }

    // Time labels, a tenth of the plot apart: tick k reads k tenths of the trial's whole
    // seconds, each tenth cut to a second; none for a trial without results.
    const long long D = Line0().spanDuration.TotalSeconds();
    const int steps = ReportTimeIntervals(D);
    for (int k = 0; steps > 0 && k <= steps; ++k) {
        const int x = Pl + RoundOr(static_cast<double>(k) * pw / steps, 0);
        Line(dc, x, Pb, x, Pb + mmY);
        const std::string text = ReportSpan::FromSeconds(ReportTimeAt(D, k, steps)).Format();
        const int w = dc->GetTextExtent(text).cx;
        Label(dc, text, x - (w + 5) / 2, Pb + mmY, x + (w + 5) / 2, Pb + mmY + h, 0x24);
    }

    // The heart rate of each beat, evenly by beat number; beyond the scale on its edges.
    // An interval of 0 (an infinite rate) lies on the top edge, a negative one below 10.
    const int n = arrTachogram.GetSize();
    if (n > 0) {
        const float dx = static_cast<float>(pw) / static_cast<float>(n);
        const float ys = static_cast<float>(ph) * (1.0f / 120.0f);
        const auto level = [&](float r, bool rounded, int& y) {
            if (r == 0.0f) {
                y = Pt;
                return true;
            }
            const float height = (60000.0f / r - 10.0f) * ys;
            int up = 0;
            if (!ReportPixel(rounded ? static_cast<double>(height) + 0.5 : static_cast<double>(height), up))
                return false;
            y = std::clamp(Pb - up, Pt, Pb);
            return true;
        };
        Curve curve(dc);
        int y = 0;
        if (level(arrTachogram.Get(0), false, y))
            curve.Point(Pl, y);
        for (int i = 0; i < n; ++i)
            if (level(arrTachogram.Get(i), true, y))
                curve.Point(Pl + RoundOr(static_cast<double>(static_cast<float>(i) * dx), 0), y);
    }

    VerticalTitle(dc, L + gap, Pb, ph, bpm);
    VerticalTitle(dc, R - gap - hM, Pb, ph, ms);
}

void CWndPrintResult::DrawSpectrum(CDC* dc, const RECT* section)
{
    if (!section)
        return;
    const int L = section->left, T = section->top, R = section->right, B = section->bottom;
    const int mmX = MmX(), mmY = MmY();
    dc->Rectangle(*section);
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    const int th = tm.tmHeight, cw = tm.tmAveCharWidth;

    // Only the lower half of the elements counts, within both arrays.
    const std::vector<float>& psd = Line0().Psd;
    const std::vector<float>& freq = Line0().Freq;
    const size_t half = std::min(psd.size(), freq.size()) / 2;
    float peak = 0.0f;
    for (size_t i = 0; i < half; ++i)
        if (psd[i] > peak && freq[i] >= kLowestFrequency)
            peak = psd[i];
    int decimals = 0;
    const float step = ReportAxisStep(peak, 10, &decimals);
    std::vector<std::string> levels;
    for (int k = 0; k <= 10; k += 2)
        levels.push_back(FormatFixed(static_cast<float>(k) * step, decimals));

    const std::string title = "PSD (ms2/Hz)";
    const int gap = TitleGap(), hP = TitleDepth(dc, title);
    const int Pl = std::max(L + 4 * cw, L + 2 * gap + hP + Widest(dc, levels) + nPixPerCmX / 5);
    const int Pt = T + th, Pr = R - (R - L) / 28, Pb = B - 2 * th - mmY - 1;
    const int pw = Pr - Pl, ph = Pb - Pt;
    dc->Rectangle(Pl, Pt, Pr, Pb);

    SelectFont(dc, 2);
    for (int k = 0; k <= 10; k += 2) {
        const int y = Pb - (ph * k) / 10;
        Line(dc, Pl, y, Pl - mmX, y);
        Label(dc, levels[static_cast<size_t>(k / 2)], L, y - th / 2, Pl - nPixPerCmX / 5, y + th / 2, 0x26);
    }
    VerticalTitle(dc, L + gap, Pb, ph, title);

    SelectFont(dc, 2);
    const int q = pw / 5;
    for (int k = 0; k <= 5; ++k) {
        const int x = Pl + (pw * k) / 5;
        Line(dc, x, Pb, x, Pb + mmY);
        const std::string text = k == 0 ? std::string("0") : ReportPrintf("%2.1f", k * 0.1);
        Label(dc, text, x - q, Pb + mmY, x + q, Pb + mmY + th, 0x25);
    }
    Label(dc, "Frequency (Hz)", Pl, Pb + mmY + th, Pr, B, 0x25);

    const double xs = 2.0 * pw;
    const float ys = static_cast<float>(ph) / (10.0f * step);
    const CPen oldPen = dc->GetCurrentPen();
    dc->SelectObject(CPen(PS_DASH, 1, kBlack));
    int band[3] = {};
    const double limits[3] = { 0.04, 0.15, 0.4 };
    for (int b = 0; b < 3; ++b) {
        band[b] = Pl + RoundOr(xs * limits[b], 0);
        Line(dc, band[b], Pb, band[b], Pt);
    }
    Label(dc, "VLF", Pl, T, band[0], Pt, 0x25);
    Label(dc, "LF", band[0], T, band[1], Pt, 0x25);
    Label(dc, "HF", band[1], T, band[2], Pt, 0x25);

    // From the lowest frequency of the very-low band; no such element, no curve.
    size_t first = 0;
    while (first < half && !(freq[first] >= kLowestFrequency))
        ++first;
    if (first < half) {
        dc->SelectObject(CPen(PS_SOLID, ReportCurveWidth(dc), kBlack));
        const float dx = static_cast<float>(pw) / static_cast<float>(half);
        Curve curve(dc);
        const auto point = [&](int x, float density) {
            int up = 0;
            if (Round(static_cast<double>(ys * density), up))
                curve.Point(x, std::max(Pb - up, Pt));
        };
        point(Pl, psd[first]);
        for (size_t i = first + 1; i < half; ++i) {
            int x = 0;
            if (Round(static_cast<double>(static_cast<float>(i) * dx), x))
                point(Pl + x, psd[i]);
        }
    }
    dc->SelectObject(oldPen);
}

void CWndPrintResult::DrawBalance(CDC* dc, RECT s)
{
    const int L = s.left, T = s.top, R = s.right, B = s.bottom;
    const int W = R - L, H = B - T;
    const int h = nTextHeight, mmX = MmX(), mmY = MmY();
    dc->Rectangle(s);
    std::vector<std::string> levels;
    for (int k = 0; k <= 12; k += 2)
        levels.push_back(ReportPrintf("%d", k));
    const std::string title = "High Frequency (Ln)";
    const int gap = TitleGap(), hT = TitleDepth(dc, title);
    const int bl = std::max(L + (3 * W) / 28, L + 2 * gap + hT + Widest(dc, levels) + mmX);
    const int bt = T + (H - 1) / 15, br = R - W / 28, bb = B - 3 * h - 1;
    dc->Rectangle(bl, bt, br, bb);

    SelectFont(dc, 2);
    for (int k = 0; k <= 12; k += 2) {
        const int y = bb - ((bb - bt) * k) / 12;
        Line(dc, bl, y, bl - mmX, y);
        Label(dc, levels[static_cast<size_t>(k / 2)], L, y - h / 2, bl - mmX, y + h / 2, 0x26);
    }
    VerticalTitle(dc, L + gap, bb, bb - bt, title);
    SelectFont(dc, 2);
    // Whole steps of u: a box width that is not a multiple of 12 leaves the remainder.
    const int u = (br - bl) / 12;
    for (int k = 0; k <= 12; k += 2) {
        const int x = bl + k * u;
        Line(dc, x, bb, x, bb + mmY);
        Label(dc, ReportPrintf("%d", k), x - u / 2, bb + mmY, x - u / 2 + u, bb + mmY + h, 0x25);
    }
    Label(dc, "Low Frequency (Ln)", bl, bb + mmY + h, br, bb + mmY + 2 * h, 0x25);

    const float sx = static_cast<float>(br - bl) * 0.0833333f;
    const float sy = static_cast<float>(bb - bt) * 0.0833333f;
    const auto X = [&](float v, int& x) {
        int d = 0;
        if (!Round(static_cast<double>(v * sx), d))
            return false;
        x = bl + d;
        return true;
    };
    const auto Y = [&](float v, int& y) {
        int d = 0;
        if (!Round(static_cast<double>(v * sy), d))
            return false;
        y = bb - d;
        return true;
    };
    float hfLow = 0, hfHigh = 0, lfLow = 0, lfHigh = 0;
    GetNormRanges(theApp, &hfLow, &hfHigh, &lfLow, &lfHigh);

    // The normal box solid, its sides carried on dashed to the diagram's edges.
    const CPen oldPen = dc->GetCurrentPen();
    const CPen dashed(PS_DASH, 1, kBlack), solid(PS_SOLID, 1, kBlack);
    const auto piece = [&](const CPen& pen, int x1, int y1, int x2, int y2) {
        dc->SelectObject(pen);
        Line(dc, x1, y1, x2, y2);
    };
    int xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
    if (X(lfLow, xLow) && X(lfHigh, xHigh) && Y(hfLow, yLow) && Y(hfHigh, yHigh)) {
        for (int y : { yHigh, yLow }) {
            piece(dashed, bl, y, xLow, y);
            piece(solid, xLow, y, xHigh, y);
            piece(dashed, xHigh, y, br, y);
        }
        for (int x : { xLow, xHigh }) {
            piece(dashed, x, bb, x, yLow);
            piece(solid, x, yLow, x, yHigh);
            piece(dashed, x, yHigh, x, bt);
        }
    }
    dc->SelectObject(oldPen);

    // The trial's point: three millimetres where its values put it, also beyond the box.
    const ReportValues& v = Line0().Values;
    int px = 0, py = 0;
    if (Round(static_cast<double>(std::log(v[RV_LF]) * sx), px)
        && Round(static_cast<double>(std::log(v[RV_HF]) * sy), py)) {
        const CBrush oldBrush = dc->GetCurrentBrush();
        dc->SelectObject(CBrush(0xC0C0C0));
        dc->Rectangle(bl + px - mmX, bb - py - mmY, bl + px + nPixPerCmX / 5, bb - py + nPixPerCmY / 5);
        dc->SelectObject(oldBrush);
    }
}

void CWndPrintResult::DrawSummary(CDC* dc, RECT g, const std::vector<float>* values, float minimum, float maximum,
    const std::string& caption, const std::vector<std::string>* names, const std::vector<COLORREF>* colours,
    BYTE stacked)
{
    const int L = g.left, T = g.top, R = g.right, B = g.bottom;
    const int h = nTextHeight, mmX = MmX();
    dc->Rectangle(g);
    SelectFont(dc, 2);
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    const int cw = tm.tmAveCharWidth;
    const int Pl = L + 4 * cw, Pt = T + (B - T) / 10, Pr = R - (R - L) / 20, Pb = B - (B - T) / 10;
    const int pw = Pr - Pl, ph = Pb - Pt;
    dc->Rectangle(Pl, Pt, Pr, Pb);
    Label(dc, caption, L, T, R, T + (B - T) / 10, 0x25);
    dc->SetBkMode(TRANSPARENT);

    // Six levels; on a scale through zero the level that reads 0 is the zero line.
    const float s = (maximum - minimum) * 0.2f;
    const int gap = ph / 5;
    bool hasZero = false;
    int Z = Pb;
    for (int k = 0; k <= 5; ++k) {
        const int y = Pb - (ph * k) / 5;
        Line(dc, Pl, y, Pl - mmX, y);
        const std::string text = FormatFixed(minimum + static_cast<float>(k) * s, 0);
        Label(dc, text, L, Pb - h / 2 - k * gap, Pl - mmX, Pb + h / 2 - k * gap, 0x26);
        if (minimum < 0.0f && !hasZero && ReadsAsZero(text)) {
            hasZero = true;
            Z = y;
        }
    }

    const int n = values ? static_cast<int>(values->size()) : 0;
    const float f = static_cast<float>(ph) / (maximum - minimum);
    if (n == 0 || f == 0.0f || !std::isfinite(f))
        return;
    const int bw = stacked ? pw : pw / n;
    const int nColours = colours ? static_cast<int>(colours->size()) : 0;
    const int nNames = names ? static_cast<int>(names->size()) : 0;
    int below = Pb; // the top of the stacked bar before
    for (int i = 0; i < n; ++i) {
        const float value = (*values)[static_cast<size_t>(i)];
        const float v = (value - minimum) * f;
        const int left = stacked ? Pl + mmX : Pl + i * bw + mmX;
        const int right = stacked ? Pr - mmX : Pl + (i + 1) * bw - mmX;
        RECT bar { left, 0, right, 0 };
        bool ok = true;
        int top = 0;
        if (stacked && i > 0) {
            ok = Round(static_cast<double>(v), top);
            bar.top = below - top;
            bar.bottom = below;
        } else if (stacked || minimum >= 0.0f) {
            ok = Round(static_cast<double>(static_cast<float>(Pb) - v), top);
            bar.top = std::clamp(top, Pt, Pb);
            bar.bottom = Pb;
        } else if (!hasZero) {
            ok = false;
        } else if (value >= 0.0f) {
            // Beyond the scale the bar reaches past the plot's edge.
            ok = Round(static_cast<double>(static_cast<float>(Z) - static_cast<float>(Z - Pt) / maximum * value), top);
            bar.top = top;
            bar.bottom = Z;
        } else {
            ok = Round(static_cast<double>(
                           static_cast<float>(Pb - Z) / std::fabs(minimum) * std::fabs(value) + static_cast<float>(Z)),
                top);
            bar.top = Z;
            bar.bottom = top;
        }
        if (stacked)
            below = ok ? bar.top : below;
        // No bitmap of no or negative size.
        if (ok && bar.Width() > 0 && bar.Height() > 0) {
            if (i < nColours) {
                CDibImage image;
                image.MakeRectImage(
                    *dc, bar.Width(), bar.Height(), &bar, (*colours)[static_cast<size_t>(i)], 1, kBlack);
                image.Free();
            } else {
                const CBrush oldBrush = dc->GetCurrentBrush();
                dc->SelectObject(CBrush(0xFFFFFF));
                dc->Rectangle(bar);
                dc->SelectObject(oldBrush);
            }
        }
        if (i < nNames) {
            const std::string& name = (*names)[static_cast<size_t>(i)];
            if (nNames == 1)
                Label(dc, name, L, Pb, R, B, 0x25);
            else if (stacked)
                Label(dc, name, Pl, Pb, Pr, B, 0x25);
            else
                Label(dc, name, Pl + i * bw, Pb, Pl + (i + 1) * bw, B, 0x25);
        }
    }
}
