/*
 * Turns a LOGFONT into a Qt font with its metrics. ResolveFont looks the description up in a
 * cache; on a miss Build maps the face, finds the pixel size, stretches the font to the asked
 * width and records the metrics. The result is shared and const, yet it keeps its own locked cache
 * of text widths. Both caches are emptied whole when they are full.
 */
#include "platform/gui/FontMap.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

constexpr int kDefaultCellHeight = 16;
constexpr int kMaxPixelSize = 20000;
constexpr size_t kMaxCachedFonts = 512;
constexpr size_t kMaxCachedWidths = 1024; // per font

// Part of the cache key, so a switch leads to new fonts instead of ones built under the other
// setting.
bool textAntialiasing = true;

// The unsigned char parameter keeps bytes above 127 from reaching tolower as negative numbers,
// which it does not accept.
std::string Lower(const std::string& s)
{
    std::string out = s;
    std::transform(
        out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Faces that cannot be narrowed on the platform the layouts were made for.
bool IsRasterFace(const std::string& face)
{
    const std::string f = Lower(face);
    return f == "ms sans serif" || f == "system";
}

int ClampInt(long long v, int lo, int hi)
{
    return static_cast<int>(std::clamp<long long>(v, lo, hi));
}

QFont BaseFont(const LOGFONT& lf)
{
    QFont font(MapFaceName(lf.lfFaceName));
    // Zero or less counts as normal, anything else is held to 100..900: 50 becomes 100 and 1000
    // becomes 900.
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : ClampInt(lf.lfWeight, 100, 900);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    font.setKerning(false);
    font.setStyleStrategy(textAntialiasing ? QFont::PreferDefault : QFont::NoAntialias);
    return font;
}

// Takes the font by value, so trying a size leaves the caller's font as it was.
int CellHeightAt(QFont font, int pixelSize)
{
    font.setPixelSize(pixelSize);
    QFontMetrics fm(font);
    return fm.ascent() + fm.descent();
}

// The pixel size whose cell height comes nearest the wanted one (the smaller on a tie).
int PixelSizeForCell(const QFont& base, int cell)
{
    // The ratio of cell to pixel size, measured at 100 pixels, gives a first estimate; whole-pixel
    // metrics make it inexact, so sizes up to two away are tried as well. If size 100 has a cell
    // of 115, a wanted cell of 16 gives 13.9, thus 14, with trials from 12 to 16. The floor of 0.5
    // keeps a font that reports no height from causing a division by zero.
    const double ratio = std::max(0.5, CellHeightAt(base, 100) / 100.0);
    const int estimate = ClampInt(std::lround(cell / ratio), 1, kMaxPixelSize);
    int best = estimate;
    // Negative means nothing has been tried yet, so the first size is taken whatever its
    // difference.
    int bestDiff = -1;
    int bestHeight = 0;
    for (int ps = std::max(1, estimate - 2); ps <= std::min(kMaxPixelSize, estimate + 2); ++ps) {
        const int h = CellHeightAt(base, ps);
        const int diff = std::abs(h - cell);
        if (bestDiff < 0 || diff < bestDiff || (diff == bestDiff && h < bestHeight)) {
            best = ps;
            bestDiff = diff;
            bestHeight = h;
        }
    }
    return best;
}

// Holds the fields Build reads; orientation, character set, precisions, quality and pitch are left
// out because they do not change the result. A field that Build starts to use must be added here,
// or different descriptions would share one font.
std::string CacheKey(const LOGFONT& lf)
{
    return std::to_string(lf.lfHeight) + '/' + std::to_string(lf.lfWidth) + '/' + std::to_string(lf.lfEscapement) + '/'
        + std::to_string(lf.lfWeight) + '/' + std::to_string(lf.lfItalic) + std::to_string(lf.lfUnderline)
        + std::to_string(lf.lfStrikeOut) + (textAntialiasing ? 'a' : 'p') + Lower(lf.lfFaceName);
}

std::shared_ptr<const ResolvedFont> Build(const LOGFONT& lf)
{
    auto out = std::make_shared<ResolvedFont>();
    QFont font = BaseFont(lf);
    int pixelSize = 0;
    // A negative height is the character height and serves directly as the pixel size: -13 gives
    // 13. It is widened before the sign is turned because the lowest int has no positive
    // counterpart.
    if (lf.lfHeight < 0)
        pixelSize = ClampInt(-static_cast<long long>(lf.lfHeight), 1, kMaxPixelSize);
    else
        pixelSize
            = PixelSizeForCell(font, lf.lfHeight == 0 ? kDefaultCellHeight : std::min(lf.lfHeight, kMaxPixelSize));
    font.setPixelSize(pixelSize);

    // Stretch is a percentage of the natural width, which must be measured after the pixel size is
    // set: 5 asked of a face that averages 7 gives 71.
    if (lf.lfWidth > 0 && !IsRasterFace(lf.lfFaceName)) {
        const int natural = std::max(1, QFontMetrics(font).averageCharWidth());
        font.setStretch(ClampInt(std::lround(lf.lfWidth * 100.0 / natural), 1, 4000));
    }

    // Measured again here, since the stretch has changed the widths.
    QFontMetrics fm(font);
    TEXTMETRIC& tm = out->metrics;
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // What the cell has beyond the character height: a cell of 16 at pixel size 14 leaves 2.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - pixelSize);
    tm.tmExternalLeading = std::max(0, fm.leading());
    tm.tmAveCharWidth = std::max(1, fm.averageCharWidth());
    tm.tmMaxCharWidth = std::max(1, fm.maxWidth());
    tm.tmWeight = lf.lfWeight <= 0 ? FW_NORMAL : lf.lfWeight;
    tm.tmItalic = lf.lfItalic;
    out->font = font;
    out->escapement = lf.lfEscapement;
    return out;
}

} // namespace

int ResolvedFont::TextWidth(const std::string& text) const
{
    // Held until the return, because this const method changes the width cache of an object that
    // several holders may share.
    const std::lock_guard<std::mutex> guard(widthLock);
    if (const auto it = widths.find(text); it != widths.end())
        return it->second;
    if (widths.size() >= kMaxCachedWidths)
        widths.clear();
    const int width = QFontMetrics(font).horizontalAdvance(QString::fromStdString(text));
    widths.emplace(text, width);
    return width;
}

QString MapFaceName(const std::string& face)
{
    static const std::map<std::string, QString> faces = {
        { "", "Liberation Sans" },
        { "ms sans serif", "Liberation Sans" },
        { "ms shell dlg", "Liberation Sans" },
        { "system", "Liberation Sans" },
        { "arial", "Liberation Sans" },
        { "courier new", "Liberation Mono" },
        { "courier", "Liberation Mono" },
        { "times new roman", "Liberation Serif" },
    };
    // An unlisted face passes through under its own name, which leaves any substitution to Qt.
    const auto it = faces.find(Lower(face));
    return it != faces.end() ? it->second : QString::fromStdString(face);
}

// Judged by the family that would do the drawing: "Arial" counts as installed when Liberation Sans
// is.
bool IsFaceInstalled(const std::string& face)
{
    const QString family = MapFaceName(face);
    const QStringList installed = QFontDatabase::families();
    return std::any_of(installed.begin(), installed.end(),
        [&](const QString& f) { return f.compare(family, Qt::CaseInsensitive) == 0; });
}

std::shared_ptr<const ResolvedFont> ResolveFont(const LOGFONT& lf)
{
    static std::mutex lock;
    static std::unordered_map<std::string, std::shared_ptr<const ResolvedFont>> cache;
    const std::string key = CacheKey(lf);
    // Covers the build as well as the lookup, so two threads asking for one description do not
    // both build it.
    std::lock_guard<std::mutex> guard(lock);
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    // Clearing drops just the cache's references; a font still held elsewhere lives on through its
    // shared_ptr.
    if (cache.size() >= kMaxCachedFonts)
        cache.clear();
    auto made = Build(lf);
    cache.emplace(key, made);
    return made;
}

void SetTextAntialiasing(bool on)
{
    textAntialiasing = on;
}
bool TextAntialiasing()
{
    return textAntialiasing;
}
