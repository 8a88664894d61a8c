#pragma once
// The window of a review graph screen: it carries a graph page and draws it into its
// picture (CBackingImage). A paint lays the page out anew, unless the window has just
// drawn into the picture itself (a slider step); a click selects the graph under the
// pointer and repaints the screen; moving the pointer names the graph's help topic.
#include "display/GraphLayout.h"
#include "platform/gui/BackingImage.h"

#include <QWidget>

class CGraphScreen : public QWidget {
    Q_OBJECT
public:
    CGraphScreen(const char* name, DWORD helpId, QWidget* parent);
    ~CGraphScreen() override;
    Q_DISABLE_COPY(CGraphScreen)

    virtual CGraphLayout& Page() = 0;
    // The help context of the graph under a point of the window; its own id elsewhere.
    virtual DWORD OnHelpHitTest(POINT pt) = 0;

    // Lays the page out into the whole picture now.
    void Redraw();
    void OnLButtonDown(POINT pt);
    CBackingImage& Picture() { return image; }
    RECT ClientRect() const { return RECT { 0, 0, image.Width(), image.Height() }; }

    DWORD dwHelpId;

protected:
    // Draws the page into the rectangle of the context (the background is filled).
    virtual void LayoutPage(CDC* dc, RECT rc) = 0;
    // The graph of an index that lies under the point and is shown (not left out by
    // the zoom); used by the help hit tests.
    bool GraphUnder(int index, POINT pt);
    // The next paint shows the picture as it stands.
    void KeepPicture() { bKeepPicture = true; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void DrawInto(CDC* dc);
    // Every part of the region lies under a shown child window.
    bool UnderChildren(const QRegion& region) const;

    CBackingImage image;
    bool bKeepPicture = false;
};
