/*
 * Tests the session model, which takes trials from live heart rates or from stored rows and hands
 * out parameters, spectra, series, dates and labels. A trial's index and its slot in the model are
 * two different things, and many of the tests turn on that difference. The fixture sets the global
 * application state before each test, because the model reads its protocol, Ln switch and elapsed
 * time from there. Small fakes plugged into the model's Links record what it asks of the row
 * writer, the notes writer, the beat source and the snapshots.
 */
#include "analysis/SessionData.h"

#include "analysis/ParamIndex.h"
#include "context/ZelApp.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// The application state the model reads, reset for every test.
class SessionDataTest : public ::testing::Test {
protected:
    // theApp is global and outlives a test, so whatever an earlier one left there is overwritten.
    // The 300 elapsed seconds are the length the live trials are expected to report, and bShowLn
    // decides on labels and on logarithms in collected powers.
    void SetUp() override
    {
        theApp.bNewFormatRow = 1;
        theApp.bShowLn = 1;
        theApp.nElapsedSec = 300;
        theApp.curProtocol = {};
        theApp.curClient = {};
        theApp.curSession = {};
    }

    // A stored row of a steady 5-minute trial in ms (artifacts negative).
    static CTrialData Row(int trial, float base = 900.0f, int beats = 330)
    {
        // The defaults give 330 beats around 900 ms, 297 s in all, just under the stated duration
        // of 300 s.
        CTrialData row;
        row.nTrial = trial;
        row.fDuration = 300.0f;
        // One day apart per trial index, so rows of different trials differ in their start.
        row.Start = COleDateTime(45000.0 + trial);
        // i * base / 1000 is roughly the time of beat i in seconds, which makes the swing of 40 ms
        // a 0.1 Hz wave. That lies inside the LF band of 0.04 to 0.15 Hz, and the LF against HF
        // comparison below relies on it.
        for (int i = 0; i < beats; ++i)
            row.Ibi.Add(base + 40.0f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 0.1 * i * base / 1000.0)));
        return row;
    }
    // The rates run through bpm to bpm + 4, so their mean is bpm + 2: the tests look for 72 from
    // the default 70, and for 102 from 100.
    static CCheckedArray<float> Rates(int beats, float bpm = 70.0f)
    {
        CCheckedArray<float> hr;
        for (int i = 0; i < beats; ++i)
            hr.Add(bpm + static_cast<float>(i % 5));
        return hr;
    }
    // Lists the trial index held by each slot, in slot order. TrialIndexAt takes the slot and
    // overwrites it with the index, hence the copy of i; a slot without a trial shows as -100,
    // which no test uses as an index.
    static std::vector<int> Indices(const CSessionData& s)
    {
        std::vector<int> v;
        for (int i = 0; i < s.GetSize(); ++i) {
            int slot = i;
            v.push_back(s.TrialIndexAt(slot) ? slot : -100);
        }
        return v;
    }

    TempFolder dir; // the destructor writes DebugText.log
    // Declared before useClock, which keeps its address: members are built in this order and
    // destroyed in reverse, so the clock outlives its use.
    ManualClock clock;
    ScopedClock useClock { &clock };
};

// Looks into the model while a row is being written, not afterwards: it notes whether that trial
// and the next are still held at that moment. The test must set model before it saves, as the
// pointer is used unchecked.
struct FakeRows : ITrialRowWriter {
    BOOL AddPrimaryData(int client, int session, int protocol, CTrialData* trial, const TrialRowState& rows) override
    {
        calls.push_back({ client, session, protocol, trial->nTrial, model->HasTrial(trial->nTrial) != 0,
            model->HasTrial(trial->nTrial + 1) != 0, rows.fGsrUpdate });
        return TRUE;
    }
    struct Call {
        int client, session, protocol, trial;
        bool stillThere, nextThere;
        float gsrUpdate;
    };
    std::vector<Call> calls;
    CSessionData* model = nullptr;
};

// The keys arrive as client, protocol, session here, while the row writer gets client, session,
// protocol. All are plain ints, so a swap would compile.
struct FakeNotes : ITrialNotesWriter {
    BOOL SaveNotes(int client, int protocol, int session) override
    {
        saved.push_back({ client, protocol, session });
        return TRUE;
    }
    std::vector<std::array<int, 3>> saved;
};

// With no beats of its own it leaves hrBeat alone, which stands for an edit window that has
// nothing for the trial; otherwise it replaces the block's content.
struct FakeBeats : ILiveBeatSource {
    void RebuildBeatValues(int trial, CCheckedArray<float>& hrBeat) override
    {
        trials.push_back(trial);
        if (!beats.IsEmpty())
            hrBeat.Copy(beats);
    }
    std::vector<int> trials;
    CCheckedArray<float> beats;
};

struct FakeSnapshots : ITrialSnapshots {
    void DiscardTrialSnapshots() override { ++discarded; }
    int discarded = 0;
};

} // namespace

// Live trials go to the next free slot and are found again by their index.
TEST_F(SessionDataTest, LiveTrialsKeepTheirOwnSlots)
{
    CSessionData s;
    CCheckedArray<float> hr = Rates(300);
    s.StoreLiveTrial(0, hr);
    s.StoreLiveTrial(1, hr);
    s.StoreLiveTrial(5, hr); // lands in slot 2
    EXPECT_EQ(Indices(s), (std::vector<int> { 0, 1, 5 }));
    EXPECT_TRUE(s.HasTrial(5));
    int slot = 2;
    EXPECT_TRUE(s.TrialIndexAt(slot));
    EXPECT_EQ(slot, 5);
    EXPECT_GT(s.GetParam(PARAM_MEAN_NN, 5), 0.0f);

    // Slot 2 belongs to trial 5 by now. Storing by slot number would overwrite it; the trial has
    // to be appended as slot 3 instead.
    s.StoreLiveTrial(2, hr); // must not land on trial 5
    EXPECT_EQ(Indices(s), (std::vector<int> { 0, 1, 5, 2 }));

    // Storing trial 0 again replaces its record.
    CCheckedArray<float> faster = Rates(300, 100.0f);
    s.StoreLiveTrial(0, faster);
    EXPECT_EQ(Indices(s), (std::vector<int> { 0, 1, 5, 2 }));
    // Rates of 100 to 104 average 102. Trial 1 keeps its 72, so the replacement touched one record
    // only.
    EXPECT_NEAR(s.GetParam(PARAM_HR, 0), 102.0f, 1.0f);
    EXPECT_NEAR(s.GetParam(PARAM_HR, 1), 72.0f, 1.0f);
    // A negative index stores nothing, and the size stays at 4.
    s.StoreLiveTrial(-1, hr);
    EXPECT_EQ(s.GetSize(), 4);

    COleDateTime date;
    s.GetTrialDate(date, 5);
    // An exact comparison of times works because the fixture's manual clock does not run on
    // between storing and asking.
    EXPECT_EQ(date, COleDateTime::GetCurrentTime());
    EXPECT_FLOAT_EQ(s.GetTrialMinutes(5), 300.0f * 0.016666668f);
    // For a trial that is not held the date is zero but still has the status valid, and the length
    // is 0.
    s.GetTrialDate(date, 9);
    EXPECT_EQ(date.m_dt, 0.0);
    EXPECT_EQ(date.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(s.GetTrialMinutes(9), 0.0f);
}

// The beat source is asked at each store, under the trial's index. What it supplies wins over the
// rates passed in; when it supplies nothing, those rates are used.
TEST_F(SessionDataTest, LiveTrialIsTakenFromTheEditWindowsBeatsWhenItHasThem)
{
    CSessionData s;
    FakeBeats beats;
    s.Links.pBeats = &beats;
    CCheckedArray<float> hr = Rates(100, 60.0f);
    s.StoreLiveTrial(3, hr);
    EXPECT_EQ(beats.trials, std::vector<int> { 3 });
    EXPECT_NEAR(s.GetParam(PARAM_HR, 3), 62.0f, 1.0f);

    beats.beats = Rates(100, 120.0f);
    s.StoreLiveTrial(3, hr);
    EXPECT_NEAR(s.GetParam(PARAM_HR, 3), 122.0f, 1.0f);
    EXPECT_EQ(hr.GetSize(), 100);
    // The caller's array is changed in place: it came in with 60 to 64 and now starts at 120.
    EXPECT_FLOAT_EQ(hr[0], 120.0f); // the hand-over block holds the rebuilt beats
}

TEST_F(SessionDataTest, LiveHeartRatesBecomeIntervals)
{
    CSessionData s;
    CCheckedArray<float> hr;
    // 60000 divided by the rate gives the interval in ms, and reading the series divides back, so
    // the rates that went in come out again.
    for (float v : { 60.0f, 62.0f, 58.0f })
        hr.Add(v);
    s.StoreLiveTrial(0, hr);
    CCheckedArray<float> out;
    std::string label;
    ASSERT_TRUE(s.GetSeries(0, 0, out, label, FALSE));
    ASSERT_EQ(out.GetSize(), 3);
    // Too short for a spectrum: the series is the normalised one, 1000, 967.74, 1034.48 ms.
    EXPECT_FLOAT_EQ(out[0], 60.0f);
    EXPECT_NEAR(out[1], 62.0f, 1e-3f);
    EXPECT_NEAR(out[2], 58.0f, 1e-3f);
    EXPECT_TRUE(s.IsTrialEmpty(0));
    EXPECT_EQ(s.nAnalysedSeconds, 300); // no spectrum: the trial's whole seconds
}

// AtTrialIndex keeps slot and trial index equal, with gaps for trials not loaded, and takes each
// index once. Append puts each row behind the last, whatever its index.
TEST_F(SessionDataTest, ALoadAtTheTrialIndexKeepsPositionsAndAnAppendingLoadDoesNot)
{
    const RowLoad at = RowLoad::AtTrialIndex;
    CSessionData s;
    EXPECT_TRUE(s.AddTrialFromRecord(Row(0), 7, at));
    // Trial 2 goes to slot 2, so an empty slot 1 is made in between and the size jumps from 1 to
    // 3.
    EXPECT_TRUE(s.AddTrialFromRecord(Row(2), 7, at));
    ASSERT_EQ(s.GetSize(), 3);
    int slot = 1;
    EXPECT_FALSE(s.TrialIndexAt(slot)); // the missing trial
    EXPECT_EQ(slot, 1);
    EXPECT_FALSE(s.HasTrial(1));
    EXPECT_TRUE(s.IsTrialEmpty(1));
    EXPECT_TRUE(s.HasEmptyTrial());
    EXPECT_FALSE(s.AddTrialFromRecord(Row(0, 700.0f), 7, at)); // already loaded: dropped
    EXPECT_FALSE(s.AddTrialFromRecord(Row(2, 700.0f), 7, at));
    // Still the first row's 900 ms, not the 700 ms of the row that was turned away.
    EXPECT_NEAR(s.GetParam(PARAM_MEAN_NN, 0), 900.0f, 5.0f);
    EXPECT_TRUE(s.AddTrialFromRecord(Row(1, 700.0f), 7, at)); // fills the missing trial
    EXPECT_EQ(Indices(s), (std::vector<int> { 0, 1, 2 }));
    EXPECT_NEAR(s.GetParam(PARAM_MEAN_NN, 1), 700.0f, 5.0f);
    EXPECT_FALSE(s.HasEmptyTrial());
    EXPECT_FALSE(s.AddTrialFromRecord(Row(-1), 7, at));
    // An index of about a thousand million has to be refused before slots are made for it, since
    // the gap below it would be filled too.
    EXPECT_FALSE(s.AddTrialFromRecord(Row(1 << 30), 7, at)); // no protocol has so many trials
    EXPECT_EQ(s.GetSize(), 3);

    // Appending allows the same trial index twice, as needed when several sessions are loaded one
    // after another: sessions 7 and 8 both bring a trial 2.
    s.Clear();
    s.AddTrialFromRecord(Row(0), 7, RowLoad::Append);
    s.AddTrialFromRecord(Row(2), 7, RowLoad::Append);
    s.AddTrialFromRecord(Row(2), 8, RowLoad::Append);
    EXPECT_EQ(Indices(s), (std::vector<int> { 0, 2, 2 }));
}

// Rows in the new format are analysed afresh from their intervals; a row with bNewFormat 0 shows
// the results stored with it.
TEST_F(SessionDataTest, StoredRowsAreAnalysedAndOlderRowsKeepTheirResults)
{
    CSessionData s;
    CTrialData row = Row(0);
    row.Ibi[10] = -row.Ibi[10]; // an artifact
    row.Gsr.Add(2.0f);
    row.Gsr.Add(4.0f);
    s.AddTrialFromRecord(row, 3, RowLoad::Append);
    EXPECT_NEAR(s.GetParam(PARAM_MEAN_NN, 0), 900.0f, 5.0f);
    // The mean of 2 and 4. The row has no temperature values, and that parameter reads 0.
    EXPECT_FLOAT_EQ(s.GetParam(PARAM_GSR, 0), 3.0f);
    EXPECT_EQ(s.GetParam(PARAM_TMP, 0), 0.0f);
    EXPECT_GT(s.GetParam(PARAM_LF, 0), 10.0f * s.GetParam(PARAM_HF, 0));
    EXPECT_NEAR(s.nAnalysedSeconds, 330 * 0.9, 1.0); // the last beat time, rounded
    std::vector<float> power, freq;
    s.GetSpectrum(0, power, freq);
    EXPECT_FALSE(power.empty());
    EXPECT_EQ(freq.size(), power.size() + 1);
    // Asking for a trial that is not held empties both vectors, so the spectrum of the call before
    // cannot linger in them.
    s.GetSpectrum(4, power, freq);
    EXPECT_TRUE(power.empty() && freq.empty());

    CTrialData old = Row(1);
    old.bNewFormat = 0;
    for (int i = 0; i < 13; ++i)
        old.Results.Add(static_cast<float>(i + 1));
    s.AddTrialFromRecord(old, 3, RowLoad::Append);
    for (int p = 0; p < 13; ++p)
        EXPECT_EQ(s.GetParam(p, 1), static_cast<float>(p + 1));
    // The row holds 13 results, indexes 0 to 12; the index after them reads 0 instead of running
    // past the end.
    EXPECT_EQ(s.GetParam(13, 1), 0.0f);
}

// A negative interval marks an artifact. One with good beats on both sides becomes their mean,
// here (800 + 820) / 2 = 810; those at the start have no good beat before them and are left out.
TEST_F(SessionDataTest, StoredArtifactsAreReplacedOrDropped)
{
    CSessionData s;
    CTrialData row;
    for (float v : { 800.0f, -1500.0f, 820.0f, 810.0f })
        row.Ibi.Add(v);
    // With these the rows keep 20 and 18 usable beats, above the 16 that an analysis needs.
    for (int i = 0; i < 16; ++i)
        row.Ibi.Add(805.0f);
    s.AddTrialFromRecord(row, 1, RowLoad::Append);
    // The same row object is changed and added again. The first trial must not follow the change,
    // as its series is read only after this.
    row.nTrial = 1;
    row.Ibi[0] = -800.0f; // the first two artifacts: dropped
    row.Ibi[1] = -1500.0f;
    s.AddTrialFromRecord(row, 1, RowLoad::Append);
    CCheckedArray<float> hr;
    std::string label;
    ASSERT_TRUE(s.GetSeries(0, 0, hr, label, FALSE));
    ASSERT_EQ(hr.GetSize(), 20);
    const float corrected[] = { 800, 810, 820, 810 };
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(hr[i], 60000.0f / corrected[i]) << i;
    hr.RemoveAll();
    ASSERT_TRUE(s.GetSeries(0, 1, hr, label, FALSE));
    // Two of the 20 beats are gone, and the series now starts with the third, 820 ms.
    ASSERT_EQ(hr.GetSize(), 18);
    EXPECT_FLOAT_EQ(hr[0], 60000.0f / 820.0f);
}

// The first argument of GetSeries chooses the series, the second the trial, and the last one asks
// for evenly spaced values instead of one per beat.
TEST_F(SessionDataTest, HeartRateSeriesFromTheIntervals)
{
    CSessionData s;
    CTrialData row;
    for (float v : { 1000.0f, 0.0f, 500.0f })
        row.Ibi.Add(v);
    s.AddTrialFromRecord(row, 1, RowLoad::Append);
    CCheckedArray<float> out;
    out.Add(-1.0f); // appended to, not emptied
    std::string label;
    ASSERT_TRUE(s.GetSeries(0, 0, out, label, FALSE));
    // 1000 ms gives 60 and 500 ms gives 120. A zero interval yields 0, not a division by zero, and
    // the -1 from before the call is still in front.
    EXPECT_EQ(std::vector<float>(out.begin(), out.end()), (std::vector<float> { -1, 60, 0, 120 }));
    EXPECT_EQ(label, "HR [bpm]");

    // Two values a second: each 1000 ms beat twice, a 500 ms beat once.
    CSessionData t;
    CTrialData even;
    for (float v : { 1000.0f, 1000.0f, 500.0f, 500.0f })
        even.Ibi.Add(v);
    t.AddTrialFromRecord(even, 1, RowLoad::Append);
    out.RemoveAll();
    ASSERT_TRUE(t.GetSeries(0, 0, out, label, TRUE));
    EXPECT_EQ(std::vector<float>(out.begin(), out.end()), (std::vector<float> { 60, 60, 60, 60, 120, 120 }));

    // A trial that is not held makes the call fail, whereas an unknown series number succeeds and
    // adds nothing.
    EXPECT_FALSE(t.GetSeries(0, 3, out, label, FALSE));
    out.RemoveAll();
    EXPECT_TRUE(t.GetSeries(7, 0, out, label, FALSE));
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(SessionDataTest, LabelsAndParameterSeries)
{
    CSessionData s;
    std::string label;
    EXPECT_TRUE(s.GetParamLabel(PARAM_TOTAL_POWER, label));
    EXPECT_EQ(label, "Total Power [ln(ms^2/Hz)]");
    theApp.bShowLn = 0;
    s.GetParamLabel(PARAM_TOTAL_POWER, label);
    EXPECT_EQ(label, "Total Power [ms^2/Hz]");
    // Beyond the named parameters both name and unit are blank, which leaves just the frame of the
    // label.
    s.GetParamLabel(13, label);
    EXPECT_EQ(label, " []");

    // The protocol's number of trials sets the length of the series: three values although one
    // trial is loaded, with 0 for those without a record.
    theApp.curProtocol.Trials.resize(3);
    s.AddTrialFromRecord(Row(2), 1, RowLoad::Append);
    CCheckedArray<float> out;
    s.GetParamSeries(PARAM_MEAN_NN, out, label);
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[2], 900.0f, 5.0f);
    EXPECT_EQ(label, "Mean NN [ms]");
    // Replaces what out held: three values before, one after. GetSeries, by contrast, appends.
    s.GetParamOfTrial(PARAM_MEAN_NN, 2, out, label);
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_NEAR(out[0], 900.0f, 5.0f);
}

// One value per session for a given trial, in the order loaded. A session without the trial holds
// its place with 0, so the values still line up with the session dates.
TEST_F(SessionDataTest, ProgressCollectionPadsSessionsWithoutTheTrial)
{
    CSessionData s;
    // Three sessions; the second lacks trial 1.
    s.AddTrialFromRecord(Row(0), 11, RowLoad::Append);
    s.AddTrialFromRecord(Row(1, 800.0f), 11, RowLoad::Append);
    s.AddTrialFromRecord(Row(0), 12, RowLoad::Append);
    s.AddTrialFromRecord(Row(0), 13, RowLoad::Append);
    s.AddTrialFromRecord(Row(1, 850.0f), 13, RowLoad::Append);
    CCheckedArray<float> out;
    EXPECT_TRUE(s.CollectParam(PARAM_MEAN_NN, 1, out));
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_NEAR(out[0], 800.0f, 5.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_NEAR(out[2], 850.0f, 5.0f);
    // Powers as natural logarithms while the Ln display is on.
    s.CollectParam(PARAM_LF, 1, out);
    ASSERT_EQ(out.GetSize(), 3);
    // GetParam returns the power itself; the logarithm is taken on collecting.
    EXPECT_FLOAT_EQ(out[0], std::log(s.GetParam(PARAM_LF, 1)));

    std::vector<COleDateTime> dates;
    s.GetSessionDates(dates);
    EXPECT_EQ(dates.size(), 3u);

    // The third session lacks it: two values.
    s.Clear();
    s.AddTrialFromRecord(Row(0), 11, RowLoad::Append);
    s.AddTrialFromRecord(Row(1), 11, RowLoad::Append);
    s.AddTrialFromRecord(Row(0), 12, RowLoad::Append);
    s.AddTrialFromRecord(Row(1), 12, RowLoad::Append);
    s.AddTrialFromRecord(Row(0), 13, RowLoad::Append);
    // A gap at the end is not filled, so two values come back for three sessions.
    s.CollectParam(PARAM_MEAN_NN, 1, out);
    EXPECT_EQ(out.GetSize(), 2);
}

TEST_F(SessionDataTest, ProgressValuesAndDatesStandOnePerSession)
{
    CSessionData s;
    // Stored results: HR 60 + session, LF e (ln 1) or 0 (nothing measured).
    const auto stored = [](int trial, double date, float hr, float lf) {
        CTrialData row = Row(trial);
        row.bNewFormat = 0; // results as stored
        row.Start = COleDateTime(date);
        // Exactly 13 results, with 1 for all parameters but HR and LF.
        for (int i = 0; i < 13; ++i)
            row.Results.Add(i == PARAM_HR ? hr : i == PARAM_LF ? lf : 1.0f);
        return row;
    };
    // Sessions 11 to 14: trial 1 held, missing, held, missing; session 12 lacks trial 0.
    s.AddTrialFromRecord(stored(0, 45000.25, 61.0f, 1.0f), 11, RowLoad::Append);
    s.AddTrialFromRecord(stored(1, 45000.30, 61.0f, std::exp(1.0f)), 11, RowLoad::Append);
    s.AddTrialFromRecord(stored(2, 45001.40, 62.0f, 1.0f), 12, RowLoad::Append);
    s.AddTrialFromRecord(stored(0, 45002.25, 63.0f, 1.0f), 13, RowLoad::Append);
    s.AddTrialFromRecord(stored(1, 45002.30, 63.0f, 0.0f), 13, RowLoad::Append);
    s.AddTrialFromRecord(stored(0, 45003.25, 64.0f, 1.0f), 14, RowLoad::Append);

    std::vector<COleDateTime> dates;
    s.GetSessionDates(dates);
    ASSERT_EQ(dates.size(), 4u) << "one date per session, also for the one without trial 0";
    EXPECT_EQ(dates[0].m_dt, 45000.25) << "the start of its first trial";
    EXPECT_EQ(dates[1].m_dt, 45001.40) << "the start of its first record";
    EXPECT_EQ(dates[2].m_dt, 45002.25);
    EXPECT_EQ(dates[3].m_dt, 45003.25);

    CCheckedArray<float> out;
    s.CollectParam(PARAM_HR, 1, out);
    ASSERT_EQ(out.GetSize(), 3) << "the last session lacks the trial: nothing for it";
    EXPECT_EQ(out[0], 61.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 63.0f);
    // Trial 2 exists in the second session alone. The third lacks it and gets a 0 because a fourth
    // follows; the fourth is last and gets nothing.
    s.CollectParam(PARAM_HR, 2, out);
    EXPECT_EQ((std::vector<float>(out.begin(), out.end())), (std::vector<float> { 0.0f, 62.0f, 0.0f }));
    // With Ln on a result of 0 stays 0; without it the results stand as they are.
    s.CollectParam(PARAM_LF, 1, out);
    ASSERT_EQ(out.GetSize(), 3);
    // The stored result is e, and ln(e) is 1.
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f) << "ln(0) would be minus infinity";
    theApp.bShowLn = 0;
    s.CollectParam(PARAM_LF, 1, out);
    EXPECT_FLOAT_EQ(out[0], std::exp(1.0f));
}

// A trial is empty when its results hold zeros where measured values belong, when a single one is
// not a number, or when the trial is not there at all.
TEST_F(SessionDataTest, EmptyTrials)
{
    CSessionData s;
    CTrialData zeros = Row(0), nan = Row(1), good = Row(2);
    zeros.bNewFormat = nan.bNewFormat = good.bNewFormat = 0; // results as stored
    for (int i = 0; i < 13; ++i) {
        // Three results other than 0 do not save the trial: the ten zeros after them make it
        // empty.
        zeros.Results.Add(i < 3 ? 5.0f : 0.0f);
        nan.Results.Add(i == 7 ? NAN : 100.0f);
        good.Results.Add(1.0f);
    }
    s.AddTrialFromRecord(zeros, 1, RowLoad::Append);
    s.AddTrialFromRecord(nan, 1, RowLoad::Append);
    s.AddTrialFromRecord(good, 1, RowLoad::Append);
    EXPECT_TRUE(s.IsTrialEmpty(0));
    EXPECT_TRUE(s.IsTrialEmpty(1));
    EXPECT_FALSE(s.IsTrialEmpty(2));
    EXPECT_TRUE(s.IsTrialEmpty(3));
    EXPECT_TRUE(s.HasEmptyTrial());
}

// The rows are written one by one in order, then the notes once, and after that the model is
// empty.
TEST_F(SessionDataTest, SaveWritesEveryTrialThenEmptiesTheModel)
{
    CSessionData s;
    FakeRows rows;
    FakeNotes notes;
    rows.model = &s;
    s.Links.pRows = &rows;
    s.Links.pNotes = &notes;
    CCheckedArray<float> hr = Rates(100);
    s.StoreLiveTrial(0, hr);
    s.StoreLiveTrial(1, hr);
    s.StoreLiveTrial(2, hr);
    TrialRowState inForce;
    inForce.fGsrUpdate = 2.0f;
    // Called with client, protocol, session, but the row writer is expected to see client 4,
    // session 6, protocol 5. The distinct numbers would show a mix-up.
    s.SaveAllAndClear(4, 5, 6, inForce);
    ASSERT_EQ(rows.calls.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const FakeRows::Call& c = rows.calls[static_cast<size_t>(i)];
        EXPECT_EQ(c.client, 4);
        EXPECT_EQ(c.session, 6);
        EXPECT_EQ(c.protocol, 5);
        EXPECT_EQ(c.trial, i);
        EXPECT_TRUE(c.stillThere);
        // Nothing may be removed between two writes. For the last trial the next index was never
        // stored, so false is right there.
        EXPECT_EQ(c.nextThere, i < 2); // the later trials are still in the model
        EXPECT_EQ(c.gsrUpdate, 2.0f) << "the update intervals in force go with each row";
    }
    EXPECT_EQ(notes.saved, (std::vector<std::array<int, 3>> { { 4, 5, 6 } })) << "under the saved session's keys";
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_FALSE(s.HasAnyTrial());
}

TEST_F(SessionDataTest, ClearRemoveAndTheDestructorsTrace)
{
    // Stands outside the block so that it outlives the model pointing to it.
    FakeSnapshots snapshots;
    {
        CSessionData s;
        s.Links.pSnapshots = &snapshots;
        CCheckedArray<float> hr = Rates(100);
        s.StoreLiveTrial(0, hr);
        s.StoreLiveTrial(1, hr);
        s.StoreLiveTrial(2, hr);
        theApp.curProtocol.nCurTrial = 2;
        // The records behind it move up a slot, and the protocol's current trial steps back with
        // them, from 2 to 1.
        s.RemoveTrial(1);
        EXPECT_EQ(Indices(s), (std::vector<int> { 0, 2 }));
        EXPECT_EQ(theApp.curProtocol.nCurTrial, 1);
        // By the trial index, not the slot: trial 2 sits in slot 1 now.
        s.RemoveTrial(2);
        EXPECT_EQ(Indices(s), (std::vector<int> { 0 }));
        EXPECT_EQ(theApp.curProtocol.nCurTrial, 0);
        s.RemoveTrial(-1);
        s.RemoveTrial(5);
        EXPECT_EQ(s.GetSize(), 1) << "no record of that index: nothing";
        s.RemoveTrial(0);
        // Already at 0, the current trial stays there and does not go negative.
        EXPECT_EQ(theApp.curProtocol.nCurTrial, 0);
        EXPECT_FALSE(s.HasAnyTrial());
        // Trials run in the order 0, 2, 1: removing trial 1 leaves trial 2's record.
        for (int t : { 0, 2, 1 })
            s.StoreLiveTrial(t, hr);
        theApp.curProtocol.nCurTrial = 1;
        // Trial 1 sits in slot 2 here. Removing by slot would have taken trial 2's record.
        s.RemoveTrial(1);
        EXPECT_EQ(Indices(s), (std::vector<int> { 0, 2 }));
        int slot = 5;
        // A slot past the end leaves the variable untouched.
        EXPECT_FALSE(s.TrialIndexAt(slot));
        EXPECT_EQ(slot, 5);
        s.Clear();
        // Just Clear discards the snapshots; the removals above did not add to the count.
        EXPECT_EQ(snapshots.discarded, 1);
        EXPECT_EQ(s.GetSize(), 0);
    }
    // Read after the block has ended, since the line is written when the model is destroyed.
    EXPECT_NE(ReadText("DebugText.log").find("~CSessionData()\n"), std::string::npos);
}

// An empty series gives 0 and no division by its size; otherwise 9 / 3 = 3.
TEST_F(SessionDataTest, SeriesMean)
{
    CCheckedArray<float> v;
    EXPECT_EQ(CSessionData::SeriesMean(v), 0.0f);
    for (float x : { 1.0f, 2.0f, 6.0f })
        v.Add(x);
    EXPECT_FLOAT_EQ(CSessionData::SeriesMean(v), 3.0f);
}
