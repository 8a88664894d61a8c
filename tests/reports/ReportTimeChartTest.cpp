// The review report's time chart and balance diagram on the recording target, and the
// scales they take from the review screens' graphs.
#include "PainterSupport.h"
#include "ReportFixture.h"
#include "context/ZelApp.h"
#include "display/Graph.h"
#include "display/GraphAdjust.h"
#include "reports/ReportPainter.h"

#include <cmath>

namespace {

// A recording context of 1600 x 1400 pixels.
struct Chart : PaintedDC {
    // The display has no dpi given here; its 1400 rows are enough for the square balance diagram,
    // which reaches down to 1300, as well as for the charts in kChart.
    Chart()
        : PaintedDC(DeviceCaps::Display(1600, 1400))
    {
    }
};

// W 1200: u = 6, the plot from x 130.
constexpr RECT kChart { 100, 100, 1300, 500 };

// Values run from value to value + 6 and start again every seven, so a chart gets a line that
// moves without leaving a narrow range. The first element is exactly value, which the bar check
// relies on. A count of 0 gives an empty array, used for charts where only the axis matters.
CCheckedArray<float> Series(int count, float value = 70.0f)
{
    CCheckedArray<float> a;
    for (int i = 0; i < count; ++i)
        a.Add(value + static_cast<float>(i % 7));
    return a;
}

// The texts of one alignment, in drawing order.
std::vector<std::string> Labels(const DcLog& log, UINT align)
{
    // A Text record keeps its alignment flags in style, and the comparison is exact. In the time
    // charts TA_CENTER | TA_TOP picks out the clock labels and TA_RIGHT | TA_TOP the value scale.
    // TA_LEFT and TA_TOP are both 0, so that pair matches a style of 0.
    std::vector<std::string> out;
    for (const DcRecord* t : log.Find("Text"))
        if (t->style == static_cast<int>(align))
            out.push_back(t->text);
    return out;
}

// Each entry is x1, y1, x2, y2 of a line drawn with a PS_DASH pen, in drawing order. Trial starts
// in the charts and the limits of the normal ranges in the balance diagram are both found this
// way.
std::vector<std::vector<int>> DashedLines(const DcLog& log)
{
    std::vector<std::vector<int>> out;
    for (const DcRecord* l : log.Find("Line"))
        if (l->style == PS_DASH)
            out.push_back(l->v);
    return out;
}

} // namespace

using TimeChart = ReportTest;

TEST_F(TimeChart, ClockLabelsEveryFifthOfTheAxis)
{
    // The ticks stand at fifths of the points, and their times are rounded up to the minute on
    // long axes: 595 / 5 = 119 s reads 02:00, while the end keeps its true time, 09:55. With 3
    // points on 30 s each point is 10 s. 180,000 s / 5 = 36,000 s reads 600:00, since minutes are
    // not carried into hours.
    const struct {
        const char* what;
        int values, points, axis;
        std::vector<std::string> labels;
    } cases[] = {
        { "1200 values at 0.5 s on a 600 s axis", 1200, 1200, 600,
            { "00:00", "02:00", "04:00", "06:00", "08:00", "10:00" } },
        { "ticks at 119, 238, 357 and 476 s go on to the minute", 1200, 1200, 595,
            { "00:00", "02:00", "04:00", "06:00", "08:00", "09:55" } },
        { "fewer than five points: a tick at each", 0, 3, 30, { "00:00", "00:10", "00:20", "00:30" } },
        { "360,000 values on a 50-hour axis", 0, 360000, 180000,
            { "00:00", "600:00", "1200:00", "1800:00", "2400:00", "3000:00" } },
    };
    for (const auto& c : cases) {
        Chart chart;
        const CCheckedArray<float> values = Series(c.values);
        const std::vector<ChartSeries> series { { 0x0000FF, MarkerLine, "HR [bpm]", &values } };
        EXPECT_EQ(chart.painter.DrawTimeChart(
                      &chart.dc, &series, kChart, c.points, 0xFFFFFF, 5, "%4.0f", c.axis, nullptr, kNoScreenGraph),
            0);
        EXPECT_EQ(Labels(chart.dc.Log(), TA_CENTER | TA_TOP), c.labels) << c.what;
        // The cases without values have no line to check. The others hold 1200 points on 1200
        // pixels, so v has 2400 numbers, x and y in turn, and the first x is 0.5 + 130 cut to 130.
        if (c.values == 1200) {
            // Point i at (i + 0.5) steps of one pixel; the labels below the ticks.
            const auto lines = chart.dc.Log().Find("Polyline");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0]->v.size(), 2400u);
            EXPECT_EQ(lines[0]->v[0], 130);
            EXPECT_EQ(lines[0]->color, 0x0000FFu);
            // The clock labels are the last texts drawn, so the back of the list is the label at
            // the end of the axis: x 1330 is 130 + 1200, and y 513 lies below the chart's bottom
            // of 500.
            const auto texts = chart.dc.Log().Find("Text");
            EXPECT_EQ(texts.back()->v, (std::vector<int> { 1330, 513 }));
        }
    }
}

TEST_F(TimeChart, WithoutAScreenGraphEveryValueIsDrawn)
{
    // 150,000 values, more than the window of 100,000 a screen graph would start from.
    Chart chart;
    // 150,000 values on 1200 pixels are 0.008 pixel each. The last one falls at 149,999.5 * 0.008
    // + 130 = 1329.996, so x 1329 proves that the scale covers the whole series; a chart cut to a
    // window would place its points differently.
    const CCheckedArray<float> values = Series(150000);
    const std::vector<ChartSeries> series { { 0x0000FF, MarkerLine, "HR [bpm]", &values } };
    chart.painter.DrawTimeChart(
        &chart.dc, &series, kChart, 150000, 0xFFFFFF, 5, "%4.0f", 75000, nullptr, kNoScreenGraph);
    // v ends with the x and y of the last point, hence the index size - 2.
    const auto lines = chart.dc.Log().Find("Polyline");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->v[lines[0]->v.size() - 2], 1329) << "the last value at the right edge";
}

TEST_F(TimeChart, DashedLineAtEachTrialStartButTheFirst)
{
    // With 600 values on 1200 pixels a start s stands at 130 + 2 * s: 300 at 730, 100 at 330, 599
    // at 1328. Starts 601 and 5000 lie past the 600 points and get no line. A start given twice
    // gives one line, and the lines come out from left to right whatever the order of the starts.
    const struct {
        const char* what;
        std::vector<int> starts;
        std::vector<int> xs;
    } cases[] = {
        { "the second start at the boundary left of its first value", { 0, 300 }, { 730 } },
        { "one start only: none", { 0 }, {} },
        { "repeated and unordered starts", { 0, 450, 100, 100 }, { 330, 1030 } },
        { "starts beyond the chart", { 0, 599, 601, 5000 }, { 1328 } },
    };
    for (const auto& c : cases) {
        Chart chart;
        const CCheckedArray<float> values = Series(600);
        const std::vector<ChartSeries> series { { 0x0000FF, MarkerLine, "HR [bpm]", &values } };
        chart.painter.DrawTimeChart(
            &chart.dc, &series, kChart, 600, 0xFFFFFF, 5, "%4.0f", 300, &c.starts, kNoScreenGraph);
        std::vector<int> xs;
        // A start line is vertical, so both x are equal, and it spans the chart's full height from
        // 100 to 500.
        for (const auto& l : DashedLines(chart.dc.Log())) {
            EXPECT_EQ(l[0], l[2]);
            EXPECT_EQ(l[1], 100);
            EXPECT_EQ(l[3], 500);
            xs.push_back(l[0]);
        }
        EXPECT_EQ(xs, c.xs) << c.what;
    }
    // Two pixels per value: the value after the second start stands right of its line.
    Chart chart;
    const CCheckedArray<float> values = Series(600);
    const std::vector<ChartSeries> series { { 0x0000FF, MarkerLine, "HR [bpm]", &values } };
    const std::vector<int> starts { 0, 300 };
    chart.painter.DrawTimeChart(&chart.dc, &series, kChart, 600, 0xFFFFFF, 5, "%4.0f", 300, &starts, kNoScreenGraph);
    // v[600] is the x of point 300, as each point takes two numbers. Values stand in the middle of
    // their step, (300 + 0.5) * 2 + 130 = 731, while the start line stands on the step's left
    // boundary at 730.
    EXPECT_EQ(chart.dc.Log().Find("Polyline")[0]->v[600], 731);
}

TEST_F(TimeChart, TheScreenGraphGivesScaleAndWindow)
{
    FakeReviewSource review;
    CGraph& hr = review.Add(GraphHrReview);
    // The screen's scale is base 40, span 80 in 4 divisions, so labels come every 20. Its window
    // starts at value 300 and holds 600 values of 0.5 s: from 150 s to 450 s, 02:30 to 07:30, with
    // a tick each 60 s. The axis of 900 s and the 1800 points passed to the call below give way to
    // this window.
    hr.fYBase = 40.0f;
    hr.fYSpan = 80.0f;
    hr.nYDivisions = 4;
    hr.nMarkOrigin = 300;
    hr.nCapacity = 600;
    hr.fStep = 0.5f;

    Chart chart;
    const CCheckedArray<float> values = Series(1200);
    const std::vector<ChartSeries> series { { 0x0000FF, MarkerLine, "HR [bpm]", &values } };
    // Starts before the window are passed over; the later ones keep their lines.
    const std::vector<int> starts { 0, 200, 600, 900 };
    chart.painter.DrawTimeChart(&chart.dc, &series, kChart, 1800, 0xFFFFFF, 5, "%4.0f", 900, &starts, GraphHrReview);
    const DcLog& log = chart.dc.Log();
    EXPECT_EQ(Labels(log, TA_RIGHT | TA_TOP), (std::vector<std::string> { "40", "60", "80", "100", "120" }));
    EXPECT_EQ(Labels(log, TA_CENTER | TA_TOP),
        (std::vector<std::string> { "02:30", "03:30", "04:30", "05:30", "06:30", "07:30" }));
    const auto lines = log.Find("Polyline");
    ASSERT_EQ(lines.size(), 1u);
    // 600 values on 1200 pixels take two pixels each, so the first point is at 0.5 * 2 + 130 =
    // 131.
    EXPECT_EQ(lines[0]->v.size(), 1200u) << "the 600 values of the window";
    EXPECT_EQ(lines[0]->v[0], 131);
    std::vector<int> xs;
    for (const auto& l : DashedLines(log))
        xs.push_back(l[0]);
    // Starts count from the beginning of the session, so the window's origin is taken off first:
    // (600 - 300) * 2 + 130 = 730, and (900 - 300) * 2 + 130 = 1330. The start at the window's
    // very end still gets its line on the right edge.
    EXPECT_EQ(xs, (std::vector<int> { 730, 1330 }));

    // The progress screen and graph type 42 take nothing from the screen.
    for (int pass = 0; pass < 2; ++pass) {
        Chart other;
        // In the first pass the review graph is named but toolbar 150 is active; in the second no
        // graph is named. Either way the last label is the full axis of 600 s, 10:00, where the
        // screen's window would end at 07:30.
        theApp.nToolbarId = pass == 0 ? 150 : 0;
        other.painter.DrawTimeChart(&other.dc, &series, kChart, 1200, 0xFFFFFF, 5, "%4.0f", 600, &starts,
            pass == 0 ? GraphHrReview : kNoScreenGraph);
        EXPECT_EQ(Labels(other.dc.Log(), TA_CENTER | TA_TOP).back(), "10:00");
    }
    // theApp is shared, and toolbar 150 would keep the bar chart below from reading its screen
    // graph.
    theApp.nToolbarId = 0;

    // A bar chart takes the screen graph's Y base, span and divisions.
    CGraph& ibi = review.Add(GraphIbiMeanReviewTrend);
    // Base 500 and span 1000 in 2 divisions give the labels 500, 1000 and 1500.
    ibi.fYBase = 500.0f;
    ibi.fYSpan = 1000.0f;
    ibi.nYDivisions = 2;
    Chart bars;
    const CCheckedArray<float> means = Series(4, 800.0f);
    const std::vector<ChartSeries> barSeries { { 0x0000FF, MarkerBars, "Mean NN [ms]", &means } };
    bars.painter.DrawTrendChart(&bars.dc, &barSeries, kChart, 10, 0xFFFFFF, 5, "%4.0f", GraphIbiMeanReviewTrend);
    EXPECT_EQ(Labels(bars.dc.Log(), TA_RIGHT | TA_TOP), (std::vector<std::string> { "500", "1000", "1500" }));
    // 800 of 500..1500 on 400 pixels.
    bool bar = false;
    // The first mean is 800, so its bar rises (800 - 500) / 1000 * 400 = 120 pixels from the
    // bottom at 500. The fill of trial 1 tells this bar from the other rectangles, and v[1] is its
    // top.
    for (const DcRecord* r : bars.dc.Log().Find("Rectangle"))
        bar = bar || (r->fill == theApp.clrTrial[0] && r->v[1] == 500 - 120);
    EXPECT_TRUE(bar);
}

using BalanceDiagram = ReportTest;

TEST_F(BalanceDiagram, TrialsAgainstTheNormalRanges)
{
    // W = H = 1200: u = 6, 100 pixels per ln unit.
    const RECT r { 100, 100, 1300, 1300 };
    // Both arrays are indexed by trial, so each trial adds to both, even when one value is no
    // number. The four trials are (0, 0), (6, 3), one without LF, and (20, -4), which lies beyond
    // both axes.
    CCheckedArray<float> lf, hf;
    lf.Add(0.0f);
    hf.Add(0.0f);
    lf.Add(6.0f);
    hf.Add(3.0f);
    lf.Add(std::nanf(""));
    hf.Add(5.0f);
    lf.Add(20.0f);
    hf.Add(-4.0f);
    const std::vector<ChartSeries> series { { 0x0000FF, MarkerSquare, "LF", &lf },
        { 0x00FF00, MarkerSquare, "HF", &hf } };
    for (int color : { 0, 1 }) {
        theApp.bColorPrint = color;
        Chart chart;
        chart.painter.DrawBalanceDiagram(&chart.dc, &series, r, 10, 4, "%4.0f");
        const DcLog& log = chart.dc.Log();
        EXPECT_EQ(TextsOf(log).front(), "Autonomic Balance Diagram");
        const std::vector<std::string> labels { "0", "3", "6", "9", "12" };
        EXPECT_EQ(Labels(log, TA_LEFT | TA_BASELINE), labels);
        EXPECT_EQ(Labels(log, TA_LEFT | TA_TOP), labels);

        // A trial of LF and HF 0 stands in the lower left corner, its marker (half-size
        // 5u = 30) inside the box; the trial that is no number has no marker; values beyond
        // the axes stand on its edge, clear of the axis labels.
        std::vector<std::vector<int>> markers;
        // A marker is a square of 60 pixels, twice its half-size; the size tells it from the frame
        // and the zone rings. Its centre is x = 100 + 100 * LF and y = 1300 - 100 * HF, so (6, 3)
        // stands at 700, 1000. Centres are held 30 pixels inside the edges: (0, 0) moves to 130,
        // 1270 and (20, -4) to 1270, 1270. The fourth trial keeps clrTrial[3] although the third
        // has no marker.
        for (const DcRecord* m : log.Find("Rectangle"))
            if (m->v[2] - m->v[0] == 60 && m->v[3] - m->v[1] == 60) {
                markers.push_back({ (m->v[0] + m->v[2]) / 2, (m->v[1] + m->v[3]) / 2, static_cast<int>(m->fill) });
                EXPECT_TRUE(Inside(m->box, r)) << color;
            }
        EXPECT_EQ(markers,
            (std::vector<std::vector<int>> { { 130, 1270, static_cast<int>(theApp.clrTrial[0]) },
                { 700, 1000, static_cast<int>(theApp.clrTrial[1]) },
                { 1270, 1270, static_cast<int>(theApp.clrTrial[3]) } }))
            << color;

        // The limits are dashed lines on white without colour printing, and in colour the zones
        // take their place. HF 3.8 lies at 1300 - 380 = 920 and LF 5.9 at 100 + 590 = 690.
        const auto dashed = DashedLines(log);
        if (color) {
            EXPECT_TRUE(dashed.empty());
            EXPECT_GT(log.Find("Rectangle").size(), 100u) << "the rings of the colour zones";
        } else {
            // HF 3.8 and 7.0 across, LF 5.9 and 8.0 down, over the whole diagram.
            EXPECT_EQ(dashed,
                (std::vector<std::vector<int>> { { 100, 920, 1300, 920 }, { 100, 600, 1300, 600 },
                    { 690, 100, 690, 1300 }, { 900, 100, 900, 1300 } }));
        }
    }

    // Without exactly two series: frame, ranges and axes, no markers.
    theApp.bColorPrint = 0;
    Chart chart;
    // LF alone gives no pair to place, yet the four limit lines must still be drawn.
    const std::vector<ChartSeries> one { series[0] };
    chart.painter.DrawBalanceDiagram(&chart.dc, &one, r, 10, 4, "%4.0f");
    for (const DcRecord* m : chart.dc.Log().Find("Rectangle"))
        EXPECT_NE(m->v[2] - m->v[0], 60);
    EXPECT_EQ(DashedLines(chart.dc.Log()).size(), 4u);
}

// About 100 values share each pixel column here. The painter may join them in fewer points, but
// the picture must equal a plain polyline through all 20,000, so the test compares two images
// pixel by pixel instead of counting points.
TEST_F(TimeChart, ManyValuesPerPixelColumnDrawTheSamePixels)
{
    // 20,000 values on 200 pixels: the line covers what one point per value would cover.
    CCheckedArray<float> values;
    for (int i = 0; i < 20000; ++i)
        values.Add(70.0f + 15.0f * std::sin(static_cast<float>(i) * 0.0371f) + static_cast<float>(i % 13));
    const COLORREF clr = 0x0000C0;
    const std::vector<ChartSeries> series { { clr, MarkerLine, "HR", &values } };
    const RECT r { 20, 40, 220, 240 };
    QImage chart = ReportImage(300, 300);
    {
        CImageDC dc(chart, DeviceCaps::Display(300, 300));
        CReportPainter painter;
        const RECT page { 0, 0, 300, 300 };
        // The painter is driven directly here, not through DrawReviewReport, so its fonts are
        // created first.
        painter.CreateFonts(&dc, &page);
        painter.DrawTimeChart(&dc, &series, r, 20000, 0xFFFFFF, 5, "%4.0f", 10000, nullptr, kNoScreenGraph);
    }
    // The reference takes its range and pixels from the painter's own ExtendRange and
    // ValueToPixel, so that the comparison is about how the points are joined and not about the
    // scale.
    float min = 0.0f, max = 1.0f;
    CReportPainter::ExtendRange(&values, &min, &max, TRUE);
    const int xL = 20 + 5;
    std::vector<POINT> points;
    // Each value is 200 / 20,000 = 0.01 pixel wide, so values 0 to 99 all fall in column 25. The y
    // is held at 41 or below on the page, one pixel under the chart's top at 40.
    for (int i = 0; i < values.GetSize(); ++i)
        points.push_back(POINT { static_cast<int>((i + 0.5) * (200.0f / 20000.0f) + xL),
            std::max(*CReportPainter::ValueToPixel(values[i], 200, 40, max - min, min), 41) });
    QImage reference = ReportImage(300, 300);
    {
        CImageDC dc(reference, DeviceCaps::Display(300, 300));
        dc.SelectObject(CPen(PS_SOLID, 1, clr));
        dc.Polyline(points.data(), static_cast<int>(points.size()));
    }
    // Inside the plot, the pixels of the line's colour.
    const QRgb line = qRgb(0xC0, 0, 0);
    int differing = 0, drawn = 0;
    for (int y = 41; y < 240; ++y)
        for (int x = xL + 1; x < 220; ++x) {
            drawn += reference.pixel(x, y) == line ? 1 : 0;
            differing += (chart.pixel(x, y) == line) != (reference.pixel(x, y) == line) ? 1 : 0;
        }
    // Two empty pictures would also show no difference, so the reference must hold a real amount
    // of line first.
    EXPECT_GT(drawn, 1000);
    EXPECT_EQ(differing, 0);
}
