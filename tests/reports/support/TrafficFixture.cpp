/*
 * Fills one database per suite by writing the files of two servers, EXCH1 and EXCH2, and running
 * the application's own scan over them, then gives each test a fresh connection, filter, host and
 * grid. SetUpTestSuite writes the logs and schedules into the database's home folder, scans, and
 * finally patches two sender addresses. SetUp and Run then work on that shared data, so a test
 * that changes rows changes them for the tests after it.
 */
#include "reports/support/TrafficFixture.h"

#include "app/ScanHost.h"
#include "app/TessarinApp.h"
#include "data/CancelFlag.h"
#include "data/MorvikDatabase.h"
#include "gridctrl/GridCtrl.h"
#include "platform/sqlserver/EmbeddedTestDatabase.h"
#include "platform/win/IniFile.h"
#include "platform/win/Utf16Text.h"

#include <QDateTime>
#include <QDir>

// Owned by the suite: created in SetUpTestSuite, deleted in TearDownTestSuite, and null outside
// that span. SetUp and the tests rely on it being there.
EmbeddedTestDatabase* TrafficReportFixture::s_database = nullptr;

namespace {

const QString kLdif = QStringLiteral(TSN_TRAFFIC_LDIF);
const QString kDatabase = QStringLiteral("Traffic");

// One line of a tracking log of the comma-separated layout: the entry stamp (UTC, with
// milliseconds), the event word, the message id, the recipients (";" between them), the
// size, the subject, the sender and the origination stamp.
struct Track
{
    QString stamp;
    const char* event;
    QString id;
    QString recipients;
    qint64 bytes;
    QString subject;
    QString sender;
    // May be empty, in which case Line writes the entry stamp in its place.
    QString origination;
};

// The 26 names here and the 26 values Line writes must stay in the same order; adding a column
// means changing both.
QByteArray LogHeader()
{
    return "#Software: Microsoft Exchange Server\r\n#Version: 8.0.0.0\r\n#Log-type: Message Tracking Log\r\n"
           "#Fields: date-time,client-ip,client-hostname,server-ip,server-hostname,source-context,connector-id,"
           "source,event-id,internal-message-id,message-id,recipient-address,recipient-status,total-bytes,"
           "recipient-count,related-recipient-address,reference,message-subject,sender-address,return-path,"
           "message-info,directionality,tenant-id,original-client-ip,original-server-ip,custom-data\r\n";
}

QByteArray Line(const Track& t)
{
    // Counts separators plus one: "a;b" gives 2. An empty recipient text would also give 1.
    const int recipients = int(t.recipients.count(QLatin1Char(';'))) + 1;
    // The subject is written between quotes, so a comma in it stays in one column; a quote inside
    // it has to be doubled.
    QString subject = t.subject;
    subject.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // The arg calls fill the markers in ascending order: four texts, then bytes as %5 and
    // recipients as %6, then the last three. The subject goes in with the last call, so a "%8" in
    // it survives, but id and recipients must not contain such markers. %8 appears twice, which
    // puts the sender in both sender-address and return-path.
    return QStringLiteral("%1,10.0.0.5,client1,10.0.0.1,EXCH,,,SMTP,%2,1,%3,%4,250,%5,%6,,,\"%7\",%8,%8,%9,,,,,\r\n")
        .arg(t.stamp, QLatin1String(t.event), t.id, t.recipients)
        .arg(t.bytes)
        .arg(recipients)
        .arg(subject, t.sender, t.origination.isEmpty() ? t.stamp : t.origination)
        .toUtf8();
}

// A message sent and, unless delivered is empty, delivered: the two lines.
QByteArray Delivery(const QString& id, const QString& sender, const QString& recipient, qint64 bytes,
                    const QString& subject, const QString& sent, const QString& delivered)
{
    // Both lines carry the sent time as origination, so the delivery time can be worked out from
    // the DELIVER line alone: for d1, 10:00:04 less 10:00:00 is 4 s.
    QByteArray lines = Line({sent, "SEND", id, recipient, bytes, subject, sender, sent});
    if (!delivered.isEmpty())
        lines += Line({delivered, "DELIVER", id, recipient, bytes, subject, sender, sent});
    return lines;
}

QByteArray Exch1TrackingLog()
{
    const QString ann = QStringLiteral("ann@traffic.test");
    const QString bob = QStringLiteral("bob@traffic.test");
    const QString cy = QStringLiteral("cy@traffic.test");
    const QString pat = QStringLiteral("pat@partner.example");
    QByteArray log = LogHeader();
    log += Delivery("<d1@traffic.test>", ann, bob, 1000, "Weekly report", "2011-03-05T10:00:00.000Z",
                    "2011-03-05T10:00:04.000Z");
    log += Delivery("<d2@traffic.test>", ann, cy, 1536, "Budget report", "2011-03-05T10:00:00.000Z",
                    "2011-03-05T10:00:05.000Z");
    log += Delivery("<d3@traffic.test>", bob, ann, 2048, "O'Brien -- notes", "2011-03-05T11:00:00.000Z",
                    "2011-03-05T11:00:10.000Z");
    // Delivered three seconds before it was sent, as with two clocks that disagree, which gives a
    // negative delivery time.
    log += Delivery("<d4@traffic.test>", cy, ann, 500, "Lunch", "2011-03-05T12:00:10.000Z", "2011-03-05T12:00:07.000Z");
    // Only 0.2 s apart, but the stamps fall in different seconds (00 and 01), so by whole seconds
    // the delivery takes 1 s.
    log += Delivery("<d6@traffic.test>", bob, cy, 300, "Fractions", "2011-03-05T13:00:00.900Z",
                    "2011-03-05T13:00:01.100Z");
    log += Delivery("<d7@traffic.test>", ann, pat, 4096, "Offer", "2011-03-05T14:00:00.000Z", QString());
    // A DELIVER line with no SEND before it is mail that was only received. Its empty origination
    // becomes its own stamp.
    log += Line({"2011-03-05T15:00:00.000Z", "DELIVER", "<e1@partner.example>", ann, 8192, "Reply", pat, ""});
    // Sent on 5 March and delivered on 6 March, so the day it counts for depends on which stamp is
    // used.
    log += Delivery("<d5@traffic.test>", ann, bob, 700, "Late note", "2011-03-05T23:59:58.000Z",
                    "2011-03-06T00:00:03.000Z");
    // Each size fits a signed 32-bit integer, the first two being its largest value, but the sum
    // is 5368709120, exactly 5 GB of 1024-based units. A total kept in 32 bits would overflow.
    const qint64 big[] = {2147483647, 2147483647, 1073741826};
    for (int i = 0; i < 3; ++i)
        log += Delivery(QStringLiteral("<big%1@traffic.test>").arg(i + 1), bob, pat, big[i], "Archive",
                        QStringLiteral("2011-03-07T08:0%1:00.000Z").arg(i), QString());
    log += Line({"2011-03-08T09:00:00.000Z", "DELIVER", "<e2@partner.example>", bob, 100, "Invoice", pat, ""});
    log += Line({"2011-03-08T09:30:00.000Z", "DELIVER", "<e3@traffic.test>", cy, 200, "Memo", ann, ""});
    // Indexes 0 to 11 fall on 9 March at 08:00 to 19:00, and 12 to 14 on 10 March at 08:00 to
    // 10:00, since the hour restarts through i % 12. The padding turns 8 into "08", which the
    // stamp format needs.
    for (int i = 0; i < 15; ++i) {
        const QString day = i < 12 ? QStringLiteral("2011-03-09") : QStringLiteral("2011-03-10");
        log += Delivery(QStringLiteral("<n%1@traffic.test>").arg(i + 1), cy, bob, 100, QStringLiteral("Note %1").arg(i + 1),
                        day + QStringLiteral("T%1:00:00.000Z").arg(8 + i % 12, 2, 10, QLatin1Char('0')), QString());
    }
    // The scan stores these two addresses without linking them to Ann. SetUpTestSuite names the
    // same two in its UPDATE, so change them in both places.
    log += Delivery("<a1@traffic.test>", "ann.archer@traffic.test", bob, 111, "From the second address",
                    "2011-03-11T09:00:00.000Z", QString());
    log += Delivery("<a2@traffic.test>", "a.archer@traffic.test", bob, 222, "From the third address",
                    "2011-03-11T10:00:00.000Z", QString());
    return log;
}

QString Stamp(int daysAgo, const char* time)
{
    return TrafficReportFixture::Today().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
           QLatin1String(time) + QLatin1Char('Z');
}

QByteArray Exch2TrackingLog()
{
    const QString ann = QStringLiteral("ann@traffic.test");
    const QString bob = QStringLiteral("bob@traffic.test");
    const QString pat = QStringLiteral("pat@partner.example");
    QByteArray log = LogHeader();
    // The two sizes straddle a unit boundary: 1048576 bytes is exactly 1 MB of 1024-based units,
    // and 1048575 in the next message is one byte short of it.
    log += Delivery("<r1@traffic.test>", ann, bob, 1048576, "Recent", Stamp(1, "10:00:00.000"), Stamp(1, "10:00:02.000"));
    log += Delivery("<r2@traffic.test>", ann, pat, 1048575, "Recent out", Stamp(1, "11:00:00.000"), QString());
    log += Line({Stamp(3, "09:00:00.000"), "DELIVER", "<r3@partner.example>", ann, 2048, "Recent in", pat, ""});
    // Forty days back is more than a month whichever day the tests run, while the other messages
    // are at most three days old.
    log += Delivery("<r4@traffic.test>", bob, ann, 500, "Long ago", Stamp(40, "10:00:00.000"), QString());
    return log;
}

// Each line must give its values in the order of this #Fields line, parted by single spaces. A
// space inside a path is therefore written as "+".
QByteArray WebLog(const QStringList& lines)
{
    return "#Fields: date time cs-uri-stem cs-username c-ip cs-method\r\n" + lines.join(QStringLiteral("\r\n")).toUtf8() +
           "\r\n";
}

// Date and time are separate columns in a web log, so a space joins them where Stamp puts "T", and
// there is no "Z".
QString WebStamp(int daysAgo, const char* time)
{
    return TrafficReportFixture::Today().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           QLatin1String(time);
}

// A registered server of the fixture: its settings file, shares, logs and scan schedule.
void WriteServer(TestHome& home, const QString& server, const QByteArray& trackingLog, const QByteArray& webLog)
{
    // The settings file has no keys: a value is known by its line index, and those not set here
    // stay as empty lines. Inserting a line would shift all values after it.
    QStringList lines(21, QString());
    lines[1] = kLdif;
    lines[2] = QStringLiteral("true");
    lines[6] = server;
    lines[11] = QStringLiteral("(embedded)");
    lines[15] = kDatabase;
    home.WriteFile(server + QStringLiteral(".bin"), EncodeUtf16Le(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')));
    const QString share = QStringLiteral("Shares/") + server + QStringLiteral("/D$/");
    QDir().mkpath(home.Path() + share);
    {
        // The section is written without keys; what this file supplies is the Exchange version
        // key's presence under the server's share folder.
        CIniFile registry(home.Path() + QStringLiteral("Shares/") + server + QStringLiteral("/registry.ini"), 0);
        registry.AddSection(QStringLiteral("HKLM\\SOFTWARE\\Microsoft\\Exchange\\v8.0"));
        registry.WriteIni();
    }
    // The log folders written here must match the LogPath values below: "D:\logs\tracking" there
    // is Shares/<server>/D$/logs/tracking here.
    home.WriteFile(share + QStringLiteral("logs/tracking/MSGTRK20110305-1.LOG"), trackingLog);
    home.WriteFile(share + QStringLiteral("logs/w3svc1/u_ex110305.log"), webLog);
    // The fixed sizes, 4096 and 1024 bytes, give store sizes a test can predict, 5120 together.
    home.WriteFile(share + QStringLiteral("mdbdata/priv1.edb"), QByteArray(4096, 'e'));
    home.WriteFile(share + QStringLiteral("mdbdata/priv1.stm"), QByteArray(1024, 's'));

    QDir().mkpath(home.Path() + QStringLiteral("SchScan"));
    CIniFile ini(home.Path() + QStringLiteral("SchScan/") + server + QStringLiteral(".ini"), 0);
    CIniSection* info = ini.AddSection(QStringLiteral("ScheduleInfo"));
    // Both current-credential switches are TRUE, and the account names and passwords beside them
    // are left empty.
    const QList<QPair<QString, QString>> keys{
        {"PDCName", ""},          {"DCName", kLdif},          {"ScanType", "FULL"},
        {"ScheduleName", server}, {"SQLServerName", "(embedded)"}, {"SQLAuthMode", "FALSE"},
        {"SQLLoginName", ""},     {"SQLLoginPasword", ""},     {"SQLDatabaseName", kDatabase},
        {"CurrentDomainCredential", "TRUE"}, {"DomainUserName", ""}, {"DomainUserPassword", ""},
        {"DomainName", "TRAFFIC"}, {"ExchangeServerName", server}, {"CurrentExchangeCredential", "TRUE"},
        {"ExchangeUserName", ""}, {"ExchangeUserPassword", ""}};
    for (const auto& k : keys)
        info->AddKey(k.first)->SetValue(k.second);
    CIniSection* logs = ini.AddSection(QStringLiteral("LogPath"));
    // One location is a local drive path and the other a network path through D$, so the scan
    // meets both forms.
    logs->AddKey(QStringLiteral("MessageTrackingFileLocation"))->SetValue(QStringLiteral("D:\\logs\\tracking"));
    logs->AddKey(QStringLiteral("IISFileLocation"))->SetValue(QStringLiteral("\\\\") + server + QStringLiteral("\\D$\\logs\\w3svc1"));
    logs->AddKey(QStringLiteral("ExchangeUserDN"))->SetValue(QString());
    // One value packs several parts with "/" between them: the database path, the store name, the
    // storage group and further marks. The path itself uses only backslashes, so it stays whole
    // when the value is split.
    ini.AddSection(QStringLiteral("InformationStoreEDBPath"))
        ->AddKey(QStringLiteral("path0"))
        ->SetValue(QStringLiteral("\\\\") + server + QStringLiteral("\\D$\\mdbdata\\priv1.edb/Mailbox Store (") + server +
                   QStringLiteral(")/First Storage Group/1/-/-/-"));
    ini.AddSection(QStringLiteral("InformationStoreSTMPath"))
        ->AddKey(QStringLiteral("path0"))
        ->SetValue(QStringLiteral("\\\\") + server + QStringLiteral("\\D$\\mdbdata\\priv1.stm"));
    ini.WriteIni();
}

// The command line has to be set before InitInstance. For EXCH1 the argument is "^EXCH1", the name
// its schedule file in SchScan bears. The exit code is returned, and the caller expects 0.
int ScanServer(const QString& server)
{
    theApp.SetCommandLine({QStringLiteral("tessarin"), QStringLiteral("^") + server});
    theApp.InitInstance();
    return theApp.ExitInstance();
}

} // namespace

// Taken in UTC because the log stamps are UTC; a local date could be a day off near midnight.
QDate TrafficReportFixture::Today()
{
    return QDateTime::currentDateTimeUtc().date();
}

void TrafficReportFixture::SetUpTestSuite()
{
    // Puts the default services back, since another suite in the same process may have replaced
    // them.
    GetScanServices() = DefaultScanServices();
    // Comes before the files are written, because they go into the home folder this object
    // provides.
    s_database = new EmbeddedTestDatabase(kDatabase);
    TestHome& home = s_database->Home();
    // Ann's account is spelt both "ann" and "Ann", so a report that groups by account meets both
    // spellings. The long path of bob's line holds several "+" signs.
    WriteServer(home, QStringLiteral("EXCH1"), Exch1TrackingLog(),
                WebLog({"2011-03-05 09:00:00 /exchange/ann/Inbox/ TRAFFIC\\ann 10.0.0.9 GET",
                        "2011-03-05 09:30:00 /exchange/ann/Drafts/ TRAFFIC\\ann 10.0.0.9 POST",
                        "2011-03-05 14:00:00 /exchange/bob/Sent+Items/Quarterly+figures+for+the+board+meeting+of+March/ "
                        "TRAFFIC\\bob 10.0.0.8 GET",
                        "2011-03-07 09:15:00 /exchange/ann/Inbox/ TRAFFIC\\Ann 10.0.0.9 GET",
                        "2011-03-14 10:00:00 /exchange/ann/Calendar/ TRAFFIC\\Ann 10.0.0.9 GET"}));
    WriteServer(home, QStringLiteral("EXCH2"), Exch2TrackingLog(),
                WebLog({WebStamp(1, "09:00:00") + QStringLiteral(" /exchange/ann/Inbox/ TRAFFIC\\ann 10.0.0.9 GET"),
                        WebStamp(1, "10:00:00") + QStringLiteral(" /exchange/bob/Inbox/ TRAFFIC\\bob 10.0.0.8 GET"),
                        WebStamp(5, "08:00:00") + QStringLiteral(" /exchange/ann/Inbox/ TRAFFIC\\ann 10.0.0.9 GET"),
                        WebStamp(45, "08:00:00") + QStringLiteral(" /exchange/bob/Inbox/ TRAFFIC\\bob 10.0.0.8 GET")}));
    // A failed scan puts its own log into the test output. The assertion also leaves this method
    // at once, so the address update below does not run on a half-filled database.
    for (const char* server : {"EXCH1", "EXCH2"})
        ASSERT_EQ(ScanServer(QString::fromLatin1(server)), 0)
            << home.ReadFile(QStringLiteral("ScheduleScanLogs/") + QLatin1String(server) + QStringLiteral(".log")).toStdString();

    // Ann's two further addresses: a scan links an address to a user only by the user's mail
    // address or name.
    CMorvikDatabase db;
    ASSERT_EQ(db.Open(s_database->ConnectionString()), 1);
    QString ann;
    // The server is part of the condition because both directories name the same fixture users,
    // and the id wanted is Ann's under EXCH1.
    ASSERT_TRUE(db.QueryValue(QStringLiteral("SELECT EXCHANGE_USER_ID FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO WHERE "
                                             "EXCHANGE_USER_NAME = 'Ann Archer' AND EXCHANGE_ID = (SELECT EXCHANGE_ID FROM "
                                             "TOLVANE_TBL_EXCHANGE WHERE EXCHANGE_NAME = 'EXCH1')"),
                              ann));
    // Has to follow the scans, which create the address rows. The values are bound to the question
    // marks in order: the user id, then the two addresses.
    ASSERT_TRUE(db.ExecuteSQL(QStringLiteral("UPDATE TOLVANE_TBL_SENDER_ADDRESS SET IS_EXCHANGE_USER_ID = ? WHERE "
                                             "SENDER_ADDRESS = ? OR SENDER_ADDRESS = ?"),
                              {ann.toInt(), QStringLiteral("ann.archer@traffic.test"), QStringLiteral("a.archer@traffic.test")}))
        << db.GetLastError().toStdString();
}

void TrafficReportFixture::TearDownTestSuite()
{
    // The scans left their command line and server name in globals, which would otherwise carry
    // over into later suites of the same program.
    theApp.SetCommandLine({QStringLiteral("tessarin")});
    g_strExchangeServer.clear();
    delete s_database;
    s_database = nullptr;
}

void TrafficReportFixture::SetUp()
{
    g_bCancelRequested = false;
    m_host = FakeReportHost();
    // FakeReportHost starts with "EX1", which this database does not hold, so the name is replaced
    // by a scanned server.
    m_host.currentServer = QStringLiteral("EXCH1");
    m_filter = CFilter();
    m_settings = ServerSettings();
    m_settings.m_bLoaded = true;
    m_settings.m_strDirectoryServer = kLdif;
    m_settings.m_strDomainName = QStringLiteral("TRAFFIC");
    // If this fails, SetUp stops here and the test body is skipped, but TearDown still runs, with
    // no window made yet.
    ASSERT_TRUE(m_db.Open(s_database->ConnectionString(), 15, 60)) << m_db.GetLastError().toStdString();
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    m_grid = new CGridCtrl();
    m_grid->Create(QRect(0, 0, 900, 700), m_window.get());
}

void TrafficReportFixture::TearDown()
{
    g_bCancelRequested = false;
    // Closes this test's connection while the database still exists; the suite deletes it only
    // after the last test.
    m_db.Close();
    m_window.reset();
}

// Unlike the directory fixture's request, this one also carries the open connection as its record
// set. The pointers are valid only while the fixture lives.
ReportRequest TrafficReportFixture::Request(int reportId)
{
    ReportRequest r;
    r.reportId = reportId;
    r.grid = m_grid;
    r.recordSet = &m_db;
    r.filter = &m_filter;
    r.settings = &m_settings;
    r.host = &m_host;
    return r;
}

bool TrafficReportFixture::Run(GridReportBuilder builder, int reportId, CErrorInfo& error)
{
    return builder(error, Request(reportId));
}

// The texts reach the filter unparsed, so 5 March 2011 must be written "3-5-2011". The period
// lasts for one test, as SetUp makes a new filter.
void TrafficReportFixture::SetPeriod(const char* start, const char* end)
{
    m_filter.SetDateRange(false, QString::fromLatin1(start), QString::fromLatin1(end));
}

void TrafficReportFixture::SelectUsers(const QStringList& names, const QStringList& accounts)
{
    m_filter.SetUsers(false, names);
    // Assigned even when no accounts are given, so a second call without them clears those of the
    // first.
    m_filter.m_arrAccountNames = accounts;
}

// Only the first value is returned, and an empty text if there are no rows. A failing statement
// marks the test as failed but lets it continue.
QString TrafficReportFixture::Value(const QString& sql)
{
    QStringList values;
    EXPECT_TRUE(m_db.QueryColumn(sql, values)) << m_db.GetLastError().toStdString();
    return values.value(0);
}
