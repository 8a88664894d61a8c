// A backup made while another instance, in a process of its own, saves session after
// session with their raw records through the program's session save: every backup ends,
// told complete, and its two files are of one moment (no raw record without its trial row,
// no trial row without its raw record); every save the other is told is done is kept, and
// none fails.
#include "../database/CheckFixtures.h"
#include "ExchangeSupport.h"
#include "PairSupport.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/PairMark.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "exchange/DbBackup.h"
#include "exchange/ZelZip.h"
#include "platform/Progress.h"
#include "support/DatabaseJobs.h"
#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ExchangeTest;
using CheckFixtures::Query;

namespace {

using Clock = std::chrono::steady_clock;

// A session of two trials, each with a raw record of `samples` samples, saved as a run is
// saved at its end. Answers the new session's key, 0 with `reason` set.
int SaveRun(Pairs::Opened& pair, const Pairs::Keys& keys, int samples, int minute, std::string& reason)
{
    Pairs::RawRecords raw(pair.ecg, samples);
    pair.db.SetEcgStore(&raw);
    const COleDateTime start(COleDateTime(2025, 3, 1, 9, 0, 0).m_dt + minute / 1440.0);
    CSessionData run;
    run.Links.pRows = &pair.db;
    run.AddTrialFromRecord(Pairs::Trial(0, start), 0, RowLoad::Append);
    run.AddTrialFromRecord(Pairs::Trial(1, COleDateTime(start.m_dt + 3 / 1440.0)), 0, RowLoad::Append);
    RunToSave save;
    save.client = keys.client;
    save.protocol = keys.protocol;
    save.start = start;
    save.rows = theApp.GetRowState();
    CSessionRecord saved;
    const BOOL done = SaveSessionRows(pair.db, &pair.ecg, run, save, saved, reason);
    pair.db.SetEcgStore(nullptr);
    return done ? saved.SessionRecID : 0;
}

// The other instance: saves one session after another on the pair of `folder` until the
// parent writes to its pipe, then writes back a line per save ("done <key>" or
// "failed <reason>") and ends.
class SavingProcess {
public:
    SavingProcess(const std::string& folder, const Pairs::Keys& keys, int samples)
    {
        int commands[2], answers[2], saves[2];
        if (pipe(commands) != 0 || pipe(answers) != 0 || pipe(saves) != 0)
            return;
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            close(commands[1]);
            close(answers[0]);
            close(saves[0]);
            Save(folder, keys, samples, commands[0], answers[1], saves[1]);
            _exit(0);
        }
        close(commands[0]);
        close(answers[1]);
        close(saves[1]);
        toChild = commands[1];
        fromChild = answers[0];
        savesDone = saves[0];
        // Its first save is done before the backups begin.
        pollfd p { fromChild, POLLIN, 0 };
        char c = 0;
        if (poll(&p, 1, 20000) == 1)
            bStarted = read(fromChild, &c, 1) == 1;
    }
    ~SavingProcess()
    {
        if (pid > 0)
            Stop();
    }
    SavingProcess(const SavingProcess&) = delete;
    SavingProcess& operator=(const SavingProcess&) = delete;

    bool Started() const { return bStarted; }

    // Waits up to `wait` for its next save to end (one that ends from now on).
    void NextSave(std::chrono::milliseconds wait)
    {
        char buffer[256];
        pollfd p { savesDone, POLLIN, 0 };
        while (poll(&p, 1, 0) == 1 && read(savesDone, buffer, sizeof buffer) > 0) {
        }
        if (poll(&p, 1, static_cast<int>(wait.count())) == 1 && read(savesDone, buffer, 1) < 0)
            return;
    }

    // Ends its saves; its lines.
    std::vector<std::string> Stop()
    {
        std::vector<std::string> lines;
        if (pid <= 0)
            return lines;
        const char stop = 'q';
        if (write(toChild, &stop, 1) != 1)
            kill(pid, SIGKILL);
        std::string all;
        char buffer[4096];
        pollfd p { fromChild, POLLIN, 0 };
        while (poll(&p, 1, 60000) == 1) {
            const ssize_t n = read(fromChild, buffer, sizeof buffer);
            if (n <= 0)
                break;
            all.append(buffer, static_cast<size_t>(n));
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            kill(pid, SIGKILL);
        pid = -1;
        close(toChild);
        close(fromChild);
        close(savesDone);
        std::istringstream in(all);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    static void Save(const std::string& folder, const Pairs::Keys& keys, int samples, int in, int out, int ended)
    {
        Pairs::Opened pair(Pairs::In(folder));
        std::string said;
        pollfd p { in, POLLIN, 0 };
        for (int minute = 0; poll(&p, 1, 0) == 0 && minute < 100000; ++minute) {
            std::string reason;
            const int session = SaveRun(pair, keys, samples, minute, reason);
            said += session ? "done " + std::to_string(session) + "\n" : "failed " + reason + "\n";
            if ((minute == 0 && write(out, "s", 1) != 1) || write(ended, "s", 1) != 1)
                return;
        }
        pair.db.Close();
        for (size_t at = 0; at < said.size();) {
            const ssize_t n = write(out, said.data() + at, said.size() - at);
            if (n <= 0)
                return;
            at += static_cast<size_t>(n);
        }
    }

    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    int savesDone = -1;
    bool bStarted = false;
};

// A backup's progress that lets the other save once more between the copy of the main
// database and that of the ECG database (as a copy of a large main database gives it
// time to), waiting for that at most a moment. It stops the backup once it has taken far
// longer than a backup of these files takes, so that a backup that never ends fails the
// test instead of holding it.
class SaveBetweenCopies final : public IProgress {
public:
    explicit SaveBetweenCopies(SavingProcess& saving)
        : other(saving)
    {
    }
    void SetRange(int) override { nPos = 0; }
    void SetPos(int pos) override { nPos = pos; }
    int GetPos() const override { return nPos; }
    void SetText(const std::string& text) override
    {
        if (text == "Copying the ECG database")
            other.NextSave(std::chrono::milliseconds(300));
    }
    bool Cancelled() const override { return Clock::now() - began > std::chrono::seconds(30); }

private:
    SavingProcess& other;
    Clock::time_point began = Clock::now();
    int nPos = 0;
};

// The two files of a backup, unpacked, and how they agree.
struct Unpacked {
    std::string mainIntegrity, ecgIntegrity, mainMark, ecgMark;
    int sessions = -1;
    int rawWithoutTrial = -1;
    int trialsWithoutRaw = -1;
};

Unpacked Unpack(const std::string& zel, const std::string& eeg, const std::string& folder)
{
    Unpacked u;
    const std::string main = folder + "/unpacked.mdb", ecg = folder + "/unpackedecg.mdb";
    CZelZip zip;
    if (zip.Unpack(zel, main) != 0 || zip.Unpack(eeg, ecg) != 0)
        return u;
    u.mainIntegrity = Query(main, "PRAGMA integrity_check");
    u.ecgIntegrity = Query(ecg, "PRAGMA integrity_check");
    u.mainMark = Query(main, "PRAGMA user_version");
    u.ecgMark = Query(ecg, "PRAGMA user_version");
    u.sessions = std::stoi(Query(main, "SELECT count(*) FROM \"Session\""));
    {
        CSqlDatabase db;
        EXPECT_TRUE(db.Open(ecg, false));
        CSqlStatement attach = db.Prepare("ATTACH DATABASE ?1 AS \"m\"");
        attach.BindText(1, main);
        EXPECT_TRUE(attach.Run()) << db.LastError();
        const std::string same = "p.\"ClientRecID\" = e.\"ClientRecID\" AND p.\"ProtocolRecID\" = e.\"ProtocolRecID\" "
                                 "AND p.\"SessionRecID\" = e.\"SessionRecID\" AND p.\"TrialNmb\" = e.\"TrialNmb\"";
        CSqlStatement raw = db.Prepare("SELECT count(*) FROM main.\"ECG\" e WHERE NOT EXISTS (SELECT 1 FROM "
                                       "m.\"Primary Data\" p WHERE "
            + same + ")");
        if (raw.Step() == CSqlStatement::Row)
            u.rawWithoutTrial = static_cast<int>(raw.Int(0));
        CSqlStatement trials = db.Prepare("SELECT count(*) FROM m.\"Primary Data\" p WHERE NOT EXISTS (SELECT 1 FROM "
                                          "main.\"ECG\" e WHERE "
            + same + ")");
        if (trials.Step() == CSqlStatement::Row)
            u.trialsWithoutRaw = static_cast<int>(trials.Int(0));
    }
    std::remove(main.c_str());
    std::remove(ecg.c_str());
    return u;
}

int LiveSessions(const std::string& main)
{
    return std::stoi(Query(main, "SELECT count(*) FROM \"Session\""));
}

} // namespace

// The ECG database smaller than the share of pages the engine's backup copies at a step,
// and larger, so that a copy in steps would start again at every commit of the other.
struct BesideSaves {
    const char* name;
    int largeRuns;  // sessions of two raw records of 100,000 samples each saved before
    int samples;    // of each raw record the other saves
    bool manySteps; // the ECG database is larger than one step's share
};

void PrintTo(const BesideSaves& c, std::ostream* os)
{
    *os << c.name;
}

class BackupBesideSaves : public ::testing::TestWithParam<BesideSaves> { };

TEST_P(BackupBesideSaves, EveryBackupEndsWithBothFilesOfOneMomentAndEverySaveOfTheOtherInstanceIsKept)
{
    const BesideSaves& c = GetParam();
    TempFolder dir;
    ScriptedPrompt prompt;
    const Pairs::Paths paths = Pairs::In(dir.Path());
    Pairs::Keys keys;
    {
        Pairs::Opened pair(paths);
        keys = Pairs::AddSessionOf(pair, "writer", 1, "Two trials", 1, 600);
        for (int s = 0; s < c.largeRuns; ++s) {
            std::string reason;
            ASSERT_NE(SaveRun(pair, keys, 100000, 200000 + s, reason), 0) << reason;
        }
    }
    EXPECT_EQ(Files::Size(paths.ecg) > 2048 * 4096, c.manySteps);
    ASSERT_EQ(mkdir(dir.File("Archive").c_str(), 0700), 0);

    Pairs::Opened pair(paths);
    SavingProcess other(dir.Path(), keys, c.samples);
    ASSERT_TRUE(other.Started());
    constexpr int kBackups = 4;
    int overlapped = 0;
    std::vector<Unpacked> backups;
    for (int b = 0; b < kBackups; ++b) {
        const std::string name = dir.File("Archive/b" + std::to_string(b));
        const int before = LiveSessions(paths.main);
        SaveBetweenCopies progress(other);
        CDbBackup backup(pair.db, pair.ecg);
        EXPECT_EQ(backup.Backup(BackingUp(pair.db), name, progress), CDbBackup::Outcome::Done) << backup.Message();
        EXPECT_EQ(backup.Message(), "Database backup complete.");
        const int after = LiveSessions(paths.main);
        overlapped += after > before;
        Unpacked u = Unpack(name + ".zel", name + ".eeg", dir.Path());
        EXPECT_GE(u.sessions, before) << b;
        EXPECT_LE(u.sessions, after) << b;
        backups.push_back(u);
    }
    const std::vector<std::string> lines = other.Stop();

    EXPECT_GE(overlapped, kBackups / 2) << "the other saved while the backups ran";
    for (size_t b = 0; b < backups.size(); ++b) {
        SCOPED_TRACE("backup " + std::to_string(b));
        EXPECT_EQ(backups[b].mainIntegrity, "ok");
        EXPECT_EQ(backups[b].ecgIntegrity, "ok");
        EXPECT_EQ(backups[b].ecgMark, backups[b].mainMark);
        EXPECT_EQ(backups[b].rawWithoutTrial, 0) << "raw records whose trial row the backup's database lacks";
        EXPECT_EQ(backups[b].trialsWithoutRaw, 0) << "trial rows whose raw record the backup's ECG database lacks";
    }
    int saved = 0;
    for (const std::string& line : lines) {
        if (line.rfind("done ", 0) == 0) {
            ++saved;
            const std::string session = line.substr(5);
            EXPECT_EQ(Query(paths.main, "SELECT count(*) FROM \"Primary Data\" WHERE \"SessionRecID\" = " + session),
                "2")
                << line;
            EXPECT_EQ(Query(paths.ecg, "SELECT count(*) FROM \"ECG\" WHERE \"SessionRecID\" = " + session), "2")
                << line;
        } else {
            ADD_FAILURE() << "a save of the other instance: " << line;
        }
    }
    EXPECT_GT(saved, kBackups);
    EXPECT_EQ(Query(paths.main, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Query(paths.ecg, "PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(prompt.Done());
}

INSTANTIATE_TEST_SUITE_P(Cases, BackupBesideSaves,
    ::testing::Values(BesideSaves { "OneStep", 0, 600, false }, BesideSaves { "ManySteps", 6, 5000, true }),
    [](const ::testing::TestParamInfo<BesideSaves>& info) { return std::string(info.param.name); });
