// Figures of three traffic reports over 1,000,000 tracking rows (200 mailbox users, 800
// partners in 20 outside domains, 28 days), printed in one run: each report built through the
// program (builder, T-SQL through CMorvikODBCRecordSet, the report grid) against the same
// statements prepared in SQLite directly and read to the end:
//  - daily traffic (report 19): the four grouped statements;
//  - mailbox by traffic level (report 22): per user the address ids and the four traffic-level
//    procedures, in SQLite the procedures' own statements;
//  - traffic per domain (report 32): the sender and recipient columns (the program then counts
//    the domains).
// Usage: tsn_bench_reports [rows]

#include "data/CancelFlag.h"
#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/SchemaScript.h"
#include "gridctrl/GridCtrl.h"
#include "platform/sqlserver/Database.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/sqlserver/EmbeddedFunctions.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/WindowMessages.h"
#include "reports/directory/TrafficActivityReports.h"
#include "reports/directory/TrafficLevelReports.h"
#include "reports/usage/DomainTrafficReports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

const int kUsers = 200;
const int kPartners = 800;
const int kDomains = 20;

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

QString Connection()
{
    return QStringLiteral("Driver={SQL Server};Server=(embedded);Database=Bench;");
}

void CreateDatabase()
{
    CDatabase master;
    master.OpenEx(QStringLiteral("Server=(embedded);"));
    master.ExecuteSQL(QStringLiteral("CREATE DATABASE [Bench]"));
    master.Close();
    QFile f(QStringLiteral(TSN_SCHEMA_SCRIPT));
    f.open(QIODevice::ReadOnly);
    CDatabase db;
    db.OpenEx(Connection());
    for (const QString& batch : SplitSqlBatches(DecodeSchemaScript(f.readAll())))
        db.ExecuteSQL(batch);
}

sqlite3* OpenRaw()
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(FindEmbeddedDatabaseFile(QStringLiteral("Bench")).toUtf8().constData(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    RegisterEmbeddedFunctions(db);
    sqlite3_busy_timeout(db, 30000);
    ApplyEmbeddedFileSettings(db);
    return db;
}

void Exec(sqlite3* db, const char* sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Users 1..200 own the addresses 1..200; the partners' addresses are 201..1000.
void Fill(int rows)
{
    sqlite3* db = OpenRaw();
    Exec(db, "BEGIN");
    Exec(db, "INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EXCH01')");
    sqlite3_stmt* user = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO (EXCHANGE_ID, EXCHANGE_USER_NAME, "
                       "EXCHANGE_USER_MAIL_ADDRESS, IS_EXCHANGE_GROUP_MAIL_ADDRESS) VALUES (1, ?1, ?2, 0)",
                       -1, &user, nullptr);
    sqlite3_stmt* address = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO TOLVANE_TBL_SENDER_ADDRESS (EXCHANGE_ID, SENDER_ADDRESS, IS_EXCHANGE_USER_ID) "
                           "VALUES (1, ?1, ?2)",
                       -1, &address, nullptr);
    for (int i = 1; i <= kUsers + kPartners; ++i) {
        const bool own = i <= kUsers;
        const QByteArray mail = own ? QByteArray("user") + QByteArray::number(i) + "@corp.example"
                                    : QByteArray("partner") + QByteArray::number(i) + "@domain" +
                                          QByteArray::number(i % kDomains) + ".example";
        if (own) {
            const QByteArray name = QByteArray("User ") + QByteArray::number(1000 + i);
            sqlite3_bind_text(user, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(user, 2, mail.constData(), int(mail.size()), SQLITE_TRANSIENT);
            sqlite3_step(user);
            sqlite3_reset(user);
        }
        sqlite3_bind_text(address, 1, mail.constData(), int(mail.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(address, 2, own ? i : 0);
        sqlite3_step(address);
        sqlite3_reset(address);
    }
    sqlite3_finalize(user);
    sqlite3_finalize(address);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO TOLVANE_TBL_MESSAGE_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, SCAN_LOG_ENTRY_DATE, "
                       "SCAN_LOG_ENTRY_TIME, SCAN_LOG_RECIP_ADD_ID, SCAN_LOG_EVENT_ID, SCAN_LOG_MSG_ID, SCAN_LOG_TOTAL_BYTES, "
                       "SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_SUBJECT, SCAN_LOG_SENDER_ADD_ID) VALUES (1, 1, ?1, "
                       "'1900-01-01 10:00:00.000', ?2, ?3, ?4, ?5, ?6, 'subject', ?7)",
                       -1, &ins, nullptr);
    quint32 seed = 4242;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < rows; ++i) {
        // One side is a user of the server; the other a user or, for a third, a partner.
        const int own = 1 + int(next() % kUsers);
        const int other = (next() % 3 == 0) ? kUsers + 1 + int(next() % kPartners) : 1 + int(next() % kUsers);
        const bool sent = i % 2 == 1;
        const int day = 1 + i % 28;
        const QByteArray date = QStringLiteral("2009-05-%1 00:00:00.000").arg(day, 2, 10, QLatin1Char('0')).toUtf8();
        const QByteArray when = QStringLiteral("2009-05-%1 %2:00:00.000")
                                    .arg(day, 2, 10, QLatin1Char('0'))
                                    .arg(int(next() % 24), 2, 10, QLatin1Char('0'))
                                    .toUtf8();
        const QByteArray id = QByteArray("<") + QByteArray::number(i) + ">";
        sqlite3_bind_text(ins, 1, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 2, sent ? other : own);
        sqlite3_bind_int(ins, 3, sent ? 1027 : 1028);
        sqlite3_bind_text(ins, 4, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 5, int(next() % 200000));
        sqlite3_bind_text(ins, 6, when.constData(), int(when.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 7, sent ? own : other);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    Exec(db, "COMMIT");
    Exec(db, "ANALYZE");
    sqlite3_close(db);
}

// ---- the same statements in SQLite -------------------------------------------------------------

const char* const kAddress = "(SELECT SENDER_ADDRESS FROM TOLVANE_TBL_SENDER_ADDRESS A WHERE A.SENDER_ID = M.%1)";
const char* const kExchangeUser =
    "(SELECT COUNT(*) FROM TOLVANE_TBL_SENDER_ADDRESS A WHERE A.SENDER_ID = M.%1 AND A.EXCHANGE_ID = 1 AND "
    "A.IS_EXCHANGE_USER_ID > 0) > 0";
const char* const kInternetUser =
    "ifnull((SELECT A.IS_EXCHANGE_USER_ID FROM TOLVANE_TBL_SENDER_ADDRESS A WHERE A.SENDER_ID = M.%1 AND A.EXCHANGE_ID = 1), 0) = 0";

QStringList DailyStatements()
{
    QStringList out;
    for (const bool within : {true, false}) {
        for (const bool sent : {true, false}) {
            const QString own = sent ? QStringLiteral("SCAN_LOG_SENDER_ADD_ID") : QStringLiteral("SCAN_LOG_RECIP_ADD_ID");
            const QString other = sent ? QStringLiteral("SCAN_LOG_RECIP_ADD_ID") : QStringLiteral("SCAN_LOG_SENDER_ADD_ID");
            out << QStringLiteral("SELECT %1, substr(M.SCAN_LOG_ORIGINATION_TIME, 1, 10) AS D, COUNT(*), "
                                  "SUM(M.SCAN_LOG_TOTAL_BYTES) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M WHERE "
                                  "M.SCAN_LOG_EVENT_ID = %2 AND M.EXCHANGE_ID = 1 AND %3 GROUP BY M.%4, D ORDER BY 3 DESC")
                       .arg(QString::fromLatin1(kAddress).arg(own))
                       .arg(sent ? 1027 : 1028)
                       .arg(QString::fromLatin1(within ? kExchangeUser : kInternetUser).arg(other), own);
        }
    }
    return out;
}

// The traffic-level procedures' statement for one user (first and last address id).
QString LevelStatement(bool sent, bool within)
{
    const QString own = sent ? QStringLiteral("SCAN_LOG_SENDER_ADD_ID") : QStringLiteral("SCAN_LOG_RECIP_ADD_ID");
    const QString other = sent ? QStringLiteral("SCAN_LOG_RECIP_ADD_ID") : QStringLiteral("SCAN_LOG_SENDER_ADD_ID");
    return QStringLiteral("SELECT COUNT(M.SCAN_LOG_RECIP_ADD_ID), SUM(M.SCAN_LOG_TOTAL_BYTES) FROM "
                          "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M WHERE M.EXCHANGE_ID = 1 AND M.SCAN_LOG_EVENT_ID = %1 AND "
                          "M.%2 IN (SELECT A.SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS A WHERE A.EXCHANGE_ID = 1 AND "
                          "(A.SENDER_ID IN (?1, ?2) OR (A.IS_EXCHANGE_USER_ID > 0 AND A.IS_EXCHANGE_USER_ID IN (SELECT "
                          "U.IS_EXCHANGE_USER_ID FROM TOLVANE_TBL_SENDER_ADDRESS U WHERE U.SENDER_ID IN (?1, ?2) AND "
                          "U.EXCHANGE_ID = 1)))) AND ifnull((SELECT P.IS_EXCHANGE_USER_ID FROM TOLVANE_TBL_SENDER_ADDRESS P "
                          "WHERE P.SENDER_ID = M.%3 AND P.EXCHANGE_ID = 1), 0) %4 0")
        .arg(sent ? 1027 : 1028)
        .arg(own, other, within ? QStringLiteral(">") : QStringLiteral("="));
}

int Drain(sqlite3* db, const QString& sql, const std::function<void(sqlite3_stmt*)>& bind = {})
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    if (bind)
        bind(stmt);
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            sqlite3_column_text(stmt, c);
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

double Direct19(sqlite3* db)
{
    QElapsedTimer clock;
    clock.start();
    for (const QString& sql : DailyStatements())
        Drain(db, sql);
    return double(clock.nsecsElapsed()) / 1e9;
}

double Direct22(sqlite3* db)
{
    QElapsedTimer clock;
    clock.start();
    Drain(db, QStringLiteral("SELECT DISTINCT EXCHANGE_USER_NAME, EXCHANGE_USER_MAIL_ADDRESS, EXCHANGE_USER_ID FROM "
                             "TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO WHERE EXCHANGE_ID = 1 AND IS_EXCHANGE_GROUP_MAIL_ADDRESS = 0 "
                             "ORDER BY EXCHANGE_USER_NAME"));
    QStringList level;
    for (const bool sent : {true, false})
        for (const bool within : {true, false})
            level << LevelStatement(sent, within);
    for (int u = 1; u <= kUsers; ++u) {
        Drain(db, QStringLiteral("SELECT DISTINCT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = 1 AND "
                                 "IS_EXCHANGE_USER_ID = ?1 ORDER BY SENDER_ID"),
              [u](sqlite3_stmt* s) { sqlite3_bind_int(s, 1, u); });
        for (const QString& sql : level)
            Drain(db, sql, [u](sqlite3_stmt* s) {
                sqlite3_bind_int(s, 1, u);
                sqlite3_bind_int(s, 2, u);
            });
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

double Direct32(sqlite3* db)
{
    QElapsedTimer clock;
    clock.start();
    for (const bool sent : {true, false})
        Drain(db, QStringLiteral("SELECT %1 FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M WHERE M.SCAN_LOG_EVENT_ID = %2 AND "
                                 "M.EXCHANGE_ID = 1")
                      .arg(QString::fromLatin1(kAddress)
                               .arg(sent ? QStringLiteral("SCAN_LOG_SENDER_ADD_ID") : QStringLiteral("SCAN_LOG_RECIP_ADD_ID")))
                      .arg(sent ? 1027 : 1028));
    return double(clock.nsecsElapsed()) / 1e9;
}

double ThroughProgram(GridReportBuilder builder, int reportId, int& gridRows)
{
    CMorvikODBCRecordSet rs;
    rs.Open(Connection(), 15, 0);
    CFilter filter;
    ServerSettings settings;
    settings.m_bLoaded = true;
    settings.m_strDirectoryServer = QStringLiteral("dc");
    BenchHost host;
    CGridCtrl grid;
    grid.Create(QRect(0, 0, 900, 700), nullptr);
    ReportRequest request{reportId, &grid, &rs, &filter, &settings, &host};
    CErrorInfo error;
    QElapsedTimer clock;
    clock.start();
    const bool ok = builder(error, request);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    gridRows = ok ? grid.GetRowCount() : -1;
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
    const int rows = argc > 1 ? std::max(1000, atoi(argv[1])) : 1000000;
    QTemporaryDir home;
    SetModuleFolderOverride(home.path());
    g_bCancelRequested = false;

    std::printf("Traffic reports benchmark (SQLite %s), %d tracking rows, %d users, %d partners in %d domains\n\n",
                sqlite3_libversion(), rows, kUsers, kPartners, kDomains);
    CreateDatabase();
    Fill(rows);
    sqlite3* raw = OpenRaw();
    const struct
    {
        const char* title;
        GridReportBuilder builder;
        int id;
        double (*direct)(sqlite3*);
    } reports[] = {
        {"Daily traffic (report 19)", BuildDailyTrafficReport, 19, Direct19},
        {"Mailbox by traffic level (report 22)", BuildMailboxTrafficLevelReport, 22, Direct22},
        {"Traffic per domain (report 32)", BuildTrafficPerDomainReport, 32, Direct32},
    };
    for (const auto& r : reports) {
        std::vector<double> program, direct;
        int gridRows = 0;
        for (int run = 0; run < 3; ++run) {
            program.push_back(ThroughProgram(r.builder, r.id, gridRows));
            direct.push_back(r.direct(raw));
        }
        std::printf("%s, best of 3 (%d grid rows)\n", r.title, gridRows);
        std::printf("  through the program (builder, T-SQL, grid):  %10.3f s\n", Best(program));
        std::printf("  the same statements in SQLite directly:      %10.3f s\n", Best(direct));
        std::printf("  program time / direct time:                  %10.2f  (target: 1.50 or less)\n\n",
                    Best(program) / Best(direct));
    }
    sqlite3_close(raw);
    SetModuleFolderOverride(QString());
    return 0;
}
