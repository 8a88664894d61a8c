// Start-up with the database: the selection of ZEL.CFG, the empty Protocol table and a
// database that cannot be opened.
#include "../database/CheckFixtures.h"
#include "analysis/SessionData.h"
#include "app/AppState.h"
#include "context/Config.h"
#include "context/ZelApp.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/SessionSave.h"
#include "database/TrialNotes.h"
#include "display/ECGCheck.h"
#include "display/GraphAdjust.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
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
    EXPECT_EQ(theApp.bClientSelected, 0);
    EXPECT_EQ(theApp.bProtocolSelected, 0);
}

TEST_F(StartupTest, ADatabaseThatCannotBeOpenedEndsTheStart)
{
    // The check before the opening finds no database it can read.
    WriteText("zel.mdb", std::string(2048, 'J'));
    prompt.Expect("not a database", Prompt::IdOk, Prompt::Stop)
        .Expect("Unable to run program with obsolete database.", Prompt::IdOk, Prompt::Stop);
    EXPECT_FALSE(theApp.InitInstance(0, nullptr));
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
    prompt.Expect("An older version of the database is detected.", Prompt::IdYes);
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(CheckFixtures::FileOf(dir.File("zelold.mdb")), old);
    std::vector<IdTextItem> clients;
    theApp.Database->GetClientList(clients);
    EXPECT_EQ(clients.size(), 3u);
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor ended with the upgrade";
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

} // namespace

TEST_F(StartupTest, ASaveCutOffAtItsCommitIsRolledBackAtTheNextStartAndNoJournalIsLeft)
{
    SaveKilledAtItsCommit(dir.Path());
    ASSERT_GE(JournalsIn(dir.Path()).size(), 3u) << "two hot journals and their super-journal";

    prompt.Expect("Please create at least one protocol to run session.");
    ASSERT_TRUE(theApp.InitInstance(0, nullptr));
    EXPECT_EQ(JournalsIn(dir.Path()), std::vector<std::string>()) << "rolled back at the start";
    std::vector<IdTextItem> clients;
    theApp.Database->GetClientList(clients);
    EXPECT_TRUE(clients.empty()) << "the cut-off save left nothing";
    EXPECT_EQ(AppState::EcgCheck()->dbEcg.GetECGCount(), 0);
    theApp.ExitInstance();
    DestroyAppObjects();
    EXPECT_EQ(JournalsIn(dir.Path()), std::vector<std::string>()) << "none after the exit";
    CreateAppObjects();
}
