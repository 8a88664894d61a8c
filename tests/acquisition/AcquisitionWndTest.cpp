// The acquisition window driven tick by tick: the device poll (timer 338) and the
// on-line hand-over into the application's OnlineBuf.
#include "acquisition/AcquisitionWnd.h"

#include "acquisition/FakeDevices.h"
#include "acquisition/OnlineData.h"
#include "acquisition/Simulator.h"
#include "analysis/ArtifactDetector.h"
#include "context/DeviceTypes.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <algorithm>
#include <QElapsedTimer>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Drives the acquisition window with fake devices and a hand-set clock, so each test decides what
// arrives in which 55 ms tick. The fixture wires the window, the online buffer and the artifact
// detector into the global theApp, and Tick runs one poll followed by one hand-over. The tests
// then compare the window's own series, the buffer's raw, beat and trend arrays, and the calls
// noted by a recording feed and host. As theApp outlives each test, the fixture sets the flags it
// depends on before every test.
constexpr const char* kNotFound = "Simulator File not found. (Random SIN + 0.1Hz SIN).";

// Stands in for the raw record behind the heart rate edit screen and keeps what it is given, so
// tests can compare whole sequences. Beats are stored as a rate with the index of the sample they
// mark.
struct RecordingFeed : IEcgRecordFeed {
    int setups = 0;
    std::vector<float> samples;
    std::vector<std::pair<float, int>> beats;
    // A live setup counts 1 and any other 100, so a single number shows both how often and how it
    // was called: 1 means exactly one live setup and nothing else.
    void Setup(BOOL live) override { setups += live ? 1 : 100; }
    int GetSampleCount() override { return static_cast<int>(samples.size()); }
    void AddSample(float v) override { samples.push_back(v); }
    void SetBeatAt(float hr, int index) override { beats.emplace_back(hr, index); }
    // Takes back the tail of the record: at most n samples stay, and at most the first marked
    // beats.
    void KeepFirst(int n, int marked) override
    {
        // The minimum keeps resize from growing the record with zeros when n exceeds what is
        // there.
        samples.resize(std::min(samples.size(), static_cast<size_t>(n)));
        // A beat on a removed sample has to go too, or its index would point past the end. With n
        // = 5, beats at 5 and above are dropped. The limit on the count is applied afterwards, to
        // what remains.
        std::erase_if(beats, [n](const auto& b) { return b.second >= n; });
        if (beats.size() > static_cast<size_t>(marked))
            beats.resize(static_cast<size_t>(marked));
    }
};

// Copies into a plain vector so that a whole array can be compared in one expectation.
std::vector<float> Values(const CCheckedArray<float>& a) { return std::vector<float>(a.begin(), a.end()); }

class AcquisitionWndTest : public ::testing::Test {
protected:
    // The clock starts at a fixed wall time and tick count, so results do not depend on when the
    // test runs.
    AcquisitionWndTest() : clock(1.7e9, 500000), useClock(&clock)
    {
        theApp.ArtifactDetector.Create();
        theApp.OnlineBuf.Create();
        // The window comes last, after the detector and the buffer it works with, and the
        // destructor takes them down in the reverse order.
        acq = &theApp.AcqWnd.Create(fakes.Make());
        acq->SetHost(&host);
        theApp.bOnlineRunning = 1;
        // Set as for a trial that waits for its first beat; the hand-over of that beat clears it,
        // which several tests check.
        theApp.bTrialStarting = 1;
        theApp.bRestartAcq = 0;
        // Half a second per trend value, so the trend should hold two values for each second of
        // the trial.
        theApp.fHrtUpdate = 0.5f;
    }
    // Puts back the global state a test may have changed, such as the update interval, which one
    // test leaves at infinity.
    ~AcquisitionWndTest() override
    {
        theApp.AcqWnd.reset();
        theApp.OnlineBuf.reset();
        theApp.ArtifactDetector.reset();
        theApp.bOnlineRunning = 0;
        theApp.fHrtUpdate = 0.5f;
    }

    // One 55 ms tick: the poll timer, then the on-line window's hand-over.
    void Tick()
    {
        // The order matters: time moves first so that the poll sees the new moment, and the poll
        // comes before the hand-over so that its samples pass on in the same tick.
        clock.AdvanceMs(55);
        acq->OnTimer();
        acq->TransferNewData();
        // The buffer's counters cover one hand-over only. Summing them lets a test compare the
        // total with the array sizes and so detect values announced twice or not at all.
        newRaw += online().nNewRaw;
        newHr += online().nNewHr;
    }
    OnlineData& online() { return *theApp.OnlineBuf; }

    // Declared before useClock, which holds its address: members are built in this order and
    // destroyed in reverse, so the clock outlives its user.
    ManualClock clock;
    ScopedClock useClock;
    TempFolder dir;
    ScriptedPrompt prompt;
    FakeDevices fakes;
    RecordingHost host;
    CAcquisitionWnd* acq = nullptr;
    int newRaw = 0, newHr = 0;
};

TEST_F(AcquisitionWndTest, TheSimulatorsBeatsReachTheHandOverWithTheTrendPaddedToTheUpdateInterval)
{
    WriteText("nf", "1000\n750\n");
    WriteText("KLF.PPG", FloatBytes({100, 1, 200, 2}));
    acq->SetDeviceType(DevSimulator);
    ASSERT_TRUE(acq->OpenDevice(acq->GetDeviceType()));
    acq->Start(FALSE);
    EXPECT_EQ(online().fYMin, 0.0f);
    EXPECT_EQ(online().fYMax, 1000.0f);

    // Until 2 whole seconds have passed no interval has completed: only raw samples.
    for (int i = 1; i <= 36; ++i)
        Tick();
    // 36 ticks of 55 ms make 1980 ms, just short of 2 s, with one raw sample per tick.
    EXPECT_EQ(online().Raw.GetSize(), 36);
    EXPECT_EQ(online().nNewRaw, 1);
    EXPECT_EQ(Values(online().Raw).at(0), 100.0f);
    EXPECT_EQ(Values(online().Raw).at(1), 200.0f);   // two values consumed per tick
    EXPECT_EQ(online().HrBeat.GetSize(), 0);
    EXPECT_EQ(online().HrTrend.GetSize(), 0);
    EXPECT_EQ(theApp.bTrialStarting, 1);

    // 2.035 s: 1000 and 750 (sum 1750) are released; the trend catches up to 2 s / 0.5 s,
    // each beat entered twice while the trend lags.
    Tick();
    // The rates are 60000 / 1000 = 60 and 60000 / 750 = 80 beats per minute.
    EXPECT_EQ(Values(online().HrBeat), (std::vector<float>{60, 80}));
    EXPECT_EQ(Values(online().HrTrend), (std::vector<float>{60, 60, 80, 80}));
    EXPECT_EQ(online().nNewHr, 4);
    EXPECT_EQ(online().fLastHr, 80.0f);
    EXPECT_EQ(theApp.bTrialStarting, 0);

    // Ticks without a beat add nothing to the trend.
    theApp.bTrialStarting = 1;
    // Stops at tick 54, or 2970 ms, the last one before the third second is complete.
    for (int i = 38; i <= 54; ++i)
        Tick();
    EXPECT_EQ(online().HrTrend.GetSize(), 4);
    EXPECT_EQ(online().nNewHr, 0);
    EXPECT_EQ(theApp.bTrialStarting, 1);

    // 3.025 s: 1000 more (2750); 3 s / 0.5 s = 6 trend values.
    Tick();
    EXPECT_EQ(Values(online().HrBeat), (std::vector<float>{60, 80, 60}));
    EXPECT_EQ(Values(online().HrTrend), (std::vector<float>{60, 60, 80, 80, 60, 60}));
    EXPECT_EQ(theApp.bTrialStarting, 0);

    // Ten seconds on: 60 and 80 alternate; the trend keeps two values per second.
    for (int i = 56; i <= 200; ++i)
        Tick();
    EXPECT_EQ(online().Raw.GetSize(), 200);
    EXPECT_EQ(newRaw, 200);
    const std::vector<float> beats = Values(online().HrBeat);
    ASSERT_EQ(beats.size(), 12u);   // 11 s: the sums 1000 .. 10625 lie below 11000
    for (size_t k = 0; k < beats.size(); ++k)
        EXPECT_EQ(beats[k], k % 2 ? 80.0f : 60.0f) << k;
    // 200 ticks make 11 s, and 11 / 0.5 = 22 trend values from only 12 beats. The running total of
    // announced values must match.
    EXPECT_EQ(online().HrTrend.GetSize(), 22);
    EXPECT_EQ(newHr, 22);
    EXPECT_EQ(acq->RRSeries.size(), 12u);
}

TEST_F(AcquisitionWndTest, TheBuiltInSeriesStandsInWhenThereIsNoIntervalFile)
{
    prompt.Expect("File ERROR: nf", Prompt::IdOk, Prompt::NoIcon).Expect(kNotFound, Prompt::IdOk, Prompt::Stop);
    ASSERT_TRUE(acq->OpenDevice(DevSimulator));
    acq->Start(FALSE);
    for (int i = 0; i < 400; ++i)   // 22 s
        Tick();
    const std::vector<float> series = CSimulator::BuiltInSeries();
    const std::vector<float> beats = Values(online().HrBeat);
    float sum = 0;
    size_t expected = 0;
    // Adds up intervals for as long as the sum stays below the 22 s played, which gives the number
    // of beats to expect without fixing it by hand.
    while (sum + series[expected] < 22000.0f)
        sum += series[expected++];
    ASSERT_EQ(beats.size(), expected);
    // The interval is cut to a whole short before the division, so the expectation has to do the
    // same to match.
    for (size_t k = 0; k < beats.size(); ++k)
        EXPECT_FLOAT_EQ(beats[k], static_cast<float>(60000.0 / static_cast<short>(series[k]))) << k;
    const std::vector<float> raw = Values(online().Raw);
    ASSERT_EQ(raw.size(), 400u);
    // The signal is taken from the same series here, every second value of it: raw[3] is
    // series[6].
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(raw[i], static_cast<float>(static_cast<short>(series[2 * i])));
    EXPECT_EQ(newHr, online().HrTrend.GetSize());
    EXPECT_GE(online().HrTrend.GetSize(), 44);   // at least two per second up to the last beat
}

TEST_F(AcquisitionWndTest, BeatsWaitForATickWithSamplesAndTheTrendIsPaddedSinceTheFirstBeat)
{
    ASSERT_TRUE(acq->OpenDevice(DevPulseSensor));
    acq->Start(FALSE);
    // 800 ms is 60000 / 800 = 75 beats per minute.
    fakes.pulse->intervals = {800};   // a beat, but no sample in this tick
    Tick();
    EXPECT_EQ(acq->RRSeries.size(), 1u);
    EXPECT_EQ(online().HrBeat.GetSize(), 0);
    EXPECT_EQ(online().nNewHr, 0);
    EXPECT_EQ(theApp.bTrialStarting, 1);

    // Tick adds the missing 55 ms itself, so exactly 10000 ms pass, and 10 / 0.5 = 20 trend values
    // are due.
    clock.AdvanceMs(10000 - 55);   // the first beat is 10 s old at the next tick
    fakes.pulse->waves = {500};
    Tick();
    EXPECT_EQ(Values(online().HrBeat), std::vector<float>{75.0f});
    EXPECT_EQ(Values(online().HrTrend), std::vector<float>(20, 75.0f));
    EXPECT_EQ(online().nNewHr, 20);
    EXPECT_EQ(online().nNewRaw, 1);
    EXPECT_EQ(theApp.bTrialStarting, 0);
}

TEST_F(AcquisitionWndTest, BeatsFoundWhileTheDetectorLearnsAreKeptButNotShown)
{
    RecordingFeed feed;
    acq->SetEcgFeed(&feed);
    ASSERT_TRUE(acq->OpenDevice(DevActiveEcg));
    acq->Start(FALSE);
    const float before = online().fLastHr;
    // Two learning beats, a T wave among them (150 bpm), in the first tick.
    acq->RawSamples.assign(20, 500);
    acq->AddBeat(400, DeviceTickCount(), false);
    acq->AddBeat(900, DeviceTickCount(), false);
    acq->TransferNewData();
    EXPECT_EQ(Values(online().HrBeat), (std::vector<float> { 150.0f, 60000.0f / 900 })) << "the trial keeps them";
    EXPECT_EQ(feed.beats.size(), 2u) << "and so does its raw record";
    EXPECT_EQ(online().HrTrend.GetSize(), 0);
    EXPECT_EQ(online().nNewHr, 0);
    EXPECT_EQ(online().fLastHr, before);
    EXPECT_EQ(theApp.bTrialStarting, 0) << "the trial's clock starts with its first beat";

    // From the first learned beat on, as for any beat: the trend padded since the first.
    clock.AdvanceMs(2000);
    // New samples are needed as well as the beat, since a hand-over without any leaves beats
    // waiting.
    acq->RawSamples.insert(acq->RawSamples.end(), 20, 500);
    acq->AddBeat(800, DeviceTickCount(), true);
    acq->TransferNewData();
    EXPECT_EQ(online().HrBeat.GetSize(), 3);
    // Two seconds since the first beat give 2 / 0.5 = 4 values. All are 75, so the rates of the
    // learning beats never enter the trend, though their time counts.
    EXPECT_EQ(Values(online().HrTrend), std::vector<float>(4, 75.0f));
    EXPECT_EQ(online().nNewHr, 4);
    EXPECT_EQ(online().fLastHr, 75.0f);
    acq->SetEcgFeed(nullptr);
}

TEST_F(AcquisitionWndTest, AnUpdateIntervalThatIsNoPositiveNumberLeavesTheTrendUnpadded)
{
    // Each value upsets the quotient of elapsed time and interval differently: 10 / 0 is infinite,
    // 10 / -0.5 is -20, NaN fails every comparison, and 10 / infinity is 0. All must end in the
    // one value of the beat itself.
    for (const float update : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(update);
        theApp.fHrtUpdate = update;
        ASSERT_TRUE(acq->OpenDevice(DevPulseSensor));
        // Starting again has to empty the previous round's trial, or the single beat expected
        // below would become two.
        acq->Start(FALSE);
        fakes.pulse->intervals = {800};
        Tick();
        clock.AdvanceMs(10000);
        fakes.pulse->waves = {500};
        Tick();
        EXPECT_EQ(Values(online().HrTrend), std::vector<float>{75.0f});
        EXPECT_EQ(online().HrBeat.GetSize(), 1);
    }
}

TEST_F(AcquisitionWndTest, TheSampleRateComesFromTheTypeUntilADeviceHasStarted)
{
    // The rate is read twice: once after only choosing the type, and once after opening and
    // starting.
    struct Case {
        int type;
        int before, after;
    };
    const Case cases[] = {
        {DevPulseSensor, 62, 62}, {DevEcgArdo, 256, 256}, {DevActiveEcg, 250, 250}, {DevPulseWave, 120, 120},
        {DevEcgBemo, 256, 256},   {DevSimulator, 62, 62}, {DevBluetoothEcg, 62, 62}, {DevType7, 62, 500},
        {DevType10, 62, 500},     {DevEcgCirro, 256, 256}, {42, 62, 62},
    };
    prompt.Expect("File ERROR: nf").Expect(kNotFound);   // the simulator's start
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A new window for each row, so that no rate learned from an earlier device carries over.
        CAcquisitionWnd w(fakes.Make());
        fakes.wave->open = FALSE;
        fakes.wave->firstLibrary = fakes.wave->secondLibrary = FALSE;
        w.SetDeviceType(c.type);
        EXPECT_EQ(w.GetSampleRate(), c.before);
        // The result is not asserted, because the table also covers a type number outside the
        // named ones and a wave device told not to open.
        w.OpenDevice(c.type);
        w.Start(FALSE);
        EXPECT_EQ(w.GetSampleRate(), c.after);
        w.Stop();
    }
    CAcquisitionWnd w(fakes.Make());
    w.SetDeviceType(DevPulseWave);
    // With this flag cleared the same device type reports 125 instead of the 120 in the table.
    w.bSkipCalibration = 0;
    EXPECT_EQ(w.GetSampleRate(), 125);
}

TEST_F(AcquisitionWndTest, TheStartSetsTheDisplayRangeByTheChosenType)
{
    struct Case {
        int type;
        float min, max;
    };
    const Case cases[] = {{DevEcgArdo, -1000, 1000}, {DevEcgBemo, -1000, 1000}, {DevEcgCirro, -1000, 1000},
                          {DevPulseWave, -127, 127}, {DevPulseSensor, 0, 1000}, {DevType7, 0, 1000}};
    // No device is opened in this loop, so the range can only come from the chosen type.
    for (const Case& c : cases) {
        acq->SetDeviceType(c.type);
        acq->Start(FALSE);
        EXPECT_EQ(online().fYMin, c.min) << c.type;
        EXPECT_EQ(online().fYMax, c.max) << c.type;
    }
    // The hand-over then shows the device's own range.
    ASSERT_TRUE(acq->OpenDevice(DevActiveEcg));
    acq->Start(FALSE);
    // One sample is enough to trigger the hand-over that replaces the range.
    fakes.ecg->next = {512};
    Tick();
    EXPECT_EQ(online().fYMin, 0.0f);
    EXPECT_EQ(online().fYMax, 1023.0f);
}

TEST_F(AcquisitionWndTest, TheTimerStartsOnceAndStopsWithTheDevice)
{
    WriteText("nf", "800\n");
    ASSERT_TRUE(acq->OpenDevice(DevSimulator));
    acq->Start(FALSE);
    EXPECT_FALSE(acq->IsTimerRunning());
    EXPECT_EQ(acq->nAcqTimer, 0u);
    acq->Start(TRUE);
    EXPECT_TRUE(acq->IsTimerRunning());
    EXPECT_EQ(acq->nAcqTimer, 338u);
    // A second start must keep the running timer and its id.
    acq->Start(TRUE);
    EXPECT_EQ(acq->nAcqTimer, 338u);

    // The real timer polls on the event loop.
    QElapsedTimer waited;
    waited.start();
    // Waits in real time, since the manual clock does not move here. The 5 s limit ends the loop
    // if the timer never fires.
    while (acq->RawSamples.size() < 2 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(acq->RawSamples.size(), 2u);

    acq->Stop();
    EXPECT_FALSE(acq->IsTimerRunning());
    EXPECT_EQ(acq->nAcqTimer, 0u);
    EXPECT_EQ(acq->bStopped, 1);
    EXPECT_EQ(acq->bDeviceOpen, 0);
    const size_t samples = acq->RawSamples.size();
    // A poll that still arrives after the stop must add nothing.
    acq->OnTimer();
    EXPECT_EQ(acq->RawSamples.size(), samples);
}

TEST_F(AcquisitionWndTest, ARestartRequestOfTheDeviceRestartsTheTrialAtTheNextTick)
{
    // The request is cleared when it is passed on, so the second poll below does not restart
    // again.
    acq->bRestartRequest = 1;
    acq->OnTimer();
    EXPECT_EQ(host.restarts, 1);
    EXPECT_EQ(acq->bRestartRequest, 0);
    acq->OnTimer();
    EXPECT_EQ(host.restarts, 1);

    // The workflow's restart then empties the trial at the next hand-over, without a timer.
    ASSERT_TRUE(acq->OpenDevice(DevPulseSensor));
    acq->Start(FALSE);
    fakes.pulse->waves = {1, 2, 3};
    fakes.pulse->intervals = {800};
    Tick();
    ASSERT_EQ(online().Raw.GetSize(), 3);
    theApp.bRestartAcq = 1;
    // The first beat had cleared the flag. It is set again to show that the restart leaves it
    // alone.
    theApp.bTrialStarting = 1;
    Tick();
    EXPECT_EQ(theApp.bRestartAcq, 0);
    EXPECT_TRUE(acq->RawSamples.empty());
    EXPECT_TRUE(acq->RRSeries.empty());
    EXPECT_EQ(online().Raw.GetSize(), 0);
    EXPECT_EQ(online().HrBeat.GetSize(), 0);
    EXPECT_FALSE(acq->IsTimerRunning());
    EXPECT_EQ(theApp.bTrialStarting, 1);
}

TEST_F(AcquisitionWndTest, TheStartResetsTheArtifactDetectorAndNotesTheTime)
{
    theApp.ArtifactDetector->nCounter = 7;
    // Moves the wall clock away from the fixture's 1.7e9, so a time noted before the start would
    // not match.
    clock.SetWall(1.8e9);
    acq->Start(FALSE);
    EXPECT_EQ(theApp.ArtifactDetector->nCounter, 0);
    EXPECT_EQ(theApp.timeAcqStart, COleDateTime::GetCurrentTime());
}

TEST_F(AcquisitionWndTest, TheHeartRateEditScreenIsFedSamplesAndBeats)
{
    RecordingFeed feed;
    feed.samples = {9, 9};   // what the record held before this tick
    acq->SetEcgFeed(&feed);
    ASSERT_TRUE(acq->OpenDevice(DevPulseSensor));
    acq->Start(FALSE);
    EXPECT_EQ(feed.setups, 1);
    fakes.pulse->waves = {10, 20, 30};
    fakes.pulse->intervals = {1000, 500};
    Tick();
    EXPECT_EQ(feed.samples, (std::vector<float>{9, 9, 10, 20, 30}));
    // The record already held 2 samples, so this tick's beats go on the samples at 2 and 3, one
    // each in order.
    EXPECT_EQ(feed.beats, (std::vector<std::pair<float, int>>{{60.0f, 2}, {120.0f, 3}}));

    // A tick with more beats than samples: each further beat gets the last sample again,
    // so that every beat is marked on a sample of its own.
    fakes.pulse->waves = {40};
    fakes.pulse->intervals = {600, 750, 800};
    Tick();
    // The record had 5 samples and gets one more, but three beats need places 5, 6 and 7, so 40 is
    // repeated twice.
    EXPECT_EQ(feed.samples, (std::vector<float>{9, 9, 10, 20, 30, 40, 40, 40}));
    EXPECT_EQ(feed.beats, (std::vector<std::pair<float, int>>{{60.0f, 2}, {120.0f, 3}, {100.0f, 5}, {80.0f, 6}, {75.0f, 7}}));
    EXPECT_EQ(online().Raw.GetSize(), 4) << "the display's signal is not padded";
}

TEST_F(AcquisitionWndTest, AStreamThatIsNotTheSensorLeavesTheTrialAndItsRecordAsTheyWereBeforeIt)
{
    RecordingFeed feed;
    acq->SetEcgFeed(&feed);
    ASSERT_TRUE(acq->OpenDevice(DevPulseSensor));
    acq->Start(FALSE);
    // The sensor for 20 s: its 62.5 values a second, a beat every 800 ms, and once a tick
    // with more beats than samples (the record repeats a sample for the second).
    int64_t ms = 0;
    size_t given = 0;
    for (int tick = 0; tick < 364; ++tick) {
        ms += 55;
        // Whole samples due by now at 62.5 a second: 55 ms gives 3, 110 ms gives 6 and 165 ms
        // gives 10. Working from the total time keeps rounding from adding up.
        const size_t due = static_cast<size_t>(ms * 625 / 10000);
        fakes.pulse->waves.assign(due - given, 100.0f);
        given = due;
        if (tick % 15 == 7)
            fakes.pulse->intervals = { 800 };
        if (tick == 200) {
            fakes.pulse->waves.assign(1, 100.0f);
            // Steps the count back so that the samples held back here arrive with the next tick.
            given = due - 3;
            fakes.pulse->intervals = { 790, 810 };
        }
        Tick();
    }
    ASSERT_TRUE(host.faults.empty());
    const size_t samples = feed.samples.size(), beats = feed.beats.size();
    ASSERT_GT(samples, acq->RawSamples.size()) << "the record repeated a sample";
    ASSERT_EQ(static_cast<size_t>(online().HrBeat.GetSize()), beats);
    // Then a stream that is not the sensor, with a beat now and then, until it is refused.
    for (int tick = 0; tick < 200 && host.faults.empty(); ++tick) {
        // 300 samples in 55 ms are far above the sensor's three or four. The value 999 makes them
        // easy to find in the record later.
        fakes.pulse->waves.assign(300, 999.0f);
        if (tick % 2 == 0)
            fakes.pulse->intervals = { 600 };
        Tick();
    }
    ASSERT_EQ(host.faults, std::vector<SensorFault::Kind> { SensorFault::NotTheSensor });
    EXPECT_EQ(std::count(feed.samples.begin(), feed.samples.end(), 999.0f), 0) << "none of it in the record";
    EXPECT_LE(feed.samples.size(), samples);
    // The 20 is added on the left because subtracting it from an unsigned count could wrap. Up to
    // 20 of the earlier samples may be lost.
    EXPECT_GE(feed.samples.size() + 20, samples) << "what came before it stays";
    // The record, the window's series and the display must agree on the number of beats after the
    // cut, and at most one earlier beat may be missing.
    EXPECT_EQ(feed.beats.size(), acq->RRSeries.size());
    EXPECT_EQ(static_cast<size_t>(online().HrBeat.GetSize()), acq->RRSeries.size());
    EXPECT_GE(acq->RRSeries.size() + 1, beats);
    // Every remaining mark must lie on a sample that is still there.
    for (const auto& [hr, at] : feed.beats)
        EXPECT_LT(at, static_cast<int>(feed.samples.size()));
}

TEST_F(AcquisitionWndTest, TheSnapshotShowsTheTrialIndexAndTheWindowIsTheDeviceTypeHolder)
{
    theApp.curProtocol.nCurTrial = 3;
    acq->SaveTrialSnapshot();
    EXPECT_EQ(host.status, std::vector<std::string>{"3"});
    // Put back by hand, as the fixture does not reset the trial index.
    theApp.curProtocol.nCurTrial = 0;

    EXPECT_EQ(theApp.pDeviceType, acq);
    theApp.pDeviceType->SetDeviceType(4);
    EXPECT_EQ(acq->GetDeviceType(), 4);
    // From here on acq points to a destroyed window and must not be used. The global pointer has
    // to be cleared with it.
    theApp.AcqWnd.reset();
    EXPECT_EQ(theApp.pDeviceType, nullptr);
}

TEST_F(AcquisitionWndTest, NothingIsHandedOverWhileTheOnlineWindowIsNotRunning)
{
    ASSERT_TRUE(acq->OpenDevice(DevPulseSensor));
    acq->Start(FALSE);
    theApp.bOnlineRunning = 0;
    fakes.pulse->waves = {1};
    Tick();
    EXPECT_EQ(online().Raw.GetSize(), 0);
    theApp.bOnlineRunning = 1;
    Tick();
    // The sample polled while the window was not running was kept and is handed over now.
    EXPECT_EQ(online().Raw.GetSize(), 1);
}

} // namespace
