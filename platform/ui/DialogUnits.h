#pragma once
// Dialog templates give positions and sizes in dialog units: a quarter of the dialog font's
// average character width across, an eighth of its height down. Controls are placed by them
// so that the layouts follow the font the system substitutes.

#include <QRect>

class QWidget;

// The pixel rectangle of a dialog-unit rectangle for the font of the widget.
QRect MapDialogRect(const QWidget* widget, int x, int y, int cx, int cy);
// Places a child at a dialog-unit rectangle of its parent's font.
void PlaceControl(QWidget* control, int x, int y, int cx, int cy);
