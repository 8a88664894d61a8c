/*
 * Shows a report, a graph or a table page under two combo boxes and keeps page, combos and legend
 * in step. The choices live in the pages, as nTrial and nParam, and not in the combos. SelectPage
 * refills the combos, repairs choices that no longer exist and sets the combos from the page,
 * while OnSelectParam and OnSelectTrial carry a new choice back to the current page. Zoom, scaling
 * and preview act on the graph page alone. The constructor registers the window in theApp for the
 * legend and the scale dialogs, and the destructor withdraws it.
 */
#include "app/ProgressWnd.h"

#include "display/AdjustScalesDlg.h"
#include "display/Graph.h"
#include "display/LegendDlg.h"
#include "platform/Prompt.h"
#include "res/ResourceIds.h"

#include <QMouseEvent>

namespace {

// theApp takes a plain function pointer, which cannot carry an object, so the window is reached
// through this variable. It holds the window constructed last, or null once that one is gone.
CProgressWnd* g_progress = nullptr;

// The parameter of the page shown, for the legend.
int ProgressParam()
{
    return g_progress ? g_progress->ShownParam() : 0;
}

} // namespace

CProgressWnd::CProgressWnd(QWidget* parent)
    : CMultiPageWnd(parent)
    , wndReport(this)
    , wndGraph(this)
    , wndTable(this)
{
    setObjectName("CProgressWnd");
    setProperty("helpContextId", static_cast<uint>(HID_PROGRESS_WINDOW));
    setMouseTracking(true);
    nPageCount = kPages;
    bHeader = TRUE;
    bCombo1 = bCombo2 = TRUE;
    strCaption1 = "Select ZEL Parameter";
    strCaption2 = "Select ZEL Trial";
    // The page count, header flags and captions are set before this call, so the base class's
    // OnCreate finds them ready. As it runs inside the constructor, an override in a derived class
    // would not be reached.
    OnCreate();
    connect(&Combo1, &CCaptionCombo::Chosen, this, &CProgressWnd::OnSelectParam);
    connect(&Combo2, &CCaptionCombo::Chosen, this, &CProgressWnd::OnSelectTrial);
    g_progress = this;
    theApp.pfnGetProgressParam = &ProgressParam;
    theApp.pScreenPreview[2] = this;
}

CProgressWnd::~CProgressWnd()
{
    // A window created later may have taken over the registrations. They are cleared just when
    // they still belong to this window.
    if (g_progress == this) {
        theApp.pfnGetProgressParam = nullptr;
        g_progress = nullptr;
    }
    if (theApp.pScreenPreview[2] == this)
        theApp.pScreenPreview[2] = nullptr;
}

int CProgressWnd::OnCreate()
{
    if (CMultiPageWnd::OnCreate() < 0)
        return -1;
    // The positions are the page numbers that SelectPage switches on. The pages stay hidden until
    // one is selected.
    Pages = { &wndReport, &wndGraph, &wndTable };
    for (QWidget* page : Pages) {
        page->setProperty("controlId", IDW_SCREEN_PAGE);
        page->hide();
    }
    return 0;
}

void CProgressWnd::SelectPage(int page)
{
    if (page < 0 || page >= kPages)
        return;
    CMultiPageWnd::SelectPage(page);
    FillCombos();
    // Each page keeps its own choice, and its combos show it. A choice kept from another
    // protocol, or of a channel switched off since, starts again at the first item.
    const int trials = Combo2.count();
    // A trial is kept as a position in its combo: with 3 trials a kept value of 3 becomes 0. The
    // choices of the hidden pages are repaired here too, not just those of the page shown.
    for (int* trial : { &wndReport.nTrial, &wndGraph.nTrial })
        if (*trial < 0 || *trial >= trials)
            *trial = 0;
    // A parameter is kept as the item's data, not its position, so it survives a change in the
    // order of the list. An empty list leaves 0.
    for (int* param : { &wndGraph.nParam, &wndTable.nParam })
        if (Combo1.findData(*param) < 0)
            *param = Combo1.count() > 0 ? Combo1.itemData(0).toInt() : 0;
    switch (page) {
    case 0:
        // The report is laid out taller than the window: a height of 600 gives a page of 1200.
        wndReport.SetPageHeight(2 * height());
        wndReport.show();
        Combo1.hide();
        Combo2.show();
        // With no trials the kept value is 0 but there is no item 0, so the combo is set to no
        // choice.
        Combo2.setCurrentIndex(trials > 0 ? wndReport.nTrial : -1);
        break;
    case 1:
        Combo1.setCurrentIndex(Combo1.findData(wndGraph.nParam));
        Combo2.setCurrentIndex(trials > 0 ? wndGraph.nTrial : -1);
        wndGraph.show();
        Combo1.show();
        Combo2.show();
        // The scale commands act on the graph shown.
        wndGraph.Redraw();
        PublishSelectedGraph(wndGraph.Page());
        break;
    default:
        Combo1.setCurrentIndex(Combo1.findData(wndTable.nParam));
        wndTable.show();
        wndTable.Refill();
        Combo1.show();
        Combo2.hide();
        break;
    }
    // The legend comes after the switch because its parameter is read through ShownParam, which
    // depends on the current page and on the choices settled above.
    if (theApp.pLegend)
        theApp.pLegend->Refresh();
    Repaint();
}

int CProgressWnd::ShownParam() const
{
    return nCurrentPage == 2 ? wndTable.nParam : wndGraph.nParam;
}

void CProgressWnd::OnSelectParam()
{
    // A combo emptied by a refill has no current item, and its missing data would read as
    // parameter 0.
    if (!bCombo1 || Combo1.currentIndex() < 0)
        return;
    const int param = Combo1.currentData().toInt();
    switch (nCurrentPage) {
    case 0:
        // The report does not depend on the parameter.
        wndReport.update();
        break;
    case 1:
        wndGraph.nParam = param;
        wndGraph.Redraw();
        // The scale commands act on the graph shown.
        PublishSelectedGraph(wndGraph.Page());
        break;
    default:
        wndTable.nParam = param;
        wndTable.Refill();
        break;
    }
    if (theApp.pLegend)
        theApp.pLegend->Refresh();
}

void CProgressWnd::OnSelectTrial()
{
    if (!bCombo2 || Combo2.currentIndex() < 0)
        return;
    const int trial = Combo2.currentIndex();
    switch (nCurrentPage) {
    case 0:
        wndReport.nTrial = trial;
        wndReport.update();
        break;
    case 1:
        wndGraph.nTrial = trial;
        wndGraph.Redraw();
        break;
    default:
        break;
    }
}

// Moves the index and wraps at the end: with 3 items, 0 goes to 1, 2 goes to 0, and no choice (-1)
// goes to 0. The page learns of it from the handler that the callers run afterwards.
void CProgressWnd::StepCombo(CCaptionCombo& combo)
{
    const int n = combo.count();
    if (n <= 0)
        return;
    combo.setCurrentIndex(combo.currentIndex() + 1 >= n || combo.currentIndex() < 0 ? 0 : combo.currentIndex() + 1);
}

void CProgressWnd::StepTrial()
{
    StepCombo(Combo2);
    OnSelectTrial();
}

void CProgressWnd::StepParam()
{
    StepCombo(Combo1);
    OnSelectParam();
}

void CProgressWnd::InitGraphPage()
{
    // The flag otherwise holds what the graph page's last ToggleZoom returned, so it starts again
    // together with the page.
    nZoomFlag = 0;
    wndGraph.ProgressPage().Init(0, &wndGraph.Picture());
}

void CProgressWnd::Repaint()
{
    update();
    switch (nCurrentPage) {
    case 0:
        wndReport.update();
        break;
    case 1:
        wndGraph.update();
        break;
    default:
        // A list paints its rows on its viewport, so the update has to go there and not to the
        // list itself.
        wndTable.List().viewport()->update();
        break;
    }
}

void CProgressWnd::ToggleZoom()
{
    if (nCurrentPage != 1)
        return;
    nZoomFlag = wndGraph.Page().ToggleZoom();
    wndGraph.Redraw();
}

int CProgressWnd::RunAdjustScales(CGraph* graph)
{
    CAdjustScalesDlg dlg(graph, this);
    return dlg.DoModal();
}

void CProgressWnd::AdjustScales()
{
    if (nCurrentPage != 1)
        return;
    if (CGraph* graph = wndGraph.Page().GetGraph())
        RunAdjustScales(graph);
    // The graph is drawn again whatever the dialog's answer, and also when no graph was selected.
    wndGraph.Redraw();
}

int CProgressWnd::SetPreviewWnd(CBackingImage* preview)
{
    return nCurrentPage == 1 ? wndGraph.Page().SetPreviewWnd(preview) : 0;
}

int CProgressWnd::DrawPreview(CDC* dc)
{
    return nCurrentPage == 1 ? wndGraph.Page().DrawPreview(dc) : 0;
}

int CProgressWnd::EndPreview()
{
    return nCurrentPage == 1 ? wndGraph.Page().EndPreview() : 0;
}

void CProgressWnd::Print(CDC* dc, CPrintInfo* info)
{
    if (!dc || !info)
        return;
    // The trial the report page shows: Print is offered on that page.
    CReportPainter painter;
    painter.DrawProgressReport(dc, info->rectDraw, wndReport.nTrial);
}

DWORD CProgressWnd::OnHelpHitTest(POINT pt) const
{
    return ButtonAt(pt) >= 0 ? HID_PROGRESS_BUTTON : HID_PROGRESS_WINDOW;
}

// Mouse tracking, set in the constructor, brings moves here without a pressed button, so the help
// id follows the pointer between the page buttons and the rest of the window.
void CProgressWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    setProperty("helpContextId", static_cast<uint>(OnHelpHitTest(POINT { p.x(), p.y() })));
    CMultiPageWnd::mouseMoveEvent(event);
}

void CProgressWnd::resizeEvent(QResizeEvent* event)
{
    CMultiPageWnd::resizeEvent(event);
    // The report's page stays twice the window's height.
    if (nCurrentPage == 0 && wndReport.isVisible())
        wndReport.SetPageHeight(2 * height());
}
