/*
 * Converts between Qt strings and UTF-16 bytes, low byte first whatever the machine's own order.
 * EncodeUtf16Le sizes its buffer and leaves the writing to PutUtf16Le, whose returned end lets
 * calls be chained.
 */
#include "platform/win/Utf16Text.h"

#include <QSysInfo>

#include <cstring>

QString DecodeUtf16Le(const QByteArray& bytes)
{
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    QChar* out = text.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < units; ++i)
        out[i] = QChar(static_cast<ushort>(in[2 * i] | (in[2 * i + 1] << 8)));
    return text;
}

QByteArray EncodeUtf16Le(const QString& text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    PutUtf16Le(out.data(), text);
    return out;
}

char* PutUtf16Le(char* out, QStringView text)
{
    const qsizetype units = text.size();
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
        if (units > 0)
            std::memcpy(out, text.utf16(), std::size_t(units) * 2);
        return out + units * 2;
    }
    for (const QChar c : text) {
        const ushort u = c.unicode();
        *out++ = static_cast<char>(u & 0xFF);
        *out++ = static_cast<char>(u >> 8);
    }
    return out;
}

char* PutUtf16Le(char* out, QLatin1StringView text)
{
    // Latin-1 codes equal the first 256 Unicode values, so the high byte is zero.
    for (const char c : text) {
        *out++ = c;
        *out++ = '\0';
    }
    return out;
}
