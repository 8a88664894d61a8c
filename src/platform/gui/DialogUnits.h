#pragma once
// Dialog templates measure in dialog units: a quarter of the dialog font's average
// character width across and an eighth of its height down.
#include <QSize>

class QWidget;

QSize DialogUnitsToPixels(const QWidget& dialog, int cx, int cy);
