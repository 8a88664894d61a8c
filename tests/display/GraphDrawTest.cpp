// The graph's drawing geometry on the recording target, and the colour rules.
#include "DisplayTestSupport.h"
#include "context/ZelApp.h"

#include <algorithm>
#include <map>

namespace {

using GraphDraw = GraphTest;

// The size makes the expected numbers round: a quarter of the height is 50 pixels and a quarter of
// the width 100.
constexpr RECT kPlot { 60, 30, 460, 230 }; // 400 x 200

// The graph laid out on the recording target with a default view.
void Lay(CGraph& g, CRecordingDC& dc, RECT plot, float xSpan, float step, float yBase, float ySpan, float xStart = 0)
{
    // The log is cleared after Setup, so a test finds only the records of its own drawing calls.
    g.bViewReset = 1;
    g.Setup(&dc, plot, xSpan, step, yBase, ySpan, "", "Heart Rate", xStart, TRUE, FALSE);
    dc.Log().Clear();
}

// For a text record v[0] and v[1] are the anchor point, so a row of labels is picked by its exact
// y. Target 0 is the context handed to the graph; its off-screen bitmap has a number of its own.
std::vector<const DcRecord*> TextsAt(const DcLog& log, int y, int target = 0)
{
    std::vector<const DcRecord*> out;
    for (const DcRecord* r : TextsOf(log, target))
        if (r->v[1] == y)
            out.push_back(r);
    return out;
}

// Keeps the drawing order, so comparing the result also checks the order of the labels.
std::vector<std::string> Strings(const std::vector<const DcRecord*>& records)
{
    std::vector<std::string> out;
    for (const DcRecord* r : records)
        out.push_back(r->text);
    return out;
}

// Base 40 and span 80 over four divisions give a label every 20 units, 50 pixels apart. The second
// label, 60, belongs to y = 230 - 50 = 180. The labels are picked by their anchor 12 pixels left
// of the plot, where their right ends stand.
TEST_F(GraphDraw, YLabelsAreLeftJustifiedTrimmedAndBottomAlignedOnTheirTicks)
{
    CGraph g(2);
    CRecordingDC dc;
    Lay(g, dc, kPlot, 300, 0.5f, 40, 80);
    g.DrawFrame(&dc);
    std::vector<const DcRecord*> labels;
    for (const DcRecord* r : TextsOf(dc.Log()))
        if (r->v[0] == kPlot.left - 12)
            labels.push_back(r);
    ASSERT_EQ(Strings(labels), (std::vector<std::string> { "40", "60", "80", "100", "120" }));
    for (size_t i = 0; i < labels.size(); ++i) {
        const int y = kPlot.bottom - static_cast<int>(i) * 50;
        // Bottom-aligned text anchored at the tick would stand wholly above it; the shift by half
        // the recorded size brings its middle to the tick.
        EXPECT_EQ(labels[i]->v[1], y + labels[i]->width / 2);
        EXPECT_EQ(labels[i]->style, static_cast<int>(TA_RIGHT | TA_BOTTOM));
        EXPECT_EQ(labels[i]->weight, FW_BOLD);
    }
}

// Each graph asks for 4 divisions and Setup may replace that with a number that gives round
// labels. Span 20 keeps 4 (steps of 5), span 30 takes 5 (steps of 6, where 4 would give 7.5), and
// 7 and 0.5 end up with a single division.
TEST_F(GraphDraw, YDivisionsDivideTheSpan)
{
    struct Case {
        float span;
        int divisions;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        { 7, 1, { "0", "7" } },
        { 20, 4, { "0", "5", "10", "15", "20" } },
        { 0.5f, 1, { "0.00", "0.50" } },
        { 30, 5, { "0", "6", "12", "18", "24", "30" } },
    };
    for (const Case& c : cases) {
        CGraph g(2);
        CRecordingDC dc;
        g.nYDivisions = 4;
        Lay(g, dc, kPlot, 300, 0.5f, 0, c.span);
        EXPECT_EQ(g.nYDivisions, c.divisions) << c.span;
        g.DrawGrid(&dc);
        // The inner horizontal lines, one fewer than the divisions, plus three lines that do not
        // depend on the span, as four divisions along x need. Span 30 gives 4 + 3 = 7.
        EXPECT_EQ(static_cast<int>(dc.Log().Find("Line").size()), (c.divisions - 1) + 3) << c.span;
        dc.Log().Clear();
        g.DrawFrame(&dc);
        std::vector<const DcRecord*> labels;
        for (const DcRecord* r : TextsOf(dc.Log()))
            if (r->v[0] == kPlot.left - 12)
                labels.push_back(r);
        EXPECT_EQ(Strings(labels), c.labels) << c.span;
    }
}

// Mode 1 prints plain numbers, modes 0 and 2 print times. Five labels split the span in four,
// counted from the start value: start 61 with span 244 steps by 61 seconds, so 1:01, 2:02 and so
// on. The decimals follow the step: span 40 steps by 10 and shows none, span 2 steps by 0.5 and
// shows one.
TEST_F(GraphDraw, XLabelsShowTimesOrNumbers)
{
    struct Case {
        int scaleMode;
        float span, start;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        { 2, 300, 0, { "0:00", "1:15", "2:30", "3:45", "5:00" } },
        { 0, 3600, 0, { "0:00", "15:00", "30:00", "45:00", "1:00:00" } },
        { 2, 244, 61, { "1:01", "2:02", "3:03", "4:04", "5:05" } },
        { 1, 40, 50, { "50", "60", "70", "80", "90" } },
        { 1, 2, 50, { "50.0", "50.5", "51.0", "51.5", "52.0" } },
    };
    for (const Case& c : cases) {
        CGraph g(c.scaleMode);
        CRecordingDC dc;
        Lay(g, dc, kPlot, c.span, 0.5f, 0, 100, c.start);
        g.DrawFrame(&dc);
        const auto labels = TextsAt(dc.Log(), kPlot.bottom + 9);
        ASSERT_EQ(Strings(labels), c.labels) << c.span;
        // The first label starts, the last ends, half a character past its tick.
        const DcRecord& first = *labels.front();
        const DcRecord& last = *labels.back();
        // The box width divided by the number of characters is the average character width. A
        // "0:00" 24 pixels wide would start 24 / 4 / 2 = 3 pixels left of the plot, at 57.
        const int n0 = static_cast<int>(first.text.size()), n4 = static_cast<int>(last.text.size());
        EXPECT_EQ(first.style, static_cast<int>(TA_LEFT | TA_TOP));
        EXPECT_EQ(first.v[0], kPlot.left - (first.box.right - first.box.left) / n0 / 2);
        EXPECT_EQ(last.style, static_cast<int>(TA_RIGHT | TA_TOP));
        EXPECT_EQ(last.v[0], kPlot.right + (last.box.right - last.box.left) / n4 / 2);
        EXPECT_EQ(labels[2]->style, static_cast<int>(TA_CENTER | TA_TOP));
        EXPECT_EQ(labels[2]->v[0], kPlot.left + 200);
    }
}

// The plot is only 32 pixels wide, so its five ticks stand 8 pixels apart, too close for all the
// time labels. How many remain depends on the font, so the test checks the spacing and not a fixed
// list.
TEST_F(GraphDraw, XLabelsThatWouldOverlapThePreviousOneAreLeftOut)
{
    CGraph g(2);
    CRecordingDC dc;
    const RECT narrow { 60, 30, 92, 230 };
    Lay(g, dc, narrow, 3600, 0.5f, 0, 100);
    g.DrawFrame(&dc);
    const auto labels = TextsAt(dc.Log(), narrow.bottom + 9);
    // Maps a label back to its tick, since the log holds no tick number. A text that is not in the
    // table makes at() throw and fails the test.
    const std::map<std::string, int> division
        = { { "0:00", 0 }, { "15:00", 1 }, { "30:00", 2 }, { "45:00", 3 }, { "1:00:00", 4 } };
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front()->text, "0:00");
    EXPECT_LT(labels.size(), 5u);
    for (size_t k = 1; k < labels.size(); ++k) {
        const int i = division.at(labels[k - 1]->text), j = division.at(labels[k]->text);
        const int xi = narrow.left + 8 * i, xj = narrow.left + 8 * j;
        // A label must have its tick beyond the width of the last one drawn, measured from that
        // one's tick. After a 20-pixel label at x = 60, the ticks at 68 and 76 are skipped and the
        // one at 84 is the first allowed.
        EXPECT_GT(xj, xi + (labels[k - 1]->box.right - labels[k - 1]->box.left));
    }
}

// Left and top lie one pixel outside the plot, at 59 and 29. The bottom line at 230 is outside
// too, because a RECT's bottom is exclusive. bInnerFrame only moves the right line, from 461 to
// 460. The four lines must be the first in the log, in the order bottom, top, left, right.
TEST_F(GraphDraw, TheFrameSurroundsThePlot)
{
    for (int inner : { 0, 1 }) {
        CGraph g(2);
        g.bInnerFrame = inner;
        CRecordingDC dc;
        Lay(g, dc, kPlot, 300, 0.5f, 0, 100);
        g.DrawFrame(&dc);
        const auto lines = dc.Log().Find("Line");
        ASSERT_GE(lines.size(), 4u);
        const int right = inner ? kPlot.right : kPlot.right + 1;
        EXPECT_EQ(lines[0]->v, (std::vector<int> { 59, 230, right, 230 }));
        EXPECT_EQ(lines[1]->v, (std::vector<int> { 59, 29, right, 29 }));
        EXPECT_EQ(lines[2]->v, (std::vector<int> { 59, 29, 59, 230 }));
        EXPECT_EQ(lines[3]->v, (std::vector<int> { right, 29, right, 230 }));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(lines[static_cast<size_t>(i)]->color, 0x000000u);
    }
}

TEST_F(GraphDraw, ShadedFillRowsDarkenAwayFromTheirEdge)
{
    // `g` is the brightness of a row out of 255, applied to each channel with integer division.
    // For the base (255, 128, 60), 225 gives (225, 112, 52).
    struct Row {
        int row;
        int g;
    };
    struct Case {
        int height;
        BOOL fromBottom;
        std::vector<Row> rows;
    };
    // For 100 rows shaded from the top: full colour through row 18, black from row 81 on, and
    // three samples of the slope between. The exact values pin the curve and its rounding.
    std::vector<Row> top = { { 25, 225 }, { 49, 135 }, { 80, 47 } };
    for (int r = 0; r <= 18; ++r)
        top.push_back({ r, 255 });
    for (int r = 81; r <= 99; ++r)
        top.push_back({ r, 0 });
    const Case cases[] = {
        { 100, FALSE, top },
        { 9, TRUE, { { 8, 255 }, { 7, 202 }, { 6, 162 }, { 5, 0 }, { 4, 0 }, { 3, 0 }, { 2, 0 }, { 1, 0 }, { 0, 0 } } },
    };
    const COLORREF base = RGB(255, 128, 60);
    // Column 9 is the last one of the rectangle, so reading it next to column 5 shows that the
    // fill reaches the full width.
    for (const Case& c : cases) {
        QImage img = BlankImage(10, c.height);
        CImageDC dc(img, DeviceCaps::Display(10, c.height));
        CGraph::FillShadedRect(&dc, 0, 0, 10, c.height, base, c.fromBottom, 1.0f);
        for (const Row& r : c.rows) {
            const COLORREF want = RGB(255 * r.g / 255, 128 * r.g / 255, 60 * r.g / 255);
            EXPECT_EQ(dc.GetPixel(5, r.row), want) << c.height << " row " << r.row;
            EXPECT_EQ(dc.GetPixel(9, r.row), want) << c.height << " row " << r.row;
        }
    }

    // On a printer the rectangle is one fill in the plain base colour, with no shading rows.
    CRecordingDC paper(DeviceCaps::Printer(4800, 6600, 600), true);
    CGraph::FillShadedRect(&paper, 10, 20, 110, 120, base, FALSE, 1.0f);
    ASSERT_EQ(paper.Log().records.size(), 1u);
    EXPECT_EQ(paper.Log().records[0].op, "Fill");
    EXPECT_EQ(paper.Log().records[0].v, (std::vector<int> { 10, 20, 110, 120 }));
    EXPECT_EQ(paper.Log().records[0].color, base);

    // Top equals bottom here, so the rectangle has no height and nothing may be drawn.
    CRecordingDC empty;
    CGraph::FillShadedRect(&empty, 0, 10, 10, 10, base, FALSE, 1.0f);
    EXPECT_TRUE(empty.Log().records.empty());
}

// Red rises first while green stays full, then green falls while red stays full, so the middle
// steps are yellow. The outputs start at -1, which shows up any channel the function does not
// write.
TEST_F(GraphDraw, RampRunsFromGreenOverYellowToRed)
{
    const int greens[9] = { 255, 255, 255, 255, 255, 204, 153, 102, 0 };
    const int reds[9] = { 0, 128, 255, 255, 255, 255, 255, 255, 255 };
    for (int k = 0; k < 9; ++k) {
        int r = -1, g = -1, b = -1;
        CGraph::RampColor(9, k, &r, &g, &b);
        EXPECT_EQ(g, greens[k]) << k;
        EXPECT_EQ(r, reds[k]) << k;
        EXPECT_EQ(b, 0);
    }
    // A count of 0 must still give a colour, the red end of the ramp, although no position can be
    // worked out from it.
    int r = -1, g = -1, b = -1;
    CGraph::RampColor(0, 5, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
}

// Negative indexes wrap as well: -1 gives the last of the ten trial colours. A bare % would not
// do, since in C++ -1 % 10 is -1 and would read before the table.
TEST_F(GraphDraw, TrialAndParameterColoursWrapAround)
{
    EXPECT_EQ(CGraph::GetTrialColor(3), kTrialColors[3]);
    EXPECT_EQ(CGraph::GetTrialColor(13), kTrialColors[3]);
    EXPECT_EQ(CGraph::GetTrialColor(-1), kTrialColors[9]);
    EXPECT_EQ(CGraph::GetParamColor(15), theApp.clrParam[1]);
    EXPECT_EQ(CGraph::GetParamColor(-14), theApp.clrParam[0]);
}

// A point has one value as x and the value after it as y, and the newest value is still held back.
// So n values give n - 2 points: 60, 70, 80 plot only (60, 70), and two values plot nothing.
TEST_F(GraphDraw, TheReturnMapPlotsEachValueAgainstTheOneBefore)
{
    struct Case {
        std::vector<float> values;
        std::vector<std::pair<float, float>> points; // the newest last
    };
    const Case cases[] = {
        { { 60, 70 }, {} },
        { { 60, 70, 80 }, { { 60, 70 } } },
        { { 55, 60, 65, 70, 75, 80 }, { { 55, 60 }, { 60, 65 }, { 65, 70 }, { 70, 75 } } },
    };
    for (const Case& c : cases) {
        CGraph g(1);
        g.bXYDiagram = 1;
        CRecordingDC dc;
        Lay(g, dc, RECT { 0, 0, 200, 200 }, 40, 0.1f, 50, 40, 50);
        for (float v : c.values)
            g.AddValue(v);
        g.DrawReturnMap(&dc, 1, 1, 0xC0C0C0);
        const auto fills = dc.Log().Find("Fill", g.dcOffscreen->GetTargetNumber());
        const size_t n = c.points.size();
        // The newest point is drawn twice, a black square with a smaller green one on top, so n
        // points make n + 1 fills.
        ASSERT_EQ(fills.size(), n == 0 ? 0 : n + 1) << c.values.size();
        const int count = static_cast<int>(c.values.size());
        for (size_t k = 0; k < n; ++k) {
            // 200 pixels for 40 units make 5 pixels a unit, with both axes starting at 50. The
            // point (60, 70) lands at x = 50, y = 200 - 100 = 100.
            const int x = static_cast<int>((c.points[k].first - 50) * 5);
            const int y = static_cast<int>(200 - (c.points[k].second - 50) * 5);
            if (k + 1 < n) {
                // Older points fade towards black: each channel is 0xC0 times the place of the
                // point's y value, counted from 1, over the number of values. With six values the
                // oldest point gets 192 * 2 / 6 = 64.
                const int i = static_cast<int>(k) + 2;
                EXPECT_EQ(fills[k]->v, (std::vector<int> { x - 2, y - 2, x + 3, y + 3 }));
                EXPECT_EQ(fills[k]->color, RGB(0xC0 * i / count, 0xC0 * i / count, 0xC0 * i / count));
            } else {
                EXPECT_EQ(fills[k]->v, (std::vector<int> { x - 3, y - 3, x + 4, y + 4 }));
                EXPECT_EQ(fills[k]->color, 0x000000u);
                EXPECT_EQ(fills[k + 1]->v, (std::vector<int> { x - 2, y - 2, x + 3, y + 3 }));
                EXPECT_EQ(fills[k + 1]->color, 0x00FF00u);
            }
        }
    }
}

TEST_F(GraphDraw, TheMovingGridScrollsWithTheValuesAndLabelsWholeSteps)
{
    const RECT plot { 50, 20, 530, 220 };
    // Fills the graph with equal values and draws only the grid, so the lines in the log are the
    // grid's own.
    auto laid = [&](CGraph& g, CRecordingDC& dc, int added) {
        g.nScaleMode = 0;
        g.bMovingGrid = 1;
        g.bTimeLabels = 1;
        g.SetValueStrip(&dc, 16);
        Lay(g, dc, plot, 120, 0.5f, 50, 100);
        for (int i = 0; i < added; ++i)
            g.AddValue(70);
        g.DrawGrid(&dc);
    };
    {
        CGraph g(2);
        CRecordingDC dc;
        laid(g, dc, 243);
        std::vector<int> xs;
        // Only lines that run from the plot's top to its bottom are taken, which leaves out the
        // horizontal ones.
        for (const DcRecord* r : dc.Log().Find("Line"))
            if (r->v[1] == plot.top && r->v[3] == plot.bottom)
                xs.push_back(r->v[0]);
        // The right edge stands for 243 values. The line for 120 seconds is value 240, three
        // values back, at 530 - 3 * 2 = 524; the line for 90 seconds is 120 pixels further left at
        // 404.
        EXPECT_EQ(xs, (std::vector<int> { 164, 284, 404, 524 }));
        // The line at 524 has no room for its label before the right edge.
        const auto labels = TextsAt(dc.Log(), plot.bottom + 2);
        EXPECT_EQ(Strings(labels), (std::vector<std::string> { "00:30", "01:00", "01:30" }));
        EXPECT_EQ(labels[0]->v[0], 164);
    }
    {
        CGraph g(2);
        CRecordingDC dc;
        laid(g, dc, 265);
        for (const DcRecord* r : TextsAt(dc.Log(), plot.bottom + 2)) {
            // The labels are mm:ss with two digits for the minutes. With 265 values the right edge
            // is at 132.5 seconds, and the labels must still be whole multiples of 30.
            const int seconds = std::stoi(r->text.substr(0, 2)) * 60 + std::stoi(r->text.substr(3));
            EXPECT_EQ(seconds % 30, 0) << r->text;
        }
    }
    {
        // Early in the trial the lines before the start carry no label.
        CGraph g(2);
        CRecordingDC dc;
        // Thirty values are 60 pixels, so the start of the trial stands at x = 470. Grid lines
        // left of it would have negative times.
        laid(g, dc, 30);
        EXPECT_EQ(Strings(TextsAt(dc.Log(), plot.bottom + 2)), (std::vector<std::string> { "00:00" }));
    }
}

// The plot holds 240 values of 2 pixels. The two counts stand for a graph half full and one that
// has just begun to scroll.
TEST_F(GraphDraw, ALiveTrendFillsFromTheRightEdgeThenScrolls)
{
    const RECT plot { 50, 20, 530, 220 };
    for (int added : { 120, 241 }) {
        CGraph g(0);
        CRecordingDC dc;
        g.SetValueStrip(&dc, 16);
        Lay(g, dc, plot, 120, 0.5f, 50, 100);
        for (int i = 0; i < added; ++i)
            g.AddValue(50.0f + static_cast<float>(i % 100));
        dc.Log().Clear();
        g.DrawPolyline(&dc);
        const auto lines = dc.Log().Find("Polyline", g.dcOffscreen->GetTargetNumber());
        ASSERT_EQ(lines.size(), 1u);
        const std::vector<int>& v = lines[0]->v;
        // With 120 values the left half is empty and the line starts at 241; with 241 values it
        // starts at 1. The last point is at 479 in both cases, because the newest value stays at
        // the right edge.
        const int offset = added < 240 ? 240 : 0;
        EXPECT_EQ(v[0], 1 + offset) << added;
        // A polyline record is a flat list of x and y pairs, so the last x is the last entry but
        // one.
        EXPECT_EQ(v[v.size() - 2], 479) << added;
        EXPECT_EQ(v[1], g.ValueToY(g.GetValue(0)) - plot.top) << added;
        const auto blts = dc.Log().Find("Blt", 0);
        // The first copy leaves out the plot's first row and column. The second moves the 16-pixel
        // value strip, which lies below the 200 plot rows in the bitmap, to the screen right under
        // the plot.
        ASSERT_EQ(blts.size(), 2u);
        EXPECT_EQ(blts[0]->v, (std::vector<int> { 51, 21, 479, 199, 1, 1 }));
        EXPECT_EQ(blts[1]->v, (std::vector<int> { 50, 220, 480, 16, 0, 200 }));
        EXPECT_TRUE(dc.Log().Find("Line", 0).empty()) << "the frame is not redrawn";
    }
}

// The progress graph of a hundred sessions (150 places): every bar its number where the
// numbers fit, else every fifth or tenth bar its number, each clear of the next.
TEST_F(GraphDraw, BarNumbersThatWouldRunIntoOneAnotherStandEveryFewBars)
{
    // The places are 20, 8 and 4 pixels wide (400 / 20, 1200 / 150 and 600 / 150). In the two
    // crowded cases numbering every fifth or tenth bar leaves 40 pixels from one number to the
    // next.
    const struct {
        int width; // of the plot
        int bars;
        int every;
    } cases[] = { { 400, 20, 1 }, { 1200, 100, 5 }, { 600, 100, 10 } };
    for (const auto& c : cases) {
        CGraph g(2);
        g.bMarks = 1;
        CRecordingDC dc;
        Lay(g, dc, RECT { 40, 20, 40 + c.width, 220 }, c.bars < 50 ? 20.0f : 150.0f, 1.0f, 0, 200);
        // The values differ by at most 2, and a unit is one pixel high here. The numbers stand at
        // nearly the same height and can only be kept apart sideways.
        for (int i = 0; i < c.bars; ++i)
            g.AddValue(static_cast<float>(50 + i % 3));
        g.DrawTrend(&dc);
        const int mem = g.dcOffscreen->GetTargetNumber();
        EXPECT_EQ(dc.Log().Find("3dRect", mem).size(), static_cast<size_t>(c.bars)) << "every bar drawn";
        const auto numbers = TextsOf(dc.Log(), mem);
        ASSERT_EQ(numbers.size(), static_cast<size_t>(c.bars / c.every)) << c.width;
        for (size_t k = 0; k < numbers.size(); ++k) {
            // Counting starts at 1 and the first number shown is `every` itself: 5, 10, 15 and so
            // on in the 1200-pixel case.
            EXPECT_EQ(numbers[k]->text, std::to_string((k + 1) * static_cast<size_t>(c.every))) << c.width;
            if (k > 0) {
                EXPECT_LT(numbers[k - 1]->box.right, numbers[k]->box.left)
                    << c.width << ": " << numbers[k - 1]->text << " and " << numbers[k]->text;
            }
        }
    }
}

// Each place is 20 pixels wide and its bar covers 15 of them, starting 2 pixels in. At one pixel a
// unit the value 50 reaches up to y = 150 and its number stands above, at 149. The value 200 fills
// the plot, so its number goes inside, hanging from y = 0.
TEST_F(GraphDraw, BarsCarryTheirNumberAboveOrInsideAtTheTop)
{
    CGraph g(2);
    g.bMarks = 1;
    CRecordingDC dc;
    Lay(g, dc, RECT { 40, 20, 440, 220 }, 20, 1.0f, 0, 200);
    g.AddValue(50);
    g.AddValue(200);
    g.DrawTrend(&dc);
    const int mem = g.dcOffscreen->GetTargetNumber();
    const auto bars = dc.Log().Find("3dRect", mem);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0]->v, (std::vector<int> { 2, 150, 17, 200 }));
    EXPECT_EQ(bars[1]->v, (std::vector<int> { 22, 0, 37, 200 }));
    const auto numbers = TextsOf(dc.Log(), mem);
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0]->text, "1");
    EXPECT_EQ(numbers[0]->v, (std::vector<int> { 9, 149 }));
    EXPECT_EQ(numbers[0]->style, static_cast<int>(TA_CENTER | TA_BOTTOM));
    EXPECT_EQ(numbers[1]->text, "2");
    EXPECT_EQ(numbers[1]->v, (std::vector<int> { 29, 0 }));
    EXPECT_EQ(numbers[1]->style, static_cast<int>(TA_CENTER | TA_TOP));
    // Bars take the trial colours, shaded from their top.
    std::vector<const DcRecord*> fills;
    // Picks the fills that have exactly the first bar's left and right edges, which leaves out the
    // second bar.
    for (const DcRecord* r : dc.Log().Find("Fill", mem))
        if (r->v[0] == 2 && r->v[2] == 17)
            fills.push_back(r);
    // The bar's 50 rows, top to bottom without a gap (rows of one colour filled together).
    ASSERT_FALSE(fills.empty());
    // Each fill must start at the row where the one before ended. A gap or an overlap breaks the
    // chain, and the end at 200 shows that the bar reaches the base line.
    int row = 150;
    for (const DcRecord* r : fills) {
        EXPECT_EQ(r->v[1], row);
        row = r->v[3];
    }
    EXPECT_EQ(row, 200);
    EXPECT_GT(fills.size(), 10u) << "shaded in steps";
    EXPECT_EQ(fills.front()->color, kTrialColors[0]);
    EXPECT_EQ(fills.back()->color & 0xFFFFFF, RGB(0, 0, 0)) << "the far rows of a tall bar darken to black";
}

// Each place is 10 pixels wide with its value in the middle, so value 3 is at x = 35. Its mark
// shows as two dotted lines side by side, at 35 and 36. The mark at value 0 sets the first colour
// but draws no divider.
TEST_F(GraphDraw, LineValuesChangeColourAtTheirMarks)
{
    CGraph g(2);
    g.bMarks = 1;
    CRecordingDC dc;
    Lay(g, dc, RECT { 0, 0, 100, 100 }, 10, 1.0f, 0, 100);
    for (int i = 0; i < 6; ++i)
        g.AddValue(10.0f * i);
    g.AddMark(0, 0x0000FF);
    g.AddMark(3, 0x00FF00);
    g.DrawValues(&dc, 0, FALSE);
    const auto lines = dc.Log().Find("Line", g.dcOffscreen->GetTargetNumber());
    std::vector<const DcRecord*> purple, segments;
    // Grid lines are dropped by their colour, and the rest are split into the mark's purple
    // dividers and everything else.
    for (const DcRecord* r : lines)
        if (r->color != g.clrGrid)
            (r->color == 0x7F007F ? purple : segments).push_back(r);
    ASSERT_EQ(purple.size(), 2u);
    EXPECT_EQ(purple[0]->v, (std::vector<int> { 35, 0, 35, 100 }));
    EXPECT_EQ(purple[1]->v, (std::vector<int> { 36, 0, 36, 100 }));
    EXPECT_EQ(purple[0]->style, PS_DOT);
    std::vector<COLORREF> colours;
    // Solid lines that are not vertical are the pieces between neighbouring values.
    for (const DcRecord* r : segments)
        if (r->style == PS_SOLID && r->v[0] != r->v[2])
            colours.push_back(r->color);
    // Six values make five pieces. The piece from value 2 to value 3 already has the new colour: a
    // piece takes the colour of the value it ends at.
    EXPECT_EQ(colours, (std::vector<COLORREF> { 0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00, 0x00FF00 }));
    EXPECT_FALSE(dc.Log().Find("Line", 0).empty()) << "the frame follows the values";
}

// The text size follows the box height and stays near 60 for a 60-pixel box. A box 11 pixels high
// still gets its number, at size 8, while one of 10 is filled but stays without text.
TEST_F(GraphDraw, TheValueBoxShowsTheNumberRightAlignedByItsHeight)
{
    struct Case {
        int height;
        BOOL oneDecimal;
        const char* text; // null: no text
        int font;
    };
    const Case cases[]
        = { { 60, FALSE, "72", 60 }, { 60, TRUE, "72.4", 60 }, { 11, FALSE, "72", 8 }, { 10, FALSE, nullptr, 0 } };
    for (const Case& c : cases) {
        CGraph g(2);
        g.bOneDecimal = c.oneDecimal;
        // The last two fields act as width and height here, not as right and bottom: the box
        // expected below runs from 100 to 100 + 200 = 300 and from 50 to 50 + height.
        g.rcPlot = { 100, 50, 200, c.height };
        CRecordingDC dc;
        g.DrawValueLabel(&dc, 72.4f, TRUE);
        const auto fills = dc.Log().Find("Fill");
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0]->v, (std::vector<int> { 100, 50, 300, 50 + c.height }));
        EXPECT_EQ(fills[0]->color, 0x7F7F00u);
        const auto texts = TextsOf(dc.Log());
        if (!c.text) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        // The order matters: the shadow, one pixel to the right, has to be drawn first so that the
        // white text at 298 lies on top of it.
        ASSERT_EQ(texts.size(), 2u) << "shadow, then the text";
        EXPECT_EQ(texts[1]->text, c.text);
        EXPECT_EQ(texts[1]->v[0], 298);
        EXPECT_EQ(texts[1]->color, 0xFFFFFFu);
        EXPECT_EQ(texts[0]->v[0], 299);
        EXPECT_EQ(texts[1]->style & TA_RIGHT, static_cast<int>(TA_RIGHT));
        EXPECT_NEAR(texts[1]->width, c.font, 1);
        EXPECT_EQ(texts[1]->face, "Arial");
    }
}

// Escapement counts tenths of a degree, so 900 is a quarter turn. The title is centred on the
// middle of the plot's height, two pixels up: 30 + 100 - 2 = 128.
TEST_F(GraphDraw, TheVerticalTitleStandsRotatedBesideThePlot)
{
    CGraph g(2);
    g.bVerticalTitle = 1;
    g.strVerticalTitle = "HR [bpm]";
    CRecordingDC dc;
    Lay(g, dc, kPlot, 300, 0.5f, 0, 100);
    g.rcGraph = { 0, 0, 480, 280 };
    g.strXTitle = "Time";
    g.DrawFrame(&dc);
    const DcRecord* vertical = nullptr;
    const DcRecord* xTitle = nullptr;
    for (const DcRecord* r : TextsOf(dc.Log())) {
        if (r->text == "HR [bpm]")
            vertical = r;
        // The size condition tells the axis title from any smaller text that also reads "Time".
        if (r->text == "Time" && r->width > 12)
            xTitle = r;
    }
    ASSERT_TRUE(vertical);
    EXPECT_EQ(vertical->escapement, 900);
    EXPECT_EQ(vertical->style, static_cast<int>(TA_CENTER | TA_TOP));
    EXPECT_EQ(vertical->v[1], kPlot.top + 100 - 1 - 1);
    ASSERT_TRUE(xTitle);
    // Centred under the plot at (60 + 460) / 2 = 260, and 4 pixels above the lower edge of rcGraph
    // at 280.
    EXPECT_EQ(xTitle->v, (std::vector<int> { 260, 276 }));
    EXPECT_EQ(xTitle->fill, kBackground);
    const auto frames = dc.Log().Find("3dRect");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->v, (std::vector<int> { 0, 0, 480, 280 }));
    EXPECT_NE(ReadText("Debug.log").find("Code 11033"), std::string::npos);
}

} // namespace
