#pragma once
// What a print job tells the code that draws its pages: the page range, the page being
// drawn and its drawing rectangle (device pixels of the printer).
#include "platform/gui/GdiTypes.h"

struct CPrintInfo {
    unsigned nMinPage = 1;
    unsigned nMaxPage = 1;
    unsigned nCurPage = 1; // 1-based
    RECT rectDraw;         // the printable area of the page
    bool bPreview = false; // drawn for the print preview, not for paper
    bool bDirect = false;  // printed without the print dialog

    void SetMaxPage(unsigned n) { nMaxPage = n; }
    unsigned GetMaxPage() const { return nMaxPage; }
    unsigned GetFromPage() const { return nMinPage; }
    unsigned GetToPage() const { return nMaxPage; }
};
