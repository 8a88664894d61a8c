/*
 * Keeps a graph page in a picture and shows it on the widget. A plain paint resizes the picture,
 * fills the background, lays the page out and copies the result to the screen. Redraw does the
 * drawing ahead of the paint and sets bKeepPicture, which the next paint uses up. Mouse input goes
 * to the page for selection and to the help hit test.
 */
#include "display/GraphScreen.h"

#include "context/ZelApp.h"
#include "display/Graph.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

CGraphScreen::CGraphScreen(const char* name, DWORD helpId, QWidget* parent)
    : QWidget(parent)
    , dwHelpId(helpId)
    , image(this)
{
    setObjectName(name);
    setProperty("helpContextId", static_cast<uint>(helpId));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held and the help id would lag
    // behind the pointer.
    setMouseTracking(true);
}

CGraphScreen::~CGraphScreen() = default;

void CGraphScreen::DrawInto(CDC* dc)
{
    const RECT rc = ClientRect();
    dc->FillSolidRect(rc, theApp.clrBackground);
    LayoutPage(dc, rc);
}

void CGraphScreen::Redraw()
{
    image.Resize(width(), height(), theApp.clrBackground);
    if (image.Image().isNull())
        return;
    {
        const std::unique_ptr<CDC> dc = image.GetDC();
        DrawInto(dc.get());
    }
    // The paint that follows would otherwise lay the page out a second time.
    KeepPicture();
}

bool CGraphScreen::UnderChildren(const QRegion& region) const
{
    QRegion rest = region;
    for (const QObject* o : children())
        if (const auto* w = qobject_cast<const QWidget*>(o); w && w->isVisible())
            rest -= w->geometry();
    return rest.isEmpty();
}

void CGraphScreen::paintEvent(QPaintEvent* event)
{
    // A child that repaints itself (a slider) needs the picture behind it, not a new one.
    if (!bKeepPicture && !UnderChildren(event->region())) {
        image.Resize(width(), height(), theApp.clrBackground);
        if (!image.Image().isNull()) {
            // A context of its own: the window's context would ask for another paint.
            CImageDC dc(image.Image());
            DrawInto(&dc);
        }
    }
    bKeepPicture = false;
    QPainter painter(this);
    image.Paint(painter);
}

bool CGraphScreen::GraphUnder(int index, POINT pt)
{
    CGraphLayout& page = Page();
    const CGraph* graph = page.GraphAt(index);
    // nZoom is the zoomed index plus one: 3 lets only index 2 through, 0 lets every index through.
    if (!graph || (page.nZoom != 0 && page.nZoom - 1 != index))
        return false;
    const RECT& rc = graph->rcGraph;
    // Right and bottom are outside, so graphs that share an edge never both claim a pixel.
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

void CGraphScreen::OnLButtonDown(POINT pt)
{
    Page().HitTest(pt, &image);
    Redraw();
}

void CGraphScreen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        OnLButtonDown(POINT { p.x(), p.y() });
    }
    QWidget::mousePressEvent(event);
}

void CGraphScreen::mouseMoveEvent(QMouseEvent* event)
{
    // Context help names the graph under the pointer.
    const QPoint p = event->position().toPoint();
    setProperty("helpContextId", static_cast<uint>(OnHelpHitTest(POINT { p.x(), p.y() })));
    QWidget::mouseMoveEvent(event);
}
