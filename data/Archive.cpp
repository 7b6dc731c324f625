/*
 * Turns values into a little-endian byte stream and back. Everything passes through WriteLE, which
 * appends to the caller's buffer, or ReadLE, which moves m_pos forward through m_in. Strings and
 * counts put a length in front in the narrowest field that holds it, and lists and maps are a
 * count followed by strings. Nothing in the stream names a type, so a load must make the same
 * calls in the same order as the store.
 */
#include "data/Archive.h"

#include "platform/win/CodePage.h"

// The buffer is not owned and must outlive the archive. m_in stays empty here, so a read on a
// storing archive throws endOfFile.
CArchive::CArchive(QByteArray* storeInto) : m_pOut(storeInto)
{
}

CArchive::CArchive(const QByteArray& loadFrom) : m_in(loadFrom)
{
}

void CArchive::WriteLE(std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        m_pOut->append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t CArchive::ReadLE(int bytes)
{
    // Checked before m_pos moves, so a failed read leaves the position where it was.
    if (BytesLeft() < bytes)
        throw CArchiveException(CArchiveException::endOfFile, "archive ends early");
    // Each byte goes through unsigned char, since a signed char of 0xFF would widen to all ones
    // and spoil the higher bytes.
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(m_in[m_pos + i])) << (8 * i);
    m_pos += bytes;
    return value;
}

void CArchive::WriteByte(std::uint8_t value)
{
    WriteLE(value, 1);
}

std::uint8_t CArchive::ReadByte()
{
    return static_cast<std::uint8_t>(ReadLE(1));
}

// A string is marked as UTF-16 by FF FFFE; then, and for an unmarked string directly, the
// length follows as a chain of ever wider fields, each all-ones value announcing the next.
void CArchive::WriteString(const QString& text)
{
    // The length counts UTF-16 units, not bytes. 300 units give FF FE FF for the mark, then FF 2C
    // 01, then 600 bytes of text.
    const std::uint64_t n = static_cast<std::uint64_t>(text.size());
    WriteLE(0xFF, 1);
    WriteLE(0xFFFE, 2);
    if (n < 0xFF) {
        WriteLE(n, 1);
    } else if (n < 0xFFFE) {
        WriteLE(0xFF, 1);
        WriteLE(n, 2);
    } else if (n < 0xFFFFFFFFull) {
        WriteLE(0xFF, 1);
        WriteLE(0xFFFF, 2);
        WriteLE(n, 4);
    } else {
        WriteLE(0xFF, 1);
        WriteLE(0xFFFF, 2);
        WriteLE(0xFFFFFFFFull, 4);
        WriteLE(n, 8);
    }
    for (QChar c : text)
        WriteLE(c.unicode(), 2);
}

// Reads what WriteString puts before the text. 0xFFFE means the mark only in the first two-byte
// field; after the mark it is taken as a plain length.
std::uint64_t CArchive::ReadStringLength(bool& wide)
{
    wide = false;
    std::uint64_t n = ReadLE(1);
    if (n < 0xFF)
        return n;
    n = ReadLE(2);
    if (n == 0xFFFE) {
        wide = true;
        n = ReadLE(1);
        if (n < 0xFF)
            return n;
        n = ReadLE(2);
    }
    if (n < 0xFFFF)
        return n;
    n = ReadLE(4);
    if (n < 0xFFFFFFFFull)
        return n;
    return ReadLE(8);
}

QString CArchive::ReadString()
{
    bool wide = false;
    const std::uint64_t n = ReadStringLength(wide);
    const std::uint64_t unit = wide ? 2 : 1;
    // Dividing the bytes left avoids the overflow that n * unit could have. With 5 bytes left, a
    // wide string of 2 passes and one of 3 throws.
    if (n > static_cast<std::uint64_t>(BytesLeft()) / unit)
        throw CArchiveException(CArchiveException::badLength, "string longer than the archive");
    const qsizetype size = static_cast<qsizetype>(n);
    const char* data = m_in.constData() + m_pos;
    m_pos += size * static_cast<qsizetype>(unit);
    if (!wide)
        return DecodeWindows1252(data, size);
    QString text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = QChar(char16_t(static_cast<unsigned char>(data[2 * i]) | (static_cast<unsigned char>(data[2 * i + 1]) << 8)));
    return text;
}

void CArchive::WriteCount(std::uint64_t count)
{
    if (count < 0xFFFF) {
        WriteLE(count, 2);
        return;
    }
    // 0xFFFF itself needs the wider field, because in two bytes it is the escape: it is stored as
    // FF FF FF FF 00 00.
    WriteLE(0xFFFF, 2);
    if (count < 0xFFFFFFFFull) {
        WriteLE(count, 4);
        return;
    }
    WriteLE(0xFFFFFFFFull, 4);
    WriteLE(count, 8);
}

std::uint64_t CArchive::ReadCount()
{
    std::uint64_t n = ReadLE(2);
    if (n == 0xFFFF) {
        n = ReadLE(4);
        if (n == 0xFFFFFFFFull)
            n = ReadLE(8);
    }
    if (n > static_cast<std::uint64_t>(BytesLeft()))
        throw CArchiveException(CArchiveException::badCount, "count larger than the archive");
    return n;
}

void CArchive::WriteStringList(const QStringList& list)
{
    WriteCount(static_cast<std::uint64_t>(list.size()));
    for (const QString& s : list)
        WriteString(s);
}

void CArchive::ReadStringList(QStringList& list)
{
    // Read before the list is cleared, so a bad count leaves the caller's list as it was.
    const std::uint64_t n = ReadCount();
    list.clear();
    list.reserve(static_cast<qsizetype>(n));
    for (std::uint64_t i = 0; i < n; ++i)
        list.append(ReadString());
}

void CArchive::WriteStringMap(const QMap<QString, QString>& map)
{
    WriteCount(static_cast<std::uint64_t>(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        WriteString(it.key());
        WriteString(it.value());
    }
}

void CArchive::ReadStringMap(QMap<QString, QString>& map)
{
    // In the loop the key is read in a statement of its own, because C++ does not fix the order in
    // which two arguments of one call are evaluated.
    const std::uint64_t n = ReadCount();
    for (std::uint64_t i = 0; i < n; ++i) {
        const QString key = ReadString();
        map.insert(key, ReadString());
    }
}
