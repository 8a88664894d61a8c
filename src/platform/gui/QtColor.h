/*
 * Converts between COLORREF and QColor; alpha is not carried either way.
 */
#pragma once
#include "platform/WinTypes.h"

#include <QColor>

inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
