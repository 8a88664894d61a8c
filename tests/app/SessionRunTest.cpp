// Runs of a session in the started program, driven tick by tick on a test clock with
// scripted answers: which trials are stored, how a run ends, what the databases hold.
#include "ElectrodeCheck.h"
#include "RunFixture.h"
#include "StoredRecords.h"
#include "acquisition/AcquisitionWnd.h"
#include "acquisition/Simulator.h"
#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "app/AppServices.h"
#include "app/AppState.h"
#include "app/EndOfSession.h"
#include "app/OnlineWnd.h"
#include "app/ReviewWnd.h"
#include "app/RunControl.h"
#include "app/ScreenModes.h"
#include "app/StatusBar.h"
#include "app/ZelView.h"
#include "app/dialogs/ProtocolDlg.h"
#include "app/dialogs/RunProtocolDlg.h"
#include "app/dialogs/SaveSessionDlg.h"
#include "app/dialogs/TrialPropDlg.h"
#include "app/dialogs/ViewSessionDlg.h"
#include "context/DeviceTypes.h"
#include "database/FFDbase.h"
#include "database/QuestionnaireData.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "database/TrialDefinition.h"
#include "database/TrialNotes.h"
#include "display/ECGCheck.h"
#include "display/MyListCtrl.h"
#include "display/SessionInHand.h"
#include "platform/gui/Dc.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/PrintInfo.h"
#include "questionnaire/TestSheet.h"
#include "reports/ReportScrView.h"
#include "reports/ReportView.h"
#include "res/ResourceIds.h"
#include "support/DialogDriver.h"
#include "support/ScreenSaverStub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace {

// Sixty-second trials: quick to run, still a whole minute of data.
class ShortRun : public RunFixture {
protected:
    ShortRun()
        : RunFixture(60.0f, 2)
    {
    }

    // A run of trial 0 and a second trial of that many beats, kept open; its session.
    int KeptOpenRun(int secondTrialBeats)
    {
        RunSession();
        FeedTrial(45);
        FeedTrial(secondTrialBeats);
        ExpectSave(Prompt::IdYes, true);
        Trigger(ID_MODE_BACK_TO_MAIN);
        EXPECT_EQ(OpenSessions().size(), 1u);
        return OpenSessions().empty() ? 0 : OpenSessions()[0].SessionRecID;
    }
};

// The results of every trial the session data hold, by trial.
std::map<int, std::vector<float>> HeldResults()
{
    std::map<int, std::vector<float>> out;
    CSessionData& data = *theApp.SessionData;
    for (int slot = 0; slot < data.GetSize(); ++slot) {
        int trial = slot;
        if (!data.TrialIndexAt(trial))
            continue;
        for (int p = 0; p <= 12; ++p)
            out[trial].push_back(data.GetParam(p, trial));
    }
    return out;
}

// Every later insert of a trial row fails in the engine, until the trigger goes.
void FailTrialRows(bool fail)
{
    const char* sql = fail ? "CREATE TEMP TRIGGER no_rows BEFORE INSERT ON \"Primary Data\" BEGIN SELECT RAISE(ABORT, "
                             "'disk full'); END;"
                           : "DROP TRIGGER no_rows;";
    EXPECT_TRUE(theApp.Database->dbDVX->Exec(sql));
}

// ---- The main road

class MainRoad : public RunFixture {
protected:
    MainRoad()
        : RunFixture(300.0f, 2)
    {
    }
};

TEST_F(MainRoad, TwoTrialsOnTheSimulatorAreSavedCompleteAndReadBackAlike)
{
    // The simulator finds neither of its files and says so once, then uses its own series.
    std::remove("nf");
    app.prompt.Expect("File ERROR: nf").Expect("Simulator File not found.");
    RunSession();
    ASSERT_EQ(theApp.GetViewMode(), 2);
    EXPECT_EQ(theApp.nToolbarId, IDR_ONLINE_TOOLBAR);
    EXPECT_EQ(theApp.bSessionRunning, 1);
    EXPECT_TRUE(InOrder(Codes(),
        { 10001, 10008, 10013, 10016, 10017, 10009, 10010, 10018, 10019, 10021, 10022, 10023, 10024, 10025, 10026,
            10020 }));

    SimulateTrial(100);
    EXPECT_EQ(theApp.curProtocol.nCurTrial, 1) << "the second trial starts by itself";
    EXPECT_TRUE(theApp.SessionData->HasTrial(0));
    SimulateTrial(100);
    // After the last trial: the summary of the run.
    EXPECT_EQ(theApp.GetViewMode(), 3);
    EXPECT_EQ(theApp.bSummaryFromRun, 1);
    EXPECT_EQ(theApp.bSessionFinished, 1);
    const std::map<int, std::vector<float>> held = HeldResults();
    ASSERT_EQ(held.size(), 2u);

    ExpectSave(Prompt::IdYes, false);
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), 1);
    EXPECT_EQ(theApp.nToolbarId, IDR_PROTOCOL_TOOLBAR);
    EXPECT_EQ(theApp.bSessionRunning, 0);
    EXPECT_FALSE(theApp.SessionData->HasAnyTrial()) << "the saved run leaves memory";
    EXPECT_TRUE(InOrder(Codes(),
        { 20000, 20001, 20002, 20003, 20004, 20005, 20006, 20007, 20008, 20009, 20010, 20011, 20012, 20016, 20017 }));

    const std::vector<CSessionRecord> sessions = Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(OpenSessions().empty()) << "saved complete";
    const int session = sessions[0].SessionRecID;
    const std::vector<CTrialData> rows = TrialRows(session);
    ASSERT_EQ(rows.size(), 2u);
    for (const CTrialData& row : rows) {
        // The built-in series beats about every 750 ms for 300 s.
        EXPECT_GT(row.Ibi.GetSize(), 390) << row.nTrial;
        EXPECT_LT(row.Ibi.GetSize(), 410) << row.nTrial;
    }
    const std::vector<std::pair<int, size_t>> ecg = EcgRecords(session);
    ASSERT_EQ(ecg.size(), 2u);
    for (const auto& [trial, samples] : ecg)
        EXPECT_GT(samples, 2900u) << "one raw sample per poll, trial " << trial;

    // Read back, the same analysis.
    LoadSessionInHand(*theApp.Database, clientId, session);
    const std::map<int, std::vector<float>> loaded = HeldResults();
    ASSERT_EQ(loaded.size(), 2u);
    for (const auto& [trial, results] : held)
        for (size_t p = 0; p < results.size(); ++p)
            EXPECT_NEAR(loaded.at(trial)[p], results[p], std::fabs(results[p]) * 1e-4 + 1e-4)
                << "trial " << trial << " parameter " << p;
}

// The frequency of the highest power of the trial's spectrum between lo and hi (Hz).
float PeakBetween(int trial, float lo, float hi)
{
    std::vector<float> power, freq;
    theApp.SessionData->GetSpectrum(trial, power, freq);
    float peak = 0.0f, best = -1.0f;
    for (size_t i = 0; i < power.size() && i < freq.size(); ++i)
        if (freq[i] >= lo && freq[i] <= hi && power[i] > best) {
            best = power[i];
            peak = freq[i];
        }
    return peak;
}

TEST_F(MainRoad, TheShippedIntervalFileGivesTheSummaryOfARestingAdult)
{
    // The folder holds the interval file that ships beside the program: no file error.
    WriteText("nf", ReadText(BinPath("nf")));
    RunSession();
    SimulateTrial(100);
    SimulateTrial(100);
    ASSERT_EQ(theApp.GetViewMode(), 3);
    for (int trial : { 0, 1 }) {
        EXPECT_NEAR(theApp.SessionData->GetParam(PARAM_HR, trial), 70.0f, 3.0f) << trial;
        EXPECT_NEAR(PeakBetween(trial, 0.15f, 0.4f), 0.25f, 0.03f) << "breathing, trial " << trial;
        EXPECT_NEAR(PeakBetween(trial, 0.04f, 0.15f), 0.1f, 0.03f) << "slower waves, trial " << trial;
        EXPECT_GT(theApp.SessionData->GetParam(PARAM_HF, trial), 0.0f);
    }
    ExpectSave(Prompt::IdNo);
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_TRUE(app.prompt.Done());
}

// ---- Trials and the end of a run, as tables

// A case's name as a test's name.
std::string CaseName(std::string name)
{
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

struct EndCase {
    const char* name;
    std::vector<int> feeds; // beats the device gives in each trial run, in order
    int answer;             // Save Session Data: 0 when it must not come
    bool keepOpen;
    int sessions, openSessions, rows;
};

class RunEnds : public ShortRun, public ::testing::WithParamInterface<EndCase> { };

TEST_P(RunEnds, WhatIsStoredAndWhatTheDatabaseHolds)
{
    const EndCase& c = GetParam();
    RunSession();
    for (int beats : c.feeds) {
        const int trial = theApp.curProtocol.nCurTrial;
        FeedTrial(beats);
        EXPECT_EQ(theApp.SessionData->HasTrial(trial) != 0, beats > 40) << "more than 40 beats are stored";
        if (trial == 0 && beats <= 40) {
            EXPECT_EQ(theApp.curProtocol.nCurTrial, 0) << "the first trial runs until it is stored";
            EXPECT_EQ(theApp.bOnlineRunning, 1);
        } else if (trial + 1 < static_cast<int>(theApp.curProtocol.Trials.size())) {
            EXPECT_EQ(theApp.curProtocol.nCurTrial, trial + 1);
        }
    }
    ASSERT_EQ(theApp.GetViewMode(), 3);
    if (c.answer)
        ExpectSave(c.answer, c.keepOpen);
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_TRUE(app.prompt.Done());
    const bool cancelled = c.answer == Prompt::IdCancel;
    EXPECT_EQ(theApp.GetViewMode(), cancelled ? 3 : 1);
    EXPECT_EQ(theApp.bSessionRunning, cancelled ? 1 : 0);
    EXPECT_EQ(theApp.SessionData->HasAnyTrial() != 0, cancelled) << "kept only when the end was cancelled";
    EXPECT_TRUE(
        InOrder(Codes(), c.answer ? std::vector<int> { 20003, 20004, 20005 } : std::vector<int> { 20003, 20013 }));

    const std::vector<CSessionRecord> sessions = Sessions();
    EXPECT_EQ(static_cast<int>(sessions.size()), c.sessions);
    EXPECT_EQ(static_cast<int>(OpenSessions().size()), c.openSessions);
    if (!sessions.empty()) {
        EXPECT_EQ(static_cast<int>(TrialRows(sessions[0].SessionRecID).size()), c.rows);
    }
    if (cancelled) {
        // The run goes on: a second end saves it.
        ExpectSave(Prompt::IdYes);
        Trigger(ID_MODE_BACK_TO_MAIN);
        EXPECT_EQ(Sessions().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(SessionRun, RunEnds,
    ::testing::Values(EndCase { "41 beats are stored, saved complete", { 41, 60 }, Prompt::IdYes, false, 1, 0, 2 },
        EndCase { "40 beats are not stored", { 40, 41, 45 }, Prompt::IdYes, false, 1, 0, 2 },
        EndCase { "the last trial not stored", { 45, 40 }, Prompt::IdYes, false, 1, 0, 1 },
        EndCase { "kept open", { 45, 45 }, Prompt::IdYes, true, 1, 1, 2 },
        EndCase { "discarded", { 45, 45 }, Prompt::IdNo, false, 0, 0, 0 },
        EndCase { "cancelled, the run goes on", { 45, 45 }, Prompt::IdCancel, false, 0, 0, 0 }),
    [](const ::testing::TestParamInfo<EndCase>& info) { return CaseName(info.param.name); });

// The desktop session ends (SIGTERM, as a logout sends it) while a run is in hand: the
// run ends as it would with nobody to answer, and the program exits within a few seconds.
struct DesktopEndCase {
    const char* name;
    std::vector<std::pair<int, int>> feeds; // beats of each trial run, and the second to stop at (0: its end)
    int openSessions, rows;
};

// (The watcher's signal handler stays for the rest of this test program.)
class DesktopEnd : public ShortRun, public ::testing::WithParamInterface<DesktopEndCase> { };

TEST_P(DesktopEnd, EndsTheRunAsNobodyIsThereToAnswerAndThenTheProgram)
{
    const DesktopEndCase& c = GetParam();
    CEndOfSessionWatcher watcher;
    watcher.SetLoopRunning();
    RunSession();
    for (const auto& [beats, stopAt] : c.feeds) {
        if (stopAt > 0)
            FeedTrial(beats, 200, [stopAt] { return theApp.nElapsedSec >= stopAt; });
        else
            FeedTrial(beats);
    }
    ASSERT_EQ(theApp.bExiting, 0);
    if (c.rows > 0)
        app.prompt.Expect("the session in hand is saved and kept open", Prompt::IdOk, Prompt::Information);
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    QElapsedTimer waited;
    waited.start();
    while (app.Frame().isVisible() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(app.Frame().isVisible()) << "the program has ended";
    EXPECT_EQ(theApp.bExiting, 1);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.bSessionRunning, 0);
    EXPECT_EQ(theApp.AcqWnd->bDeviceOpen, 0);
    EXPECT_EQ(static_cast<int>(OpenSessions().size()), c.openSessions);
    EXPECT_EQ(static_cast<int>(Sessions().size()), c.openSessions);
    if (!OpenSessions().empty()) {
        const int session = OpenSessions()[0].SessionRecID;
        EXPECT_EQ(static_cast<int>(TrialRows(session).size()), c.rows);
        EXPECT_EQ(static_cast<int>(EcgRecords(session).size()), c.rows);
    }
}

INSTANTIATE_TEST_SUITE_P(SessionRun, DesktopEnd,
    ::testing::Values(DesktopEndCase { "in the second trial", { { 45, 0 }, { 60, 45 } }, 1, 2 },
        DesktopEndCase { "in the first trial, before it has enough beats", { { 60, 20 } }, 0, 0 },
        DesktopEndCase { "on the summary of the run", { { 45, 0 }, { 45, 0 } }, 1, 2 }),
    [](const ::testing::TestParamInfo<DesktopEndCase>& info) { return CaseName(info.param.name); });

TEST_F(ShortRun, StopTrialStoresWhatWasRecordedAndTheNextTrialWaitsForRecording)
{
    RunSession();
    // Stop Trial answered No changes nothing.
    FeedTrial(60, 200, [] { return theApp.nElapsedSec >= 40; });
    app.prompt.Expect("Are you sure to stop trial ?", Prompt::IdNo);
    Trigger(ID_COMMAND_STOP_TRIAL);
    EXPECT_EQ(theApp.bRecording, 1);
    EXPECT_EQ(theApp.bTrialEnded, 0);
    // Yes: the trial ends and is stored; the next one starts without recording.
    app.prompt.Expect("Are you sure to stop trial ?", Prompt::IdYes);
    Trigger(ID_COMMAND_STOP_TRIAL);
    EXPECT_TRUE(theApp.SessionData->HasTrial(0));
    EXPECT_EQ(theApp.curProtocol.nCurTrial, 1);
    EXPECT_EQ(theApp.bRecording, 0);
    EXPECT_EQ(theApp.bOnlineRunning, 1);
    // Start Trial records it from now on; Stop Trial on the last trial shows the summary.
    Trigger(ID_COMMAND_START_TRIAL);
    EXPECT_EQ(theApp.bRecording, 1);
    FeedTrial(60, 200, [] { return theApp.nElapsedSec >= 50; });
    app.prompt.Expect("Are you sure to stop trial ?", Prompt::IdYes);
    Trigger(ID_COMMAND_STOP_TRIAL);
    EXPECT_TRUE(theApp.SessionData->HasTrial(1));
    EXPECT_EQ(theApp.GetViewMode(), 3);
    EXPECT_EQ(theApp.bSessionFinished, 1);
    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_EQ(Sessions().size(), 1u);
    EXPECT_EQ(TrialRows(Sessions()[0].SessionRecID).size(), 2u);
}

TEST_F(ShortRun, TheEndAsksWhileAnyTrialHoldsAResultEvenWithAnEmptyFirstTrial)
{
    // A session kept open whose first trial holds no result.
    CSessionRecord open;
    const COleDateTime when(2024, 1, 2, 3, 4, 5);
    ASSERT_TRUE(theApp.Database->AddSession(clientId, protocolId, &open, when, TRUE, theApp.Questionnaire.get()));
    CTrialData empty;
    empty.Start = when;
    ASSERT_TRUE(
        theApp.Database->AddPrimaryData(clientId, open.SessionRecID, protocolId, &empty, FALSE, theApp.GetRowState()));
    app.prompt.ExpectDialog(IDD_VIEW_SESSION, ContinueFirstOffered);
    RunSession();
    ASSERT_EQ(theApp.curProtocol.nCurTrial, 1);
    ASSERT_EQ(theApp.SessionData->GetParam(0, 0), 0.0f);
    FeedTrial(45, 200, [] { return theApp.nElapsedSec >= 45; });
    app.prompt.Expect("Are you sure to stop trial ?", Prompt::IdYes);
    Trigger(ID_COMMAND_STOP_TRIAL);
    ASSERT_TRUE(theApp.SessionData->HasTrial(1));
    // Back on the on-line screen with the run not finished: the question comes.
    theApp.bSessionFinished = 0;
    theApp.bSummaryFromRun = 0;
    theApp.SetViewMode(2);
    app.prompt.Expect("Are you sure to terminate current session?", Prompt::IdNo);
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_TRUE(theApp.SessionData->HasTrial(1)) << "No keeps the run";
    app.prompt.Expect("Are you sure to terminate current session?", Prompt::IdYes);
    ExpectSave(Prompt::IdYes);
    app.prompt.Expect("Some trials contains zero data and can not be saved!");
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_TRUE(app.prompt.Done());
    const std::vector<CSessionRecord> sessions = Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_NE(sessions[0].SessionRecID, open.SessionRecID);
    // Dated by its first trial held: trial 0, loaded with its stored date.
    EXPECT_NEAR(sessions[0].DateCreated.m_dt, when.m_dt, 1e-6);
}

TEST_F(ShortRun, ClosingIsRefusedWhileTheRunHoldsAnUnsavedTrial)
{
    RunSession();
    FeedTrial(45);
    ASSERT_TRUE(theApp.SessionData->HasTrial(0));
    // On the on-line screen and on the summary of the run alike.
    app.prompt.Expect("You cannot quit program while running session!");
    app.Frame().close();
    FeedTrial(45);
    ASSERT_EQ(theApp.GetViewMode(), 3);
    app.prompt.Expect("You cannot quit program while running session!");
    app.Frame().close();
    EXPECT_EQ(theApp.bExiting, 0);
    EXPECT_TRUE(app.prompt.Done());
}

TEST_F(ShortRun, AFailedSaveIsSaidAndKeepsTheRunForAnotherTry)
{
    RunSession();
    FeedTrial(45);
    FeedTrial(45);
    FailTrialRows(true);
    ExpectSave(Prompt::IdYes);
    // One message: the save's failure with the engine's reason.
    app.prompt.Expect("The session could not be saved.");
    const size_t shown = app.prompt.Shown().size();
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_TRUE(app.prompt.Done());
    ASSERT_EQ(app.prompt.Shown().size(), shown + 1);
    EXPECT_NE(app.prompt.Shown().back().find("disk full"), std::string::npos) << app.prompt.Shown().back();
    EXPECT_TRUE(Sessions().empty()) << "nothing of the failed save is kept";
    EXPECT_EQ(theApp.nBackupCount, 0u) << "a failed save is no session since the last backup";
    EXPECT_TRUE(theApp.SessionData->HasTrial(0));
    EXPECT_TRUE(theApp.SessionData->HasTrial(1));
    EXPECT_EQ(theApp.bSessionRunning, 1);
    EXPECT_EQ(theApp.GetViewMode(), 3);
    // The disk has room again: the same run is saved.
    FailTrialRows(false);
    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_EQ(Sessions().size(), 1u);
    EXPECT_EQ(TrialRows(Sessions()[0].SessionRecID).size(), 2u);
    EXPECT_EQ(theApp.nBackupCount, 1u);
}

TEST_F(ShortRun, AFaultInTheEndIsShownAndTheRunGoesOnWithItsData)
{
    RunSession();
    FeedTrial(45);
    FeedTrial(45);
    app.prompt.ExpectDialog(IDD_SAVE_SESSION, [](void*) -> int { throw std::runtime_error("fault"); });
    app.prompt.Expect("Fatal Error encountered! Code = 20004");
    EXPECT_EQ(theApp.RunEndSession(TRUE), 1);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_TRUE(theApp.SessionData->HasTrial(1));
    // A fault in the start leaves the program running, on the list screen.
    theApp.SessionData->Clear();
    theApp.bSessionRunning = 0;
    theApp.AcqWnd->Stop();
    theApp.SetToolbar(IDR_PROTOCOL_TOOLBAR);
    theApp.SetViewMode(1);
    CSessionRecord open;
    ASSERT_TRUE(theApp.Database->AddSession(
        clientId, protocolId, &open, COleDateTime(2024, 1, 2, 3, 4, 5), TRUE, theApp.Questionnaire.get()));
    app.prompt.ExpectDialog(IDD_VIEW_SESSION, [](void*) -> int { throw std::runtime_error("fault"); });
    app.prompt.Expect("Fatal Error encountered! Code = 10017");
    RunSession();
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), 1);
    EXPECT_EQ(theApp.bSessionRunning, 0) << "a start that did not reach the on-line screen is no run";
    EXPECT_EQ(theApp.AcqWnd->bDeviceOpen, 0);
}

// ---- The Run Protocol dialog between trials

TEST_F(ShortRun, TheRunProtocolDialogChoosesTheNextTrialAndStopsTheSession)
{
    theApp.bTrialDialog = 1;
    RunSession();
    EXPECT_EQ(theApp.curProtocol.nCurTrial, 0) << "the first trial starts without the dialog";
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [](void* d) {
        auto* dlg = static_cast<CRunProtocolDlg*>(static_cast<QDialog*>(d));
        EXPECT_TRUE(dlg->ctlNext->isEnabled());
        EXPECT_TRUE(dlg->ctlSummary->isEnabled()) << "a whole minute of trial 0";
        EXPECT_EQ(dlg->ctlTrials->GetItemCount(), 2);
        EXPECT_EQ(dlg->ctlTrials->GetSelectedIndex(), 1);
        dlg->OnNext();
        return dlg->result();
    });
    FeedTrial(45);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.curProtocol.nCurTrial, 1);
    EXPECT_EQ(theApp.bOnlineRunning, 1);
    // After the last trial: Stop session, every trial stored, asks 59482; the summary.
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [this](void* d) {
        auto* dlg = static_cast<CRunProtocolDlg*>(static_cast<QDialog*>(d));
        EXPECT_FALSE(dlg->ctlNext->isEnabled()) << "the last trial";
        app.prompt.Expect("Are you sure to terminate current session?", Prompt::IdYes);
        dlg->OnStopSession();
        return dlg->result();
    });
    FeedTrial(45);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), 3);
    EXPECT_EQ(theApp.bSummaryFromRun, 1);
    EXPECT_EQ(theApp.bSessionFinished, 1);
    // End Session: saved, then the saved session's summary.
    ExpectSave(Prompt::IdYes);
    Trigger(ID_ONLINE_END_SESSION);
    ASSERT_EQ(Sessions().size(), 1u);
    EXPECT_EQ(theApp.curSession.SessionRecID, Sessions()[0].SessionRecID);
    EXPECT_EQ(theApp.nToolbarId, IDR_SUMMARY_TOOLBAR);
    EXPECT_EQ(theApp.GetViewMode(), 3);
    EXPECT_TRUE(theApp.SessionData->HasTrial(0)) << "loaded for its summary";
    EXPECT_EQ(theApp.bSessionRunning, 0);
    EXPECT_EQ(theApp.bSummaryFromRun, 0) << "the run is over: its end is not offered again";
}

// Start Trial between trials (the Run Protocol dialog cancelled, or no trial left) starts
// nothing and leaves the run recording, and Back to Main Mode ends the run as after a
// normal end: once the trial has ended nothing records, whatever the flag says. (Back to
// Main Mode was refused while the flag was set, and with no trial held nothing else led
// off the on-line screen but quitting the program.)
TEST_F(ShortRun, StartTrialWithNoTrialToStartLeavesTheWayBackToMain)
{
    const auto cancel = [](void* d) {
        static_cast<QDialog*>(d)->reject();
        return static_cast<QDialog*>(d)->result();
    };
    struct Case {
        const char* what;
        std::function<void()> endTrial;
        BYTE recording; // as the trial's end leaves it
    };
    const Case cases[] = {
        { "ended by its clock, the dialog cancelled",
            [&] {
                app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, cancel);
                FeedTrial(45);
            },
            1 },
        { "stopped, the dialog cancelled",
            [&] {
                app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, cancel);
                FeedTrial(60, 200, [] { return theApp.nElapsedSec >= 45; });
                app.prompt.Expect("Are you sure to stop trial ?", Prompt::IdYes);
                Trigger(ID_COMMAND_STOP_TRIAL);
            },
            0 },
        { "no trial left: the later one deleted, then Next",
            [&] {
                app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [this](void* d) {
                    auto* dlg = static_cast<CRunProtocolDlg*>(static_cast<QDialog*>(d));
                    dlg->ctlTrials->SelectItem(1);
                    app.prompt.Expect("Are you sure to delete selected trial?", Prompt::IdYes);
                    dlg->OnDelete();
                    EXPECT_TRUE(dlg->ctlNext->isEnabled());
                    dlg->OnNext();
                    return dlg->result();
                });
                FeedTrial(45);
                EXPECT_EQ(theApp.curProtocol.nCurTrial, 1) << "past the one trial left";
            },
            1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        theApp.bTrialDialog = 1;
        RunSession();
        c.endTrial();
        ASSERT_TRUE(app.prompt.Done());
        ASSERT_EQ(theApp.GetViewMode(), 2);
        ASSERT_EQ(theApp.bTrialEnded, 1);
        ASSERT_EQ(theApp.bOnlineRunning, 0);
        ASSERT_EQ(theApp.bRecording, c.recording);
        Trigger(ID_COMMAND_START_TRIAL);
        EXPECT_EQ(theApp.bOnlineRunning, 0) << "nothing started";
        EXPECT_EQ(theApp.bRecording, 1);
        EXPECT_EQ(theApp.GetViewMode(), 2);
        // Back to Main Mode: the question, the choice, the list screen.
        app.prompt.Expect("Are you sure to terminate current session?", Prompt::IdYes);
        if (theApp.bProtocolEdited) {
            app.prompt.Expect("Protocol is updated and will be saved as new !");
            app.prompt.ExpectDialog(IDD_PROTOCOL, [](void*) { return static_cast<int>(Prompt::IdCancel); });
        }
        ExpectSave(Prompt::IdNo);
        Trigger(ID_MODE_BACK_TO_MAIN);
        EXPECT_TRUE(app.prompt.Done());
        EXPECT_EQ(theApp.GetViewMode(), 1);
        EXPECT_EQ(theApp.bSessionRunning, 0);
        EXPECT_TRUE(Sessions().empty()) << "discarded";
        AppState::ReadProtocol(protocolId, theApp.curProtocol);
    }
}

// The status bar of a run: on the run's summary pane 1 names the run's own date, the one
// its save stores (not that of the session viewed before, nor the zero date before any
// session), and nothing while the run holds no trial; on the on-line screen pane 4 names
// no trial past the protocol's last. (Pane 1 showed the session viewed last, or "30 Dec
// 1899"; after Stop session, Edit Trial Notes and Back to Run Session pane 4 read "Trial 3"
// of two.)
TEST_F(ShortRun, TheStatusBarNamesTheRunsOwnDateAndNoTrialPastTheProtocol)
{
    CStatusBar& bar = app.Frame().StatusBar();
    const auto pane = [&](int i) {
        app.Frame().OnTimer();
        return bar.GetPaneText(i).toStdString();
    };
    const auto refreshThePane = [this] {
        Trigger(ID_VIEW_FILTER_PROTOCOLS);
        Trigger(ID_VIEW_FILTER_PROTOCOLS);
        ASSERT_EQ(theApp.nToolbarId, IDR_SUMMARY_TOOLBAR);
    };
    theApp.bPermitFilter = 1;

    // The first run after the start, before any session was viewed or saved; discarded.
    RunSession();
    FeedTrial(45);
    FeedTrial(45);
    ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kSummaryMode);
    refreshThePane();
    COleDateTime first;
    theApp.SessionData->GetTrialDate(first, 0);
    EXPECT_EQ(pane(1), " Session Date : " + first.FormatLocale()) << "not the zero date";
    ExpectSave(Prompt::IdNo);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kListMode);

    // A stored session of another day, viewed.
    const COleDateTime viewed(2026, 12, 20, 7, 56, 55);
    const int stored = Stored::Session(*theApp.Database, clientId, protocolId, viewed);
    Stored::Trial(*theApp.Database, clientId, protocolId, stored, 0, 80, 800.0f, 60.0f);
    app.prompt.ExpectDialog(IDD_VIEW_SESSION, [](void* p) {
        QDialog* d = AsDialog(p);
        Control<QListWidget>(d, "sessions")->setCurrentRow(0);
        Click(d, "ok");
        return ResultOf(d);
    });
    Trigger(ID_MODE_SESSION_SUMMARY);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.nToolbarId, IDR_SUMMARY_TOOLBAR);
    EXPECT_EQ(pane(1), " Session Date : " + viewed.FormatLocale());
    Trigger(ID_BACK_TO_MAIN);

    // The run: both trials with the trial dialog, then Stop session.
    theApp.bTrialDialog = 1;
    RunSession();
    EXPECT_EQ(pane(4), "Trial 1 ");
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [](void* d) {
        auto* dlg = static_cast<CRunProtocolDlg*>(static_cast<QDialog*>(d));
        dlg->OnNext();
        return dlg->result();
    });
    FeedTrial(45);
    EXPECT_EQ(pane(4), "Trial 2 ");
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [this](void* d) {
        auto* dlg = static_cast<CRunProtocolDlg*>(static_cast<QDialog*>(d));
        app.prompt.Expect("Are you sure to terminate current session?", Prompt::IdYes);
        dlg->OnStopSession();
        return dlg->result();
    });
    FeedTrial(45);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kSummaryMode);
    refreshThePane();
    theApp.SessionData->GetTrialDate(first, 0);
    ASSERT_NE(first.FormatLocale(), viewed.FormatLocale());
    const std::string runsDate = pane(1);
    EXPECT_EQ(runsDate, " Session Date : " + first.FormatLocale());

    // Edit Trial Notes, OK: the run's summary again, no longer finished; Back to Run
    // Session, its dialog cancelled: the on-line screen past the last trial.
    app.prompt.ExpectDialog(IDD_TRIAL_NOTE, [](void* p) {
        Click(AsDialog(p), "ok");
        return ResultOf(AsDialog(p));
    });
    Trigger(ID_COMMAND_EDIT_TRIAL_NOTES);
    EXPECT_EQ(pane(1), runsDate);
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [](void* d) {
        static_cast<QDialog*>(d)->reject();
        return static_cast<QDialog*>(d)->result();
    });
    Trigger(ID_MODE_BACK_TO_RUN_SESSION);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kOnlineMode);
    ASSERT_EQ(theApp.curProtocol.nCurTrial, 2);
    EXPECT_EQ(pane(4), "") << "no trial 3 of two";

    // Saved: the date the pane named is the session's.
    app.prompt.Expect("Are you sure to terminate current session?", Prompt::IdYes);
    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());
    const std::vector<CSessionRecord> sessions = Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    const CSessionRecord& saved = sessions[0].SessionRecID == stored ? sessions[1] : sessions[0];
    EXPECT_EQ(runsDate, " Session Date : " + saved.DateCreated.FormatLocale());
}

// The edit screen of a trial recorded on the simulator's built-in series (no "nf" in the
// working folder) draws its dots where the stored raw record marks its beats: the
// simulator releases its intervals as whole seconds pass, so the beats of a second are
// marked on that second's first tick and the samples after it (a sample repeated for each
// beat beyond the tick's one), and the next second's a second later. The intervals, the
// trial's series, are the built-in ones in order.
TEST_F(ShortRun, TheBuiltInSimulatorsBeatsStandWhereItsRecordMarksThemAtEachWholeSecond)
{
    std::remove("nf");
    app.prompt.Expect("File ERROR: nf").Expect("Simulator File not found.");
    RunSession();
    SimulateAndSaveRun();
    const std::vector<CSessionRecord> sessions = Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const std::vector<CTrialData> rows = TrialRows(sessions[0].SessionRecID);
    ASSERT_EQ(rows.size(), 2u);

    app.prompt.ExpectDialog(IDD_EDIT_HR_DATA, EditFirstTrial);
    Trigger(ID_MODE_EDIT_HR_DATA);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kHeartRateEditMode);
    const CECGCheck& check = *AppState::EcgCheck();
    const std::vector<BeatRecord>& beats = check.GetBeats();
    ASSERT_GT(beats.size(), 60u);

    // The beats are the marks of the stored raw record, at the same samples.
    EcgSampleArray stored;
    AppState::EcgCheck()->GetDatabase().GetECG(check.nRecordKey, stored);
    std::vector<int> marked;
    for (size_t k = 0; k < stored.size(); ++k)
        if (stored[k].beat != 0.0f)
            marked.push_back(static_cast<int>(k));
    std::vector<int> drawn;
    for (const BeatRecord& b : beats)
        drawn.push_back(b.nSample);
    EXPECT_EQ(drawn, marked);

    // Their values (intervals, as the simulator reports them) are the built-in ones in
    // order (700 to 800 ms), the trial's series.
    const std::vector<float> series = CSimulator::BuiltInSeries();
    const CTrialData& trial = rows[0].nTrial == 0 ? rows[0] : rows[1];
    ASSERT_EQ(static_cast<size_t>(trial.Ibi.GetSize()), beats.size());
    for (size_t i = 0; i < beats.size(); ++i) {
        EXPECT_NEAR(beats[i].value, series[i % series.size()], 1.0f) << i;
        EXPECT_NEAR(trial.Ibi[static_cast<int>(i)], series[i % series.size()], 1.0f) << i;
    }

    // Where they stand: a beat on the sample after the one before (two in one second), or
    // about a second's ticks (1000 / 55) after it; never an interval's distance apart.
    std::map<int, int> gaps;
    for (size_t i = 1; i < drawn.size(); ++i)
        ++gaps[drawn[i] - drawn[i - 1]];
    for (const auto& [gap, count] : gaps)
        EXPECT_TRUE(gap == 1 || gap == 18 || gap == 19) << gap << " samples between beats, " << count << " times";
    EXPECT_GT(gaps[1], 0) << "two beats of one second side by side";
}

TEST_F(ShortRun, ASummaryOfATrialUnderAMinuteIsRefused)
{
    theApp.bTrialDialog = 1;
    RunSession();
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [](void* d) {
        auto* dlg = static_cast<CRunProtocolDlg*>(static_cast<QDialog*>(d));
        dlg->OnSummary();
        return dlg->result();
    });
    // The trial was stopped after 40 s: less than a minute of data.
    FeedTrial(60, 200, [] { return theApp.nElapsedSec >= 40; });
    app.prompt.Expect("Are you sure to stop trial ?", Prompt::IdYes).Expect("Trial was not complete.");
    Trigger(ID_COMMAND_STOP_TRIAL);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), 2);
    EXPECT_EQ(theApp.bOnlineRunning, 1) << "the dialog's OK starts the trial";
}

// A run whose trial list gained a trial in the Run Protocol dialog.
class EditedRun : public ShortRun {
protected:
    // Stopped in the dialog with the first trial recorded; the summary is up.
    void EditTrialsAndStop()
    {
        theApp.bTrialDialog = 1;
        RunSession();
        app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [this](void* d) {
            auto* dlg = static_cast<CRunProtocolDlg*>(static_cast<QDialog*>(d));
            app.prompt.ExpectDialog(IDD_TRIAL_PROPERTIES, [](void* t) {
                auto* trial = static_cast<CTrialPropDlg*>(static_cast<QDialog*>(t));
                trial->findChild<QLineEdit*>("name")->setText("Paced breathing");
                trial->OnOK();
                return trial->result();
            });
            app.prompt.Expect("Non standard ZEL test!");
            dlg->OnAdd();
            EXPECT_EQ(dlg->ctlTrials->GetItemCount(), 3);
            app.prompt.Expect("There are incomplete trials in this session! Proceed?", Prompt::IdYes);
            dlg->OnStopSession();
            return dlg->result();
        });
        FeedTrial(45);
        ASSERT_EQ(theApp.curProtocol.Trials.size(), 3u);
        EXPECT_EQ(theApp.curProtocol.Trials[2].DurationSec, 60.0f) << "the whole minutes of the current trial";
        EXPECT_EQ(theApp.bProtocolEdited, 1);
        ASSERT_EQ(theApp.GetViewMode(), 3);
    }

    void ExpectNewProtocolCancelled()
    {
        app.prompt.Expect("Protocol is updated and will be saved as new !");
        app.prompt.ExpectDialog(IDD_PROTOCOL, [](void*) { return static_cast<int>(Prompt::IdCancel); });
    }
};

// The protocol dialog cancelled goes on to the choice of the end of the session. (It once
// went back to the run, which could then be neither saved nor discarded.)
TEST_F(EditedRun, AnEditedProtocolIsSavedAsNewBeforeTheSessionAndACancelGoesOnToTheChoice)
{
    EditTrialsAndStop();
    // Cancelled, then the choice cancelled too: the run goes on.
    ExpectNewProtocolCancelled();
    ExpectSave(Prompt::IdCancel);
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_TRUE(Sessions().empty());
    EXPECT_EQ(theApp.bSessionRunning, 1);
    EXPECT_TRUE(theApp.SessionData->HasTrial(0));

    // Cancelled, then Yes: saving needs the new protocol, and without it the choice comes
    // again. Nothing is ever saved under the protocol the trials no longer match.
    ExpectNewProtocolCancelled();
    app.prompt.ExpectDialog(IDD_SAVE_SESSION, [](void* d) {
        auto* dlg = static_cast<CSaveSessionDlg*>(static_cast<QDialog*>(d));
        dlg->OnYes();
        return dlg->result();
    });
    ExpectNewProtocolCancelled();
    ExpectSave(Prompt::IdCancel);
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_TRUE(Sessions().empty());
    EXPECT_EQ(theApp.bSessionRunning, 1);

    // OK stores the edited trials as a new protocol, and the session goes with it.
    app.prompt.Expect("Protocol is updated and will be saved as new !");
    app.prompt.ExpectDialog(IDD_PROTOCOL, [](void* d) {
        auto* dlg = static_cast<CProtocolDlg*>(static_cast<QDialog*>(d));
        EXPECT_EQ(dlg->GetMode(), CProtocolDlg::ModeNew);
        EXPECT_EQ(dlg->Protocol.Trials.size(), 3u) << "the running protocol's trial list";
        dlg->findChild<QLineEdit*>("name")->setText("Three trials");
        dlg->OnOK();
        return dlg->result();
    });
    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_TRUE(app.prompt.Done());
    const int edited = theApp.curProtocol.ProtocolRecID;
    ASSERT_NE(edited, protocolId);
    CProtocolRecord stored;
    ASSERT_TRUE(theApp.Database->GetProtocol(edited, &stored));
    EXPECT_EQ(stored.Name, "Three trials");
    EXPECT_EQ(stored.Trials.size(), 3u);
    std::vector<CSessionRecord> sessions;
    theApp.Database->GetSessionList(clientId, edited, sessions);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(Sessions().empty()) << "nothing under the protocol the trials no longer match";
    EXPECT_EQ(theApp.bProtocolEdited, 0);
}

TEST_F(EditedRun, ARunWhoseNewProtocolWasCancelledCanBeDiscardedAndTheProgramQuit)
{
    EditTrialsAndStop();
    ASSERT_TRUE(RunHoldsUnsavedData());
    ExpectNewProtocolCancelled();
    ExpectSave(Prompt::IdNo);
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), 1) << "back on the list screen";
    EXPECT_EQ(theApp.bSessionRunning, 0);
    EXPECT_FALSE(theApp.SessionData->HasTrial(0));
    EXPECT_TRUE(Sessions().empty());
    CProtocolRecord kept;
    ASSERT_TRUE(theApp.Database->GetProtocol(protocolId, &kept));
    EXPECT_EQ(kept.Trials.size(), 2u) << "the stored protocol as it was";
    EXPECT_FALSE(RunHoldsUnsavedData()) << "quitting is allowed";
}

// ---- A session kept open and continued

TEST_F(ShortRun, ASessionKeptOpenIsContinuedAndSavedCompleteAsOneSession)
{
    // The first run: trial 0 recorded, then kept open, with an answer of the questionnaire.
    RunSession();
    EXPECT_EQ(theApp.Questionnaire->InitialAnswers[0], -1) << "a new session starts without answers";
    theApp.Questionnaire->InitialAnswers[0] = 3;
    FeedTrial(45);
    FeedTrial(10);
    ExpectSave(Prompt::IdYes, true);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_EQ(OpenSessions().size(), 1u);
    const int first = OpenSessions()[0].SessionRecID;
    ASSERT_EQ(TrialRows(first).size(), 1u);

    // The second run offers to continue it; OK goes on after its last stored trial.
    app.prompt.ExpectDialog(IDD_VIEW_SESSION, ContinueFirstOffered);
    RunSession();
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.bContinueSession, 1);
    EXPECT_EQ(theApp.curProtocol.nCurTrial, 1);
    EXPECT_TRUE(theApp.SessionData->HasTrial(0)) << "the stored trial is back";
    EXPECT_EQ(theApp.Questionnaire->InitialAnswers[0], 3) << "its answers stay";
    FeedTrial(45);
    ASSERT_EQ(theApp.GetViewMode(), 3);
    ExpectSave(Prompt::IdYes, false);
    Trigger(ID_MODE_BACK_TO_MAIN);

    const std::vector<CSessionRecord> sessions = Sessions();
    ASSERT_EQ(sessions.size(), 1u) << "the continued session is replaced";
    EXPECT_NE(sessions[0].SessionRecID, first);
    EXPECT_TRUE(OpenSessions().empty());
    const std::vector<CTrialData> rows = TrialRows(sessions[0].SessionRecID);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].nTrial, 0);
    EXPECT_EQ(rows[1].nTrial, 1);
    EXPECT_EQ(EcgRecords(sessions[0].SessionRecID).size(), 2u);
    EXPECT_TRUE(EcgRecords(first).empty()) << "the old session's raw rows go with it";
    EXPECT_EQ(theApp.bContinueSession, 0);

    // The protocol run again without a new start saves a second session beside it.
    theApp.curProtocol.nCurTrial = 0;
    theApp.bSessionRunning = 1;
    theApp.SetRecording();
    theApp.SetViewMode(2);
    theApp.StartTrial();
    FeedTrial(45);
    FeedTrial(45);
    ExpectSave(Prompt::IdYes, false);
    EXPECT_EQ(theApp.RunEndSession(FALSE), 0);
    EXPECT_EQ(Sessions().size(), 2u) << "the session saved before stays";
}

// A stored trial run again in a continued session: the saved session holds the new raw
// record for it and every other trial's own.
TEST_F(ShortRun, ATrialRunAgainInAContinuedSessionKeepsEachTrialsOwnRawRecord)
{
    const auto stopAt = [this](int seconds) {
        if (!theApp.bRecording)
            Trigger(ID_COMMAND_START_TRIAL);
        FeedTrial(80, 200, [seconds] { return theApp.nElapsedSec >= seconds; });
        app.prompt.Expect("Are you sure to stop trial ?", Prompt::IdYes);
        Trigger(ID_COMMAND_STOP_TRIAL);
    };
    for (const auto& [again, kept] : { std::pair { 0, true }, std::pair { 1, true }, std::pair { 0, false } }) {
        SCOPED_TRACE(std::to_string(again) + (kept ? " kept" : " too short"));
        theApp.bTrialDialog = 0;
        // The first run: trial 0 stopped at 40 s, trial 1 at 50 s; kept open.
        RunSession();
        stopAt(40);
        stopAt(50);
        ASSERT_EQ(theApp.GetViewMode(), 3);
        ExpectSave(Prompt::IdYes, true);
        Trigger(ID_MODE_BACK_TO_MAIN);
        ASSERT_EQ(OpenSessions().size(), 1u);
        const int first = OpenSessions()[0].SessionRecID;
        const std::vector<std::pair<int, size_t>> before = EcgRecords(first);
        ASSERT_EQ(before.size(), 2u);
        ASSERT_NE(before[0].second, before[1].second) << "the records must be told apart";
        const std::vector<CTrialData> rowsBefore = TrialRows(first);
        ASSERT_EQ(rowsBefore.size(), 2u);

        // Continued with the Run Protocol dialog: the trial is run again, whole, then the
        // session is stopped.
        theApp.bTrialDialog = 1;
        app.prompt.ExpectDialog(IDD_VIEW_SESSION, ContinueFirstOffered);
        app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [again](void* d) {
            auto* dlg = static_cast<CRunProtocolDlg*>(static_cast<QDialog*>(d));
            dlg->ctlTrials->SelectItem(again);
            dlg->OnStartTrial();
            return dlg->result();
        });
        RunSession();
        ASSERT_TRUE(app.prompt.Done());
        ASSERT_EQ(theApp.curProtocol.nCurTrial, again);
        app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [this, kept](void* d) {
            auto* dlg = static_cast<CRunProtocolDlg*>(static_cast<QDialog*>(d));
            app.prompt.Expect("Are you sure to terminate current session?", Prompt::IdYes);
            if (!kept)
                app.prompt.Expect("Trial was not complete.");
            dlg->OnStopSession();
            return dlg->result();
        });
        if (kept) {
            FeedTrial(80);
        } else {
            // Restarted after 10 s, then stopped with 25 beats: too few to be kept.
            FeedTrial(80, 200, [] { return theApp.nElapsedSec >= 10; });
            Trigger(ID_COMMAND_RESTART_TRIAL);
            FeedTrial(80, 200, [] { return theApp.nElapsedSec >= 20; });
            app.prompt.Expect("Are you sure to stop trial ?", Prompt::IdYes);
            Trigger(ID_COMMAND_STOP_TRIAL);
        }
        ASSERT_TRUE(app.prompt.Done());
        ASSERT_EQ(theApp.GetViewMode(), kept ? 3 : 2);
        std::vector<std::pair<int, size_t>> expected = before;
        if (kept) {
            const EcgRecord* rerun = AppState::EcgCheck()->GetRecord(again);
            ASSERT_NE(rerun, nullptr);
            expected[static_cast<size_t>(again)].second = rerun->samples.size();
            ASSERT_NE(expected, before);
        }
        ExpectSave(Prompt::IdYes, false);
        Trigger(ID_MODE_BACK_TO_MAIN);
        EXPECT_TRUE(app.prompt.Done());

        const std::vector<CSessionRecord> sessions = Sessions();
        ASSERT_EQ(sessions.size(), 1u);
        const int saved = sessions[0].SessionRecID;
        std::vector<std::pair<int, size_t>> records = EcgRecords(saved);
        std::sort(records.begin(), records.end());
        EXPECT_EQ(records, expected);
        EXPECT_TRUE(EcgRecords(first).empty()) << "the old session's raw rows go with it";
        // Each trial row's intervals are the beats of its own record.
        const std::vector<CTrialData> rows = TrialRows(saved);
        ASSERT_EQ(rows.size(), 2u);
        for (int t = 0; t < 2; ++t) {
            const int beats = rows[static_cast<size_t>(t)].Ibi.GetSize();
            if (kept && t == again)
                EXPECT_GT(beats, rowsBefore[static_cast<size_t>(t)].Ibi.GetSize()) << "the whole minute";
            else
                EXPECT_EQ(beats, rowsBefore[static_cast<size_t>(t)].Ibi.GetSize()) << t << " as it was";
        }
        // Edit HR data on each trial shows that trial's record.
        for (const auto& [trial, samples] : expected) {
            const int id = AppState::EcgCheck()->GetDatabase().FindECG(clientId, protocolId, saved, trial);
            EcgSampleArray stored;
            AppState::EcgCheck()->GetDatabase().GetECG(id, stored);
            EXPECT_EQ(stored.size(), samples) << trial;
        }
        std::string reason;
        ASSERT_TRUE(RemoveSessionRows(*theApp.Database, &AppState::EcgCheck()->GetDatabase(), sessions[0], reason))
            << reason;
    }
}

TEST_F(ShortRun, AContinuedSessionRemovedMeanwhileIsSavedAsANewSessionAndSaidSo)
{
    const int first = KeptOpenRun(10);
    app.prompt.ExpectDialog(IDD_VIEW_SESSION, ContinueFirstOffered);
    RunSession();
    ASSERT_EQ(theApp.bContinueSession, 1);
    // Another window removes the session being continued.
    ASSERT_TRUE(theApp.Database->dbDVX->Exec("DELETE FROM Session WHERE SessionRecID = " + std::to_string(first)));
    FeedTrial(45);
    ASSERT_EQ(theApp.GetViewMode(), 3);
    ExpectSave(Prompt::IdYes, false);
    app.prompt.Expect("The session this run continued is no longer in the database");
    const size_t shown = app.prompt.Shown().size();
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(app.prompt.Shown().size(), shown + 1) << "one message";
    EXPECT_EQ(theApp.GetViewMode(), 1);
    // The run as it was: the trial it continued and the one it added.
    const std::vector<CSessionRecord> sessions = Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_NE(sessions[0].SessionRecID, first);
    EXPECT_EQ(TrialRows(sessions[0].SessionRecID).size(), 2u);
    EXPECT_EQ(EcgRecords(sessions[0].SessionRecID).size(), 2u);
    EXPECT_EQ(theApp.bContinueSession, 0);
}

// Other databases are moved in place of the open ones while a run is in hand here
// (another instance's restore of them is refused). The next step opens the databases in
// place and says so; the run keeps its data and is saved as a new session of those
// databases: their protocol of the run's key holds other trials, so the run's protocol is
// saved as a new one, and their client of that key is another person, so the client is
// chosen anew.
TEST_F(ShortRun, ARunInHandWhenOtherDatabasesArePutInPlaceIsSavedAsANewSessionThere)
{
    RunSession();
    FeedTrial(45);
    FeedTrial(45);
    ASSERT_EQ(theApp.GetViewMode(), 3);
    Stored::OtherPairMovedIn(app.dir.File("elsewhere"), [&](CFFDbase& main, CECGDatabase&) {
        ASSERT_EQ(Stored::Client(main, "Other", "Person"), clientId);
        ASSERT_EQ(Stored::Protocol(main, "Three trials", 3, 120.0f), protocolId);
    });

    // Back to Main Mode: said first, then the protocol is stored as a new one and the session
    // under the client the user chooses (nothing is offered: the client of the run's key is
    // another person there), here the only one there.
    std::string said;
    app.prompt.Expect("Other databases have been put in place of the ones open here", Prompt::IdOk, [&] {
        said = app.prompt.Shown().back();
        EXPECT_EQ(theApp.bSessionRunning, 1);
        EXPECT_EQ(theApp.curClient.ClientRecID, 0);
        EXPECT_EQ(theApp.bProtocolEdited, 1);
    });
    app.prompt.Expect("Protocol is updated and will be saved as new !");
    int newProtocol = 0;
    app.prompt.ExpectDialog(IDD_PROTOCOL, [&newProtocol](void* d) {
        auto* dlg = static_cast<CProtocolDlg*>(static_cast<QDialog*>(d));
        EXPECT_EQ(dlg->Protocol.Trials.size(), 2u) << "the run's trials";
        dlg->findChild<QLineEdit*>("name")->setText("Two trials");
        dlg->OnOK();
        newProtocol = dlg->Protocol.ProtocolRecID;
        return dlg->result();
    });
    ExpectSaveChoosing(0);
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_NE(said.find("The run in hand is kept and will be saved as a new session."), std::string::npos) << said;
    EXPECT_NE(said.find("saved as a new protocol"), std::string::npos) << said;
    EXPECT_NE(said.find("choose the client when you save the run"), std::string::npos) << said;
    EXPECT_EQ(theApp.GetViewMode(), 1);
    ASSERT_NE(newProtocol, 0);
    ASSERT_NE(newProtocol, protocolId);
    std::vector<CSessionRecord> saved;
    theApp.Database->GetSessionList(clientId, newProtocol, saved);
    ASSERT_EQ(saved.size(), 1u);
    std::vector<CTrialData> rows;
    TrialRowState read;
    theApp.Database->LoadExportTrials(clientId, saved[0].SessionRecID, rows, read);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(StoredEcgRecords(clientId, newProtocol, saved[0].SessionRecID).size(), 2u);
    EXPECT_TRUE(Sessions().empty()) << "nothing under the other protocol of the old key";
}

// The old session's raw rows of trials the continued run does not hold (here a row of trial
// 5, which its protocol lacks) go with the old session, whether or not the run has raw
// records of its own to store; a held trial's row that was not saved again (its record did
// not load) goes on with the new session.
TEST_F(ShortRun, AContinuedSessionsSaveLeavesNoRawRowOfTheOldSession)
{
    for (const bool ownRecords : { true, false }) {
        SCOPED_TRACE(ownRecords ? "the run stores raw records" : "the run stores none");
        const int first = KeptOpenRun(45);
        ASSERT_NE(
            AppState::EcgCheck()->GetDatabase().SaveECG(clientId, first, protocolId, 5, { { 1.0f, 0.0f, 1 } }), 0);
        std::vector<std::pair<int, size_t>> held = EcgRecords(first);
        ASSERT_EQ(held.size(), 3u);
        std::erase_if(held, [](const std::pair<int, size_t>& r) { return r.first == 5; });
        std::sort(held.begin(), held.end());
        app.prompt.ExpectDialog(IDD_VIEW_SESSION, ContinueFirstOffered);
        RunSession();
        ASSERT_EQ(theApp.bContinueSession, 1);
        ASSERT_EQ(theApp.GetViewMode(), 3);
        if (!ownRecords)
            AppState::EcgCheck()->ClearRecords();
        ExpectSave(Prompt::IdYes, false);
        Trigger(ID_MODE_BACK_TO_MAIN);
        ASSERT_TRUE(app.prompt.Done());
        ASSERT_EQ(Sessions().size(), 1u);
        std::vector<int> left;
        for (const auto& [trial, samples] : EcgRecords(first))
            left.push_back(trial);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, std::vector<int> {}) << "trial 5's row is gone, trials 0 and 1 are saved again or moved";
        std::vector<std::pair<int, size_t>> kept = EcgRecords(Sessions()[0].SessionRecID);
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, held) << "trials 0 and 1 with their samples";
        std::string reason;
        ASSERT_TRUE(RemoveSessionRows(*theApp.Database, &AppState::EcgCheck()->GetDatabase(), Sessions()[0], reason))
            << reason;
    }
}

// The application's Delete Session removes the session's raw records with its rows, and
// says so; the raw records of another session stay.
TEST_F(ShortRun, DeleteSessionRemovesTheRawRecordsInTheSameTransaction)
{
    RunSession();
    FeedTrial(45);
    FeedTrial(45);
    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    const int kept = KeptOpenRun(45);
    ASSERT_EQ(Sessions().size(), 2u);
    const int removed = Sessions()[0].SessionRecID == kept ? Sessions()[1].SessionRecID : Sessions()[0].SessionRecID;
    ASSERT_EQ(EcgRecords(removed).size(), 2u);
    theApp.curSession.SessionRecID = removed;
    app.prompt.Expect("You are about to delete selected session.", Prompt::IdYes)
        .Expect("The selected session has been deleted!");
    EXPECT_TRUE(theApp.DeleteSession());
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_TRUE(TrialRows(removed).empty());
    EXPECT_TRUE(EcgRecords(removed).empty()) << "its raw records went with it";
    EXPECT_EQ(EcgRecords(kept).size(), 2u);
    // A session no longer there: nothing removed, and said.
    app.prompt.Expect("You are about to delete selected session.", Prompt::IdYes)
        .Expect("Cannot delete selected session!");
    EXPECT_FALSE(theApp.DeleteSession());
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(EcgRecords(kept).size(), 2u);
}

TEST_F(ShortRun, AContinuedSessionWithEveryTrialStoredGoesToItsSummary)
{
    const int first = KeptOpenRun(45);

    app.prompt.ExpectDialog(IDD_VIEW_SESSION, ContinueFirstOffered);
    RunSession();
    EXPECT_EQ(theApp.GetViewMode(), 3) << "no trial is left to run";
    EXPECT_EQ(theApp.bSessionFinished, 1);
    EXPECT_EQ(theApp.bOnlineRunning, 0);
    ExpectSave(Prompt::IdYes, false);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_EQ(Sessions().size(), 1u);
    EXPECT_NE(Sessions()[0].SessionRecID, first);
    EXPECT_TRUE(OpenSessions().empty());
    EXPECT_EQ(TrialRows(Sessions()[0].SessionRecID).size(), 2u);
}

TEST_F(ShortRun, TheContinueDialogsOtherAnswers)
{
    CSessionRecord open;
    ASSERT_TRUE(theApp.Database->AddSession(
        clientId, protocolId, &open, COleDateTime(2024, 1, 2, 3, 4, 5), TRUE, theApp.Questionnaire.get()));
    // Cancel: the device is closed and the list screen stays.
    app.prompt.ExpectDialog(IDD_VIEW_SESSION, [](void* d) {
        static_cast<CViewSessionDlg*>(static_cast<QDialog*>(d))->OnCancel();
        return static_cast<QDialog*>(d)->result();
    });
    RunSession();
    EXPECT_EQ(theApp.GetViewMode(), 1);
    EXPECT_EQ(theApp.bSessionRunning, 0);
    EXPECT_EQ(theApp.AcqWnd->bDeviceOpen, 0);
    // New session: trial 0 from the start.
    app.prompt.ExpectDialog(IDD_VIEW_SESSION, [](void* d) {
        static_cast<CViewSessionDlg*>(static_cast<QDialog*>(d))->OnNewSession();
        return static_cast<QDialog*>(d)->result();
    });
    RunSession();
    EXPECT_EQ(theApp.GetViewMode(), 2);
    EXPECT_EQ(theApp.bContinueSession, 0);
    EXPECT_EQ(theApp.curProtocol.nCurTrial, 0);
}

TEST_F(ShortRun, TheScreenSaverIsHeldOffFromTheStartToTheEndOfTheRun)
{
    ScreenSaverStub desktop;
    if (!desktop.Running() || !desktop.StartService())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    Desktop::SetScreenSaverBus(ScreenSaverStub::ClientConnection());
    // A start that is refused gives it back at once.
    theApp.AcqWnd->SetDeviceType(DevPulseSensor);
    app.prompt.Expect("No sensor detected.");
    RunSession();
    EXPECT_EQ(desktop.Inhibits(), 1);
    EXPECT_EQ(desktop.Held(), 0);
    theApp.AcqWnd->SetDeviceType(DevSimulator);
    RunSession();
    EXPECT_EQ(desktop.Held(), 1);
    FeedTrial(45);
    FeedTrial(45);
    EXPECT_EQ(desktop.Held(), 1) << "also on the summary of the run";
    ExpectSave(Prompt::IdNo);
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_EQ(desktop.Held(), 0);
    EXPECT_EQ(desktop.Released(), ScreenSaverStub::kCookie);
    Desktop::SetScreenSaverBus({});
}

// ---- The start's refusals

TEST_F(ShortRun, TheStartRefusesWithoutTrialsSelectionOrSensor)
{
    // A device type that does not open: the message, whatever its code; only the
    // simulator runs without a sensor. The ECG units (and code 10) meet the electrode
    // check first; the driver libraries find no unit (device.ini has no [emulator]).
    AppServices::SetLibraryFolder(BinPath(""));
    for (int type : { 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, -1 }) {
        theApp.AcqWnd->SetDeviceType(type);
        app.prompt.Expect("No sensor detected.");
        RunSession();
        if (DeviceTypes::Of(type).electrodeCheck) {
            EXPECT_TRUE(AnswerElectrodeCheck(app.Frame(), "ok")) << type;
        }
        EXPECT_TRUE(app.prompt.Done()) << type;
        EXPECT_EQ(theApp.GetViewMode(), 1) << type;
        EXPECT_EQ(theApp.bSessionRunning, 0) << type;
    }
    AppServices::SetLibraryFolder({});
    theApp.AcqWnd->SetDeviceType(DevSimulator);
    // No client: 59481.
    theApp.nClientRecID = 0;
    app.prompt.Expect("Protocol or client are not selected.");
    RunSession();
    EXPECT_TRUE(app.prompt.Done());
    theApp.nClientRecID = clientId;
    // A protocol without trials.
    theApp.curProtocol.Trials.clear();
    app.prompt.Expect("No trials found in the selected protocol.");
    RunSession();
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), 1);
    EXPECT_EQ(theApp.bSessionRunning, 0) << "a start that did not reach the on-line screen is no run";
    EXPECT_EQ(theApp.AcqWnd->bDeviceOpen, 0);
}

TEST_F(ShortRun, WithoutASelectedProtocolTheStartAsksForOne)
{
    CProtocolRecord second;
    second.Name = "Another";
    second.Trials.resize(1);
    second.Trials[0].DurationSec = 120;
    ASSERT_TRUE(theApp.Database->AddProtocol(&second));
    theApp.bProtocolSelected = 0;
    // Cancel: no start.
    app.prompt.ExpectDialog(IDD_SELECT_PROTOCOL, [](void* d) {
        static_cast<QDialog*>(d)->reject();
        return static_cast<QDialog*>(d)->result();
    });
    theApp.RunSession();
    EXPECT_EQ(theApp.GetViewMode(), 1);
    EXPECT_EQ(theApp.bSessionRunning, 0);
    // The protocol chosen is the one run.
    app.prompt.ExpectDialog(IDD_SELECT_PROTOCOL, [](void* d) {
        auto* list = static_cast<QDialog*>(d)->findChild<QListWidget*>("protocols");
        const QList<QListWidgetItem*> found = list->findItems("Another", Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        list->setCurrentItem(found.value(0));
        static_cast<CModalDialog*>(static_cast<QDialog*>(d))->OnOK();
        return static_cast<QDialog*>(d)->result();
    });
    theApp.RunSession();
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.curProtocol.ProtocolRecID, second.ProtocolRecID);
    EXPECT_EQ(theApp.bProtocolSelected, 1);
    EXPECT_EQ(theApp.GetViewMode(), 2);
    EXPECT_EQ(theApp.pOnlineWnd->nDurationSec, 120);
    EXPECT_TRUE(InOrder(Codes(), { 10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10013 }));
}

// The questionnaire wizard of a run: item 1 answered with `value`, then Finish on the
// last page (or Cancel on the first page with value 0).
std::function<int(void*)> Questionnaire(bool initial, int value)
{
    return [initial, value](void* d) {
        auto* sheet = static_cast<CTestSheet*>(static_cast<QDialog*>(d));
        EXPECT_EQ(sheet->bInitial != FALSE, initial);
        EXPECT_EQ(theApp.bOnlineRunning, 0) << "no trial runs meanwhile";
        if (value == 0) {
            EXPECT_TRUE(Click(sheet, "cancel"));
            return ResultOf(sheet);
        }
        EXPECT_TRUE(Click(sheet, "next"));
        EXPECT_TRUE(Click(sheet->currentPage(), ("scale" + std::to_string(value)).c_str()));
        while (sheet->currentPage() != sheet->pLastPage)
            EXPECT_TRUE(Click(sheet, "next"));
        EXPECT_TRUE(Click(sheet, "finish"));
        return ResultOf(sheet);
    };
}

TEST_F(ShortRun, AProtocolWithTheQuestionnaireAsksBeforeTheFirstTrialAndAfterACompleteEnd)
{
    theApp.curProtocol.Questionary = 1;
    ASSERT_TRUE(theApp.Database->UpdateProtocol(protocolId, &theApp.curProtocol));
    app.prompt.ExpectDialog(IDD_QUEST_PAGE2, Questionnaire(true, 3));
    RunSession();
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), 2);
    EXPECT_EQ(theApp.bOnlineRunning, 1);
    EXPECT_TRUE(InOrder(Codes(), { 10009, 10010, 10011, 10012, 10018, 10021 }));
    FeedTrial(45);
    FeedTrial(45);
    ASSERT_EQ(theApp.GetViewMode(), 3);
    // Saved complete: the final questionnaire after the End Session Options.
    ExpectSave(Prompt::IdYes, false);
    app.prompt.ExpectDialog(IDD_QUEST_PAGE2, Questionnaire(false, 8));
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_TRUE(app.prompt.Done());
    ASSERT_EQ(Sessions().size(), 1u);
    const int session = Sessions()[0].SessionRecID;
    theApp.Questionnaire->Reset();
    theApp.Database->LoadQuestionnaire(clientId, session, protocolId, theApp.Questionnaire.get());
    EXPECT_EQ(theApp.Questionnaire->InitialAnswers[0], 2) << "PreTestData";
    EXPECT_EQ(theApp.Questionnaire->FinalAnswers[0], 7) << "PostTestData";

    // A run whose wizard is cancelled goes on; kept open, it asks nothing at its end.
    app.prompt.ExpectDialog(IDD_QUEST_PAGE2, Questionnaire(true, 0));
    RunSession();
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), 2);
    FeedTrial(45);
    FeedTrial(45);
    ExpectSave(Prompt::IdYes, true);
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_TRUE(app.prompt.Done());
    ASSERT_EQ(OpenSessions().size(), 1u);
    theApp.Questionnaire->Reset();
    theApp.Database->LoadQuestionnaire(
        clientId, OpenSessions()[0].SessionRecID, protocolId, theApp.Questionnaire.get());
    EXPECT_EQ(theApp.Questionnaire->InitialAnswers[0], -1);
    EXPECT_EQ(theApp.Questionnaire->FinalAnswers[0], -1);
}

} // namespace

// ---- Trial notes on the summary, on screen and on paper

namespace {

// The note of each page drawn into `log`: the page's trial name (one of `names`) and the
// text beside its "Trial note: ".
std::vector<std::pair<std::string, std::string>> PageNotes(const DcLog& log, const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, std::string>> out;
    const std::vector<const DcRecord*> texts = log.Find("Text");
    std::string page;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (std::find(names.begin(), names.end(), texts[i]->text) != names.end())
            page = texts[i]->text;
        if (texts[i]->text != "Trial note: ")
            continue;
        const bool beside = i + 1 < texts.size() && std::abs(texts[i + 1]->v[1] - texts[i]->v[1]) < 10;
        out.emplace_back(page, beside ? texts[i + 1]->text : std::string());
    }
    return out;
}

} // namespace

class ThreeTrialRun : public RunFixture {
protected:
    ThreeTrialRun()
        : RunFixture(60.0f, 3)
    {
    }
};

// A note typed between the trials is the trial the list selects; one typed after the last
// trial (no row selected) is the last trial's. The summary shows each trial's own note on
// screen and on paper, during the run and once the session is stored.
TEST_F(ThreeTrialRun, EachTrialsNoteStandsUnderItOnScreenAndOnPaper)
{
    theApp.bTrialDialog = 1;
    const auto typeNote = [](void* d, const char* text, int selected) {
        auto* dlg = static_cast<CRunProtocolDlg*>(static_cast<QDialog*>(d));
        EXPECT_EQ(dlg->ctlTrials->GetSelectedIndex(), selected);
        dlg->ctlNote->setText(text);
        dlg->OnNoteChanged();
        return dlg;
    };
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [typeNote](void* d) {
        CRunProtocolDlg* dlg = typeNote(d, "between one and two", 1);
        dlg->OnNext();
        return dlg->result();
    });
    RunSession();
    FeedTrial(45);
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [](void* d) {
        auto* dlg = static_cast<CRunProtocolDlg*>(static_cast<QDialog*>(d));
        dlg->OnNext();
        return dlg->result();
    });
    FeedTrial(45);
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [this, typeNote](void* d) {
        CRunProtocolDlg* dlg = typeNote(d, "after the last", -1);
        app.prompt.Expect("Are you sure to terminate current session?", Prompt::IdYes);
        dlg->OnStopSession();
        return dlg->result();
    });
    FeedTrial(45);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), 3);

    const std::vector<std::string> names = { "Trial 1", "Trial 2", "Trial 3" };
    const std::vector<std::pair<std::string, std::string>> expected
        = { { "Trial 1", "" }, { "Trial 2", "between one and two" }, { "Trial 3", "after the last" } };
    CReviewWnd& review = *app.Frame().View()->ReviewWnd();
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        CRecordingDC screen(DeviceCaps::Display(1280, 1024));
        review.ReportScrView()->ReportView()->OnDraw(&screen);
        EXPECT_EQ(PageNotes(screen.Log(), names), expected) << "on screen";
        std::vector<std::pair<std::string, std::string>> paper;
        for (unsigned sheet = 1; sheet <= 3; ++sheet) {
            CRecordingDC printer(DeviceCaps::Display(4800, 6300), true);
            CPrintInfo info;
            info.nMaxPage = 3;
            info.nCurPage = sheet;
            info.rectDraw = RECT { 0, 0, 4800, 6300 };
            review.Print(&printer, &info);
            for (const auto& page : PageNotes(printer.Log(), names))
                paper.push_back(page);
        }
        EXPECT_EQ(paper, expected) << "on paper";
    };
    check("the run's summary");

    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());
    // Another session's notes are in hand when the stored one is shown.
    theApp.TrialNotes->Load(clientId, protocolId, 0);
    theApp.TrialNotes->SetNote(0, "another session's note");
    theApp.curSession = Sessions().back();
    theApp.nSessionRecID = theApp.curSession.SessionRecID;
    theApp.ShowSessionSummary();
    check("the stored session's summary");
}

// The trials a continued run has stored, one of them run again, keep their places in the
// protocol the end of the run saves as new: Delete and Insert are offered only after the
// last stored trial, a rename is free, the later trials move with their notes, and the
// protocol keeps the running one's name, its duration unchanged.
TEST_F(ThreeTrialRun, TheEndOfRunsProtocolKeepsTheStoredTrialsInTheirPlaces)
{
    // Trials 0, 1 and 2 stored; kept open.
    RunSession();
    for (int t = 0; t < 3; ++t)
        FeedTrial(45);
    ExpectSave(Prompt::IdYes, true);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_EQ(OpenSessions().size(), 1u);

    // Continued: trial 0 run again, a trial added with a note, the session stopped.
    theApp.bTrialDialog = 1;
    app.prompt.ExpectDialog(IDD_VIEW_SESSION, ContinueFirstOffered);
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [](void* d) {
        auto* dlg = static_cast<CRunProtocolDlg*>(static_cast<QDialog*>(d));
        dlg->ctlTrials->SelectItem(0);
        dlg->OnStartTrial();
        return dlg->result();
    });
    RunSession();
    ASSERT_TRUE(app.prompt.Done());
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [this](void* d) {
        QDialog* dlg = AsDialog(d);
        app.prompt.ExpectDialog(IDD_TRIAL_PROPERTIES, [](void* t) {
            Control<QLineEdit>(AsDialog(t), "name")->setText("Paced");
            Click(AsDialog(t), "ok");
            return ResultOf(AsDialog(t));
        });
        app.prompt.Expect("Non standard ZEL test!");
        Click(dlg, "add");
        auto* run = static_cast<CRunProtocolDlg*>(dlg);
        run->ctlTrials->clearSelection();
        run->ctlTrials->SelectItem(3);
        run->ctlNote->setText("six breaths a minute");
        run->OnNoteChanged();
        app.prompt.Expect("There are incomplete trials in this session! Proceed?", Prompt::IdYes);
        Click(dlg, "stopSession");
        return ResultOf(dlg);
    });
    FeedTrial(45);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), 3);

    app.prompt.Expect("Protocol is updated and will be saved as new !");
    app.prompt.ExpectDialog(IDD_PROTOCOL, [this](void* p) {
        QDialog* d = AsDialog(p);
        auto* trials = Control<CMyListCtrl>(d, "trials");
        const auto select = [trials](int row) { trials->setCurrentItem(trials->topLevelItem(row)); };
        EXPECT_EQ(trials->GetItemCount(), 4);
        for (int row = 0; row < trials->GetItemCount(); ++row) {
            select(row);
            EXPECT_EQ(Control<QWidget>(d, "insert")->isEnabled(), row == 3) << row;
            EXPECT_EQ(Control<QWidget>(d, "delete")->isEnabled(), row == 3) << row;
            EXPECT_TRUE(Control<QWidget>(d, "properties")->isEnabled()) << row;
        }
        select(0);
        EXPECT_FALSE(Click(d, "delete"));
        app.prompt.ExpectDialog(IDD_TRIAL_PROPERTIES, [](void* t) {
            Control<QLineEdit>(AsDialog(t), "name")->setText("Rest");
            Click(AsDialog(t), "ok");
            return ResultOf(AsDialog(t));
        });
        Click(d, "properties");
        select(3);
        app.prompt.ExpectDialog(IDD_TRIAL_PROPERTIES, [](void* t) {
            Control<QLineEdit>(AsDialog(t), "name")->setText("Inserted");
            Click(AsDialog(t), "ok");
            return ResultOf(AsDialog(t));
        });
        Click(d, "insert");
        // The copy keeps the running protocol's name: its duration is unchanged.
        EXPECT_EQ(Control<QLineEdit>(d, "name")->text(), "Two trials");
        Click(d, "ok");
        app.prompt.ExpectDialog(IDD_SAVE_SESSION, [](void* s) {
            EXPECT_EQ(theApp.TrialNotes->GetNote(4), "six breaths a minute") << "the note moved with its trial";
            EXPECT_EQ(theApp.TrialNotes->GetNote(3), "");
            Click(AsDialog(s), "yes");
            return ResultOf(AsDialog(s));
        });
        app.prompt.ExpectDialog(IDD_END_SESSION, [](void* e) {
            Click(AsDialog(e), "ok");
            return ResultOf(AsDialog(e));
        });
        return ResultOf(d);
    });
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());

    std::vector<ProtocolListItem> protocols;
    theApp.Database->GetProtocolList(protocols);
    ASSERT_EQ(protocols.size(), 2u);
    CProtocolRecord stored;
    for (const ProtocolListItem& p : protocols) {
        if (p.ProtocolRecID != protocolId) {
            ASSERT_TRUE(theApp.Database->GetProtocol(p.ProtocolRecID, &stored));
        }
    }
    EXPECT_EQ(stored.Name, "Two trials");
    std::vector<std::string> names;
    for (const CTrialDefinition& t : stored.Trials)
        names.push_back(GetTrialName(t));
    EXPECT_EQ(names, (std::vector<std::string> { "Rest", "Trial 2", "Trial 3", "Inserted", "Paced" }));
    std::vector<CSessionRecord> sessions;
    theApp.Database->GetSessionList(clientId, stored.ProtocolRecID, sessions);
    ASSERT_EQ(sessions.size(), 1u);
    std::vector<int> rows;
    for (const CTrialData& row : TrialRows(sessions[0].SessionRecID))
        rows.push_back(row.nTrial);
    EXPECT_EQ(rows, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(StoredEcgRecords(clientId, stored.ProtocolRecID, sessions[0].SessionRecID).size(), 3u);
    EXPECT_TRUE(Sessions().empty()) << "the continued session went with the save";
}
