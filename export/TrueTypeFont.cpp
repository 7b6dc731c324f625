/*
 * Reads a mapped TrueType font in place and builds a smaller copy of it for embedding. Load has to
 * succeed first: it maps the file, finds the font's table directory, checks the required tables
 * and keeps the metrics and the position of the chosen character map. Lookups go back to the
 * mapped bytes through Find, U16 and U32, so m_file must live as long as m_data is used. GlyphOf
 * turns characters into glyph numbers; Subset takes such numbers, adds the parts of composites and
 * writes new outlines, offsets, directory and checksums.
 */
#include "export/TrueTypeFont.h"

#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cstring>

namespace {

// The tables a PDF reader needs of an embedded TrueType font addressed by glyph numbers.
const char* const kKeptTables[] = {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"};

// Big-endian, as the font format stores its numbers. It overwrites bytes in place, so the array
// must already reach at + 1.
void PutU16(QByteArray& out, quint32 at, quint16 v)
{
    out[at] = char(v >> 8);
    out[at + 1] = char(v & 0xFF);
}

void PutU32(QByteArray& out, quint32 at, quint32 v)
{
    PutU16(out, at, quint16(v >> 16));
    PutU16(out, at + 2, quint16(v & 0xFFFF));
}

void AppendU16(QByteArray& out, quint16 v)
{
    out.append(char(v >> 8)).append(char(v & 0xFF));
}

void AppendU32(QByteArray& out, quint32 v)
{
    AppendU16(out, quint16(v >> 16));
    AppendU16(out, quint16(v & 0xFFFF));
}

// Sums the data as big-endian 32-bit words, wrapping at 2^32. Missing bytes of the last word count
// as zero: 01 02 03 adds 0x01020300, so a table has the same sum before and after PadTo4.
quint32 Checksum(const QByteArray& data)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < data.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? uchar(data[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

void PadTo4(QByteArray& data)
{
    while (data.size() % 4 != 0)
        data.append('\0');
}

} // namespace

// Big-endian read. With one byte left, at m_size - 1, the result is 0, so a caller cannot tell a
// truncated value from a stored zero.
quint16 CTrueTypeFont::U16(quint32 at) const
{
    return at + 2 <= m_size ? quint16(m_data[at] << 8 | m_data[at + 1]) : 0;
}

quint32 CTrueTypeFont::U32(quint32 at) const
{
    return quint32(U16(at)) << 16 | U16(at + 2);
}

// The order matters: once at is known to be within the file, the subtraction cannot go below zero,
// whereas at + length could wrap and accept a bad range.
bool CTrueTypeFont::Fits(quint32 at, quint32 length) const
{
    return at <= m_size && length <= m_size - at;
}

// Walks the 16-byte records behind the 12-byte directory header. The memcmp reads the mapping
// directly and relies on Load having checked that the whole directory fits. A missing table and
// one that reaches past the file both come back with length 0, which is what callers test.
CTrueTypeFont::Table CTrueTypeFont::Find(const char tag[4]) const
{
    for (int i = 0; i < m_tableCount; ++i) {
        const quint32 entry = m_directory + 12 + 16 * quint32(i);
        if (std::memcmp(m_data + entry, tag, 4) == 0) {
            Table t{U32(entry + 8), U32(entry + 12)};
            return Fits(t.offset, t.length) ? t : Table{};
        }
    }
    return {};
}

bool CTrueTypeFont::Load(const QString& path, int index)
{
    // Cleared before m_file is replaced, because the old mapping ends with its QFile. An early
    // return then leaves IsValid false.
    m_data = nullptr;
    m_file = std::make_unique<QFile>(path);
    if (!m_file->open(QIODevice::ReadOnly) || m_file->size() < 12 || m_file->size() > 0x7FFFFFFF)
        return false;
    const uchar* data = m_file->map(0, m_file->size());
    if (data == nullptr)
        return false;
    m_data = data;
    m_size = quint32(m_file->size());
    m_directory = 0;
    // A collection has its font count at byte 8 and 32-bit directory offsets from byte 12 on, so
    // index 2 reads the offset at byte 20. For a single font the index is ignored.
    if (std::memcmp(data, "ttcf", 4) == 0) {
        if (index < 0 || quint32(index) >= U32(8))
            return (m_data = nullptr, false);
        m_directory = U32(12 + 4 * quint32(index));
    }
    m_tableCount = U16(m_directory + 4);
    // Must precede the first Find, which trusts the directory's extent. The version number is the
    // one of fonts with TrueType outlines.
    if (U32(m_directory) != 0x00010000 || !Fits(m_directory, 12 + 16 * quint32(m_tableCount)))
        return (m_data = nullptr, false);

    const Table head = Find("head"), hhea = Find("hhea"), maxp = Find("maxp"), hmtx = Find("hmtx");
    const Table loca = Find("loca"), glyf = Find("glyf");
    // The minimum lengths cover the fixed fields read below; the last one in hhea, for example, is
    // at 34 and needs 36 bytes.
    if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || hmtx.length == 0 || loca.length == 0 ||
        glyf.length == 0)
        return (m_data = nullptr, false);
    m_unitsPerEm = std::max<int>(16, U16(head.offset + 18));
    for (int i = 0; i < 4; ++i)
        m_bbox[i] = qint16(U16(head.offset + 36 + 2 * quint32(i)));
    m_longOffsets = U16(head.offset + 50) != 0;
    m_ascent = qint16(U16(hhea.offset + 4));
    m_descent = qint16(U16(hhea.offset + 6));
    m_metricCount = U16(hhea.offset + 34);
    m_glyphCount = U16(maxp.offset + 4);
    // The ascent stands in for fonts whose OS/2 table is older than version 2 and so has no cap
    // height field at 88.
    m_capHeight = m_ascent;
    if (const Table os2 = Find("OS/2"); os2.length >= 90 && U16(os2.offset) >= 2)
        m_capHeight = qint16(U16(os2.offset + 88));
    // Advance subtracts 1 from the metric count, so 0 is refused. The loca table needs one entry
    // more than there are glyphs, since a glyph ends where the next starts: 100 glyphs with short
    // offsets need 202 bytes.
    if (m_metricCount == 0 || hmtx.length < 4u * quint32(m_metricCount) ||
        loca.length < (m_longOffsets ? 4u : 2u) * (quint32(m_glyphCount) + 1))
        return (m_data = nullptr, false);

    m_name.clear();
    if (const Table name = Find("name"); name.length >= 6) {
        const quint16 count = U16(name.offset + 2);
        const quint32 strings = name.offset + U16(name.offset + 4);
        for (quint16 i = 0; i < count && m_name.isEmpty(); ++i) {
            const quint32 rec = name.offset + 6 + 12 * quint32(i);
            if (U16(rec + 6) != 6)
                continue;
            const quint16 platform = U16(rec), length = U16(rec + 8);
            const quint32 at = strings + U16(rec + 10);
            if (!Fits(at, length))
                continue;
            // Platform 1 stores one byte per character; other platforms are read as 16-bit units.
            // The first record that yields a permitted character ends the outer loop.
            for (quint32 k = 0; k < length; k += platform == 1 ? 1 : 2) {
                const char16_t c = platform == 1 ? m_data[at + k] : U16(at + k);
                if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')
                    m_name += QChar(c);
            }
        }
    }
    if (m_name.isEmpty())
        m_name = QFileInfo(path).completeBaseName().remove(QLatin1Char(' '));
    if (!ReadCharacterMap())
        return (m_data = nullptr, false);
    return true;
}

// Ranks the subtables and keeps the best; the strict comparison lets the first of equal rank win.
// Record offsets count from the start of the cmap table, so m_cmap is stored as a file position.
// Without a usable subtable Load fails.
bool CTrueTypeFont::ReadCharacterMap()
{
    const Table cmap = Find("cmap");
    if (cmap.length < 4)
        return false;
    const quint16 count = U16(cmap.offset + 2);
    int best = 0;
    for (quint16 i = 0; i < count; ++i) {
        const quint32 rec = cmap.offset + 4 + 8 * quint32(i);
        const quint16 platform = U16(rec), encoding = U16(rec + 2);
        const quint32 at = cmap.offset + U32(rec + 4);
        if (!Fits(at, 8))
            continue;
        const quint16 format = U16(at);
        // The full Unicode map first, then the basic plane's.
        int rank = 0;
        if (format == 12 && ((platform == 3 && encoding == 10) || platform == 0))
            rank = 2;
        else if (format == 4 && ((platform == 3 && encoding == 1) || platform == 0))
            rank = 1;
        if (rank > best) {
            best = rank;
            m_cmap = at;
            m_cmapFormat = format;
        }
    }
    return best > 0;
}

quint16 CTrueTypeFont::GlyphOf(char32_t c) const
{
    if (m_data == nullptr)
        return 0;
    // Format 12 has sorted 12-byte groups of first character, last character and first glyph,
    // searched by halving. In a group from 0x41 with first glyph 36, 0x43 gives 36 + 2 = 38.
    if (m_cmapFormat == 12) {
        const quint32 groups = U32(m_cmap + 12);
        quint32 lo = 0, hi = groups;
        while (lo < hi) {
            const quint32 mid = (lo + hi) / 2;
            const quint32 g = m_cmap + 16 + 12 * mid;
            if (c < U32(g))
                hi = mid;
            else if (c > U32(g + 4))
                lo = mid + 1;
            else {
                const quint32 glyph = U32(g + 8) + (c - U32(g));
                return glyph < quint32(m_glyphCount) ? quint16(glyph) : 0;
            }
        }
        return 0;
    }
    if (c > 0xFFFF)
        return 0;
    const quint16 segments = U16(m_cmap + 6) / 2;
    // Format 4 keeps four parallel arrays, one entry per segment; the extra 2 skips a padding word
    // after the end codes.
    const quint32 ends = m_cmap + 14, starts = ends + 2 * segments + 2;
    const quint32 deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
    quint32 lo = 0, hi = segments;
    while (lo < hi) {
        const quint32 mid = (lo + hi) / 2;
        if (U16(ends + 2 * mid) < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The search found the first segment ending at or after c; c may still lie in the gap before
    // its start.
    if (lo >= segments || U16(starts + 2 * lo) > c)
        return 0;
    const quint16 delta = U16(deltas + 2 * lo), range = U16(ranges + 2 * lo);
    // The sum wraps at 65536, which is how negative deltas work: 65 + 65507 gives glyph 36.
    if (range == 0)
        return quint16(c + delta);
    // The range offset counts from its own position in the array, not from the start of the
    // subtable.
    const quint32 at = ranges + 2 * lo + range + 2 * (c - U16(starts + 2 * lo));
    const quint16 glyph = U16(at);
    return glyph == 0 ? 0 : quint16(glyph + delta);
}

// Glyphs past the last metric share its width: with 3 metrics, glyph 10 reads entry 2.
int CTrueTypeFont::Advance(quint16 glyph) const
{
    const Table hmtx = Find("hmtx");
    const quint32 i = std::min<quint32>(glyph, quint32(m_metricCount) - 1);
    return U16(hmtx.offset + 4 * i);
}

// The glyph must be below m_glyphCount, as entry glyph + 1 is read too. Short offsets are stored
// halved, so 150 means byte 300. Reversed or overlong ranges become an empty glyph.
quint32 CTrueTypeFont::GlyphOffset(quint16 glyph, quint32* length) const
{
    const Table loca = Find("loca"), glyf = Find("glyf");
    quint32 from = 0, to = 0;
    if (m_longOffsets) {
        from = U32(loca.offset + 4 * quint32(glyph));
        to = U32(loca.offset + 4 * quint32(glyph) + 4);
    } else {
        from = 2u * U16(loca.offset + 2 * quint32(glyph));
        to = 2u * U16(loca.offset + 2 * quint32(glyph) + 2);
    }
    if (to < from || to > glyf.length)
        to = from = 0;
    *length = to - from;
    return glyf.offset + from;
}

QByteArray CTrueTypeFont::Subset(const QSet<quint16>& wanted) const
{
    if (m_data == nullptr)
        return {};
    // The glyphs kept: the wanted ones, glyph 0 and the parts of composite glyphs.
    QList<bool> keep(m_glyphCount, false);
    QList<quint16> pending(wanted.begin(), wanted.end());
    pending << 0;
    // The keep flags also mark visited glyphs, so shared parts are handled once and composites
    // that refer to each other cannot loop forever.
    while (!pending.isEmpty()) {
        const quint16 g = pending.takeLast();
        if (g >= m_glyphCount || keep[g])
            continue;
        keep[g] = true;
        quint32 length = 0;
        const quint32 at = GlyphOffset(g, &length);
        // A negative contour count marks a composite, whose part records follow the 10-byte glyph
        // header.
        if (length < 10 || qint16(U16(at)) >= 0)
            continue;
        quint32 p = at + 10;
        for (;;) {
            if (p + 4 > at + length)
                break;
            const quint16 flags = U16(p);
            pending << U16(p + 2);
            // Record sizes vary with the flags: word arguments take 4 bytes instead of 2, and a
            // scale adds 2, 4 or 8. Flag 0x0020 announces another part.
            p += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                p += 2;
            else if (flags & 0x0040)
                p += 4;
            else if (flags & 0x0080)
                p += 8;
            if (!(flags & 0x0020))
                break;
        }
    }

    QByteArray glyf, loca;
    for (int g = 0; g < m_glyphCount; ++g) {
        // Written for dropped glyphs too, which keeps the numbering. If glyph 0 takes 52 padded
        // bytes and glyph 1 is dropped, the entries run 0, 52, 52, and equal neighbours mean an
        // empty glyph.
        AppendU32(loca, quint32(glyf.size()));
        if (!keep[g])
            continue;
        quint32 length = 0;
        const quint32 at = GlyphOffset(quint16(g), &length);
        glyf.append(reinterpret_cast<const char*>(m_data + at), length);
        PadTo4(glyf);
    }
    AppendU32(loca, quint32(glyf.size()));

    struct Out
    {
        const char* tag;
        QByteArray data;
    };
    QList<Out> tables;
    // The list is in ascending tag order, which the directory of a font requires; keep it sorted
    // when adding a table.
    for (const char* tag : kKeptTables) {
        QByteArray data;
        if (std::strcmp(tag, "glyf") == 0)
            data = glyf;
        else if (std::strcmp(tag, "loca") == 0)
            data = loca;
        else if (const Table t = Find(tag); t.length > 0)
            data = QByteArray(reinterpret_cast<const char*>(m_data + t.offset), t.length);
        else
            continue;
        // The checksum field must be zero while sums are taken, and the offset format must match
        // the 32-bit loca built above.
        if (std::strcmp(tag, "head") == 0) {
            PutU32(data, 8, 0);  // the whole font's checksum, set below
            PutU16(data, 50, 1); // long glyph offsets
        }
        tables.append({tag, data});
    }

    const quint16 count = quint16(tables.size());
    // Search hints for the directory: 9 tables give power 8 and log 3, hence the values 128, 3 and
    // 16.
    quint16 power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    QByteArray font;
    AppendU32(font, 0x00010000);
    AppendU16(font, count);
    AppendU16(font, quint16(power * 16));
    AppendU16(font, log);
    AppendU16(font, quint16(count * 16 - power * 16));
    quint32 offset = 12 + 16u * count;
    for (const Out& t : tables) {
        font.append(t.tag, 4);
        AppendU32(font, Checksum(t.data));
        AppendU32(font, offset);
        AppendU32(font, quint32(t.data.size()));
        // Offsets advance by padded sizes while the record holds the true one: 54 bytes move it by
        // 56. The loop below must write in the same order with the same padding.
        offset += quint32((t.data.size() + 3) / 4 * 4);
    }
    qsizetype headAt = -1;
    for (Out& t : tables) {
        if (std::strcmp(t.tag, "head") == 0)
            headAt = font.size();
        font += t.data;
        PadTo4(font);
    }
    // Has to be last: with the field still zero, adding this difference brings the sum of the
    // whole font to 0xB1B0AFBA.
    if (headAt >= 0)
        PutU32(font, quint32(headAt + 8), 0xB1B0AFBAu - Checksum(font));
    return font;
}
