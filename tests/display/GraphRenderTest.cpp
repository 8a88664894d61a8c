// A page of graphs drawn into an image: frame rows, plot colours, grid positions, bars,
// the value box, the return map and the balance diagram's zones, checked at chosen
// pixels; the picture is saved as rendered/graphs.png in the build tree.
#include "DisplayTestSupport.h"
#include "context/ZelApp.h"
#include "platform/gui/FontMap.h"

#include <cmath>

namespace {

class GraphRender : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        image = BlankImage(800, 560, kBackground);
        dc = std::make_unique<CImageDC>(image, DeviceCaps::Display(800, 560));
    }
    void TearDown() override
    {
        dc.reset();
        SaveRendered(image, ::testing::UnitTest::GetInstance()->current_test_info()->name());
        GraphTest::TearDown();
    }
    COLORREF At(int x, int y) const { return dc->GetPixel(x, y); }
    bool AnyIn(RECT box, COLORREF clr) const
    {
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                if (At(x, y) == clr)
                    return true;
        return false;
    }

    QImage image;
    std::unique_ptr<CImageDC> dc;
};

// The heart-rate trend of the on-line screen: 240 values of 0.5 s over 120 s.
void DrawTrendScene(CGraph& g, CDC* pDC)
{
    g.clrLine = 0x000080;
    g.bViewReset = 1;
    g.Setup(pDC, RECT { 60, 30, 460, 230 }, 120, 0.5f, 50, 100, "", "Heart Rate", 0, TRUE, FALSE);
    for (int i = 0; i < 240; ++i)
        g.AddValue(100.0f + 20.0f * std::sin(static_cast<float>(i) / 10.0f));
    g.DrawPolyline(pDC);
}

TEST_F(GraphRender, TrendFrameGridAndCurve)
{
    CGraph g(0);
    DrawTrendScene(g, dc.get());
    // Frame: one pixel outside the plot on the left and top, on the bottom row, and one
    // column past the plot's right edge.
    EXPECT_EQ(At(59, 100), 0x000000u);
    EXPECT_EQ(At(461, 100), 0x000000u);
    EXPECT_EQ(At(200, 29), 0x000000u);
    EXPECT_EQ(At(200, 230), 0x000000u);
    EXPECT_EQ(At(200, 231), kBackground);
    // Plot colour, and the grid every quarter of the plot.
    EXPECT_EQ(At(110, 50), kPlot);
    for (int y : { 80, 130, 180 })
        EXPECT_EQ(At(110, y), g.clrGrid) << y;
    EXPECT_EQ(At(110, 81), kPlot);
    for (int x : { 160, 260, 360 })
        EXPECT_EQ(At(x, 50), g.clrGrid) << x;
    EXPECT_EQ(At(161, 50), kPlot);
    // The curve through its points.
    for (int i : { 30, 120, 200 }) {
        const int x = 60 + static_cast<int>((static_cast<float>(i) + 0.5f) * g.fPxPerValue);
        EXPECT_EQ(At(x, g.ValueToY(g.GetValue(i))), 0x000080u) << i;
    }
    // Y labels left of the plot, in the text colour.
    EXPECT_TRUE(AnyIn(RECT { 20, 215, 48, 232 }, 0x000000));

    // The same drawing on the recording target names the same points.
    CRecordingDC rec(DeviceCaps::Display(800, 560));
    CGraph twin(0);
    DrawTrendScene(twin, &rec);
    const auto polylines = rec.Log().Find("Polyline", twin.dcOffscreen->GetTargetNumber());
    ASSERT_EQ(polylines.size(), 1u);
    const std::vector<int>& v = polylines[0]->v;
    ASSERT_EQ(v.size(), 480u);
    for (size_t k = 2; k + 2 < v.size(); k += 38)
        EXPECT_EQ(At(60 + v[k], 30 + v[k + 1]), 0x000080u) << k;
}

TEST_F(GraphRender, BarsTakeTheTrialColoursWithTheirNumbers)
{
    CGraph g(2);
    g.bMarks = 1;
    g.bViewReset = 1;
    g.Setup(dc.get(), RECT { 520, 30, 780, 230 }, 10, 1.0f, 0, 200, "", "Mean NN", 0, TRUE, FALSE);
    const float values[] = { 60, 80, 100, 70, 50 };
    for (float v : values)
        g.AddValue(v);
    g.DrawTrend(dc.get());
    g.DrawFrame(dc.get());
    for (int i = 0; i < 5; ++i) {
        const int x0 = static_cast<int>((static_cast<float>(i) + 0.125f) * g.fPxPerValue);
        const int x1 = static_cast<int>(0.75f * g.fPxPerValue + static_cast<float>(x0));
        const int y = g.ValueToY(values[i]);
        EXPECT_EQ(At(520 + x0, y + 5), 0x000000u) << "outline of bar " << i;
        EXPECT_EQ(At(520 + (x0 + x1) / 2, y + 2), kTrialColors[i]) << "bar " << i;
        EXPECT_TRUE(AnyIn(RECT { 520 + x0, y - 18, 520 + x1, y - 1 }, 0x000000)) << "number of bar " << i;
    }
    // The plot behind the bars is shaded toward its top.
    EXPECT_EQ(At(770, 228), kPlot);
    EXPECT_NE(At(770, 40), kPlot);
}

TEST_F(GraphRender, ValueBoxAndReturnMap)
{
    CGraph box(2);
    box.rcPlot = { 60, 300, 200, 80 };
    box.DrawValueLabel(dc.get(), 72.0f, TRUE);
    EXPECT_EQ(At(61, 301), 0x7F7F00u);
    EXPECT_EQ(At(258, 378), 0x7F7F00u);
    EXPECT_TRUE(AnyIn(RECT { 60, 300, 260, 380 }, 0xFFFFFF)) << "the number in white";
    EXPECT_TRUE(AnyIn(RECT { 60, 300, 260, 380 }, 0x000000)) << "its shadow";

    CGraph map(1);
    map.bXYDiagram = 1;
    map.bViewReset = 1;
    map.Setup(dc.get(), RECT { 300, 300, 500, 500 }, 40, 0.1f, 50, 40, "", "HRT Variability", 50, TRUE, FALSE);
    for (float v : { 60.0f, 70.0f, 80.0f, 65.0f, 75.0f })
        map.AddValue(v);
    map.DrawReturnMap(dc.get(), 1, 1, 0xC0C0C0);
    // The newest point pairs the third-newest and the second-newest value: (80, 65).
    EXPECT_EQ(At(450, 425), 0x00FF00u);
    EXPECT_EQ(At(447, 425), 0x000000u);
    // (70, 80), older and darker: 0xC0 x 3 / 5.
    EXPECT_EQ(At(400, 350), RGB(115, 115, 115));
    EXPECT_EQ(At(430, 470), kPlot);
}

TEST_F(GraphRender, BalanceDiagramZonesAndPoints)
{
    for (int mode : { 2, 3 }) {
        CGraph g(1);
        g.bViewReset = 1;
        const int left = mode == 2 ? 540 : 280;
        g.Setup(dc.get(), RECT { left, 300, left + 240, 540 }, 8, 0.1f, 2, 8, "", "", 3, TRUE, FALSE);
        g.AddValue(6.5f);
        g.AddValue(5.0f);
        g.AddValue(9.5f);
        g.AddValue(8.5f);
        g.DrawBalanceDiagram(dc.get(), mode, 0, 0);
        // Zone: ln LF 5.9 to 8.0 is x 87 to 150, ln HF 7.0 to 3.8 is y 90 to 186.
        const COLORREF centre = At(left + 118, 300 + 138);
        EXPECT_EQ(GetGValue(centre), 255);
        EXPECT_LT(GetRValue(centre), 128);
        EXPECT_EQ(GetBValue(centre), 0);
        const COLORREF band = At(left + 77, 300 + 138);
        EXPECT_EQ(GetGValue(band), 255) << "yellow band around the zone";
        EXPECT_GE(GetRValue(band), 192);
        const COLORREF corner = At(left + 1, 300 + 1);
        EXPECT_EQ(GetRValue(corner), 255);
        EXPECT_GE(GetGValue(corner), 128);
        EXPECT_LT(GetGValue(corner), 192);
        EXPECT_EQ(At(left + 20, 300 + 90), g.clrLine) << "the limit lines";
        // Trial 1 at (6.5, 5.0) is a disc of its colour centred on x 105, y 150.
        const COLORREF disc = At(left + 104, 300 + 149);
        if (mode == 2)
            EXPECT_EQ(disc, kTrialColors[0]);
        else
            EXPECT_EQ(GetGValue(disc), 255);
    }
}

// A live curve or return map drawn tick after tick mends only what changed; its plot and
// value strip must stay exactly those of a whole drawing, which a twin set up afresh
// before every tick makes. Each scene mixes in what forces a whole drawing: scale
// changes, another target (a preview) and a changed plot colour.
TEST_F(GraphRender, MendedLivePicturesEqualWholeOnes)
{
    struct Scene {
        const char* name;
        bool returnMap;
        int mode; // return map: 1 points, 2 points and lines
        int scaleMode;
        int autoScale;
        int penWidth;
        int gridStyle;
        int perTick; // values added before each drawing
        float step;
        float span;
    };
    const Scene scenes[] = {
        { "heart-rate trend", false, 0, 0, 1, 1, PS_SOLID, 1, 0.5f, 120.0f },
        { "wide pen, dotted grid, fixed scale", false, 0, 0, 0, 3, PS_DOT, 1, 0.5f, 120.0f },
        { "signal", false, 0, 0, 0, 1, PS_SOLID, 14, 1.0f / 256.0f, 5.0f },
        { "return map", true, 1, 1, 1, 1, PS_SOLID, 2, 0.1f, 40.0f },
        { "return map with lines", true, 2, 1, 1, 2, PS_SOLID, 2, 0.1f, 40.0f },
    };
    const RECT plot { 60, 40, 380, 240 };
    const int strip = 20;
    for (const Scene& sc : scenes) {
        SCOPED_TRACE(sc.name);
        QImage mended = BlankImage(800, 560, kBackground), whole = mended, preview = mended;
        auto prepare = [&](CGraph& g) {
            g.nScaleMode = sc.scaleMode;
            g.bXYDiagram = sc.returnMap ? 1 : 0;
            g.bMovingGrid = g.bTimeLabels = sc.returnMap ? 0 : 1;
            g.nPenWidth = sc.penWidth;
            g.nGridPenStyle = sc.gridStyle;
            GraphSettings settings = HeartRateSettings(50, 100, sc.autoScale);
            g.ApplySettings(&settings);
            g.bAdjusted = 0;
            g.bViewReset = 1;
        };
        auto setup = [&](CGraph& g, CDC* dc) {
            if (!sc.returnMap)
                g.SetValueStrip(dc, strip);
            g.Setup(dc, plot, sc.span, sc.step, 50, 100, "", sc.name, sc.returnMap ? 50.0f : 0.0f, FALSE, FALSE);
        };
        CGraph live(sc.scaleMode), twin(sc.scaleMode);
        prepare(live);
        prepare(twin);
        setup(live, std::make_unique<CImageDC>(mended, DeviceCaps::Display(800, 560)).get());
        setup(twin, std::make_unique<CImageDC>(whole, DeviceCaps::Display(800, 560)).get());
        auto draw = [&](CGraph& g, CDC* dc) {
            if (sc.returnMap)
                g.DrawReturnMap(dc, sc.mode, 1, 0xC0C0C0);
            else
                g.DrawPolyline(dc);
        };
        int differing = 0;
        for (int tick = 0; tick < 260 && differing == 0; ++tick) {
            for (int k = 0; k < sc.perTick; ++k) {
                const int n = tick * sc.perTick + k;
                float v = 75.0f + 12.0f * std::sin(static_cast<float>(n) * 0.07f) + static_cast<float>(n % 7);
                if (tick >= 150 && tick < 180)
                    v += 90.0f; // off the scale, then back
                if (sc.perTick > 1 && n % 200 < 6)
                    v += 60.0f; // the beats of a signal
                live.AddValue(v);
                twin.AddValue(v);
            }
            if (tick == 230)
                theApp.clrPlot = 0xE0FFE0;
            {
                const auto dc = std::make_unique<CImageDC>(mended, DeviceCaps::Display(800, 560));
                draw(live, dc.get());
            }
            if (tick == 100 || tick == 101) { // a preview window shows the graph too
                const auto dc = std::make_unique<CImageDC>(preview, DeviceCaps::Display(800, 560));
                draw(live, dc.get());
            }
            const auto dc = std::make_unique<CImageDC>(whole, DeviceCaps::Display(800, 560));
            setup(twin, dc.get());
            draw(twin, dc.get());
            // What the drawings write: the plot (less its first column and row for a curve)
            // and the value strip below it.
            const int first = sc.returnMap ? 0 : 1;
            const int bottom = plot.bottom + (sc.returnMap ? 0 : strip);
            for (int y = plot.top + first; y < bottom; ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(mended.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
                for (int x = plot.left + first; x < plot.right; ++x)
                    if (a[x] != b[x] && differing++ == 0)
                        ADD_FAILURE() << "tick " << tick << ": first difference at " << x << ", " << y;
            }
        }
        theApp.clrPlot = kPlot;
        EXPECT_EQ(differing, 0);
    }
}

// Between two drawings of a curve only its boxes reach the screen; a new set-up copies the
// plot whole again.
TEST_F(GraphRender, AMendedCurveCopiesOnlyWhatChanged)
{
    CGraph g(0);
    g.bViewReset = 1;
    const RECT plot { 100, 100, 500, 300 };
    g.Setup(dc.get(), plot, 10, 1.0f, 0, 100, "", "", 0, TRUE, FALSE);
    for (int i = 0; i < 10; ++i)
        g.AddValue(50.0f);
    g.DrawPolyline(dc.get());
    const int y = g.ValueToY(50.0f);
    EXPECT_EQ(At(300, y), g.clrLine);
    dc->SetPixel(250, 120, 0x123456); // far from the flat curve and the grid
    dc->SetPixel(300, y, 0x123456);   // on it
    g.AddValue(50.0f);
    g.DrawPolyline(dc.get());
    EXPECT_EQ(At(250, 120), 0x123456u);
    EXPECT_EQ(At(300, y), g.clrLine);
    g.Setup(dc.get(), plot, 10, 1.0f, 0, 100, "", "", 0, FALSE, FALSE);
    g.DrawPolyline(dc.get());
    EXPECT_EQ(At(250, 120), kPlot);
}

// A value box is drawn once per text and copied after: the copies show the pixels of a
// box drawn on the spot (the teal box, then the number right-aligned with its shadow), with
// and without smoothed text, in a box the digits fill and in one too narrow for them.
TEST_F(GraphRender, AValueBoxShownAgainShowsTheSamePixels)
{
    for (const bool smooth : { false, true }) {
        SetTextAntialiasing(smooth);
        for (const PlotRect box : { PlotRect { 60, 300, 200, 80 }, PlotRect { 400, 300, 24, 96 } }) {
            CGraph g(2);
            g.rcPlot = box;
            for (const float value : { 72.0f, 73.0f, 72.0f, 188.0f, 72.0f, 188.0f }) {
                QImage drawn = BlankImage(800, 560, kBackground), copied = drawn;
                {
                    CImageDC on(drawn, DeviceCaps::Display(800, 560));
                    on.SetTextAlign(TA_RIGHT);
                    on.FillSolidRect(box.left, box.top, box.width, box.height, 0x7F7F00);
                    CGraph::DrawCenteredTitle(&on, box.left + box.width - 2, box.top, 0xFFFFFF, g.clrText,
                        std::to_string(static_cast<int>(value)), box.width, (box.height / 6) * 6, box.height);
                }
                {
                    CImageDC on(copied, DeviceCaps::Display(800, 560));
                    g.DrawValueLabel(&on, value, TRUE);
                }
                EXPECT_EQ(drawn, copied) << value << " in " << box.width << " x " << box.height
                                         << (smooth ? ", smooth" : "");
            }
        }
    }
    SetTextAntialiasing(false);
}

TEST_F(GraphRender, ZonesTouchingTheOuterEdgeHaveNoYellowBand)
{
    CGraph::DrawColorZones(dc.get(), 100, 100, 200, 200, 100, 50, 300, 200, FALSE);
    // The zone's left edge lies on the outer area's: margin 0, the rings start at the zone.
    EXPECT_EQ(At(100, 150), RGB(128, 255, 0));
    EXPECT_EQ(GetRValue(At(201, 150)), 255);
    EXPECT_LT(GetGValue(At(201, 150)), 255);
    // A portrait outer area and degenerate zones draw without failing.
    CGraph::DrawColorZones(dc.get(), 500, 100, 520, 300, 480, 50, 60, 400, TRUE);
    CGraph::DrawColorZones(dc.get(), 600, 100, 600, 100, 600, 100, 0, 0, TRUE);
    CGraph::DrawColorZones(dc.get(), 700, 300, 650, 250, 640, 240, 100, 100, TRUE);
}

} // namespace
