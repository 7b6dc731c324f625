// The mailer against the loopback SMTP sink: which connections it makes for each SSL choice,
// that credentials never travel in plain, what a failure leaves behind, and what arrives.

#include "platform/mail/SendEmail.h"

#include "support/SmtpSink.h"
#include "support/TestHome.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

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

TEST(SendEmail, ConnectionTable)
{
    TSN_NEED_SMTP_SINK();
    TestHome home;
    smtptest::TrustSink();
    struct Row {
        const char* what;
        QString listener;
        int ssl;
        bool account;
        bool trusted;         // the sink's certificate is known
        int result;
        int plainConnections; // connections the send makes to the listener without TLS
        bool tlsOnArrival;
        bool authOnArrival;
    };
    const Row rows[] = {
        {"SSL 0, no STARTTLS: a second attempt in plain", QStringLiteral("plain"), 0, false, true, 1, 2, false, false},
        {"SSL 0, no STARTTLS, with an account: plain, never authenticated", QStringLiteral("plain"), 0, true, true, 1, 2, false, false},
        {"SSL 0, STARTTLS offered: used, authenticated", QStringLiteral("starttls"), 0, true, true, 1, 0, true, true},
        {"SSL 1 on the SMTPS port: implicit TLS", QStringLiteral("tls"), 1, true, true, 1, 0, true, true},
        {"SSL 1 elsewhere without STARTTLS: one attempt, nothing in plain", QStringLiteral("plain"), 1, true, true, 0, 1, false, false},
        {"SSL 0, certificate not trusted: no retry in plain", QStringLiteral("starttls"), 0, true, false, 0, 0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SmtpCaCertFile"),
                            row.trusted ? qEnvironmentVariable("TSN_SMTP_CACERT") : home.Path() + QStringLiteral("none.pem"));
        CMorvikSendEmail mail;
        FillForSink(mail, row.listener, row.ssl, row.account);
        mail.m_strSenderAddress = smtptest::UniqueAddress(QStringLiteral("sender"));
        const QString to = smtptest::UniqueAddress(QStringLiteral("to"));
        mail.m_strRecipients = to;
        const QString base = home.Path() + QStringLiteral("SarpenTest");
        const int plainBefore = smtptest::Connections(QStringLiteral("plain"));

        EXPECT_EQ(mail.SendMail(base), row.result);

        EXPECT_EQ(smtptest::Connections(QStringLiteral("plain")) - plainBefore, row.plainConnections);
        const auto arrived = smtptest::MessagesTo(to);
        EXPECT_EQ(QFileInfo::exists(base + QStringLiteral(".eml")), row.result == 0);
        if (row.result == 1) {
            ASSERT_EQ(arrived.size(), 1);
            EXPECT_EQ(arrived[0].tls, row.tlsOnArrival);
            EXPECT_EQ(arrived[0].auth, row.authOnArrival ? smtptest::User() : QString());
            EXPECT_TRUE(mail.GetErrorText().isEmpty());
        } else {
            EXPECT_TRUE(arrived.isEmpty());
            EXPECT_TRUE(smtptest::EventsFrom(mail.m_strSenderAddress, QStringLiteral("mail")).isEmpty());
            EXPECT_FALSE(mail.GetErrorText().isEmpty());
        }
    }
}

TEST(SendEmail, RefusedRecipientFailsKeepsTheCopyAndTheErrorHoldsNoSecret)
{
    TSN_NEED_SMTP_SINK();
    TestHome home;
    smtptest::TrustSink();
    CMorvikSendEmail mail;
    FillForSink(mail, QStringLiteral("starttls"), 0, true);
    mail.m_strSenderAddress = smtptest::UniqueAddress(QStringLiteral("sender"));
    mail.m_strRecipients = smtptest::UniqueAddress(QStringLiteral("reject"));
    const QString base = home.Path() + QStringLiteral("Traffic");
    EXPECT_EQ(mail.SendMail(base), 0);
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".eml")));
    const QString error = mail.GetErrorText();
    EXPECT_TRUE(error.contains(QLatin1String("550"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("AUTH"))) << error.toStdString();
    const QByteArray plainAuth = ("\0" + smtptest::User().toUtf8() + "\0" + smtptest::Password().toUtf8()).toBase64();
    const QByteArray plainAuth2 = (QByteArray(1, '\0') + smtptest::User().toUtf8() + QByteArray(1, '\0') + smtptest::Password().toUtf8()).toBase64();
    EXPECT_FALSE(error.contains(smtptest::Password()));
    EXPECT_FALSE(error.contains(QString::fromLatin1(plainAuth)));
    EXPECT_FALSE(error.contains(QString::fromLatin1(plainAuth2)));
    EXPECT_FALSE(error.contains(QString::fromLatin1(smtptest::Password().toUtf8().toBase64())));
}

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
    mail.m_arrAttachments = {home.Path() + QStringLiteral("gone.bmp"), report};
    const QString base = home.Path() + QStringLiteral("Verkehr M\u00e4rz");
    ASSERT_EQ(mail.SendMail(base), 1) << mail.GetErrorText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral(".eml")));

    const auto arrived = smtptest::MessagesTo(a);
    ASSERT_EQ(arrived.size(), 1);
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
        EXPECT_FALSE(mail.GetErrorText().contains(QLatin1String("Error 7"))) << mail.GetErrorText().toStdString();
    }
    EXPECT_EQ(SplitRecipients(QStringLiteral(" a@x.test ,b@y.test,, ")), (QStringList{QStringLiteral("a@x.test"), QStringLiteral("b@y.test")}));
}
