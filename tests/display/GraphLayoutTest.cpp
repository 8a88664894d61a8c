// The page base (selection, zoom, hit test, preview) on a page of four plain graphs, and
// the panel base's cell grid and its trend and series drawings.
#include "display/GraphLayout.h"

#include "DisplayTestSupport.h"
#include "analysis/ParamIndex.h"
#include "context/ZelApp.h"
#include "display/Panel.h"

#include <set>

namespace {

// Four graphs in the quadrants of a 400 x 300 owner; records what the base asks of it.
class QuadPage : public CGraphLayout {
public:
    // Graph i gets type 10 + i and axis kind 3 + i, so a published value tells which graph was
    // hit: 11 and 4 can come from graph 1 alone. Graph 2 is the one that may not be scaled.
    QuadPage()
    {
        const RECT quads[] = { { 0, 0, 200, 150 }, { 200, 0, 400, 150 }, { 0, 150, 200, 300 }, { 200, 150, 400, 300 } };
        for (int i = 0; i < 4; ++i) {
            graphs[i].rcGraph = quads[i];
            graphs[i].Settings.nGraphType = 10 + i;
            graphs[i].Settings.nAxisKind = 3 + i;
        }
        graphs[2].bCanScale = 0;
    }
    // An index outside 0 to 3 stands for "no current graph" and yields null; the tests reach it as
    // index 4.
    CGraph* GetGraph() override { return nCurrent >= 0 && nCurrent < 4 ? &graphs[nCurrent] : nullptr; }
    void LayoutGraph(CDC*, RECT, BOOL, int index) override { laidOut.push_back(index); }
    // The state is copied at the moment of the call, because DrawPreview changes zoom, preview
    // flag and hidden index for the drawing and changes them again before it returns.
    void Layout(CDC*, RECT rc, BOOL) override { layouts.push_back({ rc, nZoom, bPreview, nHidden }); }

    struct LayoutCall {
        RECT rc;
        int zoom;
        BOOL preview;
        int hidden;
    };
    CGraph graphs[4];
    std::vector<int> laidOut;
    std::vector<LayoutCall> layouts;
    std::set<int> off; // graphs this page does not lay out

protected:
    // Both conditions must hold. Without the call to the base, graphs that the base itself leaves
    // out, such as siblings of a zoomed one, would count as shown.
    BOOL IsGraphShown(int index) const override { return !off.count(index) && CGraphLayout::IsGraphShown(index); }
};

class PageBaseTest : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        owner.Resize(400, 300);
        page.Init(3, &owner);
        // theApp is shared by all tests, so the published selection is reset here; otherwise a
        // value left by an earlier test could satisfy a check.
        theApp.nSelGraph = theApp.nSelGraphScale = -1;
        theApp.bSelGraphScalable = 1;
    }
    // The log is emptied first, so laidOut holds the redraws of this one click, in order.
    void Click(int x, int y)
    {
        page.laidOut.clear();
        page.HitTest({ x, y }, &owner);
    }
    CBackingImage owner;
    QuadPage page;
};

} // namespace

TEST_F(PageBaseTest, ZoomTogglesAndSteppingWrapsAndSkipsWhatIsNotShown)
{
    // The return value is an on/off flag, whereas nZoom holds the index of the zoomed graph plus
    // one, with 0 for no zoom. Graph 0 is current here, so both are 1.
    EXPECT_EQ(page.ToggleZoom(), 1);
    EXPECT_EQ(page.nZoom, 1);
    EXPECT_EQ(page.ToggleZoom(), 0);
    EXPECT_EQ(page.nZoom, 0);

    // Setting nCurrent directly leaves the bSelected flags alone; it is the step that must set the
    // new graph's flag and leave the old one's clear.
    page.nCurrent = 3;
    page.SelectNextGraph();
    EXPECT_EQ(page.nCurrent, 0);
    EXPECT_TRUE(page.graphs[0].bSelected);
    EXPECT_FALSE(page.graphs[3].bSelected);

    // A graph the page leaves out is passed over.
    page.off = { 1 };
    page.SelectNextGraph();
    EXPECT_EQ(page.nCurrent, 2);
    page.off.clear();

    // While a graph is zoomed it stays current.
    page.nCurrent = 1;
    ASSERT_EQ(page.ToggleZoom(), 1);
    page.SelectNextGraph();
    EXPECT_EQ(page.nCurrent, 1);
    page.ToggleZoom();

    // Last selectable = number of graphs: one step lands on no graph, the next on 0.
    page.nLastSelectable = 4;
    page.nCurrent = 3;
    page.SelectNextGraph();
    // Index 4 is a regular stop once nLastSelectable allows it, so code that uses the current
    // graph has to cope with null from GetGraph.
    EXPECT_EQ(page.nCurrent, 4);
    EXPECT_EQ(page.GetGraph(), nullptr);
    EXPECT_EQ(page.ToggleZoom(), 0) << "nothing to zoom without a current graph";
    EXPECT_EQ(page.nZoom, 0);
    page.SelectNextGraph();
    EXPECT_EQ(page.nCurrent, 0);
}

TEST_F(PageBaseTest, ClickSelectsRedrawsAndPublishesTheGraphUnderThePoint)
{
    // The point lies in the upper right quadrant. The previously current graph 0 is laid out
    // first, to lose its selection, and then graph 1.
    Click(250, 30);
    EXPECT_EQ(page.nCurrent, 1);
    EXPECT_EQ(page.laidOut, (std::vector<int> { 0, 1 }));
    EXPECT_EQ(theApp.nSelGraph, 11);
    EXPECT_EQ(theApp.nSelGraphScale, 4);
    EXPECT_EQ(theApp.bSelGraphScalable, 1);

    Click(250, 30);
    EXPECT_EQ(page.laidOut, (std::vector<int> { 1, 1 })) << "the current graph is redrawn twice";

    // This point is in graph 2, whose bCanScale is 0, and that flag is published along with the
    // type.
    Click(10, 200);
    EXPECT_EQ(theApp.nSelGraph, 12);
    EXPECT_EQ(theApp.bSelGraphScalable, 0);

    // Outside every graph: none current, nothing redrawn, the published graph stays.
    Click(500, 500);
    // A miss sets the index to the number of graphs, one past the last, even though stepping
    // wrapped from 3 to 0 in this set-up.
    EXPECT_EQ(page.nCurrent, 4);
    EXPECT_TRUE(page.laidOut.empty());
    EXPECT_EQ(theApp.nSelGraph, 12);
    // From there a click redraws only the new current graph.
    Click(10, 10);
    EXPECT_EQ(page.laidOut, (std::vector<int> { 0 }));

    // Graphs that are not laid out are never hit: a hidden one, siblings of the zoomed one.
    page.off = { 1 };
    // No other rectangle contains this point, so passing over graph 1 ends in a miss.
    Click(250, 30);
    EXPECT_EQ(page.nCurrent, 4);
    page.off.clear();
    page.nCurrent = 3;
    // The point (10, 10) now lies in the rectangles of graph 0 and graph 3. Only the rule that
    // siblings of a zoomed graph are not shown makes the hit unambiguous.
    page.graphs[3].rcGraph = { 0, 0, 400, 300 }; // the zoomed graph covers the page
    page.ToggleZoom();
    Click(10, 10);
    EXPECT_EQ(page.nCurrent, 3);
    EXPECT_EQ(theApp.nSelGraph, 13);
}

TEST_F(PageBaseTest, PreviewDrawsTheCurrentGraphAloneAndThePageThenLeavesItOut)
{
    CBackingImage preview;
    preview.Resize(220, 140);
    EXPECT_FALSE(page.DrawPreview(preview.GetDC().get())) << "no preview window yet";
    page.SetPreviewWnd(&preview);
    page.nCurrent = 2;
    page.DrawPreview(preview.GetDC().get());
    ASSERT_EQ(page.layouts.size(), 1u);
    EXPECT_EQ(page.layouts[0].rc, (RECT { 0, 0, 220, 140 }));
    // The preview is a zoom on the current graph, index 2 plus one. During the call nothing is
    // hidden, or the graph would be left out of its own preview; nHidden becomes 2 only
    // afterwards.
    EXPECT_EQ(page.layouts[0].zoom, 3);
    EXPECT_EQ(page.layouts[0].preview, 1);
    EXPECT_EQ(page.layouts[0].hidden, -1);
    EXPECT_EQ(page.nZoom, 0);
    EXPECT_EQ(page.bPreview, 0);
    EXPECT_EQ(page.nHidden, 2);

    // A refused EndPreview must leave the preview window attached, so the caller can try again
    // once bBusy is cleared.
    page.bBusy = 1;
    EXPECT_FALSE(page.EndPreview()) << "not while a graph is drawn";
    EXPECT_EQ(page.pPreviewWnd, &preview);
    page.bBusy = 0;
    EXPECT_TRUE(page.EndPreview());
    EXPECT_EQ(page.nHidden, -1);
    EXPECT_EQ(page.pPreviewWnd, nullptr);

    // This page never had Init called and so has no owner to draw on; DrawAll must return without
    // marking the current graph as selected.
    QuadPage ownerless;
    ownerless.nCurrent = 1;
    ownerless.DrawAll();
    EXPECT_FALSE(ownerless.graphs[1].bSelected);
}

// ---- panel base

namespace {

class PanelTest : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        // The image starts in a colour of its own, so a pixel that still has it was not painted.
        image = BlankImage(800, 600, 0x123456);
        dc = std::make_unique<CImageDC>(image, DeviceCaps::Display(800, 600));
        // The margins depend on the width and height of this text, so the expected rectangles are
        // computed from the measured size and hold for whatever font is in use.
        ext = dc->GetTextExtent("9999999");
    }
    QImage image;
    std::unique_ptr<CImageDC> dc;
    SIZE ext;
    CPanel panel;
};

} // namespace

TEST_F(PanelTest, CellsOfTheGrid)
{
    struct Case {
        int cells;
        BOOL oneColumn;
        int index;
        RECT cell;
        int w, h; // of the grid's cells, for the margins
    };
    // Cell sizes are whole-number divisions: five cells make three columns, 800 / 3 = 266, so
    // index 4 is the middle of the second row, from 266 to 532. Ten cells make four columns and
    // three rows, which puts index 9 at column 1 of row 2.
    const Case cases[] = {
        { 1, 0, 0, { 0, 0, 800, 600 }, 800, 600 },
        { 4, 0, 3, { 400, 300, 800, 600 }, 400, 300 },
        { 3, 0, 1, { 400, 0, 800, 600 }, 400, 300 }, // the whole right column
        { 3, 0, 2, { 0, 300, 400, 600 }, 400, 300 },
        { 3, 1, 2, { 0, 400, 800, 600 }, 800, 200 }, // one column of three
        { 5, 0, 4, { 266, 300, 532, 600 }, 266, 300 },
        { 10, 0, 9, { 200, 400, 400, 600 }, 200, 200 },
    };
    for (const Case& c : cases) {
        panel.SetGrid(0, c.cells);
        panel.bOneColumn = c.oneColumn;
        RECT out;
        ASSERT_TRUE(panel.GetCellRect(dc.get(), c.index, 0, 0, 800, 600, &out, FALSE));
        EXPECT_EQ(panel.rcCell, c.cell) << c.cells << "/" << c.index;
        // The left margin is the full text width. The others have a lower bound from the text: for
        // a 400 x 300 cell they are at least 20 at the right and 30 at top and bottom.
        const int mx = std::max(c.w / 20, ext.cx / 5), my = std::max(c.h / 10, ext.cy + 8);
        EXPECT_EQ(out, (RECT { c.cell.left + ext.cx, c.cell.top + my, c.cell.right - mx, c.cell.bottom - my }))
            << c.cells << "/" << c.index;
    }

    // Zoomed: the whole area, with the margins of a grid cell.
    panel.SetGrid(0, 4);
    panel.bOneColumn = 0;
    RECT out;
    panel.GetCellRect(dc.get(), 1, 0, 0, 800, 600, &out, TRUE);
    EXPECT_EQ(panel.rcCell, (RECT { 0, 0, 800, 600 }));
    // The 30 is a tenth of the 300 high grid cell, not of the 600 high area, so zooming does not
    // widen the margins.
    const int my = std::max(30, ext.cy + 8);
    EXPECT_EQ(out, (RECT { ext.cx, my, 800 - std::max(20, ext.cx / 5), 600 - my }));
}

TEST_F(PanelTest, CellIsFilledAndFramedAndKeepsItsStrip)
{
    panel.SetGrid(0, 4);
    panel.bStrip = 1;
    RECT out;
    panel.GetCellRect(dc.get(), 0, 0, 0, 800, 600, &out, FALSE);
    EXPECT_EQ(dc->GetPixel(0, 0), 0x000000u);
    EXPECT_EQ(dc->GetPixel(200, 0), 0x000000u);
    EXPECT_EQ(dc->GetPixel(399, 200), 0xFFFFFFu);
    EXPECT_EQ(dc->GetPixel(200, 299), 0xFFFFFFu);
    // The strip takes 16 pixels off the bottom of the 300 high cell, so the fill ends before row
    // 284. The frame still encloses the strip, which is why row 299 is white.
    EXPECT_EQ(dc->GetPixel(200, 283), kBackground);
    EXPECT_EQ(dc->GetPixel(200, 285), 0x123456u) << "the strip is left for the sliders";
    EXPECT_EQ(out.bottom, 300 - std::max(30, ext.cy + 8) - 16);
    EXPECT_EQ(dc->GetPixel(500, 100), 0x123456u) << "other cells untouched";

    // Without cells nothing is drawn.
    CRecordingDC rec;
    // A recording context shows any drawing call at all, even one that would leave no visible
    // pixel.
    panel.SetGrid(0, 0);
    EXPECT_FALSE(panel.GetCellRect(&rec, 0, 0, 0, 800, 600, &out, FALSE));
    EXPECT_TRUE(rec.Log().records.empty());
    CGraph graph(1);
    CCheckedArray<float> values;
    values.Add(5.0f);
    panel.DrawTrend(&rec, &graph, 0, RECT { 0, 0, 800, 600 }, &values, "x", FALSE, FALSE, 0);
    EXPECT_TRUE(rec.Log().records.empty());
}

TEST_F(PanelTest, TrendAndSeriesLeaveRoomForAllTheirValues)
{
    struct Case {
        int n;
        WORD toolbar;
        float span;
    };
    // The span is the next multiple strictly above the count, of 10 for toolbar 142 and of 50 for
    // 150. A count that is already a multiple moves on: 50 gives 60 or 100.
    const Case cases[] = { { 0, 142, 10 }, { 10, 142, 20 }, { 50, 142, 60 }, { 10, 150, 50 }, { 50, 150, 100 } };
    panel.SetGrid(0, 4);
    for (const Case& c : cases) {
        theApp.nToolbarId = c.toolbar;
        CGraph graph;
        CCheckedArray<float> values;
        for (int i = 0; i < c.n; ++i)
            values.Add(static_cast<float>(i));
        panel.DrawTrend(dc.get(), &graph, 2, RECT { 0, 0, 800, 600 }, &values, "SDNN", FALSE, FALSE, 4);
        EXPECT_EQ(graph.fXSpan, c.span) << c.n << " on " << c.toolbar;
        EXPECT_EQ(graph.nCount, c.n);
        EXPECT_EQ(graph.rcGraph, panel.rcCell);
    }
    theApp.nToolbarId = 0;

    // The LF/HF ratio in logarithms: span 10, from -1 when a value is negative.
    std::string label, unit;
    GetParamName(10, label);
    GetParamUnit(10, unit, TRUE);
    label += unit;
    CGraph ratio;
    CCheckedArray<float> logs;
    logs.Add(0.5f);
    logs.Add(-0.3f);
    // With index -1 the graph takes the given rectangle itself instead of a cell of the grid.
    panel.DrawTrend(dc.get(), &ratio, -1, RECT { 50, 50, 350, 250 }, &logs, label.c_str(), TRUE, FALSE, 10);
    EXPECT_EQ(ratio.fYSpan, 10.0f);
    EXPECT_EQ(ratio.fYBase, -1.0f);
    EXPECT_EQ(ratio.rcGraph, (RECT { 50, 50, 350, 250 }));

    // 130 values a second apart: three minutes raised to four.
    CGraph series(0);
    series.bViewReset = 1;
    CCheckedArray<float> hr;
    for (int i = 0; i < 130; ++i)
        hr.Add(70.0f + static_cast<float>(i % 7));
    // The last argument skips the first ten values: 130 - 10 = 120 remain, and at one second each
    // they start at 10 s.
    panel.DrawSeries(dc.get(), &hr, &series, 0, RECT { 0, 0, 800, 600 }, "HR", FALSE, FALSE, 1.0f, 40.0f, 80.0f, 10);
    EXPECT_EQ(series.fXSpan, 240.0f);
    EXPECT_EQ(series.nCount, 120);
    EXPECT_EQ(series.fXStart, 10.0f);
    EXPECT_EQ(series.bSliding, 0);
    EXPECT_EQ(series.bMarks, 1);
}
