// Opening, preparing and closing devices, and the per-tick reading by device type.
#include "acquisition/DeviceManager.h"

#include "acquisition/BeatDetector.h"
#include "acquisition/FakeDevices.h"
#include "acquisition/Simulator.h"
#include "context/DeviceTypes.h"
#include "platform/Clock.h"
#include "support/SyntheticEcg.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

class DeviceManagerTest : public ::testing::Test {
protected:
    DeviceManagerTest()
        : clock(1.7e9, 100000)
        , useClock(&clock)
        , manager(fakes.Make())
    {
    }

    ManualClock clock;
    ScopedClock useClock;
    TempFolder dir;
    ScriptedPrompt prompt;
    FakeDevices fakes;
    CDeviceManager manager;
};

TEST_F(DeviceManagerTest, TypesWithoutADeviceNeverOpen)
{
    struct Case {
        int type;
        short min, max, rate; // what the open leaves
    };
    const Case cases[] = {
        { DevBluetoothEcg, 0, 1000, 0 },
        { DevType7, -5, 5, 500 },
        { DevType10, -5, 5, 500 },
        { 8, 0, 1000, 0 },
        { 9, 0, 1000, 0 },
        { 12, 0, 1000, 0 },
        { -1, 0, 1000, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CDeviceManager m(fakes.Make());
        EXPECT_FALSE(m.Open(c.type, 4));
        EXPECT_EQ(m.nMinValue, c.min);
        EXPECT_EQ(m.nMaxValue, c.max);
        EXPECT_EQ(m.nDeviceRate, c.rate);
        EXPECT_EQ(m.GetDeviceType(), c.type);
        EXPECT_EQ(m.bStopped, 0);
    }
}

TEST_F(DeviceManagerTest, RealTypesOpenOnlyWhenTheirSensorAnswers)
{
    // The program's own sensors without a unit: no serial class yet, no driver library in
    // the test's folder.
    CDeviceManager bare;
    for (int type : { DevPulseSensor, DevEcgArdo, DevActiveEcg, DevPulseWave, DevEcgBemo, DevEcgCirro })
        EXPECT_FALSE(bare.Open(type, 4)) << type;
    EXPECT_TRUE(bare.Open(DevSimulator, 4));

    EXPECT_TRUE(manager.Open(DevEcgCirro, 4));
    EXPECT_EQ(fakes.driver->openMode, 2);
    EXPECT_EQ(manager.nMinValue, -2000);
    EXPECT_EQ(manager.nDeviceRate, 256);
    manager.Close();
    fakes.driver->openResult = FALSE;
    EXPECT_FALSE(manager.Open(DevEcgArdo, 4));

    fakes.pulse->threadResult = FALSE; // the port answered, its reader did not start
    EXPECT_FALSE(manager.Open(DevPulseSensor, 4));
    EXPECT_EQ(fakes.pulse->closes, 1);
    EXPECT_EQ(fakes.pulse->bPortOpen, 0);
}

TEST_F(DeviceManagerTest, OpeningAnotherTypeClosesTheDeviceThatIsOpen)
{
    WriteText("nf", "800\n");
    ASSERT_TRUE(manager.Open(DevPulseSensor, 4));
    ASSERT_TRUE(manager.Open(DevSimulator, 4));
    EXPECT_EQ(fakes.pulse->closes, 1);
    manager.StartReading(0);
    ASSERT_TRUE(manager.pSimRR && manager.pSimPpg);

    // A code without a device still closes what is open.
    EXPECT_FALSE(manager.Open(9, 4));
    EXPECT_EQ(manager.bDeviceOpen, 0);
    EXPECT_FALSE(manager.pSimRR || manager.pSimPpg);
    // With nothing open, 8 and 9 leave the open flag as it is.
    manager.bDeviceOpen = 0;
    EXPECT_FALSE(manager.Open(8, 4));
}

TEST_F(DeviceManagerTest, AnActiveEcgPortWhoseUnitFailsItsStartUpIsClosedAgain)
{
    // The unit answered the scan, but the reader's start-up with it failed (or had not
    // ended within the wait): the port and its reader are closed, the user is told.
    for (const int startup : { IActiveEcgDevice::kStartupFailed, 0 }) {
        SCOPED_TRACE(startup);
        fakes.ecg->startup = startup;
        fakes.ecg->threadStops = fakes.ecg->closes = 0;
        prompt.Expect("Unable to detect Active ECG sensor!!!", Prompt::IdOk, Prompt::NoIcon);
        const int64_t before = clock.steady;
        EXPECT_FALSE(manager.Open(DevActiveEcg, 4));
        // The wait is the reader's, in real time: the trials' clock does not move.
        EXPECT_EQ(clock.steady, before);
        EXPECT_EQ(fakes.ecg->startupWaitMs, CDeviceManager::kActiveEcgStartupWaitMs);
        EXPECT_EQ(fakes.ecg->threadStops, 1);
        EXPECT_EQ(fakes.ecg->closes, 1);
        EXPECT_EQ(fakes.ecg->bPortOpen, 0);
        EXPECT_EQ(manager.bDeviceOpen, 0);
        EXPECT_TRUE(prompt.Done());
    }

    fakes.ecg->startup = IActiveEcgDevice::kStartupDone;
    fakes.ecg->threadStops = fakes.ecg->closes = 0;
    EXPECT_TRUE(manager.Open(DevActiveEcg, 4));
    manager.Close();
    EXPECT_EQ(fakes.ecg->threadStops, 1);
    EXPECT_EQ(fakes.ecg->closes, 1);
}

TEST_F(DeviceManagerTest, TheSerialSensorsBeepsAreSoundedByThePollAndTheClose)
{
    RecordingHost host;
    manager.SetHost(&host);
    for (const int type : { DevPulseSensor, DevActiveEcg }) {
        SCOPED_TRACE(type);
        host.beeps = 0;
        auto& beeps = type == DevPulseSensor ? fakes.pulse->beeps : fakes.ecg->beeps;
        ASSERT_TRUE(manager.Open(type, 4));
        manager.StartReading(0);
        manager.Poll();
        EXPECT_EQ(host.beeps, 0);
        beeps = 3; // line errors in a row: one beep is heard
        manager.Poll();
        EXPECT_EQ(host.beeps, 1);
        manager.Poll();
        EXPECT_EQ(host.beeps, 1);
        beeps = 1; // the reader's beep as it ends
        manager.Close();
        EXPECT_EQ(host.beeps, 2);
    }
}

TEST_F(DeviceManagerTest, PulseWaveFromTheSecondLibraryNeedsNoCalibration)
{
    RecordingHost host;
    manager.SetHost(&host);
    fakes.wave->firstLibrary = FALSE;
    ASSERT_TRUE(manager.Open(DevPulseWave, 4));
    EXPECT_EQ(manager.bSkipCalibration, 1);
    EXPECT_FALSE(manager.IsCalibrationPending());
    EXPECT_EQ(fakes.wave->calibrationSeconds, -1);
    manager.StartReading(0);
    EXPECT_EQ(manager.nDeviceRate, 125); // the library's 500 per second, one in four
    EXPECT_EQ(manager.nMinValue, -100);
    EXPECT_EQ(manager.nMaxValue, 100);
    EXPECT_EQ(fakes.wave->reads, 10);
    EXPECT_EQ(host.shown, 0);
}

TEST_F(DeviceManagerTest, PulseWaveFromTheFirstLibraryCalibratesAndThenRestartsTheTrial)
{
    RecordingHost host;
    manager.SetHost(&host);
    ASSERT_TRUE(manager.Open(DevPulseWave, 4));
    EXPECT_EQ(manager.bSkipCalibration, 0);
    EXPECT_TRUE(manager.IsCalibrationPending());
    EXPECT_EQ(fakes.wave->calibrationSeconds, 5);
    EXPECT_EQ(fakes.wave->calibrationMode, 0);
    EXPECT_EQ(host.shown, 1);
    manager.StartReading(0);
    const int readsAtStart = fakes.wave->reads;

    // During the calibration the step reads; samples go on, intervals do not.
    fakes.wave->calibrationStepsLeft = 3;
    for (int tick = 0; tick < 2; ++tick) {
        fakes.wave->progress = 10 * (tick + 1);
        fakes.wave->next[0] = { 1, 2, 3, 4, 5, 6, 7, 8 };
        fakes.wave->next[1] = { 800 };
        fakes.wave->next[2] = { 5 };
        manager.Poll();
    }
    EXPECT_EQ(fakes.wave->reads - readsAtStart, 2);
    EXPECT_EQ(manager.RawSamples, (std::vector<short> { 4, 8, 4, 8 }));
    EXPECT_TRUE(manager.RRSeries.empty());
    EXPECT_EQ(host.steps, 2);
    EXPECT_EQ(manager.bRestartRequest, 0);

    // The last step ends it: the series start afresh and the trial is to restart.
    manager.Poll();
    EXPECT_FALSE(manager.IsCalibrationPending());
    EXPECT_EQ(manager.bRestartRequest, 1);
    EXPECT_TRUE(manager.RawSamples.empty());
    EXPECT_EQ(host.closed, 1);

    // From now on the poll reads and takes intervals (the first without a check).
    fakes.wave->next[1] = { 800 };
    fakes.wave->next[2] = { 6 };
    manager.Poll();
    EXPECT_EQ(manager.RRSeries, (std::vector<short> { 800 }));
}

TEST_F(DeviceManagerTest, PulseWaveIntervalsAreAdmittedByRangeAndBeatNumber)
{
    fakes.wave->firstLibrary = FALSE; // the second library: beat numbers count
    ASSERT_TRUE(manager.Open(DevPulseWave, 4));
    manager.StartReading(0);
    struct Case {
        float rr, beat;
        bool taken;
    };
    const Case cases[] = {
        { 800, 1, false }, // beat number below 2
        { 800, 2, true },
        { 810, 2, false }, // the same beat number again
        { 0, 3, false },
        { 299, 4, false },
        { 2001, 5, false },
        { 300, 6, true },
        { 2000, 7, true },
    };
    std::vector<short> expected;
    for (const Case& c : cases) {
        fakes.wave->next[1] = { c.rr };
        fakes.wave->next[2] = { c.beat };
        manager.Poll();
        if (c.taken)
            expected.push_back(static_cast<short>(c.rr));
        EXPECT_EQ(manager.RRSeries, expected) << c.rr << " beat " << c.beat;
    }
}

TEST_F(DeviceManagerTest, TheArtifactCheckLooksAtTheIntervalBeforeTheNewestFromThe11thOn)
{
    for (int i = 0; i < 8; ++i)
        manager.AddBeat(800, 0);
    manager.AddBeat(400, 0);
    manager.AddBeat(820, 0); // 10 values: nothing is checked
    EXPECT_EQ(manager.RRSeries[8], 400);
    CDeviceManager other;
    for (int i = 0; i < 9; ++i)
        other.AddBeat(800, 0);
    other.AddBeat(400, 0);
    other.AddBeat(820, 0); // 11 values: 400 lies between 800 and 820
    EXPECT_EQ(other.RRSeries[9], 810);
    EXPECT_EQ(other.RRSeries[10], 820);
    EXPECT_EQ(other.BeatTicks.size(), 11u);
}

TEST_F(DeviceManagerTest, TheDriverUnitDropsTheFirstDataAndTakesTwoSecondsToClose)
{
    ASSERT_TRUE(manager.Open(DevEcgArdo, 4));
    int64_t before = clock.steady;
    manager.StartReading(0);
    EXPECT_EQ(fakes.driver->updates, 10);
    EXPECT_GE(clock.steady - before, 550);
    before = clock.steady;
    manager.Close();
    EXPECT_GE(clock.steady - before, 2000);
    EXPECT_EQ(fakes.driver->closes, 1);
    EXPECT_EQ(manager.bDeviceOpen, 0);
}

TEST_F(DeviceManagerTest, TheCirroUnitAveragesEveryFourSamplesAcrossSteps)
{
    ASSERT_TRUE(manager.Open(DevEcgCirro, 4));
    manager.StartReading(0);
    fakes.driver->next = { 1, 2 };
    manager.Poll();
    EXPECT_TRUE(manager.RawSamples.empty());
    fakes.driver->next = { 3, 4, 10, 10, 10, 10, 1.5f, 2, 3, 4 };
    manager.Poll();
    EXPECT_EQ(manager.RawSamples, (std::vector<short> { 2, 10, 2 })); // 2.5, 10, 2.625 truncated
}

TEST_F(DeviceManagerTest, ADriverErrorStopsTheSamplesUntilTheNextOpen)
{
    ASSERT_TRUE(manager.Open(DevEcgBemo, 4));
    manager.StartReading(0);
    fakes.driver->next = { 5.9f, -7.9f, 40000.0f };
    manager.Poll();
    EXPECT_EQ(manager.RawSamples, (std::vector<short> { 5, -7, 32767 }));
    fakes.driver->lastError = 5;
    fakes.driver->next = { 1, 2 };
    manager.Poll();
    EXPECT_EQ(manager.RawSamples.size(), 3u);
}

TEST_F(DeviceManagerTest, ThePulseSensorGivesWaveSamplesAndItsOwnIntervals)
{
    ASSERT_TRUE(manager.Open(DevPulseSensor, 4));
    manager.StartReading(0);
    EXPECT_EQ(manager.nDeviceRate, 62);
    clock.AdvanceMs(3000);
    fakes.pulse->waves = { 0.0f, 499.9f, 1000.0f };
    fakes.pulse->intervals = { 0, 812 };
    manager.Poll();
    EXPECT_EQ(manager.RawSamples, (std::vector<short> { 0, 499, 1000 }));
    EXPECT_EQ(manager.RRSeries, (std::vector<short> { 812 }));
    EXPECT_EQ(manager.dwFirstBeatTick, DeviceTickCount()); // the first beat sets it
    EXPECT_EQ(manager.BeatTicks, (std::vector<DWORD> { DeviceTickCount() }));
}

TEST_F(DeviceManagerTest, ThePulseSensorsRepeatedIntervalCountsOnceItsTimeHasCome)
{
    ASSERT_TRUE(manager.Open(DevPulseSensor, 4));
    manager.StartReading(0);
    struct Step {
        int advanceMs;
        int interval;
        bool taken;
    };
    const Step steps[] = {
        { 0, 800, true },    // the first beat: no check
        { 500, 800, false }, // the same value again before 1200 ms have passed
        { 800, 800, true },  // 1300 ms: taken, and placed one interval after the last beat
        { 100, 250, false }, // outside the plausible range
        { 100, 900, true },  // a new value is taken at once
    };
    std::vector<short> expected;
    for (const Step& s : steps) {
        clock.AdvanceMs(s.advanceMs);
        fakes.pulse->intervals = { s.interval };
        manager.Poll();
        if (s.taken)
            expected.push_back(static_cast<short>(s.interval));
        ASSERT_EQ(manager.RRSeries, expected) << s.interval;
    }
    EXPECT_EQ(manager.BeatTicks[1] - manager.BeatTicks[0], 800u);
}

// Hands the samples to the device in 55 ms pieces, as the ticks bring them, and polls.
void FeedInTicks(CDeviceManager& manager, ManualClock& clock, const std::vector<float>& samples, int rate,
    const std::function<void(const float*, const float*)>& put)
{
    const size_t perTick = static_cast<size_t>(rate) * 55 / 1000;
    for (size_t at = 0; at < samples.size(); at += perTick) {
        clock.AdvanceMs(55);
        put(samples.data() + at, samples.data() + std::min(at + perTick, samples.size()));
        manager.Poll();
    }
}

TEST_F(DeviceManagerTest, TheEcgUnitsBeatsComeFromTheDetectorAndARunOfEqualIntervalsIsKept)
{
    EcgShape clean;
    clean.fNoise = 0;
    clean.fWander = 0;
    std::vector<int> rhythm(12, 600);
    rhythm.insert(rhythm.end(), 30, 800);

    // Serial unit, 250 per second: only the plausible range admits the detector's beats.
    ASSERT_TRUE(manager.Open(DevActiveEcg, 4));
    manager.StartReading(0);
    ASSERT_TRUE(manager.pBeatDetector);
    EXPECT_EQ(manager.pBeatDetector->GetSampleRate(), 250);
    const SyntheticEcg at250 = MakeSyntheticEcg(250, rhythm, clean);
    FeedInTicks(manager, clock, at250.samples, 250, [this](const float* from, const float* to) {
        fakes.ecg->next.clear();
        for (const float* p = from; p < to; ++p)
            fakes.ecg->next.push_back(static_cast<short>(*p));
    });
    EXPECT_EQ(manager.RawSamples.size(), at250.samples.size());
    ASSERT_EQ(manager.RRSeries.size(), 42u);
    EXPECT_EQ(std::vector<short>(manager.RRSeries.end() - 30, manager.RRSeries.end()), std::vector<short>(30, 800));

    // Driver unit, 256 per second: every detector beat is taken without a check.
    manager.Close();
    ASSERT_TRUE(manager.Open(DevEcgArdo, 4));
    manager.StartReading(0);
    const SyntheticEcg at256 = MakeSyntheticEcg(256, rhythm, clean);
    FeedInTicks(manager, clock, at256.samples, 256,
        [this](const float* from, const float* to) { fakes.driver->next.assign(from, to); });
    EXPECT_EQ(manager.RawSamples.size(), at256.samples.size());
    ASSERT_EQ(manager.RRSeries.size(), 42u);
    for (size_t i = 12; i < manager.RRSeries.size(); ++i)
        EXPECT_NEAR(manager.RRSeries[i], 800, 4) << i; // within one sample

    // The stop ends the detector.
    manager.StopReading();
    EXPECT_FALSE(manager.pBeatDetector);
}

TEST_F(DeviceManagerTest, ASecondStartKeepsTheDetectorAndOnlyResetsIt)
{
    ASSERT_TRUE(manager.Open(DevEcgArdo, 4));
    manager.StartReading(0);
    const CBeatDetector* first = manager.pBeatDetector.get();
    ASSERT_TRUE(first);
    fakes.driver->next = std::vector<float>(100, 500.0f);
    manager.Poll();
    manager.StartReading(0);
    EXPECT_EQ(manager.pBeatDetector.get(), first);
    EXPECT_EQ(manager.pBeatDetector->GetPeakState().nLastBeatIndex, 0);
    EXPECT_TRUE(manager.RawSamples.empty());

    // The simulator has none.
    manager.Close();
    ASSERT_TRUE(manager.Open(DevSimulator, 4));
    WriteText("nf", "800\n");
    manager.StartReading(0);
    EXPECT_FALSE(manager.pBeatDetector);
}

TEST_F(DeviceManagerTest, APollNeverRunsInsideAnotherOrOnAStoppedDevice)
{
    ASSERT_TRUE(manager.Open(DevPulseSensor, 4));
    manager.StartReading(0);
    fakes.pulse->onUpdate = [this] { manager.Poll(); }; // a device call that lets a tick through
    fakes.pulse->waves = { 100, 200 };
    manager.Poll();
    EXPECT_EQ(fakes.pulse->updates, 2); // StartReading's and the outer poll's
    EXPECT_EQ(manager.RawSamples.size(), 2u);
    fakes.pulse->onUpdate = nullptr;

    manager.StopReading();
    fakes.pulse->waves = { 300 };
    manager.Poll();
    EXPECT_EQ(manager.RawSamples.size(), 2u);
}

TEST_F(DeviceManagerTest, TheSimulatorReleasesBeatsByWholeSecondsOfTheSteadyClock)
{
    WriteText("nf", "800\n900\n1000\n");
    ASSERT_TRUE(manager.Open(DevSimulator, 4));
    manager.StartReading(0);
    const DWORD reset = manager.dwFirstBeatTick;
    clock.AdvanceMs(2900); // 2 whole seconds: intervals whose sum stays below 2000 ms
    manager.Poll();
    EXPECT_EQ(manager.RRSeries, (std::vector<short> { 800, 900 }));
    EXPECT_EQ(manager.RawSamples.size(), 1u); // one pulse-wave value per tick
    EXPECT_EQ(manager.dwFirstBeatTick, reset);

    // The wall clock jumping an hour (a change of daylight-saving time) releases nothing.
    clock.SetWall(clock.wall + 3600);
    manager.Poll();
    EXPECT_EQ(manager.RRSeries.size(), 2u);
    clock.SetWall(clock.wall - 7200);
    clock.AdvanceMs(100); // 3 whole seconds: 2700 is below 3000
    manager.Poll();
    EXPECT_EQ(manager.RRSeries, (std::vector<short> { 800, 900, 1000 }));
}

} // namespace
