// Graphs of any size, from nothing to 4000 x 3000 pixels, with empty, constant, NaN and
// infinite values and with zero spans, draw without failing (the sanitizers watch every
// conversion and access).
#include "DisplayTestSupport.h"

#include <limits>

namespace {

using GraphRobustness = GraphTest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct ValueSet {
    const char* name;
    std::vector<float> values;
};

// The order of the sets matters: ALargeGraphDrawsWithoutFailing picks the mixed set by index 4, so
// a new set belongs at the end.
std::vector<ValueSet> ValueSets()
{
    std::vector<float> constant(50, 70.0f), nan(50, kNaN), inf, mixed;
    for (int i = 0; i < 50; ++i) {
        inf.push_back(i % 2 ? kInf : -kInf);
        // Six picks repeat over 50 values, so NaN, huge and infinite values sit next to ordinary
        // ones. The last, i = 49, takes pick[1], 1e30f.
        const float pick[] = { kNaN, 1e30f, -1e30f, 70.0f, kInf, 0.0f };
        mixed.push_back(pick[i % 6]);
    }
    return { { "empty", {} }, { "constant", constant }, { "NaN", nan }, { "infinite", inf }, { "mixed", mixed } };
}

// Every drawing of the graph object on one plot rectangle.
void DrawEverything(CDC* dc, RECT plot, const std::vector<float>& values, bool zeroSpans)
{
    const float xSpan = zeroSpans ? 0.0f : 120.0f;
    const float ySpan = zeroSpans ? 0.0f : 100.0f;
    const float step = zeroSpans ? 0.0f : 0.5f;
    // The trend and the map share these settings. With zero spans the 100 becomes 0 here too, so
    // the applied scale is as degenerate as the spans given to Setup.
    const GraphSettings scale = HeartRateSettings(50, zeroSpans ? 0 : 100, 1, 0);

    CGraph trend(0);
    trend.bMovingGrid = 1;
    trend.bTimeLabels = 1;
    trend.SetValueStrip(dc, 16);
    trend.ApplySettings(&scale);
    trend.bViewReset = 1;
    trend.Setup(dc, plot, xSpan, step, 50, ySpan, "", "Heart Rate", 0, TRUE, TRUE);
    for (float v : values)
        trend.AddValue(v);
    trend.DrawPolyline(dc);
    trend.DrawFrame(dc);

    CGraph line(2);
    line.bMarks = 1;
    line.bVerticalTitle = 1;
    line.strVerticalTitle = "HR";
    line.AddMark(2, 0x00FF00);
    line.bViewReset = 1;
    line.Setup(dc, plot, xSpan, step, 0, ySpan, "Time", "Series", 0, TRUE, FALSE);
    for (float v : values)
        line.AddValue(v);
    line.DrawValues(dc, 0, TRUE);

    CGraph bars(1);
    bars.bMarks = 1;
    bars.bViewReset = 1;
    bars.Setup(dc, plot, zeroSpans ? 0.0f : 60.0f, zeroSpans ? 0.0f : 1.0f, 0, ySpan, "", "LF/HF Ratio [ln(n.u.)]", 0,
        TRUE, FALSE);
    for (float v : values)
        bars.AddValue(v);
    bars.DrawTrend(dc);
    bars.DrawFrame(dc);
    // back() on an empty vector is undefined, hence the 0. Otherwise the box gets the set's last
    // value: 70, NaN, plus infinity (i = 49 is odd) or 1e30.
    bars.DrawValueLabel(dc, values.empty() ? 0.0f : values.back(), TRUE);

    CGraph map(1);
    map.bXYDiagram = 1;
    map.ApplySettings(&scale);
    map.bViewReset = 1;
    // The map keeps its spans of 40 even when zeroSpans is set; for it only the applied settings
    // shrink to zero.
    map.Setup(dc, plot, 40, 0.1f, 50, 40, "", "HRT Variability", 50, TRUE, FALSE);
    for (float v : values)
        map.AddValue(v);
    map.DrawReturnMap(dc, 2, 1, 0xC0C0C0);

    CGraph balance(1);
    balance.bViewReset = 1;
    balance.Setup(dc, plot, zeroSpans ? 0.0f : 8.0f, 0.1f, 2, zeroSpans ? 0.0f : 8.0f, "", "", 3, TRUE, FALSE);
    for (float v : values)
        balance.AddValue(v);
    balance.DrawBalanceDiagram(dc, 2, 0, 0);
    balance.DrawFrame(dc);
}

// Nothing is compared: the test passes when every call returns. Six plots, five sets and two span
// choices make 60 combinations, each drawn on three targets.
TEST_F(GraphRobustness, AnySizeAndAnyValuesDrawWithoutFailing)
{
    // From an empty plot through 1 x 1, 2 x 3, 17 x 9 and 640 x 480 to a crossed one, whose width
    // is -20 and height -30.
    const RECT plots[] = {
        { 40, 40, 40, 40 },
        { 40, 40, 41, 41 },
        { 40, 40, 42, 43 },
        { 40, 40, 57, 49 },
        { 40, 40, 680, 520 },
        { 40, 40, 20, 10 },
    };
    for (const RECT& plot : plots) {
        for (const ValueSet& set : ValueSets()) {
            for (bool zeroSpans : { false, true }) {
                SCOPED_TRACE(std::to_string(plot.right - plot.left) + "x" + std::to_string(plot.bottom - plot.top) + " "
                    + set.name + (zeroSpans ? " zero spans" : ""));
                QImage img = BlankImage(760, 600);
                CImageDC dc(img, DeviceCaps::Display(760, 600));
                DrawEverything(&dc, plot, set.values, zeroSpans);
                CRecordingDC rec;
                DrawEverything(&rec, plot, set.values, zeroSpans);
                // Without a context the same calls must still return, so each Setup and drawing
                // method has to accept a null pointer.
                DrawEverything(nullptr, plot, set.values, zeroSpans);
            }
        }
    }
}

TEST_F(GraphRobustness, ALargeGraphDrawsWithoutFailing)
{
    // The 4000 x 3000 plot plus 40 pixels on each side, for what is drawn outside it.
    QImage img = BlankImage(4080, 3080);
    CImageDC dc(img, DeviceCaps::Display(4080, 3080));
    for (const ValueSet& set : ValueSets()) {
        SCOPED_TRACE(set.name);
        DrawEverything(&dc, RECT { 40, 40, 4040, 3040 }, set.values, false);
    }
    // Zero spans are tried at this size with the mixed set alone. It is drawn over the earlier
    // sets, so the saved picture, scaled to a quarter, shows them on top of each other.
    DrawEverything(&dc, RECT { 40, 40, 4040, 3040 }, ValueSets()[4].values, true);
    SaveRendered(img.scaled(1020, 770), "large");
}

} // namespace
