/*
 * Draws a line of text twice, one pixel apart, shortening it first when it is too wide. The device
 * context is saved at the start and restored at the end, so the caller's font and colours survive.
 */
#include "display/TextLabel.h"

#include "context/ZelApp.h"
#include "platform/Trace.h"

void CTextLabel::Draw(CDC* pDC, int left, int top, int right, int bottom, const std::string& text, COLORREF clrText,
    COLORREF clrShadow, BOOL bBold, BYTE bItalic, int maxWidth, int height, const char* face, int align)
{
    if (!pDC)
        return;
    Trace::Checkpoint(11030);
    const int saved = pDC->SaveDC();
    CFont font;
    font.CreateFont(height != 0 ? height : bottom - top, 0, 0, 0, bBold ? FW_BOLD : FW_DONTCARE, bItalic ? 1 : 0, 0, 0,
        0, 0, 0, 0, 0, face ? face : "MS Sans Serif");
    // Selected before measuring, because the text's width depends on the font.
    pDC->SelectObject(font);

    std::string shown = text;
    const int width = pDC->GetTextExtent(shown).cx;
    Trace::Checkpoint(11031);
    if (maxWidth != 0 && width > maxWidth)
        shown = ShortenToExtent(*pDC, shown, maxWidth);
    Trace::Checkpoint(11032);
    const int oldMode = pDC->SetBkMode(TRANSPARENT);

    UINT format = DT_SINGLELINE | DT_BOTTOM;
    switch (align) {
    case 1:
        format |= DT_LEFT;
        break;
    case 2:
        format |= DT_RIGHT;
        break;
    case 3:
        format |= DT_CENTER;
        break;
    default:
        format |= static_cast<UINT>(align);
        break;
    }
    // The text keeps 5 pixels from each side: a label from 0 to 100 has its shadow in 5 to 95 and
    // its text in 4 to 94.
    RECT rc { left + 5, top, right - 5, bottom };
    pDC->SetTextColor(clrShadow);
    pDC->DrawText(shown, &rc, format);
    rc = { rc.left - 1, rc.top - 1, rc.right - 1, rc.bottom - 1 };
    pDC->SetTextColor(clrText);
    pDC->DrawText(shown, &rc, format);

    pDC->SetBkMode(oldMode);
    // Puts the caller's font back before the local font is destroyed.
    pDC->RestoreDC(saved);
    Trace::Checkpoint(11033);
}
