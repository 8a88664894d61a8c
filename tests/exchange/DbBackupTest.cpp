// Backup, restore and compaction of the two databases: the names of a backup pair, what
// a backup writes, what a restore takes and refuses (leaving both databases as they were
// and open), cancelled jobs, and the compaction of both files with the ECG rows that have
// lost their owner.
#include "exchange/DbBackup.h"

#include "../database/CheckFixtures.h"
#include "../database/DbFixture.h"
#include "ExchangeSupport.h"
#include "database/ECGDatabase.h"
#include "database/PairMark.h"
#include "database/SqlDatabase.h"
#include "exchange/ExportFile.h"
#include "exchange/ZelZip.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "support/DatabaseJobs.h"
#include "support/RecordingProgress.h"
#include "support/SqlFaults.h"

#include <cctype>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace ExchangeTest;

namespace {

using Outcome = CDbBackup::Outcome;
constexpr const char* kBackupDone = "Database backup complete.";
constexpr const char* kBackupError = "Database backup error!";
constexpr const char* kRestoreDone = "Database restore complete.";
constexpr const char* kRestoreError = "Database restore error!";

EcgSampleArray Samples(int n, float base)
{
    EcgSampleArray s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s[static_cast<size_t>(i)].value = base + static_cast<float>(i % 97);
    return s;
}

// The values of a raw record.
std::vector<float> ValuesOf(const EcgSampleArray& samples)
{
    std::vector<float> out;
    for (const EcgSample& e : samples)
        out.push_back(e.value);
    return out;
}

// A job's progress that stops the job at its ask number `at` (from 0).
class CancelAtAsk final : public IProgress {
public:
    explicit CancelAtAsk(int at)
        : nAt(at)
    {
    }
    void SetRange(int) override { }
    void SetPos(int pos) override { nPos = pos; }
    int GetPos() const override { return nPos; }
    void SetText(const std::string&) override { }
    bool Cancelled() const override { return nAsked++ >= nAt; }

private:
    int nAt;
    int nPos = 0;
    mutable int nAsked = 0;
};

} // namespace

class BackupTest : public DbTest {
protected:
    BackupTest()
    {
        // Its file is made with the main database's pair mark, as the start makes it.
        ecg.SetPath(dir.File("zelecg.mdb"));
        ecg.RestorePairMark(PairMark::Of(*db->dbDVX), FALSE);
        client = NewClient("Backup", "Ann", "ann");
        protocol = NewProtocol("Two trials", 2);
        for (int s = 0; s < 2; ++s) {
            sessions.push_back(NewSession(client, protocol, COleDateTime(2024, 3, 1 + s, 9, 0, 0)));
            for (int t = 0; t < 2; ++t) {
                NewTrialRow(client, protocol, sessions.back(), t, -60.0f);
                EXPECT_GT(ecg.SaveECG(client, sessions.back(), protocol, t, Samples(5000, static_cast<float>(t))), 0);
            }
        }
        EXPECT_EQ(mkdir(dir.File("Archive").c_str(), 0700), 0);
    }

    // Writes the backup `name` in Archive.
    void WriteBackup(const std::string& name) { EXPECT_EQ(BackUpTo(name, kBackupDone), Outcome::Done) << told; }

    // The backup `name` in Archive; what the user is told of it (in `told`) must contain
    // `outcome`.
    Outcome BackUpTo(const std::string& name, const std::string& outcome)
    {
        CDbBackup backup(*db, ecg);
        const Outcome done = backup.Backup(BackingUp(*db), dir.File("Archive/" + name), progress);
        told = backup.Message();
        EXPECT_NE(told.find(outcome), std::string::npos) << name << ": " << told;
        EXPECT_TRUE(prompt.Done()) << name;
        return done;
    }

    // Restores the backup at `path`; what the user is told of it (in `told`) must contain
    // `outcome`.
    BOOL RestoreFrom(const std::string& path, const std::string& outcome,
        CCheckMDB::Older older = CCheckMDB::Older::Leave, Outcome* result = nullptr)
    {
        CDbBackup restore(*db, ecg);
        const Outcome done = restore.Restore(Restoring(*db), path, progress, older);
        told = restore.Message();
        EXPECT_NE(told.find(outcome), std::string::npos) << path << ": " << told;
        EXPECT_TRUE(prompt.Done()) << path;
        if (result)
            *result = done;
        return done == Outcome::Done;
    }

    int Sessions() { return static_cast<int>(Count("Session")); }
    int EcgRows() { return ecg.GetECGCount(); }

    // Both databases as they were, and open.
    void ExpectUnchanged(const Bytes& main, const Bytes& ecgFile, const std::string& what)
    {
        EXPECT_EQ(FileOf(dir.File("zel.mdb")), main) << what;
        EXPECT_EQ(FileOf(dir.File("zelecg.mdb")), ecgFile) << what;
        EXPECT_TRUE(db->IsOpen()) << what;
        EXPECT_EQ(Sessions(), 2) << what;
        EXPECT_EQ(EcgRows(), 4) << what;
    }

    // What is left beside the databases besides them, their lock file and the backups.
    std::set<std::string> Leftovers()
    {
        std::set<std::string> names = Entries(dir.Path());
        for (const char* n : { "zel.mdb", "zelecg.mdb", "zel.mdb.lock", "Archive", "other" })
            names.erase(n);
        return names;
    }

    CECGDatabase ecg;
    RecordingProgress progress;
    std::string told; // the message of the last job
    int client = 0, protocol = 0;
    std::vector<int> sessions;
};

TEST(BackupNames, ThePairAndTheRestoredEcgFileComeFromTheFileNameAlone)
{
    struct Case {
        const char* chosen;
        const char* main;
        const char* ecg;
    };
    const Case cases[] = {
        { "/a/monday", "/a/monday.zel", "/a/monday.eeg" },
        { "/a/monday.zel", "/a/monday.zel", "/a/monday.eeg" },
        { "/a/a.b", "/a/a.b.zel", "/a/a.b.eeg" },
        { "/a/monday.*", "/a/monday.zel", "/a/monday.eeg" },
        { "/a/old.zel.copy", "/a/old.zel.copy", "/a/old.eeg" },
        { "/a/v1.zel/monday", "/a/v1.zel/monday.zel", "/a/v1.zel/monday.eeg" },
        { "/a/x.*/monday", "/a/x.*/monday.zel", "/a/x.*/monday.eeg" },
    };
    for (const Case& c : cases) {
        const CDbBackup::Pair pair = CDbBackup::BackupPair(c.chosen);
        EXPECT_EQ(pair.main, c.main) << c.chosen;
        EXPECT_EQ(pair.ecg, c.ecg) << c.chosen;
    }
    EXPECT_EQ(CDbBackup::RestoreEcgPath("/a/monday.zel"), "/a/monday.eeg");
    EXPECT_EQ(CDbBackup::RestoreEcgPath("/a/v1.zel/monday.zel"), "/a/v1.zel/monday.eeg");
    EXPECT_EQ(CDbBackup::RestoreEcgPath("/a/monday"), "/a/monday.eeg");
}

TEST_F(BackupTest, ABackupHoldsBothDatabasesAndARestorePutsThemBack)
{
    WriteBackup("monday");
    EXPECT_GT(Files::Size(dir.File("Archive/monday.zel")), 0);
    EXPECT_GT(Files::Size(dir.File("Archive/monday.eeg")), 0);
    EXPECT_EQ(Entries(dir.File("Archive")), (std::set<std::string> { "monday.zel", "monday.eeg" }));
    EXPECT_EQ(progress.texts,
        (std::vector<std::string> {
            "Copying the database", "Copying the ECG database", "Packing the database", "Packing the ECG database" }));
    EXPECT_TRUE(db->IsOpen());

    // The packed files hold consistent copies of both.
    CZelZip zip;
    ASSERT_EQ(zip.Unpack(dir.File("Archive/monday.zel"), dir.File("copy.mdb")), 0);
    EXPECT_EQ(CheckFixtures::Query(dir.File("copy.mdb"), "SELECT count(*) FROM \"Session\""), "2");
    ASSERT_EQ(zip.Unpack(dir.File("Archive/monday.eeg"), dir.File("copyecg.mdb")), 0);
    EXPECT_EQ(CheckFixtures::Query(dir.File("copyecg.mdb"), "SELECT count(*) FROM \"ECG\""), "4");
    std::remove(dir.File("copy.mdb").c_str());
    std::remove(dir.File("copyecg.mdb").c_str());

    // A session and its raw records go; the restore brings them back.
    ASSERT_TRUE(db->DeleteSession(client, protocol, sessions[1], FALSE));
    ecg.DeleteSessionECG(sessions[1]);
    ASSERT_EQ(Sessions(), 1);
    ASSERT_EQ(chmod(dir.File("zel.mdb").c_str(), 0640), 0);
    EXPECT_TRUE(RestoreFrom(dir.File("Archive/monday.zel"), kRestoreDone));
    struct stat st;
    ASSERT_EQ(stat(dir.File("zel.mdb").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the restored file keeps the permissions of the one it replaced";
    EXPECT_TRUE(db->IsOpen());
    EXPECT_EQ(Sessions(), 2);
    EXPECT_EQ(EcgRows(), 4);
    EcgSampleArray back;
    ecg.GetECG(ecg.FindECG(client, protocol, sessions[1], 1), back);
    EXPECT_EQ(back.size(), 5000u);
    EXPECT_TRUE(Leftovers().empty()) << "no unpacked or older file left";
    EXPECT_EQ(Files::Size(dir.File("zel.mdb-journal")), -1);

    // Typing the name with its extension writes the same pair.
    WriteBackup("monday.zel");
    EXPECT_EQ(Entries(dir.File("Archive")), (std::set<std::string> { "monday.zel", "monday.eeg" }));
}

// A backup made without an ECG database is its main file alone. Restored, its sessions
// take keys again that raw records beside it may be filed under: those of sessions it holds
// as the database in use does stay with them; the others (here those of a session deleted
// after the backup, which the database in use can no longer vouch for) are kept aside
// under a dated name, said with the outcome, so that no session meets another's raw
// records.
TEST_F(BackupTest, WithoutAnEcgDatabaseTheBackupIsTheMainFileAloneAndItsRestoreKeepsTheRawRecordsAside)
{
    WriteBackup("both");
    ASSERT_EQ(std::rename(dir.File("zelecg.mdb").c_str(), dir.File("kept.mdb").c_str()), 0);
    // An older ECG file of that name goes, or it would be restored with this backup.
    WriteBytes(dir.File("Archive/alone.eeg"), Bytes(100, 1));
    WriteBackup("alone");
    EXPECT_EQ(Entries(dir.File("Archive")), (std::set<std::string> { "both.zel", "both.eeg", "alone.zel" }));
    ASSERT_EQ(std::rename(dir.File("kept.mdb").c_str(), dir.File("zelecg.mdb").c_str()), 0);

    ASSERT_TRUE(db->DeleteSession(client, protocol, sessions[0], FALSE));
    EXPECT_TRUE(RestoreFrom(dir.File("Archive/alone.zel"), kRestoreDone));
    EXPECT_EQ(told.rfind(kRestoreDone, 0), 0u) << told;
    EXPECT_EQ(Sessions(), 2);
    const std::set<std::string> left = Leftovers();
    ASSERT_EQ(left.size(), 1u);
    const std::string aside = *left.begin();
    EXPECT_EQ(aside.rfind("zelecg-", 0), 0u) << aside;
    EXPECT_EQ(CheckFixtures::Query(dir.File(aside),
                  "SELECT count(*) FROM \"ECG\" WHERE \"SessionRecID\" = " + std::to_string(sessions[0])),
        "2")
        << "the raw records of the deleted session, and no other";
    EXPECT_EQ(CheckFixtures::Query(dir.File(aside), "SELECT count(*) FROM \"ECG\""), "2");
    EXPECT_NE(told.find("The backup holds no ECG database (" + dir.File("Archive/alone.eeg") + " is missing)"),
        std::string::npos)
        << told;
    EXPECT_NE(told.find("2 raw records of " + dir.File("zelecg.mdb") + " are kept in " + dir.File(aside)
                  + "; the 2 raw records of the restored sessions stay in " + dir.File("zelecg.mdb") + "."),
        std::string::npos)
        << told;
    EXPECT_EQ(EcgRows(), 2);
    EcgSampleArray back;
    ecg.GetECG(ecg.FindECG(client, protocol, sessions[1], 1), back);
    EXPECT_EQ(ValuesOf(back), ValuesOf(Samples(5000, 1.0f))) << "the other session keeps its raw records";
    const std::string mark = CheckFixtures::Query(dir.File("zel.mdb"), "PRAGMA user_version");
    EXPECT_EQ(CheckFixtures::Query(dir.File("zelecg.mdb"), "PRAGMA user_version"), mark) << "one pair";
    // The restored database's next session meets no raw record.
    const int next = NewSession(client, protocol, COleDateTime(2024, 3, 9, 9, 0, 0));
    std::vector<EcgTrialRef> refs;
    ecg.GetSessionECGs(client, protocol, next, refs);
    EXPECT_TRUE(refs.empty());
    EXPECT_TRUE(prompt.Done());
}

// A backup without its ECG file restored over databases that went on after it. The raw
// records of the restored sessions stay with them where the ECG database carries the mark
// of the database in use and that database holds each such session as the backup does
// (key, client, protocol and start), and the trial too (its row, of the same start); the
// others go aside, whole when none stay. A Put to File afterwards carries those that stay.
struct EcgLessRestore {
    enum After {
        Nothing,
        SessionRecorded,
        TrialRecorded,
        TrialRecordedAgain,
        KeyOfAnotherSession,
        EcgOfAnotherPair
    } after;
    const char* name;
    std::vector<std::pair<size_t, int>> staying; // the sessions and trials whose raw records stay
    int aside;                                   // raw records kept aside
};

void PrintTo(const EcgLessRestore& c, std::ostream* os)
{
    *os << c.name;
}

class RestoreWithoutEcg : public BackupTest, public ::testing::WithParamInterface<EcgLessRestore> {
protected:
    // The statement run on the file of that name, through a connection of its own.
    void ExecOn(const std::string& file, const std::string& sql)
    {
        CSqlDatabase raw;
        ASSERT_TRUE(raw.Open(dir.File(file), false));
        ASSERT_TRUE(raw.Exec(sql)) << raw.LastError();
    }
};

TEST_P(RestoreWithoutEcg, KeepsTheRawRecordsOfItsOwnSessionsOnly)
{
    const EcgLessRestore& c = GetParam();
    ASSERT_EQ(std::rename(dir.File("zelecg.mdb").c_str(), dir.File("kept.mdb").c_str()), 0);
    WriteBackup("alone");
    ASSERT_EQ(std::rename(dir.File("kept.mdb").c_str(), dir.File("zelecg.mdb").c_str()), 0);
    switch (c.after) {
    case EcgLessRestore::Nothing:
        break;
    case EcgLessRestore::SessionRecorded:
        // Of one trial; its key is the one the restored database gives its next session.
        sessions.push_back(NewSession(client, protocol, COleDateTime(2024, 3, 5, 9, 0, 0)));
        NewTrialRow(client, protocol, sessions.back(), 0, -60.0f);
        ASSERT_GT(ecg.SaveECG(client, sessions.back(), protocol, 0, Samples(3000, 7.0f)), 0);
        break;
    case EcgLessRestore::TrialRecorded:
        // A third trial of the first session (as an import of a trial into it stores it):
        // the restored session has no row of it.
        NewTrialRow(client, protocol, sessions[0], 2, -60.0f);
        ASSERT_GT(ecg.SaveECG(client, sessions[0], protocol, 2, Samples(3000, 7.0f)), 0);
        break;
    case EcgLessRestore::TrialRecordedAgain:
        // The second trial of the second session recorded anew (its row takes the new
        // start, its raw record the new samples): the restored row is the older trial's.
        ExecOn("zel.mdb",
            "UPDATE \"Primary Data\" SET \"Date Created\" = coalesce(\"Date Created\", 0) + 1 WHERE "
            "\"TrialNmb\" = 1 AND \"SessionRecID\" = "
                + std::to_string(sessions[1]));
        ASSERT_GT(ecg.SaveECG(client, sessions[1], protocol, 1, Samples(3000, 7.0f)), 0);
        break;
    case EcgLessRestore::KeyOfAnotherSession:
        // The database in use holds another session under the second one's key (as after
        // the restore of an older backup, whose next sessions took keys again).
        ExecOn("zel.mdb",
            "UPDATE \"Session\" SET \"Date Created\" = \"Date Created\" + 3 WHERE \"SessionRecID\" = "
                + std::to_string(sessions[1]));
        break;
    case EcgLessRestore::EcgOfAnotherPair:
        ExecOn("zelecg.mdb", "PRAGMA user_version = 4242");
        break;
    }
    const Bytes ecgBefore = FileOf(dir.File("zelecg.mdb"));
    EXPECT_TRUE(RestoreFrom(dir.File("Archive/alone.zel"), kRestoreDone));
    EXPECT_EQ(Sessions(), 2);
    EXPECT_EQ(EcgRows(), static_cast<int>(c.staying.size()));
    for (const auto& [k, t] : c.staying) {
        EcgSampleArray back;
        ecg.GetECG(ecg.FindECG(client, protocol, sessions[k], t), back);
        EXPECT_EQ(ValuesOf(back), ValuesOf(Samples(5000, static_cast<float>(t)))) << "session " << k << " trial " << t;
    }
    const std::set<std::string> left = Leftovers();
    if (c.aside == 0) {
        EXPECT_TRUE(left.empty());
        EXPECT_EQ(told, kRestoreDone) << "as the ECG database was";
    } else {
        ASSERT_EQ(left.size(), 1u);
        const std::string aside = dir.File(*left.begin());
        EXPECT_EQ(CheckFixtures::Query(aside, "SELECT count(*) FROM \"ECG\""), std::to_string(c.aside));
        if (c.staying.empty()) {
            EXPECT_EQ(FileOf(aside), ecgBefore) << "the whole file";
        }
        const std::string tail = c.staying.empty() ? std::string("; a new, empty ECG database is made.")
                                                   : "; the " + std::to_string(c.staying.size())
                + " raw records of the restored sessions stay in " + dir.File("zelecg.mdb") + ".";
        const std::string kept = c.aside == 1 ? " raw record of " + dir.File("zelecg.mdb") + " is kept in "
                                              : " raw records of " + dir.File("zelecg.mdb") + " are kept in ";
        EXPECT_NE(told.find(std::to_string(c.aside) + kept + aside + tail), std::string::npos) << told;
    }
    EXPECT_EQ(CheckFixtures::Query(dir.File("zelecg.mdb"), "PRAGMA user_version"),
        CheckFixtures::Query(dir.File("zel.mdb"), "PRAGMA user_version"))
        << "one pair";
    // No session the restored database makes from now on meets a raw record.
    const int next = NewSession(client, protocol, COleDateTime(2024, 3, 9, 9, 0, 0));
    std::vector<EcgTrialRef> refs;
    ecg.GetSessionECGs(client, protocol, next, refs);
    EXPECT_TRUE(refs.empty());
    // A Put to File of the restored sessions carries the raw records that stayed, no more.
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(client, protocol, { sessions[0], sessions[1] }, dir.File("Archive/put.exp"))) << out.Error();
    CExportFile in;
    ASSERT_TRUE(in.Read(dir.File("Archive/put.exp"))) << in.Error();
    std::vector<std::pair<size_t, int>> carried;
    for (const RawRecord& r : RawRecordsOf(in))
        carried.emplace_back(r.session == sessions[0] ? 0u : 1u, r.trial);
    std::sort(carried.begin(), carried.end());
    EXPECT_EQ(carried, c.staying);
    EXPECT_TRUE(prompt.Done());
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreWithoutEcg,
    ::testing::Values(EcgLessRestore { EcgLessRestore::Nothing, "nothing changed since",
                          { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } }, 0 },
        EcgLessRestore { EcgLessRestore::SessionRecorded, "a session recorded since",
            { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } }, 1 },
        EcgLessRestore { EcgLessRestore::TrialRecorded, "a trial recorded since in a restored session",
            { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } }, 1 },
        EcgLessRestore { EcgLessRestore::TrialRecordedAgain, "a trial of a restored session recorded anew",
            { { 0, 0 }, { 0, 1 }, { 1, 0 } }, 1 },
        EcgLessRestore {
            EcgLessRestore::KeyOfAnotherSession, "another session under a key", { { 0, 0 }, { 0, 1 } }, 2 },
        EcgLessRestore { EcgLessRestore::EcgOfAnotherPair, "the ECG database of another pair", {}, 4 }),
    [](const ::testing::TestParamInfo<EcgLessRestore>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });

// The raw records that stay with the restored sessions, and those kept aside, keep every
// column of their rows (their dates, what an older program kept in Free), and the ECG
// database keeps what the user added to it (a table of their own and its rows, an index).
TEST_F(BackupTest, ARestoreWithoutEcgKeepsTheRowsOfTheRawRecordsWholeAndTheUsersOwnTables)
{
    ASSERT_EQ(std::rename(dir.File("zelecg.mdb").c_str(), dir.File("kept.mdb").c_str()), 0);
    WriteBackup("alone");
    ASSERT_EQ(std::rename(dir.File("kept.mdb").c_str(), dir.File("zelecg.mdb").c_str()), 0);
    for (const bool recordedSince : { false, true }) {
        SCOPED_TRACE(recordedSince ? "a session recorded since, kept aside" : "every raw record stays");
        if (recordedSince) {
            sessions.push_back(NewSession(client, protocol, COleDateTime(2024, 3, 5, 9, 0, 0)));
            NewTrialRow(client, protocol, sessions.back(), 0, -60.0f);
            ASSERT_GT(ecg.SaveECG(client, sessions.back(), protocol, 0, Samples(30, 7.0f)), 0);
        }
        ecg.CloseDb();
        CheckFixtures::Exec(dir.File("zelecg.mdb"),
            "UPDATE \"ECG\" SET \"Free\" = x'0102'; CREATE TABLE IF NOT EXISTS \"Mine\" (\"y\"); "
            "INSERT INTO \"Mine\" VALUES (7); CREATE INDEX IF NOT EXISTS \"by trial\" ON \"ECG\" (\"TrialNmb\")");
        const auto rows = [](const std::string& file, const std::string& where) {
            return CheckFixtures::Query(file,
                "SELECT group_concat(r, ';') FROM (SELECT \"ECGID\" || ',' || \"ClientRecID\" || ',' || "
                "\"SessionRecID\" "
                "|| ',' || \"TrialNmb\" || ',' || quote(\"Free\") || ',' || quote(\"Date Created\") || ',' || "
                "quote(\"Date Updated\") || ',' || length(\"ECG\") AS r FROM \"ECG\" WHERE "
                    + where + " ORDER BY \"ECGID\")");
        };
        const std::string own
            = "\"SessionRecID\" IN (" + std::to_string(sessions[0]) + ", " + std::to_string(sessions[1]) + ")";
        const std::string ownBefore = rows(dir.File("zelecg.mdb"), own);
        const std::string othersBefore = rows(dir.File("zelecg.mdb"), "NOT " + own);
        ASSERT_NE(ownBefore.find(",X'0102',"), std::string::npos) << ownBefore;
        ASSERT_EQ(ownBefore.find(",NULL,"), std::string::npos) << ownBefore;
        EXPECT_TRUE(RestoreFrom(dir.File("Archive/alone.zel"), kRestoreDone));
        ecg.CloseDb();
        EXPECT_EQ(rows(dir.File("zelecg.mdb"), "1"), ownBefore);
        EXPECT_EQ(CheckFixtures::Query(dir.File("zelecg.mdb"), "SELECT group_concat(\"y\") FROM \"Mine\""),
            recordedSince ? "7,7" : "7");
        EXPECT_EQ(
            CheckFixtures::Query(dir.File("zelecg.mdb"), "SELECT count(*) FROM sqlite_master WHERE name = 'by trial'"),
            "1");
        EXPECT_EQ(CheckFixtures::Query(dir.File("zelecg.mdb"), "PRAGMA user_version"),
            CheckFixtures::Query(dir.File("zel.mdb"), "PRAGMA user_version"))
            << "one pair";
        const std::set<std::string> left = Leftovers();
        ASSERT_EQ(left.size(), recordedSince ? 1u : 0u);
        for (const std::string& aside : left) {
            EXPECT_EQ(rows(dir.File(aside), "1"), othersBefore);
            std::remove(dir.File(aside).c_str());
        }
        EXPECT_TRUE(prompt.Done());
        // The next round starts from the restored pair: its sessions are those of the backup.
        if (recordedSince)
            sessions.pop_back();
    }
}

// A backup whose ECG file holds raw records whose trial row its main file lacks (as a
// backup of both files at two moments held them: of sessions saved between the two
// copies), of a trial its session lacks, and of another client under a session's key.
// Restored, they are kept aside under a dated name, said with the outcome, every column
// of their rows whole; the others stay, and the next session, which takes the key of the
// session the main file lacks, meets no raw record.
TEST_F(BackupTest, ARestoreWithItsEcgFileKeepsTheRawRecordsWithoutTheirTrialAside)
{
    const int later = sessions.back() + 1;
    ASSERT_GT(ecg.SaveECG(client, later, protocol, 0, Samples(4000, 8.0f)), 0);
    ASSERT_GT(ecg.SaveECG(client, later, protocol, 1, Samples(4000, 9.0f)), 0);
    ASSERT_GT(ecg.SaveECG(client, sessions[0], protocol, 2, Samples(300, 1.0f)), 0);
    ASSERT_GT(ecg.SaveECG(client + 7, sessions[1], protocol, 0, Samples(200, 1.0f)), 0);
    ecg.CloseDb();
    CheckFixtures::Exec(dir.File("zelecg.mdb"), "UPDATE \"ECG\" SET \"Free\" = x'0102'");
    const auto rows = [](const std::string& file, const std::string& where) {
        return CheckFixtures::Query(file,
            "SELECT group_concat(r, ';') FROM (SELECT \"ECGID\" || ',' || \"ClientRecID\" || ',' || \"SessionRecID\" "
            "|| ',' || \"ProtocolRecID\" || ',' || \"TrialNmb\" || ',' || quote(\"Free\") || ',' || "
            "quote(\"Date Created\") || ',' || quote(\"Date Updated\") || ',' || hex(\"ECG\") AS r FROM \"ECG\" WHERE "
                + where + " ORDER BY \"ECGID\")");
    };
    const std::string unowned = "\"SessionRecID\" = " + std::to_string(later) + " OR \"TrialNmb\" = 2 OR "
        + "\"ClientRecID\" = " + std::to_string(client + 7);
    const std::string unownedBefore = rows(dir.File("zelecg.mdb"), unowned);
    const std::string ownBefore = rows(dir.File("zelecg.mdb"), "NOT (" + unowned + ")");
    WriteBackup("paired");
    ASSERT_TRUE(db->DeleteSession(client, protocol, sessions[1], FALSE));
    ecg.DeleteSessionECG(sessions[1]);

    EXPECT_TRUE(RestoreFrom(dir.File("Archive/paired.zel"), kRestoreDone));
    const std::set<std::string> left = Leftovers();
    ASSERT_EQ(left.size(), 1u);
    const std::string aside = dir.File(*left.begin());
    EXPECT_EQ(left.begin()->rfind("zelecg-", 0), 0u) << aside;
    EXPECT_EQ(told,
        std::string(kRestoreDone) + "\n\n" + dir.File("Archive/paired.eeg") + " holds raw records whose trial "
            + dir.File("Archive/paired.zel")
            + " does not hold. So that the restored sessions take no raw record of another session, 4 raw records of "
            + dir.File("Archive/paired.eeg") + " are kept in " + aside + ".");
    EXPECT_EQ(rows(aside, "1"), unownedBefore);
    EXPECT_EQ(CheckFixtures::Query(aside, "PRAGMA integrity_check"), "ok");
    ecg.CloseDb();
    EXPECT_EQ(rows(dir.File("zelecg.mdb"), "1"), ownBefore);
    EXPECT_EQ(CheckFixtures::Query(dir.File("zelecg.mdb"), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(CheckFixtures::Query(dir.File("zelecg.mdb"), "PRAGMA user_version"),
        CheckFixtures::Query(dir.File("zel.mdb"), "PRAGMA user_version"))
        << "one pair";
    const int next = NewSession(client, protocol, COleDateTime(2024, 3, 9, 9, 0, 0));
    EXPECT_EQ(next, later);
    std::vector<EcgTrialRef> refs;
    ecg.GetSessionECGs(client, protocol, next, refs);
    EXPECT_TRUE(refs.empty()) << "the next session meets no raw record";

    // A backup without such raw records is restored as it is, with nothing said besides.
    std::remove(aside.c_str());
    WriteBackup("whole");
    EXPECT_TRUE(RestoreFrom(dir.File("Archive/whole.zel"), kRestoreDone));
    EXPECT_EQ(told, kRestoreDone);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(prompt.Done());
}

TEST_F(BackupTest, ABackupThatCannotBeWholeLeavesTheOlderPair)
{
    WriteBackup("monday");
    const Bytes oldMain = FileOf(dir.File("Archive/monday.zel"));
    const Bytes oldEcg = FileOf(dir.File("Archive/monday.eeg"));
    // The ECG database cannot be read: no new pair.
    const Bytes ecgFile = FileOf(dir.File("zelecg.mdb"));
    WriteText(dir.File("zelecg.mdb"), "not a database");
    EXPECT_EQ(BackUpTo("monday", kBackupError), Outcome::Failed);
    EXPECT_EQ(FileOf(dir.File("Archive/monday.zel")), oldMain);
    EXPECT_EQ(FileOf(dir.File("Archive/monday.eeg")), oldEcg);
    WriteBytes(dir.File("zelecg.mdb"), ecgFile);

    // Cancelled in any phase: nothing new, no copy left, no message.
    for (int after : { 1, 3, 4 }) {
        RecordingProgress cancelling(after);
        CDbBackup backup(*db, ecg);
        EXPECT_EQ(backup.Backup(BackingUp(*db), dir.File("Archive/monday"), cancelling), Outcome::Cancelled) << after;
        EXPECT_EQ(backup.Message(), "") << after;
        EXPECT_EQ(FileOf(dir.File("Archive/monday.zel")), oldMain) << after;
        EXPECT_EQ(FileOf(dir.File("Archive/monday.eeg")), oldEcg) << after;
        EXPECT_EQ(Entries(dir.File("Archive")), (std::set<std::string> { "monday.zel", "monday.eeg" })) << after;
    }
}

// A database larger than a backup file can hold is said before anything is written, naming
// the user's file, its size and the limit, and what can be done; the older pair stays.
// (The file is made that large sparsely: nothing reads it.)
TEST_F(BackupTest, ADatabaseTooLargeForTheBackupFormatIsSaidBeforeAnythingIsWritten)
{
    WriteBackup("monday");
    const Bytes oldMain = FileOf(dir.File("Archive/monday.zel"));
    const Bytes oldEcg = FileOf(dir.File("Archive/monday.eeg"));
    constexpr off_t kLarge = 4464742400;
    for (const char* file : { "zelecg.mdb", "zel.mdb" }) {
        SCOPED_TRACE(file);
        const int64_t size = Files::Size(dir.File(file));
        ASSERT_EQ(truncate(dir.File(file).c_str(), kLarge), 0);
        RecordingProgress steps;
        CDbBackup backup(*db, ecg);
        EXPECT_EQ(backup.Backup(BackingUp(*db), dir.File("Archive/monday"), steps), Outcome::Failed);
        const std::string told = backup.Message();
        const std::string parts[] = { "Database backup error!", dir.File(file) + " is too large to be backed up",
            "4464742400 bytes (4.2 GiB)", "at most 4294967295 bytes", "Compact Database" };
        for (const std::string& part : parts)
            EXPECT_NE(told.find(part), std::string::npos) << part << " in " << told;
        EXPECT_TRUE(steps.texts.empty()) << "nothing copied or packed";
        EXPECT_EQ(Entries(dir.File("Archive")), (std::set<std::string> { "monday.zel", "monday.eeg" }));
        EXPECT_EQ(FileOf(dir.File("Archive/monday.zel")), oldMain);
        EXPECT_EQ(FileOf(dir.File("Archive/monday.eeg")), oldEcg);
        ASSERT_EQ(truncate(dir.File(file).c_str(), size), 0);
    }
    EXPECT_TRUE(prompt.Done());
}

// Cancelled at any point where it asks, a backup leaves no new file and no copy anywhere,
// and the older pair of its name as it was; a restore leaves both databases as they were.
TEST_F(BackupTest, ACancelAnywhereLeavesNothingBehind)
{
    // An ECG database that takes the copy more than one step.
    NewTrialRow(client, protocol, sessions[0], 5, -60.0f);
    ASSERT_GT(ecg.SaveECG(client, sessions[0], protocol, 5, Samples(750000, 2.0f)), 0);
    WriteBackup("monday");
    const int backupAsks = progress.asked;
    RecordingProgress counting;
    ASSERT_EQ(CDbBackup(*db, ecg).Restore(Restoring(*db), dir.File("Archive/monday.zel"), counting), Outcome::Done);
    const int restoreAsks = counting.asked;
    ASSERT_GT(backupAsks, 4) << "the copies and the packing each ask";
    ASSERT_GT(restoreAsks, 2);

    const Bytes oldMain = FileOf(dir.File("Archive/monday.zel"));
    const Bytes oldEcg = FileOf(dir.File("Archive/monday.eeg"));
    const std::set<std::string> archive = Entries(dir.File("Archive"));
    const Bytes main = FileOf(dir.File("zel.mdb"));
    const Bytes ecgFile = FileOf(dir.File("zelecg.mdb"));
    struct Job {
        const char* what;
        int asks;
        std::function<Outcome(CDbBackup&, IProgress&)> run;
    };
    const Job jobs[] = {
        { "a backup over the older pair", backupAsks,
            [this](CDbBackup& job, IProgress& p) { return job.Backup(BackingUp(*db), dir.File("Archive/monday"), p); } },
        { "a backup of a new name", backupAsks,
            [this](CDbBackup& job, IProgress& p) { return job.Backup(BackingUp(*db), dir.File("Archive/tuesday"), p); } },
        { "a restore", restoreAsks,
            [this](CDbBackup& job, IProgress& p) { return job.Restore(Restoring(*db), dir.File("Archive/monday.zel"), p); } },
    };
    for (const Job& j : jobs) {
        for (int at = 0; at < j.asks; ++at) {
            const std::string what = j.what + std::string(", cancelled at ask ") + std::to_string(at);
            CancelAtAsk cancelling(at);
            CDbBackup job(*db, ecg);
            EXPECT_EQ(j.run(job, cancelling), Outcome::Cancelled) << what;
            EXPECT_EQ(job.Message(), "") << what;
            EXPECT_EQ(job.Error(), "") << what;
            EXPECT_EQ(Entries(dir.File("Archive")), archive) << what;
            EXPECT_EQ(FileOf(dir.File("Archive/monday.zel")), oldMain) << what;
            EXPECT_EQ(FileOf(dir.File("Archive/monday.eeg")), oldEcg) << what;
            EXPECT_TRUE(Leftovers().empty()) << what;
            EXPECT_EQ(FileOf(dir.File("zel.mdb")), main) << what;
            EXPECT_EQ(FileOf(dir.File("zelecg.mdb")), ecgFile) << what;
            EXPECT_TRUE(db->IsOpen()) << what;
        }
    }
    EXPECT_TRUE(prompt.Done());
}

// A disk that is full half-way through a copy or an unpacked file, or a packing that
// fails in the second file: the backup fails and leaves the older pair, the restore fails
// and leaves both databases, and neither leaves a temporary.
TEST_F(BackupTest, AWriteFailingHalfWayLeavesTheOlderPairAndBothDatabases)
{
    EcgSampleArray big(250000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i].value = static_cast<float>((i * 7919) % 10007);
    ASSERT_GT(ecg.SaveECG(client, sessions[0], protocol, 5, big), 0);
    WriteBackup("monday");
    const Bytes oldMain = FileOf(dir.File("Archive/monday.zel"));
    const Bytes oldEcg = FileOf(dir.File("Archive/monday.eeg"));
    const Bytes main = FileOf(dir.File("zel.mdb"));
    const Bytes ecgFile = FileOf(dir.File("zelecg.mdb"));
    const std::set<std::string> archive = Entries(dir.File("Archive"));
    const uint64_t mainSize = main.size(), ecgSize = ecgFile.size();
    ASSERT_GT(ecgSize, 4 * mainSize);

    enum : int { kFailedAndSaid = 1, kOther = 2 };
    struct Case {
        const char* what;
        uint64_t limit; // the largest file a write may make
        bool restore;
        const char* told;
        const char* reason;
    };
    const Case cases[] = {
        { "the copy of the database", mainSize / 2, false, kBackupError, "Cannot copy" },
        { "the copy of the ECG database", ecgSize / 2, false, kBackupError, "Cannot copy" },
        { "the unpacked database", mainSize / 2, true, kRestoreError, "File too large" },
        { "the unpacked ECG database", ecgSize / 2, true, kRestoreError, "File too large" },
    };
    const std::string folder = dir.Path();
    // The child is the one instance that has the pair open.
    db->Close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int result = WithFileSizeLimit(c.limit, [&] {
            CFFDbase own;
            own.SetPath(folder + "/zel.mdb");
            CECGDatabase ownEcg;
            ownEcg.SetPath(folder + "/zelecg.mdb");
            if (!own.Open())
                return static_cast<int>(kOther);
            CNoProgress none;
            CDbBackup job(own, ownEcg);
            const Outcome outcome = c.restore ? job.Restore(Restoring(own), folder + "/Archive/monday.zel", none)
                                              : job.Backup(BackingUp(own), folder + "/Archive/monday", none);
            const bool said = job.Message().find(c.told) == 0 && job.Message().find(c.reason) != std::string::npos;
            return static_cast<int>(outcome == Outcome::Failed && said ? kFailedAndSaid : kOther);
        });
        EXPECT_EQ(result, kFailedAndSaid);
        EXPECT_EQ(FileOf(dir.File("Archive/monday.zel")), oldMain);
        EXPECT_EQ(FileOf(dir.File("Archive/monday.eeg")), oldEcg);
        EXPECT_EQ(Entries(dir.File("Archive")), archive);
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_EQ(FileOf(dir.File("zel.mdb")), main);
        EXPECT_EQ(FileOf(dir.File("zelecg.mdb")), ecgFile);
    }
    ASSERT_TRUE(db->Open());

    // The packing of the ECG database fails at its third block, once the database's file
    // has been packed whole: neither goes in place.
    {
        FailingBlock fault(2, Z_MEM_ERROR);
        EXPECT_EQ(BackUpTo("monday", kBackupError), Outcome::Failed);
        EXPECT_NE(told.find("Cannot pack"), std::string::npos) << told;
        EXPECT_NE(told.find("zelecgarc"), std::string::npos) << "the copy of the ECG database: " << told;
    }
    EXPECT_EQ(FileOf(dir.File("Archive/monday.zel")), oldMain);
    EXPECT_EQ(FileOf(dir.File("Archive/monday.eeg")), oldEcg);
    EXPECT_EQ(Entries(dir.File("Archive")), archive);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(db->IsOpen());
    EXPECT_EQ(Sessions(), 2);
}

TEST_F(BackupTest, ARestoreTakesOnlyACheckedPairAndOtherwiseLeavesBothDatabasesAsTheyWereAndOpen)
{
    WriteBackup("good");
    CZelZip zip;
    ASSERT_EQ(zip.Unpack(dir.File("Archive/good.zel"), dir.File("plain.mdb")), 0);
    ASSERT_EQ(zip.Unpack(dir.File("Archive/good.eeg"), dir.File("plainecg.mdb")), 0);
    const Bytes good = FileOf(dir.File("Archive/good.zel"));
    Bytes damaged = good;
    damaged[damaged.size() / 2] ^= 0xFF;
    std::string jet(8192, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    // A database that opens but fails the engine's check: a table page overwritten.
    const std::string broken = dir.File("broken.mdb");
    {
        Bytes b = FileOf(dir.File("plainecg.mdb"));
        for (size_t i = b.size() / 2; i < b.size() / 2 + 3000 && i < b.size(); ++i)
            b[i] = static_cast<uint8_t>(i * 31);
        WriteBytes(broken, b);
    }
    CheckFixtures::MakeCurrent(dir.File("noecg.mdb"));
    auto pack = [&zip, this](const std::string& plain, const std::string& packed) {
        ASSERT_EQ(zip.Pack(plain, dir.File("Archive/" + packed)), 0) << zip.Error();
    };
    WriteBytes(dir.File("Archive/damaged.zel"), damaged);
    WriteText(dir.File("jet.mdb"), jet);
    pack(dir.File("jet.mdb"), "jet.zel");
    WriteText(dir.File("text.mdb"), std::string(5000, 't'));
    pack(dir.File("text.mdb"), "text.zel");
    pack(broken, "broken.zel");
    pack(dir.File("plainecg.mdb"), "ecgasmain.zel");
    WriteText(dir.File("Archive/notpacked.zel"), "plain text");
    // Good main files with a bad ECG file.
    for (const char* name : { "badecg", "textecg", "tablelessecg", "jetecg" })
        WriteBytes(dir.File("Archive/" + std::string(name) + ".zel"), good);
    WriteBytes(dir.File("Archive/badecg.eeg"), damaged);
    pack(dir.File("text.mdb"), "textecg.eeg");
    pack(dir.File("noecg.mdb"), "tablelessecg.eeg");
    pack(dir.File("jet.mdb"), "jetecg.eeg");
    for (const char* f : { "plain.mdb", "plainecg.mdb", "broken.mdb", "noecg.mdb", "jet.mdb", "text.mdb" })
        std::remove(dir.File(f).c_str());

    const Bytes main = FileOf(dir.File("zel.mdb"));
    const Bytes ecgFile = FileOf(dir.File("zelecg.mdb"));
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        { "missing.zel", "Cannot open" },
        { "notpacked.zel", "not a packed file" },
        { "damaged.zel", "" },
        { "jet.zel", "Jet database" },
        { "text.zel", "no database this program can read" },
        { "broken.zel", "damaged" },
        { "ecgasmain.zel", "no table Client" },
        { "badecg.zel", "" },
        { "textecg.zel", "ECG database cannot be read" },
        { "tablelessecg.zel", "no table ECG" },
        { "jetecg.zel", "Jet database" },
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(RestoreFrom(dir.File("Archive/") + c.file, kRestoreError)) << c.file;
        EXPECT_NE(told.find(c.reason), std::string::npos) << c.file << ": " << told;
        ExpectUnchanged(main, ecgFile, c.file);
        EXPECT_TRUE(Leftovers().empty()) << c.file;
    }

    // Reopening fails after the current file was linked aside: the old file comes back.
    {
        SqlFaults faults;
        faults.FailOpen("/zel.mdb", SQLITE_CANTOPEN, 1);
        prompt.Expect("unable to open database file");
        EXPECT_FALSE(RestoreFrom(dir.File("Archive/good.zel"), kRestoreError));
    }
    ExpectUnchanged(main, ecgFile, "a failed reopening");
    EXPECT_TRUE(Leftovers().empty());

    // Cancelled: as before.
    RecordingProgress cancelling(2);
    CDbBackup restore(*db, ecg);
    EXPECT_EQ(restore.Restore(Restoring(*db), dir.File("Archive/good.zel"), cancelling), Outcome::Cancelled);
    EXPECT_EQ(restore.Message(), "");
    ExpectUnchanged(main, ecgFile, "cancelled");
}

// The two files of one backup carry one mark: a pair whose files come from two backups
// (one written over the other and cut off between its files) is refused as a whole;
// files of an older backup without the mark still restore, and the restored databases
// carry one mark of their own.
TEST_F(BackupTest, ARestoreTakesTwoFilesOnlyWhenOneBackupWroteBoth)
{
    WriteBackup("first");
    ASSERT_TRUE(db->DeleteSession(client, protocol, sessions[1], FALSE));
    ecg.DeleteSessionECG(sessions[1]);
    WriteBackup("second");
    CZelZip zip;
    auto markOf = [&](const std::string& packed) {
        EXPECT_EQ(zip.Unpack(dir.File("Archive/" + packed), dir.File("plain.mdb")), 0);
        const std::string mark = CheckFixtures::Query(dir.File("plain.mdb"), "PRAGMA user_version");
        std::remove(dir.File("plain.mdb").c_str());
        return mark;
    };
    EXPECT_NE(markOf("first.zel"), "0");
    EXPECT_EQ(markOf("first.zel"), markOf("first.eeg"));
    EXPECT_EQ(markOf("second.zel"), markOf("second.eeg"));
    EXPECT_NE(markOf("first.zel"), markOf("second.zel"));

    const Bytes main = FileOf(dir.File("zel.mdb"));
    const Bytes ecgFile = FileOf(dir.File("zelecg.mdb"));
    ASSERT_EQ(Sessions(), 1);
    ASSERT_EQ(EcgRows(), 2);
    struct Mix {
        const char* what;
        const char* zel;
        const char* eeg;
    };
    const Mix mixes[] = {
        { "two backups", "first.zel", "second.eeg" },
        { "a marked main file with an older unmarked ECG file", "first.zel", "unmarked.eeg" },
        { "an older unmarked main file with a marked ECG file", "unmarked.zel", "second.eeg" },
    };
    // The older backup: the same files without a mark.
    for (const char* name : { "first.zel", "first.eeg" }) {
        ASSERT_EQ(zip.Unpack(dir.File("Archive/") + name, dir.File("plain.mdb")), 0);
        CheckFixtures::Exec(dir.File("plain.mdb"), "PRAGMA user_version = 0");
        const std::string ending = std::string(name).substr(5);
        ASSERT_EQ(zip.Pack(dir.File("plain.mdb"), dir.File("Archive/unmarked" + ending)), 0);
        std::remove(dir.File("plain.mdb").c_str());
    }
    for (const Mix& m : mixes) {
        WriteBytes(dir.File("Archive/mixed.zel"), FileOf(dir.File("Archive/") + m.zel));
        WriteBytes(dir.File("Archive/mixed.eeg"), FileOf(dir.File("Archive/") + m.eeg));
        EXPECT_FALSE(RestoreFrom(dir.File("Archive/mixed.zel"), kRestoreError)) << m.what;
        EXPECT_NE(told.find("were not written by the same backup"), std::string::npos) << m.what << ": " << told;
        EXPECT_EQ(FileOf(dir.File("zel.mdb")), main) << m.what;
        EXPECT_EQ(FileOf(dir.File("zelecg.mdb")), ecgFile) << m.what;
        EXPECT_TRUE(db->IsOpen()) << m.what;
        EXPECT_TRUE(Leftovers().empty()) << m.what;
    }

    EXPECT_TRUE(RestoreFrom(dir.File("Archive/unmarked.zel"), kRestoreDone));
    EXPECT_EQ(Sessions(), 2);
    EXPECT_EQ(EcgRows(), 4);
    EXPECT_TRUE(RestoreFrom(dir.File("Archive/second.zel"), kRestoreDone));
    EXPECT_EQ(Sessions(), 1);
    EXPECT_EQ(EcgRows(), 2);
    // The restored pair carries a mark of its own, the same in both files, none of a
    // backup's: a start then never takes one of them with a file of another pair.
    const std::string restored = CheckFixtures::Query(dir.File("zel.mdb"), "PRAGMA user_version");
    EXPECT_EQ(CheckFixtures::Query(dir.File("zelecg.mdb"), "PRAGMA user_version"), restored);
    EXPECT_NE(restored, "0");
    EXPECT_NE(restored, markOf("second.zel"));
}

// A backup whose databases hold triggers (one that deletes every older session at the
// next New Session, one that wipes every raw record at the next write) is restored as any
// other, and the triggers never run on the program's writes; they stay in the files, and so
// do the tables, views and indexes of the user's own.
TEST_F(BackupTest, ARestoreTakesDatabasesHoldingTriggersWithoutThemAndTheUsersOwnTables)
{
    WriteBackup("good");
    CZelZip zip;
    ASSERT_EQ(zip.Unpack(dir.File("Archive/good.zel"), dir.File("plain.mdb")), 0);
    ASSERT_EQ(zip.Unpack(dir.File("Archive/good.eeg"), dir.File("plainecg.mdb")), 0);
    CheckFixtures::Exec(dir.File("plain.mdb"),
        "CREATE TRIGGER wipe AFTER INSERT ON \"Session\" BEGIN DELETE FROM \"Session\" WHERE "
        "SessionRecID<>NEW.SessionRecID; END; "
        "CREATE VIEW \"v\" AS SELECT 1; CREATE TABLE \"Extra\" (\"x\"); INSERT INTO \"Extra\" VALUES (5)");
    CheckFixtures::Exec(dir.File("plainecg.mdb"),
        "CREATE TRIGGER t AFTER INSERT ON \"ECG\" BEGIN DELETE FROM \"ECG\" WHERE ECGID<>NEW.ECGID; END; "
        "CREATE INDEX \"mine\" ON \"ECG\" (\"TrialNmb\")");
    ASSERT_EQ(zip.Pack(dir.File("plain.mdb"), dir.File("Archive/own.zel")), 0);
    ASSERT_EQ(zip.Pack(dir.File("plainecg.mdb"), dir.File("Archive/own.eeg")), 0);
    EXPECT_TRUE(RestoreFrom(dir.File("Archive/own.zel"), kRestoreDone)) << told;
    EXPECT_EQ(CheckFixtures::Query(dir.File("zel.mdb"), "SELECT \"x\" FROM \"Extra\""), "5");
    EXPECT_EQ(CheckFixtures::Query(dir.File("zelecg.mdb"), "SELECT count(*) FROM sqlite_master WHERE \"name\" = 'mine'"),
        "1");

    const int64_t sessions = Count("Session");
    ASSERT_GT(sessions, 0);
    std::vector<CSessionRecord> list;
    db->GetSessionList(0, 0, list);
    ASSERT_FALSE(list.empty());
    CSessionRecord added;
    ASSERT_TRUE(db->AddSession(list[0].ClientRecID, list[0].ProtocolRecID, &added, COleDateTime(2025, 1, 2, 3, 4, 5),
        FALSE, nullptr));
    EXPECT_GT(ecg.SaveECG(added.ClientRecID, added.SessionRecID, added.ProtocolRecID, 0, Samples(10, 1.0f)), 0);
    EXPECT_EQ(Count("Session"), sessions + 1);
    EXPECT_EQ(EcgRows(), 5);
    ecg.CloseDb();
    for (const char* file : { "zel.mdb", "zelecg.mdb" })
        EXPECT_EQ(CheckFixtures::Query(dir.File(file), "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), "1")
            << file;
    for (const char* f : { "plain.mdb", "plainecg.mdb" })
        std::remove(dir.File(f).c_str());
    EXPECT_TRUE(Leftovers().empty());
}

// The restore asks nothing itself: a backup of an older layout is told as needing an
// upgrade, with nothing changed, and is upgraded when restored again with the user's leave.
TEST_F(BackupTest, ABackupOfAnOlderLayoutIsUpgradedWhenTheUserAgrees)
{
    CheckFixtures::MakeOld(dir.File("old.mdb"), 3);
    CZelZip zip;
    ASSERT_EQ(zip.Pack(dir.File("old.mdb"), dir.File("Archive/old.zel")), 0);
    std::remove(dir.File("old.mdb").c_str());
    const Bytes main = FileOf(dir.File("zel.mdb"));
    const Bytes ecgFile = FileOf(dir.File("zelecg.mdb"));
    Outcome outcome = Outcome::Done;
    EXPECT_FALSE(RestoreFrom(dir.File("Archive/old.zel"), "", CCheckMDB::Older::Leave, &outcome));
    EXPECT_EQ(outcome, Outcome::NeedsUpgrade);
    EXPECT_EQ(told, "") << "nothing to tell yet";
    ExpectUnchanged(main, ecgFile, "upgrade not yet agreed");
    EXPECT_TRUE(Leftovers().empty());

    // From another folder: the unpacked file is made beside the databases.
    ASSERT_EQ(mkdir(dir.File("other").c_str(), 0700), 0);
    ASSERT_EQ(std::rename(dir.File("Archive/old.zel").c_str(), dir.File("other/old.zel").c_str()), 0);
    EXPECT_TRUE(RestoreFrom(dir.File("other/old.zel"), kRestoreDone, CCheckMDB::Older::Upgrade));
    EXPECT_EQ(Entries(dir.File("other")), std::set<std::string> { "old.zel" });
    std::vector<IdTextItem> clients;
    db->GetClientList(clients, theApp.nListClientsBy == 1);
    EXPECT_EQ(clients.size(), 3u);
    std::set<std::string> left = Leftovers();
    EXPECT_EQ(left.erase("zelold.mdb"), 1u) << "the upgrade keeps the older file";
    // The backup holds no ECG database: the raw records beside the databases are kept aside.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(FileOf(dir.File(*left.begin())), ecgFile);
    EXPECT_EQ(EcgRows(), 0);
}

// Databases reached through links (kept on another disk, say) are restored and compacted
// in their own files: the links stay links, and lead to the new files.
TEST_F(BackupTest, DatabasesReachedThroughLinksAreReplacedInTheirOwnFilesAndTheLinksStay)
{
    WriteBackup("monday");
    db->Close();
    ecg.CloseDb();
    ASSERT_EQ(mkdir(dir.File("data").c_str(), 0700), 0);
    ASSERT_EQ(std::rename(dir.File("zel.mdb").c_str(), dir.File("data/zel.mdb").c_str()), 0);
    ASSERT_EQ(std::rename(dir.File("zelecg.mdb").c_str(), dir.File("data/raw.mdb").c_str()), 0);
    ASSERT_EQ(symlink("data/zel.mdb", dir.File("zel.mdb").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("data/raw.mdb").c_str(), dir.File("zelecg.mdb").c_str()), 0);
    ASSERT_TRUE(db->Open());
    ASSERT_TRUE(db->DeleteSession(client, protocol, sessions[1], FALSE));
    ecg.DeleteSessionECG(sessions[1]);
    auto linksStay = [this](const std::string& what) {
        EXPECT_EQ(Files::KindOf(dir.File("zel.mdb")), Files::Kind::Link) << what;
        EXPECT_EQ(Files::KindOf(dir.File("zelecg.mdb")), Files::Kind::Link) << what;
        EXPECT_EQ(Entries(dir.File("data")), (std::set<std::string> { "zel.mdb", "raw.mdb" })) << what;
        std::set<std::string> left = Leftovers();
        left.erase("data");
        EXPECT_TRUE(left.empty()) << what;
    };

    EXPECT_TRUE(RestoreFrom(dir.File("Archive/monday.zel"), kRestoreDone));
    linksStay("restored");
    EXPECT_EQ(Sessions(), 2);
    EXPECT_EQ(EcgRows(), 4);
    EXPECT_EQ(CheckFixtures::Query(dir.File("data/zel.mdb"), "SELECT count(*) FROM \"Session\""), "2");
    EXPECT_EQ(CheckFixtures::Query(dir.File("data/raw.mdb"), "SELECT count(*) FROM \"ECG\""), "4");

    ASSERT_TRUE(db->DeleteSession(client, protocol, sessions[1], FALSE));
    EXPECT_EQ(db->Compact(Compaction(*db)), CFFDbase::Compacted);
    RecordingProgress steps;
    EXPECT_TRUE(ecg.Compact(Compaction(*db), steps));
    linksStay("compacted");
    EXPECT_EQ(CheckFixtures::Query(dir.File("data/zel.mdb"), "SELECT count(*) FROM \"Session\""), "1");
    EXPECT_EQ(CheckFixtures::Query(dir.File("data/raw.mdb"), "SELECT count(*) FROM \"ECG\""), "2");
    EXPECT_TRUE(prompt.Done());
}

TEST_F(BackupTest, CompactionRemovesOnlyRowsWithoutOwnerAndShrinksBothFiles)
{
    // Rows of a deleted session, of a client and of a protocol that are gone; rows of
    // another client's and protocol's sessions stay.
    const int other = NewClient("Other");
    const int otherProtocol = NewProtocol("Other protocol");
    const int kept = NewSession(other, otherProtocol, COleDateTime(2024, 4, 1, 9, 0, 0));
    ASSERT_GT(ecg.SaveECG(other, kept, otherProtocol, 0, Samples(20000, 3.0f)), 0);
    ASSERT_GT(ecg.SaveECG(client, 999, protocol, 0, Samples(20000, 1.0f)), 0);
    ASSERT_GT(ecg.SaveECG(777, sessions[0], protocol, 5, Samples(20000, 1.0f)), 0);
    ASSERT_GT(ecg.SaveECG(client, sessions[0], 555, 6, Samples(20000, 1.0f)), 0);
    ASSERT_TRUE(db->DeleteSession(client, protocol, sessions[1], FALSE));
    ASSERT_TRUE(db->dbDVX->Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                "INSERT INTO \"Client\" (\"LastName\", \"ParentsName\") SELECT 'Filler', "
                                "printf('%0200d', i) FROM n"));
    ASSERT_TRUE(db->dbDVX->Exec("DELETE FROM \"Client\" WHERE \"LastName\" = 'Filler'"));
    const int64_t mainBefore = Files::Size(dir.File("zel.mdb"));
    const int64_t ecgBefore = Files::Size(dir.File("zelecg.mdb"));

    // A file left by an earlier compaction does not stand in the way.
    WriteText(dir.File("cmpct.mdb"), "left over");
    WriteText(dir.File("cmpctecg.mdb"), "left over");
    EXPECT_EQ(db->Compact(Compaction(*db)), CFFDbase::Compacted);
    EXPECT_TRUE(db->IsOpen());
    EXPECT_LT(Files::Size(dir.File("zel.mdb")), mainBefore);
    RecordingProgress steps;
    EXPECT_TRUE(ecg.Compact(Compaction(*db), steps));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(steps.texts, std::vector<std::string> { "Compact...." });
    EXPECT_EQ(steps.ranges, std::vector<int> { 11 });
    EXPECT_LE(steps.GetPos(), 11);
    EXPECT_LT(Files::Size(dir.File("zelecg.mdb")), ecgBefore);
    std::vector<EcgTrialRef> refs;
    ecg.GetECGIds(client, protocol, refs);
    ASSERT_EQ(refs.size(), 2u) << "the first session's two records";
    EXPECT_EQ(refs[0].SessionRecID, sessions[0]);
    ecg.GetECGIds(other, otherProtocol, refs);
    EXPECT_EQ(refs.size(), 1u);
    EXPECT_EQ(EcgRows(), 3);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(Sessions(), 2);
}

TEST_F(BackupTest, NothingIsDeletedWhenTheOwnersCannotBeListedOrADeletionFails)
{
    ASSERT_GT(ecg.SaveECG(client, 999, protocol, 0, Samples(100, 1.0f)), 0);
    ASSERT_GT(ecg.SaveECG(client, 998, protocol, 0, Samples(100, 1.0f)), 0);
    struct Case {
        const char* what;
        std::function<void(SqlFaults&)> fault;
    };
    const Case cases[] = {
        { "the main database closed", [this](SqlFaults&) { db->Close(); } },
        { "the session keys unreadable", [](SqlFaults& f) { f.FailStep("FROM \"Session\"", SQLITE_IOERR); } },
        { "the second deletion refused", [](SqlFaults& f) { f.FailStep("DELETE FROM", SQLITE_IOERR, 2); } },
    };
    for (const Case& c : cases) {
        {
            SqlFaults faults;
            c.fault(faults);
            RecordingProgress steps;
            EXPECT_FALSE(ecg.Compact(Compaction(*db), steps)) << c.what;
        }
        if (!db->IsOpen())
            db->Open();
        EXPECT_EQ(EcgRows(), 6) << c.what << ": every row is still there";
    }
    // The engine refuses the compaction of the main database: the reason handed back and
    // nothing shown, the file as it was.
    const Bytes main = FileOf(dir.File("zel.mdb"));
    {
        SqlFaults faults;
        faults.FailStep("VACUUM INTO", SQLITE_FULL);
        std::string why;
        EXPECT_EQ(db->Compact(Compaction(*db), &why), CFFDbase::CompactFailed);
        EXPECT_NE(why.find("database or disk is full"), std::string::npos) << why;
        EXPECT_TRUE(prompt.Done());
    }
    EXPECT_TRUE(db->IsOpen());
    EXPECT_EQ(FileOf(dir.File("zel.mdb")), main);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BackupTest, TheDatabasesTheirBackupsAndCompactedCopiesAreTheOwnersAlone)
{
    auto modeOf = [this](const std::string& name) {
        struct stat st { };
        return stat(dir.File(name).c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    // Made by the program, whatever the umask: the fixture made both.
    EXPECT_EQ(modeOf("zel.mdb"), 0600u);
    EXPECT_EQ(modeOf("zelecg.mdb"), 0600u);
    const mode_t mask = umask(0);
    WriteBackup("tuesday");
    umask(mask);
    EXPECT_EQ(modeOf("Archive/tuesday.zel"), 0600u);
    EXPECT_EQ(modeOf("Archive/tuesday.eeg"), 0600u);
    // A compacted file takes the place of the old one with its mode, the user's own too.
    ASSERT_EQ(chmod(dir.File("zelecg.mdb").c_str(), 0640), 0);
    EXPECT_EQ(db->Compact(Compaction(*db)), CFFDbase::Compacted);
    RecordingProgress steps;
    EXPECT_TRUE(ecg.Compact(Compaction(*db), steps));
    EXPECT_EQ(modeOf("zel.mdb"), 0600u);
    EXPECT_EQ(modeOf("zelecg.mdb"), 0640u);
}
