// The web-mail log scanner on fixture W3C logs. TZ is Europe/Berlin.
#include "FakeScanDatabase.h"

#include "app/TessarinApp.h"
#include "scan/IisLogScanner.h"
#include "scan/ScanControls.h"
#include "scan/ScanFlags.h"
#include "app/ScanHost.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace {

// Twelve columns, in the order in which Line() writes its values. The two must change together,
// because a value gets its meaning from its place in the "#Fields:" line.
const QByteArray kHeader = "#Software: Microsoft Internet Information Services 6.0\r\n#Version: 1.0\r\n"
                           "#Fields: date time s-computername s-ip cs-method cs-uri-stem cs-uri-query cs-username "
                           "c-ip cs(Cookie) sc-bytes cs-bytes\r\n";

// One request of May 1, 2009 under kHeader, its time in UTC. The trailing 5120 and 300 are
// sc-bytes and cs-bytes, which the rows hold as kBytesOut and kBytesIn. A "-" stands for a missing
// value, so the defaults mean no cookie and no query.
QByteArray Line(const QString& stem, const QString& user = "CORP\\Anna", const QString& cookie = "-",
                const QString& time = "10:00:00", const QString& query = "-")
{
    // The five texts go into one arg() call, which replaces all places in one pass: a "%" followed
    // by a digit inside a stem or query is not taken for a place.
    return QStringLiteral("2009-05-01 %1 SRV1 10.0.0.1 GET %2 %3 %4 10.0.0.9 %5 5120 300\r\n")
        .arg(time, stem, query, user, cookie)
        .toUtf8();
}

// Places of the values bound to ScanSql::kInsertIisLog, counted from 0. They follow the
// statement's order, not the log's: the stem comes before the time, and kScanned at 11 is the last
// of the twelve.
enum { kScanId, kStem, kWhen, kClientIp, kBytesIn, kBytesOut, kMethod, kServerIp, kServerName, kResource, kUser, kScanned };

// Gives a test a temporary home with the log folder "w3svc1", a fake database that keeps the bound
// rows, and a scanner set to that folder. Tests write logs with Log(), run ScanFolder() and read
// single columns back with Column().
class IisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scanned server's name reaches the rows as kScanned in small letters, also where the
        // log has no s-computername column.
        g_strExchangeServer = QStringLiteral("SRV1");
        // The stop flag is a global that outlives a test, so it is cleared before each one.
        g_bStopScan = false;
        // The lambda reads the member when it is called, so a test can change "generation" between
        // two scans without installing the service again.
        GetScanServices().getExchangeGeneration = [this](int& error) { return generation; };
        scanner.m_strLogFolder = home.Path() + QStringLiteral("w3svc1");
    }
    void TearDown() override
    {
        // The installed lambda holds a pointer to this fixture. Putting the default services back
        // keeps a later test from calling into a destroyed object.
        GetScanServices() = DefaultScanServices();
        g_strExchangeServer.clear();
    }
    void Log(const QString& name, const QByteArray& bytes) { home.WriteFile(QStringLiteral("w3svc1/") + name, bytes); }
    // One column of the stored web-log rows, in the order of their inserts; other statements are
    // left out. A row too short for the index gives an empty text.
    QStringList Column(int index) const
    {
        QStringList out;
        for (const QVariantList& r : db.Rows(ScanSql::kInsertIisLog))
            out << r.value(index).toString();
        return out;
    }

    TestHome home;
    CFakeScanDatabase db;
    CIisLogScanner scanner;
    int generation = 0;
};

} // namespace

TEST_F(IisTest, RequestsAreFilteredAndStoredInSmallLetters)
{
    Log("ex090501.log", kHeader + Line("/exchange/anna/Inbox/Hello.EML") +
                            Line("/exchange/anna/Inbox/hello.eml") +        // "." without ".EML"
                            Line("/exchweb/bin/auth.js") +                  // web-mail's own files
                            Line("/owa/service.svc", "CORP\\Anna", "-", "10:00:00", "action=GetFolder") + // newer
                            Line("/Microsoft-Server-ActiveSync/default.eas") +  // web-mail names files
                            Line("/EWS/Exchange.asmx") +
                            Line("/exchange/anna/a.jpg/x.EML") +            // pictures
                            Line("/exchange/anna/Sent+Items/") +            // folder, "+" is a blank
                            Line("/exchange/anna/Inbox/", "-") +            // no user
                            Line("/exchange/anna/O'Brien/", "CORP\\Anna", "-", "22:30:00"));
    // 5 is the scan's id, which comes back as kScanId. Mode 1 is the full scan and takes no start
    // time; the incremental tests pass 2 with the time of the last scan.
    ASSERT_TRUE(scanner.ScanFolder(&db, 5, 1, QString()));
    // Apostrophes stay (values are bound): O'Brien still matches the directory.
    EXPECT_EQ(Column(kResource), (QStringList{"hello.eml", "sent items", "o'brien"}));
    EXPECT_EQ(Column(kStem), (QStringList{"/exchange/anna/inbox/hello.eml", "/exchange/anna/sent+items/",
                                          "/exchange/anna/o'brien/"}));
    EXPECT_EQ(Column(kUser), QStringList(3, "corp\\anna"));
    const QVariantList first = db.Rows(ScanSql::kInsertIisLog).at(0);
    ASSERT_EQ(first.size(), 12);
    EXPECT_EQ(first.at(kScanId).toString(), "5");
    // 10:00:00 UTC is 12:00 in Berlin's summer time, and hours, minutes and seconds are written
    // without leading zeros. In the same way 22:30 UTC becomes 0:30 of May 2 in the third row.
    EXPECT_EQ(first.at(kWhen).toString(), "20090501 12:0:0");
    EXPECT_EQ(first.at(kClientIp).toString(), "10.0.0.9");
    EXPECT_EQ(first.at(kBytesIn).toString(), "300");
    EXPECT_EQ(first.at(kBytesOut).toString(), "5120");
    EXPECT_EQ(first.at(kMethod).toString(), "get");
    EXPECT_EQ(first.at(kServerIp).toString(), "10.0.0.1");
    EXPECT_EQ(first.at(kServerName).toString(), "srv1");
    EXPECT_EQ(first.at(kScanned).toString(), "srv1");
    EXPECT_EQ(Column(kWhen).at(2), "20090502 0:30:0"); // the next local day
}

TEST_F(IisTest, RepeatsOfTheFirstCookieAndResourceAreSkipped)
{
    Log("ex090501.log", kHeader + Line("/exchange/anna/Inbox/", "u", "s=1") + Line("/exchange/anna/Inbox/", "u", "s=1") +
                            Line("/exchange/anna/Drafts/", "u", "s=1") + Line("/exchange/anna/Inbox/", "u", "s=1") +
                            Line("/exchange/anna/Inbox/", "u", "-") +      // no cookie: forgets it
                            Line("/exchange/anna/Inbox/", "u", "s=1") +    // remembered again
                            Line("/exchange/anna/Inbox/", "u", "s=1"));
    ASSERT_TRUE(scanner.ScanFolder(&db, 5, 1, QString()));
    // Of seven requests four are stored. The fourth, Inbox again after Drafts, is still skipped:
    // Drafts does not replace the remembered pair of "s=1" and Inbox. The fifth, without a cookie,
    // is stored and clears the pair, so the sixth is stored too and the seventh is skipped.
    EXPECT_EQ(Column(kResource), (QStringList{"inbox", "drafts", "inbox", "inbox"}));
}

TEST_F(IisTest, MissingValuesKeepTheirPlaces)
{
    // Five columns in another order than kHeader's, and a "-" for the method: places must come
    // from the "#Fields:" line, not from a fixed layout.
    Log("ex090501.log", "#Fields: date time cs-uri-stem cs-username cs-method\r\n"
                        "2009-05-01 10:00:00 /exchange/anna/ anna -\r\n");
    ASSERT_TRUE(scanner.ScanFolder(&db, 5, 1, QString()));
    const QList<QVariantList> rows = db.Rows(ScanSql::kInsertIisLog);
    ASSERT_EQ(rows.size(), 1);
    // Absent texts and the "-" become empty and absent byte counts become "0", so the row still
    // has twelve values and none moves to a neighbour's place.
    EXPECT_EQ(rows[0], (QVariantList{"5", "/exchange/anna/", "20090501 12:0:0", "", "0", "0", "", "", "", "anna", "anna", "srv1"}));
}

TEST_F(IisTest, IncrementalScansPickTheirFilesByName)
{
    // The stem ends in the file's own name, so the resource column tells which files were read.
    // All lines carry the same time on May 1, so the file name alone makes the difference.
    for (const char* name : {"ex090430.log", "ex090501.log", "ex090502.log", "u_ex090501.log", "u_ex090430.log"})
        Log(name, kHeader + Line("/exchange/" + QString::fromLatin1(name).section('.', 0, 0) + "/"));
    // 10:20:30 in Berlin is 08:20:30 UTC, still May 1, so both files named for April 30 are left
    // out.
    ASSERT_TRUE(scanner.ScanFolder(&db, 5, 2, "2009-05-01 10:20:30.000"));
    // A site writes "u_" names once it is set to, whatever the server's generation says.
    EXPECT_EQ(Column(kResource), (QStringList{"ex090501", "ex090502", "u_ex090501"}));

    generation = 2;
    CFakeScanDatabase newer;
    CIisLogScanner utf8;
    utf8.m_strLogFolder = scanner.m_strLogFolder;
    // A date without a time counts as local midnight, which moves the first file back by one UTC
    // day compared with the scan above.
    ASSERT_TRUE(utf8.ScanFolder(&newer, 5, 2, "2009-05-01"));
    EXPECT_EQ(utf8.m_bUtf8FileNames, 1);
    QStringList read;
    for (const QVariantList& r : newer.Rows(ScanSql::kInsertIisLog))
        read << r.value(kResource).toString();
    // May 1 begins at 22:00 UTC on April 30 in Berlin: the files are named by UTC day.
    EXPECT_EQ(read, (QStringList{"ex090430", "ex090501", "ex090502", "u_ex090430", "u_ex090501"}));
}

TEST_F(IisTest, ABadFileCostsItsOwnRowsAndADatabaseFailureEndsTheFolder)
{
    Log("ex090501.log", "not a log\r\n");
    Log("ex090502.log", kHeader + Line("/exchange/anna/"));
    // A link to a file that does not exist is listed with the folder but cannot be opened, which
    // gives an open error without touching access rights.
    ASSERT_TRUE(QFile::link(home.Path() + "nowhere.log", home.Path() + "w3svc1/ex090503.log"));
    Log("ex090504.log", kHeader + Line("/exchange/bert/", "CORP\\Bert"));
    // The result is false although two files were stored: one failed file is enough.
    // DatabaseFailed() separates this case from a broken database.
    EXPECT_FALSE(scanner.ScanFolder(&db, 5, 1, QString()));
    EXPECT_EQ(Column(kResource), (QStringList{"anna", "bert"}));
    ASSERT_EQ(scanner.m_arrFailures.size(), 2);
    EXPECT_TRUE(scanner.m_arrFailures.at(0).contains("is not a web-server log"));
    EXPECT_TRUE(scanner.m_arrFailures.at(1).contains("ex090503.log cannot be opened: Error:2-The system cannot find the file "
                                                     "specified."))
        << scanner.m_arrFailures.at(1).toStdString();
    EXPECT_FALSE(scanner.DatabaseFailed());
    QFile::remove(home.Path() + "w3svc1/ex090503.log");

    CFakeScanDatabase failing;
    failing.failWhen = [](const QString&, const QVariantList&) { return true; };
    CIisLogScanner again;
    again.m_strLogFolder = scanner.m_strLogFolder;
    // The first file becomes a proper log, so that its rows reach the failing database. Left as it
    // was, it would add a failure of its own and the count below would not show where the folder
    // ended.
    home.WriteFile("w3svc1/ex090501.log", kHeader + Line("/exchange/anna/"));
    EXPECT_FALSE(again.ScanFolder(&failing, 5, 1, QString()));
    ASSERT_EQ(again.m_arrFailures.size(), 1); // the later files are not tried
    EXPECT_TRUE(again.m_arrFailures.at(0).contains("[fake] statement failed"));
    EXPECT_TRUE(again.DatabaseFailed());
}

TEST_F(IisTest, RowsThatTheirCommitLosesFailTheFolder)
{
    Log("ex090501.log", kHeader + Line("/exchange/anna/"));
    Log("ex090502.log", kHeader + Line("/exchange/bert/"));
    // The inserts succeed and the commit alone fails, so the failure has to be noticed at the
    // commit and still name the file whose rows were lost.
    db.commitFails = true;
    EXPECT_FALSE(scanner.ScanFolder(&db, 5, 1, QString()));
    EXPECT_TRUE(scanner.DatabaseFailed());
    ASSERT_EQ(scanner.m_arrFailures.size(), 1); // the later file is not tried
    EXPECT_TRUE(scanner.m_arrFailures.at(0).contains("ex090501.log could not be stored: [fake] commit failed"))
        << scanner.m_arrFailures.at(0).toStdString();
}

namespace {

// A site's requests from April 28 to May 3, 2009 (UTC), with the boundaries of April 30 and
// May 3 on either side, written in the files of each rollover setting. Each request reads its
// own message, named by its time, so the rows of a period are known from their names alone.
const QByteArray kIis75Header = "#Software: Microsoft Internet Information Services 7.5\r\n#Version: 1.0\r\n"
                                "#Date: %1 00:00:00\r\n"
                                "#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query s-port cs-username c-ip "
                                "cs(User-Agent) sc-status sc-substatus sc-win32-status time-taken\r\n";

// Ascending and without repeats, which the test below relies on. Steps of five hours give 29
// times; the two boundaries add four, but May 3 00:00 is exactly 120 hours after the start and
// already there, so 32 remain.
QList<QDateTime> SiteRequests()
{
    QList<QDateTime> at;
    for (QDateTime t(QDate(2009, 4, 28), QTime(0, 0), Qt::UTC); t.date() < QDate(2009, 5, 4); t = t.addSecs(5 * 3600))
        at << t;
    for (const QDateTime& edge : {QDateTime(QDate(2009, 4, 30), QTime(0, 0), Qt::UTC),
                                  QDateTime(QDate(2009, 5, 3), QTime(0, 0), Qt::UTC)}) {
        at << edge.addSecs(-1) << edge;
    }
    // std::unique drops equal neighbours only, so the times have to be sorted first.
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

// The message name is "m" and the time as yyMMddHHmmss, so names compare as text in the order of
// their times.
QByteArray Request(const QDateTime& at)
{
    return QStringLiteral("%1 10.0.0.1 GET /exchange/anna/Inbox/m%2.EML Cmd=open 443 CORP\\Anna 192.0.2.17 "
                          "Mozilla/4.0+(compatible;+MSIE+7.0;+Windows+NT+6.1) 200 0 0 31\r\n")
        .arg(at.toString("yyyy-MM-dd HH:mm:ss"), at.toString("yyMMddHHmmss"))
        .toUtf8();
}

// Weeks of the month from Sunday to Saturday, the first ending on its first Saturday.
int WeekOfMonth(const QDate& d)
{
    // Qt counts Monday as 1 and Sunday as 7. May 1, 2009 is a Friday: (6 - 5 + 7) % 7 = 1, so the
    // first Saturday is May 2. The + 7 keeps the remainder from going negative when the month
    // starts on a Sunday.
    const int firstSaturday = 1 + (6 - QDate(d.year(), d.month(), 1).dayOfWeek() + 7) % 7;
    // May 3 gives 2 + (3 - 2 - 1) / 7 = 2, and April 30, with its first Saturday on the 4th, gives
    // 2 + 25 / 7 = 5.
    return d.day() <= firstSaturday ? 1 : 2 + (d.day() - firstSaturday - 1) / 7;
}

enum class Rollover { Hourly, Daily, Weekly, Monthly, Size };

// The file of a request under a rollover; a size-rolled log takes eight requests.
QString FileOf(Rollover r, const QString& prefix, int index, const QDateTime& at)
{
    switch (r) {
    case Rollover::Hourly: return prefix + at.toString("'ex'yyMMddHH'.log'");
    case Rollover::Daily: return prefix + at.toString("'ex'yyMMdd'.log'");
    // The last week of April becomes ex090405.log, the same name a daily log of April 5 has, so
    // the name alone does not tell the rollover.
    case Rollover::Weekly: return prefix + at.toString("'ex'yyMM") + QString::asprintf("%02d.log", WeekOfMonth(at.date()));
    case Rollover::Monthly: return prefix + at.toString("'ex'yyMM'.log'");
    // The 32 requests fill extend1.log to extend4.log. These names hold no date at all.
    case Rollover::Size: return prefix + QStringLiteral("extend%1.log").arg(index / 8 + 1);
    }
    return QString();
}

} // namespace

TEST_F(IisTest, IncrementalScansOfEveryRolloverStoreTheFullScansRowsOfTheirPeriod)
{
    const QList<QDateTime> requests = SiteRequests();
    const struct
    {
        // 00:10 on May 1 in Berlin is 22:10 UTC on April 30, and 10:00 on May 3 is 08:00 UTC of
        // the same day. The whole UTC day is expected, including its requests from before the last
        // scan.
        const char* from;   // the last scan, local time
        QDate firstUtcDay;  // the first day whose requests an incremental scan stores
    } periods[] = {{"2009-05-01 00:10:00.000", {2009, 4, 30}}, {"2009-05-03 10:00:00.000", {2009, 5, 3}}};
    int site = 0;
    for (const Rollover rollover : {Rollover::Hourly, Rollover::Daily, Rollover::Weekly, Rollover::Monthly, Rollover::Size}) {
        for (const QString prefix : {"", "u_"}) {
            for (const int gen : {0, 2}) {
                SCOPED_TRACE(QStringLiteral("rollover %1, prefix '%2', generation %3")
                                 .arg(int(rollover)).arg(prefix).arg(gen).toStdString());
                // A folder of its own for each of the 20 combinations, so no scan meets the files
                // of another.
                const QString relative = QStringLiteral("site%1/w3svc1/").arg(++site);
                const QString folder = home.Path() + relative.chopped(1);
                QMap<QString, QByteArray> files;
                QMap<QString, QDateTime> lastWrite;
                for (qsizetype i = 0; i < requests.size(); ++i) {
                    const QString name = FileOf(rollover, prefix, int(i), requests[i]);
                    // The header goes in once, when a file gets its first request, and carries
                    // that request's day.
                    if (!files.contains(name))
                        files[name] = QString::fromLatin1(kIis75Header).arg(requests[i].toString("yyyy-MM-dd")).toUtf8();
                    files[name] += Request(requests[i]);
                    // Requests come in ascending order, so the value left at the end is the time
                    // of the file's last request.
                    lastWrite[name] = requests[i];
                }
                for (auto f = files.cbegin(); f != files.cend(); ++f) {
                    QFile file(home.WriteFile(relative + f.key(), f.value()));
                    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                    // Without this the files would bear the time of the test run and all look
                    // recent. Qt sets a file time only on an open file, hence the open() above.
                    ASSERT_TRUE(file.setFileTime(lastWrite[f.key()], QFileDevice::FileModificationTime));
                }
                generation = gen;
                CFakeScanDatabase full;
                CIisLogScanner fullScan;
                fullScan.m_strLogFolder = folder;
                ASSERT_TRUE(fullScan.ScanFolder(&full, 5, 1, QString()));
                QStringList all;
                for (const QVariantList& r : full.Rows(ScanSql::kInsertIisLog))
                    all << r.value(kResource).toString();
                // The full scan is the yardstick for the incremental ones, so it must first be
                // shown to lose no request.
                ASSERT_EQ(all.size(), requests.size());

                for (const auto& period : periods) {
                    SCOPED_TRACE(period.from);
                    // A fresh database for each period, which hides the fixture's member of the
                    // same name; rows of the other period would spoil the comparison.
                    CFakeScanDatabase db;
                    CIisLogScanner incremental;
                    incremental.m_strLogFolder = folder;
                    ASSERT_TRUE(incremental.ScanFolder(&db, 6, 2, period.from));
                    QStringList stored;
                    for (const QVariantList& r : db.Rows(ScanSql::kInsertIisLog))
                        stored << r.value(kResource).toString();
                    QStringList expected;
                    for (const QString& resource : std::as_const(all))
                        if (resource >= "m" + period.firstUtcDay.toString("yyMMdd"))
                            expected << resource;
                    EXPECT_EQ(stored, expected);
                }

                // The files read are those holding requests of the period: no old hourly log is
                // read again, a monthly one is read for the days of its month still to come.
                QStringList listed;
                // The start is given as a daily file name whatever the rollover. extend1.log, last
                // written on April 29 at 11:00, must be missing; extend2.log, last written on
                // April 30 at 17:00, must be listed though it also holds requests of April 29.
                fullScan.ListLogFiles(folder, 2, prefix + "ex090430.log", listed);
                QStringList holding;
                for (auto f = lastWrite.cbegin(); f != lastWrite.cend(); ++f)
                    if (f.value().date() >= QDate(2009, 4, 30))
                        holding << folder + '\\' + f.key();
                // Order counts too: the map yields its files sorted by name, and the listing has
                // to match.
                EXPECT_EQ(listed, holding);
            }
        }
    }
}

TEST_F(IisTest, ALineOfAnotherLayoutIsRefusedWithItsNumberAndTheLayoutExpected)
{
    CScanLogBox log;
    CScanControlsSink sink{&log};
    // The sink passes the scanner's messages on to the log box, where the test reads them.
    scanner.m_pSink = &sink;
    // The advanced-logging module of the newer servers separates its values by tabs.
    Log("u_ex090501.log", "#Software: IIS Advanced Logging Module\r\n#Version: 1.0\r\n"
                          "#Fields: date time cs-uri-stem cs-username c-ip cs-method\r\n"
                          "2009-05-01 10:00:00 /exchange/anna/Inbox/ CORP\\anna 192.0.2.17 GET\r\n"
                          "2009-05-01\t10:00:05\t/exchange/anna/Drafts/\tCORP\\anna\t192.0.2.17\tGET\r\n");
    // An unreadable line is reported but does not fail the file: the scan succeeds and the line
    // before it is stored.
    ASSERT_TRUE(scanner.ScanFolder(&db, 5, 1, QString()));
    EXPECT_EQ(Column(kResource), QStringList{"inbox"});
    // The line number counts the "#" lines as well: three of them, one good request, then the line
    // with tabs as the fifth.
    EXPECT_TRUE(log.Text().contains("1 lines of " + scanner.m_strLogFolder + "\\u_ex090501.log could not be read; the "
                                    "first is line 5. W3C extended log lines were expected: the values of the "
                                    "\"#Fields:\" line before them, separated by single spaces."))
        << log.Text().toStdString();
}
