#pragma once
// Pens, brushes and fonts: small value objects. Selecting one into a device context
// copies it, so an object may be destroyed while the context still draws with it.
#include "platform/gui/GdiTypes.h"

#include <memory>

class CPen {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF clr) { CreatePen(style, width, clr); }

    BOOL CreatePen(int style, int width, COLORREF clr);
    void DeleteObject() { created = false; }
    bool IsCreated() const { return created; }

    int Style() const { return style; }
    int Width() const { return width; }
    COLORREF Color() const { return color; }
    bool IsNull() const { return style == PS_NULL; }

private:
    bool created = false;
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

class CBrush {
public:
    CBrush() = default;
    explicit CBrush(COLORREF clr) { CreateSolidBrush(clr); }

    BOOL CreateSolidBrush(COLORREF clr);
    BOOL CreateHollowBrush();
    void DeleteObject() { created = false; }
    bool IsCreated() const { return created; }

    bool IsHollow() const { return style == BS_NULL; }
    COLORREF Color() const { return color; }

private:
    bool created = false;
    int style = BS_SOLID;
    COLORREF color = 0xFFFFFF;
};

struct ResolvedFont;

// A logical font. The faces "MS Sans Serif", "Arial", "Courier New", "Times New Roman" and
// "System" are drawn with the metric-compatible Liberation faces (Sans, Sans, Mono, Serif,
// Sans). "MS Sans Serif" and "System" are raster faces on the platform the layouts were
// made for, which cannot be narrowed: for them the requested average width is ignored.
class CFont {
public:
    CFont() = default;

    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
        BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily,
        const char* face);
    BOOL CreateFontIndirect(const LOGFONT* lf);
    void DeleteObject();
    bool IsCreated() const { return created; }
    const LOGFONT& Log() const { return log; }

    // The face, size and metrics that draw it (resolved once, then shared).
    const ResolvedFont& Resolved() const;

private:
    bool created = false;
    LOGFONT log;
    mutable std::shared_ptr<const ResolvedFont> resolved;
};
