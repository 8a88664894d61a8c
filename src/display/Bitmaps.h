#pragma once
// Bitmaps drawn and measured through a device context: the page buttons of the
// multi-page windows and the status bar's indicator.
#include "platform/gui/Dc.h"

#include <QImage>

// Copies the whole bitmap to (x, y); nothing without a context or a bitmap.
void DrawBitmap(int x, int y, CDC* dc, const QImage& bitmap);
void GetBitmapSize(int* width, int* height, const QImage& bitmap);
int GetBitmapWidth(const QImage& bitmap);
int GetBitmapHeight(const QImage& bitmap);

// The bitmap of a resource id: the page buttons IDB_PAGE_BUTTON1 to IDB_PAGE_BUTTON7 (12 x 13
// pixels, the button's number in black on silver inside a black frame); a null image for
// any other id.
QImage LoadBitmap(UINT id);
