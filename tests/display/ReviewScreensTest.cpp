// The review screens: the trends of set A and B and the balance diagram, the session
// charts with their marks and sliders, and the trial table.
#include "ReviewFixture.h"
#include "analysis/ParamIndex.h"
#include "display/AdjustScalesDlg.h"
#include "display/GraphAdjust.h"
#include "display/GraphMath.h"
#include "display/ReviewFirstScreen.h"
#include "display/ReviewForthScreen.h"
#include "display/ReviewSecondScreen.h"
#include "display/ReviewThirdScreen.h"

#include <QApplication>
#include <QHeaderView>
#include <cmath>
#include <set>

namespace {

// Layout rectangle with the same 1000 x 700 as the device of Recording(), so a chart equal to
// kPage covers the whole surface.
constexpr RECT kPage { 0, 0, 1000, 700 };

CRecordingDC Recording()
{
    return CRecordingDC(DeviceCaps::Display(1000, 700));
}

// Expected values are read back from the session instead of being written as constants, so the
// tests check what the screens do with the results and not the analysis itself. `trial` counts
// from 0, like the index given to LoadTrial.
float Param(int param, int trial)
{
    return theApp.SessionData->GetParam(param, trial);
}

std::string OneDecimal(float v)
{
    // The width of four pads on the left: 0 becomes " 0.0" with a leading blank, while 60 becomes
    // "60.0". The table's texts are compared with that blank included.
    char text[32];
    std::snprintf(text, sizeof text, "%4.1f", static_cast<double>(v));
    return text;
}

// The values a graph was given, in order.
std::vector<float> ValuesOf(const CGraph& g)
{
    // A copy in a plain vector lets a whole graph be compared with one EXPECT_EQ, count and order
    // included. The comparison is exact, so expected values have to go through the same float
    // operations as the screen's.
    std::vector<float> v;
    for (int i = 0; i < g.nCount; ++i)
        v.push_back(g.GetValue(i));
    return v;
}

// The beats of `seconds` at a steady rate, as R-R intervals in ms.
CCheckedArray<float> SteadyIntervals(int seconds, float bpm)
{
    // The count is cut to whole beats: 60 s at 40 bpm give 40 intervals of 1500 ms, and 8 s at 70
    // bpm would give 9 (9.33 cut).
    CCheckedArray<float> intervals;
    for (int i = 0; i < TruncToInt(seconds * bpm / 60.0f); ++i)
        intervals.Add(60000.0f / bpm);
    return intervals;
}

// Screen 3 shown at 1200 x 800 with its charts drawn and its sliders placed.
void ShowCharts(CReviewThirdScreen& third, SessionTachograms& tachograms)
{
    // The panel keeps a plain pointer, so the tachograms have to outlive the screen; the tests
    // declare them before it. The pointer is set before the first Redraw because the layout loads
    // the intervals through it. The sliders come last, as their places are taken from the
    // rectangles of the drawn charts.
    third.SignalPage().Panel.pTachograms = &tachograms;
    third.resize(1200, 800);
    third.show();
    third.Redraw();
    third.UpdateSliders(TRUE);
}

} // namespace

// ---------------------------------------------------------------- screens 1 and 2

TEST_F(ReviewTest, TrendsFollowTheLnOptionAndTheDiagramAlwaysTakesLogarithms)
{
    SetProtocol(3);
    LoadTrial(0, 300, 60.0f);
    LoadTrial(2, 300, 80.0f); // trial 2 (index 1) missing
    CReviewFirstScreen first;
    CReviewSecondScreen second;
    CTrendGraphPanel& trends = first.TrendPage().Panel;
    CAbdPanel& balance = second.BalancePage().Panel;
    // Off comes second on purpose: the title check after the loop expects the state that the last
    // pass leaves, "ms^2/Hz" without ln.
    for (const BYTE ln : { BYTE(1), BYTE(0) }) {
        theApp.bShowLn = ln;
        CRecordingDC dc = Recording();
        first.TrendPage().LayoutSet(&dc, kPage, TRUE, 0);
        // A zero stays zero, since its logarithm would be minus infinity; this is also how a
        // missing trial keeps its 0 with the option on.
        const auto lnOf = [&](float v) { return ln && v != 0.0f ? std::log(v) : v; };
        // Set A: Mean NN, SDNN and RMS-SD as they are, LF/HF by the option.
        for (int cell = 0; cell < 4; ++cell) {
            const int param = kTrendCells[0][cell].nParam;
            // One value per protocol trial, the missing one included, so the points stay at their
            // trial's place. Only cell 3 of this set passes through lnOf.
            const std::vector<float> want { cell == 3 ? lnOf(Param(param, 0)) : Param(param, 0), 0.0f,
                cell == 3 ? lnOf(Param(param, 2)) : Param(param, 2) };
            EXPECT_EQ(ValuesOf(trends.Graphs[cell]), want) << "A" << cell << " ln " << int(ln);
        }
        // Guards the check above: a ratio of 0 would look the same with and without the logarithm,
        // and the comparison of cell 3 would prove nothing.
        EXPECT_NE(Param(PARAM_LF_HF, 0), 0.0f);
        // Set B: the band powers by the option; the missing trial stays 0.
        first.TrendPage().LayoutSet(&dc, kPage, TRUE, 1);
        for (int cell = 0; cell < 4; ++cell) {
            const int param = kTrendCells[1][cell].nParam;
            // The graphs of both sets sit in one array, set A at 0 to 3 and set B at 4 to 7, so
            // laying out one set leaves the other's values in place.
            EXPECT_EQ(ValuesOf(trends.Graphs[4 + cell]),
                (std::vector<float> { lnOf(Param(param, 0)), 0.0f, lnOf(Param(param, 2)) }))
                << "B" << cell << " ln " << int(ln);
        }
        // The diagram: ln LF, ln HF whatever the option; the missing trial at (0, 0).
        second.BalancePage().Layout(&dc, kPage, TRUE);
        // The diagram holds pairs: trial t has its ln LF at 2t and its ln HF at 2t + 1. Three
        // trials give six values, with the missing one at 2 and 3.
        EXPECT_EQ(ValuesOf(balance.Balance),
            (std::vector<float> { std::log(Param(PARAM_LF, 0)), std::log(Param(PARAM_HF, 0)), 0.0f, 0.0f,
                std::log(Param(PARAM_LF, 2)), std::log(Param(PARAM_HF, 2)) }))
            << int(ln);
        // The normalised powers are expected raw in both passes; the ln option does not touch
        // them.
        EXPECT_EQ(
            ValuesOf(balance.LfNorm), (std::vector<float> { Param(PARAM_LF_NORM, 0), 0.0f, Param(PARAM_LF_NORM, 2) }));
        EXPECT_EQ(balance.HfNorm.strName, "HF Norm [n.u.]");
    }
    // Set B's titles carry the unit of the option in force.
    EXPECT_EQ(trends.Graphs[4].strName, "LF [ms^2/Hz]");
}

TEST_F(ReviewTest, AZoomedTrendIsDrawnAloneOverThePageAndTheDiagramIsSquare)
{
    SetProtocol(2);
    LoadTrial(0);
    LoadTrial(1, 300, 75.0f);
    CReviewFirstScreen first;
    CReviewTrendPage& page = first.TrendPage();
    // ToggleZoom enlarges the current graph, so the selection has to be made first. Its return
    // value is the new state, 1 for zoomed.
    page.nCurrent = 2;
    ASSERT_EQ(page.ToggleZoom(), 1);
    // The names are wiped so that a name found after the layout shows which graphs that layout
    // worked on. Only cell 2 may have one again.
    for (CGraph& g : page.Panel.Graphs)
        g.strName.clear();
    CRecordingDC dc = Recording();
    page.LayoutSet(&dc, kPage, TRUE, 0);
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_EQ(page.Panel.Graphs[cell].strName.empty(), cell != 2) << cell;
    EXPECT_EQ(page.Panel.Graphs[2].rcGraph, kPage) << "the whole page";
    EXPECT_EQ(page.Panel.Graphs[2].strName, "RMS-SD [ms]");

    // Square on a display of square pixels, and on a device that reports no millimetres.
    CReviewSecondScreen second;
    CAbdPanel& panel = second.BalancePage().Panel;
    // The first device has 1000 / 250 = 4 and 700 / 175 = 4 pixels per millimetre. The second
    // would lead to a division by zero if its millimetres were used as they are. The lower bound
    // of 300 below keeps an empty 0 x 0 plot from passing as a square.
    for (const DeviceCaps caps : { DeviceCaps { 1000, 700, 250, 175 }, DeviceCaps { 1000, 700, 0, 0 } }) {
        CRecordingDC square(caps);
        second.BalancePage().Layout(&square, kPage, TRUE);
        EXPECT_EQ(panel.Balance.rcPlot.width, panel.Balance.rcPlot.height);
        EXPECT_GT(panel.Balance.rcPlot.width, 300);
    }
    // Millimetres twice as high as wide: half as many pixels down as across.
    CRecordingDC tall(DeviceCaps { 1000, 700, 250, 350 });
    // Across there are 1000 / 250 = 4 pixels per millimetre, down 700 / 350 = 2. A plot 400 pixels
    // wide is 100 mm, which takes 200 pixels in height. It stays on the lower edge of its
    // rectangle, so it runs from 300 to 500.
    panel.DrawBalanceCell(&tall, CCheckedArray<float>(), CCheckedArray<float>(), &panel.Balance,
        RECT { 100, 100, 500, 500 }, "Autonomic Balance Diagram", FALSE);
    EXPECT_EQ(panel.Balance.rcPlot.width, 400);
    EXPECT_EQ(panel.Balance.rcPlot.height, 200);
    EXPECT_EQ(panel.Balance.rcPlot.Bottom(), 500);
}

TEST_F(ReviewTest, EveryTrialIsAPointOfTheDiagram)
{
    // More trials than the diagram's ten steps hold pairs for: each in its own colour.
    SetProtocol(7);
    // Rates of 60, 63 and so on up to 78 bpm give the trials different results.
    for (int t = 0; t < 7; ++t)
        LoadTrial(t, 300, 60.0f + 3.0f * static_cast<float>(t));
    CReviewSecondScreen second;
    CAbdPanel& panel = second.BalancePage().Panel;
    // Drawn into a real image, since the last check reads the colour of a pixel back.
    QImage image = ReportImage(1000, 700);
    CImageDC dc(image, DeviceCaps::Display(1000, 700));
    second.BalancePage().Layout(&dc, kPage, TRUE);
    ASSERT_EQ(panel.Balance.nCount, 14);
    EXPECT_FLOAT_EQ(panel.Balance.GetValue(12), std::log(Param(PARAM_LF, 6)));
    // Values 12 and 13 are the pair of trial index 6, the last one. The pixel is worked out after
    // the layout, which sets the plot and scale it depends on.
    const int x = panel.Balance.XToPixel(panel.Balance.GetValue(12), nullptr);
    const int y = panel.Balance.ValueToY(panel.Balance.GetValue(13));
    int r = 0, g = 0, b = 0;
    CGraph::RampColor(9, 0, &r, &g, &b);
    const COLORREF c = CGraph::GetTrialColor(6);
    // The expected colour is the trial's own with each channel scaled by g / 255. The mask drops
    // the alpha byte, so only red, green and blue are compared.
    EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF,
        qRgb(GetRValue(c) * g / 255, GetGValue(c) * g / 255, GetBValue(c) * g / 255) & 0xFFFFFF);
    SaveRendered(image, "review-balance");
}

TEST_F(ReviewTest, ClicksSelectPublishAndNameTheirHelp)
{
    SetProtocol(2);
    LoadTrial(0);
    CReviewFirstScreen first;
    first.resize(1000, 700);
    first.show();
    first.Redraw();
    // Set to -1 after the Redraw, so that the values found below can only come from the click.
    theApp.nSelGraph = theApp.nSelGraphScale = -1;
    const RECT cell3 = first.TrendPage().Panel.Graphs[3].rcGraph;
    // The middle of the cell's rectangle, which is valid only once Redraw has laid the graphs out.
    const POINT inCell3 { (cell3.left + cell3.right) / 2, (cell3.top + cell3.bottom) / 2 };
    first.OnLButtonDown(inCell3);
    EXPECT_EQ(first.TrendPage().nCurrent, 3);
    EXPECT_EQ(theApp.nSelGraph, GraphLfHfReviewTrend);
    EXPECT_EQ(theApp.nSelGraphScale, AxisLfHf);
    EXPECT_EQ(first.OnHelpHitTest(inCell3), 98434u);
    first.SetSet(1);
    // The same point now belongs to set B, so its help changes from 98434 to 98438. The Redraw
    // puts the new set on the page before the point is tested.
    first.Redraw();
    EXPECT_EQ(first.OnHelpHitTest(inCell3), 98438u);
    // A point outside the page hits no graph and still gets an id, one that differs from those of
    // the cells.
    EXPECT_EQ(first.OnHelpHitTest({ -5, -5 }), 98419u);
    // While a trend is zoomed only it answers.
    first.TrendPage().nCurrent = 0;
    // Set B is still in force. Its cell 3 answered 98438, and its cell 0 answers 98435 here for a
    // point near the bottom of the page, because the zoomed graph covers all of it.
    first.TrendPage().ToggleZoom();
    first.Redraw();
    EXPECT_EQ(first.OnHelpHitTest({ 500, 650 }), 98435u);

    CReviewSecondScreen second;
    second.resize(1000, 700);
    second.show();
    second.Redraw();
    const CAbdPanel& panel = second.BalancePage().Panel;
    const auto centre = [](const RECT& r) { return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 }; };
    EXPECT_EQ(second.OnHelpHitTest(centre(panel.LfNorm.rcGraph)), 98439u);
    EXPECT_EQ(second.OnHelpHitTest(centre(panel.HfNorm.rcGraph)), 98440u);
    EXPECT_EQ(second.OnHelpHitTest(centre(panel.Balance.rcGraph)), 98441u);
    // The diagram takes no scale.
    second.OnLButtonDown(centre(panel.Balance.rcGraph));
    // The diagram does become the current graph; only the scalable flag is cleared. The next
    // click, on HF Norm, has to set the flag again, so it follows each selection and does not
    // stick.
    EXPECT_EQ(second.BalancePage().nCurrent, CAbdPanel::IndexBalance);
    EXPECT_EQ(theApp.bSelGraphScalable, 0);
    second.OnLButtonDown(centre(panel.HfNorm.rcGraph));
    EXPECT_EQ(theApp.bSelGraphScalable, 1);
    EXPECT_EQ(theApp.nSelGraph, GraphNormHfReviewTrend);
}

// ---------------------------------------------------------------- screen 3

TEST_F(ReviewTest, TheHrChartHoldsTwoValuesASecondOfBeatsWithNewFormatData)
{
    // Number of chart values expected from one minute of beats at `bpm`, with the flag for new
    // format data on and off. Without it each beat gives one value.
    struct Case {
        float bpm;
        int newFormat;
        int oldFormat;
    };
    // Twice a second at most one extra copy per beat: 40 bpm gives 80, not 120.
    for (const Case& c :
        { Case { 40.0f, 80, 40 }, Case { 60.0f, 120, 60 }, Case { 90.0f, 120, 90 }, Case { 150.0f, 150, 150 } }) {
        const CCheckedArray<float> beats = SteadyIntervals(60, c.bpm);
        CCheckedArray<float> fresh, old;
        AppendHrChartValues(beats, true, fresh);
        AppendHrChartValues(beats, false, old);
        EXPECT_EQ(fresh.GetSize(), c.newFormat) << c.bpm;
        EXPECT_EQ(old.GetSize(), c.oldFormat) << c.bpm;
    }
    // Intervals that are no positive number add no time and are passed on as they are.
    CCheckedArray<float> bad, out;
    for (float v : { 1000.0f, 0.0f, -5.0f, NAN, INFINITY, 1000.0f })
        bad.Add(v);
    // Six values go in and seven come out: only the first 1000 gets a copy. The bad values keep
    // their places, so the order of the series is unchanged.
    AppendHrChartValues(bad, true, out);
    EXPECT_EQ(out.GetSize(), 7) << "1000 and its copy, 0, -5, nan, inf, 1000";

    // More than a quarter above 200: intervals, shown as beats per minute.
    struct Quarter {
        std::vector<float> in;
        std::vector<float> out;
    };
    // The limit is strict. One of four above 200 is exactly a quarter and the series stays as it
    // is; two of four convert all of it, the 70s too. In the third row two of five are above, and
    // 0, -3 and NaN become 0 instead of being divided into 60000. An empty series stays empty.
    const Quarter quarters[] = {
        { { 1000, 70, 70, 70 }, { 1000, 70, 70, 70 } },
        { { 1000, 750, 70, 70 }, { 60, 80, 60000.0f / 70, 60000.0f / 70 } },
        { { 1000, 0, -3, NAN, 1500 }, { 60, 0, 0, 0, 40 } },
        { {}, {} },
    };
    for (const Quarter& q : quarters) {
        CCheckedArray<float> v;
        for (float x : q.in)
            v.Add(x);
        ChartIntervalsToRates(v);
        // An assertion, because the loop below indexes q.out by the size of v.
        ASSERT_EQ(v.GetSize(), static_cast<int>(q.out.size()));
        for (int i = 0; i < v.GetSize(); ++i)
            EXPECT_FLOAT_EQ(v[i], q.out[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(ReviewTest, SlidersReachTheLastValuesAndStayOffWhileTheSessionFits)
{
    // `count` is the number of values in the session, `capacity` how many the view holds and
    // `span` the seconds it covers. `max` is the slider's last position and `lastOffset` the first
    // value shown there.
    struct Case {
        int count, capacity;
        float span;
        bool enabled;
        int max;
        int lastOffset;
    };
    // The range is the hidden part in seconds: (count - capacity) * span / capacity. For 1200
    // values that is 600 * 300 / 600 = 300. For 1201 it is 300.5, rounded up to 301 so the last
    // value can be reached. Position 301 would mean offset 602, which is held at 601 so that the
    // view stays full.
    const Case cases[] = {
        { 300, 600, 300.0f, false, 0, 0 },     // below the capacity
        { 600, 600, 300.0f, false, 0, 0 },     // equal to it
        { 1200, 600, 300.0f, true, 300, 600 }, // twice: the last position shows the last 600
        { 1201, 600, 300.0f, true, 301, 601 }, // part of a step rounds up
        { 1000, 300, 300.0f, true, 700, 700 }, // one value a second
        { 1000, 0, 300.0f, false, 0, 0 },      // no capacity
        { 1000, 600, 0.0f, false, 0, 0 },      // no span
        { 1000, 600, NAN, false, 0, 0 }, { 360000, 600, 300.0f, true, 179700, 359400 }, // 100 trials of 30 minutes
    };
    for (const Case& c : cases) {
        const ChartSlider s = ChartSliderOf(c.count, c.capacity, c.span);
        EXPECT_EQ(s.bEnabled, c.enabled) << c.count << " " << c.capacity;
        EXPECT_EQ(s.nMax, c.max) << c.count;
        EXPECT_EQ(s.OffsetOf(s.nMax), c.lastOffset) << c.count;
        // Positions outside the range are brought back to its ends. The largest int also shows
        // that the conversion to an offset does not overflow.
        EXPECT_EQ(s.OffsetOf(std::numeric_limits<int>::max()), c.lastOffset) << c.count;
        EXPECT_EQ(s.OffsetOf(-4), 0);
    }
    // A position is one second here and a second is two values, so 100 becomes 200.
    EXPECT_EQ(ChartSliderOf(1200, 600, 300.0f).OffsetOf(100), 200);
}

TEST_F(ReviewTest, SessionChartsMarkEachHeldTrialsStartInItsColour)
{
    WithAllChannels();
    SetProtocol(4);
    // Trial index 2 is left out, so the place of a trial among those held differs from its
    // protocol index after it. 240 values in 120 s are two a second.
    for (int t : { 0, 1, 3 })
        LoadTrial(t, 120, 60.0f + 10.0f * static_cast<float>(t), 240, 240);
    SessionTachograms tachograms;
    CReviewThirdScreen third;
    CReviewChartPanel& panel = third.SignalPage().Panel;
    panel.pTachograms = &tachograms;
    CRecordingDC dc = Recording();
    third.SignalPage().Layout(&dc, kPage, TRUE);
    // One layout loads the intervals a single time, although several trials are then read from
    // them.
    EXPECT_EQ(tachograms.loads, 1);

    // HR: the trials' values one after another, a mark at each held trial's start.
    CCheckedArray<float> hr;
    std::string label;
    panel.BuildSeries(CReviewChartPanel::KindHr, panel.HrChart, hr, label);
    EXPECT_EQ(label, "HR [bpm]");
    EXPECT_EQ(panel.nCounts[0], hr.GetSize());
    int want = 0;
    std::vector<std::pair<int, COLORREF>> starts;
    // Each start is the sum of the lengths before it. The lengths come from AppendHrChartValues
    // because the number of copies depends on the beats and cannot be written as a constant.
    for (int t : { 0, 1, 3 }) {
        starts.push_back({ want, CGraph::GetTrialColor(t) });
        CCheckedArray<float> one;
        AppendHrChartValues(*tachograms.Tachogram(t), true, one);
        want += one.GetSize();
    }
    EXPECT_EQ(hr.GetSize(), want);
    // At 60 bpm the intervals are near 1000 ms, so a value near 60 shows that the conversion to
    // rates took place.
    EXPECT_NEAR(hr[10], 60.0f, 8.0f) << "shown in beats per minute";
    ASSERT_EQ(panel.HrChart.aMarks.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(panel.HrChart.aMarks[i].nIndex, starts[i].first) << i;
        EXPECT_EQ(panel.HrChart.aMarks[i].clr, starts[i].second) << i;
    }
    // GSR and TMP: 240 values a trial, marks at 0, 240 and 480 in trial 1, 2 and 4's colours.
    for (const int kind : { CReviewChartPanel::KindGsr, CReviewChartPanel::KindTmp }) {
        CGraph& chart = kind == CReviewChartPanel::KindGsr ? panel.GsrChart : panel.TmpChart;
        CCheckedArray<float> values;
        panel.BuildSeries(kind, chart, values, label);
        EXPECT_EQ(values.GetSize(), 720);
        EXPECT_EQ(panel.nCounts[kind], 720);
        ASSERT_EQ(chart.aMarks.size(), 3u) << kind;
        std::set<int> indexes;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(chart.aMarks[i].nIndex, 240 * static_cast<int>(i)) << kind;
            indexes.insert(chart.aMarks[i].nIndex);
        }
        // The third mark belongs to trial index 3. Taking the colour by the mark's own position
        // would give that of index 2, the missing trial.
        EXPECT_EQ(chart.aMarks[2].clr, CGraph::GetTrialColor(3));
        EXPECT_EQ(indexes.size(), 3u);
    }
    EXPECT_EQ(panel.TmpChart.strName, "TMP [F]");

    // Without trial 1 the first mark is trial 2's, alone at 0.
    theApp.SessionData->Clear();
    LoadTrial(1, 120, 60.0f, 240, 240);
    CCheckedArray<float> values;
    panel.BuildSeries(CReviewChartPanel::KindGsr, panel.GsrChart, values, label);
    ASSERT_EQ(panel.GsrChart.aMarks.size(), 1u);
    EXPECT_EQ(panel.GsrChart.aMarks[0].clr, CGraph::GetTrialColor(1));
}

TEST_F(ReviewTest, TheChartsShowFiveMinutesAndTheirSlidersScrollALongerSession)
{
    WithAllChannels();
    SetProtocol(2);
    // A six-minute session: two trials of three minutes.
    for (int t : { 0, 1 })
        LoadTrial(t, 180, 65.0f, 360, 360);
    SessionTachograms tachograms;
    CReviewThirdScreen third;
    ShowCharts(third, tachograms);
    CReviewChartPanel& panel = third.SignalPage().Panel;
    for (int i = 0; i < 3; ++i) {
        const CGraph& chart = *panel.GetGraph(i);
        EXPECT_EQ(chart.fXSpan, 300.0f) << i << ": five minutes";
        EXPECT_LT(chart.nCapacity, panel.nCounts[i]) << i;
        EXPECT_TRUE(third.Slider(i).isEnabled()) << i << ": the sixth minute is scrolled to";
    }
    // A span chosen for the HR chart (Adjust Scales) holds; the others keep theirs.
    panel.HrChart.fXSpan = 600.0f;
    third.Redraw();
    third.UpdateSliders(TRUE);
    EXPECT_EQ(panel.HrChart.fXSpan, 600.0f);
    EXPECT_FALSE(third.Slider(0).isEnabled()) << "the session fits";
    EXPECT_EQ(panel.GsrChart.fXSpan, 300.0f);
    // A span stored for a chart is its own.
    GraphAdjustRecord rec;
    theApp.GraphAdjust->GetWorking(GraphGsrReview, &rec);
    EXPECT_EQ(rec.nXSpan, 300) << "the default span";
    rec.nXSpan = 600;
    theApp.GraphAdjust->SetWorking(GraphGsrReview, &rec);
    // The stored record is only taken over by Init; a Redraw alone follows for the drawing and
    // UpdateSliders for the slider's state.
    third.Init();
    third.Redraw();
    third.UpdateSliders(TRUE);
    EXPECT_EQ(panel.GsrChart.fXSpan, 600.0f);
    EXPECT_FALSE(third.Slider(1).isEnabled());
    EXPECT_EQ(panel.TmpChart.fXSpan, 300.0f);

    // Adjust Scales leaves each chart a Y span of 20 at least, also where its scale offers
    // less (the temperature's 4).
    for (CGraph* chart : { &panel.HrChart, &panel.GsrChart, &panel.TmpChart }) {
        SCOPED_TRACE(chart->strName);
        CAdjustScales rules(chart);
        rules.InitControls();
        // Position 0 is the smallest range on offer. The dialog's rules change the chart directly,
        // so fYSpan can be read without a further step. The temperature's first step of 4 is
        // raised to 20.
        rules.OnHScroll(CAdjustScales::YRangeSlider, 0, TRUE);
        EXPECT_EQ(chart->fYSpan, std::max(20.0f, chart->Settings.YScale.aSteps[0] * 1.0f));
    }
    EXPECT_EQ(panel.TmpChart.fYSpan, 20.0f);
}

TEST_F(ReviewTest, SlidersFollowTheChartsAndTheLastPositionShowsTheLastValues)
{
    WithAllChannels();
    SetProtocol(4);
    // Three held trials of 600 values make the 1800 that the slider figures below count from.
    for (int t : { 0, 1, 3 })
        LoadTrial(t, 300, 65.0f, 600, 600);
    // The charts' view of five minutes.
    SessionTachograms tachograms;
    CReviewThirdScreen third;
    ShowCharts(third, tachograms);
    CReviewChartPanel& panel = third.SignalPage().Panel;
    for (int i = 0; i < 3; ++i) {
        const CGraph& chart = *panel.GetGraph(i);
        const QSlider& s = third.Slider(i);
        EXPECT_TRUE(s.isVisible()) << i;
        EXPECT_TRUE(s.isEnabled()) << i;
        // The slider lies directly under its chart, 15 pixels high and as wide as the plot rather
        // than the whole graph, so its ends line up with the time axis.
        EXPECT_EQ(s.geometry(), QRect(chart.rcPlot.left, chart.rcGraph.bottom, chart.rcPlot.width, 15)) << i;
        EXPECT_EQ(chart.nCapacity, 600) << "five minutes at two values a second";
    }
    EXPECT_EQ(third.Slider(1).maximum(), 600) << "1800 values, 1200 past the view, half a second each";

    // To the end: the GSR chart shows its last 600 values; only that chart is drawn.
    third.Slider(1).setSliderPosition(third.Slider(1).maximum());
    EXPECT_EQ(panel.nOffsets[1], 1200);
    EXPECT_EQ(third.SignalPage().nCurrent, 1);
    EXPECT_EQ(theApp.nSelGraph, GraphGsrReview);
    CCheckedArray<float> gsr;
    std::string label;
    // The array receives the whole session while the graph holds only its view. Value 0 of the
    // graph is therefore 1200 of the series, and value 599 is 1799.
    panel.BuildSeries(CReviewChartPanel::KindGsr, panel.GsrChart, gsr, label);
    EXPECT_EQ(panel.GsrChart.nCount, 600);
    EXPECT_EQ(panel.GsrChart.GetValue(599), gsr[1799]);
    EXPECT_EQ(panel.GsrChart.GetValue(0), gsr[1200]);

    // A zoomed HR chart: the other sliders hidden and off.
    third.SignalPage().nCurrent = 0;
    third.SignalPage().ToggleZoom();
    third.Redraw();
    third.UpdateSliders(TRUE);
    EXPECT_TRUE(third.Slider(0).isVisible());
    for (int i : { 1, 2 }) {
        EXPECT_FALSE(third.Slider(i).isVisible()) << i;
        EXPECT_FALSE(third.Slider(i).isEnabled()) << i;
    }
    // Help names the chart under the pointer, and each slider its chart.
    const CGraph& hrChart = panel.HrChart;
    EXPECT_EQ(third.OnHelpHitTest({ hrChart.rcPlot.left + 5, hrChart.rcPlot.top + 5 }), 98442u);
    EXPECT_EQ(third.Slider(2).property("helpContextId").toUInt(), 98444u);

    // A session that fits its view: the sliders are off.
    third.SignalPage().ToggleZoom();
    // The GSR offset was still 1200, past the end of the 240 values loaded now. It has to return
    // to 0, or the chart would start beyond its data.
    theApp.SessionData->Clear();
    LoadTrial(0, 120, 65.0f, 240, 240);
    third.Init();
    third.Redraw();
    third.UpdateSliders(TRUE);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(third.Slider(i).isEnabled()) << i;
        EXPECT_EQ(panel.nOffsets[i], 0) << i;
    }
}

TEST_F(ReviewTest, WithOnlyTheHrChannelOneChartAndTabPassesThroughNoChart)
{
    SetProtocol(1);
    LoadTrial(0);
    SessionTachograms tachograms;
    CReviewThirdScreen third;
    third.SignalPage().Panel.pTachograms = &tachograms;
    third.resize(1000, 700);
    third.show();
    third.Redraw();
    third.UpdateSliders(TRUE);
    CReviewSignalPage& page = third.SignalPage();
    EXPECT_EQ(CReviewChartPanel::ChartCount(), 1);
    EXPECT_EQ(page.Panel.GetGraph(1), nullptr);
    // The chart ends at 684 and leaves 16 pixels below it, enough for the slider's 15.
    EXPECT_EQ(page.Panel.HrChart.rcGraph, (RECT { 0, 0, 1000, 684 })) << "the whole page less the slider's band";
    EXPECT_TRUE(third.Slider(0).isVisible());
    EXPECT_FALSE(third.Slider(1).isVisible());
    EXPECT_FALSE(third.Slider(2).isVisible());
    EXPECT_EQ(page.nCurrent, 0);
    // The first step leaves HR for index 1, which has no chart while GSR and TMP are off. GetGraph
    // is then null, so its callers have to allow for that. The next step returns to 0 and does not
    // stop at 2.
    page.SelectNextGraph();
    EXPECT_EQ(page.nCurrent, 1);
    EXPECT_EQ(page.GetGraph(), nullptr);
    page.SelectNextGraph();
    EXPECT_EQ(page.nCurrent, 0);
    EXPECT_EQ(page.GetGraph(), &page.Panel.HrChart);
}

// ---------------------------------------------------------------- screen 4

TEST_F(ReviewTest, TheTrialTableShowsEveryProtocolTrial)
{
    SetProtocol(3);
    LoadTrial(0, 300, 60.0f);
    LoadTrial(2, 300, 80.0f);
    CReviewForthScreen table;
    table.resize(1200, 400);
    table.show();
    // Sets the options and rebuilds the table, since both columns and texts depend on them. The
    // pointer it returns is to the screen's own list, so texts read through an earlier one change
    // with each call.
    const auto fill = [&](BYTE ln, int gsr) {
        theApp.bShowLn = ln;
        theApp.bGsrEnable = theApp.bTmpEnable = gsr;
        table.Fill();
        return &table.List();
    };
    CMyListCtrl* list = fill(1, 0);
    ASSERT_EQ(list->columnCount(), 13) << "name, date and 11 results";
    EXPECT_EQ(list->headerItem()->text(0), "Trial Name");
    EXPECT_EQ(list->headerItem()->text(1), "Trial Date");
    EXPECT_EQ(list->headerItem()->text(2), "HR");
    EXPECT_EQ(list->headerItem()->text(3), "Mean NN");
    EXPECT_EQ(list->headerItem()->text(12), "HF Norm");
    // Row 0 holds the units, so trial index t is in row t + 1. The item data carries the index
    // itself: 2 for row 3.
    ASSERT_EQ(list->GetItemCount(), 4) << "units and three trials";
    EXPECT_EQ(list->GetItemText(0, 0), " ");
    EXPECT_EQ(list->GetItemText(0, 2), " [bpm]");
    EXPECT_EQ(list->GetItemText(0, 6), " [ln(ms^2/Hz)]");
    EXPECT_EQ(list->GetItemText(1, 0), "Trial name 1");
    EXPECT_EQ(list->GetItemData(3), 2u);
    EXPECT_EQ(list->GetItemText(1, 1), "03/05/2024 14:30");
    // The trials start six minutes apart: 14:30, 14:36 and 14:42. Counting only the held trials
    // would give 14:36 here.
    EXPECT_EQ(list->GetItemText(3, 1), "03/05/2024 14:42") << "the date of the trial, not of the third held";
    // The missing middle trial: no date, results of 0.
    EXPECT_EQ(list->GetItemText(2, 1), " ");
    for (int c = 2; c < 13; ++c)
        EXPECT_EQ(list->GetItemText(2, c), " 0.0") << c;
    EXPECT_EQ(list->GetItemText(1, 2).toStdString(), OneDecimal(Param(PARAM_HR, 0)));
    EXPECT_EQ(list->GetItemText(1, 6).toStdString(), OneDecimal(std::log(Param(PARAM_HF, 0))));
    EXPECT_EQ(list->GetItemText(1, 3).toStdString(), OneDecimal(Param(PARAM_MEAN_NN, 0)));
    // The columns share the width.
    int total = 0;
    for (int c = 0; c < 13; ++c)
        total += list->columnWidth(c);
    // Rounding to whole pixels may cost each of the 13 columns up to one.
    EXPECT_NEAR(total, list->viewport()->width(), 13);
    EXPECT_EQ(list->columnWidth(0), list->columnWidth(1));

    // Ln off: raw powers; GSR and TMP on: two more columns, their units empty.
    list = fill(0, 1);
    ASSERT_EQ(list->columnCount(), 15);
    EXPECT_EQ(list->headerItem()->text(13), "GSR");
    EXPECT_EQ(list->headerItem()->text(14), "TMP");
    EXPECT_EQ(list->GetItemText(0, 13), "");
    EXPECT_EQ(list->GetItemText(1, 6).toStdString(), OneDecimal(Param(PARAM_HF, 0)));
    // Going back to 13 columns shows that Fill removes the two extra ones and does not only add.
    list = fill(1, 0);
    EXPECT_EQ(list->columnCount(), 13);
}

TEST_F(ReviewTest, ATrialWhoseResultsWereNotComputedShowsDashesInTheTable)
{
    // Trial 2 has nine beats: too short a series for the analysis.
    SetProtocol(2);
    LoadTrial(0, 300, 60.0f);
    LoadTrial(1, 8, 70.0f);
    // The trial is held but has no results, which differs from a missing trial: it keeps its date
    // and shows "-", where a missing one shows no date and 0.0.
    ASSERT_FALSE(theApp.SessionData->HasResults(1));
    CReviewForthScreen table;
    // Both settings are tried, as the logarithm must not turn an uncomputed power into a number.
    for (const BYTE ln : { 0, 1 }) {
        theApp.bShowLn = ln;
        theApp.bGsrEnable = theApp.bTmpEnable = 1;
        table.Fill();
        const CMyListCtrl& list = table.List();
        ASSERT_EQ(list.columnCount(), 15);
        EXPECT_EQ(list.GetItemText(2, 1), "03/05/2024 14:36") << "its date";
        for (int c = 2; c < 15; ++c)
            EXPECT_EQ(list.GetItemText(2, c), "-") << c;
        // The dashes belong to the one trial only; the computed results in the row above stay.
        for (int c = 2; c < 13; ++c)
            EXPECT_NE(list.GetItemText(1, c), "-") << c;
    }
    theApp.bGsrEnable = theApp.bTmpEnable = 0;
}

// ---------------------------------------------------------------- sizes and counts

TEST_F(ReviewTest, EmptySessionsAndTinyWindowsDrawSafely)
{
    SessionTachograms tachograms;
    // No trials at all, one trial without data, and a long protocol with gaps: indexes 0, 3 and so
    // on up to 99, which are 34 held trials.
    for (const int trials : { 0, 1, 100 }) {
        WithAllChannels();
        SetProtocol(trials, 60.0f);
        theApp.SessionData->Clear();
        if (trials == 100)
            for (int t = 0; t < 100; t += 3) // every third trial held
                LoadTrial(t, 60, 70.0f, 120, 120);
        CReviewFirstScreen first;
        CReviewSecondScreen second;
        CReviewThirdScreen third;
        CReviewForthScreen table;
        third.SignalPage().Panel.pTachograms = &tachograms;
        // The normal page, an empty one, and one of 12 x 9 pixels that is too small for margins
        // and titles.
        for (const RECT page : { kPage, RECT { 0, 0, 0, 0 }, RECT { 0, 0, 12, 9 } }) {
            // A new device for each page, so the log checked below holds the records of that page
            // alone.
            CRecordingDC dc(DeviceCaps::Display(1000, 700));
            first.TrendPage().LayoutSet(&dc, page, TRUE, 0);
            first.TrendPage().LayoutSet(&dc, page, TRUE, 1);
            second.BalancePage().Layout(&dc, page, TRUE);
            third.SignalPage().Layout(&dc, page, TRUE);
            for (const DcRecord& r : dc.Log().records) {
                if (r.op == "Fill" || r.op == "Rectangle") {
                    // Left, top, right and bottom: an empty rectangle may be drawn, but none with
                    // its edges crossed, as subtracting margins from a tiny page could produce.
                    EXPECT_TRUE(r.v[2] >= r.v[0] && r.v[3] >= r.v[1]) << trials << " " << r.ToString();
                }
            }
        }
        table.resize(3, 3);
        table.Fill();
        // The units row is there even without trials, so the counts are 1, 2 and 101.
        EXPECT_EQ(table.List().GetItemCount(), trials + 1);
        for (QWidget* w : std::initializer_list<QWidget*> { &first, &second, &third }) {
            w->resize(0, 0);
            w->show();
            // The list holds QWidget pointers for resize and show, and the cast is valid because
            // all three screens are graph screens. The table is not one and is handled above.
            static_cast<CGraphScreen*>(w)->Redraw();
            w->repaint();
        }
        third.UpdateSliders(TRUE);
        if (trials == 100) {
            // Missing trials keep their pairs: 100 trials give 200 values although only 34 are
            // held.
            EXPECT_EQ(second.BalancePage().Panel.Balance.nCount, 200);
            EXPECT_EQ(table.List().GetItemText(100, 0), "Trial name 100");
        }
    }
}
