#include "platform/win/CodePage.h"

#include <cstring>

namespace {

// The printable characters of 0x80 to 0x9F in Windows-1252; 0 where the code page has none.
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char EncodeUnit(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    // The five undefined bytes stand for themselves both ways.
    if (u <= 0x9F && kCp1252High[u - 0x80] == 0)
        return static_cast<char>(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == u)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

QString DecodeWindows1252(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        char16_t u = c;
        if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] != 0)
            u = kCp1252High[c - 0x80];
        d[i] = QChar(u);
    }
    return out;
}

QByteArray EncodeWindows1252(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // A surrogate pair is one character the code page lacks: one "?".
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        out[n++] = EncodeUnit(u);
    }
    out.truncate(n);
    return out;
}

bool FitsWindows1252(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() != u'?' && EncodeUnit(c.unicode()) == '?')
            return false;
    return true;
}

bool IsAsciiText(std::string_view bytes)
{
    constexpr quint64 kHigh = 0x8080808080808080ULL;
    size_t i = 0;
    quint64 any = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        quint64 w;
        std::memcpy(&w, bytes.data() + i, 8);
        any |= w;
    }
    for (; i < bytes.size(); ++i)
        any |= static_cast<unsigned char>(bytes[i]);
    return (any & kHigh) == 0;
}

bool LowerAscii(std::string_view text, char* out)
{
    // Eight bytes at a time: a byte is a capital when adding 0x3f reaches its high bit and
    // adding 0x25 does not; no sum carries into the next byte while every byte is ASCII.
    constexpr quint64 kHigh = 0x8080808080808080ULL;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        quint64 w;
        std::memcpy(&w, text.data() + i, 8);
        if ((w & kHigh) != 0)
            return false;
        const quint64 capitals = (w + 0x3f3f3f3f3f3f3f3fULL) & ~(w + 0x2525252525252525ULL) & kHigh;
        w |= capitals >> 2;
        std::memcpy(out + i, &w, 8);
    }
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80)
            return false;
        out[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return true;
}
