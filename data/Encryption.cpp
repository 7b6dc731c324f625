/*
 * Turns clear text into a value that fits on one line of a file, and back. Storing scrambles and
 * then encodes; reading decodes and then scrambles again, so the two paths mirror each other.
 * Crypt asks for the key setting at each call, so both directions need the same setting.
 */
#include "data/Encryption.h"

#include "platform/win/Registry.h"

namespace {
constexpr ushort kMarker = 0xE000;

bool LineSafe(const QString& s)
{
    if (s.isEmpty())
        return true;
    // Such a value is escaped even without a line break, since DecodeStoredValue would take its
    // own first unit for the marker.
    if (s.front().unicode() == kMarker)
        return false;
    if (s.front().isSpace() || s.back().isSpace())
        return false;
    for (QChar c : s)
        if (c.unicode() == 0x0A || c.unicode() == 0x0D)
            return false;
    return true;
}

int HexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}
} // namespace

QString CEncryption::ScrambleText(QString text, QString key)
{
    const qsizetype k = key.size();
    // An empty key leaves the text as it is and must return here, because the loop reads kk[0] at
    // once.
    if (k == 0)
        return text;
    QChar* out = text.data();
    const QChar* kk = key.constData();
    qsizetype j = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const ushort t = out[i].unicode();
        const ushort ku = kk[j].unicode();
        // With the key unit 0x34, "A" (0x41) becomes 0x75 and 0x75 becomes 0x41 again, while "4"
        // (0x34) stays itself both ways.
        if (t != ku)
            out[i] = QChar(static_cast<ushort>(t ^ ku));
        if (++j == k)
            j = 0;
    }
    return text;
}

QString CEncryption::DefaultKey()
{
    return QStringLiteral("4mep@RTK");
}

QString CEncryption::KeySetting()
{
    return GetRegistryString(SettingsRegistryKey(), QStringLiteral("EncryptionKey"), DefaultKey());
}

QString CEncryption::Crypt(const QString& text)
{
    return ScrambleText(text, KeySetting());
}

QString EncodeStoredValue(const QString& scrambled)
{
    if (LineSafe(scrambled))
        return scrambled;
    QString out;
    out.reserve(1 + scrambled.size() * 4);
    out += QChar(kMarker);
    // A lone line feed becomes the marker followed by "000a"; the fixed width is what lets the
    // decoder split the digits without separators.
    for (QChar c : scrambled)
        out += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return out;
}

QString DecodeStoredValue(const QString& stored)
{
    if (stored.isEmpty() || stored.front().unicode() != kMarker)
        return stored;
    const qsizetype digits = stored.size() - 1;
    if (digits % 4 != 0)
        return stored; // not our escaped form: take it as an old value
    QString out;
    out.reserve(digits / 4);
    // The length test above guarantees four characters from each i on.
    for (qsizetype i = 1; i < stored.size(); i += 4) {
        int v = 0;
        for (int d = 0; d < 4; ++d) {
            const int h = HexValue(stored[i + d]);
            // One character that is no hex digit makes the whole text count as unescaped, and what
            // was decoded so far is discarded.
            if (h < 0)
                return stored;
            v = v * 16 + h;
        }
        out += QChar(static_cast<ushort>(v));
    }
    return out;
}

QString ScrambleForStorage(const QString& clearText)
{
    return EncodeStoredValue(CEncryption().Crypt(clearText));
}

QString UnscrambleFromStorage(const QString& stored)
{
    return CEncryption().Crypt(DecodeStoredValue(stored));
}
