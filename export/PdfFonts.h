#pragma once
// The fonts that carry the text of a PDF beyond Windows-1252: DejaVu Sans (regular and bold)
// for Latin, Greek, Cyrillic and most other scripts, and a CJK font for the characters
// DejaVu lacks. A text is cut into runs, each drawn with the first of these fonts that has
// its characters. Both PDF writers embed these fonts; a font file that is not installed is
// simply not used (its characters then show as the missing glyph).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

class CTrueTypeFont;

enum class PdfUnicodeFont { Sans = 0, SansBold = 1, Cjk = 2 };
constexpr int kPdfUnicodeFontCount = 3;

struct PdfFontFile
{
    QString path; // empty when none is installed
    int index = 0; // the font's index in a collection
};
PdfFontFile UnicodeFontFile(PdfUnicodeFont font);
// The loaded font, shared by every export of the process; null when it is not installed.
const CTrueTypeFont* UnicodeFont(PdfUnicodeFont font);

struct PdfFontRun
{
    PdfUnicodeFont font;
    QString text;
};
// The text in runs of one font each: the regular or bold sans where it has the character,
// else the CJK font where that has it, else the sans again.
QList<PdfFontRun> SplitIntoFontRuns(const QString& text, bool bold);

// The five objects that embed a font in a PDF, numbered first to first + 4: the composite
// font (its resource), its glyph font with the widths, the descriptor, the font file (the
// used glyphs only, Flate-compressed) and the map from glyphs back to characters that lets
// readers extract the text. Each entry is the object's body, between "n 0 obj" and "endobj".
// glyphs maps each glyph drawn to the character it shows.
QList<QByteArray> EmbeddedFontObjects(const CTrueTypeFont& font, const QMap<quint16, char32_t>& glyphs, int first,
                                      const QByteArray& subsetTag);
