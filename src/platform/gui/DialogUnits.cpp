/*
 * Scales template measures by the dialog's own font, multiplying before dividing: 50 units across
 * at width 7 give 87 pixels.
 */
#include "platform/gui/DialogUnits.h"

#include <QFontMetrics>
#include <QWidget>

QSize DialogUnitsToPixels(const QWidget& dialog, int cx, int cy)
{
    const QFontMetrics fm(dialog.font());
    return { cx * fm.averageCharWidth() / 4, cy * fm.height() / 8 };
}
