// The run of a session: its start, the trials, and its end with the save.
#include "app/RunControl.h"

#include "acquisition/AcquisitionHost.h"
#include "acquisition/AcquisitionWnd.h"
#include "acquisition/OnlineData.h"
#include "analysis/SessionData.h"
#include "app/AppDialogs.h"
#include "app/AppServices.h"
#include "app/AppState.h"
#include "app/ClientTreeWnd.h"
#include "app/MainFrame.h"
#include "app/OnlineWnd.h"
#include "app/ScreenModes.h"
#include "app/ZelView.h"
#include "app/dialogs/CloseRules.h"
#include "app/dialogs/ElectrodeOffDlg.h"
#include "app/dialogs/EndSessionDlg.h"
#include "app/dialogs/JobScope.h"
#include "app/dialogs/ProtocolDlg.h"
#include "app/dialogs/RecordRules.h"
#include "app/dialogs/RunProtocolDlg.h"
#include "app/dialogs/SaveSessionDlg.h"
#include "app/dialogs/SelectProtocolDlg.h"
#include "app/dialogs/ViewSessionDlg.h"
#include "context/DeviceTypes.h"
#include "context/DialogRegistry.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/SessionSave.h"
#include "database/TrialNotes.h"
#include "display/ECGCheck.h"
#include "display/ProgressBarWnd.h"
#include "display/SessionInHand.h"
#include "platform/ApartJob.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/gui/Desktop.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace ScreenModes;

namespace {

constexpr const char* kNoSensorText = "No sensor detected.";
constexpr const char* kTrialNotCompleteText = "Trial was not complete.";
constexpr const char* kNotSavedText = "The session could not be saved. Its data are kept: you can try again, or "
                                      "keep the session open to continue it later.";
constexpr const char* kScreenSaverReason = "A session is running";
constexpr const char* kSavedAtTheEndText
    = "The desktop session has ended: the session in hand is saved and kept open, to be continued or finished "
      "with the next Run Session.";
constexpr const char* kLostAtTheEndText
    = "The desktop session has ended: the session in hand could not be saved and is lost.";
constexpr const char* kEditedProtocolText = "Its trials were changed, and nobody was there to save them as a new "
                                            "protocol.";
// A trial is stored only with more beats than this.
constexpr int kMinStoredBeats = 40;

int TrialCount()
{
    return static_cast<int>(theApp.curProtocol.Trials.size());
}

CTrialDefinition* CurrentTrial()
{
    const int t = theApp.curProtocol.nCurTrial;
    return t >= 0 && t < TrialCount() ? &theApp.curProtocol.Trials[static_cast<size_t>(t)] : nullptr;
}

// Opens the device of the chosen type; a type that does not open is refused with the
// message, only the simulator runs without a sensor.
bool OpenSensor()
{
    CAcquisitionWnd* acq = theApp.AcqWnd.get();
    if (!acq)
        return false;
    const int type = acq->GetDeviceType();
    if (acq->OpenDevice(type) || DeviceTypes::Of(type).family == DeviceFamily::Simulator)
        return true;
    acq->Stop();
    // A search the user cancelled needs no word on it.
    if (!acq->bSearchCancelled)
        Prompt::Show(kNoSensorText, "", Prompt::Ok, Prompt::Stop);
    return false;
}

void CloseSensor()
{
    if (theApp.AcqWnd)
        theApp.AcqWnd->Stop();
}

// A trial holds a result: its heart rate is a number other than 0.
bool HoldsResult(int trial)
{
    const float hr = theApp.SessionData ? theApp.SessionData->GetParam(0, trial) : 0.0f;
    return hr == hr && hr != 0.0f;
}

// The date the save stores: the run's own, else now.
COleDateTime SessionDate()
{
    COleDateTime date;
    if (!RunSessionDate(date))
        date = COleDateTime::GetCurrentTime();
    return date;
}

QWidget* DialogParent()
{
    return theApp.m_pMainWnd;
}

constexpr const char* kCalibrationTitle = "Calibrating Pulse Wave Sensor..";
constexpr int kCalibrationSteps = 100;
constexpr const char* kRecordingKeptText = "The recording has ended; what was recorded is kept.";
constexpr const char* kTooFewBeatsText = "The recording has ended; the trial had too few beats to be kept.";
constexpr const char* kTrialEndedText = "The trial has ended.";
constexpr const char* kKeptBeforeText = "The recording has ended; what the sensor recorded before that is kept.";
constexpr const char* kSearchTitle = "Searching for the sensor...";
constexpr int kSearchSteps = 100;
constexpr int kSearchPollMs = 20;

// The acquisition window's calls upward.
class CRunAcquisitionHost final : public IAcquisitionHost {
public:
    void RestartTrial() override { theApp.RestartTrial(); }
    void SetStatusText(const std::string& text) override { theApp.SetStatusText(text); }
    // The pulse-wave sensor's calibration window, owned by the main window.
    void ShowCalibrationProgress() override
    {
        if (pCalibWnd)
            return;
        pCalibWnd = new CProgressBarWnd(theApp.m_pMainWnd);
        pCalibWnd->Create(kCalibrationTitle);
        pCalibWnd->Start(kCalibrationSteps);
    }
    void StepCalibrationProgress() override
    {
        if (pCalibWnd)
            pCalibWnd->Step();
    }
    void CloseCalibrationProgress() override
    {
        delete pCalibWnd.data();
        if (QWidget* main = theApp.m_pMainWnd) {
            main->activateWindow();
            main->setFocus();
        }
    }
    std::string LibraryFolder() override { return AppServices::LibraryFolder(); }
    void Beep() override { Desktop::MessageBeep(); }
    // The sensor cannot go on: the trial ends as Stop Trial ends it, keeping what a
    // failed sensor recorded (of a stream that is not the sensor, what came before it),
    // the device is closed and the run's summary comes up, from which it is saved or ended.
    void SensorFailed(const SensorFault& fault) override
    {
        const bool recording = theApp.bRecording != 0;
        // As the trial's end judges it: a trial is kept with more than 40 beats.
        const bool enough = theApp.OnlineBuf && theApp.OnlineBuf->HrBeat.GetSize() > kMinStoredBeats;
        theApp.EndTrial();
        theApp.ClearRecording();
        CloseSensor();
        const char* outcome = !recording                         ? kTrialEndedText
            : !enough                                             ? kTooFewBeatsText
            : fault.kind == SensorFault::NotTheSensor             ? kKeptBeforeText
                                                                  : kRecordingKeptText;
        Prompt::Show(fault.reason + "\n" + outcome, "", Prompt::Ok, Prompt::Stop);
        theApp.FinishSession(1);
    }
    // The search runs on a thread of its own behind the progress window with its Cancel;
    // the windows keep painting and the clocks keep running meanwhile. The window comes
    // first, so that a search never runs without it; the thread is joined however this
    // ends, and what the search throws comes back here.
    void WaitForSearch(
        const std::function<void()>& search, const std::function<void()>& cancel, int expectedMs) override
    {
        CJobScope wait({ "the search for the sensor" }, kSearchTitle, AppServices::JobProgress);
        if (!wait) {
            // Another job is in hand: no search, as if it had been cancelled.
            cancel();
            return;
        }
        wait.SetRange(kSearchSteps);
        QElapsedTimer since;
        since.start();
        bool asked = false;
        const auto stop = [&]() noexcept {
            if (asked)
                return;
            asked = true;
            try {
                cancel();
            } catch (...) {
                // not cancelled: the search ends at its own time
            }
        };
        ApartJob::Run(
            search,
            [&] {
                if (wait.Cancelled())
                    stop();
                const qint64 share = expectedMs > 0 ? since.elapsed() * kSearchSteps / expectedMs : 0;
                wait.SetPos(static_cast<int>(std::min<qint64>(share, kSearchSteps - 1)));
            },
            stop, kSearchPollMs);
    }

private:
    QPointer<CProgressBarWnd> pCalibWnd;
};

// Whether the last end of a run saved it.
bool g_lastEndSaved = false;

// The notes of the run follow their trials through the edits of the protocol dialog: a
// deleted trial's note goes, an inserted trial has none.
void NotesFollowTrials(CTrialNotes& notes, const std::vector<int>& origins, size_t openedCount)
{
    std::vector<IdTextItem> moved;
    for (const IdTextItem& n : notes.Notes) {
        if (n.id < 0 || static_cast<size_t>(n.id) >= openedCount) {
            moved.push_back(n);
            continue;
        }
        const auto at = std::find(origins.begin(), origins.end(), n.id);
        if (at != origins.end())
            moved.push_back({ static_cast<int>(at - origins.begin()), n.text });
    }
    notes.Notes = std::move(moved);
}

} // namespace

bool RunHoldsResult()
{
    if (!theApp.SessionData)
        return false;
    for (int slot = 0; slot < theApp.SessionData->GetSize(); ++slot) {
        int trial = slot;
        if (theApp.SessionData->TrialIndexAt(trial) && HoldsResult(trial))
            return true;
    }
    return false;
}

IAcquisitionHost& RunAcquisitionHost()
{
    static CRunAcquisitionHost host;
    return host;
}

bool RunHoldsUnsavedData()
{
    return !RunAllowsClose(theApp.bSessionRunning != 0, AppState::AnyTrialStored(), theApp.bOnlineRunning != 0);
}

bool RunSessionDate(COleDateTime& date)
{
    // The start of the first trial the run holds (trial 0 may be empty).
    const CSessionData* data = theApp.SessionData.get();
    int first = -1;
    for (int slot = 0; data && slot < data->GetSize(); ++slot) {
        int trial = slot;
        if (data->TrialIndexAt(trial) && (first < 0 || trial < first))
            first = trial;
    }
    if (first < 0)
        return false;
    data->GetTrialDate(date, first);
    return true;
}

bool RunWasSaved()
{
    return g_lastEndSaved;
}

void EndRunUnattended()
{
    if (!theApp.bSessionRunning && !theApp.bOnlineRunning)
        return;
    if (theApp.bOnlineRunning)
        theApp.EndTrial();
    theApp.ClearRecording();
    CloseSensor();
    bool saved = false;
    if (RunHoldsResult()) {
        // The edited trials are never saved under the protocol they no longer match.
        if (!theApp.bProtocolEdited && theApp.SaveSession(TRUE)) {
            saved = true;
            ++theApp.nBackupCount;
            Prompt::Show(kSavedAtTheEndText, "", Prompt::Ok, Prompt::Information);
        } else {
            std::string text = kLostAtTheEndText;
            if (theApp.bProtocolEdited)
                text += std::string("\n") + kEditedProtocolText;
            Prompt::Show(text, "", Prompt::Ok, Prompt::Stop);
        }
    }
    g_lastEndSaved = saved;
    if (theApp.SessionData)
        theApp.SessionData->Clear();
    if (theApp.TrialNotes)
        theApp.TrialNotes->Clear();
    FinishRun();
}

void FinishRun()
{
    theApp.bSessionRunning = 0;
    theApp.bSummaryFromRun = 0;
    theApp.bSessionFinished = 0;
    Desktop::ReleaseScreenSaver();
}

// ---- The start

void CZelApp::RunSession()
{
    bSessionFinished = 0;
    // A fault before the on-line screen came up leaves no run behind (the device closed),
    // so that the commands of the list screen and another start stay possible.
    if (!RunGuarded([this] { StartSession(); }) && nToolbarId != IDR_ONLINE_TOOLBAR) {
        CloseSensor();
        FinishRun();
    }
}

void CZelApp::StartSession()
{
    Checkpoint(10001);
    bSessionRunning = 1;
    Desktop::InhibitScreenSaver(kScreenSaverReason);
    if (!bProtocolSelected) {
        Checkpoint(10002);
        if (!Database || !Database->SelectSingleProtocol(nProtocolRecID)) {
            Checkpoint(10003);
            CSelectProtocolDlg choose(DialogParent());
            const int answer = choose.DoModal();
            Checkpoint(10004);
            if (answer != Prompt::IdOk) {
                FinishRun();
                return;
            }
        }
        Checkpoint(10005);
        if (Database && nProtocolRecID != 0 && Database->GetProtocol(static_cast<int>(nProtocolRecID), &curProtocol))
            bProtocolSelected = 1;
        Checkpoint(10006);
        UpdateTitle(bClientSelected, 1, bSessionSelected);
        Checkpoint(10007);
        if (pView)
            pView->setFocus();
    }
    Checkpoint(10008);
    if (nClientRecID == 0 || nProtocolRecID == 0) {
        Prompt::Show(std::string(LoadString(IDS_NOT_SELECTED)), "", Prompt::Ok, Prompt::Stop);
        FinishRun();
        return;
    }
    Checkpoint(10013);
    nLeftSec = 0;
    nElapsedSec = 0;
    fTrialProgress = 0.0f;
    nSessionRecID = 0;
    if (!OpenSensor()) {
        FinishRun();
        return;
    }
    Checkpoint(10016);
    bProtocolEdited = 0;
    Checkpoint(10017);
    if (SessionData)
        SessionData->Clear();
    curProtocol.nCurTrial = 0;
    if (!PrepareSession()) {
        CloseSensor();
        FinishRun();
        return;
    }
    Checkpoint(10009);
    // The answers of a continued session were loaded with it and stay.
    if (!bContinueSession)
        AppState::ResetQuestionnaire();
    Checkpoint(10010);
    if (curProtocol.Questionary && !bContinueSession) {
        CloseSensor();
        Checkpoint(10011);
        Checkpoint(10012);
        // Finished or cancelled, the run goes on with what the pages stored.
        RunQuestionnaireWizard(true);
        if (!OpenSensor()) {
            FinishRun();
            return;
        }
    }
    SetToolbar(IDR_ONLINE_TOOLBAR);
    Checkpoint(10018);
    if (pOnlineWnd)
        pOnlineWnd->Page().Reset();
    SetViewMode(kOnlineMode);
    Checkpoint(10019);
    // A continued session whose last stored trial is the protocol's last has no trial
    // left to run: its summary comes up, from which it is ended.
    if (bContinueSession && curProtocol.nCurTrial >= TrialCount() - 1 && !bTrialDialog)
        FinishSession(1);
    else
        NextTrial();
    Checkpoint(10020);
}

BOOL CZelApp::PrepareSession()
{
    bContinueSession = 0;
    std::vector<CSessionRecord> open;
    if (Database)
        Database->GetOpenSessionList(curClient.ClientRecID, curProtocol.ProtocolRecID, open);
    if (open.empty())
        return TRUE;
    CViewSessionDlg choose(DialogParent(), AppViewSessionServices());
    choose.bContinueMode = TRUE;
    const int answer = choose.DoModal();
    if (answer == CViewSessionDlg::kNewSession)
        return TRUE;
    if (answer != Prompt::IdOk)
        return FALSE;
    if (Database) {
        LoadSessionInHand(*Database, curClient.ClientRecID, curSession.SessionRecID);
        Database->LoadQuestionnaire(
            curClient.ClientRecID, curSession.SessionRecID, curProtocol.ProtocolRecID, Questionnaire.get());
    }
    if (CECGCheck* check = AppState::EcgCheck())
        check->LoadSession(curClient.ClientRecID, curProtocol.ProtocolRecID, curSession.SessionRecID);
    if (SessionData && SessionData->GetSize() > 0) {
        int trial = SessionData->GetSize() - 1;
        if (SessionData->TrialIndexAt(trial)) {
            bContinueSession = 1;
            curProtocol.nCurTrial = trial;
        }
    }
    return TRUE;
}

// ---- The trials

void CZelApp::NextTrial()
{
    bRestartAcq = 0;
    if (DialogRegistry)
        DialogRegistry->CloseAll();
    if (!pOnlineWnd)
        return;
    if (!SessionData || !SessionData->HasTrial(0)) {
        StartTrial();
        return;
    }
    const int i = curProtocol.nCurTrial;
    if (i >= TrialCount()) {
        const int r = RunEndSession(FALSE);
        if (r == 0)
            curProtocol.nCurTrial = 0;
        SetToolbar(IDR_ONLINE_TOOLBAR);
        if (r == 0)
            StartTrial();
        return;
    }
    if (!bTrialDialog) {
        curProtocol.nCurTrial = i + 1;
        StartTrial();
        return;
    }
    CRunProtocolDlg dlg(DialogParent());
    const int answer = dlg.DoModal();
    if (dlg.bSummaryRequested || bSessionFinished) {
        const float minutes = SessionData->GetTrialMinutes(i);
        if (std::isfinite(minutes) && static_cast<int>(minutes) != 0) {
            bSummaryFromRun = 1;
            SetViewMode(kSummaryMode);
            return;
        }
        Prompt::Show(kTrialNotCompleteText, "", Prompt::Ok, Prompt::Information);
    }
    if (answer == Prompt::IdOk)
        StartTrial();
}

void CZelApp::StartTrial()
{
    const CTrialDefinition* trial = CurrentTrial();
    if (trial && trial->ShowAtStart)
        OnNoOp();
    if (trial) {
        bTrialStarting = 1;
        bTrialEnded = 0;
        Checkpoint(10021);
        if (AcqWnd)
            AcqWnd->Start(TRUE);
        Checkpoint(10022);
        if (pOnlineWnd) {
            pOnlineWnd->Page().ResetViewRanges();
            pOnlineWnd->Page().Reset();
            Checkpoint(10023);
            pOnlineWnd->Draw(nullptr, TRUE);
            Checkpoint(10024);
            pOnlineWnd->StartClock();
        }
        Checkpoint(10025);
        bOnlineRunning = 1;
    }
    Checkpoint(10026);
}

void CZelApp::EndTrial()
{
    if (bTrialEnded)
        return;
    Desktop::MessageBeep();
    bTrialEnded = 1;
    if (DialogRegistry)
        DialogRegistry->CloseAll();
    bool kept = false;
    if (pOnlineWnd) {
        bOnlineRunning = 0;
        pOnlineWnd->StopClock();
        if (bRecording && OnlineBuf && SessionData && OnlineBuf->HrBeat.GetSize() > kMinStoredBeats) {
            SessionData->StoreLiveTrial(curProtocol.nCurTrial, OnlineBuf->HrBeat);
            kept = true;
            if (AcqWnd)
                AcqWnd->SaveTrialSnapshot();
        }
    }
    // A trial that is not kept leaves the raw record its trial had (a stored trial run
    // again keeps its own).
    CECGCheck* check = AppState::EcgCheck();
    if (!kept && check)
        check->DiscardLiveRecord();
    const CTrialDefinition* trial = CurrentTrial();
    if (trial && trial->ShowAtEnd)
        OnNoOp();
    if (curProtocol.nCurTrial + 1 >= TrialCount() && !bTrialDialog)
        FinishSession(1);
}

void CZelApp::RestartTrial()
{
    bRestartAcq = 1;
    if (pOnlineWnd)
        pOnlineWnd->RestartClock();
}

void CZelApp::FinishSession(BYTE finished)
{
    bSummaryFromRun = 1;
    bSessionFinished = finished;
    ClearRecording();
    SetViewMode(kSummaryMode);
}

// ---- The end

int CZelApp::RunEndSession(BOOL stop)
{
    // After a fault the run goes on with its data: nothing was saved or discarded.
    int result = 1;
    if (!RunGuarded([&] { result = EndSession(stop); }))
        result = 1;
    return result;
}

int CZelApp::EndSession(BOOL stop)
{
    Checkpoint(20000);
    EndTrial();
    Checkpoint(20001);
    if (stop)
        CloseSensor();
    Checkpoint(20002);
    // The edited trials are never saved under the protocol they no longer match. A cancel
    // of the new protocol leaves the choice below: the run can still be discarded.
    auto saveEditedProtocol = [this] {
        Prompt::Show(std::string(LoadString(IDS_PROTOCOL_SAVED_AS_NEW)), "", Prompt::Ok, Prompt::Exclamation);
        if (!EditRunProtocol())
            return false;
        bProtocolEdited = 0;
        AddProtocolToList();
        return true;
    };
    if (bProtocolEdited)
        saveEditedProtocol();
    Checkpoint(20003);
    bool saved = false;
    g_lastEndSaved = false;
    if (RunHoldsResult()) {
        int answer = Prompt::IdCancel;
        int chosenClient = 0;
        do {
            Checkpoint(20004);
            // A run starts with its client; it has none once databases were put in place
            // that do not hold it (DatabaseFollow): no entry is offered then.
            const int offered = curClient.ClientRecID != 0 ? curClient.ClientRecID : CSaveSessionDlg::kNoClient;
            CSaveSessionDlg save(offered, DialogParent(), [this] { NewClient(); });
            answer = save.DoModal();
            Checkpoint(20005);
            if (answer == Prompt::IdCancel)
                return 1;
            chosenClient = save.GetClientID();
            // Saving needs the new protocol; without it the choice comes again.
        } while (answer == Prompt::IdYes && bProtocolEdited && !saveEditedProtocol());
        if (answer == Prompt::IdYes) {
            CClientRecord client;
            if (!Database || !Database->GetClient(chosenClient, &client))
                return 1;
            curClient = client;
            CEndSessionDlg options(DialogParent());
            const BOOL keepOpen = options.DoModal() == Prompt::IdOk && options.nChoice == CEndSessionDlg::kResume;
            Checkpoint(20006);
            if (curProtocol.Questionary && !keepOpen)
                RunQuestionnaireWizard(false);
            Checkpoint(20007);
            Checkpoint(20008);
            if (!SaveSession(keepOpen))
                return 1;
            // Only stored sessions count towards the backup reminder.
            ++nBackupCount;
            saved = true;
            g_lastEndSaved = true;
        }
    }
    if (!saved) {
        Checkpoint(20013);
        if (SessionData)
            SessionData->Clear();
        Checkpoint(20014);
    }
    // The notes went with the saved run, or with the discarded one.
    if (TrialNotes)
        TrialNotes->Clear();
    if (stop) {
        SetViewMode(kListMode);
        FinishRun();
    }
    if (!saved)
        Checkpoint(20015);
    Checkpoint(20016);
    if (pClientTree) {
        pClientTree->nListKind = 1;
        pClientTree->Refresh();
    }
    Checkpoint(20017);
    return 0;
}

BOOL CZelApp::SaveSession(BOOL keepOpen)
{
    CSessionData* data = SessionData.get();
    if (!data || !Database)
        return FALSE;
    if (data->HasEmptyTrial())
        Prompt::Show(std::string(LoadString(IDS_ZERO_DATA_TRIALS)), "", Prompt::Ok, Prompt::Exclamation);
    Checkpoint(20009);
    const COleDateTime date = SessionDate();
    Checkpoint(20010);
    const CSessionRecord continued = curSession;
    CECGCheck* check = AppState::EcgCheck();
    // The ECG file takes part only when the run has raw records to store, or the session
    // it continues may have raw records to remove.
    CECGDatabase* ecg = check && (check->HasSessionRecords() || (bContinueSession && check->GetDatabase().Exists()))
        ? &check->GetDatabase()
        : nullptr;
    RunToSave run;
    run.client = curClient.ClientRecID;
    run.protocol = curProtocol.ProtocolRecID;
    run.start = date;
    run.keepOpen = keepOpen;
    run.continued = bContinueSession ? &continued : nullptr;
    run.answers = Questionnaire.get();
    run.rows = GetRowState();
    std::string reason, notice;
    const BOOL written = SaveSessionRows(*Database, ecg, *data, run, curSession, reason, &notice);
    Checkpoint(20012);
    if (!written) {
        std::string text = kNotSavedText;
        if (!reason.empty())
            text += "\n\n" + reason;
        Prompt::Show(text, "", Prompt::Ok, Prompt::Stop);
        return FALSE;
    }
    if (!notice.empty())
        Prompt::Show(notice, "", Prompt::Ok, Prompt::Information);
    data->Clear();
    bContinueSession = 0;
    return TRUE;
}

BOOL CZelApp::EditRunProtocol()
{
    CProtocolRecord copy;
    copy.Name = curProtocol.Name;
    copy.Descriptor = curProtocol.Descriptor;
    copy.Trials = curProtocol.Trials;
    copy.Questionary = curProtocol.Questionary;
    CProtocolDlg dlg(DialogParent(), CProtocolDlg::ModeNew, 0);
    dlg.Protocol = copy;
    // The trials the run has stored keep their places.
    dlg.nLastStoredTrial = RecordRules::LastStoredTrial(
        TrialCount(), [this](int trial) { return SessionData && SessionData->HasTrial(trial); });
    if (dlg.DoModal() != Prompt::IdOk) {
        RefreshClientView();
        return FALSE;
    }
    copy = dlg.Protocol;
    curProtocol.Name = copy.Name;
    curProtocol.Descriptor = copy.Descriptor;
    curProtocol.ProtocolRecID = copy.ProtocolRecID;
    curProtocol.Trials = copy.Trials;
    nProtocolRecID = copy.ProtocolRecID;
    if (TrialNotes)
        NotesFollowTrials(*TrialNotes, dlg.TrialOrigins(), dlg.OpenedTrialCount());
    RefreshClientView();
    return TRUE;
}

void CZelApp::AddProtocolToList()
{
    if (pClientTree)
        pClientTree->AddProtocolItem(curProtocol);
}

void CZelApp::OnElectrodeOff()
{
    static bool shown = false;
    if (!bRecording || shown)
        return;
    shown = true;
    CElectrodeOffDlg notice(DialogParent());
    notice.DoModal();
    shown = false;
    RestartTrial();
}
