// The records of an export: R-R intervals of heart rates, the client's captions by name and
// by alias, and records built from stored sessions without touching the session in hand.
#include "exchange/ExportRecords.h"

#include "../database/DbFixture.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "platform/Progress.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Both ends of the 32-bit range are what an interval is held to when the division gives more than
// it can store.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

class ExportRecordsTest : public DbTest {
protected:
    // A stored trial of `n` intervals alternating 780 and 820 ms.
    void StoreTrial(int client, int protocol, int session, int trial, int n, float hrtUpdate = 0.0f)
    {
        // The trial number also serves as the minute of the start time, so each trial of a session
        // starts at its own time, on 1 May whatever the session's date. Even positions get 820 and
        // odd ones 780, so an even count has a mean of 800 ms, which is 60000 / 800 = 75 bpm.
        CTrialData t;
        t.nTrial = trial;
        t.fDuration = 300.0f;
        t.fHrtUpdate = hrtUpdate;
        t.Start = COleDateTime(2024, 5, 1, 10, trial, 0);
        for (int i = 0; i < n; ++i)
            t.Ibi.Add(i % 2 ? 780.0f : 820.0f);
        // A failed assertion leaves only this helper; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &t, FALSE, theApp.GetRowState()));
    }
};

// Keeps the last position reported and never asks to cancel, so a test can tell how many steps a
// build took.
class CountingProgress final : public IProgress {
public:
    void SetRange(int) override { }
    void SetPos(int p) override { pos = p; }
    int GetPos() const override { return pos; }
    void SetText(const std::string&) override { }
    bool Cancelled() const override { return false; }
    int pos = 0;
};

// How the export reads, as the application has it with no screen up.
ExportReading AppReading()
{
    return { theApp.GetRowState(), RowLoad::Append, theApp.bRewriteTime, theApp.nListClientsBy == 1 };
}

} // namespace

TEST(ExportRecords, IntervalsOfHeartRates)
{
    // The interval is 60000 / rate, cut toward zero: 60000 / 70 = 857.14 gives 857, and 60000 /
    // 1.83 = 32786.9 gives 32786. The sign is kept. Zero, NaN and infinite rates give 0, and
    // quotients beyond 32 bits stop at the nearest limit: 60000 / 1e-30 gives kMax, with a
    // negative rate kMin.
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float rate;
        int32_t rr;
    } cases[] = {
        { 0.0f, 0 },
        { -0.0f, 0 },
        { std::nanf(""), 0 },
        { inf, 0 },
        { -inf, 0 },
        { 1.5f, 40000 },
        { 75.0f, 800 },
        { -75.0f, -800 },
        { 70.0f, 857 },
        { 1.83f, 32786 },
        { 0.5f, 120000 },
        { 1e-30f, kMax },
        { -1e-30f, kMin },
        { std::numeric_limits<float>::denorm_min(), kMax },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportRecords::RrOfRate(c.rate), c.rr) << c.rate;
}

TEST(ExportRecords, TheClientsCaptionsByNameAndByAlias)
{
    CClientRecord c;
    c.FirstName = "Ann";
    c.LastName = "Adams";
    c.ClientId = "AA";
    c.Birthday = COleDateTime(1980, 2, 9, 0, 0, 0);
    c.Sex = 1;
    c.Marital = 3;
    c.Street = "1 Main St";
    c.City = "Springfield";
    c.State = "IL";
    c.Zip = "62701";
    c.HomePhone = "555-1";
    c.WorkPhone = "555-2";
    c.SpouseName = "Al";
    c.ParentsName = "Ed";
    c.NoCnildren = "2";
    c.ReferredBy = "Dr. B";
    ExportRecordData r;
    ExportRecords::FillClient(c, false, "AA", r);
    EXPECT_EQ(r.captions,
        (std::vector<std::string> { "First name", "Last name", "Date of birth", "Sex", "Marital Status", "Street",
            "City", "State/Province", "Zip code", "Home phone", "Work phone", "Spouse's name", "Parent's name",
            "Number of children", "Referred by" }));
    // Captions and values are parallel lists, so the order here has to match the one above item by
    // item. The codes become words: sex 1 is "Female" and marital status 3 is "Widowed".
    EXPECT_EQ(r.values,
        (std::vector<std::string> { "Ann", "Adams", "02/09/1980", "Female", "Widowed", "1 Main St", "Springfield", "IL",
            "62701", "555-1", "555-2", "Al", "Ed", "2", "Dr. B" }));

    // The same record is filled again. Its lists are replaced and not extended, which the
    // unchanged size of 15 confirms.
    ExportRecords::FillClient(c, true, "AA", r);
    EXPECT_EQ(r.captions[0], "Alias name");
    EXPECT_EQ(r.values[0], "AA");
    // With an alias, the place of the last name holds a single blank in both lists, so the items
    // after it keep their positions.
    EXPECT_EQ(r.captions[1], " ");
    EXPECT_EQ(r.values[1], " ");
    EXPECT_EQ(r.captions.size(), 15u);

    // Sex 0 is male and the other codes tried are female. Marital codes outside 0 to 3, such as 4
    // and -1, fall back to "Single" and do not index past the known words.
    const struct {
        int sex, marital;
        const char* sexText;
        const char* maritalText;
    } codes[] = { { 0, 0, "Male", "Single" }, { 2, 1, "Female", "Married" }, { 0, 2, "Male", "Divorced" },
        { 0, 4, "Male", "Single" }, { 0, -1, "Male", "Single" } };
    for (const auto& k : codes) {
        c.Sex = k.sex;
        c.Marital = k.marital;
        ExportRecords::FillClient(c, false, "", r);
        EXPECT_EQ(r.values[3], k.sexText) << k.sex;
        EXPECT_EQ(r.values[4], k.maritalText) << k.marital;
    }
}

TEST_F(ExportRecordsTest, SessionsWithFewerTrialsLeaveEmptyItemsAtTheEndAndTheSessionInHandStays)
{
    const int ann = NewClient("Adams", "Ann");
    const int bob = NewClient("Baker", "Bob");
    const int base = NewProtocol("Base", 3);
    const int first = NewSession(ann, base, COleDateTime(2024, 5, 1, 10, 0, 0));
    const int second = NewSession(ann, base, COleDateTime(2024, 5, 2, 10, 0, 0));
    const int bobs = NewSession(bob, base, COleDateTime(2024, 5, 3, 10, 0, 0));
    // Stored with an update interval of 1.0, unlike the 0.5 set for the application below, so a
    // value leaking from the rows would be noticed.
    StoreTrial(ann, base, first, 0, 300, 1.0f);
    StoreTrial(ann, base, first, 2, 310);
    StoreTrial(ann, base, second, 0, 320);
    StoreTrial(bob, base, bobs, 1, 330);

    // The session in hand: the application's model with a trial of its own, and settings
    // that the stored rows differ from.
    CSessionData& inHand = theApp.SessionData.Create();
    CTrialData own;
    // Number 5 is used by none of the stored trials, so finding it afterwards shows that the model
    // still holds its own trial.
    own.nTrial = 5;
    own.fDuration = 60.0f;
    for (int i = 0; i < 80; ++i)
        own.Ibi.Add(1000.0f);
    inHand.AddTrialFromRecord(own, 0, RowLoad::Append);
    theApp.fHrtUpdate = 0.5f;
    // Cleared after the trials were stored, so the zero expected below describes the state just
    // before the build.
    theApp.ClearNewFormatRow();
    CProtocolRecord protocol;
    ASSERT_TRUE(db->GetProtocol(base, &protocol));
    // The later session stands first and one of another client lies between. The build has to keep
    // this order and pass over the entry that is not Ann's.
    const std::vector<IdPairTextItem> chosen = { { second, ann, "d2" }, { bobs, bob, "d3" }, { first, ann, "d1" } };

    ExportRecordData record;
    CountingProgress progress;
    {
        CExportRecordBuilder builder(*db, protocol, AppReading());
        builder.Build(ann, chosen, record, progress);
        // Checked while the builder still exists and once more after it is gone, so a change that
        // is only put back at the end would not go unnoticed.
        EXPECT_EQ(theApp.IsNewFormatRow(), 0) << "the rows read leave the application's row format alone";
    }
    // The list has three entries, but Bob's session is not counted as a step of Ann's export.
    EXPECT_EQ(progress.pos, 2) << "one step a session of the client";
    EXPECT_EQ(theApp.fHrtUpdate, 0.5f) << "and its update intervals";
    EXPECT_EQ(theApp.IsNewFormatRow(), 0);
    EXPECT_EQ(theApp.curSession.SessionRecID, 0);
    EXPECT_EQ(inHand.GetSize(), 1);
    EXPECT_TRUE(inHand.HasTrial(5));

    EXPECT_EQ(record.values[0], "Ann");
    // Room is made for each defined trial of each session, 2 x 3 = 6, though only three trials are
    // stored for Ann.
    ASSERT_EQ(record.trials.size(), 6u) << "two sessions of three trial definitions";
    // In list order: the second session's trial 0, then the first's 0 and 2.
    const struct {
        const char* index;
        size_t intervals;
    } filled[] = { { "0", 320 }, { "0", 300 }, { "2", 310 } };
    // Filled items are packed at the front. The first session has no trial 1, and its trial 2
    // follows trial 0 directly, with no gap between them.
    for (size_t i = 0; i < 3; ++i) {
        const ExportTrialData& t = record.trials[i];
        ASSERT_EQ(t.captions.size(), 13u) << i;
        ASSERT_EQ(t.values.size(), 13u) << i;
        EXPECT_EQ(t.captions[2], "Mean HRT");
        EXPECT_EQ(t.captions[12], "LF/HF");
        EXPECT_EQ(t.values[0], filled[i].index) << i;
        EXPECT_EQ(t.rr.size(), filled[i].intervals) << i;
        // An interval turned into a rate and back is cut toward zero, so 780 may come out as 779;
        // hence the lower bound is one below the stored value.
        for (int32_t rr : t.rr)
            EXPECT_TRUE(rr >= 779 && rr <= 820) << rr;
        // "%f" of the analysis: a heart rate about 75 bpm, a mean interval about 800 ms.
        EXPECT_NEAR(std::stod(t.values[2]), 75.0, 1.0) << t.values[2];
        EXPECT_NEAR(std::stod(t.values[3]), 800.0, 5.0) << t.values[3];
        // The substring starts at the decimal point, so six decimals make seven characters.
        EXPECT_EQ(t.values[3].substr(t.values[3].find('.')).size(), 7u) << "six decimals";
    }
    // This item belongs to the session of 2 May, yet it shows 1 May: the date comes from the
    // trial's own start time and not from its session.
    EXPECT_EQ(record.trials[0].values[1], COleDateTime(2024, 5, 1, 10, 0, 0).FormatLocale());
    for (size_t i = 3; i < 6; ++i) {
        EXPECT_TRUE(record.trials[i].captions.empty()) << i;
        EXPECT_TRUE(record.trials[i].values.empty()) << i;
        EXPECT_TRUE(record.trials[i].rr.empty()) << i;
    }

    // A client that cannot be read keeps its captions and values as they were, but gets
    // its trials.
    ExportRecordData lost;
    // A value set beforehand tells "left alone" apart from "cleared" or "filled with blanks".
    lost.values = { "kept" };
    CExportRecordBuilder builder(*db, protocol, AppReading());
    // No client 999 was stored, but the list entry names that id, so its one session still gives 1
    // x 3 = 3 trial items.
    builder.Build(999, { { bobs, 999, "x" } }, lost, progress);
    EXPECT_EQ(lost.values, (std::vector<std::string> { "kept" }));
    EXPECT_EQ(lost.trials.size(), 3u);
    // Drops the model created for this test so that the next one does not find it in the
    // application. The reference inHand must not be used after this.
    theApp.SessionData.reset();
}

TEST_F(ExportRecordsTest, ATrialTheAnalysisComputedNothingForExportsEmptyResults)
{
    const int ann = NewClient("Adams", "Ann");
    const int base = NewProtocol("Base", 2);
    const int session = NewSession(ann, base, COleDateTime(2024, 5, 1, 10, 0, 0));
    // Ten intervals: too short a series for the analysis; trial 1 is a plain one.
    StoreTrial(ann, base, session, 0, 10);
    // The control case: a full series in the same build shows that the empty results belong to the
    // short trial alone.
    StoreTrial(ann, base, session, 1, 300);
    CProtocolRecord protocol;
    ASSERT_TRUE(db->GetProtocol(base, &protocol));
    ExportRecordData record;
    CountingProgress progress;
    {
        CExportRecordBuilder builder(*db, protocol, AppReading());
        builder.Build(ann, { { session, ann, "d1" } }, record, progress);
    }
    ASSERT_EQ(record.trials.size(), 2u);
    const std::vector<std::string>& none = record.trials[0].values;
    ASSERT_EQ(none.size(), 13u);
    // The first two values, index and date, come from the stored trial and are there without an
    // analysis. The results start at position 2, where the loop below begins.
    EXPECT_EQ(none[0], "0");
    EXPECT_FALSE(none[1].empty()) << "its date";
    for (size_t k = 2; k < none.size(); ++k)
        EXPECT_EQ(none[k], "") << record.trials[0].captions[k] << ": an empty cell, never 0 or nan";
    // The intervals do not depend on the analysis, so a series too short for results is still
    // exported in full.
    EXPECT_EQ(record.trials[0].rr.size(), 10u) << "its intervals go as they are";
    EXPECT_NEAR(std::stod(record.trials[1].values[2]), 75.0, 1.0) << "the plain trial's heart rate";

    // A value that is no number is an empty text too.
    EXPECT_EQ(ExportRecords::ResultText(std::numeric_limits<float>::quiet_NaN()), "");
    EXPECT_EQ(ExportRecords::ResultText(std::numeric_limits<float>::infinity()), "");
    EXPECT_EQ(ExportRecords::ResultText(1.5f), "1.500000");
    // The second argument overrides the number: with false even a finite value gives an empty
    // text.
    EXPECT_EQ(ExportRecords::ResultText(1.5f, false), "");
}

TEST(ExportRecords, TheViewLendsTheDataAsPlainArrays)
{
    // The records are filled completely before the view is made, because the view hands out
    // pointers to their data. The second record has a value but no captions or trials, which shows
    // that each list carries its own count.
    std::vector<ExportRecordData> data(2);
    data[0].captions = { "a", "b" };
    data[0].values = { "1", "2" };
    data[0].trials = { { { "T" }, { "0" }, { 800, 810 } }, {} };
    data[1].values = { "x" };
    const CExportRecordView view(data);
    ASSERT_EQ(view.Count(), 2);
    const ExportRecord* r = view.Records();
    EXPECT_EQ(r[0].captions.count, 2);
    EXPECT_STREQ(r[0].captions.items[1], "b");
    EXPECT_STREQ(r[0].values.items[0], "1");
    ASSERT_EQ(r[0].trialCount, 2);
    EXPECT_STREQ(r[0].trials[0].captions.items[0], "T");
    ASSERT_EQ(r[0].trials[0].rrCount, 2);
    EXPECT_EQ(r[0].trials[0].rr[1], 810);
    EXPECT_EQ(r[0].trials[1].captions.count, 0);
    // An empty list is lent as a null pointer with count 0, so a reader has to go by the count
    // before it touches the items.
    EXPECT_EQ(r[0].trials[1].rr, nullptr);
    EXPECT_EQ(r[1].captions.count, 0);
    EXPECT_EQ(r[1].trialCount, 0);
    EXPECT_EQ(r[1].trials, nullptr);
    EXPECT_STREQ(r[1].values.items[0], "x");
    // With no records at all, the outermost array is null as well.
    EXPECT_EQ(CExportRecordView({}).Records(), nullptr);
}
