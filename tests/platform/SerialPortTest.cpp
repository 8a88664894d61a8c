// The serial port against a pseudo-terminal whose other end the test plays.
#include "platform/SerialPort.h"

#include "platform/SerialPortMap.h"
#include "support/PtyPeer.h"
#include "support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Whole milliseconds since the given moment, on a clock that changes to the system time do not
// move.
int64_t Elapsed(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - since).count();
}

// Each test starts with the port open on the peer's terminal at 57600 baud, 8 data bits, no parity
// and 1 stop bit. No time-outs are set, so a read waits for its full count unless the test changes
// that. The peer is declared first and therefore destroyed last, after the port has closed.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here skips the body of the test, so no test runs on a port that did
        // not open.
        ASSERT_TRUE(peer.IsOpen());
        ASSERT_TRUE(port.Open(peer.SlaveName())) << port.LastError();
        ASSERT_TRUE(port.Configure({ 57600, 8, SerialPort::NoParity, 1 })) << port.LastError();
    }

    PtyPeer peer;
    SerialPort port;
};

TEST_F(SerialPortTest, OneMegabyteGoesOutAndComesBackWithoutLoss)
{
    peer.StartEcho();
    std::vector<unsigned char> sent(1 << 20);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (auto& b : sent)
        b = static_cast<unsigned char>(random());
    // What has come, or a wait of at most 5 s for the first byte: a stalled line fails
    // the test instead of hanging it.
    SerialPort::Timeouts t;
    // Both values at kForever select the mode that waits only for the first byte; the constant
    // then bounds that wait.
    t.readInterval = t.readMultiplier = SerialPort::kForever;
    t.readConstant = 5000;
    t.writeConstant = 5000;
    port.SetTimeouts(t);

    // Reading has to run beside the writing: the echo comes back while bytes still go out, and
    // with nobody taking it the buffers would fill and both directions would stall.
    auto reader = std::async(std::launch::async, [&] {
        std::vector<unsigned char> got;
        unsigned char buf[3000];
        while (got.size() < sent.size()) {
            const int n = port.Read(buf, sizeof buf);
            // Zero is a time-out and -1 an error; either ends the loop, and the short result then
            // fails the comparison.
            if (n <= 0)
                break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    });
    size_t written = 0;
    while (written < sent.size()) {
        // A write may take fewer bytes than offered, so the position moves on by what was taken.
        const int n = port.Write(sent.data() + written, std::min<size_t>(1000, sent.size() - written));
        ASSERT_GT(n, 0) << port.LastError();
        written += static_cast<size_t>(n);
    }
    ASSERT_EQ(reader.wait_for(60s), std::future_status::ready);
    // Compared as a truth value so that a failure does not print a megabyte of bytes.
    EXPECT_TRUE(reader.get() == sent);
}

TEST_F(SerialPortTest, ABlockedReaderEndsWithAnErrorWhenThePeerGoesAway)
{
    auto reader = std::async(std::launch::async, [&] {
        unsigned char buf[16];
        return port.Read(buf, sizeof buf); // no time-out: waits for all 16 bytes
    });
    // Three of the 16 bytes wanted: the pause lets the reader take them and block for the rest
    // before the line ends.
    ASSERT_TRUE(peer.Write("abc"));
    std::this_thread::sleep_for(50ms);
    peer.Close();
    ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(reader.get(), 3); // what came before the end is delivered
    unsigned char buf[4];
    const auto start = std::chrono::steady_clock::now();
    // With the three bytes already delivered, the next read has only the lost line to report, and
    // does so without waiting.
    EXPECT_EQ(port.Read(buf, sizeof buf), -1);
    EXPECT_LT(Elapsed(start), 5000);
    EXPECT_FALSE(port.LastError().empty());
}

TEST_F(SerialPortTest, InterruptStopsABlockedReadAndEveryLaterOneUntilResumed)
{
    auto reader = std::async(std::launch::async, [&] {
        unsigned char buf[16];
        return port.Read(buf, sizeof buf);
    });
    // Gives the reader time to enter the read, so that the interrupt meets a blocked call and not
    // one still to come.
    std::this_thread::sleep_for(50ms);
    port.Interrupt();
    ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(reader.get(), -1);
    unsigned char buf[4];
    // The interrupt stays in force: this read fails on its own, although nothing interrupted it
    // again.
    EXPECT_EQ(port.Read(buf, sizeof buf), -1);
    port.Resume();
    SerialPort::Timeouts atOnce;
    // With only the interval set, a read returns what is there at once, so the bytes need the
    // pause below to arrive first.
    atOnce.readInterval = SerialPort::kForever;
    port.SetTimeouts(atOnce);
    ASSERT_TRUE(peer.Write("xy"));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(port.Read(buf, sizeof buf), 2);
}

TEST_F(SerialPortTest, ReadTimeoutsFollowTheDeviceSettings)
{
    struct Case {
        const char* name;
        SerialPort::Timeouts t;
        std::string waiting; // bytes sent before the read
        int expected;        // bytes the read of 8 returns
        int minMs, maxMs;    // how long it may take
    };
    const uint32_t F = SerialPort::kForever;
    // The first three time-outs are the read interval, multiplier and constant. The total limit is
    // the multiplier times the bytes asked for plus the constant: { F, 10, 100 } with a read of 8
    // gives 10 * 8 + 100 = 180 ms. The lower bounds sit a little under the nominal times, here
    // 160, to allow for timer rounding, and the upper ones leave room for a busy machine.
    const Case cases[] = {
        // What returns without waiting has limits well below the time-outs it would wait.
        { "at once, nothing there", { F, 0, 0, 0, 0 }, "", 0, 0, 1000 },
        { "at once, what is there", { F, 0, 0, 0, 0 }, "abc", 3, 0, 1000 },
        { "first byte, nothing comes", { F, F, 150, 0, 0 }, "", 0, 130, 2000 },
        { "first byte, what is there", { F, F, 3000, 0, 0 }, "ab", 2, 0, 1000 },
        { "total limit, part comes", { F, 10, 100, 0, 0 }, "abcd", 4, 160, 2000 },
        { "total limit, all comes", { F, 10, 3000, 0, 0 }, "abcdefgh", 8, 0, 1000 },
        { "gap between bytes", { 50, 0, 0, 0, 0 }, "ab", 2, 40, 2000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing left over from the case before may count in this one.
        ASSERT_TRUE(port.Purge());
        port.SetTimeouts(c.t);
        if (!c.waiting.empty()) {
            ASSERT_TRUE(peer.Write(c.waiting));
        }
        // Lets the bytes reach the port first, since the cases that return at once would otherwise
        // find nothing. The clock starts after this pause, so it is not part of the measured time.
        std::this_thread::sleep_for(30ms);
        unsigned char buf[8];
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(port.Read(buf, sizeof buf), c.expected);
        const int64_t ms = Elapsed(start);
        EXPECT_GE(ms, c.minMs);
        EXPECT_LE(ms, c.maxMs);
    }
}

TEST_F(SerialPortTest, PurgeDropsWaitingInputAndErrorsReportWhatWaits)
{
    ASSERT_TRUE(peer.Write("12345"));
    std::this_thread::sleep_for(50ms);
    SerialPort::LineStatus status;
    // Reports how many bytes wait without taking them; they are still there for the purge.
    ASSERT_TRUE(port.ClearErrors(&status));
    EXPECT_EQ(status.bytesWaiting, 5);
    EXPECT_FALSE(status.Any());
    // The first argument selects the input, which is what the count below checks.
    ASSERT_TRUE(port.Purge(true, false));
    ASSERT_TRUE(port.ClearErrors(&status));
    EXPECT_EQ(status.bytesWaiting, 0);
}

TEST_F(SerialPortTest, ModemLinesAreNoFailureWhereTheDriverHasNone)
{
    // A pseudo-terminal has no modem lines to set, and the port treats that as success so that
    // callers need no special case.
    EXPECT_TRUE(port.SetRts(true));
    EXPECT_TRUE(port.SetRts(false));
    EXPECT_TRUE(port.SetDtr(true));
    EXPECT_TRUE(port.SetDtr(false));
}

TEST_F(SerialPortTest, APortOpensOnceAtATime)
{
    SerialPort second;
    // The fixture's port already holds this terminal. The refusal comes with a reason, and closing
    // the first port is enough to free the line.
    EXPECT_FALSE(second.Open(peer.SlaveName()));
    EXPECT_FALSE(second.LastError().empty());
    port.Close();
    EXPECT_TRUE(second.Open(peer.SlaveName())) << second.LastError();
}

TEST_F(SerialPortTest, ASwapHandsTheOpenLineWithItsSettingsAndRecordToTheOther)
{
    SerialPort::Timeouts t;
    t.readInterval = t.readMultiplier = SerialPort::kForever;
    t.readConstant = 2000;
    port.SetTimeouts(t);
    port.RecordLines(true);
    // Puts one entry in the record before the swap, to show that the record moves along with the
    // line.
    ASSERT_EQ(port.Write("a", 1), 1);
    SerialPort other;
    // A true exchange: the fixture's port gets what the fresh object had, which is no open line,
    // no recording and an empty record.
    other.Swap(port);
    EXPECT_FALSE(port.IsOpen());
    ASSERT_TRUE(other.IsOpen());
    EXPECT_EQ(other.Name(), peer.SlaveName());
    EXPECT_EQ(other.GetTimeouts().readConstant, 2000u);
    EXPECT_TRUE(other.IsRecordingLines());
    EXPECT_FALSE(port.IsRecordingLines());
    ASSERT_EQ(other.LineRecord().size(), 1u) << "the write before the swap";
    EXPECT_TRUE(port.LineRecord().empty());
    // The line works on through the other object, and the first can open another line.
    ASSERT_TRUE(peer.Write("xyz"));
    char got[3] = {};
    EXPECT_EQ(other.Read(got, sizeof got), 3);
    EXPECT_EQ(std::string(got, 3), "xyz");
    // Written through the first object before the swap; the byte is still on the line for the peer
    // to read.
    EXPECT_EQ(peer.Read(1, 1000), "a");
    other.Interrupt();
    EXPECT_EQ(other.Read(got, 1), -1) << "its interrupt is its own";
    EXPECT_FALSE(port.IsInterrupted());
    PtyPeer second;
    EXPECT_TRUE(port.Open(second.SlaveName())) << port.LastError();
}

TEST_F(SerialPortTest, LineSettingsOutsideTheSupportedSetAreRefused)
{
    EXPECT_TRUE(port.Configure({ 9600, 8, SerialPort::EvenParity, 2 }));
    EXPECT_TRUE(port.Configure({ 9600, 7, SerialPort::OddParity, 1 }));
    // Each refusal changes one value of a setting that is otherwise supported: the speed, then the
    // data bits, then the stop bits.
    EXPECT_FALSE(port.Configure({ 12345, 8, SerialPort::NoParity, 1 }));
    EXPECT_FALSE(port.Configure({ 9600, 9, SerialPort::NoParity, 1 }));
    EXPECT_FALSE(port.Configure({ 9600, 8, SerialPort::NoParity, 3 }));
}

TEST(SerialPort, AMissingPortFailsWithTheSystemsText)
{
    SerialPort port;
    EXPECT_FALSE(port.Open("/dev/no-such-port"));
    EXPECT_FALSE(port.LastError().empty());
    unsigned char buf[1];
    // Without an open line both calls fail at once with -1 instead of waiting for bytes.
    EXPECT_EQ(port.Read(buf, 1), -1);
    EXPECT_EQ(port.Write(buf, 1), -1);
}

TEST_F(SerialPortTest, RtsToggleRaisesRtsAroundEachWriteWhereTheDriverCannot)
{
    using E = SerialPort::LineEvent;
    port.RecordLines(true);
    // Before the toggle is on, a write records nothing but the bytes sent.
    ASSERT_TRUE(port.Write("ab", 2) == 2);
    ASSERT_TRUE(port.SetRtsToggle(true)); // a pseudo-terminal has no RS-485 mode
    ASSERT_TRUE(port.Write("cde", 3) == 3);
    ASSERT_TRUE(port.Write("f", 1) == 1);
    ASSERT_TRUE(port.SetRtsToggle(false));
    ASSERT_TRUE(port.Write("g", 1) == 1);
    std::vector<std::pair<E::Kind, size_t>> got;
    for (const E& e : port.LineRecord())
        got.emplace_back(e.kind, e.bytes);
    // Turning the toggle on first lowers RTS, its resting state. Each write then raises it, sends,
    // waits until the bytes have drained and lowers it again; lowering it before the drain would
    // cut off the end of the data. Turning the toggle off adds no entry, so the last write stands
    // alone as at the start.
    const std::vector<std::pair<E::Kind, size_t>> expected = {
        { E::Sent, 2 },
        { E::RtsDown, 0 },
        { E::RtsUp, 0 },
        { E::Sent, 3 },
        { E::Drained, 0 },
        { E::RtsDown, 0 },
        { E::RtsUp, 0 },
        { E::Sent, 1 },
        { E::Drained, 0 },
        { E::RtsDown, 0 },
        { E::Sent, 1 },
    };
    EXPECT_EQ(got, expected);
    // The order on the line is checked too: the toggling neither loses nor rearranges bytes.
    EXPECT_EQ(peer.Read(7, 2000), "abcdefg");
}

TEST(SerialPortMap, ZelSerialPortsNamesTheComsByPosition)
{
    struct Case {
        const char* list;
        std::vector<std::string> coms; // COM1 .. COM8
    };
    // A colon ends each position and an empty one leaves its COM without a device:
    // "/dev/a::/dev/c:" names COM1 and COM3. In the last list seven colons put /dev/h at COM8, and
    // the ninth entry is dropped.
    const Case cases[] = {
        { "", { "", "", "", "", "", "", "", "" } },
        { "/dev/a", { "/dev/a", "", "", "", "", "", "", "" } },
        { "/dev/a::/dev/c:", { "/dev/a", "", "/dev/c", "", "", "", "", "" } },
        { ":::::::/dev/h:/dev/i", { "", "", "", "", "", "", "", "/dev/h" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // The list is in force only while this object lives, so the map has to be taken inside its
        // scope.
        ScopedSerialPorts ports(c.list);
        const SerialPortMap map = SerialPortMap::Current();
        for (int com = 1; com <= 8; ++com)
            EXPECT_EQ(map.Path(com), c.coms[static_cast<size_t>(com - 1)]) << com;
        // Numbers outside 1 to 8 give an empty path, not an error.
        EXPECT_EQ(map.Path(0), "");
        EXPECT_EQ(map.Path(9), "");
        EXPECT_EQ(map.Empty(), std::string(c.list).find('/') == std::string::npos);
    }
    // Writing the list back drops the empty positions at the end but keeps the one in the middle,
    // which COM3 needs to stay third.
    EXPECT_EQ(SerialPortMap::FromList("/dev/a::/dev/c::").ToList(), "/dev/a::/dev/c");
}

TEST(SerialPortMap, ByDefaultTheFirstEightDevicesWithHardwareBehindThem)
{
    TempFolder dir;
    namespace fs = std::filesystem;
    // USB adapters first, then modems, then built-in ports whose driver found a UART.
    const struct {
        const char* name;
        bool device;
        // Type 0 means that the driver found no UART, so ttyS1 is left out while ttyS3 with type 1
        // counts.
        int uart; // the type file of a built-in port (-1: none)
    } ttys[] = {
        { "ttyS1", true, 0 },
        { "ttyS10", true, 4 },
        { "ttyS0", true, 4 },
        { "ttyUSB1", true, -1 },
        { "ttyACM0", true, -1 },
        { "ttyUSB0", true, -1 },
        { "ttyS2", false, 4 },
        { "tty0", true, -1 },
        { "ttyUSBx", true, -1 },
        { "ttyACM1", true, -1 },
        { "ttyACM2", true, -1 },
        { "ttyS3", true, 1 },
        { "ttyS4", true, 4 },
    };
    // Builds a small copy of the system's tty folder. ttyS2 has no device entry, tty0 is of none
    // of the wanted kinds and ttyUSBx has no number, so these are passed over. They are listed out
    // of order so that the sorting has work to do.
    for (const auto& t : ttys) {
        const fs::path folder = fs::path(dir.Path()) / "tty" / t.name;
        fs::create_directories(folder);
        if (t.device)
            fs::create_directory(folder / "device");
        if (t.uart >= 0)
            WriteText((folder / "type").string(), std::to_string(t.uart) + "\n");
    }
    const SerialPortMap map = SerialPortMap::FromSystem(dir.File("tty"), "/dev");
    // Numbers sort by value within each kind: ttyS10 comes after ttyS4, which makes it ninth and
    // leaves it without a COM. Sorted as text it would have taken a place before ttyS3.
    const std::vector<std::string> expected = { "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyACM1",
        "/dev/ttyACM2", "/dev/ttyS0", "/dev/ttyS3", "/dev/ttyS4" };
    for (int com = 1; com <= 8; ++com)
        EXPECT_EQ(map.Path(com), expected[static_cast<size_t>(com - 1)]) << com;
    // A system without that folder gives an empty map, not a failure.
    EXPECT_TRUE(SerialPortMap::FromSystem(dir.File("missing")).Empty());
}

} // namespace
