// Figures of the traffic reports (the Mailbox Traffic and Server Traffic categories) over a
// large tracking table (the database of bench/common: 200 mailbox users, 800 partners in 20
// domains, 28 days), printed in one run: each report built through the program (builder,
// T-SQL through CMorvikODBCRecordSet, the report grid or the chart's series) against one
// statement in SQLite directly that gives the report's content (the same rows, or the same
// totals), read to the end, with the page cache of the program's report connections; the
// median of three interleaved runs of each, wall and processor time, the load beside them.
// Then every report again after the table has grown to the larger size.
//
// A report that writes a grid row per message spends most of its time in the grid's cells;
// the figure of the grid alone (the same number of rows of four cells written into an empty
// grid) is printed with it. The first run of a report is printed too: the later ones reuse the
// memory the first took from the system, whose first use costs a page fault per page.
// Usage: tsn_bench_reports [rows] [larger rows] [report id]   (default 1,000,000 and
// 3,000,000; a report id measures that report alone)

#include "TrafficData.h"

#include "data/CancelFlag.h"
#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/ReportText.h"
#include "gridctrl/GridCtrl.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/sqlserver/EmbeddedFunctions.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/WindowMessages.h"
#include "reports/directory/MessageSearchReports.h"
#include "reports/directory/TrafficActivityReports.h"
#include "reports/directory/TrafficGrowthSeries.h"
#include "reports/directory/TrafficLevelReports.h"
#include "reports/usage/DomainTrafficReports.h"
#include "reports/usage/UserTrafficReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using namespace BenchTraffic;

const QString kDatabase = QStringLiteral("Bench");

// The page cache of both sides, in KiB: the report connections' own, or TSN_BENCH_CACHE_KIB
// to see what another would cost or save.
int CacheKiB()
{
    const int kib = qEnvironmentVariableIntValue("TSN_BENCH_CACHE_KIB");
    return kib > 0 ? kib : kEmbeddedReportCacheKiB;
}

class BenchHost : public IReportHost
{
public:
    void SetReportHeader(int, int) override {}
    bool EnsureConnection() override { return true; }
    void StoreConnectionSettings(const ServerSettings&) override {}
    bool ReadServerSettings(ServerSettings&) override { return false; }
    bool CheckServerSettings() override { return true; }
    QString CurrentServer() const override { return QStringLiteral("EXCH01"); }
    // As the frame's host: the builders pump between rows through a row pump.
    void PumpMessages() override { pump.Pump(); }
    CRowPump pump;
};

// ---- the reports' content in SQLite's words (?1 the Exchange id) ------------------------------

#define FROM_LOG " FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M "
#define ADDRESS(column) "(SELECT SENDER_ADDRESS FROM TOLVANE_TBL_SENDER_ADDRESS A WHERE A.SENDER_ID = M." column ")"
// The user's own side of a record: the sender of a sent one, the recipient of a received one.
#define OWN_SIDE "CASE M.SCAN_LOG_EVENT_ID WHEN 1027 THEN M.SCAN_LOG_SENDER_ADD_ID ELSE M.SCAN_LOG_RECIP_ADD_ID END"
#define OTHER_SIDE "CASE M.SCAN_LOG_EVENT_ID WHEN 1027 THEN M.SCAN_LOG_RECIP_ADD_ID ELSE M.SCAN_LOG_SENDER_ADD_ID END"
// The messages of each mailbox user, user by user in name order, sent before received, oldest
// first.
#define USER_MESSAGES(columns, condition)                                                                    \
    "SELECT U.EXCHANGE_USER_NAME, M.SCAN_LOG_EVENT_ID, " columns FROM_LOG                                    \
    "JOIN TOLVANE_TBL_SENDER_ADDRESS A ON A.SENDER_ID = " OWN_SIDE " AND A.EXCHANGE_ID = ?1 "                \
    "JOIN TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO U ON U.EXCHANGE_USER_ID = A.IS_EXCHANGE_USER_ID AND "        \
    "U.IS_EXCHANGE_GROUP_MAIL_ADDRESS = 0 WHERE M.EXCHANGE_ID = ?1 AND M.SCAN_LOG_EVENT_ID IN (1027, 1028)"  \
    condition " ORDER BY U.EXCHANGE_USER_NAME, M.SCAN_LOG_EVENT_ID, M.SCAN_LOG_ORIGINATION_TIME"
// The four kinds of traffic: sent to or received from Exchange users, and Internet addresses.
#define TRAFFIC_TYPE                                                                                         \
    "M.SCAN_LOG_EVENT_ID, (SELECT COUNT(*) FROM TOLVANE_TBL_SENDER_ADDRESS A WHERE A.SENDER_ID = " OTHER_SIDE \
    " AND A.EXCHANGE_ID = ?1 AND A.IS_EXCHANGE_USER_ID > 0) > 0"

const char* const kChronological =
    USER_MESSAGES("M.SCAN_LOG_ORIGINATION_TIME, M.SCAN_LOG_SUBJECT", "");
const char* const kDaily =
    "SELECT (SELECT SENDER_ADDRESS FROM TOLVANE_TBL_SENDER_ADDRESS A WHERE A.SENDER_ID = " OWN_SIDE "), substr(M.SCAN_LOG_ORIGINATION_TIME, 1, 10) AS D, 1027, "
    "COUNT(*), SUM(M.SCAN_LOG_TOTAL_BYTES), " TRAFFIC_TYPE " AS INSIDE" FROM_LOG
    "WHERE M.EXCHANGE_ID = ?1 AND M.SCAN_LOG_EVENT_ID IN (1027, 1028) GROUP BY INSIDE, M.SCAN_LOG_EVENT_ID, " OWN_SIDE
    ", D ORDER BY INSIDE DESC, M.SCAN_LOG_EVENT_ID, 4 DESC, 1, 2";
const char* const kFindMessages = USER_MESSAGES(
    "M.SCAN_LOG_ORIGINATION_TIME, M.SCAN_LOG_SUBJECT, M.SCAN_LOG_TOTAL_BYTES, " ADDRESS("SCAN_LOG_RECIP_ADD_ID"),
    " AND M.SCAN_LOG_TOTAL_BYTES > 150000");
const char* const kGeneralTraffic = USER_MESSAGES(
    "M.SCAN_LOG_ORIGINATION_TIME, M.SCAN_LOG_SUBJECT, M.SCAN_LOG_TOTAL_BYTES, " ADDRESS("SCAN_LOG_RECIP_ADD_ID"), "");
const char* const kTrafficLevel =
    "SELECT U.EXCHANGE_USER_NAME, M.SCAN_LOG_EVENT_ID, ifnull((SELECT P.IS_EXCHANGE_USER_ID FROM "
    "TOLVANE_TBL_SENDER_ADDRESS P WHERE P.SENDER_ID = " OTHER_SIDE " AND P.EXCHANGE_ID = ?1), 0) > 0 AS INSIDE, "
    "COUNT(*), SUM(M.SCAN_LOG_TOTAL_BYTES)" FROM_LOG
    "JOIN TOLVANE_TBL_SENDER_ADDRESS A ON A.SENDER_ID = " OWN_SIDE " AND A.EXCHANGE_ID = ?1 "
    "JOIN TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO U ON U.EXCHANGE_USER_ID = A.IS_EXCHANGE_USER_ID AND "
    "U.IS_EXCHANGE_GROUP_MAIL_ADDRESS = 0 WHERE M.EXCHANGE_ID = ?1 AND M.SCAN_LOG_EVENT_ID IN (1027, 1028) "
    "GROUP BY U.EXCHANGE_USER_ID, M.SCAN_LOG_EVENT_ID, INSIDE ORDER BY U.EXCHANGE_USER_NAME, 2, 3 DESC";
// The four kinds counted in one pass, without grouping the rows.
#define KIND_TOTALS(kind) "SUM(CASE WHEN " kind " THEN 1 ELSE 0 END), SUM(CASE WHEN " kind " THEN M.SCAN_LOG_TOTAL_BYTES END)"
const char* const kTrafficTypes =
    "SELECT " KIND_TOTALS("M.SCAN_LOG_EVENT_ID = 1027 AND R.IS_EXCHANGE_USER_ID > 0") ", "
    KIND_TOTALS("M.SCAN_LOG_EVENT_ID = 1027 AND ifnull(R.IS_EXCHANGE_USER_ID, 0) = 0") ", "
    KIND_TOTALS("M.SCAN_LOG_EVENT_ID = 1028 AND R.IS_EXCHANGE_USER_ID > 0 AND S.IS_EXCHANGE_USER_ID > 0") ", "
    KIND_TOTALS("M.SCAN_LOG_EVENT_ID = 1028 AND R.IS_EXCHANGE_USER_ID > 0 AND ifnull(S.IS_EXCHANGE_USER_ID, 0) = 0")
    FROM_LOG "LEFT JOIN TOLVANE_TBL_SENDER_ADDRESS S ON S.SENDER_ID = M.SCAN_LOG_SENDER_ADD_ID AND S.EXCHANGE_ID = ?1 "
    "LEFT JOIN TOLVANE_TBL_SENDER_ADDRESS R ON R.SENDER_ID = M.SCAN_LOG_RECIP_ADD_ID AND R.EXCHANGE_ID = ?1 "
    "WHERE +M.EXCHANGE_ID = ?1 AND M.SCAN_LOG_EVENT_ID IN (1027, 1028)";
const char* const kGrowth =
    "SELECT substr(M.SCAN_LOG_ORIGINATION_TIME, 1, 10) AS D, M.SCAN_LOG_EVENT_ID, COUNT(*), "
    "SUM(M.SCAN_LOG_TOTAL_BYTES)" FROM_LOG "WHERE M.EXCHANGE_ID = ?1 AND M.SCAN_LOG_EVENT_ID IN (1027, 1028) AND "
    "M.SCAN_LOG_ORIGINATION_TIME >= '2009-05-01 00:00:00.000' AND M.SCAN_LOG_ORIGINATION_TIME < "
    "'2009-05-29 00:00:00.000' GROUP BY D, M.SCAN_LOG_EVENT_ID ORDER BY D";
// The messages of each address of the own side counted first (in the order of the indexes of
// the two sides), then each address's domain: the text after its first "@" in small letters.
const char* const kPerDomain =
    "WITH G(E, OWN, C) AS (SELECT 1027, SCAN_LOG_SENDER_ADD_ID, COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE "
    "EXCHANGE_ID = ?1 AND SCAN_LOG_EVENT_ID = 1027 GROUP BY SCAN_LOG_SENDER_ADD_ID UNION ALL SELECT 1028, "
    "SCAN_LOG_RECIP_ADD_ID, COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE EXCHANGE_ID = ?1 AND "
    "SCAN_LOG_EVENT_ID = 1028 GROUP BY SCAN_LOG_RECIP_ADD_ID) SELECT CASE WHEN instr(A.SENDER_ADDRESS, '@') > 1 THEN "
    "lower(substr(A.SENDER_ADDRESS, instr(A.SENDER_ADDRESS, '@') + 1)) ELSE 'Unknown' END AS DOMAIN, G.E, SUM(G.C) "
    "FROM G JOIN TOLVANE_TBL_SENDER_ADDRESS A ON A.SENDER_ID = G.OWN GROUP BY G.E, DOMAIN ORDER BY G.E, 3 DESC";
// Every message between two mailbox users, pair by pair (the first user's name, then the
// second's), sent before received, oldest first.
const char* const kBetweenUsers =
    "SELECT UA.EXCHANGE_USER_NAME AS FIRST, UB.EXCHANGE_USER_NAME AS SECOND, M.SCAN_LOG_EVENT_ID, "
    "M.SCAN_LOG_ORIGINATION_TIME, M.SCAN_LOG_SUBJECT, M.SCAN_LOG_TOTAL_BYTES" FROM_LOG
    "JOIN TOLVANE_TBL_SENDER_ADDRESS A ON A.SENDER_ID = " OWN_SIDE " AND A.EXCHANGE_ID = ?1 "
    "JOIN TOLVANE_TBL_SENDER_ADDRESS B ON B.SENDER_ID = " OTHER_SIDE " AND B.EXCHANGE_ID = ?1 "
    "JOIN TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO UA ON UA.EXCHANGE_USER_ID = A.IS_EXCHANGE_USER_ID AND "
    "UA.IS_EXCHANGE_GROUP_MAIL_ADDRESS = 0 JOIN TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO UB ON UB.EXCHANGE_USER_ID = "
    "B.IS_EXCHANGE_USER_ID AND UB.IS_EXCHANGE_GROUP_MAIL_ADDRESS = 0 WHERE M.EXCHANGE_ID = ?1 AND "
    "M.SCAN_LOG_EVENT_ID IN (1027, 1028) ORDER BY FIRST, SECOND, M.SCAN_LOG_EVENT_ID, M.SCAN_LOG_ORIGINATION_TIME";

// ---- the program ---------------------------------------------------------------------------

struct Run
{
    CMorvikODBCRecordSet rs;
    CFilter filter;
    ServerSettings settings;
    BenchHost host;
    CGridCtrl grid;
    ReportRequest request;
    explicit Run(int reportId)
    {
        rs.Open(Connection(kDatabase), 15, 0);
        if (auto* cache = dynamic_cast<IEmbeddedPageCache*>(&rs.Database().Connection()))
            cache->SetPageCacheKiB(CacheKiB());
        settings.m_bLoaded = true;
        settings.m_strDirectoryServer = QStringLiteral("dc");
        settings.m_strDomainName = QStringLiteral("CORP");
        grid.Create(QRect(0, 0, 900, 700), nullptr);
        request = ReportRequest{reportId, &grid, &rs, &filter, &settings, &host};
    }
};

// Builds the report; the grid rows or series rows it made, -1 when it failed.
using Build = std::function<int(Run&)>;

Build GridReport(GridReportBuilder builder)
{
    return [builder](Run& run) {
        CErrorInfo error;
        return builder(error, run.request) ? run.grid.GetRowCount() : -1;
    };
}

int GrowthSeries(Run& run)
{
    run.filter.SetDateRange(false, QStringLiteral("5-1-2009"), QStringLiteral("5-28-2009"));
    CErrorInfo error;
    QString start, end;
    const std::unique_ptr<ChartSeriesSet> series = BuildMailboxTrafficGrowthSeries(error, run.request, start, end);
    return series ? int(series->Column0.size()) : -1;
}

int TypeTotals(Run& run)
{
    CErrorInfo error;
    TrafficTypeTotals totals;
    return BuildTrafficComparisonByType(error, run.request, totals) ? 4 : -1;
}

int FindMessages(Run& run)
{
    MessageCondition large;
    large.m_strStoredText = QStringLiteral("SCAN_LOG_TOTAL_BYTES > 150000");
    run.filter.m_arrConditions << large;
    CErrorInfo error;
    return BuildFindMessageDetailsReport(error, run.request) ? run.grid.GetRowCount() : -1;
}

const struct ReportCase
{
    const char* title;
    int id;
    Build build;
    const char* sqlite;
    bool perMessage; // a grid row per message
} kReports[] = {
    {"Chronological traffic activity", 74, GridReport(BuildChronologicalTrafficReport), kChronological, true},
    {"Daily traffic", 19, GridReport(BuildDailyTrafficReport), kDaily, false},
    {"Find message details (size above 150,000 bytes)", 76, FindMessages, kFindMessages, true},
    {"General traffic", 77, GridReport(BuildGeneralTrafficReport), kGeneralTraffic, true},
    {"Mailbox by traffic level", 22, GridReport(BuildMailboxTrafficLevelReport), kTrafficLevel, false},
    {"Traffic comparison", 23, GridReport(BuildTrafficComparisonReport), kTrafficTypes, false},
    {"Mailbox traffic growth (May 2009)", 24, GrowthSeries, kGrowth, false},
    {"Traffic between users", 81, GridReport(BuildTrafficBetweenUsersReport), kBetweenUsers, true},
    {"Traffic per domain", 32, GridReport(BuildTrafficPerDomainReport), kPerDomain, false},
    {"Traffic comparison by type", 33, TypeTotals, kTrafficTypes, false},
};

// The processor time of this thread so far: beside the wall time, the figure a busy machine
// disturbs less.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The wall time of work in seconds; its processor time is appended to cpu.
double Timed(const std::function<void()>& work, std::vector<double>& cpu)
{
    QElapsedTimer clock;
    const double cpuStart = ThreadCpuSeconds();
    clock.start();
    work();
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    cpu.push_back(ThreadCpuSeconds() - cpuStart);
    return wall;
}

double ThroughProgram(const ReportCase& report, int& rows, std::vector<double>& cpu)
{
    Run run(report.id);
    return Timed([&] { rows = report.build(run); }, cpu);
}

double Direct(sqlite3* db, const char* sql, int& rows, std::vector<double>& cpu)
{
    return Timed([&] { rows = Drain(db, sql, [](sqlite3_stmt* s) { sqlite3_bind_int(s, 1, 1); }); }, cpu);
}

// The grid alone: as many rows of four body cells, added at once and written as a report
// writes them, into an empty grid.
double GridAlone(int rows)
{
    CGridCtrl grid;
    grid.Create(QRect(0, 0, 900, 700), nullptr);
    grid.SetColumnCount(4);
    grid.SetRowCount(2);
    const QString texts[] = {QStringLiteral("5/12/2009 10:00 AM"), QStringLiteral("Subject number 17"),
                             QStringLiteral("1.50 KB"), QStringLiteral("Sent")};
    QElapsedTimer clock;
    clock.start();
    grid.SetRowCount(2 + rows);
    for (int row = 2; row < 2 + rows; ++row)
        for (int c = 0; c < 4; ++c)
            grid.SetItemTextFont(row, c, texts[c], 13, 400, FALSE);
    return double(clock.nsecsElapsed()) / 1e9;
}

// The middle of the runs (the lower middle of an even number).
double Median(std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    return seconds[(seconds.size() - 1) / 2];
}

// The machine's load over the last minute, printed with every figure: other work on it
// disturbs the wall times.
QString LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0) : QStringLiteral("?");
}

// The most memory the process has held so far (its peak resident set), in MB.
double PeakResidentMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// A run that takes longer than this is not repeated.
constexpr double kRepeatBelowSeconds = 30;

void Compare(const ReportCase& report, int trackingRows, double goalSeconds)
{
    sqlite3* raw = OpenRaw(kDatabase);
    // The statement reads with the page cache of the program's report connections.
    SetCacheKiB(raw, CacheKiB());
    std::vector<double> program, direct, programCpu, directCpu;
    int rows = 0, directRows = 0;
    double programPeak = 0;
    for (int run = 0; run < 3; ++run) {
        program.push_back(ThroughProgram(report, rows, programCpu));
        if (run == 0)
            programPeak = PeakResidentMB();
        direct.push_back(Direct(raw, report.sqlite, directRows, directCpu));
        if (program.back() > kRepeatBelowSeconds)
            break;
    }
    sqlite3_close(raw);
    const double ratio = Median(program) / Median(direct);
    std::printf("%s (report %d) over %d tracking rows, median of %zu interleaved runs, load %s\n", report.title,
                report.id, trackingRows, program.size(), qPrintable(LoadAverage()));
    std::printf("  through the program (builder, T-SQL, grid or series):  %8.3f s  (%d rows)\n", Median(program), rows);
    std::printf("    its first run, into memory the process had not used:  %8.3f s\n", program.front());
    std::printf("  the same content by one statement in SQLite:           %8.3f s  (%d rows)\n", Median(direct),
                directRows);
    std::printf("  program time / SQLite time:                            %8.2f  (target: 1.50 or less)%s\n", ratio,
                ratio <= 1.5 ? "" : "  MISSED");
    std::printf("  processor time, program / SQLite:      %8.3f s / %.3f s = %.2f\n", Median(programCpu),
                Median(directCpu), Median(programCpu) / Median(directCpu));
    if (goalSeconds > 0)
        std::printf("  program time, first run included:                      %8.3f s (target: under %.0f s)%s\n",
                    std::max(Median(program), program.front()), goalSeconds,
                    std::max(Median(program), program.front()) < goalSeconds ? "" : "  MISSED");
    std::printf("  peak resident memory after its first run, and so far:  %8.0f MB, %.0f MB\n", programPeak,
                PeakResidentMB());
    if (report.perMessage)
        std::printf("  of which a grid alone would take, for as many rows:   %8.3f s\n", GridAlone(rows));
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1000, atoi(argv[1])) : 1000000;
    const int larger = argc > 2 ? std::max(rows, atoi(argv[2])) : 3000000;
    const int only = argc > 3 ? atoi(argv[3]) : -1;
    QTemporaryDir home;
    // TSN_BENCH_FOLDER keeps the database between runs (filled when it is new).
    const QString kept = qEnvironmentVariable("TSN_BENCH_FOLDER");
    SetModuleFolderOverride(kept.isEmpty() ? home.path() : kept);
    g_bCancelRequested = false;

    std::printf("Traffic reports benchmark (SQLite %s), %d users, %d partners in %d domains, page cache %d KiB\n\n",
                sqlite3_libversion(), kUsers, kPartners, kDomains, CacheKiB());
    if (kept.isEmpty() || FindEmbeddedDatabaseFile(kDatabase).isEmpty()) {
        CreateDatabase(kDatabase);
        Fill(kDatabase, 0, rows);
    }
    for (const ReportCase& r : kReports)
        if (only < 0 || only == r.id)
            Compare(r, rows, 0);
    if (larger > rows && only < 0) {
        Fill(kDatabase, rows, larger);
        for (const ReportCase& r : kReports)
            Compare(r, larger, 5);
    }
    SetModuleFolderOverride(QString());
    return 0;
}
