#include "analysis/NormData.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

const std::string kStandIns = ZEL_NORM_STANDIN_DIR;

std::string ProgramBin()
{
    // Cutting at the last slash leaves the folder alone, because CNormData takes the folder and
    // the library name separately.
    const std::string path = BinPath("norm.dll");
    return path.substr(0, path.rfind('/'));
}

} // namespace

TEST(NormData, TypedExportsAndTheRmsSdOfMode0)
{
    struct Case {
        int mode;
        float rmssd;
    };
    for (const Case c : {Case{0, std::exp(2.7f)}, Case{2, 2.7f}}) {
        CNormData norms("typed.dll", kStandIns);
        norms.Load(c.mode, 300, 40, TRUE);
        ASSERT_TRUE(norms.IsValid()) << c.mode;
        EXPECT_EQ(norms.GetLow()[0], 1.0f);
        EXPECT_EQ(norms.GetHigh()[0], 2.0f);
        EXPECT_EQ(norms.GetMean()[0], 3.0f);
        EXPECT_EQ(norms.GetLow()[1], static_cast<float>(c.mode));
        EXPECT_EQ(norms.GetMean()[9], 401.0f);    // age 40, male
        EXPECT_EQ(norms.GetMean()[11], 300.0f);   // seconds
        for (const NormRecord& r : {norms.GetLow(), norms.GetHigh(), norms.GetMean()})
            EXPECT_FLOAT_EQ(r[NORM_RMSSD], c.rmssd);
    }
    EXPECT_NEAR(std::exp(2.7f), 14.88f, 0.005f);
}

TEST(NormData, UntypedExportsWhenTheTypedSetIsIncomplete)
{
    CNormData norms("untyped.dll", kStandIns);
    norms.Load(2, 120, 33, FALSE);
    ASSERT_TRUE(norms.IsValid());
    EXPECT_EQ(norms.GetLow()[1], -1.0f);    // the untyped calls
    EXPECT_EQ(norms.GetHigh()[1], -1.0f);   // with the trailing 0
    EXPECT_EQ(norms.GetHigh()[9], 330.0f);
    EXPECT_FLOAT_EQ(norms.GetMean()[NORM_RMSSD], std::exp(2.7f));   // exponentiated in any mode
}

TEST(NormData, InvalidCases)
{
    struct Case {
        const char* what;
        const char* library;
        std::string folder;
        int seconds, age;
    };
    // Apart from the first two rows, a library is absent or the request itself is refused. The
    // partial library has only the low export of each kind, so neither the typed nor the untyped
    // set can be used.
    const Case cases[] = {
        {"mean[4] is 0", "invalid.dll", kStandIns, 300, 40},
        {"neither set is complete", "partial.dll", kStandIns, 300, 40},
        {"no such library", "missing.dll", kStandIns, 300, 40},
        {"age 0", "typed.dll", kStandIns, 300, 0},
        {"duration 0", "typed.dll", kStandIns, 0, 40},
        {"a name with a path", "../normlibs/typed.dll", kStandIns, 300, 40},
        {"only from the program's folder", "typed.dll", "", 300, 40},
    };
    for (const Case& c : cases) {
        CNormData norms(c.library, c.folder);
        norms.Load(0, c.seconds, c.age, TRUE);
        EXPECT_FALSE(norms.IsValid()) << c.what;
    }
    CNormData norms("invalid.dll", kStandIns);
    norms.Load(0, 300, 40, TRUE);
    EXPECT_EQ(norms.GetLow()[8], 3.0f);   // the records keep what the library returned
    EXPECT_EQ(norms.GetMean()[4], 0.0f);
    // The raw 2.7 remains although mode 0 was asked for: an invalid set is not exponentiated.
    EXPECT_EQ(norms.GetMean()[3], 2.7f);
}

TEST(NormData, TheProgramsLibraryServesThePublishedNorms)
{
    // A 40-year-old man, a 300-second trial: the 35-44 band.
    CNormData norms("norm.dll", ProgramBin());
    norms.Load(0, 300, 40, TRUE);
    ASSERT_TRUE(norms.IsValid());
    const NormRecord low = norms.GetLow(), high = norms.GetHigh(), mean = norms.GetMean();
    const float expected[3][12] = {
        {56, 37.3f, 0, 3.14f, 5.49f, 4.54f, 4.09f, 0, 3.64f, 0, 0.94f, 0},
        {72, 68.0f, 0, 3.80f, 6.69f, 5.65f, 5.55f, 0, 4.95f, 0, 2.84f, 0},
        {64, 46.5f, 0, 3.49f, 5.81f, 5.05f, 4.90f, 0, 4.31f, 0, 1.58f, 0},
    };
    const NormRecord* got[3] = {&low, &high, &mean};
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < 12; ++i) {
            // The table holds RMS-SD as a logarithm, while mode 0 delivers it in ms, so only this
            // element is converted before the comparison.
            const float want = i == NORM_RMSSD ? std::exp(expected[s][i]) : expected[s][i];
            EXPECT_FLOAT_EQ((*got[s])[static_cast<size_t>(i)], want) << s << " " << i;
        }

    // Mode 2 gives RMS-SD in ms from the library itself; women differ only in heart rate.
    CNormData regional("norm.dll", ProgramBin());
    regional.Load(2, 300, 40, FALSE);
    ASSERT_TRUE(regional.IsValid());
    // CNormData leaves mode 2 values alone, so the exponential must already be in what the library
    // returned.
    EXPECT_FLOAT_EQ(regional.GetMean()[NORM_RMSSD], std::exp(3.49f));
    EXPECT_EQ(regional.GetMean()[NORM_HR], 68.0f);
    EXPECT_EQ(regional.GetMean()[NORM_LN_HF], 4.31f);

    // Ages outside the table take the nearest band; other trial lengths the same values.
    const struct {
        int age;
        float lnHfMean;
    } ages[] = {{20, 4.31f}, {44, 4.31f}, {45, 3.72f}, {54, 3.72f}, {55, 3.49f}, {65, 3.49f}, {90, 3.49f}};
    // The pairs 44/45 and 54/55 pin the band edges: the new band starts at 45 and at 55. Ages 20
    // and 90 lie beyond the ends.
    for (const auto& a : ages) {
        CNormData n("norm.dll", ProgramBin());
        n.Load(0, 60, a.age, TRUE);
        ASSERT_TRUE(n.IsValid());
        EXPECT_EQ(n.GetMean()[NORM_LN_HF], a.lnHfMean) << a.age;
    }
}
