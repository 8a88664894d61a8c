// The graph's value box, return map and autonomic balance diagram with its colour zones.
#include "analysis/NormRanges.h"
#include "context/ZelApp.h"
#include "display/Graph.h"
#include "display/GraphMath.h"
#include "platform/gui/FontMap.h"
#include "platform/gui/QtColor.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

RECT Inflate(const RECT& r, int by)
{
    return { r.left - by, r.top - by, r.right + by, r.bottom + by };
}

// The value box's pictures are drawn with a margin of this colour round the box.
constexpr COLORREF kValueBoxColor = 0x7F7F00;
constexpr int kValueBoxMargin = 4;
constexpr COLORREF kMarginColor = 0x5A0FA5;

int Channel(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, 0, 255));
}

} // namespace

// Without bShow, or in a plot of 10 pixels or less, the text stays empty and only the plain box is
// drawn. With text, the stored picture is tried first, and DrawValueBox draws on pDC when
// CopyValueBox refuses.
void CGraph::DrawValueLabel(CDC* pDC, float value, BOOL bShow)
{
    if (!pDC)
        return;
    std::string text;
    int fontHeight = 0;
    if (bShow && rcPlot.height > 10) {
        char buf[64];
        std::snprintf(buf, sizeof buf, bOneDecimal ? "%4.1f" : "%4.0f", static_cast<double>(value));
        text = buf;
        text.erase(0, text.find_first_not_of(' '));
        fontHeight = (rcPlot.height / 6) * 6;
        if (fontHeight < 12)
            fontHeight = 8;
        if (CopyValueBox(pDC, text, fontHeight))
            return;
    }
    DrawValueBox(pDC, text, fontHeight);
}

void CGraph::DrawValueBox(CDC* pDC, const std::string& text, int fontHeight)
{
    const int saved = pDC->SaveDC();
    pDC->SetTextAlign(TA_RIGHT);
    pDC->SetROP2(R2_COPYPEN);
    pDC->FillSolidRect(rcPlot.left, rcPlot.top, rcPlot.width, rcPlot.height, kValueBoxColor);
    if (fontHeight > 0)
        DrawCenteredTitle(pDC, rcPlot.left + rcPlot.width - 2, rcPlot.top, 0xFFFFFF, clrText, text, rcPlot.width,
            fontHeight, rcPlot.height);
    pDC->RestoreDC(saved);
}

// Keeps the pictures in order of use, latest first, so the last one is the one to drop. A box that
// MakeValueBox turned down stays in the list too, and its entry answers false without a new trial
// drawing.
bool CGraph::CopyValueBox(CDC* pDC, const std::string& text, int fontHeight)
{
    if (!pDC->GetImage() || rcPlot.width <= 0 || rcPlot.height <= 0)
        return false;
    // The key carries text, box size, font height, text colour and smoothing. The position is
    // absent because the copy is placed relative to rcPlot.
    const std::string key = text + '|' + std::to_string(rcPlot.width) + 'x' + std::to_string(rcPlot.height) + '|'
        + std::to_string(fontHeight) + '|' + std::to_string(clrText) + (TextAntialiasing() ? "a" : "p");
    auto it = std::find_if(
        aValueBoxes.begin(), aValueBoxes.end(), [&key](const ValueBoxPicture& p) { return p.key == key; });
    if (it == aValueBoxes.end()) {
        if (aValueBoxes.size() >= kValueBoxPictures)
            aValueBoxes.pop_back();
        aValueBoxes.insert(aValueBoxes.begin(), MakeValueBox(pDC, key, text, fontHeight));
        it = aValueBoxes.begin();
    } else if (it != aValueBoxes.begin()) {
        std::rotate(aValueBoxes.begin(), it, it + 1);
        it = aValueBoxes.begin();
    }
    if (!it->kept)
        return false;
    pDC->FillSolidRect(rcPlot.left, rcPlot.top, rcPlot.width, rcPlot.height, kValueBoxColor);
    const RECT& ink = it->ink;
    if (it->digits)
        pDC->BitBlt(
            rcPlot.left + ink.left, rcPlot.top + ink.top, ink.Width(), ink.Height(), it->digits.get(), 0, 0, SRCCOPY);
    return true;
}

CGraph::ValueBoxPicture CGraph::MakeValueBox(CDC* pDC, const std::string& key, const std::string& text, int fontHeight)
{
    // Drawn on a margin of a colour of its own: digits that reach into the margin would be
    // lost outside the box, so such a box is drawn on the screen each time.
    constexpr int m = kValueBoxMargin;
    const int w = rcPlot.width + 2 * m, h = rcPlot.height + 2 * m;
    const std::unique_ptr<CDC> picture = pDC->CreateCompatibleDC(w, h);
    picture->FillSolidRect(0, 0, w, h, kMarginColor);
    // Maps the plot's corner to pixel (4, 4): with rcPlot.left at 100 the origin is -96.
    picture->SetViewportOrg(m - rcPlot.left, m - rcPlot.top);
    DrawValueBox(picture.get(), text, fontHeight);
    picture->SetViewportOrg(0, 0);

    ValueBoxPicture made;
    made.key = key;
    const QImage* image = picture->GetImage();
    if (!image || image->width() != w || image->height() != h)
        return made;
    const QRgb margin = ToQColor(kMarginColor).rgb(), box = ToQColor(kValueBoxColor).rgb();
    // Starts inside out, so the first digit pixel sets all four edges and a box without digits
    // stays empty.
    RECT ink { w, h, 0, 0 }; // the digits' pixels, in box coordinates below
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image->constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (x < m || y < m || x >= w - m || y >= h - m) {
                if (row[x] != margin)
                    return made;
            } else if (row[x] != box) {
                ink = { std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                    std::max(ink.bottom, y + 1) };
            }
        }
    }
    made.kept = true;
    if (!ink.IsEmpty()) {
        made.ink = { ink.left - m, ink.top - m, ink.right - m, ink.bottom - m };
        made.digits = pDC->CreateCompatibleDC(ink.Width(), ink.Height());
        made.digits->BitBlt(0, 0, ink.Width(), ink.Height(), picture.get(), ink.left, ink.top, SRCCOPY);
    }
    return made;
}

// Plots each value against the one lag places earlier. With lag 1 and five values the points are
// (v0, v1), (v1, v2) and (v2, v3). Mode 2 also joins them with lines. The boxes of lines and marks
// are collected in drawnParts.next.
void CGraph::DrawReturnMap(CDC* pDC, int mode, int lag, COLORREF clr)
{
    if (nCount > 1 && AutoScale(nullptr)) {
        // Both axes show values of the same series, so the X range follows the Y range once
        // AutoScale reports true.
        fXStart = fYBase;
        fXSpan = fYSpan;
        RedrawFrame(pDC);
    }
    if (!BeginOffscreen(pDC, false, true))
        return;
    CDC* mem = dcOffscreen.get();
    const bool changesOnly = PrepareChanges(PictureReturnMap, pDC);
    std::vector<RECT>& changing = drawnParts.next;
    POINT previous;
    // Each value against the one before it; the newest value itself is not plotted.
    for (int i = std::max(lag + 1, 1); i <= nCount - 1; ++i) {
        const int x = XToPixel(GetValue(i - lag - 1), nullptr);
        const int y = ValueToY(GetValue(i - 1));
        if (mode == 2 && i - lag - 1 != 0) {
            mem->MoveTo(previous.x, previous.y);
            mem->LineTo(x, y);
            changing.push_back(SegmentBox(previous, { x, y }, nPenWidth));
        }
        changing.push_back({ x - 3, y - 3, x + 4, y + 4 });
        if (i == nCount - 1) {
            mem->FillSolidRect(x - 3, y - 3, 7, 7, 0x000000);
            mem->FillSolidRect(x - 2, y - 2, 5, 5, 0x00FF00);
        } else {
            const long long n = nCount;
            // Older marks are darker: at i = 50 of 100 values a channel of 200 becomes 100.
            const COLORREF older = RGB(Channel(GetRValue(clr) * static_cast<long long>(i) / n),
                Channel(GetGValue(clr) * static_cast<long long>(i) / n),
                Channel(GetBValue(clr) * static_cast<long long>(i) / n));
            mem->FillSolidRect(x - 2, y - 2, 5, 5, older);
        }
        previous = { x, y };
    }
    rcPlot = rcSavedPlot;
    CopyChanges(pDC, changesOnly, RECT { 0, 0, rcPlot.width, rcPlot.height });
    EndOffscreen(pDC, false);
}

void CGraph::DrawBalanceDiagram(CDC* pDC, int mode, int, int)
{
    bGridLines = 0;
    float hfLow = 0, hfHigh = 0, lfLow = 0, lfHigh = 0;
    GetNormRanges(theApp, &hfLow, &hfHigh, &lfLow, &lfHigh);
    DrawBalancePoints(pDC, mode, lfLow, lfHigh, hfLow, hfHigh);
}

void CGraph::DrawBalancePoints(CDC* pDC, int mode, float lfLow, float lfHigh, float hfLow, float hfHigh)
{
    bFillPlot = 0;
    // The limits are taken relative to the plot's corner, because the zones are drawn from 0, 0 in
    // the off-screen picture. Pixels count downwards, so the upper limit yHigh is passed as the
    // zone's top.
    const int yLow = ValueToY(hfLow) - rcPlot.top;
    const int yHigh = ValueToY(hfHigh) - rcPlot.top;
    const int xLow = XToPixel(lfLow, nullptr) - rcPlot.left;
    const int xHigh = XToPixel(lfHigh, nullptr) - rcPlot.left;
    if (!BeginOffscreen(pDC, false))
        return;
    CDC* mem = dcOffscreen.get();
    DrawColorZones(mem, xLow, yHigh, xHigh, yLow, 0, 0, rcPlot.width, rcPlot.height, TRUE);
    mem->SetBkMode(TRANSPARENT);

    if (mode != 3) {
        // Each trial a disc of 15 x 15 cells, shaded towards its rim.
        const int c = rcPlot.height / 15;
        // The size of one cell, often a fraction: a plot 300 high gives a disc of 20 pixels and
        // cells of 1.33.
        const float f = static_cast<float>(c) / 15.0f;
        // Values lie in pairs, X then Y, one pair for each trial; an odd last value is left out.
        for (int k = 0; k < nCount / 2; ++k) {
            const int px = XToPixel(GetValue(2 * k), nullptr);
            const int py = ValueToY(GetValue(2 * k + 1));
            const COLORREF base = GetTrialColor(k);
            for (int row = 0; row < 15; ++row) {
                for (int col = 0; col < 15; ++col) {
                    const double d = std::sqrt(static_cast<double>((col - 7) * (col - 7) + (row - 7) * (row - 7)));
                    if (d >= 7.0)
                        continue;
                    int r = 0, g = 0, b = 0;
                    // Only green serves, as a brightness: 255 up to distance 4, then 204 and 153,
                    // so a channel of 200 falls to 160 and 120 near the rim.
                    RampColor(9, static_cast<int>(d), &r, &g, &b);
                    const COLORREF cell
                        = RGB(GetRValue(base) * g / 255, GetGValue(base) * g / 255, GetBValue(base) * g / 255);
                    // A cell's far edge is computed exactly like its neighbour's near edge, so
                    // cells meet without gaps. In a small disc some cells have no width at all.
                    const int xa = TruncToInt(col * f) - c / 2 + px;
                    const int xb = TruncToInt((col + 1) * f) - c / 2 + px;
                    const int ya = TruncToInt(row * f) - c / 2 + py;
                    const int yb = TruncToInt((row + 1) * f) - c / 2 + py;
                    mem->FillSolidRect(xa, ya, xb - xa, yb - ya, cell);
                }
            }
        }
    }
    DrawGrid(mem);
    EndOffscreen(pDC, true);
}

// Colours the area round and inside the zone x1, y1, x2, y2. The numbers below follow a zone 40,
// 30, 120, 90 in an area of 200 x 150 at 0, 0.
void CGraph::DrawColorZones(CDC* pDC, int x1, int y1, int x2, int y2, int ox, int oy, int ow, int oh, BOOL bLines)
{
    if (!pDC)
        return;
    const int right = ox + ow, bottom = oy + oh;
    // Half the narrowest gap between zone and outer edge, so that ra, two margins wider than the
    // zone, still fits: gaps of 40, 80, 30 and 60 give m = 15 and ra 10, 0, 150, 120.
    const int m = std::max(0, std::min({ (x1 - ox) / 2, (right - x2) / 2, (y1 - oy) / 2, (bottom - y2) / 2 }));
    const RECT zone { x1, y1, x2, y2 };
    const RECT outer { ox, oy, right, bottom };
    const RECT ra = Inflate(zone, 2 * m);

    // The gradient runs over the free space of the outer area's longer side.
    float f = 0.0f;
    if (oh <= ow) {
        // In the example 25 + 65 = 90 pixels share 127 levels, so f is about 1.41 and s0 below is
        // 105.
        const int h = (x1 - m - ox) + (right - x2 - m);
        f = h > 0 ? 127.0f / static_cast<float>(h) : 0.0f;
    } else {
        const int v = (y1 - m - oy) + (bottom - y2 - m);
        f = v > 0 ? 255.0f / static_cast<float>(v) : 0.0f;
    }
    const int s0 = TruncToInt(127.0f - static_cast<float>(m) * f);

    const int saved = pDC->SaveDC();
    pDC->SelectStockObject(NULL_BRUSH);
    const auto outline = [&](const RECT& r, COLORREF clr) {
        if (r.IsEmpty())
            return;
        pDC->SelectObject(CPen(PS_SOLID, 1, clr));
        pDC->Rectangle(r);
    };

    // Outside RA: outlined rings from the outer edge in, red to orange.
    const int k = std::max({ 0, ra.left - ox, ra.top - oy, right - ra.right, bottom - ra.bottom });
    float v = 0.0f;
    COLORREF ring = RGB(255, 128, 0);
    for (int j = k; j >= 1; --j) {
        // The double remainder keeps green between 0 and 255 even for a negative v. In the example
        // k is 50 and green climbs from 128 to 230.
        ring = RGB(255, ((TruncToInt(v) + 128) % 256 + 256) % 256, 0);
        outline(Intersect(Inflate(ra, j), outer), ring);
        v += static_cast<float>(s0) / static_cast<float>(k);
    }
    outline(Intersect(ra, outer), ring);

    // Inside RA: filled rings, orange to yellow over the margins, yellow to green inside
    // the zone. Each ring covers the one before it but for its edge, so only the edge is
    // drawn, and the last one whole.
    const int wN = x2 - x1, hN = y2 - y1;
    RECT r = ra;
    while (!r.IsEmpty()) {
        const int wR = r.Width(), hR = r.Height();
        int red = 255, green = 255;
        if (hR <= hN && wR <= wN) {
            // Red falls with the size of the ring: the zone 80 wide gives d = 40, hence 128 at its
            // edge and 64 for a ring 40 wide.
            const int c = std::max(hR / 2, wR / 2);
            const int d = std::max(hN, wN) / 2;
            red = d > 0 ? TruncToInt(128.0f / static_cast<float>(d) * static_cast<float>(c)) : 0;
        } else if (hR <= hN + 2 * m && wR <= wN + 2 * m) {
            int c = (hR - hN) / 2;
            if (c < wR / 2)
                c = (wR - wN) / 2;
            // With m = 15 red gains 17 a pixel from 192 on, and Channel holds it at 255 from the
            // fourth pixel.
            red = m > 0 ? TruncToInt(255.0f / static_cast<float>(m) * static_cast<float>(c) + 192.0f) : 255;
        } else {
            int c = (hR - hN - 2 * m) / 2;
            if (c < wR / 2)
                c = (wR - wN - 2 * m) / 2;
            // Red stays full and green loses f a pixel: c = 15 at the edge of ra gives 233, close
            // to the 230 at which the outer rings ended.
            green = TruncToInt(255.0f - static_cast<float>(c) * f);
        }
        const COLORREF clr = RGB(Channel(red), Channel(green), 0);
        const RECT inner = Inflate(r, -1);
        // No further ring will cover the middle, so this rectangle is filled too. The loop ends
        // after it, so replacing the empty brush harms no later outline.
        if (inner.IsEmpty()) {
            pDC->SelectObject(CPen(PS_SOLID, 1, clr));
            pDC->SelectObject(CBrush(clr));
            pDC->Rectangle(r);
        } else {
            outline(r, clr);
        }
        r = inner;
    }
    pDC->RestoreDC(saved);

    // With the caller's pen back, the zone's limits are drawn on across the whole outer area.
    if (bLines) {
        pDC->MoveTo(ox, y2);
        pDC->LineTo(right, y2);
        pDC->MoveTo(ox, y1);
        pDC->LineTo(right, y1);
        pDC->MoveTo(x1, oy);
        pDC->LineTo(x1, bottom);
        pDC->MoveTo(x2, oy);
        pDC->LineTo(x2, bottom);
    }
}

// Runs from green at 0 over yellow at a third of n to red at n - 1. For n = 9, k = 1 gives red 128
// with full green, k = 3 yellow and k = 7 green 102 with full red. The test for 0 comes first, so
// n = 1 gives green. Null results are skipped.
void CGraph::RampColor(int n, int k, int* r, int* g, int* b)
{
    const int third = n / 3;
    long long red = 0, green = 0;
    if (k == 0) {
        green = 255;
    } else if (k >= n - 1) {
        red = 255;
    } else if (k == third) {
        red = green = 255;
    } else if (k < third) {
        const int s1 = third - 1 > 2 ? 256 / (third - 1) : 128;
        red = static_cast<long long>(k) * s1;
        green = 255;
    } else {
        const int s2 = n - third - 1 > 2 ? 256 / (n - third - 1) : 128;
        red = 255;
        green = static_cast<long long>(n - k) * s2;
    }
    if (r)
        *r = Channel(red);
    if (g)
        *g = Channel(green);
    if (b)
        *b = 0;
}
