/*
 * Gives a drawn report a scrolling window whose range follows the size last set through
 * SetScrollSizes. Each paint goes through PaintViewport, which has a callback draw into an
 * off-screen image and then copies that image to the viewport. The callback may itself set new
 * scroll sizes; bPainting, shared with scrollContentsBy, keeps that from requesting another paint.
 */
#include "reports/ReportScrollArea.h"

#include "platform/gui/Dc.h"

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
    // A size under one millimetre counts as not reported, and the values from DeviceCaps::Display
    // stay.
    if (mm.width() >= 1.0 && mm.height() >= 1.0) {
        caps.horzSize = static_cast<int>(mm.width());
        caps.vertSize = static_cast<int>(mm.height());
    }
    return caps;
}

CReportScrollArea::CReportScrollArea(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

CReportScrollArea::~CReportScrollArea() = default;

void CReportScrollArea::SetScrollSizes(int width, int height)
{
    totalSize = SIZE { std::max(0, width), std::max(0, height) };
    UpdateScrollBars();
}

POINT CReportScrollArea::GetScrollPosition() const
{
    return POINT { horizontalScrollBar()->value(), verticalScrollBar()->value() };
}

void CReportScrollArea::UpdateScrollBars()
{
    const QSize view = viewport()->size();
    // With a total of 1000 and a page of 400 the range is 0 to 600 and the single step 10. A total
    // of 0 leaves the range 0 to 0, which pulls the position back to 0.
    const auto set = [](QScrollBar* bar, int total, int page) {
        bar->setRange(0, std::max(0, total - page));
        bar->setPageStep(std::max(1, page));
        bar->setSingleStep(std::max(1, total / 100));
    };
    set(horizontalScrollBar(), totalSize.cx, view.width());
    set(verticalScrollBar(), totalSize.cy, view.height());
}

void CReportScrollArea::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CReportScrollArea::scrollContentsBy(int, int)
{
    if (!bPainting)
        viewport()->update();
}

void CReportScrollArea::PaintViewport(const std::function<void(CDC& dc)>& draw)
{
    const QSize size = viewport()->size();
    if (size.isEmpty())
        return;
    // A new QImage has undefined pixels, so draw has to fill the whole area.
    QImage image(size, QImage::Format_RGB32);
    {
        bPainting = true;
        CImageDC dc(image, ReportScreenCaps(this));
        draw(dc);
        bPainting = false;
    }
    QPainter painter(viewport());
    painter.drawImage(0, 0, image);
}
