// The report painter's tools on the recording target: fonts, bands, markers, legends,
// labelled bars, the value mapping, the range rule and the trend chart.
#include "reports/ReportPainter.h"

#include "PainterSupport.h"
#include "ReportFixture.h"
#include "context/ZelApp.h"

#include <cmath>
#include <limits>

namespace {

// Matches the whole recorded text, so "5" does not find "0.5" or "50". The result holds pointers
// to the log's own records: use it before the log is cleared.
std::vector<const DcRecord*> TextRecords(const DcLog& log, const std::string& text)
{
    std::vector<const DcRecord*> out;
    for (const DcRecord* r : log.Find("Text"))
        if (r->text == text)
            out.push_back(r);
    return out;
}

CCheckedArray<float> Values(std::initializer_list<float> list)
{
    CCheckedArray<float> a;
    for (float v : list)
        a.Add(v);
    return a;
}

} // namespace

using ReportPainterTest = ReportTest;

// The finish step pads the largest value by a tenth and then raises it to the next round number:
// 80 gives 88, then 100. The minimum ends at 0 in these cases, even with -0.69 among the values.
TEST_F(ReportPainterTest, RangeRuleRoundsTheMaximumUpToANiceValue)
{
    struct Case {
        const char* what;
        std::vector<float> values;
        float min, max;
    } cases[] = {
        { "largest 80: 88, raised to 100", { 12, 80, 40 }, 0.0f, 100.0f },
        { "exactly 100: 110, raised to 125", { 100 }, 0.0f, 125.0f },
        { "all 0: 1.1, raised to 1.25", { 0, 0, 0 }, 0.0f, 1.25f },
        { "no values", {}, 0.0f, 1.25f },
        { "negative values floor at 0", { -0.69f, 5.0f }, 0.0f, 10.0f },
        { "a value that is no number takes no part", { 3.0f, std::nanf(""), std::numeric_limits<float>::infinity() },
            0.0f, 5.0f },
    };
    for (const Case& c : cases) {
        CCheckedArray<float> a;
        for (float v : c.values)
            a.Add(v);
        // The range starts as 0 to 1, which is why no values and all zeros end alike: the maximum
        // stays 1, is padded to 1.1 and raised to 1.25.
        float min = 0.0f, max = 1.0f;
        CReportPainter::ExtendRange(&a, &min, &max, TRUE);
        EXPECT_FLOAT_EQ(min, c.min) << c.what;
        EXPECT_FLOAT_EQ(max, c.max) << c.what;
    }
    // Without the finish flag only the extremes move.
    CCheckedArray<float> a = Values({ -2.0f, 7.0f });
    // The same start of 0 to 1 is widened to -2 and 7 as they stand: no floor at 0, no padding, no
    // rounding. Several arrays can thus extend one range before the last call finishes it.
    float min = 0.0f, max = 1.0f;
    CReportPainter::ExtendRange(&a, &min, &max, FALSE);
    EXPECT_FLOAT_EQ(min, -2.0f);
    EXPECT_FLOAT_EQ(max, 7.0f);

    // A value that is already round moves on to the next one, as 100 does to 125. Values at the
    // small end (0.2, 0, -3) and from 100000 upwards come back unchanged.
    const struct {
        float in, out;
    } nice[] = { { 0.3f, 0.5f }, { 0.25f, 0.5f }, { 100.0f, 125.0f }, { 99999.0f, 100000.0f }, { 7.5f, 10.0f },
        { 100000.0f, 100000.0f }, { 250000.0f, 250000.0f }, { 0.2f, 0.2f }, { 0.0f, 0.0f }, { -3.0f, -3.0f } };
    for (const auto& n : nice) {
        float v = n.in;
        CReportPainter::RoundUpNice(&v);
        EXPECT_FLOAT_EQ(v, n.out) << n.in;
    }
    // NaN needs a check of its own, since it compares unequal to everything, itself included, and
    // so cannot stand in the table above.
    float nan = std::nanf("");
    CReportPainter::RoundUpNice(&nan);
    EXPECT_TRUE(std::isnan(nan));
}

// A positive span measures from the far edge back: 100 + 400 - 25 * 400 / 100 = 400. A negative
// span measures from the origin onwards: 50 + 3 * 1200 / 12 = 350. Finite values outside the range
// are held at the nearer edge, while NaN and infinity get no pixel.
TEST_F(ReportPainterTest, ValueToPixelByTheSignOfTheSpan)
{
    struct Case {
        const char* what;
        float v;
        // The axis covers origin to origin + extent, so 400 and 100 mean the pixels 100 to 500.
        int extent, origin;
        float span, min;
        // Empty where the value has no place on the axis. Callers have to test for this before
        // drawing. The truncation case cuts the finished pixel, not the offset: 100 - 33.3 = 66.7
        // becomes 66, where cutting the offset first would give 67.
        std::optional<int> pixel;
    } cases[] = {
        { "positive span grows upwards", 25.0f, 400, 100, 100.0f, 0.0f, 400 },
        { "positive span, minimum", 10.0f, 400, 100, 100.0f, 10.0f, 500 },
        { "negative span grows to the right", 3.0f, 1200, 50, -12.0f, 0.0f, 350 },
        { "zero span: the far edge", 7.0f, 400, 100, 0.0f, 0.0f, 500 },
        { "truncated toward zero", 1.0f, 100, 0, 3.0f, 0.0f, 66 },
        { "above the range: held at the origin", 250.0f, 400, 100, 100.0f, 0.0f, 100 },
        { "below the range: held at the far edge", -5.0f, 400, 100, 100.0f, 0.0f, 500 },
        { "beyond every int", 1e30f, 400, 100, -1e-30f, 0.0f, 500 },
        { "not a number", std::nanf(""), 400, 100, 100.0f, 0.0f, std::nullopt },
        { "infinite", -std::numeric_limits<float>::infinity(), 400, 100, 100.0f, 0.0f, std::nullopt },
        { "a minimum that is no number", 5.0f, 400, 100, 100.0f, std::nanf(""), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CReportPainter::ValueToPixel(c.v, c.extent, c.origin, c.span, c.min), c.pixel) << c.what;
}

TEST_F(ReportPainterTest, BandAndSubRectanglesByFractions)
{
    struct Case {
        RECT in;
        // The fractions come in the order top, bottom, left, right, unlike the RECT lists, which
        // run left, top, right, bottom. In the second case the left edge is 100 + 0.52 * 2000 =
        // 1140 and the top 200 + 0.16 * 3000 = 680.
        float top, bottom, left, right;
        RECT sub;
    } cases[] = {
        { { 0, 0, 1000, 1000 }, 0.03f, 0.11f, 0.05f, 0.45f, { 50, 30, 450, 110 } },
        { { 100, 200, 2100, 3200 }, 0.16f, 0.98f, 0.52f, 0.92f, { 1140, 680, 1940, 3140 } },
        { { 10, 10, 13, 17 }, 0.5f, 0.5f, 0.5f, 0.5f, { 11, 13, 11, 13 } },
    };
    // The last case shows the cut to whole pixels: 10 + 0.5 * 3 = 11.5 gives 11, and 10 + 0.5 * 7
    // = 13.5 gives 13. Equal fractions leave an empty rectangle.
    for (const Case& c : cases) {
        RECT band, sub;
        CReportPainter::BandRect(c.in, &band, c.top, c.bottom);
        CReportPainter::SubRect(c.in, &sub, c.top, c.bottom, c.left, c.right);
        EXPECT_EQ(sub, c.sub);
        // The band takes its height from the same two fractions as the sub-rectangle but keeps the
        // full width of the page.
        EXPECT_EQ(band, (RECT { c.in.left, c.sub.top, c.in.right, c.sub.bottom }));
    }
}

TEST_F(ReportPainterTest, FontsAreAnEightiethOfThePrintedPage)
{
    DeviceCaps caps = DeviceCaps::Printer(2550, 3300, 300);
    CRecordingDC dc(caps, true);
    TEXTMETRIC tm;
    // Read before any font is selected into the context, so the expected scale is worked out from
    // the context's own font.
    dc.GetTextMetrics(&tm);
    CReportPainter painter;
    const RECT page { 0, 0, 2550, 3300 };
    ASSERT_TRUE(painter.CreateFonts(&dc, &page));
    // 0.0125 is 1/80. The font height cancels out when the scale is applied, leaving 3300 / 80 =
    // 41.25, cut to 41 pixels.
    EXPECT_FLOAT_EQ(painter.fScale, 3300.0f / static_cast<float>(tm.tmHeight) * 0.0125f);
    const int h = static_cast<int>(static_cast<float>(tm.tmHeight) * painter.fScale);
    EXPECT_EQ(h, 3300 / 80);
    EXPECT_EQ(painter.LineStep(&dc), 3300 / 80);
    // The width uses the scale taken from the height, which keeps the proportions of the letters.
    const int w = static_cast<int>(static_cast<float>(tm.tmAveCharWidth) * painter.fScale);
    // Holds references to the painter's fonts, not copies, so the values must be checked before
    // the next CreateFonts sets the same members anew. The large font applies 1.66 to the uncut
    // product: 41.25 * 1.66 = 68.475, cut to 68.
    struct {
        const CFont& font;
        int height, width, weight;
    } fonts[] = {
        { painter.pFontNormal, h, w, FW_NORMAL },
        { painter.pFontBold, h, w, FW_BOLD },
        { painter.pFontLarge, static_cast<int>(static_cast<float>(tm.tmHeight) * painter.fScale * 1.66f),
            static_cast<int>(static_cast<float>(tm.tmAveCharWidth) * painter.fScale * 1.66f), FW_BOLD },
    };
    for (const auto& f : fonts) {
        EXPECT_EQ(f.font.Log().lfFaceName, "Courier New");
        EXPECT_EQ(f.font.Log().lfHeight, f.height);
        EXPECT_EQ(f.font.Log().lfWidth, f.width);
        EXPECT_EQ(f.font.Log().lfWeight, f.weight);
    }

    // On screen: fixed pixel heights.
    CRecordingDC screen(DeviceCaps::Display(1024, 768));
    // The same painter and page are used again; only the context differs, and it alone decides
    // between scaled fonts and fixed ones.
    ASSERT_TRUE(painter.CreateFonts(&screen, &page));
    const struct {
        const CFont& font;
        int height, weight;
    } screenFonts[] = { { painter.pFontNormal, 12, FW_NORMAL }, { painter.pFontBold, 12, FW_BOLD },
        { painter.pFontLarge, 18, FW_BOLD } };
    for (const auto& f : screenFonts) {
        EXPECT_EQ(f.font.Log().lfFaceName, "MS Sans Serif");
        EXPECT_EQ(f.font.Log().lfHeight, f.height);
        EXPECT_EQ(f.font.Log().lfWeight, f.weight);
    }

    // A page without height has no scale and no fonts, and the report draws nothing.
    const RECT flat { 0, 100, 2550, 100 };
    // Top and bottom are both 100. The failed call must also reset the scale, which still held a
    // usable value from the calls before.
    EXPECT_FALSE(painter.CreateFonts(&dc, &flat));
    EXPECT_EQ(painter.fScale, 0.0f);
    // Emptied here so that a record found afterwards can only come from the report itself.
    dc.Log().Clear();
    painter.DrawReviewReport(&dc, flat, 1);
    EXPECT_TRUE(dc.Log().records.empty());
}

TEST_F(ReportPainterTest, AKeptFontNeverGoesIntoTheNextContext)
{
    CReportPainter painter;
    const RECT page { 0, 0, 1000, 800 };
    CRecordingDC first;
    CFont own;
    own.CreateFont(30, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    // Gives the first context a font that is recognisable by its face, to be found again in
    // pOldFont.
    first.SelectObject(own);
    ASSERT_TRUE(painter.CreateFonts(&first, &page));
    // Index 0 is the normal font, 1 the bold and 2 the large one. The first selection after
    // CreateFonts puts the font it replaces aside in pOldFont and sets bOldFont.
    painter.SelectFont(&first, 1);
    EXPECT_EQ(first.GetCurrentFont().Log().lfWeight, FW_BOLD);
    ASSERT_TRUE(painter.bOldFont);
    EXPECT_EQ(painter.pOldFont.Log().lfFaceName, "Arial");

    // A drawing into another context starts without the first one's font.
    CRecordingDC second;
    // CreateFonts drops the kept font. Without that, RestoreFont would put the first context's
    // Arial into the second one.
    ASSERT_TRUE(painter.CreateFonts(&second, &page));
    EXPECT_FALSE(painter.bOldFont);
    // Two selections in a row: only the first may keep the replaced font. If the second did so
    // too, RestoreFont would bring back the painter's large font instead of the context's own.
    painter.SelectFont(&second, 2);
    painter.SelectFont(&second, 0);
    painter.RestoreFont(&second);
    EXPECT_EQ(second.GetCurrentFont().Log().lfFaceName, second.DefaultFont().Log().lfFaceName);
}

// The size is half the marker's width: centre (100, 200) and size 10 fill 90 to 110 across and 190
// to 210 down. The triangle points upwards, as y grows downwards. Codes 4 and 5 draw like 0 and 1,
// and a negative code draws nothing.
TEST_F(ReportPainterTest, MarkerShapesByCode)
{
    PaintedDC p;
    const struct {
        int code;
        const char* op;
        std::vector<int> v;
    } cases[] = {
        { 0, "Rectangle", { 90, 190, 110, 210 } },
        { 1, "Ellipse", { 90, 190, 110, 210 } },
        { 2, "Polygon", { 90, 210, 110, 210, 100, 190 } },
        { 3, "Polygon", { 90, 200, 100, 210, 110, 200, 100, 190 } },
        { 4, "Rectangle", { 90, 190, 110, 210 } },
        { 5, "Ellipse", { 90, 190, 110, 210 } },
        { -1, "", {} },
    };
    for (const auto& c : cases) {
        p.dc.Log().Clear();
        CReportPainter::DrawMarker(&p.dc, 100, 200, 10, 0x0000FF, c.code);
        std::vector<const DcRecord*> shapes;
        // Counts the filled shapes alone, so other records of the call do not disturb the count.
        for (const DcRecord& r : p.dc.Log().records)
            if (r.op == "Rectangle" || r.op == "Ellipse" || r.op == "Polygon")
                shapes.push_back(&r);
        if (c.code < 0) {
            EXPECT_TRUE(shapes.empty());
            continue;
        }
        ASSERT_EQ(shapes.size(), 1u) << c.code;
        EXPECT_EQ(shapes[0]->op, c.op) << c.code;
        EXPECT_EQ(shapes[0]->v, c.v) << c.code;
        // The colour passed in fills the shape, while the outline stays black whatever the colour.
        EXPECT_EQ(shapes[0]->fill, 0x0000FFu) << c.code;
        EXPECT_EQ(shapes[0]->color, 0x000000u) << c.code;
    }
}

TEST_F(ReportPainterTest, FourSeriesLegendStandsSideBySideAboveTheBox)
{
    PaintedDC p;
    // The series keep a pointer to this array, so it must outlive them. Empty is enough here,
    // because the legend needs only colour, marker and name.
    const CCheckedArray<float> none;
    const std::vector<ChartSeries> series { { 0x0000FF, MarkerSquare, "HR [bpm]", &none },
        { 0x00FF00, MarkerCircle, "SDNN [ms]", &none }, { 0xFF0000, MarkerLine, "Line", &none },
        { 0x00FFFF, MarkerBars, "Bars", &none } };
    const RECT box { 100, 300, 900, 700 };
    p.painter.DrawChartFrame(&p.dc, 0xFFFFFF, box, &series, 4, FALSE, "", FALSE);
    const DcLog& log = p.dc.Log();
    ASSERT_EQ(log.Find("Rectangle").size(), 3u); // the box and two square markers
    EXPECT_EQ(log.Find("Rectangle")[0]->v, (std::vector<int> { 100, 300, 900, 700 }));
    const char* const names[4] = { "HR [bpm]", "SDNN [ms]", "Line", "Bars" };
    const char* const shapes[4] = { "Rectangle", "Ellipse", "Rectangle", "Ellipse" };
    // The right end of the text before, at first the box's left edge. Each marker has to start at
    // or after it.
    int lastRight = 100;
    for (int k = 0; k < 4; ++k) {
        // Each entry is drawn as " - ", the name and two blanks; the blanks keep it apart from the
        // marker that follows.
        const auto texts = TextRecords(log, std::string(" - ") + names[k] + "  ");
        ASSERT_EQ(texts.size(), 1u) << names[k];
        const DcRecord* text = texts[0];
        EXPECT_EQ(text->v[1], 300) << "on the box's upper edge";
        EXPECT_EQ(text->style, static_cast<int>(TA_LEFT | TA_BOTTOM));
        EXPECT_EQ(text->weight, FW_BOLD);
        // Its marker stands just left of its text, above the edge, clear of the text
        // before it: no text runs under the next marker.
        const DcRecord* mark = nullptr;
        // The marker ends exactly where its text begins. The limit on the bottom edge rules out
        // the box itself, which reaches down to 700.
        for (const DcRecord& r : log.records)
            if (r.op == shapes[k] && r.v[2] == text->v[0] && r.v[3] < 300 + 4 && r.v[0] >= lastRight)
                mark = &r;
        ASSERT_NE(mark, nullptr) << names[k];
        // Twice the half-size 4 that was passed to DrawChartFrame.
        EXPECT_EQ(mark->v[2] - mark->v[0], 8) << names[k];
        lastRight = text->box.right;
    }
    // A caption replaces the legend.
    p.dc.Log().Clear();
    p.painter.DrawChartFrame(&p.dc, 0xFFFFFF, box, &series, 4, TRUE, "Autonomic Balance Diagram", FALSE);
    EXPECT_EQ(TextsOf(p.dc.Log()), std::vector<std::string> { "Autonomic Balance Diagram" });
}

TEST_F(ReportPainterTest, ALegendWiderThanItsBoxIsSetSmallerWithinIt)
{
    const CCheckedArray<float> none;
    const std::vector<ChartSeries> series { { 0x0000FF, MarkerSquare, "Total Power [ln(ms^2/Hz)]", &none },
        { 0x00FF00, MarkerCircle, "VLF [ln(ms^2/Hz)]", &none }, { 0xFF0000, MarkerTriangle, "LF [ln(ms^2/Hz)]", &none },
        { 0x00FFFF, MarkerDiamond, "HF [ln(ms^2/Hz)]", &none } };
    // On screen the fonts have fixed heights and on paper scaled ones, so the shrinking has to
    // work from both.
    for (const bool printing : { false, true }) {
        PaintedDC p(printing ? DeviceCaps::Printer(2550, 3300, 300) : DeviceCaps::Display(1200, 900), printing);
        // The line's texts of a box of this width: one font height for all, the line's width.
        const auto draw = [&](int width, int* height, int* lineWidth, int* right) {
            p.dc.Log().Clear();
            p.painter.DrawChartFrame(
                &p.dc, 0xFFFFFF, RECT { 100, 300, 100 + width, 700 }, &series, 4, FALSE, "", FALSE);
            const auto texts = p.dc.Log().Find("Text");
            // ASSERT needs a function that returns nothing, hence the results through pointers. A
            // failure leaves only the lambda, and the outputs then keep their earlier values.
            ASSERT_EQ(texts.size(), 4u) << width;
            for (const DcRecord* t : texts) {
                // The record's width field serves as the font height here: it is compared with the
                // text height of the bold font below.
                EXPECT_EQ(t->width, texts[0]->width) << "one size for the line: " << t->text;
                EXPECT_EQ(t->weight, FW_BOLD) << t->text;
                EXPECT_EQ(t->v[1], 300) << t->text;
            }
            *height = texts[0]->width;
            *lineWidth = texts.back()->box.right - texts.front()->box.left;
            *right = texts.back()->box.right;
        };
        p.painter.SelectFont(&p.dc, 1);
        // Measured while the bold font is selected; the normal one is put back before drawing, so
        // DrawChartFrame has to choose bold by itself.
        const int bold = p.dc.GetTextExtent("X").cy;
        p.painter.SelectFont(&p.dc, 0);
        int height = 0, full = 0, right = 0;
        draw(4000, &height, &full, &right);
        EXPECT_EQ(height, bold) << "a line that fits keeps the bold font";
        for (const int percent : { 90, 70, 50 }) {
            // Less than the line needs at full size, so each of these widths forces a smaller
            // font.
            const int width = full * percent / 100;
            int h = 0, w = 0;
            draw(width, &h, &w, &right);
            EXPECT_LT(h, bold) << percent;
            EXPECT_LE(right, 100 + width) << percent;
            // The markers (half-size 4) stand beside the texts, within the line.
            EXPECT_GT((w + 4 * 2 * 4) * 10, width * 8) << "no smaller than it needs: " << percent;
        }
        // A box without room draws the line in the smallest font, as far as it goes.
        draw(2, &height, &full, &right);
        EXPECT_LE(height, 2) << printing;
    }
}

TEST_F(ReportPainterTest, BarNumberStandsOnTheBarOrInsideIt)
{
    PaintedDC p;
    // The height of one line of text, the room a number needs above its bar.
    const int h = p.dc.GetTextExtent("X").cy;
    const struct {
        int top;
        UINT align;
    } cases[]
        = { { 100 + h + 1, TA_CENTER | TA_BOTTOM }, { 100 + h, TA_CENTER | TA_TOP }, { 102, TA_CENTER | TA_TOP } };
    for (const auto& c : cases) {
        p.dc.Log().Clear();
        // The 100 is the upper limit for the number. It goes above the bar only if more than h
        // pixels are free: a top of 100 + h + 1 is enough, 100 + h is not.
        p.painter.DrawLabelledBar(&p.dc, 0x00FF00, RECT { 200, c.top, 240, 500 }, 100, "7");
        const auto texts = TextRecords(p.dc.Log(), "7");
        ASSERT_EQ(texts.size(), 1u);
        // The anchor stays at the middle of the bar's top edge, (200 + 240) / 2 = 220, in both
        // cases; the alignment alone moves the number above or inside.
        EXPECT_EQ(texts[0]->v, (std::vector<int> { 220, c.top }));
        EXPECT_EQ(texts[0]->style, static_cast<int>(c.align)) << c.top;
        EXPECT_EQ(p.dc.Log().Find("Rectangle")[0]->fill, 0x00FF00u);
    }
    // The context is left as it was found.
    EXPECT_EQ(p.dc.GetTextAlign(), static_cast<UINT>(TA_LEFT | TA_TOP));
}

TEST_F(ReportPainterTest, SevenTrialsGiveABarAxisOfTenSteps)
{
    PaintedDC p;
    CCheckedArray<float> values = Values({ 10, 20, 30, 40, 50, 60, 70 });
    const std::vector<ChartSeries> series { { 0x0000FF, MarkerBars, "Mean NN [ms]", &values } };
    const RECT r { 100, 100, 1100, 600 };
    // W 1000: u = 5, the plot from x 125, ten steps of 100.
    p.painter.DrawTrendChart(&p.dc, &series, r, 10, 0xFFFFFF, 5, "%4.0f", kNoScreenGraph);
    const DcLog& log = p.dc.Log();
    for (int k = 1; k <= 7; ++k) {
        std::vector<const DcRecord*> texts;
        for (const DcRecord* t : TextRecords(log, std::to_string(k)))
            if (t->weight == FW_BOLD)
                texts.push_back(t);
        ASSERT_EQ(texts.size(), 1u) << k;
        const int centre = texts[0]->v[0];
        // Number k stands within step k, for example number 3 between 325 and 425.
        EXPECT_GT(centre, 125 + (k - 1) * 100) << k;
        EXPECT_LT(centre, 125 + k * 100) << k;
    }
    // Steps 8 and 9 have no bar, and the axis labels only each fifth boundary, so neither number
    // may appear. 10 is left out because it is an axis label.
    for (int k = 8; k <= 9; ++k)
        EXPECT_TRUE(TextRecords(log, std::to_string(k)).empty());
    EXPECT_EQ(TextRecords(log, "5").size(), 2u) << "bar 5 and the boundary 5";
    // The X labels count boundaries: 0, 5 and 10.
    for (const auto& [label, x] :
        std::vector<std::pair<std::string, int>> { { "0", 125 }, { "5", 625 }, { "10", 1125 } }) {
        // Searched by position and not by count, since "0" also stands on the value axis.
        bool found = false;
        for (const DcRecord* t : TextRecords(log, label))
            found = found || (t->v[0] == x && t->v[1] == 600 + 11);
        EXPECT_TRUE(found) << label;
    }
    // Bars in the trial colours; the largest, 70, on the axis of 0 to 100.
    const auto rects = log.Find("Rectangle");
    int bars = 0;
    for (const DcRecord* rec : rects) {
        // A bar takes half of its step, 50 of 100 pixels. The width sorts out the frame and other
        // rectangles.
        if (rec->v[2] - rec->v[0] != 50)
            continue;
        // Bars are expected in trial order, each in its trial's colour and not in the colour of
        // the series, 0x0000FF.
        EXPECT_EQ(rec->fill, theApp.clrTrial[bars]);
        EXPECT_EQ(rec->v[3], 605);
        ++bars;
        if (bars == 7) {
            EXPECT_EQ(rec->v[1], 600 - 350) << "70 of 100 on 500 pixels";
        }
    }
    EXPECT_EQ(bars, 7);
}

TEST_F(ReportPainterTest, ANegativeValueKeepsTheAxisFromZeroOnTheBottomEdge)
{
    PaintedDC p;
    CCheckedArray<float> values = Values({ -0.69f, 5.0f, std::nanf(""), 2.0f });
    const std::vector<ChartSeries> series { { 0x0000FF, MarkerSquare, "LF/HF", &values } };
    const RECT r { 100, 100, 1100, 600 };
    p.painter.DrawTrendChart(&p.dc, &series, r, 10, 0xFFFFFF, 5, "%4.1f", kNoScreenGraph);
    const DcLog& log = p.dc.Log();
    EXPECT_EQ(TextRecords(log, "0.0").size(), 1u) << "the axis starts at 0";
    // With five divisions of 2 the top label reads 10.0.
    EXPECT_EQ(TextRecords(log, "10.0").size(), 1u) << "5 padded to 5.6, raised to 10";
    // The value that is no number breaks the line and has no marker.
    const auto lines = log.Find("Polyline");
    // Only the first two values are neighbours. The last one is cut off by the gap, and a single
    // point makes no line.
    ASSERT_EQ(lines.size(), 1u);
    // Points stand in the middle of their steps: 125 + 100 / 2 = 175.
    EXPECT_EQ(lines[0]->v[0], 175);
    EXPECT_EQ(lines[0]->v[1], 600) << "-0.69 stands on the bottom edge";
    std::vector<int> markers;
    // The marker in the legend has the same colour but begins above the plot's top edge at 100, so
    // the limit leaves it out. Position 375, the value that is no number, stays empty.
    for (const DcRecord* rec : log.Find("Rectangle"))
        if (rec->fill == 0x0000FFu && rec->v[1] >= 100)
            markers.push_back((rec->v[0] + rec->v[2]) / 2);
    EXPECT_EQ(markers, (std::vector<int> { 175, 275, 475 }));
}

TEST_F(ReportPainterTest, NoDivisionsDrawOneDivisionLabelledMinAndMax)
{
    PaintedDC p;
    CCheckedArray<float> values = Values({ 100 });
    const std::vector<ChartSeries> series { { 0x0000FF, MarkerLine, "HR", &values } };
    const RECT r { 100, 100, 1100, 600 };
    // Zero and negative counts both act as one division, which also avoids dividing by zero. The
    // value 100 is padded to 110 and raised to 125.
    for (int divisions : { 0, -3 }) {
        p.dc.Log().Clear();
        p.painter.DrawTrendChart(&p.dc, &series, r, 10, 0xFFFFFF, divisions, "%4.0f", kNoScreenGraph);
        std::vector<std::string> right;
        // The value axis labels are the texts aligned right and top, recorded from the bottom
        // upwards.
        for (const DcRecord* t : p.dc.Log().Find("Text"))
            if (t->style == static_cast<int>(TA_RIGHT | TA_TOP))
                right.push_back(t->text);
        EXPECT_EQ(right, (std::vector<std::string> { "0", "125" })) << divisions;
    }
}

TEST_F(ReportPainterTest, AChartWithoutAreaDrawsItsFrameOnly)
{
    PaintedDC p;
    CCheckedArray<float> values = Values({ 1, 2, 3 });
    const std::vector<ChartSeries> series { { 0x0000FF, MarkerBars, "HR", &values } };
    // One rectangle has no width, the other a bottom above its top, so the height is negative.
    for (const RECT& r : { RECT { 100, 100, 100, 600 }, RECT { 100, 600, 900, 500 } }) {
        p.dc.Log().Clear();
        p.painter.DrawTrendChart(&p.dc, &series, r, 0, 0xFFFFFF, 5, "%4.0f", kNoScreenGraph);
        p.painter.DrawTimeChart(&p.dc, &series, r, -4, 0xFFFFFF, 5, "%4.0f", 600, nullptr, kNoScreenGraph);
        p.painter.DrawBalanceDiagram(&p.dc, &series, r, 0, 4, "%4.0f");
        // One frame for each of the three charts. Bars would be rectangles too, so the count also
        // shows that none was drawn.
        EXPECT_EQ(p.dc.Log().Find("Rectangle").size(), 3u);
        EXPECT_TRUE(p.dc.Log().Find("Polyline").empty());
        EXPECT_TRUE(p.dc.Log().Find("Line").empty());
    }
}
