#pragma once
// Fonts given by a positive logical-font height: the height of the character cell (ascent and
// descent), not of the letters' em square. Sizing the em to it would draw the text some ten
// per cent larger than designed, and wider than the room laid out for it.

#include <QFont>
#include <QString>

// The family at the pixel size whose line (QFontMetrics::height) is the cell height.
QFont CellHeightFont(const QString& family, int cellHeight, QFont::Weight weight = QFont::Normal);
