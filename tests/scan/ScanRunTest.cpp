// The scan run and the scan dialog with a recording database. TZ is Europe/Berlin.
#include "FakeScanDatabase.h"

#include "data/ServerSettings.h"
#include "app/TessarinApp.h"
#include "platform/ui/MessageBox.h"
#include "scan/ScanFlags.h"
#include "app/ScanHost.h"
#include "scan/ScanJob.h"
#include "scan/ScanningProgressDlg.h"
#include "scan/ServerSettingsReader.h"
#include "support/TestHome.h"

#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// One data row below the header line, so a scan that reads this log adds exactly one
// kInsertMsgLogInfo row. The tests below count on that; a second row here would change their sizes
// and the index used for a later scan's row.
const QByteArray kClassicLog = "# Message Tracking Log File\r\n"
                               "2009-5-1\t10:0:16 GMT\tip\tclient1\t-\tSRV1\tip\tanna@corp.example\t1028\t<m1>\t0\t0\t"
                               "2048\t1\t-\t0\tv\t-\tHello\tbert@corp.example\t\r\n";
// The #Fields line names the columns of the single request below it, which becomes one
// kInsertIisLog row.
const QByteArray kW3cLog = "#Fields: date time cs-uri-stem cs-username c-ip\r\n"
                           "2009-05-01 10:00:00 /exchange/anna/Inbox/ CORP\\anna 10.0.0.9\r\n";

class ScanRunTest : public ::testing::Test
{
protected:
    // The files must exist before a scan runs, and the global services and the database factory
    // must be replaced before a dialog or job opens its connection. Tests then alter single
    // settings or services on top of this state.
    void SetUp() override
    {
        g_strExchangeServer = QStringLiteral("SRV1");
        g_bStopScan = false;
        // Shares/SRV1/D$ plays the part of the share \\SRV1\D$. The settings below name this
        // folder by its local path D:\logs\tracking, while the web log folder is given as a share
        // path; both have to lead here.
        home.WriteFile("Shares/SRV1/D$/logs/tracking/20090501.log", kClassicLog);
        home.WriteFile("Shares/SRV1/D$/logs/w3svc1/ex090501.log", kW3cLog);
        // The file sizes are chosen to be told apart in the expected rows: 1000 + 500 = 1500 bytes
        // of .edb files and 24 bytes of .stm file. The public store gets no .stm file, which
        // covers the case of a missing one.
        home.WriteFile("Shares/SRV1/D$/mdbdata/priv1.edb", QByteArray(1000, 'e'));
        home.WriteFile("Shares/SRV1/D$/mdbdata/priv1.stm", QByteArray(24, 's'));
        home.WriteFile("Shares/SRV1/D$/mdbdata/pub1.edb", QByteArray(500, 'p'));
        // Each store entry is one string split by slashes: file path, store name, storage group, a
        // 1 or 0, then three values or dashes. The names, the group and the 1 or 0 reappear in the
        // kInsertInfoStoreNameAndSize rows.
        SetScanParameters(settings, false, "CORP\\scan", "pw", "CORP", "SRV1", false, "CORP\\ex", "expw", 0, "(embedded)",
                          false, "", "", "Tessarin", "D:\\logs\\tracking", "\\\\SRV1\\D$\\logs\\w3svc1",
                          {"\\\\SRV1\\D$\\mdbdata\\priv1.edb/Mailbox Store/First SG/1/100/200/300",
                           "\\\\SRV1\\D$\\mdbdata\\pub1.edb/Public Store/First SG/0/-/-/-"},
                          {"\\\\SRV1\\D$\\mdbdata\\priv1.stm"}, "/o=Corp/cn=ex", "pdc", "dc");
        // This is a reference to shared state, not a copy, so the replacements stay in force after
        // the test body until TearDown assigns the defaults again.
        auto& services = GetScanServices();
        services.getExchangeGeneration = [](int&) { return 0; };
        // Notes whom the scan asked, then fills two parallel lists in which the same index means
        // the same group. The apostrophe in the second group is there to show that such text
        // reaches the row's values unchanged.
        services.enumerateGroups = [this](const QString& server, const QString& domain, const QString& user,
                                          const QString&, QStringList& mails, QStringList& names) {
            groupQuery = server + "|" + domain + "|" + user;
            mails << "sales@corp.example" << "o'neil-team@corp.example";
            names << "Sales" << "O'Neil Team";
            return true;
        };
        // Here 0 means success, unlike the group callback above, which returns true. The names
        // list comes before the mails list, also the reverse of that callback.
        services.enumerateMailboxUsers = [](const ServerSettings&, QStringList& names, QStringList& mails, QStringList&,
                                           QStringList&) {
            names << "Anna Berg";
            mails << "anna@corp.example";
            return 0;
        };
        services.mailboxSession = {}; // no mail server here: the mailbox sizes are not read
        // The factory gives a new Db at each call, but all of them lead to the one db member. It
        // captures the fixture, so TearDown has to remove it before the fixture is destroyed.
        SetScanDatabaseFactory([this] { return std::make_unique<Db>(this); });
    }
    // Undoes what outlives a fixture: the factory, the services, the server name and the stop
    // flag. The message sink is not among them, so a test that sets one has to put the unattended
    // answer back itself.
    void TearDown() override
    {
        SetScanDatabaseFactory({});
        GetScanServices() = DefaultScanServices();
        g_strExchangeServer.clear();
        g_bStopScan = false;
    }

    // Hands out a database that forwards to the test's one, so rows survive the run.
    struct Db : CFakeScanDatabase
    {
        // Keeps a plain pointer without owning the fixture, which therefore has to outlive the Db.
        explicit Db(ScanRunTest* t) : test(t) {}
        ScanRunTest* test;
        SqlResult Open(const QString& c) override
        {
            // Sleeps in whichever thread opens the connection. With the dialog's worker this
            // leaves the thread of the dialog free to handle timers in the meantime.
            if (test->openDelayMs > 0)
                QThread::msleep(test->openDelayMs);
            return test->db.Open(c);
        }
        bool IsOpen() const override { return test->db.IsOpen(); }
        // Db is itself a CFakeScanDatabase with its own rows and counters. A virtual method not
        // forwarded here would work on those and lose its result together with the Db, so new
        // methods of the interface need a line here too.
        SqlResult ExecuteSQL(const QString& s, const QVariantList& p) override { return test->db.ExecuteSQL(s, p); }
        SqlResult QueryValue(const QString& s, const QVariantList& p, QString& v) override
        {
            return test->db.QueryValue(s, p, v);
        }
        SqlResult QueryRows(const QString& s, const QVariantList& p, QList<QStringList>& r) override
        {
            return test->db.QueryRows(s, p, r);
        }
        SqlResult GetExchangeId(const QString& n, int& id) override { return test->db.GetExchangeId(n, id); }
        SqlResult GetColumnValue(const QString& a, const QString& b, const QString& c, const QString& d, int e,
                                 QString& v) override
        {
            return test->db.GetColumnValue(a, b, c, d, e, v);
        }
        QString GetLastError() const override { return test->db.GetLastError(); }
        // Forwarded so that finishError and the finishes counter of the test's database take
        // effect.
        SqlResult FinishScan() override { return test->db.FinishScan(); }
    };

    // Calls RunScan directly, without DoModal, and gives back its result: 1 for a scan without
    // failed steps, 0 otherwise. The settings are passed as a pointer, so changes a test makes to
    // them beforehand are seen.
    int Run(CScanningProgressDlg& dlg, int scanType)
    {
        dlg.m_pServerSettings = &settings;
        dlg.m_nScanType = scanType;
        return dlg.RunScan(scanType, &settings);
    }

    // Declared first and so destroyed last, after the settings and the database.
    TestHome home;
    ServerSettings settings;
    CFakeScanDatabase db;
    // Server, domain and user of the latest group query, joined by "|".
    QString groupQuery;
    // Milliseconds that Open waits; 0 means no wait. Set it before the scan starts, since the
    // worker reads it without a lock.
    int openDelayMs = 0;
};

} // namespace

TEST_F(ScanRunTest, AFullScanWritesEveryStep)
{
    CScanningProgressDlg dlg;
    ASSERT_EQ(Run(dlg, 1), 1) << dlg.m_ctlLog->Text().toStdString();
    EXPECT_EQ(db.m_strConnect, "ODBC;Description=Description;Driver=SQL Server;Server=(embedded);Trusted_Connection=yes;"
                               "Database=Tessarin;");
    // An ASSERT rather than an EXPECT, because the lines after it index the list and must not run
    // when it is empty.
    ASSERT_EQ(db.scanInfo.size(), 1);
    EXPECT_EQ(db.scanInfo[0].type, 1);
    EXPECT_EQ(db.scanInfo[0].domain, "CORP");
    EXPECT_EQ(db.scanInfo[0].server, "SRV1");
    // The groups are asked from "dc", the last argument of SetScanParameters, and not from "pdc"
    // before it.
    EXPECT_EQ(groupQuery, "dc|CORP|CORP\\scan");

    // Groups carry the mail address first, users their name.
    const QList<QVariantList> addresses = db.Rows(ScanSql::kInsertUserAddress);
    // Two groups and one user make three rows. The third value tells them apart: 1 for a group, 0
    // for a user.
    ASSERT_EQ(addresses.size(), 3);
    EXPECT_EQ(addresses[1], (QVariantList{"o'neil-team@corp.example", "O'Neil Team", 1, "SRV1"}));
    EXPECT_EQ(addresses[2], (QVariantList{"Anna Berg", "anna@corp.example", 0, "SRV1"}));
    // The users are stored before the logs, which name them.
    QStringList order;
    // Runs of the same statement are folded into one entry. Three address rows and then a log row
    // give two entries; an address row stored after the log row would add a third entry and fail
    // the comparison.
    for (const CFakeScanDatabase::Call& call : std::as_const(db.calls))
        if ((call.sql == ScanSql::kInsertUserAddress || call.sql == ScanSql::kInsertMsgLogInfo) &&
            (order.isEmpty() || order.constLast() != call.sql))
            order << call.sql;
    EXPECT_EQ(order, (QStringList{ScanSql::kInsertUserAddress, ScanSql::kInsertMsgLogInfo}));
    ASSERT_EQ(db.Rows(ScanSql::kInsertMsgLogInfo).size(), 1);
    EXPECT_EQ(db.Rows(ScanSql::kInsertMsgLogInfo)[0].at(0).toInt(), 1); // the scan id
    ASSERT_EQ(db.Rows(ScanSql::kInsertIisLog).size(), 1);

    // The sums over all stores: 1000 + 500 = 1500 bytes for the .edb files and 24 for the .stm
    // file.
    EXPECT_EQ(db.Rows(ScanSql::kInsertInfoStoreSize), (QList<QVariantList>{{1, 1500LL, 24LL, "SRV1"}}));
    // The fourth value is the total of a store: 1000 + 24 = 1024 for the mailbox store. The public
    // store has no .stm file, which is stored as -1 and not added, so its total stays 500.
    EXPECT_EQ(db.Rows(ScanSql::kInsertInfoStoreNameAndSize),
              (QList<QVariantList>{{1, "Mailbox Store", "First SG", 1024LL, 1, 1000LL, 24LL, "SRV1"},
                                   {1, "Public Store", "First SG", 500LL, 0, 500LL, -1LL, "SRV1"}}));
    const QString log = dlg.m_ctlLog->Text();
    EXPECT_TRUE(log.startsWith("Preparing to enumerate exchange server mailboxes\nRetrieving Details of Sales\n"));
    // Without a mailbox session the scan only notes this in the log. The result was still 1 above,
    // so it does not count as a failed step.
    EXPECT_TRUE(log.contains("Mailbox sizes were not read"));
}

TEST_F(ScanRunTest, ASecondFullScanOnTheSameDayReusesItsRow)
{
    {
        CScanningProgressDlg first;
        ASSERT_EQ(Run(first, 1), 1);
    }
    CScanningProgressDlg second;
    ASSERT_EQ(Run(second, 1), 1);
    ASSERT_EQ(db.scanInfo.size(), 1);
    EXPECT_EQ(db.Rows(ScanSql::kUpdateScanDate).size(), 1);
    // Each scan adds one log row, so index 1 is the row of the second scan. Its first value is
    // still 1, the id of the reused scan row.
    EXPECT_EQ(db.Rows(ScanSql::kInsertMsgLogInfo).at(1).at(0).toInt(), 1);

    // An incremental scan always has a row of its own.
    CScanningProgressDlg incremental;
    // The start is given explicitly, as the day of the log files; their 2009 rows have to fall
    // inside the range for the scan to store any.
    incremental.m_bFromLastScan = 0;
    incremental.m_strFromDate = "2009-05-01";
    ASSERT_EQ(Run(incremental, 2), 1);
    ASSERT_EQ(db.scanInfo.size(), 2);
    EXPECT_EQ(db.Rows(ScanSql::kInsertMsgLogInfo).constLast().at(0).toInt(), 2);
}

TEST_F(ScanRunTest, StepsThatFailedMakeTheScanFailAndSaySo)
{
    // The server and the folder exist and only the file is missing. That gives error 2 and a step
    // that is passed over, in contrast to the unreachable server further down, which ends the
    // scan.
    settings.m_arrEdbFiles[1] = "\\\\SRV1\\D$\\mdbdata\\gone.edb";
    CScanningProgressDlg dlg;
    EXPECT_EQ(Run(dlg, 1), 0);
    const QString log = dlg.m_ctlLog->Text();
    EXPECT_TRUE(log.contains("Error:2-The system cannot find the file specified.")) << log.toStdString();
    EXPECT_TRUE(log.contains("Scanning finished, but these steps failed:\nThe size of \\\\SRV1\\D$\\mdbdata\\gone.edb"))
        << log.toStdString();
    // What could be read is stored all the same.
    EXPECT_EQ(db.Rows(ScanSql::kInsertInfoStoreNameAndSize).size(), 2);
}

// Users the directory does not list cannot be named in the logs' rows, which keep the senders
// they were stored with: the scan ends before the logs, and the next scan reads them.
TEST_F(ScanRunTest, AUserListTheDirectoryRefusesEndsTheScanBeforeTheLogs)
{
    // The cast turns the code into a negative int, where the fixture's callback returns 0 for
    // success.
    GetScanServices().enumerateMailboxUsers = [](const ServerSettings&, QStringList&, QStringList&, QStringList&,
                                                 QStringList&) { return int(0x8007052E); };
    CScanningProgressDlg dlg;
    EXPECT_EQ(Run(dlg, 1), 0);
    EXPECT_TRUE(dlg.m_ctlLog->Text().contains("No access to mailboxes.")) << dlg.m_ctlLog->Text().toStdString();
    EXPECT_TRUE(db.Rows(ScanSql::kInsertMsgLogInfo).isEmpty());
    EXPECT_TRUE(db.Rows(ScanSql::kCompleteScan).isEmpty());
}

// The indexes left for the end of the scan could not be built: the scan says so and fails; its
// rows, the store and mailbox sizes after it, and the mark that the logs were read all stay.
TEST_F(ScanRunTest, AnEndOfTheScanThatCannotBuildItsIndexesFailsTheScanWithItsReason)
{
    db.finishError = QStringLiteral("database or disk is full");
    CScanningProgressDlg dlg;
    EXPECT_EQ(Run(dlg, 1), 0);
    const QString log = dlg.m_ctlLog->Text();
    EXPECT_TRUE(log.contains("The indexes of the scanned rows could not be built (the next scan builds them): database "
                             "or disk is full"))
        << log.toStdString();
    // The scan tries to finish once and does not repeat the attempt after the error.
    EXPECT_EQ(db.finishes, 1);
    EXPECT_EQ(db.Rows(ScanSql::kInsertMsgLogInfo).size(), 1);
    EXPECT_EQ(db.Rows(ScanSql::kInsertInfoStoreNameAndSize).size(), 2);
    EXPECT_EQ(db.Rows(ScanSql::kCompleteScan).size(), 1);
}

TEST_F(ScanRunTest, AnEarlierStepsFailureDoesNotEndTheLogsOfAServerNotYetInTheDatabase)
{
    // The refused group row leaves its text as the database's last error; the server's id is
    // then not found, which is no failure: the logs are still read.
    db.failWhen = [](const QString& sql, const QVariantList& params) {
        // The second value of a group row is its name, so only the "Sales" row is refused; the
        // other group and the user are still stored.
        return sql == ScanSql::kInsertUserAddress && params.value(1) == "Sales";
    };
    // Makes the lookup of the server's id come back as not found.
    db.exchangeId = -1;
    CScanningProgressDlg dlg;
    // The result is 0 because of the refused group row alone; the log rows checked next show that
    // the scan went on after it.
    EXPECT_EQ(Run(dlg, 1), 0);
    EXPECT_EQ(db.Rows(ScanSql::kInsertMsgLogInfo).size(), 1) << dlg.m_ctlLog->Text().toStdString();
    EXPECT_EQ(db.Rows(ScanSql::kInsertIisLog).size(), 1);
    EXPECT_TRUE(dlg.m_ctlLog->Text().contains("[fake] statement failed")) << dlg.m_ctlLog->Text().toStdString();
}

TEST_F(ScanRunTest, AnUnreachableServerEndsTheScanBeforeTheStoreRows)
{
    // No folder Shares/SRV9 was written, so the server itself is missing and the error is 53
    // instead of 2.
    settings.m_arrEdbFiles = QStringList{"\\\\SRV9\\D$\\priv1.edb"};
    CScanningProgressDlg dlg;
    EXPECT_EQ(Run(dlg, 1), 0);
    EXPECT_TRUE(dlg.m_ctlLog->Text().contains("Error:53-The network path was not found."));
    EXPECT_TRUE(db.Rows(ScanSql::kInsertInfoStoreSize).isEmpty());
    EXPECT_TRUE(db.Rows(ScanSql::kInsertInfoStoreNameAndSize).isEmpty());
}

TEST_F(ScanRunTest, TheRunEndsEarlyWithoutConnectionOrDomain)
{
    db.openError = "Cannot open database \"Tessarin\".";
    CScanningProgressDlg noDb;
    EXPECT_EQ(Run(noDb, 1), 0);
    EXPECT_EQ(noDb.m_ctlLog->Text(), "Cannot open database \"Tessarin\".");
    // Checked before the second run, because the calls collect in the same database for the whole
    // test. It shows that no statement is sent once opening has failed.
    EXPECT_TRUE(db.calls.isEmpty());

    // The connection has to succeed again, or the second run would end at the same point as the
    // first and not get to the domain.
    db.openError.clear();
    settings.m_strDomainName.clear();
    CScanningProgressDlg noDomain;
    EXPECT_EQ(Run(noDomain, 1), 0);
    EXPECT_EQ(noDomain.m_ctlLog->Text(), "Error: The general network error. Domain not available.\n");
    EXPECT_TRUE(db.scanInfo.isEmpty());
}

TEST_F(ScanRunTest, AnIncrementalScanAfterALaterScanWritesNothing)
{
    // A last scan dated tomorrow lies after the current day whenever the test is run.
    db.lastScanText = QDate::currentDate().addDays(1).toString("yyyy-MM-dd") + " 10:00:00.000";
    QStringList shown;
    // The sink holds a reference to the local list, so it has to be replaced before the test
    // returns.
    SetMessageSink([&](const MessageRequest& r) {
        shown << r.text;
        return IDOK;
    });
    CScanningProgressDlg dlg;
    dlg.m_bInteractive = 1;
    EXPECT_EQ(Run(dlg, 2), 0);
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
    EXPECT_EQ(shown, QStringList{"Please select From date greater than last scan date."});
    EXPECT_TRUE(db.scanInfo.isEmpty());
}

TEST_F(ScanRunTest, AScheduledDialogRunsTheWorkerAndEndsByItself)
{
    CScanningProgressDlg dlg;
    dlg.m_pServerSettings = &settings;
    dlg.m_nScanType = 1;
    dlg.m_bScheduledRun = 1;
    // DoModal returns only when the dialog closes, and nothing in the test closes it. Getting past
    // this line already shows that the scheduled run ended the dialog itself.
    dlg.DoModal();
    EXPECT_EQ(dlg.m_nScanResult, 1);
    EXPECT_EQ(dlg.m_stcStatus->text(), "Scanning completed successfully.");
    EXPECT_EQ(db.Rows(ScanSql::kInsertMsgLogInfo).size(), 1);

    // A failed scheduled scan does not wait for anyone either.
    db.openError = "no database";
    CScanningProgressDlg failing;
    failing.m_pServerSettings = &settings;
    failing.m_nScanType = 1;
    failing.m_bScheduledRun = 1;
    failing.DoModal();
    EXPECT_EQ(failing.m_nScanResult, 0);
    EXPECT_EQ(failing.m_stcStatus->text(), "Scanning could not completed successfully.");
}

TEST_F(ScanRunTest, TheStopQuestionHoldsTheWorkerAndYesStopsIt)
{
    // Holds the worker inside Open while both questions are asked. The first opens at about 0 ms
    // and takes 100 ms; the timer due at 50 ms then runs late, and its question ends at about 200
    // ms, before the 300 ms are over.
    openDelayMs = 300;
    QStringList asked;
    SetMessageSink([&](const MessageRequest& r) {
        asked << r.text;
        // The worker is held while the question is open.
        QThread::msleep(100);
        // The text was added just above, so the size is 1 during the first question: that one gets
        // No, the next one Yes.
        return asked.size() == 1 ? IDNO : IDYES;
    });
    CScanningProgressDlg dlg;
    dlg.m_pServerSettings = &settings;
    dlg.m_nScanType = 1;
    dlg.m_bInteractive = 1;
    QTimer::singleShot(0, &dlg, [&] { dlg.OnStopButton(); }); // No: the scan goes on
    QTimer::singleShot(50, &dlg, [&] { dlg.OnStopScan(); });  // Yes: it stops
    const int code = dlg.DoModal();
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
    EXPECT_EQ(code, IDCANCEL);
    EXPECT_EQ(asked, (QStringList{"Are you sure to stop scanning process ?", "Are you sure to stop scanning process ?"}));
    // The flag stays set after the dialog has closed. SetUp and TearDown clear it, since the next
    // scan would otherwise find it still set.
    EXPECT_TRUE(g_bStopScan);
    EXPECT_TRUE(db.scanInfo.isEmpty()); // stopped at its first test after the connection
    EXPECT_FALSE(dlg.m_bScanFinished);
}

TEST_F(ScanRunTest, AMissingSettingsFileOffersTheWizardForThatServer)
{
    settings.m_bLoaded = false;
    QStringList asked;
    SetMessageSink([&](const MessageRequest& r) {
        asked << r.text;
        return IDNO;
    });
    CScanningProgressDlg dlg;
    dlg.m_pServerSettings = &settings;
    dlg.m_bInteractive = 1;
    EXPECT_EQ(dlg.DoModal(), 0);
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
    EXPECT_EQ(asked, QStringList{"Setting file was not found. Please remove selected exchange server and register again."});
    // The dialog returned before it created a worker, so there is no thread to wait for.
    EXPECT_EQ(dlg.m_pScanThread, nullptr);
}

namespace {

// What a scan reports, kept as a sink without any window receives it.
struct RecordingSink : IScanSink
{
    // The log text is joined piece by piece, while the status keeps only the latest text.
    QString log, status;
    QStringList runLog, told;
    QList<int> progress;
    // A list and not a single value, so that a scan reporting its end twice would be noticed.
    QList<ScanResult> ends;
    void AppendLog(const QString& text, bool) override { log += text; }
    void SetStatusText(const QString& text) override { status = text; }
    void SetProgress(int position) override { progress << position; }
    void WriteRunLog(const QString& line) override { runLog << line; }
    void Inform(const QString& text) override { told << text; }
    void ScanEnded(const ScanResult& result) override { ends << result; }
};

} // namespace

TEST_F(ScanRunTest, TheJobReportsToItsSinkAloneAndEndsWithItsReason)
{
    RecordingSink sink;
    // The job reports into this very object, so the sink is declared first and outlives it.
    CScanJob job(sink);
    EXPECT_TRUE(job.Run(1, &settings).Succeeded()) << sink.log.toStdString();
    ASSERT_EQ(sink.ends.size(), 1);
    EXPECT_EQ(sink.ends[0].kind, ScanResult::Kind::Done);
    // The job sends line ends as \r\n; the dialog's Text() gives the same line with \n alone.
    EXPECT_TRUE(sink.log.startsWith("Preparing to enumerate exchange server mailboxes\r\n"));
    EXPECT_TRUE(sink.runLog.contains("Log on sql server"));
    EXPECT_TRUE(sink.runLog.contains("scan edb. Retrieving size of \\\\SRV1\\D$\\mdbdata\\priv1.edb"));
    // Only the last status remains here, which shows that the .stm file is looked up after the
    // .edb files.
    EXPECT_EQ(sink.status, "Found Item '\\\\SRV1\\D$\\mdbdata\\priv1.stm'");
    EXPECT_EQ(sink.progress.constLast(), 100);
    EXPECT_EQ(db.Rows(ScanSql::kInsertMsgLogInfo).size(), 1);

    // A failure ends the scan with the reason it logged; one passed over makes it fail at its end.
    const struct
    {
        const char* openError;
        // Null leaves the settings as they are. A changed entry is not put back, so a case placed
        // after it would run with the missing file too.
        const char* edbFile;
        const char* reason;
    } cases[] = {
        {"Cannot open database \"Tessarin\".", nullptr, "Cannot open database \"Tessarin\"."},
        {"", "\\\\SRV1\\D$\\mdbdata\\gone.edb",
         "The size of \\\\SRV1\\D$\\mdbdata\\gone.edb could not be read: Error:2-The system cannot find the file specified."},
    };
    for (const auto& c : cases) {
        // Set in each round, so the empty text of the second case also clears the error of the
        // first and lets that scan reach the store files.
        db.openError = c.openError;
        if (c.edbFile != nullptr)
            settings.m_arrEdbFiles[1] = c.edbFile;
        RecordingSink failing;
        CScanJob again(failing);
        const ScanResult result = again.Run(1, &settings);
        EXPECT_EQ(result.kind, ScanResult::Kind::Failed) << c.reason;
        EXPECT_EQ(result.text, c.reason);
        ASSERT_EQ(failing.ends.size(), 1);
        // The reason handed to the sink has to be the same as the one Run returns.
        EXPECT_EQ(failing.ends[0].text, c.reason);
    }
}
