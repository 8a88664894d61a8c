// The graph's frame, grid, curves and bars, and the drawing helpers that the legend and
// the reports share.
#include "analysis/ParamIndex.h"
#include "context/ZelApp.h"
#include "display/Graph.h"
#include "display/GraphMath.h"
#include "platform/Trace.h"
#include "platform/gui/FontMap.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <tuple>

namespace {

// Texts longer than 127 characters are cut to fit the buffer. That is ample for the numbers and
// times formatted here, but not for free text.
std::string Format(const char* fmt, ...)
{
    char buf[128];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// Takes off blanks only, no tabs. It is needed because formats such as "%-4.0f" pad to four
// characters, which would push the label off its tick: "80  " becomes "80".
std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Counts UTF-8 characters by leaving out continuation bytes, those of the form 10xxxxxx, so a
// two-byte letter counts once.
size_t CharCount(const std::string& s)
{
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A text wider than the width loses characters at its end until it is narrower.
std::string ShortenToWidth(CDC* pDC, const std::string& text, int maxWidth)
{
    // A text of exactly maxWidth stays whole; one that must be cut is given one pixel less.
    return pDC->GetTextExtent(text).cx > maxWidth ? ShortenToExtent(*pDC, text, maxWidth - 1) : text;
}

// What copying or filling a box costs, in pixels: each row costs as much as this many
// pixels more.
constexpr long long kRowCost = 16;

// A box 100 wide and 2 high costs 2 * (16 + 100) = 232. Computed in long long because the products
// are summed and doubled in PrepareChanges.
long long BoxCost(const RECT& r)
{
    return r.IsEmpty() ? 0 : static_cast<long long>(r.Height()) * (kRowCost + r.Width());
}

// Boxes that hold every pixel of a polyline: one per segment, neighbours joined while the
// joined box costs no more than the two (a flat stretch becomes one long box, a steep one
// keeps narrow boxes).
void AddCurveBoxes(const POINT* p, int count, int penWidth, std::vector<RECT>& boxes)
{
    if (count < 2)
        return;
    RECT run = SegmentBox(p[0], p[1], penWidth);
    for (int i = 2; i < count; ++i) {
        const RECT next = SegmentBox(p[i - 1], p[i], penWidth);
        const RECT joined { std::min(run.left, next.left), std::min(run.top, next.top), std::max(run.right, next.right),
            std::max(run.bottom, next.bottom) };
        // Two flat boxes of 10 by 2 side by side cost 52 each and 72 joined, so they join. Two
        // steep ones of 3 by 100, one above the other in neighbouring columns, cost 1900 each and
        // 200 * 22 = 4400 joined, so they stay apart.
        if (BoxCost(joined) <= BoxCost(run) + BoxCost(next)) {
            run = joined;
        } else {
            boxes.push_back(run);
            run = next;
        }
    }
    // The loop stores a run only when the next one begins, so the last is still open here.
    boxes.push_back(run);
}

// Elapsed time of an axis: "m:ss", from an hour on "h:mm:ss".
std::string TimeLabel(float value)
{
    // 125 seconds give m = 2 and s = 5, shown as "2:05"; 3725 give m = 62 and s = 5, shown as
    // "1:02:05".
    const int m = TruncToInt(std::floor(value / 60.0f));
    const int s = TruncToInt(std::fmod(value, 60.0f));
    if (m >= 60)
        return Format("%d:%02d:%02d", m / 60, m % 60, s);
    return Format("%d:%02d", m, s);
}

} // namespace

// ---------------------------------------------------------------- fonts and helpers

// The graphs' fonts are made once per height (and text rendering) and kept, resolved,
// for every drawing.
CFont CGraph::LabelFont(int height, BOOL bItalic)
{
    // One cache per thread, so no lock is needed. The text rendering is part of the key: when that
    // setting changes, a new font is made instead of reusing one resolved for the old rendering.
    thread_local std::map<std::tuple<int, bool, bool>, CFont> fonts;
    CFont& f = fonts[{ height, bItalic != 0, TextAntialiasing() }];
    // The map puts an empty font under a new key, so a font not yet created marks the first use.
    if (!f.IsCreated()) {
        f.CreateFont(
            height, 4, 0, 0, FW_BOLD, static_cast<BYTE>(bItalic ? 1 : 0), 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
        f.Resolved();
    }
    return f;
}

CFont CGraph::TitleFont(int height)
{
    thread_local std::map<std::pair<int, bool>, CFont> fonts;
    CFont& f = fonts[{ height, TextAntialiasing() }];
    if (!f.IsCreated()) {
        f.CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        f.Resolved();
    }
    return f;
}

// Tries each height downwards and restores the context's font afterwards. From 16 it measures 16
// to 2; if none fits, 1 is returned unmeasured. Without a context nothing can be measured and the
// height comes back unchanged.
int CGraph::FitTitleHeight(CDC* pDC, const std::string& text, int height, int maxWidth)
{
    if (!pDC)
        return height;
    const int saved = pDC->SaveDC();
    int h = height;
    for (; h > 1; --h) {
        pDC->SelectObject(TitleFont(h));
        // The extra pixel is the shadow, drawn one pixel to the right of the text.
        if (pDC->GetTextExtent(text).cx + 1 <= maxWidth)
            break;
    }
    pDC->RestoreDC(saved);
    return std::max(h, 1);
}

// Puts the caller's pen back, so it can be used in the middle of a drawing that has its own pen
// selected, but it leaves the current position at the line's end.
void CGraph::DrawLine(CDC* pDC, int x1, int y1, int x2, int y2, COLORREF clr, int penStyle)
{
    if (!pDC)
        return;
    const CPen old = pDC->SelectObject(CPen(penStyle, 1, clr));
    pDC->MoveTo(x1, y1);
    pDC->LineTo(x2, y2);
    pDC->SelectObject(old);
}

// Changes the context's font, text colour and background mode and does not put them back, so
// callers save the context around it. The text alignment is the caller's and decides which corner
// or edge of the text x and y mean.
void CGraph::DrawLabel(
    CDC* pDC, int x, int y, COLORREF clr, COLORREF, const std::string& text, int fontHeight, int bkMode, BOOL bItalic)
{
    if (!pDC)
        return;
    // Height 0 keeps the font that is already selected.
    if (fontHeight != 0)
        pDC->SelectObject(LabelFont(fontHeight, bItalic));
    pDC->SetTextColor(clr);
    pDC->SetBkMode(bkMode);
    if (bkMode == OPAQUE)
        pDC->SetBkColor(theApp.clrBackground);
    pDC->TextOut(x, y, text);
}

void CGraph::DrawShadowText(CDC* pDC, int x, int y, COLORREF clr, COLORREF shadow, const std::string& text,
    int maxWidth, int fontHeight, BOOL bItalic)
{
    if (!pDC)
        return;
    // The font must be selected before the text is shortened, since the width is measured with it.
    pDC->SelectObject(LabelFont(fontHeight, bItalic));
    const std::string shown = ShortenToWidth(pDC, text, maxWidth);
    // The shadow goes first so that the text covers it. When both colours are equal it is left out
    // and the caller's background mode stays in force.
    if (shadow != clr) {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(shadow);
        pDC->TextOut(x + 1, y + 1, shown);
    }
    pDC->SetTextColor(clr);
    pDC->TextOut(x, y, shown);
}

void CGraph::DrawCenteredTitle(CDC* pDC, int x, int y, COLORREF clr, COLORREF shadow, const std::string& text,
    int maxWidth, int fontHeight, int bandHeight)
{
    if (!pDC)
        return;
    pDC->SelectObject(TitleFont(fontHeight));
    const std::string shown = ShortenToWidth(pDC, text, maxWidth);
    // Centres vertically only, and expects top alignment: with y 20, a band of 100 and a text 16
    // high, the text starts at 20 + 50 - 8 = 62. The caller's alignment decides how the text lies
    // about x.
    const int ty = y + bandHeight / 2 - pDC->GetTextExtent(shown).cy / 2;
    pDC->SetBkMode(TRANSPARENT);
    if (shadow != clr) {
        pDC->SetTextColor(shadow);
        pDC->TextOut(x + 1, ty + 1, shown);
    }
    pDC->SetTextColor(clr);
    pDC->TextOut(x, ty, shown);
}

// Turned text is drawn once, without a shadow, and only when its line height is less than the
// rectangle's height. Level text is drawn twice, the shadow in the given rectangle and the text
// one pixel up and left of it. Font height 0 takes the rectangle's height, and the escapement is
// in tenths of a degree, so 900 reads upwards.
void CGraph::DrawRotatedText(CDC* pDC, RECT rc, const std::string& text, COLORREF clr, COLORREF shadow, BOOL bBold,
    BOOL bItalic, int, int fontHeight, int escapement, const char* face, int align)
{
    if (!pDC)
        return;
    Trace::Checkpoint(11030);
    const int saved = pDC->SaveDC();
    CFont font;
    font.CreateFont(fontHeight != 0 ? fontHeight : rc.bottom - rc.top, 0, escapement, escapement,
        bBold ? FW_BOLD : FW_NORMAL, static_cast<BYTE>(bItalic ? 1 : 0), 0, 0, 0, 0, 0, 0, 0,
        face ? face : "MS Sans Serif");
    pDC->SelectObject(font);
    pDC->SetBkMode(TRANSPARENT);
    const RECT moved { rc.left - 1, rc.top - 1, rc.right - 1, rc.bottom - 1 };
    const SIZE ext = pDC->GetTextExtent(text);
    Trace::Checkpoint(11031);
    Trace::Checkpoint(11032);
    if (escapement != 0) {
        if (ext.cy < moved.bottom - moved.top) {
            const int w = pDC->GetTextExtent("9").cx;
            pDC->SetTextAlign(TA_CENTER | TA_TOP);
            pDC->SetTextColor(clr);
            pDC->TextOut(moved.left + (moved.right - moved.left) / 2 - w / 2, moved.bottom - 1, text);
        }
    } else {
        // Align 2 is right and 3 is centred; other values mean left.
        const UINT format = DT_SINGLELINE | (align == 2 ? DT_RIGHT : align == 3 ? DT_CENTER : DT_LEFT);
        RECT first = rc, second = moved;
        pDC->SetTextColor(shadow);
        pDC->DrawText(text, &first, format);
        pDC->SetTextColor(clr);
        pDC->DrawText(text, &second, format);
    }
    pDC->RestoreDC(saved);
    Trace::Checkpoint(11033);
}

// Fills row by row with a colour that fades to black along a square-root curve: about the first
// third of the curve keeps the full colour, then it falls linearly. The bright end is the top, or
// the bottom with bFromBottom. A factor below 1 slows the fade, so that the far end need not reach
// black.
void CGraph::FillShadedRect(CDC* pDC, int x1, int y1, int x2, int y2, COLORREF clr, BOOL bFromBottom, float factor)
{
    if (!pDC)
        return;
    // Printing gets one plain fill instead of the fade.
    if (pDC->IsPrinting()) {
        pDC->FillSolidRect(x1, y1, x2 - x1, y2 - y1, clr);
        return;
    }
    const long long h = static_cast<long long>(y2) - y1;
    if (h < 1)
        return;
    const float n = std::sqrt(static_cast<float>(h));
    const float third = n / 3.0f;
    const float d = n - third - 1.0f;
    // For 100 rows n is 10, third 3.33, d 5.67 and k 45: row 36 has s = 6 and so brightness (10 -
    // 6) * 45 = 180 of 255. Up to 20 rows d is at most 2, and the fixed slope avoids a very large
    // or negative k.
    const int k = d > 2.0f ? TruncToInt(256.0f / d) : 128;
    // Rows outside the drawable area are not visible; they are passed over.
    const RECT clip = pDC->GetClipBox();
    // Rows count from y1, so with y1 at -50 and a clip box starting at 0 the first row is 50. The
    // shades still depend on the whole height, so a partial repaint matches the rest.
    const long long first = std::max(0LL, static_cast<long long>(clip.top) - y1);
    const long long last = std::min(h, static_cast<long long>(clip.bottom) - y1);
    const auto rowColor = [&](long long i) {
        const long long t = bFromBottom ? h - i : i;
        const float s = std::sqrt(static_cast<float>(t)) * factor;
        int g;
        if (s <= third)
            g = 255;
        else if (s >= n - 1.0f)
            g = 0;
        else
            g = std::clamp(TruncToInt((n - s) * static_cast<float>(k)), 0, 255);
        return RGB(GetRValue(clr) * g / 255, GetGValue(clr) * g / 255, GetBValue(clr) * g / 255);
    };
    // Neighbouring rows of one colour are filled together.
    long long i = first;
    COLORREF row = i < last ? rowColor(i) : 0;
    while (i < last) {
        long long j = i + 1;
        COLORREF next = row;
        // The row that ends the run has its colour left in next, which starts the following run,
        // so no row is computed twice.
        while (j < last && (next = rowColor(j)) == row)
            ++j;
        pDC->FillSolidRect(x1, static_cast<int>(y1 + i), x2 - x1, static_cast<int>(j - i), row);
        i = j;
        row = next;
    }
}

COLORREF CGraph::GetTrialColor(int i)
{
    // The remainder of a negative number is negative in C++; adding ten before the second
    // remainder turns -1 into 9 instead of an index before the array.
    return theApp.clrTrial[((i % 10) + 10) % 10];
}
COLORREF CGraph::GetParamColor(int i)
{
    // Wraps in the same way over 14 colours: 14 gives 0 and -1 gives 13.
    return theApp.clrParam[((i % 14) + 14) % 14];
}

// ---------------------------------------------------------------- frame

CGraph::XDivision CGraph::Divisions() const
{
    // The number of values per division is rounded down and the seconds to the nearest whole. With
    // capacity 100, 4 divisions and a step of 1 second this gives 25 values and 25 seconds;
    // without divisions both are 0, which MovingGridLine checks before dividing.
    XDivision div;
    div.valuesPerDivision = nXDivisions > 0 ? nCapacity / nXDivisions : 0;
    div.elapsed = static_cast<float>(nTotalAdded) * fStep;
    div.secondsPerDivision = TruncToInt(static_cast<float>(div.valuesPerDivision) * fStep + 0.5f);
    return div;
}

// Where the division at x has moved to while the values scroll left, and its time label.
CGraph::MovingLine CGraph::MovingGridLine(CDC* pDC, int x, const XDivision& div) const
{
    MovingLine line;
    const int left = rcPlot.left, width = rcPlot.width;
    if (width <= 0)
        return line;
    // The shift starts again at 0 after each full division, when every line stands where its left
    // neighbour began. With 25 values per division at 4 pixels each, 110 values give 110 % 25 = 10
    // and a shift of 40 pixels.
    const int shift = div.valuesPerDivision > 0 ? TruncToInt((nTotalAdded % div.valuesPerDivision) * fPxPerValue) : 0;
    // A line on the right edge wraps to the left edge when the shift is 0. One pushed past the
    // left edge keeps its place outside, since the remainder stays negative, and is not drawn.
    line.x = static_cast<int>((static_cast<long long>(x) - shift - left) % width) + left;
    line.drawn = left <= line.x && line.x < left + width;
    // The right edge stands for the newest value, and the distance from it gives the age. With 110
    // seconds elapsed, a span of 100 and the line at 160 of 400 pixels, that is 110 - 60 = 50
    // seconds.
    const int t = TruncToInt(
        div.elapsed - static_cast<float>(left + width - line.x) * fXSpan / static_cast<float>(width) + 0.5f);
    int shown = t;
    if (div.secondsPerDivision > 0) {
        // Pixel rounding can put the time a second off, so it snaps to the nearer multiple of the
        // division: 49 with 25-second divisions has 25 below and 50 above, and becomes 50.
        const int lo = (t / div.secondsPerDivision) * div.secondsPerDivision;
        const int hi = lo + div.secondsPerDivision;
        shown = t - lo > hi - t ? hi : lo;
    }
    // No label for times before the start, nor where a text as wide as "99:99" would cross the
    // right edge. The fixed sample keeps this limit the same whatever the digits.
    if (t >= 0 && line.x + pDC->GetTextExtent("99:99").cx < left + width && bXLabels && bValueStrip) {
        line.labelled = true;
        line.label = Format("%02d:%02d", shown / 60, shown % 60);
    }
    return line;
}

void CGraph::DrawXLabels(CDC* pDC, const XDivision& div)
{
    const int left = rcPlot.left, bottom = rcPlot.Bottom();
    if (nXDivisions <= 0)
        return;
    const float pitch = static_cast<float>(rcPlot.width) / static_cast<float>(nXDivisions);
    int lastRight = 0;
    // Both ends of the axis are labelled, so there is one label more than there are divisions.
    for (int i = 0; i <= nXDivisions; ++i) {
        const int x = TruncToInt(static_cast<float>(left) + static_cast<float>(i) * pitch);
        // Time labels belong in the strip and move with the grid. The fixed ticks and numbers
        // below are then left out, even when the grid does not move.
        if (bTimeLabels) {
            if (bMovingGrid) {
                const MovingLine line = MovingGridLine(pDC, x, div);
                if (line.labelled)
                    DrawStripLabel(pDC, line.x - left, line.label);
            }
            continue;
        }
        if (!bXLabels)
            continue;
        DrawLine(pDC, x, bottom, x, bottom + 4, 0x000000, PS_SOLID);
        // A span of 300 from 0 in 4 divisions gives 0, 75, 150, 225 and 300, shown on a time axis
        // as "0:00", "1:15", "2:30", "3:45" and "5:00".
        const float value = fXStart + static_cast<float>(i) * fXSpan / static_cast<float>(nXDivisions);
        std::string text;
        if (nScaleMode == 1)
            text = Format(fXSpan / static_cast<float>(nXDivisions) > 1.0f ? "%4.0f" : "%-4.1f", value);
        else
            text = TimeLabel(value);
        text = Trim(text);
        pDC->SelectObject(LabelFont(8, FALSE));
        const SIZE ext = pDC->GetTextExtent(text);
        // At least 1, so that the average character width can be computed for an empty text.
        const int n = static_cast<int>(std::max<size_t>(1, CharCount(text)));
        int tx = x;
        UINT align = TA_CENTER | TA_TOP;
        // The end labels are aligned inwards and moved out by half a character, which puts their
        // outer character on the tick. A 4-character text 24 pixels wide moves by 3.
        if (i == 0 && n > 1) {
            tx = x - (ext.cx / n) / 2;
            align = TA_LEFT | TA_TOP;
        } else if (i == nXDivisions && n > 1) {
            tx = x + (ext.cx / n) / 2;
            align = TA_RIGHT | TA_TOP;
        }
        // Labels that would run into the last one are left out. With texts 24 pixels wide on ticks
        // 20 apart, the label at 0 blocks the tick at 20 and the next one drawn is at 40.
        if (i == 0 || x > lastRight) {
            pDC->SetTextAlign(align);
            DrawLabel(pDC, tx, bottom + 9, clrText, 0, text, 8, TRANSPARENT, FALSE);
            lastRight = x + ext.cx;
        }
    }
}

void CGraph::DrawFrame(CDC* pDC)
{
    if (!pDC)
        return;
    // The Y ticks start on the plot's first column, which a whole copy of the plot covers.
    ForgetDrawnParts();
    const int saved = pDC->SaveDC();
    pDC->SelectObject(CPen(PS_SOLID, 1, clrText));
    pDC->SetTextAlign(TA_RIGHT | TA_BOTTOM);
    const int left = rcPlot.left, top = rcPlot.top, width = rcPlot.width, height = rcPlot.height;
    const int bottom = top + height;

    // The frame lies just outside the plot: the left and upper lines one pixel before it, the
    // lower on the first row below it. With bInnerFrame the right line moves one pixel in.
    const int right = bInnerFrame ? left + width : left + width + 1;
    DrawLine(pDC, left - 1, bottom, right, bottom, 0x000000, PS_SOLID);
    DrawLine(pDC, left - 1, top - 1, right, top - 1, 0x000000, PS_SOLID);
    DrawLine(pDC, left - 1, top - 1, left - 1, bottom, 0x000000, PS_SOLID);
    DrawLine(pDC, right, top - 1, right, bottom, 0x000000, PS_SOLID);

    // Clears the old title. The fill stops before the frame's upper line and inside the graph's
    // border, so it can follow the lines drawn above.
    if (rcGraph.top < top)
        pDC->FillSolidRect(rcGraph.left + 1, rcGraph.top + 1, rcGraph.right - rcGraph.left - 2, top - rcGraph.top - 2,
            theApp.clrBackground);

    if (bYScale) {
        if (rcGraph.left < left && rcGraph.top < top)
            pDC->FillSolidRect(rcGraph.left + 1, rcGraph.top + 1, left - rcGraph.left - 3,
                rcGraph.bottom - rcGraph.top - 2, theApp.clrBackground);
        if (nYDivisions > 0) {
            // Uses nYDivisions as it stands. UpdateYDivisions runs with the grid, not here, so
            // draw the grid first when the span has changed, or the ticks may not match its lines.
            const float pitch = static_cast<float>(height) / static_cast<float>(nYDivisions);
            for (int i = 0; i <= nYDivisions; ++i) {
                const int y = TruncToInt(static_cast<float>(bottom) - static_cast<float>(i) * pitch);
                // Base 40 and span 80 in 4 divisions give 40, 60, 80, 100 and 120. A span of 1 or
                // less needs two decimals, or neighbouring labels would read the same.
                const float value = fYBase + static_cast<float>(i) * fYSpan / static_cast<float>(nYDivisions);
                const std::string text = Trim(Format(fYSpan > 1.0f ? "%-4.0f" : "%-4.2f", value));
                if (bYLabels) {
                    DrawLine(pDC, left, y, left - 4, y, 0x000000, PS_SOLID);
                    pDC->SelectObject(LabelFont(8, FALSE));
                    const int th = pDC->GetTextExtent(text).cy;
                    // The text is bottom-aligned here, so half its height below the tick centres
                    // it on the tick.
                    DrawLabel(pDC, left - 12, y + th / 2, clrText, 0, text, 8, TRANSPARENT, FALSE);
                }
            }
        }
    }

    pDC->SetTextAlign(TA_LEFT | TA_BOTTOM);
    if (nTitlePos == 1) {
        // TA_RIGHT alone implies top alignment, which DrawCenteredTitle needs; the title then ends
        // kTitleGap pixels left of the plot.
        pDC->SetTextAlign(TA_RIGHT);
        DrawCenteredTitle(pDC, left - kTitleGap, top, bSelected ? 0xFFFFFF : theApp.clrLabel, clrText, strName, width,
            nTitleFontHeight, height);
    } else {
        // Selection shows as italics here, while a title beside the plot turns white.
        DrawLabel(pDC, left, top - 6, clrText, 0, strName, nTitleFontHeight, TRANSPARENT, bSelected);
    }

    if (bXScale) {
        // An empty title is measured as "1" so that the fill still has a height. The fill reaches
        // past both ends of the plot because the end labels do.
        const SIZE ext = pDC->GetTextExtent(strXTitle.empty() ? "1" : strXTitle);
        pDC->FillSolidRect(left - ext.cx, bottom + 9, width + 2 * ext.cx, ext.cy - 2, theApp.clrBackground);
        ClearStrip(pDC);
        const XDivision div = Divisions();
        if (bMovingGrid || bTimeLabels)
            pDC->SetBkMode(TRANSPARENT);
        DrawXLabels(pDC, div);
    }

    pDC->SetTextAlign(TA_CENTER | TA_BOTTOM);
    if (bVerticalTitle) {
        // Opaque, so the text's own background covers what stood there before.
        if (bXLabels)
            DrawLabel(pDC, left + width / 2, rcGraph.bottom - 4, clrText, 0, strXTitle, 16, OPAQUE, FALSE);
        DrawRotatedText(pDC, RECT { rcGraph.left + 1, top, left - 10, top + height / 2 }, strVerticalTitle, clrText,
            clrText, TRUE, FALSE, 0, 16, 900, "Arial", 1);
        pDC->Draw3dRect(rcGraph, 0x000000, 0xFFFFFF);
    }
    pDC->RestoreDC(saved);
}

// ---------------------------------------------------------------- grid and strip

void CGraph::DrawGrid(CDC* pDC)
{
    if (!pDC)
        return;
    const int saved = pDC->SaveDC();
    FillPlot(pDC);
    DrawGridLines(pDC, nullptr);
    pDC->RestoreDC(saved);
}

// Leaves its pen and brush selected, so callers wrap it in SaveDC and RestoreDC. Pen and brush
// share one colour, which keeps the rectangle from showing an outline.
void CGraph::FillPlot(CDC* pDC)
{
    const COLORREF plot = theApp.clrPlot;
    pDC->SelectObject(CPen(PS_SOLID, 1, plot));
    pDC->SelectObject(CBrush(plot));
    if (bFillPlot) {
        const int left = rcPlot.left, top = rcPlot.top;
        pDC->Rectangle(left, top, left + rcPlot.width, top + rcPlot.height);
        // With marks the background brightens towards the bottom. The factor 0.7 keeps the top
        // from going black: over 100 rows its brightness is (10 - 7) * 45 = 135 of 255.
        if (bMarks)
            FillShadedRect(pDC, left, top, left + rcPlot.width, top + rcPlot.height, plot, TRUE, 0.7f);
    }
}

// Keeps the grid's steps whole numbers. A count that already divides the span stays; otherwise the
// first divisor in the list that fits is taken. Span 90 with 4 divisions changes to 5, and a later
// span of 80 keeps the 5. The 1 at the end always fits, and 0 divisions stays 0.
void CGraph::UpdateYDivisions()
{
    if (!bYScale || nYDivisions == 0)
        return;
    const int s = TruncToInt(fYSpan);
    if (s <= 1) {
        nYDivisions = 1;
    } else if (s % nYDivisions != 0) {
        for (int divisor : { 4, 5, 2, 10, 1 }) {
            if (s % divisor == 0) {
                nYDivisions = divisor;
                break;
            }
        }
    }
}

void CGraph::DrawGridLines(CDC* pDC, std::vector<RECT>* movingLines)
{
    pDC->SelectObject(CPen(nGridPenStyle, nGridPenWidth, clrGrid));
    const int left = rcPlot.left, top = rcPlot.top, width = rcPlot.width, height = rcPlot.height;
    const int bottom = top + height;

    if (bYScale) {
        UpdateYDivisions();
        if (bGridLines && nYDivisions > 0) {
            // Inner lines only; the frame draws the two edges.
            for (int i = 1; i < nYDivisions; ++i) {
                const int y = TruncToInt(static_cast<float>(bottom)
                    - static_cast<float>(i) * static_cast<float>(height) / static_cast<float>(nYDivisions));
                pDC->MoveTo(left, y);
                pDC->LineTo(left + width, y);
            }
        }
    }

    if (bXScale && bGridLines && nXDivisions > 0) {
        const XDivision div = Divisions();
        // Labels move with the grid, so the strip must be wiped before new ones are written.
        ClearStrip(pDC);
        int n = nXDivisions;
        if (bMovingGrid || bTimeLabels) {
            // With a moving grid the line that starts on the right edge comes into view as it
            // shifts left, so it is included.
            ++n;
            pDC->SetBkMode(TRANSPARENT);
        }
        const int pen = PenMargin(nGridPenWidth);
        for (int i = 1; i < n; ++i) {
            const int x = TruncToInt(static_cast<float>(i) * static_cast<float>(width) / static_cast<float>(nXDivisions)
                + static_cast<float>(left));
            if (bMovingGrid) {
                const MovingLine line = MovingGridLine(pDC, x, div);
                if (line.drawn) {
                    pDC->MoveTo(line.x, top);
                    pDC->LineTo(line.x, bottom);
                    // The box is widened by the pen's margin, and its right and bottom edges are
                    // exclusive, hence the + 1. Fixed lines are not recorded because they stay in
                    // place while the picture's key is the same.
                    if (movingLines)
                        movingLines->push_back({ line.x - pen, top - pen, line.x + pen + 1, bottom + pen + 1 });
                }
                if (line.labelled)
                    DrawStripLabel(pDC, line.x - left, line.label);
            } else {
                pDC->MoveTo(x, top);
                pDC->LineTo(x, bottom);
            }
        }
    }
}

// Works from rcPlot, so inside BeginOffscreen it clears the bitmap's strip and otherwise the
// screen's. The black line restores the plot's lower edge, which lies on the strip's first row.
void CGraph::ClearStrip(CDC* pDC)
{
    if (!pDC || !bValueStrip)
        return;
    const int bottom = rcPlot.Bottom();
    pDC->FillSolidRect(rcPlot.left, bottom, rcPlot.width + 1, nStripHeight, theApp.clrBackground);
    DrawLine(pDC, rcPlot.left, bottom, rcPlot.left + rcPlot.width + 1, bottom, 0x000000, PS_SOLID);
}

// Here x counts from the plot's left edge, unlike in DrawLabel.
void CGraph::DrawStripLabel(CDC* pDC, int x, const std::string& text)
{
    if (!pDC || !bValueStrip)
        return;
    pDC->SetTextAlign(TA_LEFT | TA_TOP);
    DrawLabel(pDC, rcPlot.left + x, rcPlot.Bottom() + 2, clrText, 0, text, nStripFontHeight, TRANSPARENT, FALSE);
}

// ---------------------------------------------------------------- curves and bars

bool CGraph::BeginOffscreen(CDC* pDC, bool grid, bool mending)
{
    // Must come before the checks and the drawing, since pLinePen is used below without a test.
    PreparePens();
    if (!pDC || !dcOffscreen)
        return false;
    // Any other drawing leaves content of its own in the picture: the next curve or return
    // map is drawn whole.
    if (!mending)
        ForgetDrawnParts();
    // The saved state sits in single members, so these pairs cannot be nested. After true the
    // caller must reach EndOffscreen, or rcPlot stays at the origin; after false nothing was saved
    // and EndOffscreen must not be called.
    nSavedScreen = pDC->SaveDC();
    nSavedOffscreen = dcOffscreen->SaveDC();
    rcSavedPlot = rcPlot;
    rcPlot.left = 0;
    rcPlot.top = 0;
    if (grid)
        DrawGrid(dcOffscreen.get());
    dcOffscreen->SelectObject(*pLinePen);
    return true;
}

void CGraph::EndOffscreen(CDC* pDC, bool copyPlot)
{
    // Comes first because the copy takes its target position from rcPlot.
    rcPlot = rcSavedPlot;
    if (copyPlot)
        pDC->BitBlt(rcPlot.left, rcPlot.top, rcPlot.width, rcPlot.height, dcOffscreen.get(), 0, 0, SRCCOPY);
    dcOffscreen->RestoreDC(nSavedOffscreen);
    pDC->RestoreDC(nSavedScreen);
}

// Valid only after BeginOffscreen: the position comes from rcSavedPlot, as rcPlot is at the origin
// by then and would hide that the graph has moved. The Y range is not in the key, because it moves
// the curve, which is redrawn anyway, and the grid depends only on the number of divisions.
CGraph::PictureKey CGraph::KeyOf(int kind, const CDC* pDC) const
{
    PictureKey k;
    k.kind = kind;
    k.target = pDC ? pDC->GetImage() : nullptr;
    k.offscreen = dcOffscreen.get();
    k.left = rcSavedPlot.left;
    k.top = rcSavedPlot.top;
    k.width = rcSavedPlot.width;
    k.height = rcSavedPlot.height;
    k.plot = theApp.clrPlot;
    k.grid = clrGrid;
    k.gridStyle = nGridPenStyle;
    k.gridWidth = nGridPenWidth;
    k.gridLines = bGridLines;
    k.yDivisions = nYDivisions;
    k.xDivisions = nXDivisions;
    k.xScale = bXScale;
    k.yScale = bYScale;
    k.movingGrid = bMovingGrid;
    return k;
}

bool CGraph::PrepareChanges(int kind, CDC* pDC)
{
    CDC* mem = dcOffscreen.get();
    // Before the key is built, so that the key holds the divisions the grid will really use.
    UpdateYDivisions();
    const PictureKey key = KeyOf(kind, pDC);
    // Only pictures of the same kind on the same image, with their old parts on a plain
    // background, can be mended; on a recording target everything is drawn.
    bool changesOnly
        = drawnParts.valid && drawnParts.key == key && key.target && mem->GetImage() && bFillPlot && !bMarks;
    // Mending erases and copies the old boxes and copies the new ones: not worth it when
    // the old ones alone cost half of filling and copying the whole plot.
    const RECT plot { 0, 0, rcPlot.width, rcPlot.height };
    if (changesOnly) {
        long long cost = 0;
        for (const RECT& box : drawnParts.boxes)
            cost += BoxCost(Intersect(box, plot));
        // A plot of 400 by 200 costs 200 * 416 = 83200, so the old boxes must together cost less
        // than 41600.
        changesOnly = 2 * cost < BoxCost(plot);
    }
    // Stays false until CopyChanges has finished, so a drawing that stops in between is followed
    // by a whole one.
    drawnParts.valid = false;
    drawnParts.key = key;
    const int saved = mem->SaveDC();
    if (changesOnly) {
        // Boxes can reach past the plot by the pen's margin; without the cut the fill would spill
        // into the strip below.
        for (const RECT& box : drawnParts.boxes)
            if (const RECT part = Intersect(box, plot); !part.IsEmpty())
                mem->FillSolidRect(part, theApp.clrPlot);
    } else {
        FillPlot(mem);
    }
    drawnParts.next.clear();
    // All lines are drawn again even when mending, because erasing the old boxes also cut gaps
    // into the fixed lines.
    DrawGridLines(mem, &drawnParts.next);
    mem->RestoreDC(saved);
    return changesOnly;
}

// Needs rcPlot back at its screen position, while the boxes stay in bitmap coordinates. Old and
// new boxes are both copied: the old to remove what was there, the new to show what is there now.
void CGraph::CopyChanges(CDC* pDC, bool changesOnly, const RECT& area)
{
    std::vector<RECT>& boxes = drawnParts.next;
    // The boxes are kept in the order of their columns, so that the old and the new ones of
    // one stretch of columns come together; where they overlap they go in one copy (a
    // curve's segments keep their columns from tick to tick).
    auto byColumns = [](const RECT& a, const RECT& b) {
        return std::tie(a.left, a.right, a.top) < std::tie(b.left, b.right, b.top);
    };
    if (!std::is_sorted(boxes.begin(), boxes.end(), byColumns))
        std::sort(boxes.begin(), boxes.end(), byColumns);

    const CDC* mem = dcOffscreen.get();
    auto copy = [&](const RECT& r) {
        pDC->BitBlt(rcPlot.left + r.left, rcPlot.top + r.top, r.Width(), r.Height(), mem, r.left, r.top, SRCCOPY);
    };
    if (changesOnly) {
        std::vector<RECT>& parts = drawnParts.merged;
        parts.resize(drawnParts.boxes.size() + boxes.size());
        std::merge(
            drawnParts.boxes.begin(), drawnParts.boxes.end(), boxes.begin(), boxes.end(), parts.begin(), byColumns);
        for (size_t i = 0; i < parts.size();) {
            RECT run = parts[i++];
            // Boxes join only when they have the same columns and their rows touch or overlap:
            // rows 20 to 40 and 30 to 60 become one copy of 20 to 60. Sorting by left, right and
            // top has made such boxes neighbours.
            while (i < parts.size() && parts[i].left == run.left && parts[i].right == run.right
                && parts[i].top <= run.bottom) {
                run.bottom = std::max(run.bottom, parts[i].bottom);
                ++i;
            }
            if (const RECT part = Intersect(run, area); !part.IsEmpty())
                copy(part);
        }
    } else {
        copy(area);
    }
    // This drawing's boxes become the old ones of the next. Swapping instead of copying keeps the
    // memory of both lists in use from tick to tick.
    drawnParts.boxes.swap(boxes);
    drawnParts.valid = true;
}

void CGraph::ForgetDrawnParts()
{
    drawnParts.valid = false;
    drawnParts.boxes.clear();
}

void CGraph::DrawValues(CDC* pDC, int, BOOL bRescale)
{
    if (bRescale)
        bForceRescale = 1;
    // Scaling comes before any drawing, since the grid and ValueToY both depend on the resulting
    // range.
    AutoScale(pDC);
    FollowValue(pDC);
    if (!BeginOffscreen(pDC, true))
        return;
    CDC* mem = dcOffscreen.get();
    // Finds the colour in force at the first value: that of the first mark added, unless marks
    // stand at or before index 0, of which the last added wins.
    if (bMarks && !aMarks.empty()) {
        clrLine = aMarks.front().clr;
        for (const GraphMark& m : aMarks)
            if (m.nIndex <= 0)
                clrLine = m.clr;
        RecreatePen();
        // RecreatePen makes a new pen, so it has to be selected again in place of the one
        // BeginOffscreen chose.
        mem->SelectObject(*pLinePen);
    }
    // The marks in the order of their values, walked alongside them; of marks at one value
    // the first added counts, as FindMark has it.
    std::vector<GraphMark> marks;
    if (bMarks)
        marks = aMarks;
    std::stable_sort(marks.begin(), marks.end(), [](const GraphMark& a, const GraphMark& b) { return a.nIndex < b.nIndex; });
    size_t nextMark = 0;
    const CPen penBefore = mem->GetCurrentPen();
    bool segmentPen = false;
    COLORREF segmentColor = 0;
    POINT previous;
    for (int i = 0; i < nCount; ++i) {
        // Each point sits in the middle of its value's slot: at 4 pixels per value the first are
        // at 2, 6 and 10.
        const int x = TruncToInt((static_cast<float>(i) + 0.5f) * fPxPerValue);
        // Passes over marks before the plot and further marks at a value already handled.
        while (nextMark < marks.size() && marks[nextMark].nIndex < i)
            ++nextMark;
        if (nextMark < marks.size() && marks[nextMark].nIndex == i) {
            const COLORREF markColor = marks[nextMark].clr;
            // A mark at the first value only sets the colour; a divider there would lie on the
            // plot's edge.
            if (i != 0) {
                if (segmentPen)
                    mem->SelectObject(penBefore);
                segmentPen = false;
                DrawLine(mem, x, 0, x, rcPlot.height, 0x7F007F, PS_DOT);
                DrawLine(mem, x + 1, 0, x + 1, rcPlot.height, 0x7F007F, PS_DOT);
            }
            // Set before the segment is drawn, so the line leading into the marked value already
            // has the new colour. This changes the member itself, which keeps the last mark's
            // colour after the drawing.
            clrLine = markColor;
            RecreatePen();
        }
        const int y = ValueToY(pValues[static_cast<size_t>(i)]);
        if (i >= 1) {
            // One pen for each run of a colour rather than one a segment.
            if (!segmentPen || segmentColor != clrLine) {
                segmentColor = clrLine;
                segmentPen = true;
                mem->SelectObject(CPen(PS_SOLID, 1, clrLine));
            }
            mem->MoveTo(previous.x, previous.y);
            mem->LineTo(x, y);
        }
        previous = { x, y };
    }
    if (segmentPen)
        mem->SelectObject(penBefore);
    EndOffscreen(pDC, true);
    // Last, because the plot's copy covers the first pixel of the Y ticks and because the frame
    // needs rcPlot back on the screen.
    DrawFrame(pDC);
}

void CGraph::DrawPolyline(CDC* pDC)
{
    AutoScale(pDC);
    FollowValue(pDC);
    // No grid is asked for, as PrepareChanges draws it, whole or in part. Passing true for mending
    // keeps the boxes of the last curve.
    if (!BeginOffscreen(pDC, false, true))
        return;
    CDC* mem = dcOffscreen.get();
    const bool changesOnly = PrepareChanges(PictureCurve, pDC);
    mem->SetROP2(R2_COPYPEN);

    aPoints.resize(static_cast<size_t>(std::max(0, nCount)));
    // Until the buffer is full the curve is pushed right so that the newest value stands at the
    // right edge. With 40 of 100 values at 4 pixels each the offset is 240, and the points run
    // from 242 to 398 in a plot 400 wide.
    const int offset = nCount < nCapacity ? TruncToInt(static_cast<float>(nCapacity - nCount) * fPxPerValue) : 0;
    for (int i = 0; i < nCount; ++i) {
        const float x = (static_cast<float>(i) + 0.5f) * fPxPerValue + static_cast<float>(offset);
        aPoints[static_cast<size_t>(i)] = { TruncToInt(x), ValueToY(pValues[static_cast<size_t>(i)]) };
    }
    mem->Polyline(aPoints.data(), nCount);
    AddCurveBoxes(aPoints.data(), nCount, nPenWidth, drawnParts.next);

    // Put back early because CopyChanges works in screen coordinates; EndOffscreen then sets the
    // same value again and is told not to copy.
    rcPlot = rcSavedPlot;
    // The area leaves out the plot's first row and column. The frame is not redrawn here, so the
    // first pixel of each Y tick has to survive the copy.
    CopyChanges(pDC, changesOnly, RECT { 1, 1, rcPlot.width, rcPlot.height });
    // The strip lies below the plot, outside the boxes, and its labels move with the grid, so it
    // is copied whole each time.
    if (bValueStrip)
        pDC->BitBlt(rcPlot.left, rcPlot.Bottom(), rcPlot.width, nStripHeight, mem, 0, rcPlot.height, SRCCOPY);
    EndOffscreen(pDC, false);
}

void CGraph::DrawTrend(CDC* pDC)
{
    // Ratios shown as logarithms follow their newest value instead of scaling to all.
    bool followOnly = false;
    if (theApp.IsLnDisplay()) {
        for (int param : { PARAM_LF_HF, PARAM_HF_NORM, PARAM_LF_NORM }) {
            std::string name, unit;
            GetParamName(param, name);
            GetParamUnit(param, unit, TRUE);
            // The graph is recognised by its displayed name, so strName must be built from the
            // same name and unit texts.
            if (strName == name + unit)
                followOnly = true;
        }
    }
    if (!followOnly)
        AutoScale(nullptr);
    FollowValue(nullptr);
    if (!BeginOffscreen(pDC, true))
        return;
    CDC* mem = dcOffscreen.get();
    mem->SelectObject(*pFillBrush);
    const int bottom = rcPlot.height;
    // Every bar its number, or every so many bars as keep the numbers apart.
    const int room = mem->GetTextExtent(std::to_string(nCount)).cx + mem->GetTextExtent(" ").cx;
    // Used as a divisor in the loop. The room is that of the highest number plus a blank, so
    // shorter numbers fit as well.
    const long long numbered = LabelStep(1, fPxPerValue, room);
    for (int i = 0; i < nCount; ++i) {
        // A value that is no number has no bar.
        if (!std::isfinite(pValues[static_cast<size_t>(i)]))
            continue;
        // A bar takes the middle three quarters of its slot: at 40 pixels per value the first runs
        // from 5 to 35, which leaves 10 pixels between neighbours.
        int x0 = TruncToInt((static_cast<float>(i) + 0.125f) * fPxPerValue);
        if (nScaleMode == 1) {
            BOOL clipped = FALSE;
            const int px = XToPixel(IndexToX(i), &clipped);
            // Bars outside the visible X range are left out together with their numbers.
            if (clipped)
                continue;
            x0 = TruncToInt(static_cast<float>(px) + 0.125f * fPxPerValue);
        }
        const int y = ValueToY(pValues[static_cast<size_t>(i)]);
        // Never left of x0, so a very narrow bar has width 0 rather than a negative one.
        const int x1 = std::max(x0, TruncToInt(0.75f * fPxPerValue + static_cast<float>(x0)));
        // Either one parameter colour for the whole graph, or trial colours that repeat after ten
        // bars.
        const COLORREF clr = bParamColor ? GetParamColor(nParamColor) : GetTrialColor(i);
        FillShadedRect(mem, x0, y, x1, bottom, clr, FALSE, 1.0f);
        mem->Draw3dRect(x0, y, x1 - x0, bottom - y, 0x000000, 0x000000);

        // Counts from 1, so a step of 5 numbers bars 5, 10 and 15.
        if ((i + 1) % numbered != 0)
            continue;
        const std::string number = std::to_string(i + 1);
        const SIZE ext = mem->GetTextExtent(number);
        mem->SetBkMode(TRANSPARENT);
        // A bar that reaches too near the top has no room above it, so its number goes at the
        // plot's upper edge, over the bar.
        if (y - ext.cy > 0) {
            mem->SetTextAlign(TA_CENTER | TA_BOTTOM);
            mem->TextOut((x0 + x1) / 2, y - 1, number);
        } else {
            mem->SetTextAlign(TA_CENTER | TA_TOP);
            mem->TextOut((x0 + x1) / 2, 0, number);
        }
    }
    EndOffscreen(pDC, true);
}
