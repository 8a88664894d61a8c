// Trial rows: the write of a run's trial, both row generations read back into the session
// data model, the export reader and its copies, the interval write-back and its
// normalisation, counts and moves.
#include "DbFixture.h"
#include "analysis/Intervals.h"
#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "database/EcgStore.h"
#include "database/PrimDataSet.h"
#include "support/RecordingProgress.h"

#include <cfloat>
#include <chrono>
#include <cmath>

namespace {

CCheckedArray<float> Series(std::initializer_list<float> values)
{
    CCheckedArray<float> a;
    for (float v : values)
        a.Add(v);
    return a;
}

// A plain vector, so that the checks can compare a series as a whole.
std::vector<float> Values(const CCheckedArray<float>& a)
{
    return std::vector<float>(a.begin(), a.end());
}

// Takes the place of the raw ECG store and notes the trial number of each call. The tests can thus
// see whether a row write asked for a raw record, without a second database.
struct RecordingStore : IEcgStore {
    std::vector<int> trials;
    BOOL SaveEcgData(int, int, int, int trial) override
    {
        trials.push_back(trial);
        return TRUE;
    }
};

// Gives each test a client, a protocol and a session, and a model to load into. The row state is a
// member handed to each call, so a test can set it to one value and see whether a load or a write
// takes another from the row.
class TrialRowsTest : public DbTest {
protected:
    TrialRowsTest()
    {
        model = &theApp.SessionData.Create();
        // The facade is given the address of a member, so rows can be written only while the
        // fixture lives.
        db->SetEcgStore(&store);
        client = NewClient("C");
        protocol = NewProtocol("P", 3);
        session = NewSession(client, protocol, COleDateTime(2024, 3, 1, 9, 0, 0));
        theApp.bGsrEnable = theApp.bTmpEnable = 1;
    }
    // The model belongs to theApp and would otherwise outlive the test; the plain pointer here
    // does not own it.
    ~TrialRowsTest() override { theApp.SessionData.reset(); }

    // The session into the model, the rows as they come.
    void Load(int s, BOOL rewriteTime = FALSE)
    {
        db->LoadSession(client, s, *model, inForce, RowLoad::Append, rewriteTime);
    }

    // A recorded trial of n intervals of 800 ms with a short GSR series.
    static CTrialData Trial(int index, float seconds, int n = 0)
    {
        // The duration is given separately and need not fit the intervals, which the test of the
        // rewritten time makes use of. The index also serves as the start minute, so trials follow
        // each other at one minute and an index must stay below 60.
        CTrialData t;
        t.nTrial = index;
        t.fDuration = seconds;
        t.Start = COleDateTime(2024, 3, 1, 9, index, 0);
        // Starting with 820, the values alternate around 800 ms, which makes about 75 beats a
        // minute and gives the analysis some variation to work on.
        for (int i = 0; i < n; ++i)
            t.Ibi.Add(i % 2 ? 780.0f : 820.0f);
        t.Gsr = Series({ 1.5f, 1.6f });
        return t;
    }

    CSessionData* model = nullptr;
    TrialRowState inForce; // the update intervals in force and the format of the row read last
    RecordingStore store;
    int client = 0, protocol = 0, session = 0;
};

} // namespace

TEST_F(TrialRowsTest, ATrialRowCarriesMinusItsDurationAndLoadsBackAsCurrentFormat)
{
    // 0.25 is exact in both float and double, so the value read back can be compared for equality.
    inForce.fHrtUpdate = 0.25f;
    CTrialData t = Trial(1, 300.0f, 400);
    ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &t, inForce));
    EXPECT_EQ(store.trials, std::vector<int> { 1 }) << "the raw record of the trial just written";

    CSqlStatement s = Sql("SELECT Time, TrialNmb, HRTUpdate, GSR IS NULL, TMP IS NULL, length(HRT), "
                          "\"Date Created\" = \"Date Updated\" FROM \"Primary Data\"");
    ASSERT_EQ(s.Step(), CSqlStatement::Row);
    // The sign is the format mark: a row of the current format stores minus its duration, an older
    // one a positive time.
    EXPECT_EQ(s.Double(0), -300.0);
    EXPECT_EQ(s.Int(1), 1);
    EXPECT_EQ(s.Double(2), 0.25);
    EXPECT_EQ(s.Int(3), 0);
    EXPECT_EQ(s.Int(4), 1) << "an empty TMP series leaves the column NULL";
    // 400 intervals of four bytes each.
    EXPECT_EQ(s.Int(5), 1600);
    EXPECT_EQ(s.Int(6), 1);
    // Ends the query before the load, so that no half-read statement stays on the table.
    s = CSqlStatement();

    // Both values are set to differ from the row's, so finding the row's values afterwards proves
    // that the load put them there.
    inForce.bNewFormatRow = 0;
    inForce.fHrtUpdate = 0.5f;
    // The application's own row state is neither read nor written by the load.
    theApp.ClearNewFormatRow();
    theApp.fHrtUpdate = 2.0f;
    Load(session);
    EXPECT_EQ(model->GetSize(), 1);
    EXPECT_TRUE(model->HasTrial(1));
    EXPECT_TRUE(inForce.bNewFormatRow);
    EXPECT_EQ(inForce.fHrtUpdate, 0.25f) << "the row's update intervals become the ones in force";
    // 300 seconds are 5 minutes; the minus sign of the stored time does not reach the model.
    EXPECT_FLOAT_EQ(model->GetTrialMinutes(1), 5.0f);
    // Intervals around 800 ms give 60000 / 800 = 75 beats a minute. The row has no stored results,
    // so the value must have been computed while loading.
    EXPECT_GT(model->GetParam(PARAM_HR, 1), 70.0f) << "a row of the current format is analysed";
    EXPECT_FALSE(theApp.IsNewFormatRow());
    EXPECT_EQ(theApp.fHrtUpdate, 2.0f);
    // theApp is shared by the tests that run after this one, so its row state is set again.
    theApp.SetNewFormatRow();
    theApp.fHrtUpdate = 0.5f;
}

TEST_F(TrialRowsTest, ATrialRowThatIsNotWrittenStoresNoRawRecord)
{
    Refuse("Primary Data", "INSERT");
    prompt.Expect("refused by test");
    // The row is written first and the raw record only after it has succeeded. In the other order,
    // a refused row would leave a raw record that belongs to no trial.
    CTrialData t = Trial(0, 300.0f, 100);
    EXPECT_FALSE(db->AddPrimaryData(client, session, protocol, &t, inForce));
    EXPECT_TRUE(store.trials.empty()) << "the raw record belongs to a row that is not there";
    EXPECT_TRUE(prompt.Done());
}

TEST_F(TrialRowsTest, RowsOfTheOlderFormatBringTheirResults)
{
    CPrimDataSet& set = *db->pPrimDataSet;
    // The row is put together field by field in the record set, since AddPrimaryData writes the
    // current format. AddNewRecord begins it and UpdateRecord stores it.
    ASSERT_TRUE(set.AddNewRecord());
    set.ClientRecID = client;
    set.ProtocolRecID = protocol;
    set.SessionRecID = session;
    set.TrialNmb = 0;
    // Positive, and so a row of the older format, whose HRT column holds heart rates and whose ZEL
    // column holds the finished results.
    set.Time = 120.0f;
    CComSet::SetFloatBlob(Series({ 75.0f, 80.0f, 70.0f }), set.HRT);
    CCheckedArray<float> results;
    for (int i = 0; i < kResultCount; ++i)
        results.Add(10.0f + static_cast<float>(i));
    CComSet::SetFloatBlob(results, set.ZEL);
    ASSERT_TRUE(set.UpdateRecord());

    Load(session);
    EXPECT_FALSE(inForce.bNewFormatRow);
    // The stored results are 10, 11, 12 and so on, so 14 is the one at index 4. Three heart rates
    // analysed afresh would not give this value.
    EXPECT_EQ(model->GetParam(PARAM_SDNN, 0), 14.0f) << "older rows keep their stored results";
    EXPECT_FLOAT_EQ(model->GetTrialMinutes(0), 2.0f);

    std::vector<CTrialData> rows;
    // Set to the opposite of what the row says, to show that reading the row changes it.
    inForce.bNewFormatRow = 1;
    ASSERT_TRUE(db->LoadExportTrials(client, session, rows, inForce));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].bNewFormat, 0) << "the record keeps its row's format";
    EXPECT_FALSE(inForce.bNewFormatRow);
    // The export reader hands the column over as stored. Whoever analyses the series has to call
    // NormalizeIntervals first, as is done below: 70 beats a minute become 60000 / 70 = 857.14 ms.
    EXPECT_EQ(Values(rows[0].Ibi), (std::vector<float> { 75.0f, 80.0f, 70.0f }));
    EXPECT_EQ(rows[0].Results.GetSize(), kResultCount);
    NormalizeIntervals(rows[0].Ibi, nullptr);
    EXPECT_NEAR(rows[0].Ibi[2], 857.14f, 0.01f) << "heart rates are read for analysis as intervals";
}

TEST_F(TrialRowsTest, ChannelSeriesDoNotDependOnTheChannelsEnabledNow)
{
    CTrialData t = Trial(0, 60.0f, 80);
    t.Tmp = Series({ 30.5f });
    // Off for both the write and the read, so a look at these switches on either side would lose a
    // series.
    theApp.bGsrEnable = theApp.bTmpEnable = 0;
    ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &t, inForce));

    // Four blank records are there beforehand; a reader that appended would return five.
    std::vector<CTrialData> rows(4);
    ASSERT_TRUE(db->LoadExportTrials(client, session, rows, inForce));
    ASSERT_EQ(rows.size(), 1u) << "the array holds one record per row";
    EXPECT_EQ(Values(rows[0].Gsr), (std::vector<float> { 1.5f, 1.6f }));
    EXPECT_EQ(Values(rows[0].Tmp), (std::vector<float> { 30.5f }));
    // The caller gets the duration back as positive, although the column holds -60.
    EXPECT_EQ(rows[0].fDuration, 60.0f);
    EXPECT_EQ(rows[0].Ibi.GetSize(), 80);
}

TEST_F(TrialRowsTest, ACopiedRecordKeepsItsRowsUpdateIntervalsAndSkipsTheEcgSave)
{
    inForce.fGsrUpdate = 2.0f;
    CTrialData t = Trial(0, 60.0f, 80);
    ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &t, inForce));
    std::vector<CTrialData> rows;
    ASSERT_TRUE(db->LoadExportTrials(client, session, rows, inForce));

    // Changed after the record was read, so the 2.0 found in the copy can come only from the
    // record. Taking the value in force would give the copied samples a wrong time scale.
    inForce.fGsrUpdate = 0.5f;
    const int target = NewSession(client, protocol, COleDateTime(2024, 4, 1, 9, 0, 0));
    // Forgets the raw record of the first write, which did go to the store.
    store.trials.clear();
    // The FALSE before the row state leaves out the raw ECG save.
    ASSERT_TRUE(db->AddPrimaryData(client, target, protocol, &rows[0], FALSE, inForce));
    EXPECT_TRUE(store.trials.empty()) << "a copy writes the row alone";
    EXPECT_EQ(Count("Primary Data", "SessionRecID = " + std::to_string(target) + " AND GSRUpdate = 2.0"), 1);
}

TEST_F(TrialRowsTest, AFailedRowWriteIsShownAndAnswersFalse)
{
    Refuse("Primary Data", "INSERT");
    CTrialData t = Trial(2, 60.0f, 80);
    prompt.Expect("refused by test");
    EXPECT_FALSE(db->AddPrimaryData(client, session, protocol, &t, inForce));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(Count("Primary Data"), 0);
    // The failure also leaves its code in theApp, beside the message and the FALSE.
    EXPECT_EQ(theApp.nDebugCode, 18030);
}

TEST_F(TrialRowsTest, RewritingTheTimeKeepsEveryRowOfTheCurrentFormat)
{
    // The 400 seconds deliberately differ from the length of the series, so a rewritten time can
    // be told from the one first stored.
    CTrialData full = Trial(0, 400.0f, 375); // 300 s of intervals
    CTrialData empty = Trial(1, 90.0f, 0);
    // Minus 0 is not below 0, so the write has to store something smaller for a trial without
    // duration. Otherwise the row would be read as one of the older format.
    CTrialData zero = Trial(2, 0.0f, 0);
    ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &full, inForce));
    ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &empty, inForce));
    ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &zero, inForce));
    EXPECT_EQ(Count("Primary Data", "Time < 0"), 3) << "a duration of 0 is still written as a current row";

    // TRUE makes the load write the analysed duration back into each row.
    Load(session, TRUE);
    CSqlStatement s = Sql("SELECT Time FROM \"Primary Data\" ORDER BY TrialNmb");
    ASSERT_EQ(s.Step(), CSqlStatement::Row);
    // Together with the next check this places the time between -310 and -250, which -400, the
    // time first stored, does not meet.
    EXPECT_LT(s.Double(0), -250.0);
    EXPECT_GT(s.Double(0), -310.0) << "the analysed duration, in whole seconds";
    EXPECT_EQ(s.Double(0), std::floor(s.Double(0)));
    ASSERT_EQ(s.Step(), CSqlStatement::Row);
    EXPECT_EQ(s.Double(0), -90.0) << "nothing analysed: the row keeps its time";
    ASSERT_EQ(s.Step(), CSqlStatement::Row);
    // Still negative after the rewrite, so the next load again reads it as a current row.
    EXPECT_LT(s.Double(0), 0.0);
}

TEST_F(TrialRowsTest, TheProgressLoadTakesTrialsInStartOrderWithTheirSessions)
{
    const int later = NewSession(client, protocol, COleDateTime(2024, 5, 1, 9, 0, 0));
    CTrialData a = Trial(0, 60.0f, 80), b = Trial(1, 60.0f, 80), c = Trial(0, 60.0f, 80);
    // This trial belongs to the session created for May but starts an hour before trial a. Sorting
    // by the session's date would put it last; sorting by the trial's start puts it first.
    c.Start = COleDateTime(2024, 3, 1, 8, 0, 0); // before a
    ASSERT_TRUE(db->AddPrimaryData(client, later, protocol, &c, inForce));
    ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &a, inForce));
    ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &b, inForce));
    // The same session key under another client: a query by session alone would count this row as
    // well.
    NewTrialRow(NewClient("Other"), protocol, session, 0, -60.0f);

    RecordingProgress progress;
    db->LoadProgressData(client, protocol, *model, inForce, progress);
    ASSERT_EQ(model->GetSize(), 3);
    EXPECT_EQ(progress.ranges, std::vector<int>{ 3 }) << "the row count, the other client's row left out";
    EXPECT_EQ(progress.positions, (std::vector<int>{ 1, 2, 3 })) << "one step per row";
    std::vector<COleDateTime> dates;
    model->GetSessionDates(dates);
    ASSERT_EQ(dates.size(), 2u);
    // A session's date is the start of its first trial, not the date on its session row.
    EXPECT_EQ(dates[0].m_dt, c.Start.m_dt);
    EXPECT_EQ(dates[1].m_dt, a.Start.m_dt);
    CCheckedArray<float> perSession;
    // One value for trial 1 of each session. A session without that trial contributes 0 and is not
    // skipped, so the positions still match the session dates.
    model->CollectParam(PARAM_HR, 1, perSession);
    ASSERT_EQ(perSession.GetSize(), 2) << "one value per session";
    EXPECT_EQ(perSession[0], 0.0f) << "the first session (by start) lacks trial 1";
    EXPECT_GT(perSession[1], 0.0f);
}

// A session is read for the screen that is up: a slot per trial on the summary screens and
// those from the questionnaire results on, the rows as they come on the others (and with
// no screen); the progress load takes every session's rows whichever screen is up.
TEST_F(TrialRowsTest, ASessionLoadFollowsTheScreenAndTheProgressLoadAppendsOnEveryScreen)
{
    const int later = NewSession(client, protocol, COleDateTime(2024, 5, 1, 9, 0, 0));
    CTrialData a = Trial(0, 60.0f, 80), c = Trial(2, 60.0f, 80), d = Trial(0, 60.0f, 80);
    d.Start = COleDateTime(2024, 5, 1, 9, 0, 0);
    ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &a, inForce));
    ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &c, inForce));
    ASSERT_TRUE(db->AddPrimaryData(client, later, protocol, &d, inForce));
    // -1 stands for a slot without a trial. With trials 0 and 2 stored, appending gives two
    // entries, while loading by slot keeps an empty one for trial 1.
    const std::vector<int> appended { 0, 2 }, bySlot { 0, -1, 2 };
    for (const auto& [screen, slots] : std::vector<std::pair<int, std::vector<int>>> { { 0, appended },
             { 1, appended }, { 2, appended }, { 3, bySlot }, { 4, appended }, { 5, bySlot }, { 6, bySlot },
             { 7, bySlot }, { 8, bySlot } }) {
        db->LoadSession(client, session, *model, inForce, RowLoadOfScreen(screen), FALSE);
        std::vector<int> got;
        for (int i = 0; i < model->GetSize(); ++i) {
            // TrialIndexAt takes a position and overwrites it with the trial's index, so it gets a
            // copy. Passing i itself would turn position 1 into 2 and upset the loop.
            int slot = i;
            got.push_back(model->TrialIndexAt(slot) ? slot : -1);
        }
        EXPECT_EQ(got, slots) << "screen " << screen;

        RecordingProgress progress;
        // Loads into the model that still holds the session. The three trials expected below show
        // that the earlier content is replaced, not added to.
        db->LoadProgressData(client, protocol, *model, inForce, progress);
        std::vector<COleDateTime> dates;
        model->GetSessionDates(dates);
        EXPECT_EQ(model->GetSize(), 3) << "screen " << screen;
        EXPECT_EQ(dates.size(), 2u) << "screen " << screen;
    }
}

TEST_F(TrialRowsTest, CountsLoadsAndMovesOfASession)
{
    CTrialData a = Trial(0, 60.0f, 80), b = Trial(1, 60.0f, 80);
    ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &a, inForce));
    ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &b, inForce));
    EXPECT_EQ(db->GetTrialCount(client, session), 2);
    // A session key that does not exist counts 0 and is not an error, whereas LoadExportTrials
    // answers FALSE when it finds no row.
    EXPECT_EQ(db->GetTrialCount(client, session + 100), 0);

    std::vector<CTrialData> rows;
    EXPECT_FALSE(db->LoadExportTrials(client, session + 100, rows, inForce));
    EXPECT_TRUE(rows.empty());
    Load(session + 100);
    EXPECT_EQ(model->GetSize(), 0) << "a session without rows leaves the model empty";

    const int other = NewClient("Other");
    const int p2 = NewProtocol("P2");
    // As with the session writes, 0 is refused and not taken to mean any session.
    EXPECT_FALSE(db->MovePrimaryData(client, protocol, 0, other, p2)) << "0 names no session";
    ASSERT_TRUE(db->MovePrimaryData(client, protocol, session, other, p2));
    // The count goes by client and session, so the former client has none left although both rows
    // still exist.
    EXPECT_EQ(db->GetTrialCount(client, session), 0);
    EXPECT_EQ(
        Count("Primary Data", "ClientRecID = " + std::to_string(other) + " AND ProtocolRecID = " + std::to_string(p2)),
        2);
}

TEST_F(TrialRowsTest, AMillionIntervalsLoadInUnderASecondSizedOnceFromTheirColumn)
{
    // About nine days of beats. Read value by value with a growth step of ten, the series
    // was copied a hundred thousand times over and the load took minutes.
    constexpr int kBeats = 1000000;
    CCheckedArray<float> hrt;
    hrt.SetSize(kBeats);
    for (int i = 0; i < kBeats; ++i)
        hrt[i] = i % 2 ? 890.0f : 810.0f;
    // The row is written before the clock starts, so the time measured is that of reading.
    NewTrialRow(client, protocol, session, 0, -300.0f, &hrt);

    const auto started = std::chrono::steady_clock::now();
    std::vector<CTrialData> rows;
    ASSERT_TRUE(db->LoadExportTrials(client, session, rows, inForce));
    // Both readers are timed, the export reader and the load into the model, as each has to take
    // the whole column.
    Load(session);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A generous bound for a loaded machine and a sanitizer build: a few hundredths of a
    // second in a release build, over a minute when the series was copied value by value.
    EXPECT_LT(seconds, 10.0);

    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Ibi.GetSize(), kBeats);
    // Capacity equal to size shows that the array was sized once from the column's length,
    // 4,000,000 bytes for a million floats. Growth in steps would usually leave room to spare.
    EXPECT_EQ(rows[0].Ibi.GetCapacity(), static_cast<size_t>(kBeats));
    EXPECT_EQ(rows[0].Ibi[0], 810.0f);
    EXPECT_EQ(rows[0].Ibi[kBeats - 1], 890.0f);
    // Longer than the analysis takes: loaded, but nothing computed.
    ASSERT_EQ(model->GetSize(), 1);
    EXPECT_TRUE(model->IsTrialEmpty(0));
}

TEST_F(TrialRowsTest, EditedIntervalsReplaceOneRowsSeriesNormalised)
{
    CTrialData a = Trial(0, 60.0f, 80), b = Trial(1, 60.0f, 80);
    ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &a, inForce));
    ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &b, inForce));
    // SaveIntervals belongs to the record set and is called on it directly, not through the
    // facade.
    CPrimDataSet& set = *db->pPrimDataSet;
    EXPECT_TRUE(set.HasTrialRow(client, protocol, session, 1));
    EXPECT_FALSE(set.HasTrialRow(client, protocol, session, 2));

    // Heart rates, one of them an artifact: they become intervals, the artifact stays negative.
    CCheckedArray<float> rates = Series({ 75.0f, -80.0f, 60.0f });
    // The caller's array is converted too, not just the stored column: 60000 / 75 = 800, 60000 /
    // 80 = 750 with the minus sign kept, and 60000 / 60 = 1000.
    ASSERT_TRUE(set.SaveIntervals(client, protocol, session, 1, &rates));
    EXPECT_EQ(Values(rates), (std::vector<float> { 800.0f, -750.0f, 1000.0f }));
    CCheckedArray<float> none = Series({ 1.0f });
    // A trial without a row is refused; no row is added for it.
    EXPECT_FALSE(set.SaveIntervals(client, protocol, session, 2, &none));

    std::vector<CTrialData> rows;
    ASSERT_TRUE(db->LoadExportTrials(client, session, rows, inForce));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Values(rows[1].Ibi), (std::vector<float> { 800.0f, -750.0f, 1000.0f }));
    EXPECT_EQ(rows[0].Ibi.GetSize(), 80) << "the other trial's row is untouched";
}

TEST(NormalizeIntervalsTable, HeartRatesBecomeIntervalsAndZeroStaysZero)
{
    // flags says whether a flag vector is passed in, and outFlags is compared only then.
    struct Case {
        const char* name;
        std::vector<float> in;
        bool flags;
        std::vector<float> out;
        std::vector<BYTE> outFlags;
    };
    // The series is converted as a whole or not at all, by the share of values low enough to be
    // heart rates. One in four is exactly a quarter and leaves it alone; two in five convert
    // everything, even the 900s, which become 66.67. With a flag vector a negative value loses its
    // sign and gets flag 0; without one the sign stays as the mark. Zero is not divided and gets
    // flag 0.
    const std::vector<Case> cases = {
        { "intervals stay", { 800, 750, 780 }, false, { 800, 750, 780 }, {} },
        { "rates convert", { 75, 80, 70 }, false, { 800, 750, 60000.0f / 70 }, {} },
        { "a quarter is not more than a quarter", { 50, 900, 900, 900 }, false, { 50, 900, 900, 900 }, {} },
        { "more than a quarter", { 50, 60, 900, 900, 900 }, false,
            { 1200, 1000, 60000.0f / 900, 60000.0f / 900, 60000.0f / 900 }, {} },
        { "flagged artifact made positive", { 800, -900, 780 }, true, { 800, 900, 780 }, { 1, 0, 1 } },
        { "negative rates keep their sign", { 75, -80, 70 }, false, { 800, -750, 60000.0f / 70 }, {} },
        { "zero stays zero", { 75, 0, 80 }, true, { 800, 0, 750 }, { 1, 0, 1 } },
        { "empty", {}, true, {}, {} },
    };
    for (const Case& c : cases) {
        CCheckedArray<float> series;
        for (float v : c.in)
            series.Add(v);
        // The leftover 9 must be gone afterwards, also for an empty series, which shows that the
        // flags are rebuilt and not appended.
        std::vector<BYTE> flags { 9 };
        NormalizeIntervals(series, c.flags ? &flags : nullptr);
        // Checked first and fatally, because the loop below reads the series up to the expected
        // length.
        ASSERT_EQ(series.GetSize(), static_cast<int>(c.out.size())) << c.name;
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_FLOAT_EQ(series[static_cast<int>(i)], c.out[i]) << c.name << " [" << i << "]";
        if (c.flags) {
            EXPECT_EQ(flags, c.outFlags) << c.name;
        }
    }
}
