// Report schedules run as the launcher runs them: the program itself, started with "\s" and
// "\<name>" in its own program folder (TESSARIN_HOME) and temporary folder, against the test
// SMTP sink. A run mails only the report it built now; a run that built nothing mails nothing,
// says why in its log and ends with exit code 1.

#include "data/MailSettings.h"
#include "platform/sqlserver/Database.h"
#include "platform/sqlserver/EmbeddedTestDatabase.h"
#include "platform/win/IniFile.h"
#include "platform/win/Registry.h"
#include "platform/win/Utf16Text.h"
#include "support/FolderFaults.h"
#include "support/ProgramRun.h"
#include "support/SmtpSink.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

using Keys = QList<QPair<QString, QString>>;

// One program folder with the organisation's directory, server EX1 registered with the
// embedded database "Tessarin", and mail settings that reach the sink.
class ReportScheduleRun
{
public:
    ReportScheduleRun() : m_database(Q("Tessarin"), true), m_program(m_database.Home().Path())
    {
        home().WriteFile(Q("add.bin"), EncodeUtf16Le(Q("[EX1]\n[Default]\nName=EX1\n")));
        WriteServerSettings(Q("EX1"));
        smtptest::TrustSink();
        WriteMailSettingsFile(MailSettingsPath(), smtptest::AccountAt(Q("starttls")));
        recipient = smtptest::UniqueAddress(Q("admin"));
    }

    TestHome& home() { return m_database.Home(); }
    void Execute(const QString& sql)
    {
        CDatabase db;
        db.OpenEx(m_database.ConnectionString());
        db.ExecuteSQL(sql);
    }

    // The settings file as the set-up wizard writes it.
    void WriteServerSettings(const QString& server, const QString& database = Q("Tessarin"))
    {
        const QStringList lines = {"pdc", QStringLiteral(TSN_REPORTS_LDIF), "true", "", "", "CORP", server, "true", "", "",
                                   "1", "(embedded)", "false", "", "", database, "30", "30", "", "", ""};
        home().WriteFile(server + Q(".bin"), EncodeUtf16Le(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')));
    }

    // A schedule of the report wizard's keys; `changes` replace or add keys.
    void WriteSchedule(const QString& name, const Keys& changes = {}, const QString& section = QString())
    {
        Keys keys = {{"Server Name", "EX1"},        {"Report Category", "Directory Reports"},
                     {"Report Name", "Mailboxes"},  {"Report Id", "4"},
                     {"Report Format", "Pdf"},      {"Email Address", recipient},
                     {"Subject", "Weekly mailboxes"}, {"Duration", ""}};
        for (const auto& [key, value] : changes) {
            bool replaced = false;
            for (auto& k : keys)
                if (k.first == key) {
                    k.second = value;
                    replaced = true;
                }
            if (!replaced)
                keys.append({key, value});
        }
        QDir().mkpath(home().Path() + Q("RepScheduleDir"));
        CIniFile ini(home().Path() + Q("RepScheduleDir/") + name + Q(".ini"), 0);
        CIniFile::CIniSection* s = ini.AddSection(section.isEmpty() ? name : section);
        for (const auto& [key, value] : keys)
            s->AddKey(key)->SetValue(value);
        ASSERT_TRUE(ini.WriteIni());
    }

    // A scan of EX1 that found two mailboxes of 700 MB: the data of the mailbox size chart (42).
    void AddMailboxSizes()
    {
        Execute(Q("INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EX1')"));
        Execute(Q("INSERT INTO TOLVANE_TBL_SCAN_INFO (SCAN_DATE, SCAN_TYPE, DOAMIN_NAME, SERVER_NAME) "
                  "VALUES ('2026-12-14 08:00:00', 1, 'CORP', 'EX1')"));
        for (const char* user : {"Ann Archer", "Bob Baker"}) {
            Execute(Q("INSERT INTO TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO (EXCHANGE_ID, EXCHANGE_USER_NAME, "
                      "EXCHANGE_USER_MAIL_ADDRESS, IS_EXCHANGE_GROUP_MAIL_ADDRESS) VALUES (1, '%1', 'x', 0)")
                        .arg(Q(user)));
            Execute(Q("INSERT INTO TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO VALUES (1, 1, '%1', 734003200, 1)").arg(Q(user)));
        }
    }

    // A server scanned in May 2009, whose only message and users lie long before last week.
    void AddQuietServer()
    {
        Execute(Q("INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EX1')"));
        Execute(Q("INSERT INTO TOLVANE_TBL_SCAN_INFO (SCAN_DATE, SCAN_TYPE, DOAMIN_NAME, SERVER_NAME) "
                  "VALUES ('2009-05-29 02:00:00.000', 1, 'CORP', 'EX1')"));
        Execute(Q("INSERT INTO TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO (EXCHANGE_ID, EXCHANGE_USER_NAME, "
                  "EXCHANGE_USER_MAIL_ADDRESS, IS_EXCHANGE_GROUP_MAIL_ADDRESS) VALUES (1, 'User 1001', "
                  "'user1@corp.example', 0), (1, 'User 1002', 'user2@corp.example', 0)"));
        Execute(Q("INSERT INTO TOLVANE_TBL_SENDER_ADDRESS (EXCHANGE_ID, SENDER_ADDRESS, IS_EXCHANGE_USER_ID) VALUES "
                  "(1, 'user1@corp.example', 1), (1, 'user2@corp.example', 2)"));
        Execute(Q("INSERT INTO TOLVANE_TBL_MESSAGE_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, SCAN_LOG_ENTRY_DATE, "
                  "SCAN_LOG_ENTRY_TIME, SCAN_LOG_RECIP_ADD_ID, SCAN_LOG_EVENT_ID, SCAN_LOG_MSG_ID, SCAN_LOG_TOTAL_BYTES, "
                  "SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_SUBJECT, SCAN_LOG_SENDER_ADD_ID) VALUES (1, 1, "
                  "'2009-05-12 00:00:00.000', '1900-01-01 10:41:09.512', 2, 1027, '<5d0c81e2.7a13@corp.example>', "
                  "15230, '2009-05-12 10:41:09.512', 'Quarterly figures', 1)"));
    }

    QString TempFolder() const { return m_program.TempFolder(); }
    void LeaveStaleFile(const QString& fileName)
    {
        QDir().mkpath(TempFolder());
        QFile f(TempFolder() + fileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 an older run's report\n");
    }

    // Runs the schedule as the launcher starts its task.
    int Run(const QString& name) { return m_program.Run(QStringLiteral(TESSARIN_BIN), {Q("\\s"), Q("\\") + name}); }

    QStringList Log(const QString& name)
    {
        return QString::fromUtf8(home().ReadFile(Q("ScheduleLogs/") + name + Q(".log"))).split(Q("\r\n"), Qt::SkipEmptyParts);
    }

    QString recipient;

private:
    EmbeddedTestDatabase m_database;
    ProgramRun m_program;
};

QString Joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

} // namespace

TEST(ScheduledReportRun, AReportThatWasNotBuiltIsNotMailed)
{
    TSN_NEED_SMTP_SINK();
    const struct
    {
        const char* title;
        Keys changes;
        const char* server;   // the server whose settings file is removed, or null
        const char* database; // "missing", "empty", "damaged" or null
        const char* why;      // a text the log holds
    } cases[] = {
        {"no settings file", {}, "EX1", nullptr, "EX1.bin"},
        {"report id 999", {{"Report Id", "999"}}, nullptr, nullptr, "999"},
        {"format Exe", {{"Report Format", "Exe"}}, nullptr, nullptr, "\"Exe\""},
        {"unregistered server", {{"Server Name", "EX9"}}, nullptr, nullptr, "EX9"},
        {"missing database", {{"Report Id", "19"}, {"Report Name", "Traffic"}}, nullptr, "missing", "\"Nowhere\" cannot be opened"},
        {"empty database", {{"Report Id", "19"}, {"Report Name", "Traffic"}}, nullptr, "empty", "\"Empty\" cannot be read"},
        {"damaged database", {{"Report Id", "19"}, {"Report Name", "Traffic"}}, nullptr, "damaged", "\"Damaged\" cannot be read"},
        {"never-scanned server", {{"Report Id", "19"}, {"Report Name", "Traffic"}}, nullptr, nullptr, "Daily Traffic(No Data Found)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ReportScheduleRun run;
        run.WriteSchedule(Q("Weekly"), c.changes);
        if (c.server)
            QFile::remove(run.home().Path() + Q(c.server) + Q(".bin"));
        if (c.database) {
            const QString name = Q(c.database) == Q("missing") ? Q("Nowhere")
                                 : Q(c.database) == Q("empty") ? Q("Empty")
                                                               : Q("Damaged");
            run.WriteServerSettings(Q("EX1"), name);
            if (name == Q("Empty")) {
                CDatabase master;
                master.OpenEx(Q("Driver={SQL Server};Server=(embedded);"));
                master.ExecuteSQL(Q("CREATE DATABASE [Empty]"));
            }
            if (name == Q("Damaged"))
                run.home().WriteFile(Q("Databases/Damaged.db"), QByteArray(8192, 'x'));
        }
        // The file this run would mail, left by an older run.
        const QString stale = Q(c.title) == Q("format Exe") ? Q("Mailboxes")
                              : c.database || Q(c.title) == Q("never-scanned server") ? Q("Traffic.pdf")
                                                                                       : Q("Mailboxes.pdf");
        run.LeaveStaleFile(stale);

        EXPECT_EQ(run.Run(Q("Weekly")), 1);
        const QStringList log = run.Log(Q("Weekly"));
        EXPECT_FALSE(log.contains(Q("Schedule report sent successfully."))) << Joined(log).toStdString();
        EXPECT_FALSE(log.contains(Q("Sending mail in process."))) << Joined(log).toStdString();
        EXPECT_TRUE(Joined(log).contains(Q(c.why))) << Joined(log).toStdString();
        EXPECT_TRUE(!log.isEmpty() && (log.last().endsWith(Q("no report was built.")) ||
                                       log.last().endsWith(Q("nothing was mailed."))))
            << Joined(log).toStdString();
        EXPECT_TRUE(smtptest::MessagesTo(run.recipient).isEmpty());
        EXPECT_FALSE(QFile::exists(run.TempFolder() + stale)) << "the older run's file is still there";
    }
}

TEST(ScheduledReportRun, AScheduleFileWithoutItsSectionIsNamedDamaged)
{
    TSN_NEED_SMTP_SINK();
    ReportScheduleRun run;
    run.WriteSchedule(Q("Weekly"), {}, Q("Monthly"));
    EXPECT_EQ(run.Run(Q("Weekly")), 1);
    const QStringList log = run.Log(Q("Weekly"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), Q("The schedule file ") + run.home().Path() + Q("RepScheduleDir/Weekly.ini is damaged: it has no "
                                                                            "section [Weekly]."));
    EXPECT_TRUE(smtptest::MessagesTo(run.recipient).isEmpty());
}

TEST(ScheduledReportRun, ABuiltReportIsMailedAloneInPlaceOfAnOlderOne)
{
    TSN_NEED_SMTP_SINK();
    ReportScheduleRun run;
    run.WriteSchedule(Q("Weekly"), {{"Report Format", "Csv"}});
    run.LeaveStaleFile(Q("Mailboxes.csv"));
    EXPECT_EQ(run.Run(Q("Weekly")), 0);
    const QStringList log = run.Log(Q("Weekly"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), Q("Schedule report sent successfully.")) << Joined(log).toStdString();
    const auto arrived = smtptest::MessagesTo(run.recipient);
    ASSERT_EQ(arrived.size(), 1);
    const smtptest::Mail mail = smtptest::ReadMail(arrived[0].file);
    ASSERT_EQ(mail.attachments.size(), 1);
    EXPECT_EQ(mail.attachments[0].first, Q("Mailboxes.csv"));
    // The CSV writer writes UTF-16.
    const QByteArray& csv = mail.attachments[0].second;
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(csv.constData()), csv.size() / 2);
    EXPECT_TRUE(text.contains(Q("Users with Mailbox"))) << text.toStdString();
    EXPECT_FALSE(csv.contains("older run"));
    EXPECT_FALSE(QFile::exists(run.TempFolder() + Q("Mailboxes.csv")));
}

namespace {

// A schedule's report, and the table that is gone (none when null).
struct DamageCase
{
    const char* title;
    const char* id;
    const char* name;
    const char* dropped;
};

const char* const kMessages = "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO";

struct WeeklyRun
{
    int exitCode;
    QStringList log;
    QList<smtptest::Event> arrived;
};

// The case's report run as the schedule "Weekly" of the keys, its table dropped first.
WeeklyRun RunWeekly(ReportScheduleRun& run, const DamageCase& c, const Keys& keys)
{
    if (c.dropped)
        run.Execute(Q("DROP TABLE ") + Q(c.dropped));
    run.WriteSchedule(Q("Weekly"), keys);
    const int exitCode = run.Run(Q("Weekly"));
    return {exitCode, run.Log(Q("Weekly")), smtptest::MessagesTo(run.recipient)};
}

// A report whose table is gone is no report: the run names the table, says nothing was mailed
// and ends with 1.
void ExpectNotBuilt(const DamageCase& c, const WeeklyRun& r)
{
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Joined(r.log).contains(Q(c.dropped))) << Joined(r.log).toStdString();
    EXPECT_EQ(r.log.value(r.log.size() - 1), Q("The report \"%1\" was not built: nothing was mailed.").arg(Q(c.name)))
        << Joined(r.log).toStdString();
    EXPECT_TRUE(r.arrived.isEmpty());
}

} // namespace

// A chart report whose data could not be read is no report: the run says why, mails nothing
// and ends with 1. One that read its data and found none still goes out, marked so.
TEST(ScheduledReportRun, AChartReportWhoseDataCannotBeReadIsNotMailed)
{
    TSN_NEED_SMTP_SINK();
    const DamageCase cases[] = {
        {"graph view", "6", "Delivery", kMessages},
        {"graph view, delivery status", "8", "Status", kMessages},
        {"pie view", "24", "Growth", kMessages},
        {"graph view, no messages", "6", "Delivery", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ReportScheduleRun run;
        const WeeklyRun r = RunWeekly(run, c, {{"Report Id", Q(c.id)}, {"Report Name", Q(c.name)}});
        if (!c.dropped) {
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.log.value(r.log.size() - 1), Q("Schedule report sent successfully.")) << Joined(r.log).toStdString();
            EXPECT_EQ(r.arrived.size(), 1);
            continue;
        }
        ExpectNotBuilt(c, r);
        EXPECT_FALSE(QFile::exists(run.TempFolder() + Q(c.name) + Q(".pdf")));
    }
}

// A grid report of a quiet week read its data and found none: it goes out with the line that
// says so, as a chart report does. One whose data could not be read is no report: not mailed,
// exit code 1, the database's reason in the log.
TEST(ScheduledReportRun, AGridReportOfAQuietWeekIsMailedOneThatCannotBeReadIsNot)
{
    TSN_NEED_SMTP_SINK();
    const DamageCase cases[] = {
        {"traffic per domain", "32", "Domains", nullptr},
        {"traffic comparison", "23", "Comparison", nullptr},
        {"traffic between users", "81", "Pairs", nullptr},
        {"traffic per domain, damaged", "32", "Domains", kMessages},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ReportScheduleRun run;
        run.AddQuietServer();
        const WeeklyRun r = RunWeekly(run, c,
                                      {{"Report Category", "Mailbox Traffic Reports"}, {"Report Name", Q(c.name)},
                                       {"Report Id", Q(c.id)}, {"Report Format", "Csv"}, {"Duration", "Last Week"},
                                       {"Is Data", "TRUE"}});
        if (c.dropped) {
            ExpectNotBuilt(c, r);
            continue;
        }
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.log.value(r.log.size() - 1), Q("Schedule report sent successfully.")) << Joined(r.log).toStdString();
        ASSERT_EQ(r.arrived.size(), 1);
        const smtptest::Mail mail = smtptest::ReadMail(r.arrived[0].file);
        ASSERT_EQ(mail.attachments.size(), 1);
        EXPECT_EQ(mail.attachments[0].first, Q(c.name) + Q(".csv"));
        const QByteArray& csv = mail.attachments[0].second;
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(csv.constData()), csv.size() / 2);
        QStringList firstCells;
        for (const QString& line : text.split(Q("\r\n")))
            firstCells << line.section(QLatin1Char('\t'), 0, 0);
        EXPECT_TRUE(firstCells.contains(Q("No data found..."))) << text.toStdString();
        EXPECT_FALSE(text.contains(Q("Report completed at"))) << text.toStdString();
    }
}

// A chart report of a quiet month read its data and found none: the page goes out with the
// report's title marked "(No Data Found)". One whose data could not be read is no report: not
// mailed, exit code 1, the database's reason in the log. Every chart report, from the graph
// and the pie view, with each builder among those that cannot read: the servers' table gone
// (no id for the server is no server without data) and, for a growth report, its sizes gone.
TEST(ScheduledReportRun, AChartReportOfAQuietMonthIsMailedOneThatCannotBeReadIsNot)
{
    TSN_NEED_SMTP_SINK();
    const char* const servers = "TOLVANE_TBL_EXCHANGE";
    const DamageCase cases[] = {
        {"delivery times", "6", "Delivery", nullptr},
        {"delivery status", "8", "Status", nullptr},
        {"traffic growth", "24", "Growth", nullptr},
        {"web-mail growth", "27", "Owa", nullptr},
        {"web-mail per weekday", "28", "Owa", nullptr},
        {"web-mail per hour", "29", "Owa", nullptr},
        {"traffic by type", "33", "Types", nullptr},
        {"store sizes", "34", "Stores", nullptr},
        {"store growth", "35", "Stores", nullptr},
        {"mailbox growth", "36", "Mailboxes", nullptr},
        {"mailbox fluctuation", "37", "Mailboxes", nullptr},
        {"public store sizes", "41", "Stores", nullptr},
        {"mailbox sizes", "42", "Mailboxes", nullptr},
        {"public store growth", "43", "Stores", nullptr},
        {"delivery times, no servers", "6", "Delivery", servers},
        {"delivery status, no servers", "8", "Status", servers},
        {"traffic growth, no servers", "24", "Growth", servers},
        {"web-mail growth, no servers", "27", "Owa", servers},
        {"web-mail per weekday, no servers", "28", "Owa", servers},
        {"traffic by type, no servers", "33", "Types", servers},
        {"store sizes, no servers", "34", "Stores", servers},
        {"store growth, no servers", "35", "Stores", servers},
        {"mailbox fluctuation, no servers", "37", "Mailboxes", servers},
        {"mailbox sizes, no servers", "42", "Mailboxes", servers},
        {"public store growth, no sizes", "43", "Stores", "TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ReportScheduleRun run;
        run.AddQuietServer();
        // A scan of the month that found no store and no mailbox.
        run.Execute(Q("INSERT INTO TOLVANE_TBL_SCAN_INFO (SCAN_DATE, SCAN_TYPE, DOAMIN_NAME, SERVER_NAME) "
                      "VALUES ('%1 08:00:00.000', 1, 'CORP', 'EX1')")
                        .arg(QDate::currentDate().addDays(-10).toString(Qt::ISODate)));
        const WeeklyRun r = RunWeekly(run, c,
                                      {{"Report Category", "Graphs"}, {"Report Name", Q(c.name)}, {"Report Id", Q(c.id)},
                                       {"Report Format", "Html"}, {"Duration", "Last 30 Days"}});
        if (c.dropped) {
            ExpectNotBuilt(c, r);
            continue;
        }
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.log.value(r.log.size() - 1), Q("Schedule report sent successfully.")) << Joined(r.log).toStdString();
        if (r.arrived.size() != 1) {
            ADD_FAILURE() << r.arrived.size() << " mails arrived";
            continue;
        }
        // The page, and beside it only the empty charts it shows (the pie view's reports).
        QString page;
        QStringList pictures;
        for (const auto& [name, bytes] : smtptest::ReadMail(r.arrived[0].file).attachments) {
            if (name == Q(c.name) + Q(".html"))
                page = QString::fromUtf8(bytes);
            else
                pictures << name;
        }
        EXPECT_TRUE(page.contains(Q("(No Data Found)"))) << page.toStdString();
        for (const QString& picture : pictures)
            EXPECT_TRUE(page.contains(Q("src=\"") + picture + Q("\""))) << picture.toStdString();
    }
}

// A chart report mailed as an HTML page: the page refers to the pictures this run saved, the
// mail carries each of them and no other; a report without data has no picture to refer to.
// Pictures of the same names that another run (an interactive save at the same time) keeps
// in the temporary folder are neither mailed nor touched.
TEST(ScheduledReportRun, AChartPageGoesWithItsOwnPictures)
{
    TSN_NEED_SMTP_SINK();
    const struct
    {
        const char* title;
        const char* id;
        bool data;
        QStringList pictures;
    } cases[] = {
        {"mailbox sizes", "42", true, {Q("42.bmp")}},
        {"delivery times without messages", "6", false, {}},
    };
    const QByteArray others = "BM another run's picture";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ReportScheduleRun run;
        if (c.data)
            run.AddMailboxSizes();
        run.WriteSchedule(Q("Nightly"), {{"Report Id", Q(c.id)}, {"Report Name", Q("Charts")}, {"Report Format", Q("Html")}});
        QDir().mkpath(run.TempFolder());
        for (const char* name : {"42.bmp", "1.bmp", "2.bmp"}) {
            QFile other(run.TempFolder() + Q(name));
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write(others);
        }
        ASSERT_EQ(run.Run(Q("Nightly")), 0) << Joined(run.Log(Q("Nightly"))).toStdString();
        const auto arrived = smtptest::MessagesTo(run.recipient);
        ASSERT_EQ(arrived.size(), 1);
        const smtptest::Mail mail = smtptest::ReadMail(arrived[0].file);
        QString page;
        QStringList attached;
        for (const auto& [name, bytes] : mail.attachments) {
            if (name == Q("Charts.html")) {
                page = QString::fromUtf8(bytes);
                continue;
            }
            attached << name;
            EXPECT_NE(bytes, others) << name.toStdString();
            EXPECT_FALSE(QImage::fromData(bytes).isNull()) << name.toStdString();
        }
        ASSERT_FALSE(page.isEmpty());
        QStringList referred;
        static const QRegularExpression source(Q("src=\"([^\"]*)\""));
        for (auto it = source.globalMatch(page); it.hasNext();)
            referred << it.next().captured(1);
        EXPECT_EQ(referred, c.pictures);
        EXPECT_EQ(attached, c.pictures);
        for (const char* name : {"42.bmp", "1.bmp", "2.bmp"}) {
            QFile other(run.TempFolder() + Q(name));
            ASSERT_TRUE(other.open(QIODevice::ReadOnly)) << name;
            EXPECT_EQ(other.readAll(), others) << name;
        }
    }
}

// A chart report mailed as Word arrives where mail over 10 MB is refused, as it is by default:
// its picture goes as PNG, in its own shape, and the document stays under a megabyte.
TEST(ScheduledReportRun, AWordChartReportIsSmallEnoughToBeDelivered)
{
    TSN_NEED_SMTP_SINK();
    ReportScheduleRun run;
    run.AddMailboxSizes();
    run.WriteSchedule(Q("Sizes"), {{"Report Id", Q("42")}, {"Report Name", Q("Charts")}, {"Report Format", Q("Word")}});
    ASSERT_EQ(run.Run(Q("Sizes")), 0) << Joined(run.Log(Q("Sizes"))).toStdString();
    const auto arrived = smtptest::MessagesTo(run.recipient);
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_LT(QFileInfo(arrived[0].file).size(), 10 * 1000 * 1000);
    QByteArray document;
    for (const auto& [name, bytes] : smtptest::ReadMail(arrived[0].file).attachments)
        if (name == Q("Charts.doc"))
            document = bytes;
    ASSERT_FALSE(document.isEmpty());
    EXPECT_LT(document.size(), 1000 * 1000);
    static const QRegularExpression picture(Q("\\\\pict\\\\pngblip\\\\picw\\d+\\\\pich\\d+\\\\picwgoal\\d+\\\\pichgoal\\d+"
                                              "\\\\picscalex(\\d+)\\\\picscaley(\\d+)"));
    const QRegularExpressionMatch m = picture.match(QString::fromLatin1(document));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1), m.captured(2));
}

// A schedule of a report that offers a period but stores none (an empty "Duration") keeps the
// dates of its filter, here all of them: the messages of May 2009 are reported. A server
// whose messages are stored but that has no scan of its own is never scanned for the traffic
// reports (the never-scanned case above): that, and not the empty period, ends such a run.
TEST(ScheduledReportRun, AnEmptyDurationKeepsTheFiltersDates)
{
    TSN_NEED_SMTP_SINK();
    ReportScheduleRun run;
    run.Execute(Q("INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EX1')"));
    run.Execute(Q("INSERT INTO TOLVANE_TBL_SCAN_INFO (SCAN_DATE, SCAN_TYPE, DOAMIN_NAME, SERVER_NAME) "
                  "VALUES ('2009-05-29 02:00:00.000', 1, 'CORP', 'EX1')"));
    run.Execute(Q("INSERT INTO TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO (EXCHANGE_ID, EXCHANGE_USER_NAME, "
                  "EXCHANGE_USER_MAIL_ADDRESS, IS_EXCHANGE_GROUP_MAIL_ADDRESS) VALUES (1, 'User 1001', "
                  "'user1@corp.example', 0), (1, 'User 1002', 'user2@corp.example', 0)"));
    run.Execute(Q("INSERT INTO TOLVANE_TBL_SENDER_ADDRESS (EXCHANGE_ID, SENDER_ADDRESS, IS_EXCHANGE_USER_ID) VALUES "
                  "(1, 'user1@corp.example', 1), (1, 'user2@corp.example', 2), (1, 'partner7@domain7.example', 0)"));
    const char* rows[][5] = {
        // recipient, event, message id, bytes, sender
        {"2", "1027", "<7f3a91c2.4410@corp.example>", "15230", "1"},
        {"2", "1028", "<7f3a91c2.4410@corp.example>", "15230", "1"},
        {"3", "1027", "<0be5d27a.9f01@corp.example>", "48811", "1"},
        {"1", "1028", "<c41d6e08.22b7@domain7.example>", "2210", "3"},
    };
    for (const auto& r : rows)
        run.Execute(Q("INSERT INTO TOLVANE_TBL_MESSAGE_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, SCAN_LOG_ENTRY_DATE, "
                      "SCAN_LOG_ENTRY_TIME, SCAN_LOG_RECIP_ADD_ID, SCAN_LOG_EVENT_ID, SCAN_LOG_MSG_ID, SCAN_LOG_TOTAL_BYTES, "
                      "SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_SUBJECT, SCAN_LOG_SENDER_ADD_ID) VALUES (1, 1, "
                      "'2009-05-12 00:00:00.000', '1900-01-01 10:41:09.512', %1, %2, '%3', %4, '2009-05-12 10:41:09.512', "
                      "'Quarterly figures', %5)")
                        .arg(Q(r[0]), Q(r[1]), Q(r[2]), Q(r[3]), Q(r[4])));
    run.WriteSchedule(Q("Daily"), {{"Report Category", "Mailbox Traffic Reports"}, {"Report Name", "Daily traffic"},
                                   {"Report Id", "19"}, {"Report Format", "Csv"}});
    EXPECT_EQ(run.Run(Q("Daily")), 0);
    const QStringList log = run.Log(Q("Daily"));
    EXPECT_EQ(log.value(log.size() - 1), Q("Schedule report sent successfully.")) << Joined(log).toStdString();
    const auto arrived = smtptest::MessagesTo(run.recipient);
    ASSERT_EQ(arrived.size(), 1);
    const QByteArray csv = smtptest::ReadMail(arrived[0].file).attachments.value(0).second;
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(csv.constData()), csv.size() / 2);
    EXPECT_TRUE(text.contains(Q("user1@corp.example"))) << text.toStdString();
    EXPECT_TRUE(text.contains(Q("5/12/2009"))) << text.toStdString();
}

// A chart report whose pictures or page cannot be written (the temporary folder is full) is
// not mailed: the run ends with 1 and its log names the folder and the reason.
TEST(ScheduledReportRun, AChartReportThatCannotBeWrittenIsNotMailed)
{
    TSN_NEED_SMTP_SINK();
    ReportScheduleRun run;
    run.WriteSchedule(Q("Weekly"), {{"Report Id", "6"}, {"Report Name", "Delivery"}, {"Report Format", "Html"}});
    const QString folder = QDir::cleanPath(run.TempFolder());
    NearlyFullFolder full(QFileInfo(folder).path(), 64, 0);
    if (!full.IsMade())
        GTEST_SKIP() << "no file system can be mounted here";
    EXPECT_EQ(run.Run(Q("Weekly")), 1);
    const QStringList log = run.Log(Q("Weekly"));
    EXPECT_TRUE(Joined(log).contains(Q(" could not be written to the folder %1: No space left on device.").arg(folder)))
        << Joined(log).toStdString();
    EXPECT_EQ(log.value(log.size() - 1), Q("The report \"Delivery\" was not built: nothing was mailed.")) << Joined(log).toStdString();
    EXPECT_TRUE(smtptest::MessagesTo(run.recipient).isEmpty());
}

// What a run leaves in the program folder (the registry file with the mail settings' trust,
// the mail settings, the schedule, the database and its journal, the log) is its user's alone,
// whatever the umask the run was started with. Only the two files this test writes itself
// are left out.
TEST(ScheduledReportRun, TheProgramFolderIsOwnerOnlyWhateverTheUmask)
{
    TSN_NEED_SMTP_SINK();
    for (const mode_t mask : {mode_t(022), mode_t(0)}) {
        SCOPED_TRACE(mask);
        const mode_t old = ::umask(mask);
        {
            ReportScheduleRun run;
            run.WriteSchedule(Q("Weekly"), {{"Report Id", "6"}, {"Report Name", "Delivery"}});
            EXPECT_EQ(run.Run(Q("Weekly")), 0) << Joined(run.Log(Q("Weekly"))).toStdString();
            ::umask(old);
            const QString folder = QDir::cleanPath(run.home().Path());
            QStringList seen;
            QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString name = path.mid(folder.size() + 1);
                if (name == Q("add.bin") || name == Q("EX1.bin"))
                    continue;
                struct stat st {};
                ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << name.toStdString();
                const mode_t want = S_ISDIR(st.st_mode) ? 0700 : 0600;
                EXPECT_EQ(st.st_mode & 07777, want) << name.toStdString() << " is " << std::oct << (st.st_mode & 07777);
                seen << name;
            }
            for (const char* expected : {"Registry.ini", "Settings/MailSettings.ini", "RepScheduleDir/Weekly.ini",
                                         "ScheduleLogs/Weekly.log", "ScheduleLogs", "Databases"})
                EXPECT_TRUE(seen.contains(Q(expected))) << expected << "\n" << Joined(seen).toStdString();
        }
        ::umask(old);
    }
}

// A run that nobody watches changes no setting: Registry.ini, with the panes' positions the
// user left, is as it was, whatever the run's windows did.
TEST(ScheduledReportRun, ARunLeavesTheSettingsAsTheUserLeftThem)
{
    TSN_NEED_SMTP_SINK();
    ReportScheduleRun run;
    WriteRegistryInt(ProductRegistryKey() + Q("\\splt\\init_v1048"), Q("VertSplitPos"), 333);
    WriteRegistryInt(ProductRegistryKey() + Q("\\splt\\init_h1047"), Q("HorizSplitPos"), 250);
    const QByteArray before = run.home().ReadFile(Q("Registry.ini"));
    run.WriteSchedule(Q("Weekly"), {{"Report Format", "Csv"}});
    EXPECT_EQ(run.Run(Q("Weekly")), 0) << Joined(run.Log(Q("Weekly"))).toStdString();
    EXPECT_EQ(smtptest::MessagesTo(run.recipient).size(), 1);
    EXPECT_EQ(DecodeUtf16Le(run.home().ReadFile(Q("Registry.ini"))), DecodeUtf16Le(before));
}
