// The message as written: header values that cannot break out of their header, encoded words
// that decode back to the text, and attachments that survive the trip.

#include "platform/mail/MimeWriter.h"

#include "support/SmtpSink.h"
#include "support/TestHome.h"

#include <QBuffer>
#include <QTimeZone>
#include <gtest/gtest.h>

// The tests give texts, dates and files to the header, date and message writers and compare either
// the exact bytes or what a reader makes of them. Header text and the message with a German body
// are read back through DecodeHeaderText and smtptest::ReadMail, while the last test cuts the
// base64 out of the raw message itself, since a reader would hide how its lines are broken. Each
// test builds its own input, so none depends on another having run.
TEST(MimeWriter, HeaderTextCannotStartAHeaderAndDecodesBack)
{
    const struct { QString text; } cases[] = {
        {QStringLiteral("Weekly report")},
        {QStringLiteral("Hi\r\nBcc: victim@example.org")},
        {QStringLiteral("Bericht f\u00fcr M\u00e4rz \u2013 \u65e5\u672c\u8a9e \U0001F600 and a long tail that needs folding over several lines")},
    };
    for (const auto& c : cases) {
        const QByteArray encoded = EncodeHeaderText(c.text);
        // A line break only ever comes as folding (CRLF and a blank): no new header begins.
        for (qsizetype i = encoded.indexOf('\n'); i >= 0; i = encoded.indexOf('\n', i + 1)) {
            // A line feed at index 0 would have no byte before it to look at, so the test ends
            // here instead of reading out of range.
            ASSERT_GT(i, 0);
            EXPECT_EQ(encoded.at(i - 1), '\r');
            ASSERT_LT(i + 1, encoded.size());
            EXPECT_EQ(encoded.at(i + 1), ' ');
        }
        // Splitting at the line feed leaves the CR on a folded line, so the 78 counts it too.
        for (const QByteArray& line : encoded.split('\n'))
            EXPECT_LE(line.size(), 78);
        QByteArray unfolded = encoded;
        unfolded.replace("\r\n ", " ");
        // CR and LF each turn into a blank of their own: "Hi\r\nBcc:" is expected back as "Hi",
        // two blanks and "Bcc:", harmless text in one header.
        QString expected = c.text;
        expected.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        EXPECT_EQ(DecodeHeaderText(unfolded), expected) << encoded.constData();
    }
}

TEST(MimeWriter, DateHeaderCarriesTheZoneOffset)
{
    const QDateTime t(QDate(2013, 5, 15), QTime(10, 4, 5), QTimeZone(2 * 3600));
    EXPECT_EQ(FormatMailDate(t), QByteArray("Wed, 15 May 2013 10:04:05 +0200"));
    // An offset of -12600 seconds is written as -0330, the minutes under the same sign. The time
    // stays local: in UTC it would already be 02:30 on 4 January. The day has no leading zero.
    const QDateTime w(QDate(2013, 1, 3), QTime(23, 0, 0), QTimeZone(-(3 * 3600 + 30 * 60)));
    EXPECT_EQ(FormatMailDate(w), QByteArray("Thu, 3 Jan 2013 23:00:00 -0330"));
}

TEST(MimeWriter, MessageWithNonAsciiBodyAndAttachmentsReadsBack)
{
    TestHome home;
    // The bytes step by 7 modulo 256, so each run of 256 holds every byte value, NUL, CR and LF
    // among them.
    QByteArray binary;
    for (int i = 0; i < 5000; ++i)
        binary += static_cast<char>(i * 7);
    const QString pdf = home.WriteFile(QStringLiteral("Bericht M\u00e4rz.pdf"), binary);
    const QString csv = home.WriteFile(QStringLiteral("plain.csv"), "a,b\r\n1,2\r\n");
    MailContent mail;
    mail.from = QStringLiteral("reports@tolvane.test");
    mail.to = {QStringLiteral("a@x.test"), QStringLiteral("b@y.test")};
    mail.subject = QStringLiteral("\u00dcbersicht");
    mail.body = QStringLiteral("Gr\u00fc\u00dfe\nzweite Zeile");
    // The missing file comes first, so the two real ones must still follow it.
    mail.attachments = {home.Path() + QStringLiteral("missing.doc"), pdf, csv};
    QStringList skipped;
    const QString path = home.Path() + QStringLiteral("m.eml");
    {
        // The inner block destroys the QFile, which flushes and closes it before ReadMail opens
        // the same path.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(WriteMimeMessage(out, mail, &skipped));
    }
    EXPECT_EQ(skipped, QStringList{home.Path() + QStringLiteral("missing.doc")});
    const smtptest::Mail m = smtptest::ReadMail(path);
    EXPECT_EQ(m.subject, mail.subject);
    // The bare line feed of the body arrives as CRLF, the line end that mail requires.
    EXPECT_EQ(m.text, QStringLiteral("Gr\u00fc\u00dfe\r\nzweite Zeile"));
    EXPECT_EQ(m.headers.value(QStringLiteral("to")), QByteArray("a@x.test, b@y.test"));
    ASSERT_EQ(m.attachments.size(), 2);
    EXPECT_EQ(m.attachments[0].first, QStringLiteral("Bericht M\u00e4rz.pdf"));
    EXPECT_EQ(m.attachments[0].second, binary);
    EXPECT_EQ(m.attachments[1].first, QStringLiteral("plain.csv"));
    EXPECT_EQ(m.attachments[1].second, QByteArray("a,b\r\n1,2\r\n"));
}

// An attachment goes in lines of 76 base64 characters, the last alone shorter, and decodes
// back to the file: whatever its size, around the blocks it is read in too.
TEST(MimeWriter, AttachmentLinesAreWholeAtEverySize)
{
    TestHome home;
    // 57 bytes make one line of 76 characters (57 / 3 * 4), so a block of 933888 bytes is 16384
    // whole lines and needs no padding inside.
    constexpr qsizetype kBlock = 57 * 16384;
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(57), qsizetype(58),
                                 kBlock - 1, kBlock, kBlock + 1, 2 * kBlock + 5}) {
        QByteArray data(size, Qt::Uninitialized);
        // The shifted term makes the blocks differ. A block is a multiple of 256 bytes long, so i
        // * 131 alone would repeat exactly from one block to the next, and a block written twice
        // would go unnoticed.
        for (qsizetype i = 0; i < size; ++i)
            data[i] = static_cast<char>((i * 131) ^ (i >> 9));
        MailContent mail;
        mail.from = QStringLiteral("reports@tolvane.test");
        mail.to = {QStringLiteral("a@x.test")};
        mail.attachments = {home.WriteFile(QStringLiteral("r.bin"), data)};
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(WriteMimeMessage(out, mail));
        const QByteArray message = out.data();
        const qsizetype disposition = message.indexOf("Content-Disposition: attachment");
        ASSERT_GE(disposition, 0);
        const qsizetype start = message.indexOf("\r\n\r\n", disposition) + 4;
        // Base64 has neither '-' nor '_', so the first match after the data is the boundary.
        const qsizetype end = message.indexOf("--=_tsn_", start);
        ASSERT_GT(end, 0);
        const QList<QByteArray> lines = message.mid(start, end - start).split('\n');
        QByteArray base64;
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            ASSERT_TRUE(lines[i].endsWith('\r')) << size;
            const QByteArray line = lines[i].chopped(1);
            // The final piece of the split is what follows the last CRLF, so i + 2 marks the last
            // real line. With 58 bytes the pieces are 76 characters, 4 characters and an empty
            // one: the short line is i = 1 of 3. An empty file gives the empty piece alone and the
            // loop does not run.
            ASSERT_TRUE(line.size() == 76 || (i + 2 == lines.size() && line.size() > 0)) << size << " line " << i;
            base64 += line;
        }
        EXPECT_TRUE(lines.last().isEmpty());
        // By default Qt skips characters that are not base64; with this option a stray one fails
        // the decoding.
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        ASSERT_TRUE(decoded) << size;
        EXPECT_EQ(decoded.decoded, data) << size;
    }
}
