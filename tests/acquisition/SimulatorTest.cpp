// The simulator's lists, files and replay.
#include "acquisition/FakeDevices.h"
#include "acquisition/Simulator.h"
#include "support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Expected when a text list is missing or holds no usable interval. A missing pulse wave file
// brings no message at all.
constexpr const char* kNotFound = "Simulator File not found. (Random SIN + 0.1Hz SIN).";

// Builds a simulator that holds exactly these values, even none at all, which a text file cannot
// give. The constructor needs a list with one usable interval, because a missing or empty one
// would bring messages and the built-in series. The folder goes away on return, so the simulator
// has to run from memory alone.
CSimulator WithValues(std::vector<float> values)
{
    TempFolder dir;
    WriteText("list", "1\n");
    CSimulator sim(TRUE, "list");
    sim.SimValues = std::move(values);
    return sim;
}

// fElapsed is the sum of the values released so far. The calls up to 4000 bring it to 800, 1700,
// 2700 and 3500; the next value, 900, would make 4400, so the second call at 4000 releases
// nothing.
TEST(Simulator, TakeUntilReleasesWhatTheClockHasPassedAndStartsOverAtTheEnd)
{
    CSimulator sim = WithValues({800, 900, 1000});
    struct Step {
        float t;
        std::vector<float> released;
        int posAfter;
    };
    const Step steps[] = {
        {1000, {800}, 1}, {2000, {900}, 2}, {3000, {1000}, 0}, {4000, {800}, 1}, {4000, {}, 1},
    };
    // The leftover 99 shows that a call replaces what the vector held instead of adding to it.
    std::vector<float> out = {99};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        sim.TakeUntil(s.t, &out);
        EXPECT_EQ(out, s.released);
        EXPECT_EQ(sim.nTakePos, s.posAfter);
    }
    EXPECT_FLOAT_EQ(sim.fElapsed, 3500);
    sim.Reset();
    EXPECT_EQ(sim.fElapsed, 0.0f);
    EXPECT_EQ(sim.nTakePos, 0);
    // A long gap releases whole rounds of the list at once.
    sim.TakeUntil(5300, &out);
    // The sums 800, 1700, 2700, 3500 and 4400 lie within 5300; the next would be 5400.
    EXPECT_EQ(out, (std::vector<float>{800, 900, 1000, 800, 900}));
}

// Floats just above 2^25 are 4 apart, so adding 1 is rounded away and the sum can never reach
// 2^26. A loop that only waited for the sum would not end.
TEST(Simulator, TakeUntilEndsEvenWhereAValueNoLongerMovesTheSum)
{
    CSimulator sim = WithValues({1});
    sim.fElapsed = 33554432.0f;   // 2^25: adding 1 leaves the float sum as it is
    std::vector<float> out;
    sim.TakeUntil(67108864.0f, &out);
    EXPECT_TRUE(out.empty());
}

// GetNext keeps a place of its own, apart from nTakePos: after the Reset that follows the fourth
// value it goes on with 2, not 1. With an empty list it returns 0, and TakeUntil clears its
// output.
TEST(Simulator, GetNextGoesRoundTheListAndResetKeepsItsPlace)
{
    CSimulator sim = WithValues({1, 2, 3});
    std::vector<float> got;
    for (int i = 0; i < 5; ++i) {
        got.push_back(sim.GetNext());
        if (i == 3)
            sim.Reset();
    }
    EXPECT_EQ(got, (std::vector<float>{1, 2, 3, 1, 2}));
    CSimulator empty = WithValues({});
    EXPECT_EQ(empty.GetNext(), 0.0f);
    std::vector<float> out = {1};
    empty.TakeUntil(10000, &out);
    EXPECT_TRUE(out.empty());
}

// Leading blanks and one plus sign are skipped, text after the number is ignored, and the value
// must be at least 1 and below 32768.
TEST(Simulator, ATextLineGivesItsLeadingNumberWhenItIsAUsableInterval)
{
    struct Case {
        const char* line;
        bool ok;
        float value;
    };
    const Case cases[] = {
        {"812.5ms", true, 812.5f}, {"  +750", true, 750.0f}, {"\t900\r", true, 900.0f},
        {"1e3", true, 1000.0f},    {"1", true, 1.0f},        {"32767.5", true, 32767.5f},
        {"", false, 0},            {"\r", false, 0},         {"abc", false, 0},
        {"0", false, 0},           {"0.5", false, 0},        {"-800", false, 0},
        {"32768", false, 0},       {"nan", false, 0},        {"inf", false, 0},
        {"+ 800", false, 0},       {"++800", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        float v = -1;
        EXPECT_EQ(CSimulator::ParseInterval(c.line, &v), c.ok);
        // On a refusal only the return value counts; what v then holds is left open.
        if (c.ok) {
            EXPECT_FLOAT_EQ(v, c.value);
        }
    }
}

// Blank, zero and text lines are dropped without ending the reading, and the last line counts
// without a line break.
TEST(Simulator, TheIntervalFileIsReadLineByLineAndFoundRegardlessOfCase)
{
    TempFolder dir;
    WriteText("NF", "800\n\nnoise\n0\n  +900.5 ms\r\n1000");
    ScriptedPrompt prompt;
    CSimulator sim(TRUE, "nf");
    EXPECT_EQ(sim.SimValues, (std::vector<float>{800, 900.5f, 1000}));
}

TEST(Simulator, AnIntervalFileWithoutUsableValuesFallsBackToTheBuiltInSeries)
{
    struct Case {
        const char* name;
        const char* content;   // nullptr: no file
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"missing file", nullptr, {"File ERROR: nf", kNotFound}},
        {"empty file", "", {kNotFound}},
        {"only zeros, blanks and text", "0\n\nx\n-5\nnan\n", {kNotFound}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        if (c.content)
            WriteText("nf", c.content);
        // The messages come from the constructor, so they have to be scripted before it runs.
        ScriptedPrompt prompt;
        for (const auto& m : c.messages)
            prompt.Expect(m);
        CSimulator sim(TRUE, "nf");
        EXPECT_EQ(sim.SimValues, CSimulator::BuiltInSeries());
        std::vector<float> out;
        sim.TakeUntil(60000, &out);   // the fall-back releases beats; nothing loops
        EXPECT_FALSE(out.empty());
    }
}

// The first 240 values have a period of 10 beats, the rest one of 20. For example, v[2] is 750 +
// 50 * sin(1.2566), about 797.55.
TEST(Simulator, TheBuiltInSeriesIsTwoSineModulationsOf750Ms)
{
    const std::vector<float> v = CSimulator::BuiltInSeries();
    ASSERT_EQ(v.size(), 480u);
    EXPECT_FLOAT_EQ(v[0], 750.0f);
    EXPECT_NEAR(v[5], 750.0f, 1e-3);                                // half a period of 10
    EXPECT_NEAR(v[2], 750.0 + 50.0 * std::sin(0.6283185 * 2), 1e-3);
    EXPECT_FLOAT_EQ(v[240], 750.0f);
    EXPECT_NEAR(v[245], 800.0f, 1e-3);                              // a quarter period of 20
    for (float x : v) {
        EXPECT_GE(x, 700.0f);
        EXPECT_LE(x, 800.0f);
    }
}

// Values are taken without the limits of the text list, so -3 stays. An existing but empty file
// gives an empty list, while a missing or unnamed one gives the built-in series.
TEST(Simulator, ThePulseWaveFileIsReadAsLittleEndianFloats)
{
    TempFolder dir;
    ScriptedPrompt prompt;   // no message in any of these cases
    WriteText("KLF.PPG", FloatBytes({512.25f, -3.0f}) + "\x7f\x7f");   // 10 bytes: two values
    CSimulator sim(FALSE, "klf.ppg");
    EXPECT_EQ(sim.SimValues, (std::vector<float>{512.25f, -3.0f}));

    WriteText("empty.ppg", "");
    CSimulator empty(FALSE, "empty.ppg");
    EXPECT_TRUE(empty.SimValues.empty());
    EXPECT_EQ(empty.GetNext(), 0.0f);

    CSimulator missing(FALSE, "none.ppg");
    EXPECT_EQ(missing.SimValues, CSimulator::BuiltInSeries());
    CSimulator unnamed(FALSE, "");
    EXPECT_EQ(unnamed.SimValues, CSimulator::BuiltInSeries());
}

// Opening a fifo for reading normally waits for a writer, which would hang the constructor. It has
// to be treated like a missing file, with the same messages for each format.
TEST(Simulator, AFifoInPlaceOfItsFileIsNeverWaitedFor)
{
    struct Case {
        BOOL text;
        const char* name;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {TRUE, "nf", {"File ERROR: nf", kNotFound}},
        {FALSE, "klf.ppg", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        UnblockingFifo fifo(dir.File(c.name), 2000);
        ScriptedPrompt prompt;
        for (const auto& m : c.messages)
            prompt.Expect(m);
        CSimulator sim(c.text, c.name);
        EXPECT_FALSE(fifo.Blocked());
        EXPECT_EQ(sim.SimValues, CSimulator::BuiltInSeries());
    }
}

} // namespace
