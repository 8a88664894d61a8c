#pragma once
// A part of a long job run apart while the window's thread goes on: the work on a thread
// of its own, this thread's event loop turning meanwhile with a look every few
// milliseconds (to show how far the work is and to pass a Cancel on), the loop left as
// soon as the work has ended, the thread joined on every way out, and what the work
// throws handed back here once the thread has ended, as if the work had run here.
//
// Header only: the export library, which links nothing of the platform, writes its
// workbook through it too.
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>

namespace ApartJob {

// Runs `work` to its end on a thread of its own (here, when no thread can be had) while
// this thread's event loop goes on; every `everyMs` ms `look` runs here. When the loop
// ends before the work (the program quits) or `look` throws, `stop` (which must not
// throw) asks the work to end at its next point where nothing is half done, and the
// thread is joined before this returns. What `work` throws is thrown again here, else
// what `look` threw; nothing is thrown through the event loop.
inline void Run(const std::function<void()>& work, const std::function<void()>& look, const std::function<void()>& stop,
    int everyMs)
{
    std::atomic<bool> finished { false };
    std::exception_ptr thrown;
    std::exception_ptr lookThrew;
    // Made before the thread and gone after its join, so that the work's end can quit it
    // from there however soon it comes (a quit still queued goes with it).
    QEventLoop loop;
    const auto run = [&]() noexcept {
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
        finished = true;
        // Queued by name, so that the call is made and freed by Qt alone and nothing of
        // this code crosses the threads through Qt's queue.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    };
    {
        struct Joined {
            const std::function<void()>& stop;
            const std::atomic<bool>& finished;
            std::thread thread;
            ~Joined()
            {
                if (!thread.joinable())
                    return;
                if (!finished)
                    stop();
                thread.join();
            }
        } worker { stop, finished, {} };
        try {
            worker.thread = std::thread(run);
        } catch (const std::system_error&) {
            run();
        }
        if (!finished) {
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
                try {
                    look();
                } catch (...) {
                    lookThrew = std::current_exception();
                    timer.stop();
                    stop();
                    loop.quit();
                }
            });
            timer.start(everyMs);
            if (!finished)
                loop.exec();
        }
    }
    if (thrown)
        std::rethrow_exception(thrown);
    if (lookThrew)
        std::rethrow_exception(lookThrew);
}

} // namespace ApartJob
