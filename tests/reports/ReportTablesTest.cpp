// Axis steps and labels, the balance classification and its sentences, and the rows of
// the report's two tables.
#include "reports/ReportAxes.h"
#include "reports/ReportRows.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// The range is divided by the ticks and the result raised to a round step: 1234 / 5 = 246.8 gives
// 300. The decimals follow the size of the step: two below 1, one for 1 and 2, none for 55 and
// 300.
TEST(ReportAxis, StepsCoverTheRangeWithRoundNumbers)
{
    struct Case {
        float range;
        int ticks;
        float step;
        int decimals;
    };
    const Case cases[] = {
        { 10.0f, 5, 2.0f, 1 },
        { 4.3f, 5, 1.0f, 1 },
        { 1234.0f, 5, 300.0f, 0 },
        { 523.7f, 10, 55.0f, 0 }, // 50 is enlarged once
        { 1.2f, 5, 0.3f, 2 },
        { 2.5f, 5, 0.6f, 2 },
    };
    for (const Case& c : cases) {
        // Starts with a value the function does not return for these cases, so an output left
        // unwritten is noticed.
        int decimals = -1;
        const float step = ReportAxisStep(c.range, c.ticks, &decimals);
        // The tolerance is relative, because the steps run from 0.3 to 300.
        EXPECT_NEAR(step, c.step, c.step * 1e-5f) << c.range << "/" << c.ticks;
        EXPECT_EQ(decimals, c.decimals) << c.range;
        // The ticks must reach the end of the range. For 523.7 a step of 50 would stop at 500,
        // while 55 reaches 550. The small allowance is for float rounding.
        EXPECT_GE(c.ticks * step, c.range * (1 - 1e-6f)) << c.range;
        EXPECT_TRUE(ReportRangeUsable(c.range));
    }
}

TEST(ReportAxis, RangesThatAreNoPositiveNumberGiveADefinedStep)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The smallest denormal is positive and yet counts as unusable. Unusable ranges give step 1
    // without decimals, so a caller can go on drawing with the result.
    for (float range : { 0.0f, -5.0f, inf, -inf, std::nanf(""), std::numeric_limits<float>::denorm_min() }) {
        int decimals = -1;
        EXPECT_EQ(ReportAxisStep(range, 5, &decimals), 1.0f) << range;
        EXPECT_EQ(decimals, 0) << range;
        EXPECT_FALSE(ReportRangeUsable(range)) << range;
    }
    // The extremes of float still end with a finite step.
    for (float range : { std::numeric_limits<float>::min(), std::numeric_limits<float>::max() }) {
        int decimals = 0;
        // A fifth of the smallest normal float must not sink to 0, and rounding up near the
        // largest float must not run over to infinity.
        const float step = ReportAxisStep(range, 5, &decimals);
        EXPECT_TRUE(std::isfinite(step) && step > 0.0f) << range;
    }
}

TEST(ReportAxis, LabelsAreCutNotRounded)
{
    // Rounding would give 3.0, a label beyond the value it stands for.
    EXPECT_EQ(ReportAxisLabel(2.99f, 1), "2.9");
    EXPECT_EQ(ReportAxisLabel(300.0f, 0), "300");
    // The float nearest to 0.6 lies slightly above it, so cutting still leaves 0.60.
    EXPECT_EQ(ReportAxisLabel(0.6f, 2), "0.60");
    EXPECT_EQ(ReportAxisLabel(-1.0f, 1), "-1.0");
    EXPECT_EQ(ReportAxisLabel(std::numeric_limits<float>::infinity(), 1), "inf");
}

TEST(ReportBalance, ActivityLevelsAndTheNineSentences)
{
    // Both limits belong to the range: 5.9 and 8.0 are within, 8.01 is above.
    EXPECT_EQ(ActivityLevel(5.9f, 5.9f, 8.0f), ActivityWithin);
    EXPECT_EQ(ActivityLevel(8.0f, 5.9f, 8.0f), ActivityWithin);
    EXPECT_EQ(ActivityLevel(8.01f, 5.9f, 8.0f), ActivityAbove);
    EXPECT_EQ(ActivityLevel(3.0f, 3.8f, 7.0f), ActivityBelow);
    // ln 0: minus infinity is below every range.
    EXPECT_EQ(ActivityLevel(std::log(0.0f), 3.8f, 7.0f), ActivityBelow);

    // Rows are the sympathetic level, columns the parasympathetic one, each from low to high.
    // Equal levels read as balance, one level apart as moderate dominance, and two apart as
    // significant dominance.
    const char* sentences[3][3] = {
        { "Maintaining balance between sympathetic and parasympathetic branches at their low levels of regulatory "
          "activity",
            "Moderate dominance of the parasympathetic nervous system with low levels of sympathetic and normal "
            "levels of parasympathetic regulation",
            "Significant dominance of the parasympathetic nervous system with low levels of sympathetic and high "
            "levels of parasympathetic regulation" },
        { "Moderate dominance of the sympathetic nervous system with normal levels of sympathetic and low levels of "
          "parasympathetic regulation",
            "Maintaining balance between sympathetic and parasympathetic branches at their normal levels of "
            "regulatory activity",
            "Moderate dominance of the parasympathetic nervous system with normal levels of sympathetic and high "
            "levels of parasympathetic regulation" },
        { "Significant dominance of the sympathetic nervous system with high levels of sympathetic and low levels "
          "of parasympathetic regulation",
            "Moderate dominance of the sympathetic nervous system with high levels of sympathetic and normal levels "
            "of parasympathetic regulation",
            "Maintaining balance between sympathetic and parasympathetic branches at their high levels of "
            "regulatory activity" },
    };
    // Levels count from 1 and the table from 0. The order of the arguments matters: the
    // sympathetic level, taken from LF, comes first, and swapping the two would name the wrong
    // branch as dominant.
    for (int s = 1; s <= 3; ++s)
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(BalanceInterpretation(s, p), sentences[s - 1][p - 1]) << s << p;
    // ln LF 8.01 (above) and ln HF 3.0 (below).
    EXPECT_EQ(
        BalanceInterpretation(ActivityLevel(8.01f, 5.9f, 8.0f), ActivityLevel(3.0f, 3.8f, 7.0f)), sentences[2][0]);
}

// A bar closes a cell, so text after the last bar is dropped, as "c" is here, and a row without a
// bar has no cells. A cell that holds only a blank still counts, which keeps the columns in place.
TEST(ReportRows, CellsEndAtTheirBar)
{
    EXPECT_EQ(SplitTableRow(" |Unit|Record|Ref.|"), (std::vector<std::string> { " ", "Unit", "Record", "Ref." }));
    EXPECT_EQ(SplitTableRow("a|b|c"), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(SplitTableRow(" | | | |").size(), 4u);
    EXPECT_TRUE(SplitTableRow("no cell").empty());
}

namespace {

ReportValues SampleValues()
{
    // The braces set every entry to 0, so values not named below are zero and not random.
    ReportValues v {};
    v[RV_HR] = 71.3f;
    v[RV_MEAN_NN] = 841.5f;
    // Exactly halfway between 42.2 and 42.3; the tables print 42.2.
    v[RV_SDNN] = 42.25f;
    v[RV_RMSSD] = 30.0f;
    v[RV_TOTAL_POWER] = 1500.0f;
    v[RV_VLF] = 400.0f;
    v[RV_LF] = 800.0f;
    // The one power outside its range: ln 20 is about 3.0, below the limit of 3.8, and so earns a
    // star.
    v[RV_HF] = 20.0f;
    v[RV_LF_NORM] = 60.0f;
    v[RV_HF_NORM] = 40.0f;
    v[RV_LF_HF] = 1.5f;
    return v;
}

ReportNorms SampleNorms()
{
    ReportNorms n;
    n.bValid = 1;
    // Low and High belong together slot by slot: 59.5 and 95.5 limit the heart rate. The power
    // limits are logarithms, those of LF / HF plain ratios. Slots with 0 in both lists appear in
    // none of the expected rows.
    n.Low = { 59.5f, 30.0f, 0, 20.0f, 6.5f, 5.0f, 5.9f, 0, 3.8f, 0, 0.5f, 0 };
    n.High = { 95.5f, 80.0f, 0, 60.0f, 8.5f, 7.5f, 8.0f, 0, 7.0f, 0, 2.5f, 0 };
    return n;
}

} // namespace

TEST(ReportRows, TimeDomainWithAndWithoutNorms)
{
    // Mean RR has no range and shows dashes in its place. Three blank rows bring the table to
    // eight, as many as the frequency table has.
    const std::vector<ReportTableRow> with = TimeDomainRows(SampleValues(), SampleNorms());
    const std::vector<ReportTableRow> expected
        = { " |Unit|Record|Ref.|", "Mean HR|bpm| 71.3|(59.5-95.5)<!>|", "Mean RR|ms|841.5| - - - |",
              "SDNN|ms| 42.2|(30.0-80.0)<!>|", "RMS-SD|ms| 30.0|(20.0-60.0)<!>|", " | | | |", " | | | |", " | | | |" };
    EXPECT_EQ(with, expected);

    // Outside the ranges: a star after the value. The lower limit itself is inside.
    ReportValues v = SampleValues();
    // Lies exactly on the lower limit and gets no star, while 29.9 is under 30 and 60.5 over 60.
    v[RV_HR] = 59.5f;
    v[RV_SDNN] = 29.9f;
    v[RV_RMSSD] = 60.5f;
    const std::vector<ReportTableRow> outside = TimeDomainRows(v, SampleNorms());
    EXPECT_EQ(outside[1], "Mean HR|bpm| 59.5|(59.5-95.5)<!>|");
    EXPECT_EQ(outside[3], "SDNN|ms| 29.9*|(30.0-80.0)<!>|");
    EXPECT_EQ(outside[4], "RMS-SD|ms| 60.5*|(20.0-60.0)<!>|");

    // Without norms the header keeps a blank fourth column, so the number of cells does not
    // change. SDNN and RMS-SD show dashes there, the other two rows a blank.
    const std::vector<ReportTableRow> without = TimeDomainRows(SampleValues(), ReportNorms {});
    const std::vector<ReportTableRow> plain = { " |Unit|Record|   |", "Mean HR|bpm| 71.3| |", "Mean RR|ms|841.5| |",
        "SDNN|ms| 42.2| - - - |", "RMS-SD|ms| 30.0| - - - |", " | | | |", " | | | |", " | | | |" };
    EXPECT_EQ(without, plain);
}

TEST(ReportRows, FrequencyDomainComparesTheLogarithmOfEachPower)
{
    // The last argument selects the unit of the powers, ms2/Hz when true and ms2 when false. The
    // Ln column is the natural logarithm: ln 1500 = 7.3.
    const std::vector<ReportTableRow> with = FrequencyDomainRows(SampleValues(), SampleNorms(), true);
    const std::vector<ReportTableRow> expected
        = { " |Unit|Record|Ln|Ref.(Ln)|", "Total Power|ms2/Hz|1500.0|7.3|(6.5-8.5)<!>|",
              "VLF|ms2/Hz|400.0|6.0|(5.0-7.5)<!>|", "LF|ms2/Hz|800.0|6.7|(5.9-8.0)<!>|",
              // ln 20 = 3.0 lies below 3.8: the star follows the Ln cell.
              "HF|ms2/Hz| 20.0|3.0*|(3.8-7.0)<!>|", "LF norm|n.u.| 60.0| | - - - |", "HF norm|n.u.| 40.0| | - - - |",
              "LF / HF| |  1.5|1.5|(0.5-2.5)<!>|" };
    EXPECT_EQ(with, expected);
    // Rows without a logarithm still carry a blank cell for it; otherwise their ranges would slip
    // one column to the left.
    for (const ReportTableRow& row : with)
        EXPECT_EQ(SplitTableRow(row).size(), 5u) << row;

    // The ratio is compared as it is; the old format's powers are in ms2.
    ReportValues v = SampleValues();
    // Above the limit of 2.5 and therefore starred. Its logarithm, 1.1, would lie inside the
    // range, so the star proves that the plain ratio is compared.
    v[RV_LF_HF] = 3.0f;
    // The record cell still prints 0.0; only the logarithm, minus infinity, turns into a dash. It
    // gets no star although it lies below 6.5.
    v[RV_TOTAL_POWER] = 0.0f;
    const std::vector<ReportTableRow> old = FrequencyDomainRows(v, SampleNorms(), false);
    EXPECT_EQ(old[7], "LF / HF| |  3.0|3.0*|(0.5-2.5)<!>|");
    // A number that is none (the logarithm of 0, a ratio over 0) is a dash, never starred.
    EXPECT_EQ(old[1], "Total Power|ms2|  0.0|-|(6.5-8.5)<!>|");
    v[RV_LF_HF] = std::numeric_limits<float>::infinity();
    v[RV_LF_NORM] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<ReportTableRow> odd = FrequencyDomainRows(v, SampleNorms(), true);
    EXPECT_EQ(odd[5], "LF norm|n.u.|-| | - - - |");
    EXPECT_EQ(odd[7], "LF / HF| |-|-|(0.5-2.5)<!>|");
    // A dash also stands here when the fourth argument asks for the logarithm of the ratio, since
    // infinity has none that can be printed.
    EXPECT_EQ(FrequencyDomainRows(v, ReportNorms {}, true, true)[7], "LF / HF| |-|-|");

    // Here the reference column disappears altogether, leaving four cells a row, unlike the time
    // table, which keeps a blank one.
    const std::vector<ReportTableRow> without = FrequencyDomainRows(SampleValues(), ReportNorms {}, true);
    const std::vector<ReportTableRow> plain
        = { " |Unit|Record|Ln|", "Total Power|ms2/Hz|1500.0|7.3|", "VLF|ms2/Hz|400.0|6.0|", "LF|ms2/Hz|800.0|6.7|",
              "HF|ms2/Hz| 20.0|3.0|", "LF norm|n.u.| 60.0| |", "HF norm|n.u.| 40.0| |", "LF / HF| |  1.5|1.5|" };
    EXPECT_EQ(without, plain);
    for (const ReportTableRow& row : without)
        EXPECT_EQ(SplitTableRow(row).size(), 4u) << row;
}

TEST(ReportRows, ATrialTheAnalysisComputedNothingForShowsADashForEveryNumber)
{
    // Its values are zeros (the band powers of no spectrum); none of them is shown.
    const ReportValues none {};
    // The last argument says whether the analysis computed anything. When false, zeros that would
    // print as 0.0 become dashes, while the reference ranges stay.
    EXPECT_EQ(TimeDomainRows(none, SampleNorms(), false),
        (std::vector<ReportTableRow> { " |Unit|Record|Ref.|", "Mean HR|bpm|-|(59.5-95.5)<!>|", "Mean RR|ms|-| - - - |",
            "SDNN|ms|-|(30.0-80.0)<!>|", "RMS-SD|ms|-|(20.0-60.0)<!>|", " | | | |", " | | | |", " | | | |" }));
    // The arguments after the norms are the unit, the logarithm of the ratio and, last, whether
    // values were computed. Both number columns turn into dashes, and none has a star.
    EXPECT_EQ(FrequencyDomainRows(none, SampleNorms(), true, false, false),
        (std::vector<ReportTableRow> { " |Unit|Record|Ln|Ref.(Ln)|", "Total Power|ms2/Hz|-|-|(6.5-8.5)<!>|",
            "VLF|ms2/Hz|-|-|(5.0-7.5)<!>|", "LF|ms2/Hz|-|-|(5.9-8.0)<!>|", "HF|ms2/Hz|-|-|(3.8-7.0)<!>|",
            "LF norm|n.u.|-| | - - - |", "HF norm|n.u.|-| | - - - |", "LF / HF| |-|-|(0.5-2.5)<!>|" }));
    EXPECT_EQ(TimeDomainRows(none, ReportNorms {}, false)[1], "Mean HR|bpm|-| |");
    // The choice of ratio column must make no difference once nothing was computed.
    for (const bool lnOfRatio : { false, true }) {
        const std::vector<ReportTableRow> plain = FrequencyDomainRows(none, ReportNorms {}, false, lnOfRatio, false);
        EXPECT_EQ(plain[1], "Total Power|ms2|-|-|");
        EXPECT_EQ(plain[7], "LF / HF| |-|-|");
    }
}
