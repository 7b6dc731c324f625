#include "platform/ui/DialogUnits.h"

#include <QFontMetrics>
#include <QWidget>

QRect MapDialogRect(const QWidget* widget, int x, int y, int cx, int cy)
{
    const QFontMetrics fm(widget->font());
    // The base units as the system measures them: the mean width of the letters, the height.
    const int baseX = qMax(1, (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2);
    const int baseY = qMax(1, fm.height());
    return QRect(x * baseX / 4, y * baseY / 8, cx * baseX / 4, cy * baseY / 8);
}

void PlaceControl(QWidget* control, int x, int y, int cx, int cy)
{
    const QWidget* parent = control->parentWidget() ? control->parentWidget() : control;
    control->setGeometry(MapDialogRect(parent, x, y, cx, cy));
}
