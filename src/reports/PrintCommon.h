#pragma once
// The page support of the profile-test printout: the five printer fonts made from the
// metrics of the font the device context holds, the selection that keeps the font it
// displaced, the page's centimetre measures and row counter, and the boxed texts.
#include "reports/ReportFonts.h"

#include <string>

class CPrintCommon {
public:
    CPrintCommon() = default;
    virtual ~CPrintCommon();
    CPrintCommon(const CPrintCommon&) = delete;
    CPrintCommon& operator=(const CPrintCommon&) = delete;

    // The printer rows of the report fonts for dc, in the order 1, 0, 2, 4, 3, each from
    // a fresh "Courier New" description (the first the device enumerates).
    void CreateFonts(CDC* dc);
    // Puts back the font the last selection displaced, then selects font index (1 to 4,
    // any other index font 0) and keeps the font it displaced.
    void SelectFont(CDC* dc, int index);
    // Puts back the font the page's first selection displaced.
    void RestoreFont(CDC* dc);
    // The rectangle drawn with the context's brush and its pen when framed, else with a
    // white one-pixel pen (no border on paper), then the text from indent on in that font,
    // transparently. The font stays selected.
    void DrawTextBox(CDC* dc, int left, int top, int right, int bottom, int indent, const std::string& text,
        UINT format, int font, BYTE framed);

    LOGFONT lfWork;
    CFont pFont[kReportFonts];
    CFont pOldFont;
    bool bOldFont = false; // pOldFont holds the displaced font
    int nPixPerCmX = 0;
    int nPixPerCmY = 0;
    int nRow = 0;
};
