// The session save across both databases, killed at random points: afterwards both files
// open, pass the engine's integrity check and hold the whole session or none of it.
#include "EcgCheckFixture.h"
#include "database/ECGDatabase.h"
#include "database/SqlDatabase.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kTrials = 10;
constexpr int kRuns = 24;

// The child: a session of ten recorded trials in memory, then its save. It reports on
// the pipe when the save starts ('S') and how long it took (microseconds) when it is done.
[[noreturn]] void SaveInChild(const std::string& folder, int pipeOut)
{
    int code = 1;
    {
        ScriptedPrompt prompt;
        EcgWorld world(folder);
        world.SelectClientAndProtocol(kTrials);
        for (int trial = 0; trial < kTrials; ++trial)
            world.RecordTrial(trial, MakeLiveTrial(250, 40, static_cast<uint32_t>(trial + 1)));
        const char started = 'S';
        if (write(pipeOut, &started, 1) == 1) {
            const auto t0 = std::chrono::steady_clock::now();
            const BOOL saved = world.SaveSession();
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
Outcome RunChild(const std::string& folder, long long delayUs)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        SaveInChild(folder, fds[1]);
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

} // namespace

TEST(SessionSaveKill, ASaveKilledAnywhereLeavesTheWholeSessionOrNoneOfIt)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    // One save to its end gives the span in which the kills fall.
    const std::string first = dir.File("calibration");
    ASSERT_EQ(mkdir(first.c_str(), 0700), 0);
    const Outcome whole = RunChild(first, -1);
    ASSERT_FALSE(whole.killed);
    ASSERT_GT(whole.saveUs, 0);

    std::mt19937 random(20240601);
    int none = 0, complete = 0;
    for (int run = 0; run < kRuns; ++run) {
        const std::string folder = dir.File("run" + std::to_string(run));
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        // Spread over the save and a little beyond it.
        std::uniform_real_distribution<double> within(run, run + 1.0);
        const long long delay
            = static_cast<long long>(within(random) / kRuns * 1.2 * static_cast<double>(whole.saveUs));
        RunChild(folder, delay);

        const std::string main = folder + "/zel.mdb", ecg = folder + "/zelecg.mdb";
        {
            // The program opens both files again (a hot journal is rolled back here).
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

        const int64_t sessions = CountRows(main, "Session");
        const int64_t trialRows = CountRows(main, "Primary Data");
        const int64_t rawRows = CountRows(ecg, "ECG");
        if (sessions == 0) {
            ++none;
            EXPECT_EQ(trialRows, 0) << run;
            EXPECT_EQ(rawRows, 0) << run;
        } else {
            ++complete;
            EXPECT_EQ(sessions, 1) << run;
            EXPECT_EQ(trialRows, kTrials) << run;
            EXPECT_EQ(rawRows, kTrials) << run;
            EXPECT_EQ(CountRows(ecg, "ECG", "SessionRecID = 1 AND length(ECG) > 0"), kTrials) << run;
        }
    }
    std::printf("save %lld us; %d runs kept nothing, %d the whole session\n", whole.saveUs, none, complete);
    EXPECT_GT(none, 0) << "no kill fell inside the save";
}
