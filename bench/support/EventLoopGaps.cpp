#include "support/EventLoopGaps.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kLookAfterNs = 30'000'000;
constexpr int64_t kLookEveryNs = 20'000'000;
constexpr int kMostFrames = 48;
// Frames of the stack that are the signal's own (the handler and the kernel's return).
constexpr int kSignalFrames = 2;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// What the handler took, for the watcher to read once `g_taken` is set.
void* g_frames[kMostFrames];
std::atomic<int> g_depth { 0 };
std::atomic<bool> g_taken { false };

void TakeStack(int)
{
    const int saved = errno;
    g_depth.store(backtrace(g_frames, kMostFrames), std::memory_order_relaxed);
    g_taken.store(true, std::memory_order_release);
    errno = saved;
}

int StackSignal()
{
    return SIGRTMIN + 5;
}

pthread_t g_window;

std::string FrameName(void* address)
{
    Dl_info info {};
    if (!dladdr(address, &info) || !info.dli_sname) {
        const char* file = info.dli_fname ? info.dli_fname : "?";
        const char* slash = std::strrchr(file, '/');
        return std::string("?(") + (slash ? slash + 1 : file) + ")";
    }
    int status = 0;
    char* readable = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : info.dli_sname;
    std::free(readable);
    // The arguments make the line long and say little.
    if (const size_t open = name.find('('); open != std::string::npos && open > 0)
        name.erase(open);
    return name;
}

} // namespace

EventLoopGaps::EventLoopGaps()
{
    g_window = pthread_self();
    struct sigaction action {};
    action.sa_handler = TakeStack;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(StackSignal(), &action, nullptr);
    // The first backtrace loads what it needs; the handler's must not.
    void* warm[2];
    backtrace(warm, 2);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
    watcher = std::thread([this] { Watch(); });
}

EventLoopGaps::~EventLoopGaps()
{
    ending = true;
    watcher.join();
}

void EventLoopGaps::Start()
{
    const std::lock_guard<std::mutex> guard(lock);
    longest = 0.0;
    current.clear();
    kept.clear();
    lastTickNs = NowNs();
    watching = true;
    timer.start(2);
}

double EventLoopGaps::Stop()
{
    Tick();
    watching = false;
    timer.stop();
    return longest * 1e3;
}

void EventLoopGaps::Tick()
{
    const int64_t now = NowNs();
    const std::lock_guard<std::mutex> guard(lock);
    const double gap = static_cast<double>(now - lastTickNs.load()) / 1e9;
    if (gap > longest) {
        longest = gap;
        kept = current;
    }
    current.clear();
    lastTickNs = now;
}

void EventLoopGaps::Watch()
{
    int64_t lookedAt = 0;
    while (!ending) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!watching)
            continue;
        const int64_t now = NowNs(), since = lastTickNs;
        if (now - since < kLookAfterNs || now - lookedAt < kLookEveryNs)
            continue;
        lookedAt = now;
        g_taken = false;
        if (pthread_kill(g_window, StackSignal()) != 0)
            continue;
        // A thread waiting in the kernel takes the signal once the call returns.
        for (int wait = 0; wait < 4000 && !g_taken.load(std::memory_order_acquire); ++wait)
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        if (!g_taken)
            continue;
        const int depth = g_depth.load(std::memory_order_relaxed);
        Sample sample;
        sample.intoGapMs = static_cast<double>(now - since) / 1e6;
        // Named now: a library the job loaded may be gone when the gap is told.
        for (int i = kSignalFrames; i < depth; ++i)
            sample.frames.push_back(FrameName(g_frames[i]));
        const std::lock_guard<std::mutex> guard(lock);
        // A tick since means the gap has ended: the stack belongs to no gap.
        if (lastTickNs == since)
            current.push_back(std::move(sample));
    }
}

std::string EventLoopGaps::LongestPlace() const
{
    const std::lock_guard<std::mutex> guard(lock);
    std::string text;
    for (const Sample& s : kept) {
        text += "  " + std::to_string(static_cast<int>(s.intoGapMs)) + " ms in:";
        std::string previous;
        int shown = 0;
        for (const std::string& name : s.frames) {
            if (name == previous)
                continue;
            previous = name;
            text += (shown++ ? " < " : " ") + name;
            // Below the job's own frames come the dialog, the event loop and main().
            if (name.find("QCoreApplication::notifyInternal2") != std::string::npos || shown >= 22)
                break;
        }
        text += "\n";
    }
    return text;
}
