#include "reports/PrintCommon.h"

#include "reports/ReportTable.h"

CPrintCommon::~CPrintCommon()
{
    for (CFont& f : pFont)
        f.DeleteObject();
}

void CPrintCommon::CreateFonts(CDC* dc)
{
    if (dc)
        CreateReportFonts(*dc, true, pFont, lfWork);
}

void CPrintCommon::SelectFont(CDC* dc, int index)
{
    SelectReportFont(*dc, pFont, index, pOldFont, bOldFont);
}

void CPrintCommon::RestoreFont(CDC* dc)
{
    RestoreReportFont(*dc, pOldFont, bOldFont);
}

void CPrintCommon::DrawTextBox(CDC* dc, int left, int top, int right, int bottom, int indent, const std::string& text,
    UINT format, int font, BYTE framed)
{
    SelectFont(dc, font);
    // No fill of its own: an unframed box's pen is the white of paper on every device.
    PaintTextBox(*dc, RECT { left, top, right, bottom }, indent, text, format, false, 0xFFFFFF, framed != 0);
}
