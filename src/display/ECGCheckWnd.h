#pragma once
// The window of the heart-rate edit screen (view mode 7): it shows the plot of the
// edited record (drawn by CECGCheck into the window's picture), the scroll bar of the
// visible span, and toggles a beat between normal and artifact when its dot is clicked.
// The dots are found by their colour in the picture: pure blue a normal beat, pure red
// an artifact.
#include "display/ECGCheck.h"
#include "platform/gui/BackingImage.h"

#include <QWidget>

class QScrollBar;

class CECGCheckWnd : public QWidget, public IEcgCheckWindow {
    Q_OBJECT
public:
    static constexpr int kScrollBarId = 1295;

    // Shows `check` (the application's edit screen; null shows an empty screen).
    explicit CECGCheckWnd(CECGCheck* check, QWidget* parent = nullptr);
    ~CECGCheckWnd() override;
    Q_DISABLE_COPY(CECGCheckWnd)

    // IEcgCheckWindow
    void Redraw() override;
    void ViewChanged() override;

    // The mouse at a point of the picture (window coordinates).
    void OnMouseMove(POINT pt);
    void OnLButtonUp(POINT pt);
    // The cross over a dot, else the arrow.
    void UpdateCursor();

    CBackingImage& Picture() { return image; }
    QScrollBar* ScrollBar() const { return pScroll; }
    CECGCheck* Check() const { return pCheck; }

    BOOL bHot = FALSE; // the mouse is within 5 pixels of a dot

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The picture takes the window's size, the rectangles and the scroll bar follow.
    void Layout();
    // Lays out and draws the plot into the picture.
    void Render();
    void OnHScroll(int position);
    // The colour of a pixel of the picture; CLR_INVALID outside it.
    COLORREF PixelAt(int x, int y) const;

    CECGCheck* pCheck;
    CBackingImage image;
    QScrollBar* pScroll;
    bool bDirty = true; // the picture is drawn again at the next paint
};
