/*
 * Picks a font for each character of a text and builds the PDF objects that embed the chosen
 * fonts. Font files are looked up in order of preference, loaded on first use and kept in a
 * process-wide cache behind a mutex. Splitting a text asks the cached fonts for glyphs, and
 * embedding takes the glyphs that were drawn and writes widths, a font subset and a character map,
 * all keyed by the same glyph numbers.
 */
#include "export/PdfFonts.h"

#include "export/TrueTypeFont.h"

#include <QFileInfo>

#include <memory>
#include <mutex>

namespace {

struct Candidate
{
    const char* path;
    int index;
};

// Debian's files: fonts-dejavu-core, then fonts-wqy-zenhei (or the other CJK packages).
const Candidate kSans[] = {{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0}};
const Candidate kSansBold[] = {{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0}};
// The order is the preference: the first readable file wins.
const Candidate kCjk[] = {{"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0},
                          {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0},
                          {"/usr/share/fonts/truetype/arphic/uming.ttc", 0}};

template <size_t N>
PdfFontFile FirstInstalled(const Candidate (&candidates)[N])
{
    for (const Candidate& c : candidates)
        if (QFileInfo(QString::fromLatin1(c.path)).isReadable())
            return {QString::fromLatin1(c.path), c.index};
    return {};
}

} // namespace

PdfFontFile UnicodeFontFile(PdfUnicodeFont font)
{
    switch (font) {
    case PdfUnicodeFont::Sans: return FirstInstalled(kSans);
    case PdfUnicodeFont::SansBold: return FirstInstalled(kSansBold);
    case PdfUnicodeFont::Cjk: return FirstInstalled(kCjk);
    }
    return {};
}

// The lock is held during loading, so two threads cannot load the same font twice. A filled slot
// is never reset, which keeps the returned pointer valid after the lock is released.
const CTrueTypeFont* UnicodeFont(PdfUnicodeFont font)
{
    static std::mutex lock;
    static std::unique_ptr<CTrueTypeFont> fonts[kPdfUnicodeFontCount];
    static bool tried[kPdfUnicodeFontCount] = {};
    const int i = static_cast<int>(font);
    const std::lock_guard<std::mutex> guard(lock);
    if (!tried[i]) {
        // Set before loading, so a missing or unreadable font is remembered as well and the disk
        // is not searched again for each character.
        tried[i] = true;
        const PdfFontFile file = UnicodeFontFile(font);
        auto loaded = std::make_unique<CTrueTypeFont>();
        if (!file.path.isEmpty() && loaded->Load(file.path, file.index))
            fonts[i] = std::move(loaded);
    }
    return fonts[i].get();
}

QList<PdfFontRun> SplitIntoFontRuns(const QString& text, bool bold)
{
    const PdfUnicodeFont primary = bold ? PdfUnicodeFont::SansBold : PdfUnicodeFont::Sans;
    const CTrueTypeFont* sans = UnicodeFont(primary);
    QList<PdfFontRun> runs;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is joined into one code point: D840 DC00 becomes 0x20000 and advances
        // by two units. A high surrogate at the very end of the text stands for itself.
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        const qsizetype units = c > 0xFFFF ? 2 : 1;
        PdfUnicodeFont font = primary;
        // Glyph 0 is the missing glyph, so it counts as not having the character. The CJK font is
        // loaded only once some text needs it.
        if (sans == nullptr || sans->GlyphOf(c) == 0) {
            const CTrueTypeFont* cjk = UnicodeFont(PdfUnicodeFont::Cjk);
            if (cjk != nullptr && cjk->GlyphOf(c) != 0)
                font = PdfUnicodeFont::Cjk;
        }
        // A new run starts only when the font changes: Latin, Chinese, Latin gives three runs, and
        // an empty text gives none.
        if (runs.isEmpty() || runs.last().font != font)
            runs.append({font, QString()});
        runs.last().text += text.mid(i, units);
        i += units;
    }
    return runs;
}

namespace {

QByteArray Hex4(quint32 v)
{
    return QByteArray::number(v, 16).toUpper().rightJustified(4, '0');
}

// The character map holds UTF-16, so U+1F600 is written as the pair D83DDE00 and U+0041 as 0041.
QByteArray Utf16Hex(char32_t c)
{
    if (c <= 0xFFFF)
        return Hex4(c);
    return Hex4(QChar::highSurrogate(c)) + Hex4(QChar::lowSurrogate(c));
}

QByteArray Compressed(const QByteArray& data)
{
    // qCompress puts the length in front of zlib's stream; the stream is what the reader takes.
    return qCompress(data, 9).mid(4);
}

} // namespace

// The list order is part of the contract: the objects refer to each other as first + 1 to first +
// 4, so the caller must number them in sequence. Identity-H and the identity glyph map mean that
// page text must be written as two-byte glyph numbers.
QList<QByteArray> EmbeddedFontObjects(const CTrueTypeFont& font, const QMap<quint16, char32_t>& glyphs, int first,
                                      const QByteArray& subsetTag)
{
    // PDF font metrics count 1000 units to the em: at 2048 units per em, an advance of 1229
    // becomes 600.
    const auto scaled = [&](int units) { return QByteArray::number(qRound(units * 1000.0 / font.UnitsPerEm())); };
    const QByteArray name = "/" + subsetTag + "+" + font.PostScriptName().toLatin1();
    const QByteArray ref = " 0 R";
    QList<QByteArray> objects;
    objects << "<< /Type /Font\r\n/Subtype /Type0\r\n/BaseFont " + name + "\r\n/Encoding /Identity-H\r\n" +
                   "/DescendantFonts [ " + QByteArray::number(first + 1) + ref + " ]\r\n/ToUnicode " +
                   QByteArray::number(first + 4) + ref + "\r\n>>";

    QByteArray widths;
    // Each glyph gets its own entry, such as "36 [ 684 ]"; glyphs not listed fall back to the
    // default width of 1000.
    for (auto it = glyphs.constBegin(); it != glyphs.constEnd(); ++it)
        widths += QByteArray::number(it.key()) + " [ " + scaled(font.Advance(it.key())) + " ] ";
    objects << "<< /Type /Font\r\n/Subtype /CIDFontType2\r\n/BaseFont " + name +
                   "\r\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\r\n/FontDescriptor " +
                   QByteArray::number(first + 2) + ref + "\r\n/DW 1000\r\n/W [ " + widths +
                   "]\r\n/CIDToGIDMap /Identity\r\n>>";

    const int* box = font.BoundingBox();
    objects << "<< /Type /FontDescriptor\r\n/FontName " + name + "\r\n/Flags 32\r\n/FontBBox [ " + scaled(box[0]) + ' ' +
                   scaled(box[1]) + ' ' + scaled(box[2]) + ' ' + scaled(box[3]) + " ]\r\n/ItalicAngle 0\r\n/Ascent " +
                   scaled(font.Ascent()) + "\r\n/Descent " + scaled(font.Descent()) + "\r\n/CapHeight " +
                   scaled(font.CapHeight()) + "\r\n/StemV 80\r\n/FontFile2 " + QByteArray::number(first + 3) + ref +
                   "\r\n>>";

    QSet<quint16> used;
    for (auto it = glyphs.constBegin(); it != glyphs.constEnd(); ++it)
        used.insert(it.key());
    // The subset has to keep the original glyph numbers, since the widths, the character map and
    // the page text all use them.
    const QByteArray file = font.Subset(used);
    const QByteArray packed = Compressed(file);
    // Length is the compressed size in the file, Length1 the size of the font after decompression.
    objects << "<< /Length " + QByteArray::number(packed.size()) + "\r\n/Length1 " + QByteArray::number(file.size()) +
                   "\r\n/Filter /FlateDecode\r\n>>\r\nstream\r\n" + packed + "endstream";

    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    QList<QByteArray> entries;
    for (auto it = glyphs.constBegin(); it != glyphs.constEnd(); ++it)
        if (it.key() != 0)
            entries << "<" + Hex4(it.key()) + "> <" + Utf16Hex(it.value()) + ">\n";
    // A bfchar block may hold at most 100 entries: 250 glyphs are written as blocks of 100, 100
    // and 50.
    for (qsizetype i = 0; i < entries.size(); i += 100) {
        const qsizetype n = std::min<qsizetype>(100, entries.size() - i);
        cmap += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype k = i; k < i + n; ++k)
            cmap += entries[k];
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    objects << "<< /Length " + QByteArray::number(cmap.size()) + " >>\r\nstream\r\n" + cmap + "endstream";
    return objects;
}
