/*
 * Draws one parameter's values over the sessions as a single bar graph filling the page. The
 * window hands its parameter and trial to the page, which stores them so that a plain Layout can
 * repeat the drawing, and the panel collects the values from the session data and draws them. The
 * panel has a graph for each parameter, so each keeps its own scale.
 */
#include "display/ProgressGraphWnd.h"

#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "display/GraphAdjust.h"
#include "res/ResourceIds.h"

CProgressPanel::CProgressPanel()
{
    // One grid cell: the whole page.
    SetGrid(0, 1);
}

CGraph* CProgressPanel::GetGraphByParam(int param)
{
    return &Graphs[param >= 0 && param < kParams ? param : 0];
}

void CProgressPanel::Draw(CDC* dc, RECT page, int, int, int previewed, int param, int trial)
{
    if (!dc)
        return;
    dc->FillSolidRect(page, theApp.clrBackground);
    if (previewed == 0)
        return;
    // The bars take the parameter's colour, not the trial colours.
    CGraph* graph = GetGraphByParam(param);
    graph->bMarks = 1;
    graph->bParamColor = 1;
    graph->nParamColor = param;
    std::string label;
    CCheckedArray<float> values;
    // Without session data the label and the values stay empty, and DrawTrend still draws an empty
    // graph.
    if (theApp.SessionData) {
        theApp.SessionData->GetParamLabel(param, label);
        theApp.SessionData->CollectParam(param, trial, values);
    }
    // The whole cell selects the graph; DrawTrend frames it.
    DrawTrend(dc, graph, 0, page, &values, label.c_str(), FALSE, FALSE, param);
    // CProgressPage::GetGraph finds the graph on screen through this, so it changes only once a
    // graph has been drawn.
    nParamDrawn = param;
}

void CProgressPage::Init(int arg, CBackingImage* owner)
{
    nArg = arg;
    Panel.SetGrid(arg, 1);
    CGraphLayout::Init(3, owner);
    ResetGraphViews(*this);
    if (theApp.GraphAdjust) {
        for (int i = 0; i < CProgressPanel::kParams; ++i) {
            GraphSettings buf;
            // Adding i to the first identifier relies on the progress trend identifiers being
            // consecutive and in parameter order.
            theApp.GraphAdjust->ApplyToGraph(GraphHrProgressTrend + i, i, &buf, &Panel.Graphs[i]);
        }
    }
    theApp.nSelGraphScale = AxisHeartRate;
    theApp.nSelGraph = GraphHrProgressTrend;
}

void CProgressPage::Layout(CDC* dc, RECT rc, BOOL bPaint)
{
    LayoutParam(dc, rc, bPaint, nParam, nTrial);
}

void CProgressPage::LayoutParam(CDC* dc, RECT rc, BOOL, int param, int trial)
{
    nParam = param;
    nTrial = trial;
    bBusy = 1;
    Panel.Draw(dc, rc, nCurrent, nZoom, nHidden, param, trial);
    bBusy = 0;
}

CProgressGraphWnd::CProgressGraphWnd(QWidget* parent)
    : CGraphScreen("CProgressGraphWnd", HID_PROGRESS_PAGE1, parent)
{
    page.Init(0, &Picture());
}

CProgressGraphWnd::~CProgressGraphWnd() = default;

void CProgressGraphWnd::LayoutPage(CDC* dc, RECT rc)
{
    page.LayoutParam(dc, rc, TRUE, nParam, nTrial);
}
