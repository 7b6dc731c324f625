// Figures of the E-Mail Flow queries over a large tracking table, printed in one run:
//  1. the top-senders tree, the date-wise tree and the detail grid of the top sender through
//     the program's routines (statement, bulk reader, tree nodes or grid rows) against the same
//     query prepared in SQLite directly, best of 3 each;
//  2. the time from a node click to a grid widget holding 100,000 rows: the detail worker on
//     its own thread fills a shown analysis grid while the GUI thread applies the rows.
// Usage: tsn_bench_queries [tracking rows]   (default 1,000,000; the top sender sends a tenth)

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/SchemaScript.h"
#include "filters/ReportGridCtrl.h"
#include "platform/sqlserver/Database.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/sqlserver/EmbeddedFunctions.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/win/ErrorText.h"
#include "platform/win/ModuleFolder.h"
#include "queries/TrafficDetail.h"
#include "queries/TrafficQueryHost.h"
#include "queries/TrafficTree.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {

const QString kDatabase = QStringLiteral("TrafficBench");
const QString kTopSender = QStringLiteral("user0@corp.example");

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

QString Connection()
{
    return QStringLiteral("Driver={SQL Server};Server=(embedded);Database=%1;").arg(kDatabase);
}

void CreateDatabase()
{
    CDatabase master;
    master.OpenEx(QStringLiteral("Server=(embedded);"));
    master.ExecuteSQL(QStringLiteral("CREATE DATABASE [%1]").arg(kDatabase));
    master.Close();
    QFile f(QStringLiteral(TSN_SCHEMA_SCRIPT));
    f.open(QIODevice::ReadOnly);
    CDatabase db;
    db.OpenEx(QStringLiteral("Server=(embedded);Database=%1;").arg(kDatabase));
    for (const QString& batch : SplitSqlBatches(DecodeSchemaScript(f.readAll())))
        db.ExecuteSQL(batch);
}

sqlite3* OpenRaw()
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(FindEmbeddedDatabaseFile(kDatabase).toUtf8().constData(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The schema's collations belong to the engine; any connection to its files needs them.
    RegisterEmbeddedFunctions(db);
    sqlite3_busy_timeout(db, 30000);
    ApplyEmbeddedFileSettings(db);
    return db;
}

// Fills the tracking table quickly, outside any measurement: 5,000 addresses, two months of
// days, both events; a tenth of the rows are sent by the top sender, the other senders follow
// a skewed distribution as mail traffic does.
void FillDatabase(int count, int addresses)
{
    sqlite3* db = OpenRaw();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EXCH01')", nullptr, nullptr, nullptr);
    sqlite3_stmt* addr = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO TOLVANE_TBL_SENDER_ADDRESS (EXCHANGE_ID, SENDER_ADDRESS, IS_EXCHANGE_USER_ID) "
                       "VALUES (1, ?1, ?2)",
                       -1, &addr, nullptr);
    for (int a = 0; a < addresses; ++a) {
        const QByteArray text = QStringLiteral("user%1@corp.example").arg(a).toUtf8();
        sqlite3_bind_text(addr, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(addr, 2, a < addresses / 2 ? 1 : 0);
        sqlite3_step(addr);
        sqlite3_reset(addr);
    }
    sqlite3_finalize(addr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO TOLVANE_TBL_MESSAGE_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, SCAN_LOG_ENTRY_DATE, "
                       "SCAN_LOG_ENTRY_TIME, SCAN_LOG_RECIP_ADD_ID, SCAN_LOG_EVENT_ID, SCAN_LOG_MSG_ID, "
                       "SCAN_LOG_TOTAL_BYTES, SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_SUBJECT, SCAN_LOG_SENDER_ADD_ID) "
                       "VALUES (1, 1, ?1, '1900-01-01 10:00:00.000', ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                       -1, &ins, nullptr);
    quint32 seed = 777;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const QDate first(2009, 5, 1);
    for (int i = 0; i < count; ++i) {
        const bool sent = (i % 2) != 0;
        int sender;
        if (sent && (i / 2) % 5 == 0) {
            sender = 1;
        } else {
            const quint32 r = next() % 1000;
            sender = 2 + int((r * r) % quint32(addresses - 1));
        }
        const QDate day = first.addDays(i % 61);
        const QByteArray date = day.toString(QStringLiteral("yyyy-MM-dd 00:00:00.000")).toUtf8();
        const QByteArray when = (day.toString(QStringLiteral("yyyy-MM-dd ")) +
                                 QStringLiteral("%1:%2:%3.000")
                                     .arg(next() % 24, 2, 10, QLatin1Char('0'))
                                     .arg(next() % 60, 2, 10, QLatin1Char('0'))
                                     .arg(next() % 60, 2, 10, QLatin1Char('0')))
                                    .toUtf8();
        const QByteArray id = QByteArray("<") + QByteArray::number(i) + "@corp.example>";
        const QByteArray subject = QByteArray("Subject number ") + QByteArray::number(next() % 500);
        sqlite3_bind_text(ins, 1, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 2, 1 + int(next() % quint32(addresses)));
        sqlite3_bind_int(ins, 3, sent ? 1027 : 1028);
        sqlite3_bind_text(ins, 4, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 5, int(next() % 100000));
        sqlite3_bind_text(ins, 6, when.constData(), int(when.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 7, subject.constData(), int(subject.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 8, sender);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The statements of the program's tag 1 tree, tag 14 tree and tag 1 grid in SQLite's words.
const char* const kTopSendersSqlite =
    "SELECT (SELECT SENDER_ADDRESS FROM TOLVANE_TBL_SENDER_ADDRESS A WHERE A.SENDER_ID = M.SCAN_LOG_SENDER_ADD_ID) AS N, "
    "COUNT(M.SCAN_LOG_SENDER_ADD_ID) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M WHERE M.SCAN_LOG_EVENT_ID = 1027 AND "
    "M.EXCHANGE_ID = ?1 GROUP BY M.SCAN_LOG_SENDER_ADD_ID ORDER BY COUNT(M.SCAN_LOG_SENDER_ADD_ID) DESC, N COLLATE "
    "TSN_NOCASE";
const char* const kDateWiseSqlite =
    "SELECT substr(SCAN_LOG_ORIGINATION_TIME, 1, 10) || ' 00:00:00.000' AS D, COUNT(*) FROM "
    "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = 1027 AND EXCHANGE_ID = ?1 AND "
    "SCAN_LOG_ORIGINATION_TIME != '1900-01-01 00:00:00.000' GROUP BY D ORDER BY D DESC";
const char* const kDetailSqlite =
    "SELECT (SELECT SENDER_ADDRESS FROM TOLVANE_TBL_SENDER_ADDRESS A WHERE A.SENDER_ID = M.SCAN_LOG_SENDER_ADD_ID), "
    "(SELECT SENDER_ADDRESS FROM TOLVANE_TBL_SENDER_ADDRESS A WHERE A.SENDER_ID = M.SCAN_LOG_RECIP_ADD_ID), "
    "M.SCAN_LOG_SUBJECT, M.SCAN_LOG_ORIGINATION_TIME, M.SCAN_LOG_TOTAL_BYTES FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M "
    "WHERE M.SCAN_LOG_EVENT_ID = 1027 AND M.EXCHANGE_ID = ?1 AND M.SCAN_LOG_SENDER_ADD_ID IN (SELECT SENDER_ID FROM "
    "TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ?1 AND SENDER_ADDRESS IN (?2))";

double Direct(const char* statement, int& rowsOut)
{
    sqlite3* db = OpenRaw();
    QElapsedTimer clock;
    clock.start();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, statement, -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, 1);
    const QByteArray top = kTopSender.toUtf8();
    if (sqlite3_bind_parameter_count(stmt) > 1)
        sqlite3_bind_text(stmt, 2, top.constData(), int(top.size()), SQLITE_STATIC);
    int rows = 0;
    size_t bytes = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            sqlite3_column_text(stmt, c);
            bytes += size_t(sqlite3_column_bytes(stmt, c));
        }
        ++rows;
    }
    sqlite3_finalize(stmt);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    sqlite3_close(db);
    rowsOut = bytes > 0 ? rows : 0;
    return seconds;
}

double TreeThroughProgram(int tag, int& nodesOut)
{
    CMorvikODBCRecordSet rs;
    rs.Open(Connection(), 15, 0);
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
    rs.Open(Connection(), 15, 0);
    PlainGrid grid;
    BenchHost host;
    CFilter filter;
    CErrorInfo error;
    QElapsedTimer clock;
    clock.start();
    FillTrafficDetailGrid(error, &rs, &grid, 1, filter, kTopSender, QString(), host);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    rowsOut = grid.GetRowCount();
    return seconds;
}

// From the click to a shown grid holding every row: the detail worker runs on its own thread,
// as the frame's does, and the GUI thread keeps applying the grid's queued rows.
double ClickToFilledGrid(int& rowsOut)
{
    CMorvikODBCRecordSet rs;
    rs.Open(Connection(), 15, 0);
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
        FillTrafficDetailGrid(error, &rs, &grid, 1, filter, kTopSender, QString(), host);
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

double Best(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(10000, atoi(argv[1])) : 1000000;
    QTemporaryDir home;
    SetModuleFolderOverride(home.path());

    std::printf("E-Mail Flow queries benchmark (SQLite %s)\n\n", sqlite3_libversion());
    CreateDatabase();
    FillDatabase(rows, 5000);

    const struct
    {
        const char* title;
        int tag; // 0: the detail grid of the top sender (tag 1)
        const char* sqlite;
    } cases[] = {
        {"Top-senders tree (tag 1)", 1, kTopSendersSqlite},
        {"Date-wise sent tree (tag 14)", 14, kDateWiseSqlite},
        {"Detail grid of the top sender (tag 1)", 0, kDetailSqlite},
    };
    for (const auto& c : cases) {
        std::vector<double> program, direct;
        int programRows = 0, directRows = 0;
        for (int run = 0; run < 3; ++run) {
            program.push_back(c.tag ? TreeThroughProgram(c.tag, programRows) : GridThroughProgram(programRows));
            direct.push_back(Direct(c.sqlite, directRows));
        }
        std::printf("%s over %d tracking rows, best of 3\n", c.title, rows);
        std::printf("  through the program (statement, reader, %s):  %8.3f s  (%d %s)\n",
                    c.tag ? "tree nodes" : "grid rows", Best(program), programRows, c.tag ? "nodes" : "rows");
        std::printf("  the same query in SQLite directly:                   %8.3f s  (%d rows)\n", Best(direct),
                    directRows);
        std::printf("  program time / direct time:                          %8.2f  (target: 1.50 or less)\n\n",
                    Best(program) / Best(direct));
    }

    std::vector<double> clicks;
    int gridRows = 0;
    for (int run = 0; run < 3; ++run)
        clicks.push_back(ClickToFilledGrid(gridRows));
    std::printf("Click to a filled analysis grid (detail worker, rows applied on the GUI thread), best of 3\n");
    std::printf("  %d rows:                                           %8.3f s\n", gridRows, Best(clicks));
    SetModuleFolderOverride(QString());
    return 0;
}
