// The mailer against the loopback SMTP sink: which connections it makes for each SSL choice,
// when the account goes without encryption (and that it says so), what a failure leaves
// behind and says, and what arrives.

#include "platform/mail/SendEmail.h"

#include "support/SmtpSink.h"
#include "support/TestHome.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Each test fills a CMorvikSendEmail, calls SendMail with a base path and checks three sides: the
// result with its error and notice texts, the copy at base path plus ".eml" that a failed send
// leaves, and what the sink recorded. The sink's records are looked up by address, so tests that
// use it take fresh sender and recipient addresses for each send, and one send cannot be mistaken
// for another. FillForSink sets the server, the SSL choice and the texts but no addresses; the
// caller must add these before SendMail. The last test needs no sink, as its addresses must be
// refused before any connection.
void FillForSink(CMorvikSendEmail& mail, const QString& listener, int ssl, bool withAccount)
{
    mail.m_strSmtpHost = smtptest::Host();
    mail.m_nPort = smtptest::Port(listener);
    mail.m_nSsl = ssl;
    if (withAccount) {
        mail.m_strSmtpUserName = smtptest::User();
        mail.m_strSmtpPassword = smtptest::Password();
    }
    mail.m_strSubject = QStringLiteral("Sink test");
    mail.m_strBody = QStringLiteral("Hi this is test mail from Tolvane Tessarin.");
}

} // namespace

// Each case against a listener that behaves as the relay it stands for: where the case is about
// a login, the listener refuses mail without one.
TEST(SendEmail, ConnectionTable)
{
    TSN_NEED_SMTP_SINK();
    TestHome home;
    smtptest::TrustSink();
    enum class Ca { None, Settings, Registry }; // where the sink's certificate is made known
    // One send and its expected outcome. The fields up to ca set up the mailer, the later ones are
    // compared after SendMail.
    struct Row {
        const char* what;
        QString listener;
        int ssl;
        bool account;
        Ca ca;
        // What SendMail returns: 1 for a mail that was sent, 0 for a failure.
        int result;
        // Compared for rows with result 1 only, since a failed send has no arrived message to look
        // at.
        bool tlsOnArrival;
        bool accountInClear; // the mailer says that the account went without encryption
        const char* error;   // a part of the one-line error of a failed send
    };
    // With SSL 0 a certificate nobody vouches for is accepted, and plain text is used only where
    // the server offers no STARTTLS; an offer whose handshake breaks is a failure, not a reason to
    // go on in plain. With SSL 1 the certificate must be verified and there is no way back to
    // plain text at all.
    const Row rows[] = {
        {"SSL 0, no STARTTLS, no login: a second attempt in plain", QStringLiteral("plain"), 0, false, Ca::None, 1, false, false, nullptr},
        {"SSL 0, no STARTTLS, login required: the account goes in plain and is named", QStringLiteral("plainauth"), 0, true, Ca::None, 1, false, true, nullptr},
        {"SSL 0, no STARTTLS, login required, no account: the server's refusal", QStringLiteral("plainauth"), 0, false, Ca::None, 0, false, false, "530 5.7.0 Authentication required"},
        {"SSL 0, STARTTLS with a self-signed certificate: encrypted, logged in", QStringLiteral("relay"), 0, true, Ca::None, 1, true, false, nullptr},
        {"SSL 1 on the SMTPS port: implicit TLS", QStringLiteral("tls"), 1, true, Ca::Registry, 1, true, false, nullptr},
        {"SSL 1, STARTTLS, the CA file of the mail settings: verified, logged in", QStringLiteral("relay"), 1, true, Ca::Settings, 1, true, false, nullptr},
        {"SSL 1, STARTTLS, self-signed and no CA file: refused, nothing sent", QStringLiteral("relay"), 1, true, Ca::None, 0, false, false, "certificate"},
        {"SSL 1 elsewhere without STARTTLS: nothing goes in plain", QStringLiteral("plainauth"), 1, true, Ca::Registry, 0, false, false, "STARTTLS"},
        {"SSL 0, STARTTLS offered and its handshake broken: neither login nor mail in plain", QStringLiteral("brokentls"), 0, true, Ca::None, 0, false, false, "neither the account nor the mail was sent without encryption"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Written for every row, also when the row wants no CA file, because the value outlives
        // the turn. Otherwise the file set for the SMTPS row would still be known in the
        // self-signed row, which has to fail for want of it.
        WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SmtpCaCertFile"), row.ca == Ca::Registry ? smtptest::CaFile() : QString());
        CMorvikSendEmail mail;
        FillForSink(mail, row.listener, row.ssl, row.account);
        if (row.ca == Ca::Settings)
            mail.m_strCaCertFile = smtptest::CaFile();
        mail.m_strSenderAddress = smtptest::UniqueAddress(QStringLiteral("sender"));
        const QString to = smtptest::UniqueAddress(QStringLiteral("to"));
        mail.m_strRecipients = to;
        // All rows share this base path, and the folder lives as long as the test. A success after
        // a failed row, such as the fourth after the third, therefore also shows that the older
        // ".eml" does not stay behind.
        const QString base = home.Path() + QStringLiteral("SarpenTest");

        EXPECT_EQ(mail.SendMail(base), row.result);

        const auto arrived = smtptest::MessagesTo(to);
        const auto mails = smtptest::EventsFrom(mail.m_strSenderAddress, QStringLiteral("mail"));
        EXPECT_EQ(QFileInfo::exists(base + QStringLiteral(".eml")), row.result == 0);
        if (row.result == 1) {
            // One mail event even where a first attempt without STARTTLS is followed by a second
            // in plain: the attempt that was given up never got as far as naming the sender.
            EXPECT_EQ(mails.size(), 1);
            EXPECT_EQ(arrived.size(), 1);
            // A loop rather than an index, because the EXPECT above does not end the test and the
            // list may be empty.
            for (const auto& a : arrived) {
                EXPECT_EQ(a.tls, row.tlsOnArrival);
                // The sink must have seen the login exactly when the row has an account. A mail
                // that arrives without the login it was given would fail here.
                EXPECT_EQ(a.auth, row.account ? smtptest::User() : QString());
            }
            EXPECT_TRUE(mail.GetErrorText().isEmpty());
        } else {
            EXPECT_TRUE(arrived.isEmpty());
            EXPECT_TRUE(mails.isEmpty());
            const QString error = mail.GetErrorText();
            // Rows with result 1 have a null error and do not come this way; a new failing row
            // must name a text.
            EXPECT_TRUE(error.contains(QLatin1String(row.error))) << error.toStdString();
            EXPECT_FALSE(error.contains(QLatin1Char('\n'))) << error.toStdString();
        }
        const QString notice = mail.GetNoticeText();
        if (row.accountInClear) {
            // The notice has to name the account, so that the user knows which one was exposed,
            // but must not repeat its password.
            EXPECT_TRUE(notice.contains(smtptest::User()) && notice.contains(QLatin1String("without encryption"))) << notice.toStdString();
            EXPECT_FALSE(notice.contains(QLatin1Char('\n')) || notice.contains(smtptest::Password())) << notice.toStdString();
        } else {
            EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
        }
    }
}

// A refusal of a recipient, for good (5xx) or for now (4xx, one of two recipients put off):
// the user reads the relay's own answer, never the library's "RCPT failed: 451".
TEST(SendEmail, RefusedRecipientFailsKeepsTheCopyAndTheErrorHoldsNoSecret)
{
    TSN_NEED_SMTP_SINK();
    TestHome home;
    smtptest::TrustSink();
    const struct {
        const char* refused; // the local part the relay refuses
        bool withAccepted;   // an accepted recipient before it
        const char* answer;
    } cases[] = {
        {"reject", false, "550 5.1.1 Recipient refused"},
        {"defer", true, "451 4.3.2 Try again later"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        CMorvikSendEmail mail;
        FillForSink(mail, QStringLiteral("relay"), 0, true);
        mail.m_strSenderAddress = smtptest::UniqueAddress(QStringLiteral("sender"));
        const QString accepted = smtptest::UniqueAddress(QStringLiteral("to"));
        // The accepted address stands first, so the relay has already said yes to it when it puts
        // off the second one.
        mail.m_strRecipients = (c.withAccepted ? accepted + QLatin1Char(',') : QString()) +
                               smtptest::UniqueAddress(QLatin1String(c.refused));
        // A base path for each case, so that the copy left by the first cannot pass for that of
        // the second.
        const QString base = home.Path() + QStringLiteral("Traffic-") + QLatin1String(c.refused);
        EXPECT_EQ(mail.SendMail(base), 0);
        EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".eml")));
        // Sending is all or nothing: with one of two recipients put off, the accepted one gets no
        // mail either. A later send from the kept copy then does not reach it twice.
        EXPECT_TRUE(smtptest::MessagesTo(accepted).isEmpty());
        // One line with the server's answer; and no second attempt in plain after a refusal on
        // an encrypted line, which would only hand the account over in the clear.
        const QString error = mail.GetErrorText();
        EXPECT_TRUE(error.contains(QStringLiteral("answered \"%1\"").arg(QLatin1String(c.answer)))) << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1Char('\n'))) << error.toStdString();
        const auto mails = smtptest::EventsFrom(mail.m_strSenderAddress, QStringLiteral("mail"));
        // The count is asserted because the next line reads the first event.
        ASSERT_EQ(mails.size(), 1);
        EXPECT_TRUE(mails[0].tls);
        EXPECT_TRUE(mail.GetNoticeText().isEmpty());
        const QByteArray plainAuth = ("\0" + smtptest::User().toUtf8() + "\0" + smtptest::Password().toUtf8()).toBase64();
        // The form in which AUTH PLAIN carries a login: NUL, user, NUL, password, all in base64.
        // Whoever reads it can decode the password, so it counts as the secret itself.
        const QByteArray plainAuth2 = (QByteArray(1, '\0') + smtptest::User().toUtf8() + QByteArray(1, '\0') + smtptest::Password().toUtf8()).toBase64();
        EXPECT_FALSE(error.contains(smtptest::Password()));
        EXPECT_FALSE(error.contains(QString::fromLatin1(plainAuth)));
        EXPECT_FALSE(error.contains(QString::fromLatin1(plainAuth2)));
        // AUTH LOGIN sends the password alone in base64, so this form must not show up in the
        // error either.
        EXPECT_FALSE(error.contains(QString::fromLatin1(smtptest::Password().toUtf8().toBase64())));
    }
}

// A send in which the subject, the body, the attachment's name and the base path all hold
// characters outside ASCII, to two recipients and without an account.
TEST(SendEmail, RecipientsAttachmentsAndNonAsciiTextsArrive)
{
    TSN_NEED_SMTP_SINK();
    TestHome home;
    smtptest::TrustSink();
    const QString report = home.WriteFile(QStringLiteral("Verkehr M\u00e4rz.pdf"), QByteArray("%PDF-1.4 report body\n"));
    CMorvikSendEmail mail;
    FillForSink(mail, QStringLiteral("starttls"), 0, false);
    mail.m_strSenderAddress = smtptest::UniqueAddress(QStringLiteral("sender"));
    const QString a = smtptest::UniqueAddress(QStringLiteral("a"));
    const QString b = smtptest::UniqueAddress(QStringLiteral("b"));
    mail.m_strRecipients = a + QLatin1Char(',') + b;
    mail.m_strSubject = QStringLiteral("Bericht f\u00fcr M\u00e4rz \u65e5\u672c");
    mail.m_strBody = QStringLiteral("Schedule Mail From Tolvane Tessarin! \u00e9\u00e8");
    // The first attachment does not exist. It is left out and the send still succeeds, so one lost
    // file does not hold back the report.
    mail.m_arrAttachments = {home.Path() + QStringLiteral("gone.bmp"), report};
    const QString base = home.Path() + QStringLiteral("Verkehr M\u00e4rz");
    ASSERT_EQ(mail.SendMail(base), 1) << mail.GetErrorText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral(".eml")));

    const auto arrived = smtptest::MessagesTo(a);
    ASSERT_EQ(arrived.size(), 1);
    // Looking up the first recipient finds one message that lists both, in the order given: one
    // transaction, not a mail for each.
    EXPECT_EQ(arrived[0].rcpt, (QStringList{a, b}));
    const smtptest::Mail m = smtptest::ReadMail(arrived[0].file);
    EXPECT_EQ(m.subject, mail.m_strSubject);
    EXPECT_EQ(m.text, mail.m_strBody);
    ASSERT_EQ(m.attachments.size(), 1);
    EXPECT_EQ(m.attachments[0].first, QStringLiteral("Verkehr M\u00e4rz.pdf"));
    EXPECT_EQ(m.attachments[0].second, QByteArray("%PDF-1.4 report body\n"));
}

TEST(SendEmail, AddressesThatCouldInjectAreRefusedBeforeSending)
{
    TestHome home;
    // In turn: a line break that would add an SMTP command, angle brackets that would close the
    // address early, a line break in the sender that would add a header, and a list that is empty
    // once blanks and commas are gone.
    const struct { QString sender, recipients; } cases[] = {
        {QStringLiteral("me@x.test"), QStringLiteral("a@x.test\r\nRCPT TO:<victim@y.test>")},
        {QStringLiteral("me@x.test"), QStringLiteral("a@x.test,<b@y.test>")},
        {QStringLiteral("me@x.test\r\nBcc: victim@y.test"), QStringLiteral("a@x.test")},
        {QStringLiteral("me@x.test"), QStringLiteral(" , ")},
    };
    for (const auto& c : cases) {
        CMorvikSendEmail mail;
        mail.m_strSmtpHost = QStringLiteral("127.0.0.1");
        mail.m_nPort = 1; // nothing listens: a refusal must come before any connection
        mail.m_strSenderAddress = c.sender;
        mail.m_strRecipients = c.recipients;
        EXPECT_EQ(mail.SendMail(home.Path() + QStringLiteral("x")), 0);
        EXPECT_FALSE(mail.GetErrorText().isEmpty());
        // The port has no listener, so an attempt to connect would fail with 0 as well. The
        // wording tells the two apart: a refused address must not read like a failed delivery.
        EXPECT_FALSE(mail.GetErrorText().contains(QLatin1String("not sent through"))) << mail.GetErrorText().toStdString();
    }
    // The commas give four pieces. The two addresses lose the blanks around them, and the empty
    // piece and the blank one are dropped, so a trailing comma adds no recipient.
    EXPECT_EQ(SplitRecipients(QStringLiteral(" a@x.test ,b@y.test,, ")), (QStringList{QStringLiteral("a@x.test"), QStringLiteral("b@y.test")}));
}
