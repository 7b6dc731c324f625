// The first interactive start after a scan that ran without the window: a scheduled scan
// leaves the dashboard's figures, which the window shows as it comes up; a scan that left none
// (another program's, say) has the window come up at once and the tiles built on a thread of
// their own while the wait picture turns, showing then what a build on the window's own thread
// writes.

#include "../scan/GeneratedLogs.h"

#include "app/MainFrame.h"
#include "app/ScanHost.h"
#include "app/TessarinApp.h"
#include "data/SchemaScript.h"
#include "platform/sqlserver/Database.h"
#include "platform/sqlserver/EmbeddedTestDatabase.h"
#include "platform/win/IniFile.h"
#include "platform/win/Utf16Text.h"
#include "reports/usage/DashboardData.h"
#include "views/analysis/DashGraph.h"
#include "views/analysis/DashView.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <future>

extern QString g_strExchangeServer;

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// The window as a person sees it, in TSN_SCREENSHOT_DIR when that is set.
void Keep(QWidget* window, const char* name)
{
    const QString dir = qEnvironmentVariable("TSN_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        window->grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

// Runs the event loop until the condition holds or 30 seconds have passed.
bool EventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// EX1 registered with the embedded database, scanned an hour ago: four users' messages and
// web-mail requests, as the scan stores them.
void PrepareScannedServer(EmbeddedTestDatabase& database)
{
    TestHome& home = database.Home();
    home.WriteFile(Q("add.bin"), EncodeUtf16Le(Q("[EX1]\n[Default]\nName=EX1\n")));
    const QStringList lines = {"pdc", QStringLiteral(TSN_REPORTS_LDIF), "true", "", "", "CORP", "EX1", "true", "", "",
                               "1", "(embedded)", "false", "", "", database.Name(), "30", "30", "", "", ""};
    home.WriteFile(Q("EX1.bin"), EncodeUtf16Le(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')));

    CDatabase db;
    db.OpenEx(database.ConnectionString());
    const QString scanned = QDateTime::currentDateTime().addSecs(-3600).toString(Q("yyyy-MM-dd HH:mm:ss.zzz"));
    db.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EX1')"));
    db.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_SCAN_INFO (SCAN_DATE, SCAN_TYPE, DOAMIN_NAME, SERVER_NAME) "
                    "VALUES (?, 1, 'CORP', 'EX1')"),
                  {scanned});
    const char* users[] = {"ann.archer@corp.example", "bob.baker@corp.example", "cy.cole@corp.example",
                           "dee.dale@corp.example"};
    for (const char* user : users)
        db.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_SENDER_ADDRESS (EXCHANGE_ID, SENDER_ADDRESS) VALUES (1, ?)"), {Q(user)});
    // Ann sends most, Dee least; every message is received by the next user.
    int n = 0;
    for (int sender = 1; sender <= 4; ++sender)
        for (int k = 0; k < 10 - 2 * sender; ++k, ++n) {
            const QString id = QStringLiteral("<%1.%2@corp.example>").arg(0x5A17C0DE + n * 7919, 0, 16).arg(n);
            const QString when = QStringLiteral("2026-12-16 %1:%2:07.250").arg(8 + k % 9, 2, 10, QLatin1Char('0')).arg(n % 60, 2, 10, QLatin1Char('0'));
            for (const int event : {1027, 1028})
                db.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_MESSAGE_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, SCAN_LOG_ENTRY_DATE, "
                                "SCAN_LOG_ENTRY_TIME, SCAN_LOG_RECIP_ADD_ID, SCAN_LOG_EVENT_ID, SCAN_LOG_MSG_ID, "
                                "SCAN_LOG_TOTAL_BYTES, SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_SENDER_ADD_ID) "
                                "VALUES (1, 1, '2026-12-16 00:00:00.000', ?, ?, ?, ?, ?, ?, ?)"),
                              {Q("1900-01-01 ") + when.mid(11), sender % 4 + 1, event, id, 18000 + 1311 * n, when, sender});
        }
    for (int user = 1; user <= 3; ++user)
        for (int k = 0; k < user * 2; ++k)
            db.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_IIS_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, OWA_ACCESS_DATE_TIME, "
                            "OWA_CLIENT_IP_ID, OWA_SERVER_IP_ID, OWA_USER_NAME_ID, OWA_ACCESS_URl_STEAM_ID, OWA_METHOD) "
                            "VALUES (1, 1, ?, 1, 1, ?, 1, 'GET')"),
                          {QStringLiteral("2026-12-16 09:%1:44.%2").arg(10 + k, 2, 10, QLatin1Char('0')).arg(user * 111, 3, 10, QLatin1Char('0')), user});
}

// EXCH1 registered with the embedded database, its shares holding a night's logs as its servers
// write them (message tracking and web-mail), and the full scan schedule "nightly" of the
// database named.
void PrepareScheduledServer(EmbeddedTestDatabase& database, const QString& scheduledDatabase)
{
    GetScanServices() = DefaultScanServices();
    TestHome& home = database.Home();
    home.WriteFile(Q("add.bin"), EncodeUtf16Le(Q("[EXCH1]\n[Default]\nName=EXCH1\n")));
    QStringList lines(21, QString());
    lines[1] = QStringLiteral(TSN_LDIF_FIXTURE);
    lines[2] = Q("true");
    lines[6] = Q("EXCH1");
    lines[11] = Q("(embedded)");
    lines[15] = database.Name();
    home.WriteFile(Q("EXCH1.bin"), EncodeUtf16Le(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')));
    const QString drive = home.Path() + Q("Shares/EXCH1/D$/");
    QDir().mkpath(drive + Q("logs/tracking"));
    QDir().mkpath(drive + Q("logs/w3svc1"));
    QDir().mkpath(home.Path() + Q("SchScan"));
    WriteGeneratedMailLog(drive + Q("logs/tracking/MSGTRK20090501-1.LOG"), 400);
    WriteGeneratedW3cLog(drive + Q("logs/w3svc1/u_ex090501.log"), 300);
    home.WriteFile(Q("Shares/EXCH1/D$/mdbdata/priv1.edb"), QByteArray(4096, 'e'));
    home.WriteFile(Q("Shares/EXCH1/D$/mdbdata/priv1.stm"), QByteArray(1024, 's'));
    CIniFile registry(home.Path() + Q("Shares/EXCH1/registry.ini"), 0);
    registry.AddSection(Q("HKLM\\SOFTWARE\\Microsoft\\Exchange\\v8.0"));
    ASSERT_TRUE(registry.WriteIni());

    CIniFile ini(home.Path() + Q("SchScan/nightly.ini"), 0);
    CIniSection* info = ini.AddSection(Q("ScheduleInfo"));
    const QList<QPair<const char*, QString>> keys{
        {"DCName", QStringLiteral(TSN_LDIF_FIXTURE)}, {"ScanType", Q("FULL")}, {"ScheduleName", Q("nightly")},
        {"SQLServerName", Q("(embedded)")}, {"SQLAuthMode", Q("FALSE")}, {"SQLDatabaseName", scheduledDatabase},
        {"CurrentDomainCredential", Q("TRUE")}, {"ExchangeServerName", Q("EXCH1")},
        {"CurrentExchangeCredential", Q("TRUE")}};
    for (const auto& k : keys)
        info->AddKey(QLatin1String(k.first))->SetValue(k.second);
    CIniSection* logs = ini.AddSection(Q("LogPath"));
    logs->AddKey(Q("MessageTrackingFileLocation"))->SetValue(Q("D:\\logs\\tracking"));
    logs->AddKey(Q("IISFileLocation"))->SetValue(Q("\\\\EXCH1\\D$\\logs\\w3svc1"));
    ini.AddSection(Q("InformationStoreEDBPath"))
        ->AddKey(Q("path0"))
        ->SetValue(Q("\\\\EXCH1\\D$\\mdbdata\\priv1.edb/Mailbox Store (EXCH1)/First Storage Group/1/-/-/-"));
    ini.AddSection(Q("InformationStoreSTMPath"))->AddKey(Q("path0"))->SetValue(Q("\\\\EXCH1\\D$\\mdbdata\\priv1.stm"));
    ASSERT_TRUE(ini.WriteIni());
}

// The scheduled scan as its task starts it, in this process; its exit code.
int RunScheduledScan(const QString& name)
{
    theApp.SetCommandLine({Q("tessarin"), Q("^") + name});
    EXPECT_FALSE(theApp.InitInstance());
    const int code = theApp.ExitInstance();
    g_strExchangeServer.clear();
    return code;
}

} // namespace

TEST(DashboardStart, AfterAScheduledScanTheWindowComesUpWithTheScansFigures)
{
    EmbeddedTestDatabase database(Q("Tessarin"), true);
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    PrepareScheduledServer(database, database.Name());
    std::atomic<int> builds{0};
    SetDashboardQueryHookForTests([&builds] { ++builds; });
    ASSERT_EQ(RunScheduledScan(Q("nightly")), 0)
        << database.Home().ReadFile(Q("ScheduleScanLogs/nightly.log")).toStdString();
    EXPECT_EQ(builds, 1);
    const QByteArray left = database.Home().ReadFile(Q("Settings/SCAN_EXCH1.info"));
    EXPECT_FALSE(left.isEmpty());

    // The tiles are drawn as the window comes up, before its event loop has run once.
    theApp.SetCommandLine({Q("tessarin")});
    ASSERT_TRUE(theApp.InitInstance());
    CMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    auto* dash = dynamic_cast<CExchDashView*>(theApp.FindView(57));
    ASSERT_NE(dash, nullptr);
    EXPECT_TRUE(frame->isVisible());
    for (int tile : {0, 1, 3}) // senders, recipients, web-mail users
        EXPECT_FALSE(dash->Tile(tile)->NoData()) << dash->Tile(tile)->GetTitle().toStdString();
    EXPECT_FALSE(dash->IsWaitShown());
    Keep(frame, "dashboard-after-scheduled-scan.png");

    // The check against the last scan finds them current: nothing is queried again, and they
    // are what a build of the window's own writes.
    EXPECT_TRUE(EventsUntil([&] { return !dash->IsBuilding(); }));
    EXPECT_FALSE(dash->IsWaitShown());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(database.Home().ReadFile(Q("Settings/SCAN_EXCH1.info")), left);
    ASSERT_EQ(BuildDashboardCache(DashboardSource{frame->m_db, Q("EXCH1"), {}}), 1);
    EXPECT_EQ(database.Home().ReadFile(Q("Settings/SCAN_EXCH1.info")), left);
    SetDashboardQueryHookForTests({});
    theApp.ExitInstance();
    g_strExchangeServer.clear();
}

// Figures of a database that the registered server does not read would stand for its own, and
// a scan that failed leaves the figures to the window, which finds them behind the scan.
TEST(DashboardStart, AScheduledScanOfAnotherDatabaseOrThatFailedLeavesTheFiguresAsTheyWere)
{
    EmbeddedTestDatabase database(Q("Tessarin"), true);
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    {
        CDatabase master;
        master.OpenEx(Q("Driver={SQL Server};Server=(embedded);"));
        master.ExecuteSQL(Q("CREATE DATABASE [Other]"));
        CDatabase other;
        other.OpenEx(Q("Driver={SQL Server};Server=(embedded);Database=Other;"));
        for (const QString& batch : SplitSqlBatches(DecodeSchemaScript(ReadSchemaScript())))
            other.ExecuteSQL(batch);
    }
    const QByteArray before = QByteArray::fromHex("0100");
    database.Home().WriteFile(Q("Settings/SCAN_EXCH1.info"), before);

    PrepareScheduledServer(database, Q("Other"));
    EXPECT_EQ(RunScheduledScan(Q("nightly")), 0)
        << database.Home().ReadFile(Q("ScheduleScanLogs/nightly.log")).toStdString();
    EXPECT_EQ(database.Home().ReadFile(Q("Settings/SCAN_EXCH1.info")), before);

    QFile::remove(database.Home().Path() + Q("SchScan/nightly.ini"));
    PrepareScheduledServer(database, database.Name());
    const QString tracking = database.Home().Path() + Q("Shares/EXCH1/D$/logs/tracking");
    ASSERT_TRUE(QDir(tracking).removeRecursively());
    EXPECT_EQ(RunScheduledScan(Q("nightly")), 1);
    EXPECT_EQ(database.Home().ReadFile(Q("Settings/SCAN_EXCH1.info")), before);
}

TEST(DashboardStart, TheWindowShowsBeforeTheDashboardQueriesEnd)
{
    EmbeddedTestDatabase database(Q("Tessarin"), true);
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    PrepareScannedServer(database);
    ASSERT_FALSE(QFile::exists(DashboardCacheFile(Q("EX1"))));

    // The tile queries wait until the test lets them go, as slow as a database of millions;
    // queries on the window's own thread would hold the window back, and are only counted.
    std::atomic<bool> querying{false};
    std::atomic<int> onWindowThread{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    SetDashboardQueryHookForTests([&querying, &onWindowThread, released] {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++onWindowThread;
            return;
        }
        querying = true;
        released.wait();
    });

    g_strExchangeServer.clear();
    theApp.SetCommandLine({Q("tessarin")});
    const bool started = theApp.InitInstance();
    if (!started)
        release.set_value();
    ASSERT_TRUE(started);
    CMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    auto* dash = dynamic_cast<CExchDashView*>(theApp.FindView(57));
    ASSERT_NE(dash, nullptr);

    // The window is up while the queries have not ended; the tiles wait under the wait picture.
    EXPECT_EQ(onWindowThread, 0);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(EventsUntil([&] { return querying.load() && dash->IsWaitShown(); }));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(dash->IsBuilding());
    EXPECT_TRUE(dash->Tile(0)->NoData());
    Keep(frame, "dashboard-building.png");
    release.set_value();

    EXPECT_TRUE(EventsUntil([&] { return !dash->IsBuilding(); }));
    EXPECT_FALSE(dash->IsWaitShown());
    EXPECT_FALSE(dash->Tile(0)->NoData());
    EXPECT_FALSE(dash->Tile(3)->NoData()); // the web-mail users
    Keep(frame, "dashboard-built.png");
    EXPECT_EQ(onWindowThread, 0);
    SetDashboardQueryHookForTests({});

    // The same bytes as the build on the window's thread writes.
    const QByteArray apart = database.Home().ReadFile(Q("Settings/SCAN_EX1.info"));
    DashboardData shown;
    ASSERT_TRUE(LoadDashboardCache(shown, Q("EX1")));
    EXPECT_EQ(shown[DASH_SENDERS].value(0), Q("ann.archer@corp.example"));
    EXPECT_EQ(shown[DASH_SENDER_COUNTS].value(0), Q("8"));
    ASSERT_EQ(BuildDashboardCache(DashboardSource{frame->m_db, Q("EX1"), {}}), 1);
    EXPECT_EQ(database.Home().ReadFile(Q("Settings/SCAN_EX1.info")), apart);

    theApp.ExitInstance();
    g_strExchangeServer.clear();
}
