#pragma once
// The longest the window's event loop went without a turn while it was watched (the
// longest time between two ticks of a 2 ms timer on the window's thread), and where the
// window's thread was during that gap: a watcher thread takes the window thread's stack
// (by a signal) every 20 ms of a gap longer than 30 ms, and the stacks of the longest gap
// are kept. Start() and Stop() on the window's thread.
#include <QTimer>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class EventLoopGaps {
public:
    EventLoopGaps();
    ~EventLoopGaps();
    EventLoopGaps(const EventLoopGaps&) = delete;
    EventLoopGaps& operator=(const EventLoopGaps&) = delete;

    void Start();
    // The longest gap since Start(), in ms.
    double Stop();
    // Where the window's thread was in the longest gap: one line a stack taken, each the
    // innermost frames first, with the time into the gap; empty when no gap was long
    // enough to be looked at.
    std::string LongestPlace() const;

private:
    struct Sample {
        double intoGapMs = 0.0;
        std::vector<std::string> frames; // innermost first
    };
    void Tick();
    void Watch();

    QTimer timer;
    std::atomic<int64_t> lastTickNs { 0 };
    std::atomic<bool> watching { false };
    std::atomic<bool> ending { false };
    std::thread watcher;
    double longest = 0.0;
    mutable std::mutex lock;
    std::vector<Sample> current; // of the gap in hand
    std::vector<Sample> kept;    // of the longest gap
};
