#include "app/Screens.h"

#include "app/AppState.h"
#include "app/OnlineWnd.h"
#include "app/ScreenModes.h"
#include "context/ZelApp.h"
#include "display/ECGCheck.h"

namespace Screens {

namespace {
int g_reviewPage = 0;
int g_progressPage = 0;
} // namespace

void SetupOnline()
{
    if (theApp.pOnlineWnd)
        theApp.pOnlineWnd->Setup();
}
void ResetReview() { }
void InitProgressPage() { }
void RequestResultsLayout() { }

void SelectPage(int mode, int page)
{
    if (mode == ScreenModes::kSummaryMode && page >= 0 && page < ScreenModes::kReviewPages)
        g_reviewPage = page;
    else if (mode == ScreenModes::kProgressMode && page >= 0 && page < ScreenModes::kProgressPages)
        g_progressPage = page;
}

int CurrentPage(int mode)
{
    if (mode == ScreenModes::kSummaryMode)
        return g_reviewPage;
    if (mode == ScreenModes::kProgressMode)
        return g_progressPage;
    return 0;
}

void Repaint(int) { }

void SelectNextOnlineGraph()
{
    if (theApp.pOnlineWnd)
        theApp.pOnlineWnd->Page().SelectNextGraph();
}
void SelectNextReviewGraph(int) { }
void StepProgressTrial() { }
void StepProgressParam() { }

void ToggleZoom(int mode)
{
    if (mode == ScreenModes::kOnlineMode && theApp.pOnlineWnd)
        theApp.pOnlineWnd->ToggleZoom();
}
void AdjustScales(int mode)
{
    if (mode == ScreenModes::kOnlineMode && theApp.pOnlineWnd)
        theApp.pOnlineWnd->AdjustScales();
}

void RefreshLegend() { }
void CloseLegend() { }

void SetStatisticsProtocol(int) { }
void BuildStatisticsTable() { }
int StatisticsPageCount()
{
    return 0;
}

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
