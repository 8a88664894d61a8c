// The device detection program, its reply and what the reply changes.
#include "acquisition/DevHelper.h"

#include "acquisition/AcquisitionWnd.h"
#include "acquisition/FakeDevices.h"
#include "context/DeviceTypes.h"
#include "platform/CopyDataEvent.h"
#include "platform/Files.h"
#include "platform/SerialPort.h"
#include "support/SensorEmulators.h"
#include "support/SyntheticEcg.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

// Takes the replies that arrive as events.
class Receiver : public QObject {
public:
    // Holds what ReadReply accepted, in order of arrival, while events counts each CopyDataEvent
    // whether its content was accepted or not. A test that expects silence therefore looks at
    // events: zero there means nothing was posted at all, not just nothing readable.
    std::vector<DevHelperReply> replies;
    int events = 0;

protected:
    bool event(QEvent* e) override
    {
        // Other event types must still reach QObject, which does its own work there, such as
        // deferred deletion.
        if (e->type() != CopyDataEvent::kType)
            return QObject::event(e);
        ++events;
        DevHelperReply r;
        if (CDevHelper::ReadReply(*static_cast<CopyDataEvent*>(e), &r))
            replies.push_back(r);
        return true;
    }
};

// Runs the event loop until the receiver has no detection program left, or the time is up.
void WaitForChild(Receiver& receiver, int ms)
{
    // Works for any started program, since the QProcess is looked up among the receiver's children
    // by its object name, which stays the same for the scripts. When the time runs out it returns
    // without a failure, so callers have to check the outcome themselves.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!receiver.findChild<QProcess*>("qxdev"))
            break;
    }
    QCoreApplication::processEvents(); // the posted reply
}

std::string Script(const std::string& name, const std::string& body)
{
    const std::string path = Files::WorkingFolder() + "/" + name;
    WriteText(path, "#!/bin/sh\n" + body + "\n");
    // The file is started directly, so it needs the execute bit; its first line then picks the
    // shell.
    chmod(path.c_str(), 0755);
    return path;
}

TEST(DevHelper, OnlyAReplyOfTwelveBytesWithItsIdentifierIsRead)
{
    // The nines differ from the values sent below, so a rejected read that wrote the device type
    // would show.
    DevHelperReply out { 9, 9, 9 };
    // In turn: the right identifier with 16 bytes, the right length with another identifier, and
    // the right identifier with 11 bytes.
    EXPECT_FALSE(CDevHelper::ReadReply(CopyDataEvent(55, ReplyBytes(3, 1, 0) + QByteArray(4, '\0')), &out));
    EXPECT_FALSE(CDevHelper::ReadReply(CopyDataEvent(54, ReplyBytes(3, 1, 0)), &out));
    EXPECT_FALSE(CDevHelper::ReadReply(CopyDataEvent(55, ReplyBytes(3, 1, 0).left(11)), &out));
    EXPECT_EQ(out.nReplyDeviceType, 9);
    // The negative option shows that the fields are read as signed numbers.
    ASSERT_TRUE(CDevHelper::ReadReply(CopyDataEvent(55, ReplyBytes(3, 1, -2)), &out));
    EXPECT_EQ(out.nReplyDeviceType, 3);
    EXPECT_EQ(out.nReplyOptionA, 1);
    EXPECT_EQ(out.nReplyOptionB, -2);
}

TEST(DevHelper, AReplySetsTheDeviceTypeAndTheAutomaticSearch)
{
    struct Case {
        DevHelperReply reply;
        int type; // the device type afterwards (1 before)
        int searchOn;
        int shortTimeouts; // of the pulse sensor
        int skipCalibration;
        BOOL goesOn; // the session start goes on
    };
    // Option A depends on the type: with 3 it skips the calibration, with 0 it shortens the pulse
    // sensor's timeouts. An option B of 1 turns the search off even when the type is not taken
    // over: { 6, 1, 1 } leaves type 1 and ignores option A, yet the search ends. Type 5 is stored
    // and still refuses the session start.
    const Case cases[] = {
        { { 3, 1, 0 }, 3, 1, 0, 1, TRUE },
        { { 3, 0, 0 }, 3, 1, 0, 0, TRUE },
        { { 0, 0, 1 }, 0, 0, 0, 0, TRUE },
        { { 0, 1, 0 }, 0, 1, 1, 0, TRUE },
        { { 7, 0, 0 }, 1, 1, 0, 0, TRUE },
        { { 6, 1, 1 }, 1, 0, 0, 0, TRUE },
        { { -3, 0, 0 }, 1, 1, 0, 0, TRUE },
        { { 11, 0, 0 }, 11, 1, 0, 0, TRUE },
        { { 10, 0, 0 }, 10, 1, 0, 0, TRUE },
        { { 5, 0, 0 }, 5, 1, 0, 0, FALSE },
        { { 5, 0, 1 }, 5, 0, 0, 0, FALSE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reply.nReplyDeviceType << " " << c.reply.nReplyOptionA << " "
                                        << c.reply.nReplyOptionB);
        ScriptedPrompt prompt; // nothing is shown here: the refusal is handed back
        FakeDevices fakes;
        CAcquisitionWnd& acq = theApp.AcqWnd.Create(fakes.Make());
        // No case replies with 1, so finding 1 afterwards means that the type was left alone.
        acq.SetDeviceType(1);
        acq.bSkipCalibration = 0;
        theApp.bAutoSearchHardware = 1;
        std::string refusal;
        EXPECT_EQ(ApplyDevHelperReply(c.reply, &refusal), c.goesOn);
        EXPECT_EQ(refusal, c.goesOn ? "" : "No sensor detected.");
        EXPECT_EQ(acq.GetDeviceType(), c.type);
        EXPECT_EQ(theApp.bAutoSearchHardware, c.searchOn);
        EXPECT_EQ(fakes.pulse->shortTimeouts, c.shortTimeouts);
        EXPECT_EQ(acq.bSkipCalibration, c.skipCalibration);
        theApp.AcqWnd.reset();
    }
    // The flag belongs to the global theApp and the last case leaves it 0, so it is put back for
    // the tests that follow.
    theApp.bAutoSearchHardware = 1;
}

// Runs the detection program beside the program; its replies, and how long it took (ms).
std::vector<DevHelperReply> Detect(qint64* took)
{
    Receiver receiver;
    CDevHelper helper;
    helper.strProgram = BinPath("qxdev");
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(helper.Launch(&receiver, 656));
    // The wait is longer than the helper's own limit, so a program that runs into that limit shows
    // up in the measured time instead of being cut off here.
    WaitForChild(receiver, CDevHelper::kTimeoutMs + 2000);
    *took = timer.elapsed();
    return receiver.replies;
}

TEST(DevHelper, TheDetectionProgramAnswersWithTheSimulatorWhenNoSensorIsAttached)
{
    TempFolder dir;
    qint64 took = 0;
    const std::vector<DevHelperReply> replies = Detect(&took);
    EXPECT_LT(took, CDevHelper::kTimeoutMs);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].nReplyDeviceType, DevSimulator);
    EXPECT_EQ(replies[0].nReplyOptionA, 0);
    EXPECT_EQ(replies[0].nReplyOptionB, 0);
}

TEST(DevHelper, TheDetectionProgramFindsTheSerialSensorOnTheLowestPort)
{
    TempFolder dir;
    using Format = PulseSensorEmulator::Format;
    EcgShape shape;
    const SyntheticEcg ecg = MakeSyntheticEcg(EcgUnitEmulator::kRate, std::vector<int>(20, 800), shape);
    auto ecgUnit = [&ecg](EcgUnitEmulator::Answers a = EcgUnitEmulator::Answers::All) {
        return std::make_unique<EcgUnitEmulator>(ecg, a);
    };
    auto pulse = [](Format f) { return std::make_unique<PulseSensorEmulator>(f, std::vector<int> { 800, 810 }); };
    struct Case {
        const char* name;
        // A function rather than a finished list, so that the emulators of a case exist only while
        // that case runs.
        std::function<std::vector<std::unique_ptr<SensorEmulator>>()> sensors; // COM1, COM2, ... (null: unused)
        int type;
    };
    // An initializer list cannot hand over move-only pointers, so they are pushed one by one. The
    // order of the arguments is kept, which makes the position in the list the port number;
    // without arguments the list is empty.
    auto list = [](auto... s) {
        std::vector<std::unique_ptr<SensorEmulator>> v;
        (v.push_back(std::move(s)), ...);
        return v;
    };
    const Case cases[] = {
        { "the ECG unit at COM2", [&] { return list(std::unique_ptr<SensorEmulator>(), ecgUnit()); }, DevActiveEcg },
        { "the pulse sensor's frames", [&] { return list(pulse(Format::Frames)); }, DevPulseSensor },
        { "the pulse sensor's words", [&] { return list(pulse(Format::Words)); }, DevPulseSensor },
        { "the lowest port wins",
            [&] { return list(ecgUnit(EcgUnitEmulator::Answers::Nothing), ecgUnit(), pulse(Format::Frames)); },
            DevActiveEcg },
        { "a unit that does not answer", [&] { return list(ecgUnit(EcgUnitEmulator::Answers::Nothing)); },
            DevSimulator },
        { "nothing mapped", [&] { return list(); }, DevSimulator },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sensors = c.sensors();
        std::string ports;
        // A null sensor adds an empty name but keeps its separator, so the later ones stay at
        // their position: with null and one unit the text is a colon followed by the unit's name,
        // which puts the unit at COM2.
        for (size_t i = 0; i < sensors.size(); ++i)
            ports += (i ? ":" : "") + (sensors[i] ? sensors[i]->PortName() : std::string());
        ScopedSerialPorts map(ports);
        qint64 took = 0;
        const std::vector<DevHelperReply> replies = Detect(&took);
        EXPECT_LT(took, CDevHelper::kTimeoutMs) << "answered before the program gives up on it";
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].nReplyDeviceType, c.type);
        EXPECT_EQ(replies[0].nReplyOptionA, 0);
        EXPECT_EQ(replies[0].nReplyOptionB, 0);
        for (const auto& s : sensors) {
            if (!s)
                continue;
            SerialPort port;
            EXPECT_TRUE(port.Open(s->PortName())) << "the port is free again: " << port.LastError();
        }
    }
}

TEST(DevHelper, TheProgramIsStartedByItsFullPathWithTheWindowIdAndNoSearchPath)
{
    TempFolder dir;
    Receiver receiver;
    CDevHelper helper;
    helper.strProgram = "qxdev"; // a bare name would go through the search path
    EXPECT_FALSE(helper.Launch(&receiver, 1));
    // A full path alone is not enough: a program that cannot be started is reported by Launch
    // itself.
    helper.strProgram = Files::WorkingFolder() + "/missing";
    EXPECT_FALSE(helper.Launch(&receiver, 1));

    // The child sees the id as its first argument.
    helper.strProgram = Script("echoer", "printf '%s' \"$1\" > arg.txt; printf '\\005'; head -c 11 /dev/zero");
    ASSERT_TRUE(helper.Launch(&receiver, 4242));
    // The script writes arg.txt before its answer, so the file is complete once the child has
    // ended.
    WaitForChild(receiver, 5000);
    EXPECT_EQ(ReadText("arg.txt"), "4242");
    // One byte from printf and eleven from head make the twelve of a whole reply.
    EXPECT_EQ(receiver.replies.size(), 1u);

    QProcess bare;
    // Started directly, because Launch would pass an id. Without one the program has to fail and
    // print nothing that could pass for a reply.
    bare.start(QString::fromStdString(BinPath("qxdev")), {});
    ASSERT_TRUE(bare.waitForFinished(5000));
    EXPECT_EQ(bare.exitCode(), 2);
    EXPECT_TRUE(bare.readAllStandardOutput().isEmpty());
}

TEST(DevHelper, AnswersThatAreNotOneWholeReplyAreDropped)
{
    TempFolder dir;
    struct Case {
        const char* name;
        const char* body;
    };
    // The last two send the right twelve bytes, so length is not enough: the child must also end,
    // and with exit code 0. In the last one exec replaces the shell by sleep, so the kill hits the
    // process that holds the output open.
    const Case cases[] = {
        { "too long", "head -c 13 /dev/zero" },
        { "too short", "head -c 11 /dev/zero" },
        { "failed", "head -c 12 /dev/zero; exit 1" },
        { "never ends", "head -c 12 /dev/zero; exec sleep 30" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver receiver;
        CDevHelper helper;
        // Only the child that never ends reaches this limit; its 30 seconds of sleep would outlast
        // the 5000 ms allowed below.
        helper.nTimeoutMs = 500;
        helper.strProgram = Script("child", c.body);
        QElapsedTimer took;
        took.start();
        ASSERT_TRUE(helper.Launch(&receiver, 1));
        WaitForChild(receiver, 5000);
        EXPECT_EQ(receiver.events, 0);
        EXPECT_LT(took.elapsed(), 5000); // a child that hangs is killed
        // WaitForChild also returns when its time is up, so this tells a child that is gone from
        // one still running.
        EXPECT_EQ(receiver.findChild<QProcess*>("qxdev"), nullptr);
    }
}

TEST(DevHelper, OneChildAtATime)
{
    TempFolder dir;
    Receiver receiver;
    CDevHelper helper;
    // The pause keeps the first child alive while the second Launch is made.
    helper.strProgram = Script("slow", "sleep 0.3; printf '\\005'; head -c 11 /dev/zero");
    ASSERT_TRUE(helper.Launch(&receiver, 1));
    // Succeeds although no second process is started: the one already running will answer, so two
    // launches give a single reply.
    ASSERT_TRUE(helper.Launch(&receiver, 1));
    EXPECT_EQ(receiver.findChildren<QProcess*>().size(), 1);
    WaitForChild(receiver, 5000);
    EXPECT_EQ(receiver.replies.size(), 1u);
}

} // namespace
