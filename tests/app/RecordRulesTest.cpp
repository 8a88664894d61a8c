// The rules of the record and settings dialogs, as tables.
#include "app/dialogs/RecordRules.h"

#include "platform/Prompt.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace RecordRules;

namespace {
// Sets the duration and leaves the other fields at their defaults, as the tables below vary
// nothing else in a trial.
CTrialDefinition Trial(float seconds)
{
    CTrialDefinition t;
    t.DurationSec = seconds;
    return t;
}
} // namespace

TEST(RecordRules, AnAliasMustBeThereAndBelongToNoOtherClient)
{
    struct Case {
        const char* what;
        std::string alias;
        bool edited;
        std::string stored;
        // 0 stands for a client that has not been stored yet.
        int client;
        std::vector<int> holders; // the clients the lookup finds
        AliasVerdict verdict;
        // Whether the lookup is expected to run; the cases that can be settled from the texts
        // alone must do without it.
        bool looksUp;
    };
    // The order of the decisions: an empty alias is missing; one that was not edited or equals the
    // stored text is accepted unseen; otherwise the holders decide. No holder, or the client among
    // them, is accepted. "a1" against the stored "A1" differs as text, so it is looked up, finds
    // client 7 itself and passes. A new client has id 0, and a holder 0 still counts as a
    // duplicate.
    const Case cases[] = {
        { "empty", "", true, "A1", 7, {}, AliasVerdict::Missing, false },
        { "empty and untouched", "", false, "", 0, {}, AliasVerdict::Missing, false },
        { "untouched, though another client has it", "A1", false, "A1", 7, { 3 }, AliasVerdict::Accept, false },
        { "typed back to its own", "A1", true, "A1", 7, { 3 }, AliasVerdict::Accept, false },
        { "new and free", "B2", true, "", 0, {}, AliasVerdict::Accept, true },
        { "new and taken", "B2", true, "", 0, { 3 }, AliasVerdict::Duplicate, true },
        { "existing, taken by another", "B2", true, "A1", 7, { 3 }, AliasVerdict::Duplicate, true },
        { "existing, own alias in other letter case", "a1", true, "A1", 7, { 7 }, AliasVerdict::Accept, true },
        { "existing, shared with itself and another", "C3", true, "A1", 7, { 3, 7 }, AliasVerdict::Accept, true },
        { "new client is never its own holder", "C3", true, "", 0, { 0 }, AliasVerdict::Duplicate, true },
    };
    for (const Case& c : cases) {
        // Counted so that the table can demand exactly one lookup or none. The lambda also checks
        // that the alias is handed on as it was typed.
        int lookups = 0;
        const AliasVerdict v = CheckAlias(c.alias, c.edited, c.stored, c.client, [&](const std::string& alias) {
            ++lookups;
            EXPECT_EQ(alias, c.alias) << c.what;
            return c.holders;
        });
        EXPECT_EQ(v, c.verdict) << c.what;
        EXPECT_EQ(lookups, c.looksUp ? 1 : 0) << c.what;
    }
}

TEST(RecordRules, TheDurationChoiceFollowsTheFirstTrial)
{
    struct Case {
        std::vector<float> durations;
        int choice;
        unsigned minutes; // 99: left as it was
    };
    // The first trial alone decides: 600 followed by 300 is the 10 minute choice. Other durations
    // are cut to whole minutes, so 450 s / 60 = 7.5 gives 7 and 59 s gives 0. Negative values and
    // NaN also give 0 instead of being converted to unsigned.
    const Case cases[] = {
        { {}, Duration5Minutes, 99 },
        { { 300 }, Duration5Minutes, 99 },
        { { 600, 300 }, Duration10Minutes, 99 },
        { { 420 }, DurationOther, 7 },
        { { 450 }, DurationOther, 7 },
        { { 1800 }, DurationOther, 30 },
        { { 59 }, DurationOther, 0 },
        { { 0 }, DurationOther, 0 },
        { { 2700 }, DurationOther, 45 },
        { { std::numeric_limits<float>::quiet_NaN() }, DurationOther, 0 },
        { { -120 }, DurationOther, 0 },
    };
    for (const Case& c : cases) {
        std::vector<CTrialDefinition> trials;
        for (float d : c.durations)
            trials.push_back(Trial(d));
        // A start value that no row yields by calculation, so a 99 afterwards proves that the
        // function left the field alone.
        unsigned minutes = 99;
        // The first duration names the row in a failure; -1 stands in for the empty row, which has
        // no element to read.
        EXPECT_EQ(DurationChoiceOf(trials, minutes), c.choice) << (c.durations.empty() ? -1 : c.durations[0]);
        EXPECT_EQ(minutes, c.minutes) << (c.durations.empty() ? -1 : c.durations[0]);
    }
    // The minutes count for the third choice alone: the 9 is ignored by the fixed ones, while 7
    // gives 7 * 60 = 420 s. Together with the table above this means that a trial of 450 s opens
    // as 7 minutes and comes back as 420 s.
    EXPECT_EQ(DurationOfChoice(Duration5Minutes, 9), 300.0f);
    EXPECT_EQ(DurationOfChoice(Duration10Minutes, 9), 600.0f);
    EXPECT_EQ(DurationOfChoice(DurationOther, 7), 420.0f);
    EXPECT_EQ(DurationOfChoice(DurationOther, 0), 0.0f);
    // Fractions are cut off, not rounded. Infinity and 1e20 do not fit an int, and converting them
    // would be undefined, so they have to be caught and give 0.
    EXPECT_EQ(WholeSeconds(450.9f), 450);
    EXPECT_EQ(WholeSeconds(std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(WholeSeconds(1e20f), 0);
}

TEST(RecordRules, AnEditedProtocolIsStoredAsNewWhenStoredTrialsWouldChangeMeaning)
{
    // origins: the index each trial had when the dialog opened (-1 added since).
    struct KeptCase {
        const char* what;
        std::vector<int> origins;
        size_t opened;
        bool kept;
    };
    // The indexes are kept when the first places still hold the opened trials 0, 1, 2 in order;
    // whatever follows is free. With the last deleted and one appended, { 0, 1, -1 } has as many
    // trials as before, but place 2 now holds another trial, and a session stored for index 2
    // would change its meaning.
    const KeptCase kept[] = {
        { "unchanged", { 0, 1, 2 }, 3, true },
        { "appended", { 0, 1, 2, -1, -1 }, 3, true },
        { "inserted before the others", { -1, 0, 1, 2 }, 3, false },
        { "inserted in the middle", { 0, -1, 1, 2 }, 3, false },
        { "first deleted", { 1, 2 }, 3, false },
        { "last deleted", { 0, 1 }, 3, false },
        { "last deleted, one appended", { 0, 1, -1 }, 3, false },
        { "inserted and deleted again", { 0, 1, 2 }, 3, true },
        { "a new protocol", { -1, -1 }, 0, true },
    };
    for (const KeptCase& c : kept)
        EXPECT_EQ(TrialIndexesKept(c.origins, c.opened), c.kept) << c.what;

    struct Case {
        const char* what;
        // In whole seconds; 0 when the protocol was opened without trials or without a duration.
        int openedFirst;
        std::vector<float> durations;
        bool hasSessions, indexesKept;
        bool asNew;
    };
    // Two separate reasons lead to a new protocol. The first trial's whole seconds changed, given
    // that there was a duration before and there is a trial now: 450 against 420 counts, 300
    // against 300.7 does not. Or the indexes moved while sessions refer to them, which holds even
    // when the opening duration was 0.
    const Case cases[] = {
        { "nothing changed", 300, { 300, 300 }, true, true, false },
        { "5 to 10 minutes", 300, { 600, 600 }, false, true, true },
        { "7.5 minutes opened as 450 s, now 420", 450, { 420 }, false, true, true },
        { "a fraction of a second is no change", 300, { 300.7f }, false, true, false },
        { "opened without trials", 0, { 600 }, true, true, false },
        { "every trial deleted", 300, {}, false, true, false },
        { "index moved, no session refers to it", 300, { 300 }, false, false, false },
        { "index moved with sessions", 300, { 300, 300 }, true, false, true },
        { "index moved with sessions, opened without duration", 0, { 300 }, true, false, true },
    };
    for (const Case& c : cases) {
        std::vector<CTrialDefinition> trials;
        for (float d : c.durations)
            trials.push_back(Trial(d));
        EXPECT_EQ(MustSaveAsNew(c.openedFirst, trials, c.hasSessions, c.indexesKept), c.asNew) << c.what;
    }

    // Cancel keeps the dialog open whatever the flag says; with OK the flag decides between asking
    // for another name and storing.
    EXPECT_EQ(SaveAsNewAnswer(Prompt::IdCancel, false), SaveAsNewStep::StayOpen);
    EXPECT_EQ(SaveAsNewAnswer(Prompt::IdCancel, true), SaveAsNewStep::StayOpen);
    EXPECT_EQ(SaveAsNewAnswer(Prompt::IdOk, true), SaveAsNewStep::RenameFirst);
    EXPECT_EQ(SaveAsNewAnswer(Prompt::IdOk, false), SaveAsNewStep::StoreAsNew);
}

TEST(RecordRules, SignalSourceRadiosAndDeviceTypes)
{
    struct Case {
        int deviceType;
        int radio;   // checked on opening
        int written; // device type stored on OK without another choice
    };
    // Radio -1 means that none is checked, and pressing OK then stores device type 5. Types 7 and
    // 11 share radio 7, which is written as 11, so a stored 7 becomes 11 by opening the dialog and
    // confirming it.
    const Case cases[] = {
        { 0, 0, 0 },
        { 1, 1, 1 },
        { 2, 2, 2 },
        { 3, 3, 3 },
        { 4, 4, 4 },
        { 5, 5, 5 },
        { 6, 6, 5 },  // "Bluetooth ECG device": no device behind it
        { 7, 7, 11 }, // the Cirro radio
        { 11, 7, 11 },
        { 10, -1, 5 }, // no radio: the simulator
        { 8, -1, 5 },
        { -1, -1, 5 },
        { 12, -1, 5 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SignalSourceOfDeviceType(c.deviceType), c.radio) << c.deviceType;
        // Passes the type through both functions, just as opening the dialog and pressing OK
        // without touching the radios does.
        EXPECT_EQ(DeviceTypeOfSignalSource(SignalSourceOfDeviceType(c.deviceType)), c.written) << c.deviceType;
    }
    // Leading blanks are skipped, and reading stops at the first character that is not a digit:
    // "7x" gives 7. Without a digit at the start, as in "COM3", the port is 0.
    const struct {
        const char* text;
        int port;
    } ports[] = { { "1", 1 }, { "10", 10 }, { "", 0 }, { "COM3", 0 }, { "7x", 7 }, { " 4", 4 } };
    for (const auto& p : ports)
        EXPECT_EQ(PortNumberOf(p.text), p.port) << p.text;
}

TEST(RecordRules, TheListsOfTheSignalSettings)
{
    const std::vector<ListItem> rates = UpdateRateItems();
    ASSERT_EQ(rates.size(), 5u);
    const char* rateTexts[] = { "1/1 sec", "1/2 sec", "1/4 sec", "1/8 sec", "1/16 sec" };
    const int rateData[] = { 1, 2, 4, 8, 16 };
    for (size_t i = 0; i < 5; ++i) {
        // The data is the divisor shown in the text, not the index: index 3 stands for 8 updates
        // per second.
        EXPECT_EQ(rates[i].text, rateTexts[i]);
        EXPECT_EQ(rates[i].data, rateData[i]);
    }
    const std::vector<ListItem> filters = LowPassItems();
    // 0 to 20 points make 21 entries, and here index and data agree. One-digit numbers are padded
    // with a blank to the width of two.
    ASSERT_EQ(filters.size(), 21u);
    EXPECT_EQ(filters[0].text, " 0 points");
    EXPECT_EQ(filters[9].text, " 9 points");
    EXPECT_EQ(filters[20].text, "20 points");
    EXPECT_EQ(filters[13].data, 13);

    // A value that is not in the list gives -1, also when it lies between two entries, as 3 does
    // between 2 and 4.
    const struct {
        int data;
        int index;
    } lookups[] = { { 1, 0 }, { 16, 4 }, { 4, 2 }, { 3, -1 }, { 0, -1 }, { 32, -1 } };
    for (const auto& l : lookups)
        EXPECT_EQ(IndexOfData(rates, l.data), l.index) << l.data;
    // The third argument is the fallback for an index outside the list: -1 for no selection, and
    // 21, which is one past the last filter.
    EXPECT_EQ(DataAt(rates, 3, 1), 8);
    EXPECT_EQ(DataAt(rates, -1, 1), 1) << "nothing selected";
    EXPECT_EQ(DataAt(filters, -1, 0), 0);
    EXPECT_EQ(DataAt(filters, 21, 0), 0);
}

TEST(RecordRules, TheRawRecordOfAStoredSessionHoldsItsBeats)
{
    struct Case {
        const char* what;
        std::vector<float> series;
        std::vector<float> beats; // the beat fields written, in order
    };
    // The series is taken for heart rates when more than a quarter of its values lie below 200,
    // and each is then turned into 60000 / value. In { 1000, 150, 150, 900 } two of four do, which
    // is more than 1, so 1000 becomes 60 and 150 becomes 400. Zeros and NaN yield no beat and are
    // left out, so { 60, 0, 120 } gives two beats.
    const Case cases[] = {
        { "heart rates become intervals", { 60, 75, 100 }, { 1000, 800, 600 } },
        { "intervals stay", { 1000, 800, 600 }, { 1000, 800, 600 } },
        // 1 of 4 below 200 is not more than a quarter (4 / 4 = 1)
        { "a quarter below 200 is still intervals", { 1000, 800, 150, 900 }, { 1000, 800, 150, 900 } },
        { "more than a quarter below 200", { 1000, 150, 150, 900 }, { 60, 400, 400, 66.666664f } },
        { "no beat at 0", { 60, 0, 120 }, { 1000, 500 } },
        { "not a number is no beat", { 60, std::numeric_limits<float>::quiet_NaN(), 120 }, { 1000, 500 } },
        { "only zeros", { 0, 0 }, {} },
        { "empty", {}, {} },
    };
    for (const Case& c : cases) {
        const EcgSampleArray samples = EditableSamples(c.series);
        // Each beat takes one sample that carries it, followed by kFillerSamples without one. This
        // is an ASSERT because the loops below index by that layout.
        ASSERT_EQ(samples.size(), c.beats.size() * (1 + kFillerSamples)) << c.what;
        for (size_t b = 0; b < c.beats.size(); ++b) {
            const size_t at = b * (1 + kFillerSamples);
            EXPECT_FLOAT_EQ(samples[at].beat, c.beats[b]) << c.what << " beat " << b;
            for (size_t k = 0; k <= kFillerSamples; ++k) {
                EXPECT_EQ(samples[at + k].value, 500.0f) << c.what;
                EXPECT_EQ(samples[at + k].state, 1) << c.what;
                // At k = 0 stands the beat itself, checked above; the samples after it share its
                // value and state but must have no beat.
                if (k > 0) {
                    EXPECT_EQ(samples[at + k].beat, 0.0f) << c.what;
                }
            }
            EXPECT_TRUE(std::isfinite(samples[at].beat)) << c.what;
        }
    }
}

TEST(RecordRules, TheRawRecordsListedAreThoseOfTheSessionsListed)
{
    const COleDateTime may1(2024, 5, 1, 10, 0, 0), may2(2024, 5, 2, 0, 0, 0);
    const std::vector<CSessionRecord> sessions = { { 7, 1, 2, may1 }, { 9, 1, 2, may2 } };
    // Each entry gives the record's id, its session and the trial counted from 0. The last has the
    // greatest 32-bit index.
    const std::vector<EcgTrialRef> records
        = { { 31, 9, 0 }, { 32, 7, 2 }, { 33, 8, 0 }, { 34, 7, 0 }, { 35, 9, 2147483647 } };
    const std::vector<HrDataRow> rows = HrDataRows(sessions, records);
    ASSERT_EQ(rows.size(), 4u) << "the record of session 8 is not listed";
    // The rows follow the order of the records, not of the sessions. Trials are shown counted from
    // 1, so index 2 reads "3", and 2147483647 must read "2147483648", which an addition in 32-bit
    // int could not reach.
    const struct {
        std::string session;
        const char* trial;
        int id;
    } want[] = { { may2.FormatLocale(), "1", 31 }, { may1.FormatLocale(), "3", 32 }, { may1.FormatLocale(), "1", 34 },
        { may2.FormatLocale(), "2147483648", 35 } };
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].session, want[i].session) << i;
        EXPECT_EQ(rows[i].trial, want[i].trial) << i;
        EXPECT_EQ(rows[i].ECGID, want[i].id) << i;
    }
    // Without sessions no record has a date to show, and without records there is nothing to list;
    // either side alone gives no rows.
    EXPECT_TRUE(HrDataRows({}, records).empty());
    EXPECT_TRUE(HrDataRows(sessions, {}).empty());
}
