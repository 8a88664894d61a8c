// The heart-rate edit screen's data: live records, beats found again, flags, saving into
// both databases and loading back.
#include "EcgCheckFixture.h"
#include "acquisition/AcquisitionWnd.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "context/DeviceTypes.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/PrimDataSet.h"
#include "support/RecordingProgressWindow.h"
#include "support/SqlFaults.h"

#include <algorithm>
#include <cmath>
#include <sqlite3.h>
#include <utility>

namespace {

class ECGCheckTest : public ::testing::Test {
protected:
    explicit ECGCheckTest(int deviceType = 2)
        : world(dir.Path(), deviceType)
    {
    }

    CECGCheck& check() { return *world.check; }
    void Device(int type) { theApp.AcqWnd->SetDeviceType(type); }

    // A record of n flat samples at the current index, beats marked by the feed.
    void FedRecord(int n, std::initializer_list<std::pair<int, float>> marks)
    {
        check().Setup(TRUE);
        for (int i = 0; i < n; ++i)
            check().AddSample(100.0f);
        for (const auto& [index, hr] : marks)
            check().SetBeatAt(hr, index);
    }

    // A stored session of one trial of 40 beats: its trial key; `id` gets its raw row.
    EcgInfo StoredTrial(int& id)
    {
        world.SelectClientAndProtocol(1);
        world.RecordTrial(0, MakeLiveTrial(250, 40));
        EXPECT_TRUE(world.SaveSession());
        const EcgInfo key { theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID,
            theApp.curSession.SessionRecID, 0 };
        id = check().dbEcg.FindECG(key.ClientRecID, key.ProtocolRecID, key.SessionRecID, 0);
        return key;
    }

    // The stored record opened for editing, and beat 5 clicked into an artifact: the window
    // has drawn it at (100, 50) and shows every sample.
    void OpenAndToggleBeat5(const EcgInfo& key, int id)
    {
        check().ClearRecords();
        check().SetRecordKey(id);
        check().SetTrialKey(key);
        check().SetTitle("Session: x  Trial: y");
        check().Setup(FALSE);
        ASSERT_EQ(check().GetBeats().size(), 40u);
        EXPECT_FALSE(check().IsModified());
        check().beats[5].x = 100;
        check().beats[5].y = 50;
        check().nLastSample = check().GetSampleCount();
        check().ToggleBeats(RECT { 93, 43, 107, 57 }, 0);
        ASSERT_TRUE(check().IsModified());
    }

    std::vector<CTrialData> StoredRows()
    {
        std::vector<CTrialData> rows;
        TrialRowState read;
        world.db().LoadExportTrials(theApp.curClient.ClientRecID, theApp.curSession.SessionRecID, rows, read);
        return rows;
    }

    TempFolder dir;
    ScriptedPrompt prompt;
    ManualClock clock { 1.7e9 };
    ScopedClock scopedClock { &clock };
    EcgWorld world;
};

class PulseCheckTest : public ECGCheckTest {
protected:
    PulseCheckTest()
        : ECGCheckTest(0)
    {
    }
};

std::vector<float> Values(const CCheckedArray<float>& a)
{
    return std::vector<float>(a.begin(), a.end());
}

} // namespace

TEST_F(ECGCheckTest, ALiveSessionSavedAndLoadedBackKeepsItsIntervalsAndSamples)
{
    world.SelectClientAndProtocol(2);
    const LiveTrial t0 = MakeLiveTrial(250, 70, 1), t1 = MakeLiveTrial(250, 60, 2);
    world.RecordTrial(0, t0);
    world.RecordTrial(1, t1);
    ASSERT_TRUE(theApp.SessionData->HasTrial(0));
    RecordingProgressWindow window;
    IProgressWindow* const shown = std::exchange(theApp.pProgressWindow, &window);
    ASSERT_TRUE(world.SaveSession());
    theApp.pProgressWindow = shown;
    // Each trial row written saves its raw record under a window of its own, a step a
    // record.
    EXPECT_EQ(window.log,
        (std::vector<std::string> {
            "open 'Save ECG Data.' 2", "close after 2", "open 'Save ECG Data.' 2", "close after 2" }));

    const std::string ecgFile = dir.File("zelecg.mdb");
    EXPECT_EQ(CountRows(ecgFile, "ECG"), 2);
    const std::vector<CTrialData> rows = StoredRows();
    ASSERT_EQ(rows.size(), 2u);
    // The re-detected intervals (the first beat gives none), within one sample of the truth.
    for (int trial = 0; trial < 2; ++trial) {
        const LiveTrial& t = trial ? t1 : t0;
        const CCheckedArray<float>& hrt = rows[static_cast<size_t>(trial)].Ibi;
        ASSERT_EQ(hrt.GetSize(), static_cast<int>(t.rrMs.size())) << trial;
        for (int i = 0; i < hrt.GetSize(); ++i)
            ASSERT_NEAR(hrt[i], static_cast<float>(t.rrMs[static_cast<size_t>(i)]), 4.1f) << trial << " " << i;
    }

    // Continuing the stored session brings the raw records back as they were fed.
    CECGCheck& edit = check();
    edit.LoadSession(theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID, theApp.curSession.SessionRecID);
    ASSERT_EQ(edit.GetRecordCount(), 2);
    const EcgSampleArray& back = edit.GetRecord(1)->samples;
    ASSERT_EQ(back.size(), t1.samples.size());
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_EQ(back[i].value, t1.samples[i]) << i;
    EXPECT_EQ(back[0].state, 1);
    const size_t marked = static_cast<size_t>(
        std::count_if(back.begin(), back.end(), [](const EcgSample& x) { return x.beat > 0.0f; }));
    EXPECT_EQ(marked, t1.beats.size()) << "every live beat marks a sample";
    EXPECT_EQ(theApp.nDebugCode, 180008);

    // Its beats found again give the stored intervals.
    CCheckedArray<float> values;
    edit.GetBeatValues(&values);
    ASSERT_EQ(values.GetSize(), rows[1].Ibi.GetSize());
    for (int i = 0; i < values.GetSize(); ++i)
        EXPECT_NEAR(60000.0f / values[i], rows[1].Ibi[i], 0.01f);
}

TEST_F(ECGCheckTest, AToggledBeatIsSavedNegativeWithItsSampleMarked)
{
    int id = 0;
    const EcgInfo key = StoredTrial(id);
    ASSERT_NE(id, 0);
    OpenAndToggleBeat5(key, id);
    const int marked = check().beats[5].nSample;
    const float interval = 60000.0f / check().beats[5].value;
    check().Save(TRUE);
    EXPECT_FALSE(check().IsModified());

    const std::vector<CTrialData> rows = StoredRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(rows[0].Ibi[5], -interval, 0.01f);
    EXPECT_GT(rows[0].Ibi[4], 0.0f);
    EcgSampleArray stored;
    check().dbEcg.GetECG(id, stored);
    EXPECT_EQ(stored[static_cast<size_t>(marked)].state, 0);

    // Reopened, the beat is an artifact again.
    check().Setup(FALSE);
    EXPECT_EQ(check().GetBeats()[5].bFlag, 0);
    EXPECT_EQ(check().GetBeats()[4].bFlag, 1);

    // Save without keeping: the raw row goes, the intervals are written.
    check().Save(FALSE);
    EXPECT_EQ(CountRows(dir.File("zelecg.mdb"), "ECG"), 0);
    EXPECT_EQ(StoredRows()[0].Ibi.GetSize(), 40);
}

// The edit's save writes the intervals and the raw record (or its removal) in one
// transaction: a write refused anywhere keeps both as they were, says why once and leaves
// the edit in hand; without the fault the same edit is saved.
TEST_F(ECGCheckTest, AnEditIsSavedToBothFilesTogetherOrNotAtAllAndAFailureIsTold)
{
    int id = 0;
    const EcgInfo key = StoredTrial(id);
    ASSERT_NE(id, 0);
    const auto stateOf = [&](size_t sample) {
        EcgSampleArray stored;
        check().dbEcg.GetECG(id, stored);
        return sample < stored.size() ? static_cast<int>(stored[sample].state) : -1;
    };
    struct Case {
        const char* what;
        const char* statement; // the part of the refused statement
        BOOL keep;
    };
    const Case cases[] = {
        { "the raw record refused", "\"ECG\" SET", TRUE },
        { "the intervals refused", "\"Primary Data\" SET", TRUE },
        { "the raw record's removal refused", "\"ECG\" WHERE \"ECGID\"", FALSE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenAndToggleBeat5(key, id);
        const size_t marked = static_cast<size_t>(check().beats[5].nSample);
        const std::vector<float> intervals = Values(StoredRows()[0].Ibi);
        {
            SqlFaults faults;
            faults.FailStep(c.statement, SQLITE_FULL);
            prompt.Expect("The edited data could not be saved.");
            check().Save(c.keep);
        }
        EXPECT_TRUE(prompt.Done());
        ASSERT_FALSE(prompt.Shown().empty());
        EXPECT_NE(prompt.Shown().back().find("database or disk is full"), std::string::npos) << prompt.Shown().back();
        EXPECT_TRUE(check().IsModified()) << "the edit stays in hand";
        EXPECT_EQ(Values(StoredRows()[0].Ibi), intervals) << "the intervals as they were";
        EXPECT_EQ(CountRows(dir.File("zelecg.mdb"), "ECG"), 1);
        EXPECT_EQ(stateOf(marked), 1) << "the raw record as it was";
        EXPECT_FALSE(check().dbEcg.IsAttached());
    }
    // Without a fault the same edit is saved.
    check().Save(TRUE);
    EXPECT_FALSE(check().IsModified());
    EXPECT_LT(StoredRows()[0].Ibi[5], 0.0f);
    EXPECT_EQ(stateOf(static_cast<size_t>(check().beats[5].nSample)), 0);
    EXPECT_TRUE(prompt.Done());
}

// Another window on the same folder removes what the edit goes into meanwhile: the save
// says which row is gone, writes nothing and keeps the edit in hand.
TEST_F(ECGCheckTest, AnEditWhoseRowsAnotherWindowRemovedIsNotToldSaved)
{
    struct Case {
        const char* what;
        const char* mainSql; // on the main file, by the client's key (empty: none; "delete":
                             // the client deleted as the program deletes one)
        const char* ecgSql;  // on the ECG file, by the raw row's key
        BOOL keep;
        const char* told;
    };
    const Case cases[] = {
        { "the client deleted", "delete", "DELETE FROM ECG WHERE ECGID = ", TRUE,
            "The trial being edited is no longer in the database" },
        { "the client deleted, the record not kept", "delete", "DELETE FROM ECG WHERE ECGID = ", FALSE,
            "The trial being edited is no longer in the database" },
        { "the session moved to another client", "UPDATE Session SET ClientRecID = 0 WHERE ClientRecID = ", "", TRUE,
            "The trial being edited is no longer in the database" },
        { "the raw record removed", "", "DELETE FROM ECG WHERE ECGID = ", TRUE,
            "The raw record of the trial being edited is no longer in the database" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int id = 0;
        const EcgInfo key = StoredTrial(id);
        ASSERT_NE(id, 0);
        OpenAndToggleBeat5(key, id);
        {
            CSqlDatabase other;
            ASSERT_TRUE(other.Open(dir.File("zel.mdb"), false));
            const bool moved = std::string(c.mainSql).rfind("UPDATE", 0) == 0;
            if (moved) {
                // The session and its trial rows under the key of a client that is not there.
                ASSERT_TRUE(other.Exec("PRAGMA foreign_keys = OFF"));
                ASSERT_TRUE(other.Exec("UPDATE \"Primary Data\" SET ClientRecID = 0 WHERE ClientRecID = "
                    + std::to_string(key.ClientRecID)));
            }
            if (std::string(c.mainSql) == "delete") {
                // Another instance's Client > Delete: the client with its sessions and their rows.
                CFFDbase instance;
                instance.SetPath(dir.File("zel.mdb"));
                ASSERT_TRUE(instance.Open());
                ASSERT_TRUE(instance.DeleteClient(key.ClientRecID));
            } else if (*c.mainSql) {
                ASSERT_TRUE(other.Exec(c.mainSql + std::to_string(key.ClientRecID)));
            }
            CSqlDatabase otherEcg;
            ASSERT_TRUE(otherEcg.Open(dir.File("zelecg.mdb"), false));
            if (*c.ecgSql) {
                ASSERT_TRUE(otherEcg.Exec(c.ecgSql + std::to_string(id)));
            }
        }
        const int64_t rawRows = CountRows(dir.File("zelecg.mdb"), "ECG");
        prompt.Expect("The edited data could not be saved.", Prompt::IdOk, Prompt::Stop);
        EXPECT_FALSE(check().Save(c.keep));
        EXPECT_TRUE(prompt.Done());
        ASSERT_FALSE(prompt.Shown().empty());
        EXPECT_NE(prompt.Shown().back().find(c.told), std::string::npos) << prompt.Shown().back();
        EXPECT_TRUE(check().IsModified()) << "the edit stays in hand";
        EXPECT_EQ(CountRows(dir.File("zelecg.mdb"), "ECG"), rawRows) << "no raw row written or removed";
        EXPECT_FALSE(check().dbEcg.IsAttached());
    }
}

// An ECG unit's raw record keeps the live detector's learning beats among its marks (T
// waves taken for beats in its first seconds); the beats its trial's analysis uses are
// found again in its signal. A pulse sensor's record keeps the beats the sensor reported.
// Whatever device is chosen when a stored record is opened, the edit screen shows those
// beats and a save keeps them.
TEST_F(ECGCheckTest, AStoredRecordShowsAndSavesTheBeatsItsTrialUsesWhateverDeviceIsChosenSince)
{
    struct Case {
        const char* name;
        int recordedBy, recordedRate;
        int chosen, chosenRate; // the device chosen since, and the rate it left
    };
    const Case cases[] = {
        { "an ECG unit's record, the pulse sensor chosen since", DevActiveEcg, 250, DevPulseSensor, 62 },
        { "an ECG unit's record, the simulator chosen since", DevActiveEcg, 250, DevSimulator, 62 },
        { "an ECG unit's record, the unit still chosen", DevActiveEcg, 250, DevActiveEcg, 250 },
        { "an Ardo unit's record, the Active unit chosen since", DevEcgArdo, 256, DevActiveEcg, 250 },
        { "a pulse sensor's record, an ECG unit chosen since", DevPulseSensor, 62, DevActiveEcg, 250 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device(c.recordedBy);
        theApp.AcqWnd->nDeviceRate = static_cast<short>(c.recordedRate);
        world.SelectClientAndProtocol(1);
        LiveTrial live = MakeLiveTrial(c.recordedRate, 60);
        if (DeviceTypes::Of(c.recordedBy).beatsFromSignal) {
            // Learning beats 400 ms after each of the first six R peaks (150 bpm).
            for (size_t i = 0; i < 6; ++i)
                live.beats.emplace_back(live.beats[i].first + c.recordedRate * 2 / 5, 150.0f);
            std::sort(live.beats.begin(), live.beats.end());
        }
        world.RecordTrial(0, live);
        ASSERT_TRUE(world.SaveSession());
        const EcgInfo key { theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID,
            theApp.curSession.SessionRecID, 0 };
        const std::vector<float> used = Values(StoredRows().at(0).Ibi);
        ASSERT_GE(used.size(), 55u);
        ASSERT_TRUE(std::all_of(used.begin(), used.end(), [](float ms) { return std::fabs(ms) > 700.0f; }))
            << "the trial uses no learning beat";

        Device(c.chosen);
        theApp.AcqWnd->nDeviceRate = static_cast<short>(c.chosenRate);
        check().ClearRecords();
        check().SetRecordKey(check().dbEcg.FindECG(key.ClientRecID, key.ProtocolRecID, key.SessionRecID, 0));
        check().SetTrialKey(key);
        check().SetTitle("");
        check().Setup(FALSE);
        CCheckedArray<float> shown;
        check().GetBeatValues(&shown);
        CPrimDataSet::NormalizeIntervals(shown, nullptr);
        ASSERT_EQ(static_cast<size_t>(shown.GetSize()), used.size()) << "the beats the trial uses, no other";
        for (size_t i = 0; i < used.size(); ++i)
            EXPECT_NEAR(shown[static_cast<int>(i)], std::fabs(used[i]), 1.0f) << i;
        EXPECT_EQ(check().DrawsLine(), DeviceTypes::Of(c.recordedBy).beatsFromSignal || DeviceTypes::Of(c.chosen).editLine);
        // A toggled beat and a save keep those beats, the toggled one an artifact.
        check().beats[3].x = 100;
        check().beats[3].y = 50;
        check().nLastSample = check().GetSampleCount();
        check().ToggleBeats(RECT { 93, 43, 107, 57 }, 0);
        check().Save(TRUE);
        const std::vector<float> saved = Values(StoredRows().at(0).Ibi);
        ASSERT_EQ(saved.size(), used.size());
        for (size_t i = 0; i < used.size(); ++i)
            EXPECT_NEAR(saved[i], i == 3 ? -std::fabs(used[i]) : used[i], 1.0f) << i;
    }
}

// Counts the runs of the statements that look up one trial's stored row.
struct TrialRowLookups : SqlFaults {
    int StepFault(const std::string& sql) override
    {
        if (sql.starts_with("SELECT") && sql.find("\"Primary Data\"") != std::string::npos
            && sql.find("\"TrialNmb\" = ?") != std::string::npos)
            ++runs;
        return SqlFaults::StepFault(sql);
    }
    int runs = 0;
};

// Opening a stored record reads its trial's row once, for the source of its beats and its
// rate both.
TEST_F(ECGCheckTest, OpeningAStoredRecordReadsItsTrialsRowOnce)
{
    Device(DevPulseSensor);
    theApp.AcqWnd->nDeviceRate = 62;
    world.SelectClientAndProtocol(1);
    world.RecordTrial(0, MakeLiveTrial(62, 40));
    ASSERT_TRUE(world.SaveSession());
    const EcgInfo key { theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID, theApp.curSession.SessionRecID,
        0 };
    CPrimDataSet& set = *world.db().pPrimDataSet;
    int once = 0;
    {
        TrialRowLookups lookups;
        ASSERT_TRUE(set.HasTrialRow(key.ClientRecID, key.ProtocolRecID, key.SessionRecID, key.TrialNmb));
        set.Close();
        once = lookups.runs;
    }
    ASSERT_GT(once, 0);
    check().ClearRecords();
    check().SetRecordKey(check().dbEcg.FindECG(key.ClientRecID, key.ProtocolRecID, key.SessionRecID, 0));
    check().SetTrialKey(key);
    check().SetTitle("");
    TrialRowLookups lookups;
    check().Setup(FALSE);
    EXPECT_EQ(check().GetBeats().size(), 40u) << "the sensor's beats";
    EXPECT_EQ(lookups.runs, once);
}

TEST_F(ECGCheckTest, ASessionContinuedOnAnotherDeviceKeepsTheBeatsOfItsEarlierTrials)
{
    world.SelectClientAndProtocol(2);
    LiveTrial live = MakeLiveTrial(250, 60);
    for (size_t i = 0; i < 6; ++i)
        live.beats.emplace_back(live.beats[i].first + 100, 150.0f); // learning beats
    std::sort(live.beats.begin(), live.beats.end());
    world.RecordTrial(0, live);
    ASSERT_TRUE(world.SaveSession(TRUE, TRUE));
    const CSessionRecord old = theApp.curSession;
    const std::vector<float> used = Values(StoredRows().at(0).Ibi);

    // Continued with the pulse sensor: trial 0's record is saved again with the session.
    Device(DevPulseSensor);
    theApp.AcqWnd->nDeviceRate = 62;
    world.ContinueSession(old);
    const LiveTrial pulse = MakeLiveTrial(62, 50, 5);
    world.RecordTrial(1, pulse);
    ASSERT_TRUE(world.SaveSession(TRUE, FALSE, &old)) << world.strReason;
    const std::vector<CTrialData> rows = StoredRows();
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<float> again = Values(rows[0].Ibi);
    ASSERT_EQ(again.size(), used.size()) << "trial 0 keeps its beats";
    for (size_t i = 0; i < used.size(); ++i)
        EXPECT_NEAR(again[i], used[i], 1.0f) << i;
    EXPECT_EQ(static_cast<size_t>(rows[1].Ibi.GetSize()), pulse.beats.size()) << "trial 1 its sensor's";
}

TEST_F(ECGCheckTest, EachTrialsRawRecordIsStoredOnceItsRowIsWritten)
{
    world.SelectClientAndProtocol(3);
    for (int trial = 0; trial < 3; ++trial)
        world.RecordTrial(trial, MakeLiveTrial(250, 30, trial + 1));
    CSessionRecord s;
    ASSERT_TRUE(world.db().AddSession(theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID, &s,
        COleDateTime(2024, 1, 1, 0, 0, 0), FALSE, theApp.Questionnaire.get()));
    CTrialData first;
    first.nTrial = 0;
    first.fDuration = 30.0f;
    first.Ibi.Add(1.0f);
    ASSERT_TRUE(
        world.db().AddPrimaryData(s.ClientRecID, s.SessionRecID, s.ProtocolRecID, &first, theApp.GetRowState()));
    const std::string ecgFile = dir.File("zelecg.mdb");
    EXPECT_EQ(CountRows(ecgFile, "ECG"), 1) << "the later trials wait for their rows";
    EXPECT_EQ(CountRows(ecgFile, "ECG", "TrialNmb = 0"), 1);

    // A row for the next trial written with the ECG save skipped: no raw record.
    first.nTrial = 1;
    ASSERT_TRUE(
        world.db().AddPrimaryData(s.ClientRecID, s.SessionRecID, s.ProtocolRecID, &first, FALSE, theApp.GetRowState()));
    EXPECT_EQ(CountRows(ecgFile, "ECG"), 1);
}

TEST_F(ECGCheckTest, FewerThanTwoBeatsLeaveTheStoredIntervalsAlone)
{
    world.SelectClientAndProtocol(1);
    // A flat signal: the detector finds no beat.
    theApp.curProtocol.nCurTrial = 0;
    check().Setup(TRUE);
    for (int i = 0; i < 2500; ++i)
        check().AddSample(100.0f);
    check().RebuildBeats(0);
    EXPECT_TRUE(check().GetBeats().empty());

    CCheckedArray<float> live;
    live.Add(70.0f);
    live.Add(71.0f);
    theApp.SessionData->StoreLiveTrial(0, live);
    EXPECT_EQ(Values(live), (std::vector<float> { 70.0f, 71.0f })) << "no beats: the live values stay";
    ASSERT_TRUE(world.SaveSession());
    const std::vector<CTrialData> rows = StoredRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Ibi.GetSize(), 2) << "the row keeps the series it was written with";
    EXPECT_EQ(CountRows(dir.File("zelecg.mdb"), "ECG"), 1) << "the raw record is stored all the same";
}

TEST_F(ECGCheckTest, ARecordWithoutSamplesHasNoBeatsAndLeavesTheOutputAlone)
{
    world.RecordTrial(0, MakeLiveTrial(250, 20));
    check().RebuildBeats(0);
    ASSERT_EQ(check().GetBeats().size(), 20u);
    theApp.curProtocol.nCurTrial = 2;
    check().Setup(TRUE);
    EXPECT_EQ(check().GetRecordCount(), 3);
    EXPECT_EQ(check().GetRecord(1)->nTrial, 1);
    check().RebuildBeats(1);
    EXPECT_TRUE(check().GetBeats().empty()) << "not the previous record's beats";
    check().RebuildBeats(40);
    check().RebuildBeats(-1);
    EXPECT_TRUE(check().GetBeats().empty());
    CCheckedArray<float> out;
    out.Add(5.0f);
    check().GetBeatValues(&out);
    EXPECT_EQ(Values(out), std::vector<float> { 5.0f });

    // The feed never writes outside the record.
    check().AddSample(1.0f);
    check().SetBeatAt(60.0f, 1);
    check().SetBeatAt(60.0f, -1);
    check().SetBeatAt(60.0f, 0);
    ASSERT_EQ(check().GetSampleCount(), 1);
    EXPECT_EQ(check().GetRecord(2)->samples[0].beat, 60.0f);
}

TEST_F(ECGCheckTest, LoadingASessionStartsFromNoRecords)
{
    world.SelectClientAndProtocol(3);
    world.RecordTrial(1, MakeLiveTrial(250, 20, 5));
    world.RecordTrial(2, MakeLiveTrial(250, 20, 6));
    ASSERT_TRUE(world.SaveSession());
    // Another run fills trial 0 and trial 2 in memory, then continues the stored session,
    // which has no trial 0.
    world.RecordTrial(0, MakeLiveTrial(250, 25, 7));
    world.RecordTrial(2, MakeLiveTrial(250, 25, 8));
    check().LoadSession(theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID, theApp.curSession.SessionRecID);
    ASSERT_EQ(check().GetRecordCount(), 3);
    EXPECT_TRUE(check().GetRecord(0)->samples.empty()) << "no other run's record survives";
    EXPECT_EQ(check().GetRecord(2)->samples.size(), MakeLiveTrial(250, 20, 6).samples.size());
    EXPECT_EQ(check().nCurRecord, 2);
}

TEST_F(PulseCheckTest, DeviceBeatsAreKeptAsIntervalsForPulseSensorsAndTheSimulator)
{
    for (int type : { 0, 3, 5 }) {
        Device(type);
        theApp.curProtocol.nCurTrial = 0;
        FedRecord(200, { { 3, 75.0f }, { 90, 80.0f }, { 150, 60.0f } });
        check().RebuildBeats(0);
        const std::vector<BeatRecord>& b = check().GetBeats();
        ASSERT_EQ(b.size(), 3u) << type;
        EXPECT_FLOAT_EQ(b[0].value, 800.0f) << "the first beat is kept, as an interval in ms";
        EXPECT_EQ(b[0].nSample, 3);
        EXPECT_FLOAT_EQ(b[2].value, 1000.0f);
    }
}

TEST_F(PulseCheckTest, ArtifactDetectionAndTagRemovalMarkBeatsAndSamples)
{
    std::initializer_list<std::pair<int, float>> marks
        = { { 10, 75.0f }, { 20, 74.0f }, { 30, 76.0f }, { 40, 75.0f }, { 50, 75.5f }, { 60, 74.5f }, { 70, 75.0f },
              { 80, 76.0f }, { 90, 74.0f }, { 100, 75.0f }, { 110, 75.2f }, { 120, 74.8f } };
    FedRecord(200, marks);
    check().RebuildBeats(0);
    check().beats[3].bFlag = 0; // a tag set by hand
    check().DetectArtifacts(FALSE);
    EXPECT_FALSE(check().IsModified()) << "no outliers: nothing changes";
    EXPECT_EQ(check().GetBeats()[3].bFlag, 0);

    FedRecord(200, marks);
    check().SetBeatAt(30.0f, 60); // one interval of 2 s among 800 ms
    check().RebuildBeats(0);
    check().beats[3].bFlag = 0;
    check().DetectArtifacts(TRUE);
    ASSERT_TRUE(check().IsModified());
    EXPECT_EQ(check().GetBeats()[5].bFlag, 0);
    EXPECT_EQ(check().GetRecord(0)->samples[60].state, 0);
    EXPECT_EQ(check().GetBeats()[3].bFlag, 1) << "the verdict replaces the tags";
    EXPECT_EQ(check().GetRecord(0)->samples[10].state, 1);

    check().Setup(TRUE); // not modified any more, and no samples
    check().RebuildBeats(0);
    check().RemoveArtifactTags();
    EXPECT_FALSE(check().IsModified()) << "no beats";
    FedRecord(200, marks);
    check().RebuildBeats(0);
    check().beats[2].bFlag = 0;
    check().GetRecord(0)->samples[30].state = 0;
    check().RemoveArtifactTags();
    EXPECT_TRUE(check().IsModified());
    EXPECT_EQ(check().GetBeats()[2].bFlag, 1);
    EXPECT_EQ(check().GetRecord(0)->samples[30].state, 1);
}

TEST_F(PulseCheckTest, ToggleHitsTheFirstShownBeatInsideTheSquare)
{
    FedRecord(200, { { 10, 75.0f }, { 20, 75.0f }, { 30, 75.0f } });
    check().RebuildBeats(0);
    for (BeatRecord& b : check().beats) {
        b.x = 50;
        b.y = 50;
    }
    check().nFirstSample = 15;
    check().nLastSample = 31;
    check().ToggleBeats(RECT { 51, 51, 60, 60 }, 0);
    EXPECT_FALSE(check().IsModified()) << "left and top are inside, the dot is not";
    check().ToggleBeats(RECT { 40, 40, 50, 50 }, 0);
    EXPECT_FALSE(check().IsModified()) << "right and bottom are outside";
    check().ToggleBeats(RECT { 50, 50, 51, 51 }, 0);
    EXPECT_TRUE(check().IsModified());
    EXPECT_EQ(check().GetBeats()[0].bFlag, 1) << "sample 10 is not shown";
    EXPECT_EQ(check().GetBeats()[1].bFlag, 0);
    EXPECT_EQ(check().GetBeats()[2].bFlag, 1) << "at most one beat per call";
    EXPECT_EQ(check().GetRecord(0)->samples[20].state, 0);
}

TEST_F(PulseCheckTest, TheRateRangeSpansFourStepsOfMultiplesOfFive)
{
    check().SetRecordKey(12345); // no such row
    check().Setup(FALSE);
    EXPECT_EQ(check().fRateMin, 130.0f);
    EXPECT_EQ(check().fRateMax, 50.0f);
    EXPECT_EQ(check().nScrollRange, 1);

    const int id = check().dbEcg.SaveECG(1, 1, 1, 0, EcgSampleArray(300, EcgSample {}));
    EcgSampleArray samples(300, EcgSample {});
    samples[10].beat = 75.0f;   // 800 ms
    samples[200].beat = 100.0f; // 600 ms
    check().dbEcg.UpdateECG(id, samples);
    check().SetRecordKey(id);
    check().Setup(FALSE);
    // max 800, min 130: step (167 / 5 + 1) * 5 = 170, top 130 + 680 = 810.
    EXPECT_EQ(check().fRateMin, 130.0f);
    EXPECT_EQ(check().fRateMax, 810.0f);
    EXPECT_EQ(check().nScrollRange, 300 / (5 * 62) + 1) << "the default rate of the type is 62";
}

TEST_F(ECGCheckTest, TheTimeScaleCommandsDoubleAndHalveWithinTheRecord)
{
    theApp.curProtocol.nCurTrial = 0;
    check().Setup(TRUE);
    for (int i = 0; i < 5000; ++i) // 20 s at 250 Hz
        check().AddSample(0.0f);
    EXPECT_TRUE(check().CanExpand());
    EXPECT_FALSE(check().CanShrink());
    check().ScrollTo(1);
    EXPECT_EQ(check().nFirstSample, 1250);
    EXPECT_EQ(check().nStartSec, 5);
    EXPECT_EQ(check().nEndSec, 15);
    check().ScrollTo(3);
    EXPECT_EQ(check().nFirstSample, 1250) << "the last half screen keeps the picture";
    EXPECT_EQ(check().nStartSec, 5) << "and its labels";

    check().ExpandTimeScale();
    EXPECT_EQ(check().nStepSeconds, 10);
    EXPECT_TRUE(check().CanShrink());
    EXPECT_FALSE(check().CanExpand()) << "the whole record fits";
    EXPECT_EQ(check().nEndSec, 20);
    check().ExpandTimeScale();
    EXPECT_EQ(check().nStepSeconds, 10);

    check().ShrinkTimeScale();
    EXPECT_EQ(check().nStepSeconds, 5);
    EXPECT_TRUE(check().CanExpand());
    EXPECT_FALSE(check().CanShrink());
    check().ShrinkTimeScale();
    EXPECT_EQ(check().nStepSeconds, 5);

    check().nStepSeconds = 40;
    check().SetTitle("t");
    EXPECT_EQ(check().nStepSeconds, 5);
    EXPECT_EQ(check().strCaption, "t");
}

TEST_F(ECGCheckTest, SignalRangeFollowsTheDeviceAndTheDestructorLeavesItsTrace)
{
    struct Case {
        int type;
        float lo, hi;
    };
    for (const Case& c : { Case { 1, -2000, 2000 }, Case { 11, -2000, 2000 }, Case { 2, 0, 1023 }, Case { 10, -5, 5 },
             Case { 5, 0, 1000 }, Case { 3, 0, 1000 } }) {
        Device(c.type);
        check().Setup(TRUE);
        EXPECT_EQ(check().fSignalMin, c.lo) << c.type;
        EXPECT_EQ(check().fSignalMax, c.hi) << c.type;
    }
    world.check.reset();
    const std::string log = ReadText("DebugText.log");
    const size_t a = log.find("~CECGCheck\n"), b = log.find("End ~CECGCheck\n"),
                 c = log.find("END\t\tCECGDatabase::~CECGDatabase()\n");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    world.check = std::make_unique<CECGCheck>();
}

TEST_F(ECGCheckTest, ASaveThatDoesNotCommitLeavesNeitherFile)
{
    world.SelectClientAndProtocol(2);
    world.RecordTrial(0, MakeLiveTrial(250, 30, 3));
    world.RecordTrial(1, MakeLiveTrial(250, 30, 4));
    EXPECT_FALSE(world.SaveSession(FALSE));
    EXPECT_EQ(CountRows(dir.File("zel.mdb"), "Session"), 0);
    EXPECT_EQ(CountRows(dir.File("zel.mdb"), "Primary Data"), 0);
    EXPECT_EQ(CountRows(dir.File("zelecg.mdb"), "ECG"), 0);
    EXPECT_FALSE(check().dbEcg.IsAttached());
    // The ECG database works on its own again afterwards.
    EXPECT_NE(check().dbEcg.SaveECG(1, 1, 1, 0, {}), 0);
}

TEST_F(ECGCheckTest, ASecondSaveWhileARecordsetStandsOnARowStillCoversTheRawRecords)
{
    world.SelectClientAndProtocol(1);
    for (int save = 0; save < 3; ++save) {
        world.RecordTrial(0, MakeLiveTrial(250, 30, 5 + save));
        // The facade's reads leave their recordsets on the row they read.
        CClientRecord client;
        ASSERT_TRUE(world.db().GetClient(theApp.curClient.ClientRecID, &client));
        ASSERT_TRUE(world.SaveSession()) << save;
        EXPECT_FALSE(check().dbEcg.IsAttached()) << save;
    }
    EXPECT_EQ(CountRows(dir.File("zel.mdb"), "Session"), 3);
    EXPECT_EQ(CountRows(dir.File("zelecg.mdb"), "ECG"), 3);
}

namespace {

// A session kept open after trials 0 and 1 and continued, trial 1's raw record not in
// memory (not read, or refused on load): `old` the session continued, `other` another
// session of the same client and protocol with a raw row of trial 0, `row` trial 1's
// stored raw row; trial 2 recorded, the run ready to be saved.
struct ContinuedRun {
    CSessionRecord old;
    int other = 0;
    int row = 0;
};

ContinuedRun ContinueWithTrial1Unloaded(EcgWorld& world)
{
    ContinuedRun run;
    world.SelectClientAndProtocol(3);
    world.RecordTrial(0, MakeLiveTrial(250, 30, 1));
    EXPECT_TRUE(world.SaveSession());
    run.other = theApp.curSession.SessionRecID;
    world.RecordTrial(0, MakeLiveTrial(250, 30, 2));
    world.RecordTrial(1, MakeLiveTrial(250, 30, 3));
    EXPECT_TRUE(world.SaveSession(TRUE, TRUE));
    run.old = theApp.curSession;
    run.row = world.check->dbEcg.FindECG(run.old.ClientRecID, run.old.ProtocolRecID, run.old.SessionRecID, 1);
    world.ContinueSession(run.old);
    EXPECT_TRUE(theApp.SessionData->HasTrial(1));
    world.check->GetRecord(1)->samples.clear();
    world.RecordTrial(2, MakeLiveTrial(250, 30, 4));
    return run;
}

std::string SessionIs(int session, const std::string& more = "")
{
    return "SessionRecID = " + std::to_string(session) + more;
}

} // namespace

// The old raw rows of the trials saved again go; the one of the trial that was not saved
// again goes on with the new session and loads with it.
TEST_F(ECGCheckTest, AContinuedSaveReplacesTheOldRawRowsOfTheTrialsSavedAgainAndMovesTheOthersToTheNewSession)
{
    const ContinuedRun run = ContinueWithTrial1Unloaded(world);
    ASSERT_NE(run.row, 0);
    const size_t samples = [&] {
        EcgSampleArray stored;
        check().dbEcg.GetECG(run.row, stored);
        return stored.size();
    }();
    ASSERT_GT(samples, 0u);
    ASSERT_TRUE(world.SaveSession(TRUE, FALSE, &run.old)) << world.strReason;

    const std::string main = dir.File("zel.mdb"), ecg = dir.File("zelecg.mdb");
    const int now = theApp.curSession.SessionRecID;
    EXPECT_EQ(CountRows(main, "Session", SessionIs(run.old.SessionRecID)), 0);
    EXPECT_EQ(CountRows(main, "Primary Data", SessionIs(now)), 3);
    EXPECT_EQ(CountRows(ecg, "ECG", SessionIs(now)), 3) << "trials 0 and 2 saved again, trial 1 moved";
    EXPECT_EQ(CountRows(ecg, "ECG", SessionIs(now, " AND TrialNmb = 1 AND ECGID = " + std::to_string(run.row))), 1)
        << "the stored row itself";
    EXPECT_EQ(CountRows(ecg, "ECG", SessionIs(run.old.SessionRecID)), 0) << "nothing left for the compaction";
    EXPECT_EQ(CountRows(ecg, "ECG", SessionIs(run.other)), 1) << "another session's row stays";
    check().LoadSession(theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID, now);
    ASSERT_NE(check().GetRecord(1), nullptr);
    EXPECT_EQ(check().GetRecord(1)->samples.size(), samples);
}

// A write refused anywhere in that save leaves the old session with its rows and raw rows.
TEST_F(ECGCheckTest, AContinuedSaveThatFailsLeavesTheOldSessionAndItsRawRows)
{
    const ContinuedRun run = ContinueWithTrial1Unloaded(world);
    const std::string main = dir.File("zel.mdb"), ecg = dir.File("zelecg.mdb");
    // And a raw row of the old session whose trial the run no longer holds.
    {
        CSqlDatabase raw;
        ASSERT_TRUE(raw.Open(ecg, false));
        ASSERT_TRUE(raw.Exec("INSERT INTO \"ECG\" (\"ClientRecID\", \"SessionRecID\", \"ProtocolRecID\", \"TrialNmb\", "
                             "\"ECG\") SELECT \"ClientRecID\", \"SessionRecID\", \"ProtocolRecID\", 9, \"ECG\" FROM \"ECG\" "
                             "WHERE \"ECGID\" = " + std::to_string(run.row)));
    }
    struct Case {
        const char* what;
        const char* statement; // the part of the refused statement
    };
    const Case cases[] = {
        { "the raw row's move refused", "\"ProtocolRecID\" = ?, \"SessionRecID\" = ? WHERE" },
        { "the replaced raw rows' removal refused", "\"TrialNmb\" IN (SELECT" },
        { "the removal of a raw row of a trial gone refused", "DELETE FROM \"zelecg\".\"ECG\" WHERE \"ECGID\" = ?" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SqlFaults faults;
            faults.FailStep(c.statement, SQLITE_FULL);
            EXPECT_FALSE(world.SaveSession(TRUE, FALSE, &run.old));
        }
        EXPECT_NE(world.strReason.find("database or disk is full"), std::string::npos) << world.strReason;
        EXPECT_EQ(theApp.curSession.SessionRecID, run.old.SessionRecID);
        EXPECT_EQ(CountRows(main, "Session"), 2);
        EXPECT_EQ(CountRows(main, "Primary Data", SessionIs(run.old.SessionRecID)), 2);
        EXPECT_EQ(CountRows(ecg, "ECG", SessionIs(run.old.SessionRecID)), 3);
        EXPECT_EQ(CountRows(ecg, "ECG", SessionIs(run.old.SessionRecID, " AND TrialNmb = 1 AND ECGID = "
                                              + std::to_string(run.row))), 1);
        EXPECT_EQ(CountRows(ecg, "ECG"), 4);
        EXPECT_FALSE(check().dbEcg.IsAttached());
    }
}
