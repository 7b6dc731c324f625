#include "TrafficData.h"

#include "data/SchemaScript.h"
#include "platform/sqlserver/Database.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/sqlserver/EmbeddedFunctions.h"
#include "platform/win/Utf16Text.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace BenchTraffic {

namespace {

// A database that could not be filled whole (a full disk, say) would give figures of fewer
// rows than the benchmark says: it stops instead.
void Check(sqlite3* db, int rc, int expected)
{
    if (rc == expected)
        return;
    std::fprintf(stderr, "The benchmark's database could not be filled: %s\n", sqlite3_errmsg(db));
    std::exit(1);
}

void Exec(sqlite3* db, const char* sql)
{
    Check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    return stmt;
}

void Text(sqlite3_stmt* stmt, int index, const QByteArray& text)
{
    sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void Step(sqlite3_stmt* stmt)
{
    Check(sqlite3_db_handle(stmt), sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_reset(stmt);
}

// Address ids: the users' own 1..200, the partners' 201..1000, the users' web-mail accounts
// 1001..1200. Hosts: web-mail clients 1..500, servers 501..504.
constexpr int kClients = 500;
constexpr int kServers = 4;
constexpr int kPaths = 1000;
constexpr int kWebAccount = kUsers + kPartners;

void FillDirectory(sqlite3* db)
{
    Exec(db, "INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EXCH01')");
    // The scan that stored the rows (scan id 1), the night after the last day: reports that
    // need a scanned server, and the dashboard, find it as they find a real one.
    Exec(db, "INSERT INTO TOLVANE_TBL_SCAN_INFO (SCAN_DATE, SCAN_TYPE, DOAMIN_NAME, SERVER_NAME) "
             "VALUES ('2009-05-29 02:00:00.000', 1, 'CORP', 'EXCH01')");
    sqlite3_stmt* user = Prepare(db, "INSERT INTO TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO (EXCHANGE_ID, EXCHANGE_USER_NAME, "
                                     "EXCHANGE_USER_MAIL_ADDRESS, IS_EXCHANGE_GROUP_MAIL_ADDRESS) VALUES (1, ?1, ?2, 0)");
    sqlite3_stmt* address = Prepare(db, "INSERT INTO TOLVANE_TBL_SENDER_ADDRESS (EXCHANGE_ID, SENDER_ADDRESS, "
                                        "IS_EXCHANGE_USER_ID) VALUES (1, ?1, ?2)");
    for (int i = 1; i <= kUsers + kPartners; ++i) {
        const bool own = i <= kUsers;
        const QByteArray mail = own ? "user" + QByteArray::number(i) + "@corp.example"
                                    : "partner" + QByteArray::number(i) + "@domain" + QByteArray::number(i % kDomains) +
                                          ".example";
        if (own) {
            Text(user, 1, "User " + QByteArray::number(1000 + i));
            Text(user, 2, mail);
            Step(user);
        }
        Text(address, 1, mail);
        sqlite3_bind_int(address, 2, own ? i : 0);
        Step(address);
    }
    for (int i = 1; i <= kUsers; ++i) {
        Text(address, 1, "CORP\\user" + QByteArray::number(i));
        sqlite3_bind_int(address, 2, 0);
        Step(address);
    }
    sqlite3_finalize(user);
    sqlite3_finalize(address);
    sqlite3_stmt* host = Prepare(db, "INSERT INTO TOLVANE_TBL_HOST (HOST_NAME) VALUES (?1)");
    for (int i = 1; i <= kClients + kServers; ++i) {
        Text(host, 1, i <= kClients ? "10.0." + QByteArray::number(i / 250) + "." + QByteArray::number(i % 250)
                                    : "10.1.0." + QByteArray::number(i - kClients));
        Step(host);
    }
    sqlite3_finalize(host);
    sqlite3_stmt* path = Prepare(db, "INSERT INTO TOLVANE_TBL_PATH (PATH_NAME) VALUES (?1)");
    for (int i = 1; i <= kPaths; ++i) {
        Text(path, 1, "/owa/folder" + QByteArray::number(i % 40) + "/item" + QByteArray::number(i));
        Step(path);
    }
    sqlite3_finalize(path);
}

// A day of May 2009 and a time on it.
QByteArray Stamp(int day, quint32 seconds, int msec)
{
    return QStringLiteral("2009-05-%1 %2:%3:%4.%5")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(msec, 3, 10, QLatin1Char('0'))
        .toUtf8();
}

// Each row its own stream of numbers, so that rows added later continue the same set.
quint32 Seed(int i)
{
    return quint32(i) * 2654435761u + 4242u;
}

quint32 Next(quint32& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// The log servers whose tracking logs the scan reads one after the other; each has rows of
// every day in both directions.
constexpr int kLogServers = 2;

// The numbers of tracking row i, drawn from its stream (which the row's web-mail request
// continues).
struct TrackingRow
{
    bool sent;
    int own, other, day;
    quint32 second;
    int msec, bytes, subject;
};

TrackingRow Tracking(int i, quint32& seed)
{
    TrackingRow row{};
    row.sent = i % 2 == 1;
    row.own = row.sent && (i / 2) % 5 == 0 ? 1 : 1 + int(Next(seed) % kUsers);
    row.other = Next(seed) % 3 == 0 ? kUsers + 1 + int(Next(seed) % kPartners) : 1 + int(Next(seed) % kUsers);
    // Both events on every day.
    row.day = 1 + (i / 2) % kDays;
    row.second = Next(seed) % 86400;
    row.msec = int(Next(seed) % 1000);
    row.bytes = int(Next(seed) % 200000);
    row.subject = int(Next(seed) % 500);
    return row;
}

} // namespace

void CreateDatabase(const QString& name)
{
    CDatabase master;
    master.OpenEx(QStringLiteral("Server=(embedded);"));
    master.ExecuteSQL(QStringLiteral("CREATE DATABASE [%1]").arg(name));
    master.Close();
    QFile f(QStringLiteral(TSN_SCHEMA_SCRIPT));
    f.open(QIODevice::ReadOnly);
    CDatabase db;
    db.OpenEx(QStringLiteral("Server=(embedded);Database=%1;").arg(name));
    for (const QString& batch : SplitSqlBatches(DecodeSchemaScript(f.readAll())))
        db.ExecuteSQL(batch);
}

QString Connection(const QString& name)
{
    return QStringLiteral("Driver={SQL Server};Server=(embedded);Database=%1;").arg(name);
}

sqlite3* OpenRaw(const QString& name)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(FindEmbeddedDatabaseFile(name).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    // The schema's collations belong to the engine; any connection to its files needs them.
    RegisterEmbeddedFunctions(db);
    sqlite3_busy_timeout(db, 30000);
    ApplyEmbeddedFileSettings(db);
    return db;
}

void Fill(const QString& name, int from, int to)
{
    sqlite3* db = OpenRaw(name);
    Exec(db, "BEGIN");
    if (from == 0)
        FillDirectory(db);
    // The rows stored in the order the scan stores them: each log server's tracking logs
    // read one after the other, oldest line first (the table's rowid order follows time per
    // server), then the web-mail requests. Rows numbered in the shuffled order they are drawn
    // in would scatter the rows of a day over the whole table, and a date range read through
    // the time index would jump from page to page as no real database makes it.
    std::vector<std::pair<quint64, int>> order;
    order.reserve(size_t(to - from));
    for (int i = from; i < to; ++i) {
        quint32 seed = Seed(i);
        const TrackingRow row = Tracking(i, seed);
        const quint64 server = quint64(i / (2 * kDays) % kLogServers);
        order.emplace_back(server << 40 | quint64(row.day) << 32 | (quint64(row.second) * 1000 + quint64(row.msec)), i);
    }
    std::sort(order.begin(), order.end());
    sqlite3_stmt* track = Prepare(
        db, "INSERT OR IGNORE INTO TOLVANE_TBL_MESSAGE_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, SCAN_LOG_ENTRY_DATE, "
            "SCAN_LOG_ENTRY_TIME, SCAN_LOG_RECIP_ADD_ID, SCAN_LOG_EVENT_ID, SCAN_LOG_MSG_ID, SCAN_LOG_TOTAL_BYTES, "
            "SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_SUBJECT, SCAN_LOG_SENDER_ADD_ID) VALUES (1, 1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, "
            "?8, ?9)");
    for (const auto& entry : order) {
        const int i = entry.second;
        quint32 seed = Seed(i);
        const TrackingRow row = Tracking(i, seed);
        const QByteArray when = Stamp(row.day, row.second, row.msec);
        Text(track, 1, Stamp(row.day, 0, 0));
        Text(track, 2, "1900-01-01 " + when.mid(11));
        sqlite3_bind_int(track, 3, row.sent ? row.other : row.own);
        sqlite3_bind_int(track, 4, row.sent ? 1027 : 1028);
        Text(track, 5, "<" + QByteArray::number(i) + "@corp.example>");
        sqlite3_bind_int(track, 6, row.bytes);
        Text(track, 7, when);
        Text(track, 8, "Subject number " + QByteArray::number(row.subject));
        sqlite3_bind_int(track, 9, row.sent ? row.own : row.other);
        Step(track);
    }
    sqlite3_finalize(track);
    order = {};

    sqlite3_stmt* web = Prepare(
        db, "INSERT OR IGNORE INTO TOLVANE_TBL_IIS_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, OWA_ACCESS_DATE_TIME, "
            "OWA_CLIENT_IP_ID, OWA_SERVER_IP_ID, OWA_USER_NAME_ID, OWA_ACCESS_URl_STEAM_ID, OWA_BYTE_REQUESTED, "
            "OWA_BYTE_SENT, OWA_METHOD, OWA_SERVER_NAME, OWA_RESOURCE_NAME) VALUES (1, 1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
            "'EXCH01', 'res')");
    for (int i = from; i < to; ++i) {
        // A request's numbers follow its tracking row's in the row's stream.
        quint32 seed = Seed(i);
        const int day = Tracking(i, seed).day;
        auto next = [&seed] { return Next(seed); };
        Text(web, 1, Stamp(day, next() % 86400, int(next() % 1000)));
        sqlite3_bind_int(web, 2, 1 + int(next() % kClients));
        sqlite3_bind_int(web, 3, kClients + 1 + int(next() % kServers));
        sqlite3_bind_int(web, 4, kWebAccount + 1 + int(next() % kUsers));
        sqlite3_bind_int(web, 5, 1 + int(next() % kPaths));
        sqlite3_bind_int(web, 6, int(next() % 5000));
        sqlite3_bind_int(web, 7, int(next() % 100000));
        sqlite3_bind_text(web, 8, next() % 4 == 0 ? "POST" : "GET", -1, SQLITE_STATIC);
        Step(web);
    }
    sqlite3_finalize(web);
    Exec(db, "COMMIT");
    Exec(db, "ANALYZE");
    sqlite3_close(db);
}

int Drain(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& bind)
{
    sqlite3_stmt* stmt = Prepare(db, sql);
    if (bind)
        bind(stmt);
    int rows = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            sqlite3_column_text(stmt, c);
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

bool RegisterServer(const QString& folder, const QString& name, const QString& ldif)
{
    QStringList lines(21, QString());
    lines[0] = QStringLiteral("pdc");
    lines[1] = ldif;
    lines[2] = QStringLiteral("true");
    lines[5] = QStringLiteral("CORP");
    lines[6] = QStringLiteral("EXCH01");
    lines[7] = QStringLiteral("true");
    lines[10] = QStringLiteral("1");
    lines[11] = QStringLiteral("(embedded)");
    lines[12] = QStringLiteral("false");
    lines[15] = name;
    lines[16] = lines[17] = QStringLiteral("30");
    const auto write = [&folder](const char* file, const QString& text) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(file));
        const QByteArray bytes = EncodeUtf16Le(text);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    return write("add.bin", QStringLiteral("[EXCH01]\n[Default]\nName=EXCH01\n")) &&
           write("EXCH01.bin", lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

double Best(const std::vector<double>& seconds)
{
    return *std::min_element(seconds.begin(), seconds.end());
}

} // namespace BenchTraffic
