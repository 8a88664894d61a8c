#pragma once
// The base of the graph grids of the review and progress pages: divides a page rectangle
// into cells, paints each cell's background and frame, and draws a trend or a series
// into a cell with a graph.
#include "platform/CheckedArray.h"
#include "platform/gui/Dc.h"

class CGraph;

class CPanel {
public:
    CPanel() = default;
    virtual ~CPanel() = default;
    CPanel(const CPanel&) = delete;
    CPanel& operator=(const CPanel&) = delete;

    // Cell index of the area (the whole area with bWhole): paints its background and
    // frame, sets rcCell and returns in out the plot rectangle inside it. FALSE, with
    // nothing drawn, when the panel has no cells.
    virtual BOOL GetCellRect(CDC* pDC, int index, int left, int top, int right, int bottom, RECT* out, BOOL bWhole);

    void SetGrid(int set, int cells)
    {
        nSet = set;
        nCells = cells;
    }

    // The values as bars, one per trial or session, in cell index (a negative index: the
    // area itself is the plot). param is not used.
    void DrawTrend(CDC* pDC, CGraph* graph, int index, RECT area, const CCheckedArray<float>* values, const char* name,
        BOOL bSelected, BOOL bWhole, int param);
    // The X span that holds n values fStep seconds apart: whole minutes, an even number
    // of them.
    static float SeriesSpan(int n, float fStep);
    // The values as a line, one every fStep seconds, from value skip on. The caller draws
    // the frame.
    void DrawSeries(CDC* pDC, const CCheckedArray<float>* values, CGraph* graph, int index, RECT area, const char* name,
        BOOL bSelected, BOOL bWhole, float fStep, float fYBase, float fYSpan, int skip);

    BOOL bStrip = 0; // each cell keeps a 16-pixel band free at its bottom
    RECT rcCell {};
    int nSet = 0;
    int nCells = 1;
    BOOL bOneColumn = 0; // two to four cells stacked in one column

private:
    BOOL PlotRect(CDC* pDC, int index, const RECT& area, BOOL bWhole, RECT* plot);
};
