// The session summary's review window in the started main window: its six pages on a
// session of four 5-minute trials with the third missing and GSR and TMP on, its buttons,
// keys, zoom, sliders, help and printing.
#include "FrameDriver.h"
#include "StartedApp.h"
#include "WindowShots.h"
#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "app/ReviewWnd.h"
#include "app/ZelView.h"
#include "database/TrialDefinition.h"
#include "display/Graph.h"
#include "display/GraphAdjust.h"
#include "display/GraphMath.h"
#include "platform/gui/QtColor.h"
#include "reports/ReportScrView.h"
#include "res/ResourceIds.h"
#include "support/DialogDriver.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>
#include <cmath>
#include <set>

std::vector<float> SyntheticHeartRates(int seconds, float meanHr);

namespace {

// Converts the plot for Qt. rcPlot has a width and a height, whereas rcGraph is given by its four
// edges.
QRect PlotOf(const CGraph& g)
{
    return QRect(g.rcPlot.left, g.rcPlot.top, g.rcPlot.width, g.rcPlot.height);
}

// With equal red, green and blue parts a pixel cannot come from a coloured bar, so the tests use
// this where no bar may stand.
bool Grey(COLORREF c)
{
    return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c);
}

// Fixture that puts the started program into the session summary with a client, a protocol of four
// trials and data for three of them. The tests switch pages with ClickPage and then look at the
// widgets, at screenshots, at recorded drawing or at printed PDFs.
class ReviewWindow : public ::testing::Test {
protected:
    ReviewWindow()
    {
        CMainFrame& frame = app.Frame();
        // Brought to the normal state first so that the fixed size applies; the pixel checks need
        // plots large enough to hit bars and curves.
        frame.showNormal();
        frame.resize(1280, 900);
        theApp.bGsrEnable = theApp.bTmpEnable = 1;
        // One value each half second, which is why LoadTrial adds 600 values for 300 s.
        theApp.fHrtUpdate = theApp.fGsrUpdate = theApp.fTmpUpdate = 0.5f;
        theApp.curClient.FirstName = "Ada";
        theApp.curClient.LastName = "Lovelace";
        theApp.curClient.Birthday = COleDateTime(1980, 5, 17, 0, 0, 0);
        theApp.curClient.Sex = 1;
        theApp.curProtocol = {};
        theApp.curProtocol.Name = "Protocol";
        for (int i = 0; i < 4; ++i) {
            CTrialDefinition t;
            t.DurationSec = 300.0f;
            SetTrialName(t, "Trial name " + std::to_string(i + 1));
            theApp.curProtocol.Trials.push_back(t);
        }
        // Read back as the summary reads a stored session: slot = trial index.
        theApp.SetViewMode(3);
        theApp.SessionData->Clear();
        // Index 2 is left out, so the third trial is defined in the protocol but has no data. The
        // mean heart rates are 60, 68 and 84, which sets the trials apart.
        for (int trial : { 0, 1, 3 })
            LoadTrial(trial, 60.0f + 8.0f * static_cast<float>(trial));
        theApp.SetToolbar(IDR_SUMMARY_TOOLBAR);
        theApp.SetViewMode(3);
        QApplication::processEvents();
    }
    ~ReviewWindow() override
    {
        // The summary is left before its data is cleared, so the review window does not go on
        // showing trials that are gone. The globals are put back because theApp outlives the
        // fixture.
        theApp.ReturnToMain();
        theApp.SessionData->Clear();
        theApp.curProtocol = {};
        theApp.bGsrEnable = theApp.bTmpEnable = 0;
    }

    // Builds one trial as it would come from a stored record and hands it to the session data. The
    // levels rise with the trial number, so each trial has values of its own.
    static void LoadTrial(int trial, float meanHr)
    {
        CTrialData row;
        row.nTrial = trial;
        row.fDuration = 300.0f;
        // Trials start six minutes apart: trial 0 at 14:30 and trial 3 at 14:48, the times that
        // page 5 is checked for.
        row.Start = COleDateTime(2024, 3, 5, 14, 30 + 6 * trial, 0);
        // Turns a rate per minute into the interval between beats in milliseconds: 60 gives 1000.
        for (float r : SyntheticHeartRates(300, meanHr))
            row.Ibi.Add(60000.0f / r);
        // 600 values at half a second cover the 300 s. GSR swings by 50 around 400 + 100 * trial,
        // TMP by 0.5 around 80 + trial.
        for (int i = 0; i < 600; ++i) {
            row.Gsr.Add(400.0f + 100.0f * static_cast<float>(trial) + 50.0f * std::sin(static_cast<float>(i) * 0.05f));
            row.Tmp.Add(80.0f + static_cast<float>(trial) + 0.5f * std::cos(static_cast<float>(i) * 0.03f));
        }
        // AtTrialIndex puts the row into the slot of its own number, so trial 3 goes to slot 3 and
        // slot 2 stays empty instead of being closed up.
        theApp.SessionData->AddTrialFromRecord(row, 7, RowLoad::AtTrialIndex);
    }

    // To be called while the view holds a review window, as it does in the view mode set by the
    // constructor; the pointer is dereferenced at once.
    CReviewWnd& Review() { return *app.Frame().View()->ReviewWnd(); }

    // Clicks page button `page` of the review window.
    void ClickPage(int page) { ClickPageButton(Review(), page); }

    StartedApp app;
};

} // namespace

TEST_F(ReviewWindow, EachPageShowsItsWindowPublishesItsGraphAndPrintsItsOwnReport)
{
    CMainFrame& frame = app.Frame();
    CReviewWnd& review = Review();
    struct Row {
        int page;
        const char* window;
        int set;       // of the first screen; -1 other screens
        int published; // graph type; -1: the selection stays
        const char* printed;
    };
    // Pages 1 and 2 share one window class and differ in the set that it shows. The report and the
    // table publish no graph, so for them the selection has to stay as it was.
    const Row rows[] = {
        { 0, "CReportScrView", -1, -1, "Autonomic Balance Report" },
        { 1, "CReviewFirstScreen", 0, GraphIbiMeanReviewTrend, "Mean NN [ms]" },
        { 2, "CReviewFirstScreen", 1, GraphLfReviewTrend, "VLF [ln(ms^2/Hz)]" },
        { 3, "CReviewSecondScreen", -1, GraphNormLfReviewTrend, "Autonomic Balance Diagram" },
        { 4, "CReviewThirdScreen", -1, GraphHrReview, "HR [bpm]" },
        { 5, "CReviewForthScreen", -1, -1, "HF(N)" },
    };
    for (const Row& r : rows) {
        // A marker that publishing a graph would overwrite; finding it again proves that the page
        // left the selection alone.
        theApp.nSelGraph = -7;
        ClickPage(r.page);
        ASSERT_EQ(theApp.GetScreenPage(), r.page);
        ASSERT_EQ(ShownPages(review), std::vector<QString> { r.window }) << r.page;
        if (r.set >= 0) {
            EXPECT_EQ(review.FirstScreen().nSetSelector, r.set);
            // The set is held by the screen and again by its panel, and the two must agree.
            EXPECT_EQ(review.FirstScreen().TrendPage().Panel.nSetSelector, r.set);
        }
        EXPECT_EQ(theApp.nSelGraph, r.published < 0 ? -7 : r.published) << r.page;

        // Zoom and Adjust Scales act on the graph pages only.
        const bool graphs = r.page >= 1 && r.page <= 4;
        theApp.ToggleZoom();
        EXPECT_EQ(review.nZoomFlag, graphs ? 1 : 0) << r.page;
        if (graphs) {
            EXPECT_NE(review.CurrentGraphPage()->nZoom, 0);
            // Queued for the graph pages alone. On the report and the table AdjustScales must open
            // nothing, and the check of Done after it covers both cases.
            app.prompt.ExpectDialog(IDD_ADJUST_SCALES, [](void* d) {
                Click(static_cast<QDialog*>(d), "cancel");
                return static_cast<QDialog*>(d)->result();
            });
        }
        theApp.AdjustScales();
        EXPECT_TRUE(app.prompt.Done()) << r.page;
        theApp.ToggleZoom();
        EXPECT_EQ(review.nZoomFlag, 0);

        // The printout: the report of each held trial on page 0, else one page of the
        // review report of the page's number.
        CPrintInfo info;
        // Three reports for the trials 0, 1 and 3; the missing one gets no page.
        EXPECT_EQ(frame.View()->OnPreparePrinting(info), r.page == 0 ? 3u : 1u);
        const std::string pdf = app.dir.File("page" + std::to_string(r.page) + ".pdf");
        ExpectPrintToPdf(app.prompt, pdf);
        EXPECT_TRUE(frame.SendCommand(ID_MODE_PRINT));
        EXPECT_EQ(PdfPages(pdf), r.page == 0 ? 3 : 1);
        // Runs the pdftotext tool, where "-" sends the text to the standard output. The tool must
        // be installed where the tests run.
        const std::string text = Shell("pdftotext '" + pdf + "' -");
        EXPECT_NE(text.find(r.printed), std::string::npos) << r.page << "\n" << text;
        if (r.page != 0) {
            EXPECT_NE(text.find("ZEL Review Report"), std::string::npos) << r.page;
        }
    }
    // Page 3 prints its report whatever graph is selected.
    ClickPage(3);
    const RECT diagram = review.SecondScreen().BalancePage().Panel.Balance.rcGraph;
    // A click in the middle of the diagram selects it, and it is a graph whose scales cannot be
    // adjusted. The report must be printed for this selection too.
    review.SecondScreen().OnLButtonDown({ (diagram.left + diagram.right) / 2, (diagram.top + diagram.bottom) / 2 });
    EXPECT_EQ(theApp.bSelGraphScalable, 0);
    const std::string pdf = app.dir.File("diagram.pdf");
    ExpectPrintToPdf(app.prompt, pdf);
    EXPECT_TRUE(frame.SendCommand(ID_MODE_PRINT));
    EXPECT_NE(Shell("pdftotext '" + pdf + "' -").find("Autonomic Balance Diagram"), std::string::npos);
    EXPECT_TRUE(app.prompt.Done());

    // The printed reports take the screens' scales while the main view exists.
    GraphSettings settings {};
    // The very chart on the screen is returned, not a copy, which is how the printout gets the
    // scales in use there.
    EXPECT_EQ(GetReviewGraphSettings(GraphHrReview, &settings), &review.ThirdScreen().SignalPage().Panel.HrChart);
    CZelView* view = theApp.pView;
    // Taken away for one call and put back afterwards. The check between is an EXPECT, which goes
    // on after a failure, so the pointer is restored in either case.
    theApp.pView = nullptr;
    EXPECT_EQ(GetReviewGraphSettings(GraphHrReview, &settings), nullptr);
    theApp.pView = view;
}

TEST_F(ReviewWindow, PagesOneToFiveAsTheUserSeesThem)
{
    CReviewWnd& review = Review();
    const CSessionData& data = *theApp.SessionData;

    // Page 1: the bars of Mean NN in their trials' colours, nothing where trial 3 stands.
    ClickPage(1);
    QImage shot = review.grab().toImage();
    SaveShot(shot, "review-page1");
    const CGraph& meanNn = review.FirstScreen().TrendPage().Panel.Graphs[0];
    // Left of the bar's middle, below its top edge: clear of the bar's number.
    const auto barCentre = [](const CGraph& g, int i) {
        // A bar covers the part from 0.125 to 0.875 of its slot. With 100 pixels for a slot, bar 0
        // runs from x0 = 12 to x1 = 87 and its middle is at 49. The max keeps x1 from falling
        // below x0 when the slots are very narrow.
        const int x0 = TruncToInt((static_cast<float>(i) + 0.125f) * g.fPxPerValue);
        const int x1 = std::max(x0, TruncToInt(0.75f * g.fPxPerValue + static_cast<float>(x0)));
        return g.rcPlot.left + (x0 + x1) / 2;
    };
    for (int trial : { 0, 1, 3 }) {
        // Moved 0.3 of a slot to the left: in slots of 100 pixels that is 49 - 30 = 19, still
        // inside the bar that begins at 12.
        const int x = barCentre(meanNn, trial) - TruncToInt(0.3f * meanNn.fPxPerValue);
        const int y = meanNn.ValueToY(data.GetParam(PARAM_MEAN_NN, trial)) + 4;
        EXPECT_EQ(At(shot, x, y), CGraph::GetTrialColor(trial)) << trial;
    }
    // Looked at halfway up and again just above the bottom, since even a very low bar would show
    // at the foot of the plot.
    const int middle = meanNn.rcPlot.top + meanNn.rcPlot.height / 2;
    EXPECT_TRUE(Grey(At(shot, barCentre(meanNn, 2), middle))) << "the plot's own shading";
    EXPECT_TRUE(Grey(At(shot, barCentre(meanNn, 2), meanNn.rcPlot.Bottom() - 3)));
    // The page is laid out once more on a recording device, so that labels can be compared as
    // text, which a screenshot does not allow.
    CRecordingDC rec(DeviceCaps::Display(review.width(), review.height()));
    review.FirstScreen().Page().Layout(&rec, review.FirstScreen().ClientRect(), TRUE);
    std::set<std::string> texts = TextSet(rec.Log());
    // The number 3 is expected too: the missing trial keeps its place and its label on the axis.
    for (const char* t : { "Mean NN [ms]", "SDNN [ms]", "RMS-SD [ms]", "LF/HF Ratio [ln(n.u.)]", "1", "2", "3", "4" })
        EXPECT_TRUE(texts.count(t)) << t;

    ClickPage(2);
    SaveShot(review.grab().toImage(), "review-page2");

    // Page 3: the colour zones, the normal box and the points of the diagram.
    ClickPage(3);
    shot = review.grab().toImage();
    SaveShot(shot, "review-page3");
    const CGraph& diagram = review.SecondScreen().BalancePage().Panel.Balance;
    // Turns a pair of logarithmic values into the pixel that shows it, so the zones are probed by
    // their meaning and not by fixed coordinates.
    const auto zone
        = [&](float lnLf, float lnHf) { return At(shot, diagram.XToPixel(lnLf, nullptr), diagram.ValueToY(lnHf)); };
    const COLORREF normal = zone(6.1f, 4.0f), far = zone(1.0f, 9.0f);
    EXPECT_GT(GetGValue(normal), GetRValue(normal) + 60) << "green inside the normal ranges";
    EXPECT_GT(GetRValue(far), GetGValue(far)) << "orange far from them";
    for (int trial : { 3 }) { // drawn last, on top of the others
        int r = 0, g = 0, b = 0;
        // The point's colour is the trial's colour with each part scaled by the ramp's green part:
        // 200 with g = 128 gives 200 * 128 / 255 = 100. The red and blue of the ramp are not used.
        CGraph::RampColor(9, 0, &r, &g, &b);
        const COLORREF c = CGraph::GetTrialColor(trial);
        // The diagram keeps two values for each trial, the low frequency at 2 * trial and the high
        // one after it; for trial 3 these are the values 6 and 7.
        EXPECT_EQ(zone(diagram.GetValue(2 * trial), diagram.GetValue(2 * trial + 1)),
            RGB(GetRValue(c) * g / 255, GetGValue(c) * g / 255, GetBValue(c) * g / 255))
            << trial;
    }
    // Emptied first, because labels recorded for an earlier page could otherwise satisfy the
    // checks.
    rec.Log().Clear();
    review.SecondScreen().Page().Layout(&rec, review.SecondScreen().ClientRect(), TRUE);
    texts = TextSet(rec.Log());
    for (const char* t : { "LF Norm [n.u.]", "HF Norm [n.u.]", "Autonomic Balance Diagram",
             "Low Frequency [Ln(ms^2/Hz)]", "High Frequency [Ln(ms^2/Hz)]" })
        EXPECT_TRUE(texts.count(t)) << t;

    // Page 4: a slider under each chart's plot; further on, trial 2 starts in its colour.
    ClickPage(4);
    CReviewThirdScreen& third = review.ThirdScreen();
    CReviewChartPanel& panel = third.SignalPage().Panel;
    for (int i = 0; i < 3; ++i) {
        const CGraph& chart = *panel.GetGraph(i);
        // Each slider starts where its graph area ends and is exactly as wide as the plot, so its
        // position lines up with the curve above it.
        EXPECT_EQ(third.Slider(i).geometry(), QRect(chart.rcPlot.left, chart.rcGraph.bottom, chart.rcPlot.width, 15))
            << i;
        EXPECT_TRUE(third.Slider(i).isEnabled()) << i;
    }
    third.Slider(0).setSliderPosition(150); // from value 300 on: trial 1's second half, then trial 2
    QApplication::processEvents();
    // Position 150 gives offset 300, two values for a step, in line with values half a second
    // apart.
    EXPECT_EQ(panel.nOffsets[0], 300);
    shot = review.grab().toImage();
    SaveShot(shot, "review-page4");
    const QRect hr = PlotOf(panel.HrChart);
    // Lower bounds instead of exact counts, because the number of pixels in a thin curve depends
    // on the size of the plot.
    EXPECT_GT(Count(shot, hr, CGraph::GetTrialColor(0)), 40) << "trial 1's curve";
    EXPECT_GT(Count(shot, hr, CGraph::GetTrialColor(1)), 40) << "trial 2's curve";
    EXPECT_GT(Count(shot, hr, 0x7F007F), 20) << "the dotted mark of trial 2's start";
    const QRect gsr = PlotOf(panel.GsrChart);
    EXPECT_GT(Count(shot, gsr, CGraph::GetTrialColor(0)), 100);
    // The charts scroll independently: moving the HR slider must leave GSR at its beginning, where
    // trial 1 fills the view.
    EXPECT_EQ(Count(shot, gsr, CGraph::GetTrialColor(1)), 0) << "its view stays at the start";
    rec.Log().Clear();
    third.Page().Layout(&rec, third.ClientRect(), TRUE);
    texts = TextSet(rec.Log());
    for (const char* t : { "HR [bpm]", "GSR [MHo]", "TMP [F]" })
        EXPECT_TRUE(texts.count(t)) << t;

    // Page 5: headers, units and dates.
    ClickPage(5);
    SaveShot(review.grab().toImage(), "review-page5");
    CMyListCtrl& list = review.ForthScreen().List();
    EXPECT_EQ(list.columnCount(), 15);
    EXPECT_EQ(list.headerItem()->text(0), "Trial Name");
    EXPECT_EQ(list.headerItem()->text(14), "TMP");
    // Row 0 has the units, and trial i stands in row i + 1. The missing trial therefore keeps row
    // 3, with a blank for its date and 0.0 for its values, and trial 4 follows in row 4.
    EXPECT_EQ(list.GetItemText(0, 2), " [bpm]");
    EXPECT_EQ(list.GetItemText(1, 1), "03/05/2024 14:30");
    EXPECT_EQ(list.GetItemText(3, 1), " ");
    EXPECT_EQ(list.GetItemText(4, 1), "03/05/2024 14:48");
    EXPECT_EQ(list.GetItemText(3, 2), " 0.0");
    EXPECT_TRUE(list.isVisible());
    EXPECT_TRUE(app.prompt.Done());
}

TEST_F(ReviewWindow, ANewUsersWalkThroughThePagesKeysHelpAndPrintPreview)
{
    CMainFrame& frame = app.Frame();
    CReviewWnd& review = Review();
    CZelView* view = frame.View();

    // F1 on each page: the page's topic.
    const char* topics[] = { "/98449.html", "/98410.html", "/98419.html", "/98420.html", "/98421.html", "/98422.html" };
    for (int page = 0; page < 6; ++page) {
        ClickPage(page);
        // Puts the pointer over the middle of the view, so the topic does not depend on where it
        // happened to be before.
        QCursor::setPos(view->mapToGlobal(view->rect().center()));
        frame.SendCommand(ID_HELP);
        ASSERT_FALSE(app.opened.empty());
        EXPECT_NE(app.opened.back().find(topics[page]), std::string::npos) << page << " " << app.opened.back();
    }

    // Select mode Window: Tab steps through page 1's graphs.
    ClickPage(1);
    EXPECT_TRUE(frame.SendCommand(ID_SELECT_WINDOW));
    CReviewTrendPage& trends = review.FirstScreen().TrendPage();
    ASSERT_EQ(trends.nCurrent, 0);
    // The key goes to the screen itself, and the step must change both the page's current graph
    // and the one published to the program.
    QTest::keyClick(&review.FirstScreen(), Qt::Key_Tab);
    EXPECT_EQ(trends.nCurrent, 1);
    EXPECT_EQ(theApp.nSelGraph, GraphSdnnReviewTrend);
    // Zoom the trend and back.
    EXPECT_TRUE(frame.SendCommand(ID_COMMAND_ZOOM));
    QApplication::processEvents();
    // nZoom counts from 1, as 0 means no zoom: the graph with index 1 gives 2.
    EXPECT_EQ(trends.nZoom, 2);
    EXPECT_EQ(trends.Panel.Graphs[1].rcGraph, review.FirstScreen().ClientRect());
    EXPECT_TRUE(frame.SendCommand(ID_COMMAND_ZOOM));
    EXPECT_EQ(trends.nZoom, 0);
    // Select mode Page: Tab goes on page by page, after the last back to the report.
    EXPECT_TRUE(frame.SendCommand(ID_SELECT_PAGE));
    // Starts from page 1, so six steps visit each page once and show the wrap from 5 to 0.
    for (int want : { 2, 3, 4, 5, 0, 1 }) {
        // Changing the page can move the focus to another window, so the widget is asked for anew
        // at each step; the review window takes the key when nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &review, Qt::Key_Tab);
        EXPECT_EQ(theApp.GetScreenPage(), want);
    }

    // Page 4: the HR slider dragged to its end shows the session's last values.
    ClickPage(4);
    QSlider& slider = review.ThirdScreen().Slider(0);
    ASSERT_TRUE(slider.isEnabled());
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(4, slider.height() / 2));
    for (int x = 4; x <= slider.width(); x += slider.width() / 8)
        QTest::mouseMove(&slider, QPoint(x, slider.height() / 2));
    // Dragged 40 pixels past the right edge, so that the end is reached wherever in the handle the
    // drag began.
    QTest::mouseMove(&slider, QPoint(slider.width() + 40, slider.height() / 2));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider.width() + 40, slider.height() / 2));
    if (slider.sliderPosition() != slider.maximum()) {
        QTest::keyClick(&slider, Qt::Key_End); // a style whose groove takes no drag
    }
    EXPECT_EQ(slider.sliderPosition(), slider.maximum());
    CReviewChartPanel& panel = review.ThirdScreen().SignalPage().Panel;
    // At the end the view starts as far from the last value as the plot has room for: 2000 values
    // with room for 600 would give 1400. The last values are then just in view, with no empty part
    // behind them.
    EXPECT_EQ(panel.nOffsets[0], panel.nCounts[0] - panel.HrChart.nCapacity);
    QImage shot = review.grab().toImage();
    SaveShot(shot, "review-page4-end");
    EXPECT_GT(Count(shot, PlotOf(panel.HrChart), CGraph::GetTrialColor(3)), 40) << "trial 4's curve at the end";

    // Context help: a page button, then the HR chart.
    const RECT button = review.ButtonRect(2);
    // Ten pixels inside the button's corner, so the click lands on the button and not on its edge.
    // The second click goes to the window's lower right corner, which has a topic of its own.
    EXPECT_NE(
        HelpClick(app, &review, QPoint(button.left + 10, button.top + 10)).find("/98472.html"), std::string::npos);
    EXPECT_NE(HelpClick(app, &review, QPoint(review.width() - 10, review.height() - 10)).find("/98332.html"),
        std::string::npos);
    const CGraph& hr = panel.HrChart;
    EXPECT_NE(
        HelpClick(app, &review.ThirdScreen(), QPoint(hr.rcPlot.left + 30, hr.rcPlot.top + 30)).find("/98442.html"),
        std::string::npos);
    EXPECT_EQ(theApp.GetScreenPage(), 4) << "the help clicks select nothing";

    // Print page 3 to a PDF with colour printing on and off: zones in colour, or none.
    ClickPage(3);
    for (const int color : { 1, 0 }) {
        // The command toggles the setting, so it is sent when the present state differs from the
        // wanted one.
        if (theApp.bColorPrint != color) {
            EXPECT_TRUE(frame.SendCommand(ID_MODE_FULL_COLOR_PRINT));
        }
        ASSERT_EQ(theApp.bColorPrint, color);
        const std::string pdf = app.dir.File("page3-" + std::to_string(color) + ".pdf");
        ExpectPrintToPdf(app.prompt, pdf);
        EXPECT_TRUE(frame.SendCommand(ID_MODE_PRINT));
        const QImage page = PdfFirstPage(app.dir, pdf);
        ASSERT_FALSE(page.isNull());
        SaveShot(page, "printed-page3-" + std::string(color ? "color" : "bw"));
        int green = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const COLORREF c = At(page, x, y);
                // Counts clearly green pixels, where green exceeds red and blue by more than 80;
                // they stem from the zone of the normal ranges.
                green += GetGValue(c) > GetRValue(c) + 80 && GetGValue(c) > GetBValue(c) + 80;
            }
        // Works both ways: more than 100 green pixels are required in colour and forbidden in
        // black and white. The margin lets a few stray ones pass.
        EXPECT_EQ(green > 100, color == 1) << green;
    }

    // Pages 1 to 5 in the print preview, in colour and in black and white.
    for (const int color : { 1, 0 }) {
        theApp.bColorPrint = color;
        for (int page = 1; page <= 5; ++page) {
            ClickPage(page);
            int pages = 0;
            // The preview is not run to its end by a user: the handler shows the dialog, has it
            // paint, takes the picture and returns 0. Should the widget not be found, pages stays
            // 0 and the check after the command fails.
            app.prompt.ExpectDialog(IDD_PRINT_PREVIEW, [&](void* d) {
                auto* dialog = static_cast<QPrintPreviewDialog*>(d);
                auto* widget = dialog->findChild<QPrintPreviewWidget*>();
                if (!widget)
                    return 0;
                dialog->resize(700, 900);
                dialog->show();
                // Has the document painted anew before the pages are counted, so the number
                // belongs to the page and colour setting of this round.
                widget->updatePreview();
                QApplication::processEvents();
                pages = widget->pageCount();
                SaveShot(dialog->grab().toImage(), "preview-page" + std::to_string(page) + (color ? "-color" : "-bw"));
                dialog->hide();
                return 0;
            });
            EXPECT_TRUE(frame.SendCommand(ID_MODE_PRINT_PREVIEW));
            EXPECT_EQ(pages, 1) << page;
        }
    }
    EXPECT_TRUE(app.prompt.Done());
}
