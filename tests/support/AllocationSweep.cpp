#include "support/AllocationSweep.h"

#include <cerrno>
#include <exception>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace AllocationSweep {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How many runs are in hand at once (ZEL_SWEEP_WORKERS; 2 unless set).
int Workers()
{
    const char* set = std::getenv("ZEL_SWEEP_WORKERS");
    const int n = set ? std::atoi(set) : 2;
    return n > 0 ? n : 1;
}

void WriteAll(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// One run in hand: its child, the pipe it writes its findings into, what came so far.
struct Child {
    size_t k = 0;
    pid_t pid = -1;
    int fd = -1;
    std::string folder;
    std::string said;
    Clock::time_point started;
};

// The child's end: the run in its folder, its findings through `fd`, then out without
// anything of the parent's exit (its tests, its static objects).
[[noreturn]] void RunChild(const Job& job, size_t k, const std::string& folder, int fd)
{
    // A run that ends the program says where.
    std::set_terminate([] {
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_print_stack_trace();
#endif
        std::abort();
    });
    std::string said;
    if (chdir(folder.c_str()) != 0) {
        said = "unreached\ncannot enter " + folder + "\n";
    } else {
        // Nothing of the run goes further up: the parent's frames above are copies.
        bool reached = false;
        try {
            const Findings found = job.run(k, reached);
            said = reached ? "reached\n" : "unreached\n";
            for (const std::string& f : found)
                said += f + "\n";
        } catch (const std::exception& e) {
            said = std::string("reached\nthe job let an exception through: ") + e.what() + "\n";
        } catch (...) {
            said = "reached\nthe job let an exception through\n";
        }
    }
    WriteAll(fd, said);
    close(fd);
    _exit(0);
}

Child Start(const Job& job, size_t k, const std::string& root)
{
    Child c;
    c.k = k;
    c.folder = root + "/k" + std::to_string(k);
    fs::remove_all(c.folder);
    fs::copy(root + "/start", c.folder, fs::copy_options::recursive);
    int pipes[2];
    if (pipe(pipes) != 0)
        return c;
    c.started = Clock::now();
    c.pid = fork();
    if (c.pid == 0) {
        close(pipes[0]);
        RunChild(job, k, c.folder, pipes[1]);
    }
    close(pipes[1]);
    c.fd = pipes[0];
    return c;
}

// Reads what the child says until it ends or its time is up; its findings, the first line
// ("reached" or "unreached") left in `first`.
std::vector<std::string> Finish(Child& c, int secondsPerRun, std::string& first)
{
    std::vector<std::string> lines;
    if (c.pid < 0) {
        first = "unreached";
        return { "the run could not be started" };
    }
    bool hung = false;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::seconds(secondsPerRun) - (Clock::now() - c.started);
        if (left <= Clock::duration::zero()) {
            hung = true;
            break;
        }
        pollfd p { c.fd, POLLIN, 0 };
        const int ready = poll(&p, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        const ssize_t n = read(c.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        c.said.append(buffer, static_cast<size_t>(n));
    }
    close(c.fd);
    if (hung)
        kill(c.pid, SIGKILL);
    int status = 0;
    while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    size_t at = 0;
    first.clear();
    while (at < c.said.size()) {
        const size_t end = c.said.find('\n', at);
        const std::string line = c.said.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (first.empty())
            first = line;
        else
            lines.push_back(line);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    if (hung)
        lines.push_back("the job never ended (killed after " + std::to_string(secondsPerRun) + " s)");
    else if (WIFSIGNALED(status))
        lines.push_back(std::string("the program ended: ") + strsignal(WTERMSIG(status)));
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        lines.push_back("the program ended with status " + std::to_string(WEXITSTATUS(status)));
    else if (first.empty())
        lines.push_back("the run said nothing");
    // A run that ended the program came to its failing allocation.
    if (first.empty())
        first = "reached";
    return lines;
}

// A folder of its own on a file system in memory (/dev/shm), removed when it goes: the
// runs' flushes then wait for no disk. None where there is none.
class MemoryFolder {
public:
    MemoryFolder()
    {
        std::string pattern = "/dev/shm/zelsweep-XXXXXX";
        if (access("/dev/shm", W_OK) == 0 && mkdtemp(pattern.data()))
            strPath = pattern;
    }
    ~MemoryFolder()
    {
        std::error_code ec;
        if (!strPath.empty())
            fs::remove_all(strPath, ec);
    }
    MemoryFolder(const MemoryFolder&) = delete;
    MemoryFolder& operator=(const MemoryFolder&) = delete;
    const std::string& Path() const { return strPath; }

private:
    std::string strPath;
};

} // namespace

Outcome Run(const std::string& folder, const Job& job, int secondsPerRun)
{
    Outcome out;
    const Clock::time_point began = Clock::now();
    const MemoryFolder inMemory;
    const std::string root = inMemory.Path().empty() ? folder : inMemory.Path();
    fs::create_directories(root + "/start");
    job.prepare(root + "/start");

    // The run in which nothing fails is what the others are compared with.
    const std::string reference = root + "/reference";
    {
        Child c = Start(job, 0, root);
        std::string first;
        const std::vector<std::string> found = Finish(c, secondsPerRun, first);
        fs::remove_all(reference);
        fs::rename(c.folder, reference);
        for (const std::string& f : found)
            out.faults.push_back("k = 0 (nothing fails): " + f);
        if (!found.empty())
            return out;
    }

    // ZEL_SWEEP_ONLY=k runs that one alone (to look at it by hand).
    if (const char* only = std::getenv("ZEL_SWEEP_ONLY")) {
        const size_t k = std::strtoul(only, nullptr, 10);
        Child c = Start(job, k, root);
        std::string first;
        std::vector<std::string> found = Finish(c, secondsPerRun, first);
        if (job.look)
            for (const std::string& f : job.look(c.folder, reference))
                found.push_back(f);
        for (const std::string& f : found)
            out.faults.push_back("k = " + std::to_string(k) + ": " + f);
        out.points = first == "reached" ? k : 0;
        return out;
    }
    const int workers = Workers();
    std::map<size_t, std::vector<std::string>> faults;
    std::vector<Child> running;
    size_t next = 1;
    size_t end = 0; // the first k whose allocation never came
    while (end == 0 || !running.empty()) {
        while (end == 0 && static_cast<int>(running.size()) < workers)
            running.push_back(Start(job, next++, root));
        Child c = running.front();
        running.erase(running.begin());
        std::string first;
        std::vector<std::string> found = Finish(c, secondsPerRun, first);
        if (first == "unreached") {
            if (end == 0 || c.k < end)
                end = c.k;
            fs::remove_all(c.folder);
            continue;
        }
        if (job.look) {
            for (const std::string& f : job.look(c.folder, reference))
                found.push_back(f);
        }
        if (!found.empty())
            faults[c.k] = found;
        fs::remove_all(c.folder);
    }
    out.points = end - 1;
    for (const auto& [k, found] : faults) {
        if (k >= end)
            continue;
        for (const std::string& f : found)
            out.faults.push_back("k = " + std::to_string(k) + ": " + f);
    }
    out.seconds = std::chrono::duration<double>(Clock::now() - began).count();
    return out;
}

} // namespace AllocationSweep
