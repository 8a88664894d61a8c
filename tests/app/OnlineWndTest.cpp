// The on-line window's trial clock on a test clock: when a trial ends, what the status
// bar's clock shows, and the help of its panels.
#include "app/OnlineWnd.h"

#include "acquisition/AcquisitionWnd.h"
#include "acquisition/OnlineData.h"
#include "analysis/SessionData.h"
#include "context/DeviceTypes.h"
#include "context/DialogRegistry.h"
#include "context/ZelApp.h"
#include "display/GraphAdjust.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

constexpr int64_t kTick = COnlineWnd::kTickMs;

// The window alone with what its tick reaches: the acquisition window (its poll left
// out, so the test decides each sample and beat), the hand-over block and one trial.
class OnlineClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        theApp.bHrtEnable = 1;
        theApp.bGsrEnable = theApp.bTmpEnable = 0;
        theApp.bTrialDialog = 0;
        theApp.GraphAdjust.Create();
        theApp.OnlineBuf.Create();
        theApp.SessionData.Create();
        theApp.DialogRegistry.Create();
        theApp.AcqWnd.Create().SetDeviceType(DevSimulator);
        WriteText("nf", "800\n"); // the simulator's intervals
        wnd = std::make_unique<COnlineWnd>();
        wnd->resize(640, 480);
    }
    void TearDown() override
    {
        wnd.reset();
        theApp.AcqWnd.reset();
        theApp.DialogRegistry.reset();
        theApp.SessionData.reset();
        theApp.OnlineBuf.reset();
        theApp.GraphAdjust.reset();
        theApp.curProtocol = {};
        theApp.bRecording = theApp.bOnlineRunning = theApp.bTrialStarting = 0;
        theApp.bTrialEnded = 1;
        theApp.bSummaryFromRun = theApp.bSessionFinished = 0;
        theApp.nElapsedSec = theApp.nLeftSec = 0;
        theApp.fTrialProgress = 0.0f;
    }

    // A trial of that duration starts: its clock waits for the first heart rate.
    void StartTrial(float durationSec, bool recording)
    {
        CTrialDefinition trial;
        trial.DurationSec = durationSec;
        theApp.curProtocol.Trials = { trial };
        theApp.curProtocol.nCurTrial = 0;
        theApp.bRecording = recording ? 1 : 0;
        theApp.StartTrial();
        theApp.AcqWnd->bStopped = 1;
    }

    // One tick after kTick ms; with a beat, the device has delivered a sample and an
    // interval of 800 ms since the last tick.
    void Tick(bool beat)
    {
        clock.AdvanceMs(kTick);
        CAcquisitionWnd& acq = *theApp.AcqWnd;
        acq.RawSamples.push_back(500);
        if (beat) {
            acq.RRSeries.push_back(800);
            acq.BeatTicks.push_back(static_cast<DWORD>(clock.steady));
        }
        wnd->OnTimer();
    }

    // Ticks (with a beat every ~0.8 s) until the trial ends or the limit passes; the
    // steady time of the ending tick, -1 when it did not end.
    int64_t RunUntilEnd(int64_t limitMs, bool beats = true, const std::function<void(int64_t)>& each = {})
    {
        const int64_t start = clock.steady;
        int64_t lastBeat = -1000000;
        while (clock.steady - start < limitMs) {
            const bool beat = beats && clock.steady + kTick - lastBeat >= 800;
            if (beat)
                lastBeat = clock.steady + kTick;
            Tick(beat);
            if (each)
                each(clock.steady - start);
            if (theApp.bTrialEnded)
                return clock.steady;
        }
        return -1;
    }

    ManualClock clock;
    ScopedClock scoped { &clock };
    TempFolder dir;
    ScriptedPrompt prompt;
    std::unique_ptr<COnlineWnd> wnd;
};

TEST_F(OnlineClock, ATrialEndsAtTheFirstTickAfterItsWholeSecondsExceedItsDuration)
{
    struct Case {
        float duration;
        int endsAfterSec; // whole seconds on the trial's clock at the end
    };
    const Case cases[] = { { 60.0f, 61 }, { 90.7f, 91 }, { 1.0f, 2 } };
    for (const Case& c : cases) {
        StartTrial(c.duration, true);
        EXPECT_EQ(wnd->nDurationSec, static_cast<int>(c.duration));
        // The first tick brings the first beat: the clock started with the trial.
        const int64_t clockStart = clock.steady;
        const int64_t end = RunUntilEnd(200000);
        ASSERT_GT(end, 0) << c.duration;
        const int64_t ran = end - clockStart;
        EXPECT_GE(ran, c.endsAfterSec * 1000) << c.duration;
        EXPECT_LT(ran, c.endsAfterSec * 1000 + kTick) << c.duration;
        EXPECT_FALSE(wnd->IsClockRunning());
        EXPECT_EQ(theApp.bOnlineRunning, 0);
        EXPECT_EQ(theApp.nElapsedSec, static_cast<int>(c.duration)) << "held at the duration";
        EXPECT_EQ(theApp.nLeftSec, 0);
        EXPECT_GE(theApp.fTrialProgress, 1.0f) << "the status bar limits it to a full bar";
    }
}

TEST_F(OnlineClock, TheClockStartsWithTheFirstHeartRate)
{
    StartTrial(10.0f, true);
    // Five seconds of samples without a beat: the clock keeps waiting.
    for (int i = 0; i < 5000 / kTick; ++i)
        Tick(false);
    EXPECT_EQ(theApp.bTrialStarting, 1);
    EXPECT_EQ(theApp.nElapsedSec, 0);
    const int64_t firstBeat = clock.steady + kTick;
    const int64_t end = RunUntilEnd(60000);
    ASSERT_GT(end, 0);
    EXPECT_GE(end - firstBeat, 11000 - kTick);
    EXPECT_LE(end - firstBeat, 11000 + kTick);
}

TEST_F(OnlineClock, ATrialWithoutBeatsNeverEnds)
{
    StartTrial(5.0f, true);
    EXPECT_EQ(RunUntilEnd(120000, false), -1);
    EXPECT_EQ(theApp.bTrialEnded, 0);
    EXPECT_TRUE(wnd->IsClockRunning());
}

TEST_F(OnlineClock, WithoutRecordingTheShownClockStandsButTheTrialEndsOnTime)
{
    StartTrial(30.0f, false);
    const int64_t start = clock.steady;
    const int64_t end = RunUntilEnd(60000, true, [](int64_t) {
        EXPECT_EQ(theApp.nElapsedSec, 0);
        EXPECT_EQ(theApp.nLeftSec, 0);
    });
    ASSERT_GT(end, 0);
    EXPECT_GE(end - start, 31000);
    EXPECT_LT(end - start, 31000 + kTick);
    EXPECT_EQ(theApp.SessionData->HasAnyTrial(), FALSE) << "nothing recorded, nothing stored";
}

TEST_F(OnlineClock, TheWallClockNeverMovesTheEndOfATrial)
{
    for (const double jump : { -3600.0, 3600.0, -86400.0 }) {
        StartTrial(20.0f, true);
        const int64_t start = clock.steady;
        bool jumped = false;
        const int64_t end = RunUntilEnd(60000, true, [&](int64_t ran) {
            if (!jumped && ran >= 10000) {
                clock.SetWall(clock.wall + jump); // a change of the time or of daylight saving
                jumped = true;
            }
            if (ran >= 5000 && ran < 20000) {
                EXPECT_EQ(theApp.nElapsedSec, static_cast<int>(ran / 1000)) << jump;
            }
        });
        ASSERT_GT(end, 0) << jump;
        EXPECT_GE(end - start, 21000) << jump;
        EXPECT_LT(end - start, 21000 + kTick) << jump;
    }
}

TEST_F(OnlineClock, ARestartStartsTheTrialsClockAgain)
{
    StartTrial(10.0f, true);
    RunUntilEnd(6000);
    EXPECT_EQ(theApp.nElapsedSec, 6);
    theApp.RestartTrial();
    EXPECT_EQ(theApp.bRestartAcq, 1);
    const int64_t restarted = clock.steady;
    const int64_t end = RunUntilEnd(60000);
    ASSERT_GT(end, 0);
    EXPECT_GE(end - restarted, 11000 - kTick);
    EXPECT_LT(end - restarted, 11000 + kTick);
}

TEST_F(OnlineClock, ARestartLeavesNoPictureOfWhatWentBefore)
{
    wnd->Setup(); // laid out in its 640 x 480, as the view does when it shows the screen
    StartTrial(60.0f, true);
    RunUntilEnd(30000);
    const CGraph& trend = wnd->Page().HrTrend;
    auto curve = [&] {
        const QImage& shot = wnd->Picture().Image();
        int n = 0;
        for (int y = trend.rcPlot.top; y < trend.rcPlot.Bottom(); ++y)
            for (int x = trend.rcPlot.left; x < trend.rcPlot.Right(); ++x)
                n += (shot.pixel(x, y) & 0xFFFFFF) == 0x800000u; // the trend's dark red
        return n;
    };
    ASSERT_GT(curve(), 20);
    theApp.RestartTrial();
    EXPECT_EQ(curve(), 0) << "the trend starts empty, not frozen as it was";
}

TEST_F(OnlineClock, ThePanelsHaveTheirOwnHelp)
{
    wnd->Setup();
    const COnlinePage& page = wnd->Page();
    auto centre = [](const RECT& r) { return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 }; };
    EXPECT_EQ(wnd->OnHelpHitTest(centre(page.HrTrend.rcGraph)), 98423u);
    EXPECT_EQ(wnd->OnHelpHitTest(centre(page.Signal.rcGraph)), 98424u);
    EXPECT_EQ(wnd->OnHelpHitTest(centre(page.HrDiagram.rcGraph)), 98426u);
    EXPECT_EQ(wnd->OnHelpHitTest(centre(page.HrBar.rcGraph)), 98427u);
    EXPECT_EQ(wnd->OnHelpHitTest(POINT { -5, -5 }), 98448u) << "outside every panel: the window's own";
    // Zoomed, the other panels are not shown.
    wnd->ToggleZoom();
    EXPECT_EQ(wnd->bPageZoomed, 1);
    EXPECT_EQ(wnd->OnHelpHitTest(centre(page.HrTrend.rcGraph)), 98423u);
    EXPECT_EQ(wnd->OnHelpHitTest(centre(page.HrBar.rcGraph)), 98423u) << "the zoomed trend fills the page";
}

} // namespace
