// The application object's operations on the screens: mode, toolbar, stepping, zoom,
// help, the window title and the status text.
#include "app/AppState.h"
#include "app/ClientTreeWnd.h"
#include "app/MainFrame.h"
#include "app/PrePostToolBar.h"
#include "app/ScreenModes.h"
#include "app/Screens.h"
#include "app/StatusBar.h"
#include "app/ZelDoc.h"
#include "app/ZelView.h"
#include "app/dialogs/UiState.h"
#include "context/DeviceTypes.h"
#include "context/ZelApp.h"
#include "platform/gui/Help.h"
#include "res/ResourceIds.h"

using namespace ScreenModes;

void CZelApp::SetViewMode(int mode)
{
    // The edit screen's title may name the client of the trial it shows; every other
    // screen names the current client and protocol.
    const bool leavingEdit = GetViewMode() == kHeartRateEditMode && mode != kHeartRateEditMode;
    // Whether the edit screen is being left has been settled above, because the old mode can no
    // longer be asked for after this call. The title is renewed after the switch.
    if (pView)
        pView->SetMode(mode);
    if (leavingEdit)
        UpdateTitle(bClientSelected, bProtocolSelected, bSessionSelected);
}

void CZelApp::SetToolbar(WORD id)
{
    // A new toolbar ends the zoomed state and closes an open legend, so neither carries over from
    // the screen before. Callers that only want other buttons get these effects too.
    bZoomed = 0;
    nToolbarId = id;
    if (m_pMainWnd)
        m_pMainWnd->LoadMainToolbar(id);
    if (pLegend)
        Screens::CloseLegend();
}

void CZelApp::SetModeToolbar()
{
    // An id of 0 means that the mode has no toolbar of its own; the present one then stays, along
    // with the zoom and legend.
    const WORD id = ModeToolbar(GetViewMode());
    if (id != 0)
        SetToolbar(id);
}

void CZelApp::ReturnToMain()
{
    bReportValid = 0;
    SetViewMode(kListMode);
    if (pClientTree)
        pClientTree->Refresh();
}

int CZelApp::GetScreenPage() const
{
    const int mode = GetViewMode();
    // Only the summary and progress screens have pages. Every other mode reports page 0.
    return mode == kSummaryMode || mode == kProgressMode ? Screens::CurrentPage(mode) : 0;
}

void CZelApp::StepScreen()
{
    const int mode = GetViewMode();
    const int page = GetScreenPage();
    // StepOf reduces select mode, screen mode and page to a single action, so the rules for what a
    // step does are kept there and the cases here only carry it out.
    switch (StepOf(nSelectMode, mode, page)) {
    case Step::OnlineGraph:
        Screens::SelectNextOnlineGraph();
        break;
    case Step::ReviewGraph:
        Screens::SelectNextReviewGraph(ReviewGraphScreen(page));
        break;
    case Step::ReviewPage:
        Screens::SelectPage(mode, NextPage(page, kReviewPages));
        Screens::Repaint(mode);
        break;
    case Step::ProgressPage:
        Screens::SelectPage(mode, NextPage(page, kProgressPages));
        break;
    case Step::ProgressTrial:
        Screens::StepProgressTrial();
        break;
    case Step::ProgressParam:
        Screens::StepProgressParam();
        break;
    case Step::None:
        break;
    }
}

int CZelApp::ToggleZoom()
{
    // Without a view the flag is returned unchanged.
    if (!pView)
        return bZoomed;
    const int mode = GetViewMode();
    // Only these three screens are told to zoom. In any other mode just the flag flips, which the
    // menus read through CurrentUiState.
    if (mode == kOnlineMode || mode == kSummaryMode || mode == kProgressMode)
        Screens::ToggleZoom(mode);
    bZoomed = !bZoomed;
    return bZoomed;
}

void CZelApp::AdjustScales()
{
    const int mode = GetViewMode();
    if (pView && (mode == kOnlineMode || mode == kSummaryMode || mode == kProgressMode))
        Screens::AdjustScales(mode);
}

void CZelApp::WinHelp(DWORD data, UINT command)
{
    // `data` is used for HELP_CONTEXT alone; each other command opens the index.
    if (command == HELP_CONTEXT)
        Help::ShowContext(data);
    else
        Help::ShowIndex();
}

void CZelApp::UpdateTitle(int client, int protocol, int session)
{
    // For client A and protocol B, flags 1, 1 give "A - [B] ", flags 1, 0 give "A", and flags 0, 1
    // give " - [B] ".
    std::string title = client ? ClientDisplayName(curClient) : std::string();
    if (protocol)
        title += " - [" + curProtocol.Name + "] ";
    // With nothing to name, only the client flag is cleared. The window keeps its title, and the
    // protocol and session flags keep their values.
    if (title.empty()) {
        bClientSelected = 0;
        return;
    }
    // The selection flags and the title are taken over only while the current protocol has a name,
    // even if `protocol` is 0. Otherwise the protocol flag is cleared and the rest stays.
    if (!curProtocol.Name.empty()) {
        bClientSelected = client;
        bSessionSelected = session;
        bProtocolSelected = protocol;
        if (pDoc)
            pDoc->SetTitle(title);
    } else {
        bProtocolSelected = 0;
    }
}

void CZelApp::RefreshClientView()
{
    // The tree gets the focus only on the list screen, so a dialog closed over another screen does
    // not take the focus away from it.
    if (GetViewMode() == kListMode && pClientTree)
        pClientTree->SetListFocus();
}

void CZelApp::SetStatusText(const std::string& text)
{
    if (m_pMainWnd) {
        m_pMainWnd->SetMessageText(QString::fromStdString(text));
        // Painted at once instead of at the next turn of the event loop, so the text is visible
        // even when a long job follows.
        m_pMainWnd->StatusBar().repaint();
    }
}

UiState CurrentUiState()
{
    // A snapshot by value: it does not follow later changes, so it has to be taken again after
    // each one. Objects that do not exist yet give 0 or false.
    UiState s;
    s.toolbarId = theApp.nToolbarId;
    s.viewMode = theApp.GetViewMode();
    s.page = theApp.GetScreenPage();
    s.listKind = theApp.pClientTree ? theApp.pClientTree->nListKind : 0;
    s.clientSelected = theApp.bClientSelected != 0;
    s.protocolSelected = theApp.bProtocolSelected != 0;
    s.sessionSelected = theApp.bSessionSelected != 0;
    s.clientRecId = theApp.curClient.ClientRecID;
    s.protocolRecId = theApp.curProtocol.ProtocolRecID;
    s.sessionRunning = theApp.bSessionRunning != 0;
    s.trialEnded = theApp.bTrialEnded != 0;
    s.summaryFromRun = theApp.bSummaryFromRun != 0;
    s.sessionFinished = theApp.bSessionFinished != 0;
    s.recording = theApp.IsRecording() != 0;
    s.trialSlots = AppState::SessionTrialSlots();
    s.trialHeld = AppState::SessionHoldsTrial();
    s.accessLevel = theApp.nAccessLevel;
    s.trialDialog = theApp.bTrialDialog != 0;
    s.colorPrint = theApp.bColorPrint != 0;
    s.permitFilter = theApp.bPermitFilter != 0;
    s.filterClients = theApp.bFilterClients != 0;
    s.filterProtocols = theApp.bFilterProtocols != 0;
    s.askPassword = theApp.bAskPassword != 0;
    s.zoomed = theApp.bZoomed != 0;
    s.selectMode = theApp.nSelectMode;
    s.legendOpen = theApp.pLegend != nullptr;
    s.selGraph = theApp.nSelGraph;
    s.selGraphScale = theApp.nSelGraphScale;
    s.selGraphScalable = theApp.bSelGraphScalable != 0;
    // Depends on FindPacerDll having run, since it fills in the name or leaves it empty.
    s.pacerAvailable = !theApp.strPacerDll.empty();
    s.hrModified = Screens::HeartRateModified();
    s.hrCanExpand = Screens::HeartRateCanExpand();
    s.hrCanShrink = Screens::HeartRateCanShrink();
    s.deviceType = DeviceTypes::ChosenCode();
    s.calibrationPending = AppState::CalibrationPending();
    if (theApp.m_pMainWnd) {
        // isHidden tells whether the bar itself was switched off. isVisible would also be false
        // while the main window is not on screen yet.
        s.toolbarVisible = !theApp.m_pMainWnd->ToolBar().isHidden();
        s.statusBarVisible = !theApp.m_pMainWnd->StatusBar().isHidden();
    }
    return s;
}
