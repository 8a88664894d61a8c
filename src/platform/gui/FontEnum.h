#pragma once
// The font enumeration of the drawn pages: the first description a device offers for a
// face becomes the working description from which a page makes its fonts.
#include "platform/gui/Dc.h"

#include <string>

// The font-family enumeration callback: copies the description into the LOGFONT that
// buffer points to and ends the enumeration.
int EnumFirstFontProc(const LOGFONT* font, const TEXTMETRIC* metrics, DWORD fontType, LPARAM buffer);

// Enumerates the face on the context with EnumFirstFontProc: the first description it
// delivers replaces `description`, which stays as it was when the device has no such face.
void EnumFirstFont(const CDC& dc, const std::string& face, LOGFONT& description);
