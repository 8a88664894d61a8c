#pragma once
// When commands are enabled and when their items are marked, as plain functions of the
// state (UiState). TB below is the screen indicator, PG the page of the screen.
#include "app/dialogs/UiState.h"

namespace Rules {

bool Always(const UiState&);
bool Never(const UiState&);

// Named conditions shared by many commands.
// A client and a protocol are selected and no session is on the on-line screen.
bool Run(const UiState& s);
// The screen shows graphs: progress page 1, or summary pages 1 to 4.
bool Graph(const UiState& s);
// The selected graph takes scale changes.
bool Scalable(const UiState& s);
// No session on the on-line screen (TB is not IDR_ONLINE_TOOLBAR).
bool Idle(const UiState& s);

// Print (ID_MODE_PRINT, ID_FILE_PRINT) and print preview (ID_MODE_PRINT_PREVIEW): TB is
// IDR_SUMMARY_TOOLBAR, IDR_PROGRESS_TOOLBAR or IDR_QUESTION_TOOLBAR, and TB is
// IDR_SUMMARY_TOOLBAR or PG is 0.
bool Print(const UiState& s);
// Print direct (ID_FILE_PRINT_DIRECT): TB is IDR_PROGRESS_TOOLBAR or IDR_SUMMARY_TOOLBAR, and PG is 0.
bool PrintDirect(const UiState& s);
// The framework's print preview (ID_FILE_PRINT_PREVIEW): TB is IDR_PROGRESS_TOOLBAR,
// IDR_QUESTION_TOOLBAR or IDR_SUMMARY_TOOLBAR, and PG is 0.
bool PrintPreview(const UiState& s);

// Zoom (ID_COMMAND_ZOOM): the on-line screen, or summary pages 1 to 4; marked while zoomed.
bool Zoom(const UiState& s);
bool Zoomed(const UiState& s);

// The list screen's kinds: marked by the toolbar that is up.
bool ClientListShown(const UiState& s);
bool ProtocolListShown(const UiState& s);

bool ColorPrint(const UiState& s);
bool PermitFilter(const UiState& s);
bool FilterClients(const UiState& s);
bool FilterProtocols(const UiState& s);
bool ToolbarVisible(const UiState& s);
bool StatusBarVisible(const UiState& s);

// ---- A run in hand (from its start until its end, whatever the screen): the commands
// that would replace the session in hand, or its raw records, stay off (on its on-line
// screen the rules of that screen keep the others off).
bool NoSession(const UiState& s);
// Run and no session: Run Session, the summaries, Edit HR Data, which replace the session
// in hand or its raw records.
bool RunNoSession(const UiState& s);

// ---- The run of a session
// Back to Run Session (ID_MODE_BACK_TO_RUN_SESSION): the summary of a run whose session
// is not finished.
bool BackToRun(const UiState& s);
// Trial Summary (ID_MODE_TRIAL_SUMMARY): a trial has ended on the on-line screen and one is held.
bool TrialSummary(const UiState& s);
// Back to Main Mode Menu (ID_MODE_BACK_TO_MAIN): on the on-line screen, not recording (or
// the trial ended: no trial runs), or finished.
bool EndOfRun(const UiState& s);
// Start Trial (ID_COMMAND_START_TRIAL): not on the run's summary; not recording, or the
// trial ended on the on-line screen; never while the pulse-wave sensor's calibration is
// pending.
bool StartTrial(const UiState& s);
// Stop Trial (ID_COMMAND_STOP_TRIAL) and Restart Trial (ID_COMMAND_RESTART_TRIAL) while recording.
bool StopTrial(const UiState& s);
bool RestartTrial(const UiState& s);
// End Session (ID_ONLINE_END_SESSION): the summary of a finished run.
bool EndSession(const UiState& s);

// ---- Screens
bool SummaryScreen(const UiState& s);   // TB IDR_SUMMARY_TOOLBAR
bool HeartRateScreen(const UiState& s); // TB IDR_HREDIT_TOOLBAR
bool ExpandTime(const UiState& s);
bool ShrinkTime(const UiState& s);
bool HeartRateModified(const UiState& s);
// The legend is open (its mark).
bool LegendOpen(const UiState& s);
bool TrialDialogOn(const UiState& s);
// Options (ID_VIEW_OPTIONS): not on the session summary.
bool Options(const UiState& s);

// ---- Access level
bool Developer(const UiState& s);
bool AmplitudeScale(const UiState& s);
// Time Scale (ID_VIEW_TIME_SCALE): also only for the graphs 0, 1, 2, 21, 22 and 23.
bool TimeScale(const UiState& s);
bool AskPassword(const UiState& s);
bool PacerAvailable(const UiState& s);

// ---- Clients, protocols, questionnaires
bool ClientList(const UiState& s);      // TB IDR_CLIENT_TOOLBAR
bool ClientChosen(const UiState& s);    // and a client selected
bool ClientDeletable(const UiState& s); // and its key not 0
bool FindClient(const UiState& s);      // the list pane lists clients
bool ProtocolList(const UiState& s);    // TB IDR_PROTOCOL_TOOLBAR
bool ProtocolChosen(const UiState& s);
bool ProtocolDeletable(const UiState& s);
bool Questionnaire(const UiState& s); // a client selected on TB IDR_CLIENT_TOOLBAR

// The Select modes window (0), page (1), trial (2) and parameter (3).
template <int Mode> bool SelectMode(const UiState& s)
{
    return s.selectMode == Mode;
}

} // namespace Rules
