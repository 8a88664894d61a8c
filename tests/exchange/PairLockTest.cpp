// Two instances of the program on one pair of databases: while one has the pair open, the
// other's compaction, ECG compaction and restore are refused, saying why, and touch
// nothing; while one of those jobs runs, the other does not open the pair. Played by two
// facades in one process, and by a second process that writes one transaction after
// another.
#include "database/PairLock.h"

#include "../database/CheckFixtures.h"
#include "../database/DbFixture.h"
#include "ExchangeSupport.h"
#include "database/ECGDatabase.h"
#include "database/MessageSink.h"
#include "database/SessionSave.h"
#include "exchange/DbBackup.h"
#include "platform/Files.h"
#include "platform/JobInHand.h"
#include "platform/Progress.h"

#include "support/DatabaseJobs.h"
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ExchangeTest;

namespace {

constexpr const char* kOpenElsewhere = "is open in another instance of the program; close it first.";
constexpr const char* kBusyElsewhere = "is being compacted or restored by another instance of the program";

// A job's progress that runs `step` at each report the job makes (a range, a position, a
// text) and at the first question whether to stop, and the first after each report.
class SteppingProgress final : public IProgress {
public:
    explicit SteppingProgress(std::function<void()> step)
        : onStep(std::move(step))
    {
    }
    void SetRange(int) override { Stepped(); }
    void SetPos(int pos) override
    {
        nPos = pos;
        Stepped();
    }
    int GetPos() const override { return nPos; }
    void SetText(const std::string&) override { Stepped(); }
    bool Cancelled() const override
    {
        if (bAsk) {
            bAsk = false;
            onStep();
        }
        return false;
    }
    int steps = 0;

private:
    void Stepped()
    {
        ++steps;
        bAsk = true;
        onStep();
    }
    std::function<void()> onStep;
    int nPos = 0;
    mutable bool bAsk = true;
};

// The inode of a file: the same file, not one renamed over it.
ino_t InodeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class PairLockTest : public DbTest {
protected:
    PairLockTest()
    {
        ecg.SetPath(dir.File("zelecg.mdb"));
        ecg.MatchMain(*db, TRUE, COleDateTime::GetCurrentTime());
        client = NewClient("Adams", "Ann");
        protocol = NewProtocol("Rest", 1);
        const int session = NewSession(client, protocol, COleDateTime(2024, 5, 1, 9, 0, 0));
        EXPECT_GT(ecg.SaveECG(client, session, protocol, 0, EcgSampleArray(500)), 0);
        // The raw record of a session that is gone: the ECG compaction's to remove.
        EXPECT_GT(ecg.SaveECG(client, session + 40, protocol, 0, EcgSampleArray(500)), 0);
        EXPECT_EQ(mkdir(dir.File("Archive").c_str(), 0700), 0);
        CNoProgress quiet;
        CDbBackup backup(*db, ecg);
        EXPECT_EQ(backup.Backup(BackingUp(*db), dir.File("Archive/pair"), quiet), CDbBackup::Outcome::Done) << backup.Message();
    }
    ~PairLockTest() override { CPairLock::SetShareWait(std::chrono::milliseconds(5000)); }

    // Compaction, ECG compaction and restore by this instance, each refused, saying why
    // (the database ... `refusal`), with both files as they were.
    void ExpectEveryJobRefused(const std::string& what, const std::string& refusal = kOpenElsewhere)
    {
        SCOPED_TRACE(what);
        const ino_t main = InodeOf(dir.File("zel.mdb")), raw = InodeOf(dir.File("zelecg.mdb"));
        const Bytes ecgBytes = FileOf(dir.File("zelecg.mdb"));
        const std::string refused = "The database " + dir.File("zel.mdb") + " " + refusal;
        std::string why;
        EXPECT_EQ(db->Compact(Compaction(*db), &why), CFFDbase::CompactFailed);
        EXPECT_EQ(why, refused);
        EXPECT_TRUE(db->IsOpen());
        {
            CMessageSink<CECGDatabase> held(&ecg);
            CNoProgress quiet;
            EXPECT_FALSE(ecg.Compact(Compaction(*db), quiet));
            EXPECT_EQ(held.Text(), refused);
        }
        CNoProgress quiet;
        CDbBackup restore(*db, ecg);
        EXPECT_EQ(restore.Restore(Restoring(*db), dir.File("Archive/pair.zel"), quiet), CDbBackup::Outcome::Failed);
        EXPECT_EQ(restore.Message(), refused + "\n\nDatabase restore error!");
        EXPECT_TRUE(db->IsOpen());
        EXPECT_EQ(InodeOf(dir.File("zel.mdb")), main);
        EXPECT_EQ(InodeOf(dir.File("zelecg.mdb")), raw);
        EXPECT_EQ(FileOf(dir.File("zelecg.mdb")), ecgBytes) << "no raw record deleted";
        EXPECT_TRUE(prompt.Done());
    }

    CECGDatabase ecg;
    int client = 0, protocol = 0;
};

// ---- Another instance as a process of its own, driven through two pipes: one command a
// line, one answer a line.

class WriterProcess {
public:
    // Forks the writer on the pair of `folder`; it opens nothing until told.
    explicit WriterProcess(const std::string& folder)
    {
        int commands[2], answers[2];
        if (pipe(commands) != 0 || pipe(answers) != 0)
            return;
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            close(commands[1]);
            close(answers[0]);
            Serve(folder, commands[0], answers[1]);
            _exit(0);
        }
        close(commands[0]);
        close(answers[1]);
        toChild = commands[1];
        fromChild = answers[0];
    }
    ~WriterProcess()
    {
        if (pid > 0) {
            Ask("q");
            int status = 0;
            if (waitpid(pid, &status, 0) != pid)
                kill(pid, SIGKILL);
        }
        close(toChild);
        close(fromChild);
    }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    // Sends a command and answers the writer's reply ("" when it gave none in 20 s).
    std::string Ask(const std::string& command)
    {
        const std::string line = command + "\n";
        if (write(toChild, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return {};
        std::string reply;
        pollfd p { fromChild, POLLIN, 0 };
        char c = 0;
        while (poll(&p, 1, 20000) == 1 && read(fromChild, &c, 1) == 1 && c != '\n')
            reply += c;
        return reply;
    }

private:
    // The writer: "o" opens the pair (waiting a tenth of a second for a job elsewhere),
    // "b" begins a save of a new session with a raw record, "c" commits it, "w" does both,
    // "x" closes the pair, "q" ends. Each is answered: "open", "in", "done <session>",
    // "closed", "ended", or "refused <why>" / "failed <why>".
    static void Serve(const std::string& folder, int in, int out)
    {
        CPairLock::SetShareWait(std::chrono::milliseconds(100));
        CFFDbase db;
        db.SetPath(folder + "/zel.mdb");
        CECGDatabase ecg;
        ecg.SetPath(folder + "/zelecg.mdb");
        std::unique_ptr<CSessionSaveTransaction> save;
        CSessionRecord session;
        int client = 0, protocol = 0;
        const auto answer = [out](const std::string& text) {
            const std::string line = text + "\n";
            return write(out, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        };
        const auto begin = [&]() -> std::string {
            save = std::make_unique<CSessionSaveTransaction>(db, &ecg);
            if (!save->CoversEcg())
                return "failed " + save->Error();
            if (client == 0) {
                CClientRecord c;
                c.LastName = "Writer";
                client = db.AddClient(0, &c);
                CProtocolRecord p;
                p.Name = "Written";
                p.Trials.resize(1);
                db.AddProtocol(&p);
                protocol = p.ProtocolRecID;
            }
            if (!db.AddSession(client, protocol, &session, COleDateTime::GetCurrentTime(), FALSE, nullptr)
                || ecg.SaveECG(client, session.SessionRecID, protocol, 0, EcgSampleArray(300)) == 0)
                return "failed " + save->Error();
            return "in";
        };
        const auto commit = [&]() -> std::string {
            const bool done = save && save->Commit();
            const std::string why = save ? save->Error() : std::string("no save");
            save.reset();
            return done ? "done " + std::to_string(session.SessionRecID) : "failed " + why;
        };
        std::string line;
        char c = 0;
        while (read(in, &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            std::string reply;
            if (line == "o") {
                std::string why;
                CMessageSink<CSqlDatabase> held(db.dbDVX.get());
                reply = db.Open() ? "open" : "refused " + held.Text();
                if (db.IsOpen())
                    ecg.MatchMain(db, FALSE, COleDateTime::GetCurrentTime());
            } else if (line == "b") {
                reply = begin();
            } else if (line == "c") {
                reply = commit();
            } else if (line == "w") {
                reply = begin();
                if (reply == "in")
                    reply = commit();
            } else if (line == "x") {
                save.reset();
                db.Close();
                reply = "closed";
            } else if (line == "q") {
                save.reset();
                db.Close();
                answer("ended");
                return;
            }
            line.clear();
            if (!answer(reply))
                return;
        }
    }

    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
};

// The session id of a writer's "done <session>".
int DoneSession(const std::string& reply)
{
    return reply.rfind("done ", 0) == 0 ? std::stoi(reply.substr(5)) : 0;
}

} // namespace

// Two facades on one pair in one process count as two instances: while the other has the
// pair open, each job that replaces its files or deletes rows is refused; once it has
// closed them, they run.
TEST_F(PairLockTest, AJobThatReplacesTheFilesWaitsUntilNoOtherInstanceHasThePairOpen)
{
    {
        CFFDbase other;
        other.SetPath(dir.File("zel.mdb"));
        ASSERT_TRUE(other.Open());
        ExpectEveryJobRefused("the other instance's pair open");
        // A refused attempt keeps this one's hold: the other's job is refused in turn.
        std::string why;
        EXPECT_EQ(other.Compact(Compaction(other), &why), CFFDbase::CompactFailed);
        EXPECT_EQ(why, "The database " + dir.File("zel.mdb") + " " + kOpenElsewhere);
        CClientRecord c;
        c.LastName = "Later";
        EXPECT_GT(other.AddClient(0, &c), 0) << "the other instance goes on writing";
    }
    EXPECT_EQ(db->Compact(Compaction(*db)), CFFDbase::Compacted);
    CNoProgress quiet;
    EXPECT_TRUE(ecg.Compact(Compaction(*db), quiet));
    EXPECT_EQ(ecg.GetECGCount(), 1) << "the raw record without a session went";
    EXPECT_EQ(Count("Client"), 2);
    EXPECT_TRUE(prompt.Done());
}

// While a job holds the pair alone, another instance's opening waits a while and then
// fails, saying why; at each step of the compaction, the ECG compaction and the restore,
// the other either did not open (the job held the pair) or opened before the job took the
// pair, and then the job was refused: never both.
TEST_F(PairLockTest, AnOpeningNeverHappensUnderAJobAndSaysWhyWhileItRuns)
{
    CPairLock::SetShareWait(std::chrono::milliseconds(50));
    const std::string busy = "The database " + dir.File("zel.mdb") + " " + kBusyElsewhere;
    int refusals = 0, openings = 0;
    CFFDbase other;
    other.SetPath(dir.File("zel.mdb"));
    const auto tryToOpen = [&] {
        CMessageSink<CSqlDatabase> held(other.dbDVX.get());
        if (other.Open()) {
            ++openings;
            other.Close();
        } else {
            ++refusals;
            EXPECT_EQ(held.Text().rfind(busy, 0), 0u) << held.Text();
        }
    };
    {
        SteppingProgress steps(tryToOpen);
        EXPECT_EQ(db->Compact(Compaction(*db), nullptr, &steps), CFFDbase::Compacted);
    }
    {
        SteppingProgress steps(tryToOpen);
        const int before = openings;
        CMessageSink<CECGDatabase> held(&ecg);
        const BOOL compacted = ecg.Compact(Compaction(*db), steps);
        // The job has the pair alone before its first step.
        EXPECT_EQ(openings, before);
        EXPECT_TRUE(compacted) << held.Text();
        EXPECT_GT(steps.steps, 5);
    }
    {
        SteppingProgress steps(tryToOpen);
        CDbBackup restore(*db, ecg);
        EXPECT_EQ(restore.Restore(Restoring(*db), dir.File("Archive/pair.zel"), steps), CDbBackup::Outcome::Done) << restore.Message();
        EXPECT_GT(steps.steps, 3);
    }
    EXPECT_GT(refusals, 8);
    ASSERT_TRUE(other.Open()) << "open once no job runs";
    EXPECT_EQ(CheckFixtures::Query(dir.File("zel.mdb"), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(CheckFixtures::Query(dir.File("zelecg.mdb"), "PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(prompt.Done());
}

// While a job is in hand (a database job, or the mark alone of the wait for the mail
// program), a job asked from inside it (a second compaction, a restore, a Get, a backup,
// the start's own renames of the pair) is refused before it touches anything, naming the
// job in hand; once that has ended, each runs.
TEST_F(PairLockTest, AJobAskedInsideAnotherIsRefusedWithTheJobInHandAndTouchesNothing)
{
    const std::set<std::string> files = Entries(dir.Path());
    // A database job of a caller without windows, or the mark alone that the wait for the
    // mail program takes.
    for (const char* inHand : { "the compaction", "the restore", "the mail program" }) {
        const std::string inUse = std::string("is in use by ") + inHand + ". Try again once it has finished.";
        std::optional<CDatabaseJob> job;
        std::optional<CJobInHand> markAlone;
        if (std::string(inHand) == "the mail program") {
            markAlone.emplace(inHand);
        } else {
            job.emplace(*db, inHand, CDatabaseJob::Pair::Alone);
            ASSERT_TRUE(*job);
        }
        EXPECT_TRUE(CJobInHand::Any());
        EXPECT_STREQ(CJobInHand::Name(), inHand);
        ExpectEveryJobRefused(inHand, inUse);
        const std::string refused = "The database " + dir.File("zel.mdb") + " " + inUse;
        const CDatabaseJob get = Getting(*db);
        EXPECT_FALSE(get);
        EXPECT_EQ(get.Refusal(), refused);
        CNoProgress quiet;
        CDbBackup backup(*db, ecg);
        EXPECT_EQ(backup.Backup(BackingUp(*db), dir.File("Archive/inside"), quiet), CDbBackup::Outcome::Failed);
        EXPECT_EQ(backup.Message(), "Database backup error!\n\n" + refused);
        // So is the database part of a job of the windows, taken within its scope's mark.
        const CJobInHand mark("the backup");
        const CDatabaseJob within(*db, mark, CDatabaseJob::Pair::Shared);
        EXPECT_FALSE(within);
        EXPECT_EQ(within.Refusal(), refused);
        const CPairAlone alone(*db);
        EXPECT_FALSE(alone);
        EXPECT_EQ(alone.Refusal(), refused);
    }
    EXPECT_FALSE(CJobInHand::Any());
    EXPECT_EQ(Entries(dir.Path()), files) << "nothing unpacked, nothing left";
    {
        // Within a mark that is the one job in hand (its scope's), the job is taken, named
        // as the mark names it, and its library calls run.
        const CJobInHand mark("the compaction");
        const CDatabaseJob within(*db, mark, CDatabaseJob::Pair::Alone);
        ASSERT_TRUE(within);
        EXPECT_STREQ(within.Name(), "the compaction");
        EXPECT_EQ(db->Compact(within), CFFDbase::Compacted);
    }
    EXPECT_FALSE(CJobInHand::Any());
    EXPECT_EQ(db->Compact(Compaction(*db)), CFFDbase::Compacted);
    CNoProgress quiet;
    CDbBackup restore(*db, ecg);
    EXPECT_EQ(restore.Restore(Restoring(*db), dir.File("Archive/pair.zel"), quiet), CDbBackup::Outcome::Done)
        << restore.Message();
    EXPECT_TRUE(prompt.Done());
}

// Another instance in a process of its own writes session after session, each with its raw
// record: the compaction, the ECG compaction and the restore started while it is inside a
// transaction and between two are refused, saying why; every session it was told is saved
// is there with its raw record after the jobs run once it has closed the pair. While the
// jobs run, it does not open the pair at any of their steps (it is told why), and what it
// saves before a job takes the pair stays.
TEST_F(PairLockTest, EveryCommitAnotherProcessIsToldIsDoneOutlivesTheCompactionsAndTheRestoreIsRefusedUnderIt)
{
    std::vector<int> done;
    {
        WriterProcess writer(dir.Path());
        ASSERT_EQ(writer.Ask("o"), "open");
        for (int round = 0; round < 4; ++round) {
            ASSERT_EQ(writer.Ask("b"), "in");
            ExpectEveryJobRefused("the other inside a transaction, round " + std::to_string(round));
            const std::string reply = writer.Ask("c");
            ASSERT_NE(DoneSession(reply), 0) << reply;
            done.push_back(DoneSession(reply));
            ExpectEveryJobRefused("the other between transactions, round " + std::to_string(round));
        }
        ASSERT_EQ(writer.Ask("x"), "closed");
    }
    EXPECT_EQ(db->Compact(Compaction(*db)), CFFDbase::Compacted);
    CNoProgress quiet;
    EXPECT_TRUE(ecg.Compact(Compaction(*db), quiet));
    for (const int session : done) {
        EXPECT_TRUE(db->HasSession(0, 0, session)) << session;
        EXPECT_TRUE(ecg.HasSessionECG(session)) << session;
    }

    // At each step of the jobs the other process tries to open the pair and, when it can,
    // saves a session and closes it again.
    const std::string busy = "refused The database " + dir.File("zel.mdb") + " " + kBusyElsewhere;
    WriterProcess writer(dir.Path());
    int refusals = 0, openings = 0;
    const auto tryToWrite = [&] {
        const std::string opened = writer.Ask("o");
        if (opened != "open") {
            ++refusals;
            EXPECT_EQ(opened.rfind(busy, 0), 0u) << opened;
            return;
        }
        ++openings;
        const std::string reply = writer.Ask("w");
        EXPECT_NE(DoneSession(reply), 0) << reply;
        done.push_back(DoneSession(reply));
        EXPECT_EQ(writer.Ask("x"), "closed");
    };
    {
        SteppingProgress steps(tryToWrite);
        EXPECT_EQ(db->Compact(Compaction(*db), nullptr, &steps), CFFDbase::Compacted);
    }
    {
        SteppingProgress steps(tryToWrite);
        EXPECT_TRUE(ecg.Compact(Compaction(*db), steps));
    }
    EXPECT_GT(refusals, 3);
    for (const int session : done) {
        EXPECT_TRUE(db->HasSession(0, 0, session)) << session;
        EXPECT_TRUE(ecg.HasSessionECG(session)) << session;
    }
    EXPECT_EQ(CheckFixtures::Query(dir.File("zel.mdb"), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(CheckFixtures::Query(dir.File("zelecg.mdb"), "PRAGMA integrity_check"), "ok");
    {
        SteppingProgress steps(tryToWrite);
        const int before = refusals, opened = openings;
        CDbBackup restore(*db, ecg);
        EXPECT_EQ(restore.Restore(Restoring(*db), dir.File("Archive/pair.zel"), steps), CDbBackup::Outcome::Done) << restore.Message();
        EXPECT_EQ(openings, opened) << "refused at every step";
        EXPECT_GT(refusals, before + steps.steps / 2);
    }
    EXPECT_EQ(Count("Session"), 1) << "the backup's";
    EXPECT_EQ(CheckFixtures::Query(dir.File("zel.mdb"), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(CheckFixtures::Query(dir.File("zelecg.mdb"), "PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(prompt.Done());
}

// The lock is a file of its own beside the file the main database's name leads to, this
// user's alone, never removed; two folders whose databases link to one file share it. A
// link or a FIFO at its name is not followed nor waited on: the opening says so.
TEST_F(PairLockTest, TheLockFileLiesBesideTheFileALinkLeadsToAndNothingElseIsTakenForIt)
{
    struct stat st {};
    ASSERT_EQ(lstat(dir.File("zel.mdb.lock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    db->Close();
    EXPECT_EQ(lstat(dir.File("zel.mdb.lock").c_str(), &st), 0) << "never removed";

    ASSERT_EQ(mkdir(dir.File("a").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.File("b").c_str(), 0700), 0);
    ASSERT_EQ(symlink("../zel.mdb", dir.File("a/zel.mdb").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("zel.mdb").c_str(), dir.File("b/zel.mdb").c_str()), 0);
    {
        CFFDbase a, b;
        a.SetPath(dir.File("a/zel.mdb"));
        b.SetPath(dir.File("b/zel.mdb"));
        ASSERT_TRUE(a.Open());
        ASSERT_TRUE(b.Open());
        std::string why;
        EXPECT_EQ(b.Compact(Compaction(b), &why), CFFDbase::CompactFailed);
        EXPECT_EQ(why, "The database " + dir.File("b/zel.mdb") + " " + kOpenElsewhere);
    }
    EXPECT_EQ(lstat(dir.File("a/zel.mdb.lock").c_str(), &st), -1);
    EXPECT_EQ(lstat(dir.File("b/zel.mdb.lock").c_str(), &st), -1);

    const std::string lock = dir.File("zel.mdb.lock");
    struct Case {
        const char* what;
        std::function<void()> plant;
        const char* said;
    };
    const Case cases[] = {
        { "a symbolic link", [&] { ASSERT_EQ(symlink(dir.File("elsewhere").c_str(), lock.c_str()), 0); },
            "is a symbolic link, not a file of its own; remove it." },
        { "a FIFO", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); },
            "is a FIFO (named pipe), not a file of its own; remove it." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(unlink(lock.c_str()), 0);
        c.plant();
        std::string said;
        {
            const CMessageSink<CSqlDatabase> sink(db->dbDVX.get(), said);
            EXPECT_FALSE(db->Open());
        }
        EXPECT_EQ(said, "Cannot lock the database " + dir.File("zel.mdb") + ": " + lock + " " + c.said);
        EXPECT_EQ(lstat(dir.File("elsewhere").c_str(), &st), -1) << "nothing made through the link";
    }
    ASSERT_EQ(unlink(lock.c_str()), 0);
    EXPECT_TRUE(db->Open());
    EXPECT_TRUE(prompt.Done());
}

namespace {

struct stat StatOf(const std::string& path)
{
    struct stat st { };
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

} // namespace

// The lock file takes the main database's group and the permission bits of its group and
// others, so that whoever may write the databases may hold their lock; a file of that name
// the program did not make (it holds something, or has a second name) keeps its own.
TEST(PairLockFile, TakesTheMainDatabasesGroupAndPermissionBits)
{
    TempFolder dir;
    const std::string main = dir.File("zel.mdb"), lock = dir.File("zel.mdb.lock");
    CheckFixtures::MakeCurrent(main);
    const auto held = [&] {
        CPairLock pair(main);
        std::string why;
        EXPECT_TRUE(pair.Share(&why)) << why;
        EXPECT_TRUE(pair.TakeAlone(&why)) << why;
    };
    const mode_t umaskWas = umask(077);
    // Whatever the umask, without set-id bits; its owner may always write it.
    const struct {
        mode_t database, lock;
    } modes[] = { { 0660, 0660 }, { 0640, 0640 }, { 06662, 0662 }, { 0600, 0600 }, { 0440, 0640 }, { 0400, 0600 } };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.database);
        ASSERT_EQ(chmod(main.c_str(), m.database), 0);
        held();
        EXPECT_EQ(StatOf(lock).st_mode & 07777, m.lock);
    }
    // A group of the database's this user is in (root is in every one).
    if (geteuid() == 0) {
        ASSERT_EQ(chown(main.c_str(), static_cast<uid_t>(-1), 4242), 0);
        ASSERT_EQ(chmod(main.c_str(), 0660), 0);
        held();
        EXPECT_EQ(StatOf(lock).st_gid, 4242u);
        EXPECT_EQ(StatOf(lock).st_mode & 07777, 0660u);
    }
    // Not the program's: one that holds something, one with another name too.
    ASSERT_EQ(chmod(main.c_str(), 0664), 0);
    ASSERT_EQ(chmod(lock.c_str(), 0600), 0);
    WriteText(lock, "kept");
    held();
    EXPECT_EQ(StatOf(lock).st_mode & 07777, 0600u);
    EXPECT_EQ(ReadText(lock), "kept");
    ASSERT_EQ(truncate(lock.c_str(), 0), 0);
    ASSERT_EQ(link(lock.c_str(), dir.File("other").c_str()), 0);
    held();
    EXPECT_EQ(StatOf(dir.File("other")).st_mode & 07777, 0600u);
    ASSERT_EQ(unlink(dir.File("other").c_str()), 0);
    held();
    EXPECT_EQ(StatOf(lock).st_mode & 07777, 0664u) << "one left owner-only by an earlier version takes them too";
    umask(umaskWas);
}

// Two users of one group share a folder whose databases the group may write: each may
// open them, whoever started first, and each may hold them alone in turn.
TEST(PairLockFile, ASecondUserOfTheGroupOpensTheDatabasesTheFirstOneOpened)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to play two users";
    constexpr gid_t kGroup = 4250;
    constexpr uid_t kFirst = 4251, kSecond = 4252;
    TempFolder dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0711), 0);
    const std::string folder = dir.File("shared");
    ASSERT_EQ(mkdir(folder.c_str(), 0770), 0);
    ASSERT_EQ(chown(folder.c_str(), 0, kGroup), 0);
    ASSERT_EQ(chmod(folder.c_str(), 02770), 0);
    const std::string main = folder + "/zel.mdb";
    CheckFixtures::MakeCurrent(main);
    ASSERT_EQ(chown(main.c_str(), kFirst, kGroup), 0);
    ASSERT_EQ(chmod(main.c_str(), 0660), 0);
    // The user's own process: `uid` in the group (its own group another), umask 022.
    const auto asUser = [&](uid_t uid) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const gid_t groups[] = { kGroup };
            umask(022);
            if (setgroups(1, groups) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
                _exit(3);
            CFFDbase db;
            db.SetPath(main);
            std::string said;
            const CMessageSink<CSqlDatabase> sink(db.dbDVX.get(), said);
            if (!db.Open()) {
                std::fprintf(stderr, "%s\n", said.c_str());
                _exit(1);
            }
            CClientRecord c;
            c.LastName = "User" + std::to_string(uid);
            if (db.AddClient(0, &c) == 0) {
                std::fprintf(stderr, "%s\n", said.c_str());
                _exit(2);
            }
            bool alone = false;
            {
                CPairAlone job(db);
                alone = static_cast<bool>(job);
                if (!alone)
                    std::fprintf(stderr, "%s\n", job.Refusal().c_str());
            }
            db.Close();
            _exit(alone ? 0 : 4);
        }
        int status = -1;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(asUser(kFirst), 0) << "the first user's start makes the lock file";
    const struct stat lock = StatOf(main + ".lock");
    EXPECT_EQ(lock.st_uid, kFirst);
    EXPECT_EQ(lock.st_gid, kGroup);
    EXPECT_EQ(lock.st_mode & 07777, 0660u);
    EXPECT_EQ(asUser(kSecond), 0) << "the second user's start";
    EXPECT_EQ(asUser(kFirst), 0) << "and the first one's again";
    EXPECT_EQ(
        CheckFixtures::Query(main, "SELECT group_concat(\"LastName\") FROM \"Client\""), "User4251,User4252,User4251");
}
