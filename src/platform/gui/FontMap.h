#pragma once
// How a logical font becomes a Qt font: the face names the layouts use, the pixel size
// that gives the asked cell height, and the metrics the device context reports.
#include "platform/gui/GdiTypes.h"

#include <QFont>
#include <QString>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

struct ResolvedFont {
    QFont font;
    TEXTMETRIC metrics;
    int escapement = 0; // tenths of a degree

    // The advance of a text (UTF-8) in this font. Each text is measured once: drawings
    // measure the same labels again and again.
    int TextWidth(const std::string& text) const;

private:
    mutable std::mutex widthLock;
    mutable std::unordered_map<std::string, int> widths;
};

// The installed family that draws a face name of the layouts ("Arial" -> "Liberation Sans").
QString MapFaceName(const std::string& face);

// True when the face (after mapping) is installed.
bool IsFaceInstalled(const std::string& face);

// The Qt font and metrics of a logical font, cached by the description.
std::shared_ptr<const ResolvedFont> ResolveFont(const LOGFONT& lf);

// Text drawn with antialiasing (default) or with plain pixels (tests turn it off, so
// pixel checks do not depend on the rasteriser's edge shading). Shapes are never
// antialiased.
void SetTextAntialiasing(bool on);
bool TextAntialiasing();
