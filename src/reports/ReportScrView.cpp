#include "reports/ReportScrView.h"

#include "context/ZelApp.h"
#include "platform/gui/Dc.h"
#include "reports/ReportView.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

DeviceCaps ReportScreenCaps(const QWidget* widget)
{
    const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return ScreenCaps();
    const int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    DeviceCaps caps = DeviceCaps::Display(screen->size().width(), screen->size().height(), dpi > 0 ? dpi : 96);
    const QSizeF mm = screen->physicalSize();
    if (mm.width() >= 1.0 && mm.height() >= 1.0) {
        caps.horzSize = static_cast<int>(mm.width());
        caps.vertSize = static_cast<int>(mm.height());
    }
    return caps;
}

CReportScrView::CReportScrView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , pReportView(std::make_unique<CReportView>())
{
    setObjectName("CReportScrView");
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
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

void CReportScrView::SetScrollSizes(int width, int height)
{
    totalSize = SIZE { std::max(0, width), std::max(0, height) };
    UpdateScrollBars();
}

POINT CReportScrView::GetScrollPosition() const
{
    return POINT { horizontalScrollBar()->value(), verticalScrollBar()->value() };
}

void CReportScrView::UpdateScrollBars()
{
    const QSize view = viewport()->size();
    const auto set = [](QScrollBar* bar, int total, int page) {
        bar->setRange(0, std::max(0, total - page));
        bar->setPageStep(std::max(1, page));
        bar->setSingleStep(std::max(1, total / 100));
    };
    set(horizontalScrollBar(), totalSize.cx, view.width());
    set(verticalScrollBar(), totalSize.cy, view.height());
}

void CReportScrView::paintEvent(QPaintEvent*)
{
    const QSize size = viewport()->size();
    if (size.isEmpty())
        return;
    QImage image(size, QImage::Format_RGB32);
    {
        // The scroll range may change while the report is drawn; this paint already
        // draws at the new position.
        bPainting = true;
        CImageDC dc(image, ReportScreenCaps(this));
        OnEraseBkgnd(&dc);
        OnPrepareDC(&dc);
        OnDraw(&dc);
        bPainting = false;
    }
    QPainter painter(viewport());
    painter.drawImage(0, 0, image);
}

void CReportScrView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CReportScrView::scrollContentsBy(int, int)
{
    if (!bPainting)
        viewport()->update();
}
