// The graph's value buffer, set-up, settings block, scaling and mapping.
#include "DisplayTestSupport.h"
#include "context/ZelApp.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Comparisons with NaN are false, so a range check can let it through unless it is tested for
// explicitly.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using GraphModel = GraphTest;

TEST_F(GraphModel, CapacityFollowsTheXRangeAndStep)
{
    struct Case {
        const char* name;
        int scaleMode;
        int xyDiagram;
        float xSpan, step, xStart;
        int capacity;
        float pxPerValue; // for a plot 480 wide
    };
    // Capacity is span / step, and the pixels per value are the plot width over that: 120 / 0.5 =
    // 240 and 480 / 240 = 2. The damaged span would need 2e12 values, more than an int holds, and
    // gives 0 like the zero and negative cases. For the return map, 40 / 0.1f is slightly below
    // 400 in double precision, so truncating there would lose a value.
    const Case cases[] = {
        { "120 s of 0.5 s", 2, 0, 120.0f, 0.5f, 0.0f, 240, 2.0f },
        { "return map", 1, 1, 40.0f, 0.1f, 50.0f, 400, 1.2f },
        { "numeric axis", 1, 0, 40.0f, 0.5f, 0.0f, 80, 6.0f },
        { "zero span", 2, 0, 0.0f, 0.5f, 0.0f, 0, 0.0f },
        { "zero step", 2, 0, 120.0f, 0.0f, 0.0f, 0, 0.0f },
        { "negative span", 0, 0, -10.0f, 0.5f, 0.0f, 0, 0.0f },
        { "damaged span", 0, 0, 2e9f, 0.001f, 0.0f, 0, 0.0f },
    };
    for (const Case& c : cases) {
        CGraph g(c.scaleMode);
        g.bXYDiagram = c.xyDiagram;
        g.bViewReset = 1;
        CRecordingDC dc;
        g.Setup(&dc, RECT { 10, 10, 490, 210 }, c.xSpan, c.step, 50.0f, 40.0f, "", "", c.xStart, TRUE, FALSE);
        EXPECT_EQ(g.nCapacity, c.capacity) << c.name;
        EXPECT_NEAR(g.fPxPerValue, c.pxPerValue, 1e-5) << c.name;
        // The reset request is used up even when the range yields no capacity.
        EXPECT_EQ(g.bViewReset, 0) << c.name;
    }
}

TEST_F(GraphModel, ACapacityOfZeroOnlyCountsValues)
{
    CGraph g(2);
    g.bViewReset = 1;
    // A zero span gives capacity 0, and a null device context is accepted, so the model can be set
    // up without drawing.
    g.Setup(nullptr, RECT { 0, 0, 100, 100 }, 0.0f, 0.5f, 0.0f, 0.0f, "", "", 0.0f, TRUE, FALSE);
    ASSERT_EQ(g.nCapacity, 0);
    g.AddValue(5.0f);
    g.AddValue(6.0f);
    // Nothing is stored, yet nTotalAdded goes on counting; the two counters must not be taken for
    // each other.
    EXPECT_EQ(g.nCount, 0);
    EXPECT_EQ(g.nTotalAdded, 2);
    EXPECT_EQ(g.GetValue(0), 0.0f);
    EXPECT_EQ(g.AutoScale(nullptr), 0);
}

TEST_F(GraphModel, AFullSlidingBufferKeepsTheNewestValues)
{
    for (int sliding : { 1, 0 }) {
        CGraph g(2);
        g.bSliding = sliding;
        g.bViewReset = 1;
        g.Setup(nullptr, RECT { 0, 0, 240, 100 }, 120.0f, 0.5f, 0.0f, 100.0f, "", "", 0.0f, TRUE, FALSE);
        // One value more than the 120 / 0.5 = 240 places.
        for (int v = 1; v <= 241; ++v)
            g.AddValue(static_cast<float>(v));
        EXPECT_EQ(g.nCount, 240);
        EXPECT_EQ(g.nTotalAdded, 241);
        // When sliding, the oldest value, 1, is dropped and the buffer runs from 2 to 241.
        // Otherwise the new value is refused and 1 to 240 stay.
        EXPECT_EQ(g.GetValue(0), sliding ? 2.0f : 1.0f);
        EXPECT_EQ(g.GetValue(239), sliding ? 241.0f : 240.0f);
        // An index outside the stored values reads as 0 instead of touching the buffer.
        EXPECT_EQ(g.GetValue(240), 0.0f);
        EXPECT_EQ(g.GetValue(-1), 0.0f);
    }
}

TEST_F(GraphModel, ACapacityChangeUnderTheOnlineScaleDialogKeepsTheNewestValues)
{
    CGraph g(2);
    g.bViewReset = 1;
    g.Setup(nullptr, RECT { 0, 0, 240, 100 }, 120.0f, 0.5f, 0.0f, 100.0f, "", "", 0.0f, TRUE, FALSE);
    for (int v = 1; v <= 240; ++v)
        g.AddValue(static_cast<float>(v));
    // With this flag set, a new capacity carries values over. Half the span gives 60 / 0.5 = 120
    // places, so the newest half, 121 to 240, moves to the front.
    theApp.bAdjustDlgOnline = 1;
    g.fXSpan = 60.0f;
    g.Setup(nullptr, RECT { 0, 0, 240, 100 }, 60.0f, 0.5f, 0.0f, 100.0f, "", "", 0.0f, FALSE, FALSE);
    EXPECT_EQ(g.nCapacity, 120);
    EXPECT_EQ(g.nCount, 120);
    EXPECT_EQ(g.GetValue(0), 121.0f);
    EXPECT_EQ(g.GetValue(119), 240.0f);

    // With the flag off, the change to 30 / 0.5 = 60 places empties the buffer. Clearing it also
    // keeps the shared theApp from affecting later tests.
    theApp.bAdjustDlgOnline = 0;
    g.fXSpan = 30.0f;
    g.Setup(nullptr, RECT { 0, 0, 240, 100 }, 30.0f, 0.5f, 0.0f, 100.0f, "", "", 0.0f, FALSE, FALSE);
    EXPECT_EQ(g.nCapacity, 60);
    EXPECT_EQ(g.nCount, 0);
}

TEST_F(GraphModel, AppliedSettingsKeepTheirViewThroughSetup)
{
    CGraph g(2);
    // The arguments are Y base, Y span, automatic scaling and anchor.
    const GraphSettings s = HeartRateSettings(40, 80, 0, 1);
    g.ApplySettings(&s);
    EXPECT_EQ(g.bAdjusted, 1);
    EXPECT_EQ(g.fYMin, 10.0f);
    EXPECT_EQ(g.fYMax, 210.0f);
    g.bViewReset = 1;
    // Setup is offered an X span of 300, a base of 50 and a Y span of 100, but a graph with
    // bAdjusted set keeps its own view. The capacity therefore follows the applied 120 s: 120 /
    // 0.5 = 240, not 600.
    g.Setup(nullptr, RECT { 0, 0, 100, 100 }, 300.0f, 0.5f, 50.0f, 100.0f, "", "", 0.0f, TRUE, FALSE);
    EXPECT_EQ(g.bViewReset, 0);
    EXPECT_EQ(g.fYBase, 40.0f);
    EXPECT_EQ(g.fYSpan, 80.0f);
    EXPECT_EQ(g.fXSpan, 120.0f);
    EXPECT_EQ(g.nCapacity, 240);

    // A graph without applied settings takes the defaults of the set-up.
    CGraph fresh(2);
    fresh.bViewReset = 1;
    // Here the offered values become the view, and the limits are derived from them: 50 + 100 =
    // 150 for Y and 5 + 300 = 305 for X.
    fresh.Setup(nullptr, RECT { 0, 0, 100, 100 }, 300.0f, 0.5f, 50.0f, 100.0f, "", "", 5.0f, TRUE, FALSE);
    EXPECT_EQ(fresh.fYBase, 50.0f);
    EXPECT_EQ(fresh.fYMin, 50.0f);
    EXPECT_EQ(fresh.fYMax, 150.0f);
    EXPECT_EQ(fresh.fXStart, 5.0f);
    EXPECT_EQ(fresh.fXMax, 305.0f);

    // An XY diagram shows the Y range on both axes; the view goes back truncated.
    CGraph xy(1);
    xy.bXYDiagram = 1;
    xy.ApplySettings(&s);
    EXPECT_EQ(xy.fXSpan, 80.0f);
    EXPECT_EQ(xy.fXStart, 40.0f);
    // Conversion to whole numbers goes toward zero, so -12.9 is stored as -12 and not as -13.
    xy.fYBase = 41.7f;
    xy.fYSpan = -12.9f;
    GraphSettings out;
    xy.GetSettings(&out);
    EXPECT_EQ(out.Record.nYBase, 41);
    EXPECT_EQ(out.Record.nYSpan, -12);
    EXPECT_EQ(out.Record.nXSpan, 80);
    EXPECT_EQ(out.YScale.nMax, 210);
}

// The result is what AutoScale returns, 1 for a changed view; base and span are the view expected
// afterwards.
struct ScaleCase {
    const char* name;
    GraphSettings settings;
    std::vector<float> values;
    int forced;
    int result;
    float base, span;
};

// The block is taken by value, so the caller's settings stay as they are. The step count has to
// match the entries written, since later entries keep their old contents.
GraphSettings WithSteps(GraphSettings s, int lo, int hi, std::vector<int> steps)
{
    s.YScale.nMin = lo;
    s.YScale.nMax = hi;
    s.YScale.nSteps = static_cast<int>(steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
        s.YScale.aSteps[i] = steps[i];
    return s;
}

TEST_F(GraphModel, AutoScaleRoundsToTheStepsAndLimits)
{
    // For 47 to 93 the base is rounded down to 45 and 60 is the first step that reaches the top.
    // For 106 it ends at 45 + 60 = 105, one short, so 80 is taken. Values from 40 to 150 fill 110
    // of 200, over half, and stay unless forced. For -7 the base is rounded to -5 and lowered to
    // -10, and the step of 40 grows by 2 * 5 to 50.
    const ScaleCase cases[] = {
        { "47..93 gives base 45, span 60", HeartRateSettings(), { 47, 70, 93 }, 0, 1, 45, 60 },
        { "the top covers the largest value", HeartRateSettings(), { 47, 106 }, 0, 1, 45, 80 },
        { "data filling half the view stay", HeartRateSettings(), { 40, 150 }, 0, 0, 0, 200 },
        { "data filling less than half rescale", HeartRateSettings(), { 90, 110 }, 0, 1, 90, 40 },
        { "a forced rescale runs on data that fit", HeartRateSettings(), { 40, 150 }, 1, 1, 40, 120 },
        { "a negative base drops one granule and the span grows two",
            WithSteps(HeartRateSettings(), -100, 100, { 10, 20, 40 }), { -7, 13 }, 0, 1, -10, 50 },
        { "the anchor keeps the base", HeartRateSettings(40, 200, 1, 1), { 50, 60 }, 0, 1, 40, 40 },
        { "a range past the limits shows the limits", HeartRateSettings(), { 0, 500 }, 0, 1, 10, 200 },
        { "no values leave the view", HeartRateSettings(), {}, 0, 0, 0, 200 },
        { "NaN and infinite values are passed over", HeartRateSettings(), { kNaN, 47, kInf, 93, -kInf }, 0, 1, 45, 60 },
        { "only NaN leaves the view", HeartRateSettings(), { kNaN, kNaN }, 0, 0, 0, 200 },
        { "scaling off", HeartRateSettings(0, 200, 0), { 90, 110 }, 0, 0, 0, 200 },
    };
    for (const ScaleCase& c : cases) {
        CGraph g(2);
        g.ApplySettings(&c.settings);
        for (float v : c.values)
            g.AddValue(v);
        // Set in every case, 0 included, so the outcome does not depend on what ApplySettings left
        // in the flag.
        g.bForceRescale = c.forced;
        EXPECT_EQ(g.AutoScale(nullptr), c.result) << c.name;
        EXPECT_FLOAT_EQ(g.fYBase, c.base) << c.name;
        EXPECT_FLOAT_EQ(g.fYSpan, c.span) << c.name;
        // The request is cleared whether or not the view changed, so it cannot act on a later
        // call.
        EXPECT_EQ(g.bForceRescale, 0) << c.name;
    }
}

TEST_F(GraphModel, AutoScaleRedrawsTheFrameOnlyWhenTheRangeChanged)
{
    CGraph g(2);
    const GraphSettings s = HeartRateSettings();
    g.ApplySettings(&s);
    CRecordingDC dc;
    g.AddValue(40);
    g.AddValue(150);
    g.bForceRescale = 0;
    g.AutoScale(&dc);
    EXPECT_TRUE(dc.Log().records.empty());
    g.AddValue(47);
    // Cutting the count to 1 leaves only the value 40, which no longer fills half the view, so the
    // range has to change.
    g.nCount = 1;
    g.AutoScale(&dc);
    EXPECT_FALSE(dc.Log().Find("Line").empty());
}

TEST_F(GraphModel, FollowValueRecentresOnTheNewestValueWithinTheLimits)
{
    struct Case {
        const char* name;
        int anchor, autoScale;
        float newest;
        float base, span;
    };
    // The new base is the value less half the span: 150 - 40 = 110. For 200 that would put the top
    // at 240, past the limit of 210, so the base is 210 - 80 = 130. For 12 the negative base first
    // widens the span to 90, and then the lower limit of 10 applies.
    const Case cases[] = {
        { "above the top", 0, 0, 150, 110, 80 },
        { "against the upper limit", 0, 0, 200, 130, 80 },
        { "below zero, then at the lower limit", 0, 0, 12, 10, 90 },
        { "inside the view", 0, 0, 60, 40, 80 },
        { "anchored", 1, 0, 150, 40, 80 },
        { "scaling itself", 0, 1, 150, 40, 80 },
    };
    for (const Case& c : cases) {
        CGraph g(2);
        const GraphSettings s = HeartRateSettings(40, 80, c.autoScale, c.anchor);
        g.ApplySettings(&s);
        g.AddValue(c.newest);
        g.FollowValue(nullptr);
        EXPECT_FLOAT_EQ(g.fYBase, c.base) << c.name;
        EXPECT_FLOAT_EQ(g.fYSpan, c.span) << c.name;
    }
}

TEST_F(GraphModel, RepeatedRecentringBelowZeroGrowsTheSpanOnlyOnce)
{
    CGraph g(2);
    GraphSettings s = WithSteps(HeartRateSettings(0, 100, 0, 0), -2000, 2000, { 100, 200 });
    // The rounding granule for the Y base.
    s.Record.nYRound = 10;
    g.ApplySettings(&s);
    g.AddValue(-37);
    g.FollowValue(nullptr);
    // -37 - 50 = -87 is rounded to -80 and lowered by one granule to -90; the span grows by two,
    // from 100 to 120.
    EXPECT_FLOAT_EQ(g.fYBase, -90);
    EXPECT_FLOAT_EQ(g.fYSpan, 120);
    // Each call must start from the span of 100 again. If it started from the widened one, the
    // span would grow by 20 every time.
    for (float v : { -500.0f, -1000.0f, -1500.0f }) {
        g.AddValue(v);
        g.FollowValue(nullptr);
        EXPECT_FLOAT_EQ(g.fYSpan, 120) << v;
        EXPECT_LE(g.fYBase, v);
        EXPECT_GE(g.fYBase + g.fYSpan, v);
    }
    // Back above zero the span is the one it started from.
    g.AddValue(500);
    g.FollowValue(nullptr);
    EXPECT_FLOAT_EQ(g.fYBase, 450);
    EXPECT_FLOAT_EQ(g.fYSpan, 100);
}

TEST_F(GraphModel, ValuesMapToPixelsInsideThePlot)
{
    CGraph g(2);
    // The last two numbers act as width and height, not as right and bottom: the plot covers x 10
    // to 110 and y 20 to 70.
    g.rcPlot = { 10, 20, 100, 50 };
    g.fYBase = 0;
    g.fYSpan = 100;
    g.fXStart = 0;
    g.fXSpan = 10;
    struct YCase {
        float v;
        int y;
    };
    for (const YCase& c :
        { YCase { 0, 70 }, { 100, 20 }, { 50, 45 }, { 150, 20 }, { -10, 70 }, { kNaN, 70 }, { kInf, 20 } })
        EXPECT_EQ(g.ValueToY(c.v), c.y) << c.v;
    struct XCase {
        float x;
        int px;
        BOOL clipped;
    };
    for (const XCase& c :
        { XCase { 0, 10, 0 }, { 10, 110, 0 }, { 5, 60, 0 }, { 11, 110, 1 }, { -1, 10, 1 }, { kNaN, 10, 1 } }) {
        // Starts at a value that is neither true nor false, so the check shows that the flag is
        // written in the unclipped case too.
        BOOL clipped = 5;
        EXPECT_EQ(g.XToPixel(c.x, &clipped), c.px) << c.x;
        EXPECT_EQ(clipped, c.clipped) << c.x;
    }
    // Spans that cannot be divided by still give a pixel on the edge of the plot: the bottom for Y
    // and the right for X. The clip flag is optional.
    g.fYSpan = 0;
    g.fXSpan = -1;
    EXPECT_EQ(g.ValueToY(50), 70);
    EXPECT_EQ(g.XToPixel(5, nullptr), 110);
    EXPECT_EQ(g.IndexToX(3), g.fXMin) << "no values: no division by the count";
}

TEST_F(GraphModel, MarksShiftWithTheirOrigin)
{
    CGraph g(2);
    g.AddMark(10, 0x0000FF);
    g.AddMark(25, 0x00FF00);
    // Positions become relative to the new origin: 10 turns into 0 and 25 into 15. A mark exactly
    // at the new origin is kept.
    g.ShiftMarks(10);
    COLORREF clr = 0;
    EXPECT_TRUE(g.FindMark(0, &clr));
    EXPECT_EQ(clr, 0x0000FFu);
    EXPECT_TRUE(g.FindMark(15, &clr));
    EXPECT_EQ(clr, 0x00FF00u);
    EXPECT_FALSE(g.FindMark(25, &clr));
    g.ClearMarks();
    EXPECT_EQ(g.nMarkOrigin, 0);
    EXPECT_FALSE(g.FindMark(0, &clr));
}

TEST_F(GraphModel, SettingsRecordsHaveTheirFileLayout)
{
    GraphAdjustRecord rec;
    rec.nYSpan = 80;
    rec.nYBase = -40;
    rec.nXSpan = 300;
    rec.nReserved = 10;
    rec.TimeScale.nMax = 7200;
    rec.TimeScale.nSteps = 8;
    rec.TimeScale.aSteps[7] = 7200;
    // The record is placed at offset 4 instead of 0, so an offset that ignores the start position
    // shows up.
    Bytes block(kGraphAdjustRecordSize + 4, 0);
    BlockWriter w(block);
    WriteGraphAdjustRecord(w, 4, rec);
    ASSERT_TRUE(w.ok());
    BlockReader r(block);
    // These offsets are the stored format. Fields may move in the struct, but reader and writer
    // must keep them here: the time scale begins at 32, its steps 12 further on, four bytes each,
    // so step 7 is at 32 + 12 + 28.
    EXPECT_EQ(r.I32(4 + 4), -40);
    EXPECT_EQ(r.I32(4 + 20), 300);
    EXPECT_EQ(r.I32(4 + 28), 10);
    EXPECT_EQ(r.I32(4 + 32 + 4), 7200);
    EXPECT_EQ(r.I32(4 + 32 + 8), 8);
    EXPECT_EQ(r.I32(4 + 32 + 12 + 28), 7200);
    const GraphAdjustRecord back = ReadGraphAdjustRecord(r, 4);
    // Comparing the whole struct also covers the fields not set above, whose defaults must survive
    // the round trip.
    EXPECT_EQ(std::memcmp(&back, &rec, sizeof rec), 0);
    // 100 bytes cannot hold a record; the writer reports this through ok(), so callers have to
    // check it after writing.
    Bytes tooShort(100, 0);
    BlockWriter shortWriter(tooShort);
    WriteGraphAdjustRecord(shortWriter, 0, rec);
    EXPECT_FALSE(shortWriter.ok());
}

} // namespace
