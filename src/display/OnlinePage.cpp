/*
 * Divides the live screen into panels and feeds them from the acquisition buffer. Init marks the
 * views for a reset and applies stored axis settings; Layout then measures each panel, sets up its
 * graph and redraws the values it already holds. Update runs per tick: DrawPanel moves new values
 * into the graphs, draws them and, for the selected graph, draws once more into the preview
 * window. The buffer's new-value marks are cleared only after their last reader, so the order
 * inside Update matters. nZoom, a panel number plus one or 0 for none, limits layout and drawing
 * to one panel.
 */
#include "display/OnlinePage.h"

#include "acquisition/AcquisitionWnd.h"
#include "acquisition/OnlineData.h"
#include "analysis/ParamIndex.h"
#include "context/DeviceTypes.h"
#include "context/ZelApp.h"
#include "display/GraphAdjust.h"
#include "display/GraphMath.h"

#include <algorithm>

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
// A COLORREF has red in its low byte and blue in its high one: 0x0000FF is red, 0xFF0000 blue.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kDarkRed = 0x000080;
constexpr COLORREF kDarkGreen = 0x008000;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kReturnMapColor = 0xC0C0C0;
// The rate of a device that reports none (the acquisition window's own fallback).
constexpr int kFallbackRate = 62;

// The rectangle cut to the room of the outer one: empty rather than crossed or outside.
RECT Within(RECT rc, const RECT& outer)
{
    // Left and top go first because right and bottom are then held at or beyond them. With an
    // outer range of 0 to 50, a crossed 60 to 40 becomes 50 to 50, which is empty. The outer
    // rectangle itself must not be crossed, or the clamps have no valid range.
    rc.left = std::clamp(rc.left, outer.left, outer.right);
    rc.top = std::clamp(rc.top, outer.top, outer.bottom);
    rc.right = std::clamp(rc.right, rc.left, outer.right);
    rc.bottom = std::clamp(rc.bottom, rc.top, outer.bottom);
    return rc;
}

int EnabledChannels()
{
    return (theApp.bHrtEnable ? 1 : 0) + (theApp.bGsrEnable ? 1 : 0) + (theApp.bTmpEnable ? 1 : 0);
}

int SampleRate()
{
    const int rate = theApp.AcqWnd ? theApp.AcqWnd->GetSampleRate() : 0;
    // The result is used as a divisor for the signal's time step, so it must never be 0.
    return rate > 0 ? rate : kFallbackRate;
}

// Filled by position in LayoutGraph, where all values are plain floats: reordering the members
// would silently swap spans and origins.
struct ViewDefaults {
    float xSpan, step, yBase, ySpan, xStart;
};

} // namespace

COnlinePage::COnlinePage()
{
    HrTrend.nScaleMode = 0;
    HrTrend.bMovingGrid = 1;
    HrTrend.bTimeLabels = 1;
    GsrTrend.nScaleMode = 0;
    GsrTrend.bMovingGrid = 1;
    GsrTrend.bTimeLabels = 1;
    HrDiagram.nScaleMode = 1;
    HrDiagram.bXYDiagram = 1;
    Signal.nScaleMode = 0;
}

COnlinePage::~COnlinePage() = default;

// The array must keep the order of the panel enumerators. An index outside it gives null, but the
// layout and drawing methods use the result unchecked, so they must be called with valid panels.
CGraph* COnlinePage::PanelGraph(int panel)
{
    CGraph* graphs[kPanels] = { &HrTrend, &GsrTrend, &HrDiagram, &Signal, &HrBar, &GsrBar, &TmpBar };
    return panel >= 0 && panel < kPanels ? graphs[panel] : nullptr;
}

CGraph* COnlinePage::GetGraph()
{
    // Only the graphs up to the signal can be the selected graph; a value box gives null.
    return nCurrent >= PanelHrTrend && nCurrent <= PanelSignal ? PanelGraph(nCurrent) : nullptr;
}

BOOL COnlinePage::IsGraphShown(int index) const
{
    if (index == PanelGsrTrend && !theApp.bGsrEnable)
        return FALSE;
    return CGraphLayout::IsGraphShown(index);
}

void COnlinePage::Init(CBackingImage* owner)
{
    CGraphLayout::Init(PanelSignal, owner);
    for (int p = PanelHrTrend; p <= PanelSignal; ++p)
        PanelGraph(p)->bViewReset = 1;
    HrDiagram.bForceRescale = 0;
    // Without the adjust object the graphs keep their own settings.
    if (theApp.GraphAdjust) {
        struct Applied {
            CGraph* graph;
            int type, kind;
        };
        const Applied order[] = {
            { &HrTrend, GraphHrTrend, AxisHeartRate },
            { &GsrTrend, GraphGsrTrend, AxisGsr },
            { &Signal, GraphPpgTrend, AxisSignal },
            { &HrDiagram, GraphHrDiagram, AxisHeartRate },
            { &HrBar, GraphHrBar, AxisHeartRate },
            { &GsrBar, GraphGsrBar, AxisGsr },
            { &TmpBar, GraphTmpBar, AxisTemperature },
        };
        for (const Applied& a : order) {
            // A fresh buffer for each graph keeps one graph's settings from carrying over to the
            // next; the result is kept in the graph, not here.
            GraphSettings buf;
            theApp.GraphAdjust->ApplyToGraph(a.type, a.kind, &buf, a.graph);
        }
    }
    theApp.nSelGraphScale = AxisHeartRate;
    theApp.nSelGraph = GraphHrTrend;
    nUpdateCount = 0;
}

// Besides returning the plot area this paints the panel's background and edge and stores rcPanel
// and, for the trends, nStripHeight. SetLayoutOptions and LayoutGraph read those, so it has to run
// before them for the same panel.
RECT COnlinePage::GetPanelRect(CDC* pDC, int panel, RECT page)
{
    page = Collapsed(page);
    const int W = page.Width(), H = page.Height();
    const int L = page.left, T = page.top, R = page.right, B = page.bottom;
    const int n = EnabledChannels();
    // The right column is wider when fewer than three channels are on: of 800 pixels it takes 250
    // instead of 200.
    const int side = n == 3 ? W / 4 : 5 * W / 16;
    const int xs = R - side;
    // Two equal rows over a signal strip of about a sixth: a height of 600 gives rows of 250 and
    // leaves 100 for the strip.
    const int h = (H - H / 6) / 2;
    // Five digits are measured, and the margins left of the plots are derived from that width, so
    // they follow the font.
    const SIZE ext = pDC->GetTextExtent(std::string("999999").substr(0, 5));
    const int mT = std::max({ h / 10, ext.cy + 8, 18 });
    const int b = std::max(ext.cx, 64);
    const int r = std::max((W - side) / 20, ext.cx / 5);

    RECT outer {};
    switch (panel) {
    case PanelHrTrend:
        // With GSR off, the heart rate trend also takes the row below it.
        outer = theApp.bGsrEnable ? RECT { L, T, xs, T + h } : RECT { L, T, xs, T + 2 * h };
        break;
    case PanelGsrTrend:
        outer = { L, T + h, xs, T + 2 * h };
        break;
    case PanelHrDiagram:
        // With fewer than three channels the diagram grows upwards by a third of a row. For h =
        // 250 it starts at T + 167, just under the single-channel value box, which ends at T +
        // 166; a change to one needs the other checked.
        outer = { xs, n == 3 ? T + h : T + h - h / 3, R, T + 2 * h };
        break;
    case PanelSignal:
        outer = { L, T + 2 * h, R, B };
        break;
    default:
        outer = { xs, T, R, n == 1 ? T + 2 * (h / 3) : T + h / 3 };
        break;
    }
    // A zoomed graph gets the whole page; value boxes past the signal are never enlarged.
    if (nZoom && panel == nZoom - 1 && panel <= PanelSignal)
        outer = page;
    outer = Collapsed(outer);

    pDC->FillSolidRect(outer, theApp.clrBackground);
    rcPanel = outer;

    RECT plot {};
    switch (panel) {
    case PanelHrTrend:
    case PanelGsrTrend:
        // The value strip is two pixels lower than the margin above the plot, so it fits in there.
        // The plot itself is then the same as the diagram's.
        nStripHeight = mT - 2;
        [[fallthrough]];
    case PanelHrDiagram:
        plot = { outer.left + ext.cx + 10, outer.top + mT, outer.right - 10, outer.bottom - mT };
        break;
    case PanelSignal:
        plot = { outer.left + 10, outer.top + mT, outer.right - 10, outer.bottom - 6 };
        break;
    default: {
        // A box 83 high gives (83 - 28) / 2 = 27, halved to 13, which leaves a plot of 57. The
        // lower limit of 6 keeps a margin of at least 3 in a very low box.
        const int m = std::max(6, (outer.Height() - 28) / 2) / 2;
        // The wide left margin holds the caption: with digits no wider than 64 pixels it is 64 +
        // 48 = 112.
        plot = { outer.left + b + 3 * b / 4, outer.top + m, outer.right - r / 4, outer.bottom - m };
        break;
    }
    }
    pDC->Draw3dRect(outer, kBlack, kWhite);
    // A narrow or minimised page leaves an empty plot, never one with crossed edges.
    return Within(plot, outer);
}

void COnlinePage::SetLayoutOptions(int panel, CDC* pDC)
{
    switch (panel) {
    case PanelHrTrend:
        HrTrend.clrFill = kRed;
        HrTrend.clrLine = kDarkRed;
        // The strip height is the one GetPanelRect has just stored, so that call must come first.
        HrTrend.SetValueStrip(pDC, nStripHeight);
        break;
    case PanelGsrTrend:
        GsrTrend.clrFill = kDarkGreen;
        GsrTrend.clrLine = kDarkGreen;
        GsrTrend.SetValueStrip(pDC, nStripHeight);
        break;
    case PanelHrDiagram:
        HrDiagram.clrFill = kRed;
        HrDiagram.clrLine = kRed;
        HrDiagram.nPenStyle = PS_DOT;
        HrDiagram.nPenWidth = 1;
        break;
    case PanelSignal:
        Signal.bXLabels = 0;
        Signal.bYLabels = 0;
        Signal.clrLine = kBlue;
        // An ECG's view comes from the set-up defaults, not from the stored scales.
        if (DeviceTypes::Chosen().ecg)
            Signal.bAdjusted = 0;
        break;
    default:
        HrBar.nTitlePos = 1;
        HrBar.nXDivisions = 1;
        HrBar.bFillPlot = 0;
        HrBar.bYScale = 0;
        HrBar.bXScale = 0;
        HrBar.clrFill = kBlue;
        HrBar.clrLine = kGreen;
        HrBar.bPensDirty = 1;
        break;
    }
}

// The steps depend on each other: the rectangle gives the strip height, the options must be in the
// graph before Setup, and the stored values are drawn last, over the fresh background. While
// zoomed, other panels return before anything is painted, so they cannot overwrite the enlarged
// one.
void COnlinePage::LayoutGraph(CDC* pDC, RECT rc, BOOL, int panel)
{
    if (!pDC || panel < PanelHrTrend || panel > PanelHrBar || panel == nHidden)
        return;
    if (nZoom && panel != nZoom - 1)
        return;
    const RECT plot = GetPanelRect(pDC, panel, rc);
    CGraph& graph = *PanelGraph(panel);
    SetLayoutOptions(panel, pDC);
    // The smallest span the Adjust Scales dialog leaves a live graph.
    graph.fMinYSpan = 20.0f;

    ViewDefaults view {};
    std::string name;
    switch (panel) {
    case PanelHrTrend:
        // The default view spans 120 along x and 50 to 150 along y, with one step per heart rate
        // update.
        view = { 120.0f, theApp.fHrtUpdate, 50.0f, 100.0f, 0.0f };
        name = "Heart Rate";
        break;
    case PanelGsrTrend:
        view = { 120.0f, theApp.fGsrUpdate, 0.0f, 2000.0f, 0.0f };
        name = "GSR";
        break;
    case PanelHrDiagram:
        // Both axes run from 50 to 90, since the return map plots heart rates against heart rates.
        view = { 40.0f, 0.1f, 50.0f, 40.0f, 50.0f };
        name = "HRT Variability";
        break;
    case PanelSignal: {
        const OnlineData* data = theApp.OnlineBuf.get();
        const float yMin = data ? data->fYMin : 0.0f;
        const float yMax = data ? data->fYMax : 0.0f;
        // Five seconds of signal at one sample per step: at 250 samples a second the step is 0.004
        // and the view holds 1250. The vertical range comes from the acquisition buffer.
        view = { 5.0f, 1.0f / static_cast<float>(SampleRate()), yMin, yMax - yMin, 0.0f };
        GetParamName(PARAM_PRIMARY_SIGNAL, name);
        break;
    }
    default:
        name = "HR";
        // The caption left of the box keeps from the panel's edge the gap it keeps from
        // the box: a font too wide for that room is made smaller.
        HrBar.nTitleFontHeight = CGraph::FitTitleHeight(
            pDC, name, (plot.Height() / 6) * 3, plot.left - CGraph::kTitleGap - (rcPanel.left + CGraph::kTitleGap));
        view = { 1.0f, 1.0f, 0.0f, 200.0f, 0.0f };
        break;
    }
    graph.Setup(pDC, plot, view.xSpan, view.step, view.yBase, view.ySpan, "", name.c_str(), view.xStart, FALSE,
        panel == nCurrent);
    // A click anywhere in the panel selects its graph.
    graph.rcGraph = rcPanel;
    RedrawValues(pDC, panel);
}

// Layout has painted over the old curves, so they are drawn again from the values the graphs hold;
// nothing is added. Value boxes keep no curve and fall through to the default.
void COnlinePage::RedrawValues(CDC* pDC, int panel)
{
    CGraph& graph = *PanelGraph(panel);
    if (graph.bHalt || graph.nCount <= 0)
        return;
    switch (panel) {
    case PanelHrTrend:
    case PanelGsrTrend:
    case PanelSignal:
        graph.DrawPolyline(pDC);
        break;
    case PanelHrDiagram:
        graph.DrawReturnMap(pDC, 1, 1, kReturnMapColor);
        break;
    default:
        break;
    }
}

void COnlinePage::Layout(CDC* pDC, RECT rc, BOOL bPaint)
{
    if (!pDC)
        return;
    // The whole page is cleared once, so areas of switched-off channels or of panels left out by
    // the zoom show plain background.
    pDC->FillSolidRect(Collapsed(rc), theApp.clrBackground);
    for (int panel = PanelHrTrend; panel < kPanels; ++panel) {
        if ((panel == PanelGsrTrend || panel == PanelGsrBar) && !theApp.bGsrEnable)
            continue;
        if (panel == PanelTmpBar && !theApp.bTmpEnable)
            continue;
        LayoutGraph(pDC, rc, bPaint, panel);
    }
    // Draws the value box in its starting state, without a heart rate; a zoomed page has no box.
    if (!nZoom)
        HrBar.DrawValueLabel(pDC, 0.0f, FALSE);
}

// Pass 0 takes in the new values and draws on the page; pass 1 repeats only the drawing, in the
// preview window. The second pass draws even when nothing was added, so the preview keeps up with
// the selected graph.
void COnlinePage::DrawPanel(CDC* pDC, OnlineData* data, int panel)
{
    bBusy = 1;
    const bool preview = pPreviewWnd && panel == nCurrent && panel <= nLastSelectable;
    std::unique_ptr<CDC> previewDc;
    bool appended = false;
    for (int pass = 0; pass < (preview ? 2 : 1); ++pass) {
        CDC* dc = pDC;
        if (pass == 1) {
            previewDc = pPreviewWnd->GetDC();
            dc = previewDc.get();
        }
        // A hidden panel is left out on the page only; the preview still draws it. The zoom
        // applies to both passes. Values are added whether or not the panel is drawn, so its curve
        // has no gap later.
        const bool draw = (nZoom == 0 || nZoom - 1 == panel) && !(pass == 0 && panel == nHidden);
        CGraph* graph = PanelGraph(panel);
        switch (panel) {
        case PanelHrTrend:
        case PanelHrDiagram:
            if (pass == 0) {
                const int count = data->HrTrend.GetSize();
                const int added = data->nNewHr;
                // The new values are the last ones of the buffer: with 50 stored and 3 new,
                // indexes 47 to 49 are added. A count that does not fit the buffer adds nothing.
                if (added > 0 && added <= count) {
                    for (int i = count - added; i < count; ++i)
                        graph->AddValue(data->HrTrend.Get(i));
                    appended = true;
                }
            }
            if (draw && (appended || pass == 1) && !graph->bHalt) {
                if (panel == PanelHrTrend)
                    graph->DrawPolyline(dc);
                else
                    graph->DrawReturnMap(dc, 1, 1, kReturnMapColor);
            }
            break;
        case PanelSignal:
            // The samples go in once, also when the preview draws them a second time.
            if (pass == 0) {
                for (int i = 0; i < data->Raw.GetSize(); ++i)
                    graph->AddValue(data->Raw.Get(i));
                appended = data->Raw.GetSize() > 0;
            }
            if (draw && (appended || pass == 1) && !graph->bHalt)
                graph->DrawPolyline(dc);
            break;
        case PanelHrBar:
            HrBar.nCount = 0;
            // No heart rate yet (the ECG units' detector is still learning): the box
            // stays as the layout left it.
            if (draw && !theApp.bTrialStarting && fLastHr > 0.0f)
                HrBar.DrawValueLabel(dc, fLastHr, 1);
            break;
        default:
            break;
        }
    }
    // The raw samples are used up here, even if the graph was halted or not drawn; otherwise the
    // next tick would add them a second time.
    if (panel == PanelSignal)
        data->Raw.SetSize(0, 100);
    bBusy = 0;
}

void COnlinePage::Update(CDC* pDC, OnlineData* data)
{
    if (!data)
        return;
    DrawPanel(pDC, data, PanelSignal);
    DrawPanel(pDC, data, PanelHrTrend);
    DrawPanel(pDC, data, PanelGsrTrend);
    DrawPanel(pDC, data, PanelHrDiagram);
    // A tick without a valid rate keeps the previous one, so the box does not drop to zero between
    // beats. This must come before the boxes are drawn.
    if (data->fLastHr > 0.0f)
        fLastHr = data->fLastHr;
    // The boxes are drawn on the tick that finds the count full, and that tick does not count: a
    // limit of 4 would mean every fifth call.
    if (nUpdateCount >= kValueBoxTicks) {
        DrawPanel(pDC, data, PanelHrBar);
        DrawPanel(pDC, data, PanelGsrBar);
        DrawPanel(pDC, data, PanelTmpBar);
        nUpdateCount = 0;
    } else {
        ++nUpdateCount;
    }
    // Cleared last because the trend and the diagram both take their new values by this count.
    data->nNewHr = 0;
}

void COnlinePage::Reset()
{
    // A trial starting again shows no heart rate until its first shown beat.
    fLastHr = 0.0f;
    // With a count of 0 a new layout draws no old curve. Scales, zoom and selection are left as
    // they are.
    for (CGraph* graph : { &Signal, &HrTrend, &GsrTrend, &HrDiagram })
        graph->nCount = 0;
    for (CGraph* graph : { &Signal, &HrTrend, &GsrTrend })
        graph->nTotalAdded = 0;
}

// Only marks the graphs for a reset and moves the selection back to the heart rate trend; the
// stored values stay.
void COnlinePage::ResetViewRanges()
{
    for (int p = PanelHrTrend; p <= PanelSignal; ++p)
        PanelGraph(p)->bViewReset = 1;
    nCurrent = PanelHrTrend;
}
