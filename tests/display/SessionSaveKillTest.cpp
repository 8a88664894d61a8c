// The session save across both databases, killed at random points: afterwards both files
// open, pass the engine's integrity check and hold the whole session or none of it; a
// continued session is there as the old one or the new one, each with its raw rows.
#include "EcgCheckFixture.h"
#include "database/ECGDatabase.h"
#include "database/SqlDatabase.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kTrials = 10;
constexpr int kRuns = 24;

// What a child saves: a new session of ten trials, one kept open after its first five
// trials, or that open session continued with the other five and saved complete.
enum class Save { New, Open, Continued };
constexpr int kOpenTrials = 5;

// The child: the trials in memory, then their save. It reports on the pipe when the save
// starts ('S') and how long it took (microseconds) when it is done.
[[noreturn]] void SaveInChild(const std::string& folder, Save what, int pipeOut)
{
    int code = 1;
    {
        ScriptedPrompt prompt;
        EcgWorld world(folder);
        int first = 0, end = kTrials;
        CSessionRecord continued;
        if (what == Save::Continued) {
            std::vector<CSessionRecord> open;
            world.db().GetOpenSessionList(0, 0, open);
            if (open.size() != 1 || !world.db().GetClient(open[0].ClientRecID, &theApp.curClient)
                || !world.db().GetProtocol(open[0].ProtocolRecID, &theApp.curProtocol))
                _exit(2);
            continued = open[0];
            world.ContinueSession(continued);
            first = kOpenTrials;
        } else {
            world.SelectClientAndProtocol(kTrials);
            if (what == Save::Open)
                end = kOpenTrials;
        }
        for (int trial = first; trial < end; ++trial)
            world.RecordTrial(trial, MakeLiveTrial(250, 40, static_cast<uint32_t>(trial + 1)));
        const char started = 'S';
        if (write(pipeOut, &started, 1) == 1) {
            const auto t0 = std::chrono::steady_clock::now();
            const BOOL saved
                = world.SaveSession(TRUE, what == Save::Open, what == Save::Continued ? &continued : nullptr);
            const long long us
                = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
            if (saved && write(pipeOut, &us, sizeof us) == sizeof us)
                code = 0;
        }
    }
    _exit(code);
}

struct Outcome {
    bool killed = false;
    long long saveUs = 0; // when the child finished
};

// Runs one child in `folder`, killed `delayUs` after its save started (negative: never).
Outcome RunChild(const std::string& folder, Save what, long long delayUs)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        SaveInChild(folder, what, fds[1]);
    }
    close(fds[1]);
    Outcome out;
    char started = 0;
    EXPECT_EQ(read(fds[0], &started, 1), 1) << "the child did not start its save";
    if (delayUs >= 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        kill(pid, SIGKILL);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    out.killed = WIFSIGNALED(status);
    if (!out.killed) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's save failed";
        EXPECT_EQ(read(fds[0], &out.saveUs, sizeof out.saveUs), static_cast<ssize_t>(sizeof out.saveUs));
    }
    close(fds[0]);
    return out;
}

std::string IntegrityOf(const std::string& file)
{
    CSqlDatabase raw;
    if (!raw.Open(file, false))
        return "cannot open: " + raw.LastError();
    CSqlStatement s = raw.Prepare("PRAGMA integrity_check");
    return s && s.Step() == CSqlStatement::Row ? s.Text(0) : raw.LastError();
}

// The program opens both files again (a hot journal is rolled back here); both pass the
// engine's integrity check.
void Reopen(const std::string& folder, int run)
{
    const std::string main = folder + "/zel.mdb", ecg = folder + "/zelecg.mdb";
    {
        CFFDbase db;
        db.SetPath(main);
        ASSERT_TRUE(db.Open()) << run;
        CECGDatabase ecgDb;
        ecgDb.SetPath(ecg);
        ecgDb.GetECGCount();
        ASSERT_TRUE(ecgDb.Open()) << run;
    }
    EXPECT_EQ(IntegrityOf(main), "ok") << run;
    EXPECT_EQ(IntegrityOf(ecg), "ok") << run;
}

// Kills a save of `what` at random points over `kRuns` runs, each in a folder of its own
// that `prepare` fills first; `check` looks at each folder afterwards and tells whether it
// kept the state before the save.
int KillAtRandom(TempFolder& dir, Save what, const std::string& name,
    const std::function<void(const std::string&)>& prepare, const std::function<bool(const std::string&, int)>& check)
{
    // One save to its end gives the span in which the kills fall.
    const std::string first = dir.File(name + "-calibration");
    EXPECT_EQ(mkdir(first.c_str(), 0700), 0);
    prepare(first);
    const Outcome whole = RunChild(first, what, -1);
    EXPECT_FALSE(whole.killed);
    EXPECT_GT(whole.saveUs, 0);

    std::mt19937 random(20240601);
    int before = 0;
    for (int run = 0; run < kRuns; ++run) {
        const std::string folder = dir.File(name + std::to_string(run));
        EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
        prepare(folder);
        // Spread over the save and a little beyond it. A loaded machine stretches a killed
        // save well past the calibration's span, so the first run is killed at once and the
        // last one is left to finish: both ends of the save are always seen.
        std::uniform_real_distribution<double> within(run, run + 1.0);
        long long delay = static_cast<long long>(within(random) / kRuns * 1.2 * static_cast<double>(whole.saveUs));
        if (run == 0)
            delay = 0;
        else if (run == kRuns - 1)
            delay = -1;
        RunChild(folder, what, delay);
        Reopen(folder, run);
        if (check(folder, run))
            ++before;
    }
    std::printf(
        "%s: save %lld us; %d of %d runs kept the state before it\n", name.c_str(), whole.saveUs, before, kRuns);
    return before;
}

} // namespace

TEST(SessionSaveKill, ASaveKilledAnywhereLeavesTheWholeSessionOrNoneOfIt)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    const int none = KillAtRandom(
        dir, Save::New, "new", [](const std::string&) {},
        [](const std::string& folder, int run) {
            const std::string main = folder + "/zel.mdb", ecg = folder + "/zelecg.mdb";
            const int64_t sessions = CountRows(main, "Session");
            const int64_t trialRows = CountRows(main, "Primary Data");
            const int64_t rawRows = CountRows(ecg, "ECG");
            if (sessions == 0) {
                EXPECT_EQ(trialRows, 0) << run;
                EXPECT_EQ(rawRows, 0) << run;
                return true;
            }
            EXPECT_EQ(sessions, 1) << run;
            EXPECT_EQ(trialRows, kTrials) << run;
            EXPECT_EQ(rawRows, kTrials) << run;
            EXPECT_EQ(CountRows(ecg, "ECG", "SessionRecID = 1 AND length(ECG) > 0"), kTrials) << run;
            return false;
        });
    EXPECT_GT(none, 0) << "no kill fell inside the save";
}

TEST(SessionSaveKill, AContinuedSaveKilledAnywhereLeavesTheOldSessionOrTheNewOne)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    // Session 1, kept open with its first trials, is continued as session 2.
    const int old = KillAtRandom(
        dir, Save::Continued, "continued",
        [](const std::string& folder) { ASSERT_FALSE(RunChild(folder, Save::Open, -1).killed); },
        [](const std::string& folder, int run) {
            const std::string main = folder + "/zel.mdb", ecg = folder + "/zelecg.mdb";
            EXPECT_EQ(CountRows(main, "Session"), 1)
                << run << ": the old session or the new one, never both or neither";
            if (CountRows(main, "Session", "SessionRecID = 1") == 1) {
                EXPECT_EQ(CountRows(main, "Primary Data", "SessionRecID = 1"), kOpenTrials) << run;
                EXPECT_EQ(CountRows(ecg, "ECG", "SessionRecID = 1 AND length(ECG) > 0"), kOpenTrials) << run;
                EXPECT_EQ(CountRows(ecg, "ECG"), kOpenTrials) << run;
                return true;
            }
            EXPECT_EQ(CountRows(main, "Primary Data", "SessionRecID = 2"), kTrials) << run;
            EXPECT_EQ(CountRows(main, "Primary Data"), kTrials) << run;
            EXPECT_EQ(CountRows(ecg, "ECG", "SessionRecID = 2 AND length(ECG) > 0"), kTrials) << run;
            EXPECT_EQ(CountRows(ecg, "ECG", "SessionRecID = 1"), 0) << run << ": no raw row of a trial saved again";
            return false;
        });
    EXPECT_GT(old, 0) << "no kill fell inside the save";
    EXPECT_LT(old, kRuns) << "no save got through";
}
