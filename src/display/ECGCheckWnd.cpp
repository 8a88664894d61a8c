/*
 * Keeps the plot in a picture that is redrawn when marked dirty, copies it to the widget at each
 * paint and draws the texts on top. The mouse handlers find dots by reading that picture's pixels,
 * so they see the last rendering. A move sets bHot, and a left release acts only while it is set:
 * it recolours the dot, has the beats under the click toggled and marks the picture dirty. Scroll
 * bar moves go to the check object, and ViewChanged brings its range and position back to the bar.
 */
#include "display/ECGCheckWnd.h"

#include "platform/gui/QtColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

constexpr int kHotHalf = 5;   // the hover square: x - 5 .. x + 4
constexpr int kClickHalf = 7; // the click square: x - 7 .. x + 6

bool IsDot(COLORREF c)
{
    return c == CECGCheck::kNormalDot || c == CECGCheck::kArtifactDot;
}

} // namespace

CECGCheckWnd::CECGCheckWnd(CECGCheck* check, QWidget* parent)
    : QWidget(parent)
    , pCheck(check)
    , image(this)
{
    setObjectName("CECGCheck");
    // Qt does not clear the background then, so paintEvent has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive with no button held, because a click counts only after a move has found a
    // dot.
    setMouseTracking(true);
    pScroll = new QScrollBar(Qt::Horizontal, this);
    pScroll->setObjectName("scroll");
    pScroll->setProperty("controlId", kScrollBarId);
    pScroll->setGeometry(5, 5, 95, 25);
    // No page size: a click beside the thumb leaves the position.
    pScroll->setPageStep(0);
    pScroll->setSingleStep(1);
    pScroll->setRange(0, 0);
    connect(pScroll, &QScrollBar::valueChanged, this, &CECGCheckWnd::OnHScroll);
    if (pCheck) {
        pCheck->nStepSeconds = 5;
        pCheck->bCanExpand = TRUE;
        pCheck->bCanShrink = FALSE;
        pCheck->AttachWindow(this);
    }
    ViewChanged();
}

CECGCheckWnd::~CECGCheckWnd()
{
    // Another window may have attached itself since; that one must stay attached.
    if (pCheck && pCheck->GetWindow() == this)
        pCheck->AttachWindow(nullptr);
}

void CECGCheckWnd::Layout()
{
    image.Resize(width(), height(), CECGCheck::kScreenGrey);
    if (!pCheck || image.Image().isNull())
        return;
    int cy = 0;
    {
        // The text height needs a DC on the resized picture. The block ends that DC before Render
        // opens its own on the same picture.
        CImageDC dc(image.Image());
        cy = dc.GetTextExtent(CECGCheck::kHint).cy;
    }
    // Must come before the scroll bar is placed, which reads the new rcTrace.
    pCheck->SetLayout(RECT { 0, 0, image.Width(), image.Height() }, cy);
    const RECT& rc = pCheck->rcTrace;
    pScroll->setGeometry(rc.left, image.Height() - cy - 27, std::max(0, rc.Width()), 20);
}

void CECGCheckWnd::Render()
{
    Layout();
    // Cleared before drawing, so a change reported during the drawing marks the picture dirty
    // again.
    bDirty = false;
    if (!pCheck || image.Image().isNull())
        return;
    CImageDC dc(image.Image());
    pCheck->DrawAll(&dc);
}

void CECGCheckWnd::Redraw()
{
    Render();
    update();
}

void CECGCheckWnd::ViewChanged()
{
    if (pCheck) {
        // Without the blocker, setting the range or value would emit valueChanged and scroll the
        // check object again through OnHScroll.
        const QSignalBlocker quiet(pScroll);
        // The range comes before the value, because the bar limits a value to its current range.
        pScroll->setRange(0, std::max(0, pCheck->nScrollRange));
        pScroll->setValue(pCheck->nScrollPos);
    }
    bDirty = true;
    update();
}

void CECGCheckWnd::OnHScroll(int position)
{
    if (!pCheck)
        return;
    pCheck->ScrollTo(position);
    pCheck->nScrollPos = position;
}

COLORREF CECGCheckWnd::PixelAt(int x, int y) const
{
    const QImage& picture = const_cast<CBackingImage&>(image).Image();
    // The search squares reach past the edges near the border. CLR_INVALID equals neither dot
    // colour, so such pixels are no hit.
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
        return CLR_INVALID;
    return FromQColor(QColor(picture.pixel(x, y)));
}

void CECGCheckWnd::UpdateCursor()
{
    setCursor(bHot ? Qt::CrossCursor : Qt::ArrowCursor);
}

void CECGCheckWnd::OnMouseMove(POINT pt)
{
    // The picture is read outside any paint; a nested call passes.
    static bool inside = false;
    if (inside)
        return;
    inside = true;
    BOOL hot = FALSE;
    // Searches 10 by 10 pixels around the pointer and stops at the first dot pixel.
    for (int y = pt.y - kHotHalf; y < pt.y + kHotHalf && !hot; ++y)
        for (int x = pt.x - kHotHalf; x < pt.x + kHotHalf && !hot; ++x)
            hot = IsDot(PixelAt(x, y));
    bHot = hot;
    UpdateCursor();
    inside = false;
}

void CECGCheckWnd::OnLButtonUp(POINT pt)
{
    if (!bHot || !pCheck)
        return;
    const COLORREF under = PixelAt(pt.x, pt.y);
    // The pointer can be hot beside a dot; a click there toggles nothing but still ends the hot
    // state below.
    if (IsDot(under)) {
        const COLORREF from = under;
        const COLORREF to = under == CECGCheck::kNormalDot ? CECGCheck::kArtifactDot : CECGCheck::kNormalDot;
        // The flag to store is the opposite of the colour clicked: 0 turns a blue dot into an
        // artifact, 1 turns a red one back to normal.
        const BYTE flag = under == CECGCheck::kNormalDot ? 0 : 1;
        // The dot changes colour at once; the repaint below draws it from its flag.
        QImage& picture = image.Image();
        const QRgb toRgb = ToQColor(to).rgb();
        // Pixels of the clicked colour alone change, so a nearby dot of the other kind keeps its
        // own. PixelAt also keeps setPixel inside the picture.
        for (int y = pt.y - kClickHalf; y < pt.y + kClickHalf; ++y)
            for (int x = pt.x - kClickHalf; x < pt.x + kClickHalf; ++x)
                if (PixelAt(x, y) == from)
                    picture.setPixel(x, y, toRgb);
        // The beats' stored x includes the scroll offset, so the click square must too: x 300 with
        // offset 1110 covers 1403 to 1417. y is not scrolled.
        const int offset = pCheck->ScrollOffset();
        pCheck->ToggleBeats(
            RECT { pt.x - kClickHalf + offset, pt.y - kClickHalf, pt.x + kClickHalf + offset, pt.y + kClickHalf },
            flag);
    }
    bHot = FALSE;
    UpdateCursor();
    bDirty = true;
    update();
}

void CECGCheckWnd::paintEvent(QPaintEvent*)
{
    if (image.Width() != width() || image.Height() != height())
        bDirty = true;
    if (bDirty) {
        if (pCheck)
            pCheck->GuardedDraw([this] { Render(); });
        else
            Render();
    }
    QPainter painter(this);
    image.Paint(painter);
    if (pCheck) {
        // Drawn on the widget and not into the picture, so the colour search never meets the
        // texts.
        CPaintDC dc(painter, DeviceCaps::Display(width(), height()));
        pCheck->DrawTexts(&dc);
    }
}

void CECGCheckWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    bDirty = true;
}

void CECGCheckWnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    bDirty = true;
}

void CECGCheckWnd::mouseMoveEvent(QMouseEvent* event)
{
    // Widget and picture have the same size, so this position is also the pixel in the picture.
    const QPoint p = event->position().toPoint();
    OnMouseMove(POINT { p.x(), p.y() });
    QWidget::mouseMoveEvent(event);
}

void CECGCheckWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        OnLButtonUp(POINT { p.x(), p.y() });
    }
    QWidget::mouseReleaseEvent(event);
}
