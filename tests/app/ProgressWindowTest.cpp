// The progress summary in the started main window: a client with five stored sessions of
// a three-trial protocol (the third session lacks the last trial, the fourth the first),
// its pages, combo boxes, keys, legend, help and printing.
#include "StartedApp.h"
#include "WindowShots.h"
#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "app/AppState.h"
#include "app/ProgressWnd.h"
#include "app/ReviewWnd.h"
#include "app/ZelView.h"
#include "database/TrialDefinition.h"
#include "display/AdjustScalesDlg.h"
#include "display/GraphAdjust.h"
#include "display/GraphMath.h"
#include "display/LegendDlg.h"
#include "platform/gui/DialogUnits.h"
#include "reports/ReportScrView.h"
#include "support/DialogDriver.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

std::vector<float> SyntheticHeartRates(int seconds, float meanHr);

namespace {

constexpr int kSessions = 5;
const char* const kTrialNames[3] = { "Rest", "Paced breathing", "Recovery" };

// Session k holds trial t: the third lacks trial 3, the fourth trial 1.
bool Holds(int k, int t)
{
    return !(k == 2 && t == 2) && !(k == 3 && t == 0);
}

// Weekly from Monday 4 March 2024 at 9:00, a trial every six minutes.
COleDateTime TrialStart(int k, int t)
{
    return COleDateTime(COleDateTime(2024, 3, 4, 9, 6 * t, 0).m_dt + 7.0 * k);
}

COleDateTime SessionStart(int k)
{
    return TrialStart(k, 0);
}

struct Stored {
    int client = 0;
    int protocol = 0;
    std::vector<int> sessions;
};

// Five weekly sessions of 5-minute trials of synthetic beats, the rate falling from one
// session to the next.
void Fill(CFFDbase& db, Stored& stored)
{
    CClientRecord c;
    c.FirstName = "Ada";
    c.LastName = "Lovelace";
    c.Sex = 1;
    c.Birthday = COleDateTime(1980, 5, 17, 0, 0, 0);
    stored.client = db.AddClient(0, &c);
    CProtocolRecord p;
    p.Name = "Progress walk";
    for (const char* name : kTrialNames) {
        CTrialDefinition t;
        t.DurationSec = 300.0f;
        SetTrialName(t, name);
        p.Trials.push_back(t);
    }
    EXPECT_TRUE(db.AddProtocol(&p));
    stored.protocol = p.ProtocolRecID;
    for (int k = 0; k < kSessions; ++k) {
        CSessionRecord s;
        EXPECT_TRUE(
            db.AddSession(stored.client, stored.protocol, &s, SessionStart(k), FALSE, theApp.Questionnaire.get()));
        stored.sessions.push_back(s.SessionRecID);
        for (int t = 0; t < 3; ++t) {
            if (!Holds(k, t))
                continue;
            CTrialData row;
            row.nTrial = t;
            row.fDuration = 300.0f;
            row.Start = TrialStart(k, t);
            for (float r :
                SyntheticHeartRates(300, 78.0f - 3.0f * static_cast<float>(k) + 4.0f * static_cast<float>(t)))
                row.Ibi.Add(60000.0f / r);
            EXPECT_TRUE(
                db.AddPrimaryData(stored.client, s.SessionRecID, stored.protocol, &row, FALSE, theApp.GetRowState()));
        }
    }
}

// The middle of bar i of a trend graph, left of its number.
int BarX(const CGraph& g, int i)
{
    const int x0 = TruncToInt((static_cast<float>(i) + 0.125f) * g.fPxPerValue);
    return g.rcPlot.left + x0 + TruncToInt(0.15f * g.fPxPerValue);
}

// A caption's rectangle clear of the header's frame.
QRect CaptionArea(const RECT& r)
{
    return QRect(r.left + 3, r.top, r.right - r.left - 6, r.bottom - r.top);
}

class ProgressWindow : public ::testing::Test {
protected:
    ProgressWindow()
        : app([this](CFFDbase& db) { Fill(db, stored); })
    {
        QCoreApplication::processEvents(); // the login of start-up: no password asked
        CMainFrame& frame = app.Frame();
        frame.showNormal();
        frame.resize(1280, 900);
        theApp.bGsrEnable = theApp.bTmpEnable = 0;
        SelectStored(stored.client, stored.protocol);
        theApp.SetToolbar(IDR_PROTOCOL_TOOLBAR);
        QApplication::processEvents();
    }
    ~ProgressWindow() override
    {
        if (theApp.pLegend)
            theApp.pLegend->OnClose();
        theApp.ReturnToMain();
        theApp.SessionData->Clear();
        theApp.nSelectMode = 0;
        QApplication::processEvents();
    }

    CMainFrame& Frame() { return app.Frame(); }
    CProgressWnd& Progress() { return *Frame().View()->ProgressWnd(); }

    void OpenProgress()
    {
        ASSERT_TRUE(Frame().SendCommand(ID_MODE_PROGRESS_SUMMARY));
        QApplication::processEvents();
        ASSERT_EQ(theApp.GetViewMode(), 4);
        ASSERT_EQ(theApp.SessionData->GetSize(), 13);
    }
    void ClickPage(int page) { ClickPageButton(Progress(), page); }
    // The user picks an item of a combo box (its arrow keys choose as a click does).
    void Choose(CCaptionCombo& combo, int index)
    {
        combo.setCurrentIndex(index == 0 ? 1 : index - 1);
        QTest::keyClick(&combo, index == 0 ? Qt::Key_Up : Qt::Key_Down);
        QApplication::processEvents();
        ASSERT_EQ(combo.currentIndex(), index);
    }
    // The graph the graph page shows.
    CGraph& Shown() { return *Progress().GraphPage().Page().GetGraph(); }

    Stored stored;
    StartedApp app;
};

} // namespace

TEST_F(ProgressWindow, EachPageShowsItsWindowAndItsComboBoxes)
{
    OpenProgress();
    CProgressWnd& progress = Progress();
    EXPECT_EQ(theApp.nToolbarId, IDR_PROGRESS_TOOLBAR);
    EXPECT_EQ(progress.objectName(), "CProgressWnd");
    EXPECT_EQ(progress.Combo2.count(), 3);
    EXPECT_EQ(progress.Combo2.itemText(1), "Paced breathing");
    EXPECT_EQ(progress.Combo1.count(), 11) << "GSR and TMP are off";
    struct Row {
        int page;
        const char* window;
        bool parameter, trial;
    };
    for (const Row& r : { Row { 0, "CProgressReportWnd", false, true }, Row { 1, "CProgressGraphWnd", true, true },
             Row { 2, "CProgressTableWnd", true, false }, Row { 0, "CProgressReportWnd", false, true } }) {
        ClickPage(r.page);
        ASSERT_EQ(theApp.GetScreenPage(), r.page);
        EXPECT_EQ(ShownPages(progress), std::vector<QString> { r.window }) << r.page;
        EXPECT_EQ(progress.Combo1.isVisible(), r.parameter) << r.page;
        EXPECT_EQ(progress.Combo2.isVisible(), r.trial) << r.page;
    }
    // The report page is twice the window's height and scrolls over the rest.
    CProgressReportWnd& report = progress.ReportPage();
    EXPECT_EQ(report.rcDraw.Height(), 2 * progress.height());
    EXPECT_EQ(report.ScrollRange(), 2 * progress.height() - report.height());
    EXPECT_TRUE(report.ScrollBar().isEnabled());

    // Zoom and Adjust Scales reach the graph page alone; the toolbar offers no Zoom here.
    theApp.ToggleZoom();
    EXPECT_EQ(progress.nZoomFlag, 0);
    EXPECT_FALSE(Frame().SendCommand(ID_COMMAND_ADJUST_SCALES)) << "disabled on the report page";
    ClickPage(1);
    EXPECT_FALSE(Frame().SendCommand(ID_COMMAND_ZOOM));
    theApp.ToggleZoom();
    EXPECT_EQ(progress.nZoomFlag, 1);
    EXPECT_EQ(progress.GraphPage().Page().nZoom, 1);
    theApp.ToggleZoom();
    EXPECT_EQ(progress.nZoomFlag, 0);
    // Adjust Scales previews the graph page's trend and OK keeps the new range.
    CGraph& hr = Shown();
    const float span = hr.fYSpan;
    app.prompt.ExpectDialog(IDD_ADJUST_SCALES, [&](void* d) {
        QDialog* dlg = AsDialog(d);
        dlg->show();
        QApplication::processEvents();
        CPreviewButton* preview = Control<CPreviewButton>(dlg, "preview");
        const QImage picture = preview->grab().toImage();
        SaveShot(dlg->grab().toImage(), "progress-adjust-scales");
        EXPECT_GT(CountDark(picture, picture.rect()), 200) << "the trend's frame, title and bars in the preview";
        EXPECT_EQ(progress.GraphPage().Page().nHidden, 0) << "the page leaves its graph to the preview";
        QSlider* range = Control<QSlider>(dlg, "yRange");
        range->setSliderDown(true);
        range->setSliderPosition(range->value() + 1);
        range->setSliderDown(false);
        Click(dlg, "ok");
        return dlg->result();
    });
    EXPECT_TRUE(Frame().SendCommand(ID_COMMAND_ADJUST_SCALES));
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_GT(hr.fYSpan, span);
    EXPECT_EQ(progress.GraphPage().Page().nHidden, -1);
    EXPECT_EQ(progress.GraphPage().Page().pPreviewWnd, nullptr);
}

// The progress summary reads every session whatever screen it is chosen on: on a session
// summary (whose load keeps one slot per trial) as on the list.
TEST_F(ProgressWindow, EverySessionIsReadWhicheverScreenTheSummaryIsChosenOn)
{
    theApp.curSession.SessionRecID = stored.sessions[1];
    theApp.nSessionRecID = stored.sessions[1];
    theApp.ShowSessionSummary();
    QApplication::processEvents();
    ASSERT_EQ(theApp.GetViewMode(), 3);
    OpenProgress();
    std::vector<COleDateTime> dates;
    theApp.SessionData->GetSessionDates(dates);
    EXPECT_EQ(dates.size(), static_cast<size_t>(kSessions));
    CCheckedArray<float> values;
    theApp.SessionData->CollectParam(PARAM_HR, 1, values);
    EXPECT_EQ(values.GetSize(), kSessions);
    EXPECT_TRUE(app.prompt.Done());
}

TEST_F(ProgressWindow, TheComboBoxesChooseWhatEachPageShows)
{
    OpenProgress();
    CProgressWnd& progress = Progress();
    // Page 0: the trial is the report's; the parameter changes nothing there.
    Choose(progress.Combo2, 2);
    EXPECT_EQ(progress.ReportPage().nTrial, 2);
    EXPECT_EQ(progress.GraphPage().nTrial, 0);
    progress.Combo1.setCurrentIndex(3);
    progress.OnSelectParam();
    EXPECT_EQ(progress.GraphPage().nParam, 0);
    EXPECT_EQ(progress.TablePage().nParam, 0);

    // Page 1: the combo shows trial 1 of the graph page, the report keeps its trial.
    ClickPage(1);
    EXPECT_EQ(progress.Combo2.currentIndex(), 0);
    EXPECT_EQ(progress.Combo1.currentIndex(), 0);
    Choose(progress.Combo1, 1); // Mean NN: GSR and TMP are off
    EXPECT_EQ(progress.GraphPage().nParam, PARAM_MEAN_NN);
    EXPECT_EQ(Shown().strName, "Mean NN [ms]");
    EXPECT_EQ(theApp.nSelGraph, static_cast<int>(GraphHrProgressTrend) + static_cast<int>(PARAM_MEAN_NN))
        << "the graph shown is the one selected";
    EXPECT_EQ(theApp.GetProgressParam(), PARAM_MEAN_NN);
    Choose(progress.Combo2, 1);
    EXPECT_EQ(progress.GraphPage().nTrial, 1);
    EXPECT_EQ(progress.ReportPage().nTrial, 2);
    EXPECT_EQ(Shown().nCount, kSessions);

    // Page 2: the table takes the parameter; the trial combo is hidden and takes nothing.
    ClickPage(2);
    CMyListCtrl& list = progress.TablePage().List();
    Choose(progress.Combo1, 3); // RMS-SD
    EXPECT_EQ(progress.TablePage().nParam, PARAM_RMSSD);
    EXPECT_EQ(list.GetItemText(0, 1), " [ms]");
    progress.Combo2.setCurrentIndex(2);
    progress.OnSelectTrial();
    EXPECT_EQ(progress.GraphPage().nTrial, 1);
    EXPECT_EQ(progress.ReportPage().nTrial, 2);
    Choose(progress.Combo1, 0);
    EXPECT_EQ(list.GetItemText(0, 1), " [bpm]");
    Choose(progress.Combo1, 3);

    // Back on page 0 the report shows its own trial, and so does the combo; the graph page
    // and its combos show the graph page's own parameter and trial.
    ClickPage(0);
    EXPECT_EQ(progress.Combo2.currentIndex(), 2);
    ClickPage(1);
    EXPECT_EQ(progress.GraphPage().nParam, PARAM_MEAN_NN) << "the graph page keeps its own parameter";
    EXPECT_EQ(progress.Combo1.currentData().toInt(), PARAM_MEAN_NN);
    EXPECT_EQ(progress.Combo2.currentIndex(), 1);
    EXPECT_EQ(Shown().strName, "Mean NN [ms]");
    EXPECT_EQ(theApp.nSelGraph, static_cast<int>(GraphHrProgressTrend) + static_cast<int>(PARAM_MEAN_NN));
    ClickPage(2);
    EXPECT_EQ(progress.Combo1.currentData().toInt(), PARAM_RMSSD) << "the table's own parameter";
    EXPECT_EQ(list.GetItemText(0, 1), " [ms]");
}

TEST_F(ProgressWindow, ThePagesAndTheLegendAsTheUserSeesThem)
{
    OpenProgress();
    CProgressWnd& progress = Progress();

    // Page 0: the report of the first trial; the header holds the trial caption alone.
    QImage shot = progress.grab().toImage();
    SaveShot(shot, "progress-page0");
    CRecordingDC rec(ReportScreenCaps(&progress.ReportPage()));
    progress.ReportPage().OnPaint(&rec);
    const std::set<std::string> texts = TextSet(rec.Log());
    for (const std::string t : { "ZEL Progress Report", "Client:", "Ada  Lovelace", "Female", "Trial:", "Rest",
             "Dates:", "Time Domain Analysis", "Frequency Domain Analysis", " - HR [bpm]  ", " - SDNN [ms]  ",
             " - LF/HF Ratio [ln(n.u.)]  " })
        EXPECT_TRUE(texts.count(t)) << t;
    EXPECT_TRUE(texts.count(SessionStart(0).FormatLocale() + " - " + SessionStart(4).FormatLocale()));
    EXPECT_EQ(CountDark(shot, CaptionArea(progress.CaptionRect(0))), 0) << "no combo, no caption";
    EXPECT_GT(CountDark(shot, CaptionArea(progress.CaptionRect(1))), 30) << "Select ZEL Trial";

    // Page 1, trial "Recovery": a bar per session in the colour of HR, none of height where
    // the third session lacks the trial.
    ClickPage(1);
    Choose(progress.Combo2, 2);
    shot = progress.grab().toImage();
    SaveShot(shot, "progress-page1");
    const CGraph& g = Shown();
    ASSERT_EQ(g.nCount, kSessions);
    const QPoint origin = progress.GraphPage().pos();
    const COLORREF hr = CGraph::GetParamColor(PARAM_HR);
    for (int k = 0; k < kSessions; ++k) {
        const int x = origin.x() + BarX(g, k);
        const int top = origin.y() + g.rcPlot.top, bottom = origin.y() + g.rcPlot.Bottom();
        int n = 0;
        for (int y = top; y < bottom; ++y)
            n += At(shot, x, y) == hr;
        if (k == 2) {
            EXPECT_EQ(n, 0) << "the zero bar of the third session";
            EXPECT_EQ(g.GetValue(k), 0.0f);
        } else {
            EXPECT_GT(n, 10) << k;
            EXPECT_NEAR(g.GetValue(k), 86.0f - 3.0f * static_cast<float>(k), 3.0f) << "the session's rate";
        }
    }
    EXPECT_GT(CountDark(shot, CaptionArea(progress.CaptionRect(0))), 30) << "Select ZEL Parameter";
    EXPECT_GT(CountDark(shot, CaptionArea(progress.CaptionRect(1))), 30);

    // The legend: the five sessions with their dates, each in the colour of HR.
    ASSERT_TRUE(Frame().SendCommand(ID_VIEW_LEGEND));
    QApplication::processEvents();
    CLegendDlg* legend = theApp.pLegend;
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());
    EXPECT_EQ(legend->windowTitle(), "Progress Legend - HR");
    EXPECT_EQ(legend->height(), 20 * 6);
    EXPECT_EQ(legend->width() % 2, 0);
    const QRect area = Frame().screen()->availableGeometry();
    EXPECT_EQ(legend->x(), area.left() + area.width() / 2 - legend->width() / 2);
    CLegendListBox& items = legend->List();
    ASSERT_EQ(items.GetCount(), kSessions);
    // The fourth session has no first trial: it is numbered and dated all the same.
    EXPECT_EQ(items.GetText(3), "4 " + TrialStart(3, 1).FormatLocale());
    EXPECT_EQ(items.GetText(4), "5 " + SessionStart(4).FormatLocale());
    QImage picture = legend->grab().toImage();
    SaveShot(picture, "progress-legend");
    for (int k = 0; k < kSessions; ++k)
        EXPECT_EQ(At(picture, 5, 20 * k + 1), hr) << k;
    EXPECT_FALSE(items.verticalScrollBar()->isEnabled());
    // Another parameter retitles and recolours it.
    Choose(progress.Combo1, 4); // HF
    EXPECT_EQ(legend->windowTitle(), "Progress Legend - HF");
    picture = legend->grab().toImage();
    EXPECT_EQ(At(picture, 5, 1), CGraph::GetParamColor(PARAM_HF));
    ASSERT_TRUE(Frame().SendCommand(ID_VIEW_LEGEND));
    QApplication::processEvents();
    EXPECT_EQ(theApp.pLegend, nullptr);

    // Page 2, Mean NN: a column per session under its date, 0 where a session lacks the
    // trial, nothing after the last session's missing one.
    ClickPage(2);
    Choose(progress.Combo1, 1); // Mean NN
    SaveShot(progress.grab().toImage(), "progress-page2");
    CMyListCtrl& list = progress.TablePage().List();
    ASSERT_EQ(list.columnCount(), kSessions + 1);
    EXPECT_EQ(list.headerItem()->text(1).toStdString(), SessionStart(0).FormatLocale());
    EXPECT_EQ(list.headerItem()->text(4).toStdString(), TrialStart(3, 1).FormatLocale());
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetItemText(1, 0), "Rest");
    EXPECT_EQ(list.GetItemText(1, 4), " 0.0") << "the fourth session lacks Rest";
    EXPECT_EQ(list.GetItemText(3, 3), " 0.0") << "the third session lacks Recovery";
    for (int row = 1; row <= 3; ++row)
        for (int c = 1; c <= kSessions; ++c)
            if (Holds(c - 1, row - 1)) {
                const float v = list.GetItemText(row, c).toFloat();
                EXPECT_GT(v, 650.0f) << row << " " << c;
                EXPECT_LT(v, 950.0f) << row << " " << c;
            }
    EXPECT_TRUE(app.prompt.Done());
}

TEST_F(ProgressWindow, TheLegendNamesTheParameterOfThePageShown)
{
    OpenProgress();
    CProgressWnd& progress = Progress();
    ClickPage(1);
    Choose(progress.Combo1, 8); // LF/HF
    ASSERT_EQ(progress.GraphPage().nParam, PARAM_LF_HF);
    ASSERT_TRUE(Frame().SendCommand(ID_VIEW_LEGEND));
    QApplication::processEvents();
    CLegendDlg* legend = theApp.pLegend;
    ASSERT_NE(legend, nullptr);
    const int plain = DialogUnitsToPixels(*legend, 90, 95).width();
    const int sessionsWidth = (plain + 2 * (plain / 4)) & ~1;
    const auto swatch = [&] { return At(legend->grab().toImage(), 5, 1); };
    struct Step {
        int page;
        int choose; // the parameter combo's item, -1: none
        int param;
        const char* title;
    };
    // The table starts at HR while the graph shows LF/HF: the legend follows the page.
    for (const Step& step : { Step { 2, -1, PARAM_HR, "Progress Legend - HR" },
             Step { 2, 3, PARAM_RMSSD, "Progress Legend - RMS-SD" },
             Step { 1, -1, PARAM_LF_HF, "Progress Legend - LF/HF Ratio" },
             Step { 2, -1, PARAM_RMSSD, "Progress Legend - RMS-SD" } }) {
        ClickPage(step.page);
        if (step.choose >= 0)
            Choose(progress.Combo1, step.choose);
        SCOPED_TRACE(step.title);
        ASSERT_EQ(theApp.pLegend, legend) << "the legend stays open";
        EXPECT_EQ(progress.Combo1.currentData().toInt(), step.param) << "the combo shows the page's parameter";
        EXPECT_EQ(legend->windowTitle().toStdString(), step.title);
        EXPECT_EQ(swatch(), CGraph::GetParamColor(step.param));
        if (step.page == 2) {
            std::string unit;
            GetParamUnit(step.param, unit, TRUE);
            EXPECT_EQ(progress.TablePage().List().GetItemText(0, 1).toStdString(), unit) << "the table's parameter";
        }
        // The sessions' width, one and a half times the template's, whatever the caption.
        EXPECT_EQ(legend->width(), sessionsWidth);
    }
    SaveShot(legend->grab().toImage(), "progress-legend-lfhf");
    EXPECT_TRUE(app.prompt.Done());
}

TEST_F(ProgressWindow, TheTablesUnitsRowNeverShowsTheFocus)
{
    OpenProgress();
    CProgressWnd& progress = Progress();
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
    ClickPage(2);
    CMyListCtrl& list = progress.TablePage().List();
    QTreeWidgetItem* units = list.topLevelItem(0);
    ASSERT_NE(units, nullptr);
    ASSERT_EQ(units->text(1), " [bpm]");
    // The focus by the keyboard, then a click on the units row: it stays plain.
    list.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_NE(list.currentItem(), units);
    const QRect row = list.visualItemRect(units);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row.center());
    QApplication::processEvents();
    EXPECT_NE(list.currentItem(), units);
    EXPECT_FALSE(units->isSelected());
    const QImage shot = list.viewport()->grab().toImage();
    SaveShot(shot, "progress-table-focus");
    // No selection fill, and no focus frame along its edges.
    for (const QRect edge : { QRect(row.left(), row.top(), row.width(), 1), QRect(row.left(), row.bottom(), row.width(), 1) })
        EXPECT_GE(Count(shot, edge, theApp.clrBackground) * 10, edge.width() * 9);
    EXPECT_GE(Count(shot, row, theApp.clrBackground) * 10, row.width() * row.height() * 7);
    // A result row is chosen as before.
    const QRect second = list.visualItemRect(list.topLevelItem(2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(list.currentItem(), list.topLevelItem(2));
    EXPECT_TRUE(list.topLevelItem(2)->isSelected());
    EXPECT_TRUE(app.prompt.Done());
}

TEST_F(ProgressWindow, PrintFromTheReportPagePrintsTheReportOfItsTrialOnOnePage)
{
    OpenProgress();
    CProgressWnd& progress = Progress();
    Choose(progress.Combo2, 1);
    // The graph page's trial is another; Print is not offered there.
    ClickPage(1);
    Choose(progress.Combo2, 2);
    EXPECT_FALSE(Frame().SendCommand(ID_MODE_PRINT));
    ClickPage(0);
    // A4, and Legal: the narrowest common sheet for its height, whose legends are set
    // smallest.
    const struct {
        const char* name;
        QPageSize paper;
        int color;
    } prints[] = { { "color", QPageSize(QPageSize::A4), 1 }, { "bw", QPageSize(QPageSize::A4), 0 },
        { "legal-color", QPageSize(QPageSize::Legal), 1 } };
    for (const auto& print : prints) {
        theApp.bColorPrint = print.color;
        const std::string pdf = app.dir.File(std::string("progress-") + print.name + ".pdf");
        ExpectPrintToPdf(app.prompt, pdf, print.paper);
        ASSERT_TRUE(Frame().SendCommand(ID_MODE_PRINT));
        EXPECT_EQ(PdfPages(pdf), 1);
        const std::string text = Shell("pdftotext -layout '" + pdf + "' -");
        for (const char* t : { "ZEL Progress Report", "Client:", "Ada", "Lovelace", "Trial:", "Paced breathing",
                 "Dates:", "Time Domain Analysis", "Frequency Domain Analysis", "HR [bpm]", "Total Power", "VLF [",
                 "LF [", "HF [" })
            EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
        EXPECT_EQ(text.find("Recovery"), std::string::npos) << "the graph page's trial is not printed";
        const QImage page = PdfFirstPage(app.dir, pdf);
        ASSERT_FALSE(page.isNull());
        SaveShot(page, std::string("printed-progress-") + print.name);
        // In black and white the paper is white; in colour the boxes keep the background.
        EXPECT_EQ(Count(page, page.rect(), theApp.clrBackground) > 1000, print.color == 1) << print.name;
        // Nothing is drawn right of the page frame, nor right of the frequency chart's box
        // in the row of its legend. The frame is found on the picture (its first pixels
        // that are not paper), the chart's box from it.
        const auto paper = [&](int x, int y) { return At(page, x, y) == 0xFFFFFF; };
        int left = 0, right = page.width() - 1, top = 0, bottom = page.height() - 1;
        while (left < right && paper(left, page.height() / 2))
            ++left;
        while (right > left && paper(right, page.height() / 2))
            --right;
        while (top < bottom && paper(page.width() / 2, top))
            ++top;
        while (bottom > top && paper(page.width() / 2, bottom))
            --bottom;
        const QRect margin(right + 2, 0, page.width() - right - 2, page.height());
        EXPECT_EQ(Count(page, margin, 0xFFFFFF), margin.width() * margin.height()) << print.name;
        const double mm = 50.0 / 25.4;
        const double innerLeft = left + mm, innerTop = top + mm;
        const double innerW = right - left - 2 * mm, innerH = bottom - top - 2 * mm;
        const int boxRight = static_cast<int>(innerLeft + innerW * (0.9 + 0.8 * 0.025));
        const int chartTop = static_cast<int>(innerTop + innerH * (0.57 + 0.41 * 0.05));
        const int line = page.height() / 80;
        const QRect beside(boxRight + 2, chartTop - line, right - 4 - boxRight - 2, line);
        EXPECT_EQ(CountDark(page, beside), 0) << print.name << " legend beside the box";
    }
    EXPECT_TRUE(app.prompt.Done());
}

TEST_F(ProgressWindow, ANewUsersWalkThroughPagesKeysLegendsAndHelp)
{
    OpenProgress();
    CMainFrame& frame = Frame();
    CProgressWnd& progress = Progress();
    CZelView* view = frame.View();

    // F1 on each page: the page's topic.
    const char* topics[] = { "/98450.html", "/98416.html", "/98418.html" };
    for (int page = 0; page < 3; ++page) {
        ClickPage(page);
        QCursor::setPos(view->mapToGlobal(view->rect().center()));
        frame.SendCommand(ID_HELP);
        ASSERT_FALSE(app.opened.empty());
        EXPECT_NE(app.opened.back().find(topics[page]), std::string::npos) << page << " " << app.opened.back();
    }
    // Context help: a page button, the window's frame, and each combo's own topic.
    const RECT button = progress.ButtonRect(1);
    EXPECT_NE(
        HelpClick(app, &progress, QPoint(button.left + 10, button.top + 10)).find("/98473.html"), std::string::npos);
    EXPECT_NE(HelpClick(app, &progress, QPoint(progress.width() - 10, progress.height() - 10)).find("/98333.html"),
        std::string::npos);
    EXPECT_EQ(theApp.GetScreenPage(), 2) << "the help click selects nothing";
    ClickPage(1);
    for (const auto& [combo, topic] :
        { std::pair { &progress.Combo1, "/98468.html" }, std::pair { &progress.Combo2, "/98469.html" } }) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), combo->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(combo, &menu);
        EXPECT_NE(app.opened.back().find(topic), std::string::npos) << topic;
    }

    // Select > Page: Tab goes on page by page, after the last back to the report.
    const auto tab = [&] {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &progress, Qt::Key_Tab);
        QApplication::processEvents();
    };
    ClickPage(0);
    EXPECT_TRUE(frame.SendCommand(ID_SELECT_PAGE));
    for (int want : { 1, 2, 0 }) {
        tab();
        EXPECT_EQ(theApp.GetScreenPage(), want);
    }
    // Select > Trial: the report's trial steps round.
    EXPECT_TRUE(frame.SendCommand(ID_SELECT_TRIAL));
    for (int want : { 1, 2, 0 }) {
        tab();
        EXPECT_EQ(progress.ReportPage().nTrial, want);
        EXPECT_EQ(progress.Combo2.currentIndex(), want);
    }
    // Select > Parameter on the graph page: HR, then Mean NN.
    ClickPage(1);
    EXPECT_TRUE(frame.SendCommand(ID_SELECT_PARAMETER));
    tab();
    EXPECT_EQ(progress.GraphPage().nParam, PARAM_MEAN_NN);
    // A parameter step on the report changes nothing there, nor the graph page.
    ClickPage(0);
    tab();
    EXPECT_EQ(progress.GraphPage().nParam, PARAM_MEAN_NN);
    EXPECT_EQ(progress.ReportPage().nTrial, 0);

    // The legend opens on the graph page alone, and goes with the screen.
    EXPECT_FALSE(frame.SendCommand(ID_VIEW_LEGEND)) << "not on the report";
    ClickPage(1);
    ASSERT_TRUE(frame.SendCommand(ID_VIEW_LEGEND));
    ASSERT_NE(theApp.pLegend, nullptr);
    const int progressWidth = theApp.pLegend->width();
    theApp.ReturnToMain();
    QApplication::processEvents();
    EXPECT_EQ(theApp.pLegend, nullptr) << "the list screen's toolbar closes it";

    // The session summary of the third session: its legend lists the protocol's trials
    // it holds, twice as wide.
    theApp.curSession.SessionRecID = stored.sessions[2];
    theApp.nSessionRecID = stored.sessions[2];
    theApp.ShowSessionSummary();
    QApplication::processEvents();
    CReviewWnd& review = *view->ReviewWnd();
    ClickPageButton(review, 1);
    ASSERT_TRUE(frame.SendCommand(ID_VIEW_LEGEND));
    CLegendDlg* legend = theApp.pLegend;
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->windowTitle(), "Trial Legend");
    ASSERT_EQ(legend->List().GetCount(), 3);
    EXPECT_EQ(legend->List().GetText(1), "Paced breathing");
    EXPECT_EQ(legend->height(), 80);
    const int plain = DialogUnitsToPixels(*legend, 90, 95).width();
    EXPECT_GE(progressWidth, (plain + 2 * (plain / 4)) & ~1) << "one and a half times, or as its caption needs";
    EXPECT_EQ(legend->KindWidth(), 2 * plain) << "twice the template's width";
    EXPECT_GE(legend->width(), (2 * plain) & ~1);
    SaveShot(legend->grab().toImage(), "review-legend");
    // Its close box.
    legend->close();
    QApplication::processEvents();
    EXPECT_EQ(theApp.pLegend, nullptr);
    EXPECT_TRUE(app.prompt.Done());
}
