#pragma once
// The painter of the graphic reports (the printed review report, the progress report):
// its fonts and scale, boxes, markers, labelled bars, chart frames with legends, the
// mapping of values to pixels, the rule that picks a chart's range, and the charts built
// on them. It keeps no report data: every drawing reads the session in hand and draws
// into the device context it is given.
#include "platform/CheckedArray.h"
#include "platform/gui/Dc.h"

#include <optional>
#include <string>
#include <vector>

class CGraph;

// How a series is drawn: 0 to 3 a line with a marker of that shape at each point, 4 the
// line alone, 5 one numbered bar per value. A single marker (the legend) shows the code
// modulo 4.
enum MarkerShape : int {
    MarkerSquare = 0,
    MarkerCircle = 1,
    MarkerTriangle = 2,
    MarkerDiamond = 3,
    MarkerLine = 4,
    MarkerBars = 5,
};

struct ChartSeries {
    COLORREF clr = 0;
    int nShape = MarkerSquare;
    std::string strName;                           // the legend's text
    const CCheckedArray<float>* pValues = nullptr; // not owned; one value per point
};

// The axis maxima the range rule rounds up to, largest first.
inline constexpr float NiceValues[30] = { 100000.0f, 50000.0f, 25000.0f, 20000.0f, 12500.0f, 10000.0f, 7500.0f, 5000.0f,
    2500.0f, 2000.0f, 1250.0f, 1000.0f, 750.0f, 500.0f, 250.0f, 200.0f, 125.0f, 100.0f, 75.0f, 50.0f, 25.0f, 20.0f,
    10.0f, 5.0f, 2.5f, 2.0f, 1.25f, 1.0f, 0.5f, 0.25f };

// The format applied to a value, without blanks at either end.
std::string ReportLabel(const char* format, double value);

// The graph type a chart passes when it takes no scale from the screen.
inline constexpr int kNoScreenGraph = 42;

class CReportPainter {
public:
    CReportPainter() = default;
    virtual ~CReportPainter();
    CReportPainter(const CReportPainter&) = delete;
    CReportPainter& operator=(const CReportPainter&) = delete;

    // ---- Reports
    // One page (1 to 5) of the "ZEL Review Report" in the page rectangle (device units).
    void DrawReviewReport(CDC* dc, RECT page, int reviewPage);
    // The header, legend and content bands of a page in the inner rectangle; false when
    // the page has no legend band (pages 4 and 5).
    static BOOL ReviewBands(RECT inner, int reviewPage, RECT* header, RECT* legend, RECT* content);
    void DrawPersonalBlock(CDC* dc, RECT header);
    void DrawTrialLegend(CDC* dc, RECT legend);
    // The "ZEL Progress Report" of a trial (an index into the protocol's trials) over the
    // sessions loaded for the progress summary, in the page rectangle.
    void DrawProgressReport(CDC* dc, RECT page, int trial);
    // Its header block: client, sex, birthday, trial and the span of the session dates.
    void DrawProgressHeader(CDC* dc, RECT header, int trial);

    // The colour set-up of one report drawing. Printed in black and white, the page and
    // the charts are white: the application's background and plot colours are white until
    // the scope ends, however the drawing ends. The kept font is put back then too.
    class ReportScope {
    public:
        ReportScope(CReportPainter& painter, CDC* dc);
        ~ReportScope();
        ReportScope(const ReportScope&) = delete;
        ReportScope& operator=(const ReportScope&) = delete;
        COLORREF PageFill() const { return fill; }

    private:
        CReportPainter& painter;
        CDC* dc;
        COLORREF background;
        COLORREF plot;
        COLORREF fill;
    };

    // ---- Fonts and page units
    // The scale of this drawing and the three fonts for this context; false (and no
    // fonts) when the page or the context's font has no height. Drops the font kept from
    // an earlier drawing.
    BOOL CreateFonts(CDC* dc, const RECT* page);
    // 1 bold, 2 large, any other index the normal font; the font it displaces is kept, and
    // put back before the next selection, so the kept font is the context's own.
    void SelectFont(CDC* dc, int index);
    // Selects the kept font back, if one is held.
    void RestoreFont(CDC* dc);
    // The line step: the height of the context's current font times the scale.
    int LineStep(const CDC* dc) const;
    static int PixPerCmX(const CDC* dc);
    static int PixPerCmY(const CDC* dc);

    static void BandRect(RECT r, RECT* out, float top, float bottom);
    static void SubRect(RECT r, RECT* out, float top, float bottom, float left, float right);

    // ---- Drawing tools
    void DrawTitledBox(CDC* dc, COLORREF fill, RECT r, const std::string& title, int font);
    // The page frame of a report: one centimetre in, then one millimetre further in; the
    // inner rectangle is returned.
    RECT DrawPageFrame(CDC* dc, RECT page, COLORREF fill);
    static void DrawMarker(CDC* dc, int x, int y, int r, COLORREF fill, int shape);
    // The box with its caption or its series' legend on its upper edge, in the bold font,
    // made smaller where the line would run past the box's right edge.
    void DrawChartFrame(CDC* dc, COLORREF fill, RECT r, const std::vector<ChartSeries>* series, int markerSize,
        BOOL bCaption, const std::string& caption, BOOL bShade);
    void DrawLabelledBar(CDC* dc, COLORREF clr, RECT r, int topLimit, const std::string& label);
    static void TextAt(CDC* dc, int x, int y, const std::string& text);

    // ---- Values and ranges
    // The pixel of a value: a positive span grows upwards from origin + extent, a negative
    // one downwards (or to the right) from origin, a zero span gives origin + extent; held
    // within the extent. No pixel for a value that is not finite.
    static std::optional<int> ValueToPixel(float v, int extent, int origin, float span, float fMin);
    // Widens [min, max] to the finite values of the series; with finish, pads by a tenth
    // of the range, floors the minimum at 0 and rounds the maximum up (RoundUpNice).
    static void ExtendRange(const CCheckedArray<float>* values, float* fMin, float* fMax, BOOL bFinish);
    // The smallest NiceValues entry above v, for v from 0.25 up to 100000; others unchanged.
    static void RoundUpNice(float* v);

    // ---- Charts
    void DrawTrendChart(CDC* dc, const std::vector<ChartSeries>* series, RECT r, int nPoints, COLORREF box, int nDivY,
        const char* format, int graphType);
    // ln LF (first series) across, ln HF (second) up, 0 to 12, against the normal ranges.
    void DrawBalanceDiagram(
        CDC* dc, const std::vector<ChartSeries>* series, RECT r, int nPoints, int nDivisions, const char* format);
    // Whole-session series against clock time, with a dashed line at each trial start
    // but the first.
    int DrawTimeChart(CDC* dc, const std::vector<ChartSeries>* series, RECT r, int nPoints, COLORREF box, int nDivY,
        const char* format, int axisSeconds, const std::vector<int>* trialStarts, int graphType);

    LOGFONT lfWork;
    float fScale = 0.0f;
    CFont pFontNormal, pFontBold, pFontLarge;
    CFont pOldFont; // the context's own font while bOldFont is set
    bool bOldFont = false;

private:
    struct Range {
        float fMin = 0.0f;
        float fMax = 1.0f;
        int nPoints = 1;
    };
    // The plot of a trend or time chart: its width and height, the point step, the unit
    // (a two-hundredth of the width) and the left edge.
    struct ChartArea {
        int W = 0;
        int H = 0;
        float s = 0.0f;
        float u = 0.0f;
        int xL = 0;
    };
    // min 0, max 1, the point count raised to the longest series, the range rule over all.
    static Range SeriesRange(const std::vector<ChartSeries>* series, int nPoints);
    // The review screen's graph of the type, unless the progress screen is up or the type
    // is 42; its Y range and divisions replace the chart's.
    static const CGraph* ScreenScale(int graphType, Range& range, int& nDivY);
    // The chart box, moved right by five units, with the series as its legend.
    ChartArea DrawChartBox(CDC* dc, const std::vector<ChartSeries>* series, RECT r, int nPoints, COLORREF box);
    // Saves the context and draws the rectangle framed in black and filled; black text of
    // the alignment on a transparent background follows. The saved state is returned.
    static int FramedBox(CDC* dc, COLORREF fill, const RECT& r, UINT align);
    // The labels and ticks of a chart's Y axis left of xL; halfOf is the text whose half
    // height lifts each label.
    void DrawYAxis(
        CDC* dc, RECT r, int xL, float u, int nDivY, float fMin, float fMax, const char* format, const char* halfOf);
    // With the bold font selected: when the texts side by side are wider than the room,
    // selects a smaller copy of the bold font in which they fit (the smallest there is
    // when none fits). The font displaced by the bold one stays the kept font.
    void FitBoldLine(CDC* dc, const std::vector<std::string>& texts, int room);
    void DrawReviewContent(CDC* dc, RECT content, int reviewPage);
    void DrawTrialTable(CDC* dc, RECT t);
    void DrawSessionCharts(CDC* dc, RECT content);
};
