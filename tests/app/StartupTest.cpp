// Start-up with the database: the selection of ZEL.CFG, the empty Protocol table and a
// database that cannot be opened.
#include "../database/CheckFixtures.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "app/AppState.h"
#include "context/AskUser.h"
#include "context/Config.h"
#include "context/ZelApp.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/PairLock.h"
#include "database/PairMark.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "database/TrialNotes.h"
#include "display/ECGCheck.h"
#include "display/GraphAdjust.h"
#include "display/SessionInHand.h"
#include "exchange/DbBackup.h"
#include "exchange/FileSwap.h"
#include "exchange/Leftovers.h"
#include "exchange/ZelZip.h"
#include "platform/Files.h"
#include "support/KillRuns.h"
#include "support/SwapPlans.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <map>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class StartupTest : public ::testing::Test {
protected:
    StartupTest()
    {
        theApp.curClient = {};
        theApp.curProtocol = {};
        theApp.nClientRecID = theApp.nProtocolRecID = 0;
        theApp.bClientSelected = theApp.bProtocolSelected = 0;
        theApp.bClientReadTried = theApp.bProtocolReadTried = 0;
        theApp.nDebugCode = 0;
        CreateAppObjects();
    }
    ~StartupTest() override
    {
        theApp.ExitInstance();
        DestroyAppObjects();
    }

    // ZEL.CFG naming that client and protocol.
    static void WriteConfig(int client, int protocol)
    {
        Bytes block = CConfig().Block();
        BlockWriter(block).PutI32(688, client);
        BlockWriter(block).PutI32(684, protocol);
        ASSERT_TRUE(Files::WriteAtomic("ZEL.CFG", block));
    }

    TempFolder dir;
    ScriptedPrompt prompt;
};

} // namespace

TEST_F(StartupTest, TheClientAndProtocolOfTheConfigurationAreRead)
{
    int client = 0, protocol = 0;
    {
        CFFDbase db;
        db.SetPath(dir.File("zel.mdb"));
        ASSERT_TRUE(db.Open());
        CClientRecord c;
        c.LastName = "Stored";
        client = db.AddClient(0, &c);
        CProtocolRecord p;
        p.Name = "Baseline";
        ASSERT_TRUE(db.AddProtocol(&p));
        protocol = p.ProtocolRecID;
    }
    WriteConfig(client, protocol);
    GraphAdjustBlock adjustments;
    {
        CGraphAdjust defaults;
        adjustments = defaults.Saved;
    }
    adjustments.aRecords[GraphHrTrend].nXSpan = 240;
    ASSERT_TRUE(Files::WriteAtomic("ZEL.ADJ", CGraphAdjust::ToBytes(adjustments)));

    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_EQ(AppState::DatabasePath(), dir.File("zel.mdb"));
    EXPECT_TRUE(theApp.Database->IsOpen());
    EXPECT_EQ(theApp.bClientSelected, 1);
    EXPECT_EQ(theApp.curClient.LastName, "Stored");
    EXPECT_EQ(theApp.bProtocolSelected, 1);
    EXPECT_EQ(theApp.curProtocol.Name, "Baseline");
    EXPECT_EQ(theApp.bClientReadTried, 1);
    EXPECT_EQ(theApp.bProtocolReadTried, 1);

    // The graph settings: ZEL.ADJ read, the client's layer chosen, and stored whole when
    // the document closes.
    EXPECT_EQ(theApp.GraphAdjust->Saved.aRecords[GraphHrTrend].nXSpan, 240);
    EXPECT_EQ(theApp.GraphAdjust->nClient, client);
    AppState::SaveClientGraphSettings();
    int rows = 0;
    for (int t = 0; t < kGraphTypes; ++t) {
        AdjustBlock row {};
        rows += theApp.Database->GetAdjust(client, t, row) ? 1 : 0;
    }
    EXPECT_EQ(rows, kGraphTypes);
}

TEST_F(StartupTest, ADeletedClientIsNotSelectedAndAnEmptyProtocolTableIsReported)
{
    WriteConfig(12, 34);
    prompt.Expect("Please create at least one protocol to run session.");
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_TRUE(Files::Exists("zel.mdb"));
    EXPECT_TRUE(Files::Exists("zelecg.mdb")) << "a new database gets its ECG database at once";
    EXPECT_EQ(theApp.bClientSelected, 0);
    EXPECT_EQ(theApp.bProtocolSelected, 0);
}

TEST_F(StartupTest, ADatabaseThatCannotBeOpenedEndsTheStart)
{
    // The check before the opening finds no database it can read: that one message, not
    // the one of an older layout as well.
    WriteText("zel.mdb", std::string(2048, 'J'));
    prompt.Expect("not a database", Prompt::IdOk, Prompt::NoIcon);
    EXPECT_FALSE(theApp.InitInstance(0, nullptr));
    EXPECT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(theApp.nDebugCode, 50001);
    EXPECT_EQ(ReadText("zel.mdb"), std::string(2048, 'J'));
}

TEST_F(StartupTest, ADatabaseOfAnOlderLayoutIsUpgradedWithTheUsersLeaveOrEndsTheStart)
{
    CheckFixtures::MakeOld(dir.File("zel.mdb"), 3);
    const Bytes old = CheckFixtures::FileOf(dir.File("zel.mdb"));
    prompt.Expect("An older version of the database is detected.", Prompt::IdNo)
        .Expect("Unable to run program with obsolete database.");
    EXPECT_FALSE(theApp.InitInstance(0, nullptr));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(CheckFixtures::FileOf(dir.File("zel.mdb")), old);
    EXPECT_FALSE(Files::Exists("zelold.mdb"));

    theApp.ExitInstance();
    DestroyAppObjects();
    CreateAppObjects();
    // Its sessions' raw records were never beside it here: that is said once.
    prompt.Expect("An older version of the database is detected.", Prompt::IdYes)
        .Expect("the raw records of the 3 sessions in zel.mdb cannot be found");
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(CheckFixtures::FileOf(dir.File("zelold.mdb")), old);
    std::vector<IdTextItem> clients;
    theApp.Database->GetClientList(clients, theApp.nListClientsBy == 1);
    EXPECT_EQ(clients.size(), 3u);
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor ended with the upgrade";
}

// Another instance holds the pair: while it compacts or restores (holds it alone) the start
// is refused, and while it has it open an upgrade is; each refusal is told with the stop
// icon, as the program's other refusals are, and the files stay as they were.
TEST_F(StartupTest, AStartOrAnUpgradeRefusedForAnotherInstanceSaysSoWithTheStopIcon)
{
    CheckFixtures::MakeOld(dir.File("zel.mdb"), 3);
    const Bytes old = CheckFixtures::FileOf(dir.File("zel.mdb"));
    CPairLock::SetShareWait(std::chrono::milliseconds(50));
    {
        CFFDbase other;
        other.SetPath(dir.File("zel.mdb"));
        ASSERT_TRUE(other.SharePair());
        const CPairAlone alone(other);
        ASSERT_TRUE(alone);
        prompt.Expect("is being compacted or restored by another instance of the program", Prompt::IdOk,
            Prompt::Stop);
        EXPECT_FALSE(theApp.InitInstance(0, nullptr));
        EXPECT_TRUE(prompt.Done());
    }
    theApp.ExitInstance();
    DestroyAppObjects();
    CreateAppObjects();
    {
        CFFDbase other;
        other.SetPath(dir.File("zel.mdb"));
        ASSERT_TRUE(other.SharePair());
        prompt.Expect("An older version of the database is detected.", Prompt::IdYes)
            .Expect("is open in another instance of the program; close it first.", Prompt::IdOk, Prompt::Stop)
            .Expect("Unable to run program with obsolete database.", Prompt::IdOk, Prompt::Stop);
        EXPECT_FALSE(theApp.InitInstance(0, nullptr));
        EXPECT_TRUE(prompt.Done());
    }
    CPairLock::SetShareWait(std::chrono::milliseconds(5000));
    EXPECT_EQ(CheckFixtures::FileOf(dir.File("zel.mdb")), old);
    EXPECT_FALSE(Files::Exists("zelold.mdb"));
}

TEST_F(StartupTest, TheOlderEcgDatabaseTakesTheNewNameOnlyWhenThatIsFree)
{
    CECGCheck* check = AppState::EcgCheck();
    ASSERT_NE(check, nullptr);
    // The session save reaches the rows, the notes and the raw records.
    EXPECT_EQ(theApp.SessionData->Links.pRows, theApp.Database.get());
    EXPECT_EQ(theApp.SessionData->Links.pNotes, theApp.TrialNotes.get());
    EXPECT_EQ(theApp.SessionData->Links.pBeats, check);
    theApp.LoadConfigFiles("zel.mdb");
    EXPECT_EQ(check->dbEcg.GetPath(), dir.File("zelecg.mdb"));
    EXPECT_FALSE(Files::Exists("zelecg.mdb")) << "nothing to rename";

    WriteText("ecg.mdb", "older raw records");
    theApp.LoadConfigFiles("zel.mdb");
    EXPECT_FALSE(Files::Exists("ecg.mdb"));
    EXPECT_EQ(ReadText("zelecg.mdb"), "older raw records");

    // Both there: the newer file is never replaced.
    WriteText("ecg.mdb", "another copy");
    theApp.LoadConfigFiles("zel.mdb");
    EXPECT_EQ(ReadText("zelecg.mdb"), "older raw records");
    EXPECT_EQ(ReadText("ecg.mdb"), "another copy");
    EXPECT_EQ(check->dbEcg.GetPath(), dir.File("zelecg.mdb"));
}

namespace {

// The engine's own file layer, except that deleting a super-journal (the commit point of
// a write across attached files) kills the process first.
sqlite3_vfs* g_baseVfs = nullptr;
sqlite3_vfs g_killingVfs;

int DeleteOrDie(sqlite3_vfs*, const char* name, int syncDir)
{
    if (std::strstr(name, "-mj"))
        raise(SIGKILL);
    return g_baseVfs->xDelete(g_baseVfs, name, syncDir);
}

// In a child: a session save across both files, killed at its commit point. Both files
// then have a hot journal naming the super-journal, which is still there.
void SaveKilledAtItsCommit(const std::string& folder)
{
    const pid_t pid = fork();
    if (pid == 0) {
        g_baseVfs = sqlite3_vfs_find(nullptr);
        g_killingVfs = *g_baseVfs;
        g_killingVfs.zName = "killing";
        g_killingVfs.xDelete = DeleteOrDie;
        sqlite3_vfs_register(&g_killingVfs, 1);
        CFFDbase db;
        db.SetPath(folder + "/zel.mdb");
        db.Open();
        CECGDatabase ecg;
        ecg.SetPath(folder + "/zelecg.mdb");
        ecg.RestorePairMark(PairMark::Of(*db.dbDVX), FALSE);
        CSessionSaveTransaction save(db, &ecg);
        CClientRecord client;
        client.LastName = "Cut off";
        db.AddClient(0, &client);
        ecg.SaveECG(1, 1, 1, 0, EcgSampleArray(100));
        save.Commit();
        _exit(save.CoversEcg() ? 2 : 3); // not killed: the test fails below
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not cut off, status " << status;
}

std::vector<std::string> JournalsIn(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find("-journal") != std::string::npos || name.find("-mj") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

// A pair as earlier runs left it: one client and protocol, two sessions of one trial row
// each, and their raw records in zelecg.mdb.
void StoredPair(const std::string& folder)
{
    CFFDbase db;
    db.SetPath(folder + "/zel.mdb");
    ASSERT_TRUE(db.Open());
    CECGDatabase ecg;
    ecg.SetPath(folder + "/zelecg.mdb");
    // Made with the main database's pair mark, as the program makes it.
    ecg.RestorePairMark(PairMark::Of(*db.dbDVX), FALSE);
    CClientRecord client;
    client.LastName = "Adams";
    ASSERT_EQ(db.AddClient(0, &client), 1);
    CProtocolRecord protocol;
    protocol.Name = "Baseline";
    protocol.Trials.resize(1);
    ASSERT_TRUE(db.AddProtocol(&protocol));
    for (int day = 1; day <= 2; ++day) {
        CSessionRecord s;
        ASSERT_TRUE(db.AddSession(
            1, protocol.ProtocolRecID, &s, COleDateTime(2024, 5, day, 10, 0, 0), FALSE, theApp.Questionnaire.get()));
        CTrialData trial;
        trial.nTrial = 0;
        trial.fDuration = 120.0f;
        for (int i = 0; i < 100; ++i)
            trial.Ibi.Add(i % 2 ? 780.0f : 820.0f);
        ASSERT_TRUE(db.AddPrimaryData(1, s.SessionRecID, protocol.ProtocolRecID, &trial, FALSE, theApp.GetRowState()));
        ASSERT_NE(ecg.SaveECG(1, s.SessionRecID, protocol.ProtocolRecID, 0, EcgSampleArray(500)), 0);
    }
}

int64_t RowsOf(const std::string& file, const char* table)
{
    CSqlDatabase db;
    if (!db.Open(file, false))
        return -1;
    CSqlStatement s = db.Prepare(std::string("SELECT count(*) FROM \"") + table + "\"");
    return s && s.Step() == CSqlStatement::Row ? s.Int(0) : -1;
}

// The files beside the ECG database that start with its stem.
std::vector<std::string> KeptAside(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("zelecg-", 0) == 0)
            found.push_back(name);
    }
    return found;
}

} // namespace

// While it lives, this thread is held to the files' permissions also when it runs as root
// (the capabilities that pass over them are out of its effective set).
class HeldToPermissions {
public:
    HeldToPermissions()
    {
        bHeld = syscall(SYS_capget, &header, data) == 0;
        if (!bHeld)
            return;
        std::memcpy(saved, data, sizeof data);
        for (const int cap : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        bHeld = syscall(SYS_capset, &header, data) == 0;
    }
    ~HeldToPermissions()
    {
        if (bHeld)
            syscall(SYS_capset, &header, saved);
    }
    HeldToPermissions(const HeldToPermissions&) = delete;
    HeldToPermissions& operator=(const HeldToPermissions&) = delete;

private:
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    __user_cap_data_struct saved[_LINUX_CAPABILITY_U32S_3] {};
    bool bHeld = false;
};

// A database or a working folder that cannot be written is said at the start, naming it,
// before anything is typed that could not be stored; the program starts all the same.
TEST_F(StartupTest, ADatabaseOrAFolderThatCannotBeWrittenIsSaidAtTheStart)
{
    StoredPair(dir.Path());
    struct Case {
        const char* what;
        std::vector<std::string> readOnly; // made read-only, in this order
        std::string said;
    };
    const Case cases[] = {
        { "zel.mdb", { dir.File("zel.mdb") }, "Nothing can be saved in " + dir.File("zel.mdb") + ": the file cannot" },
        { "both databases", { dir.File("zel.mdb"), dir.File("zelecg.mdb") },
            "Nothing can be saved in " + dir.File("zel.mdb") + " and " + dir.File("zelecg.mdb") + ": the files" },
        { "the working folder", { dir.Path() },
            "Nothing can be saved in the working folder " + dir.Path() + ": it cannot be written." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            HeldToPermissions held;
            for (const std::string& path : c.readOnly)
                ASSERT_EQ(chmod(path.c_str(), path == dir.Path() ? 0500 : 0400), 0);
            prompt.Expect(c.said, Prompt::IdOk, Prompt::Exclamation);
            EXPECT_TRUE(theApp.InitInstance(0, nullptr));
            EXPECT_TRUE(prompt.Done());
            for (const std::string& path : c.readOnly)
                ASSERT_EQ(chmod(path.c_str(), path == dir.Path() ? 0700 : 0600), 0);
        }
        theApp.ExitInstance();
        DestroyAppObjects();
        CreateAppObjects();
    }
    // Writable again: nothing to say.
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_EQ(prompt.Shown().size(), std::size(cases));
}

// Databases holding triggers of another maker (one that deletes every older session at the
// next New Session, one that wipes every raw record at the next write) start as any other,
// and the triggers never run on the program's writes; they stay in the files.
TEST_F(StartupTest, DatabasesHoldingTriggersStartAndTheTriggersNeverRun)
{
    StoredPair(dir.Path());
    CheckFixtures::Exec(dir.File("zel.mdb"),
        "CREATE TRIGGER wipe AFTER INSERT ON \"Session\" BEGIN DELETE FROM \"Session\" WHERE "
        "SessionRecID<>NEW.SessionRecID; END");
    CheckFixtures::Exec(dir.File("zelecg.mdb"), "CREATE TRIGGER wipe AFTER INSERT ON \"ECG\" BEGIN DELETE FROM \"ECG\"; END");
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_TRUE(prompt.Shown().empty()) << prompt.Shown().front();
    CSessionRecord added;
    ASSERT_TRUE(theApp.Database->AddSession(1, 1, &added, COleDateTime(2024, 5, 3, 10, 0, 0), FALSE, nullptr));
    CECGCheck* check = AppState::EcgCheck();
    ASSERT_NE(check, nullptr);
    ASSERT_NE(check->GetDatabase().SaveECG(1, added.SessionRecID, 1, 0, EcgSampleArray(500)), 0);
    check->GetDatabase().CloseDb();
    EXPECT_EQ(RowsOf(dir.File("zel.mdb"), "Session"), 3);
    EXPECT_EQ(RowsOf(dir.File("zelecg.mdb"), "ECG"), 3);
    for (const char* file : { "zel.mdb", "zelecg.mdb" })
        EXPECT_EQ(CheckFixtures::Query(dir.File(file), "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), "1")
            << file;
}

// Tables, views and indexes of the user's own, in either database, act on nothing the
// program writes: the start goes on without a word and leaves them as they are.
TEST_F(StartupTest, TheUsersOwnTablesViewsAndIndexesLeaveTheStartAsItIs)
{
    StoredPair(dir.Path());
    CheckFixtures::Exec(dir.File("zel.mdb"),
        "CREATE TABLE \"Payments\" (\"x\"); INSERT INTO \"Payments\" VALUES (12); "
        "CREATE VIEW \"Everyone\" AS SELECT * FROM \"Client\"; CREATE INDEX \"By city\" ON \"Client\" (\"City\")");
    CheckFixtures::Exec(dir.File("zelecg.mdb"),
        "CREATE TABLE \"Notes\" (\"y\"); CREATE VIEW \"Raw\" AS SELECT \"ECGID\" FROM \"ECG\"; "
        "CREATE INDEX \"By trial\" ON \"ECG\" (\"TrialNmb\")");
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_TRUE(prompt.Shown().empty()) << prompt.Shown().front();
    EXPECT_TRUE(theApp.Database->IsOpen());
    EXPECT_EQ(RowsOf(dir.File("zel.mdb"), "Payments"), 1);
    EXPECT_EQ(RowsOf(dir.File("zel.mdb"), "Everyone"), 1);
    EXPECT_EQ(RowsOf(dir.File("zelecg.mdb"), "Raw"), 2);
    EXPECT_EQ(CheckFixtures::Query(dir.File("zelecg.mdb"),
                  "SELECT count(*) FROM sqlite_master WHERE \"name\" IN ('Notes', 'By trial')"),
        "2");
}

TEST_F(StartupTest, AnEmptiedMainDatabaseKeepsTheOldRawRecordsAsideForItsNewSessions)
{
    StoredPair(dir.Path());
    ASSERT_EQ(truncate(dir.File("zel.mdb").c_str(), 0), 0);
    // One message that says where the raw records went; the new database has no protocol.
    prompt.Expect("zel.mdb was made anew, but " + dir.File("zelecg.mdb") + " held 2 raw records",
              Prompt::IdOk, Prompt::Exclamation)
        .Expect("Please create at least one protocol to run session.");
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_TRUE(prompt.Done());
    const std::vector<std::string> aside = KeptAside(dir.Path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(prompt.Shown().front().find(dir.File(aside[0])), std::string::npos) << prompt.Shown().front();
    EXPECT_EQ(RowsOf(dir.File(aside[0]), "ECG"), 2) << "the old raw records, whole";
    EXPECT_EQ(RowsOf(dir.File("zelecg.mdb"), "ECG"), 0) << "a new, empty ECG database";

    // The new database's first client and session take no raw record of another person.
    CClientRecord bob;
    bob.LastName = "bob";
    ASSERT_EQ(theApp.Database->AddClient(0, &bob), 1);
    CProtocolRecord protocol;
    protocol.Name = "New";
    ASSERT_TRUE(theApp.Database->AddProtocol(&protocol));
    CSessionRecord s;
    ASSERT_TRUE(theApp.Database->AddSession(
        1, protocol.ProtocolRecID, &s, COleDateTime(2024, 6, 1, 9, 0, 0), FALSE, theApp.Questionnaire.get()));
    ASSERT_EQ(s.SessionRecID, 1);
    std::vector<EcgTrialRef> raw;
    AppState::EcgCheck()->dbEcg.GetSessionECGs(1, protocol.ProtocolRecID, 1, raw);
    EXPECT_TRUE(raw.empty());

    // The next start leaves the file kept aside where it is, and has nothing to say.
    theApp.ExitInstance();
    DestroyAppObjects();
    CreateAppObjects();
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_EQ(prompt.Shown().size(), 2u);
    EXPECT_EQ(KeptAside(dir.Path()), aside);
}

TEST_F(StartupTest, AMissingEcgDatabaseIsSaidOnceWithTheSessionsItLeavesWithoutRawRecords)
{
    StoredPair(dir.Path());
    ASSERT_EQ(unlink(dir.File("zelecg.mdb").c_str()), 0);
    bool madeBeforeTheMessage = true;
    prompt.Expect("The ECG database " + dir.File("zelecg.mdb")
            + " is missing or empty: the raw records of the 2 sessions in zel.mdb cannot be found.",
        Prompt::IdOk, Prompt::Exclamation, [&] { madeBeforeTheMessage = Files::Size(dir.File("zelecg.mdb")) >= 0; });
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(prompt.Shown().size(), 1u);
    EXPECT_FALSE(madeBeforeTheMessage) << "the new file only after the message";
    EXPECT_EQ(RowsOf(dir.File("zelecg.mdb"), "ECG"), 0);
    EXPECT_TRUE(KeptAside(dir.Path()).empty());
    // The sessions open without their raw records.
    LoadSessionInHand(*theApp.Database, 1, 2);
    EXPECT_TRUE(theApp.SessionData->HasTrial(0));

    // The next start has nothing to say.
    theApp.ExitInstance();
    DestroyAppObjects();
    CreateAppObjects();
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_EQ(prompt.Shown().size(), 1u);
}

TEST_F(StartupTest, ASaveCutOffAtItsCommitIsRolledBackAtTheNextStartAndNoJournalIsLeft)
{
    SaveKilledAtItsCommit(dir.Path());
    ASSERT_GE(JournalsIn(dir.Path()).size(), 3u) << "two hot journals and their super-journal";

    prompt.Expect("Please create at least one protocol to run session.");
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_EQ(JournalsIn(dir.Path()), std::vector<std::string>()) << "rolled back at the start";
    std::vector<IdTextItem> clients;
    theApp.Database->GetClientList(clients, theApp.nListClientsBy == 1);
    EXPECT_TRUE(clients.empty()) << "the cut-off save left nothing";
    EXPECT_EQ(AppState::EcgCheck()->dbEcg.GetECGCount(), 0);
    theApp.ExitInstance();
    DestroyAppObjects();
    EXPECT_EQ(JournalsIn(dir.Path()), std::vector<std::string>()) << "none after the exit";
    CreateAppObjects();
}

namespace {

// A database pair with one client of that name and a protocol.
void MakePair(const std::string& main, const std::string& ecg, const std::string& client)
{
    CFFDbase db;
    db.SetPath(main);
    ASSERT_TRUE(db.Open());
    CClientRecord c;
    c.LastName = client;
    db.AddClient(0, &c);
    CProtocolRecord p;
    p.Name = "Baseline";
    ASSERT_TRUE(db.AddProtocol(&p));
    CECGDatabase ecgDb;
    ecgDb.SetPath(ecg);
    ecgDb.RestorePairMark(PairMark::Of(*db.dbDVX), FALSE);
    ASSERT_GT(ecgDb.SaveECG(c.ClientRecID, 1, p.ProtocolRecID, 0, EcgSampleArray(client.size())), 0);
}

std::string FirstClient()
{
    std::vector<IdTextItem> clients;
    theApp.Database->GetClientList(clients, theApp.nListClientsBy == 1);
    return clients.size() == 1 ? clients.front().text : std::string("(") + std::to_string(clients.size()) + ")";
}

} // namespace

// A restore cut off between its two files (the backup's main database in place, the ECG
// database still the old one) is finished at the next start, which says so.
TEST_F(StartupTest, ARestoreCutOffBetweenItsTwoFilesIsFinishedAtTheNextStart)
{
    // Killed before each file step of the swap in turn, until one leaves its plan with
    // the first file put in and the second not.
    std::string restoredEcg;
    for (int step = 1; step < 20; ++step) {
        for (const char* f :
            { "zel.mdb", "zelecg.mdb", "zel.mdb.restore-AAAAAA", "zelecg.mdb.restore-BBBBBB", "zelrestore.plan" })
            std::remove(dir.File(f).c_str());
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            if (entry.path().filename().string().find(".old-") != std::string::npos)
                std::filesystem::remove(entry.path());
        MakePair(dir.File("zel.mdb"), dir.File("zelecg.mdb"), "Current");
        MakePair(dir.File("zel.mdb.restore-AAAAAA"), dir.File("zelecg.mdb.restore-BBBBBB"), "From the backup");
        restoredEcg = ReadText("zelecg.mdb.restore-BBBBBB");
        const pid_t pid = fork();
        if (pid == 0) {
            CFileSwap swap(CDbBackup::RestorePlan(dir.Path()));
            swap.Add(dir.File("zel.mdb"), dir.File("zel.mdb.restore-AAAAAA"));
            swap.Add(dir.File("zelecg.mdb"), dir.File("zelecg.mdb.restore-BBBBBB"));
            KillRuns::KillBeforeStep(step);
            std::string why;
            swap.Put(why);
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the swap got through before the second file";
        if (!Files::Exists("zel.mdb.restore-AAAAAA") && Files::Exists("zelecg.mdb.restore-BBBBBB"))
            break;
    }
    ASSERT_TRUE(Files::Exists("zelrestore.plan"));
    ASSERT_FALSE(Files::Exists("zel.mdb.restore-AAAAAA")) << "the main database is the backup's";
    ASSERT_TRUE(Files::Exists("zelecg.mdb.restore-BBBBBB")) << "the ECG database is still the old one";

    prompt.Expect(
        "The database restore that was cut off last time has been completed", Prompt::IdOk, Prompt::Information);
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(FirstClient(), "From the backup, ");
    EXPECT_EQ(ReadText("zelecg.mdb"), restoredEcg);
    for (const char* gone : { "zelrestore.plan", "zel.mdb.restore-AAAAAA", "zelecg.mdb.restore-BBBBBB" })
        EXPECT_FALSE(Files::Exists(gone)) << gone;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".old-"), std::string::npos) << entry.path();
}

// A plan is outside input: one planted in the working folder that names files elsewhere
// (to be replaced, removed, renamed over) is refused at the start, naming them; nothing
// is renamed or removed, the start goes on with the databases as they are, and the plan
// stays to be seen.
TEST_F(StartupTest, APlantedPlanNamingFilesElsewhereIsRefusedAndNothingIsRenamedOrRemoved)
{
    MakePair(dir.File("zel.mdb"), dir.File("zelecg.mdb"), "Kept");
    char outsideName[] = "/tmp/zeloutside-XXXXXX";
    ASSERT_NE(mkdtemp(outsideName), nullptr);
    const std::string outside = outsideName;
    const std::string victim = outside + "/victim", other = outside + "/other";
    const std::string spring = outside + "/spring.zel", springEcg = outside + "/spring.eeg";
    for (const std::string& f : { victim, other, spring, springEcg })
        WriteText(f, "the user's own file");
    // What the planter left beside them, of the shapes the program writes.
    for (const std::string& f : { outside + "/.zel~victim.restore-AbCdEf", outside + "/.zel~other.tmp-AbCdEf",
             outside + "/.zel~spring.zel.tmp-AbCdEf", outside + "/.zel~visit.exp.tmp-AbCdEf" })
        WriteText(f, "the planter's file");
    WriteText(dir.File(".zel~zel.mdb.restore-AbCdEf"), ReadText("zel.mdb"));
    // Two packed databases of two marks, as two backups would leave them.
    for (const char* ending : { "zel", "eeg" }) {
        const std::string plain = outside + "/plain." + ending;
        CheckFixtures::Exec(plain, std::string("PRAGMA user_version = ") + (ending[0] == 'z' ? "11" : "22"));
        ASSERT_EQ(CZelZip().Pack(plain, outside + "/.zel~spring." + ending + ".tmp-PkPkPk"), 0);
        std::remove(plain.c_str());
    }
    const std::string main = ReadText("zel.mdb");
    struct Case {
        const char* what;
        const char* plan;
        std::string data;
        std::string named;
    };
    const Case cases[] = {
        { "a restore of a file elsewhere", "zelrestore.plan",
            SwapPlans::Unrecorded('F', { { victim, outside + "/.zel~victim.restore-AbCdEf", outside + "/.zel~victim.old-AbCdEf", "1" } }),
            "names " + victim + ", which is not one of the databases of " + dir.Path() },
        { "a restore that removes a file elsewhere", "zelrestore.plan",
            SwapPlans::Unrecorded('F',
                { { dir.File("zel.mdb"), dir.File(".zel~zel.mdb.restore-AbCdEf"), dir.File(".zel~zel.mdb.old-AbCdEf"), "1" },
                    { other, "", outside + "/.zel~other.old-AbCdEf", "1" } }),
            "names " + other },
        { "an undoing that would rename over a file elsewhere", "zelrestore.plan",
            SwapPlans::Unrecorded('B', { { victim, outside + "/.zel~victim.restore-AbCdEf", outside + "/.zel~victim.restore-AbCdEf", "1" } }),
            "names " + outside + "/.zel~victim.restore-AbCdEf as the place of the old " + victim },
        { "a backup whose files are no pair", "zelbackup.plan",
            SwapPlans::Unrecorded('F', { { victim, outside + "/.zel~victim.restore-AbCdEf", outside + "/.zel~victim.old-AbCdEf", "1" },
                            { other, outside + "/.zel~other.tmp-AbCdEf", outside + "/.zel~other.old-AbCdEf", "1" } }),
            "which are not the two files of one backup" },
        { "a backup pair whose new file is no backup", "zelbackup.plan",
            SwapPlans::Unrecorded('F', { { spring, outside + "/.zel~spring.zel.tmp-AbCdEf", outside + "/.zel~spring.zel.old-AbCdEf", "1" },
                            { springEcg, "", outside + "/.zel~spring.eeg.old-AbCdEf", "1" } }),
            "names " + springEcg + " to be removed" },
        { "a backup pair of two backups' files", "zelbackup.plan",
            SwapPlans::Unrecorded('F', { { spring, outside + "/.zel~spring.zel.tmp-PkPkPk", outside + "/.zel~spring.zel.old-AbCdEf", "1" },
                            { springEcg, outside + "/.zel~spring.eeg.tmp-PkPkPk", outside + "/.zel~spring.eeg.old-AbCdEf", "1" } }),
            "which do not carry one pair's mark" },
        { "a Put to File whose second file is no companion", "zelexport.plan",
            SwapPlans::Unrecorded('F', { { outside + "/visit.exp", outside + "/.zel~visit.exp.tmp-AbCdEf", outside + "/.zel~visit.exp.old-AbCdEf", "0" },
                            { other, outside + "/.zel~other.tmp-AbCdEf", outside + "/.zel~other.old-AbCdEf", "1" } }),
            "which are not an export file and its companion" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(c.plan, c.data);
        prompt.Expect("was cut off last time, and what it left could not be put right.", Prompt::IdOk, Prompt::Information);
        ASSERT_TRUE(theApp.InitInstance(0, nullptr));
        EXPECT_TRUE(prompt.Done());
        ASSERT_FALSE(prompt.Shown().empty());
        const std::string said = prompt.Shown().back();
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        EXPECT_NE(said.find("Nothing has been renamed or removed."), std::string::npos) << said;
        for (const std::string& f : { victim, other, spring, springEcg })
            EXPECT_EQ(ReadText(f), "the user's own file") << f;
        EXPECT_EQ(ReadText(outside + "/.zel~victim.restore-AbCdEf"), "the planter's file");
        EXPECT_EQ(ReadText("zel.mdb"), main);
        EXPECT_EQ(FirstClient(), "Kept, ");
        EXPECT_EQ(ReadText(c.plan), c.data) << "the plan stays to be seen";
        std::remove(dir.File(c.plan).c_str());
        theApp.ExitInstance();
        DestroyAppObjects();
        CreateAppObjects();
    }
    std::filesystem::remove_all(outside);
}

namespace {

// What a folder holds, file by file: its kind, mode and bytes (a link: where it leads).
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string path = e.path().string();
        struct stat st { };
        lstat(path.c_str(), &st);
        std::string what = std::to_string(st.st_mode) + " ";
        if (S_ISLNK(st.st_mode))
            what += std::filesystem::read_symlink(path).string();
        else if (S_ISREG(st.st_mode))
            what += ReadText(path);
        files[e.path().filename().string()] = what;
    }
    return files;
}

} // namespace

// A plan of any of the three owners that this user's program cannot have written (the
// plan of another user, or in a folder others may write), or that would take a file the
// swap did not record (a link in place of its new file, an aside that is another file, an
// undoing over a file changed since), touches nothing: the start says why, the user's
// files and the decoys beside them stay as they were, and the start goes on with the
// databases as they are. A plan of the versions before the record that cannot show its
// aside is the old file carries on without removing it.
TEST_F(StartupTest, AForgedPlanOfAnyOwnerTouchesNoFileTheSwapDidNotRecord)
{
    using namespace SwapPlans;
    char outsideName[] = "/tmp/zeloutside-XXXXXX";
    ASSERT_NE(mkdtemp(outsideName), nullptr);
    const std::string outside = outsideName;
    // Per owner: its plan, the files it names, a decoy of the kind the owner reads, and
    // what a planter puts in.
    struct Owner {
        const char* what;
        const char* plan;
        std::vector<std::string> targets;
        std::string decoy;
        std::string planted;
    };
    const Owner owners[] = {
        { "restore", "zelrestore.plan", { dir.File("zel.mdb") }, outside + "/clinic.mdb", outside + "/planted.mdb" },
        { "backup", "zelbackup.plan", { outside + "/spring.zel", outside + "/spring.eeg" }, outside + "/autumn.zel",
            outside + "/planted.zel" },
        { "Put to File", "zelexport.plan", { outside + "/visit.exp", outside + "/visitecg.ex_" },
            outside + "/notes.txt", outside + "/planted.exp" },
    };
    auto packed = [&](const std::string& path, int mark) {
        const std::string plain = outside + "/plain";
        CheckFixtures::Exec(plain, "PRAGMA user_version = " + std::to_string(mark));
        ASSERT_EQ(CZelZip().Pack(plain, path), 0);
        std::remove(plain.c_str());
    };
    // The user's files, the decoys, and the files a planter puts in: a database, a backup
    // file of one mark, an export file.
    auto fresh = [&] {
        std::filesystem::remove_all(outside);
        ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            if (e.path().filename().string().rfind(".zel~", 0) == 0)
                std::filesystem::remove(e.path());
        std::remove(dir.File("zel.mdb").c_str());
        std::remove(dir.File("zelecg.mdb").c_str());
        MakePair(dir.File("zel.mdb"), dir.File("zelecg.mdb"), "Kept");
        MakePair(outside + "/clinic.mdb", outside + "/clinicecg.mdb", "Decoy");
        MakePair(outside + "/planted.mdb", outside + "/plantedecg.mdb", "Planted");
        packed(outside + "/spring.zel", 11);
        packed(outside + "/spring.eeg", 11);
        packed(outside + "/autumn.zel", 22);
        packed(outside + "/planted.zel", 22);
        WriteText(outside + "/visit.exp", "the user's export");
        WriteText(outside + "/visitecg.ex_", "the user's raw records");
        WriteText(outside + "/notes.txt", "the user's notes");
        WriteText(outside + "/planted.exp", "the planter's file");
        for (const std::string& f : { outside + "/clinic.mdb", outside + "/autumn.zel", outside + "/notes.txt" })
            ASSERT_EQ(chmod(f.c_str(), 0644), 0);
    };
    auto beside = [](const std::string& target, const char* kind) {
        return Files::FolderOf(target) + "/.zel~" + Files::FileNameOf(target) + "." + kind + "-AbCdEf";
    };
    auto plantNew = [](const Owner& o, const std::string& path) { std::filesystem::copy_file(o.planted, path); };
    // Each case plants its files and answers the plan.
    struct Case {
        const char* what;
        std::function<std::string(const Owner&)> plant;
        bool refused;
        std::function<std::string(const Owner&)> said;
    };
    // A sound plan of the versions before the record: each target's new file beside it, the
    // target kept aside under its second name.
    auto soundPlan = [&](const Owner& o) {
        std::vector<std::vector<std::string>> entries;
        for (const std::string& t : o.targets) {
            EXPECT_EQ(link(t.c_str(), beside(t, "old").c_str()), 0) << t;
            plantNew(o, beside(t, "tmp"));
            entries.push_back({ t, beside(t, "tmp"), beside(t, "old"), "1" });
        }
        return Unrecorded('F', entries);
    };
    // The undoing of a swap whose new files are in, over a first target that is not the
    // one the swap put there; `recorded`: the plan of this version.
    auto undoingOverAChangedTarget = [&](const Owner& o, bool recorded) {
        std::vector<std::vector<std::string>> entries;
        for (size_t i = 0; i < o.targets.size(); ++i) {
            const std::string& t = o.targets[i];
            const std::string putThere = outside + "/put-there-" + std::to_string(i);
            WriteText(putThere, "the file the swap put in, gone since");
            if (i == 0)
                plantNew(o, beside(t, "old"));
            entries.push_back({ t, beside(t, "tmp"), beside(t, "old"), "1" });
            if (recorded)
                entries.back().insert(entries.back().end(), { Record(putThere), Record(beside(t, "old")), Record(putThere) });
        }
        return recorded ? Recorded('B', entries) : Unrecorded('B', entries);
    };
    // A swap whose new files are in, the first aside another file since.
    auto asideOfAnother = [&](const Owner& o, bool recorded) {
        std::vector<std::vector<std::string>> entries;
        for (size_t i = 0; i < o.targets.size(); ++i) {
            const std::string& t = o.targets[i];
            const std::string aside = beside(t, "old");
            std::string kept;
            if (i == 0) {
                WriteText(aside, "the old file");
                kept = Record(aside);
                std::remove(aside.c_str());
                WriteText(aside, "another file of the user");
            }
            entries.push_back({ t, beside(t, "tmp"), aside, "1" });
            if (recorded)
                entries.back().insert(entries.back().end(), { Record(t), kept, Record(t) });
        }
        return recorded ? Recorded('F', entries) : Unrecorded('F', entries);
    };
    const Case cases[] = {
        { "a link to a decoy in place of the new file",
            [&](const Owner& o) {
                const std::string data = soundPlan(o);
                std::remove(beside(o.targets[0], "tmp").c_str());
                EXPECT_EQ(symlink(o.decoy.c_str(), beside(o.targets[0], "tmp").c_str()), 0);
                return data;
            },
            true, [&](const Owner& o) { return "names " + beside(o.targets[0], "tmp") + ", which is a symbolic link, not a file"; } },
        { "an aside that is another file", [&](const Owner& o) { return asideOfAnother(o, true); }, true,
            [&](const Owner& o) {
                return "names " + beside(o.targets[0], "old") + " as the place of the old " + o.targets[0]
                    + ", but it is not the file this program kept aside";
            } },
        { "an aside that is another file, in a plan before the record",
            [&](const Owner& o) { return asideOfAnother(o, false); }, false,
            [](const Owner&) { return std::string("cut off last time has been completed"); } },
        { "an undoing over a target changed since", [&](const Owner& o) { return undoingOverAChangedTarget(o, true); },
            true,
            [](const Owner& o) {
                return "names " + o.targets[0] + " to be replaced, but it is not the file this program kept aside";
            } },
        { "an undoing over a target changed since, in a plan before the record",
            [&](const Owner& o) { return undoingOverAChangedTarget(o, false); }, true,
            [](const Owner& o) {
                return "names " + o.targets[0] + " to be replaced, but it is not the file this program kept aside";
            } },
        { "a plan of another user",
            [&](const Owner& o) {
                const std::string data = soundPlan(o);
                WriteText(o.plan, data);
                EXPECT_EQ(chown(o.plan, 1234, 1234), 0);
                return data;
            },
            true,
            [&](const Owner& o) {
                return dir.File(o.plan) + " belongs to another user, so it may not be this program's.";
            } },
        { "a plan in a folder that others may write",
            [&](const Owner& o) {
                EXPECT_EQ(chmod(dir.Path().c_str(), 0770), 0);
                return soundPlan(o);
            },
            true,
            [&](const Owner& o) {
                return dir.File(o.plan) + " lies in " + dir.Path() + ", which can be written by other users";
            } },
    };
    for (const Owner& o : owners) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(o.what) + ": " + c.what);
            fresh();
            const std::string data = c.plant(o);
            if (Files::KindOf(o.plan) == Files::Kind::Missing)
                Plant(o.plan, data);
            const auto outsideBefore = Snapshot(outside);
            const auto hereBefore = Snapshot(dir.Path());
            prompt.Expect(c.refused ? "was cut off last time, and what it left could not be put right." : c.said(o),
                Prompt::IdOk, Prompt::Information);
            EXPECT_TRUE(theApp.InitInstance(0, nullptr));
            EXPECT_TRUE(prompt.Done());
            ASSERT_EQ(chmod(dir.Path().c_str(), 0700), 0);
            ASSERT_FALSE(prompt.Shown().empty());
            const std::string told = prompt.Shown().back();
            EXPECT_NE(told.find(c.said(o)), std::string::npos) << told;
            if (c.refused) {
                EXPECT_NE(told.find("Nothing has been renamed or removed."), std::string::npos) << told;
                EXPECT_EQ(ReadText(o.plan), data) << "the plan stays to be seen";
            }
            EXPECT_EQ(Snapshot(outside), outsideBefore);
            const auto hereAfter = Snapshot(dir.Path());
            for (const auto& [name, what] : hereBefore) {
                if (name.rfind(".zel~", 0) == 0) {
                    EXPECT_EQ(hereAfter.count(name) ? hereAfter.at(name) : "(gone)", what) << name;
                }
            }
            EXPECT_EQ(FirstClient(), "Kept, ");
            std::remove(dir.File(o.plan).c_str());
            theApp.ExitInstance();
            DestroyAppObjects();
            CreateAppObjects();
        }
    }
    std::filesystem::remove_all(outside);
}

// A pair whose marks differ (a restore's new zel.mdb beside the older zelecg.mdb, its plan
// damaged) is never opened for work: after the plan's message, one message naming both
// files and what to do, the start ends, and both files stay as they are. An ECG database
// without raw records takes the main database's mark without a word.
TEST_F(StartupTest, APairOfTwoMarksIsNeverOpenedForWork)
{
    MakePair(dir.File("zel.mdb"), dir.File("zelecg.mdb"), "Restored");
    MakePair(dir.File("older.mdb"), dir.File("olderecg.mdb"), "Older");
    CheckFixtures::Exec(dir.File("zel.mdb"), "PRAGMA user_version = 1234567");
    CheckFixtures::Exec(dir.File("olderecg.mdb"), "PRAGMA user_version = 7654321");
    ASSERT_EQ(std::rename(dir.File("olderecg.mdb").c_str(), dir.File("zelecg.mdb").c_str()), 0);
    const std::string main = ReadText("zel.mdb"), ecg = ReadText("zelecg.mdb");
    const std::string whole = SwapPlans::Unrecorded('F',
        { { dir.File("zel.mdb"), dir.File(".zel~zel.mdb.restore-AbCdEf"), dir.File(".zel~zel.mdb.old-AbCdEf"), "1" },
            { dir.File("zelecg.mdb"), dir.File(".zel~zelecg.mdb.restore-GhIjKl"), dir.File(".zel~zelecg.mdb.old-GhIjKl"),
                "1" } });
    const std::string damaged[] = { whole.substr(0, whole.size() / 2), "\x13\xf7 random \x01\x02 bytes", "" };
    for (const std::string& plan : damaged) {
        SCOPED_TRACE(plan.size());
        WriteText("zelrestore.plan", plan);
        prompt.Expect("A database restore was cut off last time, and what it left could not be put right.",
                  Prompt::IdOk, Prompt::Information)
            .Expect("The databases " + dir.File("zel.mdb") + " and " + dir.File("zelecg.mdb") + " do not belong together",
                Prompt::IdOk, Prompt::Stop);
        const size_t before = prompt.Shown().size();
        EXPECT_FALSE(theApp.InitInstance(0, nullptr));
        EXPECT_TRUE(prompt.Done());
        ASSERT_EQ(prompt.Shown().size(), before + 2);
        EXPECT_NE(prompt.Shown()[before].find("is not a plan of this program"), std::string::npos);
        EXPECT_NE(prompt.Shown().back().find("restore a backup"), std::string::npos) << prompt.Shown().back();
        EXPECT_EQ(ReadText("zel.mdb"), main);
        EXPECT_EQ(ReadText("zelecg.mdb"), ecg);
        theApp.ExitInstance();
        DestroyAppObjects();
        CreateAppObjects();
    }
    std::remove(dir.File("zelrestore.plan").c_str());

    // Without raw records there is nothing to cross: the file joins the pair.
    CheckFixtures::Exec(dir.File("zelecg.mdb"), "DELETE FROM \"ECG\"");
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_EQ(CheckFixtures::Query(dir.File("zelecg.mdb"), "PRAGMA user_version"), "1234567");
}

// The temporaries of exports, imports, backups, restores, the upgrade, files written
// whole, the exchange file and workbooks that a kill left, and their journals, go at the
// start; a fresh one (another run's, still at work), other programs' files, the user's
// files whatever their ending, and the leftovers of versions before the mark stay; the
// start and exit of this run leave none.
TEST_F(StartupTest, TheTemporariesAndJournalsAKilledRunLeftGoAtTheStart)
{
    MakePair(dir.File("zel.mdb"), dir.File("zelecg.mdb"), "Kept");
    ASSERT_EQ(mkdir(dir.File("Archive").c_str(), 0700), 0);
    const char* stale[] = { ".zel~zel-export-a1b2c3", ".zel~zel-import-d4e5f6", ".zel~out.exp.tmp-g7h8i9",
        ".zel~outecg.ex_.tmp-G7H8I9", ".zel~ZEL.CFG.tmp-j0k1l2", ".zel~vsr.dat.tmp-J0K1L2", ".zel~exp.$$$.tmp-m3n4o5",
        ".zel~RuvizArozezur.xlsx.tmp-p6q7r8", ".zel~zel.mdb.upgrade-s9t0u1", ".zel~zel.mdb.restore-AbCdEf",
        ".zel~zel.mdb.restore-AbCdEf-journal", ".zel~zel.mdb.old-u2v3w4", ".zel~.zel~zel-import-x1y2z3.tmp-QwErTy",
        ".zel~zelrestore.plan.tmp-AsDfGh", "Archive/.zel~zelarc-v2w3x4", "Archive/.zel~zelecgarc-y5z6a7",
        "Archive/.zel~zelarc-v2w3x4-journal", "Archive/.zel~monday.zel.tmp-b8c9d0",
        "Archive/.zel~monday.eeg.old-e1f2g3", "zel.mdb-journal", "zel.mdb-mj0A1B2C9D3" };
    const char* kept[] = { ".zel~zel-export-fresh1", "notes.txt.tmp-abcdef", "zel-export-notes", "zel-exporter.txt",
        "visit.exp", "Archive/monday.zel", "zel.mdb-mjnotes.txt",
        // The user's own files, whatever their ending.
        "Report.xlsx.backup", "Smith.xlsx.2024v1", "visit.exp.tmp-backup", "Archive/spring.zel.old-backup",
        "clinic.mdb.tmp-backup", "Results.xlsx.final2", "zel.mdb.old-backup", "ZEL.CFG.tmp-backup",
        // What versions before the mark left: it stays where it is.
        "zel-export-a1b2c3", "out.exp.tmp-g7h8i9", "zel.mdb.restore-AbCdEf", "Archive/zelarc-v2w3x4",
        "Archive/monday.zel.tmp-b8c9d0" };
    for (const char* name : stale) {
        WriteText(name, "");
        MakeOlder(dir.File(name));
    }
    for (const char* name : kept) {
        WriteText(name, "another program's");
        if (std::string(name) != ".zel~zel-export-fresh1")
            MakeOlder(dir.File(name));
    }
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_EQ(FirstClient(), "Kept, ");
    for (const char* name : stale)
        EXPECT_FALSE(Files::Size(dir.File(name)) >= 0) << name;
    for (const char* name : kept)
        EXPECT_EQ(ReadText(dir.File(name)), "another program's") << name;
    theApp.ExitInstance();
    DestroyAppObjects();
    std::set<std::string> keptNames;
    for (const char* name : kept)
        keptNames.insert(Files::FileNameOf(name));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(!Leftovers::IsTemporaryName(name) || keptNames.count(name)) << name;
        EXPECT_EQ(name.find("-journal"), std::string::npos) << name;
    }
    CreateAppObjects();
}

// The tidy follows no link: an Archive that is a link to a folder elsewhere is not looked
// into, and a link of a leftover's name in the working folder stays with what it leads to.
TEST_F(StartupTest, TheStartUpTidyFollowsNoLink)
{
    MakePair(dir.File("zel.mdb"), dir.File("zelecg.mdb"), "Kept");
    char outsideName[] = "/tmp/zeloutside-XXXXXX";
    ASSERT_NE(mkdtemp(outsideName), nullptr);
    const std::string outside = outsideName;
    const std::string elsewhere = outside + "/.zel~report.xlsx.tmp-AAAAAA";
    WriteText(elsewhere, "a file elsewhere");
    MakeOlder(elsewhere);
    ASSERT_EQ(symlink(outside.c_str(), dir.File("Archive").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), dir.File(".zel~report.xlsx.tmp-BBBBBB").c_str()), 0);
    MakeOlder(dir.File(".zel~report.xlsx.tmp-BBBBBB"));
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_EQ(ReadText(elsewhere), "a file elsewhere");
    EXPECT_EQ(Files::KindOf(dir.File(".zel~report.xlsx.tmp-BBBBBB")), Files::Kind::Link);
    std::filesystem::remove_all(outside);
}

TEST(AppTeller, WhatTheLibrariesBelowTheWindowsSayIsShownInMessageBoxes)
{
    // A handler of the prompts that writes down each message box and answers No.
    struct Recorder : Prompt::Handler {
        std::vector<Prompt::Request> shown;
        int Message(const Prompt::Request& r) override
        {
            shown.push_back(r);
            return r.buttons == Prompt::YesNo ? Prompt::IdNo : Prompt::IdOk;
        }
        std::string File(const Prompt::FileRequest&) override { return {}; }
        int Dialog(const Prompt::DialogRequest&) override { return 0; }
    } recorder;
    TempFolder dir;
    Prompt::Handler* previous = Prompt::SetHandler(&recorder);
    AskUser::ITeller* previousTeller = AskUser::SetTeller(nullptr);
    CreateAppObjects();
    struct Case {
        AskUser::Icon icon;
        Prompt::Icon shown;
    };
    const Case cases[] = {
        {AskUser::Icon::None, Prompt::NoIcon},           {AskUser::Icon::Stop, Prompt::Stop},
        {AskUser::Icon::Question, Prompt::Question},     {AskUser::Icon::Exclamation, Prompt::Exclamation},
        {AskUser::Icon::Information, Prompt::Information},
    };
    for (const Case& c : cases)
        AskUser::Tell("told", "Caption", c.icon);
    AskUser::Tell("failed");
    DestroyAppObjects();
    AskUser::SetTeller(previousTeller);
    Prompt::SetHandler(previous);

    ASSERT_EQ(recorder.shown.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorder.shown[i].text, "told");
        EXPECT_EQ(recorder.shown[i].caption, "Caption");
        EXPECT_EQ(recorder.shown[i].buttons, Prompt::Ok);
        EXPECT_EQ(recorder.shown[i].icon, cases[i].shown);
    }
    const Prompt::Request& error = recorder.shown[std::size(cases)];
    EXPECT_EQ(error.text, "failed");
    EXPECT_EQ(error.caption, Prompt::DefaultCaption()) << "the program's caption";
    EXPECT_EQ(error.icon, Prompt::NoIcon) << "a plain box";
}
