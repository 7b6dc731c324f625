#pragma once
// What a painting shows a reader of its texts, measured in the fonts it draws them with: each
// text as drawn (after any cutting by whoever drew it), the box of its line on the device
// (turned with the text), and its size as the reader sees it. The faults are those a reader
// meets: a text cut with "...", one that runs out of its picture or into another text, one
// that should be there and is not, and one too small to read.

#include <QFont>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

struct DrawnText
{
    QString text;
    QFont font;
    QPolygonF box;     // the line's box on the device, from its ascent to its descent
    double pixels = 0; // the font's height (ascent and descent) on the device
    int block = 0;     // texts of one block are the lines of one text, one below the other
};

// Paints onto a device of the size (in its pixels) at the dots per inch given and returns every
// text it drew in a colour one sees.
QList<DrawnText> DrawnTexts(QSize size, double dotsPerInch, const std::function<void(QPainter&)>& paint);

// A block's lines as one text, the lines joined by blanks.
QString BlockText(const QList<DrawnText>& texts, int block);

struct TextRules
{
    QRectF room;           // where the texts must stay
    QStringList whole;     // texts that must be drawn whole (a text broken onto lines counts)
    double shown = 1.0;    // the reader's pixels for each device pixel
    double smallest = 9.0; // the smallest text one reads, in the reader's pixels
    // A text whose size at least equals every other's (a title); empty for none.
    QString largest;
};

// One line per fault; empty when every text reads.
QStringList DrawnTextFaults(const QList<DrawnText>& texts, const TextRules& rules);
