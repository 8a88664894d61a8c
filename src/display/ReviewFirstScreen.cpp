/*
 * Draws the session's trend graphs four at a time, from one of two sets of parameters. A draw
 * starts in LayoutPage and goes through LayoutSet to the panel, which looks up each cell's
 * parameter, reads its series, takes logarithms where they apply and hands the values to
 * DrawTrend. The table and the panel's eight graphs share one order, set times four plus cell, and
 * the set selector decides which half GetGraph reads. The screen's constructor sets up the page,
 * both sets at once, before any layout.
 */
#include "display/ReviewFirstScreen.h"

#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "display/GraphAdjust.h"
#include "res/ResourceIds.h"

#include <cmath>

const TrendCell kTrendCells[2][4] = {
    { { PARAM_MEAN_NN, GraphIbiMeanReviewTrend, AxisMeanNn }, { PARAM_SDNN, GraphSdnnReviewTrend, AxisSdnn },
        { PARAM_RMSSD, GraphRmssdReviewTrend, AxisRmssd }, { PARAM_LF_HF, GraphLfHfReviewTrend, AxisLfHf } },
    { { PARAM_LF, GraphLfReviewTrend, AxisLf }, { PARAM_HF, GraphHfReviewTrend, AxisHf },
        { PARAM_VLF, GraphVlfReviewTrend, AxisVlf }, { PARAM_TOTAL_POWER, GraphTpReviewTrend, AxisTotalPower } },
};

CTrendGraphPanel::CTrendGraphPanel()
{
    for (CGraph& g : Graphs)
        g.bMarks = 1;
}

CGraph* CTrendGraphPanel::GetGraph(int cell)
{
    if (cell < 0 || cell >= kCells)
        return nullptr;
    // Set B starts at index 4, so its cell 2, VLF, is Graphs[6].
    return &Graphs[(nSetSelector != 0 ? kCells : 0) + cell];
}

CGraph* CTrendGraphPanel::GraphOfType(int type)
{
    for (int set = 0; set < 2; ++set)
        for (int cell = 0; cell < kCells; ++cell)
            if (kTrendCells[set][cell].nGraphType == type)
                return &Graphs[set * kCells + cell];
    return nullptr;
}

void CTrendGraphPanel::Draw(CDC* dc, RECT page, int current, int zoom, int previewed, int set)
{
    // Stored before the early return, so that GetGraph follows the requested set even when nothing
    // can be drawn.
    nSetSelector = set != 0 ? 1 : 0;
    if (!dc || !theApp.SessionData)
        return;
    for (int cell = 0; cell < kCells; ++cell) {
        // zoom counts from 1 because 0 means no zoom: a zoom of 3 leaves cell 2 alone.
        if (cell == previewed || (zoom != 0 && cell != zoom - 1))
            continue;
        const TrendCell& c = kTrendCells[nSetSelector][cell];
        CCheckedArray<float> values;
        std::string label;
        theApp.SessionData->GetParamSeries(c.nParam, values, label);
        // Ratios and band powers as logarithms; Mean NN, SDNN and RMS-SD as they are.
        if (theApp.IsLnDisplay() && (nSetSelector == 1 || c.nParam == PARAM_LF_HF)) {
            // A 0 stays 0, as its logarithm would be minus infinity; an LF/HF of 1 becomes 0 as
            // well.
            for (int i = 0; i < values.GetSize(); ++i)
                if (values[i] != 0.0f)
                    values[i] = std::log(values[i]);
        }
        DrawTrend(dc, GetGraph(cell), cell, page, &values, label.c_str(), cell == current, zoom != 0, c.nParam);
    }
}

void CReviewTrendPage::Init(int arg, CBackingImage* owner)
{
    nArg = arg;
    Panel.SetGrid(arg, CTrendGraphPanel::kCells);
    CGraphLayout::Init(3, owner);
    ResetGraphViews(*this);
    if (theApp.GraphAdjust) {
        // Both sets get their settings here, so switching sets needs no new Init.
        for (int set = 0; set < 2; ++set) {
            for (int cell = 0; cell < CTrendGraphPanel::kCells; ++cell) {
                const TrendCell& c = kTrendCells[set][cell];
                GraphSettings buf;
                theApp.GraphAdjust->ApplyToGraph(
                    c.nGraphType, c.nAxisKind, &buf, &Panel.Graphs[set * CTrendGraphPanel::kCells + cell]);
            }
        }
    }
    PublishSelectedGraph(*this);
}

void CReviewTrendPage::Layout(CDC* dc, RECT rc, BOOL bPaint)
{
    LayoutSet(dc, rc, bPaint, nSet);
}

void CReviewTrendPage::LayoutSet(CDC* dc, RECT rc, BOOL, int set)
{
    nSet = set;
    bBusy = 1;
    Panel.Draw(dc, rc, nCurrent, nZoom, nHidden, set);
    bBusy = 0;
}

CReviewFirstScreen::CReviewFirstScreen(QWidget* parent)
    : CGraphScreen("CReviewFirstScreen", HID_REVIEW_PAGE2, parent)
{
    page.Init(0, &Picture());
}

CReviewFirstScreen::~CReviewFirstScreen() = default;

void CReviewFirstScreen::SetSet(int set)
{
    nSetSelector = set != 0 ? 1 : 0;
    page.Panel.nSetSelector = nSetSelector;
}

void CReviewFirstScreen::LayoutPage(CDC* dc, RECT rc)
{
    page.LayoutSet(dc, rc, TRUE, nSetSelector);
}

DWORD CReviewFirstScreen::OnHelpHitTest(POINT pt)
{
    // The help ids of a set run on from its base in cell order: cell 2 of set B is
    // HID_REVIEW_TREND_B + 2.
    for (int cell = 0; cell < CTrendGraphPanel::kCells; ++cell)
        if (GraphUnder(cell, pt))
            return (nSetSelector != 0 ? HID_REVIEW_TREND_B : HID_REVIEW_TREND_A) + static_cast<DWORD>(cell);
    return dwHelpId;
}
