// The Database menu's backup, restore and compaction in the started program, chosen from
// the menus as a user does after a session on the simulator: the session deleted after a
// backup comes back with its raw records, and both databases are compacted.
#include "RunFixture.h"
#include "analysis/TrialData.h"
#include "app/AppState.h"
#include "database/ECGDatabase.h"
#include "display/ECGCheck.h"
#include "platform/Files.h"
#include "res/ResourceIds.h"
#include "support/KillRuns.h"
#include "support/SqlFaults.h"

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

constexpr const char* kCompactQuestion = "Are you sure you want to compact database?";

class DatabaseMaintenance : public RunFixture {
protected:
    DatabaseMaintenance()
        : RunFixture(300.0f, 2)
    {
    }
};

} // namespace

TEST_F(DatabaseMaintenance, ASessionDeletedAfterABackupComesBackWithItsRawRecordsAndCompactionKeepsIt)
{
    // The simulator's own series, as a new installation has it.
    std::remove("nf");
    app.prompt.Expect("File ERROR: nf").Expect("Simulator File not found.");
    RunSession();
    SimulateTrial(100);
    SimulateTrial(100);
    ExpectSave(Prompt::IdYes, false);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(Sessions().size(), 1u);
    const int session = Sessions()[0].SessionRecID;
    const std::vector<std::pair<int, size_t>> recorded = EcgRecords(session);
    ASSERT_EQ(recorded.size(), 2u);

    app.prompt.Expect("Are you sure you want to backup database?", Prompt::IdYes)
        .ExpectFile(app.dir.File("Archive/monday"))
        .Expect("Database backup complete.");
    Trigger(ID_DATABASE_BACKUP);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_GT(Files::Size(app.dir.File("Archive/monday.zel")), 0);
    EXPECT_GT(Files::Size(app.dir.File("Archive/monday.eeg")), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The session goes with its raw records, as the session's Delete does it.
    ASSERT_TRUE(theApp.Database->DeleteSession(clientId, protocolId, session, FALSE));
    AppState::EcgCheck()->GetDatabase().DeleteSessionECG(session);
    ASSERT_TRUE(Sessions().empty());

    app.prompt.Expect("Are you sure you want to restore database from backup file?", Prompt::IdYes)
        .ExpectFile(app.dir.File("Archive/monday.zel"))
        .Expect("Database restore complete.");
    Trigger(ID_DATABASE_RESTORE);
    EXPECT_TRUE(app.prompt.Done());
    ASSERT_EQ(Sessions().size(), 1u);
    EXPECT_EQ(Sessions()[0].SessionRecID, session);
    EXPECT_EQ(EcgRecords(session), recorded);
    EXPECT_EQ(TrialRows(session).size(), 2u);
    EXPECT_EQ(theApp.bClientSelected, 1) << "the restored database holds the selected client";

    // No compacts nothing and says nothing; Yes compacts both files.
    app.prompt.Expect(kCompactQuestion, Prompt::IdNo);
    Trigger(ID_DATABASE_COMPACT);
    EXPECT_TRUE(app.prompt.Done());
    app.prompt.Expect(kCompactQuestion, Prompt::IdYes).Expect("Database compacting complete.");
    Trigger(ID_DATABASE_COMPACT);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(EcgRecords(session), recorded);
    EXPECT_TRUE(theApp.Database->IsOpen());

    // A compacted file that cannot take its database's place, for each file: "Database
    // compacting error!" alone; the databases stay as they were and open, and each
    // compacted file stays under its temporary name.
    {
        const KillRuns::ScopedRenameFails renames({ "cmpct.mdb", "cmpctecg.mdb" }, EIO);
        app.prompt.Expect(kCompactQuestion, Prompt::IdYes)
            .Expect("Database compacting error!", Prompt::IdOk, Prompt::NoIcon)
            .Expect("Database compacting error!", Prompt::IdOk, Prompt::NoIcon);
        Trigger(ID_DATABASE_COMPACT);
        EXPECT_TRUE(app.prompt.Done());
        const std::deque<std::string>& shown = app.prompt.Shown();
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown[shown.size() - 3], kCompactQuestion) << "no reason before the error";
    }
    EXPECT_TRUE(theApp.Database->IsOpen());
    ASSERT_EQ(Sessions().size(), 1u);
    EXPECT_EQ(EcgRecords(session), recorded);
    EXPECT_GT(Files::Size(app.dir.File("cmpct.mdb")), 0);
    EXPECT_GT(Files::Size(app.dir.File("cmpctecg.mdb")), 0);

    // A compaction the engine refuses, for each file: the engine's description, then
    // "Database compacting error!".
    {
        SqlFaults faults;
        faults.FailStep("VACUUM INTO", SQLITE_FULL);
        app.prompt.Expect(kCompactQuestion, Prompt::IdYes)
            .Expect("database or disk is full", Prompt::IdOk, Prompt::NoIcon)
            .Expect("Database compacting error!", Prompt::IdOk, Prompt::NoIcon)
            .Expect("database or disk is full", Prompt::IdOk, Prompt::NoIcon)
            .Expect("Database compacting error!", Prompt::IdOk, Prompt::NoIcon);
        Trigger(ID_DATABASE_COMPACT);
        EXPECT_TRUE(app.prompt.Done());
        const std::deque<std::string>& shown = app.prompt.Shown();
        ASSERT_GE(shown.size(), 4u);
        for (size_t i = shown.size() - 4; i < shown.size(); i += 2)
            EXPECT_EQ(shown[i + 1], "Database compacting error!") << "the error text alone, after the reason";
    }
    EXPECT_TRUE(theApp.Database->IsOpen());
    EXPECT_EQ(EcgRecords(session), recorded);

    // The command without a menu item compacts the ECG database alone, silently: the raw
    // record of a session that is gone is removed.
    CECGDatabase& ecg = AppState::EcgCheck()->GetDatabase();
    ASSERT_GT(ecg.SaveECG(clientId, session + 50, protocolId, 0, EcgSampleArray(10)), 0);
    EXPECT_TRUE(app.Frame().SendCommand(ID_COMPACT_ECG_DATABASE));
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(ecg.GetECGCount(), 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Files::Size(app.dir.File("cmpct.mdb")), -1);
    EXPECT_EQ(Files::Size(app.dir.File("cmpctecg.mdb")), -1);

    // The backup without its ECG file, over an ECG database that has since got a raw record
    // under the key the restored database gives its next session: the session's own raw
    // records stay, the other is kept aside and said.
    ASSERT_EQ(std::remove(app.dir.File("Archive/monday.eeg").c_str()), 0);
    ASSERT_GT(ecg.SaveECG(clientId, session + 1, protocolId, 0, EcgSampleArray(10)), 0);
    app.prompt.Expect("Are you sure you want to restore database from backup file?", Prompt::IdYes)
        .ExpectFile(app.dir.File("Archive/monday.zel"))
        .Expect("Database restore complete.\n\nThe backup holds no ECG database (" + app.dir.File("Archive/monday.eeg")
            + " is missing). So that the restored sessions take no raw record of another session, 1 raw record of "
            + app.dir.File("zelecg.mdb") + " is kept in " + app.dir.File("zelecg-"));
    Trigger(ID_DATABASE_RESTORE);
    EXPECT_TRUE(app.prompt.Done());
    ASSERT_EQ(Sessions().size(), 1u);
    EXPECT_EQ(EcgRecords(session), recorded);
    EXPECT_EQ(ecg.GetECGCount(), 2);
}
