// The statistics' age fits: the lines, their order and count, the band against one worked
// out by hand, and the groups too small or too alike to give a band.
#include "reports/StatisticFit.h"

#include "HandFit.h"

#include <cfenv>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Age and heart rate come from the caller. SDNN rises 0.3 a year and the remaining results are
// constant apart from LF and LF/HF, so their fits are known beforehand. LF/HF is worked out from
// lf, so a zero lf reaches both.
CStatisticRow Row(int age, float hr, float lf = 400.0f)
{
    CStatisticRow r;
    r.Age = age;
    r.Values[RV_HR] = hr;
    r.Values[RV_SDNN] = 50.0f + 0.3f * static_cast<float>(age);
    r.Values[RV_RMSSD] = 40.0f;
    r.Values[RV_TOTAL_POWER] = 2000.0f;
    r.Values[RV_VLF] = 800.0f;
    r.Values[RV_LF] = lf;
    r.Values[RV_HF] = 300.0f;
    r.Values[RV_LF_HF] = lf / 300.0f;
    return r;
}

// The sink accepts each line, so the writer must report success; the lines come back in the order
// they were offered.
std::vector<std::string> Fits(const std::vector<CStatisticRow>& rows)
{
    std::vector<std::string> lines;
    EXPECT_TRUE(WriteStatisticFits(rows, [&lines](const std::string& line) {
        lines.push_back(line);
        return true;
    }));
    return lines;
}

} // namespace

TEST(StatisticFit, ThreeRowsOnALineHaveBandsOfNoWidthInTheOrderOfTheResults)
{
    const std::vector<std::string> lines = Fits({ Row(20, 80.0f), Row(40, 70.0f), Row(60, 60.0f) });
    // Eight results at the 61 whole ages from 10 to 70 make 488 lines. HR falls 0.5 a year on a
    // line through 90 at age 0, hence 85 at age 10 and 55 at age 70.
    ASSERT_EQ(lines.size(), 488u);
    EXPECT_EQ(lines[0], "HR|10|85.000000|85.000000|85.000000|");
    EXPECT_EQ(lines[60], "HR|70|55.000000|55.000000|55.000000|");
    const char* names[] = { "HR", "SDNN", "RMSSD", "TP", "VLF", "LF", "HF", "LFHF" };
    for (size_t i = 0; i < lines.size(); ++i) {
        const FitLine f = ParseFitLine(lines[i]);
        EXPECT_EQ(f.name, names[i / 61]) << i;
        EXPECT_EQ(f.age, 10 + static_cast<int>(i % 61)) << i;
        EXPECT_EQ(lines[i].back(), '|');
    }
    // The logarithm of a constant power; the residuals of the single-precision line
    // against the full-precision values leave a band of a few millionths.
    const FitLine tp = ParseFitLine(lines[61 * 3]);
    EXPECT_NEAR(tp.fit, std::log(2000.0), 1e-6);
    EXPECT_NEAR(tp.high - tp.low, 0.0, 1e-5);
}

TEST(StatisticFit, TheBandIsTheLeastSquaresPredictionBandWorkedOutByHand)
{
    std::vector<CStatisticRow> rows;
    for (int i = 0; i < 25; ++i) {
        // Since 37 and 53 share no factor, the 25 ages are all different and lie within 18 to 70.
        // The noise stays within -11 to 11, which keeps LF between 168 and 432 and its logarithm
        // finite.
        const int age = 18 + (i * 37) % 53;
        const float noise = static_cast<float>(((i * 7919) % 23) - 11);
        rows.push_back(Row(age, 85.0f - 0.4f * static_cast<float>(age) + noise, 300.0f + 12.0f * noise));
    }
    const std::vector<std::string> lines = Fits(rows);
    ASSERT_EQ(lines.size(), 488u);
    // Result 0 is HR, fitted as it stands, and result 5 is LF, fitted as a logarithm.
    for (unsigned k : { 0u, 5u }) {
        std::vector<double> x, y;
        std::string name;
        for (const CStatisticRow& r : rows) {
            x.push_back(r.Age);
            y.push_back(static_cast<float>(GetParam(k, r, name)));
        }
        const HandFit fit(x, y);
        for (int age : { 10, 40, 70 }) {
            SCOPED_TRACE(std::to_string(k) + " at " + std::to_string(age));
            const FitLine line = ParseFitLine(lines[k * 61 + static_cast<size_t>(age - 10)]);
            // The allowance grows with the size of the numbers: a fit of 70 with a half-width of
            // 30 may be off by 0.01001.
            const double tolerance = 1e-4 * (std::fabs(fit.Fitted(age)) + fit.HalfWidth(age)) + 1e-5;
            EXPECT_NEAR(line.fit, fit.Fitted(age), tolerance);
            EXPECT_NEAR(line.low, fit.Fitted(age) - fit.HalfWidth(age), tolerance);
            EXPECT_NEAR(line.high, fit.Fitted(age) + fit.HalfWidth(age), tolerance);
        }
    }
}

TEST(StatisticFit, TooFewRowsOrOneAgeGiveNoBandAndNoDivisionByZero)
{
    struct Case {
        const char* what;
        std::vector<CStatisticRow> rows;
        const char* first; // the line of HR at age 10
    };
    // Two rows fix a line, here 90 at age 10, but leave no residual to estimate a spread from.
    // With one age the slope is undefined and the fit is the mean, (60 + 70 + 80) / 3 = 70.
    // Without rows even the name is empty.
    const std::vector<Case> cases {
        { "two rows", { Row(30, 70.0f), Row(40, 60.0f) }, "HR|10|nan|90.000000|nan|" },
        { "one age", { Row(40, 60.0f), Row(40, 70.0f), Row(40, 80.0f) }, "HR|10|nan|70.000000|nan|" },
        { "one row", { Row(40, 66.0f) }, "HR|10|nan|66.000000|nan|" },
        { "no row", {}, "|10|nan|nan|nan|" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Floating-point flags stay set until cleared, so without this a case would answer for the
        // ones before it.
        std::feclearexcept(FE_ALL_EXCEPT);
        const std::vector<std::string> lines = Fits(c.rows);
        EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO), 0);
        ASSERT_EQ(lines.size(), 488u) << "the lines are still written";
        EXPECT_EQ(lines[0], c.first);
        for (const std::string& line : lines) {
            const FitLine f = ParseFitLine(line);
            EXPECT_TRUE(std::isnan(f.low) && std::isnan(f.high)) << line;
        }
    }
}

TEST(StatisticFit, APowerOfZeroSpoilsOnlyItsOwnFits)
{
    const std::vector<std::string> lines = Fits({ Row(20, 80.0f), Row(40, 70.0f, 0.0f), Row(60, 60.0f) });
    ASSERT_EQ(lines.size(), 488u);
    EXPECT_EQ(lines[0], "HR|10|85.000000|85.000000|85.000000|");
    // The zero LF makes LF/HF zero too, and both are fitted as logarithms; HF, between them, keeps
    // its constant 300.
    EXPECT_EQ(lines[5 * 61], "LF|10|nan|nan|nan|") << "ln 0 is minus infinity";
    EXPECT_EQ(lines[7 * 61], "LFHF|10|nan|nan|nan|");
    const FitLine hf = ParseFitLine(lines[6 * 61]);
    EXPECT_NEAR(hf.fit, std::log(300.0), 1e-6) << "the other results are unaffected";
    EXPECT_NEAR(hf.high - hf.low, 0.0, 1e-5);
}

TEST(StatisticFit, ARefusedLineIsToldAndTheRestStillOffered)
{
    int offered = 0;
    // Only the third call is refused. The result must remember that refusal although the 485 lines
    // after it are accepted.
    EXPECT_FALSE(WriteStatisticFits({ Row(20, 80.0f) }, [&offered](const std::string&) { return ++offered != 3; }));
    EXPECT_EQ(offered, 488);
}
