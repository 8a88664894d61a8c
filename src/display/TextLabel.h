#pragma once
// A one-line caption on the bottom of its rectangle, drawn twice: in the shadow colour,
// then one pixel up and left in the text colour.
#include "platform/gui/Dc.h"

#include <string>

class CTextLabel {
public:
    // Height 0: the label's height. Face null: "MS Sans Serif". Align 1 left, 2 right,
    // 3 centred (other values are DrawText formats as they stand). A maximum width other
    // than 0 shortens a wider text from its end.
    static void Draw(CDC* pDC, int left, int top, int right, int bottom, const std::string& text, COLORREF clrText,
        COLORREF clrShadow, BOOL bBold, BYTE bItalic, int maxWidth, int height, const char* face, int align);
};
