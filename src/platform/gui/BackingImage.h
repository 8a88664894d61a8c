#pragma once
// The picture of a window that draws outside its paint events (the 55 ms on-line tick,
// a mouse move): drawing goes into this image through a device context, and the window's
// paint event only copies the image to the screen.
#include "platform/gui/Dc.h"

#include <QImage>
#include <memory>

class QPainter;
class QWidget;

class CBackingImage {
public:
    explicit CBackingImage(QWidget* owner = nullptr);

    // Takes the size of the window; what was drawn stays where it fits, new parts are
    // filled with the colour.
    void Resize(int width, int height, COLORREF fill = 0xC0C0C0);
    int Width() const { return image.width(); }
    int Height() const { return image.height(); }
    QImage& Image() { return image; }

    // A context on the image; when it is destroyed the window is asked to repaint.
    std::unique_ptr<CDC> GetDC(const DeviceCaps& caps = ScreenCaps());

    // From the window's paint event.
    void Paint(QPainter& painter) const;

private:
    QWidget* owner;
    QImage image;
};
