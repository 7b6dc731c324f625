// The mail settings dialog with its file, and the recipient dialog with its address check and
// its test mail against the loopback SMTP sink.

#include "scheduling/DlgEmailAddress.h"
#include "scheduling/DlgEmailSetting.h"

#include "data/MailSettings.h"
#include "platform/ui/ErrorTextDlg.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"
#include "support/QtPrinters.h"
#include "support/SmtpSink.h"
#include "support/TestHome.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Collects the messages shown and drives every dialog through `drive`.
struct Session
{
    QStringList messages;
    // While this is empty, a dialog that opens is answered with IDCANCEL, so a test that sets no
    // driver never waits for a user.
    std::function<int(CDialog&)> drive;

    Session()
    {
        // The sink and the hook below capture this object, so both must be replaced before it goes
        // away, which the destructor does.
        SetMessageSink([this](const MessageRequest& r) {
            messages << r.text;
            return UnattendedAnswer(r.style);
        });
        CDialog::SetModalHook([this](CDialog& d) { return drive ? drive(d) : IDCANCEL; });
    }
    ~Session()
    {
        CDialog::SetModalHook({});
        // Later tests still get an unattended answer, but their messages are no longer collected.
        SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
    }
};

// Reads the raw bytes as UTF-16 code units, two bytes each, so the length passed on is half the
// byte count: 6 bytes give 3 characters.
QString Utf16(const QByteArray& bytes)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

// Filled by position as host, port, user, password, sender, authentication, ssl, caFile. The last
// three have defaults, so a case may stop after the sender.
struct Entries
{
    QString host, port, user, password, sender;
    bool authentication = false, ssl = false;
    QString caFile = {};
};

// A CA certificate as a PEM file holds it.
const char kCaPem[] = "-----BEGIN CERTIFICATE-----\n"
                      "MIIBeDCCAR+gAwIBAgIUT8W5XiSYA7tv/T5LyhpAcvmFB1swCgYIKoZIzj0EAwIw\n"
                      "EjEQMA4GA1UEAwwHVGVzdCBDQTAeFw0yNjEyMTYyMDMzMjFaFw0zNjEyMTMyMDMz\n"
                      "MjFaMBIxEDAOBgNVBAMMB1Rlc3QgQ0EwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNC\n"
                      "AATSC3kSPHb1RxoNkv/h+nlWXpKyyEJ0iLkVp5XtuIl5wnxruUru1LCXIGHUMWLz\n"
                      "M/VDGNk10X29HLk7gMZGpPiso1MwUTAdBgNVHQ4EFgQUS7uoUqUs9qAM4xq5hGGy\n"
                      "vB1xnZ8wHwYDVR0jBBgwFoAUS7uoUqUs9qAM4xq5hGGyvB1xnZ8wDwYDVR0TAQH/\n"
                      "BAUwAwEB/zAKBggqhkjOPQQDAgNHADBEAiAn+jQv1hHKy52gVdhHwLXbFDkAtyYP\n"
                      "Xs5FGYW75UEovgIgcBi7s2gfS07+mU9LQA9xn4s42n9fIs4kNS4wOEQR7RA=\n"
                      "-----END CERTIFICATE-----\n";

// Puts a whole set of entries into the dialog, overwriting what an earlier call left there, so the
// order of calls in a test does not leak old values.
void Type(CDlgEmailSetting& d, const Entries& e)
{
    d.m_pHost->setText(e.host);
    d.m_pPort->setText(e.port);
    d.m_pAuthentication->setChecked(e.authentication);
    // Setting a check box from code emits no click, so the handler is called by hand. It has to
    // run before the account is filled in, because with the box unticked it empties the user name.
    d.OnBnClickedAuthentication();
    d.m_pUserName->setText(e.user);
    d.m_pPassword->setText(e.password);
    d.m_pSenderAddress->setText(e.sender);
    d.m_pSsl->setChecked(e.ssl);
    d.m_pCaFile->setText(e.caFile);
}

} // namespace

TEST(EmailAddress, FormCheck)
{
    // Letters, digits, dots, hyphens and underscores are accepted on both sides of the @, as long
    // as the punctuation stands between other characters.
    for (const char* ok : {"a@b.c", "john.doe-x_1@mail.example.com", "A1@b-c.d_e.org"})
        EXPECT_TRUE(IsValidEmailAddress(QString::fromUtf8(ok))) << ok;
    // Each entry breaks one rule or more: exactly one @, a dot in the domain, no punctuation at
    // either end of a part, no two dots in a row, no plus sign, blank or non-ASCII letter. The
    // last one shows that a line break after a complete address is refused too.
    for (const char* bad : {"ab.c", "@b.c", "a@@b.c", "a@b@c.d", "a@b", "a@.bc", ".a@b.c", "a@b.c.", "-a@b.c", "a@b.c_",
                            "a..b@c.d", "a.@b.c", "a+b@c.d", "a b@c.d", "\xc3\xa4@b.c", "a@b.c\r\nx"})
        EXPECT_FALSE(IsValidEmailAddress(QString::fromUtf8(bad))) << bad;
}

TEST(EmailAddress, RecipientModeTrimsAndNeverSends)
{
    TestHome home;
    Session session;
    CDlgEmailAddress dialog;
    // Set before DoModal, because the subject field must already be hidden when the driver first
    // sees the dialog.
    dialog.m_nSubjectShow = SW_HIDE;
    session.drive = [&](CDialog& d) {
        auto& r = dynamic_cast<CDlgEmailAddress&>(d);
        EXPECT_TRUE(r.m_pSubject->isHidden());
        r.m_pAddress->setText(QStringLiteral("   "));
        // A refused OK leaves the dialog usable, so the same instance can be tried three times:
        // blanks only, then a malformed address, then a good one with blanks around it.
        r.OnBnClickedOk();
        r.m_pAddress->setText(QStringLiteral("a@@b.c"));
        r.OnBnClickedOk();
        r.m_pAddress->setText(QStringLiteral("  a@b.c  "));
        r.OnBnClickedOk();
        // Hands back what the last OK left as the result, so IDOK below proves that the third
        // attempt was the one accepted.
        return r.result();
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strEmailAddress, QStringLiteral("a@b.c"));
    // Two refusals give two messages in this order, and the accepted address adds none. Blanks
    // alone count as a missing address, not as a malformed one.
    EXPECT_EQ(session.messages, (QStringList{QStringLiteral("Please enter some email address."),
                                             QStringLiteral("Please provide valid Email address.")}));
}

TEST(EmailSettings, OkWritesTheFileExactly)
{
    const struct {
        Entries entries;
        // May hold %1 for the home folder, whose path is known only once the loop has created it.
        // In the second case the account is stored in an encoded form, not as typed.
        QString expected;
    } cases[] = {
        {{QStringLiteral(" mail.example.org "), QStringLiteral("25"), {}, {}, QStringLiteral("reports@example.org")},
         QStringLiteral("[Email Settings]\nHost=mail.example.org\nPort=25\nUser=\nPassword=\nEMail=reports@example.org\n"
                        "Subject=\nAuthentication=0\nEnable SSL=0\n")},
        {{QStringLiteral("mail.example.org"), QStringLiteral("587"), QStringLiteral(" QA "), QStringLiteral("PASS "),
          QStringLiteral("reports@example.org"), true, true},
         QStringLiteral("[Email Settings]\nHost=mail.example.org\nPort=587\nUser=e,\nPassword=d,6#\nEMail=reports@example.org\n"
                        "Subject=\nAuthentication=1\nEnable SSL=1\n")},
        // A CA file named relative to the program folder is stored by its full path.
        {{QStringLiteral("mail.example.org"), QStringLiteral("587"), {}, {}, QStringLiteral("reports@example.org"), false, true,
          QStringLiteral(" certs/ca.pem ")},
         QStringLiteral("[Email Settings]\nHost=mail.example.org\nPort=587\nUser=\nPassword=\nEMail=reports@example.org\n"
                        "Subject=\nAuthentication=0\nEnable SSL=1\nCA Certificate File=%1certs/ca.pem\n")},
    };
    for (const auto& c : cases) {
        // A new home for each case means no settings file exists yet, which is why host and port
        // must open empty. A shared home would show the previous case's values.
        TestHome home;
        // Written in every case, though only the third names it. That case types a relative path
        // with blanks around it and expects the trimmed, full path in the file.
        home.WriteFile(QStringLiteral("certs/ca.pem"), kCaPem);
        Session session;
        session.drive = [&](CDialog& d) {
            auto& s = dynamic_cast<CDlgEmailSetting&>(d);
            EXPECT_TRUE(s.m_pHost->text().isEmpty());
            EXPECT_TRUE(s.m_pPort->text().isEmpty());
            Type(s, c.entries);
            s.OnBnClickedOk();
            return s.result();
        };
        EXPECT_TRUE(RunMailSettingsDialog(nullptr));
        const QByteArray bytes = home.ReadFile(QStringLiteral("Settings/MailSettings.ini"));
        // The placeholder is filled only where there is one, since calling arg() on a string
        // without a place marker makes Qt print a warning.
        EXPECT_EQ(Utf16(bytes), c.expected.contains(QLatin1String("%1")) ? c.expected.arg(home.Path()) : c.expected);
        // The file starts directly with "[Em" in little-endian UTF-16, without a byte order mark.
        // The length 6 is given because the zero bytes would otherwise end the string after the
        // first character.
        EXPECT_TRUE(bytes.startsWith(QByteArray("\x5b\x00\x45\x00\x6d\x00", 6)));
        // The file can hold a mail password, so neither the group nor others may have read
        // permission on it.
        EXPECT_EQ(QFileInfo(MailSettingsPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
        EXPECT_TRUE(session.messages.isEmpty());
    }
}

TEST(EmailSettings, RefusalsKeepTheFileAndAReopenKeepsWhatIsStored)
{
    TestHome home;
    // A stored file with an extra section, a subject the dialog never shows, and a host
    // without a user: the dialog opens with authentication off, and OK drops the section.
    ASSERT_TRUE(EnsureFolder(home.Path() + QStringLiteral("Settings")));
    CIniFile ini(MailSettingsPath(), 0);
    ini.AddSection(QStringLiteral("Other"))->SetKeyValue(QStringLiteral("x"), QStringLiteral("1"));
    auto* s = ini.AddSection(QStringLiteral("Email Settings"));
    s->SetKeyValue(QStringLiteral("Host"), QStringLiteral("smtp.tolvane.test"));
    s->SetKeyValue(QStringLiteral("Port"), QStringLiteral("25"));
    s->SetKeyValue(QStringLiteral("EMail"), QStringLiteral("me@tolvane.test"));
    s->SetKeyValue(QStringLiteral("Subject"), QStringLiteral("Kept subject"));
    s->SetKeyValue(QStringLiteral("Authentication"), QStringLiteral("1"));
    s->SetKeyValue(QStringLiteral("CA Certificate File"), QStringLiteral("/nowhere/ca.pem"));
    ASSERT_TRUE(ini.WriteIni());
    // Readable but without a certificate, so it reaches a different refusal than the CA path that
    // does not exist.
    const QString notPem = home.WriteFile(QStringLiteral("key.txt"), "not a certificate\n");
    // Taken after the last change to the file, as the reference for proving that refused attempts
    // write nothing.
    const QByteArray before = home.ReadFile(QStringLiteral("Settings/MailSettings.ini"));

    Session session;
    session.drive = [&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlgEmailSetting&>(d);
        EXPECT_EQ(dlg.m_pHost->text(), QStringLiteral("smtp.tolvane.test"));
        EXPECT_FALSE(dlg.m_pAuthentication->isChecked());
        EXPECT_FALSE(dlg.m_pUserName->isEnabled());
        EXPECT_EQ(dlg.m_pCaFile->text(), QStringLiteral("/nowhere/ca.pem"));
        EXPECT_FALSE(dlg.m_pCaFile->isEnabled()); // it serves SSL only
        // Unlike the authentication box, this one needs no handler call: the change of state alone
        // enables the CA field.
        dlg.m_pSsl->setChecked(true);
        EXPECT_TRUE(dlg.m_pCaFile->isEnabled());
        const Entries valid{QStringLiteral("smtp.tolvane.test"), QStringLiteral("25"), {}, {}, QStringLiteral("me@tolvane.test")};
        // Every attempt starts again from the valid entries and spoils one thing, so each message
        // can be traced to a single cause.
        Entries e = valid;
        e.host.clear();
        Type(dlg, e);
        dlg.OnBnClickedOk();
        e = valid;
        // One blank counts as no port at all.
        e.port = QStringLiteral(" ");
        Type(dlg, e);
        dlg.OnBnClickedOk();
        e = valid;
        e.sender.clear();
        Type(dlg, e);
        dlg.OnBnClickedOk();
        e = valid;
        // Authentication is on while the user name stays empty, so OK asks for a user name.
        e.authentication = true;
        Type(dlg, e);
        dlg.OnBnClickedOk();
        dlg.OnBnClickedSendTestMail(); // the same refusal, another caption
        // Two files, each tried with OK and with the test mail button, give four refusals. A CA
        // file is checked here only with SSL on, as the valid entries leave it off.
        for (const QString& ca : {QStringLiteral("/nowhere/ca.pem"), notPem}) {
            e = valid;
            e.ssl = true;
            e.caFile = ca;
            Type(dlg, e);
            dlg.OnBnClickedOk();
            dlg.OnBnClickedSendTestMail();
        }
        // By now nine attempts have been refused, five for missing entries and four for the CA
        // file, and the stored bytes must still be identical.
        EXPECT_EQ(home.ReadFile(QStringLiteral("Settings/MailSettings.ini")), before);
        Type(dlg, valid);
        // Unticking empties the account, which is then stored empty.
        dlg.m_pAuthentication->setChecked(true);
        // The valid entries leave authentication off, so the box is ticked and the handler run
        // first. Only then is there a user name for the unticking to empty.
        dlg.OnBnClickedAuthentication();
        dlg.m_pUserName->setText(QStringLiteral("someone"));
        dlg.m_pAuthentication->setChecked(false);
        dlg.OnBnClickedAuthentication();
        EXPECT_TRUE(dlg.m_pUserName->text().isEmpty());
        dlg.OnBnClickedOk();
        return dlg.result();
    };
    // True because the last OK in the driver was accepted, in spite of the nine refusals before
    // it.
    EXPECT_TRUE(RunMailSettingsDialog(nullptr));
    EXPECT_EQ(session.messages,
              (QStringList{QStringLiteral("Please enter the host name."), QStringLiteral("Please enter the SMTP port."),
                           QStringLiteral("Please enter the E-Mail address."), QStringLiteral("Please provide valid user name."),
                           QStringLiteral("Please provide valid user name."),
                           QStringLiteral("The CA certificate file \"/nowhere/ca.pem\" cannot be read."),
                           QStringLiteral("The CA certificate file \"/nowhere/ca.pem\" cannot be read."),
                           QStringLiteral("The file \"%1\" holds no certificate in PEM form.").arg(notPem),
                           QStringLiteral("The file \"%1\" holds no certificate in PEM form.").arg(notPem)}));
    const QString text = Utf16(home.ReadFile(QStringLiteral("Settings/MailSettings.ini")));
    EXPECT_FALSE(text.contains(QLatin1String("[Other]")));
    // The subject has no field in this dialog, so it can only survive if saving carries over the
    // stored value. The newlines around it pin the whole line.
    EXPECT_TRUE(text.contains(QLatin1String("\nSubject=Kept subject\n")));
    EXPECT_TRUE(text.contains(QLatin1String("\nUser=\nPassword=\n")));
}

// A port is a number up to 65535 and is kept whole: a stored five-digit port shows and is saved
// as it is, and typing stops at the largest port.
TEST(EmailSettings, APortKeepsAllItsDigits)
{
    TestHome home;
    ASSERT_TRUE(EnsureFolder(home.Path() + QStringLiteral("Settings")));
    {
        CIniFile ini(MailSettingsPath(), 0);
        auto* s = ini.AddSection(QStringLiteral("Email Settings"));
        s->SetKeyValue(QStringLiteral("Host"), QStringLiteral("smtp.tolvane.test"));
        s->SetKeyValue(QStringLiteral("Port"), QStringLiteral("37533"));
        s->SetKeyValue(QStringLiteral("EMail"), QStringLiteral("me@tolvane.test"));
        ASSERT_TRUE(ini.WriteIni());
    }
    Session session;
    QStringList shown;
    session.drive = [&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlgEmailSetting&>(d);
        // Recorded before anything is typed, so the first entry is the stored port as the dialog
        // shows it.
        shown << dlg.m_pPort->text();
        // A digit that would take the number above 65535 is not accepted, and the digits before it
        // stay. 655351 stops at 65535, 70000 at 7000, and 65536 at 6553, since its last digit is
        // one too many.
        for (const char* typed : {"65535", "655351", "70000", "65536", "8025"}) {
            dlg.m_pPort->clear();
            // Real key presses are needed here, because the input check acts on typing while
            // setText puts the text in directly.
            QTest::keyClicks(dlg.m_pPort, QString::fromLatin1(typed));
            shown << dlg.m_pPort->text();
        }
        dlg.m_pPort->setText(QStringLiteral("37533"));
        dlg.OnBnClickedOk();
        return dlg.result();
    };
    EXPECT_TRUE(RunMailSettingsDialog(nullptr));
    EXPECT_EQ(shown, (QStringList{"37533", "65535", "65535", "7000", "6553", "8025"}));
    MailSettings stored;
    // Reads the file back through the settings reader, so the port is proven whole on disk and not
    // just on screen.
    ASSERT_TRUE(ReadMailSettingsFile(MailSettingsPath(), stored));
    EXPECT_EQ(stored.port, QStringLiteral("37533"));
    EXPECT_TRUE(session.messages.isEmpty()) << session.messages.join(' ').toStdString();
}

// Through a relay that wants a login after STARTTLS, with SSL and the CA file typed in the
// dialog (nothing else names it).
TEST(EmailSettings, TestMailArrivesOrLeavesItsCopy)
{
    TSN_NEED_SMTP_SINK();
    TestHome home;
    // Where the test mail is left when it cannot be delivered. A successful send must leave
    // nothing at this path.
    const QString eml = GetPrivateTempFolder() + QStringLiteral("SarpenTest.eml");
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "sent");
        // A copy from an earlier pass or run would fail the check for a sent mail and falsely
        // satisfy the one for a refused mail.
        QFile::remove(eml);
        Session session;
        // A fresh address per pass keeps the later search from finding another test's mail. The
        // "reject" kind is the one the server answers with 550.
        const QString to = smtptest::UniqueAddress(refused ? QStringLiteral("reject") : QStringLiteral("test"));
        QString shownError;
        // One driver serves nested dialogs. The test mail button opens the recipient dialog from
        // within the settings dialog, and a failed send opens the error dialog from within that,
        // so this function is entered again before the outer call has returned.
        session.drive = [&](CDialog& d) {
            if (auto* s = dynamic_cast<CDlgEmailSetting*>(&d)) {
                Type(*s, {smtptest::Host(), QString::number(smtptest::Port(QStringLiteral("relay"))), smtptest::User(),
                          smtptest::Password(), smtptest::UniqueAddress(QStringLiteral("sender")), true, true,
                          smtptest::CaFile()});
                s->OnBnClickedSendTestMail();
                return IDCANCEL; // nothing is written by a test mail
            }
            if (auto* r = dynamic_cast<CDlgEmailAddress*>(&d)) {
                // When sending a test mail the subject is offered, while the plain recipient mode
                // hides it.
                EXPECT_FALSE(r->m_pSubject->isHidden());
                r->m_pAddress->setText(to);
                r->OnBnClickedOk();
                // The button must be usable again once the attempt is over, whether the mail was
                // sent or refused.
                EXPECT_TRUE(r->m_pOk->isEnabled());
                return r->result();
            }
            if (auto* e = dynamic_cast<CDlgErrorDispaly*>(&d)) {
                // Copied out here because the text is examined only after the dialogs have closed.
                shownError = e->m_strText;
                return IDOK;
            }
            return IDCANCEL;
        };
        // The driver cancels the settings dialog after the test mail, so the run reports false and
        // no settings file appears, although the account was used for sending.
        EXPECT_FALSE(RunMailSettingsDialog(nullptr));
        EXPECT_FALSE(QFileInfo::exists(MailSettingsPath()));
        if (!refused) {
            const auto arrived = smtptest::MessagesTo(to);
            // Stops the test here if the mail is missing, since the checks below read the first
            // entry.
            ASSERT_EQ(arrived.size(), 1) << session.messages.join(QLatin1Char('\n')).toStdString() << shownError.toStdString();
            EXPECT_TRUE(arrived[0].tls);
            EXPECT_EQ(arrived[0].auth, smtptest::User());
            const smtptest::Mail m = smtptest::ReadMail(arrived[0].file);
            EXPECT_EQ(m.subject, QStringLiteral("Sarpen test mail"));
            EXPECT_EQ(m.text, QStringLiteral("Hi this is test mail from Tolvane Tessarin."));
            EXPECT_EQ(session.messages, QStringList{QStringLiteral("Message sent successfully. Please check recipient account to confirm.")});
            EXPECT_FALSE(QFileInfo::exists(eml));
        } else {
            EXPECT_TRUE(session.messages.isEmpty());
            // The server's own reply code has to reach the user in the error text, which must not
            // end in a blank or line break.
            EXPECT_TRUE(shownError.contains(QLatin1String("550")));
            EXPECT_FALSE(shownError.back().isSpace());
            EXPECT_TRUE(QFileInfo::exists(eml));
        }
    }
}
