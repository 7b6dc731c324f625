#pragma once
// A TrueType font file as the PDF writers embed it: the glyph of a character (from the
// font's Unicode character map), the glyphs' advance widths and the font's metrics, and a
// copy of the font that keeps only the glyphs a document uses. The copy keeps every glyph
// number, so a document can address its glyphs by the font's own numbers.
//
// A font collection (".ttc") holds several fonts; one is chosen by its index. The file is
// mapped, not read, so that a large font costs little until its glyphs are used.

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QString>

#include <memory>

class CTrueTypeFont
{
public:
    // False when the file is no TrueType font with outlines (or has no such index).
    bool Load(const QString& path, int index = 0);
    bool IsValid() const { return m_data != nullptr; }

    // 0 (the missing glyph) for a character the font has not.
    quint16 GlyphOf(char32_t character) const;
    // In the font's units; see UnitsPerEm.
    int Advance(quint16 glyph) const;
    int UnitsPerEm() const { return m_unitsPerEm; }
    int GlyphCount() const { return m_glyphCount; }
    int Ascent() const { return m_ascent; }
    int Descent() const { return m_descent; }
    int CapHeight() const { return m_capHeight; }
    // xMin, yMin, xMax, yMax.
    const int* BoundingBox() const { return m_bbox; }
    // The font's PostScript name (letters and digits only); the file's base name when it has none.
    QString PostScriptName() const { return m_name; }

    // The font with the outlines of the given glyphs (and of the glyphs they are built of,
    // and glyph 0); every other glyph is left empty.
    QByteArray Subset(const QSet<quint16>& glyphs) const;

private:
    struct Table
    {
        quint32 offset = 0;
        quint32 length = 0;
    };
    Table Find(const char tag[4]) const;
    quint16 U16(quint32 at) const;
    quint32 U32(quint32 at) const;
    bool Fits(quint32 at, quint32 length) const;
    bool ReadCharacterMap();
    quint32 GlyphOffset(quint16 glyph, quint32* length) const;

    std::unique_ptr<QFile> m_file;
    const uchar* m_data = nullptr;
    quint32 m_size = 0;
    quint32 m_directory = 0;
    int m_tableCount = 0;
    int m_unitsPerEm = 1000;
    int m_glyphCount = 0;
    int m_metricCount = 0;
    int m_ascent = 0;
    int m_descent = 0;
    int m_capHeight = 0;
    int m_bbox[4] = {0, 0, 0, 0};
    bool m_longOffsets = false;
    quint32 m_cmap = 0;       // the chosen subtable
    quint16 m_cmapFormat = 0; // 4 or 12
    QString m_name;
};
