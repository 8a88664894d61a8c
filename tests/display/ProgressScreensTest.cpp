// The progress screens: the trend of a parameter over the sessions, the table of a
// parameter by trial and session, and the legend.
#include "display/GraphAdjust.h"
#include "display/GraphMath.h"
#include "display/LegendDlg.h"
#include "display/ProgressGraphWnd.h"
#include "display/ProgressTableWnd.h"
#include "platform/gui/QtColor.h"
#include "reports/ProgressFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <cmath>
#include <limits>

namespace {

std::vector<float> ValuesOf(const CGraph& g)
{
    std::vector<float> v;
    for (int i = 0; i < g.nCount; ++i)
        v.push_back(g.GetValue(i));
    return v;
}

std::string OneDecimal(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%4.1f", static_cast<double>(v));
    return text;
}

COLORREF At(const QImage& image, int x, int y)
{
    return FromQColor(image.pixelColor(x, y));
}

// Pixels of a colour in a column of the image, from top to bottom (exclusive).
int CountInColumn(const QImage& image, int x, int top, int bottom, COLORREF clr)
{
    int n = 0;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        n += At(image, x, y) == clr;
    return n;
}

// The middle of bar i of a trend graph, left of its number.
int BarX(const CGraph& g, int i)
{
    const int x0 = TruncToInt((static_cast<float>(i) + 0.125f) * g.fPxPerValue);
    return g.rcPlot.left + x0 + TruncToInt(0.15f * g.fPxPerValue);
}

// The graph page drawn at 900 x 600.
class GraphPage {
public:
    explicit GraphPage(int param, int trial = 1)
    {
        wnd.resize(900, 600);
        wnd.nParam = param;
        wnd.nTrial = trial;
        wnd.Redraw();
    }
    CGraph& Graph() { return *wnd.ProgressPage().Panel.GetGraphByParam(wnd.nParam); }
    QImage& Picture() { return wnd.Picture().Image(); }
    CProgressGraphWnd wnd;
};

} // namespace

// ---------------------------------------------------------------- the graph page

TEST_F(ProgressTest, TheTrendHasABarPerSessionInTheParametersColour)
{
    LoadFourSessions();
    GraphPage page(PARAM_SDNN);
    CGraph& g = page.Graph();
    EXPECT_EQ(ValuesOf(g), (std::vector<float> { Value(PARAM_SDNN, 0, 1), 0.0f, Value(PARAM_SDNN, 2, 1) }))
        << "a 0 for the second session, nothing for the last";
    EXPECT_EQ(g.strName, "SDNN [ms]");
    EXPECT_EQ(g.bParamColor, 1);
    EXPECT_EQ(g.nParamColor, PARAM_SDNN);
    EXPECT_EQ(g.fXSpan, 50.0f);
    EXPECT_EQ(page.wnd.Page().GetGraph(), &g) << "the graph drawn last is the page's graph";
    EXPECT_EQ(g.rcGraph, page.wnd.ProgressPage().Panel.rcCell);

    // The bars in the parameter's colour below their tops; none for the 0 of session 2.
    const QImage& shot = page.Picture();
    SaveRendered(shot, "progress-graph-sdnn");
    const COLORREF clr = CGraph::GetParamColor(PARAM_SDNN);
    for (int s : { 0, 2 }) {
        const int top = g.ValueToY(Value(PARAM_SDNN, s, 1));
        EXPECT_LT(top, g.rcPlot.Bottom() - 20) << s;
        EXPECT_EQ(At(shot, BarX(g, s), top + 3), clr) << s;
    }
    EXPECT_EQ(g.ValueToY(0.0f), g.rcPlot.Bottom()) << "the 0 of session 2 is a bar of no height";
    EXPECT_EQ(CountInColumn(shot, BarX(g, 1), g.rcPlot.top, g.rcPlot.Bottom(), clr), 0);
    EXPECT_EQ(CountInColumn(shot, BarX(g, 3), g.rcPlot.top, g.rcPlot.Bottom(), clr), 0);

    // Another trial: all four sessions hold trial 2.
    page.wnd.nTrial = 2;
    page.wnd.Redraw();
    EXPECT_EQ(g.nCount, 4);
    EXPECT_EQ(g.GetValue(1), Value(PARAM_SDNN, 1, 2));
}

TEST_F(ProgressTest, LnShowsBandPowersAndTheRatioAsLogarithmsAndAZeroStaysZero)
{
    LoadFourSessions();
    struct Row {
        int param;
        bool ln;
        const char* label;
    };
    const Row rows[] = {
        { PARAM_HF, true, "HF [ln(ms^2/Hz)]" },
        { PARAM_LF, true, "LF [ln(ms^2/Hz)]" },
        { PARAM_VLF, true, "VLF [ln(ms^2/Hz)]" },
        { PARAM_TOTAL_POWER, true, "Total Power [ln(ms^2/Hz)]" },
        { PARAM_LF_HF, true, "LF/HF Ratio [ln(n.u.)]" },
        { PARAM_HR, false, "HR [bpm]" },
        { PARAM_HF_NORM, false, "HF Norm [n.u.]" },
    };
    for (const Row& r : rows) {
        GraphPage page(r.param);
        const auto shown = [&](int s) { return r.ln ? std::log(Value(r.param, s, 1)) : Value(r.param, s, 1); };
        EXPECT_EQ(ValuesOf(page.Graph()), (std::vector<float> { shown(0), 0.0f, shown(2) })) << r.label;
        EXPECT_EQ(page.Graph().strName, r.label);
        // The table shows the same numbers.
        CProgressTableWnd table;
        table.nParam = r.param;
        table.Refill();
        EXPECT_EQ(table.List().GetItemText(2, 1).toStdString(), OneDecimal(shown(0))) << r.label;
        EXPECT_EQ(table.List().GetItemText(2, 2).toStdString(), " 0.0") << r.label;
    }
    // Without the option the powers stand as stored.
    theApp.bShowLn = 0;
    GraphPage page(PARAM_LF);
    EXPECT_EQ(page.Graph().GetValue(0), Value(PARAM_LF, 0, 1));
    EXPECT_EQ(page.Graph().strName, "LF [ms^2/Hz]");
}

TEST_F(ProgressTest, TheAxisRunsToTheNextFiftyAboveTheSessionsAndAValueThatIsNoNumberHasNoBar)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        int sessions;
        float span;
    };
    for (const Row& r :
        { Row { 0, 50.0f }, Row { 12, 50.0f }, Row { 49, 50.0f }, Row { 50, 100.0f }, Row { 100, 150.0f } }) {
        theApp.SessionData->Clear();
        LoadSessions(r.sessions);
        GraphPage page(PARAM_HR);
        EXPECT_EQ(page.Graph().nCount, r.sessions);
        EXPECT_EQ(page.Graph().fXSpan, r.span) << r.sessions;
    }
    // The results of session 1 not numbers: no bar where it stands, the others in place.
    theApp.SessionData->Clear();
    for (int s = 0; s < 3; ++s)
        LoadSession(s, { 0, 1 }, [&](int p, int session, int t) { return session == 1 ? nan : Value(p, session, t); });
    GraphPage page(PARAM_SDNN);
    CGraph& g = page.Graph();
    ASSERT_EQ(g.nCount, 3);
    const COLORREF clr = CGraph::GetParamColor(PARAM_SDNN);
    EXPECT_EQ(CountInColumn(page.Picture(), BarX(g, 1), g.rcPlot.top, g.rcPlot.Bottom() + 1, clr), 0);
    EXPECT_GT(CountInColumn(page.Picture(), BarX(g, 2), g.rcPlot.top, g.rcPlot.Bottom() + 1, clr), 10);
    CProgressTableWnd table;
    table.nParam = PARAM_SDNN;
    table.Refill();
    EXPECT_EQ(table.List().GetItemText(1, 2), "-") << "a dash, never nan";
    EXPECT_EQ(table.List().GetItemText(1, 3).toStdString(), OneDecimal(Value(PARAM_SDNN, 2, 0)));
}

TEST_F(ProgressTest, ATrialWhoseResultsWereNotComputedShowsADashInTheTable)
{
    // Session 1's trial 1 is a row of the current format with ten intervals: too short a
    // series for the analysis. Sessions 0 and 2 are rows of the older format.
    LoadSession(0, { 0, 1 });
    theApp.bNewFormatRow = 1;
    CTrialData row;
    row.nTrial = 1;
    row.fDuration = 300.0f;
    row.Start = Start(1, 1);
    for (int i = 0; i < 10; ++i)
        row.Ibi.Add(900.0f);
    theApp.SessionData->AddTrialFromRecord(row, 101, RowLoad::Append);
    theApp.bNewFormatRow = 0;
    LoadSession(2, { 0, 1 });
    for (const int param : { PARAM_HR, PARAM_SDNN }) {
        CProgressTableWnd table;
        table.nParam = param;
        table.Refill();
        const CMyListCtrl& list = table.List();
        EXPECT_EQ(list.GetItemText(2, 1).toStdString(), OneDecimal(Value(param, 0, 1))) << param;
        EXPECT_EQ(list.GetItemText(2, 2), "-") << param;
        EXPECT_EQ(list.GetItemText(2, 3).toStdString(), OneDecimal(Value(param, 2, 1))) << param;
        EXPECT_EQ(list.GetItemText(1, 2), " 0.0") << "session 1 lacks trial 0";
    }
}

TEST_F(ProgressTest, ThePageTakesTheStoredScalesOfItsFourteenGraphs)
{
    theApp.nSelGraph = theApp.nSelGraphScale = -1;
    CProgressGraphWnd wnd;
    CProgressPage& page = wnd.ProgressPage();
    for (int i = 0; i < CProgressPanel::kParams; ++i) {
        EXPECT_EQ(page.Panel.Graphs[i].Settings.nGraphType, GraphHrProgressTrend + i) << i;
        EXPECT_EQ(page.Panel.Graphs[i].Settings.nAxisKind, i) << i;
        EXPECT_EQ(page.Panel.GetGraphByParam(i), &page.Panel.Graphs[i]);
    }
    EXPECT_EQ(page.Panel.GetGraphByParam(14), &page.Panel.Graphs[0]);
    EXPECT_EQ(page.Panel.GetGraphByParam(-1), &page.Panel.Graphs[0]);
    EXPECT_EQ(theApp.nSelGraph, GraphHrProgressTrend);
    EXPECT_EQ(theApp.nSelGraphScale, AxisHeartRate);
    // One graph at index 0 and none after it.
    page.nCurrent = 1;
    EXPECT_EQ(page.GetGraph(), nullptr);
    page.nCurrent = 0;
    EXPECT_EQ(page.GetGraph(), &page.Panel.Graphs[0]);
}

// ---------------------------------------------------------------- the table page

TEST_F(ProgressTest, TheTableHasAColumnPerSessionUnderItsDateAndARowPerTrial)
{
    LoadFourSessions();
    CProgressTableWnd table;
    table.nParam = PARAM_MEAN_NN;
    table.Refill();
    CMyListCtrl& list = table.List();
    ASSERT_EQ(table.nColumns, 5);
    ASSERT_EQ(list.columnCount(), 5);
    EXPECT_EQ(list.headerItem()->text(0), "Trial Name");
    // The second session has no trial 0: its column stands under its first trial's date.
    const COleDateTime dates[] = { Start(0, 0), Start(1, 2), Start(2, 0), Start(3, 0) };
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(list.headerItem()->text(s + 1).toStdString(), dates[s].FormatLocale()) << s;
    // Units, then the trials with their index as item data.
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetItemText(0, 0), " ");
    for (int c = 1; c < 5; ++c)
        EXPECT_EQ(list.GetItemText(0, c), " [ms]");
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(list.GetItemText(t + 1, 0).toStdString(), "Trial name " + std::to_string(t + 1));
        EXPECT_EQ(list.GetItemData(t + 1), static_cast<DWORD>(t));
    }
    // Trial 1: held, missing (0), held, missing as the last session (nothing).
    const std::vector<std::string> trial1 { OneDecimal(Value(PARAM_MEAN_NN, 0, 1)), " 0.0",
        OneDecimal(Value(PARAM_MEAN_NN, 2, 1)), "" };
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(list.GetItemText(2, s + 1).toStdString(), trial1[static_cast<size_t>(s)]) << s;
    // Trial 0 of the second session: 0 under its own date, not the third's value.
    EXPECT_EQ(list.GetItemText(1, 2).toStdString(), " 0.0");
    EXPECT_EQ(list.GetItemText(1, 4).toStdString(), OneDecimal(Value(PARAM_MEAN_NN, 3, 0)));
    // Widths: the name and a date with their margins.
    const QFontMetrics metrics = list.fontMetrics();
    EXPECT_EQ(list.columnWidth(0), metrics.horizontalAdvance("Trial Name ") + 55);
    EXPECT_EQ(list.columnWidth(1),
        metrics.horizontalAdvance(QString::fromStdString(COleDateTime::GetCurrentTime().FormatLocale())) + 15);

    // Another parameter: its unit.
    table.nParam = PARAM_HR;
    table.Refill();
    EXPECT_EQ(list.GetItemText(0, 3), " [bpm]");
    EXPECT_EQ(list.GetItemCount(), 4) << "refilled, not added to";
}

TEST_F(ProgressTest, TheTableWithoutSessionsAndWithAHundred)
{
    CProgressTableWnd table;
    table.Refill();
    EXPECT_EQ(table.List().columnCount(), 1);
    EXPECT_EQ(table.List().GetItemCount(), 4) << "the units row and the trials' names";
    SetProtocol(0);
    table.Refill();
    EXPECT_EQ(table.List().GetItemCount(), 1) << "the units row alone";

    SetProtocol(3);
    LoadSessions(100);
    table.Refill();
    EXPECT_EQ(table.List().columnCount(), 101);
    EXPECT_EQ(table.List().GetItemText(3, 100).toStdString(), OneDecimal(Value(PARAM_HR, 99, 2)));
}

// ---------------------------------------------------------------- the legend

namespace {

// The legend as the Legend command makes it, for the screen the test puts up.
std::unique_ptr<CLegendDlg> OpenLegend()
{
    auto legend = std::make_unique<CLegendDlg>();
    legend->Create();
    return legend;
}

int g_mode = 4;
int g_param = PARAM_HR;

} // namespace

TEST_F(ProgressTest, TheLegendIsTwoToTenItemsHighWithItsScrollBarWhenItNeedsOne)
{
    theApp.pfnGetViewMode = [] { return g_mode; };
    struct Row {
        int mode;
        int items; // trials of the protocol (mode 3) or sessions (mode 4)
        int height;
        bool scrolls;
    };
    const Row rows[] = {
        { 3, 1, 40, false },
        { 3, 8, 180, false },
        { 3, 9, 200, false },
        { 3, 12, 200, true },
        { 4, 0, 40, false },
        { 4, 12, 200, true },
        { 4, 100, 200, true },
    };
    for (const Row& r : rows) {
        g_mode = r.mode;
        theApp.SessionData->Clear();
        SetProtocol(r.mode == 3 ? r.items : 3);
        if (r.mode == 4)
            LoadSessions(r.items);
        const auto legend = OpenLegend();
        EXPECT_EQ(theApp.pLegend, legend.get());
        legend->show();
        QApplication::processEvents();
        CLegendListBox& list = legend->List();
        EXPECT_EQ(list.GetCount(), r.items) << r.mode << " " << r.items;
        EXPECT_EQ(legend->height(), r.height) << r.mode << " " << r.items;
        EXPECT_EQ(list.GetItemHeight(), 20);
        EXPECT_TRUE(list.verticalScrollBar()->isVisible()) << "always there";
        EXPECT_EQ(list.verticalScrollBar()->isEnabled(), r.scrolls) << r.mode << " " << r.items;
        if (r.scrolls) {
            EXPECT_EQ(list.verticalScrollBar()->maximum(), r.items - 10);
        }
    }
    EXPECT_EQ(theApp.pLegend, nullptr) << "the destructor clears it";
}

TEST_F(ProgressTest, TheLegendsCaptionsItemsAndWidthFollowTheScreen)
{
    theApp.pfnGetViewMode = [] { return g_mode; };
    theApp.pfnGetProgressParam = [] { return g_param; };
    g_param = PARAM_SDNN;
    LoadSessions(3);

    // The progress screen: numbered sessions, a quarter wider on each side.
    g_mode = 3;
    // The widths of the two kinds, which the window takes whatever its caption.
    const int plain = OpenLegend()->KindWidth();
    g_mode = 4;
    const auto legend = OpenLegend();
    EXPECT_EQ(legend->windowTitle(), "Progress Legend - SDNN");
    EXPECT_EQ(legend->KindWidth(), plain + 2 * (plain / 4));
    EXPECT_EQ(legend->width(), legend->KindWidth());
    CLegendListBox& list = legend->List();
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetText(0), "1 " + Start(0, 0).FormatLocale());
    EXPECT_EQ(list.GetText(2), "3 " + Start(2, 0).FormatLocale());
    EXPECT_EQ(list.bProgress, 1);

    // The session summary: its trials, back to two thirds of the width.
    g_mode = 3;
    theApp.SessionData->Clear();
    LoadTrial(0);
    LoadTrial(1);
    theApp.pfnGetViewMode = [] { return g_mode; };
    const int wide = legend->KindWidth();
    legend->Refresh();
    EXPECT_EQ(legend->windowTitle(), "Trial Legend");
    EXPECT_EQ(list.bProgress, 0);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetText(1), "Trial name 2");
    EXPECT_EQ(legend->KindWidth(), wide - 2 * (wide / 6));
    EXPECT_EQ(legend->width(), legend->KindWidth());
    EXPECT_EQ(legend->height(), 60);
    const int narrow = legend->KindWidth();
    const int shown = legend->width();
    // Same kind and count: nothing resized.
    legend->Refresh();
    EXPECT_EQ(legend->width(), shown);
    EXPECT_EQ(legend->height(), 60);
    // To the sessions again: one and a half times as wide.
    g_mode = 4;
    theApp.SessionData->Clear();
    LoadSessions(5);
    legend->Refresh();
    EXPECT_EQ(legend->KindWidth(), narrow + 2 * (narrow / 4));
    EXPECT_EQ(legend->width(), legend->KindWidth());
    EXPECT_EQ(legend->height(), 120);
    // Another screen: "Legend " and empty, two items high, as wide as it was.
    const int width = legend->width();
    g_mode = 1;
    legend->Refresh();
    EXPECT_EQ(legend->windowTitle(), "Legend ");
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(legend->height(), 40);
    EXPECT_EQ(legend->width(), width);

    // Opened on the list screen it shows the protocol's trials.
    const auto onList = OpenLegend();
    EXPECT_EQ(onList->windowTitle(), "Trial Legend");
    EXPECT_EQ(onList->List().GetCount(), 3);
}

TEST_F(ProgressTest, TheLegendOfARunListsTheProtocolsTrialsUpToTheHighestHeld)
{
    // A run stores its trials one after another: trials 0 and 2 in two slots.
    theApp.pfnGetViewMode = [] { return 3; };
    theApp.bNewFormatRow = 1;
    SetProtocol(4);
    StoreTrial(0, 120);
    StoreTrial(2, 120);
    ASSERT_EQ(theApp.SessionData->GetSize(), 2);
    const auto legend = OpenLegend();
    legend->Refresh();
    CLegendListBox& list = legend->List();
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetText(2), "Trial name 3") << "trial 3 is there";
    // Each item in its trial's colour.
    legend->show();
    QApplication::processEvents();
    QImage image(list.viewport()->size(), QImage::Format_RGB32);
    {
        CImageDC dc(image);
        list.OnPaint(&dc);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(At(image, 10, 20 * i), CGraph::GetTrialColor(i)) << i;
}

TEST_F(ProgressTest, AProgressLegendHasOneSwatchColourThatFollowsTheParameter)
{
    theApp.pfnGetViewMode = [] { return 4; };
    theApp.pfnGetProgressParam = [] { return g_param; };
    g_param = PARAM_LF;
    LoadSessions(4);
    const auto legend = OpenLegend();
    CLegendListBox& list = legend->List();
    legend->show();
    QApplication::processEvents();
    const auto picture = [&] {
        QImage image(list.viewport()->size(), QImage::Format_RGB32);
        CImageDC dc(image);
        list.OnPaint(&dc);
        return image;
    };
    QImage shot = picture();
    SaveRendered(shot, "legend-progress");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(At(shot, 5, 20 * i), CGraph::GetParamColor(PARAM_LF)) << i;
    g_param = PARAM_HR;
    legend->Refresh();
    EXPECT_EQ(legend->windowTitle(), "Progress Legend - HR");
    shot = picture();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(At(shot, 5, 20 * i), CGraph::GetParamColor(PARAM_HR)) << i;
}

TEST_F(ProgressTest, ALegendItemIsAShadedSwatchAndItsShadowedText)
{
    theApp.pfnGetViewMode = [] { return 3; };
    const auto legend = OpenLegend();
    CLegendListBox& list = legend->List();
    const RECT item { 10, 40, 190, 60 };
    // The swatch: 25 pixels from the left edge, down to 2 above the bottom, shaded as the
    // graphs shade, 0.8 from the top.
    QImage image(200, 100, QImage::Format_RGB32), want(200, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    want.fill(Qt::black);
    {
        CImageDC dc(image);
        list.DrawItem(&dc, item, 1);
        CImageDC reference(want);
        reference.FillSolidRect(item, theApp.clrBackground);
        CGraph::FillShadedRect(&reference, 10, 40, 35, 58, CGraph::GetTrialColor(1), FALSE, 0.8f);
    }
    for (int y = 40; y < 60; ++y)
        for (int x = 10; x < 35; ++x)
            ASSERT_EQ(image.pixel(x, y), want.pixel(x, y)) << x << " " << y;
    EXPECT_EQ(At(image, 20, 40), CGraph::GetTrialColor(1)) << "full colour at the top";
    EXPECT_NE(At(image, 20, 57), CGraph::GetTrialColor(1)) << "darker below";
    EXPECT_EQ(At(image, 20, 59), theApp.clrBackground);

    // The text: white at +35, +2 over its black shadow one pixel down and right.
    CRecordingDC rec(DeviceCaps::Display(200, 100));
    list.DrawItem(&rec, item, 0);
    const std::vector<const DcRecord*> texts = rec.Log().Find("Text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->v, (std::vector<int> { 46, 43 }));
    EXPECT_EQ(texts[0]->color, 0x000000u);
    EXPECT_EQ(texts[1]->v, (std::vector<int> { 45, 42 }));
    EXPECT_EQ(texts[1]->color, 0xFFFFFFu);
    EXPECT_EQ(texts[1]->text, "Trial name 1");
    EXPECT_EQ(texts[1]->width, 12);
    EXPECT_FALSE(texts[1]->italic);
}
