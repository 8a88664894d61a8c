// The report painter's fonts, page units, boxes, markers, bars, value mapping, range rule
// and trend chart.
#include "reports/ReportPainter.h"

#include "context/ZelApp.h"
#include "display/Graph.h"
#include "display/GraphAdjust.h"
#include "display/GraphMath.h"
#include "platform/gui/FontEnum.h"
#include "reports/ReportAxes.h"
#include "reports/ReportRows.h"
#include "reports/ReportView.h"
#include "res/ResourceIds.h"

#include <algorithm>
#include <cmath>

namespace {

void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    // GDI leaves the current position at the end point, so the next line has to begin with its own
    // MoveTo.
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// Strips only the space character; tabs and line breaks stay. Text made of spaces alone gives an
// empty string, tested first because npos is no valid start for substr. Once a first character is
// found, the search from the end must find one too.
std::string Trimmed(std::string text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

} // namespace

// The format has to take exactly one double. With "%5.1f" a value of 7.5 prints as "  7.5" and
// comes back as "7.5", so the padding meant for table columns does not shift a label. A null
// format gives an empty label.
std::string ReportLabel(const char* format, double value)
{
    return format ? Trimmed(ReportPrintf(format, value)) : std::string();
}

CReportPainter::~CReportPainter()
{
    pFontNormal.DeleteObject();
    pFontBold.DeleteObject();
    pFontLarge.DeleteObject();
}

// ---------------------------------------------------------------- fonts and page units

BOOL CReportPainter::CreateFonts(CDC* dc, const RECT* page)
{
    // A kept font belongs to the context of an earlier drawing.
    pOldFont = CFont();
    // The kept font is dropped, not selected back: it came from the context of an earlier drawing,
    // and the next SelectFont must not put it into this one.
    bOldFont = false;
    // Cleared before the checks below, so a failed call leaves a scale of 0, and LineStep then
    // gives 0 as well.
    fScale = 0.0f;
    pFontNormal.DeleteObject();
    pFontBold.DeleteObject();
    pFontLarge.DeleteObject();
    if (!dc || !page)
        return FALSE;
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    const int pageHeight = page->bottom - page->top;
    // tmHeight is the divisor of the scale, and a page without height would make fonts of height
    // 0.
    if (tm.tmHeight <= 0 || pageHeight <= 0)
        return FALSE;
    // Chosen so that the text height times the scale is one eightieth of the page. On a page 6400
    // units high with text 100 high, the scale is 64 * 0.0125 = 0.8 and the scaled height about
    // 80.
    fScale = static_cast<float>(pageHeight) / static_cast<float>(tm.tmHeight) * 0.0125f;

    struct Wanted {
        CFont* font;
        int height;
        int width;
        int weight;
    };
    const bool printing = dc->IsPrinting();
    const char* face = printing ? "Courier New" : "MS Sans Serif";
    std::vector<Wanted> fonts;
    if (printing) {
        // One eightieth of the page high; the large font 1.66 times that.
        const int h = TruncToInt(static_cast<float>(tm.tmHeight) * fScale);
        // The average width takes the same factor as the height, which keeps the proportions of
        // the context's current font.
        const int w = TruncToInt(static_cast<float>(tm.tmAveCharWidth) * fScale);
        const int hl = TruncToInt(static_cast<float>(tm.tmHeight) * fScale * 1.66f);
        const int wl = TruncToInt(static_cast<float>(tm.tmAveCharWidth) * fScale * 1.66f);
        fonts = { { &pFontBold, h, w, FW_BOLD }, { &pFontNormal, h, w, FW_NORMAL }, { &pFontLarge, hl, wl, FW_BOLD } };
    } else {
        // On screen the heights are fixed and do not follow the page; a width of 0 lets GDI pick
        // the width that suits the height. Only LineStep still follows the page, through fScale.
        fonts = { { &pFontNormal, 12, 0, FW_NORMAL }, { &pFontLarge, 18, 0, FW_BOLD }, { &pFontBold, 12, 0, FW_BOLD } };
    }
    for (const Wanted& f : fonts) {
        // The description is whole before the enumeration, which may not find the face.
        lfWork = LOGFONT();
        lfWork.lfFaceName = face;
        lfWork.lfHeight = f.height;
        lfWork.lfWidth = f.width;
        lfWork.lfWeight = f.weight;
        EnumFirstFont(*dc, face, lfWork);
        // Set again so that nothing the enumeration leaves in lfWork decides the size or the
        // weight. The width is forced only for printing; on screen it stays as the enumeration
        // left it.
        lfWork.lfHeight = f.height;
        if (printing)
            lfWork.lfWidth = f.width;
        lfWork.lfWeight = f.weight;
        f.font->CreateFontIndirect(&lfWork);
    }
    return TRUE;
}

// CreateFonts must have succeeded for this context first. Selections do not nest: each one begins
// by undoing the one before, so callers need no matching RestoreFont between two calls.
void CReportPainter::SelectFont(CDC* dc, int index)
{
    if (!dc)
        return;
    // Without this step a second selection would keep one of the painter's own fonts as the
    // displaced font, and the context's own would be lost.
    RestoreFont(dc);
    dc->SetBkMode(TRANSPARENT);
    const CFont& font = index == 1 ? pFontBold : index == 2 ? pFontLarge : pFontNormal;
    pOldFont = dc->SelectObject(font);
    bOldFont = true;
}

// The flag is cleared even without a context, so a second call in a row does nothing.
void CReportPainter::RestoreFont(CDC* dc)
{
    if (dc && bOldFont)
        dc->SelectObject(pOldFont);
    bOldFont = false;
}

// Measures whatever font is selected at the moment, so the step changes with SelectFont; choose
// the font before asking for the step.
int CReportPainter::LineStep(const CDC* dc) const
{
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    return TruncToInt(static_cast<float>(tm.tmHeight) * fScale);
}

// Horizontal and vertical resolution are asked for separately, since a device may have a different
// number of pixels per millimetre in each direction.
int CReportPainter::PixPerCmX(const CDC* dc)
{
    return 10 * ReportPerMillimetre(dc, HORZRES, HORZSIZE);
}

int CReportPainter::PixPerCmY(const CDC* dc)
{
    return 10 * ReportPerMillimetre(dc, VERTRES, VERTSIZE);
}

void CReportPainter::BandRect(RECT r, RECT* out, float top, float bottom)
{
    SubRect(r, out, top, bottom, 0.0f, 1.0f);
}

// All four fractions count from the top left corner of r, so right and bottom are positions, not
// sizes: with r from 100 to 300 across, left 0.25 and right 0.5 give 150 to 200. As r is a copy,
// out may point to the caller's own rectangle.
void CReportPainter::SubRect(RECT r, RECT* out, float top, float bottom, float left, float right)
{
    if (!out)
        return;
    // In float, as the fractions are given: 0.11 of 1000 is 110.
    const float w = static_cast<float>(r.right - r.left);
    const float h = static_cast<float>(r.bottom - r.top);
    const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
    *out = RECT { TruncToInt(l + w * left), TruncToInt(t + h * top), TruncToInt(l + w * right),
        TruncToInt(t + h * bottom) };
}

// ---------------------------------------------------------------- drawing tools

int CReportPainter::FramedBox(CDC* dc, COLORREF fill, const RECT& r, UINT align)
{
    // Saved before the pen, brush and text settings change, so that one RestoreDC with the
    // returned number undoes them all. Each caller has to make that call once its text is drawn.
    const int saved = dc->SaveDC();
    dc->SelectObject(CPen(PS_SOLID, 1, 0x000000));
    dc->SelectObject(CBrush(fill));
    dc->Rectangle(r);
    dc->SetTextAlign(align);
    dc->SetTextColor(0x000000);
    dc->SetBkMode(TRANSPARENT);
    return saved;
}

void CReportPainter::DrawTitledBox(CDC* dc, COLORREF fill, RECT r, const std::string& title, int font)
{
    if (!dc)
        return;
    // With TA_BOTTOM the title's lower edge lies on r.top, so the title stands above the box and
    // needs free space there.
    const int saved = FramedBox(dc, fill, r, TA_CENTER | TA_BOTTOM);
    SelectFont(dc, font);
    if (!title.empty())
        dc->TextOut((r.left + r.right) / 2, r.top, title);
    SelectFont(dc, 0);
    dc->RestoreDC(saved);
}

RECT CReportPainter::DrawPageFrame(CDC* dc, RECT page, COLORREF fill)
{
    // With 120 pixels to the centimetre the outer box lies 120 pixels inside the page and the
    // inner one 12 further, at 132. Drawing the inner box second leaves the outer one visible as a
    // border.
    const int cmX = PixPerCmX(dc), cmY = PixPerCmY(dc);
    RECT r { page.left + cmX, page.top + cmY, page.right - cmX, page.bottom - cmY };
    DrawTitledBox(dc, fill, r, "", 0);
    const int mmX = cmX / 10, mmY = cmY / 10;
    r = RECT { r.left + mmX, r.top + mmY, r.right - mmX, r.bottom - mmY };
    DrawTitledBox(dc, fill, r, "", 0);
    return r;
}

// x and y are the centre and r is the reach to each side. A negative shape draws nothing; codes
// above 3 wrap round, so 4 gives the square and 5 the circle.
void CReportPainter::DrawMarker(CDC* dc, int x, int y, int r, COLORREF fill, int shape)
{
    if (!dc || shape < 0)
        return;
    const int saved = dc->SaveDC();
    dc->SelectObject(CPen(PS_SOLID, 1, 0x000000));
    dc->SelectObject(CBrush(fill));
    switch (shape % 4) {
    case MarkerSquare:
        dc->Rectangle(x - r, y - r, x + r, y + r);
        break;
    case MarkerCircle:
        dc->Ellipse(x - r, y - r, x + r, y + r);
        break;
    case MarkerTriangle: {
        // Device y grows downwards, so y + r is the base and the tip points up.
        const POINT p[3] = { { x - r, y + r }, { x + r, y + r }, { x, y - r } };
        dc->Polygon(p, 3);
        break;
    }
    default: {
        const POINT p[4] = { { x - r, y }, { x, y + r }, { x + r, y }, { x, y - r } };
        dc->Polygon(p, 4);
        break;
    }
    }
    dc->RestoreDC(saved);
}

void CReportPainter::DrawChartFrame(CDC* dc, COLORREF fill, RECT r, const std::vector<ChartSeries>* series,
    int markerSize, BOOL bCaption, const std::string& caption, BOOL bShade)
{
    if (!dc)
        return;
    const int saved = FramedBox(dc, fill, r, TA_LEFT | TA_BOTTOM);
    // Shaded on screen, solid on paper.
    if (bShade && theApp.bColorPrint)
        CGraph::FillShadedRect(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, fill, TRUE, 0.7f);
    // The line of text starts two dash widths in from the left edge.
    int x = r.left + 2 * dc->GetTextExtent("-").cx;
    std::vector<std::string> texts;
    if (bCaption)
        texts.push_back(caption);
    else if (series)
        for (const ChartSeries& s : *series)
            texts.push_back(" - " + s.strName + "  ");
    // A legend entry is its marker, centred at the entry's start, then its text right of
    // the marker: no text runs under the next entry's marker.
    const int marker = bCaption ? 0 : std::max(markerSize, 0);
    // The bold font has to be selected before FitBoldLine, and the extents below are measured in
    // whatever font that leaves selected.
    SelectFont(dc, 1);
    // Each entry takes a marker's reach on both sides of its text, so that part is taken off the
    // room first. From x = 20 to a right edge of 400, three entries with markers of 5 leave 400 -
    // 20 - 30 = 350 for the texts.
    FitBoldLine(dc, texts, r.right - x - static_cast<int>(texts.size()) * 2 * marker);
    // The texts stand on r.top, so half a text height above it is the middle of the line, where
    // the marker belongs.
    const int lift = dc->GetTextExtent("-").cy / 2;
    for (size_t k = 0; k < texts.size(); ++k) {
        if (!bCaption) {
            // Without a caption, one text was added per series in the same order, so k fits both
            // lists. With no series the list of texts is empty and this is not reached.
            const ChartSeries& s = (*series)[k];
            DrawMarker(dc, x, r.top - lift, markerSize, s.clr, s.nShape % 4);
        }
        dc->TextOut(x + marker, r.top, texts[k]);
        // With x = 20, a marker of 5 and a text 60 wide, the text runs from 25 to 85 and the next
        // entry starts at 90, its marker covering 85 to 95.
        x += marker + dc->GetTextExtent(texts[k]).cx + marker;
    }
    SelectFont(dc, 0);
    dc->RestoreDC(saved);
}

void CReportPainter::FitBoldLine(CDC* dc, const std::vector<std::string>& texts, int room)
{
    FitFontToRoom(*dc, pFontBold, texts, room);
}

// topLimit is the upper edge of the chart. A bar top at 110 with text 16 high and a limit of 100
// puts the label inside, as 110 - 16 = 94 is past the limit; a top at 130 leaves it above the bar.
void CReportPainter::DrawLabelledBar(CDC* dc, COLORREF clr, RECT r, int topLimit, const std::string& label)
{
    if (!dc)
        return;
    const int saved = FramedBox(dc, clr, r, TA_CENTER | TA_BOTTOM);
    const int h = dc->GetTextExtent("X").cy;
    SelectFont(dc, 1);
    // Above the bar where a text height is free below the chart's top, else inside it.
    if (r.top - h <= topLimit)
        dc->SetTextAlign(TA_CENTER | TA_TOP);
    dc->TextOut(r.left + (r.right - r.left) / 2, r.top, label);
    SelectFont(dc, 0);
    dc->RestoreDC(saved);
}

void CReportPainter::TextAt(CDC* dc, int x, int y, const std::string& text)
{
    if (dc)
        dc->TextOut(x, y, text);
}

// ---------------------------------------------------------------- values and ranges

std::optional<int> CReportPainter::ValueToPixel(float v, int extent, int origin, float span, float fMin)
{
    // A NaN or infinite value has no position, and callers must test the result before using it.
    if (!std::isfinite(v))
        return std::nullopt;
    const double e = extent;
    const double d = static_cast<double>(v) - static_cast<double>(fMin);
    // Stands when the span is zero, or NaN, since both comparisons below are then false; this also
    // avoids a division by zero.
    double p = origin + e;
    // With origin 50, extent 200, span 10 and fMin 0, a value of 2.5 gives 250 - 2.5 * 200 / 10 =
    // 200. A span of -10 gives 50 + 50 = 100 instead.
    if (span > 0.0f)
        p = origin + e - d * e / static_cast<double>(span);
    else if (span < 0.0f)
        p = origin + d * e / -static_cast<double>(span);
    int pixel = 0;
    if (!ReportPixel(p, pixel))
        return std::nullopt;
    // The sum is taken in long long because origin + extent could overflow an int. Ordering the
    // two ends keeps std::clamp valid for a negative extent. In the example above, a value of 12
    // would land at 10 and is held at 50.
    const long long a = origin, b = static_cast<long long>(origin) + extent;
    return static_cast<int>(std::clamp(static_cast<long long>(pixel), std::min(a, b), std::max(a, b)));
}

// Call it once per series with the same fMin and fMax, and pass bFinish only on the last call, or
// the padding is applied repeatedly. A null array adds no values but still finishes the range when
// asked to.
void CReportPainter::ExtendRange(const CCheckedArray<float>* values, float* fMin, float* fMax, BOOL bFinish)
{
    if (!fMin || !fMax)
        return;
    if (values) {
        for (float v : *values) {
            if (!std::isfinite(v))
                continue;
            *fMin = std::min(*fMin, v);
            *fMax = std::max(*fMax, v);
        }
    }
    if (!bFinish)
        return;
    // Taken once, before either end moves, so both get the same padding. A range of 10 to 60
    // becomes 5 to 65, and the maximum is then rounded up to 75.
    const float d = (*fMax - *fMin) * 0.1f;
    *fMin -= d;
    *fMax += d;
    if (*fMin < 0.0f)
        *fMin = 0.0f;
    RoundUpNice(fMax);
}

void CReportPainter::RoundUpNice(float* v)
{
    if (!v)
        return;
    for (size_t i = 0; i + 1 < std::size(NiceValues); ++i) {
        // The lower bound is included and the upper is not: 60 becomes 75, and exactly 50 also
        // moves on to 75. From 100000 upwards, and below 0.25, no pair matches and the value
        // stays.
        if (NiceValues[i + 1] <= *v && *v < NiceValues[i]) {
            *v = NiceValues[i];
            return;
        }
    }
}

CReportPainter::Range CReportPainter::SeriesRange(const std::vector<ChartSeries>* series, int nPoints)
{
    // The range starts at 0 to 1 and only widens, so after finishing the minimum is 0: the padding
    // takes it below zero and the floor brings it back. With no series at all it stays 0 to 1.
    Range range;
    if (series) {
        for (size_t i = 0; i < series->size(); ++i) {
            const CCheckedArray<float>* values = (*series)[i].pValues;
            if (values)
                nPoints = std::max(nPoints, values->GetSize());
            // Only the last series finishes the range, so the padding covers the extremes of all
            // of them; this holds even if that series has no values.
            ExtendRange(values, &range.fMin, &range.fMax, i + 1 == series->size());
        }
    }
    // At least one point, because the charts divide their width by this count.
    range.nPoints = std::max(1, nPoints);
    return range;
}

// ---------------------------------------------------------------- trend chart

const CGraph* CReportPainter::ScreenScale(int graphType, Range& range, int& nDivY)
{
    // A null result leaves the range and the divisions as the caller passed them.
    if (theApp.nToolbarId == IDR_PROGRESS_TOOLBAR || graphType == kNoScreenGraph)
        return nullptr;
    GraphSettings screen;
    const CGraph* graph = GetReviewGraphSettings(graphType, &screen);
    if (graph) {
        range.fMin = static_cast<float>(screen.Record.nYBase);
        // The screen keeps a base and a span: base 20 and span 80 give a range of 20 to 100.
        // Values beyond it are held at the chart's edge by ValueToPixel.
        range.fMax = static_cast<float>(screen.Record.nYBase) + static_cast<float>(screen.Record.nYSpan);
        nDivY = graph->nYDivisions;
    }
    return graph;
}

CReportPainter::ChartArea CReportPainter::DrawChartBox(
    CDC* dc, const std::vector<ChartSeries>* series, RECT r, int nPoints, COLORREF box)
{
    // For a rectangle from 100 to 900 and 40 points, W is 800, the step s is 20, the unit u about
    // 4, and the box runs from 120 to 920. The shift leaves room on the left for the Y labels, so
    // later drawing must start at xL, not at r.left.
    ChartArea a;
    a.W = r.right - r.left;
    a.H = r.bottom - r.top;
    a.s = static_cast<float>(a.W) / static_cast<float>(std::max(1, nPoints));
    a.u = static_cast<float>(a.W) * 0.005f;
    const int indent = TruncToInt(5.0f * a.u);
    a.xL = r.left + indent;
    DrawChartFrame(dc, box, RECT { a.xL, r.top, r.right + indent, r.bottom }, series, TruncToInt(a.u), FALSE, "", TRUE);
    return a;
}

void CReportPainter::DrawYAxis(
    CDC* dc, RECT r, int xL, float u, int nDivY, float fMin, float fMax, const char* format, const char* halfOf)
{
    SelectFont(dc, 0);
    // A damaged scale may ask for no divisions: one division, labelled min and max.
    const int n = std::max(1, nDivY);
    const float dh = static_cast<float>(r.bottom - r.top) / static_cast<float>(n);
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->SetTextColor(0x000000);
    dc->SetBkMode(TRANSPARENT);
    // The labels are aligned by their top, so lifting them by half a text height centres them on
    // their tick.
    const int half = dc->GetTextExtent(halfOf).cy / 2;
    const int xLabel = TruncToInt(static_cast<float>(xL) - 4.0f * u);
    const int xTick = TruncToInt(static_cast<float>(xL) - 2.0f * u);
    // n divisions have n + 1 labels. With 5 divisions from 0 to 75 on a chart 200 high, k = 2 lies
    // 80 above the bottom and reads 30.
    for (int k = 0; k <= n; ++k) {
        const int y = TruncToInt(static_cast<float>(r.bottom) - static_cast<float>(k) * dh);
        const float value = (fMax - fMin) * static_cast<float>(k) / static_cast<float>(n) + fMin;
        dc->TextOut(xLabel, y - half, ReportLabel(format, value));
        Line(dc, xL, y, xTick, y);
    }
}

void CReportPainter::DrawTrendChart(CDC* dc, const std::vector<ChartSeries>* series, RECT r, int nPoints, COLORREF box,
    int nDivY, const char* format, int graphType)
{
    if (!dc)
        return;
    // The order matters: the range comes from the data first, then the screen's scale may replace
    // it, and both the series and the axis use the result.
    Range range = SeriesRange(series, nPoints);
    ScreenScale(graphType, range, nDivY);
    const ChartArea area = DrawChartBox(dc, series, r, range.nPoints, box);
    const int W = area.W, H = area.H, xL = area.xL;
    const float s = area.s, u = area.u;
    // Tested after the box is drawn, so a chart without series still shows its empty box.
    if (W <= 0 || H <= 0 || !series)
        return;
    const int saved = dc->SaveDC();
    const float span = range.fMax - range.fMin;
    // Points are kept one unit below the top edge. Markers reach out by the same unit, so one at
    // the maximum does not stick out of the box.
    const int yTop = r.top + TruncToInt(u);
    // A point sits in the middle of its step: with xL 120 and s 20, point 0 is at 130 and point 1
    // at 150.
    const auto pointX = [&](long long i, int& x) {
        return ReportPixel((static_cast<double>(i) + 0.5) * static_cast<double>(s) + xL, x);
    };

    for (const ChartSeries& one : *series) {
        if (!one.pValues)
            continue;
        const CCheckedArray<float>& values = *one.pValues;
        if (one.nShape == MarkerBars) {
            for (int i = 0; i < values.GetSize(); ++i) {
                int x = 0;
                const std::optional<int> y = ValueToPixel(values[i], H, r.top, span, range.fMin);
                if (!y || !pointX(i, x))
                    continue;
                int left = 0, right = 0;
                // A quarter step to each side makes a bar half a step wide: around x = 130 with a
                // step of 20 it runs from 125 to 135.
                ReportPixel(x - s / 4.0f, left);
                ReportPixel(x + s / 4.0f, right);
                DrawLabelledBar(dc, CGraph::GetTrialColor(i),
                    RECT { left, std::max(*y, yTop), right, r.bottom + TruncToInt(u) }, r.top,
                    ReportPrintf("%d", i + 1));
            }
            continue;
        }
        // A value that is not finite breaks the line and has no marker.
        std::vector<POINT> points, run;
        points.reserve(static_cast<size_t>(values.GetSize()));
        // Draws the unbroken stretch collected so far and starts a new one. For 3, NaN, 5, 6 the
        // lone 3 gets no line, though its marker is still drawn from points, and 5 and 6 are
        // joined.
        const auto flush = [&] {
            if (run.size() >= 2)
                dc->Polyline(run.data(), static_cast<int>(run.size()));
            run.clear();
        };
        for (int i = 0; i < values.GetSize(); ++i) {
            int x = 0;
            const std::optional<int> y = ValueToPixel(values[i], H, r.top, span, range.fMin);
            if (!y || !pointX(i, x)) {
                flush();
                continue;
            }
            run.push_back(POINT { x, std::max(*y, yTop) });
            points.push_back(run.back());
        }
        // The last stretch has no gap after it to end it, so it is drawn here, before the markers
        // that lie on top of it.
        flush();
        if (one.nShape >= MarkerSquare && one.nShape <= MarkerDiamond)
            for (const POINT& p : points)
                DrawMarker(dc, p.x, p.y, TruncToInt(u), one.clr, one.nShape);
    }

    // Also selects the normal font, in which the X labels below are measured and drawn.
    DrawYAxis(dc, r, xL, u, nDivY, range.fMin, range.fMax, format, "1");

    // Point boundaries counted from 0, a tick every fifth; a label at each tick, or every
    // so many ticks as keep the labels apart (a hundred sessions on paper).
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    const int tickEnd = TruncToInt(static_cast<float>(r.bottom) + 2.0f * u);
    const int labelY = TruncToInt(static_cast<float>(r.bottom) + 2.2f * u);
    // The point count is the largest number on the axis, so its width plus a blank is the room a
    // label needs.
    const int room = dc->GetTextExtent(ReportPrintf("%d", range.nPoints)).cx + dc->GetTextExtent(" ").cx;
    const long long step = LabelStep(5, static_cast<double>(W) / static_cast<double>(range.nPoints), room);
    // Ticks mark the boundaries between points, not the points: with W 800, 40 points and xL 120,
    // tick 5 is at 220, between the fifth point at 210 and the sixth at 230. The counter is long
    // long so that adding 5 cannot overflow near the largest int.
    for (long long i = 0; i <= range.nPoints; i += 5) {
        int x = 0;
        if (!ReportPixel(static_cast<double>(i) * W / range.nPoints + xL, x))
            continue;
        Line(dc, x, r.bottom, x, tickEnd);
        if (i % step == 0)
            dc->TextOut(x, labelY, ReportPrintf("%lld", i));
    }
    dc->RestoreDC(saved);
}
