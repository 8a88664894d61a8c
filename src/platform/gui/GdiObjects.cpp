/*
 * Fills pens, brushes and fonts with checked values and works out the figures of display and
 * printer targets. A font stores its description first and is resolved through the shared font
 * cache when its drawable form is first asked for.
 */
#include "platform/gui/GdiObjects.h"

#include "platform/gui/FontMap.h"

#include <cmath>

BOOL CPen::CreatePen(int penStyle, int penWidth, COLORREF clr)
{
    // An unknown style falls back to solid, and a width below 1 becomes 1.
    style = (penStyle >= PS_SOLID && penStyle <= PS_NULL) ? penStyle : PS_SOLID;
    width = penWidth < 1 ? 1 : penWidth;
    // Keeps the three colour bytes; CLR_INVALID would thus turn into white.
    color = clr & 0xFFFFFF;
    created = true;
    return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF clr)
{
    style = BS_SOLID;
    color = clr & 0xFFFFFF;
    created = true;
    return TRUE;
}

BOOL CBrush::CreateHollowBrush()
{
    style = BS_NULL;
    color = 0;
    created = true;
    return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily,
    const char* face)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    lf.lfFaceName = face ? face : "";
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf)
{
    if (!lf)
        return FALSE;
    // Copied before the name is cut to 31 bytes, so the caller's description stays whole.
    log = *lf;
    if (log.lfFaceName.size() > 31)
        log.lfFaceName.resize(31);
    // Without this, Resolved would go on returning the form of the earlier description.
    resolved.reset();
    created = true;
    return TRUE;
}

void CFont::DeleteObject()
{
    created = false;
    resolved.reset();
}

const ResolvedFont& CFont::Resolved() const
{
    // The reference handed out should not be kept past a later CreateFontIndirect or DeleteObject,
    // which give up this font's share in it.
    if (!resolved)
        resolved = ResolveFont(log);
    return *resolved;
}

namespace {
int Millimetres(int pixels, int dpi)
{
    // An inch is 25.4 mm: 1024 pixels at 96 dpi give 271. A dpi of zero or less gives 0 instead of
    // a division by zero.
    return dpi > 0 ? static_cast<int>(std::lround(pixels * 25.4 / dpi)) : 0;
}
} // namespace

DeviceCaps DeviceCaps::Display(int width, int height, int dpi)
{
    DeviceCaps c;
    c.horzRes = width;
    c.vertRes = height;
    c.logPixelsX = c.logPixelsY = dpi;
    c.horzSize = Millimetres(width, dpi);
    c.vertSize = Millimetres(height, dpi);
    c.technology = DT_RASDISPLAY;
    return c;
}

DeviceCaps DeviceCaps::Printer(int width, int height, int dpi)
{
    DeviceCaps c = Display(width, height, dpi);
    c.technology = DT_RASPRINTER;
    c.bitsPixel = 24;
    return c;
}
