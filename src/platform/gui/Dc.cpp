/*
 * Provides a GDI-style device context that can draw into 32-bit image memory, through a QPainter,
 * and into a log of records. A drawing call adds the viewport origin to its coordinates, writes a
 * record if a log is bound, then draws on whatever target there is. Thin lines, fills, single
 * pixels and image-to-image copies go straight to the image's memory; text, ellipses, polygon
 * interiors and wide pens need the painter. The contexts at the end bind their targets when built,
 * and those that own a painter unbind it before destroying it.
 */
#include "platform/gui/Dc.h"

#include "platform/gui/FontMap.h"
#include "platform/gui/QtColor.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

// The pointers to the image and the painter are not owned, and each may be null. Non-null `bits`
// is what sends pixel work to memory instead of the painter. The size starts as the resolution in
// the caps and becomes the image's own once one is bound.
struct CDC::Impl {
    DeviceCaps caps;
    bool printing = false;
    QImage* image = nullptr; // pixels of image targets
    uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0; // the drawable surface
    int height = 0;
    QPainter* painter = nullptr;
    std::shared_ptr<DcLog> log;
    // Tells the contexts that share one log apart in its records; the recording context itself is
    // 0.
    int target = 0;
};

namespace {

constexpr int kMaxBitmapSide = 32767;

// A COLORREF has red in its lowest byte, a Qt pixel has it in bits 16 to 23: 0x0000FF becomes
// 0xFFFF0000. The alpha byte is set to full, as a pixel of the RGB32 format expects.
uint32_t Argb(COLORREF c)
{
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8)
        | static_cast<uint32_t>(GetBValue(c));
}

// The reverse of Argb with the alpha dropped: 0xFFFF0000 gives 0x0000FF.
COLORREF FromArgb(uint32_t p)
{
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// On/off runs of the styled pens, in pixels.
struct DashPattern {
    // One flag per pixel of a period: the dash holds 18 set and 6 clear, so its size, 24, is the
    // length after which it repeats.
    std::vector<bool> on;
};

// Null for a style without gaps or an unknown one, which the callers take as an unbroken line. The
// patterns are static, so the returned pointer stays valid.
const DashPattern* PatternOf(int style)
{
    static const auto make = [](std::initializer_list<int> runs) {
        DashPattern p;
        bool on = true;
        for (int r : runs) {
            // The runs alternate and begin with a drawn one.
            p.on.insert(p.on.end(), static_cast<size_t>(r), on);
            on = !on;
        }
        return p;
    };
    static const DashPattern dash = make({ 18, 6 });
    static const DashPattern dot = make({ 3, 3 });
    static const DashPattern dashDot = make({ 9, 6, 3, 6 });
    static const DashPattern dashDotDot = make({ 9, 3, 3, 3, 3, 3 });
    switch (style) {
    case PS_DASH:
        return &dash;
    case PS_DOT:
        return &dot;
    case PS_DASHDOT:
        return &dashDot;
    case PS_DASHDOTDOT:
        return &dashDotDot;
    default:
        return nullptr;
    }
}

// Turns the flags back into run lengths for Qt: dash-dot at scale 2 gives 18, 12, 6, 12. Qt wants
// an even number of entries, drawn and blank in turn, which holds because the patterns end with a
// gap.
QList<qreal> QtDashes(int style, qreal scale)
{
    QList<qreal> out;
    bool on = true;
    int run = 0;
    const DashPattern* p = PatternOf(style);
    if (!p)
        return out;
    for (bool b : p->on) {
        if (b != on) {
            out.append(run * scale);
            run = 0;
            on = b;
        }
        ++run;
    }
    // The last run has no change of flag after it, so it is added once the loop is done.
    out.append(run * scale);
    return out;
}

// A one-pixel line on an image, the end point left out, pixels chosen by rounding the
// minor coordinate. Only the steps that fall inside the bitmap are visited.
void RasterLine(CDC::Impl& t, long long x1, long long y1, long long x2, long long y2, uint32_t argb,
    const DashPattern* dashes, bool opaqueGaps, uint32_t bk)
{
    const long long dx = x2 - x1, dy = y2 - y1;
    const long long adx = std::llabs(dx), ady = std::llabs(dy);
    const long long n = std::max(adx, ady);
    // Equal end points have no steps, so such a line sets no pixel.
    if (n == 0 || !t.bits)
        return;
    // The axis with the longer distance advances one pixel a step; the other one follows by
    // rounding. A line at exactly 45 degrees counts as x-major.
    const bool xMajor = adx >= ady;
    const long long major0 = xMajor ? x1 : y1;
    const long long minor0 = xMajor ? y1 : x1;
    const int majorStep = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int minorStep = (xMajor ? dy : dx) >= 0 ? 1 : -1;
    const long long minorDelta = xMajor ? ady : adx;
    const long long majorLimit = xMajor ? t.width : t.height;
    const long long minorLimit = xMajor ? t.height : t.width;

    // The range of steps is cut to those whose major coordinate lies inside. Starting at -5 and
    // going up on a side of 100 pixels, it runs at most from step 5 to step 104. The last step is
    // n - 1 because the end point is left out.
    long long kLo = 0, kHi = n - 1;
    if (majorStep > 0) {
        kLo = std::max(kLo, -major0);
        kHi = std::min(kHi, majorLimit - 1 - major0);
    } else {
        kLo = std::max(kLo, major0 - (majorLimit - 1));
        kHi = std::min(kHi, major0);
    }
    if (kLo > kHi)
        return;
    // The minor offset of step k is round(k * minorDelta / n), kept as a quotient and a
    // remainder of 2n so that each step only adds.
    const long long twoN = 2 * n;
    // Starting the remainder at n, half of 2n, is what rounds to nearest instead of down. For n =
    // 4 and a minor distance of 1 the offsets of steps 0 to 3 are 0, 0, 1, 1.
    long long offset = 0, rem = n;
    if (kLo > 0) {
        // Jumps to the state that stepping from 0 would have reached, so a clipped line sets the
        // same pixels as the whole one. Both factors can be close to 2^32 for extreme int
        // coordinates, and twice their product no longer fits 64 bits.
        const __int128 first = static_cast<__int128>(2) * kLo * minorDelta + n;
        offset = static_cast<long long>(first / twoN);
        rem = static_cast<long long>(first % twoN);
    }
    const size_t period = dashes ? dashes->on.size() : 1;
    for (long long k = kLo; k <= kHi; ++k) {
        const long long minor = minor0 + minorStep * offset;
        // The sum is advanced before any `continue` below; a step skipped for its minor coordinate
        // or for a gap must still count, or the rest of the line would shift.
        rem += 2 * minorDelta;
        if (rem >= twoN) {
            rem -= twoN;
            ++offset;
        }
        if (minor < 0 || minor >= minorLimit)
            continue;
        const long long major = major0 + majorStep * k;
        const long long x = xMajor ? major : minor;
        const long long y = xMajor ? minor : major;
        uint32_t px = argb;
        // The pattern is indexed by the step from the line's true start, not from the first
        // visible pixel, so clipping does not move the dashes.
        if (dashes && !dashes->on[static_cast<size_t>(k % static_cast<long long>(period))]) {
            if (!opaqueGaps)
                continue;
            px = bk;
        }
        reinterpret_cast<uint32_t*>(t.bits + y * t.bytesPerLine)[x] = px;
    }
}

QPen QtPen(const CPen& pen, int dpi)
{
    if (pen.IsNull())
        return QPen(Qt::NoPen);
    QPen q(ToQColor(pen.Color()));
    if (pen.Width() <= 1) {
        // Width 0 is Qt's cosmetic pen, one device pixel wide under any transformation.
        q.setWidth(0);
        q.setCapStyle(Qt::SquareCap);
    } else {
        q.setWidth(pen.Width());
        q.setCapStyle(Qt::RoundCap);
        q.setJoinStyle(Qt::RoundJoin);
    }
    if (pen.Style() != PS_SOLID)
        q.setDashPattern(QtDashes(pen.Style(), std::max(1.0, dpi / 96.0) / std::max(1, pen.Width())));
    return q;
}

QBrush QtBrush(const CBrush& brush)
{
    return brush.IsHollow() ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush.Color()));
}

// "&&" stands for "&"; a single "&" marks a mnemonic and is not drawn.
std::string StripPrefix(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            // Both characters of a pair are consumed, so the second is not taken for a mnemonic:
            // "A && &B" becomes "A & B". A single one at the end of the text just disappears.
            if (i + 1 < s.size() && s[i + 1] == '&')
                out += '&', ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

// There is at least one line: empty text gives one empty line, and "a\r\nb\n" gives "a", "b" and
// an empty one. Carriage returns are dropped wherever they stand.
std::vector<std::string> SplitLines(const std::string& s)
{
    std::vector<std::string> lines;
    std::string cur;
    for (char c : s) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    lines.push_back(cur);
    return lines;
}

// Fills lines greedily; runs of blanks between words shrink to one space and leading ones vanish.
std::vector<std::string> WrapWords(const std::string& paragraph, int width, const QFontMetrics& fm)
{
    std::vector<std::string> out;
    std::istringstream words(paragraph);
    std::string word, line;
    while (words >> word) {
        const std::string candidate = line.empty() ? word : line + " " + word;
        // A word is moved down only if the line already holds something, so a word wider than the
        // width stays whole on a line of its own.
        if (!line.empty() && fm.horizontalAdvance(QString::fromStdString(candidate)) > width) {
            out.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
    }
    // Runs for a paragraph without words too, giving one empty line so that a blank paragraph
    // keeps its height.
    out.push_back(line);
    return out;
}

void Normalise(int& a, int& b)
{
    if (b < a)
        std::swap(a, b);
}

} // namespace

// ---------------------------------------------------------------- records

std::string DcRecord::ToString() const
{
    // A red solid line on target 2 begins as "Line@2 0 0 10 5 clr=0000FF": colours are printed in
    // COLORREF order, blue first. Target 0, empty text, style 0 and colours equal to CLR_INVALID
    // are left out.
    std::ostringstream s;
    s << op;
    if (target)
        s << "@" << target;
    for (int x : v)
        s << ' ' << x;
    if (!text.empty())
        s << " \"" << text << '"';
    char buf[64];
    std::snprintf(buf, sizeof buf, " clr=%06X", color & 0xFFFFFF);
    if (color != CLR_INVALID)
        s << buf;
    if (fill != CLR_INVALID) {
        std::snprintf(buf, sizeof buf, " fill=%06X", fill & 0xFFFFFF);
        s << buf;
    }
    if (style)
        s << " style=" << style;
    return s.str();
}

// A negative target matches records of any context. The pointers lead into the log itself, so they
// must not outlive it.
std::vector<const DcRecord*> DcLog::Find(const std::string& op, int target) const
{
    std::vector<const DcRecord*> out;
    for (const DcRecord& r : records)
        if (r.op == op && (target < 0 || r.target == target))
            out.push_back(&r);
    return out;
}

// ---------------------------------------------------------------- the context

CDC::CDC(const DeviceCaps& caps, bool printing)
    : d(std::make_unique<Impl>())
{
    // The caps have to be in place before DefaultFont is called below, which takes its height from
    // them.
    d->caps = caps;
    d->printing = printing;
    d->width = caps.horzRes;
    d->height = caps.vertRes;
    state.pen = CPen(PS_SOLID, 1, 0x000000);
    state.brush = CBrush(0xFFFFFF);
    state.font = DefaultFont();
}

CDC::~CDC() = default;

void CDC::BindImage(QImage* image)
{
    // Cleared first, so that a null or empty image leaves the context unbound rather than pointing
    // at the previous pixels. The width and height are not reset in that case.
    d->image = nullptr;
    d->bits = nullptr;
    if (!image || image->isNull())
        return;
    const auto f = image->format();
    // The pixel code writes whole 32-bit words, so an image of another format is converted in
    // place: the caller's own image changes its format.
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        *image = image->convertToFormat(QImage::Format_RGB32);
    d->image = image;
    // Taken after the conversion, which gives the image a new buffer. The call also detaches the
    // image from copies sharing its pixels, so direct writes do not reach them.
    d->bits = image->bits();
    d->bytesPerLine = image->bytesPerLine();
    d->width = image->width();
    d->height = image->height();
}

void CDC::BindPainter(QPainter* painter)
{
    d->painter = painter;
    if (painter) {
        // Smoothing is off for shapes and scaled images, so the painter sets hard pixels like
        // those the direct code writes.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setRenderHint(QPainter::TextAntialiasing, TextAntialiasing());
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
}

void CDC::BindLog(std::shared_ptr<DcLog> log, int target)
{
    d->log = std::move(log);
    d->target = target;
}

// Null without a log, so callers test the result before filling it in. They are done with the
// record before another one is appended.
DcRecord* CDC::Record(const char* op)
{
    if (!d->log)
        return nullptr;
    DcRecord& r = d->log->records.emplace_back();
    r.op = op;
    r.target = d->target;
    return &r;
}

BOOL CDC::IsPrinting() const
{
    return d->printing ? TRUE : FALSE;
}
const DeviceCaps& CDC::Caps() const
{
    return d->caps;
}
QImage* CDC::GetImage() const
{
    return d->image;
}
int CDC::GetTargetNumber() const
{
    return d->target;
}

int CDC::GetDeviceCaps(int index) const
{
    const DeviceCaps& c = d->caps;
    switch (index) {
    case TECHNOLOGY:
        return c.technology;
    case HORZSIZE:
        return c.horzSize;
    case VERTSIZE:
        return c.vertSize;
    case HORZRES:
        return c.horzRes;
    case VERTRES:
        return c.vertRes;
    case BITSPIXEL:
        return c.bitsPixel;
    case LOGPIXELSX:
        return c.logPixelsX;
    case LOGPIXELSY:
        return c.logPixelsY;
    default:
        return 0;
    }
}

std::unique_ptr<CDC> CDC::CreateCompatibleDC(int width, int height) const
{
    auto mem = std::make_unique<CMemoryDC>(width, height, d->caps);
    // The new context writes to the same log under a number of its own, by which a later copy from
    // it can name its source.
    if (d->log)
        static_cast<CDC*>(mem.get())->BindLog(d->log, d->log->nextTarget++);
    return mem;
}

// ---------------------------------------------------------------- state

int CDC::SaveDC()
{
    saved.push_back(state);
    // The number returned is the depth after saving, counted from 1, and can be handed to
    // RestoreDC.
    return static_cast<int>(saved.size());
}

BOOL CDC::RestoreDC(int n)
{
    // Positive numbers name a level, negative ones count back from the latest. With three states
    // saved, -1 gives index 2 and 1 gives index 0. The wider type keeps the sum from overflowing.
    const long long index = n < 0 ? static_cast<long long>(saved.size()) + n : static_cast<long long>(n) - 1;
    if (n == 0 || index < 0 || index >= static_cast<long long>(saved.size()))
        return FALSE;
    state = saved[static_cast<size_t>(index)];
    // The restored level goes together with those saved after it, so the same number cannot be
    // restored twice without a new save.
    saved.resize(static_cast<size_t>(index));
    return TRUE;
}

namespace {
// Selecting an object that was never created keeps the current one, as the old one is returned.
template <typename T> T Select(T& slot, const T& object)
{
    T old = slot;
    if (object.IsCreated())
        slot = object;
    return old;
}
} // namespace

CPen CDC::SelectObject(const CPen& pen)
{
    return Select(state.pen, pen);
}
CBrush CDC::SelectObject(const CBrush& brush)
{
    return Select(state.brush, brush);
}
CFont CDC::SelectObject(const CFont& font)
{
    return Select(state.font, font);
}

// The previous object is not returned here, unlike with SelectObject; a caller who needs it back
// takes it beforehand or uses SaveDC. An unknown index changes nothing.
void CDC::SelectStockObject(int index)
{
    switch (index) {
    case WHITE_BRUSH:
        state.brush = CBrush(0xFFFFFF);
        break;
    case LTGRAY_BRUSH:
        state.brush = CBrush(0xC0C0C0);
        break;
    case GRAY_BRUSH:
        state.brush = CBrush(0x808080);
        break;
    case DKGRAY_BRUSH:
        state.brush = CBrush(0x404040);
        break;
    case BLACK_BRUSH:
        state.brush = CBrush(0x000000);
        break;
    case NULL_BRUSH:
        state.brush.CreateHollowBrush();
        break;
    case WHITE_PEN:
        state.pen = CPen(PS_SOLID, 1, 0xFFFFFF);
        break;
    case BLACK_PEN:
        state.pen = CPen(PS_SOLID, 1, 0x000000);
        break;
    case NULL_PEN:
        state.pen = CPen(PS_NULL, 1, 0);
        break;
    case SYSTEM_FONT:
        state.font = DefaultFont();
        break;
    default:
        break;
    }
}

const CPen& CDC::GetCurrentPen() const
{
    return state.pen;
}
const CBrush& CDC::GetCurrentBrush() const
{
    return state.brush;
}
const CFont& CDC::GetCurrentFont() const
{
    return state.font;
}

COLORREF CDC::SetTextColor(COLORREF clr)
{
    // The top byte is masked off, so a stored colour cannot equal CLR_INVALID, which the records
    // use for "no colour".
    return std::exchange(state.textColor, clr & 0xFFFFFF);
}
COLORREF CDC::GetTextColor() const
{
    return state.textColor;
}
COLORREF CDC::SetBkColor(COLORREF clr)
{
    return std::exchange(state.bkColor, clr & 0xFFFFFF);
}
COLORREF CDC::GetBkColor() const
{
    return state.bkColor;
}
int CDC::SetBkMode(int mode)
{
    // A value other than the two modes leaves the mode alone and returns 0.
    return (mode == TRANSPARENT || mode == OPAQUE) ? std::exchange(state.bkMode, mode) : 0;
}
int CDC::GetBkMode() const
{
    return state.bkMode;
}
UINT CDC::SetTextAlign(UINT align)
{
    return std::exchange(state.textAlign, align);
}
UINT CDC::GetTextAlign() const
{
    return state.textAlign;
}
int CDC::SetROP2(int mode)
{
    return std::exchange(state.rop2, mode);
}
int CDC::GetROP2() const
{
    return state.rop2;
}

POINT CDC::SetViewportOrg(int x, int y)
{
    return std::exchange(state.origin, POINT { x, y });
}
POINT CDC::GetViewportOrg() const
{
    return state.origin;
}

RECT CDC::GetClipBox() const
{
    // The whole surface seen in the caller's coordinates: with the origin at (10, 20), a surface
    // of 100 by 50 gives -10, -20, 90, 30.
    return { -state.origin.x, -state.origin.y, d->width - state.origin.x, d->height - state.origin.y };
}

CFont CDC::DefaultFont() const
{
    LOGFONT lf;
    // 16 units at 96 dpi, scaled to the target: 20 at 120 dpi, 100 at 600 dpi. The inner maximum
    // covers caps without a resolution, the outer one keeps the height from rounding to 0.
    lf.lfHeight = std::max(1, static_cast<int>(std::lround(16.0 * std::max(1, d->caps.logPixelsY) / 96.0)));
    lf.lfWeight = FW_BOLD;
    lf.lfFaceName = "System";
    CFont f;
    f.CreateFontIndirect(&lf);
    return f;
}

// ---------------------------------------------------------------- lines and shapes

// Device coordinates.
void CDC::StrokeLine(int x1, int y1, int x2, int y2)
{
    const CPen& pen = state.pen;
    if (pen.IsNull())
        return;
    const bool styled = pen.Style() != PS_SOLID;
    const bool opaqueGaps = styled && state.bkMode == OPAQUE;
    // Thin lines on an image are set pixel by pixel with the end point left out; wide pens, and
    // targets without pixels, go on to the painter.
    if (d->bits && pen.Width() <= 1) {
        RasterLine(*d, x1, y1, x2, y2, Argb(pen.Color()), PatternOf(pen.Style()), opaqueGaps, Argb(state.bkColor));
        return;
    }
    // Qt would mark a point for a line of no length; returning here matches the direct code, which
    // sets none.
    if (!d->painter || (x1 == x2 && y1 == y2))
        return;
    // Qt leaves the gaps of a dashed pen untouched, so in opaque mode a solid line in the
    // background colour goes down first and the dashes are drawn over it.
    if (opaqueGaps) {
        d->painter->setPen(QtPen(CPen(PS_SOLID, pen.Width(), state.bkColor), d->caps.logPixelsX));
        d->painter->drawLine(x1, y1, x2, y2);
    }
    d->painter->setPen(QtPen(pen, d->caps.logPixelsX));
    d->painter->drawLine(x1, y1, x2, y2);
}

POINT CDC::MoveTo(int x, int y)
{
    return std::exchange(state.current, POINT { x, y });
}
POINT CDC::GetCurrentPosition() const
{
    return state.current;
}

BOOL CDC::LineTo(int x, int y)
{
    // The current position is kept without the origin, which is added only here; moving the origin
    // between MoveTo and LineTo therefore shifts the start point as well.
    const int x1 = state.current.x + state.origin.x, y1 = state.current.y + state.origin.y;
    const int x2 = x + state.origin.x, y2 = y + state.origin.y;
    if (DcRecord* r = Record("Line")) {
        r->v = { x1, y1, x2, y2 };
        // The corners are put in order, whichever way the line runs; the pen's width is not
        // counted in.
        r->box = { std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2) };
        PenFields(r);
    }
    StrokeLine(x1, y1, x2, y2);
    state.current = { x, y };
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    const int ox = state.origin.x, oy = state.origin.y;
    if (DcRecord* r = Record("Polyline")) {
        r->v.reserve(static_cast<size_t>(count) * 2);
        // The box starts at the first point and grows in the loop. Starting from zeros would
        // wrongly stretch it to the surface's corner.
        r->box = { points[0].x + ox, points[0].y + oy, points[0].x + ox, points[0].y + oy };
        for (int i = 0; i < count; ++i) {
            const int x = points[i].x + ox, y = points[i].y + oy;
            r->v.push_back(x);
            r->v.push_back(y);
            r->box = { std::min(r->box.left, x), std::min(r->box.top, y), std::max(r->box.right, x),
                std::max(r->box.bottom, y) };
        }
        PenFields(r);
    }
    if (d->bits && state.pen.Width() <= 1) {
        // The end point of a segment is left out and set by the next one as its start, so a joint
        // is written once and the last point of the whole line stays blank.
        for (int i = 1; i < count; ++i)
            StrokeLine(points[i - 1].x + ox, points[i - 1].y + oy, points[i].x + ox, points[i].y + oy);
    } else if (d->painter && !state.pen.IsNull()) {
        // Passed to the painter in one call, so a wide pen can round the joints between segments.
        std::vector<QPoint> q(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            q[static_cast<size_t>(i)] = QPoint(points[i].x + ox, points[i].y + oy);
        d->painter->setPen(QtPen(state.pen, d->caps.logPixelsX));
        d->painter->drawPolyline(q.data(), count);
    }
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    const int ox = state.origin.x, oy = state.origin.y;
    if (DcRecord* r = Record("Polygon")) {
        for (int i = 0; i < count; ++i) {
            r->v.push_back(points[i].x + ox);
            r->v.push_back(points[i].y + oy);
        }
        PenFields(r);
        r->fill = state.brush.IsHollow() ? CLR_INVALID : state.brush.Color();
    }
    if (d->painter && !state.brush.IsHollow()) {
        QPolygon poly;
        for (int i = 0; i < count; ++i)
            poly << QPoint(points[i].x + ox, points[i].y + oy);
        // Only the interior is painted here; the outline comes from StrokeLine below, so thin
        // edges on an image follow the same pixel rules as other lines.
        d->painter->setPen(Qt::NoPen);
        d->painter->setBrush(QtBrush(state.brush));
        d->painter->drawPolygon(poly, Qt::OddEvenFill);
    }
    for (int i = 0; i < count; ++i) {
        const POINT& a = points[i];
        // The remainder closes the figure: of three points, the last is joined to point 0.
        const POINT& b = points[(i + 1) % count];
        StrokeLine(a.x + ox, a.y + oy, b.x + ox, b.y + oy);
    }
    return TRUE;
}

namespace {
// Takes device coordinates, origin already added. Empty or negative sizes do nothing, which lets
// callers pass a size they have reduced by a border.
void FillDevice(CDC::Impl& t, int x, int y, int w, int h, COLORREF clr)
{
    if (w <= 0 || h <= 0)
        return;
    if (t.bits) {
        // An image takes the pixels directly: the painter would write the same ones.
        const long long x0 = std::max(0LL, static_cast<long long>(x));
        // Computed in 64 bits, as x + w may not fit an int. On an image 100 wide, x = -5 with w =
        // 10 gives columns 0 to 4.
        const long long x1 = std::min(static_cast<long long>(t.width), static_cast<long long>(x) + w);
        const long long y0 = std::max(0LL, static_cast<long long>(y));
        const long long y1 = std::min(static_cast<long long>(t.height), static_cast<long long>(y) + h);
        const uint32_t argb = Argb(clr);
        for (long long row = y0; row < y1 && x0 < x1; ++row)
            std::fill_n(reinterpret_cast<uint32_t*>(t.bits + row * t.bytesPerLine) + x0, x1 - x0, argb);
        return;
    }
    if (t.painter)
        t.painter->fillRect(QRect(x, y, w, h), ToQColor(clr));
}
} // namespace

// The common start of Rectangle and Ellipse: corners given in any order are sorted, the origin is
// added, and the shape is recorded with pen and brush. What comes back is in device coordinates.
RECT CDC::ShapeBox(const char* op, int left, int top, int right, int bottom)
{
    Normalise(left, right);
    Normalise(top, bottom);
    const RECT box { left + state.origin.x, top + state.origin.y, right + state.origin.x, bottom + state.origin.y };
    if (DcRecord* rec = Record(op)) {
        rec->v = { box.left, box.top, box.right, box.bottom };
        rec->box = box;
        PenFields(rec);
        rec->fill = state.brush.IsHollow() ? CLR_INVALID : state.brush.Color();
    }
    return box;
}

void CDC::PenFields(DcRecord* rec) const
{
    // A null pen is recorded as CLR_INVALID, so no colour appears for it in the record's text.
    rec->color = state.pen.IsNull() ? CLR_INVALID : state.pen.Color();
    rec->style = state.pen.Style();
    rec->width = state.pen.Width();
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    const RECT box = ShapeBox("Rectangle", left, top, right, bottom);
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    const bool thin = state.pen.Width() <= 1;
    // The right and bottom edges are exclusive. For a box of 10 by 10, a null pen gives a fill of
    // 9 by 9 from the corner, and a visible pen one of 8 by 8 inside its one-pixel frame.
    if (!state.brush.IsHollow()) {
        if (state.pen.IsNull())
            FillDevice(*d, l, t, r - l - 1, b - t - 1, state.brush.Color());
        else
            FillDevice(*d, l + 1, t + 1, r - l - 2, b - t - 2, state.brush.Color());
    }
    if (state.pen.IsNull() || r - l < 1 || b - t < 1)
        return TRUE;
    if (thin || d->bits == nullptr) {
        // The sides run round the box, each beginning where the one before ended; on an image,
        // where end points are left out, no corner is missed or set twice.
        StrokeLine(l, t, r - 1, t);
        StrokeLine(r - 1, t, r - 1, b - 1);
        StrokeLine(r - 1, b - 1, l, b - 1);
        StrokeLine(l, b - 1, l, t);
        // In a box of one pixel the four sides have no length and would set nothing, so a line of
        // one step sets that pixel.
        if (r - l == 1 && b - t == 1 && d->bits)
            RasterLine(*d, l, t, l + 1, t, Argb(state.pen.Color()), nullptr, false, 0);
    } else if (d->painter) {
        d->painter->setPen(QtPen(state.pen, d->caps.logPixelsX));
        // The interior has been filled above, so the painter adds only the wide outline.
        d->painter->setBrush(Qt::NoBrush);
        d->painter->drawRect(QRect(l, t, r - l - 1, b - t - 1));
    }
    return TRUE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    const RECT box = ShapeBox("Ellipse", left, top, right, bottom);
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    // Boxes less than two pixels wide or high are recorded but not drawn.
    if (d->painter && r - l > 1 && b - t > 1) {
        d->painter->setPen(QtPen(state.pen, d->caps.logPixelsX));
        d->painter->setBrush(QtBrush(state.brush));
        // Qt's outline reaches one pixel beyond the rectangle's size, so one is taken off: a box
        // 10 wide is passed as 9 and covers columns 0 to 9 with a thin pen.
        d->painter->drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
    }
    return TRUE;
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    // A negative size extends to the other side of the point: x = 10 with cx = -4 becomes x = 6
    // with cx = 4. This is settled before the record is written, so its box is in order.
    if (cx < 0)
        x += cx, cx = -cx;
    if (cy < 0)
        y += cy, cy = -cy;
    x += state.origin.x;
    y += state.origin.y;
    if (DcRecord* r = Record("Fill")) {
        r->v = { x, y, x + cx, y + cy };
        r->box = { x, y, x + cx, y + cy };
        r->color = clr & 0xFFFFFF;
    }
    FillDevice(*d, x, y, cx, cy, clr);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    x += state.origin.x;
    y += state.origin.y;
    if (DcRecord* r = Record("3dRect")) {
        r->v = { x, y, x + cx, y + cy };
        r->box = { x, y, x + cx, y + cy };
        r->color = topLeft & 0xFFFFFF;
        r->fill = bottomRight & 0xFFFFFF;
    }
    // An empty frame leaves its record but no pixels.
    if (cx <= 0 || cy <= 0)
        return;
    // The light edges stop one pixel short, so the corners at the top right and bottom left belong
    // to the second colour. In a frame of 10 by 10 the top edge covers columns 0 to 8 and the
    // right edge takes column 9 over the full height.
    FillDevice(*d, x, y, cx - 1, 1, topLeft);
    FillDevice(*d, x, y, 1, cy - 1, topLeft);
    FillDevice(*d, x + cx - 1, y, 1, cy, bottomRight);
    FillDevice(*d, x, y + cy - 1, cx, 1, bottomRight);
}

// ---------------------------------------------------------------- text

// One line of text whose reference point (device coordinates) sits on the cell edges
// the alignment names.
void CDC::TextCell(int x, int y, const std::string& text, UINT align, DcRecord* rec)
{
    const ResolvedFont& f = state.font.Resolved();
    const int w = f.TextWidth(text);
    const int h = f.metrics.tmHeight;
    int bx = x, by = y;
    // TA_CENTER contains the bit of TA_RIGHT, so it is compared whole and tested first. For text
    // 30 wide at x = 100 the cell starts at 85 centred, 70 right-aligned and 100 otherwise.
    // TA_BASELINE and TA_BOTTOM are related in the same way.
    if ((align & TA_CENTER) == TA_CENTER)
        bx = x - w / 2;
    else if (align & TA_RIGHT)
        bx = x - w;
    if ((align & TA_BASELINE) == TA_BASELINE)
        by = y - f.metrics.tmAscent;
    else if (align & TA_BOTTOM)
        by = y - h;
    const bool opaque = state.bkMode == OPAQUE;
    if (rec) {
        // The cell before any rotation; a turned text is recorded with its escapement next to the
        // upright box.
        rec->box = { bx, by, bx + w, by + h };
        rec->text = text;
        rec->color = state.textColor;
        rec->fill = opaque ? state.bkColor : CLR_INVALID;
        // Text has no pen, so this field carries the height of the cell.
        rec->width = h;
        rec->escapement = f.escapement;
        rec->weight = f.metrics.tmWeight;
        rec->italic = f.metrics.tmItalic != 0;
        rec->face = state.font.Log().lfFaceName;
    }
    // Placed after the record is filled, so a context without a painter still logs position, size
    // and font.
    if (!d->painter || text.empty())
        return;
    QPainter& p = *d->painter;
    const bool rotated = f.escapement % 3600 != 0;
    if (rotated) {
        p.save();
        // The text turns about its reference point: the painter's zero moves there, and the cell's
        // corner becomes relative to it.
        p.translate(x, y);
        // The escapement is in tenths of a degree counter-clockwise, while Qt turns clockwise in
        // degrees: 900 becomes -90.
        p.rotate(-f.escapement / 10.0);
        bx -= x;
        by -= y;
    }
    if (opaque)
        p.fillRect(QRect(bx, by, w, h), ToQColor(state.bkColor));
    p.setFont(f.font);
    p.setPen(ToQColor(state.textColor));
    // Qt places text by its baseline, so the ascent is added to the top of the cell.
    p.drawText(QPoint(bx, by + f.metrics.tmAscent), QString::fromStdString(text));
    // Without this the move and the turn would apply to later drawing as well.
    if (rotated)
        p.restore();
}

BOOL CDC::TextOut(int x, int y, const std::string& text)
{
    const int dx = x + state.origin.x, dy = y + state.origin.y;
    DcRecord* r = Record("Text");
    if (r) {
        r->v = { dx, dy };
        // For this kind of record the style field holds the alignment flags.
        r->style = static_cast<int>(state.textAlign);
    }
    TextCell(dx, dy, text, state.textAlign, r);
    return TRUE;
}

int CDC::DrawText(const std::string& text, RECT* rect, UINT format)
{
    if (!rect)
        return 0;
    // The stripped text is used for measuring as well as drawing, so mnemonic marks take up no
    // width.
    const std::string shown = (format & DT_NOPREFIX) ? text : StripPrefix(text);
    const ResolvedFont& f = state.font.Resolved();
    const QFontMetrics fm(f.font);
    const int h = f.metrics.tmHeight;
    const int rw = rect->right - rect->left;

    std::vector<std::string> lines;
    // A single line is not split, even if it holds line breaks, and is not wrapped.
    if (format & DT_SINGLELINE) {
        lines.push_back(shown);
    } else {
        for (const std::string& para : SplitLines(shown)) {
            if (format & DT_WORDBREAK) {
                for (std::string& l : WrapWords(para, rw, fm))
                    lines.push_back(std::move(l));
            } else {
                lines.push_back(para);
            }
        }
    }
    std::vector<int> widths;
    int widest = 0;
    for (const std::string& l : lines) {
        widths.push_back(f.TextWidth(l));
        widest = std::max(widest, widths.back());
    }
    const int total = static_cast<int>(lines.size()) * h;
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }

    int top = rect->top;
    // Vertical placement applies to single-line text alone. In a rectangle 40 high with a cell of
    // 16, the top moves down by 12 when centred and by 24 at the bottom.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - h) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - h;
    }
    const int ox = state.origin.x, oy = state.origin.y;
    DcRecord* rec = Record("DrawText");
    if (rec) {
        rec->v = { rect->left + ox, rect->top + oy, rect->right + ox, rect->bottom + oy };
        rec->style = static_cast<int>(format);
    }
    // Text is drawn by the painter alone, so clipping the painter is enough. The save here is
    // paired with the restore after the lines are drawn.
    const bool clip = !(format & DT_NOCLIP) && d->painter;
    if (clip) {
        d->painter->save();
        d->painter->setClipRect(QRect(rect->left + ox, rect->top + oy, rw, rect->bottom - rect->top));
    }
    // DrawText places every line itself; the font's escapement does not apply.
    LOGFONT lf = state.font.Log();
    const bool upright = lf.lfEscapement == 0;
    CFont keep = state.font;
    // TextCell takes its font from the state, so an upright copy stands in there during the loop
    // and the caller's font is put back after it.
    if (!upright) {
        lf.lfEscapement = 0;
        state.font.CreateFontIndirect(&lf);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rw - widths[i]) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - widths[i];
        // The record goes along with the first line only. TextCell sets its box on each call, so
        // passing it further would leave the last line's box; as it is, the box is the first
        // line's cell.
        TextCell(x + ox, top + static_cast<int>(i) * h + oy, lines[i], TA_LEFT | TA_TOP, i == 0 ? rec : nullptr);
    }
    if (!upright)
        state.font = keep;
    if (rec) {
        // TextCell has stored the first line there with its marks stripped; the caller's whole
        // text replaces it.
        rec->text = text;
        rec->style = static_cast<int>(format);
    }
    if (clip)
        d->painter->restore();
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
        return top - rect->top + h;
    return total;
}

SIZE CDC::GetTextExtent(const std::string& text) const
{
    const ResolvedFont& f = state.font.Resolved();
    // The height is that of one cell, whatever the text holds.
    return { f.TextWidth(text), f.metrics.tmHeight };
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* out) const
{
    if (!out)
        return FALSE;
    *out = state.font.Resolved().metrics;
    return TRUE;
}

int CDC::EnumFontFamilies(const std::string& face, const FontEnumProc& proc) const
{
    // Here the callback runs at most once, for the named face; a missing callback or a face not
    // installed gives 0.
    if (!proc || !IsFaceInstalled(face))
        return 0;
    LOGFONT lf = DefaultFont().Log();
    lf.lfWeight = FW_NORMAL;
    lf.lfFaceName = face;
    CFont f;
    f.CreateFontIndirect(&lf);
    // The font is resolved first, so the callback gets the height and width of the font really
    // used, not the ones asked for.
    const TEXTMETRIC tm = f.Resolved().metrics;
    lf.lfHeight = tm.tmHeight;
    lf.lfWidth = tm.tmAveCharWidth;
    return proc(lf, tm, TRUETYPE_FONTTYPE);
}

// ---------------------------------------------------------------- pixels and images

COLORREF CDC::SetPixel(int x, int y, COLORREF clr)
{
    x += state.origin.x;
    y += state.origin.y;
    if (DcRecord* r = Record("Pixel")) {
        r->v = { x, y };
        r->box = { x, y, x + 1, y + 1 };
        r->color = clr & 0xFFFFFF;
    }
    // A pixel outside the image is not written and the call ends with CLR_INVALID, though the
    // record has been made by then.
    if (d->bits && x >= 0 && y >= 0 && x < d->width && y < d->height) {
        reinterpret_cast<uint32_t*>(d->bits + y * d->bytesPerLine)[x] = Argb(clr);
        return clr & 0xFFFFFF;
    }
    if (d->painter && !d->bits) {
        FillDevice(*d, x, y, 1, 1, clr);
        return clr & 0xFFFFFF;
    }
    return CLR_INVALID;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    x += state.origin.x;
    y += state.origin.y;
    // Only an image can be read back; a context that has just a painter answers CLR_INVALID for
    // any position.
    if (!d->bits || x < 0 || y < 0 || x >= d->width || y >= d->height)
        return CLR_INVALID;
    return FromArgb(reinterpret_cast<const uint32_t*>(d->bits + y * d->bytesPerLine)[x]);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, const CDC* source, int sx, int sy, DWORD)
{
    x += state.origin.x;
    y += state.origin.y;
    // The source point is given in the source's own coordinates, so that context's origin is
    // added, not this one's.
    if (source) {
        sx += source->state.origin.x;
        sy += source->state.origin.y;
    }
    if (DcRecord* r = Record("Blt")) {
        r->v = { x, y, width, height, sx, sy };
        r->box = { x, y, x + width, y + height };
        r->source = source ? source->d->target : -1;
    }
    // Only a missing source counts as failure; a source without pixels or an empty size has
    // nothing to copy and succeeds.
    if (!source || !source->d->bits || width <= 0 || height <= 0)
        return source ? TRUE : FALSE;
    const Impl& s = *source->d;
    if (d->bits) {
        // Rows and columns are cut to those lying inside both images, as offsets from the two
        // start points. With x = -3, sx = 0 and width 10, a target 100 wide and a source 8 wide,
        // columns 3 to 7 are copied and land at 0 to 4.
        const long long r0 = std::max({ 0LL, -static_cast<long long>(y), -static_cast<long long>(sy) });
        const long long r1 = std::min({ static_cast<long long>(height), static_cast<long long>(d->height) - y,
            static_cast<long long>(s.height) - sy });
        const long long c0 = std::max({ 0LL, -static_cast<long long>(x), -static_cast<long long>(sx) });
        const long long c1 = std::min({ static_cast<long long>(width), static_cast<long long>(d->width) - x,
            static_cast<long long>(s.width) - sx });
        if (c1 <= c0)
            return TRUE;
        const long long cols = c1 - c0;
        for (long long r = r0; r < r1; ++r) {
            auto* dst = reinterpret_cast<uint32_t*>(d->bits + (y + r) * d->bytesPerLine) + x + c0;
            const auto* src = reinterpret_cast<const uint32_t*>(s.bits + (sy + r) * s.bytesPerLine) + sx + c0;
            if (cols <= 16) { // narrow boxes (a curve's, a grid line's) without a call per row
                for (long long k = 0; k < cols; ++k)
                    dst[k] = src[k];
            } else {
                std::memcpy(dst, src, static_cast<size_t>(cols) * 4);
            }
        }
    } else if (d->painter) {
        // A target without pixels of its own, a printer for example, gets the part as an image
        // from the source.
        d->painter->drawImage(QPoint(x, y), *s.image, QRect(sx, sy, width, height));
    }
    return TRUE;
}

BOOL CDC::DrawImage(const RECT& dest, const QImage& image, const RECT& source)
{
    const int ox = state.origin.x, oy = state.origin.y;
    if (DcRecord* r = Record("Image")) {
        r->v = { dest.left + ox, dest.top + oy, dest.right + ox, dest.bottom + oy };
        r->box = { dest.left + ox, dest.top + oy, dest.right + ox, dest.bottom + oy };
    }
    if (image.isNull())
        return FALSE;
    // Unlike BitBlt, this scales: the source part is fitted to the destination whatever their
    // sizes. Without a painter the call is only recorded and still succeeds.
    if (d->painter)
        d->painter->drawImage(QRect(dest.left + ox, dest.top + oy, dest.Width(), dest.Height()), image,
            QRect(source.left, source.top, source.Width(), source.Height()));
    return TRUE;
}

// These four answer success without doing anything, so code written for printing can also run on a
// context that has no document; the printer context has its own versions.
int CDC::StartDoc(const std::string&)
{
    return 1;
}
int CDC::StartPage()
{
    return 1;
}
int CDC::EndPage()
{
    return 1;
}
int CDC::EndDoc()
{
    return 1;
}

std::string ShortenToExtent(const CDC& dc, std::string text, int maxExtent)
{
    // Measured anew after each dropped character. If not even one character fits, or the limit is
    // negative, the loop ends with empty text.
    while (!text.empty() && dc.GetTextExtent(text).cx > maxExtent) {
        // Drop one character: its continuation bytes, then its lead byte.
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.pop_back();
        if (!text.empty())
            text.pop_back();
    }
    return text;
}

// ---------------------------------------------------------------- targets

DeviceCaps ScreenCaps()
{
    // Without a running application or a screen, the fixed size below is used, so contexts can be
    // made in a program that has no display.
    if (qGuiApp) {
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            const int dpi = static_cast<int>(std::lround(s->logicalDotsPerInchY()));
            return DeviceCaps::Display(s->size().width(), s->size().height(), dpi > 0 ? dpi : 96);
        }
    }
    return DeviceCaps::Display(1024, 768, 96);
}

CImageDC::CImageDC(QImage& image)
    : CImageDC(image, ScreenCaps())
{
}

CImageDC::CImageDC(QImage& image, const DeviceCaps& caps)
    : CDC(caps, false)
{
    // Binding comes first because it may convert the image; a painter opened before that would be
    // working on an image being replaced. An empty image gets no painter, and drawing on it does
    // nothing.
    BindImage(&image);
    if (GetImage()) {
        painter = std::make_unique<QPainter>(GetImage());
        BindPainter(painter.get());
    }
}

CImageDC::~CImageDC()
{
    // The base class must not keep a pointer to a painter that is about to go. Destroying the
    // painter also ends it, which frees the caller's image for other painters.
    BindPainter(nullptr);
    painter.reset();
}

CPaintDC::CPaintDC(QPainter& painter, const DeviceCaps& caps)
    : CDC(caps, false)
{
    // The painter belongs to the caller and is only let go at the end, neither ended nor
    // destroyed. With no pixels bound, all drawing passes through it.
    BindPainter(&painter);
}

CPaintDC::~CPaintDC()
{
    BindPainter(nullptr);
}

CMemoryDC::CMemoryDC(int width, int height, const DeviceCaps& caps)
    : CDC(caps, false)
{
    // Negative sizes become 0 and lead to a context without an image.
    width = std::clamp(width, 0, kMaxBitmapSide);
    height = std::clamp(height, 0, kMaxBitmapSide);
    image = std::make_unique<QImage>();
    if (width > 0 && height > 0) {
        *image = QImage(width, height, QImage::Format_RGB32);
        // A new QImage has undefined content, so it is made opaque black before anything reads it.
        if (!image->isNull())
            image->fill(0xFF000000u);
    }
    BindImage(image.get());
    if (GetImage()) {
        painter = std::make_unique<QPainter>(GetImage());
        BindPainter(painter.get());
    } else {
        // Binding an empty image leaves the size taken from the caps, which is the screen's or the
        // printer's; zeros make the clip box empty instead.
        Target().width = 0;
        Target().height = 0;
    }
}

CMemoryDC::~CMemoryDC()
{
    // The painter has to go before the image it draws on, which this context owns too.
    BindPainter(nullptr);
    painter.reset();
}

void KeepToPrintableArea(QPrinter& printer)
{
    QPageLayout layout = printer.pageLayout();
    // Margins and minimums are compared in millimetres, so the layout is switched to that unit
    // before they are read.
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF reported = layout.minimumMargins();
    // A printer that gives 0 on all four sides is taken to report nothing, and the fixed minimum
    // stands in for it.
    const bool reports = reported.left() > 0 || reported.top() > 0 || reported.right() > 0 || reported.bottom() > 0;
    const double k = kMinimumPrintMarginMm;
    const QMarginsF least = reports ? reported : QMarginsF(k, k, k, k);
    const QMarginsF now = layout.margins();
    // Margins are only ever raised: with a minimum of 4, a margin of 2 becomes 4 and one of 10
    // stays.
    const QMarginsF kept(std::max(now.left(), least.left()), std::max(now.top(), least.top()),
        std::max(now.right(), least.right()), std::max(now.bottom(), least.bottom()));
    if (kept != now)
        printer.setPageMargins(kept, QPageLayout::Millimeter);
}

namespace {
// Returns the device so that the adjustment can take place inside the constructor's initialiser,
// before PagedCaps reads width and height; changing the margins changes both.
QPagedPaintDevice& KeptToPrintableArea(QPagedPaintDevice& device)
{
    if (auto* printer = dynamic_cast<QPrinter*>(&device))
        KeepToPrintableArea(*printer);
    return device;
}

DeviceCaps PagedCaps(QPagedPaintDevice& device)
{
    DeviceCaps c = DeviceCaps::Printer(device.width(), device.height(), device.logicalDpiY());
    // The vertical resolution was passed above, so the horizontal one is set on its own, and the
    // size in millimetres comes from the device.
    c.logPixelsX = device.logicalDpiX();
    c.horzSize = device.widthMM();
    c.vertSize = device.heightMM();
    return c;
}
} // namespace

// The device is held by reference and not owned, so it has to outlive this context.
CPrinterDC::CPrinterDC(QPagedPaintDevice& dev)
    : CDC(PagedCaps(KeptToPrintableArea(dev)), true)
    , device(dev)
{
}

CPrinterDC::~CPrinterDC()
{
    // Closes a document still open. After an explicit EndDoc there is no painter, and the call
    // does nothing more.
    EndDoc();
}

bool CPrinterDC::Begin()
{
    // Called by both StartDoc and StartPage, so a document already begun is left as it is.
    if (painter)
        return true;
    painter = std::make_unique<QPainter>();
    if (!painter->begin(&device)) {
        // Dropped on failure, so the context counts as not started and a later call can try again.
        painter.reset();
        return false;
    }
    BindPainter(painter.get());
    return true;
}

int CPrinterDC::StartDoc(const std::string& name)
{
    // The name must reach the device before the painter begins, as that is what opens the
    // document.
    if (!painter) {
        if (auto* printer = dynamic_cast<QPrinter*>(&device))
            printer->setDocName(QString::fromStdString(name));
        else if (auto* pdf = dynamic_cast<QPdfWriter*>(&device))
            pdf->setTitle(QString::fromStdString(name));
    }
    pages = 0;
    return Begin() ? 1 : -1;
}

int CPrinterDC::StartPage()
{
    if (!Begin())
        return -1;
    // Beginning the painter has already opened the first page, so a new one is requested only from
    // the second on. Three pages make two requests.
    if (pages > 0 && !device.newPage())
        return -1;
    ++pages;
    return 1;
}

int CPrinterDC::EndPage()
{
    // No page is finished here; the break comes with the next StartPage, so the document does not
    // end on a blank page.
    return painter ? 1 : -1;
}

int CPrinterDC::EndDoc()
{
    if (!painter)
        return -1;
    // Unbound first, so that drawing after the end finds no painter. Ending the painter is what
    // completes the output.
    BindPainter(nullptr);
    painter->end();
    painter.reset();
    pages = 0;
    return 1;
}

CRecordingDC::CRecordingDC(const DeviceCaps& caps, bool printing)
    : CDC(caps, printing)
    , log(std::make_shared<DcLog>())
{
    // No image or painter is bound, so drawing leaves records only, while text is still measured
    // with real fonts. The log is shared with memory contexts created from this one, so it lives
    // as long as the last of them.
    BindLog(log, 0);
}
