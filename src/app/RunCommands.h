#pragma once
// The run commands of the main frame and its own messages of the run.
#include "platform/WinTypes.h"

#include <functional>
#include <string>

class CMainFrame;

namespace RunCommands {

// An answer from outside that re-enters the run command: the device detection program's
// reply, the electrode check's done.
struct RunReply {
    std::function<void()> act;  // the command goes on as the answer says
    std::function<void()> drop; // what is undone when the answer is dropped (may be empty)
    std::string droppedText;    // what the user is told then
};
inline constexpr const char* kSearchDroppedText
    = "The sensor search answered while another task was in hand, and the session can no longer start as it was "
      "asked. Choose Run Session again.";
inline constexpr const char* kCheckDroppedText
    = "The electrode check ended while another task was in hand, and the session can no longer start as it was "
      "asked. Choose Run Session again.";
// Acted on at once when nothing is in hand. While a dialog or message, a job or a run of
// a session is, it waits until they have ended and is acted on then, or dropped and told
// when the run it was for can no longer start as it was asked (the client or protocol
// changed, a run came between, or the run command is not available). It never runs
// inside another job; a later answer replaces one that waits.
void TakeRunReply(CMainFrame& frame, RunReply reply);

// The frame's messages from outside the program (as Qt events, WM_USER + n): the
// electrode check's answers, the check-list form and the electrode notice.
inline constexpr UINT kImpedanceDoneMessage = 0x0400 + 1028;
inline constexpr UINT kImpedanceCancelledMessage = 0x0400 + 1029;
inline constexpr UINT kCheckListMessage = 0x0400 + 1;
inline constexpr UINT kElectrodeOffMessage = 0x0400 + 1007;
void RegisterMessages(CMainFrame& frame);

// Start Trial (ID_COMMAND_START_TRIAL): the trial starts again, recorded.
void StartTrial();
// Stop Trial (ID_COMMAND_STOP_TRIAL), after the question.
void StopTrial();
// Restart Trial (ID_COMMAND_RESTART_TRIAL).
void RestartTrial();
// Back to Main Mode (ID_MODE_BACK_TO_MAIN) of the on-line screen: the end of the run.
void BackToMain();
// End Session (ID_ONLINE_END_SESSION): the end of the run, then the saved session's summary.
void EndSession();
// Back to Run Session (ID_MODE_BACK_TO_RUN_SESSION) from the summary of the run.
void BackToRun();
// Trial Summary (ID_MODE_TRIAL_SUMMARY).
void TrialSummary();
// Back to Main Mode (ID_HREDIT_BACK) of the heart-rate edit screen: changed data are saved or
// dropped first, or the screen stays.
void HeartRateBack();
// The same for a command that leaves the screen: true once the list screen is up, false
// when the screen stays (Cancel, or a save that failed and said so).
bool LeaveHeartRateEdit();

} // namespace RunCommands
