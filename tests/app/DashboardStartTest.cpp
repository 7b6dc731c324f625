// The first interactive start after a scan that ran without the window (a scheduled one): the
// window comes up at once, the dashboard's tiles are built on a thread of their own while the
// wait picture turns, and they then show what a build on the window's own thread writes.

#include "app/MainFrame.h"
#include "app/TessarinApp.h"
#include "platform/sqlserver/Database.h"
#include "platform/sqlserver/EmbeddedTestDatabase.h"
#include "platform/win/Utf16Text.h"
#include "reports/usage/DashboardData.h"
#include "views/analysis/DashGraph.h"
#include "views/analysis/DashView.h"

#include <QCoreApplication>
#include <QDateTime>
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

} // namespace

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
