#include "app/RunCommands.h"

#include "acquisition/AcquisitionWnd.h"
#include "acquisition/DevHelper.h"
#include "app/AppServices.h"
#include "app/AppState.h"
#include "app/MainFrame.h"
#include "app/RunControl.h"
#include "app/ScreenModes.h"
#include "app/Screens.h"
#include "app/dialogs/CommandRules.h"
#include "app/dialogs/RunProtocolDlg.h"
#include "app/dialogs/SaveEditedDlg.h"
#include "app/dialogs/UiState.h"
#include "context/DeviceTypes.h"
#include "context/ZelApp.h"
#include "database/TrialNotes.h"
#include "display/ECGCheck.h"
#include "interfaces/ImpedanceExports.h"
#include "platform/JobInHand.h"
#include "platform/Prompt.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QApplication>
#include <QTimer>
#include <optional>

using namespace ScreenModes;

namespace {

constexpr const char* kNoTrialsText = "No trials found in the selected protocol.";
constexpr const char* kNoDetectionText = "The device detection program could not be started.";
constexpr const char* kNoElectrodeCheckText = "The electrode check could not be started.";
constexpr const char* kImpedanceDll = "Impedance.dll";
constexpr const char* kImpedanceTitle = "Vessaro";

// The impedance library's answer becomes the frame's message of that number.
void OnImpedanceAnswer(void* context, int answer)
{
    if (answer == IMPEDANCE_DONE || answer == IMPEDANCE_CANCELLED)
        static_cast<CMainFrame*>(context)->PostFrameMessage(0x0400 + static_cast<UINT>(answer));
}

int TrialCount()
{
    return static_cast<int>(theApp.curProtocol.Trials.size());
}

bool Ask(UINT textId)
{
    return Prompt::Show(std::string(LoadString(textId)), "", Prompt::YesNo, Prompt::Question) == Prompt::IdYes;
}

// The end of the run through Back to Main Mode, asked first while the run holds a result.
void EndRunToList()
{
    if (!theApp.bSessionFinished && RunHoldsResult() && !Ask(IDS_TERMINATE_SESSION))
        return;
    theApp.RunEndSession(TRUE);
}

// How often an answer that waits looks whether what was in hand has ended, in ms.
constexpr int kHeldLookMs = 100;
constexpr const char* kHeldReplyName = "heldRunReply";

bool RunInHand()
{
    return theApp.bSessionRunning != 0 || theApp.nToolbarId == IDR_ONLINE_TOOLBAR;
}

// What a run must not start inside: a dialog or message (and the event loop it turns), a
// menu, a job, a run.
bool SomethingInHand()
{
    return Prompt::Showing() > 0 || QApplication::activeModalWidget() != nullptr
        || QApplication::activePopupWidget() != nullptr || CJobInHand::Any() || RunInHand();
}

// The answer that waits, a child of its frame.
class CHeldRunReply final : public QObject {
public:
    explicit CHeldRunReply(CMainFrame& frame)
        : QObject(&frame)
    {
        setObjectName(kHeldReplyName);
        timer.setInterval(kHeldLookMs);
        connect(&timer, &QTimer::timeout, this, &CHeldRunReply::Look);
    }
    bool Holding() const { return held.has_value(); }
    void Hold(RunCommands::RunReply reply)
    {
        if (held && held->reply.drop)
            held->reply.drop();
        held = Held { std::move(reply), theApp.nClientRecID, theApp.nProtocolRecID, RunInHand() };
        timer.start();
    }

private:
    struct Held {
        RunCommands::RunReply reply;
        long client;
        long protocol;
        bool runBetween;
    };

    void Look()
    {
        if (!held || theApp.bExiting) {
            timer.stop();
            if (held && held->reply.drop)
                held->reply.drop();
            held.reset();
            return;
        }
        if (SomethingInHand()) {
            held->runBetween = held->runBetween || RunInHand();
            return;
        }
        timer.stop();
        const Held h = std::move(*held);
        held.reset();
        const bool passed = h.runBetween || h.client != theApp.nClientRecID || h.protocol != theApp.nProtocolRecID
            || !Rules::RunNoSession(CurrentUiState());
        if (!passed) {
            h.reply.act();
            return;
        }
        if (h.reply.drop)
            h.reply.drop();
        Prompt::Show(h.reply.droppedText, "", Prompt::Ok, Prompt::Information);
    }

    std::optional<Held> held;
    QTimer timer;
};

} // namespace

void CMainFrame::RunSession(BYTE bCheckDevices)
{
    // A protocol without trials is refused.
    if (theApp.curProtocol.Trials.empty()) {
        Prompt::Show(kNoTrialsText, "", Prompt::Ok, Prompt::Stop);
        return;
    }
    // The device detection program answers later (OnCopyData).
    if (bSearchDevices && theApp.bAutoSearchHardware) {
        CDevHelper helper;
        // Beside the program's run-time libraries (the program's own folder).
        if (!AppServices::LibraryFolder().empty())
            helper.strProgram = AppServices::LibraryFolder() + "/qxdev";
        if (!helper.Launch(this, static_cast<uint64_t>(winId())))
            Prompt::Show(kNoDetectionText, "", Prompt::Ok, Prompt::Stop);
        return;
    }
    // The electrode check answers later (messages 1028 and 1029).
    if (bCheckDevices && DeviceTypes::Chosen().electrodeCheck) {
        StartImpedanceCheck();
        return;
    }
    // With the simulator the run records from its first trial on.
    if (DeviceTypes::Chosen().recordsFromStart)
        theApp.SetRecording();
    else
        theApp.ClearRecording();
    // A new run writes rows of the current format and starts with no notes.
    theApp.SetNewFormatRow();
    theApp.bSummaryFromRun = 0;
    if (theApp.TrialNotes)
        theApp.TrialNotes->Clear();
    // The run itself.
    theApp.RunSession();
}

BOOL CMainFrame::StartImpedanceCheck()
{
    if (hImpedanceDll.IsLoaded())
        return TRUE;
    // A library that is missing, lacks its start or refuses to start ends the command
    // with the message; no session starts.
    if (hImpedanceDll.Load(kImpedanceDll, AppServices::LibraryFolder())) {
        const auto initialize = hImpedanceDll.Function<ImpedanceInitializeFn>("Initialize");
        if (const auto setDevice = hImpedanceDll.Function<ImpedanceSetDeviceFn>("SetDevice"))
            setDevice(DeviceTypes::ChosenCode());
        const QRect client(mapToGlobal(QPoint(0, 0)), size());
        const ImpedanceRect rect { client.left(), client.top(), client.left() + client.width(),
            client.top() + client.height() };
        if (initialize && initialize(&OnImpedanceAnswer, this, rect, kImpedanceTitle) != 0)
            return TRUE;
        hImpedanceDll.Free();
    }
    Prompt::Show(kNoElectrodeCheckText, "", Prompt::Ok, Prompt::Stop);
    return TRUE;
}

namespace RunCommands {

void TakeRunReply(CMainFrame& frame, RunReply reply)
{
    auto* holder = dynamic_cast<CHeldRunReply*>(frame.findChild<QObject*>(kHeldReplyName, Qt::FindDirectChildrenOnly));
    if ((!holder || !holder->Holding()) && !SomethingInHand()) {
        reply.act();
        return;
    }
    if (!holder)
        holder = new CHeldRunReply(frame);
    holder->Hold(std::move(reply));
}

void RegisterMessages(CMainFrame& frame)
{
    frame.SetMessageHandler(kImpedanceDoneMessage, [&frame](WPARAM, LPARAM) {
        const auto free = [&frame] { frame.hImpedanceDll.Free(); };
        const auto goOn = [&frame] {
            frame.hImpedanceDll.Free();
            frame.RunSession(0);
        };
        TakeRunReply(frame, { goOn, free, kCheckDroppedText });
    });
    frame.SetMessageHandler(kImpedanceCancelledMessage, [&frame](WPARAM, LPARAM) { frame.hImpedanceDll.Free(); });
    frame.SetMessageHandler(kCheckListMessage, [](WPARAM, LPARAM) {
        theApp.SetToolbar(IDR_QUESTION_TOOLBAR);
        theApp.SetViewMode(kCheckListMode);
    });
    frame.SetMessageHandler(kElectrodeOffMessage, [](WPARAM, LPARAM) { theApp.OnElectrodeOff(); });
}

void StartTrial()
{
    theApp.RestartTrial();
    theApp.SetRecording();
}

void StopTrial()
{
    if (!Ask(IDS_STOP_TRIAL))
        return;
    theApp.EndTrial();
    theApp.ClearRecording();
    if (theApp.bTrialDialog || theApp.curProtocol.nCurTrial < TrialCount() - 1)
        theApp.NextTrial();
    else
        theApp.FinishSession(1);
}

void RestartTrial()
{
    theApp.RestartTrial();
}

void BackToMain()
{
    EndRunToList();
}

void EndSession()
{
    if (theApp.AcqWnd)
        theApp.AcqWnd->Stop();
    if (theApp.RunEndSession(FALSE) != 0)
        return;
    FinishRun();
    // The summary of the session just saved; a discarded run leaves nothing to show.
    if (RunWasSaved())
        theApp.ShowSessionSummary();
    else
        theApp.ReturnToMain();
}

void BackToRun()
{
    // The on-line screen comes with its own toolbar, whatever the summary's refresh left
    // up: every command's rule reads the screen from it.
    theApp.SetToolbar(IDR_ONLINE_TOOLBAR);
    theApp.SetViewMode(kOnlineMode);
    theApp.bSummaryFromRun = 0;
    if (theApp.bSessionFinished) {
        EndRunToList();
        return;
    }
    CRunProtocolDlg dlg(theApp.m_pMainWnd);
    if (dlg.DoModal() != Prompt::IdOk)
        return;
    if (dlg.bSummaryRequested || theApp.bSessionFinished) {
        theApp.bSummaryFromRun = 1;
        theApp.SetViewMode(kSummaryMode);
        return;
    }
    theApp.StartTrial();
}

void TrialSummary()
{
    theApp.FinishSession(FALSE);
}

bool LeaveHeartRateEdit()
{
    CECGCheck* check = AppState::EcgCheck();
    if (check && check->IsModified()) {
        CSaveEditedDlg dlg(theApp.m_pMainWnd);
        const int answer = dlg.DoModal();
        if (answer == Prompt::IdCancel)
            return false;
        // A save that failed (and said so) keeps the screen and its edits.
        if (answer == Prompt::IdYes && !check->Save(dlg.bKeepEditable))
            return false;
    }
    theApp.ReturnToMain();
    return true;
}

void HeartRateBack()
{
    LeaveHeartRateEdit();
}

} // namespace RunCommands
