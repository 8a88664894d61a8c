/*
 * Draws two trend graphs and, in the cell between them, a diagram that sets ln HF against ln LF.
 * The panel's Draw walks the three cells: the trends go straight to DrawTrend, while the diagram
 * fetches two series and goes through DrawBalanceCell, which makes the plot square, fills the
 * graph with value pairs and draws the frame last. The graphs live in the panel from one draw to
 * the next; Layout passes in the current, zoomed and hidden cell from the page.
 */
#include "display/ReviewSecondScreen.h"

#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "display/GraphAdjust.h"
#include "display/GraphMath.h"
#include "res/ResourceIds.h"

#include <algorithm>
#include <cmath>

CAbdPanel::CAbdPanel()
{
    LfNorm.bMarks = 1;
    HfNorm.bMarks = 1;
    // The diagram stays out of scaling: GraphOfType knows no type for it and Init applies no
    // settings to it.
    Balance.bCanScale = 0;
}

CGraph* CAbdPanel::GetGraph(int index)
{
    switch (index) {
    case IndexLfNorm:
        return &LfNorm;
    case IndexBalance:
        return &Balance;
    case IndexHfNorm:
        return &HfNorm;
    default:
        return nullptr;
    }
}

CGraph* CAbdPanel::GraphOfType(int type)
{
    if (type == GraphNormLfReviewTrend)
        return &LfNorm;
    if (type == GraphNormHfReviewTrend)
        return &HfNorm;
    return nullptr;
}

void CAbdPanel::Draw(CDC* dc, RECT page, int current, int zoom, int previewed)
{
    if (!dc || !theApp.SessionData)
        return;
    const CSessionData& data = *theApp.SessionData;
    for (int cell = 0; cell < kCells; ++cell) {
        if (cell == previewed || (zoom != 0 && cell != zoom - 1))
            continue;
        if (cell == IndexBalance) {
            CCheckedArray<float> lf, hf;
            std::string lfLabel, hfLabel;
            data.GetParamSeries(PARAM_LF, lf, lfLabel);
            data.GetParamSeries(PARAM_HF, hf, hfLabel);
            // The bottom is raised below by the gap already under it: with the plot ending at 280
            // and the cell at 300 it becomes 260, but it never goes above the top.
            RECT plot;
            if (!GetCellRect(dc, cell, page.left, page.top, page.right, page.bottom, &plot, zoom != 0))
                continue;
            // Room below the diagram for its X title.
            plot.bottom = std::max(plot.top, 2 * plot.bottom - rcCell.bottom);
            Balance.bInnerFrame = 1;
            DrawBalanceCell(dc, lf, hf, &Balance, plot, "Autonomic Balance Diagram", cell == current);
            continue;
        }
        const int param = cell == IndexLfNorm ? PARAM_LF_NORM : PARAM_HF_NORM;
        CCheckedArray<float> values;
        std::string label;
        data.GetParamSeries(param, values, label);
        DrawTrend(dc, GetGraph(cell), cell, page, &values, label.c_str(), cell == current, zoom != 0, param);
    }
}

void CAbdPanel::DrawBalanceCell(CDC* dc, const CCheckedArray<float>& lf, const CCheckedArray<float>& hf, CGraph* graph,
    RECT plot, const char* title, BOOL bSelected)
{
    if (!dc || !graph)
        return;
    graph->clrFill = graph->clrLine = 0x0000FF;
    graph->nYDivisions = graph->nXDivisions = 5;
    graph->nPenStyle = PS_DOT;
    graph->nPenWidth = 1;
    graph->bYScale = graph->bXScale = 1;
    graph->nScaleMode = 1;
    graph->bForceRescale = 0;
    graph->strVerticalTitle = "High Frequency [Ln(ms^2/Hz)]";
    // Off through Setup and the drawing of the points, and on again just before the DrawFrame that
    // finishes the cell.
    graph->bVerticalTitle = 0;

    // Square on the device: millimetres per pixel across and down; a device that reports
    // no size in millimetres has square pixels.
    plot = Collapsed(plot);
    const int horzSize = dc->GetDeviceCaps(HORZSIZE), horzRes = dc->GetDeviceCaps(HORZRES);
    const int vertSize = dc->GetDeviceCaps(VERTSIZE), vertRes = dc->GetDeviceCaps(VERTRES);
    double mmX = 1.0, mmY = 1.0;
    // All four sizes are needed; the factors fall back to 1 together, since one real and one
    // assumed factor would not give a square.
    if (horzSize > 0 && horzRes > 0 && vertSize > 0 && vertRes > 0) {
        mmX = static_cast<double>(horzSize) / horzRes;
        mmY = static_cast<double>(vertSize) / vertRes;
    }
    // The longer side is cut, keeping the left and bottom edges. With 0.25 mm a pixel across and
    // 0.5 mm down, 400 by 300 pixels measure 100 by 150 mm, so the top moves down until the height
    // is 200 pixels, 100 mm.
    const double wide = plot.Width() * mmX, high = plot.Height() * mmY;
    if (wide > high)
        plot.right = plot.left + TruncToInt(high / mmX);
    else
        plot.top = plot.bottom - TruncToInt(wide / mmY);

    graph->Setup(dc, plot, 10.0f, 1.0f, 0.0f, 10.0f, "Low Frequency [Ln(ms^2/Hz)]", title, 0.0f, TRUE, bSelected);
    graph->rcGraph = rcCell;

    // One point (two values) per trial: room for every trial, not only for the five the
    // axis's ten steps would hold.
    const int n = std::min(lf.GetSize(), hf.GetSize());
    graph->nCount = 0;
    if (graph->nCapacity < 2 * n) {
        graph->nWantedCapacity = 2 * n;
        graph->AllocValues();
    }
    // Taken whatever IsLnDisplay says, because the axis titles name logarithms. Zero and negative
    // values have no finite logarithm and pass unchanged.
    const auto ln = [](float v) { return v > 0.0f ? std::log(v) : v; };
    for (int k = 0; k < n; ++k) {
        graph->AddValue(ln(lf.Get(k)));
        graph->AddValue(ln(hf.Get(k)));
    }
    graph->DrawBalanceDiagram(dc, 2, 0, 0);
    graph->bVerticalTitle = 1;
    graph->DrawFrame(dc);
}

void CReviewBalancePage::Init(int arg, CBackingImage* owner)
{
    nArg = arg;
    Panel.SetGrid(arg, CAbdPanel::kCells);
    // 2 is the index of the last cell, not the number of cells.
    CGraphLayout::Init(2, owner);
    ResetGraphViews(*this);
    if (theApp.GraphAdjust) {
        GraphSettings buf;
        theApp.GraphAdjust->ApplyToGraph(GraphNormHfReviewTrend, AxisHfNorm, &buf, &Panel.HfNorm);
        theApp.GraphAdjust->ApplyToGraph(GraphNormLfReviewTrend, AxisLfNorm, &buf, &Panel.LfNorm);
    }
    PublishSelectedGraph(*this);
}

void CReviewBalancePage::Layout(CDC* dc, RECT rc, BOOL)
{
    bBusy = 1;
    Panel.Draw(dc, rc, nCurrent, nZoom, nHidden);
    bBusy = 0;
}

CReviewSecondScreen::CReviewSecondScreen(QWidget* parent)
    : CGraphScreen("CReviewSecondScreen", HID_REVIEW_PAGE3, parent)
{
    page.Init(0, &Picture());
}

CReviewSecondScreen::~CReviewSecondScreen() = default;

void CReviewSecondScreen::LayoutPage(CDC* dc, RECT rc)
{
    page.Layout(dc, rc, TRUE);
}

DWORD CReviewSecondScreen::OnHelpHitTest(POINT pt)
{
    if (GraphUnder(CAbdPanel::IndexLfNorm, pt))
        return HID_REVIEW_LF_NORM;
    if (GraphUnder(CAbdPanel::IndexHfNorm, pt))
        return HID_REVIEW_HF_NORM;
    if (GraphUnder(CAbdPanel::IndexBalance, pt))
        return HID_REVIEW_BALANCE;
    return dwHelpId;
}
