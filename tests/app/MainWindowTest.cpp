// The main window started headless: menus, toolbars, status bar, clock, keys and help.
#include "FrameDriver.h"
#include "StartedApp.h"
#include "analysis/SessionData.h"
#include "app/ClientTreeWnd.h"
#include "app/PrePostToolBar.h"
#include "app/ReviewWnd.h"
#include "app/StatusBar.h"
#include "app/ZelView.h"
#include "database/TrialDefinition.h"
#include "platform/gui/Dc.h"
#include "reports/ReportScrView.h"
#include "reports/ReportView.h"
#include "reports/ViewStatistic.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <regex>

namespace {

QString Text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

UINT IdOf(const QAction* a)
{
    return a->property("commandId").toUInt();
}

// Walks a menu of the window against its resource, item by item.
void ExpectMenu(const QMenu* menu, const MenuItem& popup, const std::string& path)
{
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(static_cast<size_t>(items.size()), popup.sub.size()) << path;
    for (size_t i = 0; i < popup.sub.size(); ++i) {
        const MenuItem& want = popup.sub[i];
        const QAction* got = items[static_cast<qsizetype>(i)];
        const std::string where = path + " / " + std::string(want.text) + " #" + std::to_string(i);
        if (want.IsSeparator()) {
            EXPECT_TRUE(got->isSeparator()) << where;
        } else if (want.IsPopup()) {
            ASSERT_NE(got->menu(), nullptr) << where;
            EXPECT_EQ(got->text(), Text(want.text)) << where;
            ExpectMenu(got->menu(), want, where);
        } else {
            EXPECT_EQ(IdOf(got), want.id) << where;
            EXPECT_EQ(got->text(), Text(want.text)) << where;
            EXPECT_EQ(got->statusTip(), Text(CommandPrompt(want.id))) << where;
        }
    }
}

} // namespace

TEST(MainWindow, MenusToolbarAndStatusBarFollowTheResources)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();

    const QList<QAction*> top = frame.menuBar()->actions();
    const std::span<const MenuItem> menu = MainMenu();
    ASSERT_EQ(static_cast<size_t>(top.size()), menu.size());
    for (size_t i = 0; i < menu.size(); ++i) {
        ASSERT_NE(top[static_cast<qsizetype>(i)]->menu(), nullptr);
        EXPECT_EQ(top[static_cast<qsizetype>(i)]->text(), Text(menu[i].text));
        ExpectMenu(top[static_cast<qsizetype>(i)]->menu(), menu[i], std::string(menu[i].text));
    }

    // The list of protocols is up with its toolbar.
    EXPECT_EQ(theApp.nToolbarId, IDR_PROTOCOL_TOOLBAR);
    const ToolbarResource* tb = FindToolbar(IDR_PROTOCOL_TOOLBAR);
    const QList<QAction*> buttons = frame.ToolBar().actions();
    ASSERT_EQ(static_cast<size_t>(buttons.size()), tb->buttons.size());
    for (size_t i = 0; i < tb->buttons.size(); ++i) {
        const QAction* b = buttons[static_cast<qsizetype>(i)];
        if (tb->buttons[i] == 0) {
            EXPECT_TRUE(b->isSeparator()) << i;
            continue;
        }
        EXPECT_EQ(IdOf(b), tb->buttons[i]) << i;
        EXPECT_EQ(b->toolTip(), Text(CommandTip(tb->buttons[i]))) << i;
        EXPECT_FALSE(b->toolTip().isEmpty()) << i;
        EXPECT_FALSE(b->icon().isNull()) << i;
        const QWidget* button = frame.ToolBar().widgetForAction(const_cast<QAction*>(b));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->size(), QSize(kToolbarButtonWidth, kToolbarButtonHeight)) << i;
    }

    CStatusBar& bar = frame.StatusBar();
    ASSERT_EQ(bar.GetCount(), 6);
    const UINT ids[] = { 0, 59137, 59138, 59139, 59139, 59139 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bar.GetItemID(i), ids[i]) << i;
    EXPECT_GT(frame.nPaneWidth, 0);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(bar.GetPaneWidth(i), frame.nPaneWidth) << i;
    EXPECT_EQ(bar.GetPaneWidth(5), 26) << "the 24-pixel record indicator in its frame";
    EXPECT_EQ(bar.GetPaneText(0), "For Help, press F1");
    EXPECT_EQ(frame.windowTitle(), "Vessaro - Untitled");
}

TEST(MainWindow, EachScreenLoadsItsToolbar)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    for (const WORD id : { 128, 130, 142, 143, 150, 153, 155, 156, 128 }) {
        theApp.bZoomed = 1;
        theApp.SetToolbar(id);
        EXPECT_EQ(theApp.nToolbarId, id);
        EXPECT_EQ(theApp.bZoomed, 0);
        const ToolbarResource* tb = FindToolbar(id);
        ASSERT_NE(tb, nullptr);
        EXPECT_EQ(frame.ToolBar().GetButtonIds(), std::vector<UINT>(tb->buttons.begin(), tb->buttons.end())) << id;
        for (QAction* a : frame.ToolBar().actions()) {
            if (!a->isSeparator()) {
                EXPECT_EQ(a->toolTip(), Text(CommandTip(IdOf(a)))) << id;
            }
        }
        // Status pane 1 is twice as wide exactly while the summary's toolbar is up.
        EXPECT_EQ(frame.StatusBar().GetPaneWidth(1), id == 142 ? 2 * frame.nPaneWidth : frame.nPaneWidth) << id;
    }
}

TEST(MainWindow, TheClockFillsTheStatusPanes)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    CStatusBar& bar = frame.StatusBar();

    // Any screen but the on-line one: pane 2 grey, panes 3 and 4 emptied every second.
    bar.SetPaneText(3, "left over");
    bar.SetPaneText(4, "left over");
    QApplication::processEvents();
    frame.OnTimer();
    const QImage* progress = bar.PaneImage(2);
    const QImage* indicator = bar.PaneImage(5);
    ASSERT_TRUE(progress && indicator);
    ASSERT_GT(progress->width(), 20);
    ASSERT_GT(indicator->width(), 10);
    const int w = progress->width(), h = progress->height();
    const QColor grey(0xC0, 0xC0, 0xC0);
    EXPECT_EQ(progress->pixelColor(w / 2, h / 2), grey);
    EXPECT_EQ(bar.GetPaneText(1), "");
    EXPECT_EQ(bar.GetPaneText(3), "");
    EXPECT_EQ(bar.GetPaneText(4), "");

    theApp.curSession.DateCreated = COleDateTime(2024, 3, 14, 10, 22, 5);
    theApp.SetToolbar(IDR_SUMMARY_TOOLBAR);
    frame.OnTimer();
    EXPECT_EQ(bar.GetPaneText(1).toStdString(), " Session Date : " + theApp.curSession.DateCreated.FormatLocale());
    EXPECT_TRUE(bar.GetPaneText(1).contains("2024") || bar.GetPaneText(1).contains("24"));
    // The summary of a run in hand that holds no trial yet: no date, not the stored session's.
    theApp.bSessionRunning = theApp.bSummaryFromRun = 1;
    frame.OnTimer();
    EXPECT_EQ(bar.GetPaneText(1), "");
    theApp.bSessionRunning = theApp.bSummaryFromRun = 0;

    theApp.SetToolbar(IDR_ONLINE_TOOLBAR);
    theApp.SetViewMode(2);
    theApp.nElapsedSec = 3725;
    theApp.nLeftSec = 59;
    theApp.curProtocol.Trials.resize(3);
    theApp.curProtocol.nCurTrial = 2;
    theApp.fTrialProgress = 0.5f;
    frame.OnTimer();
    // Inside the pane (shrunk by one pixel): black upper half before the position x,
    // black lower half after it. (On a narrow screen the panes share out the room by
    // their texts, so the pane may have changed its width with the screen.)
    const int x = 1 + (progress->width() - 2) / 2;
    EXPECT_EQ(progress->pixelColor(x - 5, 3), QColor(Qt::black));
    EXPECT_EQ(progress->pixelColor(x + 5, 3), QColor(Qt::white));
    EXPECT_EQ(progress->pixelColor(x + 5, h - 3), QColor(Qt::black));
    EXPECT_EQ(progress->pixelColor(x - 5, h - 3), QColor(Qt::white));
    // The record indicator's red dot.
    EXPECT_GT(indicator->pixelColor(6, 8).red(), 150);
    EXPECT_LT(indicator->pixelColor(6, 8).green(), 100);
    // A fraction above 1 draws a full bar.
    theApp.fTrialProgress = 1.7f;
    frame.OnTimer();
    EXPECT_EQ(progress->pixelColor(progress->width() - 5, 3), QColor(Qt::black));
    EXPECT_EQ(bar.GetPaneText(1), "Time Elapsed: 1:02:05");
    EXPECT_EQ(bar.GetPaneText(3), "Time Left: 0:00:59");
    EXPECT_EQ(bar.GetPaneText(4), "Trial 3 ");
    // Past the last trial (the session stopped): no trial is named.
    theApp.curProtocol.nCurTrial = 3;
    frame.OnTimer();
    EXPECT_EQ(bar.GetPaneText(4), "");
    theApp.curProtocol.nCurTrial = 2;

    // A tick inside a tick does nothing.
    frame.bInClockTick = 1;
    theApp.nElapsedSec = 1;
    frame.OnTimer();
    EXPECT_EQ(bar.GetPaneText(1), "Time Elapsed: 1:02:05");
    frame.bInClockTick = 0;

    theApp.SetViewMode(1);
    frame.OnTimer();
    EXPECT_EQ(progress->pixelColor(x - 5, 3), grey);
    EXPECT_EQ(indicator->pixelColor(6, 8), grey);
}

// With the window as wide as the screen every pane lies inside the status bar and shows
// its text whole: on the on-line screen and, with its wide date pane, on the summary.
TEST(MainWindow, AtTheScreensWidthEveryPaneShowsItsTextWhole)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    CStatusBar& bar = frame.StatusBar();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    frame.resize(screen.width(), screen.height());
    frame.show();
    theApp.curSession.DateCreated = COleDateTime(2026, 12, 28, 22, 58, 59);
    const std::string date = theApp.curSession.DateCreated.FormatLocale();
    struct Screen {
        WORD toolbar;
        std::vector<QString> texts; // panes 0, 1, 3 and 4
    };
    const Screen screens[] = {
        { IDR_ONLINE_TOOLBAR, { "For Help, press F1", "Time Elapsed: 10:59:59", "Time Left: 10:59:59", "Trial 10 " } },
        { IDR_SUMMARY_TOOLBAR, { "For Help, press F1", QString::fromStdString(" Session Date : " + date), "", "" } },
    };
    for (const Screen& s : screens) {
        theApp.SetToolbar(s.toolbar);
        const int textPanes[] = { 0, 1, 3, 4 };
        for (size_t i = 0; i < 4; ++i)
            bar.SetPaneText(textPanes[i], s.texts[i]);
        QApplication::processEvents();
        int right = 0;
        for (int i = 0; i < bar.GetCount(); ++i) {
            const QWidget* pane = bar.Pane(i);
            const QRect r(pane->mapTo(&bar, QPoint(0, 0)), pane->size());
            EXPECT_TRUE(bar.rect().contains(r))
                << s.toolbar << ": pane " << i << " at " << r.left() << ".." << r.right() << " of " << bar.width();
            EXPECT_GE(r.left(), right) << s.toolbar << ": pane " << i << " overlaps the one before";
            right = r.right() + 1;
            if (const auto* label = qobject_cast<const QLabel*>(pane)) {
                EXPECT_LE(label->sizeHint().width(), label->width())
                    << s.toolbar << ": \"" << label->text().toStdString() << "\" in pane " << i;
            }
        }
        EXPECT_GE(bar.Pane(5)->width(), 26) << "the record indicator whole";
    }
}

TEST(MainWindow, PromptsShowInPaneZero)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    QStatusTipEvent tip("Print the active document");
    QApplication::sendEvent(&app.Frame(), &tip);
    EXPECT_EQ(app.Frame().StatusBar().GetPaneText(0), "Print the active document");
    QStatusTipEvent none("");
    QApplication::sendEvent(&app.Frame(), &none);
    EXPECT_EQ(app.Frame().StatusBar().GetPaneText(0), "For Help, press F1");
    theApp.SetStatusText("Reading");
    EXPECT_EQ(app.Frame().StatusBar().GetPaneText(0), "Reading");
}

TEST(MainWindow, TabStepsOnceAndF5HasNoAccelerator)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    theApp.SetToolbar(IDR_SUMMARY_TOOLBAR);
    theApp.SetViewMode(3);
    theApp.nSelectMode = 1;
    ASSERT_EQ(theApp.GetScreenPage(), 0);
    QWidget* target = frame.View()->currentWidget();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Tab);
    EXPECT_EQ(theApp.GetScreenPage(), 1);
    QTest::keyClick(target, Qt::Key_F5);
    EXPECT_EQ(theApp.GetScreenPage(), 1);
    // From the last page back to the first.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(target, Qt::Key_Tab);
    EXPECT_EQ(theApp.GetScreenPage(), 5);
    QTest::keyClick(target, Qt::Key_Tab);
    EXPECT_EQ(theApp.GetScreenPage(), 0);
    // The Select menu's items set the mode and carry its mark.
    frame.SendCommand(ID_SELECT_TRIAL);
    EXPECT_EQ(theApp.nSelectMode, 2);
    frame.UpdateMenu(frame.menuBar()->actions()[1]->menu());
    EXPECT_TRUE(frame.Action(ID_SELECT_TRIAL)->isChecked());
    EXPECT_FALSE(frame.Action(ID_SELECT_PAGE)->isChecked());
}

TEST(MainWindow, HelpByScreenAndPointer)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    frame.showNormal();
    frame.resize(1280, 800);
    QApplication::processEvents();
    CZelView* view = frame.View();

    QCursor::setPos(view->mapToGlobal(view->rect().center()));
    frame.SendCommand(ID_HELP);
    ASSERT_EQ(app.opened.size(), 1u);
    EXPECT_NE(app.opened.back().find("/98413.html"), std::string::npos);

    frame.SendCommand(ID_MODE_CLIENT);
    frame.SendCommand(ID_HELP);
    EXPECT_NE(app.opened.back().find("/98302.html"), std::string::npos);

    // Outside the view: the main window's topic.
    QCursor::setPos(frame.mapToGlobal(QPoint(5, 5)));
    frame.SendCommand(ID_HELP);
    EXPECT_NE(app.opened.back().find("/131200.html"), std::string::npos);

    frame.SendCommand(ID_HELP_FINDER);
    EXPECT_NE(app.opened.back().find("/index.html"), std::string::npos);

    // Context help: the next click names the item.
    frame.SendCommand(ID_CONTEXT_HELP);
    EXPECT_TRUE(frame.InHelpMode());
    QTest::mouseClick(view->ListPane(), Qt::LeftButton);
    EXPECT_FALSE(frame.InHelpMode());
    EXPECT_NE(app.opened.back().find("/98302.html"), std::string::npos);

    // A button: the page of its command.
    frame.SendCommand(ID_CONTEXT_HELP);
    QTest::mouseClick(frame.ToolBar().widgetForAction(frame.Action(ID_CONTEXT_HELP)), Qt::LeftButton);
    EXPECT_NE(app.opened.back().find("/" + std::to_string(HID_BASE_COMMAND + ID_CONTEXT_HELP) + ".html"),
        std::string::npos);

    // A page that is not there: the user is told so.
    TempFolder onlyContents;
    WriteText(onlyContents.File("index.html"), "<html><body></body></html>");
    Help::SetFolder(onlyContents.Path());
    const size_t shown = app.opened.size();
    frame.SendCommand(ID_CONTEXT_HELP);
    app.prompt.Expect("There is no help topic for this item");
    QTest::mouseClick(frame.ToolBar().widgetForAction(frame.Action(ID_CONTEXT_HELP)), Qt::LeftButton);
    EXPECT_EQ(app.opened.size(), shown);
    EXPECT_TRUE(app.prompt.Done());
    Help::SetFolder(BinPath("help"));

    // Escape leaves the help mode.
    frame.SendCommand(ID_CONTEXT_HELP);
    QTest::keyClick(view->ListPane(), Qt::Key_Escape);
    EXPECT_FALSE(frame.InHelpMode());

    // No help folder at all.
    Help::SetFolder(app.dir.File("nowhere"));
    app.prompt.Expect("The help pages were not found");
    frame.SendCommand(ID_HELP_FINDER);
    EXPECT_TRUE(app.prompt.Done());
}

TEST(MainWindow, MessagesReachTheirHandlers)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    constexpr UINT kElectrodesOff = CFrameMessage::WM_USER + 1007;
    WPARAM gotW = 0;
    LPARAM gotL = 0;
    int calls = 0;
    app.Frame().SetMessageHandler(kElectrodesOff, [&](WPARAM w, LPARAM l) {
        ++calls;
        gotW = w;
        gotL = l;
    });
    app.Frame().PostFrameMessage(kElectrodesOff, 3, -4);
    app.Frame().PostFrameMessage(CFrameMessage::WM_USER + 1, 1, 1); // no handler: ignored
    QApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gotW, 3u);
    EXPECT_EQ(gotL, -4);
}

TEST(MainWindow, DisabledCommandsDoNothing)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    // Printing is off on the list screen: no print dialog comes up (the scripted prompt
    // would fail on it), and the action is greyed.
    EXPECT_FALSE(frame.SendCommand(ID_MODE_PRINT));
    EXPECT_FALSE(frame.SendCommand(ID_FILE_PRINT));
    frame.UpdateToolbar();
    EXPECT_FALSE(frame.Action(ID_MODE_PRINT)->isEnabled());
    // A key without a handler does nothing.
    QTest::keyClick(frame.View()->currentWidget(), Qt::Key_P, Qt::ControlModifier);
    // A menu item without a handler is greyed.
    frame.UpdateMenu(frame.menuBar()->actions()[4]->menu());
    EXPECT_FALSE(frame.Action(ID_DATABASE_CREATE)->isEnabled());
    // The list kinds carry their mark by the toolbar that is up.
    frame.UpdateToolbar();
    EXPECT_TRUE(frame.Action(ID_MODE_PROTOCOL)->isChecked());
    EXPECT_FALSE(frame.Action(ID_MODE_CLIENT)->isChecked());
    EXPECT_TRUE(frame.SendCommand(ID_MODE_CLIENT));
    EXPECT_EQ(theApp.nToolbarId, IDR_CLIENT_TOOLBAR);
    EXPECT_TRUE(frame.Action(ID_MODE_CLIENT)->isChecked());
    // The toolbar and the status bar can be hidden and shown again.
    EXPECT_TRUE(frame.SendCommand(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(frame.ToolBar().isHidden());
    EXPECT_TRUE(frame.SendCommand(ID_VIEW_TOOLBAR));
    EXPECT_FALSE(frame.ToolBar().isHidden());
}

// Whatever a printout draws at its corners stays within the margins a printer can print:
// the corners of the drawing area on a PDF lie a quarter of an inch in from the paper's
// edges, on either paper size, and larger margins chosen in the dialog stay.
TEST(MainWindow, PrintoutsKeepToThePrintersPrintableArea)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    frame.View()->SetPagePrinter(5, [](CDC* dc, CPrintInfo* info) {
        const RECT all = info->rectDraw;
        dc->TextOut(0, 0, "TopLeftCorner");
        RECT box = all;
        dc->DrawText("BottomRightCorner", &box, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    });
    theApp.SetToolbar(IDR_QUESTION_TOOLBAR);
    theApp.SetViewMode(5);
    const double quarterInch = kMinimumPrintMarginMm / 25.4 * 72.0; // points
    const struct {
        const char* paper;
        QPageSize size;
        double chosenMm; // margins set in the dialog, 0 for none
    } cases[] = {
        { "A4", QPageSize(QPageSize::A4), 0 },
        { "Letter", QPageSize(QPageSize::Letter), 0 },
        { "A4 with 20 mm chosen", QPageSize(QPageSize::A4), 20 },
    };
    for (const auto& c : cases) {
        const std::string pdf = app.dir.File(std::string("corners-") + (c.chosenMm > 0 ? "wide" : "") + c.paper + ".pdf");
        app.prompt.ExpectDialog(IDD_PRINT, [&](void* dialog) {
            QPrinter* printer = static_cast<QPrintDialog*>(dialog)->printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(pdf));
            printer->setPageSize(c.size);
            printer->setPageMargins(QMarginsF(c.chosenMm, c.chosenMm, c.chosenMm, c.chosenMm), QPageLayout::Millimeter);
            return 1;
        });
        EXPECT_TRUE(frame.SendCommand(ID_FILE_PRINT));
        EXPECT_TRUE(app.prompt.Done());
        const double margin = std::max(quarterInch, c.chosenMm / 25.4 * 72.0) - 0.5;
        const QSizeF paper = c.size.size(QPageSize::Point);
        // pdftotext's boxes: xMin yMin xMax yMax of each word, in points from the top left.
        const std::string boxes = Shell("pdftotext -f 1 -l 1 -bbox '" + pdf + "' -");
        const auto box = [&](const std::string& word) {
            const std::regex re("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">"
                + word + "<");
            std::smatch m;
            EXPECT_TRUE(std::regex_search(boxes, m, re)) << c.paper << ": " << word;
            return m.size() == 5 ? QRectF(QPointF(std::stod(m[1]), std::stod(m[2])), QPointF(std::stod(m[3]), std::stod(m[4])))
                                 : QRectF();
        };
        const QRectF topLeft = box("TopLeftCorner"), bottomRight = box("BottomRightCorner");
        EXPECT_GE(topLeft.left(), margin) << c.paper;
        EXPECT_GE(topLeft.top(), margin) << c.paper;
        EXPECT_LE(bottomRight.right(), paper.width() - margin) << c.paper;
        EXPECT_LE(bottomRight.bottom(), paper.height() - margin) << c.paper;
        // And no farther in than the margins: the drawing has the rest of the sheet.
        EXPECT_LE(topLeft.left(), margin + 3) << c.paper;
        EXPECT_GE(bottomRight.right(), paper.width() - margin - 3) << c.paper;
    }
    AppPrinter().setPageMargins(QMarginsF(), QPageLayout::Millimeter);
}

TEST(MainWindow, PrintsTheScreenThatIsUpToPdf)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    CZelView* view = frame.View();
    int printed = 0;
    view->SetPagePrinter(5, [&printed](CDC* dc, CPrintInfo* info) {
        ++printed;
        dc->TextOut(
            info->rectDraw.left + 100, info->rectDraw.top + 100, "Results page " + std::to_string(info->nCurPage));
    });
    // The questionnaire results print five pages.
    theApp.SetToolbar(IDR_QUESTION_TOOLBAR);
    theApp.SetViewMode(5);
    const std::string results = app.dir.File("results.pdf");
    ExpectPrintToPdf(app.prompt, results);
    EXPECT_TRUE(frame.SendCommand(ID_FILE_PRINT));
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(printed, 5);
    EXPECT_EQ(PdfPages(results), 5);
    EXPECT_NE(Shell("pdftotext '" + results + "' -").find("Results page 5"), std::string::npos);
    EXPECT_EQ(view->bPrintEnded, 1);

    // The summary's report prints one page per trial of the protocol that the session
    // in hand holds.
    CCheckedArray<float> beats;
    for (int i = 0; i < 120; ++i)
        beats.Add(60.0f + static_cast<float>(i % 7));
    theApp.curProtocol.Trials.resize(3);
    theApp.SessionData->StoreLiveTrial(0, beats);
    theApp.SessionData->StoreLiveTrial(2, beats);
    ASSERT_EQ(theApp.SessionData->GetSize(), 2);
    std::vector<unsigned> reportPages;
    view->SetPagePrinter(3, [&reportPages](CDC* dc, CPrintInfo* info) {
        reportPages.push_back(info->nCurPage);
        EXPECT_TRUE(dc->IsPrinting());
        EXPECT_GT(info->rectDraw.Width(), 1000);
        dc->TextOut(100, 100, "Report of trial " + std::to_string(info->nCurPage));
    });
    theApp.SetToolbar(IDR_SUMMARY_TOOLBAR);
    theApp.SetViewMode(3);
    const std::string report = app.dir.File("report.pdf");
    ExpectPrintToPdf(app.prompt, report);
    EXPECT_TRUE(frame.SendCommand(ID_MODE_PRINT));
    EXPECT_EQ(PdfPages(report), 2);
    EXPECT_EQ(reportPages, (std::vector<unsigned> { 1, 2 }));
    EXPECT_NE(Shell("pdftotext '" + report + "' -").find("Report of trial 2"), std::string::npos);
    theApp.SessionData->Clear();
    theApp.curProtocol.Trials.clear();

    // A session summary without a trial prints one page saying so.
    theApp.SetToolbar(IDR_SUMMARY_TOOLBAR);
    theApp.SetViewMode(3);
    const std::string empty = app.dir.File("empty.pdf");
    ExpectPrintToPdf(app.prompt, empty);
    EXPECT_TRUE(frame.SendCommand(ID_MODE_PRINT));
    EXPECT_EQ(PdfPages(empty), 1);
    EXPECT_NE(Shell("pdftotext '" + empty + "' -").find("no trial to print"), std::string::npos);

    // The preview draws the same pages.
    theApp.SetToolbar(IDR_QUESTION_TOOLBAR);
    theApp.SetViewMode(5);
    int previewPages = 0;
    view->bPrintEnded = 0;
    app.prompt.ExpectDialog(IDD_PRINT_PREVIEW, [&previewPages](void* dialog) {
        auto* preview = static_cast<QPrintPreviewDialog*>(dialog)->findChild<QPrintPreviewWidget*>();
        preview->updatePreview();
        previewPages = preview->pageCount();
        return 0;
    });
    EXPECT_TRUE(frame.SendCommand(ID_MODE_PRINT_PREVIEW));
    EXPECT_EQ(previewPages, 5);
    EXPECT_EQ(view->bPrintEnded, 1);

    // Cancelling the print dialog prints nothing.
    app.prompt.ExpectDialog(IDD_PRINT, [](void*) { return 0; });
    const int before = printed;
    theApp.SetToolbar(IDR_QUESTION_TOOLBAR);
    theApp.SetViewMode(5);
    EXPECT_TRUE(frame.SendCommand(ID_MODE_PRINT));
    EXPECT_EQ(printed, before);
}

TEST(MainWindow, ExitWritesTheFramesTraceLines)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    theApp.OnAppExit();
    QApplication::processEvents();
    const std::string log = ReadText("DebugText.log");
    const char* lines[]
        = { "CZELApp::OnAppExit()\n", "CMainFrame::DestroyWindow()\n", "111 CMainFrame::DestroyWindow()\n",
              "222 CMainFrame::DestroyWindow()\n", "333 CMainFrame::DestroyWindow()\n", "OnAppExit() End\n" };
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found + 1;
    }
    EXPECT_EQ(app.Frame().nClockTimer, 0);
}

TEST(ZelView, EachModeBringsItsWindowToTheFront)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    CZelView* view = app.Frame().View();
    EXPECT_EQ(theApp.pView, view);
    EXPECT_EQ(theApp.GetViewMode(), 1);
    const char* windows[] = { "", "CClientTreeWnd", "COnlineWnd", "CReviewWnd", "CProgressWnd", "CTestResultWnd",
        "CTestResultWnd", "CECGCheck" };
    for (int mode = 1; mode <= 7; ++mode) {
        theApp.SetViewMode(mode);
        EXPECT_EQ(view->GetMode(), mode);
        ASSERT_NE(view->ScreenWindow(mode), nullptr);
        EXPECT_EQ(view->ScreenWindow(mode)->objectName(), windows[mode]);
        QWidget* front = view->currentWidget();
        EXPECT_TRUE(front == view->ScreenWindow(mode) || front->isAncestorOf(view->ScreenWindow(mode))) << mode;
        EXPECT_EQ(view->IsVerticalScrollBarShown(), mode == 5 || mode == 6) << mode;
    }
    // From the results back to the list: the scroll bar goes again.
    theApp.SetViewMode(5);
    EXPECT_TRUE(view->IsVerticalScrollBarShown());
    theApp.ReturnToMain();
    EXPECT_EQ(view->GetMode(), 1);
    EXPECT_FALSE(view->IsVerticalScrollBarShown());
    EXPECT_EQ(theApp.nToolbarId, IDR_PROTOCOL_TOOLBAR);

    // The mode's toolbar: 2 -> 143, 3 -> 142, 4 -> 150; the list keeps its own.
    const std::pair<int, WORD> modeToolbars[] = { { 2, 143 }, { 3, 142 }, { 4, 150 }, { 1, 150 } };
    for (const auto& [mode, toolbar] : modeToolbars) {
        theApp.SetViewMode(mode);
        theApp.SetModeToolbar();
        EXPECT_EQ(theApp.nToolbarId, toolbar) << mode;
    }
}

TEST(ZelView, TheSummaryShowsAndPrintsTheReportOfEachHeldTrial)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    CZelView* view = frame.View();
    theApp.curProtocol = {};
    for (const char* name : { "Rest", "Paced", "Recovery" }) {
        CTrialDefinition t;
        t.DurationSec = 120.0f;
        SetTrialName(t, name);
        theApp.curProtocol.Trials.push_back(t);
    }
    CCheckedArray<float> beats;
    for (int i = 0; i < 150; ++i)
        beats.Add(70.0f + static_cast<float>(i % 9));
    theApp.nElapsedSec = 120;
    theApp.SessionData->StoreLiveTrial(0, beats);
    theApp.SessionData->StoreLiveTrial(2, beats);

    theApp.SetToolbar(IDR_SUMMARY_TOOLBAR);
    theApp.SetViewMode(3);
    // The review window is up with the report as its page 0.
    CReportScrView* report = view->ReportScrView();
    ASSERT_EQ(view->currentWidget(), view->ReviewWnd());
    ASSERT_EQ(report->parentWidget(), view->ReviewWnd());
    EXPECT_EQ(theApp.GetScreenPage(), 0);
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->property("helpContextId").toUInt(), HID_REVIEW_REPORT);
    report->grab();
    EXPECT_EQ(report->ReportView()->nPagesDrawn, 2);
    EXPECT_EQ(theApp.bReportValid, 1);

    // Sheet 2 is the second trial the session holds: trial 3.
    const std::string pdf = app.dir.File("summary.pdf");
    ExpectPrintToPdf(app.prompt, pdf);
    EXPECT_TRUE(frame.SendCommand(ID_MODE_PRINT));
    EXPECT_EQ(PdfPages(pdf), 2);
    const std::string text = Shell("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("Rest"), std::string::npos);
    EXPECT_NE(text.find("Recovery"), std::string::npos);
    EXPECT_EQ(text.find("Paced"), std::string::npos);
    EXPECT_NE(text.find("Autonomic Balance Report"), std::string::npos);

    // Back to the list: the lines are to be built again.
    theApp.ReturnToMain();
    EXPECT_EQ(theApp.bReportValid, 0);
    theApp.SessionData->Clear();
    theApp.curProtocol = {};
}

TEST(ZelView, StatisticsAreMadeOnceAndClosedBackToTheList)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    CZelView* view = app.Frame().View();
    view->ShowStatistics(4);
    ASSERT_NE(view->pStatistic, nullptr);
    QWidget* first = view->pStatistic;
    EXPECT_EQ(view->GetMode(), 8);
    EXPECT_EQ(view->currentWidget(), first);
    view->ShowStatistics(5);
    EXPECT_EQ(view->pStatistic, first);
    view->CloseStatistics();
    EXPECT_EQ(view->pStatistic, nullptr);
    EXPECT_EQ(view->GetMode(), 1);
}

TEST(ZelView, ZoomAndPagesFollowTheScreen)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    // Zoom works on the on-line screen and on the summary's graph pages.
    EXPECT_FALSE(frame.SendCommand(ID_COMMAND_ZOOM));
    theApp.SetToolbar(IDR_ONLINE_TOOLBAR);
    theApp.SetViewMode(2);
    EXPECT_TRUE(frame.SendCommand(ID_COMMAND_ZOOM));
    EXPECT_EQ(theApp.bZoomed, 1);
    frame.UpdateToolbar();
    EXPECT_TRUE(frame.Action(ID_COMMAND_ZOOM)->isChecked());
    EXPECT_TRUE(frame.SendCommand(ID_COMMAND_ZOOM));
    EXPECT_EQ(theApp.bZoomed, 0);
    // A toolbar change ends the zoom.
    theApp.ToggleZoom();
    theApp.SetToolbar(IDR_ONLINE_TOOLBAR);
    EXPECT_EQ(theApp.bZoomed, 0);

    // The progress summary steps through its three pages; entering it starts at page 0.
    theApp.SetToolbar(IDR_PROGRESS_TOOLBAR);
    theApp.SetViewMode(4);
    theApp.nSelectMode = 1;
    for (const int want : { 1, 2, 0 }) {
        frame.SendCommand(ID_NEXT_SELECTION);
        EXPECT_EQ(theApp.GetScreenPage(), want);
    }
    frame.SendCommand(ID_NEXT_SELECTION);
    theApp.SetViewMode(1);
    EXPECT_EQ(theApp.GetScreenPage(), 0);
    theApp.SetViewMode(4);
    EXPECT_EQ(theApp.GetScreenPage(), 0);
}
