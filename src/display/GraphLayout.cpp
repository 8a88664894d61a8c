/*
 * Keeps track of which graph on a page is current, zoomed or hidden, and draws, hit-tests and
 * previews the graphs accordingly. GetGraph() takes no index, so the methods walk the graphs by
 * moving nCurrent until it returns null, and those that must keep the selection put it back
 * afterwards. Init() sets the starting state; the Layout() and LayoutGraph() bodies here are
 * empty.
 */
#include "display/GraphLayout.h"

#include "context/ZelApp.h"
#include "display/Graph.h"

namespace {

bool Contains(const RECT& rc, POINT pt)
{
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

} // namespace

RECT CGraphLayout::ClientRect(const CBackingImage* wnd)
{
    return wnd ? RECT { 0, 0, wnd->Width(), wnd->Height() } : RECT {};
}

void CGraphLayout::Layout(CDC*, RECT, BOOL) { }

void CGraphLayout::LayoutGraph(CDC*, RECT, BOOL, int) { }

BOOL CGraphLayout::IsGraphShown(int index) const
{
    // The hidden index is tested first, so it wins even over a zoom on the same graph. nZoom is
    // one-based with 0 for no zoom: 3 shows index 2 alone.
    if (index == nHidden)
        return FALSE;
    return nZoom == 0 || index == nZoom - 1;
}

CGraph* CGraphLayout::GraphAt(int index)
{
    const int kept = nCurrent;
    nCurrent = index;
    CGraph* graph = GetGraph();
    nCurrent = kept;
    return graph;
}

void CGraphLayout::Init(int lastSelectable, CBackingImage* owner)
{
    nLastSelectable = lastSelectable;
    pOwner = owner;
    nCurrent = 0;
    nZoom = 0;
    pPreviewWnd = nullptr;
    nHidden = -1;
    bBusy = 0;
}

BOOL CGraphLayout::ToggleZoom()
{
    if (nZoom) {
        nZoom = 0;
        return 0;
    }
    if (!GetGraph())
        return 0;
    nZoom = nCurrent + 1;
    return 1;
}

void CGraphLayout::SelectNextGraph()
{
    if (nZoom) {
        nCurrent = nZoom - 1;
    } else {
        int n = nCurrent;
        // Graphs that are not laid out are passed over; an index without a graph is the
        // state in which no graph is current.
        for (int tries = 0; tries <= nLastSelectable + 1; ++tries) {
            // Wraps to 0 past the last selectable index and also from a negative one: with
            // nLastSelectable 2, index 2 goes to 0.
            n = n + 1 > nLastSelectable || n < 0 ? 0 : n + 1;
            if (!GraphAt(n) || IsGraphShown(n))
                break;
        }
        nCurrent = n;
    }
    DrawAll();
}

void CGraphLayout::DrawAll()
{
    if (!pOwner)
        return;
    const std::unique_ptr<CDC> dc = pOwner->GetDC();
    const int remembered = nCurrent;
    for (nCurrent = 0; CGraph* graph = GetGraph(); ++nCurrent) {
        if (!IsGraphShown(nCurrent))
            continue;
        // nCurrent is the loop cursor here, so the selection is compared with the saved index.
        graph->bSelected = nCurrent == remembered;
        graph->DrawFrame(dc.get());
    }
    nCurrent = remembered;
}

void CGraphLayout::HitTest(POINT pt, CBackingImage* wnd)
{
    if (!wnd)
        return;
    const RECT rc = ClientRect(wnd);
    const std::unique_ptr<CDC> dc = wnd->GetDC();
    const int previous = nCurrent;
    const bool hadCurrent = GraphAt(previous) != nullptr;
    nCurrent = 0;
    CGraph* graph = nullptr;
    while ((graph = GetGraph()) != nullptr && !(IsGraphShown(nCurrent) && Contains(graph->rcGraph, pt)))
        ++nCurrent;
    // On a miss nCurrent stays at the first index without a graph, which leaves no graph current.
    if (!graph)
        return;
    if (hadCurrent)
        LayoutGraph(dc.get(), rc, FALSE, previous);
    LayoutGraph(dc.get(), rc, FALSE, nCurrent);
    PublishSelectedGraph(*this);
}

BOOL CGraphLayout::SetPreviewWnd(CBackingImage* wnd)
{
    pPreviewWnd = wnd;
    return TRUE;
}

BOOL CGraphLayout::DrawPreview(CDC* pDC)
{
    if (!pPreviewWnd || !pDC || !GetGraph())
        return FALSE;
    const int kept = nZoom;
    nZoom = nCurrent + 1;
    const RECT rc = ClientRect(pPreviewWnd);
    // Must be cleared before Layout(), since an earlier preview may have hidden this very graph.
    nHidden = -1;
    bPreview = 1;
    Layout(pDC, rc, FALSE);
    nZoom = kept;
    bPreview = 0;
    // From here IsGraphShown() rejects the previewed graph until EndPreview() resets the index.
    nHidden = nCurrent;
    return TRUE;
}

BOOL CGraphLayout::EndPreview()
{
    if (bBusy)
        return FALSE;
    pPreviewWnd = nullptr;
    nHidden = -1;
    return TRUE;
}

void PublishSelectedGraph(CGraphLayout& page)
{
    const CGraph* graph = page.GetGraph();
    if (!graph)
        return;
    theApp.bSelGraphScalable = graph->bCanScale;
    theApp.nSelGraphScale = graph->Settings.nAxisKind;
    theApp.nSelGraph = graph->Settings.nGraphType;
}

void ResetGraphViews(CGraphLayout& page)
{
    for (int i = 0; CGraph* graph = page.GraphAt(i); ++i)
        graph->bViewReset = 1;
}
