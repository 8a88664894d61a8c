#pragma once
// What the view and the application ask of the screen windows and the graph pages. Each
// call names the operation it stands for; until that window is built, the call keeps
// its effect on the application object and on the page index the window would keep.
#include "platform/WinTypes.h"

namespace Screens {

// COnlineWnd::Setup: the on-line page is laid out again when mode 2 is entered.
void SetupOnline();
// CReviewWnd::Reset: the review pages are initialised again when mode 3 is entered.
void ResetReview();
// CProgressPage::Init with the view as owner, when mode 4 is entered.
void InitProgressPage();

// CMultiPageWnd::SelectPage of the review window (mode 3) or the progress window
// (mode 4), and the page index that window keeps.
void SelectPage(int mode, int page);
int CurrentPage(int mode);
// Repaints the window of the mode.
void Repaint(int mode);

// CGraphLayout::SelectNextGraph of the on-line page, and of a review graph screen
// (0 the first screen, pages 1 and 2; 1 the second, page 3; 2 the third, page 4).
void SelectNextOnlineGraph();
void SelectNextReviewGraph(int screen);
// The next entry of the progress window's trial (parameter) combo box, after the last
// the first, then CProgressWnd::OnSelectTrial (OnSelectParam).
void StepProgressTrial();
void StepProgressParam();

// COnlineWnd / CReviewWnd / CProgressWnd::ToggleZoom and ::AdjustScales of the mode's
// window (modes 2, 3 and 4).
void ToggleZoom(int mode);
void AdjustScales(int mode);

// CLegendDlg::Refresh and CLegendDlg::OnClose while the legend is open.
void RefreshLegend();
void CloseLegend();

// CViewStatistic::SetProtocolId, CViewStatistic::BuildTable (under the progress window)
// and CViewStatistic::GetGroupCount of the view's statistics view.
void SetStatisticsProtocol(long protocolRecId);
void BuildStatisticsTable();
int StatisticsPageCount();

// The heart-rate edit window's state that the commands read.
bool HeartRateModified();
bool HeartRateCanExpand();
bool HeartRateCanShrink();

} // namespace Screens
