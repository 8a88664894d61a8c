/*
 * Drives the review pages: a report view, three graph screens and a list. GraphScreen maps the
 * current page number to its graph screen, or to null for the report and the list, and zoom,
 * scaling, repainting and preview all go through that mapping. The Tachograms adapter gives the
 * signal page the trial lines held by the report view, so that view serves as a data source even
 * while hidden. The constructor registers the window as the source of review graphs and as a
 * preview target, and the destructor withdraws it.
 */
#include "app/ReviewWnd.h"

#include "analysis/SessionData.h"
#include "display/AdjustScalesDlg.h"
#include "display/Graph.h"
#include "display/GraphAdjust.h"
#include "platform/Prompt.h"
#include "reports/ReportPainter.h"
#include "reports/ReportScrView.h"
#include "res/ResourceIds.h"

#include <QMouseEvent>

namespace {

// The window that ReviewGraph answers for: the one constructed last, or null after it is
// destroyed.
CReviewWnd* g_review = nullptr;

// The review screens' graphs are asked for only while the main view exists.
CGraph* ReviewGraph(int type)
{
    return g_review && theApp.pView ? g_review->GraphOfType(type) : nullptr;
}

} // namespace

void CReviewWnd::Tachograms::LoadTrialLines()
{
    if (wnd.pReportScrView)
        wnd.pReportScrView->ReportView()->LoadTrialLines();
}

// The result points into the report view's Lines and holds until that list is rebuilt, so it
// should not be kept across LoadTrialLines. A trial that the session lacks, or that has no line,
// gives null: with 3 lines, trial 2 gives the third and trial 3 gives null.
const CCheckedArray<float>* CReviewWnd::Tachograms::Tachogram(int trial)
{
    if (!wnd.pReportScrView || !theApp.SessionData || !theApp.SessionData->HasTrial(trial))
        return nullptr;
    const std::vector<CReportLine>& lines = wnd.pReportScrView->ReportView()->Lines;
    return trial >= 0 && static_cast<size_t>(trial) < lines.size() ? &lines[static_cast<size_t>(trial)].Tachogram
                                                                   : nullptr;
}

CReviewWnd::CReviewWnd(QWidget* parent)
    : CMultiPageWnd(parent)
    , wndFirst(this)
    , wndSecond(this)
    , wndThird(this)
    , wndForth(this)
    , tachograms(*this)
{
    setObjectName("CReviewWnd");
    setProperty("helpContextId", static_cast<uint>(HID_REVIEW_WINDOW));
    setMouseTracking(true);
    nPageCount = kPages;
    // The first page is selected inside this call, before the window is registered below, so
    // ReviewGraph does not yet reach it.
    OnCreate();
    g_review = this;
    SetReviewGraphSource(&ReviewGraph);
    theApp.pScreenPreview[1] = this;
}

CReviewWnd::~CReviewWnd()
{
    // The graph source is withdrawn just when it is still this window's, so a newer window keeps
    // its own.
    if (g_review == this) {
        SetReviewGraphSource(nullptr);
        g_review = nullptr;
    }
    if (theApp.pScreenPreview[1] == this)
        theApp.pScreenPreview[1] = nullptr;
}

int CReviewWnd::OnCreate()
{
    if (CMultiPageWnd::OnCreate() < 0)
        return -1;
    // The report view is made on the heap and deleted by Qt as a child of this window, while the
    // other pages are members.
    pReportScrView = new CReportScrView(this);
    pReportScrView->setProperty("helpContextId", static_cast<uint>(HID_REVIEW_REPORT));
    wndThird.SignalPage().Panel.pTachograms = &tachograms;
    // Five windows serve more page numbers than that: wndFirst stands here once but is both page 1
    // and page 2. A position in this list is therefore not a page number.
    Pages = { pReportScrView, &wndFirst, &wndSecond, &wndThird, &wndForth };
    for (QWidget* page : Pages) {
        page->setProperty("controlId", IDW_SCREEN_PAGE);
        page->hide();
    }
    // This must follow the creation of the report view, which page 0 uses at once.
    SelectPage(0);
    return 0;
}

void CReviewWnd::SelectPage(int page)
{
    if (page < 0 || page >= kPages)
        return;
    CMultiPageWnd::SelectPage(page);
    switch (page) {
    case 0:
        pReportScrView->SetMode(0);
        pReportScrView->show();
        break;
    case 1:
    case 2:
        // Pages 1 and 2 share one window and differ in the set it shows: page 1 gives set 0 and
        // page 2 gives set 1.
        wndFirst.SetSet(page - 1);
        wndFirst.show();
        PublishSelectedGraph(wndFirst.Page());
        break;
    case 3:
        PublishSelectedGraph(wndSecond.Page());
        wndSecond.show();
        break;
    case 4: {
        // The three charts are flagged before the Redraw below, so that the drawing finds the
        // flags set. The sliders are updated last, on the page as redrawn.
        CReviewChartPanel& panel = wndThird.SignalPage().Panel;
        for (CGraph* chart : { &panel.HrChart, &panel.GsrChart, &panel.TmpChart })
            chart->bViewReset = 1;
        wndThird.show();
        wndThird.SignalPage().SelectFirstGraph();
        wndThird.Redraw();
        wndThird.UpdateSliders(TRUE);
        break;
    }
    default:
        wndForth.show();
        // The list is filled at each visit, so it shows the data as they are when the page is
        // opened.
        wndForth.Fill();
        break;
    }
}

// Sets up the graph pages again without selecting a page or redrawing. Each page's zoom is cleared
// before its Init, and nZoomFlag with them, so that the flag and the pages agree.
void CReviewWnd::Reset()
{
    wndFirst.TrendPage().nZoom = 0;
    wndSecond.BalancePage().nZoom = 0;
    wndThird.SignalPage().nZoom = 0;
    nZoomFlag = 0;
    wndFirst.TrendPage().Init(0, &wndFirst.Picture());
    wndSecond.BalancePage().Init(0, &wndSecond.Picture());
    wndThird.Init();
}

CGraphScreen* CReviewWnd::GraphScreen()
{
    switch (nCurrentPage) {
    case 1:
    case 2:
        return &wndFirst;
    case 3:
        return &wndSecond;
    case 4:
        return &wndThird;
    default:
        return nullptr;
    }
}

CGraphLayout* CReviewWnd::CurrentGraphPage()
{
    CGraphScreen* screen = GraphScreen();
    return screen ? &screen->Page() : nullptr;
}

void CReviewWnd::Repaint()
{
    update();
    if (nCurrentPage == 0)
        pReportScrView->viewport()->update();
    else if (CGraphScreen* screen = GraphScreen())
        screen->update();
    else
        wndForth.List().viewport()->update();
}

void CReviewWnd::ToggleZoom()
{
    CGraphScreen* screen = GraphScreen();
    if (!screen)
        return;
    // One flag serves the three graph screens and holds the answer of the screen toggled last.
    nZoomFlag = screen->Page().ToggleZoom();
    screen->Redraw();
    if (screen == &wndThird)
        wndThird.UpdateSliders(TRUE);
}

int CReviewWnd::RunAdjustScales(CGraph* graph)
{
    CAdjustScalesDlg dlg(graph, this);
    return dlg.DoModal();
}

void CReviewWnd::AdjustScales()
{
    CGraphScreen* screen = GraphScreen();
    if (!screen)
        return;
    CGraph* graph = screen->Page().GetGraph();
    // Without a selected graph, or when the dialog ends other than with OK, the offset, the slider
    // and the picture stay as they are.
    if (!graph || RunAdjustScales(graph) != Prompt::IdOk)
        return;
    // The stored offset and its slider go back to 0 together, and before the redraw, so that the
    // picture is drawn from the start and the two do not disagree.
    if (screen == &wndThird) {
        wndThird.SignalPage().Panel.nOffsets[0] = 0;
        wndThird.Slider(0).setValue(0);
    }
    screen->Redraw();
    if (screen == &wndThird)
        wndThird.UpdateSliders(FALSE);
}

// Acts just when the given screen is the one shown: screen 0 answers on pages 1 and 2, screen 1 on
// page 3 and screen 2 on page 4. The range is tested first because the number then indexes the
// array.
void CReviewWnd::SelectNextGraph(int screen)
{
    CGraphScreen* screens[] = { &wndFirst, &wndSecond, &wndThird };
    if (screen < 0 || screen > 2 || GraphScreen() != screens[screen])
        return;
    CGraphLayout& page = screens[screen]->Page();
    page.SelectNextGraph();
    // The new selection is published so that the scale commands act on it and not on the graph
    // before it.
    PublishSelectedGraph(page);
}

int CReviewWnd::SetPreviewWnd(CBackingImage* preview)
{
    CGraphLayout* page = CurrentGraphPage();
    return page ? page->SetPreviewWnd(preview) : 0;
}

int CReviewWnd::DrawPreview(CDC* dc)
{
    CGraphLayout* page = CurrentGraphPage();
    return page ? page->DrawPreview(dc) : 0;
}

int CReviewWnd::EndPreview()
{
    CGraphLayout* page = CurrentGraphPage();
    return page ? page->EndPreview() : 0;
}

void CReviewWnd::Print(CDC* dc, CPrintInfo* info)
{
    if (!dc || !info)
        return;
    if (nCurrentPage == 0) {
        // The print view is a member and outlives the job, while the print info belongs to the
        // caller. It is therefore attached for the drawing and detached right after, so that no
        // pointer to it remains.
        printView.SetPrintInfo(info);
        printView.OnDraw(dc);
        printView.SetPrintInfo(nullptr);
        return;
    }
    CReportPainter painter;
    // The other pages are drawn by a painter from the page number and the sheet's rectangle, not
    // copied from the window.
    painter.DrawReviewReport(dc, info->rectDraw, nCurrentPage);
}

DWORD CReviewWnd::OnHelpHitTest(POINT pt) const
{
    return ButtonAt(pt) >= 0 ? HID_PAGE_BUTTON : HID_REVIEW_WINDOW;
}

// Searches the three panels whatever page is shown, and the first match wins. When the first two
// have none, the third panel's answer is returned as it is, null included.
CGraph* CReviewWnd::GraphOfType(int type)
{
    if (CGraph* g = wndFirst.TrendPage().Panel.GraphOfType(type))
        return g;
    if (CGraph* g = wndSecond.BalancePage().Panel.GraphOfType(type))
        return g;
    return wndThird.SignalPage().Panel.GraphOfType(type);
}

void CReviewWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The window is one widget with several help areas, so its help id is renewed as the pointer
    // moves.
    setProperty("helpContextId", static_cast<uint>(OnHelpHitTest(POINT { p.x(), p.y() })));
    CMultiPageWnd::mouseMoveEvent(event);
}
