#pragma once
// Dialog templates give positions and sizes in dialog units: a quarter of the dialog's
// horizontal base across, an eighth of its vertical base down. The vertical base is the line
// height of the dialog's font. The horizontal base is its font's mean letter width, unless a
// caption placed on the dialog needs more: the templates were drawn for a font that sets its
// captions narrow against its mean letter, and the fonts here set the same captions wider.
// A dialog is then spread out evenly to the smallest base at which every caption fits its
// control, so that the layout keeps its proportions and no text is cut.
//
// A dialog (or wizard or sheet page) gives its own size with SetDialogSize and places its
// controls with PlaceControl, children of its own or of panels placed on it. FitDialogUnits
// settles the base from the captions as they stand and places everything again; the dialogs
// and sheets call it before a dialog or page first shows.

#include <QRect>

class QHeaderView;
class QWidget;

// The pixel rectangle of a dialog-unit rectangle on the widget (a dialog, or a panel on one).
QRect MapDialogRect(const QWidget* widget, int x, int y, int cx, int cy);
// Places a child at a dialog-unit rectangle of its parent.
void PlaceControl(QWidget* control, int x, int y, int cx, int cy);
// The dialog's own size in dialog units; it is resized to it now and on every fit.
void SetDialogSize(QWidget* dialog, int cx, int cy);
// Settles the dialog's horizontal base from the captions of the controls placed on it (not
// those of a dialog nested in it) and places them, and the dialog, again.
void FitDialogUnits(QWidget* dialog);

// A list column at the design's width in pixels, or wider where its title needs more in the
// header's font.
void SetDesignColumnWidth(QHeaderView* header, int section, int width);
