// The commands of the session summary while the run is in hand, before its save, in the
// started program: those it offers leave the run as it was recorded, and it is saved
// whole under its own client and protocol; those it keeps off would replace the session
// in hand or have it stored under records it was not recorded with, as running them
// there shows.
#include "FrameDriver.h"
#include "RunFixture.h"
#include "StoredRecords.h"
#include "acquisition/Simulator.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "app/ClientTreeWnd.h"
#include "platform/Files.h"
#include "app/CommandTable.h"
#include "app/CommandTargets.h"
#include "acquisition/AcquisitionWnd.h"
#include "app/MyListView.h"
#include "app/OnlineWnd.h"
#include "app/ScreenModes.h"
#include "app/dialogs/EndSessionDlg.h"
#include "app/dialogs/RecordRules.h"
#include "context/DeviceTypes.h"
#include "database/FFDbase.h"
#include "database/ECGDatabase.h"
#include "database/SqlDatabase.h"
#include "display/ECGCheck.h"
#include "display/MyListCtrl.h"
#include "res/ResourceIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <tuple>

namespace {

// What the run holds: its trials (index and results of each slot), its raw records, and the
// client and protocol it would be offered for saving under.
struct InHand {
    std::vector<std::vector<float>> results;
    std::vector<size_t> raw;
    int client = 0;
    std::string clientName;
    int protocol = 0;
    std::string protocolName;
    size_t protocolTrials = 0;

    auto Tie() const { return std::tie(results, raw, client, clientName, protocol, protocolName, protocolTrials); }
    bool operator==(const InHand& other) const { return Tie() == other.Tie(); }
};

std::ostream& operator<<(std::ostream& out, const InHand& h)
{
    out << h.results.size() << " slots (heart rate";
    for (const std::vector<float>& r : h.results)
        out << " " << (r.size() > 1 ? r[1] : 0.0f);
    out << "), raw records (";
    for (size_t r : h.raw)
        out << r << " ";
    return out << "samples), client " << h.client << " " << h.clientName << ", protocol " << h.protocol << " "
               << h.protocolName << " of " << h.protocolTrials << " trials";
}

InHand TakeInHand()
{
    InHand h;
    CSessionData& data = *theApp.SessionData;
    for (int slot = 0; slot < data.GetSize(); ++slot) {
        int trial = slot;
        std::vector<float> results;
        if (data.TrialIndexAt(trial)) {
            results.push_back(static_cast<float>(trial));
            for (int param = 0; param <= 12; ++param)
                results.push_back(data.GetParam(param, trial));
        }
        h.results.push_back(results);
    }
    const CECGCheck& check = *AppState::EcgCheck();
    for (int r = 0; r < check.GetRecordCount(); ++r) {
        const EcgRecord* record = check.GetRecord(r);
        h.raw.push_back(record ? record->samples.size() : 0);
    }
    h.client = theApp.curClient.ClientRecID;
    h.clientName = theApp.curClient.LastName;
    h.protocol = theApp.curProtocol.ProtocolRecID;
    h.protocolName = theApp.curProtocol.Name;
    h.protocolTrials = theApp.curProtocol.Trials.size();
    return h;
}

// A raw record of 80 beats about 800 ms apart.
EcgSampleArray RawRecord()
{
    std::vector<float> intervals;
    for (int i = 0; i < 80; ++i)
        intervals.push_back(i % 2 ? 780.0f : 820.0f);
    return RecordRules::EditableSamples(intervals);
}

class RunsSummary : public RunFixture {
protected:
    // Beside the run's client Adams: a client Baker, and a stored session of Adams on the
    // run's protocol with a raw record, whose rows were written with an update interval of
    // one second.
    RunsSummary()
    {
        CFFDbase& db = *theApp.Database;
        Stored::Client(db, "Baker", "Bob");
        storedId = Stored::Session(db, clientId, protocolId, COleDateTime(2024, 5, 1, 10, 0, 0));
        for (int trial = 0; trial < 2; ++trial) {
            CTrialData t;
            t.nTrial = trial;
            t.fDuration = 60.0f;
            t.Start = COleDateTime(2024, 5, 1, 10, trial, 0);
            t.fHrtUpdate = t.fGsrUpdate = t.fTmpUpdate = 1.0f;
            for (int i = 0; i < 70; ++i)
                t.Ibi.Add(i % 2 ? 780.0f : 820.0f);
            EXPECT_TRUE(db.AddPrimaryData(clientId, storedId, protocolId, &t, FALSE, theApp.GetRowState()));
        }
        EXPECT_GT(AppState::EcgCheck()->GetDatabase().SaveECG(clientId, storedId, protocolId, 0, RawRecord()), 0);
        theApp.bPermitFilter = 1;
        theApp.nAccessLevel = 2;
    }
    ~RunsSummary() override { CommandTargets::Reset(); }

    // Both trials recorded; the run's summary is up and nothing is saved yet.
    void RecordRun()
    {
        RunSession();
        FeedTrial(45);
        FeedTrial(45);
        ASSERT_TRUE(app.prompt.Done());
        ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kSummaryMode);
        ASSERT_EQ(theApp.nToolbarId, IDR_ONLINE_TOOLBAR) << "the summary of a run comes up with the run's toolbar";
        ASSERT_EQ(theApp.bSessionRunning, 1);
        ASSERT_EQ(theApp.bSessionFinished, 1);
    }
    // The list pane refreshed by the protocol filter, switched on and off again: the
    // summary's own toolbar comes up.
    void RefreshThePane()
    {
        ASSERT_EQ(theApp.pClientTree->nListKind, 1);
        Trigger(ID_VIEW_FILTER_PROTOCOLS);
        Trigger(ID_VIEW_FILTER_PROTOCOLS);
        ASSERT_EQ(theApp.bFilterProtocols, 0);
        ASSERT_EQ(theApp.nToolbarId, IDR_SUMMARY_TOOLBAR);
        ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kSummaryMode);
    }

    // The command's own work, as if it were enabled.
    void RunDisabled(UINT id)
    {
        ASSERT_FALSE(app.Frame().Commands().IsEnabled(id, CurrentUiState())) << id << " is offered on the run's summary";
        const CommandEntry* entry = app.Frame().Commands().Find(id);
        ASSERT_NE(entry, nullptr);
        entry->handler();
    }

    // One's own Restore of `backup` on the run's summary, which keeps the run: what is
    // said of it.
    std::string RestoreKeepingTheRun(const std::string& backup)
    {
        std::string said;
        app.prompt.Expect("Are you sure you want to restore database from backup file?", Prompt::IdYes)
            .ExpectFile(backup)
            .Expect("Database restore complete.")
            .Expect("The run in hand is kept and will be saved as a new session.", Prompt::IdOk,
                [&] { said = app.prompt.Shown().back(); });
        Trigger(ID_DATABASE_RESTORE);
        EXPECT_TRUE(app.prompt.Done());
        EXPECT_NE(said.find("choose the client when you save the run"), std::string::npos) << said;
        EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kSummaryMode);
        return said;
    }
    // The End Session Options answer: the session is complete.
    void ExpectComplete()
    {
        app.prompt.ExpectDialog(IDD_END_SESSION, [](void* p) {
            auto* dlg = static_cast<CEndSessionDlg*>(AsDialog(p));
            dlg->ctlComplete->setChecked(true);
            dlg->OnOK();
            return 1;
        });
    }
    // The run is saved whole, as one session of the current client (of that last name)
    // under the run's protocol: its two trials and the raw records it held.
    void ExpectSavedUnderTheCurrentClient(const std::string& lastName, const InHand& before)
    {
        CFFDbase& db = *theApp.Database;
        CClientRecord chosen;
        ASSERT_TRUE(db.GetClient(theApp.curClient.ClientRecID, &chosen));
        EXPECT_EQ(chosen.LastName, lastName);
        std::vector<CSessionRecord> saved;
        db.GetSessionList(chosen.ClientRecID, protocolId, saved);
        ASSERT_EQ(saved.size(), 1u);
        std::vector<CTrialData> rows;
        TrialRowState read;
        db.LoadExportTrials(chosen.ClientRecID, saved[0].SessionRecID, rows, read);
        EXPECT_EQ(rows.size(), 2u);
        EXPECT_EQ(StoredEcgRecords(chosen.ClientRecID, protocolId, saved[0].SessionRecID).size(), before.raw.size());
    }

    int storedId = 0;
};

} // namespace

TEST_F(RunsSummary, TheCommandsItOffersLeaveTheRunAsItWasAndItIsSavedWhole)
{
    RecordRun();
    const InHand before = TakeInHand();
    ASSERT_EQ(before.results.size(), 2u);
    ASSERT_EQ(before.raw.size(), 2u);
    const float update = theApp.fHrtUpdate;

    // On the run's toolbar: the client filter, while the pane lists protocols.
    Trigger(ID_VIEW_FILTER_CLIENTS);
    Trigger(ID_VIEW_FILTER_CLIENTS);
    EXPECT_EQ(theApp.nToolbarId, IDR_ONLINE_TOOLBAR);
    // The protocol filter refreshes the pane: the summary's own toolbar. Then the list
    // kinds and the client filter, which leaves Baker out (no session of the protocol).
    RefreshThePane();
    Trigger(ID_MODE_CLIENT);
    Trigger(ID_VIEW_FILTER_CLIENTS);
    EXPECT_EQ(theApp.pClientTree->List().count(), 1);
    Trigger(ID_MODE_PROTOCOL);
    Trigger(ID_VIEW_FILTER_CLIENTS);
    Trigger(ID_MODE_CLIENT);
    EXPECT_EQ(theApp.pClientTree->List().count(), 2);
    EXPECT_EQ(theApp.nToolbarId, IDR_SUMMARY_TOOLBAR);
    EXPECT_EQ(TakeInHand(), before) << "the list kinds and the filters";

    // Find: the client found is not the run's.
    app.prompt.ExpectDialog(IDD_FIND_CLIENT, [](void* p) {
        QDialog* d = AsDialog(p);
        Control<QLineEdit>(d, "lastName")->setText("Baker");
        EXPECT_TRUE(Click(d, "search"));
        auto* found = Control<QListWidget>(d, "found");
        EXPECT_EQ(found->count(), 1);
        found->setCurrentRow(0);
        EXPECT_TRUE(Click(d, "ok"));
        return ResultOf(d);
    });
    Trigger(ID_CLIENT_FIND);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(TakeInHand(), before) << "Find";
    EXPECT_EQ(theApp.bClientSelected, 1);

    // The stored session put to a file: its rows' update interval is not the run's.
    app.prompt.ExpectDialog(IDD_PUT_DATA, [this](void* p) {
        QDialog* d = AsDialog(p);
        auto* sessions = Control<QListWidget>(d, "sessions");
        EXPECT_EQ(sessions->count(), 1);
        sessions->item(0)->setSelected(true);
        Control<QLineEdit>(d, "path")->setText(QString::fromStdString(app.dir.File("stored.exp")));
        EXPECT_TRUE(Click(d, "put"));
        return ResultOf(d);
    });
    Trigger(ID_SESSION_PUT_FILE);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_GT(Files::Size(app.dir.File("stored.exp")), 0);
    EXPECT_EQ(theApp.fHrtUpdate, update) << "the run's update interval";

    // Backup and compaction of both databases.
    app.prompt.Expect("Are you sure you want to backup database?", Prompt::IdYes)
        .ExpectFile(app.dir.File("Archive/during"))
        .Expect("Database backup complete.");
    Trigger(ID_DATABASE_BACKUP);
    app.prompt.Expect("Are you sure you want to compact database?", Prompt::IdYes)
        .Expect("Database compacting complete.");
    Trigger(ID_DATABASE_COMPACT);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(TakeInHand(), before) << "backup and compaction";

    // Saved: the run's two trials with their raw records, under Adams and the run's
    // protocol, at the update interval they were recorded at.
    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());
    const std::vector<CSessionRecord> sessions = Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    const int saved = std::max(sessions[0].SessionRecID, sessions[1].SessionRecID);
    const std::vector<CTrialData> rows = TrialRows(saved);
    ASSERT_EQ(rows.size(), 2u);
    for (const CTrialData& row : rows)
        EXPECT_EQ(row.fHrtUpdate, update) << "trial " << row.nTrial;
    const std::vector<std::pair<int, size_t>> raw = EcgRecords(saved);
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[0].second, before.raw[0]);
    EXPECT_EQ(raw[1].second, before.raw[1]);
    EXPECT_EQ(EcgRecords(storedId).size(), 1u) << "the stored session keeps its raw record";
}

// The list filters, Find, Signals and Options while a trial records on the on-line screen,
// as on every screen: the run goes on as it was, with its device, and is saved whole under
// its own client and protocol. The signal source of Options stays as it is while a run is
// in hand (its next trials' raw records would be taken as the other device's).
TEST_F(RunsSummary, TheOnlineScreensFiltersFindSignalsAndOptionsLeaveTheRecordingAsItWas)
{
    Trigger(ID_MODE_CLIENT);
    RunSession();
    FeedTrial(45, 200, [] { return theApp.nElapsedSec >= 20; });
    ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kOnlineMode);
    ASSERT_EQ(theApp.nToolbarId, IDR_ONLINE_TOOLBAR);
    ASSERT_EQ(theApp.IsRecording(), 1);
    const InHand before = TakeInHand();
    const int device = DeviceTypes::ChosenCode();
    const float update = theApp.fHrtUpdate;

    // The client filter leaves Baker out and takes him in again; the protocol filter.
    Trigger(ID_VIEW_FILTER_CLIENTS);
    EXPECT_EQ(theApp.pClientTree->List().count(), 1);
    Trigger(ID_VIEW_FILTER_CLIENTS);
    EXPECT_EQ(theApp.pClientTree->List().count(), 2);
    Trigger(ID_VIEW_FILTER_PROTOCOLS);
    Trigger(ID_VIEW_FILTER_PROTOCOLS);
    // Find: the client found is not the run's.
    app.prompt.ExpectDialog(IDD_FIND_CLIENT, [](void* p) {
        QDialog* d = AsDialog(p);
        Control<QLineEdit>(d, "lastName")->setText("Baker");
        EXPECT_TRUE(Click(d, "search"));
        Control<QListWidget>(d, "found")->setCurrentRow(0);
        EXPECT_TRUE(Click(d, "ok"));
        return ResultOf(d);
    });
    Trigger(ID_CLIENT_FIND);
    // Signals: skin conductance shown from now on.
    app.prompt.ExpectDialog(IDD_SIGNAL_SETTINGS, [](void* p) {
        QDialog* d = AsDialog(p);
        Control<QCheckBox>(d, "gsrEnable")->setChecked(true);
        EXPECT_TRUE(Click(d, "ok"));
        return ResultOf(d);
    });
    Trigger(ID_VIEW_SIGNALS);
    EXPECT_EQ(theApp.bGsrEnable, 1);
    // Options: clients by alias; the signal source cannot be chosen.
    app.prompt.ExpectDialog(IDD_OPTIONS, [](void* p) {
        QDialog* d = AsDialog(p);
        d->show();
        for (const char* source : { "pulseSensor", "ardo", "activeEcg", "pulseWave", "bemo", "cirro" })
            EXPECT_FALSE(Control<QRadioButton>(d, source)->isEnabled()) << source;
        auto* ardo = Control<QRadioButton>(d, "ardo");
        QTest::mouseClick(ardo, Qt::LeftButton);
        EXPECT_FALSE(ardo->isChecked());
        Control<QRadioButton>(d, "aliasName")->setChecked(true);
        EXPECT_TRUE(Click(d, "ok"));
        return ResultOf(d);
    });
    Trigger(ID_VIEW_OPTIONS);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.nListClientsBy, 1);
    EXPECT_EQ(DeviceTypes::ChosenCode(), device);
    EXPECT_EQ(theApp.nToolbarId, IDR_ONLINE_TOOLBAR);
    EXPECT_EQ(TakeInHand(), before);
    EXPECT_EQ(theApp.IsRecording(), 1) << "the trial records on";

    // Both trials to their ends on the screen as it now is, then the save.
    FeedTrial(20);
    FeedTrial(45);
    ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kSummaryMode);
    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());
    theApp.bGsrEnable = 0;
    theApp.nListClientsBy = 0;
    const std::vector<CSessionRecord> sessions = Sessions();
    ASSERT_EQ(sessions.size(), 2u) << "the stored one and the run, under Adams and the run's protocol";
    const int saved = std::max(sessions[0].SessionRecID, sessions[1].SessionRecID);
    const std::vector<CTrialData> rows = TrialRows(saved);
    ASSERT_EQ(rows.size(), 2u);
    for (const CTrialData& row : rows) {
        EXPECT_EQ(row.fHrtUpdate, update) << "trial " << row.nTrial;
        EXPECT_EQ(row.Ibi.GetSize(), 45) << "trial " << row.nTrial;
    }
    EXPECT_EQ(EcgRecords(saved).size(), 2u);
}

// The signal source chosen in Options while a run is in hand on the simulator: it stays
// the simulator, and the next trial is the simulator's, its intervals those it gave. (Were
// another device taken, the next trial's raw record would be read as that device's: an ECG
// unit's beats are found again in the signal, which the simulator's is not.)
TEST_F(RunsSummary, TheSignalSourceStaysTheRunsDeviceWhileARunIsInHand)
{
    std::remove("nf");
    app.prompt.Expect("File ERROR: nf").Expect("Simulator File not found.");
    RunSession();
    // Twenty seconds into the first trial.
    while (theApp.nElapsedSec < 20 && !theApp.bTrialEnded) {
        clock.AdvanceMs(COnlineWnd::kTickMs);
        theApp.AcqWnd->OnTimer();
        theApp.pOnlineWnd->OnTimer();
    }
    ASSERT_EQ(theApp.curProtocol.nCurTrial, 0);
    app.prompt.ExpectDialog(IDD_OPTIONS, [](void* p) {
        QDialog* d = AsDialog(p);
        d->show();
        QTest::mouseClick(Control<QRadioButton>(d, "ardo"), Qt::LeftButton);
        EXPECT_TRUE(Click(d, "ok"));
        return ResultOf(d);
    });
    Trigger(ID_VIEW_OPTIONS);
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(DeviceTypes::ChosenCode(), DevSimulator);
    SimulateAndSaveRun();
    const std::vector<CSessionRecord> sessions = Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    const std::vector<CTrialData> rows = TrialRows(std::max(sessions[0].SessionRecID, sessions[1].SessionRecID));
    ASSERT_EQ(rows.size(), 2u);
    // Each trial replays the built-in series from its start.
    const std::vector<float> series = CSimulator::BuiltInSeries();
    for (const CTrialData& row : rows) {
        ASSERT_GT(row.Ibi.GetSize(), 60) << "trial " << row.nTrial;
        for (int i = 0; i < row.Ibi.GetSize(); ++i)
            ASSERT_NEAR(row.Ibi[i], series[static_cast<size_t>(i)], 1.0f)
                << "trial " << row.nTrial << " interval " << i << ": the simulator's";
    }
}

// A restore on the run's summary: the run goes on with the restored databases and is
// saved there as a new session, whole, under the client chosen at its save, as the
// backup holds another client under the run's client key.
TEST_F(RunsSummary, ARestoreTakesTheRunIntoTheRestoredDatabasesWhole)
{
    RecordRun();
    RefreshThePane();
    const InHand before = TakeInHand();
    CFFDbase& db = *theApp.Database;
    CClientRecord adams;
    ASSERT_TRUE(db.GetClient(clientId, &adams));
    CClientRecord carter = adams;
    carter.LastName = "Carter";
    carter.FirstName = "Cleo";
    carter.ClientId = "CC";
    ASSERT_TRUE(db.UpdateClient(clientId, &carter));
    app.prompt.Expect("Are you sure you want to backup database?", Prompt::IdYes)
        .ExpectFile(app.dir.File("Archive/other"))
        .Expect("Database backup complete.");
    Trigger(ID_DATABASE_BACKUP);
    ASSERT_TRUE(db.UpdateClient(clientId, &adams));
    ASSERT_TRUE(app.prompt.Done());

    RestoreKeepingTheRun(app.dir.File("Archive/other.zel"));
    EXPECT_EQ(theApp.curClient.ClientRecID, 0) << "Carter is not the run's client";
    const InHand after = TakeInHand();
    EXPECT_EQ(after.results, before.results);
    EXPECT_EQ(after.raw, before.raw);

    // Saved under Baker, chosen in the save dialog: the run's two trials and raw records.
    app.prompt.ExpectDialog(IDD_SAVE_SESSION, [](void* p) {
        QDialog* d = AsDialog(p);
        auto* clients = Control<QComboBox>(d, "client");
        const int baker = clients->findText("Baker", Qt::MatchStartsWith);
        EXPECT_GE(baker, 0);
        clients->setCurrentIndex(baker);
        emit clients->activated(baker);
        EXPECT_TRUE(Click(d, "yes"));
        return ResultOf(d);
    });
    ExpectComplete();
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());
    ExpectSavedUnderTheCurrentClient("Baker", before);
    std::vector<CSessionRecord> carters;
    db.GetSessionList(clientId, protocolId, carters);
    EXPECT_EQ(carters.size(), 1u) << "Carter keeps the one stored session";
}

// A restore on the run's summary of a backup that lacks the run's client (its key held by
// another person there, or by no one): the save offers no client, Yes saves nothing until
// one is chosen or made with New client, and the run is saved whole under that one, no
// one else taking a session.
struct LostClient {
    const char* name;
    bool keyOfAnother; // the run's client key names another person in the backup
    bool newClient;    // the run is saved to a client made in the save, else to Baker
};

void PrintTo(const LostClient& c, std::ostream* out)
{
    *out << c.name;
}

class RunsClientGone : public RunsSummary, public ::testing::WithParamInterface<LostClient> { };

TEST_P(RunsClientGone, TheSaveOffersNoClientAndSavesWhereTheUserChooses)
{
    const LostClient& c = GetParam();
    RecordRun();
    RefreshThePane();
    const InHand before = TakeInHand();
    const std::string backup = Stored::BackupOf(app.dir.File("elsewhere"), [&](CFFDbase& main, CECGDatabase&) {
        ASSERT_EQ(Stored::Client(main, c.keyOfAnother ? "Carter" : "Gone", "Cleo"), clientId);
        ASSERT_GT(Stored::Client(main, "Baker", "Bob"), clientId);
        if (!c.keyOfAnother) {
            ASSERT_TRUE(main.dbDVX->Exec("DELETE FROM \"Client\" WHERE \"ClientRecID\" = " + std::to_string(clientId)));
        }
        // The run's protocol, as it is here.
        ASSERT_EQ(Stored::Protocol(main, "Two trials", 2, 60.0f), protocolId);
    });
    const std::string said = RestoreKeepingTheRun(backup);
    EXPECT_EQ(said.find("protocol"), std::string::npos) << said;
    EXPECT_EQ(TakeInHand().results, before.results);

    app.prompt.ExpectDialog(IDD_SAVE_SESSION, [&](void* p) {
        QDialog* d = AsDialog(p);
        auto* clients = Control<QComboBox>(d, "client");
        EXPECT_EQ(clients->count(), c.keyOfAnother ? 2 : 1);
        EXPECT_EQ(clients->currentIndex(), -1) << "offered: " << clients->currentText().toStdString();
        app.prompt.Expect("Select the client record to save the session data to, or create one with New client.",
            Prompt::IdOk, Prompt::Stop);
        EXPECT_TRUE(Click(d, "yes"));
        EXPECT_TRUE(app.prompt.Done());
        EXPECT_EQ(d->result(), 0) << "Yes without a client saves nothing";
        if (c.newClient) {
            app.prompt.ExpectDialog(IDD_CLIENT_INFO, [](void* q) {
                QDialog* info = AsDialog(q);
                Control<QLineEdit>(info, "alias")->setText("DD");
                Control<QLineEdit>(info, "lastName")->setText("Doyle");
                Control<QLineEdit>(info, "firstName")->setText("Dan");
                EXPECT_TRUE(Click(info, "ok"));
                return ResultOf(info);
            });
            EXPECT_TRUE(Click(d, "newClient"));
            EXPECT_EQ(clients->currentText().toStdString(), "Doyle, Dan");
        } else {
            const int baker = clients->findText("Baker", Qt::MatchStartsWith);
            EXPECT_GE(baker, 0);
            clients->setCurrentIndex(baker);
            emit clients->activated(baker);
        }
        ExpectComplete();
        EXPECT_TRUE(Click(d, "yes"));
        return ResultOf(d);
    });
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());
    ExpectSavedUnderTheCurrentClient(c.newClient ? "Doyle" : "Baker", before);
    // No one else has a session: the database holds the one saved.
    EXPECT_TRUE(Sessions().empty()) << "nothing under the run's old client key";
    CSqlStatement count = theApp.Database->dbDVX->Prepare("SELECT count(*) FROM \"Session\"");
    ASSERT_TRUE(count && count.Step() == CSqlStatement::Row);
    EXPECT_EQ(count.Int(0), 1);
}

INSTANTIATE_TEST_SUITE_P(OnTheRunsSummary, RunsClientGone,
    ::testing::Values(LostClient { "TheKeyOfNoOneThereSavedToAClientChosen", false, false },
        LostClient { "TheKeyOfAnotherThereSavedToANewClient", true, true }),
    [](const ::testing::TestParamInfo<LostClient>& info) { return std::string(info.param.name); });

class KeptFromTheRun;

namespace {

struct Kept {
    const char* name; // of the case
    const char* what; // the command, and what running it on the run's summary does
    UINT id;
    std::function<void(KeptFromTheRun&)> script; // before the command runs
    std::function<void()> after;                 // what the user does next, and what it shows
};

void PrintTo(const Kept& k, std::ostream* out)
{
    *out << k.what;
}

} // namespace

class KeptFromTheRun : public RunsSummary, public ::testing::WithParamInterface<Kept> {
public:
    ScriptedPrompt& Prompt() { return app.prompt; }
    TempFolder& Dir() { return app.dir; }
    int Client() const { return clientId; }
    int Protocol() const { return protocolId; }
    int StoredSession() const { return storedId; }
};

TEST_P(KeptFromTheRun, ItWouldReplaceTheSessionInHandOrStoreItUnderOtherRecords)
{
    const Kept& k = GetParam();
    SCOPED_TRACE(k.what);
    RecordRun();
    RefreshThePane();
    const InHand before = TakeInHand();
    k.script(*this);
    RunDisabled(k.id);
    if (k.after)
        k.after();
    EXPECT_TRUE(Prompt().Done());
    EXPECT_NE(TakeInHand(), before) << k.what;
}

namespace {

void ChooseStored(KeptFromTheRun& t)
{
    const int client = t.Client(), protocol = t.Protocol(), session = t.StoredSession();
    CommandTargets::Get().viewSession = [client, protocol, session] {
        theApp.nClientRecID = client;
        theApp.nProtocolRecID = protocol;
        theApp.nSessionRecID = session;
        theApp.curSession.SessionRecID = session;
        return Prompt::IdOk;
    };
}

const Kept kKept[] = {
    { "RunSession", "Run Session: the next run empties the session data", ID_MODE_RUN_SESSION, [](KeptFromTheRun&) {},
        {} },
    { "SessionSummary", "Session Summary: the stored session is loaded in its place", ID_MODE_SESSION_SUMMARY,
        ChooseStored, {} },
    { "ProgressSummary", "Progress Summary: the stored sessions are loaded in its place", ID_MODE_PROGRESS_SUMMARY,
        [](KeptFromTheRun&) {}, {} },
    { "EditHrData", "Edit HR Data: the stored raw record goes over the run's", ID_MODE_EDIT_HR_DATA,
        [](KeptFromTheRun& k) {
            k.Prompt().ExpectDialog(IDD_EDIT_HR_DATA, EditFirstTrial);
        },
        {} },
    { "AsciiImport", "ASCII import: its trial is checked on the edit screen and its session loaded in hand",
        ID_SESSION_IMPORT_ASCII,
        [](KeptFromTheRun& k) {
            std::string text;
            for (int i = 0; i < 300; ++i)
                text += std::to_string(790 + (i % 5) * 5) + "\n";
            const std::string file = k.Dir().File("rest.txt");
            WriteText(file, text);
            k.Prompt().ExpectDialog(IDD_IMPORT_ASCII, [&k, file](void* p) -> int {
                QDialog* d = AsDialog(p);
                k.Prompt().ExpectFile(file);
                EXPECT_TRUE(Click(d, "browse"));
                auto* clients = Control<QListWidget>(d, "clients");
                clients->setCurrentItem(clients->findItems("Adams, Ann", Qt::MatchExactly).value(0));
                auto* sessions = Control<QListWidget>(d, "sessions");
                EXPECT_EQ(sessions->count(), 1);
                sessions->setCurrentRow(0);
                EXPECT_TRUE(Click(d, "import"));
                EXPECT_TRUE(Click(d, "exit"));
                return ResultOf(d);
            });
        },
        {} },
    { "ComplexImport", "Complex import: each imported session becomes current and is loaded in hand", ID_SESSION_IMPORT_COMPLEX,
        [](KeptFromTheRun& k) {
            const std::string folder = k.Dir().File("farm");
            std::filesystem::create_directories(folder);
            std::string text = "File for Horse 3\nDate=20040201\n[HRData]\n";
            for (int i = 0; i < 300; ++i)
                text += std::to_string(790 + (i % 5) * 5) + "\n";
            WriteText(folder + "/Stable1.txt", text);
            k.Prompt().ExpectDialog(IDD_IMPORT_COMPLEX, [&k, folder](void* p) -> int {
                QDialog* d = AsDialog(p);
                k.Prompt().ExpectFile(folder);
                EXPECT_TRUE(Click(d, "browse"));
                auto* protocol = Control<QComboBox>(d, "protocol");
                protocol->setCurrentIndex(protocol->findText("Two trials"));
                ExpectPrintToPdf(k.Prompt(), k.Dir().File("stable1.pdf"));
                EXPECT_TRUE(Click(d, "import"));
                EXPECT_TRUE(Click(d, "exit"));
                return ResultOf(d);
            });
        },
        [] { EXPECT_EQ(theApp.curClient.LastName, "Stable1"); } },
    { "BackToMainOfTheToolbar", "Back to Main Mode of the toolbar: the list comes up under the run, where a double-click edits its protocol",
        ID_BACK_TO_MAIN,
        [](KeptFromTheRun&) {
            CommandTargets::Get().protocol = [](int, CProtocolRecord& out) {
                out = theApp.curProtocol;
                out.Name = "Edited";
                out.Trials.resize(1);
                EXPECT_TRUE(theApp.Database->AddProtocol(&out));
                return Prompt::IdOk;
            };
        },
        [] {
            ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kListMode);
            ASSERT_EQ(theApp.pClientTree->nListKind, 1);
            emit theApp.pClientTree->List().DoubleClicked();
            EXPECT_EQ(theApp.curProtocol.Name, "Edited");
        } },
};

} // namespace

INSTANTIATE_TEST_SUITE_P(OnTheRunsSummary, KeptFromTheRun, ::testing::ValuesIn(kKept),
    [](const ::testing::TestParamInfo<Kept>& info) { return std::string(info.param.name); });
