/*
 * Answers whether a command is enabled or marked, from the UiState passed in and nothing else; no
 * rule keeps or changes state, so they can be asked in any order. Most rules compare the toolbar
 * that is up, which tells the screen, with the page and the flags of the run. Stricter rules call
 * the broader ones, so a change to Scalable, for instance, also reaches the amplitude and time
 * scale commands.
 */
#include "app/dialogs/CommandRules.h"

#include "context/DeviceTypes.h"
#include "res/ResourceIds.h"

#include <initializer_list>

namespace Rules {

namespace {
bool ToolbarIs(const UiState& s, std::initializer_list<WORD> ids)
{
    for (WORD id : ids)
        if (s.toolbarId == id)
            return true;
    return false;
}
// Page 0 of the summary is not a graph page, nor is any page above 4.
bool SummaryGraphPage(const UiState& s)
{
    return s.toolbarId == IDR_SUMMARY_TOOLBAR && s.page >= 1 && s.page <= 4;
}
} // namespace

bool Always(const UiState&)
{
    return true;
}
bool Never(const UiState&)
{
    return false;
}

bool Run(const UiState& s)
{
    return s.protocolSelected && s.clientSelected && s.toolbarId != IDR_ONLINE_TOOLBAR;
}

bool Graph(const UiState& s)
{
    return (s.toolbarId == IDR_PROGRESS_TOOLBAR && s.page == 1) || SummaryGraphPage(s);
}

// Only the summary pages ask whether the selected graph can be scaled; progress page 1 and the
// on-line screen pass without that flag.
bool Scalable(const UiState& s)
{
    return (s.toolbarId == IDR_PROGRESS_TOOLBAR && s.page == 1) || s.toolbarId == IDR_ONLINE_TOOLBAR
        || (SummaryGraphPage(s) && s.selGraphScalable);
}

bool Idle(const UiState& s)
{
    return s.toolbarId != IDR_ONLINE_TOOLBAR;
}

// The page matters only outside the summary: summary page 3 can be printed, progress page 1
// cannot.
bool Print(const UiState& s)
{
    return ToolbarIs(s, { IDR_PROGRESS_TOOLBAR, IDR_QUESTION_TOOLBAR, IDR_SUMMARY_TOOLBAR })
        && (s.page == 0 || s.toolbarId == IDR_SUMMARY_TOOLBAR);
}

bool PrintDirect(const UiState& s)
{
    return ToolbarIs(s, { IDR_PROGRESS_TOOLBAR, IDR_SUMMARY_TOOLBAR }) && s.page == 0;
}

bool PrintPreview(const UiState& s)
{
    return ToolbarIs(s, { IDR_PROGRESS_TOOLBAR, IDR_QUESTION_TOOLBAR, IDR_SUMMARY_TOOLBAR }) && s.page == 0;
}

bool Zoom(const UiState& s)
{
    return s.toolbarId == IDR_ONLINE_TOOLBAR || SummaryGraphPage(s);
}
bool Zoomed(const UiState& s)
{
    return s.zoomed;
}

bool ClientListShown(const UiState& s)
{
    return s.toolbarId == IDR_CLIENT_TOOLBAR;
}
bool ProtocolListShown(const UiState& s)
{
    return s.toolbarId == IDR_PROTOCOL_TOOLBAR;
}

bool ColorPrint(const UiState& s)
{
    return s.colorPrint;
}
bool PermitFilter(const UiState& s)
{
    return s.permitFilter;
}
bool FilterClients(const UiState& s)
{
    return s.filterClients;
}
bool FilterProtocols(const UiState& s)
{
    return s.filterProtocols;
}
bool ToolbarVisible(const UiState& s)
{
    return s.toolbarVisible;
}
bool StatusBarVisible(const UiState& s)
{
    return s.statusBarVisible;
}

// Differs from Idle, which looks at the screen: with a run in hand this stays false even when
// another screen is up.
bool NoSession(const UiState& s)
{
    return !s.sessionRunning;
}
bool RunNoSession(const UiState& s)
{
    return Run(s) && NoSession(s);
}

// Shares summaryFromRun with EndSession and differs in sessionFinished, so on a run's summary
// exactly one of the two is on.
bool BackToRun(const UiState& s)
{
    return s.summaryFromRun && !s.sessionFinished;
}
bool TrialSummary(const UiState& s)
{
    return s.trialEnded && !s.summaryFromRun && s.viewMode == ScreenModes::kOnlineMode && s.trialHeld;
}
// A finished session is enough by itself, whatever the screen; the other conditions apply only
// while it is not finished.
bool EndOfRun(const UiState& s)
{
    // Once the trial has ended nothing is recorded, whatever the flag says.
    return (s.toolbarId == IDR_ONLINE_TOOLBAR && !s.summaryFromRun && (!s.recording || s.trialEnded))
        || s.sessionFinished;
}
// A pending calibration counts only for device types that calibrate. With recording still set, an
// ended trial allows a new start on the on-line screen but not elsewhere.
bool StartTrial(const UiState& s)
{
    if (DeviceTypes::Of(s.deviceType).calibrates && s.calibrationPending)
        return false;
    return !s.summaryFromRun && (!s.recording || (s.trialEnded && s.toolbarId == IDR_ONLINE_TOOLBAR));
}
bool StopTrial(const UiState& s)
{
    return !s.trialEnded && !s.summaryFromRun && s.recording;
}
// Unlike StopTrial, this does not ask whether the trial has ended, but it does need the on-line
// screen.
bool RestartTrial(const UiState& s)
{
    return s.toolbarId == IDR_ONLINE_TOOLBAR && !s.summaryFromRun && s.recording;
}
bool EndSession(const UiState& s)
{
    return s.summaryFromRun && s.sessionFinished;
}

bool SummaryScreen(const UiState& s)
{
    return s.toolbarId == IDR_SUMMARY_TOOLBAR;
}
bool HeartRateScreen(const UiState& s)
{
    return s.toolbarId == IDR_HREDIT_TOOLBAR;
}
bool ExpandTime(const UiState& s)
{
    return s.hrCanExpand && HeartRateScreen(s);
}
bool ShrinkTime(const UiState& s)
{
    return s.hrCanShrink && HeartRateScreen(s);
}
bool HeartRateModified(const UiState& s)
{
    return s.hrModified;
}
bool LegendOpen(const UiState& s)
{
    return s.legendOpen;
}
bool TrialDialogOn(const UiState& s)
{
    return s.trialDialog;
}
bool Options(const UiState& s)
{
    return s.viewMode != ScreenModes::kSummaryMode;
}

// Exactly level 2; a higher number does not pass.
bool Developer(const UiState& s)
{
    return s.accessLevel == 2;
}
bool AmplitudeScale(const UiState& s)
{
    return Scalable(s) && Developer(s);
}
// Graph 3, if scalable, gets the amplitude scale at level 2 but not the time scale.
bool TimeScale(const UiState& s)
{
    const int g = s.selGraph;
    return AmplitudeScale(s) && (g == 0 || g == 1 || g == 2 || g == 21 || g == 22 || g == 23);
}
bool AskPassword(const UiState& s)
{
    return s.askPassword;
}
bool PacerAvailable(const UiState& s)
{
    return s.pacerAvailable;
}

bool ClientList(const UiState& s)
{
    return s.toolbarId == IDR_CLIENT_TOOLBAR;
}
bool ClientChosen(const UiState& s)
{
    return s.clientSelected && ClientList(s);
}
// A selected entry with key 0 can be chosen but not deleted.
bool ClientDeletable(const UiState& s)
{
    return ClientChosen(s) && s.clientRecId != 0;
}
// Looks at the kind of list alone, not at the toolbar or the selection.
bool FindClient(const UiState& s)
{
    return s.listKind == 0;
}
bool ProtocolList(const UiState& s)
{
    return s.toolbarId == IDR_PROTOCOL_TOOLBAR;
}
bool ProtocolChosen(const UiState& s)
{
    return s.protocolSelected && ProtocolList(s);
}
bool ProtocolDeletable(const UiState& s)
{
    return ProtocolChosen(s) && s.protocolRecId != 0;
}
bool Questionnaire(const UiState& s)
{
    return s.clientSelected && s.toolbarId == IDR_CLIENT_TOOLBAR;
}

} // namespace Rules
