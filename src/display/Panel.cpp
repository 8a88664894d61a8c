/*
 * Divides a page area into a grid of cells and draws bars or a line curve into one of them. Both
 * drawing methods get their plot rectangle through PlotRect, which for an index of 0 or more has
 * GetCellRect paint the cell and keep it in rcCell. They then set up the caller's graph, add the
 * values and draw. The cell count must be set before that.
 */
#include "display/Panel.h"

#include "analysis/ParamIndex.h"
#include "context/ZelApp.h"
#include "display/Graph.h"
#include "display/GraphMath.h"
#include "res/ResourceIds.h"

#include <algorithm>

namespace {

constexpr int kStripHeight = 16;

// Recognises the parameter by its text alone, so the name has to be exactly the label followed by
// the unit.
bool IsLfHfLabel(const char* name)
{
    if (!name)
        return false;
    std::string label, unit;
    GetParamName(PARAM_LF_HF, label);
    GetParamUnit(PARAM_LF_HF, unit, TRUE);
    return label + unit == name;
}

} // namespace

BOOL CPanel::GetCellRect(CDC* pDC, int index, int left, int top, int right, int bottom, RECT* out, BOOL bWhole)
{
    if (nCells <= 0 || !pDC)
        return FALSE;
    // Five cells give 3 columns and (5 + 3 - 1) / 3 = 2 rows; rounding up keeps a row for the
    // incomplete last one.
    int columns = 4;
    if (nCells <= 1)
        columns = 1;
    else if (nCells <= 4)
        columns = bOneColumn ? 1 : 2;
    else if (nCells <= 9)
        columns = 3;
    const int rows = (nCells + columns - 1) / columns;

    const int w = (right - left) / columns;
    int h = (bottom - top) / rows;
    // The left margin is seven digits wide; the others grow with the cell but keep a minimum taken
    // from the text. With text of 49 x 14 in a 400 x 200 cell, mx is max(20, 9) = 20 and my is
    // max(20, 22) = 22.
    const SIZE ext = pDC->GetTextExtent("9999999");
    const int mx = std::max(w / 20, ext.cx / 5);
    const int my = std::max(h / 10, ext.cy + 8);
    // Three cells: the second takes the whole right column.
    if (nCells == 3 && !bOneColumn && index == 1)
        h = bottom - top;

    RECT cell { left + (index % columns) * w, top + (index / columns) * ((bottom - top) / rows), 0, 0 };
    cell.right = cell.left + w;
    cell.bottom = cell.top + h;
    if (bWhole)
        cell = { left, top, right, bottom };
    cell = Collapsed(cell);

    const int strip = bStrip ? kStripHeight : 0;
    pDC->FillSolidRect(cell.left, cell.top, cell.Width(), std::max(0, cell.Height() - strip), theApp.clrBackground);
    pDC->Draw3dRect(cell, 0x000000, 0xFFFFFF);
    rcCell = cell;
    if (out)
        *out = Collapsed({ cell.left + ext.cx, cell.top + my, cell.right - mx, cell.bottom - my - strip });
    return TRUE;
}

BOOL CPanel::PlotRect(CDC* pDC, int index, const RECT& area, BOOL bWhole, RECT* plot)
{
    // No cell is painted here and rcCell keeps its earlier value, so DrawTrend uses the area for
    // rcGraph in this case.
    if (index < 0) {
        *plot = area;
        return TRUE;
    }
    return GetCellRect(pDC, index, area.left, area.top, area.right, area.bottom, plot, bWhole);
}

void CPanel::DrawTrend(CDC* pDC, CGraph* graph, int index, RECT area, const CCheckedArray<float>* values,
    const char* name, BOOL bSelected, BOOL bWhole, int)
{
    RECT plot;
    if (!graph || !PlotRect(pDC, index, area, bWhole, &plot))
        return;
    const int n = values ? values->GetSize() : 0;
    graph->nXDivisions = 2;
    graph->clrLine = 0xFFFF00;
    graph->clrFill = 0x0000FF;
    graph->bPensDirty = 1;
    graph->bXScale = 0;
    graph->fXStart = 0;
    // Always room for every value.
    graph->fXSpan = theApp.nToolbarId == IDR_PROGRESS_TOOLBAR ? static_cast<float>(50 * (n / 50 + 1))
                                                          : static_cast<float>(10 * (n / 10 + 1));
    // A ratio below 1 has a negative logarithm; one such value is enough to move the base to -1.
    if (theApp.IsLnDisplay() && IsLfHfLabel(name)) {
        graph->fYSpan = 10;
        for (int i = 0; i < n; ++i) {
            if (values->Get(i) < 0.0f) {
                graph->fYBase = -1;
                break;
            }
        }
    }
    graph->Setup(pDC, plot, graph->fXSpan, 1.0f, 0.0f, 10000.0f, "", name, 0.0f, TRUE, bSelected);
    // A click anywhere in the cell selects the graph.
    graph->rcGraph = index < 0 ? area : rcCell;
    for (int i = 0; i < n; ++i)
        graph->AddValue(values->Get(i));
    graph->DrawTrend(pDC);
    graph->DrawFrame(pDC);
}

float CPanel::SeriesSpan(int n, float fStep)
{
    // 130 values one second apart give 130 / 60 + 1 = 3 minutes, raised to 4, so the span is 240;
    // no values give 120.
    int minutes = TruncToInt(static_cast<float>(n) * fStep) / 60 + 1;
    if (minutes % 2 != 0)
        ++minutes;
    return static_cast<float>(60 * minutes);
}

void CPanel::DrawSeries(CDC* pDC, const CCheckedArray<float>* values, CGraph* graph, int index, RECT area,
    const char* name, BOOL bSelected, BOOL bWhole, float fStep, float fYBase, float fYSpan, int skip)
{
    RECT plot;
    if (!graph || !PlotRect(pDC, index, area, bWhole, &plot))
        return;
    const int n = values ? values->GetSize() : 0;
    graph->clrFill = 0x0000FF;
    graph->clrLine = 0x0000FF;
    graph->nXDivisions = 4;
    graph->Setup(pDC, plot, SeriesSpan(n, fStep), fStep, fYBase, fYSpan, "", name, 0.0f, TRUE, bSelected);
    graph->bMarks = 1;
    graph->ShiftMarks(skip);
    if (n == 0)
        return;
    graph->nCount = 0;
    graph->bSliding = 0;
    for (int i = std::max(0, skip); i < n; ++i)
        graph->AddValue(values->Get(i));
    // The axis starts at the time of the first value drawn: a skip of 30 at 2 seconds gives 60.
    graph->fXStart = graph->fXMin = static_cast<float>(skip) * fStep;
    graph->DrawValues(pDC, 0, 0);
}
