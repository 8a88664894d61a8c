/*
 * Fetches one font description for a face, passing the address of the caller's LOGFONT through the
 * callback's LPARAM.
 */
#include "platform/gui/FontEnum.h"

int EnumFirstFontProc(const LOGFONT* font, const TEXTMETRIC*, DWORD, LPARAM buffer)
{
    if (font && buffer)
        *reinterpret_cast<LOGFONT*>(buffer) = *font;
    // Zero stops the enumeration, so no later description overwrites the first.
    return 0;
}

void EnumFirstFont(const CDC& dc, const std::string& face, LOGFONT& description)
{
    dc.EnumFontFamilies(face, [&description](const LOGFONT& lf, const TEXTMETRIC& metrics, DWORD type) {
        return EnumFirstFontProc(&lf, &metrics, type, reinterpret_cast<LPARAM>(&description));
    });
}
