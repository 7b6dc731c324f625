/*
 * Converts the encoded text of mail headers, parameters, bodies and mailbox names to plain text or
 * bytes, and mailbox names back again. Header text is split into encoded words and the plain
 * stretches between them; the words are unpacked to bytes and go through TextFromCharset, the
 * plain stretches through EightBitText. TextFromCharset itself falls back on EightBitText when the
 * charset is empty or ASCII. No state is kept between calls, so the functions can be called in any
 * order.
 */
#include "platform/mapi/MailText.h"

#include <QStringDecoder>

namespace {

// Latin-1 has a character for every byte, so the fallback cannot fail. The stateless flag makes a
// sequence cut off at the end count as an error: a lone byte C3 is read as Latin-1 "Ã".
QString EightBitText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "=XX" escapes (and "_" for a blank in encoded words) undone.
QByteArray DecodeQuoted(const QByteArray& text, bool underscoreIsSpace)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '_' && underscoreIsSpace) {
            out.append(' ');
        } else if (c == '=' && i + 2 < text.size() && HexValue(text.at(i + 1)) >= 0 && HexValue(text.at(i + 2)) >= 0) {
            // An "=" without two hex digits after it falls to the last branch and is copied, so
            // "=4" and "=ZZ" pass unchanged. "=C3" becomes 12 * 16 + 3 = 195.
            out.append(static_cast<char>(HexValue(text.at(i + 1)) * 16 + HexValue(text.at(i + 2))));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

// One encoded word "=?charset?B|Q?text?=" starting at `from`; the decoded text and the index
// after it, or false when the text there is no encoded word.
bool DecodeEncodedWord(const QByteArray& text, qsizetype from, QString& decoded, qsizetype& end)
{
    if (!text.mid(from, 2).startsWith("=?"))
        return false;
    const qsizetype q1 = text.indexOf('?', from + 2);
    if (q1 < 0 || q1 + 2 >= text.size() || text.at(q1 + 2) != '?')
        return false;
    // The search starts behind the "?" that opens the payload. In "=?utf-8?Q?=41?=" that "?" and
    // the "=" of "=41" would otherwise be taken for the closing mark.
    const qsizetype close = text.indexOf("?=", q1 + 3);
    if (close < 0)
        return false;
    QByteArray charset = text.mid(from + 2, q1 - from - 2);
    const qsizetype star = charset.indexOf('*'); // an RFC 2231 language suffix
    if (star >= 0)
        charset.truncate(star);
    const char mode = static_cast<char>(text.at(q1 + 1) | 0x20);
    const QByteArray payload = text.mid(q1 + 3, close - q1 - 3);
    QByteArray bytes;
    if (mode == 'b')
        bytes = QByteArray::fromBase64(payload);
    else if (mode == 'q')
        bytes = DecodeQuoted(payload, true);
    else
        return false;
    decoded = TextFromCharset(bytes, charset);
    end = close + 2;
    return true;
}

} // namespace

QString DecodeMailboxName(const QByteArray& name)
{
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name.at(i);
        if (c != '&') {
            out.append(QLatin1Char(c));
            continue;
        }
        const qsizetype dash = name.indexOf('-', i + 1);
        if (dash < 0)
            return QString::fromLatin1(name); // not modified UTF-7 after all
        if (dash == i + 1) {
            out.append(QLatin1Char('&'));
        } else {
            QByteArray b64 = name.mid(i + 1, dash - i - 1);
            b64.replace(',', '/');
            const QByteArray utf16 = QByteArray::fromBase64(b64);
            // Each pair of bytes, high byte first, is one UTF-16 unit: "&APw-" gives 00 FC, which
            // is "ü". An odd byte at the end is dropped.
            for (qsizetype k = 0; k + 1 < utf16.size(); k += 2)
                out.append(QChar(static_cast<char16_t>((static_cast<uchar>(utf16.at(k)) << 8) |
                                                       static_cast<uchar>(utf16.at(k + 1)))));
        }
        i = dash;
    }
    return out;
}

// Neighbouring characters outside printable ASCII share one "&...-" run, which is flushed before
// the next printable character and once more at the end. "Entwürfe" becomes "Entw&APw-rfe", and a
// literal "&" becomes "&-".
QByteArray EncodeMailboxName(const QString& name)
{
    QByteArray out;
    QByteArray pending; // UTF-16BE of characters waiting to be encoded
    const auto flush = [&]() {
        if (pending.isEmpty())
            return;
        QByteArray b64 = pending.toBase64(QByteArray::OmitTrailingEquals);
        b64.replace('/', ',');
        out += '&' + b64 + '-';
        pending.clear();
    };
    for (const QChar ch : name) {
        const char16_t u = ch.unicode();
        if (u >= 0x20 && u <= 0x7e) {
            flush();
            out += (u == '&') ? QByteArray("&-") : QByteArray(1, static_cast<char>(u));
        } else {
            pending.append(static_cast<char>(u >> 8));
            pending.append(static_cast<char>(u & 0xff));
        }
    }
    flush();
    return out;
}

QString DecodeHeaderText(const QByteArray& text)
{
    QString out;
    QByteArray plain;        // undecoded text since the last encoded word
    bool afterWord = false;  // blanks between two encoded words are dropped
    for (qsizetype i = 0; i < text.size();) {
        QString decoded;
        qsizetype end = 0;
        if (text.at(i) == '=' && DecodeEncodedWord(text, i, decoded, end)) {
            // Blanks are dropped when encoded words stand on both sides of them: "=?utf-8?Q?a?=
            // =?utf-8?Q?b?=" gives "ab". Blanks before the first word or after the last one stay.
            if (!(afterWord && plain.trimmed().isEmpty()))
                out += EightBitText(plain);
            plain.clear();
            out += decoded;
            afterWord = true;
            i = end;
        } else {
            plain.append(text.at(i));
            ++i;
        }
    }
    out += EightBitText(plain);
    return out;
}

QString DecodeParameterValue(const QByteArray& value, bool extended)
{
    if (!extended)
        return DecodeHeaderText(value);
    const qsizetype q1 = value.indexOf('\'');
    const qsizetype q2 = q1 < 0 ? -1 : value.indexOf('\'', q1 + 1);
    if (q2 < 0)
        return EightBitText(QByteArray::fromPercentEncoding(value));
    // In "utf-8'en'%C3%BC" the quotes are at 5 and 8, so the charset is "utf-8" and the bytes C3
    // BC give "ü". The language between the quotes is ignored.
    return TextFromCharset(QByteArray::fromPercentEncoding(value.mid(q2 + 1)), value.left(q1));
}

QString TextFromCharset(const QByteArray& bytes, const QByteArray& charset)
{
    const QByteArray name = charset.trimmed().toLower();
    // Text labelled ASCII may still carry 8-bit bytes, so it gets the UTF-8 or Latin-1 reading
    // instead of a strict one.
    if (name.isEmpty() || name == "us-ascii" || name == "ascii")
        return EightBitText(bytes);
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QByteArray DecodeTransferEncoding(const QByteArray& content, const QByteArray& encoding)
{
    const QByteArray e = encoding.trimmed().toLower();
    if (e == "base64")
        return QByteArray::fromBase64(content);
    if (e == "quoted-printable") {
        // Soft line breaks must go first, because DecodeQuoted would keep their "=" as text.
        // "ab=\r\ncd" becomes "abcd".
        QByteArray joined = content;
        joined.replace("=\r\n", "");
        joined.replace("=\n", "");
        return DecodeQuoted(joined, false);
    }
    return content;
}
