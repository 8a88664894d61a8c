// The on-line page: its geometry for one, two and three channels and under zoom, the
// stored and default views, and what each tick draws from a hand-over block that the
// test fills.
#include "OnlineHost.h"

namespace {

constexpr COLORREF kTeal = 0x7F7F00;

class OnlinePageTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        data->fYMin = -1000.0f;
        data->fYMax = 2000.0f;
    }
    // One tick's worth of new data.
    void Feed(int heartRates, float hr, int samples)
    {
        for (int i = 0; i < heartRates; ++i)
            data->HrTrend.Add(hr + static_cast<float>(i));
        data->nNewHr = heartRates;
        data->fLastHr = hr;
        for (int i = 0; i < samples; ++i)
            data->Raw.Add(static_cast<float>((data->HrTrend.GetSize() * 37 + i * 101) % 2400 - 900));
    }
    static QImage Part(const QImage& img, const PlotRect& r) { return img.copy(r.left, r.top, r.width, r.height); }
};

// A page laid out on a recording context of 1280 x 800.
struct LaidOutPage {
    LaidOutPage()
    {
        owner.Resize(1280, 800);
        page.Init(&owner);
        page.Layout(&rec, RECT { 0, 0, 1280, 800 }, TRUE);
    }
    CRecordingDC rec { DeviceCaps::Display(1280, 800) };
    CBackingImage owner;
    COnlinePage page;
};

// Texts drawn into the recording context itself (not into the graphs' bitmaps).
std::vector<std::string> ScreenTexts(CRecordingDC& rec)
{
    std::vector<std::string> texts;
    for (const DcRecord* r : rec.Log().Find("Text", 0))
        texts.push_back(r->text);
    return texts;
}

int TealFills(CRecordingDC& rec)
{
    int n = 0;
    for (const DcRecord* r : rec.Log().Find("Fill", 0))
        n += r->color == kTeal;
    return n;
}

bool Has(const std::vector<std::string>& texts, const std::string& t)
{
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

// The pixels of a colour in a plot of the picture.
int Count(const QImage& image, const PlotRect& r, COLORREF clr)
{
    int n = 0;
    for (int y = r.top; y < r.Bottom() && y < image.height(); ++y)
        for (int x = r.left; x < r.Right() && x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += RGB(qRed(c), qGreen(c), qBlue(c)) == clr;
        }
    return n;
}

} // namespace

TEST_F(OnlinePageTest, PanelsByTheNumberOfChannels)
{
    struct Case {
        int gsr, tmp;
        int xs;          // left edge of the side column
        int trendBottom; // the HR trend takes both upper rows without GSR
        int diagramTop;
        int boxBottom;
    };
    // 1280 x 800: h = (800 - 133) / 2 = 333.
    const Case cases[] = {
        { 0, 0, 1280 - 400, 666, 333 - 111, 222 }, // HR only: side 5/16, box two thirds
        { 1, 0, 1280 - 400, 333, 333 - 111, 111 }, { 0, 1, 1280 - 400, 666, 333 - 111, 111 },
        { 1, 1, 1280 - 320, 333, 333, 111 }, // three channels: side a quarter
    };
    for (const Case& c : cases) {
        theApp.bGsrEnable = c.gsr;
        theApp.bTmpEnable = c.tmp;
        OnlineHost host(1280, 800);
        SaveRendered(host.Picture(), "online_layout_gsr" + std::to_string(c.gsr) + "_tmp" + std::to_string(c.tmp));
        COnlinePage& p = host.page;
        EXPECT_EQ(p.HrTrend.rcGraph, (RECT { 0, 0, c.xs, c.trendBottom })) << c.gsr << c.tmp;
        EXPECT_EQ(p.HrDiagram.rcGraph, (RECT { c.xs, c.diagramTop, 1280, 666 })) << c.gsr << c.tmp;
        EXPECT_EQ(p.Signal.rcGraph, (RECT { 0, 666, 1280, 800 }));
        EXPECT_EQ(p.HrBar.rcGraph, (RECT { c.xs, 0, 1280, c.boxBottom })) << c.gsr << c.tmp;
        if (c.gsr)
            EXPECT_EQ(p.GsrTrend.rcGraph, (RECT { 0, 333, c.xs, 666 }));
        else
            EXPECT_EQ(p.GsrTrend.rcGraph, (RECT {})) << "not laid out without the GSR channel";

        // Plots inside the panels, the trend's value strip below it.
        CImageDC probe(host.Picture());
        const SIZE ext = probe.GetTextExtent("99999");
        const int mT = std::max({ 33, ext.cy + 8, 18 });
        EXPECT_EQ(p.HrTrend.rcPlot.left, ext.cx + 10);
        EXPECT_EQ(p.HrTrend.rcPlot.top, mT);
        EXPECT_EQ(p.HrTrend.rcPlot.Bottom(), c.trendBottom - mT);
        EXPECT_EQ(p.HrTrend.nStripHeight, mT - 2);
        EXPECT_EQ(p.Signal.rcPlot.Bottom(), 800 - 6);
        // A 3-D border: black top left, white bottom right; the box empty and teal.
        EXPECT_EQ(host.At(5, 0), 0x000000u);
        EXPECT_EQ(host.At(c.xs - 1, 100), 0xFFFFFFu);
        EXPECT_EQ(host.At(p.HrBar.rcPlot.left + 2, p.HrBar.rcPlot.top + 2), kTeal);
        // The GSR and TMP bars keep their slots in the background colour.
        EXPECT_EQ(p.GsrBar.rcGraph, (RECT {}));
        EXPECT_EQ(p.TmpBar.rcGraph, (RECT {}));
    }
}

TEST_F(OnlinePageTest, AZoomedPanelFillsThePageAlone)
{
    OnlineHost host(1280, 800);
    COnlinePage& p = host.page;
    const RECT trend = p.HrTrend.rcGraph;
    const int boxX = p.HrBar.rcPlot.left + 2, boxY = p.HrBar.rcPlot.top + 2;
    p.nCurrent = COnlinePage::PanelHrDiagram;
    ASSERT_EQ(p.ToggleZoom(), 1);
    host.Relayout();
    EXPECT_EQ(p.HrDiagram.rcGraph, (RECT { 0, 0, 1280, 800 }));
    EXPECT_EQ(p.HrTrend.rcGraph, trend) << "the others are not laid out";
    EXPECT_NE(host.At(boxX, boxY), kTeal) << "no value box while zoomed";
    EXPECT_TRUE(p.HrDiagram.bSelected);

    // Ticks draw only the zoomed diagram; the value box stays away.
    for (int i = 0; i < 29; ++i) {
        Feed(1, 70.0f + static_cast<float>(i % 5), 14);
        host.Tick();
    }
    EXPECT_NE(host.At(boxX, boxY), kTeal);
    EXPECT_EQ(p.HrTrend.nCount, 29) << "values still go in";
    // Tab keeps the zoomed graph current.
    p.SelectNextGraph();
    EXPECT_EQ(p.nCurrent, COnlinePage::PanelHrDiagram);

    EXPECT_EQ(p.ToggleZoom(), 0);
    host.Relayout();
    EXPECT_EQ(p.HrDiagram.rcGraph.left, 1280 - 400);
    EXPECT_EQ(host.At(boxX, boxY), kTeal);
}

TEST_F(OnlinePageTest, TabPassesOverTheHiddenGsrTrend)
{
    OnlineHost host(1280, 800);
    COnlinePage& p = host.page;
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        p.SelectNextGraph();
        seen.push_back(p.nCurrent);
    }
    EXPECT_EQ(seen, (std::vector<int> { 2, 3, 0, 2 }));
    theApp.bGsrEnable = 1;
    host.Relayout();
    p.nCurrent = 0;
    p.SelectNextGraph();
    EXPECT_EQ(p.nCurrent, 1);
    EXPECT_EQ(p.GetGraph(), &p.GsrTrend);
    p.nCurrent = 4;
    EXPECT_EQ(p.GetGraph(), nullptr) << "the bars are not selectable";
}

TEST_F(OnlinePageTest, InitTakesTheStoredScalesAndTheEcgItsDefaults)
{
    GraphAdjustRecord rec;
    theApp.GraphAdjust->GetWorking(GraphHrTrend, &rec);
    rec.nXSpan = 240;
    theApp.GraphAdjust->SetWorking(GraphHrTrend, &rec);
    theApp.nSelGraph = theApp.nSelGraphScale = 9;

    OnlineHost host(1280, 800);
    COnlinePage& p = host.page;
    EXPECT_EQ(theApp.nSelGraph, 0);
    EXPECT_EQ(theApp.nSelGraphScale, 0);
    EXPECT_EQ(p.HrTrend.fXSpan, 240.0f);
    EXPECT_EQ(p.HrTrend.nCapacity, 480);
    EXPECT_EQ(p.HrTrend.Settings.nGraphType, GraphHrTrend);
    EXPECT_EQ(p.HrBar.Settings.nGraphType, GraphHrBar);
    EXPECT_EQ(p.TmpBar.Settings.nAxisKind, AxisTemperature);
    EXPECT_EQ(p.HrDiagram.fXSpan, 80.0f) << "the diagram's X axis is its Y axis";
    EXPECT_EQ(p.Signal.strName, "ECG");
    EXPECT_EQ(p.Signal.fXSpan, 5.0f) << "an ECG takes the set-up defaults";
    EXPECT_EQ(p.Signal.fYBase, -1000.0f);
    EXPECT_EQ(p.Signal.fYSpan, 3000.0f);
    EXPECT_EQ(p.Signal.nCapacity, 1280);
    EXPECT_TRUE(p.HrTrend.bSelected);

    // A pulse-wave sensor keeps the stored view of the signal.
    theApp.AcqWnd->nSelDeviceType = 0;
    p.Init(&host.image);
    host.Relayout();
    EXPECT_EQ(p.Signal.strName, "Pulse Wave");
    EXPECT_EQ(p.Signal.fXSpan, 10.0f);
    EXPECT_EQ(p.Signal.fYBase, -2000.0f);
}

TEST_F(OnlinePageTest, TicksDrawOnlyWhatIsNew)
{
    OnlineHost host(1280, 800);
    COnlinePage& p = host.page;
    for (int i = 0; i < 10; ++i) {
        Feed(1, 70.0f + static_cast<float>(i), 14);
        host.Tick();
    }
    EXPECT_EQ(p.HrTrend.nCount, 10);
    EXPECT_EQ(p.HrDiagram.nCount, 10);
    EXPECT_EQ(p.Signal.nCount, 140);
    EXPECT_EQ(data->Raw.GetSize(), 0) << "the block holds at most one tick of samples";
    EXPECT_EQ(data->nNewHr, 0);

    // No new heart rate: trend and diagram pixels stay; the signal moves on.
    const QImage trend = Part(host.Picture(), p.HrTrend.rcPlot);
    const QImage diagram = Part(host.Picture(), p.HrDiagram.rcPlot);
    const QImage signal = Part(host.Picture(), p.Signal.rcPlot);
    Feed(0, 80.0f, 14);
    host.Tick();
    EXPECT_EQ(Part(host.Picture(), p.HrTrend.rcPlot), trend);
    EXPECT_EQ(Part(host.Picture(), p.HrDiagram.rcPlot), diagram);
    EXPECT_NE(Part(host.Picture(), p.Signal.rcPlot), signal);
    EXPECT_EQ(p.HrTrend.nCount, 10);

    // No samples: the signal stays.
    const QImage still = Part(host.Picture(), p.Signal.rcPlot);
    Feed(1, 81.0f, 0);
    host.Tick();
    EXPECT_EQ(Part(host.Picture(), p.Signal.rcPlot), still);
    EXPECT_EQ(p.HrTrend.nCount, 11);

    // More new values than the trend holds: nothing is taken.
    data->nNewHr = data->HrTrend.GetSize() + 1;
    host.Tick();
    EXPECT_EQ(p.HrTrend.nCount, 11);

    // A halted graph takes values but is not redrawn.
    p.HrTrend.bHalt = 1;
    const QImage halted = Part(host.Picture(), p.HrTrend.rcPlot);
    Feed(2, 90.0f, 0);
    host.Tick();
    EXPECT_EQ(p.HrTrend.nCount, 13);
    EXPECT_EQ(Part(host.Picture(), p.HrTrend.rcPlot), halted);

    // Reset empties the live graphs; their time axes start again at 0.
    p.Reset();
    EXPECT_EQ(p.HrTrend.nCount, 0);
    EXPECT_EQ(p.HrDiagram.nCount, 0);
    EXPECT_EQ(p.Signal.nCount, 0);
    EXPECT_EQ(p.HrTrend.nTotalAdded, 0);
    EXPECT_EQ(p.Signal.nTotalAdded, 0);
    p.nCurrent = 3;
    p.ResetViewRanges();
    EXPECT_EQ(p.nCurrent, 0);
    EXPECT_EQ(p.Signal.bViewReset, 1);
}

TEST_F(OnlinePageTest, ValueBoxEvery29thTickWithTheLastHeartRate)
{
    LaidOutPage laid;
    CRecordingDC& rec = laid.rec;
    CBackingImage& owner = laid.owner;
    COnlinePage& page = laid.page;
    auto tick = [&](float lastHr) {
        rec.Log().Clear();
        Feed(1, 70.0f, 14);
        data->fLastHr = lastHr;
        page.Update(&rec, data);
        return ScreenTexts(rec);
    };
    for (int i = 1; i <= 28; ++i)
        ASSERT_FALSE(Has(tick(72.0f), "72")) << "tick " << i;
    EXPECT_TRUE(Has(tick(72.0f), "72")) << "the 29th tick";
    EXPECT_EQ(TealFills(rec), 1);
    EXPECT_EQ(page.nUpdateCount, 0);

    // A heart rate of 0 or below keeps the one shown.
    for (int i = 0; i < 28; ++i)
        tick(i % 2 ? 0.0f : -5.0f);
    EXPECT_TRUE(Has(tick(0.0f), "72"));

    // While the trial waits for its first data the box is not drawn; the count goes on.
    theApp.bTrialStarting = 1;
    for (int i = 0; i < 28; ++i)
        tick(99.0f);
    const std::vector<std::string> waiting = tick(99.0f);
    EXPECT_FALSE(Has(waiting, "99"));
    EXPECT_FALSE(Has(waiting, "72"));
    EXPECT_EQ(TealFills(rec), 0);
    EXPECT_EQ(page.nUpdateCount, 0);
    theApp.bTrialStarting = 0;
    for (int i = 0; i < 28; ++i)
        tick(99.0f);
    EXPECT_TRUE(Has(tick(99.0f), "99"));

    // A page that has had no heart rate yet (the detector still learning the signal)
    // leaves the box as its layout drew it, with no "0" in it.
    COnlinePage fresh;
    fresh.Init(&owner);
    fresh.Layout(&rec, RECT { 0, 0, 1280, 800 }, TRUE);
    std::vector<std::string> none;
    for (int i = 0; i < 29; ++i) {
        rec.Log().Clear();
        data->nNewHr = 0;
        data->fLastHr = 0.0f;
        fresh.Update(&rec, data);
        const std::vector<std::string> texts = ScreenTexts(rec);
        none.insert(none.end(), texts.begin(), texts.end());
    }
    EXPECT_FALSE(Has(none, "0"));
    EXPECT_EQ(TealFills(rec), 0);
}

// A trial starts (or starts again): its hand-over block emptied, the page reset and laid
// out. While the detector learns the signal its beats start the trial's clock but show no
// heart rate: the value box stays empty, never the last trial's, until a shown one.
TEST_F(OnlinePageTest, TheValueBoxOfANewTrialStaysEmptyUntilItsFirstHeartRate)
{
    LaidOutPage laid;
    CRecordingDC& rec = laid.rec;
    COnlinePage& page = laid.page;
    auto ticks = [&](int n) {
        std::vector<std::string> texts;
        int fills = 0;
        for (int i = 0; i < n; ++i) {
            rec.Log().Clear();
            page.Update(&rec, data);
            const std::vector<std::string> t = ScreenTexts(rec);
            texts.insert(texts.end(), t.begin(), t.end());
            fills += TealFills(rec);
        }
        return std::make_pair(texts, fills);
    };
    data->fLastHr = 72.0f;
    ASSERT_TRUE(Has(ticks(29).first, "72")) << "the last trial's heart rate";

    data->Clear();
    page.Reset();
    page.Layout(&rec, RECT { 0, 0, 1280, 800 }, TRUE);
    theApp.bTrialStarting = 0; // a learning beat has come
    const auto [learning, fills] = ticks(60);
    EXPECT_FALSE(Has(learning, "72"));
    EXPECT_EQ(fills, 0) << "the box stays as the layout drew it, empty";
    data->fLastHr = 81.0f;
    EXPECT_TRUE(Has(ticks(29).first, "81"));
}

TEST_F(OnlinePageTest, ThePreviewedSignalIsDrawnThereAndTakesEachSampleOnce)
{
    OnlineHost host(1280, 800);
    COnlinePage& p = host.page;
    CBackingImage preview;
    preview.Resize(500, 300, 0x00FFFF);
    p.nCurrent = COnlinePage::PanelSignal;
    p.SetPreviewWnd(&preview);
    ASSERT_TRUE(p.DrawPreview(preview.GetDC(DeviceCaps::Display(500, 300)).get()));
    EXPECT_EQ(p.nHidden, COnlinePage::PanelSignal);
    EXPECT_EQ(p.Signal.rcGraph, (RECT { 0, 0, 500, 300 }));

    const QImage page = host.Picture().copy(0, 666, 1280, 134);
    const QImage before = preview.Image().copy();
    Feed(1, 75.0f, 14);
    host.Tick();
    EXPECT_EQ(p.Signal.nCount, 14) << "not appended twice";
    EXPECT_EQ(host.Picture().copy(0, 666, 1280, 134), page) << "not drawn on the page";
    EXPECT_NE(preview.Image(), before);
    EXPECT_EQ(p.HrTrend.nCount, 1);

    ASSERT_TRUE(p.EndPreview());
    host.Relayout();
    EXPECT_EQ(p.Signal.rcGraph, (RECT { 0, 666, 1280, 800 }));
}

// A narrow or minimised window lays out without crossed rectangles and ticks safely.
TEST_F(OnlinePageTest, NarrowAndMinimisedWindows)
{
    theApp.bGsrEnable = 1;
    theApp.bTmpEnable = 1;
    const SIZE sizes[] = { { 479, 300 }, { 200, 60 }, { 40, 20 }, { 0, 0 } };
    for (const SIZE& s : sizes) {
        CRecordingDC rec(DeviceCaps::Display(std::max(1, s.cx), std::max(1, s.cy)));
        CBackingImage owner;
        owner.Resize(s.cx, s.cy);
        COnlinePage page;
        page.Init(&owner);
        page.Layout(&rec, RECT { 0, 0, s.cx, s.cy }, TRUE);
        for (int i = 0; i < 30; ++i) {
            Feed(1, 70.0f, 14);
            page.Update(&rec, data);
        }
        for (const DcRecord* r : rec.Log().Find("3dRect", 0))
            EXPECT_TRUE(r->box.right >= r->box.left && r->box.bottom >= r->box.top) << s.cx << "x" << s.cy;
        for (CGraph* g : { &page.HrTrend, &page.GsrTrend, &page.HrDiagram, &page.Signal, &page.HrBar }) {
            const RECT& o = g->rcGraph;
            EXPECT_TRUE(o.left >= 0 && o.right <= s.cx && o.top >= 0 && o.bottom <= s.cy && !(o.right < o.left)
                && !(o.bottom < o.top))
                << s.cx << "x" << s.cy << " " << g->strName;
            const PlotRect& p = g->rcPlot;
            EXPECT_TRUE(p.width >= 0 && p.height >= 0 && p.left >= o.left && p.Right() <= o.right && p.top >= o.top
                && p.Bottom() <= o.bottom)
                << s.cx << "x" << s.cy << " " << g->strName;
        }
    }
    // The page in a window that was minimised and comes back.
    OnlineHost host(0, 0);
    Feed(1, 70.0f, 14);
    host.Tick();
    host.SetSize(640, 400);
    Feed(1, 71.0f, 14);
    host.Tick();
    EXPECT_EQ(host.page.HrTrend.nCount, 2);
}

// A layout (a repaint, a resize, the screen shown again) draws the curves the graphs hold
// again: the running trial's, and after its end the finished trial's, until a reset.
TEST_F(OnlinePageTest, ALayoutKeepsTheCurvesTheGraphsHold)
{
    OnlineHost host(1280, 800);
    COnlinePage& p = host.page;
    for (int i = 0; i < 40; ++i) {
        Feed(1, 60.0f + static_cast<float>(i % 20), 14);
        host.Tick();
    }
    // The plots inside their edge lines, which the frame draws.
    const auto inside = [](const PlotRect& r) { return PlotRect { r.left + 1, r.top + 1, r.width - 1, r.height - 1 }; };
    const QImage trend = Part(host.Picture(), inside(p.HrTrend.rcPlot));
    const QImage diagram = Part(host.Picture(), inside(p.HrDiagram.rcPlot));
    const QImage signal = Part(host.Picture(), inside(p.Signal.rcPlot));
    host.Relayout();
    EXPECT_EQ(Part(host.Picture(), inside(p.HrTrend.rcPlot)), trend);
    EXPECT_EQ(Part(host.Picture(), inside(p.HrDiagram.rcPlot)), diagram);
    EXPECT_EQ(Part(host.Picture(), inside(p.Signal.rcPlot)), signal);

    // Emptied: the next layout shows empty plots.
    p.Reset();
    host.Relayout();
    EXPECT_EQ(Count(host.Picture(), p.HrTrend.rcPlot, p.HrTrend.clrLine), 0);
    EXPECT_EQ(Count(host.Picture(), p.Signal.rcPlot, p.Signal.clrLine), 0);
}

// The value box's "HR" stands as far from the panel's edge as the layout puts it from the
// box, at the page sizes of common screens and with one or three channels.
TEST_F(OnlinePageTest, TheValueBoxCaptionKeepsClearOfThePanelsEdge)
{
    const QSize pages[] = { { 1024, 620 }, { 1280, 800 }, { 1600, 760 }, { 1920, 945 }, { 2560, 1300 } };
    for (int channels : { 1, 3 }) {
        theApp.bGsrEnable = theApp.bTmpEnable = channels == 3;
        for (const QSize& size : pages) {
            CRecordingDC rec(DeviceCaps::Display(size.width(), size.height()));
            CBackingImage owner;
            owner.Resize(size.width(), size.height());
            COnlinePage page;
            page.Init(&owner);
            page.Layout(&rec, RECT { 0, 0, size.width(), size.height() }, TRUE);
            const RECT panel = page.HrBar.rcGraph;
            const int box = page.HrBar.rcPlot.left;
            int drawn = 0;
            for (const DcRecord* r : rec.Log().Find("Text", 0)) {
                if (r->text != "HR")
                    continue;
                ++drawn;
                const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height()) + ", "
                    + std::to_string(channels) + " channel(s)";
                EXPECT_GE(r->box.left, panel.left + CGraph::kTitleGap) << where;
                EXPECT_LE(r->box.right, box - CGraph::kTitleGap + 1) << where << " (its shadow one pixel right)";
            }
            EXPECT_EQ(drawn, 2) << "the caption and its shadow";
        }
    }
}
