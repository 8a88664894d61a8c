// The driver-library sensors on the stand-in libraries: opening, reading and the checks of
// every library result (CDriverDevice, CPulseWaveDriver), the gain calibration, and the
// device manager reading the units tick by tick on the test clock.
#include "acquisition/DriverDevice.h"

#include "acquisition/DeviceManager.h"
#include "acquisition/FakeDevices.h"
#include "acquisition/PulseWaveDriver.h"
#include "context/DeviceTypes.h"
#include "platform/Clock.h"
#include "support/DriverStandIns.h"
#include "support/SyntheticEcg.h"
#include "support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>

namespace {

// One poll period of the manager tests, in milliseconds. Expected counts follow from it: 256
// values per second give 14.08 per tick, 500 give 27.5.
constexpr int64_t kTickMs = 55;

// The windows above acquisition with the library folder a test chose.
struct FolderHost : RecordingHost {
    // LibraryFolder hands out whatever stands here at the moment of the call, so a test can point
    // one manager at another set of libraries between two opens.
    std::string folder;
    std::string LibraryFolder() override { return folder; }
};

// Shared ground for the tests below: time moves only when a test moves it, and the libraries read
// their signals and settings from files a test writes beforehand.
class DriverLibraries : public ::testing::Test {
protected:
    DriverLibraries()
        : clock(1.7e9, 100000)
        , useClock(&clock)
    {
    }

    // The ECG unit opened from `folder` (the program's stand-ins when empty).
    BOOL OpenEcg(CDriverDevice& unit, const std::string& folder = {})
    {
        // The folder has to be set before OpenDriver, which looks for the library in it.
        unit.SetLibraryFolder(folder.empty() ? BinPath("") : folder);
        return unit.OpenDriver(2);
    }
    // `first` picks the library: TRUE is pws55.dll, which has a gain, and FALSE is pws3x.dll.
    BOOL OpenWave(CPulseWaveDriver& sensor, BOOL first, const std::string& folder = {})
    {
        sensor.SetLibraryFolder(folder.empty() ? BinPath("") : folder);
        return sensor.Open(first);
    }

    // Declared ahead of useClock, which takes its address. Members are built in this order and
    // destroyed in reverse, so the scoped clock never points at a dead one.
    ManualClock clock;
    ScopedClock useClock;
    TempFolder dir;
    ScriptedPrompt prompt;
};

// Each case sets up a folder and an emulator section, opens a fresh unit and checks that the
// return value, the state, both flags and the handle agree. A failed open must leave no trace of a
// half-open unit.
TEST_F(DriverLibraries, TheEcgUnitOpensWithItsExportsAndAnEmulatorSection)
{
    // This copy is what gives the case with the empty library folder its meaning: a loader that
    // also searched the working folder would find it and open.
    LibraryFolderWith(".", { "XXDriver.DLL" }); // never loaded from the working folder
    struct Case {
        const char* what;
        std::string folder;
        bool emulator;
        const char* channels;
        BOOL open;
        int state;
    };
    const Case cases[] = {
        { "no unit attached", "", false, nullptr, FALSE, CDriverLibrary::kRefused },
        { "the unit", "", true, nullptr, TRUE, CDriverLibrary::kReady },
        { "no Open: Initialize opens", StandInVariantFolder("no-open"), true, nullptr, TRUE, CDriverLibrary::kReady },
        { "no Pause", StandInVariantFolder("no-pause"), true, nullptr, FALSE, CDriverLibrary::kExportMissing },
        { "a library in the working folder only", LibraryFolderWith("empty", {}), true, nullptr, FALSE,
            CDriverLibrary::kNotFound },
        { "a negative channel count", "", true, "-1", FALSE, CDriverLibrary::kRefused },
        { "no channels", "", true, "0", TRUE, CDriverLibrary::kReady },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.channels)
            WriteEmulator({ { "channels", c.channels } }, c.emulator);
        else
            WriteEmulator({}, c.emulator);
        CDriverDevice unit;
        EXPECT_EQ(OpenEcg(unit, c.folder), c.open);
        EXPECT_EQ(unit.GetState(), c.state);
        EXPECT_EQ(unit.bPortOpen, c.open);
        EXPECT_EQ(unit.bReading.load(), c.open);
        // A handle of 0 counts as valid; only negative values mean that no unit is open.
        EXPECT_EQ(unit.Driver.hDriver >= 0, c.open == TRUE);
        if (c.open) {
            EXPECT_FALSE(unit.OpenDriver(2)) << "already open";
            // A unit without channels answers 0 for channel 0 while it is open. That differs from
            // the 1 a closed unit gives, so the two states can be told apart.
            EXPECT_EQ(unit.GetSignalRate(0), c.channels ? 0.0f : 256.0f);
        }
        // Close also runs in the cases whose open failed. It must cope with that and still leave
        // the handle at -999.
        unit.Close();
        EXPECT_EQ(unit.Driver.hDriver, -999);
        EXPECT_EQ(unit.GetSignalRate(0), 1.0f) << "closed";
        EXPECT_EQ(unit.Read(), 0);
    }
}

// Reads 13 ticks and joins the pieces, so a value lost, repeated or moved at the border between
// two reads shows up.
TEST_F(DriverLibraries, TheEcgUnitGivesOneTickOfEveryChannelPerRead)
{
    std::vector<float> signal(4000);
    // Each value equals its own index, so the comparison at the end also tells which sample went
    // missing.
    std::iota(signal.begin(), signal.end(), 0.0f);
    WriteFloatFile("ecg.f32", signal);
    // Intervals in milliseconds, so the beats fall at 100 and 220 ms, then go on from there.
    WriteIntervalFile("rr.txt", { 100, 120 });
    WriteEmulator({ { "signal", "ecg.f32" }, { "intervals", "rr.txt" } });
    CDriverDevice unit;
    ASSERT_TRUE(OpenEcg(unit));
    EXPECT_EQ(unit.GetChannelCount(), 3);
    std::vector<float> wave, intervals, beats;
    for (int read = 0; read < 13; ++read) {
        // The fraction of a sample left by each tick is carried on. Twelve ticks make 168.96
        // values, of which 12 x 14 = 168 are handed out; thirteen make 183.04, so the last read
        // brings 183 - 168 = 15.
        ASSERT_EQ(unit.Read(), 1);
        // 256 per second: 14.08 samples per 55 ms tick.
        EXPECT_EQ(unit.GetSampleCount(0), read == 12 ? 15 : 14) << read;
        for (int i = 0; i < unit.GetSampleCount(0); ++i) {
            wave.push_back(unit.GetSample(0, i));
            intervals.push_back(unit.GetSample(1, i));
            beats.push_back(unit.GetSample(2, i));
        }
        EXPECT_EQ(unit.GetSample(0, unit.GetSampleCount(0)), 0.0f) << "beyond the count";
    }
    EXPECT_EQ(wave, std::vector<float>(signal.begin(), signal.begin() + static_cast<long>(wave.size())));
    // The first beat at 100 ms (sample 25.6), the second 120 ms later (sample 56.3), ...
    EXPECT_EQ(intervals[25], 0.0f);
    // Channel 1 repeats the latest interval and channel 2 the running beat number on every sample,
    // so a beat is a step in both. The step falls on the first whole sample after the beat: 25.6
    // becomes index 26 and 56.3 becomes index 57.
    EXPECT_EQ(intervals[26], 100.0f);
    EXPECT_EQ(beats[26], 1.0f);
    EXPECT_EQ(intervals[56], 100.0f);
    EXPECT_EQ(intervals[57], 120.0f);
    EXPECT_EQ(beats[57], 2.0f);
    EXPECT_EQ(unit.GetLastError(), 0);
}

// Every result of the library is checked before the program relies on it.
TEST_F(DriverLibraries, ResultsBeyondTheTablesLimitsAreNeverTaken)
{
    // A constant 7 makes the first sample a witness: it reads 7 when values were taken and 0 when
    // none were.
    WriteFloatFile("wave.f32", std::vector<float>(20000, 7.0f));
    struct Case {
        const char* what;
        bool ecg;
        std::initializer_list<std::pair<std::string, std::string>> keys;
        int reads;
        int count0;     // channel 0's count of the last read
        int count1;     // channel 1's
        int error;      // the unit's last error
        int readResult; // what Read answered
    };
    // A negative result is kept as channel 0's count, and its absolute value becomes the last
    // error, which a later good read does not clear. Only the exception makes Read answer 0. An
    // unusable rate gives an empty read instead of a failure. Rates beyond the table are cut to
    // its rows, 4096 per channel for the ECG unit and 2000 for the pulse wave sensor.
    const Case cases[] = {
        { "an error code", true, { { "read", "-5" } }, 1, -5, 14, 5, 1 },
        { "an error once, then values", true, { { "read", "-5" }, { "read_at", "1" } }, 2, 14, 14, 5, 1 },
        { "more than it had room for", true, { { "read", "above" } }, 1, 0, 14, 0, 1 },
        { "an exception", true, { { "read", "throw" } }, 1, 0, 0, 0, 0 },
        { "a rate that is no number", true, { { "rate", "nan" } }, 1, 0, 0, 0, 1 },
        { "a rate of 0", true, { { "rate", "0" } }, 1, 0, 0, 0, 1 },
        { "a rate below 1", true, { { "rate", "0.9" } }, 1, 0, 0, 0, 1 },
        { "a rate above the rows", true, { { "rate", "5000" }, { "tick", "1000" } }, 1, 4096, 4096, 0, 1 },
        { "a wave rate above the rows", false, { { "rate", "3000" }, { "tick", "1000" } }, 1, 2000, 2000, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> keys(c.keys);
        std::string text = "[emulator]\nsignal=wave.f32\n";
        for (const auto& [k, v] : keys)
            text += k + "=" + v + "\n";
        WriteText("device.ini", text);
        int result = 0;
        int count0 = 0, count1 = 0, error = 0;
        float first = 0.0f;
        if (c.ecg) {
            CDriverDevice unit;
            ASSERT_TRUE(OpenEcg(unit));
            for (int r = 0; r < c.reads; ++r)
                result = unit.Read();
            // Counts describe the last read alone, which is why the case with two reads ends at 14
            // and not at -5.
            count0 = unit.GetSampleCount(0);
            count1 = unit.GetSampleCount(1);
            error = unit.GetLastError();
            first = unit.GetSample(0, 0);
        } else {
            CPulseWaveDriver sensor;
            ASSERT_TRUE(OpenWave(sensor, FALSE));
            for (int r = 0; r < c.reads; ++r)
                result = sensor.Read();
            count0 = sensor.GetCount(0);
            count1 = sensor.GetCount(1);
            error = sensor.Driver.nLastDriverError;
            first = sensor.GetSample(0, 0);
        }
        EXPECT_EQ(result, c.readResult);
        EXPECT_EQ(count0, c.count0);
        EXPECT_EQ(count1, c.count1);
        EXPECT_EQ(error, c.error);
        // A count of -5 has to behave like an empty channel here, so the test is for above 0 and
        // not for unequal to 0.
        EXPECT_EQ(first, c.count0 > 0 ? 7.0f : 0.0f);
    }
}

// The tables hold 30 channels for the ECG unit and 16 for the pulse wave sensor. With 31 channels
// reported, channel 29 is the last one filled and channel 30 stays empty, though the library
// offers it.
TEST_F(DriverLibraries, OnlyTheChannelsTheTableHoldsAreRead)
{
    struct Case {
        bool ecg;
        const char* channels;
        int lastRead; // the highest channel with values
    };
    for (const Case& c : { Case { true, "31", 29 }, Case { false, "17", 15 }, Case { false, "20", 15 } }) {
        SCOPED_TRACE(std::string(c.ecg ? "ECG " : "wave ") + c.channels);
        WriteEmulator({ { "channels", c.channels } });
        CDriverDevice unit;
        CPulseWaveDriver sensor;
        // Both objects exist in every case, but only the one the case names is opened and read;
        // `count` asks that same one.
        ASSERT_TRUE(c.ecg ? OpenEcg(unit) : OpenWave(sensor, FALSE));
        const auto count = [&](int channel) { return c.ecg ? unit.GetSampleCount(channel) : sensor.GetCount(channel); };
        c.ecg ? unit.Read() : sensor.Read();
        EXPECT_GT(count(c.lastRead), 0);
        EXPECT_EQ(count(c.lastRead + 1), 0);
        // Channel numbers outside the table must answer 0 and not index it, on either side.
        EXPECT_EQ(count(-1), 0);
        EXPECT_EQ(count(1000), 0);
    }
}

// One sensor object goes through open, close and open again with the other library, so the state
// of one library must not linger into the next.
TEST_F(DriverLibraries, ThePulseWaveLibrariesOpenWithTheirExportsAndTellTheirRange)
{
    WriteEmulator({});
    CPulseWaveDriver sensor;
    float lo = 1.0f, hi = 2.0f;
    // GetRange writes nothing while closed, so a caller has to fill both values first.
    sensor.GetRange(0, &lo, &hi);
    EXPECT_EQ(lo, 1.0f) << "closed: left as it was";
    EXPECT_EQ(sensor.GetSignalRate(0), 1.0f);

    ASSERT_TRUE(OpenWave(sensor, TRUE));
    EXPECT_EQ(sensor.GetState(), 0);
    EXPECT_EQ(sensor.GetSignalRate(0), 500.0f);
    EXPECT_FALSE(sensor.Open(TRUE)) << "already open";
    sensor.GetRange(0, &lo, &hi);
    EXPECT_EQ(lo, -127.0f);
    EXPECT_EQ(hi, 128.0f);
    sensor.Close();
    EXPECT_FALSE(sensor.IsOpen());

    ASSERT_TRUE(OpenWave(sensor, FALSE));
    EXPECT_EQ(sensor.GetSignalRate(0), 480.0f);
    sensor.Close();

    // This folder holds only a first library that lacks the gain export. The first library is
    // therefore found but refused, and the second is not found at all: two different states for
    // the same folder.
    EXPECT_FALSE(OpenWave(sensor, TRUE, StandInVariantFolder("no-gain")));
    EXPECT_EQ(sensor.GetState(), CDriverLibrary::kExportMissing);
    EXPECT_FALSE(OpenWave(sensor, FALSE, StandInVariantFolder("no-gain")));
    EXPECT_EQ(sensor.GetState(), CDriverLibrary::kNotFound);

    // A range that is not increasing, or not a number, is not taken.
    for (const auto& [min, max] : { std::pair { "5", "5" }, std::pair { "9", "3" }, std::pair { "nan", "10" } }) {
        WriteEmulator({ { "min", min }, { "max", max } });
        ASSERT_TRUE(OpenWave(sensor, TRUE));
        // Put back on every pass, so that a range taken only in part would show. For "nan" and
        // "10", a check of the maximum alone would leave 10 in `hi`.
        lo = -127.0f, hi = 128.0f;
        sensor.GetRange(0, &lo, &hi);
        EXPECT_EQ(lo, -127.0f) << min << " .. " << max;
        EXPECT_EQ(hi, 128.0f) << min << " .. " << max;
        sensor.Close();
    }
}

// ---- The gain calibration's rules

TEST(PulseWaveCalibration, TheBlockAveragerTakesEachBlocksLastValue)
{
    // Blocks of ten: Add answers true on the tenth value, and Result is read right then. For 1 to
    // 25 that gives 10 and 20, where a mean would give 5.5 and 15.5.
    CBlockAverager thinning;
    thinning.Init(10, 0);
    std::vector<std::pair<int, float>> done;
    for (int x = 1; x <= 25; ++x)
        if (thinning.Add(static_cast<float>(x)))
            done.emplace_back(x, thinning.Result());
    EXPECT_EQ(done, (std::vector<std::pair<int, float>> { { 10, 10.0f }, { 20, 20.0f } }));
    EXPECT_EQ(thinning.nCount, 5) << "21 to 25 pending";
}

TEST(PulseWaveCalibration, AWindowScoresHowFarItsSwingIsFrom80AndTheBestGainIsChosen)
{
    // The sensor is never opened; the scoring works on the window's values alone.
    CPulseWaveDriver sensor;
    sensor.CalibWindow = { 40.0f, 10.0f, 95.0f, 60.0f };
    // The swing is 95 - 10 = 85 and the score its distance from 80, so 5. A lower score is better.
    const GainScore s = sensor.ScoreWindow();
    EXPECT_EQ(s.score, 5.0f);
    EXPECT_EQ(s.minimum, 10.0f);
    EXPECT_EQ(s.maximum, 95.0f);

    struct Case {
        std::vector<float> scores; // gains 1 to 7
        int chosen;
    };
    // Besides the tie, the cases pin down the ends of the search: with all scores equal gain 1
    // stays, and a score lower by 1 at gain 7 is still found. A score that is no number must not
    // win, nor keep a later gain from winning.
    const Case cases[] = {
        { { 30, 12, 12, 40, 1000, 1000, 1000 }, 2 }, // equal scores: the lower gain
        { { 1000, 1000, 1000, 1000, 1000, 1000, 1000 }, 1 },
        { { 1000, 1000, 1000, 1000, 1000, 1000, 999 }, 7 },
        { { 0.5f, 3, 2, 1, 0.25f, 9, 9 }, 5 },
        { { std::numeric_limits<float>::quiet_NaN(), 8, 9, 9, 9, 9, 9 }, 2 },
    };
    for (const Case& c : cases) {
        sensor.bCalibrating = 1;
        sensor.nCalibMode = 0;
        sensor.bGainChosen = 0;
        // Scores is indexed by the gain itself, so entry 0 is not filled here, while the case's
        // list starts at 0.
        for (int g = 1; g <= 7; ++g)
            sensor.Scores[static_cast<size_t>(g)].score = c.scores[static_cast<size_t>(g - 1)];
        sensor.FinishCalibration();
        EXPECT_EQ(sensor.nGain, c.chosen);
        EXPECT_EQ(sensor.bGainChosen, 1);
    }
    // The other mode leaves the gain to the library.
    sensor.nCalibMode = 1;
    sensor.FinishCalibration();
    EXPECT_EQ(sensor.bCalibrating, 0);
}

// ---- The device manager on the stand-ins

class StandInManager : public DriverLibraries {
protected:
    // The folder and the host are in place before a test calls Open, which asks the host for the
    // library folder.
    StandInManager()
    {
        host.folder = BinPath("");
        manager.SetHost(&host);
    }

    // One poll timer tick.
    void Tick()
    {
        // The clock moves first, so the poll finds 55 ms of new values waiting. The other way
        // round, each poll would see the tick before.
        clock.AdvanceMs(kTickMs);
        manager.Poll();
    }

    // Declared ahead of the manager, which is given its address, so it is destroyed after it.
    FolderHost host;
    CDeviceManager manager;
};

// The manager prefers the first library and falls back to the second when the first is absent or
// lacks its gain. The rate it works with is a quarter of the library's: 500 gives 125, 480 gives
// 120 and 400 gives 100.
TEST_F(StandInManager, TypeThreeFromEitherLibraryAtItsRateAndRange)
{
    struct Case {
        const char* what;
        std::vector<std::string> libraries; // of the library folder
        std::initializer_list<std::pair<std::string, std::string>> keys;
        BYTE calibrates;
        // Before reading starts the library's usual rate is assumed; StartReading then takes the
        // real one if it is usable. A rate of 3.5 would give 0.875, which is below 1, so 120
        // stays.
        short rateBefore, rate;
        short min, max;
    };
    const std::string noGain = StandInVariantFolder("no-gain") + "/pws55.dll";
    const Case cases[] = {
        { "both", { "pws55.dll", "pws3x.dll" }, {}, 1, 125, 125, -127, 128 },
        { "the second alone", { "pws3x.dll" }, {}, 0, 120, 120, -127, 128 },
        { "the second at its own rate", { "pws3x.dll" }, { { "rate", "400" } }, 0, 120, 100, -127, 128 },
        { "the first without its gain", { noGain, "pws3x.dll" }, {}, 0, 120, 120, -127, 128 },
        { "a rate of 0", { "pws55.dll" }, { { "rate", "0" } }, 1, 125, 125, -127, 128 },
        { "a rate that gives less than 1", { "pws3x.dll" }, { { "rate", "3.5" } }, 0, 120, 120, -127, 128 },
        { "its range", { "pws3x.dll" }, { { "min", "-50" }, { "max", "70" } }, 0, 120, 120, -50, 70 },
        { "a range that does not increase", { "pws3x.dll" }, { { "min", "70" }, { "max", "70" } }, 0, 120, 120, -127,
            128 },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> keys(c.keys);
        std::string text = "[emulator]\n";
        for (const auto& [k, v] : keys)
            text += k + "=" + v + "\n";
        WriteText("device.ini", text);
        // A new folder per case, so that a library copied for one case cannot be found by the
        // next.
        host.folder = LibraryFolderWith("libs" + std::to_string(n++), c.libraries);
        // Set beforehand so that a change by Open is visible: the first library clears it and the
        // second leaves it at 1.
        manager.bSkipCalibration = 1;
        ASSERT_TRUE(manager.Open(DevPulseWave, 4));
        EXPECT_EQ(manager.bSkipCalibration, c.calibrates ? 0 : 1);
        EXPECT_EQ(manager.IsCalibrationPending(), c.calibrates);
        EXPECT_EQ(manager.RateBeforeRead(), c.rateBefore);
        manager.StartReading(0);
        EXPECT_EQ(manager.nDeviceRate, c.rate);
        EXPECT_EQ(manager.nMinValue, c.min);
        EXPECT_EQ(manager.nMaxValue, c.max);
        manager.Close();
    }
    // Of the eight cases only "both" and "a rate of 0" open the first library with its gain, hence
    // 2.
    EXPECT_EQ(host.shown, 2) << "the calibration window with the first library";
    EXPECT_EQ(host.closed, 2);
}

// The pws55 stand-in swings 16 x the gain: 80 at gain 5.
TEST_F(StandInManager, TheCalibrationScoresGains7To1AndChoosesTheSwingNearest80)
{
    const std::vector<int> rr = WanderingRhythm(200);
    WriteFloatFile("wave.f32", PulseWave(500, rr, 16.0f));
    WriteIntervalFile("rr.txt", rr);
    WriteEmulator({ { "signal", "wave.f32" }, { "intervals", "rr.txt" } });
    ASSERT_TRUE(manager.Open(DevPulseWave, 4));
    // The manager holds the sensor through its interface; the cast reaches the scores and the gain
    // of the real driver class.
    auto& sensor = static_cast<CPulseWaveDriver&>(*manager.PulseWaveDriver);
    EXPECT_EQ(host.shown, 1);
    manager.StartReading(0);
    const int64_t start = clock.steady;
    int ticks = 0;
    // The limit of 2000 ticks is 110 s, well over the 40 s expected, so a calibration that never
    // ends fails the test instead of hanging it.
    while (manager.IsCalibrationPending() && ticks < 2000) {
        Tick();
        ++ticks;
        if (manager.IsCalibrationPending()) {
            ASSERT_TRUE(manager.RRSeries.empty()) << "no intervals while it calibrates";
        }
    }
    ASSERT_FALSE(manager.IsCalibrationPending());
    // Seven levels of 5 s and 5 s more at the chosen gain, at 27.5 values per tick.
    EXPECT_NEAR(static_cast<double>(clock.steady - start), 40000.0, 2 * kTickMs);
    // A read that switches the gain leaves the rest of its values at the gain before.
    for (int g = 1; g <= 7; ++g)
        EXPECT_NEAR(sensor.Scores[static_cast<size_t>(g)].score, std::fabs(16.0f * g - 80.0f), 8.0f) << "gain " << g;
    // At gain 5 the swing is 16 x 5 = 80 and the score near 0. Gains 4 and 6 swing 64 and 96, both
    // about 16 away.
    EXPECT_EQ(sensor.nGain, 5);
    EXPECT_EQ(sensor.nProgress, 100);
    EXPECT_EQ(manager.nCalibProgress, 100);
    EXPECT_EQ(host.steps, 100) << "one step per percent";
    EXPECT_EQ(host.closed, 1);
    // The test clears this request by hand before it goes on. A tick brings 27.5 values and the
    // manager keeps a quarter, 6.9, which is why at most 7 samples may be there.
    EXPECT_EQ(manager.bRestartRequest, 1);
    // The series started afresh; the same tick's reading followed.
    EXPECT_LE(manager.RawSamples.size(), 7u);

    // From here the sensor's beats come in, every one of them; the wave at gain 5.
    manager.bRestartRequest = 0;
    // 400 ticks are 22 s.
    for (int t = 0; t < 400; ++t)
        Tick();
    std::vector<float> taken(manager.RRSeries.begin(), manager.RRSeries.end());
    ASSERT_GT(taken.size(), 20u);
    // The tolerance is 0: the intervals come from the library as whole milliseconds and must form
    // an unbroken run of the written rhythm, wherever it starts.
    EXPECT_GE(FindRun(taken, rr, 0.0), 0);
    // The swing of what was recorded shows that gain 5 is really in use, not just noted.
    const auto [lo, hi] = std::minmax_element(manager.RawSamples.begin(), manager.RawSamples.end());
    EXPECT_NEAR(*hi - *lo, 80, 2);
}

// The ECG units' beats come from the detector on the unit's signal; the type 11 unit's
// 1024 values per second are averaged four by four.
TEST_F(StandInManager, TheEcgUnitsBeatsAreTheSignalsWithinOneSample)
{
    const std::vector<int> rr = WanderingRhythm(120, 3);
    for (const auto& [type, rate] :
        { std::pair { DevEcgArdo, 256 }, std::pair { DevEcgBemo, 256 }, std::pair { DevEcgCirro, 1024 } }) {
        SCOPED_TRACE(type);
        EcgShape shape;
        // The first interval becomes the lead-in, in seconds, and the others become the gaps
        // between beats, so the beats fall where the rhythm puts them.
        shape.fLeadIn = rr[0] / 1000.0;
        const SyntheticEcg ecg = MakeSyntheticEcg(rate, std::vector<int>(rr.begin() + 1, rr.end()), shape);
        WriteFloatFile("ecg.f32", ecg.samples);
        WriteEmulator({ { "signal", "ecg.f32" }, { "rate", std::to_string(rate) } });
        ASSERT_TRUE(manager.Open(type, 4));
        manager.StartReading(0);
        // The same for all three types, since 1024 / 4 = 256.
        EXPECT_EQ(manager.nDeviceRate, 256);
        // The division gives 1090 ticks, or 59.95 s. That is about 15347 samples against the 15360
        // of a full minute, inside the tolerance of 25.6.
        for (int t = 0; t < 60000 / kTickMs; ++t)
            Tick();
        EXPECT_NEAR(static_cast<double>(manager.RawSamples.size()), 256.0 * 60.0, 256.0 * 0.1);
        ASSERT_GT(manager.RRSeries.size(), 11u);
        // The first 11 intervals are left out of the comparison, which starts with the twelfth.
        const std::vector<float> taken(manager.RRSeries.begin() + 11, manager.RRSeries.end());
        // One sample lasts 3.9 ms at 256 per second; with 1 ms more, an interval may differ by
        // about 4.9 ms.
        EXPECT_GE(FindRun(taken, rr, 1000.0 / 256.0 + 1.0), 0);
        // With the 11 added back, at least 60000 / 850 = 70 intervals must have come in, so a
        // detector that stops early fails even if its run matches.
        EXPECT_GE(taken.size() + 11, 60000u / 850u);
        manager.Close();
    }
}

} // namespace
