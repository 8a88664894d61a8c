/*
 * Prepares outside the signal handlers whatever they need, so that the handlers themselves make
 * only simple system calls. Checkpoints format the crash line in advance, and the crash handler
 * appends it to the log before ending the process. Termination signals travel as bytes through a
 * pipe that TakeTerminationSignal drains. The priority functions only ever lower a nice value,
 * within the limit BestNice works out.
 */
#include "platform/System.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace System {
namespace {

// The best nice value this user may set: 20 - RLIMIT_NICE, never below -10 so that the
// desktop keeps running smoothly even for a privileged user.
int BestNice()
{
    struct rlimit rl;
    int target = -10;
    // A limit of 25 gives -5 and one of 40 gives -20, raised to -10 below. A limit of 0 gives 20,
    // which is above any real nice value, so the callers change nothing.
    if (geteuid() != 0 && getrlimit(RLIMIT_NICE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        target = 20 - static_cast<int>(rl.rlim_cur);
    return target < -10 ? -10 : target;
}

char g_logPath[4096];
// Two line buffers; the handler reads the one that is complete.
char g_lines[2][96];
size_t g_lineLen[2];
volatile sig_atomic_t g_current = 0;
volatile sig_atomic_t g_installed = 0;

void CrashHandler(int sig)
{
    const int idx = g_current;
    // As the log is opened elsewhere: never through a link (symbolic or hard), never
    // blocking, owner only.
    const int fd = open(g_logPath, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
            const ssize_t n = write(fd, g_lines[idx], g_lineLen[idx]);
            (void)n;
        }
        close(fd);
    }
    // With the default action restored, the raised signal ends the process with its own status
    // once the handler returns and the signal is unblocked.
    signal(sig, SIG_DFL);
    raise(sig);
}

int g_pipe[2] = { -1, -1 };

void TerminationHandler(int sig)
{
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    // The write end does not block, so a full pipe loses the byte instead of stalling the
    // interrupted code, whose errno is put back afterwards.
    if (g_pipe[1] >= 0) {
        const ssize_t n = write(g_pipe[1], &b, 1);
        (void)n;
    }
    errno = saved;
}

} // namespace

void SetCrashCheckpoint(int code)
{
    const int next = 1 - g_current;
    const int n = std::snprintf(g_lines[next], sizeof g_lines[next], "Fatal Error encountered! Code = %d\n", code);
    g_lineLen[next] = n > 0 ? static_cast<size_t>(n) : 0;
    // Keeps the compiler from moving the index switch ahead of the buffer writes; a handler
    // interrupting this thread then finds a finished line.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_current = next;
}

void InstallCrashHandler(const std::string& logPath)
{
    std::snprintf(g_logPath, sizeof g_logPath, "%s", logPath.c_str());
    // Only the first installation sets code 0; a later one, perhaps with a new path, keeps the
    // last checkpoint.
    if (!g_installed)
        SetCrashCheckpoint(0);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = CrashHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (int sig : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT })
        sigaction(sig, &sa, nullptr);
    g_installed = 1;
}

int InstallTerminationPipe()
{
    if (g_pipe[0] >= 0)
        return g_pipe[0];
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return -1;
    }
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = TerminationHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : { SIGTERM, SIGINT, SIGHUP })
        sigaction(sig, &sa, nullptr);
    return g_pipe[0];
}

int TakeTerminationSignal()
{
    if (g_pipe[0] < 0)
        return 0;
    int last = 0;
    unsigned char buf[16];
    ssize_t n;
    // The read end does not block, so the loop stops once the pipe is drained. Pending bytes 15
    // and 2 give 2.
    while ((n = read(g_pipe[0], buf, sizeof buf)) > 0)
        last = buf[n - 1];
    return last;
}

void RaiseProcessPriority()
{
    const int target = BestNice();
    const int current = getpriority(PRIO_PROCESS, 0);
    if (target < current)
        setpriority(PRIO_PROCESS, 0, target);
}

void RaiseThreadPriority()
{
    // Linux keeps a nice value per thread; the thread's id names it.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    // -1 is also a valid nice value, so only errno tells it from a failure.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0)
        return;
    const int best = BestNice();
    // From nice 0 with a best of -5 the target is -1; at -5 already, it stays -5 and nothing is
    // set.
    const int target = current - 1 < best ? best : current - 1;
    if (target < current)
        setpriority(PRIO_PROCESS, tid, target);
}

} // namespace System
