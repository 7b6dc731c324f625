// A scheduled scan of a fixture program folder into the embedded database: the settings file,
// the scan schedule, the server's shares (logs, store files, registry) and the directory's
// offline backend. TZ is Europe/Berlin.
#include "app/TessarinApp.h"
#include "platform/win/IniFile.h"
#include "data/MorvikDatabase.h"
#include "platform/win/Utf16Text.h"
#include "platform/sqlserver/EmbeddedTestDatabase.h"
#include "app/ScanHost.h"
#include "data/Encryption.h"
#include "platform/win/HostAliases.h"
#include "platform/win/Registry.h"

#include "scan/ScanLock.h"
#include "scheduling/TaskConventions.h"
#include "platform/mapi/MailTestServer.h"
#include "support/FakeDirectory.h"
#include "support/FakeMailServer.h"
#include "support/ServerSkip.h"
#include "support/SmbShareLock.h"
#include "data/MorvikODBCRecordSet.h"
#include "reports/directory/TrafficActivityReports.h"
#include "reports/support/ReportTestSupport.h"
#include "reports/usage/DomainTrafficReports.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <gtest/gtest.h>

namespace {

// Runs the scheduled scan through the application's own entry points against a program folder
// built on disk, then checks the exit code, the run's log and the rows in the embedded database.
// ProgramFolder writes the settings file, the server's D$ and the schedules, and its Run, Log,
// Value and Count methods drive a scan and read back what it left. A test changes the folder's
// fields or files first, rewrites the schedule if a field changed, and only then calls Run. The
// application object and the scan services are global, so Prepare and Finish reset them around
// every folder. Tests that need a real mail or file server take its address and accounts from
// environment variables.
const QString kLdif = QStringLiteral(TSN_LDIF_FIXTURE);

// Two messages that make three stored rows: m1 lists two recipients separated by a semicolon and
// gives a row for each, m2 has one. The counts of "3" throughout the tests rest on this, and a log
// that a test adds comes on top of it.
QByteArray Gen1Log()
{
    QByteArray log = "#Software: Microsoft Exchange Server\r\n#Version: 8.0.0.0\r\n#Log-type: Message Tracking Log\r\n"
                     "#Fields: date-time,client-ip,client-hostname,server-ip,server-hostname,source-context,connector-id,"
                     "source,event-id,internal-message-id,message-id,recipient-address,recipient-status,total-bytes,"
                     "recipient-count,related-recipient-address,reference,message-subject,sender-address,return-path,"
                     "message-info,directionality,tenant-id,original-client-ip,original-server-ip,custom-data\r\n";
    // The quoted subject holds a comma, so a reader that splits on commas alone would shift the
    // fields after it. The first test checks that the subject is stored whole.
    log += "2009-05-01T05:03:02.123Z,10.0.0.5,client1,10.0.0.1,EXCH1,,,SMTP,DELIVER,1,<m1@tolvane.test>,"
           "anna@tolvane.test;bert@tolvane.test,250,2048,2,,,\"Hello, world\",carl@tolvane.test,carl@tolvane.test,"
           "2009-05-01T05:03:00.000Z,,,,,\r\n";
    log += "2009-05-01T22:30:00.000Z,10.0.0.5,client1,10.0.0.1,EXCH1,,,SMTP,SEND,2,<m2@tolvane.test>,"
           "dora@example.org,250,4096,1,,,Late,anna@tolvane.test,anna@tolvane.test,,,,,,\r\n";
    return log;
}

// The registered server's settings file without stores: line 2 the directory, line 7 the
// server, the embedded database "Tessarin".
QStringList ServerSettingsLines()
{
    QStringList lines(21, QString());
    lines[1] = kLdif;
    lines[2] = "true";
    lines[6] = "EXCH1";
    lines[11] = "(embedded)";
    lines[15] = "Tessarin";
    return lines;
}

// The fixture program folder: the registered server, its shares, a "nightly" schedule of
// the database and a "lost" one of a missing database.
class ProgramFolder
{
public:
    // Builds the folder in the state that the "nightly" schedule scans with exit code 0: one
    // tracking log, one web-mail log and one store of two files. The schedules are written last
    // from the current values of the fields, so a test that changes a field afterwards has to call
    // WriteSchedule again.
    void Prepare()
    {
        // Some tests replace single services, such as enumerateGroups or mailboxSession. Assigning
        // the whole set anew keeps such a replacement from reaching the next folder.
        GetScanServices() = DefaultScanServices();
        home.WriteFile("EXCH1.bin", EncodeUtf16Le(ServerSettingsLines().join('\n') + '\n'));
        QDir().mkpath(home.Path() + "Shares/EXCH1");
        QDir().mkpath(home.Path() + "SchScan");
        {
            // The section name alone tells the scan which generation the server is; no key is
            // needed in it. With v8.0 the comma-separated tracking logs are read, while the test
            // of an older server writes a Setup section instead.
            CIniFile registry(home.Path() + "Shares/EXCH1/registry.ini", 0);
            registry.AddSection("HKLM\\SOFTWARE\\Microsoft\\Exchange\\v8.0");
            ASSERT_TRUE(registry.WriteIni());
        }
        // The share D$ of EXCH1 is a plain folder below Shares. The schedule's D:\logs\tracking
        // and a UNC path such as \\EXCH1\D$\logs\w3svc1 both lead into it.
        home.WriteFile("Shares/EXCH1/D$/logs/tracking/MSGTRK20090501-1.LOG", Gen1Log());
        home.WriteFile("Shares/EXCH1/D$/logs/w3svc1/u_ex090501.log",
                       "#Fields: date time cs-uri-stem cs-username c-ip cs-method\r\n"
                       "2009-05-01 10:00:00 /exchange/anna/Inbox/ TOLVANE\\anna 10.0.0.9 GET\r\n");
        // The two files of one store are added up: 4096 bytes of EDB and 1024 of STM give the 5120
        // that the tests expect as INFO_STORE_SIZE.
        home.WriteFile("Shares/EXCH1/D$/mdbdata/priv1.edb", QByteArray(4096, 'e'));
        home.WriteFile("Shares/EXCH1/D$/mdbdata/priv1.stm", QByteArray(1024, 's'));
        WriteSchedule("nightly", "Tessarin");
        WriteSchedule("lost", "Nowhere");
    }
    // theApp and g_strExchangeServer outlive the folder, so the schedule argument and the server
    // name of this run are cleared before another test uses them.
    void Finish()
    {
        theApp.SetCommandLine({QStringLiteral("tessarin")});
        g_strExchangeServer.clear();
    }
    // With an Exchange account the scan opens the mailboxes with it.
    void WriteSchedule(const QString& name, const QString& database, const QString& exchangeUser = {},
                       const QString& exchangePassword = {})
    {
        // Takes directory, domainName, scanType, webFolder and storeEntries as they are at the
        // moment of the call. Changing one of them has no effect on a schedule that is already
        // written.
        CIniFile ini(home.Path() + "SchScan/" + name + ".ini", 0);
        CIniSection* info = ini.AddSection("ScheduleInfo");
        // An empty exchangeUser sets CurrentExchangeCredential to TRUE, and the scan then works as
        // the running user. Otherwise it is FALSE and the account is used. User and password go
        // through ScrambleForStorage because the schedule file holds them in that form.
        const QList<QPair<QString, QString>> keys{
            {"PDCName", ""}, {"DCName", directory}, {"ScanType", scanType}, {"ScanFromLast", "TRUE"}, {"ScheduleName", name},
            {"SQLServerName", "(embedded)"}, {"SQLAuthMode", "FALSE"}, {"SQLLoginName", ""}, {"SQLLoginPasword", ""},
            {"SQLDatabaseName", database}, {"CurrentDomainCredential", "TRUE"}, {"DomainUserName", ""},
            {"DomainUserPassword", ""}, {"DomainName", domainName}, {"ExchangeServerName", "EXCH1"},
            {"CurrentExchangeCredential", exchangeUser.isEmpty() ? "TRUE" : "FALSE"},
            {"ExchangeUserName", ScrambleForStorage(exchangeUser)}, {"ExchangeUserPassword", ScrambleForStorage(exchangePassword)}};
        for (const auto& k : keys)
            info->AddKey(k.first)->SetValue(k.second);
        // The tracking folder is given as the server's local path and the web-mail folder as a UNC
        // path, so both forms are covered. Error lines in the scan's log quote the path in the
        // form written here.
        CIniSection* logs = ini.AddSection("LogPath");
        logs->AddKey("MessageTrackingFileLocation")->SetValue("D:\\logs\\tracking");
        logs->AddKey("IISFileLocation")->SetValue(webFolder);
        logs->AddKey("ExchangeUserDN")->SetValue("");
        // The entries are numbered from zero without gaps: two stores become path0 and path1.
        CIniSection* stores = ini.AddSection("InformationStoreEDBPath");
        for (qsizetype i = 0; i < storeEntries.size(); ++i)
            stores->AddKey(QStringLiteral("path%1").arg(i))->SetValue(storeEntries[i]);
        ini.AddSection("InformationStoreSTMPath")->AddKey("path0")->SetValue("\\\\EXCH1\\D$\\mdbdata\\priv1.stm");
        ASSERT_TRUE(ini.WriteIni());
    }
    // Starts the program as the task scheduler would, with "^" and the schedule's name as its
    // argument. The whole scan runs inside InitInstance, which returns false because no window is
    // to follow, and ExitInstance then gives the exit code: 0 for a completed scan, 1 for a failed
    // one.
    int Run(const QString& name)
    {
        theApp.SetCommandLine({"tessarin", "^" + name});
        EXPECT_FALSE(theApp.InitInstance());
        return theApp.ExitInstance();
    }
    // Reads the log from disk at each call, so a copy taken before a second Run does not show what
    // that run wrote.
    QString Log(const QString& name) const { return QString::fromUtf8(home.ReadFile("ScheduleScanLogs/" + name + ".log")); }
    // Opens a connection of its own for each query and closes it on return, so a check holds no
    // connection open while the next scan runs. The result is text whatever the column's type,
    // which is why the tests compare with "5120" and not with a number. A failed query fails the
    // test and shows the database's message.
    QString Value(const QString& sql)
    {
        CMorvikDatabase db;
        EXPECT_EQ(db.Open(database.ConnectionString()), 1);
        QString v;
        EXPECT_TRUE(db.QueryValue(sql, v)) << db.GetLastError().toStdString();
        return v;
    }
    QString Count(const QString& table) { return Value("SELECT COUNT(*) FROM " + table); }
    // The server's D$ moved onto the test server's share (the caller holds an SmbShareLock),
    // reached as EXCH1 on the loopback; false when it could not be moved.
    [[nodiscard]] bool PutDriveOnTheShare()
    {
        // A rename does not replace an existing folder, so what an earlier test left on the share
        // has to go first. The rename also fails across file systems, for which the caller gets
        // false before any setting is changed.
        QDir(SharedDrive()).removeRecursively();
        if (!QDir().rename(home.Path() + "Shares/EXCH1/D$", SharedDrive()))
            return false;
        // The scan still asks for EXCH1. The alias sends that name to the loopback address and the
        // port setting leads to the test server there.
        WriteRegistryInt(SettingsRegistryKey(), "SmbPort", qEnvironmentVariable("TSN_SMB_PORT").toInt());
        WriteRegistryString(HostAliasesRegistryKey(), "EXCH1", "127.0.0.1");
        return true;
    }
    static QString SharedDrive() { return qEnvironmentVariable("TSN_SMB_ROOT") + "/d"; }
    // Returns void because the ASSERT macros need that. A failed statement therefore ends only
    // this function; the test that called it goes on with the failure recorded.
    void Execute(const QString& sql)
    {
        CMorvikDatabase db;
        ASSERT_EQ(db.Open(database.ConnectionString()), 1);
        ASSERT_TRUE(db.ExecuteSQL(sql)) << db.GetLastError().toStdString();
    }

    // Belongs to this one folder, so a test that builds several folders starts each of them with
    // empty tables.
    EmbeddedTestDatabase database;
    // Refers into database and is initialised from it, so it has to stay declared after it.
    TestHome& home = database.Home();
    // This and the following fields are the inputs of WriteSchedule. Their defaults describe the
    // scan that succeeds.
    QString directory = kLdif;
    QString domainName;
    QString webFolder = QStringLiteral("\\\\EXCH1\\D$\\logs\\w3svc1");
    QString scanType = QStringLiteral("FULL"); // else incremental from the last scan
    // Parts separated by slashes: the EDB path, the store's name, its storage group and its type,
    // then three places filled with dashes. The name, group and type end up in the INFO_STORE
    // columns.
    QStringList storeEntries{"\\\\EXCH1\\D$\\mdbdata\\priv1.edb/Mailbox Store (EXCH1)/First Storage Group/1/-/-/-"};
};

// Both bases have a member called Run, the one of the test framework being private. Without the
// using-declaration below, a call of Run in a test would be ambiguous and would not compile.
class EmbeddedScheduledScan : public ::testing::Test, public ProgramFolder
{
protected:
    // A fatal failure inside Prepare counts as a failure of SetUp, and the framework then skips
    // the test's body and goes on to TearDown.
    void SetUp() override { Prepare(); }
    void TearDown() override { Finish(); }
    using ProgramFolder::Run;
};

} // namespace

// The scan has to be repeatable: the second run reads the same files, finds their rows already
// stored and leaves every table as it was. The scan's own row is not added a second time either,
// so TOLVANE_TBL_SCAN_INFO still counts 1.
TEST_F(EmbeddedScheduledScan, FillsTheTablesAndASecondScanOfTheDayAddsNoDuplicates)
{
    ASSERT_EQ(Run("nightly"), 0) << Log("nightly").toStdString();
    EXPECT_TRUE(Log("nightly").endsWith("Scanning completed successfully.\r\n"));
    EXPECT_EQ(Count("TOLVANE_TBL_SCAN_INFO"), "1");
    EXPECT_EQ(Count("TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"), "3"); // two recipients, then one
    EXPECT_EQ(Count("TOLVANE_TBL_IIS_LOG_FILE_INFO"), "1");
    EXPECT_EQ(Count("TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO"), "1");
    EXPECT_EQ(Value("SELECT INFO_STORE_SIZE FROM TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO"), "5120");
    EXPECT_EQ(Value("SELECT SCAN_LOG_SUBJECT FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_MSG_ID = '<m1@tolvane.test>'"),
              "Hello, world");
    // 22:30 UTC is the next day in Berlin.
    EXPECT_TRUE(Value("SELECT SCAN_LOG_ENTRY_DATE FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_MSG_ID = "
                      "'<m2@tolvane.test>'")
                    .startsWith("2009-05-02"));
    const QString groups = Value("SELECT COUNT(*) FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO WHERE "
                                 "IS_EXCHANGE_GROUP_MAIL_ADDRESS = 1");
    EXPECT_EQ(groups, "3");
    // The total depends on the directory fixture, so it is taken from the first run and compared
    // after the second. Only the three groups are given as a fixed number.
    const QString addresses = Count("TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO");

    ASSERT_EQ(Run("nightly"), 0) << Log("nightly").toStdString();
    EXPECT_EQ(Count("TOLVANE_TBL_SCAN_INFO"), "1");
    EXPECT_EQ(Count("TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"), "3");
    EXPECT_EQ(Count("TOLVANE_TBL_IIS_LOG_FILE_INFO"), "1");
    EXPECT_EQ(Count("TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO"), "1");
    EXPECT_EQ(Count("TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO"), addresses);
}

TEST_F(EmbeddedScheduledScan, StoresNamedByPathAloneAreScannedAndStoresWithoutAPathAreNotStored)
{
    // The older form of the schedule: a store's EDB path alone, and a store whose path the
    // directory did not give. The settings file knows the first store's record.
    QStringList lines = ServerSettingsLines();
    // Differs from the schedule's path in the case of the server name and the folder, so the two
    // only match when case is ignored. From this record come the name, group and type that the
    // schedule's bare path leaves out.
    lines << "EDB_\\\\exch1\\D$\\MDBDATA\\priv1.edb/Mailbox Store (EXCH1)/First Storage Group/1/-/-/-";
    home.WriteFile("EXCH1.bin", EncodeUtf16Le(lines.join('\n') + '\n'));
    storeEntries = QStringList{"\\\\EXCH1\\D$\\mdbdata\\priv1.edb", ""};
    // Prepare has already written a schedule with the full form of the entry. With that file gone,
    // nothing of it can remain in the new one.
    QFile::remove(home.Path() + "SchScan/nightly.ini");
    WriteSchedule("nightly", "Tessarin");

    ASSERT_EQ(Run("nightly"), 0) << Log("nightly").toStdString();
    EXPECT_EQ(Count("TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO"), "1");
    // Value returns a single column, so the row is gathered by four queries. They can only mean
    // the same row because the table was just found to hold exactly one. The size of 5120 shows
    // that the STM file is counted for a store named by its path alone, too.
    QStringList row;
    for (const char* column : {"INFO_STORE_NAME", "INFO_STORE_GROUP", "INFO_STORE_TYPE", "INFO_STORE_SIZE"})
        row << Value(QStringLiteral("SELECT %1 FROM TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO").arg(column));
    EXPECT_EQ(row.join('|'), "Mailbox Store (EXCH1)|First Storage Group|1|5120");
    EXPECT_TRUE(Log("nightly").contains("has no EDB file path: it is not stored.")) << Log("nightly").toStdString();
}

namespace {

// What happened after the night's scan, in the files of the day as the server names them
// (UTC): 23:15 UTC on May 1 is 01:15 on May 2 in Berlin.
void AppendLateRequests(TestHome& home)
{
    QFile tracking(home.Path() + "Shares/EXCH1/D$/logs/tracking/MSGTRK20090501-1.LOG");
    ASSERT_TRUE(tracking.open(QIODevice::Append));
    tracking.write("2009-05-01T23:15:00.000Z,10.0.0.5,client1,10.0.0.1,EXCH1,,,SMTP,SEND,5,<m5@tolvane.test>,"
                   "dora@example.org,250,100,1,,,After midnight,anna@tolvane.test,anna@tolvane.test,,,,,,\r\n");
    QFile web(home.Path() + "Shares/EXCH1/D$/logs/w3svc1/u_ex090501.log");
    ASSERT_TRUE(web.open(QIODevice::Append));
    web.write("2009-05-01 23:15:00 /exchange/anna/Inbox/ TOLVANE\\anna 10.0.0.9 GET\r\n");
}

} // namespace

// The last scan's date is stored in local time while the logs are named by UTC day. 00:30 on May 2
// in Berlin is 22:30 UTC on May 1, so reading has to begin with the file of May 1; starting from
// the local date would miss it. The tracking rows go from 3 to 4 and the web-mail rows from 1 to
// 2.
TEST_F(EmbeddedScheduledScan, AnIncrementalScanStartsWithTheLogOfTheLastScansUtcDay)
{
    ASSERT_EQ(Run("nightly"), 0) << Log("nightly").toStdString();
    // The full scan ran at 00:30 on May 2 in Berlin, 22:30 UTC on May 1.
    Execute("UPDATE TOLVANE_TBL_SCAN_INFO SET SCAN_DATE = '2009-05-02 00:30:00'");
    AppendLateRequests(home);
    // Only the schedule file tells the scan its type, so the changed field has to be written out
    // before the run.
    scanType = "INCREMENTAL";
    WriteSchedule("nightly", "Tessarin");
    ASSERT_EQ(Run("nightly"), 0) << Log("nightly").toStdString();
    // The late rows are read; the rows read before are not stored twice.
    EXPECT_EQ(Count("TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"), "4");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_SUBJECT = 'After midnight'"), "1");
    EXPECT_EQ(Count("TOLVANE_TBL_IIS_LOG_FILE_INFO"), "2");
}

// If the failed run counted as the last scan, the next one would start from today and pass over
// the logs of 2009. The late message would then never be read.
TEST_F(EmbeddedScheduledScan, AFailedScanIsNotWhereTheNextIncrementalScanStarts)
{
    ASSERT_EQ(Run("nightly"), 0) << Log("nightly").toStdString();
    Execute("UPDATE TOLVANE_TBL_SCAN_INFO SET SCAN_DATE = '2009-05-02 00:30:00'");
    scanType = "INCREMENTAL";
    WriteSchedule("nightly", "Tessarin");
    // The next night the share is gone: that scan fails, and reads nothing.
    const QString tracking = home.Path() + "Shares/EXCH1/D$/logs/tracking";
    // Only the tracking folder is moved away and then put back, so the later run finds the same
    // log with the late lines added to it.
    ASSERT_TRUE(QDir().rename(tracking, tracking + ".away"));
    ASSERT_EQ(Run("nightly"), 1);
    ASSERT_TRUE(QDir().rename(tracking + ".away", tracking));
    AppendLateRequests(home);
    ASSERT_EQ(Run("nightly"), 0) << Log("nightly").toStdString();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_SUBJECT = 'After midnight'"), "1");
    // One row each for the full scan, the failed one and the one that caught up. The failed run
    // keeps its row, but with a negative SCAN_TYPE, and that is how the search for the last scan
    // leaves it out.
    EXPECT_EQ(Count("TOLVANE_TBL_SCAN_INFO"), "3");
    // Only the failed scan's row stays out of the last-scan rule.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TOLVANE_TBL_SCAN_INFO WHERE SCAN_TYPE < 0"), "1");
}

// With the whole of D$ gone the answer is error 53, the network path. When D$ is there and only
// the tracking folder is missing, the scan reports error 3 instead, as the table of folder faults
// shows.
TEST_F(EmbeddedScheduledScan, AScanOfAShareThatIsGoneIsJudgedByItsFirstFailure)
{
    // Every step that reads the share fails; the run's reason is where it first went wrong.
    QDir(home.Path() + "Shares/EXCH1/D$").removeRecursively();
    ASSERT_EQ(Run("nightly"), 1);
    const QString log = Log("nightly");
    // The log ends with a line break. Without SkipEmptyParts the last element would be an empty
    // string and not the closing line.
    const QStringList lines = log.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.last(), ScanFailedLogLine());
    // The reason stands just before the closing line. The store file fails later in the same run
    // and is named further up in the log, but it does not take the place of the first failure.
    const QString why = lines.at(lines.size() - 2);
    EXPECT_TRUE(why.contains("The message-tracking log folder D:\\logs\\tracking cannot be read: Error:53-The network path was not "
                            "found."))
        << log.toStdString();
    EXPECT_TRUE(log.contains("priv1.edb could not be read")) << log.toStdString();
    // The Schedule tab's tooltip of the failed run.
    EXPECT_EQ(FailedRunReason(ScheduleKind::Scan, "nightly"), why);
}

// The scan cannot start at all without its database, yet the run still writes a log that names the
// database and ends with the usual closing line.
TEST_F(EmbeddedScheduledScan, AMissingDatabaseEndsWithOneAndSaysWhy)
{
    EXPECT_EQ(Run("lost"), 1);
    const QString log = Log("lost");
    EXPECT_TRUE(log.contains("Nowhere")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("Error occurred while scanning\r\n")) << log.toStdString();
}

namespace {

// A fault in the fixture program folder, and what the scheduled scan must make of it.
struct FolderFault
{
    const char* name;
    // Called after Prepare and before the run. A fault that changes a field of the folder instead
    // of a file has to rewrite the schedule itself.
    std::function<void(ProgramFolder& f)> make;
    // 1 when something that should have been read could not be. A passed-over pipe or single
    // unreadable lines are only logged and leave it at 0.
    int exitCode;
    const char* messageRows; // COUNT(*) of the tracking rows
    const char* webRows;     // and of the web-mail rows
    // Parts of lines, not whole lines: each has to occur somewhere in the log, in any order. The
    // strings of logLacks must not occur at all.
    QStringList logHas;
    QStringList logLacks;
    // Stands last with a default, so the entries of the table can leave it out.
    QString schedule = QStringLiteral("nightly");
};

// Both paths are relative to the program folder and end with a slash, so a file name can be
// appended directly.
const QString kTracking = QStringLiteral("Shares/EXCH1/D$/logs/tracking/");
const QString kWeb = QStringLiteral("Shares/EXCH1/D$/logs/w3svc1/");
const QByteArray kGen1Head = "#Software: Microsoft Exchange Server\r\n#Version: 8.0.0.0\r\n";

// The fixture directory without its mailbox users (its groups stay).
// The fixture directory without the entries that hold the line.
QByteArray DirectoryWithout(const char* line)
{
    QFile f(kLdif);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray out;
    // Entries of an LDIF file are separated by a blank line, but QByteArray splits only at a
    // single character. Each blank line therefore becomes a form feed first: "a\r\n\r\nb" turns
    // into "a\n\nb", then "a\fb", and splits into a and b. An entry is dropped when the text
    // occurs anywhere in it; the others are written back with their blank line.
    for (const QByteArray& entry : f.readAll().replace("\r\n", "\n").split('\n').join('\n').replace("\n\n", "\f").split('\f')) {
        if (!entry.contains(line))
            out += entry + "\n\n";
    }
    return out;
}

QByteArray DirectoryWithoutUsers()
{
    return DirectoryWithout("objectCategory: CN=Person");
}

// Another scan of the database holds its lock for a while.
class LockHolder
{
public:
    // The lock is taken on the calling thread, so it is already held when this returns and the
    // scan started next is bound to meet it. The thread's lambda keeps the last reference, and the
    // lock object goes away with it after the given time. Call this once per object: assigning to
    // a thread that is still joinable ends the program.
    void HoldFor(int ms)
    {
        // The server and database names have to be those of the "nightly" schedule, otherwise the
        // scan would wait for a different lock.
        auto lock = std::make_shared<CScanLock>(QStringLiteral("(embedded)"), QStringLiteral("Tessarin"));
        ASSERT_TRUE(lock->Acquire({}, {}));
        m_thread = std::thread([lock, ms] { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    }
    // Destroying a thread that is still joinable would end the program, so the destructor waits
    // for it.
    ~LockHolder()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

} // namespace

// Each entry spoils one thing and states what the scan must still deliver. The untouched folder
// gives exit code 0, three tracking rows and one web-mail row, so an entry's numbers show what its
// fault cost or added: a missing tracking folder leaves 0 and 1, for example, because the web-mail
// step still runs.
TEST(EmbeddedScheduledScanFaults, FolderFaultsCostTheirOwnRowsAndFailTheScanWithTheirReason)
{
    // Declared before the table, as one entry's lambda holds a reference to it.
    LockHolder otherScan;
    const FolderFault faults[] = {
        {"a pipe among the tracking logs is passed over without waiting",
         [](ProgramFolder& f) {
             // Opening a pipe for reading blocks until somebody writes to it, and nobody does
             // here. The scan has to see that it is no regular file before opening it, or this run
             // would hang.
             ASSERT_EQ(mkfifo(QFile::encodeName(f.home.Path() + kTracking + "MSGTRK20090501-2.LOG").constData(), 0600), 0);
         },
         0, "3", "1", {"MSGTRK20090501-2.LOG: it is not a regular file."}, {}},
        {"a missing tracking folder: the other steps still run",
         [](ProgramFolder& f) { QDir(f.home.Path() + kTracking).removeRecursively(); },
         1, "0", "1",
         {"The message-tracking log folder D:\\logs\\tracking cannot be read: Error:3-The system cannot find the path "
          "specified.",
          "Retrieving size of"},
         {"Scanning completed successfully."}},
        {"a file where the web-mail folder should be",
         [](ProgramFolder& f) {
             // The last character of kWeb is its slash, so chopped(1) gives the name of the
             // removed folder itself, and a file takes its place.
             QDir(f.home.Path() + kWeb).removeRecursively();
             f.home.WriteFile(kWeb.chopped(1), "x");
         },
         1, "3", "0", {"w3svc1 cannot be read: Error:267-The directory name is invalid."}, {}},
        {"the web-mail logs on a share that is not mounted",
         [](ProgramFolder& f) {
             // The program folder has no Shares/EXCH2, so the share counts as unreachable and the
             // answer is error 53, not a missing folder.
             f.webFolder = QStringLiteral("\\\\EXCH2\\D$\\logs\\w3svc1");
             f.WriteSchedule("nightly", "Tessarin");
         },
         1, "3", "0", {"The web-mail log folder \\\\EXCH2\\D$\\logs\\w3svc1 cannot be read: Error:53-The network path was not found."},
         {}},
        {"a tracking log that fails to read: the next file and steps go on",
         [](ProgramFolder& f) {
             // On Linux this file can be opened, but reading it at offset 0 fails because nothing
             // is mapped at that address. It gives a read error after a successful open, without a
             // broken disk. The number 0 in the name puts it before the good log, whose three rows
             // have to arrive all the same.
             ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), f.home.Path() + kTracking + "MSGTRK20090501-0.LOG"));
         },
         1, "3", "1",
         {"D:\\logs\\tracking\\MSGTRK20090501-0.LOG could not be read after line 0: Error:30-The system cannot read from "
          "the specified device."},
         {}},
        {"a stray file and a dangling link among the web-mail logs",
         [](ProgramFolder& f) {
             // The two messages differ: the text file is read and rejected for its content, while
             // the link's target does not exist, so it cannot be opened. Both must name the
             // server's path, which is why "Shares/" may not appear in the log.
             f.home.WriteFile(kWeb + "readme.txt", "Logs of the web-mail site\r\n");
             ASSERT_TRUE(QFile::link(f.home.Path() + "gone.log", f.home.Path() + kWeb + "ex090430.log"));
         },
         1, "3", "1",
         {"The file \\\\EXCH1\\D$\\logs\\w3svc1\\readme.txt is not a web-server log.",
          "The log file \\\\EXCH1\\D$\\logs\\w3svc1\\ex090430.log cannot be opened: Error:2-The system cannot find "
          "the file specified."},
         {"Shares/"}},
        {"a file among the tracking logs that is no tracking log",
         [](ProgramFolder& f) { f.home.WriteFile(kTracking + "MSGTRK20090502-1.LOG", "Queue notes\r\n"); },
         1, "3", "1", {"The file D:\\logs\\tracking\\MSGTRK20090502-1.LOG is not a message-tracking log."},
         {"general network error"}},
        {"a blank first line, a lone quote and a line that is no row",
         [](ProgramFolder& f) {
             f.home.WriteFile(kTracking + "MSGTRK20090502-1.LOG",
                              "\r\n" + kGen1Head +
                                  "2009-05-02T08:00:00.000Z,10.0.0.5,client1,10.0.0.1,EXCH1,,,SMTP,SEND,3,<m3@tolvane.test>,"
                                  "dora@example.org,250,100,1,,,O\"Brien's \"note,anna@tolvane.test,anna@tolvane.test,,,,,,\r\n"
                                  "garbage\r\n");
         },
         0, "4", "1", {"1 lines of D:\\logs\\tracking\\MSGTRK20090502-1.LOG could not be read; the first is line 5."}, {}},
        {"times the stored form cannot hold after the shift to Berlin, around one it can",
         [](ProgramFolder& f) {
             // origination fills the message-info column, so a row can carry a second time that
             // has to be converted besides its own.
             const auto line = [](const char* time, const char* id, const char* origination) {
                 return QByteArray(time) + ",10.0.0.5,client1,10.0.0.1,EXCH1,,,SMTP,DELIVER,1,<" + id +
                        "@tolvane.test>,dora@example.org,250,100,1,,,Dates,anna@tolvane.test,anna@tolvane.test," +
                        origination + ",,,,,\r\n";
             };
             f.home.WriteFile(kTracking + "MSGTRK20090502-1.LOG",
                              kGen1Head + line("2009-05-02T08:00:00.000Z", "d1", "") +
                                  line("9999-12-31T23:59:59.000Z", "d2", "") +
                                  line("2009-05-02T09:00:00.000Z", "d3", "9999-12-31T23:30:00.000Z") +
                                  line("1752-12-31T23:30:00.000Z", "d4", "") +
                                  line("1700-06-01T12:00:00.000Z", "d5", "") +
                                  line("2009-05-02T10:00:00.000Z", "d6", "2009-05-02T09:59:00.000Z"));
         },
         0, "6", "1", {"3 lines of D:\\logs\\tracking\\MSGTRK20090502-1.LOG could not be read; the first is line 4."},
         {}},
        {"a web-mail request whose time the stored form cannot hold after the shift to Berlin",
         [](ProgramFolder& f) {
             f.home.WriteFile(kWeb + "u_ex090502.log", "#Fields: date time cs-uri-stem cs-username c-ip cs-method\r\n"
                                                       "9999-12-31 23:59:59 /exchange/anna/Inbox/ TOLVANE\\anna 10.0.0.9 GET\r\n"
                                                       "2009-05-02 08:00:00 /exchange/anna/Inbox/ TOLVANE\\anna 10.0.0.9 GET\r\n");
         },
         0, "3", "2",
         {"1 lines of \\\\EXCH1\\D$\\logs\\w3svc1\\u_ex090502.log could not be read; the first is line 2."}, {}},
        {"columns in another order, and a junk web-mail line",
         [](ProgramFolder& f) {
             // The file's own #Fields line decides which value is which. This entry only counts
             // the row; that its values reach the right columns is checked by
             // RowsOfColumnsInAnotherOrderLandInTheirFields.
             f.home.WriteFile(kTracking + "MSGTRK20090502-1.LOG",
                              kGen1Head +
                                  "#Fields: event-id,date-time,message-id,client-hostname,server-hostname,recipient-address,"
                                  "total-bytes,recipient-count,message-subject,sender-address,message-info,a,b,c,d,e,f,g,h,i\r\n"
                                  "SEND,2009-05-02T08:00:00.000Z,<m4@tolvane.test>,client1,EXCH1,dora@example.org,77,1,"
                                  "Reordered,anna@tolvane.test,,,,,,,,,,,\r\n");
             f.home.WriteFile(kWeb + "u_ex090502.log", "#Fields: date time cs-uri-stem cs-username c-ip cs-method\r\n"
                                                       "this is no request\r\n");
         },
         0, "4", "1",
         {"1 lines of \\\\EXCH1\\D$\\logs\\w3svc1\\u_ex090502.log could not be read; the first is line 2."}, {}},
        {"a tab-separated line of the advanced-logging module",
         [](ProgramFolder& f) {
             f.home.WriteFile(kWeb + "u_ex090502.log", "#Software: IIS Advanced Logging Module\r\n#Version: 1.0\r\n"
                                                       "#Fields: date time cs-uri-stem cs-username c-ip cs-method\r\n"
                                                       "2009-05-02\t08:00:00\t/exchange/anna/Inbox/\tTOLVANE\\anna\t"
                                                       "10.0.0.9\tGET\r\n");
         },
         0, "3", "1",
         {"1 lines of \\\\EXCH1\\D$\\logs\\w3svc1\\u_ex090502.log could not be read; the first is line 4. W3C "
          "extended log lines were expected: the values of the \"#Fields:\" line before them, separated by single "
          "spaces."},
         {}},
        {"a line of several megabytes without a line end",
         [](ProgramFolder& f) { f.home.WriteFile(kTracking + "MSGTRK20090502-1.LOG", kGen1Head + QByteArray(3 << 20, 'x')); },
         0, "3", "1", {"1 lines of D:\\logs\\tracking\\MSGTRK20090502-1.LOG could not be read; the first is line 3."}, {}},
        {"a directory without mailbox users",
         [](ProgramFolder& f) {
             // WriteFile returns the path of the new file, which then serves as the directory. The
             // schedule has to be written again to name it.
             f.directory = f.home.WriteFile("empty.ldif", DirectoryWithoutUsers());
             f.WriteSchedule("nightly", "Tessarin");
         },
         0, "3", "1", {"Scanning completed successfully."}, {}},
        {"another scan of the database is running",
         // Long enough for a loaded machine to start the scheduled run before it ends.
         [&otherScan](ProgramFolder&) { otherScan.HoldFor(3000); },
         0, "3", "1", {"Another scan of this database is running; waiting for it to end.", "Scanning completed successfully."},
         {}},
        {"a schedule name that leaves its folder",
         [](ProgramFolder& f) { QDir().mkpath(f.home.Path() + "SchScan/x"); },
         1, "0", "0", {}, {}, QStringLiteral("../../victim")},
    };
    for (const FolderFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // A new folder and database for every entry, so neither files nor rows of one fault can
        // affect the counts of the next.
        ProgramFolder f;
        f.Prepare();
        fault.make(f);
        const int code = f.Run(fault.schedule);
        const QString log = f.Log(fault.schedule);
        EXPECT_EQ(code, fault.exitCode) << log.toStdString();
        EXPECT_EQ(f.Count("TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"), fault.messageRows);
        EXPECT_EQ(f.Count("TOLVANE_TBL_IIS_LOG_FILE_INFO"), fault.webRows);
        for (const QString& line : fault.logHas)
            EXPECT_TRUE(log.contains(line)) << "missing: " << line.toStdString() << "\n" << log.toStdString();
        for (const QString& line : fault.logLacks)
            EXPECT_FALSE(log.contains(line)) << "present: " << line.toStdString();
        // From ScheduleScanLogs the name "../../victim" leads to the parent of the program folder:
        // /a/home/ScheduleScanLogs/../../victim.log is /a/victim.log. The run has to end with 1
        // without having written a log there.
        if (fault.schedule.contains(QLatin1String(".."))) {
            EXPECT_FALSE(QFile::exists(QDir::cleanPath(f.home.Path() + "ScheduleScanLogs/../../victim.log")));
        }
        // There is no fixture here to do it in TearDown, so the global state is reset by hand at
        // the end of each pass.
        f.Finish();
    }
}

TEST_F(EmbeddedScheduledScan, RowsOfColumnsInAnotherOrderLandInTheirFields)
{
    home.WriteFile(kTracking + "MSGTRK20090502-1.LOG",
                   kGen1Head +
                       "#Fields: event-id,date-time,message-id,client-hostname,server-hostname,recipient-address,"
                       "total-bytes,recipient-count,message-subject,sender-address,message-info,a,b,c,d,e,f,g,h,i\r\n"
                       "SEND,2009-05-02T08:00:00.000Z,<m4@tolvane.test>,client1,EXCH1,dora@example.org,77,1,"
                       "Reordered,anna@tolvane.test,,,,,,,,,,,\r\n");
    ASSERT_EQ(Run("nightly"), 0) << Log("nightly").toStdString();
    // Joining the three columns into one string checks them with a single query. Values that
    // landed in each other's columns would show at once.
    EXPECT_EQ(Value("SELECT SCAN_LOG_SUBJECT || '|' || SCAN_LOG_TOTAL_BYTES || '|' || SCAN_LOG_CLIENT_HOST FROM "
                    "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_MSG_ID = '<m4@tolvane.test>'"),
              "Reordered|77|client1");
}

TEST_F(EmbeddedScheduledScan, TheDatabaseFilesAreTheOwnersAlone)
{
    ASSERT_EQ(Run("nightly"), 0);
    // This connection has to stay open during the loop. SQLite removes the -wal and -shm files
    // when the last connection closes, and the statement below makes sure that something has been
    // written through it.
    CMorvikDatabase db;
    ASSERT_EQ(db.Open(database.ConnectionString()), 1);
    ASSERT_TRUE(db.ExecuteSQL("EXEC InsertMailBoxSize 1, N'x', 1, 1, 'EXCH1'"));
    for (const char* suffix : {".db", ".db-wal", ".db-shm"}) {
        const QString path = home.Path() + "Databases/Tessarin" + suffix;
        ASSERT_TRUE(QFile::exists(path)) << suffix;
        // Masks out the owner's rights, so the result must be empty: neither the group nor others
        // may read or write the file. All three files are checked because the -wal file also holds
        // table contents.
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions()) << suffix;
    }
}

// The Exchange server's mailboxes are those of the mail server at host:port.
void UseMailServer(const QString& host, int port, const QString& caFile)
{
    WriteRegistryString(SettingsRegistryKey(), "MailboxHost", host);
    WriteRegistryInt(SettingsRegistryKey(), "MailboxPort", port);
    WriteRegistryString(SettingsRegistryKey(), "MailboxCaCertFile", caFile);
}

void UseTestMailServer()
{
    UseMailServer(mailtest::HostOf("TSN_IMAP_SERVER"), mailtest::PortOf("TSN_IMAP_SERVER"), mailtest::CaFile());
}

// A mailbox that refuses the account is no failure of the scan: it is named in the log, gets no
// row, and the run still ends with 0.
TEST_F(EmbeddedScheduledScan, StoresTheMailboxSizesThatTheMailServerGives)
{
    TSN_NEED_MAIL_SERVER();
    UseTestMailServer();
    WriteSchedule("mailboxes", "Tessarin", qEnvironmentVariable("TSN_IMAP_ADMIN_USER"),
                  qEnvironmentVariable("TSN_IMAP_ADMIN_PASSWORD"));
    ASSERT_EQ(Run("mailboxes"), 0) << Log("mailboxes").toStdString();
    EXPECT_TRUE(Log("mailboxes").endsWith("Scanning completed successfully.\r\n"));
    // A mailbox the server refuses is passed over, named in the log with the reason.
    EXPECT_TRUE(Log("mailboxes").contains("No access to the mailbox Christopher Maximilian Longname: [AUTHORIZATIONFAILED]"))
        << Log("mailboxes").toStdString();
    // Carol's Inbox (4096 bytes) and Inbox Archive (1000): one row with both folders.
    EXPECT_EQ(Value("SELECT MAIL_BOX_SIZE FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO WHERE MAIL_BOX_NAME = 'Carol Clark'"),
              "5096");
    EXPECT_EQ(Value("SELECT MAIL_BOX_FOLDER_COUNT FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO WHERE MAIL_BOX_NAME = "
                    "'Carol Clark'"),
              "2");
    // Mailboxes the server does not open have no row; the ones it opens have one each.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO WHERE MAIL_BOX_NAME = "
                    "'Christopher Maximilian Longname'"),
              "0");
    EXPECT_EQ(Count("TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO"), "3"); // the administrator, Alice and Carol
}

// The scan wizard's defaults with the current account: the schedule names the controller the
// set-up wizard found and no domain. The directory is an export of the domain's own entries,
// which holds no partitions entry to give the domain's short name; the registered server's
// settings name the domain.
TEST_F(EmbeddedScheduledScan, AScheduleOfTheWizardsDefaultsTakesTheDomainOfTheServersSettings)
{
    // The trailing underscore is needed because export is a C++ keyword. Without its crossRef
    // entries this directory cannot supply the short name of the domain, so the scan has to find
    // it elsewhere.
    const QString export_ = home.WriteFile("domain.ldif", DirectoryWithout("objectClass: crossRef"));
    WriteRegistryString(SettingsRegistryKey(), "DefaultDirectoryServer", export_);
    QStringList lines = ServerSettingsLines();
    // The settings and the schedule now name the controller as DC1, which is no file. The exported
    // directory is reached through the DefaultDirectoryServer setting above.
    lines[0] = "DC1";
    lines[1] = "DC1";
    // With an empty DomainName in the schedule, this line of the settings is the source of the
    // name. The check at the end finds it again in the scan's row.
    lines[5] = "TOLVANE";
    home.WriteFile("EXCH1.bin", EncodeUtf16Le(lines.join('\n') + '\n'));
    directory = "DC1";
    WriteSchedule("defaults", "Tessarin");
    ASSERT_EQ(Run("defaults"), 0) << Log("defaults").toStdString();
    EXPECT_TRUE(Log("defaults").endsWith("Scanning completed successfully.\r\n"));
    EXPECT_EQ(Value("SELECT DOAMIN_NAME FROM TOLVANE_TBL_SCAN_INFO"), "TOLVANE");
}

TEST_F(EmbeddedScheduledScan, ADirectoryThatStopsAnsweringFailsTheScanAndIsNamed)
{
    // Short limits, so that each pass ends soon after the fake directory falls silent.
    WriteRegistryInt(SettingsRegistryKey(), "DirectoryConnectTimeout", 1);
    WriteRegistryInt(SettingsRegistryKey(), "DirectoryTimeout", 1);
    // Without a domain in the schedule the directory is asked for it; with one, the group
    // listing is the first to meet the silence.
    for (const char* domain : {"", "TOLVANE"}) {
        FakeDirectory silent;
        directory = silent.Address();
        domainName = domain;
        WriteSchedule("hung", "Tessarin");
        EXPECT_EQ(Run("hung"), 1) << domain;
        const QString log = Log("hung");
        EXPECT_TRUE(log.contains(silent.Address() + " did not answer")) << log.toStdString();
        EXPECT_FALSE(log.contains("Scanning completed successfully.")) << log.toStdString();
        // Both passes use the same schedule name. Removing the log keeps the first pass's message
        // from satisfying the check of the second.
        QFile::remove(home.Path() + "ScheduleScanLogs/hung.log");
    }
}

TEST_F(EmbeddedScheduledScan, AGroupSearchThatBreaksOffFailsTheScan)
{
    // The directory hands out a first page of groups, then is busy: no group is stored as if
    // the list were complete, and the scan fails with the directory's reason.
    GetScanServices().enumerateGroups = DirectoryScanServices().enumerateGroups;
    FakeDirectory busy(FakeDirectory::Mode::BusyAfterFirstPage);
    // A domain is given along with the address, so the scan need not ask this directory for one
    // and the group search is what meets the busy answer.
    directory = busy.Address();
    domainName = "TOLVANE";
    WriteSchedule("busy", "Tessarin");
    EXPECT_EQ(Run("busy"), 1);
    const QString log = Log("busy");
    EXPECT_TRUE(log.contains("The mail-enabled groups could not be read: The server is busy")) << log.toStdString();
    EXPECT_FALSE(log.contains("Scanning completed successfully.")) << log.toStdString();
    // The groups of the first page did arrive, but they were not stored. A partial list would look
    // complete to whoever reads the table later.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO WHERE "
                    "IS_EXCHANGE_GROUP_MAIL_ADDRESS = 1"), "0");
}

TEST_F(EmbeddedScheduledScan, TheCurrentAccountReadsTheMailboxSizesWithTheRunningUsersTicket)
{
    TSN_NEED_MAIL_SERVER();
    TSN_NEED_KERBEROS();
    UseTestMailServer();
    WriteSchedule("ticket", "Tessarin"); // the current account: no Exchange account is stored
    {
        // The ticket exists only inside this block, and the scan has to run within it. The checks
        // that follow need just the log and the database.
        mailtest::WithTicket ticket;
        ASSERT_EQ(Run("ticket"), 0) << Log("ticket").toStdString();
    }
    EXPECT_TRUE(Log("ticket").endsWith("Scanning completed successfully.\r\n"));
    EXPECT_EQ(Value("SELECT MAIL_BOX_SIZE FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO WHERE MAIL_BOX_NAME = 'Carol Clark'"),
              "5096");
    EXPECT_EQ(Count("TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO"), "3"); // the administrator, Alice and Carol
}

// Lacking a ticket is treated as a matter of configuration and not as a failed read: the run ends
// with 0, stores no sizes, and the log tells the user how to set up access.
TEST_F(EmbeddedScheduledScan, WithoutATicketTheCurrentAccountReadsNoMailboxSizesAndSaysWhatToDo)
{
    // No mail server is needed: without a ticket nothing is tried.
    WriteSchedule("noticket", "Tessarin");
    ASSERT_EQ(Run("noticket"), 0) << Log("noticket").toStdString();
    const QString log = Log("noticket");
    for (const char* part : {"Mailbox sizes were not read. No account is set for mailbox access",
                             "No Kerberos credentials available", "Run kinit",
                             "\"Specific account\" on the Credentials page of Server Settings"})
        EXPECT_TRUE(log.contains(part)) << part << "\n" << log.toStdString();
    EXPECT_EQ(Count("TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO"), "0");
}

TEST_F(EmbeddedScheduledScan, AMailboxSizeThatTheMailServerLeavesUnreadEndsTheScanFailed)
{
    // The mail server fails at Carol's folder list, after the administrator's and Alice's sizes.
    struct Case { const char* name; std::function<void(FakeMailServer::Peer&, const QByteArray& tag)> fail; const char* why; };
    // Three ways in which the mail server can leave a folder list unfinished: it closes the
    // session with a reason, says nothing, or stops within an answer. The last two must run into
    // the time limit and not wait for ever.
    const Case cases[] = {
        {"a goodbye", [](FakeMailServer::Peer& p, const QByteArray&) { p.Send("* BYE [UNAVAILABLE] going away\r\n"); },
         "[UNAVAILABLE] going away"},
        {"silence", [](FakeMailServer::Peer& p, const QByteArray&) { p.KeepSilent(); }, "The mail server did not answer in time."},
        // The literal announces more than the folder name it holds; the rest never comes.
        {"a lying literal",
         [](FakeMailServer::Peer& p, const QByteArray& tag) {
             p.Send("* LIST () \"/\" {50}\r\nINBOX\r\n" + tag + " OK done\r\n");
             p.KeepSilent();
         },
         "The mail server did not answer in time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returning false leaves the command to the fake server's usual answers. Only a LIST in
        // Carol's session is made to fail, except the one ending in two empty strings, which in
        // IMAP asks just for the hierarchy separator and names no folders.
        FakeMailServer server(FakeMailServer::Start::Tls, FakeImapDialogue([&c](FakeMailServer::Peer& p, const FakeImapCommand& command) {
            if (command.command != "LIST" || !command.user.startsWith("cclark@") || command.line.endsWith("\"\" \"\""))
                return false;
            c.fail(p, command.tag);
            return true;
        }));
        UseMailServer("127.0.0.1", server.Port(), FakeMailServer::CaFile());
        // Keeps the two silent cases short. Like the port, which belongs to this pass's server, it
        // has to be set before the run.
        WriteRegistryInt(SettingsRegistryKey(), "MailboxTimeout", 2);
        // The case's name is also the schedule's name, so each pass writes a log of its own.
        WriteSchedule(c.name, "Tessarin", "administrator@tolvane.test", "x");
        EXPECT_EQ(Run(c.name), 1);
        const QString log = Log(c.name);
        EXPECT_TRUE(log.contains(QStringLiteral("The size of the mailbox Carol Clark could not be read: ") + c.why))
            << log.toStdString();
        EXPECT_TRUE(log.contains("No access to the mailbox Bob Brown: No mail address was found in the directory for the "
                                 "mailbox Bob Brown."))
            << log.toStdString();
        EXPECT_FALSE(log.contains("Scanning completed successfully."));
        // Compares the number of rows that have the fake inbox's size with the number of all rows.
        // They are equal only if no mailbox was stored with another size, such as a partial one
        // for Carol. The rows of earlier passes are included, as the three cases share one
        // database.
        EXPECT_EQ(Value("SELECT COUNT(*) FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO WHERE MAIL_BOX_SIZE = " +
                        QString::number(kFakeInboxSize)),
                  Count("TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO"));
    }
}

TEST_F(EmbeddedScheduledScan, ReadsTheSharesThatNoOneMountedAsTheExchangeAccount)
{
    if (qEnvironmentVariable("TSN_SMB_PORT").isEmpty())
        TSN_SKIP_WITHOUT_SERVER("TSN_SMB_PORT is not set: run the tests with tests/servers/with-servers.sh");
    // The server's D$ holds the logs and the store files; nothing of it is mounted here.
    SmbShareLock shareLock;
    const QString shared = SharedDrive();
    ASSERT_TRUE(PutDriveOnTheShare());
    const QString account = qEnvironmentVariable("TSN_SMB_DOMAIN") + "\\" + qEnvironmentVariable("TSN_SMB_USER");
    const QString password = qEnvironmentVariable("TSN_SMB_PASSWORD");
    WriteSchedule("shares", "Tessarin", account, password);
    // The account is needed for the shares only. Without a mailbox session the scan does not try
    // it on a mail server.
    GetScanServices().mailboxSession = {}; // the account opens no mailbox here
    EXPECT_EQ(Run("shares"), 0) << Log("shares").toStdString();
    const QString log = Log("shares");
    EXPECT_EQ(Count("TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"), "3") << log.toStdString();
    EXPECT_EQ(Count("TOLVANE_TBL_IIS_LOG_FILE_INFO"), "1");
    EXPECT_EQ(Value("SELECT INFO_STORE_SIZE FROM TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO"), "5120");
    // The account's password is used for the connection, but it may not show up in the log,
    // whatever the scan reports.
    EXPECT_FALSE(log.contains(password));

    // A share that refuses the account: the scan fails with the share's answer.
    WriteSchedule("refused", "Tessarin",
                  qEnvironmentVariable("TSN_SMB_DOMAIN") + "\\" + qEnvironmentVariable("TSN_SMB_OUTSIDER"),
                  qEnvironmentVariable("TSN_SMB_OUTSIDER_PASSWORD"));
    GetScanServices().mailboxSession = {};
    EXPECT_EQ(Run("refused"), 1);
    EXPECT_TRUE(Log("refused").contains("The message-tracking log folder D:\\logs\\tracking cannot be read: Error:5-Access is "
                                        "denied."))
        << Log("refused").toStdString();
    QDir(shared).removeRecursively();
}

TEST_F(EmbeddedScheduledScan, AStoreFileNotOnItsEmptyMountIsReadOnTheShareAsTheExchangeAccount)
{
    if (qEnvironmentVariable("TSN_SMB_PORT").isEmpty())
        TSN_SKIP_WITHOUT_SERVER("TSN_SMB_PORT is not set: run the tests with tests/servers/with-servers.sh");
    // The server's D$ is on its share; here its mount point is there, but nothing is mounted on it.
    SmbShareLock shareLock;
    const QString shared = SharedDrive();
    ASSERT_TRUE(PutDriveOnTheShare());
    // Comes after the move, which took the original D$ away. What remains is an empty folder, just
    // like a mount point with nothing mounted on it.
    ASSERT_TRUE(QDir().mkpath(home.Path() + "Shares/EXCH1/D$"));
    WriteSchedule("mountpoint", "Tessarin", qEnvironmentVariable("TSN_SMB_DOMAIN") + "\\" + qEnvironmentVariable("TSN_SMB_USER"),
                  qEnvironmentVariable("TSN_SMB_PASSWORD"));
    GetScanServices().mailboxSession = {};
    Run("mountpoint"); // the logs are not on the mount either: that fails the scan, as it should
    const QString log = Log("mountpoint");
    // The EDB file is 4096 bytes and the STM file adds 1024, so the total of 5120 shows that both
    // were found on the share and not only the first.
    EXPECT_EQ(Value("SELECT INFO_STORE_EDBSIZE FROM TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO"), "4096") << log.toStdString();
    EXPECT_EQ(Value("SELECT INFO_STORE_SIZE FROM TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO"), "5120");
    EXPECT_FALSE(log.contains("The size of \\\\EXCH1\\D$\\mdbdata")) << log.toStdString();
    // On a list, contains compares whole lines. The same text may still stand at the end of the
    // message about the log folder; it just may not form a line by itself.
    EXPECT_FALSE(log.split("\r\n").contains("Error:3-The system cannot find the path specified."));

    // A store file on neither: the mount's answer is the one reported.
    QFile::remove(shared + "/mdbdata/priv1.edb");
    Run("mountpoint");
    EXPECT_TRUE(Log("mountpoint").contains("The size of \\\\EXCH1\\D$\\mdbdata\\priv1.edb could not be read: Error:3-The "
                                           "system cannot find the path specified."))
        << Log("mountpoint").toStdString();
    QDir(shared).removeRecursively();
}

namespace {

// A database without one of the tables the scan writes: the scan fails and its log gives the
// database's reason last, just before the closing line.
void ExpectAScanWithoutTheTableToSayWhy(ProgramFolder& f, const QString& schedule, const char* table)
{
    f.Execute(QStringLiteral("DROP TABLE ") + table);
    EXPECT_EQ(f.Run(schedule), 1);
    const QStringList log = f.Log(schedule).split("\r\n", Qt::SkipEmptyParts);
    // Stops here when the log is too short, because the check below reads the last line but one.
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.last(), "Error occurred while scanning");
    EXPECT_TRUE(log.at(log.size() - 2).contains(QStringLiteral("Invalid object name '%1'").arg(table)))
        << log.join('\n').toStdString();
}

} // namespace

TEST(EmbeddedScheduledScanFaults, AStoreSizeTheDatabaseCannotTakeFailsTheScanWithItsReason)
{
    // A store's size is written to both tables, and each of them has to be able to fail the scan
    // when it is missing.
    for (const char* table : {"TOLVANE_TBL_INFO_STORE_SIZE_INFO", "TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO"}) {
        SCOPED_TRACE(table);
        ProgramFolder f;
        f.Prepare();
        ExpectAScanWithoutTheTableToSayWhy(f, "nightly", table);
        f.Finish();
    }
}

TEST_F(EmbeddedScheduledScan, AMailboxSizeTheDatabaseCannotTakeFailsTheScanWithItsReason)
{
    TSN_NEED_MAIL_SERVER();
    UseTestMailServer();
    WriteSchedule("mailboxes", "Tessarin", qEnvironmentVariable("TSN_IMAP_ADMIN_USER"),
                  qEnvironmentVariable("TSN_IMAP_ADMIN_PASSWORD"));
    // The fixture is itself a ProgramFolder, so it can be passed on directly. The mail server's
    // settings and the schedule have to be in place before, as the helper only drops the table and
    // runs.
    ExpectAScanWithoutTheTableToSayWhy(*this, "mailboxes", "TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO");
}

namespace {

const QString kRecipientsLdif = QStringLiteral(TSN_RECIPIENTS_LDIF);
const QString kAnnaX500 = QStringLiteral("EX:/O=ORG/OU=FIRST ADMINISTRATIVE GROUP/CN=RECIPIENTS/CN=ANNA");
const QString kMariaX500 = QStringLiteral("EX:/O=ORG/OU=FIRST ADMINISTRATIVE GROUP/CN=RECIPIENTS/CN=MLIND");

// One day of an older server's message-tracking log (named yyyymmdd.log, every field followed
// by a tab, times in UTC): Anna writes to Bert, Maria to a partner, the partner to Anna. The
// server names its own senders by their X.500 addresses, in capitals.
QByteArray OlderServersDay(const QDate& day, QRandomGenerator& random)
{
    // Month and day carry no leading zero here, as in 2009-5-4, although the file's name does have
    // them.
    const QString date = QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
    // Each call makes a new id, so a message that appears on several lines has to keep its id in a
    // variable. The upper bound of bounded is exclusive, and from 100000 on the number always has
    // six digits.
    const auto id = [&] {
        return QStringLiteral("c=US;a= ;p=Org;l=EXCH1-%1Z-%2")
            .arg(day.toString(QStringLiteral("yyMMdd")) + QString::number(random.bounded(100000, 999999)))
            .arg(random.bounded(1, 99999));
    };
    const auto line = [&](const QString& time, const QString& recipient, int event, const QString& msgId, int bytes,
                          const QString& subject, const QString& sender) {
        // Twenty values in the order of the twenty names in the header below. A value that is
        // added or left out moves all those after it into the wrong column.
        const QStringList f{date, time + " GMT", "10.1.1.20", "EXCH1", "-", "EXCH1", "10.1.1.20", recipient,
                            QString::number(event), msgId, "0", "0", QString::number(bytes), "1",
                            date + " " + time + " GMT", "0", "Version: 6.0.3790.3959", "-", subject, sender};
        // join puts tabs between the fields only; the one added here follows the last field.
        return (f.join('\t') + "\t\r\n").toUtf8();
    };
    QByteArray log = "# Message Tracking Log File\r\n# Exchange System Attendant Version 6.5.7638.1\r\n"
                     "# Date\tTime\tclient-ip\tClient-hostname\tPartner-Name\tServer-hostname\tserver-IP\t"
                     "Recipient-Address\tEvent-ID\tMSGID\tPriority\tRecipient-Report-Status\ttotal-bytes\t"
                     "Number-Recipients\tOrigination-Time\tEncryption\tservice-Version\tLinked-MSGID\t"
                     "Message-Subject\tSender-Address\r\n";
    // Both events carry the same id because they belong to one message, its submission and its
    // delivery. The reports can then count it once as sent by Anna and once as received by Bert.
    const QString internal = id();
    log += line("8:12:33", "bert@org.example", 1027, internal, 2735, "Quarterly numbers", kAnnaX500);
    log += line("8:12:34", "bert@org.example", 1028, internal, 2735, "Quarterly numbers", kAnnaX500);
    const QString out = id();
    log += line("9:40:02", "pat@partner.example", 1027, out, 10412, "Offer", kMariaX500);
    log += line("9:40:05", "pat@partner.example", 1031, out, 10412, "Offer", kMariaX500); // sent on: not stored
    const QString in = QStringLiteral("<%1.%2@mail.partner.example>")
                           .arg(random.generate64(), 0, 16)
                           .arg(random.bounded(1000, 9999));
    log += line("13:05:51", "anna@org.example", 1028, in, 5120, "RE: Offer", "pat@partner.example");
    return log;
}

} // namespace

// An older server's logs name the organisation's senders by X.500 address. The first scan of
// the whole log history stores them as their mail addresses, exactly as the next night's scan
// does: a stored row keeps the sender it was stored with.
TEST_F(EmbeddedScheduledScan, AFirstScanStoresTheSendersOfAnOlderServerAsTheirMailAddresses)
{
    {
        // A server of the generation before the comma-separated logs.
        ASSERT_TRUE(QFile::remove(home.Path() + "Shares/EXCH1/registry.ini"));
        // The old file was removed first, so no v8.0 section is left. With only the Setup section
        // the server counts as the older generation, and the tab-separated logs are read.
        CIniFile registry(home.Path() + "Shares/EXCH1/registry.ini", 0);
        registry.AddSection("HKLM\\SOFTWARE\\Microsoft\\Exchange\\Setup");
        ASSERT_TRUE(registry.WriteIni());
    }
    const QString tracking = "Shares/EXCH1/D$/logs/tracking/";
    ASSERT_TRUE(QFile::remove(home.Path() + tracking + "MSGTRK20090501-1.LOG"));
    // A fixed seed gives the same ids in every run, so a failure can be repeated.
    QRandomGenerator random(20090504);
    for (const QDate day : {QDate(2009, 5, 4), QDate(2009, 5, 5), QDate(2009, 5, 6)})
        home.WriteFile(tracking + day.toString("yyyyMMdd") + ".log", OlderServersDay(day, random));
    directory = kRecipientsLdif;
    domainName = "ORG";
    WriteSchedule("nightly", "Tessarin");
    ASSERT_EQ(Run("nightly"), 0) << Log("nightly").toStdString();

    // The rows' senders by event, and how many rows each has.
    const auto senders = [&] {
        CMorvikODBCRecordSet rows;
        EXPECT_TRUE(rows.Open(database.ConnectionString(), 15, 60)) << rows.GetLastError().toStdString();
        QStringList found;
        EXPECT_TRUE(rows.QueryColumn("SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) + ' ' + "
                                     "CAST(SCAN_LOG_EVENT_ID AS varchar(10)) + ' ' + CAST(COUNT(*) AS varchar(10)) "
                                     "FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO GROUP BY SCAN_LOG_SENDER_ADD_ID, "
                                     "SCAN_LOG_EVENT_ID ORDER BY 1",
                                     found))
            << rows.GetLastError().toStdString();
        return found;
    };
    // Three days with four stored rows each give four groups of 3. The list is complete, so it
    // also shows that no sender was left in its X.500 form and that event 1031 is not stored.
    EXPECT_EQ(senders(), (QStringList{"anna@org.example 1027 3", "anna@org.example 1028 3",
                                      "maria.berg@org.example 1027 3", "pat@partner.example 1028 3"}));

    // What the reports show: the senders' domain, and Anna's own mail.
    FakeReportHost host;
    host.currentServer = "EXCH1";
    CMorvikODBCRecordSet db;
    ASSERT_TRUE(db.Open(database.ConnectionString(), 15, 60)) << db.GetLastError().toStdString();
    CFilter filter;
    ServerSettings settings;
    settings.m_bLoaded = true;
    settings.m_strDirectoryServer = kRecipientsLdif;
    settings.m_strDomainName = "ORG";
    QWidget window;
    window.resize(900, 700);
    CGridCtrl* grid = new CGridCtrl();
    grid->Create(QRect(0, 0, 900, 700), &window);
    // Both reports are built in the same grid, one after the other. The dump is taken right after
    // each build, before the next report replaces the contents.
    const auto report = [&](GridReportBuilder builder, int id) {
        CErrorInfo error;
        EXPECT_TRUE(builder(error, {id, grid, &db, &filter, &settings, &host})) << error.GetMessageText().toStdString();
        return DumpGrid(*grid);
    };
    // On each of the three days two messages leave the organisation's senders, Anna's and Maria's,
    // and two arrive, at Bert and at Anna. That makes 6 in each direction. Senders left in X.500
    // form would have no mail domain to be counted under.
    EXPECT_TRUE(SameTable(report(BuildTrafficPerDomainReport, 32),
                          Table({"2: | 0=Traffic per domain{17/700,H1,m0-2,c}", "3:",
                                 "4: | 0=Domain{13/700,grey,H4} | 1=Direction{13/700,grey,H4} | 2=Count{13/700,grey,H4}",
                                 "5: | 0=org.example | 1=Sent | 2=6", "6: | 0=org.example | 1=Received | 2=6"})));
    // The dates are month-day-year, so this is May 4 alone, and each count of the daily report is
    // 1. The sizes are the bytes divided by 1024: 2735 gives 2.67 KB, 10412 gives 10.17 KB and
    // 5120 gives 5.00 KB.
    filter.SetDateRange(false, "5-4-2009", "5-4-2009");
    EXPECT_TRUE(SameTable(
        report(BuildDailyTrafficReport, 19),
        Table({"2: | 0=Daily traffic from 5-4-2009 to 5-4-2009{17/700,H1,m0-4,c}", "3:",
               "4: | 0=Within organization{17/700,blue,H3}",
               "5: | 0=Mailbox{13/700,grey,H4} | 1=Date{13/700,grey,H4} | 2=Action{13/700,grey,H4} | "
               "3=Count{13/700,grey,H4} | 4=Size{13/700,grey,H4}",
               "6: | 0=anna@org.example | 1=5/4/2009 | 2=Sent | 3=1 | 4=2.67 KB",
               "7: | 0=bert@org.example | 1=5/4/2009 | 2=Received | 3=1 | 4=2.67 KB", "8:", "9:",
               "10: | 0=Outside organization{17/700,blue,H3}",
               "11: | 0=Mailbox{13/700,grey,H4} | 1=Date{13/700,grey,H4} | 2=Action{13/700,grey,H4} | "
               "3=Count{13/700,grey,H4} | 4=Size{13/700,grey,H4}",
               "12: | 0=maria.berg@org.example | 1=5/4/2009 | 2=Sent | 3=1 | 4=10.17 KB",
               "13: | 0=anna@org.example | 1=5/4/2009 | 2=Received | 3=1 | 4=5.00 KB"})));

    // The next night's scan of a new day.
    Execute("UPDATE TOLVANE_TBL_SCAN_INFO SET SCAN_DATE = '2009-05-06 23:30:00'");
    home.WriteFile(tracking + "20090507.log", OlderServersDay(QDate(2009, 5, 7), random));
    scanType = "INCREMENTAL";
    WriteSchedule("nightly", "Tessarin");
    ASSERT_EQ(Run("nightly"), 0) << Log("nightly").toStdString();
    // Each group has grown by exactly one, from the new day. A 5 would mean that May 6 was stored
    // twice, and an extra group that the incremental scan stored senders in another form than the
    // first scan.
    EXPECT_EQ(senders(), (QStringList{"anna@org.example 1027 4", "anna@org.example 1028 4",
                                      "maria.berg@org.example 1027 4", "pat@partner.example 1028 4"}));
}
