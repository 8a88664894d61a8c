// The screen saver held off through the desktop's service, on a private message bus with
// a stand-in for the service; without a bus or service nothing fails.
#include "platform/gui/Desktop.h"

#include "support/ScreenSaverStub.h"

#include <gtest/gtest.h>

namespace {

TEST(Desktop, WithoutABusNothingFails)
{
    Desktop::SetScreenSaverBus("no-such-connection");
    EXPECT_FALSE(Desktop::InhibitScreenSaver("A session is running"));
    EXPECT_FALSE(Desktop::ScreenSaverInhibited());
    Desktop::ReleaseScreenSaver();
    Desktop::MessageBeep();
    Desktop::SetScreenSaverBus({});
}

TEST(Desktop, TheScreenSaverIsHeldOffOnceAndReleasedWithItsCookie)
{
    ScreenSaverStub bus;
    if (!bus.Running())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    Desktop::SetScreenSaverBus(ScreenSaverStub::ClientConnection());
    // A bus without the service.
    EXPECT_FALSE(Desktop::InhibitScreenSaver("A session is running"));
    EXPECT_FALSE(Desktop::ScreenSaverInhibited());

    ASSERT_TRUE(bus.StartService());
    EXPECT_TRUE(Desktop::InhibitScreenSaver("A session is running"));
    EXPECT_TRUE(Desktop::InhibitScreenSaver("A session is running"));
    EXPECT_EQ(bus.Inhibits(), 1) << "held once";
    EXPECT_TRUE(Desktop::ScreenSaverInhibited());
    Desktop::ReleaseScreenSaver();
    Desktop::ReleaseScreenSaver();
    EXPECT_EQ(bus.Releases(), 1);
    EXPECT_EQ(bus.Released(), ScreenSaverStub::kCookie);
    EXPECT_FALSE(Desktop::ScreenSaverInhibited());
    Desktop::SetScreenSaverBus({});
}

} // namespace
