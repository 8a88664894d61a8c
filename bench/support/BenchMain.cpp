/*
 * Runs a benchmark program as two processes. Main makes the run's folder, forks and waits; the
 * child enters the folder, sets up the benchmark library and calls the body. Errors reach
 * RunSpecified's result on two paths: the reporter collects them from the runs it is shown, and
 * Guarded notes names in g_guardedFailures, which RunSpecified merges in. g_folder is set before
 * the fork, so both processes know it, while g_child is set only in the parent.
 */
#include "support/BenchMain.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Bench {

namespace {

std::string g_folder;
pid_t g_child = 0;

// A signal to this process alone, passed on to the run it waits for.
void PassOn(int signal)
{
    // The handler can run between a failed waitpid and the test of errno in Main, so it must leave
    // errno as it found it.
    const int saved = errno;
    if (g_child > 0)
        kill(g_child, signal);
    errno = saved;
}
// The names of the registrations whose run reported an error (Guarded), and the runs the
// report showed with one.
std::vector<std::string> g_guardedFailures;

bool Terminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

// The child: the run itself.
int RunChild(int argc, char** argv, const std::string& name, const std::function<int(int&, char**)>& body)
{
    // Nothing of the run goes on once the parent, which removes its folder, is gone.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent ended before the prctl call, no death signal would ever come; a changed
    // parent id shows that case.
    if (getppid() != parent)
        return 1;
    if (chdir(g_folder.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot work in %s: %s\n", name.c_str(), g_folder.c_str(), std::strerror(errno));
        return 1;
    }
    static char quick[] = "--benchmark_min_time=0.001";
    std::vector<char*> args(argv, argv + argc);
    // The command line's own flags come after, and win.
    if (Smoke())
        args.insert(args.begin() + (argc > 0 ? 1 : 0), quick);
    // Counted before the null terminator is added, so that the library and the body see only real
    // arguments.
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    int code = 1;
    try {
        code = body(count, args.data());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s stopped: %s\n", name.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "%s stopped by an exception\n", name.c_str());
    }
    benchmark::Shutdown();
    std::fflush(stdout);
    return code;
}

} // namespace

bool Smoke()
{
    static const bool smoke = [] {
        const char* value = std::getenv("ZEL_BENCH_SMOKE");
        // Unset, empty and "0" mean a full run; any other value, "1" for example, means a smoke
        // run.
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return smoke;
}

std::vector<int64_t> Sizes(std::vector<int64_t> full, std::vector<int64_t> smoke)
{
    return Smoke() ? smoke : full;
}

const std::string& Folder()
{
    return g_folder;
}

Reporter::Reporter(OutputOptions options)
    : ConsoleReporter(options)
{
}

void Reporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& r : runs)
        if (r.error_occurred)
            failures.push_back(r.benchmark_name() + ": " + r.error_message);
    ConsoleReporter::ReportRuns(runs);
}

std::function<void(benchmark::State&)> Guarded(const std::string& name, std::function<void(benchmark::State&)> run)
{
    return [name, run = std::move(run)](benchmark::State& state) {
        try {
            run(state);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        } catch (...) {
            state.SkipWithError("an exception");
        }
        if (state.error_occurred())
            g_guardedFailures.push_back(name);
    };
}

int RunSpecified(Reporter* display)
{
    Reporter own(Terminal() ? Reporter::OO_Color : Reporter::OO_None);
    Reporter& report = display ? *display : own;
    // Failures from earlier calls stay in both lists, so only what lies past these two marks
    // belongs to this call.
    const size_t before = report.Failures().size();
    const size_t guardedBefore = g_guardedFailures.size();
    benchmark::RunSpecifiedBenchmarks(&report);
    std::vector<std::string> failed(report.Failures().begin() + static_cast<std::ptrdiff_t>(before), report.Failures().end());
    // A repetition's error does not show among the aggregates of the others.
    for (size_t i = guardedBefore; i < g_guardedFailures.size(); ++i) {
        const std::string& name = g_guardedFailures[i];
        // The slash keeps similar names apart: for "Load", a failure "Load/8: ..." already covers
        // it, but "LoadAll/8: ..." does not.
        if (std::none_of(failed.begin(), failed.end(), [&](const std::string& f) { return f.rfind(name + "/", 0) == 0; }))
            failed.push_back(name + ": a run reported an error");
    }
    if (failed.empty())
        return 0;
    std::fflush(stdout);
    std::fprintf(stderr, "%zu benchmark run(s) reported an error:\n", failed.size());
    for (const std::string& f : failed)
        std::fprintf(stderr, "  %s\n", f.c_str());
    return 1;
}

int Main(int argc, char** argv, const std::string& parent, const std::string& name,
    const std::function<int(int& argc, char** argv)>& body)
{
    std::string pattern = parent + "/" + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "%s: cannot make a folder in %s: %s\n", name.c_str(), parent.c_str(), std::strerror(errno));
        return 1;
    }
    g_folder = pattern;
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    // The child leaves here, so only the parent reaches the removal of the folder.
    if (child == 0)
        return RunChild(argc, argv, name, body);
    int code = 1;
    if (child < 0) {
        std::fprintf(stderr, "%s: cannot start the run: %s\n", name.c_str(), std::strerror(errno));
    } else {
        // An interrupt ends the run (one sent to this process alone is passed on to it);
        // this process stays to remove its folder.
        g_child = child;
        // Installed after the fork, so the child keeps its own signal handling and a signal passed
        // on can end it.
        for (const int s : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
            std::signal(s, PassOn);
        int status = 0;
        pid_t ended = -1;
        while ((ended = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        if (ended != child)
            std::fprintf(stderr, "%s: the run could not be waited for: %s\n", name.c_str(), std::strerror(errno));
        else if (WIFEXITED(status))
            code = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) {
            // SIGTERM, 15 on Linux, gives 143, as a shell would report it.
            code = 128 + WTERMSIG(status);
            std::fprintf(stderr, "%s: the run ended by signal %d (%s)\n", name.c_str(), WTERMSIG(status),
                strsignal(WTERMSIG(status)));
        }
    }
    std::error_code removed;
    std::filesystem::remove_all(g_folder, removed);
    if (removed) {
        std::fprintf(stderr, "%s: %s was not removed: %s\n", name.c_str(), g_folder.c_str(), removed.message().c_str());
        // A folder left behind fails a run that went well, but does not hide the code of one that
        // had already failed.
        code = code == 0 ? 1 : code;
    }
    return code;
}

} // namespace Bench
