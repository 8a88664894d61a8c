// A restore and an upgrade killed at random points: afterwards each database passes the
// engine's integrity check and is its old file or its new one, never a part.
#include "../database/CheckFixtures.h"
#include "ExchangeSupport.h"
#include "context/ZelApp.h"
#include "database/CheckMDB.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/QuestionnaireData.h"
#include "exchange/DbBackup.h"
#include "platform/Files.h"
#include "support/KillRuns.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ExchangeTest;
using CheckFixtures::Query;

namespace {

constexpr int kRuns = 20;

constexpr KillRuns::Plan kPlan { kRuns, 20240614, 2.0 };

std::string Integrity(const std::string& path)
{
    return Query(path, "PRAGMA integrity_check");
}

int Rows(const std::string& path, const std::string& table)
{
    return std::stoi(Query(path, "SELECT count(*) FROM \"" + table + "\""));
}

} // namespace

TEST(KillTest, AnUpgradeKilledAnywhereLeavesTheOldFileOrTheNewOne)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    static constexpr int kClients = 30, kRows = 400;
    const int before = KillRuns::KillAtRandom(
        dir, "upgrade", kPlan,
        [](const std::string& folder) {
            CheckFixtures::MakeOld(folder + "/zel.mdb", kClients, CheckFixtures::BlockKind::Full, kRows);
        },
        [](const std::function<void()>& start) {
            start();
            ScriptedPrompt answers;
            answers.Expect("An older version of the database is detected.", Prompt::IdYes);
            CFFDbase db;
            db.SetPath(Files::WorkingFolder() + "/zel.mdb");
            return CCheckMDB(db).Verify() == TRUE;
        },
        [](const std::string& folder, int run) {
            const std::string path = folder + "/zel.mdb";
            EXPECT_EQ(Integrity(path), "ok") << run;
            const bool old = CheckFixtures::ColumnCount(path, "Client") == 8;
            if (!old) {
                EXPECT_EQ(CheckFixtures::ColumnCount(path, "Client"), 21) << run;
                EXPECT_EQ(Rows(path, "Primary Data"), kClients * kRows) << run;
                EXPECT_EQ(Rows(path, "Client"), kClients) << run;
                EXPECT_GT(Files::Size(folder + "/zelold.mdb"), 0) << run << ": the older file is kept";
            } else {
                EXPECT_EQ(
                    Query(path, "SELECT count(*) FROM pragma_table_info('Client') WHERE name = 'First Name'"), "1")
                    << run;
                EXPECT_EQ(Rows(path, "Primary Data"), kClients * kRows) << run;
            }
            return old;
        });
    EXPECT_GT(before, 0) << "no kill fell inside the upgrade";
    EXPECT_LT(before, kRuns) << "no upgrade got through";
}

TEST(KillTest, ARestoreKilledAnywhereLeavesEachDatabaseOldOrNew)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    theApp.Questionnaire.Create();
    // The backup holds 3 sessions with their raw records; the databases then get 2 more.
    auto prepare = [](const std::string& folder) {
        ScriptedPrompt answers;
        CFFDbase db;
        db.SetPath(folder + "/zel.mdb");
        ASSERT_TRUE(db.Open());
        CECGDatabase ecg;
        ecg.SetPath(folder + "/zelecg.mdb");
        CClientRecord c;
        c.LastName = "Kill";
        const int client = db.AddClient(0, &c);
        CProtocolRecord p;
        p.Name = "Restore";
        ASSERT_TRUE(db.AddProtocol(&p));
        EcgSampleArray samples(60000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i].value = static_cast<float>((i * 7919) % 4093);
        auto addSessions = [&](int n) {
            for (int s = 0; s < n; ++s) {
                CSessionRecord session;
                ASSERT_TRUE(db.AddSession(client, p.ProtocolRecID, &session, COleDateTime(2024, 1, 1, 9, s, 0), FALSE));
                ASSERT_GT(ecg.SaveECG(client, session.SessionRecID, p.ProtocolRecID, 0, samples), 0);
            }
        };
        addSessions(3);
        ASSERT_EQ(mkdir((folder + "/Archive").c_str(), 0700), 0);
        const std::string cwd = Files::WorkingFolder();
        ASSERT_EQ(chdir(folder.c_str()), 0);
        answers.Expect("Are you sure you want to backup database?", Prompt::IdYes)
            .ExpectFile(folder + "/Archive/kill")
            .Expect("Database backup complete.");
        CDbBackup(db, ecg, nullptr).Backup();
        ASSERT_EQ(chdir(cwd.c_str()), 0);
        addSessions(2);
    };
    const int before = KillRuns::KillAtRandom(
        dir, "restore", kPlan, prepare,
        [](const std::function<void()>& start) {
            start();
            ScriptedPrompt answers;
            const std::string folder = Files::WorkingFolder();
            answers.Expect("Are you sure you want to restore database from backup file?", Prompt::IdYes)
                .ExpectFile(folder + "/Archive/kill.zel")
                .Expect("Database restore complete.");
            CFFDbase db;
            db.SetPath(folder + "/zel.mdb");
            if (!db.Open())
                return false;
            CECGDatabase ecg;
            ecg.SetPath(folder + "/zelecg.mdb");
            return CDbBackup(db, ecg, nullptr).Restore() == TRUE;
        },
        [](const std::string& folder, int run) {
            const std::string main = folder + "/zel.mdb", ecg = folder + "/zelecg.mdb";
            EXPECT_EQ(Integrity(main), "ok") << run;
            EXPECT_EQ(Integrity(ecg), "ok") << run;
            const int sessions = Rows(main, "Session");
            const int records = Rows(ecg, "ECG");
            EXPECT_TRUE(sessions == 5 || sessions == 3) << run << ": " << sessions;
            EXPECT_TRUE(records == 5 || records == 3) << run << ": " << records;
            // Killed between the two files: the restored main database with the ECG
            // database of before (its older file is kept aside beside it).
            if (sessions == 3 && records == 5)
                std::printf("run %d: main database restored, ECG database not yet\n", run);
            EXPECT_FALSE(sessions == 5 && records == 3) << run << ": the ECG database is replaced second";
            return sessions == 5 && records == 5;
        });
    EXPECT_GT(before, 0) << "no kill fell inside the restore";
    EXPECT_LT(before, kRuns) << "no restore got through";
    theApp.Questionnaire.reset();
}
