// Update intervals read from stored trial rows: a usable one becomes the application's,
// anything else is left out (and traced once), so that the on-line trend that pads one
// value per interval stays bounded.
#include "acquisition/AcquisitionWnd.h"
#include "acquisition/FakeDevices.h"
#include "acquisition/OnlineData.h"
#include "analysis/ArtifactDetector.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "context/DeviceTypes.h"
#include "database/DbFixture.h"
#include "database/PrimDataSet.h"
#include "display/SessionInHand.h"

#include <cmath>
#include <limits>

namespace {

// Writes a trial row with a chosen update interval, loads its session and checks which interval
// the application then uses, before running a simulated acquisition to count the trend values that
// interval produces. The intervals are globals of theApp, so the load hands its result to the
// acquisition through them. The fake devices and the test clock stand in for hardware and time.
class StoredIntervals : public DbTest {
protected:
    StoredIntervals()
    {
        theApp.SessionData.Create();
        theApp.ArtifactDetector.Create();
        theApp.OnlineBuf.Create();
        acq = &theApp.AcqWnd.Create(fakes.Make());
        acq->SetHost(&host);
        client = NewClient("C");
        protocol = NewProtocol("P", 1);
    }
    // Undoes the constructor in reverse order. The acquisition window goes first, while the fakes
    // and the host it was given still exist as members. The globals outlive the fixture and are
    // put back for the next test.
    ~StoredIntervals() override
    {
        theApp.AcqWnd.reset();
        theApp.OnlineBuf.reset();
        theApp.ArtifactDetector.reset();
        theApp.SessionData.reset();
        theApp.bOnlineRunning = 0;
        theApp.fHrtUpdate = theApp.fGsrUpdate = theApp.fTmpUpdate = 0.5f;
    }

    // A session of one trial whose row holds `seconds` in all three update columns.
    int SessionWithInterval(float seconds)
    {
        const int session = NewSession(client, protocol, COleDateTime(2024, 5, 1, 9, 0, 0));
        CTrialData t;
        t.fDuration = 120.0f;
        t.Start = COleDateTime(2024, 5, 1, 9, 0, 0);
        // Beats alternate between 820 and 780 ms, 800 on average, so 150 of them fill the 120 s of
        // the trial.
        for (int i = 0; i < 150; ++i)
            t.Ibi.Add(i % 2 ? 780.0f : 820.0f);
        EXPECT_TRUE(db->AddPrimaryData(client, session, protocol, &t, FALSE, theApp.GetRowState()));
        CPrimDataSet& set = *db->pPrimDataSet;
        // The row is added in the normal way and then edited, so that even values such as NaN or
        // -1 get into the columns directly.
        EXPECT_TRUE(set.FindTrialRow(client, protocol, session, 0));
        EXPECT_TRUE(set.EditRecord());
        set.HRTUpdate = seconds;
        set.GSRUpdate = seconds;
        set.TMPUpdate = seconds;
        EXPECT_TRUE(set.UpdateRecord());
        return session;
    }

    // The heart-rate trend after a beat and `seconds` of waiting, on the pulse sensor.
    int TrendAfter(int seconds)
    {
        theApp.bOnlineRunning = 1;
        theApp.bTrialStarting = 1;
        theApp.bRestartAcq = 0;
        EXPECT_TRUE(acq->OpenDevice(DevPulseSensor));
        acq->Start(FALSE);
        fakes.pulse->intervals = { 800 };
        Tick();
        // The wait is one jump of the clock with no ticks between, so the next Tick has to fill
        // the whole gap at once.
        clock.AdvanceMs(seconds * 1000);
        fakes.pulse->waves = { 500 };
        Tick();
        const int n = theApp.OnlineBuf->HrTrend.GetSize();
        acq->Stop();
        return n;
    }

    void Tick()
    {
        clock.AdvanceMs(55);
        acq->OnTimer();
        acq->TransferNewData();
    }

    static int Occurrences(const std::string& text, const std::string& part)
    {
        int n = 0;
        // Each search resumes one character after the last hit.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    FakeDevices fakes;
    RecordingHost host;
    CAcquisitionWnd* acq = nullptr;
    int client = 0, protocol = 0;
};

} // namespace

TEST_F(StoredIntervals, OnlyAUsableStoredIntervalIsTakenAndTheTrendStaysBounded)
{
    // Differs from every stored value below, so an interval that was kept cannot be mistaken for
    // one that was taken.
    constexpr float kInForce = 0.25f;
    const struct {
        float stored;
        bool taken;
    } cases[] = {
        { 0.5f, true },
        { 0.05f, true },
        { 60.0f, true },
        { 0.0f, false },
        { -1.0f, false },
        { std::numeric_limits<float>::quiet_NaN(), false },
        { std::numeric_limits<float>::infinity(), false },
        { 1e-6f, false },
        { 61.0f, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const int session = SessionWithInterval(c.stored);
        // Set anew for each case, since an accepted interval would otherwise carry over into the
        // next one.
        theApp.fHrtUpdate = theApp.fGsrUpdate = theApp.fTmpUpdate = kInForce;
        // The log grows over the cases, so only the increase counts. Three unusable columns still
        // add just one entry.
        const int tracedBefore = Occurrences(ReadText("DebugText.log"), "not taken");
        LoadSessionInHand(*db, client, session);
        ASSERT_TRUE(theApp.SessionData->HasTrial(0));
        const float expected = c.taken ? c.stored : kInForce;
        EXPECT_EQ(theApp.fHrtUpdate, expected);
        EXPECT_EQ(theApp.fGsrUpdate, expected);
        EXPECT_EQ(theApp.fTmpUpdate, expected);
        EXPECT_EQ(Occurrences(ReadText("DebugText.log"), "not taken") - tracedBefore, c.taken ? 0 : 1)
            << "said once for the load";

        // One trend value per interval in force over 10 s, padded from the first beat.
        const int trend = TrendAfter(10);
        // An interval of 0.05 s allows 200 + 1 values, the kept 0.25 s allows 41, and 60 s leaves
        // exactly one.
        EXPECT_LE(trend, static_cast<int>(10.0f / theApp.fHrtUpdate) + 1);
        EXPECT_GE(trend, 1);
    }
}
