/*
 * Holds a window's picture as a 32-bit image that can be drawn into between paint events. GetDC
 * lends a context on the image; destroying the context schedules the owner's repaint, and Paint
 * then copies the image out. The context points at the image's pixels, so it has to be gone before
 * Resize replaces them.
 */
#include "platform/gui/BackingImage.h"

#include "platform/gui/QtColor.h"

#include <QPainter>
#include <QWidget>

namespace {

class CWindowImageDC final : public CImageDC {
public:
    CWindowImageDC(QImage& image, const DeviceCaps& caps, QWidget* window)
        : CImageDC(image, caps)
        , owner(window)
    {
    }
    ~CWindowImageDC() override
    {
        if (owner)
            owner->update();
    }

private:
    QWidget* owner;
};

} // namespace

CBackingImage::CBackingImage(QWidget* window)
    : owner(window)
{
}

void CBackingImage::Resize(int width, int height, COLORREF fill)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == image.width() && height == image.height())
        return;
    QImage next(width, height, QImage::Format_RGB32);
    // A size with an empty side, 0 by 300 for instance, ends here and drops the old picture; Paint
    // then draws nothing.
    if (next.isNull()) {
        image = QImage();
        return;
    }
    next.fill(ToQColor(fill));
    if (!image.isNull()) {
        QPainter p(&next);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), image);
    }
    image = std::move(next);
}

std::unique_ptr<CDC> CBackingImage::GetDC(const DeviceCaps& caps)
{
    return std::make_unique<CWindowImageDC>(image, caps, owner);
}

void CBackingImage::Paint(QPainter& painter) const
{
    if (!image.isNull())
        painter.drawImage(QPoint(0, 0), image);
}
