// The review report's balance diagram of all trials and its time charts of the session.
#include "analysis/NormRanges.h"
#include "context/ZelApp.h"
#include "display/Graph.h"
#include "display/GraphMath.h"
#include "reports/ReportAxes.h"
#include "reports/ReportPainter.h"
#include "reports/ReportRows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kDiagramSpan = 12.0f; // ln units on both axes
// Without a screen graph a time chart shows at least this many values.
constexpr int kDefaultWindow = 100000;

void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// Whole seconds of a computed time, held within 0 to the int range (0 for one that is not
// finite).
long long WholeSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0)
        return 0;
    return static_cast<long long>(std::min(seconds, static_cast<double>(std::numeric_limits<int>::max())));
}

// Points of a line in drawing order. The points that fall into one pixel column become
// its first, lowest, highest and last one: the line covers the same pixels, with a few
// points per column however many values the chart has.
class ColumnLine {
public:
    explicit ColumnLine(std::vector<POINT>& points)
        : out(points)
    {
    }
    void Add(POINT p)
    {
        if (open && p.x == x) {
            if (p.y < lo) {
                lo = p.y;
                loAt = count;
            }
            if (p.y > hi) {
                hi = p.y;
                hiAt = count;
            }
            last = p.y;
            ++count;
            return;
        }
        Close();
        open = true;
        x = p.x;
        first = lo = hi = last = p.y;
        loAt = hiAt = count = 0;
    }
    void Close()
    {
        if (!open)
            return;
        open = false;
        Put(first);
        Put(loAt <= hiAt ? lo : hi);
        Put(loAt <= hiAt ? hi : lo);
        Put(last);
    }

private:
    void Put(int y)
    {
        if (out.empty() || out.back().x != x || out.back().y != y)
            out.push_back(POINT { x, y });
    }

    std::vector<POINT>& out;
    bool open = false;
    int x = 0, first = 0, lo = 0, hi = 0, last = 0;
    long long loAt = 0, hiAt = 0, count = 0;
};

} // namespace

void CReportPainter::DrawBalanceDiagram(
    CDC* dc, const std::vector<ChartSeries>* series, RECT r, int /*nPoints*/, int nDivisions, const char* format)
{
    if (!dc)
        return;
    float hfLow = 0.0f, hfHigh = 0.0f, lfLow = 0.0f, lfHigh = 0.0f;
    GetNormRanges(theApp, &hfLow, &hfHigh, &lfLow, &lfHigh);
    const int W = r.right - r.left, H = r.bottom - r.top;
    const int u = W / 200;
    DrawChartFrame(dc, 0xFFFFFF, r, series, u, TRUE, "Autonomic Balance Diagram", FALSE);
    if (W <= 0 || H <= 0)
        return;
    const int saved = dc->SaveDC();

    // HF up, LF to the right.
    const auto Y = [&](float v) { return ValueToPixel(v, H, r.top, kDiagramSpan, 0.0f); };
    const auto X = [&](float v) { return ValueToPixel(v, W, r.left, -kDiagramSpan, 0.0f); };
    const std::optional<int> yLow = Y(hfLow), yHigh = Y(hfHigh), xLow = X(lfLow), xHigh = X(lfHigh);
    const bool limits = yLow && yHigh && xLow && xHigh;
    if (theApp.bColorPrint) {
        if (limits)
            CGraph::DrawColorZones(dc, *xLow, *yHigh, *xHigh, *yLow, r.left, r.top, W, H, 0);
        dc->SetBkMode(TRANSPARENT);
    } else {
        const int lines = dc->SaveDC();
        dc->SelectObject(CPen(PS_DASH, 1, 0x000000));
        if (limits) {
            for (int y : { *yLow, *yHigh })
                Line(dc, r.left, y, r.left + W, y);
            for (int x : { *xLow, *xHigh })
                Line(dc, x, r.top, x, r.top + H);
        }
        dc->SelectObject(CPen(PS_SOLID, 1, 0x000000));
        dc->MoveTo(r.left, r.top);
        dc->LineTo(r.left + W, r.top);
        dc->LineTo(r.left + W, r.top + H);
        dc->LineTo(r.left, r.top + H);
        dc->LineTo(r.left, r.top);
        dc->RestoreDC(lines);
    }

    // One marker per trial in its colour, the whole marker inside the box: a value beyond
    // the scale stands on its edge.
    const int half = 5 * u;
    const auto within = [](int v, int low, int high) { return std::max(low, std::min(v, std::max(low, high))); };
    if (series && series->size() == 2) {
        const ChartSeries& lf = (*series)[0];
        const ChartSeries& hf = (*series)[1];
        if (lf.pValues && hf.pValues && lf.nShape >= 0 && lf.nShape < MarkerLine) {
            const int count = std::min(lf.pValues->GetSize(), hf.pValues->GetSize());
            for (int i = 0; i < count; ++i) {
                const std::optional<int> x = X((*lf.pValues)[i]), y = Y((*hf.pValues)[i]);
                if (!x || !y)
                    continue;
                DrawMarker(dc, within(*x, r.left + half, r.right - half), within(*y, r.top + half, r.bottom - half),
                    half, CGraph::GetTrialColor(i), lf.nShape);
            }
        }
    }

    SelectFont(dc, 0);
    const int n = std::max(1, nDivisions);
    dc->SetTextColor(0x000000);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(TA_LEFT | TA_BASELINE);
    const float dh = static_cast<float>(H) / static_cast<float>(n);
    for (int k = 0; k <= n; ++k) {
        const int y = TruncToInt(static_cast<float>(r.bottom) - static_cast<float>(k) * dh);
        Line(dc, r.right, y, r.right + u, y);
        dc->TextOut(r.right + 2 * u, y, ReportLabel(format, static_cast<float>(k) * kDiagramSpan / n));
    }
    // Below the descent of the lowest Y label, which stands on the bottom edge.
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    const int labelY = r.bottom + std::max(2 * u, tm.tmHeight - tm.tmAscent);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    const float dw = static_cast<float>(W) / static_cast<float>(n);
    for (int k = 0; k <= n; ++k) {
        const int x = TruncToInt(static_cast<float>(k) * dw + static_cast<float>(r.left));
        Line(dc, x, r.bottom, x, r.bottom + u);
        dc->TextOut(x, labelY, ReportLabel(format, static_cast<float>(k) * kDiagramSpan / n));
    }
    dc->RestoreDC(saved);
}

int CReportPainter::DrawTimeChart(CDC* dc, const std::vector<ChartSeries>* series, RECT r, int nPoints, COLORREF box,
    int nDivY, const char* format, int axisSeconds, const std::vector<int>* trialStarts, int graphType)
{
    if (!dc)
        return 0;
    Range range = SeriesRange(series, nPoints);
    // Without a screen graph the window holds every value.
    long long first = 0;
    long long end = std::max(kDefaultWindow, range.nPoints);
    long long axis = std::max(0, axisSeconds);
    long long startTime = 0;
    // The screen graph's window: the values it shows and their clock time.
    if (const CGraph* graph = ScreenScale(graphType, range, nDivY)) {
        first = std::max(0, graph->nMarkOrigin);
        range.nPoints = std::max(1, graph->nCapacity);
        end = first + range.nPoints;
        axis = WholeSeconds(static_cast<double>(range.nPoints) * graph->fStep);
        startTime = WholeSeconds(static_cast<double>(first) * graph->fStep);
    }
    const ChartArea area = DrawChartBox(dc, series, r, range.nPoints, box);
    const int W = area.W, H = area.H, xL = area.xL;
    const float s = area.s, u = area.u;
    if (W <= 0 || H <= 0)
        return 0;
    const int saved = dc->SaveDC();
    const float span = range.fMax - range.fMin;
    const int yTop = r.top + TruncToInt(u);

    if (series) {
        std::vector<POINT> run;
        ColumnLine columns(run);
        for (const ChartSeries& one : *series) {
            if (!one.pValues)
                continue;
            const CCheckedArray<float>& values = *one.pValues;
            const int line = dc->SaveDC();
            dc->SelectObject(CPen(PS_SOLID, 1, one.clr));
            const auto flush = [&] {
                columns.Close();
                if (run.size() >= 2)
                    dc->Polyline(run.data(), static_cast<int>(run.size()));
                run.clear();
            };
            const long long last = std::min<long long>(end, values.GetSize());
            for (long long i = first; i < last; ++i) {
                int x = 0;
                const std::optional<int> y = ValueToPixel(values[static_cast<int>(i)], H, r.top, span, range.fMin);
                if (!y || !ReportPixel((static_cast<double>(i - first) + 0.5) * s + xL, x)) {
                    flush();
                    continue;
                }
                columns.Add(POINT { x, std::max(*y, yTop) });
            }
            flush();
            dc->RestoreDC(line);
        }
    }

    DrawYAxis(dc, r, xL, u, nDivY, range.fMin, range.fMax, format, "W");

    // Clock time every fifth of the chart, a dashed line at each trial start but the
    // first, which is the chart's left edge. Starts outside the window are passed over.
    const long long n = range.nPoints;
    const long long p = std::max(1LL, n / 5);
    std::vector<long long> starts;
    if (trialStarts)
        for (size_t c = 1; c < trialStarts->size(); ++c)
            if (const long long i = (*trialStarts)[c] - first; i >= 0 && i <= n)
                starts.push_back(i);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

    dc->SetTextAlign(TA_CENTER | TA_TOP);
    const int tickEnd = TruncToInt(static_cast<float>(r.bottom) + 2.0f * u);
    // Below the lowest Y label, which stands half a text height under the bottom.
    const SIZE cell = dc->GetTextExtent("W");
    const int labelY = std::max(TruncToInt(static_cast<float>(r.bottom) + 2.2f * static_cast<float>(TruncToInt(u))),
        r.bottom - cell.cy / 2 + cell.cy);
    const auto xAt = [&](long long i, int& x) { return ReportPixel(static_cast<double>(i) * W / n + xL, x); };
    const auto startLine = [&](long long i) {
        int x = 0;
        if (!xAt(i, x))
            return;
        const int dashed = dc->SaveDC();
        dc->SelectObject(CPen(PS_DASH, 1, 0x000000));
        Line(dc, x, r.top, x, r.bottom);
        dc->RestoreDC(dashed);
    };
    size_t c = 0;
    for (long long i = 0;; i += p) {
        const long long tick = i <= n ? i : std::numeric_limits<long long>::max();
        for (; c < starts.size() && starts[c] < tick; ++c)
            startLine(starts[c]);
        if (i > n)
            break;
        int x = 0;
        if (xAt(i, x)) {
            Line(dc, x, r.bottom, x, tickEnd);
            long long t = i * axis / n + startTime;
            if (t % 60 > 55)
                t = (t / 60 + 1) * 60;
            dc->TextOut(x, labelY, ReportPrintf("%02lld:%02lld", t / 60, t % 60));
        }
        if (c < starts.size() && starts[c] == i)
            startLine(starts[c++]);
    }
    dc->RestoreDC(saved);
    return 0;
}
