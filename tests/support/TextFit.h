#pragma once
// What a person would see cut off on a window: a caption wider (or, wrapped, taller) than the
// room its widget draws it in, measured in the widget's own font; a tab caption squeezed,
// pushed past its strip's end or covered by a control beside the strip; a table cell or a line
// of a text box that does not wrap, wider than its room; a control that runs out of its parent
// or lies over a sibling control. Only what is shown counts.

#include <QString>
#include <QStringList>

class QWidget;

// One line per fault, naming the widget by its class and text; empty when everything shows.
QStringList LayoutFaults(const QWidget* window);
