// The save of a run against real files with faults injected into the engine's calls:
// whatever fails, neither file keeps anything of the save, the user is told once why,
// the run goes on with its data, and the save succeeds once the fault is gone.
#include "RunFixture.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "database/FFDbase.h"
#include "database/TrialNotes.h"
#include "display/ECGCheck.h"
#include "res/ResourceIds.h"
#include "support/SqlFaults.h"

#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

class SessionSave : public RunFixture {
protected:
    // Straight counts of both files.
    struct Rows {
        int64_t sessions, trials, raw;
        bool operator==(const Rows&) const = default;
    };
    Rows Count() const
    {
        auto count = [](const std::string& file, const char* table) {
            CSqlDatabase raw;
            if (!raw.Open(file, false))
                return int64_t { -1 };
            CSqlStatement s = raw.Prepare(std::string("SELECT count(*) FROM \"") + table + "\"");
            return s && s.Step() == CSqlStatement::Row ? s.Int(0) : int64_t { -1 };
        };
        return { count("zel.mdb", "Session"), count("zel.mdb", "Primary Data"), count("zelecg.mdb", "ECG") };
    }

    SqlFaults faults;
};

struct FaultCase {
    const char* name;
    std::function<void(SqlFaults&)> inject;
    std::function<void(SqlFaults&)> remove;
    const char* reason; // the engine's text in the message
};

void ClearFaults(SqlFaults& f)
{
    f.Clear();
}

} // namespace

TEST_F(SessionSave, AFaultAnywhereKeepsNothingSaysWhyOnceAndTheRunIsSavedWhenItIsGone)
{
    const FaultCase cases[] = {
        { "the ECG file is no database", [](SqlFaults&) { WriteText("zelecg.mdb", "raw records, or so it says\n"); },
            [](SqlFaults&) { std::remove("zelecg.mdb"); }, "file is not a database" },
        { "the ECG file's open refused", [](SqlFaults& f) { f.FailOpen("zelecg.mdb", SQLITE_CANTOPEN); }, ClearFaults,
            "unable to open database file" },
        { "the attach refused", [](SqlFaults& f) { f.FailStep("ATTACH DATABASE", SQLITE_CANTOPEN); }, ClearFaults,
            "unable to open database file" },
        { "the second raw row refused",
            [](SqlFaults& f) { f.FailStep("INSERT INTO \"zelecg\".\"ECG\"", SQLITE_FULL, 2); }, ClearFaults,
            "database or disk is full" },
        { "the note refused", [](SqlFaults& f) { f.FailStep("SET \"ZEL\"", SQLITE_IOERR); }, ClearFaults,
            "disk I/O error" },
        { "the session row refused", [](SqlFaults& f) { f.FailStep("INSERT INTO \"Session\"", SQLITE_FULL); },
            ClearFaults, "database or disk is full" },
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunSession();
        FeedTrial(45);
        FeedTrial(45);
        ASSERT_EQ(theApp.GetViewMode(), 3);
        theApp.TrialNotes->SetNote(1, "eyes closed");
        const Rows before = Count();

        c.inject(faults);
        ExpectSave(Prompt::IdYes);
        app.prompt.Expect("The session could not be saved.");
        const size_t shown = app.prompt.Shown().size();
        Trigger(ID_MODE_BACK_TO_MAIN);
        ASSERT_TRUE(app.prompt.Done());
        ASSERT_EQ(app.prompt.Shown().size(), shown + 1) << "one message";
        EXPECT_NE(app.prompt.Shown().back().find(c.reason), std::string::npos) << app.prompt.Shown().back();
        c.remove(faults);
        const Rows after = Count();
        EXPECT_EQ(after.sessions, before.sessions) << "no session row";
        EXPECT_EQ(after.trials, before.trials) << "no trial row";
        EXPECT_TRUE(after.raw == before.raw || (before.raw == -1 && after.raw <= 0)) << "no raw row";
        EXPECT_TRUE(theApp.SessionData->HasTrial(0));
        EXPECT_TRUE(theApp.SessionData->HasTrial(1));
        EXPECT_EQ(theApp.bSessionRunning, 1) << "the run goes on";
        EXPECT_EQ(theApp.TrialNotes->GetNote(1), "eyes closed");

        // The same run saved again, whole.
        ExpectSave(Prompt::IdYes);
        Trigger(ID_MODE_BACK_TO_MAIN);
        ASSERT_TRUE(app.prompt.Done());
        EXPECT_EQ(theApp.GetViewMode(), 1);
        const std::vector<CSessionRecord> sessions = Sessions();
        ASSERT_FALSE(sessions.empty());
        const int session = sessions.back().SessionRecID;
        const std::vector<CTrialData> rows = TrialRows(session);
        ASSERT_EQ(rows.size(), 2u);
        const std::vector<std::pair<int, size_t>> raw = EcgRecords(session);
        ASSERT_EQ(raw.size(), 2u);
        EXPECT_GT(raw[0].second, 0u);
        EXPECT_GT(raw[1].second, 0u);
        CTrialNotes notes;
        notes.Load(clientId, protocolId, session);
        EXPECT_EQ(notes.GetNote(1), "eyes closed");
    }
}

TEST_F(SessionSave, ARunWithoutRawRecordsMakesNoEcgFile)
{
    RunSession();
    FeedTrial(45);
    FeedTrial(45);
    // The records of the heart-rate edit screen went (as after a failed load).
    AppState::EcgCheck()->ClearRecords();
    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_EQ(Sessions().size(), 1u);
    EXPECT_EQ(TrialRows(Sessions()[0].SessionRecID).size(), 2u);
    FILE* f = std::fopen("zelecg.mdb", "rb");
    EXPECT_EQ(f, nullptr) << "no ECG file was made";
    if (f)
        std::fclose(f);
}
