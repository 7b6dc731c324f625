// Mailbox names, header words, parameter values and transfer encodings as servers send them.

#include "platform/mapi/MailText.h"

#include <gtest/gtest.h>

namespace {

// Checks the decoding of mail text against short samples, and for mailbox names the encoding back
// as well. The table's names must survive both directions, so each wire form has to be exactly the
// one the encoder writes; the unclosed one at the end is only decoded.
TEST(MailText, MailboxNamesInModifiedUtf7)
{
    struct Case { QByteArray wire; QString name; };
    const Case cases[] = {
        {"INBOX", QStringLiteral("INBOX")},
        {"Tom &- Jerry", QStringLiteral("Tom & Jerry")},
        {"Entw&APw-rfe", QStringLiteral("Entw\u00fcrfe")},
        {"&ZeVnLIqe-", QStringLiteral("\u65e5\u672c\u8a9e")},
        {"A&AMT,wA-B", QStringLiteral("A\u00c4\uffc0B")}, // the "," that stands for "/"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeMailboxName(c.wire), c.name) << c.wire.constData();
        EXPECT_EQ(EncodeMailboxName(c.name), c.wire) << c.wire.constData();
    }
    EXPECT_EQ(DecodeMailboxName("Broken&AMQ"), QStringLiteral("Broken&AMQ")); // no closing "-": kept
}

TEST(MailText, HeaderWordsAndParameters)
{
    EXPECT_EQ(DecodeHeaderText("=?utf-8?q?Gr=C3=BC=C3=9Fe_aus_Bonn?="), QStringLiteral("Gr\u00fc\u00dfe aus Bonn"));
    EXPECT_EQ(DecodeHeaderText("=?ISO-8859-1?B?SvZyZw==?= Smith"), QStringLiteral("J\u00f6rg Smith"));
    // Blanks between two encoded words vanish; blanks around plain text stay.
    EXPECT_EQ(DecodeHeaderText("=?utf-8?q?a?= =?utf-8?q?b?= c"), QStringLiteral("ab c"));
    // Raw bytes are read as UTF-8 where they are valid UTF-8. The lone 0xE9 in the next line is
    // not, and is taken as Latin-1.
    EXPECT_EQ(DecodeHeaderText("Plain \xc3\xa9t\xc3\xa9"), QStringLiteral("Plain \u00e9t\u00e9"));
    EXPECT_EQ(DecodeHeaderText("Latin \xe9"), QStringLiteral("Latin \u00e9"));
    EXPECT_EQ(DecodeHeaderText("=?bogus?x?abc?="), QStringLiteral("=?bogus?x?abc?="));
    // True marks the extended form: character set, language between the quotes, then
    // percent-encoded bytes. With false, encoded words are decoded instead.
    EXPECT_EQ(DecodeParameterValue("utf-8''Pr%C3%BCfung.pdf", true), QStringLiteral("Pr\u00fcfung.pdf"));
    EXPECT_EQ(DecodeParameterValue("=?utf-8?b?w6Rw?=.doc", false), QStringLiteral("\u00e4p.doc"));
}

TEST(MailText, TransferEncodings)
{
    EXPECT_EQ(DecodeTransferEncoding("aGVsbG8g\r\nd29ybGQ=", "BASE64"), QByteArray("hello world"));
    // "=" at a line's end joins the lines, and "=3D" is a literal "=".
    EXPECT_EQ(DecodeTransferEncoding("caf=C3=A9 =\r\nlong=3D1", "quoted-printable"), QByteArray("caf\xc3\xa9 long=1"));
    EXPECT_EQ(DecodeTransferEncoding("as it is", "7bit"), QByteArray("as it is"));
}

} // namespace
