#include "data/Encryption.h"
#include "platform/win/Registry.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace {
std::vector<ushort> Units(const QString& s)
{
    std::vector<ushort> out;
    for (QChar c : s)
        out.push_back(c.unicode());
    return out;
}
} // namespace

TEST(Encryption, ScramblesWithTheShippedKey)
{
    TestHome home;
    CEncryption e;
    EXPECT_EQ(Units(e.Crypt(QStringLiteral("secret"))), (std::vector<ushort>{0x47, 0x08, 0x06, 0x02, 0x25, 0x26}));
    EXPECT_EQ(Units(e.Crypt(QStringLiteral("ag"))), (std::vector<ushort>{0x55, 0x0A}));
    EXPECT_EQ(e.Crypt(QString()), QString());
    // A unit equal to its key unit stays; the key repeats after eight units.
    EXPECT_EQ(e.Crypt(QStringLiteral("4mep@RTK")), QStringLiteral("4mep@RTK"));
    EXPECT_EQ(Units(e.Crypt(QStringLiteral("aaaaaaaaa"))).back(), 0x61 ^ 0x34);
    EXPECT_EQ(CEncryption::ScrambleText(QStringLiteral("abc"), QString()), QStringLiteral("abc"));
}

TEST(Encryption, ScramblingTwiceGivesTheTextBack)
{
    TestHome home;
    CEncryption e;
    for (const QString& text : {QStringLiteral("secret"), QStringLiteral("P@ss w0rd ünïcode €"), QStringLiteral("4mep@RTK4me"),
                                QStringLiteral("x"), QStringLiteral("ag"), QString(QChar(0xE034)) + QStringLiteral("zz")})
        EXPECT_EQ(e.Crypt(e.Crypt(text)), text) << text.toStdString();
}

TEST(Encryption, TheKeyIsASetting)
{
    TestHome home;
    EXPECT_EQ(CEncryption::KeySetting(), QStringLiteral("4mep@RTK"));
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("EncryptionKey"), QStringLiteral("k"));
    EXPECT_EQ(CEncryption().Crypt(QStringLiteral("a")), QString(QChar(0x61 ^ 0x6B)));
}

TEST(Encryption, StoredFormCarriesEveryValueThroughALine)
{
    TestHome home;
    // "ag" scrambles to "U" and a line feed: written escaped, read back exactly.
    const QString stored = ScrambleForStorage(QStringLiteral("ag"));
    EXPECT_FALSE(stored.contains(QChar(0x0A)));
    EXPECT_EQ(stored.front().unicode(), 0xE000);
    EXPECT_EQ(UnscrambleFromStorage(stored), QStringLiteral("ag"));
    // A value that scrambles to something line-safe keeps the old form, byte for byte.
    EXPECT_EQ(ScrambleForStorage(QStringLiteral("secret")), CEncryption().Crypt(QStringLiteral("secret")));
    // Old files: the plain scrambled form reads as before.
    EXPECT_EQ(UnscrambleFromStorage(CEncryption().Crypt(QStringLiteral("secret"))), QStringLiteral("secret"));
    // Trailing and leading blanks after scrambling, and a clear text starting with the marker.
    for (const QString& clear : {QStringLiteral("abc") + QChar(0x20 ^ 0x70), QString(QChar(0x20 ^ 0x34)) + QStringLiteral("x"),
                                 QString(QChar(0xE034)) + QStringLiteral("q")}) {
        const QString s = ScrambleForStorage(clear);
        EXPECT_FALSE(s.front().isSpace() || s.back().isSpace());
        EXPECT_EQ(UnscrambleFromStorage(s), clear);
    }
}
