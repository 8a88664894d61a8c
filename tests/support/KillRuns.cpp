/*
 * Runs a job in a forked child that SIGKILL ends after a delay or at a chosen file call, then lets
 * the caller check what its folder holds. The C library's rename, link, unlink and unlinkat are
 * wrapped here: a call first passes the step counter, then, for renames and links, a simulated
 * refusal. The child reports to its parent over a pipe, first a start byte and then the time
 * taken. The two KillAt functions repeat such runs in fresh folders and count those that kept the
 * old state.
 */
#include "KillRuns.h"

#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// In a child run to a step: the file steps left before it is killed (0: none counted).
std::atomic<int> g_stepsLeft { 0 };
// Links refused as on a file system without them.
std::atomic<bool> g_noLinks { false };
// Every file system taken for FAT.
std::atomic<bool> g_noOwners { false };
// Renames of files of these names refused with that error (0: none).
std::atomic<bool> g_renamesFail { false };
std::mutex g_renameMutex;
std::vector<std::string> g_failingRenames;
int g_renameError = 0;

// The error a rename from `from` is refused with, 0 when it goes through.
int RenameFault(const char* from)
{
    // Read without the mutex, so that renames take no lock while no fault is set.
    if (!g_renamesFail.load())
        return 0;
    const std::lock_guard<std::mutex> lock(g_renameMutex);
    // Looked at again under the lock, since the scope may have ended after the flag was read.
    if (g_renameError == 0 || !from)
        return 0;
    // Only the last part of the path is compared: "a/b.db" is looked up as "b.db", and a path
    // without a slash as a whole.
    const char* slash = std::strrchr(from, '/');
    const std::string name = slash ? slash + 1 : from;
    return std::find(g_failingRenames.begin(), g_failingRenames.end(), name) != g_failingRenames.end() ? g_renameError
                                                                                                       : 0;
}

void Step()
{
    // With 3 steps left, two calls pass and the third dies before it reaches the C library.
    // SIGKILL cannot be caught, so no destructor or handler tidies up afterwards.
    if (g_stepsLeft.load() > 0 && --g_stepsLeft == 0)
        raise(SIGKILL);
}

// Finds the definition after this one in the search order. An ordinary lookup by name could return
// the wrapper itself, which would then call itself without end.
template <typename F> F Real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The file steps of everything linked into the tests, counted on their way to the C
// library.
extern "C" int rename(const char* from, const char* to)
{
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    Step();
    // A refused rename has already been counted as a step, so faults do not shift the numbering.
    if (const int error = RenameFault(from); error != 0) {
        errno = error;
        return -1;
    }
    return real(from, to);
}

extern "C" int link(const char* from, const char* to)
{
    static const auto real = Real<int (*)(const char*, const char*)>("link");
    Step();
    if (g_noLinks.load()) {
        errno = EPERM;
        return -1;
    }
    return real(from, to);
}

extern "C" int unlink(const char* path)
{
    static const auto real = Real<int (*)(const char*)>("unlink");
    Step();
    return real(path);
}

extern "C" int unlinkat(int dir, const char* path, int flags)
{
    static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    Step();
    return real(dir, path, flags);
}

extern "C" int fstatfs(int fd, struct statfs* fs)
{
    static const auto real = Real<int (*)(int, struct statfs*)>("fstatfs");
    const int rc = real(fd, fs);
    // Only the type of a successful answer changes; the other fields stay those of the real file
    // system.
    if (rc == 0 && g_noOwners.load())
        fs->f_type = MSDOS_SUPER_MAGIC;
    return rc;
}

namespace KillRuns {

ScopedNoHardLinks::ScopedNoHardLinks()
{
    g_noLinks = true;
}

ScopedNoHardLinks::~ScopedNoHardLinks()
{
    g_noLinks = false;
}

ScopedRenameFails::ScopedRenameFails(std::vector<std::string> names, int error)
{
    const std::lock_guard<std::mutex> lock(g_renameMutex);
    g_failingRenames = std::move(names);
    g_renameError = error;
    g_renamesFail = true;
}

ScopedRenameFails::~ScopedRenameFails()
{
    const std::lock_guard<std::mutex> lock(g_renameMutex);
    g_renamesFail = false;
    g_failingRenames.clear();
    g_renameError = 0;
}

ScopedNoOwners::ScopedNoOwners()
{
    g_noOwners = true;
}

ScopedNoOwners::~ScopedNoOwners()
{
    g_noOwners = false;
}

namespace {

// The child: reports on the pipe when the timed part starts ('S') and how long it took
// (microseconds) when the job is done; with `step`, killed before that file step.
[[noreturn]] void RunInChild(const std::string& folder, const Job& job, int pipeOut, int step = 0)
{
    int code = 1;
    if (chdir(folder.c_str()) == 0) {
        bool reported = false;
        std::chrono::steady_clock::time_point t0;
        const auto start = [&] {
            const char started = 'S';
            // The start byte goes out before the clock and the step counter are set, so neither
            // covers the job's preparation or this report.
            reported = write(pipeOut, &started, 1) == 1;
            t0 = std::chrono::steady_clock::now();
            g_stepsLeft = step;
        };
        const bool done = job(start);
        const long long us
            = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
        // A job that never called start has no valid time to report, and exits with 1 even if it
        // answered true.
        if (done && reported && write(pipeOut, &us, sizeof us) == sizeof us)
            code = 0;
    }
    // Leaves without exit handlers or stdio flushing, which belong to the test process this child
    // was copied from.
    _exit(code);
}

} // namespace

namespace {

Outcome Run(const std::string& folder, const Job& job, long long delayUs, int step)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Empties the stdio buffers before the fork; otherwise the child would inherit pending output
    // and could print it a second time.
    std::fflush(nullptr);
    // The child gets a copy of the fault flags, so a Scoped object alive in the parent acts on the
    // job too.
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        RunInChild(folder, job, fds[1], step);
    }
    // With the parent's write end closed, the reads below see the end of the pipe if the child
    // dies early, instead of waiting forever.
    close(fds[1]);
    Outcome out;
    char started = 0;
    // Blocks until the job calls start, so the delay is measured from there and not from the fork.
    EXPECT_EQ(read(fds[0], &started, 1), 1) << "the child did not start";
    if (delayUs >= 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        kill(pid, SIGKILL);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    // The wait status decides, not the delay: a child may finish before the signal is sent, and
    // then its time is read as for an undisturbed run.
    out.killed = WIFSIGNALED(status);
    if (!out.killed) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's job failed";
        EXPECT_EQ(read(fds[0], &out.us, sizeof out.us), static_cast<ssize_t>(sizeof out.us));
    }
    close(fds[0]);
    return out;
}

} // namespace

Outcome RunChild(const std::string& folder, const Job& job, long long delayUs)
{
    return Run(folder, job, delayUs, 0);
}

Outcome RunChildToStep(const std::string& folder, const Job& job, int step)
{
    return Run(folder, job, -1, step);
}

void KillBeforeStep(int step)
{
    g_stepsLeft = step;
}

int KillAtEachStep(TempFolder& dir, const std::string& name, const std::function<void(const std::string&)>& prepare,
    const Job& job, const std::function<bool(const std::string&, int)>& check, int* steps)
{
    // Bounds the loop for a job whose file steps never come to an end.
    constexpr int kMostSteps = 500;
    const std::string whole = dir.File(name + "-whole");
    EXPECT_EQ(mkdir(whole.c_str(), 0700), 0);
    prepare(whole);
    // A run without a kill first shows that the job works and that `check` recognises the new
    // state.
    EXPECT_FALSE(RunChildToStep(whole, job, 0).killed);
    EXPECT_FALSE(check(whole, -1)) << "the whole job gives the new state";
    int before = 0;
    int step = 1;
    for (; step <= kMostSteps; ++step) {
        const std::string folder = dir.File(name + "-step" + std::to_string(step));
        EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
        prepare(folder);
        const bool killed = RunChildToStep(folder, job, step).killed;
        const bool kept = check(folder, step);
        // The first run to survive has fewer steps than `step`, so every step has been tried. A
        // job with 4 file steps is killed in runs 1 to 4 and gets through in run 5, which gives
        // `steps` = 4.
        if (!killed) {
            EXPECT_FALSE(kept) << "the job got through at step " << step;
            break;
        }
        before += kept ? 1 : 0;
    }
    EXPECT_LE(step, kMostSteps) << "the job never got through";
    if (steps)
        *steps = step - 1;
    std::printf("%s: killed at each of %d file steps; %d kept the state before it\n", name.c_str(), step - 1, before);
    return before;
}

int KillAtRandom(TempFolder& dir, const std::string& name, const Plan& plan,
    const std::function<void(const std::string&)>& prepare, const Job& job,
    const std::function<bool(const std::string&, int)>& check)
{
    const std::string first = dir.File(name + "-calibration");
    EXPECT_EQ(mkdir(first.c_str(), 0700), 0);
    prepare(first);
    const Outcome whole = RunChild(first, job, -1);
    EXPECT_FALSE(whole.killed);
    // The delays are scaled by this span; a zero would make every computed delay zero.
    EXPECT_GT(whole.us, 0);
    EXPECT_FALSE(check(first, -1)) << "the whole job gives the new state";

    std::mt19937 random(plan.seed);
    int before = 0;
    for (int run = 0; run < plan.runs; ++run) {
        const std::string folder = dir.File(name + std::to_string(run));
        EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
        prepare(folder);
        // One random point in each run's own slice keeps the kills spread evenly, and the seed
        // makes the draws repeatable. With 20 runs, a spread of 1.2 and a span of 1000 us, run 10
        // draws from 10 to 11 and is killed between 600 and 660 us.
        std::uniform_real_distribution<double> within(run, run + 1.0);
        long long delay
            = static_cast<long long>(within(random) / plan.runs * plan.spread * static_cast<double>(whole.us));
        // Tested before the last run, so a plan of a single run is killed at once rather than left
        // to finish.
        if (run == 0)
            delay = 0;
        else if (run == plan.runs - 1)
            delay = -1;
        RunChild(folder, job, delay);
        if (check(folder, run))
            ++before;
    }
    std::printf("%s: %lld us; %d of %d runs kept the state before it\n", name.c_str(), whole.us, before, plan.runs);
    return before;
}

} // namespace KillRuns
