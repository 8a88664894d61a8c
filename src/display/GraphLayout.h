#pragma once
// The base of every graph page: which graph is current (selected), which one is shown
// alone (zoom), the preview of the Adjust Scales dialog, selection by click and by key.
// A page draws into its owner window's picture (CBackingImage) outside paint events.
#include "platform/gui/BackingImage.h"
#include "platform/gui/Dc.h"

class CGraph;

class CGraphLayout {
public:
    CGraphLayout() = default;
    virtual ~CGraphLayout() = default;
    CGraphLayout(const CGraphLayout&) = delete;
    CGraphLayout& operator=(const CGraphLayout&) = delete;

    // Redraws the frames of all shown graphs, the current one marked selected.
    virtual void DrawAll();
    // The graph at nCurrent; null for an index without a graph.
    virtual CGraph* GetGraph() { return nullptr; }
    // Lays out and draws every graph into rc.
    virtual void Layout(CDC* pDC, RECT rc, BOOL bPaint);
    // Lays out and draws the graph of that index into rc.
    virtual void LayoutGraph(CDC* pDC, RECT rc, BOOL bPaint, int index);

    void Init(int lastSelectable, CBackingImage* owner);
    // Shows the current graph alone (1) or all graphs again (0). Without a current graph
    // nothing changes and the result is 0.
    BOOL ToggleZoom();
    // The next shown graph becomes current (after nLastSelectable the first); while a
    // graph is zoomed it stays current.
    void SelectNextGraph();
    // Makes the graph under pt (client coordinates of wnd) current, redraws the old and
    // the new current graph and publishes it to the scale commands.
    void HitTest(POINT pt, CBackingImage* wnd);

    BOOL SetPreviewWnd(CBackingImage* wnd);
    // Draws the current graph alone into the preview window; the page then leaves it
    // out until EndPreview.
    BOOL DrawPreview(CDC* pDC);
    // FALSE while a graph is being drawn (the preview then goes on).
    BOOL EndPreview();
    // The graph at an index (nCurrent is put back).
    CGraph* GraphAt(int index);

    BOOL bPreview = 0;
    int nCurrent = 0;
    int nHidden = -1;
    int nLastSelectable = 0;
    int nZoom = 0;
    CBackingImage* pOwner = nullptr;
    CBackingImage* pPreviewWnd = nullptr;
    BOOL bBusy = 0;

protected:
    // The graph of the index is laid out on the page: not left out for the preview, not
    // a sibling of the zoomed graph. Pages add their own conditions.
    virtual BOOL IsGraphShown(int index) const;

    static RECT ClientRect(const CBackingImage* wnd);
};

// The page's current graph becomes the selected graph of the scale commands and dialogs
// (its axis kind, graph type and scalability); nothing without a current graph.
void PublishSelectedGraph(CGraphLayout& page);
// Every graph the page reaches (from index 0 up) takes its default view at its next
// set-up; the current index stays.
void ResetGraphViews(CGraphLayout& page);
