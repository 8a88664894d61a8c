// The serial sensors' ports against their emulators on pseudo-terminals: what the ECG
// unit's port sends from the scan to the close, the scan through the port map, the line
// settings, the data path, and a stop that always comes back.
#include "acquisition/AcquisitionHost.h"
#include "acquisition/ActiveEcgPort.h"
#include "acquisition/DeviceManager.h"
#include "acquisition/PulseSensorPort.h"
#include "acquisition/serial/ActiveEcgProtocol.h"
#include "acquisition/serial/PulseSensorStream.h"
#include "context/DeviceTypes.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "support/SensorEmulators.h"
#include "support/SyntheticEcg.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

SyntheticEcg Ecg(int beats = 40, int rr = 800)
{
    EcgShape shape;
    shape.fNoise = 0;
    shape.fWander = 0;
    return MakeSyntheticEcg(EcgUnitEmulator::kRate, std::vector<int>(static_cast<size_t>(beats), rr), shape);
}

// A port map with `path` at COM`com`.
std::string MapAt(int com, const std::string& path)
{
    std::string list;
    for (int i = 1; i < com; ++i)
        list += ":";
    return list + path;
}

// The bytes of each write the port made, with its time, from its line record and what the
// emulator received (the writes arrive whole and in order).
std::vector<std::pair<int64_t, std::string>> Writes(
    const std::vector<SerialPort::LineEvent>& record, const std::string& received)
{
    std::vector<std::pair<int64_t, std::string>> writes;
    size_t at = 0;
    for (const SerialPort::LineEvent& e : record) {
        if (e.kind != SerialPort::LineEvent::Sent)
            continue;
        writes.emplace_back(e.ms, received.substr(at, e.bytes));
        at += e.bytes;
    }
    EXPECT_EQ(at, received.size());
    return writes;
}

TEST(ActiveEcgPort, WhatThePortSendsFromTheScanToTheClose)
{
    EcgUnitEmulator unit(Ecg());
    ScopedSerialPorts map(unit.PortName());
    ScriptedPrompt prompt;
    CActiveEcgPort port;
    port.hPort.RecordLines(true);
    ASSERT_TRUE(port.OpenPort(nullptr));
    EXPECT_EQ(port.nPortNumber, 1);
    EXPECT_EQ(unit.LineSettings(), "9600 8N1");
    ASSERT_TRUE(port.StartThread());
    EXPECT_EQ(port.WaitForStartup(CDeviceManager::kActiveEcgStartupWaitMs), IActiveEcgDevice::kStartupDone);
    ActiveEcgStatus status;
    port.GetStatus(&status);
    EXPECT_EQ(status.bDetected, 1);
    EXPECT_EQ(status.nSerial, EcgUnitEmulator::kSerial);
    // Streaming long enough for two time marks a second apart.
    ASSERT_TRUE(WaitUntil([&] {
        const std::string got = unit.Received();
        return std::count(got.begin(), got.end(), 'T') >= 2;
    }));
    EXPECT_TRUE(unit.Streaming());
    port.Close();
    const std::vector<SerialPort::LineEvent> record = port.hPort.LineRecord();
    size_t sent = 0;
    for (const SerialPort::LineEvent& e : record)
        sent += e.kind == SerialPort::LineEvent::Sent ? e.bytes : 0;
    ASSERT_TRUE(WaitUntil([&] { return unit.Received().size() >= sent; }));
    EXPECT_FALSE(unit.Streaming()) << "'Z' stopped the unit";
    const auto writes = Writes(record, unit.Received());
    ASSERT_GE(writes.size(), 8u);
    const std::vector<std::string> start = { "Q", "Z", "Q", "M", "A\xAA", "E\x88\x82", "T" };
    for (size_t i = 0; i < start.size(); ++i)
        EXPECT_EQ(writes[i].second, start[i]) << "write " << i;
    EXPECT_EQ(writes.back().second, "Z");
    // Between the start and the end only time marks and keep-alives, each at least a
    // second after the one before of its kind (the writes' own times may differ from the
    // reader's by the moment between its look at the clock and the write).
    constexpr int64_t kSlackMs = 50;
    int64_t lastMark = writes[6].first, lastAlive = writes[4].first;
    for (size_t i = 7; i + 1 < writes.size(); ++i) {
        const auto& [ms, bytes] = writes[i];
        if (bytes == "T") {
            EXPECT_GE(ms - lastMark, 1000 - kSlackMs) << "write " << i;
            lastMark = ms;
        } else {
            ASSERT_EQ(bytes, "A\xAA") << "write " << i;
            EXPECT_GE(ms - lastAlive, 1000 - kSlackMs) << "write " << i;
            lastAlive = ms;
        }
    }
    // RTS up before each write and down once it has left the port.
    for (size_t i = 0; i < record.size(); ++i) {
        if (record[i].kind != SerialPort::LineEvent::Sent)
            continue;
        ASSERT_GT(i, 0u);
        ASSERT_LT(i + 2, record.size());
        EXPECT_EQ(record[i - 1].kind, SerialPort::LineEvent::RtsUp) << i;
        EXPECT_EQ(record[i + 1].kind, SerialPort::LineEvent::Drained) << i;
        EXPECT_EQ(record[i + 2].kind, SerialPort::LineEvent::RtsDown) << i;
    }
    EXPECT_TRUE(prompt.Done());
}

TEST(ActiveEcgPort, TheScanGoesThroughThePortMap)
{
    struct Case {
        const char* name;
        std::function<std::string(const std::string& unit)> map;
        int found; // the COM found, 0 none
    };
    const Case cases[] = {
        { "an empty map", [](const std::string&) { return std::string(); }, 0 },
        { "at COM3, a missing device at COM1", [](const std::string& u) { return "/dev/zel-no-such-port::" + u; }, 3 },
        { "at COM8", [](const std::string& u) { return MapAt(8, u); }, 8 },
        { "only COM9 and beyond are not ports", [](const std::string& u) { return MapAt(9, u); }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EcgUnitEmulator unit(Ecg());
        ScopedSerialPorts map(c.map(unit.PortName()));
        ScriptedPrompt prompt;
        CActiveEcgPort port;
        const int64_t start = Clock::RealTickMs();
        EXPECT_EQ(port.OpenPort(nullptr), c.found != 0);
        EXPECT_EQ(port.nPortNumber, c.found);
        if (c.found == 0) {
            EXPECT_LT(Clock::RealTickMs() - start, 900) << "no port was tried";
        }
        port.Close();
        EXPECT_TRUE(prompt.Done());
    }
}

TEST(ActiveEcgPort, APortInUseOrAUnitThatDoesNotAnswerIsSkipped)
{
    EcgUnitEmulator held(Ecg()), mute(Ecg(), EcgUnitEmulator::Answers::Nothing), unit(Ecg());
    ScopedSerialPorts map(held.PortName() + ":" + mute.PortName() + ":" + unit.PortName());
    SerialPort other; // another program has COM1
    ASSERT_TRUE(other.Open(held.PortName()));
    ScriptedPrompt prompt;
    CActiveEcgPort port;
    ASSERT_TRUE(port.OpenPort(nullptr));
    EXPECT_EQ(port.nPortNumber, 3);
    EXPECT_TRUE(held.Received().empty());
    EXPECT_TRUE(WaitUntil([&] { return mute.Received().size() >= 2; }));
    EXPECT_EQ(mute.Received(), "QZ");
    port.Close();
    // The ports tried are free again.
    SerialPort again;
    EXPECT_TRUE(again.Open(mute.PortName())) << again.LastError();
    EXPECT_TRUE(prompt.Done());
}

TEST(ActiveEcgPort, WithNoUnitOnAnyPortEachPortIsTriedOnce)
{
    std::vector<std::unique_ptr<EcgUnitEmulator>> mute;
    std::string list;
    for (int com = 1; com <= 8; ++com) {
        mute.push_back(std::make_unique<EcgUnitEmulator>(Ecg(), EcgUnitEmulator::Answers::Nothing));
        list += (com > 1 ? ":" : "") + mute.back()->PortName();
    }
    ScopedSerialPorts map(list);
    ScriptedPrompt prompt;
    CActiveEcgPort port;
    EXPECT_FALSE(port.OpenPort(nullptr));
    for (const auto& unit : mute) {
        EXPECT_TRUE(WaitUntil([&] { return unit->Received().size() >= 2; }));
        EXPECT_EQ(unit->Received(), "QZ");
    }
    EXPECT_TRUE(prompt.Done());
}

TEST(ActiveEcgPort, APulseSensorsPortIsNeverTakenForTheUnit)
{
    struct Case {
        const char* name;
        bool unitAtCom2;
        bool throughTheManager; // the device type's open, with its start-up check
    };
    const Case cases[] = {
        { "the pulse sensor alone", false, false },
        { "the pulse sensor at COM1, the unit at COM2", true, false },
        { "the pulse sensor alone, opened as the unit's device type", false, true },
        { "both, opened as the unit's device type", true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Channel 2 puts 0x50 ('P') bytes into every frame.
        PulseSensorEmulator sensor(PulseSensorEmulator::Format::Frames, { 800 });
        sensor.SetChannel(2, 0x5050);
        EcgUnitEmulator unit(Ecg());
        ScopedSerialPorts map(sensor.PortName() + (c.unitAtCom2 ? ":" + unit.PortName() : std::string()));
        ScriptedPrompt prompt; // no message: neither "Unable to detect Active ECG sensor!!!" nor another
        if (c.throughTheManager) {
            CDeviceManager manager;
            EXPECT_EQ(manager.Open(DevActiveEcg, 4), c.unitAtCom2 ? TRUE : FALSE);
            auto* port = static_cast<CActiveEcgPort*>(manager.ActiveEcgPort.get());
            EXPECT_EQ(port->nPortNumber, c.unitAtCom2 ? 2 : 0);
            manager.Close();
        } else {
            CActiveEcgPort port;
            EXPECT_EQ(port.OpenPort(nullptr), c.unitAtCom2 ? TRUE : FALSE);
            EXPECT_EQ(port.nPortNumber, c.unitAtCom2 ? 2 : 0);
            port.Close();
        }
        EXPECT_TRUE(WaitUntil([&] { return sensor.Received().size() >= 2; }));
        EXPECT_EQ(sensor.Received(), "QZ") << "asked once, then told to stop";
        EXPECT_TRUE(prompt.Done());
    }
}

TEST(ActiveEcgPort, AUnitThatNeverGivesItsSerialIsNotOpened)
{
    EcgUnitEmulator unit(Ecg(), EcgUnitEmulator::Answers::NoSerial);
    ScopedSerialPorts map(unit.PortName());
    ScriptedPrompt prompt;
    prompt.Expect("Unable to detect Active ECG sensor!!!", Prompt::IdOk, Prompt::NoIcon);
    CDeviceManager manager;
    const int64_t start = Clock::RealTickMs();
    EXPECT_FALSE(manager.Open(DevActiveEcg, 4));
    EXPECT_LT(Clock::RealTickMs() - start, 10000);
    EXPECT_EQ(manager.bDeviceOpen, 0);
    EXPECT_TRUE(prompt.Done());
    // The unit was asked for its serial and then told to stop; the port is free.
    ASSERT_TRUE(WaitUntil([&] { return unit.Received().size() >= 7; }));
    const std::string got = unit.Received();
    EXPECT_NE(got.find("QM"), std::string::npos) << got;
    EXPECT_EQ(got.back(), 'Z');
    SerialPort again;
    EXPECT_TRUE(again.Open(unit.PortName())) << again.LastError();
}

TEST(ActiveEcgPort, SamplesArriveInStepsAndAStatusByteTakesASamplesPlace)
{
    EcgUnitEmulator unit(Ecg());
    unit.SetStatusEvery(50);
    unit.Step();
    ScopedSerialPorts map(unit.PortName());
    ScriptedPrompt prompt;
    CActiveEcgPort port;
    ASSERT_TRUE(port.OpenPort(nullptr));
    ASSERT_TRUE(port.StartThread());
    ASSERT_EQ(port.WaitForStartup(CDeviceManager::kActiveEcgStartupWaitMs), IActiveEcgDevice::kStartupDone);
    ASSERT_TRUE(WaitUntil([&] { return unit.Streaming(); }));
    std::vector<short> got;
    for (int step = 0; step < 30; ++step) {
        unit.Advance(100);
        ASSERT_TRUE(WaitUntil([&] { return port.SamplesParsed() >= unit.SamplesSent(); })) << step;
        port.Update();
        for (int i = 0; i < port.GetNewCount(); ++i)
            got.push_back(port.GetNewSample(i));
        EXPECT_EQ(port.GetNewIntervalCount(), port.GetNewCount());
    }
    ASSERT_EQ(got.size(), 750u);
    // The signal, but where a status byte took a sample's place the sample before it.
    int repeated = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] == unit.Sample(static_cast<int64_t>(i)))
            continue;
        ASSERT_GT(i, 0u);
        ASSERT_EQ(got[i], got[i - 1]) << i;
        ++repeated;
    }
    EXPECT_GE(unit.StatusSent(), 10);
    EXPECT_LE(repeated, unit.StatusSent());
    port.Close();
    EXPECT_TRUE(prompt.Done());
}

// ---- The search of several ports

// Every port of the map can be opened again (the search closed them all).
void ExpectAllFree(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        SerialPort again;
        EXPECT_TRUE(again.Open(name)) << name << ": " << again.LastError();
    }
}

TEST(SerialSearch, ThePortsAreTriedAtOnceAndTheLowestSensorWins)
{
    struct Case {
        const char* name;
        bool ecg;
        std::vector<int> sensorsAt; // the COMs with a sensor; the others silent
        int found;
    };
    const Case cases[] = {
        { "the pulse sensor behind four silent ports", false, { 5 }, 5 },
        { "two pulse sensors", false, { 6, 3 }, 3 },
        { "eight silent ports, listened to for the pulse sensor", false, {}, 0 },
        { "the ECG unit behind six silent ports", true, { 7 }, 7 },
        { "eight silent ports, asked for the ECG unit", true, {}, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SilentPorts silent(8);
        std::vector<std::unique_ptr<SensorEmulator>> sensors;
        std::vector<std::string> names;
        for (int com = 1; com <= 8; ++com) {
            if (std::find(c.sensorsAt.begin(), c.sensorsAt.end(), com) == c.sensorsAt.end()) {
                names.push_back(silent.Name(static_cast<size_t>(com - 1)));
                continue;
            }
            if (c.ecg)
                sensors.push_back(std::make_unique<EcgUnitEmulator>(Ecg()));
            else
                sensors.push_back(std::make_unique<PulseSensorEmulator>(PulseSensorEmulator::Format::Frames, std::vector<int> { 800 }));
            names.push_back(sensors.back()->PortName());
        }
        std::string list;
        for (const std::string& n : names)
            list += (list.empty() ? "" : ":") + n;
        ScopedSerialPorts map(list);
        ScriptedPrompt prompt;
        std::unique_ptr<CSignalDevice> port;
        if (c.ecg)
            port = std::make_unique<CActiveEcgPort>();
        else
            port = std::make_unique<CPulseSensorPort>();
        const int64_t start = Clock::RealTickMs();
        EXPECT_EQ(port->OpenPort(nullptr), c.found != 0);
        const int64_t took = Clock::RealTickMs() - start;
        const int com = c.ecg ? static_cast<CActiveEcgPort&>(*port).nPortNumber
                              : static_cast<CPulseSensorPort&>(*port).nPortNumber;
        EXPECT_EQ(com, c.found);
        // One port after the other would take a probe's whole time for each silent port
        // below the one found; at once it is about one probe's time.
        const int probeMs = c.ecg ? ActiveEcgProtocol::kReplyWaitMs : PulseSensorStream::ProbeMs(false);
        EXPECT_LT(took, 2 * probeMs);
        port->Close();
        ExpectAllFree(names);
        EXPECT_TRUE(prompt.Done());
    }
}

// A host whose wait runs the search on a thread of its own and presses Cancel after a while.
struct CancellingHost : IAcquisitionHost {
    explicit CancellingHost(int afterMs)
        : nAfterMs(afterMs)
    {
    }
    void RestartTrial() override { }
    void SetStatusText(const std::string&) override { }
    void ShowCalibrationProgress() override { }
    void StepCalibrationProgress() override { }
    void CloseCalibrationProgress() override { }
    void WaitForSearch(const std::function<void()>& search, const std::function<void()>& cancel, int expected) override
    {
        nExpectedMs = expected;
        std::atomic<bool> done { false };
        std::thread worker([&] {
            search();
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(nAfterMs));
        nCancelledAt = Clock::RealTickMs();
        endedBeforeCancel = done;
        cancel();
        worker.join();
        nEndedAt = Clock::RealTickMs();
    }
    int nAfterMs;
    int nExpectedMs = 0;
    bool endedBeforeCancel = false;
    int64_t nCancelledAt = 0, nEndedAt = 0;
};

TEST(SerialSearch, ACancelledSearchEndsAtOnceWithoutAMessageAndFreesEveryPort)
{
    struct Case {
        const char* name;
        int type;
        bool unitWithoutSerial; // at COM8: the search finds it and waits for its start-up
    };
    const Case cases[] = {
        { "the pulse sensor's search of eight silent ports", DevPulseSensor, false },
        { "the ECG unit's wait for a unit that never gives its serial", DevActiveEcg, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SilentPorts silent(c.unitWithoutSerial ? 7 : 8);
        EcgUnitEmulator unit(Ecg(), EcgUnitEmulator::Answers::NoSerial);
        std::vector<std::string> names;
        std::string list;
        for (size_t i = 0; i < silent.ports.size(); ++i)
            names.push_back(silent.Name(i));
        if (c.unitWithoutSerial)
            names.push_back(unit.PortName());
        for (const std::string& n : names)
            list += (list.empty() ? "" : ":") + n;
        ScopedSerialPorts map(list);
        ScriptedPrompt prompt; // neither "Unable to detect Active ECG sensor!!!" nor another
        CancellingHost host(500);
        CDeviceManager manager;
        manager.SetHost(&host);
        EXPECT_FALSE(manager.Open(c.type, 4));
        EXPECT_EQ(manager.bSearchCancelled, 1);
        EXPECT_FALSE(host.endedBeforeCancel);
        EXPECT_GT(host.nExpectedMs, 1000);
        EXPECT_LT(host.nEndedAt - host.nCancelledAt, 500) << "the search ends soon after Cancel";
        EXPECT_EQ(manager.bDeviceOpen, 0);
        ExpectAllFree(names);
        EXPECT_TRUE(prompt.Done());
        // The next search runs again.
        manager.SetHost(nullptr);
        if (c.unitWithoutSerial) {
            prompt.Expect("Unable to detect Active ECG sensor!!!", Prompt::IdOk, Prompt::NoIcon);
            EXPECT_FALSE(manager.Open(c.type, 4));
            EXPECT_EQ(manager.bSearchCancelled, 0);
            EXPECT_TRUE(prompt.Done());
        }
    }
}

// ---- A sensor that fails during a trial

// The manager's poll every 55 ms for `ms`, or until a fault; the time it took.
int64_t PollFor(CDeviceManager& manager, int64_t ms)
{
    const int64_t start = Clock::RealTickMs();
    while (Clock::RealTickMs() - start < ms && manager.Fault.kind == SensorFault::None) {
        manager.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(55));
    }
    return Clock::RealTickMs() - start;
}

TEST(SerialSensors, AHangUpOrAFloodDuringATrialIsToldAndWhatCameBeforeIsKept)
{
    struct Case {
        const char* name;
        bool ecg;
        std::function<void(SensorEmulator&)> fail;
        SensorFault::Kind fault;
        int64_t withinMs; // the fault is found within this time
        bool valuesOfTheFault = false; // the failing stream brought values (which go)
    };
    const Case cases[] = {
        { "the ECG unit hangs up", true, [](SensorEmulator& e) { e.HangUp(); }, SensorFault::Silent, 4500 },
        { "the ECG unit falls silent", true, [](SensorEmulator& e) { e.FallSilent(); }, SensorFault::Silent, 4500 },
        { "random bytes flood the ECG unit's line", true, [](SensorEmulator& e) { e.Flood(50); },
            SensorFault::NotTheSensor, 1500, true },
        { "the pulse sensor hangs up", false, [](SensorEmulator& e) { e.HangUp(); }, SensorFault::Silent, 4500 },
        { "0x49 floods the pulse sensor's line", false, [](SensorEmulator& e) { e.Flood(10, 0x49); },
            SensorFault::NotTheSensor, 4500 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SensorEmulator> sensor;
        if (c.ecg)
            sensor = std::make_unique<EcgUnitEmulator>(Ecg(200));
        else
            sensor = std::make_unique<PulseSensorEmulator>(PulseSensorEmulator::Format::Frames, std::vector<int> { 800 });
        ScopedSerialPorts map(sensor->PortName());
        ScriptedPrompt prompt;
        CDeviceManager manager;
        ASSERT_TRUE(manager.Open(c.ecg ? DevActiveEcg : DevPulseSensor, 4));
        manager.StartReading(0);
        PollFor(manager, 2500);
        ASSERT_EQ(manager.Fault.kind, SensorFault::None) << "the sensor's own stream is fine";
        const size_t samples = manager.RawSamples.size(), beats = manager.RRSeries.size();
        ASSERT_GT(samples, 0u);
        ASSERT_GT(beats, 0u);
        c.fail(*sensor);
        const int64_t took = PollFor(manager, 8000);
        EXPECT_EQ(manager.Fault.kind, c.fault);
        EXPECT_FALSE(manager.Fault.reason.empty());
        EXPECT_LT(took, c.withinMs);
        // A sensor that stopped, or a line that brought no value, keeps what came before;
        // of a stream of values that is not the sensor the trial keeps nothing, and what
        // came before it stays (up to the last quarter second's mark before it, and a tick
        // that was already in the port).
        if (!c.valuesOfTheFault) {
            EXPECT_GE(manager.RawSamples.size(), samples);
            EXPECT_GE(manager.RRSeries.size(), beats);
        } else {
            EXPECT_GE(manager.RawSamples.size() + 100, samples);
            EXPECT_LE(manager.RawSamples.size(), samples + 30);
            EXPECT_GE(manager.RRSeries.size() + 1, beats);
            EXPECT_LE(manager.RRSeries.size(), beats);
            EXPECT_EQ(manager.BeatTicks.size(), manager.RRSeries.size());
        }
        // From the fault on nothing more is taken.
        const size_t after = manager.RawSamples.size();
        for (int i = 0; i < 5; ++i)
            manager.Poll();
        EXPECT_EQ(manager.RawSamples.size(), after);
        // The next trial starts afresh.
        manager.StartReading(0);
        EXPECT_EQ(manager.Fault.kind, SensorFault::None);
        manager.Close();
        EXPECT_TRUE(prompt.Done());
    }
}

TEST(SerialSensors, AFreezeOfTheProgramIsLagNotAFloodAndLosesNothing)
{
    // The program (the poll and the clock) stands still, as under SIGSTOP or in a suspended
    // machine, while the unit goes on; then the first look finds nothing yet, and the
    // backlog comes in pieces as the reader catches up.
    struct Case {
        const char* name;
        int awayMs;
        std::vector<int> piecesMs; // how much of the backlog each look after it finds
        bool whole;                // the line's buffers hold all of it
    };
    const Case cases[] = {
        { "3.2 s", 3200, { 0, 1600, 1600 }, true },
        { "5 s", 5000, { 0, 2000, 1500, 1500 }, true },
        { "a minute (the line keeps what its buffers hold)", 60000, { 0, 20000, 20000, 20000 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        ScopedClock scoped(&clock);
        EcgUnitEmulator unit(Ecg(200));
        unit.Step();
        ScopedSerialPorts map(unit.PortName());
        ScriptedPrompt prompt;
        CDeviceManager manager;
        ASSERT_TRUE(manager.Open(DevActiveEcg, 4));
        auto* port = dynamic_cast<CActiveEcgPort*>(manager.ActiveEcgPort.get());
        ASSERT_NE(port, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return unit.Streaming(); }));
        const int64_t before = unit.SamplesSent();
        manager.StartReading(0);
        auto look = [&](int ms) {
            clock.AdvanceMs(55);
            unit.Advance(ms);
            ASSERT_TRUE(WaitUntil([&] { return port->SamplesParsed() >= unit.SamplesSent(); }));
            manager.Poll();
        };
        for (int i = 0; i < 200; ++i)
            look(55);
        clock.AdvanceMs(c.awayMs);
        for (const int ms : c.piecesMs)
            look(ms);
        for (int i = 0; i < 300; ++i)
            look(55);
        EXPECT_EQ(manager.Fault.kind, SensorFault::None) << manager.Fault.reason;
        if (c.whole) {
            EXPECT_GE(static_cast<int64_t>(manager.RawSamples.size()) + 20, unit.SamplesSent() - before)
                << "every sample the unit sent";
        }
        manager.Close();
        EXPECT_TRUE(prompt.Done());
    }
}

// Both ports, opened on their emulator and reading.
struct Sensor {
    std::unique_ptr<SensorEmulator> emulator;
    std::unique_ptr<CSignalDevice> port;
    std::function<bool()> reading;
};

Sensor OpenSensor(bool ecg, ScriptedPrompt&)
{
    Sensor s;
    if (ecg) {
        auto unit = std::make_unique<EcgUnitEmulator>(Ecg());
        auto port = std::make_unique<CActiveEcgPort>();
        ScopedSerialPorts map(unit->PortName());
        EXPECT_TRUE(port->OpenPort(nullptr));
        EXPECT_TRUE(port->StartThread());
        EXPECT_EQ(port->WaitForStartup(CDeviceManager::kActiveEcgStartupWaitMs), IActiveEcgDevice::kStartupDone);
        CActiveEcgPort* p = port.get();
        EXPECT_TRUE(WaitUntil([p] { return p->SamplesParsed() > 0; }));
        s.emulator = std::move(unit);
        s.port = std::move(port);
    } else {
        auto sensor
            = std::make_unique<PulseSensorEmulator>(PulseSensorEmulator::Format::Frames, std::vector<int> { 800 });
        auto port = std::make_unique<CPulseSensorPort>();
        ScopedSerialPorts map(sensor->PortName());
        EXPECT_TRUE(port->OpenPort(nullptr));
        EXPECT_TRUE(port->StartThread());
        CPulseSensorPort* p = port.get();
        EXPECT_TRUE(WaitUntil([p] { return p->ValuesParsed(0) > 0; }));
        s.emulator = std::move(sensor);
        s.port = std::move(port);
    }
    CSignalDevice* port = s.port.get();
    s.reading = [port] { return port->bReading.load() != 0; };
    return s;
}

TEST(SerialPorts, AStopComesBackWhenTheSensorIsSilentOrGone)
{
    for (const bool ecg : { true, false }) {
        for (const bool gone : { false, true }) {
            SCOPED_TRACE(std::string(ecg ? "ECG unit" : "pulse sensor") + (gone ? ", unplugged" : ", silent"));
            ScriptedPrompt prompt;
            Sensor s = OpenSensor(ecg, prompt);
            ASSERT_TRUE(s.port->bPortOpen);
            if (gone) {
                s.emulator->HangUp();
                // The reader ends by itself, with its beep, and does not spin on the
                // dead line; what came before is still taken.
                EXPECT_TRUE(WaitUntil([&] { return !s.reading(); }));
                EXPECT_GE(s.port->TakeBeeps(), 1);
                s.port->Update();
                s.port->Update();
                EXPECT_EQ(s.port->TakeBeeps(), 0);
            } else {
                s.emulator->FallSilent();
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                EXPECT_TRUE(s.reading());
            }
            const int64_t start = Clock::RealTickMs();
            EXPECT_TRUE(s.port->StopThread());
            s.port->Close();
            EXPECT_LT(Clock::RealTickMs() - start, 5000);
            EXPECT_EQ(s.port->bPortOpen, 0);
            EXPECT_TRUE(prompt.Done());
        }
    }
}

TEST(PulseSensorPort, FindsEitherFormatAtItsPortAndNeverWrites)
{
    struct Case {
        const char* name;
        PulseSensorEmulator::Format format;
        size_t piece; // writes of at most this many bytes (0: whole)
        int com;
        bool silentFirst; // a port without a stream at COM1 (its probe waits its time-outs)
    };
    const Case cases[] = {
        { "frames at COM3 after a silent COM1", PulseSensorEmulator::Format::Frames, 0, 3, true },
        { "words at COM1", PulseSensorEmulator::Format::Words, 0, 1, false },
        { "frames split in threes at COM8", PulseSensorEmulator::Format::Frames, 3, 8, false },
        { "frames with 0x49 columns and a lost byte at COM2", PulseSensorEmulator::Format::Frames, 0, 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PulseSensorEmulator sensor(c.format, { 800, 820, 840 });
        if (c.piece)
            sensor.SplitWrites(c.piece);
        if (c.com == 2) {
            sensor.SetChannel(2, 0x4949);
            sensor.SetChannel(3, 0x0049);
            sensor.DropByte(1500);
        }
        EcgUnitEmulator silent(Ecg(), EcgUnitEmulator::Answers::Nothing);
        std::string list = MapAt(c.com, sensor.PortName());
        if (c.silentFirst)
            list = silent.PortName() + list.substr(list.find(':'));
        ScopedSerialPorts map(list);
        CPulseSensorPort port;
        ASSERT_TRUE(port.OpenPort(nullptr));
        EXPECT_EQ(port.nPortNumber, c.com);
        EXPECT_EQ(port.bFrameMode, c.format == PulseSensorEmulator::Format::Frames ? 1 : 0);
        EXPECT_EQ(sensor.LineSettings(), "57600 8N1");
        ASSERT_TRUE(port.StartThread());
        EXPECT_EQ(port.nFullScale, c.format == PulseSensorEmulator::Format::Frames ? 65535 : 4096);
        // The intervals come through once the first has passed.
        std::vector<int> intervals;
        ASSERT_TRUE(WaitUntil([&] {
            port.Update();
            for (int j = 0; j < port.GetSampleCount(1); ++j)
                if (const int v = port.GetInterval(j); v != 0 && (intervals.empty() || intervals.back() != v))
                    intervals.push_back(v);
            return intervals.size() >= 3;
        }));
        for (const int v : intervals)
            EXPECT_TRUE(v == 800 || v == 820 || v == 840) << v << " " << ::testing::PrintToString(intervals);
        port.Close();
        EXPECT_TRUE(sensor.Received().empty());
        EXPECT_TRUE(silent.Received().empty()) << "the pulse sensor's scan only listens";
    }
}

TEST(PulseSensorPort, ALineFloodedWith0x49IsNoSensor)
{
    PulseSensorEmulator flood(PulseSensorEmulator::Format::Frames, { 800 });
    flood.Flood(10, 0x49);
    ScopedSerialPorts map(flood.PortName());
    CPulseSensorPort port;
    EXPECT_FALSE(port.OpenPort(nullptr));
    EXPECT_EQ(port.bPortOpen, 0);
}

} // namespace
