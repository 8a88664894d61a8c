/*
 * Shows one trial's report on a page that can be taller than the widget, through one scroll
 * position shared by the scroll bar and the painting. SetPageHeight fits the range and the step to
 * the page and has to run before there is anything to scroll. The bar's actions go through
 * OnScrollAction to OnVScroll, which bounds the position, writes it back to the bar and asks for a
 * repaint. paintEvent then lets OnPaint draw the shifted page into an image and copies that to the
 * widget.
 */
#include "reports/ProgressReportWnd.h"

#include "context/ZelApp.h"
#include "reports/ReportScrollArea.h"
#include "res/ResourceIds.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

CProgressReportWnd::CProgressReportWnd(QWidget* parent)
    : QWidget(parent)
    , dwHelpId(HID_PROGRESS_REPORT)
    , pScrollBar(new QScrollBar(Qt::Vertical, this))
{
    setObjectName("CProgressReportWnd");
    setProperty("helpContextId", static_cast<uint>(dwHelpId));
    // Qt does not erase the background first, so the image and the scroll bar together have to
    // cover the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    pScrollBar->setObjectName("ReportScrollBar");
    pScrollBar->setRange(0, 0);
    pScrollBar->setEnabled(false);
    // Qt emits actionTriggered before it takes over the new value, so the position OnVScroll sets
    // replaces the bar's own step.
    connect(pScrollBar, &QScrollBar::actionTriggered, this, &CProgressReportWnd::OnScrollAction);
    connect(pScrollBar, &QScrollBar::sliderReleased, this,
        [this] { OnVScroll(SB_THUMBPOSITION, pScrollBar->sliderPosition()); });
}

CProgressReportWnd::~CProgressReportWnd() = default;

RECT CProgressReportWnd::ClientRect() const
{
    return RECT { 0, 0, std::max(0, width() - pScrollBar->sizeHint().width()), std::max(0, height()) };
}

void CProgressReportWnd::SetPageHeight(int h)
{
    const RECT client = ClientRect();
    rcDraw = client;
    rcDraw.bottom = rcDraw.top + std::max(0, h);
    // A page of 1500 in a client 600 high gives a range of 900 and a step of 90; a page that fits
    // gives 0, which disables the bar.
    nScrollMax = std::max(0, h - client.Height());
    nScrollPos = 0;
    // A range under ten steps still moves by one.
    nScrollStep = std::max(1, nScrollMax / 10);
    pScrollBar->setRange(0, nScrollMax);
    pScrollBar->setSingleStep(nScrollStep);
    pScrollBar->setPageStep(std::max(1, client.Height()));
    pScrollBar->setValue(0);
    pScrollBar->setEnabled(nScrollMax > 0);
    update();
}

// Line and page requests move by the same step. With a range of 900, a step of 90 down from 850
// gives 940, which is held at 900.
void CProgressReportWnd::OnVScroll(UINT code, int pos)
{
    int p = nScrollPos;
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
        p -= nScrollStep;
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        p += nScrollStep;
        break;
    case SB_TOP:
        p = 0;
        break;
    case SB_BOTTOM:
        p = nScrollMax;
        break;
    case SB_ENDSCROLL:
        return;
    default: // the thumb, dragged or let go
        p = pos;
        break;
    }
    p = std::clamp(p, 0, nScrollMax);
    const bool moved = p != nScrollPos;
    // Stored before the bar is told, so that a request the bar sends back for the same position
    // finds nothing moved and ends there.
    nScrollPos = p;
    pScrollBar->setSliderPosition(p);
    if (moved)
        update();
}

void CProgressReportWnd::OnScrollAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        OnVScroll(SB_LINEDOWN, 0);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        OnVScroll(SB_LINEUP, 0);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        OnVScroll(SB_PAGEDOWN, 0);
        break;
    case QAbstractSlider::SliderPageStepSub:
        OnVScroll(SB_PAGEUP, 0);
        break;
    case QAbstractSlider::SliderToMinimum:
        OnVScroll(SB_TOP, 0);
        break;
    case QAbstractSlider::SliderToMaximum:
        OnVScroll(SB_BOTTOM, 0);
        break;
    case QAbstractSlider::SliderMove:
        OnVScroll(SB_THUMBTRACK, pScrollBar->sliderPosition());
        break;
    default:
        break;
    }
}

void CProgressReportWnd::OnPaint(CDC* dc)
{
    if (!dc)
        return;
    // The page is on the client's background, which is filled once.
    dc->FillSolidRect(ClientRect(), theApp.clrBackground);
    // The shift is made on a copy, since rcDraw keeps the unscrolled page for the next paint.
    RECT page = rcDraw;
    page.top -= nScrollPos;
    page.bottom -= nScrollPos;
    Painter.DrawProgressReport(dc, page, nTrial);
}

void CProgressReportWnd::paintEvent(QPaintEvent*)
{
    const RECT client = ClientRect();
    if (client.IsEmpty())
        return;
    QImage image(client.Width(), client.Height(), QImage::Format_RGB32);
    {
        // The inner scope destroys this context before the image is copied to the widget.
        CImageDC dc(image, ReportScreenCaps(this));
        OnPaint(&dc);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void CProgressReportWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int bar = pScrollBar->sizeHint().width();
    // Takes the same width that ClientRect leaves out, so the bar and the page do not overlap.
    pScrollBar->setGeometry(std::max(0, width() - bar), 0, bar, height());
}

void CProgressReportWnd::wheelEvent(QWheelEvent* event)
{
    // The wheel moves the page as the scroll bar's arrows do.
    QCoreApplication::sendEvent(pScrollBar, event);
}
