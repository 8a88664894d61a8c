// The five charts of the Autonomic Balance Report page.
#include "analysis/NormRanges.h"
#include "analysis/ParamIndex.h"
#include "context/ZelApp.h"
#include "display/Graph.h"
#include "display/GraphAdjust.h"
#include "display/GraphMath.h"
#include "reports/ReportAxes.h"
#include "reports/ReportFonts.h"
#include "reports/ReportView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLORREF kGrey = 0xC0C0C0;
// DrawPower applies this limit both to the search for the peak and to the start of the curve, so a
// high value below it cannot set the scale.
constexpr float kLowestFrequency = 0.0033f; // the spectrum is plotted from here

// The screen is drawn in colour regardless of the setting; a printer follows bColorPrint.
bool Colored(const CDC* dc)
{
    return !dc->IsPrinting() || theApp.bColorPrint;
}

void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

void Label(CDC* dc, const std::string& text, int left, int top, int right, int bottom, UINT format)
{
    DrawFittedText(*dc, text, RECT { left, top, right, bottom }, format);
}

// A curve through computed points; a point whose value is not finite is left out.
class Curve {
public:
    explicit Curve(CDC* dc)
        : dc(dc)
    {
    }
    // The first finite point moves the pen and later ones draw to it. A point left out does not
    // break the curve: the next finite one is joined straight to the last one drawn. The top limit
    // holds for every point, the bottom one when clampBottom asks for it.
    void Point(int x, double y, int top, int bottom, bool clampBottom)
    {
        int py = 0;
        if (!ReportPixel(y, py))
            return;
        py = std::max(py, top);
        if (clampBottom)
            py = std::min(py, bottom);
        if (started)
            dc->LineTo(x, py);
        else
            dc->MoveTo(x, py);
        started = true;
    }

private:
    CDC* dc;
    bool started = false;
};

// A bar's top from its value on a scale of ppu pixels per unit; false when the value is
// not finite.
bool BarTop(int base, float ppu, float value, int& top)
{
    // Coordinates grow downwards, so a larger value gives a smaller top: base 400, 20 pixels per
    // unit and a value of 6.5 give 270. A negative value lands below the base.
    return ReportPixel(static_cast<double>(static_cast<float>(base) - ppu * value), top);
}

void ReferenceMark(CDC* dc, int c, int yL, int yH)
{
    Line(dc, c - 5, yL, c + 5, yL);
    Line(dc, c, yL, c, yH);
    Line(dc, c - 5, yH, c + 5, yH);
}

// Zero gives minus infinity and a negative value NaN. ReportPixel refuses both, so such a value
// gets no bar and no point.
float LnOf(float v)
{
    return std::log(v);
}

} // namespace

void CReportView::ChartFrame(CDC* dc, const RECT& r, const RECT& plot)
{
    const CBrush oldBrush = dc->GetCurrentBrush();
    if (Colored(dc))
        dc->SelectObject(CBrush(theApp.clrBackground));
    dc->Rectangle(r);
    dc->Rectangle(plot);
    if (Colored(dc)) {
        // The fill covers the border just drawn by Rectangle, so the frame is drawn once more on
        // top.
        dc->FillSolidRect(plot, theApp.clrPlot);
        ReportDrawFrame(dc, &plot);
    }
    dc->SelectObject(oldBrush);
}

// The margins are shares of the width, three parts of d on the left for the labels and one on the
// right: a width of 400 with d = 20 leaves 60 and 20. The caller gets the context back with font 2
// selected and a transparent background, which its labels rely on.
RECT CReportView::BarChartFrame(CDC* dc, const RECT& r, int d, const char* title)
{
    const int W = r.Width(), H = r.Height();
    const RECT plot { r.left + (3 * W) / d, r.top + H / 10, r.right - W / d, r.bottom - H / 10 };
    ChartFrame(dc, r, plot);
    SelectFont(dc, 2);
    Label(dc, title, r.left, r.top, r.right, plot.top, 0x25);
    dc->SetBkMode(TRANSPARENT);
    return plot;
}

// Draws the tick but hands its label back undrawn, because LeftAxisLabels has to see the whole
// column before it can place one.
CReportView::AxisLabel CReportView::BarTick(CDC* dc, const RECT& plot, int k, const std::string& label)
{
    const int Ux = nPixPerCmX / 10, h = nTextHeight;
    const int ph = plot.bottom - plot.top;
    const int y = plot.bottom - (ph * k) / 5;
    Line(dc, plot.left, y, plot.left - Ux, y);
    // The label's box of one row moves up by a fifth of the plot per tick.
    const int centre = plot.bottom - k * (ph / 5);
    return AxisLabel { label, centre - h / 2, centre - h / 2 + h };
}

// Works in two passes: the first finds the largest overlap between a label and the vertical title,
// the second draws the labels moved right by that amount. One shift for the column keeps the
// labels aligned. If the title ends at 30 and the widest label in its way starts at 24, the column
// moves by 6.
void CReportView::LeftAxisLabels(
    CDC* dc, const RECT& r, int right, int pb, int ph, const std::string& title, const std::vector<AxisLabel>& labels)
{
    int shift = 0;
    if (!title.empty()) {
        // The title is measured in its own font, then the caller's font comes back, because the
        // labels are measured and drawn in that one.
        const CFont old = dc->SelectObject(pFont[3]);
        const SIZE t = dc->GetTextExtent(title);
        dc->SelectObject(old);
        // The title reads upwards from (r.left + gap, y): its cell height across, its width up.
        const int y = pb - ph / 2 + t.cx / 2;
        const int titleRight = r.left + TitleGap() + t.cy, titleTop = y - t.cx;
        for (const AxisLabel& l : labels) {
            const SIZE e = dc->GetTextExtent(l.text);
            const int top = l.top + (l.bottom - l.top - e.cy) / 2; // centred in its row
            const int left = right - e.cx;
            // Labels above or below the title do not count, however far left they reach.
            if (top < y && titleTop < top + e.cy && left < titleRight)
                shift = std::max(shift, titleRight - left);
        }
    }
    for (const AxisLabel& l : labels)
        Label(dc, l.text, r.left, l.top, right + shift, l.bottom, 0x26);
}

// The text runs upwards, so it starts half its length below the middle of the plot: with the
// middle at 250 and a length of 80 it runs from 290 to 210. Font 3 stays selected afterwards, so
// callers that go on with labels select theirs again.
void CReportView::VerticalTitle(CDC* dc, int x, int pb, int ph, const std::string& text)
{
    SelectFont(dc, 3);
    const int w = dc->GetTextExtent(text).cx;
    dc->TextOut(x, pb - ph / 2 + w / 2, text);
}

void CReportView::DrawRRTahogram(CDC* dc, RECT r)
{
    const CReportLine& line = PageLine();
    const int Ux = nPixPerCmX / 10, Uy = nPixPerCmY / 10, h = nTextHeight;
    const int W = r.Width(), H = r.Height();
    // Below the plot there is room for a tick and one row of time labels.
    const RECT plot { r.left + W / 18, r.top + H / 15, r.right - W / 16, r.bottom - Uy - h - 1 };
    const int pl = plot.left, pr = plot.right, pt = plot.top, pb = plot.bottom;
    const int pw = pr - pl, ph = pb - pt;
    ChartFrame(dc, r, plot);
    dc->SetBkMode(TRANSPARENT);
    SelectFont(dc, 2);

    // The heart-rate scale of the review screen: base b and span S in bpm, the view of
    // the session charts' HR chart while the review window exists, else its stored scale.
    GraphAdjustRecord scale;
    // The scale is settled in three steps, each overriding the one before: these defaults, the
    // stored working record, then the review graph. The graph counts when its span, cut to a whole
    // number, is above zero.
    scale.nYSpan = 80;
    scale.nYBase = 40;
    if (theApp.GraphAdjust)
        theApp.GraphAdjust->GetWorking(GraphHrReview, &scale);
    GraphSettings screen;
    if (const CGraph* hr = GetReviewGraphSettings(GraphHrReview, &screen); hr && TruncToInt(hr->fYSpan) > 0) {
        scale.nYSpan = TruncToInt(hr->fYSpan);
        scale.nYBase = TruncToInt(hr->fYBase);
    }
    const int S = scale.nYSpan, b = scale.nYBase;

    // Y axis: heart rate on the left, the same point as an R-R interval on the right.
    std::vector<AxisLabel> left;
    // Nine ticks make eight steps. With base 40 and span 80 the left side reads 40, 50 up to 120
    // bpm, and the right side the matching intervals from 1500 down to 500 ms.
    for (int k = 0; k <= 8; ++k) {
        const int y = pb - static_cast<int>(k * (ph * 0.125) + 0.5);
        // A damaged scale must not overflow the label.
        const long long value = b + static_cast<long long>(k) * (S / 8);
        Line(dc, pl, y, pl - Ux, y);
        Line(dc, pr, y, pr + Ux, y);
        left.push_back({ ReportPrintf("%lld", value), y - h / 2, y + h / 2 });
        // 0 bpm has no interval.
        if (value != 0)
            Label(dc, ReportPrintf("%lld", static_cast<long long>(60000.0 / static_cast<double>(value) + 0.5)), pr + Ux,
                y - h / 2, r.right, y + h / 2, 0x24);
    }
    // The title is passed here for its size and drawn at the end of the method, since drawing it
    // changes the font that the time labels need.
    LeftAxisLabels(dc, r, pl - 2 * Ux, pb, ph, "BPM", left);

    // Time axis, a tenth of the plot apart: tick k reads k tenths of the trial's whole
    // seconds, each tenth cut to a second.
    const long long T = line.spanDuration.TotalSeconds();
    const int intervals = ReportTimeIntervals(T);
    for (int k = 0; intervals > 0 && k <= intervals; ++k) {
        const int x = pl + static_cast<int>(k * (static_cast<double>(pw) / intervals) + 0.5);
        Line(dc, x, pb, x, pb + Uy);
        const std::string text = ReportSpan::FromSeconds(ReportTimeAt(T, k, intervals)).Format();
        // The box is a little wider than the text and centred on the tick.
        const int w = dc->GetTextExtent(text).cx + 5;
        Label(dc, text, x - w / 2, pb + Uy, x - w / 2 + w, pb + Uy + h, 0x24);
    }

    // The intervals as heart rates, one point per beat.
    const int n = line.Tachogram.GetSize();
    // Pixels per bpm. A plot 320 high with a span of 80 gives 4, so an interval of 1000 ms, which
    // is 60 bpm, stands 80 pixels above the bottom when the base is 40.
    const float ys = static_cast<float>(ph) / static_cast<float>(S);
    Curve curve(dc);
    // Without beats there is no first interval to read and no count to divide the width by.
    if (n == 0) {
        dc->MoveTo(pl, pb);
    } else {
        const float xs = static_cast<float>(pw) / static_cast<float>(n);
        // Starts the curve at the left edge with the first beat, which the loop then visits again
        // at the same x.
        curve.Point(pl, pb - std::trunc((60000.0f / line.Tachogram[0] - static_cast<float>(b)) * ys), pt, pb, true);
        for (int i = 0; i < n; ++i) {
            int x = 0;
            ReportPixel(pl + std::trunc(i * xs + 0.5f), x);
            // An interval of zero gives an infinite rate, which Curve leaves out. Rates outside
            // the scale are held at the plot's top or bottom.
            const float rate = 60000.0f / line.Tachogram[i] - static_cast<float>(b);
            curve.Point(x, pb - std::trunc(rate * ys + 0.5f), pt, pb, true);
        }
    }

    VerticalTitle(dc, r.left + TitleGap(), pb, ph, "BPM");
    // Font 3 is still selected from the title before, so the height is measured in the font that
    // draws this text. It is taken off so that the title ends inside the frame.
    const int msHeight = dc->GetTextExtent("Milliseconds").cy;
    VerticalTitle(dc, r.right - TitleGap() - msHeight, pb, ph, "Milliseconds");
}

// Draws the field of ln LF against ln HF with the trial's point, and returns the sentence for
// where the point lies. The text is empty for a trial that is not analysed, though the axes and
// the fields are still drawn.
std::string CReportView::DrawABD(CDC* dc, RECT r)
{
    const CReportLine& line = PageLine();
    const int Ux = nPixPerCmX / 10, Uy = nPixPerCmY / 10, h = nTextHeight;
    const int W = r.Width(), H = r.Height();
    const RECT plot { r.left + (3 * W) / 28, r.top + (H - 1) / 15, r.right - W / 28, r.bottom - 3 * h - 1 };
    const int pl = plot.left, pr = plot.right, pt = plot.top, pb = plot.bottom;
    const int pw = pr - pl, ph = pb - pt;
    ChartFrame(dc, r, plot);
    dc->SetBkMode(TRANSPARENT);
    SelectFont(dc, 2);

    // ln HF up, ln LF across, both 0 to 10.
    const char* const yTitle = "High Frequency (Ln)";
    std::vector<AxisLabel> left;
    for (int v = 0; v <= 10; v += 2) {
        const int y = pb - (ph * v) / 10;
        Line(dc, pl, y, pl - Ux, y);
        left.push_back({ ReportPrintf("%d", v), y - h / 2, y + h / 2 });
    }
    LeftAxisLabels(dc, r, pl - 2 * Ux, pb, ph, yTitle, left);
    VerticalTitle(dc, r.left + TitleGap(), pb, ph, yTitle);
    // Back from the title's font before the labels of the lower axis.
    SelectFont(dc, 2);
    const int d = pw / 10;
    for (int v = 0; v <= 10; v += 2) {
        const int x = pl + v * d;
        Line(dc, x, pb, x, pb + Uy);
        Label(dc, ReportPrintf("%d", v), x - d / 2, pb + Uy, x + d - d / 2, pb + Uy + h, 0x25);
    }
    Label(dc, "Low Frequency (Ln)", pl, pb + Uy + h, pr, pb + Uy + 2 * h, 0x25);

    // The nine fields: the normal box drawn solid, its sides continued dashed.
    float hfLow = 0, hfHigh = 0, lfLow = 0, lfHigh = 0;
    GetNormRanges(theApp, &hfLow, &hfHigh, &lfLow, &lfHigh);
    // Both helpers turn a logarithm into a coordinate, ten units to the side of the plot: in a
    // plot 300 wide, 5.2 lies 156 from the left edge.
    const auto X = [&](float v, int& x) { return ReportPixel(pl + std::trunc(v * (pw * 0.1) + 0.5), x); };
    const auto Y = [&](float v, int& y) { return ReportPixel(pb - std::trunc(v * (ph * 0.1) + 0.5), y); };
    int xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
    // One limit that is not finite leaves out the whole grid, as the fields need all four lines.
    if (X(lfLow, xLow) && X(lfHigh, xHigh) && Y(hfLow, yLow) && Y(hfHigh, yHigh)) {
        const CPen dashed(PS_DASH, 1, 0x000000);
        const CPen solid(PS_SOLID, 1, 0x000000);
        const CPen oldPen = dc->SelectObject(dashed);
        // From the plot's edge dashed to the box, solid along it, dashed on to the edge.
        const auto field = [&](POINT from, POINT a, POINT b, POINT to) {
            dc->SelectObject(dashed);
            Line(dc, from.x, from.y, a.x, a.y);
            dc->SelectObject(solid);
            Line(dc, a.x, a.y, b.x, b.y);
            dc->SelectObject(dashed);
            Line(dc, b.x, b.y, to.x, to.y);
        };
        for (int y : { yHigh, yLow })
            field({ pl, y }, { xLow, y }, { xHigh, y }, { pr, y });
        // Runs from the bottom edge upwards, so the lower limit comes first, although its y is the
        // larger.
        for (int x : { xLow, xHigh })
            field({ x, pb }, { x, yLow }, { x, yHigh }, { x, pt });
        dc->SelectObject(oldPen);
    }

    // The trial's point where its values put it, also beyond the plot; a trial without
    // results has neither point nor interpretation.
    if (!line.bAnalysed)
        return {};
    const float a = LnOf(line.Values[RV_LF]);
    const float c = LnOf(line.Values[RV_HF]);
    int px = 0, py = 0;
    // A power of zero has no finite logarithm and draws no marker, but it still counts as below
    // its range in the sentence.
    if (ReportPixel(std::trunc((pw * 0.1f) * a + 0.5f), px) && ReportPixel(std::trunc((ph * 0.1f) * c + 0.5f), py)) {
        const CBrush oldBrush = dc->SelectObject(CBrush(kGrey));
        // The marker is three tenths of a centimetre a side and reaches one tenth left of and
        // above the point.
        dc->Rectangle(pl + px - Ux, pb - py - Uy, pl + px + 2 * Ux, pb - py + 2 * Uy);
        dc->SelectObject(oldBrush);
    }
    // LF goes first because it picks the row. If ln LF is above its limits and ln HF within its
    // own, the levels are 3 and 2, which reads as moderate sympathetic dominance.
    return BalanceInterpretation(ActivityLevel(a, lfLow, lfHigh), ActivityLevel(c, hfLow, hfHigh));
}

void CReportView::DrawComponents(CDC* dc, RECT r)
{
    const CReportLine& line = PageLine();
    const ReportValues& v = line.Values;
    const bool ln = theApp.IsLnDisplay() != 0;
    const int Ux = nPixPerCmX / 10;
    const RECT plot = BarChartFrame(dc, r, 20, "ZEL Components");
    const int pl = plot.left, pt = plot.top, pb = plot.bottom;
    const int pw = plot.right - pl, ph = pb - pt;

    // The logarithmic axis is fixed at 0 to 10. Otherwise total power sets one scale for the four
    // bars, so their heights can be compared.
    const float range = ln ? 10.0f : v[RV_TOTAL_POWER];
    int decimals = 0;
    // For the range 10 this gives a step of 2 with one decimal, so the labels run from 0.0 to
    // 10.0.
    const float step = ReportAxisStep(range, 5, &decimals);
    std::string unit;
    if (ln)
        GetParamUnit(PARAM_VLF, unit, FALSE);
    std::vector<AxisLabel> left;
    for (int k = 0; k <= 5; ++k)
        left.push_back(BarTick(dc, plot, k, ReportAxisLabel(static_cast<float>(k) * step, decimals)));
    LeftAxisLabels(dc, r, pl - 2 * Ux, pb, ph, unit, left);

    // The plot's height stands for five steps, whatever the range was: 300 pixels at a step of 2
    // give 30 per unit.
    const float ppu = static_cast<float>(ph) / (step * 5.0f);
    const int bw = pw / 4;
    const COLORREF oldBk = dc->GetBkColor();
    const CBrush oldBrush = dc->SelectObject(CBrush(kGrey));
    // A plot without height or a range without a usable size keeps its axis and gets no bars.
    if (ppu != 0.0f && std::isfinite(ppu) && ReportRangeUsable(range)) {
        // The order has to match the names under the bars, which are placed by the same index.
        const struct {
            int value;
            int color;
            int norm;
        } bars[4] = { { RV_TOTAL_POWER, PARAM_TOTAL_POWER, NORM_LN_TP }, { RV_VLF, PARAM_VLF, NORM_LN_VLF },
            { RV_LF, PARAM_LF, NORM_LN_LF }, { RV_HF, PARAM_HF, NORM_LN_HF } };
        for (int j = 0; j < 4; ++j) {
            const float raw = v[static_cast<size_t>(bars[j].value)];
            const float value = ln ? LnOf(raw) : raw;
            int top = 0;
            if (!BarTop(pb, ppu, value, top))
                continue;
            top = std::max(top, pt);
            // The gaps are uneven, two units before the bar and four after it: a quarter 100 wide
            // with Ux = 4 holds a bar from 8 to 84.
            const int x1 = pl + j * bw + 2 * Ux;
            const int x2 = pl + (j + 1) * bw - 4 * Ux;
            // A logarithm at or below zero puts the top at or under the base line, so there is
            // nothing to fill.
            if (top < pb)
                CGraph::FillShadedRect(dc, x1, top, x2, pb, CGraph::GetParamColor(bars[j].color), 0, 0.8f);
        }
        // The limits used here are logarithms, so they are drawn on the logarithmic axis alone.
        if (ln && bNormValid) {
            for (int j = 0; j < 4; ++j) {
                const int q = bars[j].norm;
                // The middle of the bar above: in the example of 8 to 84 it is 46. A change to the
                // gaps has to be made here too.
                const int c = pl + j * bw + 2 * Ux + (bw - 6 * Ux) / 2;
                int yL = 0, yH = 0;
                if (!BarTop(pb, ppu, NormLow[static_cast<size_t>(q)], yL)
                    || !BarTop(pb, ppu, NormHigh[static_cast<size_t>(q)], yH))
                    continue;
                ReferenceMark(dc, c, std::max(yL, pt), std::max(yH, pt));
            }
        }
    }
    // The grey brush and the background colour are put back before the names are drawn, so that
    // the next drawing does not inherit them.
    dc->SelectObject(oldBrush);
    dc->SetBkColor(oldBk);

    static const char* const names[4] = { "Total Power", "VLF", "LF", "HF" };
    for (int j = 0; j < 4; ++j)
        Label(dc, names[j], pl + j * bw, pb, pl + (j + 1) * bw, r.bottom, j == 0 ? 0x24 : 0x25);
    if (ln)
        VerticalTitle(dc, r.left + TitleGap(), pb, ph, unit);
    SelectFont(dc, 0);
}

void CReportView::DrawRatio(CDC* dc, RECT r)
{
    const CReportLine& line = PageLine();
    const float ratio = line.Values[RV_LF_HF];
    const bool ln = theApp.IsLnDisplay() != 0;
    const int Ux = nPixPerCmX / 10;
    const RECT plot = BarChartFrame(dc, r, 8, "LF/HF Ratio");
    const int pl = plot.left, pr = plot.right, pt = plot.top, pb = plot.bottom;
    const int pw = pr - pl, ph = pb - pt;

    // With the Ln display the axis runs from -1 to 4 around a zero line.
    int decimals = 1;
    // These starting values serve the Ln display as they are; the plain display replaces them with
    // a step fitted to the ratio.
    float step = 1.0f;
    if (!ln)
        step = ReportAxisStep(ratio, 5, &decimals);
    std::string unit;
    if (ln)
        GetParamUnit(PARAM_LF_HF, unit, FALSE);
    int base = pb;
    std::vector<AxisLabel> left;
    for (int k = 0; k <= 5; ++k) {
        const float value = ln ? static_cast<float>(k - 1) * step : static_cast<float>(k) * step;
        left.push_back(BarTick(dc, plot, k, ReportAxisLabel(value, ln ? 1 : decimals)));
        // Tick 1 reads zero on the logarithmic axis, so the bars start from here instead of from
        // the bottom.
        if (ln && k == 1) {
            base = pb - (ph * k) / 5;
            Line(dc, pl, base, pr, base);
        }
    }
    LeftAxisLabels(dc, r, pl - 2 * Ux, pb, ph, unit, left);

    const float ppu = static_cast<float>(ph) / (step * 5.0f);
    const COLORREF oldBk = dc->GetBkColor();
    const CBrush oldBrush = dc->SelectObject(CBrush(kGrey));
    // The Ln axis is fixed and does not depend on the ratio, so the range is tested for the plain
    // display alone.
    if (ppu != 0.0f && std::isfinite(ppu) && (ln || ReportRangeUsable(ratio))) {
        const float value = ln ? LnOf(ratio) : ratio;
        int y = 0;
        if (BarTop(base, ppu, value, y)) {
            int top = y, bottom = pb;
            // The bar hangs from the zero line on either side. With 60 pixels per unit, a ratio of
            // 2 rises about 42 above it and a ratio of 0.5 falls as far below. A ratio of 1 leaves
            // no height and draws no bar.
            if (ln) {
                top = std::min(y, base);
                bottom = std::max(y, base);
            }
            top = std::max(top, pt);
            // Logarithms below -1 would pass the lower end of the axis and are cut there.
            bottom = std::min(bottom, pb);
            if (top < bottom)
                CGraph::FillShadedRect(
                    dc, pl + 2 * Ux, top, pr - 2 * Ux, bottom, CGraph::GetParamColor(PARAM_LF_HF), 0, 0.8f);
        }
        // The limits are ratios; on the logarithmic axis they stand at their logarithms.
        if (ln && bNormValid) {
            // One unit above the bottom is the zero line again, here in floating point so that the
            // limits are rounded once.
            const float zero = static_cast<float>(pb) - ppu;
            int yL = 0, yH = 0;
            if (ReportPixel(std::trunc(zero - ppu * LnOf(NormLow[NORM_LF_HF])), yL)
                && ReportPixel(std::trunc(zero - ppu * LnOf(NormHigh[NORM_LF_HF])), yH))
                ReferenceMark(dc, pl + 2 * Ux + (pw - 6 * Ux) / 2, std::max(yL, pt), std::max(yH, pt));
        }
    }
    dc->SelectObject(oldBrush);
    dc->SetBkColor(oldBk);

    // A ratio of exactly 1 takes the second text.
    if (line.bAnalysed)
        Label(dc, ratio > 1.0f ? "LF Dominance" : "HF Dominance", r.left, pb, r.right, r.bottom, 0x25);
    if (ln)
        VerticalTitle(dc, r.left + TitleGap(), pb, ph, unit);
    SelectFont(dc, 0);
}

void CReportView::DrawPower(CDC* dc, const RECT* rp)
{
    if (!rp)
        return;
    const RECT r = *rp;
    const CReportLine& line = PageLine();
    const int Ux = nPixPerCmX / 10, Uy = nPixPerCmY / 10;
    TEXTMETRIC tm;
    // The row height is read from the font that is selected on entry, so this has to stay ahead of
    // the first SelectFont.
    dc->GetTextMetrics(&tm);
    const int hf = tm.tmHeight;
    const int W = r.Width();
    const RECT plot { r.left + (4 * W) / 28, r.top + hf, r.right - W / 28, r.bottom - 2 * hf - Uy - 1 };
    const int pl = plot.left, pr = plot.right, pt = plot.top, pb = plot.bottom;
    const int pw = pr - pl, ph = pb - pt;
    ChartFrame(dc, r, plot);
    dc->SetBkMode(TRANSPARENT);

    // The peak from 0.0033 Hz up to the middle of the spectrum.
    const std::vector<float>& psd = line.Psd;
    const std::vector<float>& freq = line.Freq;
    const int n = static_cast<int>(psd.size());
    // Bounded by both arrays, so that an index below half is valid in the frequencies as well as
    // in the spectrum.
    const int half = std::min(n / 2, static_cast<int>(freq.size()));
    float peak = 0.0f;
    for (int k = 0; k < half; ++k)
        if (freq[static_cast<size_t>(k)] >= kLowestFrequency && psd[static_cast<size_t>(k)] > peak)
            peak = psd[static_cast<size_t>(k)];
    int decimals = 0;
    // A peak of 900 over ten ticks gives a step of 100 and an axis up to 1000. With no peak the
    // step is 1, which still gives the curve a scale.
    const float step = ReportAxisStep(peak, 10, &decimals);

    SelectFont(dc, 2);
    const char* const yTitle = theApp.IsNewFormatRow() ? "PSD (ms2/Hz)" : "PSD (ms2)";
    std::vector<AxisLabel> left;
    // Ticks stand at every second step, so at a step of 100 they read 0, 200 and on to 1000.
    for (int k = 0; k <= 10; k += 2) {
        const int y = pb - (ph * k) / 10;
        Line(dc, pl, y, pl - Ux, y);
        left.push_back({ ReportAxisLabel(static_cast<float>(k) * step, decimals), y - hf / 2, y + hf / 2 });
    }
    LeftAxisLabels(dc, r, pl - 2 * Ux, pb, ph, yTitle, left);
    VerticalTitle(dc, r.left + TitleGap(), pb, ph, yTitle);
    SelectFont(dc, 2);
    for (int k = 0; k <= 5; ++k) {
        const int x = pl + (pw * k) / 5;
        Line(dc, x, pb, x, pb + Uy);
        const std::string text = k == 0 ? std::string("0") : ReportPrintf("%2.1f", k * 0.1);
        // The box reaches a fifth of the plot to either side, which centres the text on its tick.
        Label(dc, text, x - pw / 5, pb + Uy, x + pw / 5, pb + Uy + hf, 0x25);
    }
    Label(dc, "Frequency (Hz)", pl, pb + Uy + hf, pr, r.bottom, 0x25);

    // The bands.
    const CPen oldPen = dc->SelectObject(CPen(PS_DASH, 1, 0x000000));
    const CBrush oldBrush = dc->GetCurrentBrush();
    int xs[3] = {};
    const float edges[3] = { 0.04f, 0.15f, 0.4f };
    for (int i = 0; i < 3; ++i) {
        // The width stands for 0.5 Hz, hence the factor of two: in a plot 500 wide the edges lie
        // at 40, 150 and 400.
        xs[i] = pl + static_cast<int>(2.0 * pw * edges[i] + 0.5);
        Line(dc, xs[i], pb, xs[i], pt);
    }
    // The captions stand in the strip above the plot, each between the edges of its band.
    Label(dc, "VLF", pl, r.top, xs[0], pt, 0x25);
    Label(dc, "LF", xs[0], r.top, xs[1], pt, 0x25);
    Label(dc, "HF", xs[1], r.top, xs[2], pt, 0x25);

    // The curve, by index: index n/2 would stand at the right edge (0.5 Hz).
    dc->SelectObject(CPen(PS_SOLID, ReportCurveWidth(dc), CGraph::GetParamColor(13)));
    // A half above zero also means at least two values, so the division by n / 2 below is not by
    // zero.
    if (n > 0 && half > 0) {
        int i0 = 0;
        // Finds the first index at or above the lowest plotted frequency; if there is none, no
        // curve is drawn.
        while (i0 < half && freq[static_cast<size_t>(i0)] < kLowestFrequency)
            ++i0;
        if (i0 < half) {
            // The same ten steps as the axis, so the curve agrees with the labels.
            const float ys = static_cast<float>(ph) / (step * 10.0f);
            const float xstep = static_cast<float>(pw) / static_cast<float>(n / 2);
            Curve curve(dc);
            // Starts at the left edge with the first plotted value, so the part below the lowest
            // frequency leaves no gap.
            curve.Point(pl, pb - std::trunc(ys * psd[static_cast<size_t>(i0)] + 0.5f), pt, pb, false);
            // Positions come from the index and not from the frequencies, so the loop reads the
            // spectrum alone and can run past the end of a shorter frequency list.
            for (int i = i0 + 1; i < n / 2; ++i) {
                const int x = pl + static_cast<int>(static_cast<float>(i) * xstep + 0.5f);
                curve.Point(x, pb - std::trunc(ys * psd[static_cast<size_t>(i)] + 0.5f), pt, pb, false);
            }
        }
    }
    // This is the pen from before the dashed one, so it undoes both pens selected since.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    SelectFont(dc, 2);
}
