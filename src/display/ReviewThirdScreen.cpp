/*
 * Joins the trials of a session into one long series per channel and shows a window of it that a
 * slider moves. BuildSeries collects the values and trial marks; Draw stores each cell's value
 * count, limits its offset and draws from there. UpdateSliders turns those counts and the chart's
 * capacity and span into slider ranges, so it must follow a draw; OnHScroll goes from slider
 * position to offset and redraws the one chart. Counts, offsets and sliders go by cell, and
 * KindOfCell maps a cell to its channel, as the cells close up when a channel is off.
 */
#include "display/ReviewThirdScreen.h"

#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "display/GraphAdjust.h"
#include "display/GraphMath.h"
#include "res/ResourceIds.h"

#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kStripHeight = 16; // each cell's band for its slider
constexpr int kSliderHeight = 15;
// A whole session grows the work array in large steps, not by a hundred values at a time.
constexpr int kWorkGrowth = 1 << 16;

int ProtocolTrials()
{
    return static_cast<int>(theApp.curProtocol.Trials.size());
}

bool Usable(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

// A trial's mark where its values start; a trial that added none leaves its place to the
// next one, so that no two marks share an index.
void MarkTrialStart(CGraph& chart, int index, COLORREF clr)
{
    // If GSR trial 0 adds nothing, trial 1 also starts at index 0 and the mark there takes its
    // colour. Only the last mark is compared, so indexes must come in rising order.
    if (!chart.aMarks.empty() && chart.aMarks.back().nIndex == index)
        chart.aMarks.back().clr = clr;
    else
        chart.AddMark(index, clr);
}

constexpr UINT kSliderIds[3] = { IDW_HR_SLIDER, IDW_GSR_SLIDER, IDW_TMP_SLIDER };
constexpr const char* kSliderNames[3] = { "HrSlider", "GsrSlider", "TmpSlider" };
// Indexed by kind, while the ids and names above go by cell: with GSR off, TMP sits in cell 1 with
// the second slider but keeps its own help id.
constexpr DWORD kChartHelp[3] = { HID_REVIEW_HR_CHART, HID_REVIEW_GSR_CHART, HID_REVIEW_TMP_CHART };

} // namespace

void AppendHrChartValues(const CCheckedArray<float>& intervals, bool newFormat, CCheckedArray<float>& out)
{
    double elapsed = 0.0; // seconds of beats so far
    long long added = 0;
    for (float v : intervals) {
        out.Add(v);
        ++added;
        if (!newFormat)
            continue;
        if (Usable(v))
            elapsed += static_cast<double>(v) * 0.001;
        // Checked once a beat, so a beat gives two values at most. Beats of 800 ms: after the
        // first, 1 value against floor(1.6) = 1, no copy; after the second, 2 against floor(3.2) =
        // 3, one copy, making 3.
        if (static_cast<double>(added) < std::floor(2.0 * elapsed)) {
            out.Add(v);
            ++added;
        }
    }
}

void ChartIntervalsToRates(CCheckedArray<float>& values)
{
    const int n = values.GetSize();
    int above = 0;
    for (float v : values)
        if (v > 200.0f)
            ++above;
    // Integer division: of 10 values 3 must exceed 200, since 10 / 4 is 2. An empty array returns
    // here too. Past this point the whole array is converted, 800 becoming 75.
    if (above <= n / 4)
        return;
    float* p = values.GetData();
    for (int i = 0; i < n; ++i)
        p[i] = Usable(p[i]) ? 60000.0f / p[i] : 0.0f;
}

int ChartSlider::OffsetOf(int position) const
{
    if (!bEnabled || !(fSecondsPerValue > 0.0))
        return 0;
    const double offset = std::trunc(static_cast<double>(std::max(0, position)) / fSecondsPerValue);
    return static_cast<int>(std::clamp(offset, 0.0, static_cast<double>(nMaxOffset)));
}

ChartSlider ChartSliderOf(int count, int capacity, float xSpan)
{
    ChartSlider s;
    if (capacity <= 0 || !Usable(xSpan))
        return s;
    s.fSecondsPerValue = static_cast<double>(xSpan) / capacity;
    s.nMaxOffset = std::max(0, count - capacity);
    s.bEnabled = capacity < count;
    if (s.bEnabled) {
        // Rounded up so that the last position reaches the last offset. With 403 values, a
        // capacity of 400 and a span of 200, a value takes 0.5 and the 3 surplus values 1.5, so
        // nMax is 2; OffsetOf(2) gets 4 and cuts it to nMaxOffset, 3.
        const double last = std::ceil(static_cast<double>(count - capacity) * s.fSecondsPerValue);
        s.nMax = static_cast<int>(std::min(last, static_cast<double>(std::numeric_limits<int>::max())));
    }
    return s;
}

// ---------------------------------------------------------------- the panel

CReviewChartPanel::CReviewChartPanel()
{
    bOneColumn = 1;
    bStrip = 1;
}

int CReviewChartPanel::ChartCount()
{
    return 1 + (theApp.bGsrEnable ? 1 : 0) + (theApp.bTmpEnable ? 1 : 0);
}

// Must agree with ChartCount: with TMP on and GSR off there are 2 charts, cell 1 is KindTmp and
// cell 2 has none.
int CReviewChartPanel::KindOfCell(int cell)
{
    switch (cell) {
    case 0:
        return KindHr;
    case 1:
        return theApp.bGsrEnable ? KindGsr : (theApp.bTmpEnable ? KindTmp : -1);
    case 2:
        return theApp.bGsrEnable && theApp.bTmpEnable ? KindTmp : -1;
    default:
        return -1;
    }
}

CGraph* CReviewChartPanel::GetGraph(int cell)
{
    switch (KindOfCell(cell)) {
    case KindHr:
        return &HrChart;
    case KindGsr:
        return &GsrChart;
    case KindTmp:
        return &TmpChart;
    default:
        return nullptr;
    }
}

// Goes by type, not by cell, so it finds a chart even while its channel is off.
CGraph* CReviewChartPanel::GraphOfType(int type)
{
    switch (type) {
    case GraphHrReview:
        return &HrChart;
    case GraphGsrReview:
        return &GsrChart;
    case GraphTmpReview:
        return &TmpChart;
    default:
        return nullptr;
    }
}

void CReviewChartPanel::BuildSeries(int kind, CGraph& chart, CCheckedArray<float>& out, std::string& label)
{
    CSessionData* data = theApp.SessionData.get();
    chart.bMarks = 1;
    chart.ClearMarks();
    if (kind == KindHr) {
        if (data)
            data->GetParamLabel(PARAM_HR, label);
        if (pTachograms)
            pTachograms->LoadTrialLines();
        const bool newFormat = theApp.IsNewFormatRow() != 0;
        for (int k = 0; pTachograms && k < ProtocolTrials(); ++k) {
            const CCheckedArray<float>* intervals = pTachograms->Tachogram(k);
            if (!intervals)
                continue;
            const int start = out.GetSize();
            AppendHrChartValues(*intervals, newFormat, out);
            if (out.GetSize() > start)
                MarkTrialStart(chart, start, CGraph::GetTrialColor(k));
        }
        // Done once over all the trials, so that they share one unit. It replaces values in place,
        // which leaves the mark indexes right.
        ChartIntervalsToRates(out);
        return;
    }
    if (data)
        data->GetParamLabel(kind, label);
    // Stands even if no trial adds a value; the first trial that does recolours it.
    chart.AddMark(0, CGraph::GetTrialColor(0));
    for (int k = 0; data && k < ProtocolTrials(); ++k) {
        const int start = out.GetSize();
        if (data->GetSeries(kind, k, out, label, TRUE))
            MarkTrialStart(chart, start, CGraph::GetTrialColor(k));
    }
}

void CReviewChartPanel::Draw(CDC* dc, RECT page, int current, int zoom, int previewed)
{
    if (!dc)
        return;
    const int n = ChartCount();
    // Set on each draw, as the number of charts follows the channel switches.
    SetGrid(nSet, n);
    CCheckedArray<float> work;
    work.SetSize(0, kWorkGrowth);
    std::string label;
    for (int cell = 0; cell < n; ++cell) {
        if (cell == previewed || (nScrolled != 0 && cell != nScrolled - 1) || (zoom != 0 && cell != zoom - 1))
            continue;
        const int kind = KindOfCell(cell);
        CGraph* chart = GetGraph(cell);
        if (!chart)
            continue;
        // BuildSeries appends, so the shared array must be emptied for each cell.
        work.SetSize(0);
        label.clear();
        // The smallest span the Adjust Scales dialog leaves a chart.
        chart->fMinYSpan = 20.0f;
        float step = theApp.fHrtUpdate, yBase = 0.0f, ySpan = 2000.0f;
        if (kind == KindHr) {
            AxisScale hr;
            hr.nMin = 10;
            hr.nMax = 210;
            if (theApp.GraphAdjust)
                theApp.GraphAdjust->GetAxisScale(AxisHeartRate, &hr);
            chart->fYMin = static_cast<float>(hr.nMin);
            chart->fYMax = static_cast<float>(hr.nMax);
            yBase = chart->fYMin;
            ySpan = chart->fYMax;
        } else if (kind == KindGsr) {
            step = theApp.fGsrUpdate;
        } else {
            step = theApp.fTmpUpdate;
            yBase = -2000.0f;
        }
        BuildSeries(kind, *chart, work, label);
        nCounts[cell] = work.GetSize();
        nOffsets[cell] = std::clamp(nOffsets[cell], 0, std::max(0, nCounts[cell] - 1));
        DrawSeries(dc, &work, chart, cell, page, label.c_str(), cell == current, zoom != 0, step, yBase, ySpan,
            nOffsets[cell]);
        if (kind == KindHr && chart->fYBase < chart->fYMin)
            chart->fYBase = chart->fYMin;
        // The graph ends above the slider strip: in a cell ending at 300 its bottom is 284, where
        // UpdateSliders puts a slider 15 high, one pixel short of the cell's end.
        chart->rcGraph = rcCell;
        chart->rcGraph.bottom = std::max(rcCell.top, rcCell.bottom - kStripHeight);
        chart->DrawFrame(dc);
    }
}

// ---------------------------------------------------------------- the page

void CReviewSignalPage::Init(int arg, CBackingImage* owner)
{
    nArg = arg;
    const int n = CReviewChartPanel::ChartCount();
    Panel.SetGrid(arg, n);
    // Stepping passes through index n, where no chart is current.
    CGraphLayout::Init(n, owner);
    ResetGraphViews(*this);
    for (int& offset : Panel.nOffsets)
        offset = 0;
    if (theApp.GraphAdjust) {
        GraphSettings buf;
        theApp.GraphAdjust->ApplyToGraph(GraphHrReview, AxisHeartRate, &buf, &Panel.HrChart);
        theApp.GraphAdjust->ApplyToGraph(GraphGsrReview, AxisGsr, &buf, &Panel.GsrChart);
        theApp.GraphAdjust->ApplyToGraph(GraphTmpReview, AxisTemperature, &buf, &Panel.TmpChart);
    }
    SelectFirstGraph();
}

void CReviewSignalPage::Layout(CDC* dc, RECT rc, BOOL)
{
    bBusy = 1;
    Panel.Draw(dc, rc, nCurrent, nZoom, nHidden);
    bBusy = 0;
}

void CReviewSignalPage::SelectFirstGraph()
{
    nCurrent = 0;
    PublishSelectedGraph(*this);
}

// ---------------------------------------------------------------- the screen

CReviewThirdScreen::CReviewThirdScreen(QWidget* parent)
    : CGraphScreen("CReviewThirdScreen", HID_REVIEW_PAGE4, parent)
{
    for (int i = 0; i < 3; ++i) {
        QSlider& s = sliders[i];
        s.setParent(this);
        s.setOrientation(Qt::Horizontal);
        s.setTickPosition(QSlider::NoTicks);
        s.setObjectName(kSliderNames[i]);
        s.setProperty("controlId", kSliderIds[i]);
        s.setGeometry(0, 0, 10, 10);
        s.setRange(0, 0);
        s.hide();
        // actionTriggered comes from the user's slider actions, not from setValue or setRange, so
        // Init and UpdateSliders do not set off a scroll.
        connect(&s, &QSlider::actionTriggered, this, [this, i](int) { OnHScroll(i); });
    }
    page.Init(0, &Picture());
}

CReviewThirdScreen::~CReviewThirdScreen() = default;

void CReviewThirdScreen::Init()
{
    page.Init(0, &Picture());
    for (QSlider& s : sliders)
        s.setValue(0);
}

void CReviewThirdScreen::LayoutPage(CDC* dc, RECT rc)
{
    page.Layout(dc, rc, TRUE);
}

void CReviewThirdScreen::UpdateSliders(BOOL bMove)
{
    CReviewChartPanel& panel = page.Panel;
    for (int i = 0; i < 3; ++i) {
        const CGraph* chart = page.GraphAt(i);
        QSlider& s = sliders[i];
        if (!chart) {
            s.hide();
            continue;
        }
        const ChartSlider numbers = ChartSliderOf(panel.nCounts[i], chart->nCapacity, chart->fXSpan);
        s.setProperty("helpContextId", static_cast<uint>(kChartHelp[CReviewChartPanel::KindOfCell(i)]));
        if (bMove) {
            s.setGeometry(chart->rcPlot.left, chart->rcGraph.bottom, std::max(0, chart->rcPlot.width), kSliderHeight);
            s.show();
        }
        s.setEnabled(numbers.bEnabled);
        s.setRange(0, numbers.nMax);
        // Draw lets the offset run to the last value; here it stops at the last full view. With
        // 1000 values and a capacity of 400 that is 600, not 999.
        if (panel.nOffsets[i] > numbers.nMaxOffset)
            panel.nOffsets[i] = numbers.nMaxOffset;
        // Comes after the show and setEnabled above, which would otherwise undo it.
        if (page.nZoom != 0 && page.nZoom - 1 != i) {
            s.setEnabled(false);
            s.hide();
        }
    }
}

void CReviewThirdScreen::OnHScroll(int i)
{
    CReviewChartPanel& panel = page.Panel;
    const CGraph* chart = page.GraphAt(i);
    if (!chart)
        return;
    const ChartSlider numbers = ChartSliderOf(panel.nCounts[i], chart->nCapacity, chart->fXSpan);
    // sliderPosition, not value: Qt emits actionTriggered after moving the position but before the
    // value follows.
    const int offset = numbers.OffsetOf(sliders[i].sliderPosition());
    // At 2 seconds a value, positions 4 and 5 both give offset 2, and nothing needs drawing.
    if (offset == panel.nOffsets[i])
        return;
    panel.nOffsets[i] = offset;
    const int previous = page.nCurrent;
    page.nCurrent = i;
    // Limits Draw to this chart; it must go back to 0 after the layout, or later draws would leave
    // out the others.
    panel.nScrolled = i + 1;
    {
        const std::unique_ptr<CDC> dc = Picture().GetDC();
        page.Layout(dc.get(), ClientRect(), FALSE);
    }
    panel.nScrolled = 0;
    // The chart scrolled is the current one now; the frames show it.
    if (previous != i) {
        page.DrawAll();
        PublishSelectedGraph(page);
    }
    KeepPicture();
}

void CReviewThirdScreen::resizeEvent(QResizeEvent* event)
{
    CGraphScreen::resizeEvent(event);
    if (!isVisible())
        return;
    // The redraw comes first, as the sliders are placed and ranged by the rectangles and counts
    // that Draw stores.
    Redraw();
    UpdateSliders(TRUE);
}

DWORD CReviewThirdScreen::OnHelpHitTest(POINT pt)
{
    for (int cell = 0; cell < 3; ++cell) {
        const int kind = CReviewChartPanel::KindOfCell(cell);
        // The kind is tested first because -1 must not index kChartHelp.
        if (kind >= 0 && GraphUnder(cell, pt))
            return kChartHelp[kind];
    }
    return dwHelpId;
}
