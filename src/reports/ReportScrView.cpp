#include "reports/ReportScrView.h"

#include "context/ZelApp.h"
#include "platform/gui/Dc.h"
#include "reports/ReportView.h"

#include <algorithm>

CReportScrView::CReportScrView(QWidget* parent)
    : CReportScrollArea(parent)
    , pReportView(std::make_unique<CReportView>())
{
    setObjectName("CReportScrView");
}

CReportScrView::~CReportScrView() = default;

void CReportScrView::SetMode(int mode)
{
    nMode = mode;
    bResize = 1;
}

BOOL CReportScrView::OnEraseBkgnd(CDC* dc)
{
    const RECT clip = dc->GetClipBox();
    dc->FillSolidRect(clip, theApp.clrBackground);
    return TRUE;
}

void CReportScrView::OnPrepareDC(CDC* dc)
{
    // A new renderer has no size yet: the report is drawn once to learn it.
    if (pReportView->nPageWidth == 0 || pReportView->nPageHeight == 0)
        pReportView->OnDraw(dc);
    SetScrollSizes(pReportView->nPageWidth, pReportView->nPageHeight);
    const POINT pos = GetScrollPosition();
    dc->SetViewportOrg(-pos.x, -pos.y);
}

void CReportScrView::OnDraw(CDC* dc)
{
    if (nMode == 0) {
        if (bResize) {
            SetScrollSizes(0, 0);
            dc->SetViewportOrg(0, 0);
        }
        pReportView->OnDraw(dc);
        if (bResize)
            SetScrollSizes(pReportView->nPageWidth, pReportView->nPageHeight);
    }
    bResize = 0;
}

void CReportScrView::paintEvent(QPaintEvent*)
{
    // The scroll range may change while the report is drawn; this paint already draws at
    // the new position.
    PaintViewport([this](CDC& dc) {
        OnEraseBkgnd(&dc);
        OnPrepareDC(&dc);
        OnDraw(&dc);
    });
}
