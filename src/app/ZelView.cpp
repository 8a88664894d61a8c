/*
 * Stacks the program's screens in one widget, shows the one that belongs to the current mode, and
 * prints it. SetMode is the switch: it records the mode, prepares the screen through the Screens
 * functions and raises its window. Printing follows the same mode number: OnPreparePrinting works
 * out the page range, RunPrint or the preview opens the job, and PrintPages calls the page printer
 * that the constructor registered for the mode. The statistics view is the exception among the
 * screens, as it exists only between ShowStatistics and CloseStatistics.
 */
#include "app/ZelView.h"

#include "app/AppState.h"
#include "app/ClientTreeWnd.h"
#include "app/OnlineWnd.h"
#include "app/ProgressWnd.h"
#include "app/ReviewWnd.h"
#include "app/ScreenModes.h"
#include "app/Screens.h"
#include "context/ZelApp.h"
#include "display/ECGCheckWnd.h"
#include "platform/Prompt.h"
#include "platform/gui/Dc.h"
#include "questionnaire/TestResultView.h"
#include "reports/ViewStatistic.h"
#include "res/ResourceIds.h"

#include <QCursor>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>

using namespace ScreenModes;

namespace {

// A plain function, so that theApp can hold a pointer to it and ask for the mode without knowing
// the view; without a view the answer is 0.
int ViewMode()
{
    return theApp.pView ? theApp.pView->GetMode() : 0;
}

// The name of a print job: the document type of the document template.
constexpr const char* kDocName = "ZEL Document";

} // namespace

QPrinter& AppPrinter()
{
    // Made on the first call and then shared by printing and preview, so what the user sets in the
    // print dialog carries over to later jobs.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

CZelView::CZelView(QWidget* parent)
    : QStackedWidget(parent)
{
    setObjectName("CZelView");
    // The screens in their order: list pane, on-line, review, progress, questionnaire
    // results, heart-rate edit (the statistics view is made on demand).
    pListPane = new CClientTreeWnd(this);
    pOnlineWnd = new COnlineWnd(this);
    pReviewWnd = new CReviewWnd(this);
    // Borrowed from the review window, so the destructor does not delete it separately.
    pReportScrView = pReviewWnd->ReportScrView();
    pProgressWnd = new CProgressWnd(this);
    pResultsScroll = new QScrollArea(this);
    pResultsScroll->setObjectName("ResultsScroll");
    pResultsScroll->setWidgetResizable(true);
    pResultsScroll->setFrameShape(QFrame::NoFrame);
    // The page is as wide as the screen: a narrower window scrolls to its right columns.
    pResultsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pTestResultWnd = new CTestResultWnd;
    pTestResultWnd->setScrollSizes = [this](int width, int height) { SetScrollSizes(width, height); };
    // Asking clears the flag, so each finished print or preview is reported to the results page
    // once.
    pTestResultWnd->takeRelayoutRequest = [this] {
        const bool requested = bPrintEnded != 0;
        bPrintEnded = 0;
        return requested;
    };
    pResultsScroll->setWidget(pTestResultWnd);
    pEcgCheck = new CECGCheckWnd(AppState::EcgCheck(), this);
    for (QWidget* w : { static_cast<QWidget*>(pListPane), pOnlineWnd, static_cast<QWidget*>(pReviewWnd),
             static_cast<QWidget*>(pProgressWnd), static_cast<QWidget*>(pResultsScroll), pEcgCheck })
        addWidget(w);
    ShowVerticalScrollBar(false);

    // The printed summary: the page the review window shows.
    SetPagePrinter(kSummaryMode, [review = pReviewWnd](CDC* dc, CPrintInfo* info) { review->Print(dc, info); });
    // The printed progress summary: the report.
    SetPagePrinter(kProgressMode, [progress = pProgressWnd](CDC* dc, CPrintInfo* info) { progress->Print(dc, info); });

    // The questionnaire results (five sheets) and the check-list form (one).
    for (int mode : { kResultsMode, kCheckListMode })
        SetPagePrinter(mode, [results = pTestResultWnd](CDC* dc, CPrintInfo* info) { results->Print(dc, info); });

    // The group statistics: one group a page.
    SetPagePrinter(kStatisticsMode, [this](CDC* dc, CPrintInfo* info) {
        // Looked up when a page is printed, as the statistics view comes and goes after this
        // function is registered.
        if (!pStatistic)
            return;
        // The print information is a local of the running job, so it is lent for this one draw and
        // taken back before the job ends.
        pStatistic->SetPrintInfo(info);
        pStatistic->OnDraw(dc);
        pStatistic->SetPrintInfo(nullptr);
    });

    theApp.pView = this;
    theApp.pfnGetViewMode = ViewMode;
    SetMode(kListMode);
}

CZelView::~CZelView()
{
    delete pStatistic;
    pStatistic = nullptr;
    // Unregistered before the screens go, so that code reached while they are destroyed finds no
    // half-dismantled view.
    if (theApp.pView == this) {
        theApp.pView = nullptr;
        theApp.pfnGetViewMode = nullptr;
    }
    delete pEcgCheck;
    // The scroll area owns the page set into it, so this deletes pTestResultWnd too.
    delete pResultsScroll;
    delete pProgressWnd;
    delete pReviewWnd;
    delete pOnlineWnd;
    delete pListPane;
}

QWidget* CZelView::ScreenWindow(int mode) const
{
    switch (mode) {
    case kListMode:
        return pListPane;
    case kOnlineMode:
        return pOnlineWnd;
    case kSummaryMode:
        return pReviewWnd;
    case kProgressMode:
        return pProgressWnd;
    // Gives the page itself; the widget in the stack is the scroll area around it.
    case kResultsMode:
    case kCheckListMode:
        return pTestResultWnd;
    case kHeartRateEditMode:
        return pEcgCheck;
    case kStatisticsMode:
        return pStatistic;
    default:
        return nullptr;
    }
}

void CZelView::SetMode(int mode)
{
    // The window of the current mode goes.
    if (nMode == kResultsMode || nMode == kCheckListMode)
        ShowVerticalScrollBar(false);
    // Kept because nMode is overwritten before the switch, and the list screen needs to know where
    // it was entered from: coming from mode 0 it does not take the focus.
    const int old = nMode;
    // The new mode is recorded.
    nMode = mode;
    // The window of the new mode comes.
    switch (mode) {
    case kListMode:
        setCurrentWidget(pListPane);
        if (old != 0)
            pListPane->SetListFocus();
        break;
    case kOnlineMode:
        Screens::SetupOnline();
        setCurrentWidget(pOnlineWnd);
        break;
    case kSummaryMode:
        Screens::ResetReview();
        setCurrentWidget(pReviewWnd);
        // Each entry starts on page 0; the page shown on an earlier visit is not restored.
        Screens::SelectPage(kSummaryMode, 0);
        Screens::Repaint(kSummaryMode);
        break;
    case kProgressMode:
        setCurrentWidget(pProgressWnd);
        Screens::InitProgressPage();
        Screens::SelectPage(kProgressMode, 0);
        break;
    case kResultsMode:
    case kCheckListMode:
        pTestResultWnd->bResize = TRUE;
        ShowVerticalScrollBar(true);
        setCurrentWidget(pResultsScroll);
        pTestResultWnd->update();
        break;
    case kHeartRateEditMode:
        setCurrentWidget(pEcgCheck);
        break;
    case kStatisticsMode:
        // Without a statistics view the mode is still recorded, but the window on top stays as it
        // was.
        if (pStatistic)
            setCurrentWidget(pStatistic);
        break;
    default:
        break;
    }
    // An open legend follows the new screen.
    if (theApp.pLegend)
        Screens::RefreshLegend();
}

void CZelView::ShowVerticalScrollBar(bool shown)
{
    pResultsScroll->setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool CZelView::IsVerticalScrollBarShown() const
{
    return pResultsScroll->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void CZelView::SetScrollSizes(int width, int height)
{
    // The scroll area stretches the page to its viewport, so only this minimum creates a scroll
    // range: a height of 2000 in a viewport of 700 leaves 1300 to scroll.
    pTestResultWnd->setMinimumSize(width, height);
    // No range leaves no position: the view is back at the top left.
    if (width <= 0 && height <= 0) {
        pResultsScroll->horizontalScrollBar()->setValue(0);
        pResultsScroll->verticalScrollBar()->setValue(0);
    }
}

QSize CZelView::GetScrollSizes() const
{
    return pTestResultWnd->minimumSize();
}

void CZelView::ShowStatistics(long protocolRecId)
{
    // While one statistics view is open, a call for another protocol has no effect;
    // CloseStatistics must come first.
    if (pStatistic)
        return;
    // Built whole before its window is shown.
    pStatistic = new CViewStatistic(this);
    Screens::SetStatisticsProtocol(protocolRecId);
    Screens::BuildStatisticsTable();
    addWidget(pStatistic);
    SetMode(kStatisticsMode);
}

void CZelView::CloseStatistics()
{
    if (!pStatistic)
        return;
    removeWidget(pStatistic);
    delete pStatistic;
    // Cleared before ReturnToMain, so that a mode change made there does not meet the deleted
    // view.
    pStatistic = nullptr;
    theApp.ReturnToMain();
}

bool CZelView::DoHelp(DWORD requestId)
{
    // Help is given only for a mouse position inside the view; false tells the caller that none
    // was shown.
    if (!rect().contains(mapFromGlobal(QCursor::pos())))
        return false;
    const int listKind = pListPane ? pListPane->nListKind : 0;
    theApp.WinHelp(HelpContext(nMode, listKind, theApp.GetScreenPage(), requestId), HELP_CONTEXT);
    return true;
}

void CZelView::SetPagePrinter(int mode, PagePrinter printer)
{
    if (mode >= 0 && static_cast<size_t>(mode) < printers.size())
        printers[static_cast<size_t>(mode)] = std::move(printer);
}

unsigned CZelView::OnPreparePrinting(CPrintInfo& info) const
{
    // A job begins with the first group, whichever one was current before.
    if (nMode == kStatisticsMode && pStatistic)
        pStatistic->nCurGroup = 0;
    const unsigned count
        = PrintPageCount(nMode, theApp.GetScreenPage(), AppState::SessionHeldTrials(), Screens::StatisticsPageCount());
    info.nMinPage = 1;
    // The range keeps at least one page, while the plain count is returned, so callers can still
    // tell that there is nothing to print.
    info.SetMaxPage(count > 0 ? count : 1);
    return count;
}

void CZelView::OnFilePrint()
{
    RunPrint(true);
}

void CZelView::OnFilePrintDirect()
{
    RunPrint(false);
}

void CZelView::RunPrint(bool withDialog)
{
    CPrintInfo info;
    info.bDirect = !withDialog;
    const unsigned count = OnPreparePrinting(info);
    // A summary without a trial (or a statistics view without a group) prints one page
    // that says so, not an empty job.
    bNothingToPrint = count == 0 && (nMode == kSummaryMode || nMode == kStatisticsMode);
    QPrinter& printer = AppPrinter();
    // The printer is shared, so a page range picked for the last job would otherwise limit this
    // one.
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);
    if (withDialog) {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(static_cast<int>(info.nMinPage), static_cast<int>(info.nMaxPage));
        if (Prompt::Dialog(IDD_PRINT, &dialog, [&dialog] { return dialog.exec() == QDialog::Accepted ? 1 : 0; }) != 1)
            return;
    }
    // The chosen pages are cut to those that exist: 3 to 9 of 5 pages prints 3 to 5. An end before
    // the start counts as the start, so 4 to 2 prints page 4 alone.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        info.nMinPage = std::max(info.nMinPage, static_cast<unsigned>(printer.fromPage()));
        info.nMaxPage = std::min(info.nMaxPage, static_cast<unsigned>(std::max(printer.toPage(), printer.fromPage())));
    }
    CPrinterDC dc(printer);
    if (dc.StartDoc(kDocName) < 0) {
        Prompt::Show("The printer could not be started.", "", Prompt::Ok, Prompt::Stop);
        return;
    }
    PrintPages(dc, info);
    dc.EndDoc();
    // Set only when the job ran; a cancelled dialog or a printer that did not start returns
    // earlier. The results page collects it through takeRelayoutRequest.
    bPrintEnded = 1;
}

void CZelView::OnFilePrintPreview()
{
    CPrintInfo info;
    info.bPreview = true;
    const unsigned count = OnPreparePrinting(info);
    bNothingToPrint = count == 0 && (nMode == kSummaryMode || nMode == kStatisticsMode);
    QPrintPreviewDialog preview(&AppPrinter(), this);
    // The preview can ask for its pages more than once, and PrintPages writes into the information
    // it is given, so each request works on a fresh copy.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, info](QPrinter* printer) {
        CPrintInfo pageInfo = info;
        CPrinterDC dc(*printer);
        if (dc.StartDoc(kDocName) < 0)
            return;
        PrintPages(dc, pageInfo);
        dc.EndDoc();
    });
    Prompt::Dialog(IDD_PRINT_PREVIEW, &preview, [&preview] { return preview.exec() == QDialog::Accepted ? 1 : 0; });
    bPrintEnded = 1;
}

void CZelView::PrintPages(CDC& dc, CPrintInfo& info)
{
    // Valid only while the pages are printed, since info belongs to the caller.
    pPrintInfo = &info;
    for (unsigned page = info.nMinPage; page <= info.nMaxPage; ++page) {
        // Stops the loop only; ending the document is left to the caller.
        if (dc.StartPage() < 0)
            break;
        info.nCurPage = page;
        info.rectDraw = RECT { 0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES) };
        // Saved and restored around each page, so that fonts, colours or modes set by a page
        // printer do not reach the next page.
        const int saved = dc.SaveDC();
        // The notice takes precedence over the mode's own printer. A mode with no registered
        // printer still gets its page, left blank.
        if (bNothingToPrint)
            PrintNoticePage(dc, info);
        else if (const PagePrinter& print = printers[static_cast<size_t>(nMode >= 0 && nMode < 9 ? nMode : 0)])
            print(&dc, &info);
        dc.RestoreDC(saved);
        dc.EndPage();
    }
    pPrintInfo = nullptr;
}

void CZelView::PrintNoticePage(CDC& dc, const CPrintInfo& info)
{
    // 14 points at the printer's resolution.
    CFont font;
    // A negative height asks for the character height without the internal leading. At 600 dots
    // per inch it is -14 * 600 / 72 = -116.
    font.CreateFont(-14 * dc.GetDeviceCaps(LOGPIXELSY) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    const CFont old = dc.SelectObject(font);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    RECT box = info.rectDraw;
    // The text starts a tenth of the way down: 660 on a page 6600 high.
    box.top += info.rectDraw.Height() / 10;
    const std::string text
        = nMode == kSummaryMode ? "The session holds no trial to print." : "There is nothing to print.";
    dc.DrawText(text, &box, DT_CENTER | DT_TOP | DT_SINGLELINE);
    // The old font goes back before the local one is destroyed.
    dc.SelectObject(old);
}
