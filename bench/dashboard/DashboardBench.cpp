// The dashboard after a large scan, as the user meets it: a scheduled scan of a night's logs
// (the generated message-tracking and web-mail logs of the scan bench, into the program folder
// of bench/scan), then the program's first start, measured in this process from the start of
// the program object:
//  - the main window shown and the tiles filled, with the figures the scan left, and with the
//    figures behind the scan (a scan that left none: the tiles are built beside the window),
//    against a plain Qt main window shown in the same process;
//  - the tiles' queries through the program's record set, and the whole build as the scan's
//    end runs it, against the same content by SQLite statements run on the database directly,
//    side by side;
//  - once each, the statements of one grouping of all rows that the tiles ran before.
// Each figure is the median of three runs taking turns, in wall and processor time, with the
// machine's load; ratios above 1 mean the program is slower than its reference.
//
//   nice -n -20 tsn_bench_dashboard [tracking lines] [web-mail lines]
//       (3,000,000 and 1,000,000 by default; its scratch folder, some 3 GB, is removed at the end)

#include "../scan/BenchProgramFolder.h"
#include "BenchWindow.h"
#include "../../tests/scan/GeneratedLogs.h"
#include "TrafficData.h"

#include "app/MainFrame.h"
#include "app/TessarinApp.h"
#include "data/CancelFlag.h"
#include "data/MorvikODBCRecordSet.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/Registry.h"
#include "platform/win/Utf16Text.h"
#include "reports/usage/DashboardData.h"
#include "views/analysis/DashGraph.h"
#include "views/analysis/DashView.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

extern QString g_strExchangeServer;

namespace {

const QString kServer = QStringLiteral("EXCH1");
const QString kDatabase = QStringLiteral("Bench");
constexpr double kTilesGoalSeconds = 3;
constexpr double kRatioGoal = 1.5;

// The scratch folder, which holds logs and a database of gigabytes.
QString g_scratch;

// Ends the bench, its scratch folder with it (exit skips the destructor that would remove it).
[[noreturn]] void Fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", why.toUtf8().constData());
    if (!g_scratch.isEmpty())
        QDir(g_scratch).removeRecursively();
    std::exit(1);
}

// ---- measuring --------------------------------------------------------------------------------

struct Times
{
    double wall = 0;
    double cpu = 0;
};

double CpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The work's wall time and its processor time: of this thread, or of the whole process when
// the work has threads of its own (the start's build beside the window).
Times Timed(const std::function<void()>& work, bool wholeProcess = false)
{
    const int who = wholeProcess ? RUSAGE_SELF : RUSAGE_THREAD;
    const double cpu = CpuSeconds(who);
    QElapsedTimer clock;
    clock.start();
    work();
    return {double(clock.nsecsElapsed()) / 1e9, CpuSeconds(who) - cpu};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 2];
}

struct Runs
{
    std::vector<double> wall, cpu;
    void Add(const Times& t)
    {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    Times Middle() const { return {Median(wall), Median(cpu)}; }
};

QString Number(long long n)
{
    return QLocale(QLocale::English).toString(n);
}

void Print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString Ratio(const Times& program, const Times& reference)
{
    const double wall = program.wall / std::max(reference.wall, 1e-9);
    return QStringLiteral("%1 (processor %2)%3")
        .arg(wall, 5, 'f', 2)
        .arg(program.cpu / std::max(reference.cpu, 1e-9), 0, 'f', 2)
        .arg(wall <= kRatioGoal ? QString() : QStringLiteral("  MISSED"));
}

// ---- the first start ----------------------------------------------------------------------------

struct Start
{
    Times shown;  // the main window shown
    Times filled; // the tiles drawn and no build of them running any more
};

bool TilesFilled(const CExchDashView* dash)
{
    return !dash->IsBuilding() && !dash->Tile(0)->NoData() && !dash->Tile(1)->NoData() && !dash->Tile(3)->NoData();
}

Start Interactive()
{
    g_strExchangeServer.clear();
    theApp.SetCommandLine({QStringLiteral("tessarin")});
    Start start;
    const double cpu = CpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    if (!theApp.InitInstance() || GetMainFrame() == nullptr || !GetMainFrame()->isVisible())
        Fail("The program did not start.");
    start.shown = {double(clock.nsecsElapsed()) / 1e9, CpuSeconds(RUSAGE_SELF) - cpu};
    const auto* dash = dynamic_cast<CExchDashView*>(theApp.FindView(57));
    while (dash != nullptr && !TilesFilled(dash) && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    start.filled = {double(clock.nsecsElapsed()) / 1e9, CpuSeconds(RUSAGE_SELF) - cpu};
    if (dash == nullptr || !TilesFilled(dash))
        Fail("The dashboard's tiles were not filled.");
    theApp.ExitInstance();
    return start;
}

// The cache as the scan left it, put back with its time (which tells the start that it is not
// behind the scan).
class LeftCache
{
public:
    LeftCache() : m_path(DashboardCacheFile(kServer))
    {
        QFile f(m_path);
        if (f.open(QIODevice::ReadOnly)) {
            m_bytes = f.readAll();
            m_time = f.fileTime(QFileDevice::FileModificationTime);
        }
    }
    bool IsThere() const { return !m_bytes.isEmpty(); }
    void PutBack() const
    {
        QFile f(m_path);
        if (!f.open(QIODevice::WriteOnly) || f.write(m_bytes) != m_bytes.size() || !f.flush() ||
            !f.setFileTime(m_time, QFileDevice::FileModificationTime))
            Fail("The dashboard's cache could not be put back.");
    }
    void Remove() const { QFile::remove(m_path); }

private:
    QString m_path;
    QByteArray m_bytes;
    QDateTime m_time;
};

void MeasureStarts(const LeftCache& left)
{
    Runs plain, leftShown, leftFilled, behindShown, behindFilled;
    for (int run = 0; run < 3; ++run) {
        plain.Add({PlainMainWindowSeconds(), 0});
        left.PutBack();
        const Start withFigures = Interactive();
        leftShown.Add(withFigures.shown);
        leftFilled.Add(withFigures.filled);
        left.Remove();
        const Start behind = Interactive();
        behindShown.Add(behind.shown);
        behindFilled.Add(behind.filled);
    }
    left.PutBack();
    const auto line = [](const char* what, const Runs& runs, const char* goal = "") {
        const Times t = runs.Middle();
        Print(QStringLiteral("    %1 %2 s  (processor %3 s)%4")
                  .arg(QLatin1String(what), -34)
                  .arg(t.wall, 7, 'f', 3)
                  .arg(t.cpu, 0, 'f', 3)
                  .arg(QLatin1String(goal)));
    };
    Print(QStringLiteral("The first start after the scan, median of 3 starts taking turns, %1").arg(Load()));
    line("a plain Qt main window shown:", plain);
    Print(QStringLiteral("  with the figures the scan left:"));
    line("the main window shown:", leftShown);
    const bool met = leftFilled.Middle().wall < kTilesGoalSeconds;
    line("its tiles filled:", leftFilled, met ? "  (target: under 3 s)" : "  (target: under 3 s)  MISSED");
    Print(QStringLiteral("  with the figures behind the scan (a scan that left none), built beside the window:"));
    line("the main window shown:", behindShown);
    line("its tiles filled:", behindFilled,
         behindFilled.Middle().wall < kTilesGoalSeconds ? "" : "  (above 3 s)");
    Print(QString());
}

// ---- the tiles' queries ---------------------------------------------------------------------------

// The tiles' content in SQLite's words, on the database directly (?1 the Exchange id, ?2 the
// newest scan's id): the statements that answer it fastest.
#define TOP_ADDRESSES(column, event)                                                                             \
    "WITH T(ID, C) AS (SELECT " column ", COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE EXCHANGE_ID = ?1 " \
    "AND SCAN_LOG_EVENT_ID = " event " GROUP BY 1 ORDER BY 2 DESC, 1 LIMIT 5) SELECT C, (SELECT SENDER_ADDRESS "  \
    "FROM TOLVANE_TBL_SENDER_ADDRESS WHERE SENDER_ID = T.ID), (SELECT SUM(SCAN_LOG_TOTAL_BYTES / 1048576) FROM "   \
    "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE EXCHANGE_ID = ?1 AND SCAN_LOG_EVENT_ID = " event " AND " column      \
    " = T.ID) FROM T ORDER BY C DESC, ID"
// The same content by one grouping of all rows, as the tiles ran it before.
#define ALL_ROWS_ADDRESSES(column, event)                                                                           \
    "SELECT COUNT(*), (SELECT SENDER_ADDRESS FROM TOLVANE_TBL_SENDER_ADDRESS WHERE SENDER_ID = " column "), "        \
    "SUM(SCAN_LOG_TOTAL_BYTES / 1048576) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE EXCHANGE_ID = ?1 AND "         \
    "SCAN_LOG_EVENT_ID = " event " GROUP BY " column " ORDER BY 1 DESC LIMIT 5"

const char* const kLatestScan =
    "SELECT SCAN_ID, SCAN_DATE FROM TOLVANE_TBL_SCAN_INFO WHERE SERVER_NAME = 'EXCH1' ORDER BY SCAN_DATE DESC LIMIT 1";

const struct TileCase
{
    const char* title;
    int tile;
    const char* sqlite;
    const char* allRows; // null: the same statement as before
} kTiles[] = {
    {"top senders", TILE_TOP_SENDERS, TOP_ADDRESSES("SCAN_LOG_SENDER_ADD_ID", "1027"),
     ALL_ROWS_ADDRESSES("SCAN_LOG_SENDER_ADD_ID", "1027")},
    {"top recipients", TILE_TOP_RECEIVERS, TOP_ADDRESSES("SCAN_LOG_RECIP_ADD_ID", "1028"),
     ALL_ROWS_ADDRESSES("SCAN_LOG_RECIP_ADD_ID", "1028")},
    {"top mailboxes", TILE_TOP_MAILBOXES,
     "SELECT MAIL_BOX_SIZE, MAIL_BOX_NAME FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO WHERE EXCHANGE_ID = ?1 AND "
     "SCAN_ID = ?2 ORDER BY MAIL_BOX_SIZE DESC LIMIT 5",
     nullptr},
    {"top web-mail users", TILE_TOP_OWA_USERS,
     "WITH U(ID, C) AS (SELECT OWA_USER_NAME_ID, COUNT(*) FROM TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ?1 "
     "GROUP BY 1) SELECT SUM(C) AS N, (SELECT SENDER_ADDRESS FROM TOLVANE_TBL_SENDER_ADDRESS WHERE SENDER_ID = U.ID) "
     "COLLATE TSN_NOCASE AS A FROM U GROUP BY A ORDER BY N DESC LIMIT 5",
     "SELECT COUNT(*) AS N, (SELECT SENDER_ADDRESS FROM TOLVANE_TBL_SENDER_ADDRESS WHERE SENDER_ID = OWA_USER_NAME_ID) "
     "COLLATE TSN_NOCASE AS A FROM TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ?1 GROUP BY A ORDER BY N DESC "
     "LIMIT 5"},
    {"store files", TILE_STORE_FILES,
     "SELECT SUM(INFO_STORE_EDBSIZE) / 1048576.0, SUM(INFO_STORE_STMSIZE) / 1048576.0 FROM "
     "TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO WHERE EXCHANGE_ID = ?1 AND SCAN_ID = ?2",
     nullptr},
    {"store kinds", TILE_STORE_TYPES,
     "SELECT INFO_STORE_TYPE, SUM(INFO_STORE_SIZE) / 1048576.0 FROM TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO WHERE "
     "EXCHANGE_ID = ?1 AND SCAN_ID = ?2 AND INFO_STORE_TYPE IN (0, 1) GROUP BY 1 ORDER BY 1 DESC",
     nullptr},
};

// The rows of a statement, read to the end.
int Direct(sqlite3* db, const char* sql, int scanId)
{
    return BenchTraffic::Drain(db, sql, [scanId](sqlite3_stmt* s) {
        sqlite3_bind_int(s, 1, 1);
        if (sqlite3_bind_parameter_count(s) > 1)
            sqlite3_bind_int(s, 2, scanId);
    });
}

int LatestScanId(sqlite3* db)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, kLatestScan, -1, &s, nullptr);
    const int id = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
    sqlite3_finalize(s);
    return id;
}

// Statements that take SQLite less than this are measured for the record: their ratio is the
// cost of a statement through the program (translation looked up, values bound, rows read into
// lists), which no number of rows changes.
constexpr double kHeldToGoalSeconds = 0.01;

void MeasureQueries()
{
    // The program's window, closed, left its cancel set; the record set's readers would stop.
    g_bCancelRequested = false;
    sqlite3* raw = BenchTraffic::OpenRaw(kDatabase);
    const int scanId = LatestScanId(raw);
    CMorvikODBCRecordSet rs;
    if (!rs.Open(BenchTraffic::Connection(kDatabase), 15, 0))
        Fail(QStringLiteral("The database did not open: ") + rs.GetLastError());
    const int exchangeId = rs.LookupExchangeId(kServer);

    Print(QStringLiteral("The tiles' queries through the program against the same content by SQLite statements on the "
                         "database directly, median of 3 runs taking turns, %1")
              .arg(Load()));
    Print(QStringLiteral("  (rows: the program's / SQLite's, the program adding the store kind that has none; target ratio "
                         "%1 or less for statements that take SQLite %2 ms or more)")
              .arg(kRatioGoal, 0, 'f', 2)
              .arg(kHeldToGoalSeconds * 1000, 0, 'f', 0));
    const auto line = [](const QString& what, const Times& program, const Times& direct, const QString& rows) {
        const bool held = direct.wall >= kHeldToGoalSeconds;
        Print(QStringLiteral("  %1 program %2 s  SQLite %3 s%4  ratio %5")
                  .arg(what, -30)
                  .arg(program.wall, 7, 'f', 3)
                  .arg(direct.wall, 7, 'f', 3)
                  .arg(rows)
                  .arg(held ? Ratio(program, direct) : Ratio(program, direct).remove(QStringLiteral("  MISSED")) +
                                                           QStringLiteral("  (not held to the target)")));
    };
    for (const TileCase& tile : kTiles) {
        Runs program, direct;
        int rows = 0, directRows = 0;
        for (int run = 0; run < 3; ++run) {
            program.Add(Timed([&] {
                QList<QStringList> out;
                if (!RunDashboardTileQuery(rs, tile.tile, exchangeId, QString::number(scanId), out))
                    Fail(QStringLiteral("The %1 query failed: %2").arg(QLatin1String(tile.title), rs.GetLastError()));
                rows = int(out.value(0).size());
            }));
            direct.Add(Timed([&] { directRows = Direct(raw, tile.sqlite, scanId); }));
        }
        line(QLatin1String(tile.title) + QLatin1Char(':'), program.Middle(), direct.Middle(),
             QStringLiteral(" (%1 / %2 rows)").arg(rows).arg(directRows));
    }
    // The whole build as the scan's end runs it, a connection of its own and the file
    // included, against the newest scan's statement and the six.
    DashboardRebuildRequest request{BenchTraffic::Connection(kDatabase), 15, 0, kServer, true};
    request.wholeOnly = true;
    Runs build, direct;
    for (int run = 0; run < 3; ++run) {
        build.Add(Timed([&] {
            if (RebuildDashboardCacheApart(request) != DashboardRebuild::Rebuilt)
                Fail("The dashboard's build failed.");
        }));
        direct.Add(Timed([&] {
            BenchTraffic::Drain(raw, kLatestScan);
            for (const TileCase& tile : kTiles)
                Direct(raw, tile.sqlite, scanId);
        }));
    }
    line(QStringLiteral("the build of the scan's end:"), build.Middle(), direct.Middle(), QString());
    Print(QStringLiteral("    processor time: program %1 s, SQLite %2 s")
              .arg(build.Middle().cpu, 0, 'f', 3)
              .arg(direct.Middle().cpu, 0, 'f', 3));
    Print(QString());

    Print(QStringLiteral("The same content by one grouping of all rows, as the tiles ran it before, in SQLite, one run "
                         "each, %1")
              .arg(Load()));
    for (const TileCase& tile : kTiles) {
        if (tile.allRows == nullptr)
            continue;
        int rows = 0;
        const Times t = Timed([&] { rows = Direct(raw, tile.allRows, scanId); });
        Print(QStringLiteral("  %1 %2 s (processor %3 s, %4 rows)")
                  .arg(QLatin1String(tile.title) + QLatin1Char(':'), -30)
                  .arg(t.wall, 7, 'f', 3)
                  .arg(t.cpu, 0, 'f', 3)
                  .arg(rows));
    }
    sqlite3_close(raw);
}

// ---- the scan --------------------------------------------------------------------------------------

QString Value(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    const QString value = sqlite3_step(s) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)))
                                                        : QString();
    sqlite3_finalize(s);
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    const auto runtime = PrepareWindowEnvironment();
    QApplication app(argc, argv);
    const long tracking = argc > 1 ? std::max(1000L, atol(argv[1])) : 3000000;
    const long web = argc > 2 ? std::max(0L, atol(argv[2])) : 1000000;
    QTemporaryDir scratch;
    g_scratch = scratch.path();
    const QString path = scratch.path() + QStringLiteral("/program");
    BenchProgramFolder folder(path);
    if (!folder.IsReady()) {
        std::fprintf(stderr, "The program folder could not be made.\n");
        return 1;
    }
    WriteGeneratedMailLog(folder.TrackingFolder() + QStringLiteral("/MSGTRK20090501-1.LOG"), tracking);
    if (web > 0)
        WriteGeneratedW3cLog(folder.WebFolder() + QStringLiteral("/u_ex090501.log"), web);
    folder.WriteSchedule(QStringLiteral("bench"));
    QFile add(path + QStringLiteral("/add.bin"));
    if (!add.open(QIODevice::WriteOnly) || add.write(EncodeUtf16Le(QStringLiteral("[EXCH1]\n[Default]\nName=EXCH1\n"))) <= 0)
        return 1;
    add.close();

    Print(QStringLiteral("Dashboard benchmark (SQLite %1): a scheduled scan of %2 message-tracking and %3 web-mail lines, "
                         "then the program's first start; niceness %4")
              .arg(QLatin1String(sqlite3_libversion()), Number(tracking), Number(web))
              .arg(getpriority(PRIO_PROCESS, 0)));
    Print(QString());
    const ProcessRun scan = folder.RunSchedule(QStringLiteral("bench"));
    if (!scan.started || scan.exitCode != 0) {
        std::fprintf(stderr, "The scheduled scan failed (%d):\n%s\n%s\n", scan.exitCode,
                     qPrintable(folder.ScheduleLog(QStringLiteral("bench"))), scan.errors.constData());
        return 1;
    }

    qputenv("TESSARIN_HOME", path.toLocal8Bit());
    SetModuleFolderOverride(path);
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SqlBrowserAddress"), QStringLiteral("127.0.0.1"));
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
    const LeftCache left;
    {
        sqlite3* raw = BenchTraffic::OpenRaw(kDatabase);
        Print(QStringLiteral("The scheduled scan, a process of its own, its dashboard figures included: %1 s (processor %2 s), "
                             "%3")
                  .arg(scan.seconds, 0, 'f', 2)
                  .arg(scan.cpuSeconds, 0, 'f', 2)
                  .arg(Load()));
        Print(QStringLiteral("  it stored %1 tracking rows and %2 web-mail rows, and %3 the dashboard's figures")
                  .arg(Number(Value(raw, "SELECT COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO").toLongLong()),
                       Number(Value(raw, "SELECT COUNT(*) FROM TOLVANE_TBL_IIS_LOG_FILE_INFO").toLongLong()),
                       left.IsThere() ? QStringLiteral("left") : QStringLiteral("did NOT leave")));
        Print(QString());
        sqlite3_close(raw);
    }
    if (!left.IsThere())
        return 1;

    MeasureStarts(left);
    MeasureQueries();

    SetMessageSink({});
    SetModuleFolderOverride(QString());
    return 0;
}
