// A restore, a backup, an export, an upgrade and a Get from File killed at random points and
// before each of their file steps: afterwards each database passes the engine's integrity
// check and is its old file or its new one, never a part (after a Get, each session is
// there whole or not at all), and the two files of a pair are both old or
// both new once the next start has put right what the kill left (before it, a pair of one
// of each is refused or said, never taken as one). The start leaves no temporary.
#include "../database/CheckFixtures.h"
#include "ExchangeSupport.h"
#include "analysis/TrialData.h"
#include "context/ZelApp.h"
#include "database/CheckMDB.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/PairMark.h"
#include "database/QuestionnaireData.h"
#include "exchange/DbBackup.h"
#include "exchange/ExportFile.h"
#include "exchange/ExportMDB.h"
#include "exchange/Leftovers.h"
#include "exchange/Workbook.h"
#include "exchange/ZelZip.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "platform/WorkNames.h"
#include "support/DatabaseJobs.h"
#include "support/KillRuns.h"
#include "support/TestSupport.h"
#include "support/Xlsx.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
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

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The folder's pair: the main database opened, the ECG database named.
struct Pair {
    explicit Pair(const std::string& folder)
    {
        db.SetPath(folder + "/zel.mdb");
        bOpen = db.Open();
        ecg.SetPath(folder + "/zelecg.mdb");
        // A file made takes the main database's pair mark, as the start makes it.
        if (bOpen)
            ecg.RestorePairMark(PairMark::Of(*db.dbDVX), FALSE);
    }
    CFFDbase db;
    CECGDatabase ecg;
    bool bOpen = false;
};

// Every file of the folder (and its Archive) a minute older: the next start comes later.
void AgeAll(const std::string& folder)
{
    for (const std::string& f : { folder, folder + "/Archive" })
        for (const std::string& name : Entries(f))
            MakeOlder(f + "/" + name);
}

// What the program's next start does first in the folder; answers what it tells.
std::string NextStart(const std::string& folder)
{
    AgeAll(folder);
    return Leftovers::Tidy(folder, folder + "/zel.mdb", folder + "/zelecg.mdb");
}

// The next start after a run cut off: with the run's `plan` left, it tells that `said`
// has been put right; without one, nothing.
void NextStartTells(const std::string& folder, const std::string& plan, const char* said, int run)
{
    const bool planned = Exists(plan);
    const std::string told = NextStart(folder);
    if (planned)
        EXPECT_NE(told.find(said), std::string::npos) << run << ": " << told;
    else
        EXPECT_EQ(told, "") << run;
}

// A packed database's rows of `table` and its pair mark.
struct Packed {
    int rows = -1;
    std::string mark;
};
Packed Unpacked(const std::string& packed, const std::string& table)
{
    Packed p;
    const std::string plain = packed + ".plain";
    CZelZip zip;
    if (zip.Unpack(packed, plain) != 0)
        return p;
    p.rows = Rows(plain, table);
    p.mark = Query(plain, "PRAGMA user_version");
    std::remove(plain.c_str());
    return p;
}

// A client and protocol with `n` sessions and a raw record each, in the folder's pair.
void AddSessions(const std::string& folder, int n)
{
    ScriptedPrompt answers;
    Pair pair(folder);
    ASSERT_TRUE(pair.bOpen);
    std::vector<IdTextItem> clients;
    pair.db.GetClientList(clients, theApp.nListClientsBy == 1);
    int client = clients.empty() ? 0 : clients.front().id;
    CProtocolRecord p;
    if (!client) {
        CClientRecord c;
        c.LastName = "Kill";
        client = pair.db.AddClient(0, &c);
        p.Name = "Restore";
        ASSERT_TRUE(pair.db.AddProtocol(&p));
    } else {
        ASSERT_TRUE(pair.db.FindProtocolByName("Restore", &p));
    }
    EcgSampleArray samples(60000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i].value = static_cast<float>((i * 7919) % 4093);
    std::vector<CSessionRecord> had;
    pair.db.GetSessionList(client, p.ProtocolRecID, had);
    for (int s = 0; s < n; ++s) {
        CSessionRecord session;
        const int minute = static_cast<int>(had.size()) + s;
        ASSERT_TRUE(pair.db.AddSession(client, p.ProtocolRecID, &session, COleDateTime(2024, 1, 1, 9, minute, 0), FALSE,
            theApp.Questionnaire.get()));
        CTrialData trial;
        trial.nTrial = 0;
        trial.fDuration = 300.0f;
        trial.Start = COleDateTime(2024, 1, 1, 9, minute, 0);
        for (int i = 0; i < 300; ++i)
            trial.Ibi.Add(i % 2 ? 780.0f : 820.0f);
        ASSERT_TRUE(
            pair.db.AddPrimaryData(client, session.SessionRecID, p.ProtocolRecID, &trial, FALSE, theApp.GetRowState()));
        ASSERT_GT(pair.ecg.SaveECG(client, session.SessionRecID, p.ProtocolRecID, 0, samples), 0);
    }
}

// The backup Archive/kill of the folder's pair.
void BackUp(const std::string& folder)
{
    ScriptedPrompt answers;
    Pair pair(folder);
    ASSERT_TRUE(pair.bOpen);
    CNoProgress none;
    CDbBackup backup(pair.db, pair.ecg);
    ASSERT_EQ(backup.MakeArchiveFolder(), CDbBackup::Outcome::Done) << backup.Message();
    EXPECT_EQ(backup.Backup(BackingUp(pair.db), folder + "/Archive/kill", none), CDbBackup::Outcome::Done) << backup.Message();
    EXPECT_EQ(backup.Message(), "Database backup complete.");
}

// A backup of 3 sessions with their raw records; the databases then get 2 more.
void PrepareRestore(const std::string& folder)
{
    AddSessions(folder, 3);
    ASSERT_EQ(mkdir((folder + "/Archive").c_str(), 0700), 0);
    BackUp(folder);
    AddSessions(folder, 2);
}

// The restore of Archive/kill.zel; `said` looks at what it tells in the folder.
bool Restored(const std::function<void()>& start, const std::function<void(const std::string&, const std::string&)>& said)
{
    start();
    ScriptedPrompt answers;
    const std::string folder = Files::WorkingFolder();
    Pair pair(folder);
    if (!pair.bOpen)
        return false;
    CNoProgress none;
    CDbBackup restore(pair.db, pair.ecg);
    const bool done = restore.Restore(Restoring(pair.db), folder + "/Archive/kill.zel", none) == CDbBackup::Outcome::Done;
    said(folder, restore.Message());
    return done;
}

// The restore of Archive/kill.zel; without kill.eeg its outcome goes on to say where the
// raw records of the later sessions are kept.
bool RestoreJob(const std::function<void()>& start)
{
    return Restored(start, [](const std::string& folder, const std::string& told) {
        if (Files::Size(folder + "/Archive/kill.eeg") >= 0)
            EXPECT_EQ(told, "Database restore complete.");
        else
            EXPECT_EQ(told.rfind("Database restore complete.\n\nThe backup holds no ECG database", 0), 0u) << told;
    });
}

// After the next start, which tells what a plan left: both databases sound, and both of
// before (5 sessions, a raw record each) or both of the backup (3). Answers the sessions.
int SessionsAfterTheNextStart(const std::string& folder, int run)
{
    NextStartTells(
        folder, CDbBackup::RestorePlan(folder), "The database restore that was cut off last time has been", run);
    const std::string main = folder + "/zel.mdb", ecg = folder + "/zelecg.mdb";
    EXPECT_EQ(Integrity(main), "ok") << run;
    EXPECT_EQ(Integrity(ecg), "ok") << run;
    const int sessions = Rows(main, "Session");
    EXPECT_TRUE(sessions == 5 || sessions == 3) << run << ": " << sessions;
    EXPECT_EQ(Rows(ecg, "ECG"), sessions) << run << ": never one database of each";
    return sessions;
}

// The pair of before or the backup's, and nothing else beside them.
bool RestoreKeptTheOldPair(const std::string& folder, int run)
{
    const int sessions = SessionsAfterTheNextStart(folder, run);
    EXPECT_EQ(Entries(folder), (std::set<std::string> { "zel.mdb", "zel.mdb.lock", "zelecg.mdb", "Archive" })) << run;
    EXPECT_EQ(Entries(folder + "/Archive"), (std::set<std::string> { "kill.zel", "kill.eeg" })) << run;
    return sessions == 5;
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
            CFFDbase db;
            db.SetPath(Files::WorkingFolder() + "/zel.mdb");
            return CCheckMDB(db).Verify(CCheckMDB::Older::Upgrade) == TRUE;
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

namespace {

// The job killed at random points, then before each of its file steps (as `strace -f -e
// inject=link:error=EIO:signal=KILL:when=N` on the program does), each run's folder
// looked at by `kept` as the next start finds it.
void KillAnywhere(const std::string& name, const std::function<void(const std::string&)>& prepare,
    const KillRuns::Job& job, const std::function<bool(const std::string&, int)>& kept)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    theApp.Questionnaire.Create();
    const int before = KillRuns::KillAtRandom(dir, name, kPlan, prepare, job, kept);
    EXPECT_GT(before, 0) << "no kill fell inside the job";
    EXPECT_LT(before, kRuns) << "no job got through";
    int steps = 0;
    const int keptAtSteps = KillRuns::KillAtEachStep(dir, name + "-step", prepare, job, kept, &steps);
    EXPECT_GT(keptAtSteps, 0);
    EXPECT_LT(keptAtSteps, steps) << "the kills after the point of no return count as done";
    theApp.Questionnaire.reset();
}

} // namespace

namespace {

// Three sessions with their raw records, and the raw record of a fourth whose session is
// gone: the ECG compaction's to remove.
void PrepareCompaction(const std::string& folder)
{
    AddSessions(folder, 4);
    ASSERT_EQ(Query(folder + "/zel.mdb", "DELETE FROM \"Session\" WHERE \"SessionRecID\" = 4"), "");
}

// Both compactions, as the command runs them.
bool CompactJob(const std::function<void()>& start)
{
    ScriptedPrompt answers;
    Pair pair(Files::WorkingFolder());
    if (!pair.bOpen)
        return false;
    CNoProgress none;
    start();
    if (pair.db.Compact(Compaction(pair.db)) != CFFDbase::Compacted)
        return false;
    return pair.ecg.Compact(Compaction(pair.db), none) == TRUE;
}

// After the next start: both databases sound, every session there with its raw record, and
// no copy of a compaction left beside them. The old state still has the raw record without
// its session.
bool CompactionKeptThePair(const std::string& folder, int run)
{
    EXPECT_EQ(NextStart(folder), "") << run;
    const std::string main = folder + "/zel.mdb", ecg = folder + "/zelecg.mdb";
    EXPECT_EQ(Integrity(main), "ok") << run;
    EXPECT_EQ(Integrity(ecg), "ok") << run;
    EXPECT_EQ(Rows(main, "Session"), 3) << run;
    const int raw = Rows(ecg, "ECG");
    EXPECT_TRUE(raw == 4 || raw == 3) << run << ": " << raw;
    EXPECT_EQ(Entries(folder), (std::set<std::string> { "zel.mdb", "zel.mdb.lock", "zelecg.mdb" })) << run;
    return raw == 4;
}

} // namespace

TEST(KillTest, ACompactionKilledAnywhereLeavesThePairWholeAndTheNextStartRemovesItsCopies)
{
    KillAnywhere("compaction", PrepareCompaction, CompactJob, CompactionKeptThePair);
}

// The compactions' copies go at a start only while no other instance has the pair open
// (one may be compacting), and only files of the program's own names there: a link of such
// a name stays, and so does what it leads to.
TEST(KillTest, ACompactionsCopiesGoAtAStartWithThePairAloneAndNeverThroughALink)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    theApp.Questionnaire.Create();
    const std::string folder = dir.File("pair");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    AddSessions(folder, 1);
    const std::string elsewhere = dir.File("kept.mdb");
    WriteText(elsewhere, "not a copy");
    for (const char* copy : { "cmpct.mdb", "cmpctecg.mdb", "cmpctecg.mdb-journal" })
        WriteText(folder + "/" + copy, "a copy cut off");
    for (const char* mark : { "cmpct.mdb.compacting", "cmpctecg.mdb.compacting" })
        WriteText(folder + "/" + mark, "");
    ASSERT_EQ(symlink(elsewhere.c_str(), (folder + "/cmpct.mdb-journal").c_str()), 0);
    const std::set<std::string> pair { "zel.mdb", "zel.mdb.lock", "zelecg.mdb" };
    std::set<std::string> all = pair;
    all.insert({ "cmpct.mdb", "cmpct.mdb-journal", "cmpctecg.mdb", "cmpctecg.mdb-journal", "cmpct.mdb.compacting",
        "cmpctecg.mdb.compacting" });
    {
        Pair other(folder);
        ASSERT_TRUE(other.bOpen);
        EXPECT_EQ(NextStart(folder), "");
        EXPECT_EQ(Entries(folder), all) << "another instance may be compacting";
    }
    EXPECT_EQ(NextStart(folder), "");
    std::set<std::string> left = pair;
    left.insert("cmpct.mdb-journal");
    EXPECT_EQ(Entries(folder), left);
    EXPECT_EQ(ReadText(elsewhere), "not a copy");
    EXPECT_EQ(Integrity(folder + "/zel.mdb"), "ok");

    // Files of the copies' names that no compaction marked (a pair someone put or named
    // "cmpct.mdb" there) are no copies: they stay, whatever starts.
    const std::string own = dir.File("own");
    ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
    AddSessions(own, 1);
    for (const char* name : { "cmpct.mdb", "cmpctecg.mdb", "cmpct.mdb-journal" })
        WriteText(own + "/" + name, "the user's own");
    EXPECT_EQ(NextStart(own), "");
    EXPECT_EQ(NextStart(own), "");
    for (const char* name : { "cmpct.mdb", "cmpctecg.mdb", "cmpct.mdb-journal" })
        EXPECT_EQ(ReadText(own + "/" + name), "the user's own") << name;
    EXPECT_TRUE(prompt.Done());
    theApp.Questionnaire.reset();
}

TEST(KillTest, ARestoreKilledAnywhereLeavesBothDatabasesOldOrBothNew)
{
    KillAnywhere("restore", PrepareRestore, RestoreJob, RestoreKeptTheOldPair);
}

// A restore cut off leaves its plan; when another instance has the pair open by the next
// start (it opened the files as they were left), carrying the plan out would rename files
// under it: the start leaves the plan and both files as they are, and says nothing. A
// later start, with no other instance, carries it out and says so.
TEST(KillTest, ARestorePlanIsCarriedOutOnlyWhenNoOtherInstanceHasThePairOpen)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    theApp.Questionnaire.Create();
    std::string folder;
    for (int step = 1; step < 40 && folder.empty(); ++step) {
        const std::string run = dir.File("step" + std::to_string(step));
        ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
        PrepareRestore(run);
        ASSERT_TRUE(KillRuns::RunChildToStep(run, RestoreJob, step).killed);
        if (Exists(CDbBackup::RestorePlan(run)))
            folder = run;
    }
    ASSERT_FALSE(folder.empty()) << "no kill left the plan";
    const Bytes main = FileOf(folder + "/zel.mdb"), ecg = FileOf(folder + "/zelecg.mdb");
    {
        Pair other(folder);
        ASSERT_TRUE(other.bOpen);
        EXPECT_EQ(NextStart(folder), "");
        EXPECT_TRUE(Exists(CDbBackup::RestorePlan(folder)));
        EXPECT_EQ(FileOf(folder + "/zel.mdb"), main);
        EXPECT_EQ(FileOf(folder + "/zelecg.mdb"), ecg);
    }
    EXPECT_NE(NextStart(folder).find("The database restore that was cut off last time has been"), std::string::npos);
    EXPECT_FALSE(Exists(CDbBackup::RestorePlan(folder)));
    EXPECT_EQ(Integrity(folder + "/zel.mdb"), "ok");
    EXPECT_EQ(Rows(folder + "/zelecg.mdb", "ECG"), Rows(folder + "/zel.mdb", "Session"));
    EXPECT_TRUE(prompt.Done());
    theApp.Questionnaire.reset();
}

namespace {

// A backup of 3 sessions without its ECG file; the databases then get 2 more.
void PrepareRestoreWithoutEcg(const std::string& folder)
{
    PrepareRestore(folder);
    std::remove((folder + "/Archive/kill.eeg").c_str());
}

// The pair of before, or the backup's 3 sessions with their 3 raw records and beside them
// the file the restore kept aside, whose raw records' sessions are `aside`, and nothing
// else; a file kept aside by a restore that did not end may be there too.
bool KeptTheOldPairOrTheBackupsWithItsAside(const std::string& folder, int run, const std::string& aside)
{
    const int sessions = SessionsAfterTheNextStart(folder, run);
    std::set<std::string> left = Entries(folder);
    for (const char* n : { "zel.mdb", "zel.mdb.lock", "zelecg.mdb", "Archive" })
        EXPECT_EQ(left.erase(n), 1u) << run;
    EXPECT_LE(left.size(), 1u) << run;
    if (sessions == 3) {
        EXPECT_EQ(left.size(), 1u) << run << ": the others are kept";
    }
    for (const std::string& kept : left) {
        EXPECT_EQ(kept.rfind("zelecg-", 0), 0u) << run << ": " << kept;
        EXPECT_EQ(Integrity(folder + "/" + kept), "ok") << run;
        EXPECT_EQ(Query(folder + "/" + kept, "SELECT group_concat(\"SessionRecID\") FROM \"ECG\""), aside) << run;
    }
    return sessions == 5;
}

// A file kept aside holds the raw records of the 2 later sessions alone, and no raw
// record is lost.
bool RestoreWithoutEcgKeptTheOldPair(const std::string& folder, int run)
{
    return KeptTheOldPairOrTheBackupsWithItsAside(folder, run, "4,5");
}

} // namespace

TEST(KillTest, ARestoreWithoutItsEcgFileKilledAnywhereLosesNoRawRecord)
{
    KillAnywhere("restore-no-ecg", PrepareRestoreWithoutEcg, RestoreJob, RestoreWithoutEcgKeptTheOldPair);
}

namespace {

constexpr int kUnownedSession = 99;

// A backup of 3 sessions whose ECG file also holds a raw record of a session its main
// file lacks; the databases then lose that raw record and get 2 more sessions.
void PrepareRestoreWithUnowned(const std::string& folder)
{
    AddSessions(folder, 3);
    {
        Pair pair(folder);
        ASSERT_TRUE(pair.bOpen);
        ASSERT_GT(pair.ecg.SaveECG(1, kUnownedSession, 1, 0, EcgSampleArray(3000)), 0);
    }
    ASSERT_EQ(mkdir((folder + "/Archive").c_str(), 0700), 0);
    BackUp(folder);
    {
        Pair pair(folder);
        ASSERT_TRUE(pair.bOpen);
        pair.ecg.DeleteSessionECG(kUnownedSession);
    }
    AddSessions(folder, 2);
}

// The restore of Archive/kill.zel with its kill.eeg, whose outcome says where the raw
// record without its trial is kept.
bool RestoreUnownedJob(const std::function<void()>& start)
{
    return Restored(start, [](const std::string& folder, const std::string& told) {
        EXPECT_NE(told.find("1 raw record of " + folder + "/Archive/kill.eeg is kept in"), std::string::npos) << told;
    });
}

// A file kept aside holds the raw record without its trial alone.
bool RestoreWithUnownedKeptTheOldPair(const std::string& folder, int run)
{
    return KeptTheOldPairOrTheBackupsWithItsAside(folder, run, std::to_string(kUnownedSession));
}

} // namespace

TEST(KillTest, ARestoreKeepingRawRecordsWithoutTheirTrialAsideKilledAnywhereLosesNone)
{
    KillAnywhere("restore-unowned", PrepareRestoreWithUnowned, RestoreUnownedJob, RestoreWithUnownedKeptTheOldPair);
}

namespace {

bool BackupJob(const std::function<void()>& start)
{
    start();
    BackUp(Files::WorkingFolder());
    return true;
}

// Before the next start, a restore takes the pair only when one backup wrote both files;
// after it, the pair is the older backup's (3 sessions) or the new one's (5), whole.
bool BackupKeptTheOldPair(const std::string& folder, int run)
{
    const std::string zel = folder + "/Archive/kill.zel", eeg = folder + "/Archive/kill.eeg";
    const Packed mainBefore = Unpacked(zel, "Session");
    const Packed ecgBefore = Unpacked(eeg, "ECG");
    if (mainBefore.mark != ecgBefore.mark) {
        ScriptedPrompt answers;
        Pair pair(folder);
        EXPECT_TRUE(pair.bOpen);
        CNoProgress none;
        CDbBackup restore(pair.db, pair.ecg);
        EXPECT_EQ(restore.Restore(Restoring(pair.db), zel, none), CDbBackup::Outcome::Failed) << run;
        EXPECT_NE(restore.Message().find("were not written by the same backup"), std::string::npos)
            << run << ": " << restore.Message();
        EXPECT_EQ(Rows(folder + "/zel.mdb", "Session"), 5) << run;
    }
    const bool planned = Exists(CDbBackup::BackupPlan(folder));
    const std::string told = NextStart(folder);
    EXPECT_EQ(told.empty(), !planned) << run << ": " << told;
    const Packed main = Unpacked(zel, "Session");
    const Packed ecgFile = Unpacked(eeg, "ECG");
    EXPECT_TRUE(main.rows == 3 || main.rows == 5) << run << ": " << main.rows;
    EXPECT_EQ(ecgFile.rows, main.rows) << run << ": never one file of each";
    EXPECT_EQ(ecgFile.mark, main.mark) << run;
    EXPECT_NE(main.mark, "0") << run;
    EXPECT_EQ(Entries(folder), (std::set<std::string> { "zel.mdb", "zel.mdb.lock", "zelecg.mdb", "Archive" })) << run;
    EXPECT_EQ(Entries(folder + "/Archive"), (std::set<std::string> { "kill.zel", "kill.eeg" })) << run;
    return main.rows == 3;
}

} // namespace

// The backup kill written again over the pair of that name: 3 sessions before, 5 now.
TEST(KillTest, ABackupWrittenOverAnOlderPairKilledAnywhereLeavesThePairOldOrNew)
{
    KillAnywhere("backup", PrepareRestore, BackupJob, BackupKeptTheOldPair);
}

namespace {

// An export of one session and its raw record, then a second session: the job writes
// both over it.
void PrepareExport(const std::string& folder)
{
    AddSessions(folder, 1);
    {
        ScriptedPrompt answers;
        Pair pair(folder);
        ASSERT_TRUE(pair.bOpen);
        CExportFile out(&pair.db, &pair.ecg);
        ASSERT_TRUE(out.Write(1, 1, { 1 }, folder + "/out.exp")) << out.Error();
    }
    AddSessions(folder, 1);
}

bool ExportJob(const std::function<void()>& start)
{
    start();
    const std::string folder = Files::WorkingFolder();
    Pair pair(folder);
    CExportFile out(&pair.db, &pair.ecg);
    return pair.bOpen && out.Write(1, 1, { 1, 2 }, folder + "/out.exp");
}

// Before the next start, read as the Get dialog reads it: the sessions of one export with
// their own raw records, or, with the companion of the other, the sessions without raw
// records and that said; never records silently missing. After it, what a plan left
// said, the pair is the older export (one session) or the new one (two), both files of
// it, and nothing else is beside them.
bool ExportKeptTheOldPair(const std::string& folder, int run)
{
    CExportFile before;
    EXPECT_TRUE(before.Read(folder + "/out.exp")) << run << ": " << before.Error();
    if (before.EcgNotice().empty())
        EXPECT_EQ(before.EcgRecordCount(), before.Sessions.size()) << run << ": the file's own raw records";
    else
        EXPECT_TRUE(before.EcgOf.empty()) << run;
    NextStartTells(folder, CExportFile::PutPlan(folder), "The Put to File that was cut off last time has been", run);
    CExportFile in;
    EXPECT_TRUE(in.Read(folder + "/out.exp")) << run << ": " << in.Error();
    const size_t sessions = in.Sessions.size();
    EXPECT_TRUE(sessions == 1 || sessions == 2) << run;
    EXPECT_EQ(in.EcgNotice(), "") << run << ": never one file of each";
    EXPECT_EQ(in.EcgRecordCount(), sessions) << run << ": the raw records of the file's own sessions";
    EXPECT_EQ(Entries(folder),
        (std::set<std::string> { "zel.mdb", "zel.mdb.lock", "zelecg.mdb", "out.exp", "outecg.ex_" }))
        << run;
    return sessions == 1;
}

} // namespace

TEST(KillTest, AnExportKilledAnywhereLeavesTheOlderPairOrTheNewOneAfterTheNextStart)
{
    KillAnywhere("export", PrepareExport, ExportJob, ExportKeptTheOldPair);
}

namespace {

constexpr int kGetSessions = 24;

// An export file "in.exp" (and its companion) of kGetSessions sessions of two trials, each
// trial with a raw record, made once from a pair of its own beside the runs' folders; the
// folder's pair holds the client and the protocol they are got for (ids 1). `byTrial`: the
// file as an older writer's whose companion holds every session's first record, then every
// session's second (the sessions' records among each other's, gathered by the Get).
void PrepareGetFile(const std::string& folder, bool byTrial)
{
    ScriptedPrompt answers;
    CProtocolRecord p;
    p.Name = "Walk";
    p.Trials.resize(2);
    const std::string made = Files::FolderOf(folder) + "/get.exp";
    if (!Exists(made)) {
        const std::string source = Files::FolderOf(folder) + "/get-source";
        ASSERT_EQ(mkdir(source.c_str(), 0700), 0);
        Pair pair(source);
        ASSERT_TRUE(pair.bOpen);
        CClientRecord c;
        c.LastName = "Far";
        const int client = pair.db.AddClient(0, &c);
        ASSERT_TRUE(pair.db.AddProtocol(&p));
        EcgSampleArray samples(12000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i].value = static_cast<float>((i * 7919) % 4093);
        std::vector<int32_t> ids;
        for (int s = 0; s < kGetSessions; ++s) {
            CSessionRecord session;
            ASSERT_TRUE(pair.db.AddSession(client, p.ProtocolRecID, &session, COleDateTime(2024, 1, 1, 9, s, 0), FALSE,
                theApp.Questionnaire.get()));
            for (int t = 0; t < 2; ++t) {
                CTrialData trial;
                trial.nTrial = t;
                trial.fDuration = 120.0f;
                trial.Start = COleDateTime(2024, 1, 1, 9, s, 0);
                for (int i = 0; i < 50; ++i)
                    trial.Ibi.Add(800.0f + static_cast<float>(i));
                ASSERT_TRUE(pair.db.AddPrimaryData(
                    client, session.SessionRecID, p.ProtocolRecID, &trial, FALSE, theApp.GetRowState()));
                ASSERT_GT(pair.ecg.SaveECG(client, session.SessionRecID, p.ProtocolRecID, t, samples), 0);
            }
            ids.push_back(session.SessionRecID);
        }
        CExportFile out(&pair.db, &pair.ecg);
        ASSERT_TRUE(out.Write(client, p.ProtocolRecID, ids, made)) << out.Error();
    }
    const std::string byTrialMade = Files::FolderOf(folder) + "/get-bytrial.exp";
    if (byTrial && !Exists(byTrialMade))
        OlderWritersByTrial(made, byTrialMade);
    const std::string& copied = byTrial ? byTrialMade : made;
    for (const auto& [from, to] : { std::pair { copied, folder + "/in.exp" },
             std::pair { CExportFile::CompanionPath(copied), CExportFile::CompanionPath(folder + "/in.exp") } })
        std::filesystem::copy_file(from, to);
    Pair pair(folder);
    ASSERT_TRUE(pair.bOpen);
    CClientRecord got;
    got.LastName = "Got";
    ASSERT_EQ(pair.db.AddClient(0, &got), 1);
    ASSERT_TRUE(pair.db.AddProtocol(&p));
    ASSERT_EQ(p.ProtocolRecID, 1);
}
void PrepareGet(const std::string& folder)
{
    PrepareGetFile(folder, false);
}
void PrepareGetByTrial(const std::string& folder)
{
    PrepareGetFile(folder, true);
}

// Writes each position it is told on a line of the file "told", as it is told.
class ToldToFile final : public IProgress {
public:
    explicit ToldToFile(const std::string& path)
        : fd(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600))
    {
    }
    ~ToldToFile() override
    {
        if (fd >= 0)
            close(fd);
    }
    ToldToFile(const ToldToFile&) = delete;
    ToldToFile& operator=(const ToldToFile&) = delete;
    void SetRange(int) override { nPos = 0; }
    void SetPos(int pos) override
    {
        nPos = pos;
        const std::string line = std::to_string(pos) + "\n";
        EXPECT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    int GetPos() const override { return nPos; }
    void SetText(const std::string&) override { }
    bool Cancelled() const override { return false; }

private:
    int fd;
    int nPos = 0;
};

bool GetJob(const std::function<void()>& start)
{
    ScriptedPrompt answers;
    const std::string folder = Files::WorkingFolder();
    CExportFile file;
    if (!file.Read(folder + "/in.exp"))
        return false;
    Pair pair(folder);
    std::vector<size_t> positions(file.Sessions.size());
    std::iota(positions.begin(), positions.end(), size_t { 0 });
    std::vector<CSessionRecord> there;
    ToldToFile told(folder + "/told");
    FileSessionsStored outcome;
    start();
    return pair.bOpen
        && StoreFileSessions(Getting(pair.db), &pair.ecg, file, positions, 1, 1, theApp.GetRowState(), there, told, {}, outcome);
}

// After the next start: both databases sound; the sessions there are the file's first
// ones, each with both trial rows and both raw records, and at least as many as were told
// as done before the kill; no temporary of the Get is left.
bool GetKeptEachSessionWhole(const std::string& folder, int run)
{
    EXPECT_EQ(NextStart(folder), "") << run;
    for (const std::string& name : Entries(folder))
        EXPECT_FALSE(WorkNames::IsWorkName(name)) << run << ": " << name;
    const std::string main = folder + "/zel.mdb", ecg = folder + "/zelecg.mdb";
    EXPECT_EQ(Integrity(main), "ok") << run;
    // A kill while the first save made the ECG file may leave it without its table.
    const bool ecgTable
        = Exists(ecg) && Query(ecg, "SELECT count(*) FROM sqlite_master WHERE name = 'ECG'") == "1";
    if (Exists(ecg)) {
        EXPECT_EQ(Integrity(ecg), "ok") << run;
    }
    CExportFile file;
    EXPECT_TRUE(file.Read(folder + "/in.exp")) << run << ": " << file.Error();
    const int stored = Rows(main, "Session");
    for (int i = 0; i < stored && i < static_cast<int>(file.Sessions.size()); ++i) {
        const std::string id = std::to_string(i + 1);
        const double created = file.Sessions[static_cast<size_t>(i)].Record.DateCreated.m_dt;
        EXPECT_EQ(Query(main, "SELECT abs(\"Date Created\" - " + std::to_string(created) + ") < 1e-6 FROM \"Session\" "
                              "WHERE SessionRecID = " + id),
            "1")
            << run << ": session " << id;
        EXPECT_EQ(Query(main, "SELECT count(*) FROM \"Primary Data\" WHERE SessionRecID = " + id), "2") << run;
        EXPECT_TRUE(ecgTable) << run;
        if (ecgTable) {
            EXPECT_EQ(Query(ecg, "SELECT count(*) FROM \"ECG\" WHERE SessionRecID = " + id), "2") << run;
        }
    }
    EXPECT_EQ(Rows(main, "Primary Data"), 2 * stored) << run;
    if (ecgTable) {
        EXPECT_EQ(Rows(ecg, "ECG"), 2 * stored) << run;
    }
    std::ifstream toldFile(folder + "/told");
    int told = 0;
    for (int pos = 0; toldFile >> pos;)
        told = pos;
    EXPECT_GE(stored, told) << run << ": what was told as done is there";
    EXPECT_LE(stored, kGetSessions) << run;
    return stored == 0;
}

} // namespace

// Sessions got from an export file, several to a transaction, killed at random points and
// before each unlink of a journal: every session is there whole or not at all, those there
// are the file's first ones, and none that was told as done is missing.
TEST(KillTest, AGetKilledAnywhereLeavesEachSessionWholeOrNoneAndKeepsWhatWasTold)
{
    KillAnywhere("get", PrepareGet, GetJob, GetKeptEachSessionWhole);
}

// The same for a file whose companion holds the sessions' raw records among each other's,
// gathered in a temporary before the first session is stored: a kill, also while they are
// gathered, leaves no temporary behind.
TEST(KillTest, AGetOfRecordsAmongEachOthersKilledAnywhereLeavesEachSessionWholeOrNoneAndNoTemporary)
{
    KillAnywhere("get-bytrial", PrepareGetByTrial, GetJob, GetKeptEachSessionWhole);
}

namespace {

constexpr const char* kOldWorkbook = "the old workbook";

void PrepareWorkbook(const std::string& folder)
{
    WriteText(folder + "/book.xlsx", kOldWorkbook);
}

// A workbook of 4 worksheets written on 2 threads over the old one.
bool WorkbookJob(const std::function<void()>& start)
{
    start();
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i)
        names.push_back("Client " + std::to_string(i + 1));
    const auto fill = [](size_t sheet, CWorkbook& rows) {
        for (int row = 0; row < 200; ++row)
            if (!rows.WriteNumber(row, 0, static_cast<double>(row + sheet)))
                return false;
        return true;
    };
    CWorkbook book;
    return book.Create(Files::WorkingFolder() + "/book.xlsx") && book.AddSheets(names, {}, fill, nullptr, 2)
        && book.Save();
}

// The names the spreadsheet writer gives its own temporaries ("tmp." and ten letters or
// digits): removed as soon as they are made, but a kill in that moment leaves one.
bool WritersOwnTemporary(const std::string& name)
{
    return name.size() == 14 && name.rfind("tmp.", 0) == 0 && std::all_of(name.begin() + 4, name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c));
    });
}

// After the next start: the old workbook or the whole new one, and nothing of the
// program's beside it.
bool WorkbookKeptTheOld(const std::string& folder, int run)
{
    EXPECT_EQ(NextStart(folder), "") << run;
    std::set<std::string> left = Entries(folder);
    std::erase_if(left, WritersOwnTemporary);
    EXPECT_EQ(left, (std::set<std::string> { "book.xlsx" })) << run;
    const std::string book = folder + "/book.xlsx";
    if (ReadText(book) == kOldWorkbook)
        return true;
    EXPECT_EQ(XlsxSheetNames(book).size(), 4u) << run;
    return false;
}

} // namespace

// The temporaries of a workbook written on several threads carry the program's mark, so
// that the next start removes those a kill left, wherever it fell.
TEST(KillTest, AWorkbookWrittenOnThreadsKilledBeforeEachStepLeavesTheOldOrTheNewAndNoTemporary)
{
    TempFolder dir;
    int steps = 0;
    const int kept
        = KillRuns::KillAtEachStep(dir, "workbook", PrepareWorkbook, WorkbookJob, WorkbookKeptTheOld, &steps);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(kept, steps) << "the new workbook takes the old one's place at the last step";
}
