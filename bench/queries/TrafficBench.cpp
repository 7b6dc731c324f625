// Figures of the E-Mail Flow and OWA queries over large tracking and web-mail tables (the
// database of bench/common: 200 mailbox users, 800 partners), printed in one run:
//  1. every tree of the E-Mail Flow tabs and the OWA tree through the program (statements,
//     reader, tree nodes, the widget's items) against one statement in SQLite directly that
//     gives the tree's content (the same names with the same values), best of 3 each;
//  2. the detail grid of the top sender the same way, and the time from a node click to a
//     grid widget holding its 100,000 rows (the detail worker on its own thread fills a shown
//     analysis grid while the GUI thread applies the rows);
//  3. the trees of the interaction between users again after the tables have grown to the
//     larger size.
// Usage: tsn_bench_queries [rows] [larger rows] [tag]   (default 1,000,000 and 3,000,000; a tag
// measures that tree alone)

#include "TrafficData.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "filters/ReportGridCtrl.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/win/ErrorText.h"
#include "platform/win/ModuleFolder.h"
#include "queries/TrafficDetail.h"
#include "queries/TrafficQueryHost.h"
#include "queries/TrafficTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using namespace BenchTraffic;

const QString kDatabase = QStringLiteral("TrafficBench");

class BenchHost : public ITrafficQueryHost
{
public:
    QString CurrentServer() override { return QStringLiteral("EXCH01"); }
    void SetSelectedItem(const QString&) override {}
    void SetReportHeader(int, int) override {}
    bool EnsureConnection() override { return true; }
    bool ReloadConnectionSettings() override { return true; }
};

// A grid that only keeps its rows, as they are handed over, to time the queries without a
// widget.
class PlainGrid : public IReportGrid
{
public:
    QList<ReportGridRows> portions;
    int columns = 0;
    int rowCount = 0;
    void SetColumns(const QStringList& titles, QList<int>& widths) override
    {
        columns = int(titles.size());
        widths.clear();
        RemoveAllRows();
    }
    BOOL AddRow(const QVariantList& values, BOOL) override { return AddRows({int(values.size()), values}); }
    BOOL AddRows(ReportGridRows rows) override
    {
        rowCount += rows.RowCount();
        portions.append(std::move(rows));
        return TRUE;
    }
    void RemoveAllRows() override
    {
        portions.clear();
        rowCount = 0;
    }
    int GetRowCount() const override { return rowCount; }
    int GetColumnCount() const override { return columns; }
    QString GetColumnTitle(int) const override { return {}; }
    int GetColumnWidth(int) const override { return 0; }
    QVariant GetItemValue(int r, int c) const override
    {
        for (const ReportGridRows& p : portions) {
            if (r < p.RowCount())
                return p.cells.value(qsizetype(r) * p.columns + c);
            r -= p.RowCount();
        }
        return {};
    }
    QStringList GetSelectedRowTexts() const override { return {}; }
    QWidget* GridWindow() override { return nullptr; }
};

// ---- the trees' content in SQLite's words (?1 the Exchange id) --------------------------------

#define NAME_OF(column) "(SELECT SENDER_ADDRESS FROM TOLVANE_TBL_SENDER_ADDRESS A WHERE A.SENDER_ID = " column ")"
#define FROM_LOG " FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M WHERE M.EXCHANGE_ID = ?1 AND "
#define INSIDE(column)                                                                                       \
    column " IN (SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ?1 AND IS_EXCHANGE_USER_ID > 0)"
#define OUTSIDE(column)                                                                                      \
    column " NOT IN (SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ?1 AND "       \
           "IS_EXCHANGE_USER_ID <> 0)"
#define PER_ADDRESS(column, value, condition)                                                                \
    "SELECT " NAME_OF("M." column) " AS N, " value FROM_LOG condition " GROUP BY M." column                  \
    " ORDER BY 2 DESC, N COLLATE TSN_NOCASE"
#define PER_DAY(condition)                                                                                   \
    "SELECT substr(M.SCAN_LOG_ORIGINATION_TIME, 1, 10) || ' 00:00:00.000' AS D, COUNT(*)" FROM_LOG condition \
    " AND M.SCAN_LOG_ORIGINATION_TIME != '1900-01-01 00:00:00.000' GROUP BY D ORDER BY D DESC"
// Every user (known by name where the user table has the address) with each partner and the
// records or bytes of both directions together. The table is read in the order its rows lie,
// as the program reads it for these trees (an index's order costs a look-up per row).
#define FROM_LOG_SCAN " FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M NOT INDEXED WHERE M.EXCHANGE_ID = ?1 AND "
#define USER_PAIRS(value)                                                                                    \
    "WITH P(OWN, OTHER, V) AS (SELECT M.SCAN_LOG_SENDER_ADD_ID, M.SCAN_LOG_RECIP_ADD_ID, " value             \
    FROM_LOG_SCAN "M.SCAN_LOG_EVENT_ID = 1027 GROUP BY 1, 2 UNION ALL SELECT M.SCAN_LOG_RECIP_ADD_ID, "      \
    "M.SCAN_LOG_SENDER_ADD_ID, " value FROM_LOG_SCAN "M.SCAN_LOG_EVENT_ID = 1028 GROUP BY 1, 2) "            \
    "SELECT ifnull(U.EXCHANGE_USER_NAME, A.SENDER_ADDRESS) AS N, B.SENDER_ADDRESS, SUM(P.V) FROM P "         \
    "JOIN TOLVANE_TBL_SENDER_ADDRESS A ON A.SENDER_ID = P.OWN JOIN TOLVANE_TBL_SENDER_ADDRESS B ON "         \
    "B.SENDER_ID = P.OTHER LEFT JOIN TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO U ON U.EXCHANGE_ID = ?1 AND "    \
    "U.EXCHANGE_USER_MAIL_ADDRESS = A.SENDER_ADDRESS GROUP BY P.OWN, P.OTHER ORDER BY N, 3 DESC, 2"

const char* const kUsersPairCounts = USER_PAIRS("COUNT(*)");
const char* const kUsersPairSizes = USER_PAIRS("SUM(M.SCAN_LOG_TOTAL_BYTES)");

const struct TreeCase
{
    const char* title;
    int tag;
    const char* sqlite;
} kTrees[] = {
    {"Users > Sent mails", 1, PER_ADDRESS("SCAN_LOG_SENDER_ADD_ID", "COUNT(*)", "M.SCAN_LOG_EVENT_ID = 1027")},
    {"Users > Received mails", 2, PER_ADDRESS("SCAN_LOG_RECIP_ADD_ID", "COUNT(*)", "M.SCAN_LOG_EVENT_ID = 1028")},
    {"Users > Interaction between Users", 3, kUsersPairCounts},
    {"Email Subjects", 4,
     "SELECT ifnull(M.SCAN_LOG_SUBJECT, '') AS S, COUNT(*)" FROM_LOG
     "M.SCAN_LOG_EVENT_ID IN (1027, 1028) GROUP BY S ORDER BY 2 DESC, S COLLATE TSN_NOCASE"},
    {"Receivers > Within organization", 9,
     PER_ADDRESS("SCAN_LOG_RECIP_ADD_ID", "COUNT(*)", "M.SCAN_LOG_EVENT_ID = 1027 AND " INSIDE("M.SCAN_LOG_RECIP_ADD_ID"))},
    {"Receivers > Outside organization", 10,
     PER_ADDRESS("SCAN_LOG_RECIP_ADD_ID", "COUNT(*)", "M.SCAN_LOG_EVENT_ID = 1027 AND " OUTSIDE("M.SCAN_LOG_RECIP_ADD_ID"))},
    {"Senders > Within organization", 12,
     PER_ADDRESS("SCAN_LOG_SENDER_ADD_ID", "COUNT(*)",
                 "M.SCAN_LOG_EVENT_ID = 1028 AND " INSIDE("M.SCAN_LOG_RECIP_ADD_ID") " AND " INSIDE("M.SCAN_LOG_SENDER_ADD_ID"))},
    {"Senders > Outside organization", 13,
     PER_ADDRESS("SCAN_LOG_SENDER_ADD_ID", "COUNT(*)", "M.SCAN_LOG_EVENT_ID = 1028 AND " OUTSIDE("M.SCAN_LOG_SENDER_ADD_ID"))},
    {"Date Wise > Sent mails", 14, PER_DAY("M.SCAN_LOG_EVENT_ID = 1027")},
    {"Date Wise > Received mails", 15, PER_DAY("M.SCAN_LOG_EVENT_ID = 1028")},
    {"Date Wise > Interaction between Users", 16, PER_DAY("M.SCAN_LOG_EVENT_ID IN (1027, 1028)")},
    {"Size Wise > Sent mails", 17,
     PER_ADDRESS("SCAN_LOG_SENDER_ADD_ID", "SUM(M.SCAN_LOG_TOTAL_BYTES)", "M.SCAN_LOG_EVENT_ID = 1027")},
    {"Size Wise > Received mails", 18,
     PER_ADDRESS("SCAN_LOG_RECIP_ADD_ID", "SUM(M.SCAN_LOG_TOTAL_BYTES)", "M.SCAN_LOG_EVENT_ID = 1028")},
    {"Size Wise > Interaction between Users", 19, kUsersPairSizes},
    {"OWA Reports", 52,
     "SELECT 1, N FROM (SELECT " NAME_OF("W.OWA_USER_NAME_ID") " AS N FROM TOLVANE_TBL_IIS_LOG_FILE_INFO W WHERE "
     "W.EXCHANGE_ID = ?1 GROUP BY W.OWA_USER_NAME_ID ORDER BY N COLLATE TSN_NOCASE) UNION ALL SELECT 2, N FROM (SELECT "
     "(SELECT HOST_NAME FROM TOLVANE_TBL_HOST H WHERE H.HOST_ID = W.OWA_CLIENT_IP_ID) AS N FROM "
     "TOLVANE_TBL_IIS_LOG_FILE_INFO W WHERE W.EXCHANGE_ID = ?1 GROUP BY W.OWA_CLIENT_IP_ID ORDER BY N COLLATE "
     "TSN_NOCASE) UNION ALL SELECT 3, N FROM (SELECT (SELECT HOST_NAME FROM TOLVANE_TBL_HOST H WHERE H.HOST_ID = "
     "W.OWA_SERVER_IP_ID) AS N FROM TOLVANE_TBL_IIS_LOG_FILE_INFO W WHERE W.EXCHANGE_ID = ?1 GROUP BY "
     "W.OWA_SERVER_IP_ID ORDER BY N COLLATE TSN_NOCASE)"},
};

// The rows of the top sender's detail grid (tag 1).
const char* const kDetailSqlite =
    "SELECT " NAME_OF("M.SCAN_LOG_SENDER_ADD_ID") ", " NAME_OF("M.SCAN_LOG_RECIP_ADD_ID") ", M.SCAN_LOG_SUBJECT, "
    "M.SCAN_LOG_ORIGINATION_TIME, M.SCAN_LOG_TOTAL_BYTES" FROM_LOG "M.SCAN_LOG_EVENT_ID = 1027 AND "
    "M.SCAN_LOG_SENDER_ADD_ID IN (SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ?1 AND "
    "SENDER_ADDRESS IN (?2))";

double Direct(const char* statement, int& rowsOut)
{
    sqlite3* db = OpenRaw(kDatabase);
    QElapsedTimer clock;
    clock.start();
    rowsOut = Drain(db, statement, [](sqlite3_stmt* stmt) {
        sqlite3_bind_int(stmt, 1, 1);
        if (sqlite3_bind_parameter_count(stmt) > 1)
            sqlite3_bind_text(stmt, 2, kTopSender, -1, SQLITE_STATIC);
    });
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    sqlite3_close(db);
    return seconds;
}

double TreeThroughProgram(int tag, int& nodesOut)
{
    CMorvikODBCRecordSet rs;
    rs.Open(Connection(kDatabase), 15, 0);
    CTreeCtrl tree;
    BenchHost host;
    CFilter filter;
    CErrorInfo error;
    QElapsedTimer clock;
    clock.start();
    FillTrafficTree(error, &rs, &tree, tag, filter, host);
    tree.SyncView();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    nodesOut = int(tree.GetCount()) - 1;
    if (!error.GetMessageText().isEmpty())
        std::printf("  (tree %d: %s)\n", tag, qPrintable(error.GetMessageText()));
    return seconds;
}

double GridThroughProgram(int& rowsOut)
{
    CMorvikODBCRecordSet rs;
    rs.Open(Connection(kDatabase), 15, 0);
    PlainGrid grid;
    BenchHost host;
    CFilter filter;
    CErrorInfo error;
    QElapsedTimer clock;
    clock.start();
    FillTrafficDetailGrid(error, &rs, &grid, 1, filter, QString::fromLatin1(kTopSender), QString(), host);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    rowsOut = grid.GetRowCount();
    return seconds;
}

// From the click to a shown grid holding every row: the detail worker runs on its own thread,
// as the frame's does, and the GUI thread keeps applying the grid's queued rows.
double ClickToFilledGrid(int& rowsOut)
{
    CMorvikODBCRecordSet rs;
    rs.Open(Connection(kDatabase), 15, 0);
    CReportGridCtrl grid;
    grid.resize(900, 600);
    grid.show();
    QCoreApplication::processEvents();
    BenchHost host;
    CFilter filter;
    std::atomic<bool> done{false};
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] {
        CErrorInfo error;
        FillTrafficDetailGrid(error, &rs, &grid, 1, filter, QString::fromLatin1(kTopSender), QString(), host);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    grid.SyncView();
    QCoreApplication::processEvents();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    rowsOut = grid.GetRowCount();
    return seconds;
}

// Best of 3 of the program and of SQLite, side by side; the ratio of the two. A goal in
// seconds of 0 is none.
void Compare(const char* title, int rows, int tag, const char* sqlite, double goalSeconds)
{
    std::vector<double> program, direct;
    int programRows = 0, directRows = 0;
    for (int run = 0; run < 3; ++run) {
        program.push_back(tag ? TreeThroughProgram(tag, programRows) : GridThroughProgram(programRows));
        direct.push_back(Direct(sqlite, directRows));
    }
    const double ratio = Best(program) / Best(direct);
    std::printf("%s (tag %d) over %d tracking rows, best of 3\n", title, tag ? tag : 1, rows);
    std::printf("  through the program (statements, reader, %s):  %8.3f s  (%d %s)\n",
                tag ? "tree nodes" : "grid rows", Best(program), programRows, tag ? "nodes" : "rows");
    std::printf("    its first run, into memory the process had not used:  %8.3f s\n", program.front());
    std::printf("  the same content by one statement in SQLite:         %8.3f s  (%d rows)\n", Best(direct), directRows);
    std::printf("  program time / SQLite time:                          %8.2f  (target: 1.50 or less)%s\n", ratio,
                ratio <= 1.5 ? "" : "  MISSED");
    if (goalSeconds > 0)
        std::printf("  program time:                                        %8.3f s (target: under %.0f s)%s\n",
                    Best(program), goalSeconds, Best(program) < goalSeconds ? "" : "  MISSED");
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(10000, atoi(argv[1])) : 1000000;
    const int larger = argc > 2 ? std::max(rows, atoi(argv[2])) : 3000000;
    const int only = argc > 3 ? atoi(argv[3]) : -1;
    QTemporaryDir home;
    // TSN_BENCH_FOLDER keeps the database between runs (filled when it is new).
    const QString kept = qEnvironmentVariable("TSN_BENCH_FOLDER");
    SetModuleFolderOverride(kept.isEmpty() ? home.path() : kept);

    std::printf("E-Mail Flow and OWA queries benchmark (SQLite %s), %d users, %d partners\n\n", sqlite3_libversion(),
                kUsers, kPartners);
    if (kept.isEmpty() || FindEmbeddedDatabaseFile(kDatabase).isEmpty()) {
        CreateDatabase(kDatabase);
        Fill(kDatabase, 0, rows);
    }

    for (const TreeCase& c : kTrees)
        if (only < 0 || only == c.tag)
            Compare(c.title, rows, c.tag, c.sqlite, 0);
    if (only >= 0)
        return 0;
    Compare("Detail grid of the top sender", rows, 0, kDetailSqlite, 0);

    std::vector<double> clicks;
    int gridRows = 0;
    for (int run = 0; run < 3; ++run)
        clicks.push_back(ClickToFilledGrid(gridRows));
    std::printf("Click to a filled analysis grid (detail worker, rows applied on the GUI thread), best of 3\n");
    std::printf("  %d rows:                                           %8.3f s\n\n", gridRows, Best(clicks));

    if (larger > rows) {
        Fill(kDatabase, rows, larger);
        for (const TreeCase& c : kTrees)
            if (c.tag == 3 || c.tag == 19)
                Compare(c.title, larger, c.tag, c.sqlite, 5);
    }
    SetModuleFolderOverride(QString());
    return 0;
}
