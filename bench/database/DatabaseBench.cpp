// Figures of the embedded engine, printed in one run:
//  1. InsertMSGLogInfo calls per second through the whole stack (CMorvikDatabase, the T-SQL
//     call, the native procedure with its address and server look-ups and date conversions)
//     against plain prepared SQLite inserts of the same rows, already resolved, into the same
//     schema with the same commit batches;
//  2. the top-senders tree statement over 1,000,000 tracking rows through CMorvikODBCRecordSet's
//     bulk reader against the same query prepared in SQLite directly.
// Usage: tsn_bench_database [insert rows] [tree rows]

#include "TrafficData.h"

#include "data/MorvikDatabase.h"
#include "data/MorvikODBCRecordSet.h"
#include "platform/sqlserver/EmbeddedFunctions.h"
#include "platform/sqlserver/SqlDateTime.h"
#include "platform/win/ModuleFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

// One generated log record, kept as the raw text that InsertThroughEngine hands to the procedure.
// InsertPlain turns the same records into ids and stored date texts before its clock starts, so
// the two timings differ by that resolving work as well as by the engine's layers.
struct Row
{
    QString date, time, recipient, messageId, origination, subject, sender;
    int event;
    int bytes;
};

// Deterministic rows: a few thousand addresses, days of May 2009, both events.
std::vector<Row> MakeRows(int count, int addresses)
{
    std::vector<Row> rows;
    rows.reserve(size_t(count));
    quint32 seed = 12345;
    // A linear congruential generator. The unsigned arithmetic wraps at 32 bits by definition, and
    // the shift drops the low 8 bits, which repeat with short periods in such generators. The
    // fixed seed gives identical rows on every run, so adding, removing or reordering a draw
    // changes all the values after it.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < count; ++i) {
        Row r;
        const int day = 1 + int(next() % 28);
        const int h = int(next() % 24), m = int(next() % 60), s = int(next() % 60);
        // The date is zero-padded while the two texts below are not. Day 5 at 7:03:09 gives
        // "2009-05-05", "7:3:9" and "2009-5-5 7:3:9", so both the padded and the short forms have
        // to be parsed.
        r.date = QStringLiteral("2009-05-%1").arg(day, 2, 10, QLatin1Char('0'));
        r.time = QStringLiteral("%1:%2:%3").arg(h).arg(m).arg(s);
        r.origination = QStringLiteral("2009-5-%1 %2:%3:%4").arg(day).arg(h).arg(m).arg(s);
        // Recipients and senders come from the same pool, user0 up to addresses - 1, so one
        // address can play both parts and must then resolve to a single id.
        r.recipient = QStringLiteral("user%1@corp.example").arg(next() % quint32(addresses));
        r.sender = QStringLiteral("user%1@corp.example").arg(next() % quint32(addresses));
        r.messageId = QStringLiteral("<%1.msg@corp.example>").arg(i);
        r.subject = QStringLiteral("Subject number %1").arg(next() % 500);
        r.event = (i % 2) ? 1027 : 1028;
        r.bytes = int(next() % 200000);
        rows.push_back(r);
    }
    return rows;
}

using BenchTraffic::Connection;
using BenchTraffic::CreateDatabase;
using BenchTraffic::OpenRaw;

// Binds v as UTF-8 to the 1-based parameter i. SQLITE_TRANSIENT makes SQLite copy the bytes at
// once; u is destroyed on return, so SQLITE_STATIC would leave the statement with a dangling
// pointer.
void BindText(sqlite3_stmt* s, int i, const QString& v)
{
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

double InsertThroughEngine(const std::vector<Row>& rows)
{
    CMorvikDatabase scan;
    // Opening the connection is left out of the timing, as it is in InsertPlain.
    scan.Open(Connection(QStringLiteral("EngineInsert")));
    const QString call = QStringLiteral("EXEC InsertMSGLogInfo ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?");
    QElapsedTimer clock;
    clock.start();
    for (const Row& r : rows) {
        // The sixteen values follow the order of the placeholders in call. The constants among
        // them, such as "client", "server" and the recipient count 1, match the literals in
        // InsertPlain's statement, and a change on one side needs the same change on the other.
        scan.ExecuteSQL(call, {1, SqlParam::Ansi(r.date), SqlParam::Ansi(r.time), SqlParam::Ansi("client"),
                               SqlParam::Ansi("server"), SqlParam::Ansi(r.recipient), r.event, SqlParam::Ansi(r.messageId),
                               0, r.bytes, 1, SqlParam::Ansi(r.origination), 0, r.subject, SqlParam::Ansi(r.sender),
                               SqlParam::Ansi("EXCH01")});
    }
    // It runs before the clock is read, so that commit is part of the measured time, just as the
    // closing COMMIT is in InsertPlain.
    scan.ExecuteSQL(QStringLiteral("Select 1")); // the last batch is committed
    return double(clock.nsecsElapsed()) / 1e9;
}

double InsertPlain(const std::vector<Row>& rows)
{
    // The rows as they are stored: ids and date texts resolved beforehand.
    sqlite3* db = OpenRaw(QStringLiteral("PlainInsert"));
    // The statements below write exchange id 1 as a literal, which relies on this being the first
    // row of a newly created table.
    sqlite3_exec(db, "INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EXCH01')", nullptr, nullptr, nullptr);
    QHash<QString, qint64> ids;
    // One transaction covers all the address inserts; otherwise each would be committed
    // separately. It has to end before the timed part, because SQLite does not nest BEGIN.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* addr = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO TOLVANE_TBL_SENDER_ADDRESS (EXCHANGE_ID, SENDER_ADDRESS, IS_EXCHANGE_USER_ID) VALUES (1, ?1, 0)",
                       -1, &addr, nullptr);
    // A row in the form in which it is bound. The byte arrays own their UTF-8 text, which lets the
    // timed loop bind them without copying.
    struct Resolved
    {
        qint64 recipient, sender;
        QByteArray date, time, origination, messageId, subject;
        int event, bytes;
    };
    std::vector<Resolved> resolved;
    resolved.reserve(rows.size());
    // Returns the id of an address, inserting it at first sight and answering from the hash
    // afterwards. The rowid must be read before the next insert on this connection, which would
    // replace it.
    auto id = [&](const QString& a) {
        auto it = ids.find(a);
        if (it != ids.end())
            return it.value();
        BindText(addr, 1, a);
        sqlite3_step(addr);
        // A stepped statement has to be reset before BindText can bind the next address to it.
        sqlite3_reset(addr);
        const qint64 v = sqlite3_last_insert_rowid(db);
        ids.insert(a, v);
        return v;
    };
    for (const Row& r : rows) {
        SqlDateTime d, t, o;
        ParseSqlDateTime(QStringView(r.date), d);
        ParseSqlDateTime(QStringView(r.time), t);
        ParseSqlDateTime(QStringView(r.origination), o);
        resolved.push_back({id(r.recipient), id(r.sender), d.Canonical().toUtf8(), t.Canonical().toUtf8(),
                            o.Canonical().toUtf8(), r.messageId.toUtf8(), r.subject.toUtf8(), r.event, r.bytes});
    }
    sqlite3_finalize(addr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

    sqlite3_stmt* ins = nullptr;
    // Only values that vary by row are parameters. Exchange, scan, hosts, priority, recipient
    // count and encryption are literals equal to what InsertThroughEngine passes.
    sqlite3_prepare_v2(db,
                       "INSERT INTO TOLVANE_TBL_MESSAGE_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, SCAN_LOG_ENTRY_DATE, "
                       "SCAN_LOG_ENTRY_TIME, SCAN_LOG_CLIENT_HOST, SCAN_LOG_SERVER_HOST, SCAN_LOG_RECIP_ADD_ID, SCAN_LOG_EVENT_ID, "
                       "SCAN_LOG_MSG_ID, SCAN_LOG_PRIORITY, SCAN_LOG_TOTAL_BYTES, SCAN_LOG_RECIPIENT_COUNT, "
                       "SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_ENCRYPTION, SCAN_LOG_SUBJECT, SCAN_LOG_SENDER_ADD_ID) "
                       "VALUES (1, 1, ?1, ?2, 'client', 'server', ?3, ?4, ?5, 0, ?6, 1, ?7, 0, ?8, ?9)",
                       -1, &ins, nullptr);
    QElapsedTimer clock;
    clock.start();
    int inBatch = 0;
    // IMMEDIATE takes the write lock here instead of at the first insert.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const Resolved& r : resolved) {
        // SQLITE_STATIC is valid because r refers to an element of resolved, which stays unchanged
        // until the loop ends. Had r been a copy, the pointers would die with each pass.
        sqlite3_bind_text(ins, 1, r.date.constData(), int(r.date.size()), SQLITE_STATIC);
        sqlite3_bind_text(ins, 2, r.time.constData(), int(r.time.size()), SQLITE_STATIC);
        sqlite3_bind_int64(ins, 3, r.recipient);
        sqlite3_bind_int(ins, 4, r.event);
        sqlite3_bind_text(ins, 5, r.messageId.constData(), int(r.messageId.size()), SQLITE_STATIC);
        sqlite3_bind_int(ins, 6, r.bytes);
        sqlite3_bind_text(ins, 7, r.origination.constData(), int(r.origination.size()), SQLITE_STATIC);
        sqlite3_bind_text(ins, 8, r.subject.constData(), int(r.subject.size()), SQLITE_STATIC);
        sqlite3_bind_int64(ins, 9, r.sender);
        sqlite3_step(ins);
        sqlite3_reset(ins);
        // Commits after every kEmbeddedBatchCalls rows and opens the next transaction at once.
        // When the row count is an exact multiple, the COMMIT after the loop closes an empty
        // transaction.
        if (++inBatch == kEmbeddedBatchCalls) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            inBatch = 0;
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // The statement goes first, since sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(ins);
    sqlite3_close(db);
    return seconds;
}

// Fills the tree database with rows quickly, outside any measurement.
void FillTreeDatabase(int count, int addresses)
{
    sqlite3* db = OpenRaw(QStringLiteral("Tree"));
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EXCH01')", nullptr, nullptr, nullptr);
    sqlite3_stmt* addr = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO TOLVANE_TBL_SENDER_ADDRESS (EXCHANGE_ID, SENDER_ADDRESS, IS_EXCHANGE_USER_ID) VALUES (1, ?1, 0)",
                       -1, &addr, nullptr);
    // Inserting in order into an empty table gives user0 id 1, user1 id 2 and so on. The log rows
    // below rely on this and draw ids from 1 to addresses without a look-up.
    for (int a = 0; a < addresses; ++a) {
        BindText(addr, 1, QStringLiteral("user%1@corp.example").arg(a));
        sqlite3_step(addr);
        sqlite3_reset(addr);
    }
    sqlite3_finalize(addr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO TOLVANE_TBL_MESSAGE_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, SCAN_LOG_ENTRY_DATE, "
                       "SCAN_LOG_ENTRY_TIME, SCAN_LOG_RECIP_ADD_ID, SCAN_LOG_EVENT_ID, SCAN_LOG_MSG_ID, SCAN_LOG_TOTAL_BYTES, "
                       "SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_SUBJECT, SCAN_LOG_SENDER_ADD_ID) VALUES (1, 1, "
                       "'2009-05-01 00:00:00.000', '1900-01-01 10:00:00.000', ?1, ?2, ?3, ?4, ?5, 'subject', ?6)",
                       -1, &ins, nullptr);
    quint32 seed = 777;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < count; ++i) {
        // Senders follow a skewed distribution, as mail traffic does.
        const quint32 r = next() % 1000;
        // r * r is at most 998001, so it cannot overflow. With 5000 addresses, r = 50 gives 2500
        // and sender 2501, while each multiple of 100 gives remainder 0 and sender 1. Ten of the
        // 1000 values of r therefore fall on sender 1, and at most 1000 senders occur at all.
        const int sender = 1 + int((r * r) % quint32(addresses));
        sqlite3_bind_int(ins, 1, 1 + int(next() % quint32(addresses)));
        // Odd rows get 1027 and even rows 1028, so each of the two tree statements selects half of
        // the table.
        sqlite3_bind_int(ins, 2, (i % 2) ? 1027 : 1028);
        const QByteArray id = QByteArray("<") + QByteArray::number(i) + ">";
        sqlite3_bind_text(ins, 3, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 4, int(next() % 100000));
        // The days cycle through 01 to 28: i = 29 gives "2009-05-02 10:00:00.000".
        const QByteArray when = QStringLiteral("2009-05-%1 10:00:00.000").arg(1 + i % 28, 2, 10, QLatin1Char('0')).toUtf8();
        sqlite3_bind_text(ins, 5, when.constData(), int(when.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 6, sender);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Gathers the index statistics that SQLite's planner uses, so it has to follow the inserts.
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Groups by the sender id, so the name is needed once per group. The single placeholder is the
// exchange id.
const char* const kTopSendersTsql =
    "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID), Count(SCAN_LOG_SENDER_ADD_ID) FROM "
    "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = 1027 AND EXCHANGE_ID = ? group by SCAN_LOG_SENDER_ADD_ID "
    "order by Count(SCAN_LOG_SENDER_ADD_ID) DESC";

// The same result in SQLite's dialect, with the name function written as a correlated subquery.
// Both texts must keep the same filter, grouping and order for the ratio to mean anything.
const char* const kTopSendersSqlite =
    "SELECT (SELECT SENDER_ADDRESS FROM TOLVANE_TBL_SENDER_ADDRESS A WHERE A.SENDER_ID = M.SCAN_LOG_SENDER_ADD_ID), "
    "COUNT(M.SCAN_LOG_SENDER_ADD_ID) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M WHERE M.SCAN_LOG_EVENT_ID = 1027 AND "
    "M.EXCHANGE_ID = ?1 GROUP BY M.SCAN_LOG_SENDER_ADD_ID ORDER BY COUNT(M.SCAN_LOG_SENDER_ADD_ID) DESC";

// Here the grouping key is the address text itself, so the name is needed for each selected row
// before grouping, unlike in the top-senders statement.
const char* const kTopRecipientsTsql =
    "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) , Count(SCAN_LOG_RECIP_ADD_ID) FROM "
    "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE (SCAN_LOG_EVENT_ID = 1028) AND EXCHANGE_ID = ? group by "
    "[dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) order by Count(SCAN_LOG_RECIP_ADD_ID) DESC";

// TSN_NOCASE is not one of SQLite's built-in collations; it must be registered on the connection
// before this statement is prepared.
const char* const kTopRecipientsSqlite =
    "SELECT (SELECT SENDER_ADDRESS FROM TOLVANE_TBL_SENDER_ADDRESS A WHERE A.SENDER_ID = M.SCAN_LOG_RECIP_ADD_ID) AS R, "
    "COUNT(M.SCAN_LOG_RECIP_ADD_ID) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M WHERE M.SCAN_LOG_EVENT_ID = 1028 AND "
    "M.EXCHANGE_ID = ?1 GROUP BY R COLLATE TSN_NOCASE ORDER BY COUNT(M.SCAN_LOG_RECIP_ADD_ID) DESC";

double TreeThroughEngine(const char* statement, int kind, int& rowsOut)
{
    CMorvikODBCRecordSet rs;
    rs.Open(Connection(QStringLiteral("Tree")), 15, 0);
    QStringList addresses, counts;
    QElapsedTimer clock;
    clock.start();
    // The two result columns go into the two lists, and {1} supplies the exchange id.
    rs.FetchMailFlowRows(QString::fromLatin1(statement), kind, {&addresses, &counts}, 2, {1});
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    rowsOut = int(addresses.size());
    return seconds;
}

double TreeDirect(const char* statement, int& rowsOut)
{
    sqlite3* db = OpenRaw(QStringLiteral("Tree"));
    QElapsedTimer clock;
    clock.start();
    sqlite3_stmt* stmt = nullptr;
    // Preparing is timed here because the engine also receives its statement text inside its timed
    // call.
    sqlite3_prepare_v2(db, statement, -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, 1);
    int rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // Asking for the byte length of the count makes SQLite convert the integer to text, so
        // both columns are really produced for every row.
        bytes += size_t(sqlite3_column_bytes(stmt, 0)) + size_t(sqlite3_column_bytes(stmt, 1));
        ++rows;
    }
    sqlite3_finalize(stmt);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    sqlite3_close(db);
    rowsOut = rows;
    return bytes > 0 ? seconds : seconds;
}

// The fastest run is the one least disturbed by other load. v must not be empty, as the result of
// min_element is dereferenced.
double Best(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Counts below 1000 are raised to 1000, and so is text that is not a number, for which atoi
    // gives 0.
    const int insertRows = argc > 1 ? std::max(1000, atoi(argv[1])) : 200000;
    const int treeRows = argc > 2 ? std::max(1000, atoi(argv[2])) : 1000000;
    QTemporaryDir home;
    // Must precede the CreateDatabase calls so that the database files land in the temporary
    // folder, which is deleted when home goes out of scope.
    SetModuleFolderOverride(home.path());

    std::printf("Embedded engine benchmark (SQLite %s)\n\n", sqlite3_libversion());

    const std::vector<Row> rows = MakeRows(insertRows, 2000);
    CreateDatabase(QStringLiteral("EngineInsert"));
    CreateDatabase(QStringLiteral("PlainInsert"));
    const double engine = InsertThroughEngine(rows);
    const double plain = InsertPlain(rows);
    std::printf("InsertMSGLogInfo, %d rows, 2000 addresses, committed per %d rows\n", insertRows, kEmbeddedBatchCalls);
    std::printf("  through the engine (EXEC InsertMSGLogInfo):  %10.0f calls/s  (%.2f s)\n", insertRows / engine, engine);
    std::printf("  plain prepared SQLite inserts, same rows:    %10.0f rows/s   (%.2f s)\n", insertRows / plain, plain);
    std::printf("  engine time / plain time:                    %10.2f  (target: 2.00 or less)\n\n", engine / plain);

    CreateDatabase(QStringLiteral("Tree"));
    FillTreeDatabase(treeRows, 5000);
    const struct
    {
        const char* title;
        const char* tsql;
        int kind;
        const char* sqlite;
        const char* target;
    } trees[] = {
        {"Top-senders tree statement", kTopSendersTsql, 111, kTopSendersSqlite, "  (target: 1.50 or less)"},
        {"Received-count tree statement, grouped by the address text", kTopRecipientsTsql, 112, kTopRecipientsSqlite, ""},
    };
    for (const auto& t : trees) {
        std::vector<double> viaEngine, direct;
        int engineRows = 0, directRows = 0;
        // The two sides alternate within each run, so a slow spell of the machine or a cold cache
        // is less likely to burden only one of them.
        for (int run = 0; run < 3; ++run) {
            viaEngine.push_back(TreeThroughEngine(t.tsql, t.kind, engineRows));
            direct.push_back(TreeDirect(t.sqlite, directRows));
        }
        // The row counts of both sides are printed so that a difference in their results shows up
        // next to the times.
        std::printf("%s over %d tracking rows (%d rows returned), best of 3\n", t.title, treeRows, engineRows);
        std::printf("  through the engine (T-SQL, bulk reader):     %10.3f s\n", Best(viaEngine));
        std::printf("  the same query in SQLite directly:           %10.3f s  (%d rows)\n", Best(direct), directRows);
        std::printf("  engine time / direct time:                   %10.2f%s\n\n", Best(viaEngine) / Best(direct), t.target);
    }
    SetModuleFolderOverride(QString());
    return 0;
}
