/*
 * Forwards requests of the view and the application to the screen windows, the legend and the
 * heart-rate check, picking the window by mode number where one is given. The pointers are looked
 * up anew on each call and none is kept here, so a window may appear or go between calls. If the
 * target does not exist, a command does nothing and a query returns 0 or false.
 */
#include "app/Screens.h"

#include "app/AppState.h"
#include "app/OnlineWnd.h"
#include "app/ProgressWnd.h"
#include "app/ReviewWnd.h"
#include "app/ScreenModes.h"
#include "app/ZelView.h"
#include "context/ZelApp.h"
#include "display/ECGCheck.h"
#include "display/LegendDlg.h"
#include "reports/ViewStatistic.h"

namespace Screens {

namespace {

// Null covers both cases, no view and a view without this window, so callers need a single test.
CReviewWnd* Review()
{
    return theApp.pView ? theApp.pView->ReviewWnd() : nullptr;
}

CViewStatistic* Statistic()
{
    return theApp.pView ? theApp.pView->pStatistic : nullptr;
}
CProgressWnd* Progress()
{
    return theApp.pView ? theApp.pView->ProgressWnd() : nullptr;
}

} // namespace

void SetupOnline()
{
    if (theApp.pOnlineWnd)
        theApp.pOnlineWnd->Setup();
}
void ResetReview()
{
    if (CReviewWnd* review = Review())
        review->Reset();
}
void InitProgressPage()
{
    if (CProgressWnd* progress = Progress())
        progress->InitGraphPage();
}

// A page outside the mode's range is ignored and the current page stays: page 4 is valid for the
// review (0 to 5) but not for the progress window (0 to 2).
void SelectPage(int mode, int page)
{
    if (mode == ScreenModes::kSummaryMode && page >= 0 && page < ScreenModes::kReviewPages) {
        if (CReviewWnd* review = Review())
            review->SelectPage(page);
    } else if (mode == ScreenModes::kProgressMode && page >= 0 && page < ScreenModes::kProgressPages) {
        if (CProgressWnd* progress = Progress())
            progress->SelectPage(page);
    }
}

// The fallback 0 is also the index of the first page, so the result does not tell whether the
// window exists.
int CurrentPage(int mode)
{
    if (mode == ScreenModes::kSummaryMode) {
        const CReviewWnd* review = Review();
        return review ? review->nCurrentPage : 0;
    }
    if (mode == ScreenModes::kProgressMode) {
        const CProgressWnd* progress = Progress();
        return progress ? progress->nCurrentPage : 0;
    }
    return 0;
}

void Repaint(int mode)
{
    if (mode == ScreenModes::kSummaryMode) {
        if (CReviewWnd* review = Review())
            review->Repaint();
    } else if (mode == ScreenModes::kProgressMode) {
        if (CProgressWnd* progress = Progress())
            progress->Repaint();
    }
}

void SelectNextOnlineGraph()
{
    if (theApp.pOnlineWnd)
        theApp.pOnlineWnd->Page().SelectNextGraph();
}
// The screen number is passed on unchecked. ScreenModes::ReviewGraphScreen gives -1 for pages 0
// and 5, which has to be sorted out before the call, as StepOf does.
void SelectNextReviewGraph(int screen)
{
    if (CReviewWnd* review = Review())
        review->SelectNextGraph(screen);
}
void StepProgressTrial()
{
    if (CProgressWnd* progress = Progress())
        progress->StepTrial();
}
void StepProgressParam()
{
    if (CProgressWnd* progress = Progress())
        progress->StepParam();
}

// The pointers declared in the conditions are fetched even when the mode is another one, so each
// branch tests the mode as well. On-line mode without its window falls through all branches and
// does nothing.
void ToggleZoom(int mode)
{
    if (mode == ScreenModes::kOnlineMode && theApp.pOnlineWnd)
        theApp.pOnlineWnd->ToggleZoom();
    else if (CReviewWnd* review = Review(); review && mode == ScreenModes::kSummaryMode)
        review->ToggleZoom();
    else if (CProgressWnd* progress = Progress(); progress && mode == ScreenModes::kProgressMode)
        progress->ToggleZoom();
}
void AdjustScales(int mode)
{
    if (mode == ScreenModes::kOnlineMode && theApp.pOnlineWnd)
        theApp.pOnlineWnd->AdjustScales();
    else if (CReviewWnd* review = Review(); review && mode == ScreenModes::kSummaryMode)
        review->AdjustScales();
    else if (CProgressWnd* progress = Progress(); progress && mode == ScreenModes::kProgressMode)
        progress->AdjustScales();
}

void RefreshLegend()
{
    if (theApp.pLegend)
        theApp.pLegend->Refresh();
}
void CloseLegend()
{
    if (theApp.pLegend)
        theApp.pLegend->OnClose();
}

void SetStatisticsProtocol(long protocolRecId)
{
    if (CViewStatistic* view = Statistic())
        view->SetProtocolId(protocolRecId);
}
void BuildStatisticsTable()
{
    // The view is tested first so that no progress display starts without a table to build.
    CViewStatistic* view = Statistic();
    if (!view)
        return;
    // The callback holds the local pointer by reference, so it must run before this function
    // returns.
    theApp.InProgress("Statistic", 0, theApp.pView, [&] { view->BuildTable(theApp.ProgressWindow()); });
}
// Each group counts as one page, and ScreenModes::PrintPageCount takes a count of 0 as no pages.
int StatisticsPageCount()
{
    const CViewStatistic* view = Statistic();
    return view ? view->GetGroupCount() : 0;
}

// This query and the next two test the pointer first, so without a heart-rate check they report
// nothing modified and nothing to expand or shrink.
bool HeartRateModified()
{
    const CECGCheck* check = AppState::EcgCheck();
    return check && check->IsModified();
}
bool HeartRateCanExpand()
{
    const CECGCheck* check = AppState::EcgCheck();
    return check && check->CanExpand();
}
bool HeartRateCanShrink()
{
    const CECGCheck* check = AppState::EcgCheck();
    return check && check->CanShrink();
}

} // namespace Screens
