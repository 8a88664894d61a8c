// The part of a job run apart: its end leaves the event loop without waiting for the
// next look, and a look that throws stops the work and is thrown here, never through
// the event loop.
#include "platform/ApartJob.h"

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> g_warnings;

void KeepWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings.push_back(text.toStdString());
}

} // namespace

TEST(ApartJob, TheWorksEndLeavesTheLoopBeforeTheNextLook)
{
    int looks = 0;
    // The first look would come after five seconds; the work takes a hundredth of one.
    ApartJob::Run(
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }, [&looks] { ++looks; }, [] {}, 5000);
    EXPECT_EQ(looks, 0);
}

TEST(ApartJob, ALookThatThrowsStopsTheWorkAndIsThrownHereNotThroughTheLoop)
{
    std::atomic<bool> stopped { false };
    bool ended = false;
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarnings);
    std::string what;
    try {
        ApartJob::Run(
            [&] {
                // Until it is asked to stop (a minute at the most).
                for (int i = 0; i < 60000 && !stopped; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ended = true;
            },
            [] { throw std::runtime_error("the look broke"); }, [&stopped]() noexcept { stopped = true; }, 5);
    } catch (const std::runtime_error& e) {
        what = e.what();
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(what, "the look broke");
    EXPECT_TRUE(stopped) << "the work was asked to stop";
    EXPECT_TRUE(ended) << "and had ended when the throw came here";
    EXPECT_EQ(g_warnings, std::vector<std::string> {}) << "nothing went through the event loop";
}
