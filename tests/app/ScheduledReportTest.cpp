// A scheduled report run of a directory report, in the program itself: the schedule file, the
// server's settings, the report built unattended and handed to the frame's scheduled save.

#include "app/MainFrame.h"
#include "app/ReportPeriod.h"
#include "app/TessarinApp.h"
#include "data/Encryption.h"
#include "data/MailSettings.h"
#include "platform/win/ModuleFolder.h"
#include "support/FakeDirectory.h"
#include "support/FolderFaults.h"
#include "support/SmtpSink.h"
#include "platform/win/IniFile.h"
#include "platform/win/Registry.h"
#include "platform/win/Utf16Text.h"
#include "support/TestHome.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

void WriteReportSchedule(TestHome& home, const QString& name, const QMap<QString, QString>& keys)
{
    QDir().mkpath(home.Path() + Q("RepScheduleDir"));
    CIniFile ini(home.Path() + Q("RepScheduleDir/") + name + Q(".ini"), 0);
    CIniSection* section = ini.AddSection(name);
    for (auto k = keys.constBegin(); k != keys.constEnd(); ++k)
        section->AddKey(k.key())->SetValue(k.value());
    ASSERT_TRUE(ini.WriteIni());
}

// The settings file of EX1 as the wizard writes it: the organisation fixture as its directory.
void WriteServerSettings(TestHome& home, const QString& directory = QStringLiteral(TSN_REPORTS_LDIF))
{
    const QStringList lines = {"pdc", directory, "true", "", "", "CORP", "EX1", "true", "",
                               "", "1", "(embedded)", "false", "", "", "Tessarin", "30", "30", "", "", ""};
    home.WriteFile(Q("EX1.bin"), EncodeUtf16Le(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')));
    home.WriteFile(Q("add.bin"), EncodeUtf16Le(Q("[EX1]\n[Default]\nName=EX1\n")));
}

QStringList LogLines(TestHome& home, const QString& name)
{
    return QString::fromUtf8(home.ReadFile(Q("ScheduleLogs/") + name + Q(".log"))).split(Q("\r\n"), Qt::SkipEmptyParts);
}

int RunSchedule(const QString& name)
{
    theApp.SetCommandLine({Q("tessarin"), Q("\\s"), Q("\\") + name});
    theApp.InitInstance();
    const int code = theApp.ExitInstance();
    theApp.SetCommandLine({Q("tessarin")});
    g_strExchangeServer.clear();
    return code;
}

} // namespace

// Every expected line, in order; lines about the database connection may come between.
void ExpectLinesInOrder(const QStringList& log, const QStringList& expected)
{
    qsizetype at = 0;
    for (const QString& line : expected) {
        const qsizetype found = log.indexOf(line, at);
        EXPECT_GE(found, at) << line.toStdString() << "\n" << log.join(Q("\n")).toStdString();
        at = found < 0 ? at : found + 1;
    }
}

QString PdfText(const QByteArray& pdf)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(Q("r.pdf")));
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    QProcess p;
    p.start(Q("pdftotext"), {Q("-layout"), f.fileName(), Q("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Mailed with SSL through a relay that wants a login, whose CA file only the mail settings name.
TEST(ScheduledReport, ADirectoryReportIsBuiltSavedAndMailed)
{
    TSN_NEED_SMTP_SINK();
    TestHome home;
    WriteServerSettings(home);
    const QString to1 = smtptest::UniqueAddress(Q("admin"));
    const QString to2 = smtptest::UniqueAddress(Q("boss"));
    WriteReportSchedule(home, Q("Weekly"), {{"Server Name", "EX1"}, {"Report Id", "4"}, {"Report Name", "Mailboxes"},
                                            {"Report Format", "pdf"}, {"Report Category", "Directory Reports"},
                                            {"Email Address", to1 + Q(",") + to2}, {"Subject", "Weekly mailboxes"},
                                            {"Duration", ""}});
    MailSettings mail = smtptest::AccountAt(Q("relay"));
    mail.subject = Q("not this one");
    mail.enableSsl = Q("1");
    mail.caFile = smtptest::CaFile();
    ASSERT_TRUE(WriteMailSettingsFile(MailSettingsPath(), mail));

    EXPECT_EQ(RunSchedule(Q("Weekly")), 0);
    const QStringList log = LogLines(home, Q("Weekly"));
    ExpectLinesInOrder(log, {Q("Schedular started successfully."), Q("Reading filters."), Q("Loaded filters."),
                             Q("Getting ready to generate report on Mailboxes"), Q("Ready to fetch data."),
                             Q("Starting to save file with reading schedular information."),
                             Q("Fetching mail server settings."), Q("Sending mail in process.")});
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), Q("Schedule report sent successfully."));
    EXPECT_FALSE(log.join(Q("\n")).contains(smtptest::Password()));
    // The report file and the mail's copy are gone; the mail carries the report.
    EXPECT_FALSE(QFile::exists(GetPrivateTempFolder() + Q("Mailboxes.pdf")));
    EXPECT_FALSE(QFile::exists(GetPrivateTempFolder() + Q("Mailboxes.eml")));
    const auto arrived = smtptest::MessagesTo(to1);
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_TRUE(arrived[0].tls);
    EXPECT_EQ(arrived[0].auth, smtptest::User());
    EXPECT_EQ(arrived[0].rcpt, (QStringList{to1, to2}));
    const smtptest::Mail m = smtptest::ReadMail(arrived[0].file);
    EXPECT_EQ(m.subject, Q("Weekly mailboxes"));
    EXPECT_EQ(m.text, Q("Schedule Mail From Tolvane Tessarin!"));
    ASSERT_EQ(m.attachments.size(), 1);
    EXPECT_EQ(m.attachments[0].first, Q("Mailboxes.pdf"));
    const QString text = PdfText(m.attachments[0].second);
    EXPECT_TRUE(text.contains(Q("Users with Mailbox"))) << text.toStdString();
}

TEST(ScheduledReport, AFailedMailKeepsTheReportAndEndsWithTheError)
{
    TestHome home;
    WriteServerSettings(home);
    WriteReportSchedule(home, Q("Failing"), {{"Server Name", "EX1"}, {"Report Id", "4"}, {"Report Name", "Failing"},
                                             {"Report Format", "Csv"}, {"Email Address", "a@tolvane.test"}});
    EXPECT_EQ(RunSchedule(Q("Failing")), 1); // no mail settings: nothing can be sent
    const QStringList log = LogLines(home, Q("Failing"));
    ExpectLinesInOrder(log, {Q("Schedular started successfully."), Q("Fetching mail server settings."),
                             Q("Sending mail in process.")});
    ASSERT_FALSE(log.isEmpty());
    EXPECT_NE(log.last(), Q("Schedule report sent successfully."));
    EXPECT_FALSE(log.last().isEmpty());
    EXPECT_TRUE(QFile::exists(GetPrivateTempFolder() + Q("Failing.csv")));
    QFile::remove(GetPrivateTempFolder() + Q("Failing.csv"));
}

// A relay that wants a login and offers no encryption: the account goes, and the log says so.
TEST(ScheduledReport, AnAccountSentWithoutEncryptionIsLogged)
{
    TSN_NEED_SMTP_SINK();
    TestHome home;
    WriteServerSettings(home);
    const QString to = smtptest::UniqueAddress(Q("admin"));
    WriteReportSchedule(home, Q("Clear"), {{"Server Name", "EX1"}, {"Report Id", "4"}, {"Report Name", "Clear"},
                                           {"Report Format", "Csv"}, {"Email Address", to}, {"Subject", "Clear"}});
    const MailSettings mail = smtptest::AccountAt(Q("plainauth"));
    ASSERT_TRUE(WriteMailSettingsFile(MailSettingsPath(), mail));

    EXPECT_EQ(RunSchedule(Q("Clear")), 0);
    const QStringList log = LogLines(home, Q("Clear"));
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log[log.size() - 3], Q("Sending mail in process."));
    EXPECT_EQ(log[log.size() - 2], Q("The SMTP account \"%1\" was sent to the SMTP server %2 port %3 without encryption.")
                                       .arg(smtptest::User(), smtptest::Host(), mail.port));
    EXPECT_EQ(log.last(), Q("Schedule report sent successfully."));
    EXPECT_FALSE(log.join(Q("\n")).contains(smtptest::Password()));
    const auto arrived = smtptest::MessagesTo(to);
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_FALSE(arrived[0].tls);
    EXPECT_EQ(arrived[0].auth, smtptest::User());
}

// A server that offers STARTTLS and breaks the handshake gets neither the account nor the
// mail in plain: the run fails and its log says why.
TEST(ScheduledReport, AFailedStartTlsSendsNothingInPlain)
{
    TSN_NEED_SMTP_SINK();
    TestHome home;
    WriteServerSettings(home);
    const QString to = smtptest::UniqueAddress(Q("admin"));
    WriteReportSchedule(home, Q("Stripped"), {{"Server Name", "EX1"}, {"Report Id", "4"}, {"Report Name", "Stripped"},
                                              {"Report Format", "Csv"}, {"Email Address", to}, {"Subject", "Stripped"}});
    const MailSettings mail = smtptest::AccountAt(Q("brokentls"));
    ASSERT_TRUE(WriteMailSettingsFile(MailSettingsPath(), mail));

    EXPECT_EQ(RunSchedule(Q("Stripped")), 1);
    const QStringList log = LogLines(home, Q("Stripped"));
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[log.size() - 2], Q("Sending mail in process."));
    EXPECT_TRUE(log.last().contains(Q("port %1").arg(mail.port))) << log.last().toStdString();
    EXPECT_TRUE(log.last().contains(Q("offers STARTTLS but the encrypted connection could not be made"))) << log.last().toStdString();
    EXPECT_FALSE(log.join(Q("\n")).contains(smtptest::Password()));
    EXPECT_TRUE(smtptest::EventsFrom(mail.email, Q("mail")).isEmpty());
    EXPECT_TRUE(smtptest::MessagesTo(to).isEmpty());
    EXPECT_TRUE(QFile::exists(GetPrivateTempFolder() + Q("Stripped.csv")));
    QFile::remove(GetPrivateTempFolder() + Q("Stripped.csv"));
}

// The system's temporary folder for one test: the private folder of the runs lies below it.
class TempFolderAt
{
public:
    explicit TempFolderAt(const QString& folder) : m_old(qgetenv("TMPDIR")) { qputenv("TMPDIR", folder.toLocal8Bit()); }
    ~TempFolderAt() { qputenv("TMPDIR", m_old); }

private:
    QByteArray m_old;
};

// A temporary folder that fills up: a write that fails ends the run at once, and the log says
// where and why; nothing is mailed, least of all a short copy or an empty report. A 64 KiB file
// system with a few KiB left where the test may mount one, else a file-size limit.
TEST(ScheduledReport, AFullTemporaryFolderEndsTheRunWithTheFolderAndTheReason)
{
    TSN_NEED_SMTP_SINK();
    TestHome home;
    WriteServerSettings(home);
    ASSERT_TRUE(WriteMailSettingsFile(MailSettingsPath(), smtptest::AccountAt(Q("plain"))));
    // The report of the directory fixture takes 1250 bytes as CSV and its mail twice that; a
    // file system counts whole pages of 4 KiB.
    const struct
    {
        const char* format;
        qint64 room;         // bytes left on the file system
        qint64 limit;        // or the largest file
        const char* failing; // what could not be written
    } runs[] = {
        {"Csv", 6 * 1024, 2 * 1024, "The copy of the mail"}, // the report fits, its mail does not
        {"Pdf", 2 * 1024, 2 * 1024, "The report"},           // the report does not fit
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.format);
        const QString to = smtptest::UniqueAddress(Q("admin"));
        WriteReportSchedule(home, Q("Full"), {{"Server Name", "EX1"}, {"Report Id", "4"}, {"Report Name", "Full"},
                                              {"Report Format", Q(run.format)}, {"Email Address", to}, {"Subject", "Full"}});
        QTemporaryDir temp;
        NearlyFullFolder full(temp.path(), 64, run.room);
        std::optional<FileSizeLimit> limit;
        if (!full.IsMade())
            limit.emplace(run.limit);
        const TempFolderAt at(temp.path());
        const QString folder = GetPrivateTempFolder();

        EXPECT_EQ(RunSchedule(Q("Full")), 1);
        limit.reset();
        const QStringList log = LogLines(home, Q("Full"));
        const QString all = log.join(Q("\n"));
        const QString reason = full.IsMade() ? Q("No space left on device") : Q("File too large");
        EXPECT_TRUE(all.contains(Q("%1 could not be written to the folder %2: %3.").arg(Q(run.failing), QDir(folder).absolutePath(), reason)))
            << all.toStdString();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_NE(log.last(), Q("Schedule report sent successfully."));
        EXPECT_FALSE(all.contains(Q("too slow"))) << all.toStdString();
        EXPECT_TRUE(smtptest::MessagesTo(to).isEmpty());
        EXPECT_FALSE(QFile::exists(folder + Q("Full.eml")));
    }
}

TEST(ScheduledReport, PeriodOfTheDuration)
{
    const QDate wednesday(2013, 5, 15);
    const struct { const char* duration; QDate today; const char* start; const char* end; } rows[] = {
        {"Today", wednesday, "5-15-2013", "5-15-2013"},
        {"Last Day", wednesday, "5-14-2013", "5-14-2013"},
        {"Last Week", wednesday, "5-5-2013", "5-11-2013"},
        {"last week", QDate(2013, 5, 18), "5-5-2013", "5-11-2013"}, // a Saturday: the week before
        {"Last Week", QDate(2013, 5, 19), "5-12-2013", "5-18-2013"}, // a Sunday
        {"Last 7 Days", wednesday, "5-8-2013", "5-15-2013"},
        {"Last 30 Days", wednesday, "4-15-2013", "5-15-2013"},
        {"Last Month", wednesday, "4-1-2013", "4-30-2013"},
        {"Last Month", QDate(2013, 1, 2), "12-1-2012", "12-31-2012"},
    };
    for (const auto& r : rows) {
        QString start, end;
        EXPECT_TRUE(GetPeriodDates(Q(r.duration), r.today, start, end)) << r.duration;
        EXPECT_EQ(start, Q(r.start)) << r.duration;
        EXPECT_EQ(end, Q(r.end)) << r.duration;
    }
    QString start = Q("1-1-2013"), end = Q("1-2-2013");
    EXPECT_FALSE(GetPeriodDates(Q("Fortnight"), wednesday, start, end));
    EXPECT_EQ(start + end, Q("1-1-20131-2-2013"));
}

TEST(ScheduledReport, AMissingScheduleEndsTheRun)
{
    TestHome home;
    EXPECT_EQ(RunSchedule(Q("Nothing")), 1);
    EXPECT_EQ(LogLines(home, Q("Nothing")), (QStringList{Q("Schedular started successfully."),
                                                          Q("Cannot find the file with report name in RepSchedularDir.")}));
    // A name that climbs out of the schedule folder names no schedule, even when the file exists.
    WriteReportSchedule(home, Q("Outside"), {{"Report Id", "4"}});
    QDir().rename(home.Path() + Q("RepScheduleDir/Outside.ini"), home.Path() + Q("Outside.ini"));
    EXPECT_EQ(RunSchedule(Q("../Outside")), 1);
    EXPECT_FALSE(home.ReadFile(Q("ScheduleLogs/../Outside.log")).contains("Reading filters."));
}

TEST(ScheduledReport, ADirectoryThatStopsAnsweringEndsTheRunAndIsNamed)
{
    TestHome home;
    WriteRegistryInt(SettingsRegistryKey(), Q("DirectoryConnectTimeout"), 1);
    WriteRegistryInt(SettingsRegistryKey(), Q("DirectoryTimeout"), 1);
    FakeDirectory hung;
    WriteServerSettings(home, hung.Address());
    WriteReportSchedule(home, Q("Hung"), {{"Server Name", "EX1"}, {"Report Id", "4"}, {"Report Name", "Hung"},
                                          {"Report Format", "Csv"}, {"Email Address", "a@tolvane.test"}});
    EXPECT_EQ(RunSchedule(Q("Hung")), 1);
    const QStringList log = LogLines(home, Q("Hung"));
    EXPECT_TRUE(log.join(Q("\n")).contains(hung.Address() + Q(" did not answer"))) << log.join(Q("\n")).toStdString();
    QFile::remove(GetPrivateTempFolder() + Q("Hung.csv"));
}
