// Scan throughput: a generated message-tracking log and a generated W3C log, each scanned
// into the embedded database through the scanners (and, for comparison, into a plain SQLite
// table per procedure), against sqlite3's own ".import" of the same rows as CSV; and the peak
// memory of scans of a small and a large log.
//
//   bench_scan [lines]        (default 1000000)

#include "app/TessarinApp.h"
#include "scan/IisLogScanner.h"
#include "scan/ScanDatabase.h"
#include "scan/ScanFlags.h"
#include "scan/ScanServices.h"
#include "scan/ScanStatements.h"
#include "scan/TrackingLogScanner.h"
#include "data/ConnectionStrings.h"
#include "data/MorvikDatabase.h"
#include "data/SchemaScript.h"
#include "platform/win/ModuleFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QVarLengthArray>

#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>

namespace {

// The scan's database over one SQLite file: each procedure call becomes a prepared insert of
// its bound values into a table of its own, rows committed in batches.
class CSqliteScanDatabase : public IScanDatabase
{
public:
    ~CSqliteScanDatabase() override
    {
        for (sqlite3_stmt* s : m_statements)
            sqlite3_finalize(s);
        if (m_db != nullptr)
            sqlite3_close(m_db);
    }
    int Open(const QString& path) override
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            return 0;
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        return 1;
    }
    bool IsOpen() const override { return m_db != nullptr; }
    bool ExecuteSQL(const QString& sql, const QVariantList& params) override
    {
        if (nullSink)
            return true;
        sqlite3_stmt* s = Statement(sql, static_cast<int>(params.size()));
        if (s == nullptr)
            return false;
        // The texts stay alive until the step, so SQLite may read them in place.
        QVarLengthArray<QString, 16> texts;
        texts.reserve(params.size());
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params.at(i);
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(s, i + 1, v.toLongLong());
            } else {
                texts.append(v.toString());
                const QString& t = texts.last();
                sqlite3_bind_text16(s, i + 1, t.utf16(), static_cast<int>(t.size() * 2), SQLITE_STATIC);
            }
        }
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }
    bool QueryValue(const QString&, const QVariantList&, QString&) override { return true; }
    bool QueryRows(const QString&, const QVariantList&, QList<QStringList>&) override { return true; }
    int GetExchangeId(const QString&) override { return 1; }
    bool GetColumnValue(const QString&, const QString&, const QString&, const QString&, int, QString&) override
    {
        ++lookups;
        return true;
    }
    QString GetLastError() const override { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    void BeginBatch() override { sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr); }
    void EndBatch() override { sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); }

    static QString CreateTable(const char* name, int columns)
    {
        QString sql = QStringLiteral("CREATE TABLE %1 (").arg(QLatin1String(name));
        for (int i = 0; i < columns; ++i)
            sql += QStringLiteral("%1c%2").arg(i ? QStringLiteral(", ") : QString()).arg(i);
        return sql + QLatin1Char(')');
    }
    void Exec(const QString& sql) { sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }
    long long Count(const char* table)
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(m_db, QByteArray("SELECT COUNT(*) FROM ") + table, -1, &s, nullptr);
        sqlite3_step(s);
        const long long n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return n;
    }
    long long lookups = 0;
    static inline bool nullSink = false;

private:
    sqlite3_stmt* Statement(const QString& sql, int count)
    {
        auto it = m_statements.constFind(sql);
        if (it != m_statements.constEnd())
            return *it;
        const char* table = sql == ScanSql::kInsertMsgLogInfo ? "msg" : "iis";
        QString insert = QStringLiteral("INSERT INTO %1 VALUES (").arg(QLatin1String(table));
        for (int i = 0; i < count; ++i)
            insert += i ? QStringLiteral(", ?") : QStringLiteral("?");
        insert += QLatin1Char(')');
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db, insert.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
            return nullptr;
        m_statements.insert(sql, s);
        return s;
    }
    sqlite3* m_db = nullptr;
    QHash<QString, sqlite3_stmt*> m_statements;
};

long PeakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A first-generation tracking log: quoted subjects with commas, directory-name senders
// (looked up), recipient lists.
void WriteTrackingLog(const QString& path, long lines)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#Software: Microsoft Exchange Server\r\n#Version: 8.0.0.0\r\n#Log-type: Message Tracking Log\r\n"
            "#Fields: date-time,client-ip,client-hostname,server-ip,server-hostname,source-context,connector-id,"
            "source,event-id,internal-message-id,message-id,recipient-address,recipient-status,total-bytes,"
            "recipient-count,related-recipient-address,reference,message-subject,sender-address,return-path,"
            "message-info\r\n");
    QByteArray buf;
    for (long i = 0; i < lines; ++i) {
        const int h = static_cast<int>((i / 3600) % 24), m = static_cast<int>((i / 60) % 60), s = static_cast<int>(i % 60);
        buf += QStringLiteral("2009-05-01T%1:%2:%3.123Z,10.0.0.%4,client%4,10.0.0.1,SRV1,,,SMTP,%5,%6,<msg%6@corp.example>,"
                              "user%7@corp.example,250,%8,1,,,\"Report %6, part %9\",/o=Corp/ou=AG/cn=Recipients/cn=sender%4,"
                              "sender%4@corp.example,2009-05-01T05:03:00.000Z,,,,,\r\n")
                   .arg(h, 2, 10, QLatin1Char('0'))
                   .arg(m, 2, 10, QLatin1Char('0'))
                   .arg(s, 2, 10, QLatin1Char('0'))
                   .arg(i % 200)
                   .arg(i % 2 ? QStringLiteral("DELIVER") : QStringLiteral("SEND"))
                   .arg(i)
                   .arg(i % 1000)
                   .arg(1000 + i % 50000)
                   .arg(i % 7)
                   .toUtf8();
        if (buf.size() > (1 << 20)) {
            f.write(buf);
            buf.clear();
        }
    }
    f.write(buf);
}

void WriteW3cLog(const QString& path, long lines)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#Software: Microsoft Internet Information Services 6.0\r\n#Version: 1.0\r\n"
            "#Fields: date time s-computername s-ip cs-method cs-uri-stem cs-uri-query cs-username c-ip cs(Cookie) "
            "sc-bytes cs-bytes\r\n");
    QByteArray buf;
    for (long i = 0; i < lines; ++i) {
        buf += QStringLiteral("2009-05-01 %1:%2:%3 SRV1 10.0.0.1 GET /exchange/user%4/Inbox/Item%5.EML cmd=open "
                              "CORP\\User%4 10.0.1.%6 s=%5 %7 300\r\n")
                   .arg(static_cast<int>((i / 3600) % 24), 2, 10, QLatin1Char('0'))
                   .arg(static_cast<int>((i / 60) % 60), 2, 10, QLatin1Char('0'))
                   .arg(static_cast<int>(i % 60), 2, 10, QLatin1Char('0'))
                   .arg(i % 1000)
                   .arg(i)
                   .arg(i % 250)
                   .arg(1000 + i % 9000)
                   .toUtf8();
        if (buf.size() > (1 << 20)) {
            f.write(buf);
            buf.clear();
        }
    }
    f.write(buf);
}

// The rows a scan stored, as CSV, for sqlite3's import.
void ExportCsv(const QString& dbPath, const char* table, const QString& csvPath)
{
    QProcess p;
    p.setStandardOutputFile(csvPath);
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), dbPath, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table))});
    p.waitForFinished(-1);
}

// A new database file with one table of the given columns.
void NewTableDatabase(CSqliteScanDatabase& db, const QString& path, const char* table, int columns)
{
    QFile::remove(path);
    db.Open(path);
    db.Exec(CSqliteScanDatabase::CreateTable(table, columns));
}

// Writes a generated log into its own folder; the folder.
template <class Write>
QString WriteLog(const QString& dir, const QString& folder, const QString& file, long lines, Write write)
{
    const QString logDir = dir + QLatin1Char('/') + folder;
    QDir().mkpath(logDir);
    write(logDir + QLatin1Char('/') + file, lines);
    return logDir;
}

double ImportSeconds(const QString& dir, const char* table, int columns, const QString& csvPath)
{
    const QString dbPath = dir + QStringLiteral("/import-%1.db").arg(QLatin1String(table));
    {
        CSqliteScanDatabase db;
        NewTableDatabase(db, dbPath, table, columns);
    }
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {dbPath, QStringLiteral(".mode csv"),
                                        QStringLiteral(".import %1 %2").arg(csvPath, QLatin1String(table))});
    p.waitForFinished(-1);
    return t.elapsed() / 1000.0;
}

struct Result
{
    double seconds;
    long long rows;
};

// Writes a log of the given lines into its own folder, scans it into a new database and
// returns the time the scan took and the rows stored.
template <class Write, class Scan>
Result TimedScan(const QString& dir, const QString& folder, const QString& file, const char* table, int columns,
                 long lines, Write write, Scan scan)
{
    const QString logDir = WriteLog(dir, folder, file, lines, write);
    CSqliteScanDatabase db;
    NewTableDatabase(db, dir + QStringLiteral("/scan-%1.db").arg(QLatin1String(table)), table, columns);
    QElapsedTimer t;
    t.start();
    scan(db, logDir);
    const double s = t.elapsed() / 1000.0;
    QFile::remove(logDir + QLatin1Char('/') + file);
    return {s, db.Count(table)};
}

Result ScanTracking(const QString& dir, long lines)
{
    return TimedScan(dir, QStringLiteral("tracking"), QStringLiteral("MSGTRK20090501-1.LOG"), "msg", 16, lines,
                     WriteTrackingLog, [](CSqliteScanDatabase& db, const QString& folder) {
                         CMessageTrackingLogScanner scanner;
                         scanner.m_strLogFolder = folder;
                         scanner.m_strServerName = QStringLiteral("SRV1");
                         scanner.ScanFolder(&db, 1, 1, QString(), 1);
                     });
}

Result ScanW3c(const QString& dir, long lines)
{
    return TimedScan(dir, QStringLiteral("w3svc1"), QStringLiteral("ex090501.log"), "iis", 12, lines, WriteW3cLog,
                     [](CSqliteScanDatabase& db, const QString& folder) {
                         CIisLogScanner scanner;
                         scanner.m_strLogFolder = folder;
                         scanner.ScanFolder(&db, 1, 1, QString());
                     });
}

// The embedded database of the program, created with its schema script.
bool CreateEngineDatabase(const QString& name)
{
    CMorvikDatabase server;
    if (server.Open(BuildServerConnectionString(QStringLiteral("(embedded)"), true, {}, {})) != 1 ||
        !server.ExecuteSQL(QStringLiteral("CREATE DATABASE [%1]").arg(name))) {
        std::fprintf(stderr, "create: %s\n", server.GetLastError().toUtf8().constData());
        return false;
    }
    CMorvikDatabase db;
    if (db.Open(BuildDatabaseConnectionString(QStringLiteral("(embedded)"), false, {}, {}, name)) != 1)
        return false;
    QFile script(QStringLiteral(TSN_SCHEMA_SCRIPT));
    if (!script.open(QIODevice::ReadOnly))
        return false;
    for (const QString& batch : SplitSqlBatches(DecodeSchemaScript(script.readAll()))) {
        if (!db.ExecuteSQL(batch)) {
            std::fprintf(stderr, "schema: %s\n", db.GetLastError().toUtf8().constData());
            return false;
        }
    }
    return true;
}

template <class Write, class Scan>
Result EngineScan(const QString& dir, const QString& folder, const QString& file, const char* table, long lines,
                  Write write, Scan scan)
{
    const QString name = QStringLiteral("Bench%1").arg(QLatin1String(table).mid(11, 3));
    if (!CreateEngineDatabase(name))
        return {0, 0};
    const QString logDir = WriteLog(dir, folder, file, lines, write);
    std::unique_ptr<IScanDatabase> db = CreateScanDatabase();
    db->Open(BuildDatabaseConnectionString(QStringLiteral("(embedded)"), false, {}, {}, name));
    QElapsedTimer t;
    t.start();
    scan(db.get(), logDir);
    db.reset(); // closing commits the last batch
    const double s = t.elapsed() / 1000.0;
    QFile::remove(logDir + QLatin1Char('/') + file);
    CMorvikDatabase check;
    check.Open(BuildDatabaseConnectionString(QStringLiteral("(embedded)"), false, {}, {}, name));
    QString count;
    check.QueryValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)), count);
    return {s, count.toLongLong()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // BENCH_NULL_SINK=1: the scanners' own cost, rows dropped instead of stored.
    CSqliteScanDatabase::nullSink = qEnvironmentVariableIsSet("BENCH_NULL_SINK");
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    g_strExchangeServer = QStringLiteral("SRV1");
    GetScanServices().getExchangeGeneration = [](int&) { return 1; };

    // Memory first: a small log, then the large one; the peak must not follow the size.
    ScanTracking(dir, lines / 10);
    ScanW3c(dir, lines / 10);
    const long smallPeak = PeakRssKb();

    const Result msg = ScanTracking(dir, lines);
    ExportCsv(dir + QStringLiteral("/scan-msg.db"), "msg", dir + QStringLiteral("/msg.csv"));
    const double msgImport = ImportSeconds(dir, "msg", 16, dir + QStringLiteral("/msg.csv"));

    const Result iis = ScanW3c(dir, lines);
    ExportCsv(dir + QStringLiteral("/scan-iis.db"), "iis", dir + QStringLiteral("/iis.csv"));
    const double iisImport = ImportSeconds(dir, "iis", 12, dir + QStringLiteral("/iis.csv"));
    const long largePeak = PeakRssKb();

    SetModuleFolderOverride(dir + QLatin1Char('/'));
    const Result msgEngine = EngineScan(dir, QStringLiteral("tracking"), QStringLiteral("MSGTRK20090501-1.LOG"),
                                        "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO", lines, WriteTrackingLog,
                                        [](IScanDatabase* db, const QString& folder) {
                                            CMessageTrackingLogScanner scanner;
                                            scanner.m_strLogFolder = folder;
                                            scanner.m_strServerName = QStringLiteral("SRV1");
                                            scanner.ScanFolder(db, 1, 1, QString(), 1);
                                        });
    const Result iisEngine = EngineScan(dir, QStringLiteral("w3svc1"), QStringLiteral("ex090501.log"),
                                        "TOLVANE_TBL_IIS_LOG_FILE_INFO", lines, WriteW3cLog,
                                        [](IScanDatabase* db, const QString& folder) {
                                            CIisLogScanner scanner;
                                            scanner.m_strLogFolder = folder;
                                            scanner.ScanFolder(db, 1, 1, QString());
                                        });
    std::printf("tracking log, %ld lines: into the embedded database %.2f s (%lld rows, %.0f rows/s), "
                "sqlite3 .import %.2f s, ratio %.2fx\n",
                lines, msgEngine.seconds, msgEngine.rows, msgEngine.rows / msgEngine.seconds, msgImport,
                msgEngine.seconds / msgImport);
    std::printf("W3C log, %ld lines:      into the embedded database %.2f s (%lld rows, %.0f rows/s), "
                "sqlite3 .import %.2f s, ratio %.2fx\n",
                lines, iisEngine.seconds, iisEngine.rows, iisEngine.rows / iisEngine.seconds, iisImport,
                iisEngine.seconds / iisImport);
    std::printf("tracking log, %ld lines: into plain SQLite tables %.2f s (%lld rows, %.0f rows/s), sqlite3 .import "
                "%.2f s, ratio %.2fx\n",
                lines, msg.seconds, msg.rows, msg.rows / msg.seconds, msgImport, msg.seconds / msgImport);
    std::printf("W3C log, %ld lines:      into plain SQLite tables %.2f s (%lld rows, %.0f rows/s), sqlite3 .import "
                "%.2f s, ratio %.2fx\n",
                lines, iis.seconds, iis.rows, iis.rows / iis.seconds, iisImport, iis.seconds / iisImport);
    std::printf("peak memory: %ld KiB after %ld-line logs, %ld KiB after %ld-line logs (growth %ld KiB)\n", smallPeak,
                lines / 10, largePeak, lines, largePeak - smallPeak);
    return 0;
}
