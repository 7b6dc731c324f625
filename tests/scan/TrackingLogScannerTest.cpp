// The message-tracking scanner on small fixture logs of each layout. TZ is Europe/Berlin.
#include "FakeScanDatabase.h"

#include "app/TessarinApp.h"
#include "scan/ScanControls.h"
#include "scan/ScanFlags.h"
#include "scan/ScanningProgressDlg.h"
#include "app/ScanHost.h"
#include "scan/ScanTime.h"
#include "scan/TrackingLogScanner.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// One classic line: 20 fields, each followed by a tab.
QByteArray ClassicLine(const QMap<int, QString>& set, bool finalTab = true)
{
    // The keys of the map are positions in this list: 0 date, 1 time, 7 recipients, 8 event, 9
    // message id, 12 bytes, 14 origination, 18 subject, 19 sender. A key has to lie between 0 and
    // 19, since the loop below writes to the list without extending it.
    QStringList f{"2009-5-1", "10:0:16 GMT", "10.0.0.5", "client1", "-", "SRV1", "10.0.0.9", "anna@corp.example",
                  "1028", "<msg1@corp>", "0", "0", "2048", "1", "2009-5-1 10:0:10 GMT", "0", "Version: 6.0", "-",
                  "Status report", "bert@corp.example"};
    for (auto it = set.constBegin(); it != set.constEnd(); ++it)
        f[it.key()] = it.value();
    return f.join(QLatin1Char('\t')).toUtf8() + (finalTab ? "\t" : "") + "\r\n";
}

// One comma-separated line of the first (26 fields) or second generation (27 fields).
QByteArray DelimitedLine(bool gen2, const QMap<int, QString>& set)
{
    // The second generation has one more field at position 11, which moves the recipient and what
    // follows by one: the subject is at 17 in the first and at 18 in the second. The values are
    // joined as they are, so a test that wants a comma inside a field must supply the quotes
    // itself.
    QStringList f;
    for (int i = 0; i < (gen2 ? 27 : 26); ++i)
        f << QString();
    f[0] = "2009-05-01T05:03:02.123Z";
    f[2] = "client1";
    f[4] = "SRV1";
    f[8] = "DELIVER";
    f[10] = "<m1@corp>";
    f[gen2 ? 12 : 11] = "anna@corp.example";
    f[gen2 ? 14 : 13] = "4096";
    f[gen2 ? 15 : 14] = "1";
    f[gen2 ? 18 : 17] = "Hello";
    f[gen2 ? 19 : 18] = "bert@corp.example";
    f[gen2 ? 21 : 20] = "2009-05-01T05:03:00.000Z;SRV=SRV1";
    for (auto it = set.constBegin(); it != set.constEnd(); ++it)
        f[it.key()] = it.value();
    return f.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

const QByteArray kClassicHeader = "# Message Tracking Log File\r\n# Exchange System Attendant Version 6.5.7638.1\r\n"
                                  "# Date\tTime\tclient-ip\tClient-hostname\tPartner-Name\r\n";
// The tests of the second generation use this header too, although its field list is short and the
// same for both. The positions of the fields thus cannot come from the "#Fields" line here; the
// test sets the generation instead.
const QByteArray kGen1Header = "#Software: Microsoft Exchange Server\r\n#Version: 8.0.0.0\r\n#Log-type: Message Tracking Log\r\n"
                               "#Fields: date-time,client-ip,client-hostname,server-ip,server-hostname\r\n";

// Runs a scanner on log files in a test home, with a fake database that keeps the executed
// statements and a service that reports whatever generation the test has set. A test sets the
// generation, writes its logs, scans, and compares the rows in the order they were inserted.
class TrackingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_strExchangeServer = QStringLiteral("SRV1");
        g_bStopScan = false;
        generation = 0;
        // The scanner asks this service which layout the server writes. The lambda reads the
        // members at the time of the call, so a test may change generation or generationError
        // after SetUp, and even between two scans.
        GetScanServices().getExchangeGeneration = [this](int& error) {
            error = generationError;
            return generation;
        };
        scanner.m_strLogFolder = home.Path() + QStringLiteral("logs");
        scanner.m_strServerName = QStringLiteral("SRV1");
        scanner.m_pSink = &sink;
    }
    void TearDown() override
    {
        // The replaced service holds a pointer to this fixture, so the defaults must be back
        // before the fixture is gone. The stop flag is global as well and would end the scans of
        // the next test.
        GetScanServices() = DefaultScanServices();
        g_bStopScan = false;
        g_strExchangeServer.clear();
    }
    void Log(const QString& name, const QByteArray& bytes) { home.WriteFile(QStringLiteral("logs/") + name, bytes); }
    QList<QVariantList> Rows() const { return db.Rows(ScanSql::kInsertMsgLogInfo); }
    // Mode 1 is a full scan and needs no start date; the incremental tests pass 2 and a date. The
    // 42 is the scan id that comes back in the first column of the rows.
    bool ScanFull() { return scanner.ScanFolder(&db, 42, 1, QString(), 7).Succeeded(); }

    TestHome home;
    CFakeScanDatabase db;
    CScanLogBox log;
    // The log box is declared before the sink and so outlives it, which keeps the pointer given
    // here valid for the sink's whole life.
    CScanControlsSink sink{&log};
    CMessageTrackingLogScanner scanner;
    int generation = 0;
    // With -1 the scan goes ahead; the probe test sets 53 to make it fail.
    int generationError = -1;
};

// Argument positions of InsertMSGLogInfo.
enum { kScanId, kDate, kTime, kClient, kServer, kRecipient, kEvent, kMsgId, kPriority, kBytes, kCount, kOrigination,
       kEncryption, kSubject, kSender, kServerName };

} // namespace

TEST_F(TrackingTest, ClassicLinesBecomeRowsWithTheEventRulesAndLocalTimes)
{
    // Each line carries its own message id, so the list of ids shows exactly which lines became
    // rows. The order of the lines matters: whether a 1019 is stored as 1019 or 1027 depends on
    // the 1027 before it.
    Log("20090501.log",
        kClassicHeader +
            ClassicLine({{8, "1019"}, {9, "<first>"}}) +                       // first event line: stored as 1027
            ClassicLine({{8, "1027"}, {9, "<sent>"}}) +                        // sets the memory
            ClassicLine({{8, "1019"}, {9, "<kept>"}}) +                        // after 1027: stays 1019
            ClassicLine({{8, "1019"}, {9, "<again>"}}) +                       // memory emptied: 1027
            ClassicLine({{8, "1020"}, {9, "<other>"}}) +                       // other events are dropped
            ClassicLine({{19, "microsoft system attendant"}, {9, "<sa>"}}) +   // dropped
            ClassicLine({{19, "Microsoft System Attendant"}, {9, "<SA-caps>"}}) + // exact test only: kept
            ClassicLine({{7, "srv1-SA@corp.example"}, {9, "<sa2>"}}) +          // the server's -SA address
            ClassicLine({{1, "23:30:16 GMT"}, {14, "-"}, {18, "-"}, {9, "<night>"}}) +
            ClassicLine({{9, "<no-final-tab>"}}, false));
    ASSERT_TRUE(ScanFull());
    const QList<QVariantList> rows = Rows();
    QStringList ids, events;
    for (const QVariantList& r : rows) {
        ids << r.at(kMsgId).toString();
        events << r.at(kEvent).toString();
    }
    // Three of the ten lines are missing: event 1020, the exact attendant name, and the recipient
    // srv1-SA, which matches the server name SRV1 although the capitals differ.
    EXPECT_EQ(ids, (QStringList{"<first>", "<sent>", "<kept>", "<again>", "<SA-caps>", "<night>", "<no-final-tab>"}));
    EXPECT_EQ(events, (QStringList{"1027", "1027", "1019", "1027", "1028", "1028", "1028"}));

    const QVariantList& first = rows.at(0);
    EXPECT_EQ(first.at(kScanId).toInt(), 42);
    // The date "2009-5-1" is padded to eight digits, whereas the time keeps its short form:
    // 10:0:16 GMT plus two hours is 12:0:16.
    EXPECT_EQ(first.at(kDate).toString(), "20090501");
    EXPECT_EQ(first.at(kTime).toString(), "12:0:16"); // CEST
    EXPECT_EQ(first.at(kClient).toString(), "client1");
    EXPECT_EQ(first.at(kServer).toString(), "SRV1");
    EXPECT_EQ(first.at(kRecipient).toString(), "anna@corp.example");
    EXPECT_EQ(first.at(kBytes).toInt(), 2048);
    EXPECT_EQ(first.at(kCount).toInt(), 1);
    EXPECT_EQ(first.at(kOrigination).toString(), "20090501 12:0:10");
    EXPECT_EQ(first.at(kSubject).toString(), "Status report");
    EXPECT_EQ(first.at(kSender).toString(), "bert@corp.example");
    EXPECT_EQ(first.at(kServerName).toString(), "SRV1");

    // 23:30 UTC is already the next day in Berlin; the origination "-" is the line's own time.
    const QVariantList& night = rows.at(5);
    EXPECT_EQ(night.at(kDate).toString(), "20090502");
    EXPECT_EQ(night.at(kTime).toString(), "1:30:16");
    EXPECT_EQ(night.at(kOrigination).toString(), "20090502 1:30:16");
    // A "-" in the subject field means no subject and is stored as an empty text.
    EXPECT_EQ(night.at(kSubject).toString(), "");
}

TEST_F(TrackingTest, RecipientListsGiveOneRowPerRecipient)
{
    // The list is split at ";" and its empty places are skipped: "bob;;carol;" has four places,
    // two of them empty, and gives two rows with the same message id.
    Log("20090501.log", kClassicHeader + ClassicLine({{7, "a@x.org;b@x.org"}, {9, "<two>"}}) +
                            ClassicLine({{7, "c@x.org;"}, {9, "<trailing>"}}) +
                            ClassicLine({{7, ";d@x.org"}, {9, "<leading>"}}) +
                            ClassicLine({{7, "bob;;carol;"}, {9, "<gap>"}}));
    ASSERT_TRUE(ScanFull());
    QStringList got;
    for (const QVariantList& r : Rows())
        got << r.at(kMsgId).toString() + "=" + r.at(kRecipient).toString();
    // Empty places of a list name nobody: no empty recipient, no address with its ";".
    EXPECT_EQ(got, (QStringList{"<two>=a@x.org", "<two>=b@x.org", "<trailing>=c@x.org", "<leading>=d@x.org",
                                "<gap>=bob", "<gap>=carol"}));
}

TEST_F(TrackingTest, FirstGenerationLinesAreUnquotedMappedAndResolved)
{
    generation = 1;
    // The key is the last part of the directory name below, in small letters: "cn=JSmith" is
    // looked up as "jsmith".
    db.mailsByName.insert("jsmith", "john.smith@corp.example");
    const QString dn = "/o=Corp/ou=First Administrative Group/cn=Recipients/cn=JSmith";
    Log("MSGTRK20090501-1.LOG",
        kGen1Header +
            DelimitedLine(false, {{17, "\"Hello, \"\"world\"\"\""}, {10, "<quoted>"}}) +
            DelimitedLine(false, {{8, "send"}, {10, "<send>"}, {11, dn}, {18, dn}}) +
            DelimitedLine(false, {{8, "FAIL"}, {10, "<fail>"}}) +
            DelimitedLine(false, {{11, ""}, {10, "<unknown>"}}) +
            DelimitedLine(false, {{0, "2009-10-25T00:30:00.000Z"}, {20, "none"}, {10, "<dst>"}, {11, dn}}) +
            DelimitedLine(false, {{18, "/o=Corp/cn=Microsoft System Attendant"}, {10, "<attendant>"}}) +
            "#Fields: date-time,client-ip\r\n");
    ASSERT_TRUE(ScanFull());
    const QList<QVariantList> rows = Rows();
    // Six message lines give four rows. FAIL is no event that is stored, the attendant's line is
    // dropped, and the "#Fields" line in the middle of the file is skipped without ending the
    // read.
    ASSERT_EQ(rows.size(), 4);
    // The comma inside the quotes must not separate fields, or the sender and the origination
    // would be read one place too far on. The doubled quotes become single ones.
    EXPECT_EQ(rows[0].at(kSubject).toString(), "Hello, \"world\"");
    EXPECT_EQ(rows[0].at(kEvent).toInt(), 1028);
    EXPECT_EQ(rows[0].at(kDate).toString(), "20090501");
    // 05:03:02.123Z is 7:3:2 in summer time; the fraction is cut off.
    EXPECT_EQ(rows[0].at(kTime).toString(), "7:3:2");
    // The stamp is the part of the message info before its first ";", here 05:03:00.000Z, and
    // turns local like the line's own time.
    EXPECT_EQ(rows[0].at(kOrigination).toString(), "20090501 7:3:0");
    EXPECT_EQ(rows[0].at(kPriority).toInt(), 0);
    EXPECT_EQ(rows[0].at(kEncryption).toInt(), 0);
    EXPECT_EQ(rows[0].at(kBytes).toInt(), 4096);

    // Event names are compared without regard to case: "send" becomes 1027 as SEND does, and
    // DELIVER becomes 1028.
    EXPECT_EQ(rows[1].at(kEvent).toInt(), 1027);
    EXPECT_EQ(rows[1].at(kRecipient).toString(), "john.smith@corp.example");
    EXPECT_EQ(rows[1].at(kSender).toString(), "john.smith@corp.example");

    EXPECT_EQ(rows[2].at(kRecipient).toString(), "<Unknown>");

    // 00:30 UTC on the night summer time ends is 02:30 summer time; the origination without a
    // time stamp is the line's own date and time.
    EXPECT_EQ(rows[3].at(kDate).toString(), "20091025");
    EXPECT_EQ(rows[3].at(kTime).toString(), "2:30:0");
    EXPECT_EQ(rows[3].at(kOrigination).toString(), "20091025 2:30:0");

    // One query per distinct name (the directory name came four times).
    EXPECT_EQ(db.lookupValues, (QStringList{"jsmith", "<Unknown>", "microsoft system attendant"}));
}

// An older server names the organisation's people by their X.500 address (with its type,
// in capitals) or by their alias; the directory's users give them their mail addresses, with
// no query. The user-address rows know the users by their display names only.
TEST_F(TrackingTest, DirectoryUsersResolveTheirX500AddressesAndAliases)
{
    // An entry is the X.500 address, the alias and the mail address. The scanner gets only a
    // pointer to this local object, so the scan has to run before the test body ends.
    CMailboxUserAddresses users;
    users.Add("/o=Org/ou=First Administrative Group/cn=Recipients/cn=anna", "anna", "anna.berg@org.example");
    // Renamed: her legacy name keeps the alias she had.
    users.Add("/o=Org/ou=First Administrative Group/cn=Recipients/cn=mlind", "mberg", "maria.berg@org.example");
    // A user without a mail address resolves nothing: the alias is then queried like an unknown
    // name and stored as it stands.
    users.Add("", "nomail", "");
    // This row must not help: it is keyed by the display name, while the lines below say "Anna" or
    // give an address. If the scanner asked the database for her, the query would show up in
    // lookupValues.
    db.mailsByName.insert("Anna Berg", "anna.berg@org.example");
    scanner.m_pUserAddresses = &users;
    const struct
    {
        const char* sender;
        const char* stored;
    } cases[] = {
        {"EX:/O=ORG/OU=FIRST ADMINISTRATIVE GROUP/CN=RECIPIENTS/CN=ANNA", "anna.berg@org.example"},
        {"/o=Org/ou=First Administrative Group/cn=Recipients/cn=anna", "anna.berg@org.example"},
        {"EX:/O=ORG/OU=FIRST ADMINISTRATIVE GROUP/CN=RECIPIENTS/CN=MLIND", "maria.berg@org.example"},
        {"/O=ORG/OU=SECOND SITE/CN=RECIPIENTS/CN=MBERG", "maria.berg@org.example"}, // known by its last part
        {"Anna", "anna.berg@org.example"},
        {"EX:/O=ORG/OU=FIRST ADMINISTRATIVE GROUP/CN=RECIPIENTS/CN=GONE", "gone"}, // nobody's: its last part
        {"nomail", "nomail"},
        {"carl@partner.example", "carl@partner.example"},
    };
    QByteArray log = kClassicHeader;
    int n = 0;
    for (const auto& c : cases)
        log += ClassicLine({{8, "1027"}, {9, QStringLiteral("<%1@exch1.org.example>").arg(++n)}, {19, c.sender}});
    Log("20090504.log", log);
    ASSERT_TRUE(ScanFull());
    const QList<QVariantList> rows = Rows();
    // The loop below pairs row i with case i. That holds only if each line gave exactly one row,
    // so a different count has to stop the test here.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].at(kSender).toString(), cases[i].stored) << cases[i].sender;
    // Six of the eight senders need no query: five are found among the users and one is a mail
    // address already. A name that is looked up has been cut to its last part in small letters,
    // "gone" from "CN=GONE".
    EXPECT_EQ(db.lookupValues, (QStringList{"gone", "nomail"}));
}

TEST_F(TrackingTest, LinesBeyondAsciiKeepTheirTextsInEitherEncoding)
{
    generation = 1;
    // The key starts with a small letter beyond ASCII, while the log line has the capital one.
    // Lowering only A to Z would miss it.
    db.mailsByName.insert(QString::fromUtf8("\u00e4nna"), "anna@corp.example");
    // The first line is Windows-1252 (an older server's), the second UTF-8.
    QByteArray ansi = DelimitedLine(false, {{17, "Gr~e"}, {18, "/o=Corp/cn=#NNA"}, {10, "<ansi>"}});
    // The bytes are put in after the line has been built, because ClassicLine and DelimitedLine
    // encode as UTF-8. FC, DF and C4 are the Windows-1252 codes of the two letters in the subject
    // and of the capital in the sender. Since both encodings stand in one file, the choice has to
    // be made line by line.
    ansi.replace("~", "\xFC\xDF").replace("#", "\xC4");
    Log("MSGTRK20090501-1.LOG",
        kGen1Header + ansi +
            DelimitedLine(false, {{17, QString::fromUtf8("\u00dcber")}, {11, QString::fromUtf8("/o=Corp/cn=\u00d6MER")},
                                  {10, "<utf8>"}}));
    ASSERT_TRUE(ScanFull());
    const QList<QVariantList> rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].at(kSubject).toString(), QString::fromUtf8("Gr\u00fc\u00dfe"));
    EXPECT_EQ(rows[0].at(kSender).toString(), "anna@corp.example");
    EXPECT_EQ(rows[1].at(kSubject).toString(), QString::fromUtf8("\u00dcber"));
    // A directory name nobody owns stays its last part, in small letters.
    EXPECT_EQ(rows[1].at(kRecipient).toString(), QString::fromUtf8("\u00f6mer"));
}

TEST_F(TrackingTest, SecondGenerationTakesTheOriginationStampOnlyInItsPlace)
{
    generation = 2;
    Log("MSGTRKMD20130501-1.LOG",
        kGen1Header + DelimitedLine(true, {{10, "<stamp>"}, {21, "2013-05-01T05:03:00.000Z;SRV=x"}}) +
            DelimitedLine(true, {{10, "<elsewhere>"}, {21, "SRV=x;2013-05-01T05:03:00.000Z"}}) +
            DelimitedLine(true, {{10, "<mapped>"}, {8, "RECEIVE"}, {12, "carl@corp.example"}}));
    ASSERT_TRUE(ScanFull());
    const QList<QVariantList> rows = Rows();
    ASSERT_EQ(rows.size(), 3);
    // The stamp opens the message info, so its date of 2013 wins over the line's own of 2009.
    EXPECT_EQ(rows[0].at(kOrigination).toString(), "20130501 7:3:0");
    // Here the info begins with "SRV=x", and a stamp after the first ";" does not count.
    EXPECT_EQ(rows[1].at(kOrigination).toString(), "20090501 7:3:2"); // the line's date and time
    // RECEIVE counts as a sending, 1027, and the recipient comes from position 12 of the longer
    // line.
    EXPECT_EQ(rows[2].at(kEvent).toInt(), 1027);
    EXPECT_EQ(rows[2].at(kRecipient).toString(), "carl@corp.example");
}

TEST_F(TrackingTest, IncrementalScansReadFilesFromTheDayOnInNameOrder)
{
    // The files are written out of order, so the order of the rows can come only from sorting the
    // names.
    for (const char* name : {"20090502.log", "20090430.log", "20090501.log"})
        Log(name, kClassicHeader + ClassicLine({{9, QString::fromLatin1(name)}}));
    Log("notes.txt", "Not a log\r\n");
    // Only the day of the start date selects files: the day's own log is read even though the
    // start lies at 10:20:30, and the log of 30 April is left out.
    ASSERT_TRUE(scanner.ScanFolder(&db, 1, 2, "2009-05-01 10:20:30.000", 7));
    QStringList read;
    for (const QVariantList& r : Rows())
        read << r.at(kMsgId).toString();
    EXPECT_EQ(read, (QStringList{"20090501.log", "20090502.log"}));

    // A full scan tries every file in name order; a file that is no tracking log is reported
    // and the scan goes on.
    CFakeScanDatabase full;
    // A second scanner starts with an empty failure list, so the one entry expected below belongs
    // to the full scan alone.
    CMessageTrackingLogScanner again;
    again.m_strLogFolder = scanner.m_strLogFolder;
    again.m_pSink = &sink;
    ASSERT_TRUE(again.ScanFolder(&full, 1, 1, QString(), 7));
    read.clear();
    for (const QVariantList& r : full.Rows(ScanSql::kInsertMsgLogInfo))
        read << r.at(kMsgId).toString();
    EXPECT_EQ(read, (QStringList{"20090430.log", "20090501.log", "20090502.log"}));
    ASSERT_EQ(again.m_arrFailures.size(), 1);
    EXPECT_TRUE(again.m_arrFailures.at(0).endsWith("notes.txt is not a message-tracking log."))
        << again.m_arrFailures.at(0).toStdString();
    EXPECT_TRUE(log.Text().contains(again.m_arrFailures.at(0))) << log.Text().toStdString();
    EXPECT_FALSE(log.Text().contains("general network error")) << log.Text().toStdString();
}

TEST_F(TrackingTest, IncrementalSelectionOfTheNewerLayoutsUsesTheirDatePositions)
{
    generation = 1;
    for (const char* name : {"MSGTRK20090430-1.LOG", "MSGTRK20090501-1.LOG", "MSGTRKM20090501-1.LOG", "x.LOG"})
        Log(name, kGen1Header);
    QStringList list;
    // ListLogFiles is called directly, without the ScanFolder that asks for the generation, so the
    // test sets the layout flags itself.
    scanner.m_bGen1Format = 1;
    // The first day is given in the form of a classic file name, although the files to select are
    // named differently.
    scanner.ListLogFiles(list, 2, "20090501.log");
    EXPECT_EQ(list, (QStringList{"MSGTRK20090501-1.LOG", "MSGTRKM20090501-1.LOG"}));
    // Emptied so that the second result is judged on its own. The same four names now give one
    // file instead of two, because the flags of the layout have changed.
    list.clear();
    scanner.m_bGen1Format = 0;
    scanner.m_bGen2Format = 1;
    scanner.ListLogFiles(list, 2, "20090501.log");
    EXPECT_EQ(list, (QStringList{"MSGTRK20090501-1.LOG"}));
}

TEST_F(TrackingTest, FailuresAreReportedAndTheFolderGoesOn)
{
    Log("20090501.log", kClassicHeader + ClassicLine({{9, "<bad>"}}) + ClassicLine({{9, "<never>"}}));
    Log("20090502.log", kClassicHeader + ClassicLine({{9, "<good>"}}));
    // The condition is asked for other statements too, whose arguments may be fewer. QList::value
    // returns an empty variant for a position past the end, where at() would not be allowed.
    db.failWhen = [](const QString&, const QVariantList& p) { return p.value(kMsgId).toString() == "<bad>"; };
    ASSERT_TRUE(ScanFull());
    // The failed row ends its file, so "<never>" is not stored either, although its own insert
    // would have succeeded. The next file is scanned as usual.
    ASSERT_EQ(Rows().size(), 1);
    EXPECT_EQ(Rows().at(0).at(kMsgId).toString(), "<good>");
    ASSERT_EQ(scanner.m_arrFailures.size(), 1);
    EXPECT_TRUE(scanner.m_arrFailures.at(0).contains("[fake] statement failed"));
    // The file's reason is what the log shows, and nothing in its place.
    EXPECT_TRUE(log.Text().contains(scanner.m_arrFailures.at(0))) << log.Text().toStdString();
    EXPECT_FALSE(log.Text().contains("general network error")) << log.Text().toStdString();
    // Rows are committed in batches, each batch ended.
    EXPECT_EQ(db.batchesBegun, db.batchesEnded);
    // Even the file that failed has to end its batch; otherwise the rows of the next file would go
    // into a batch that was left open.
    EXPECT_GE(db.batchesBegun, 2);
}

TEST_F(TrackingTest, RowsThatTheirCommitLosesFailTheFile)
{
    Log("20090501.log", kClassicHeader + ClassicLine({}));
    // The inserts themselves succeed and only the commit fails. The rows are lost all the same, so
    // the file has to be listed as a failure with the database's own reason.
    db.commitFails = true;
    ScanFull();
    ASSERT_EQ(scanner.m_arrFailures.size(), 1);
    EXPECT_TRUE(scanner.m_arrFailures.at(0).contains("20090501.log could not be stored: [fake] commit failed"))
        << scanner.m_arrFailures.at(0).toStdString();
}

TEST_F(TrackingTest, TheGenerationProbeFailingGivesUpTheFolder)
{
    // 53 is the Windows error code for a network path that was not found, and the log shows the
    // system's text for it. Without a generation the layout is unknown, so no file is read.
    generationError = 53;
    Log("20090501.log", kClassicHeader + ClassicLine({}));
    EXPECT_FALSE(ScanFull());
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(log.Text().startsWith("Error:53-The network path was not found.")) << log.Text().toStdString();
}

TEST_F(TrackingTest, AStopWhileReadingEndsTheFileWithoutAFailure)
{
    Log("20090501.log", kClassicHeader + ClassicLine({{9, "<1>"}}) + ClassicLine({{9, "<2>"}}) + ClassicLine({{9, "<3>"}}));
    Log("20090502.log", kClassicHeader + ClassicLine({{9, "<4>"}}));
    // The flag is raised just before the first statement, while no call is recorded yet. That row
    // is still stored, then the scan ends: neither "<2>" and "<3>" nor the second file follow. The
    // scan counts as successful, since a stop is no error.
    db.beforeExecute = [this](const QString&, const QVariantList&) {
        if (db.calls.isEmpty())
            g_bStopScan = true;
    };
    EXPECT_TRUE(ScanFull());
    EXPECT_EQ(Rows().size(), 1);
    EXPECT_FALSE(log.Text().contains("Error"));
}

TEST(TrackingSplit, QuotedFieldsAreUnquotedAsCsv)
{
    // Twenty commas put a line over the limit of 19, so the comma separates. The text ends in a
    // comma, and whatever is added to it becomes field 21; with nothing added that field is empty
    // but still present.
    const QString twenty = QString("x,").repeated(20);
    const struct
    {
        QString line;
        QStringList fields;
    } cases[] = {
        // Up to 19 commas: the tab separates, commas stay in the fields.
        {"a\t\"b,c\"\td", {"a", "b,c", "d"}},
        {twenty + "\"q, \"\"r\"\"\",z", QStringList(20, "x") + QStringList{"q, \"r\"", "z"}},
        {twenty, QStringList(20, "x") + QStringList{""}},
        // A quote that opens no field, or one never closed, is text: the line keeps its fields.
        {twenty + "\"open,z", QStringList(20, "x") + QStringList{"\"open", "z"}},
        {twenty + "O\"Brien,\"a,b\"", QStringList(20, "x") + QStringList{"O\"Brien", "a,b"}},
        {"a,\"b,c\"" + QString(",y").repeated(19), QStringList{"a", "b,c"} + QStringList(19, "y")},
    };
    // The splitter is called through the class alone, without a scanner, database or file.
    for (const auto& c : cases)
        EXPECT_EQ(CMessageTrackingLogScanner::SplitDelimitedLine(c.line), c.fields) << c.line.toStdString();
}

TEST(TrackingTimes, DateAndTimeTurnLocalTogetherAcrossMidnightAndSummerTime)
{
    // Berlin is one hour ahead of UTC in winter and two in summer, and both changes of 2009 fall
    // at 01:00 UTC. On 29 March 00:59:59 becomes 1:59:59 and the next second 3:0:0. On 25 October
    // local time goes back from 2:59:59 to 2:0:0, so a local text of that hour can stand for two
    // moments. A fraction such as 2.999 is cut, not rounded up.
    const struct
    {
        const char* date;
        const char* time;
        const char* localDate;
        const char* localTime;
    } cases[] = {
        {"2009-03-28", "23:30:16", "2009-03-29", "0:30:16"},  // winter time, the next local day
        {"2009-03-29", "00:59:59", "2009-03-29", "1:59:59"},  // the last second of winter time
        {"2009-03-29", "01:00:00", "2009-03-29", "3:0:0"},    // summer time starts
        {"2009-10-25", "00:59:59", "2009-10-25", "2:59:59"},  // the last second of summer time
        {"2009-10-25", "01:00:00", "2009-10-25", "2:0:0"},    // winter time again
        {"2009-12-31", "23:00:00", "2010-01-01", "0:0:0"},
        {"2009-5-1", "7:3:2.999", "2009-05-01", "9:3:2"},
    };
    // The texts and the log's bytes (which the scanner converts) alike; the date and time as
    // one text too.
    for (const auto& c : cases) {
        QString d, t;
        ASSERT_TRUE(ConvertUtcDateAndTime(c.date, c.time, d, t)) << c.date << " " << c.time;
        EXPECT_EQ(d, c.localDate) << c.date << " " << c.time;
        EXPECT_EQ(t, c.localTime) << c.date << " " << c.time;
        // The overload for bytes has to give the same texts as the one for QString, since rows may
        // be built through either.
        std::string bd, bt, both;
        ASSERT_TRUE(ConvertUtcDateAndTime(std::string_view(c.date), std::string_view(c.time), bd, bt));
        EXPECT_EQ(QString::fromStdString(bd), d);
        EXPECT_EQ(QString::fromStdString(bt), t);
        ASSERT_TRUE(UtcToLocalDateTimeText(std::string(c.date) + " " + c.time, both));
        EXPECT_EQ(QString::fromStdString(both), UtcToLocalDateTimeText(QString(c.date) + " " + c.time));
    }
    // A failed conversion must leave both results as they were, never one changed and the other
    // not. The marker texts show it for a wrong date order and for an empty time.
    QString d = "kept", t = "kept";
    EXPECT_FALSE(ConvertUtcDateAndTime("01.05.2009", "10:00:00", d, t));
    EXPECT_FALSE(ConvertUtcDateAndTime("2009-05-01", "", d, t));
    EXPECT_EQ(d + t, "keptkept");
    std::string bd = "kept", bt = "kept";
    // 2009 is no leap year, so this date has the right form but does not exist and is refused.
    EXPECT_FALSE(ConvertUtcDateAndTime(std::string_view("2009-02-29"), std::string_view("10:00:00"), bd, bt));
    EXPECT_EQ(bd + bt, "keptkept");
}

TEST_F(TrackingTest, TheStatusLineShowsTheItemsOfALineNotOnlyItsDate)
{
    CScanStatusLabel label;
    // The label lives only as long as this test body, so both scans that write to it run within
    // it.
    sink.SetControls(&log, &label, nullptr);
    Log("20090501.log", kClassicHeader + ClassicLine({}) + ClassicLine({{19, "carl@corp.example"}}));
    ASSERT_TRUE(ScanFull());
    // The first line is shown at once; the second replaces it only when the refresh interval
    // has passed, which on a busy machine it may have. Either way an item is shown, not a date.
    const QStringList items{QStringLiteral("Found Item 'bert@corp.example'"),
                            QStringLiteral("Found Item 'carl@corp.example'")};
    EXPECT_TRUE(items.contains(label.text())) << label.text().toStdString();

    // With the classic log gone, the second scan finds only the file of the newer layout that
    // matches the generation set below.
    QFile::remove(home.Path() + QStringLiteral("logs/20090501.log"));
    Log("20090502.log", kGen1Header + DelimitedLine(false, {}));
    generation = 1;
    // Emptied so that a text left over from the first scan cannot pass for the result of the
    // second. The pause that follows gives the refresh interval time to run out.
    label.setText(QString());
    QThread::msleep(50);
    ASSERT_TRUE(ScanFull());
    // The newer layouts end a line with the origination stamp, which carries the time.
    EXPECT_EQ(label.text(), QStringLiteral("Found Item '2009-05-01T05:03:00.000Z'"));
}

TEST(ScanStatusLine, ALongTextIsCutAtAWordAndTheDialogKeepsItsWidth)
{
    // The widths are measured in the application's font rather than given in pixels, so the cases
    // hold whatever font the machine has.
    const QFontMetrics m(QApplication::font());
    const QString path = QStringLiteral("Found Item '\\\\EXCH1\\C$\\Program Files\\Microsoft\\Exchange Server\\"
                                        "TransportRoles\\Logs\\MessageTracking\\MSGTRK20090503-1.LOG'");
    // There is room for the text up to "Files", but the three dots need some of it, so the cut
    // falls back to the end of "Program". The single word "Found" has no earlier boundary and is
    // cut between its letters.
    const int width = m.horizontalAdvance(QStringLiteral("Found Item '\\\\EXCH1\\C$\\Program Files"));
    struct Case { QString text; int width; QString shown; };
    const Case cases[] = {
        {QStringLiteral("Scanning completed successfully."), 1000, QStringLiteral("Scanning completed successfully.")},
        {path, width, QStringLiteral("Found Item '\\\\EXCH1\\C$\\Program...")},
        {QStringLiteral("Found"), m.horizontalAdvance(QStringLiteral("Fo...")), QStringLiteral("Fo...")},
    };
    for (const Case& c : cases) {
        const QString shown = ElideAtWord(c.text, m, c.width);
        EXPECT_EQ(shown, c.shown) << c.text.toStdString();
        EXPECT_LE(m.horizontalAdvance(shown), c.width) << c.text.toStdString();
    }

    CScanningProgressDlg dlg;
    dlg.show();
    QApplication::processEvents();
    const int before = dlg.width();
    // The first word, 400 letters without a break, can be neither wrapped nor cut at a space. The
    // events are processed before the width is compared because a layout adapts its window only
    // then.
    dlg.SetStatusText(QString(400, QLatin1Char('x')) + QLatin1Char(' ') + path.repeated(20));
    QApplication::processEvents();
    EXPECT_EQ(dlg.width(), before);
    // The minimum size must not grow with the text either, or the layout could widen the dialog
    // later.
    EXPECT_LT(dlg.minimumSizeHint().width(), before);
}

namespace {

// The headers of the comma-separated layouts as the servers write them.
const QByteArray kExchange2010Header =
    "#Software: Microsoft Exchange Server\r\n#Version: 14.0.0.0\r\n#Log-type: Message Tracking Log\r\n"
    "#Date: 2009-05-01T00:00:04.512Z\r\n"
    "#Fields: date-time,client-ip,client-hostname,server-ip,server-hostname,source-context,connector-id,source,"
    "event-id,internal-message-id,message-id,recipient-address,recipient-status,total-bytes,recipient-count,"
    "related-recipient-address,reference,message-subject,sender-address,return-path,message-info,directionality,"
    "tenant-id,original-client-ip,original-server-ip,custom-data\r\n";
// Differs from the header before it by "network-message-id" after "message-id", which makes 27
// names instead of 26 and moves the recipient from position 11 to 12.
const QByteArray kExchange2013Header =
    "#Software: Microsoft Exchange Server\r\n#Version: 15.0.0.0\r\n#Log-type: Message Tracking Log\r\n"
    "#Date: 2009-05-01T00:00:04.512Z\r\n"
    "#Fields: date-time,client-ip,client-hostname,server-ip,server-hostname,source-context,connector-id,source,"
    "event-id,internal-message-id,message-id,network-message-id,recipient-address,recipient-status,total-bytes,"
    "recipient-count,related-recipient-address,reference,message-subject,sender-address,return-path,message-info,"
    "directionality,tenant-id,original-client-ip,original-server-ip,custom-data\r\n";

// One line of a message's way: its time (seconds after 08:00:00 UTC), source, event, the
// hosts, recipients and sender.
struct Hop
{
    int second;
    const char* source;
    const char* event;
    const char* client;
    const char* server;
    // One or more addresses separated by ";". HopLine takes the number of ";" plus one as the
    // recipient count, so an empty text would count as one.
    const char* recipients;
};

// Builds one line as a server would log this step. The positions agree with DelimitedLine, but the
// context, connector and message info are filled too and vary with the source and event, so the
// scanner has to find its fields among realistic neighbours.
QByteArray HopLine(bool gen2, const QString& messageId, const QString& sender, const Hop& h, int internalId)
{
    const QString time = QStringLiteral("2009-05-01T08:00:%1.%2Z").arg(h.second, 2, 10, QLatin1Char('0')).arg(100 + 37 * h.second);
    const QString event = QString::fromLatin1(h.event);
    // The store driver's context has five commas inside its quotes. If they separated fields, the
    // event and the message id would be read from the wrong places.
    const QString context = QString::fromLatin1(h.source) == "STOREDRIVER"
                                ? QStringLiteral("\"MDB:6a1f3c2e-9b4d-4e8a-a0c1-5d7e2f9b3a61, Mailbox:0c9e41d2-77aa-4b0e-"
                                                 "9f3d-21c8e5a6b4f0, Event:18455, MessageClass:IPM.Note, CreationTime:"
                                                 "2009-05-01T07:59:58.903Z, ClientType:MAPI\"")
                                : QStringLiteral("08CB9A1F2E3D4C5B;2009-05-01T08:00:00.000Z;0");
    const QString connector = event == "SEND" ? QStringLiteral("Internet") : QStringLiteral("HUB01\\Default HUB01");
    // Only a SEND line carries a stamp in its message info. The text of the other events has none.
    const QString info = event == "SEND" ? QStringLiteral("2009-05-01T07:59:58.903Z;SRV=HUB01.corp.example:TOTAL=1")
                                         : QStringLiteral("04I:");
    QStringList f{time, "10.0.0.21", h.client, "10.0.0.11", h.server, context, connector, h.source, event,
                  QString::number(internalId), messageId};
    // The one field that the longer layout adds; leaving it out would shift the recipient and the
    // subject by one.
    if (gen2)
        f << "e2b7c4d1-5f3a-4c86-9d0e-08d1a7f3b2c4";
    f << h.recipients << (event == "SEND" ? "250 2.0.0 OK" : "") << "5321"
      << QString::number(QString::fromLatin1(h.recipients).count(';') + 1) << "" << "" << "Quarterly figures" << sender
      << sender << info << "Originating" << "" << "" << "" << "";
    return f.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

} // namespace

TEST_F(TrackingTest, AMessageOfTheNewerLayoutsCountsOnceAsSentWhateverTheSecondsOfItsLines)
{
    const QString outgoing = "<4f1c9a3be2d04c7e8a15b6d0c2f91e37@MBX01.corp.example>";
    const QString incoming = "<CAHx7R2k1=Qp0vZ+9wLmT3s8dY@mail.example.org>";
    // Submitted from anna's mailbox to bert (inside) and dora (outside): received from the
    // store, delivered to bert, sent over SMTP; then a message from outside to carl.
    const auto scan = [&](bool gen2, int sendSecond, bool sendInNextFile) {
        // This line gives the message's two 1027 rows, one for bert and one for dora. The relayed
        // and sent lines further down are also events that map to 1027, for dora again, and must
        // add nothing.
        const Hop submitted{1, "STOREDRIVER", "RECEIVE", "MBX01.corp.example", "HUB01", "bert@corp.example;dora@example.org"};
        const Hop submitOfNewer{0, "STOREDRIVER", "SUBMIT", "MBX01.corp.example", "MBX01", "bert@corp.example;dora@example.org"};
        const Hop delivered{1, "STOREDRIVER", "DELIVER", "HUB01", "MBX01.corp.example", "bert@corp.example"};
        const Hop relayed{sendSecond, "SMTP", "RECEIVE", "HUB02.corp.example", "HUB01", "dora@example.org"};
        const Hop sent{sendSecond, "SMTP", "SEND", "HUB01", "mx.example.org", "dora@example.org"};
        const Hop fromOutside{30, "SMTP", "RECEIVE", "mail.example.org", "HUB01", "carl@corp.example"};
        // For the message from outside, the RECEIVE before this line is its one sending, and this
        // DELIVER adds the receipt, 1028.
        const Hop deliveredInside{31, "STOREDRIVER", "DELIVER", "HUB01", "MBX01.corp.example", "carl@corp.example"};
        const QByteArray header = gen2 ? kExchange2013Header : kExchange2010Header;
        const QString anna = "anna@corp.example";
        QByteArray first = header;
        if (gen2)
            first += HopLine(gen2, outgoing, anna, submitOfNewer, 18455);
        first += HopLine(gen2, outgoing, anna, submitted, 18456) + HopLine(gen2, outgoing, anna, delivered, 18456);
        QByteArray later = HopLine(gen2, outgoing, anna, relayed, 18457) + HopLine(gen2, outgoing, anna, sent, 18457) +
                           HopLine(gen2, incoming, "eve@example.org", fromOutside, 18460) +
                           HopLine(gen2, incoming, "eve@example.org", deliveredInside, 18460);
        const QString prefix = gen2 ? "MSGTRKMS" : "MSGTRK";
        // With two files, the scanner must still know in the second what it counted in the first.
        // The second file needs a header of its own.
        if (sendInNextFile) {
            Log(prefix + "20090501-1.LOG", first);
            Log(prefix + "20090501-2.LOG", header + later);
        } else {
            Log(prefix + "20090501-1.LOG", first + later);
        }
        generation = gen2 ? 2 : 1;
        // The message ids are the same in each of the eight runs. A new database and a new scanner
        // make sure that a message counted in an earlier run does not suppress its rows in this
        // one.
        CFakeScanDatabase rows;
        CMessageTrackingLogScanner s;
        s.m_strLogFolder = scanner.m_strLogFolder;
        s.m_strServerName = "HUB01";
        EXPECT_TRUE(s.ScanFolder(&rows, 42, 1, QString(), 7));
        QStringList got;
        for (const QVariantList& r : rows.Rows(ScanSql::kInsertMsgLogInfo))
            got << QStringLiteral("%1 %2 %3>%4").arg(r.at(kEvent).toString(), r.at(kMsgId).toString(),
                                                      r.at(kSender).toString(), r.at(kRecipient).toString());
        // The next run writes its own files. A "-2" file left from a split run would otherwise be
        // read again by the following run that uses one file.
        QDir(scanner.m_strLogFolder).removeRecursively();
        return got;
    };
    const QStringList expected{
        "1027 " + outgoing + " anna@corp.example>bert@corp.example",
        "1027 " + outgoing + " anna@corp.example>dora@example.org",
        "1028 " + outgoing + " anna@corp.example>bert@corp.example",
        "1027 " + incoming + " eve@example.org>carl@corp.example", // received from outside: its sender's one sending
        "1028 " + incoming + " eve@example.org>carl@corp.example", // and carl's receipt
    };
    // Two layouts, two times and one or two files make eight runs with the same expected rows. At
    // second 1 the relay and the SEND share the second of the submission, at second 2 they do not;
    // a check that compared times would differ between the two.
    for (const bool gen2 : {false, true}) {
        for (const int sendSecond : {1, 2}) { // in the second of the submission, or the next
            for (const bool nextFile : {false, true}) {
                // Names the combination in the message of a failed check, since the eight runs
                // share one line of code.
                SCOPED_TRACE(QStringLiteral("gen2 %1, second %2, next file %3").arg(gen2).arg(sendSecond).arg(nextFile).toStdString());
                EXPECT_EQ(scan(gen2, sendSecond, nextFile), expected);
            }
        }
    }
}

TEST_F(TrackingTest, ClassicEventsOfOneMessageStayAsTheyWere)
{
    // The older servers' one sending is 1019 after 1027; each line keeps its row.
    Log("20090501.log", kClassicHeader + ClassicLine({{8, "1027"}, {9, "<7c1e@EX01.corp.example>"}}) +
                            ClassicLine({{8, "1019"}, {9, "<7c1e@EX01.corp.example>"}, {1, "10:0:17 GMT"}}) +
                            ClassicLine({{8, "1027"}, {9, "<7c1e@EX01.corp.example>"}, {1, "10:0:18 GMT"}}));
    ASSERT_TRUE(ScanFull());
    QStringList events;
    for (const QVariantList& r : Rows())
        events << r.at(kEvent).toString();
    // Counting a message once applies to the newer layouts only: the last line repeats the id and
    // the event of the first and still makes a row. The 1019 stays as it is because a 1027 came
    // before it.
    EXPECT_EQ(events, (QStringList{"1027", "1019", "1027"}));
}

// The set of messages counted as sent: every digest once, through many growths, 0 included.
TEST(DigestSet, KeepsEachDigestOnceAsItGrows)
{
    CDigestSet set;
    // The last digest is 199,999 times 65,536, about 13.1 thousand million, which is more than 32
    // bits can hold. The type has to stay 64 bits wide, or digests would wrap round and repeat.
    std::uint64_t digest = 0;
    for (int i = 0; i < 200000; ++i, digest += 0x10000) // low bits alike: the slots must still spread
        ASSERT_TRUE(set.Insert(digest)) << i;
    EXPECT_EQ(set.Size(), 200000u);
    digest = 0;
    // The second pass inserts the same values after all the growths: a digest lost while the table
    // was enlarged would be accepted again and stop the test at its index.
    for (int i = 0; i < 200000; ++i, digest += 0x10000)
        ASSERT_FALSE(set.Insert(digest)) << i;
    // Differs from a stored digest, 0x10000, in the lowest bit alone and still has to count as
    // new.
    EXPECT_TRUE(set.Insert(0x10001));
    set.Clear();
    EXPECT_EQ(set.Size(), 0u);
    // Zero has to be new again after Clear, so an empty slot must not be mistaken for a stored
    // zero.
    EXPECT_TRUE(set.Insert(0));
}
