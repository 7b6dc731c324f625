// Scan throughput and memory, for a generated message-tracking log and a generated W3C log:
//  - each log scanned into the embedded database, every scan in a process of its own (so that
//    its peak resident memory is its own), at a tenth of the lines and at all of them;
//  - against the sqlite3 shell importing the rows the large scan stored into a fresh database
//    with the same tables, keys and indexes;
//  - against GoAccess parsing the same W3C log into its JSON report.
// Ratios above 1 mean the scan is slower than its reference.
//
//   bench_scan [lines]        (default 1000000)
//   bench_scan --scan tracking|w3c <log folder> <program folder>   (one scan; used by the above)
//   bench_scan --log tracking|w3c <file> <lines>   (writes a generated log, to profile one scan)

#include "../../tests/scan/GeneratedLogs.h"

#include "data/ConnectionStrings.h"
#include "data/MorvikDatabase.h"
#include "data/SchemaScript.h"
#include "platform/win/ModuleFolder.h"
#include "scan/IisLogScanner.h"
#include "scan/ScanDatabase.h"
#include "scan/ScanFlags.h"
#include "scan/ScanServices.h"
#include "scan/TrackingLogScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

const QString kDatabase = QStringLiteral("Bench");

long PeakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

QString EngineConnection()
{
    return BuildDatabaseConnectionString(QStringLiteral("(embedded)"), false, {}, {}, kDatabase);
}

// The program's embedded database, created with its schema script.
bool CreateEngineDatabase()
{
    CMorvikDatabase server;
    if (server.Open(BuildServerConnectionString(QStringLiteral("(embedded)"), true, {}, {})) != 1 ||
        !server.ExecuteSQL(QStringLiteral("CREATE DATABASE [%1]").arg(kDatabase))) {
        std::fprintf(stderr, "create: %s\n", server.GetLastError().toUtf8().constData());
        return false;
    }
    CMorvikDatabase db;
    if (db.Open(EngineConnection()) != 1)
        return false;
    QFile script(QStringLiteral(TSN_SCHEMA_SCRIPT));
    if (!script.open(QIODevice::ReadOnly))
        return false;
    for (const QString& batch : SplitSqlBatches(DecodeSchemaScript(script.readAll())))
        db.ExecuteSQL(batch);
    return true;
}

// The child: one scan of a folder into a new database of the program folder.
int ScanOnce(const QString& kind, const QString& logFolder, const QString& programFolder)
{
    SetModuleFolderOverride(programFolder);
    GetScanServices().currentServer = [] { return QStringLiteral("SRV1"); };
    GetScanServices().getExchangeGeneration = [](int&) { return 1; };
    if (!CreateEngineDatabase())
        return 1;
    std::unique_ptr<IScanDatabase> db = CreateScanDatabase();
    if (db->Open(EngineConnection()) != 1)
        return 1;
    QElapsedTimer t;
    t.start();
    long long rows = 0;
    if (kind == QLatin1String("tracking")) {
        CMessageTrackingLogScanner scanner;
        scanner.m_strLogFolder = logFolder;
        scanner.m_strServerName = QStringLiteral("SRV1");
        scanner.ScanFolder(db.get(), 1, 1, QString(), 1);
        rows = scanner.m_nRowsStored;
    } else {
        CIisLogScanner scanner;
        scanner.m_strLogFolder = logFolder;
        scanner.ScanFolder(db.get(), 1, 1, QString());
        rows = scanner.m_nRowsStored;
    }
    db.reset(); // closing commits the last rows
    std::printf("%.3f %lld %ld\n", t.elapsed() / 1000.0, rows, PeakRssKb());
    return 0;
}

struct ScanResult
{
    double seconds = 0;
    long long rows = 0;
    long peakKb = 0;
};

ScanResult RunScan(const QString& kind, const QString& logFolder, const QString& programFolder)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scan"), kind, logFolder, programFolder});
    p.waitForFinished(-1);
    const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (f.size() < 3) {
        std::fprintf(stderr, "scan %s failed: %s\n", qPrintable(kind), p.readAllStandardError().constData());
        return {};
    }
    return {f[0].toDouble(), f[1].toLongLong(), f[2].toLong()};
}

QString Sqlite(const QString& db, const QString& input, double* seconds = nullptr)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), db});
    p.write(input.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (seconds != nullptr)
        *seconds = t.elapsed() / 1000.0;
    const QByteArray err = p.readAllStandardError();
    if (!err.isEmpty())
        std::fprintf(stderr, "sqlite3: %s\n", err.constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The reference: the rows of the tables a scan stored, exported as CSV and imported by the
// sqlite3 shell into a fresh database with the same tables, keys and indexes (the engine's
// collations replaced by SQLite's own: the shell has no others). The seconds of the import.
double ImportSeconds(const QString& scanDb, const QStringList& tables, const QString& dir)
{
    QString schema;
    QString import = QStringLiteral("PRAGMA temp_store = MEMORY;\n.mode csv\n");
    for (const QString& table : tables) {
        const QStringList ddl =
            Sqlite(scanDb, QStringLiteral("SELECT sql || ';' FROM sqlite_master WHERE tbl_name = '%1' AND sql IS NOT NULL "
                                          "ORDER BY type DESC;\n")
                               .arg(table))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString statement : ddl) {
            // The engine's compact path index needs the engine's hash: the reference goes without.
            if (statement.contains(QLatin1String("tsn_fold_hash")))
                continue;
            statement.replace(QLatin1String("TSN_NOCASE"), QLatin1String("NOCASE"));
            statement.replace(QLatin1String("TSN_DATETIME"), QLatin1String("BINARY"));
            // The path's generated key, with the shell's own functions.
            statement.replace(
                QRegularExpression(QStringLiteral("GENERATED ALWAYS AS \\(\\(tsn_convert\\((substr\\([^)]*\\)).*?\\)\\)( STORED| VIRTUAL)?")),
                QStringLiteral("GENERATED ALWAYS AS (\\1)\\2"));
            schema += statement + QLatin1Char('\n');
        }
        const QString columns =
            Sqlite(scanDb, QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_xinfo('%1') WHERE hidden = 0;\n").arg(table))
                .trimmed();
        const QString csv = dir + QLatin1Char('/') + table + QStringLiteral(".csv");
        QFile::remove(csv);
        Sqlite(scanDb, QStringLiteral(".mode csv\n.output %1\nSELECT %2 FROM %3;\n").arg(csv, columns, table));
        // The shell's .import miscounts the columns of a table with a generated column: those
        // rows go through a staging table in memory.
        if (ddl.join(QString()).contains(QLatin1String("GENERATED ALWAYS")))
            import += QStringLiteral("CREATE TEMP TABLE staging (%3);\n.import %1 temp.staging\n"
                                     "INSERT INTO %2 (%3) SELECT * FROM temp.staging;\nDROP TABLE temp.staging;\n")
                          .arg(csv, table, columns);
        else
            import += QStringLiteral(".import %1 %2\n").arg(csv, table);
    }
    const QString refDb = dir + QStringLiteral("/reference.db");
    QFile::remove(refDb);
    // The reference's pages are the size of the scan's.
    const QString pageSize = Sqlite(scanDb, QStringLiteral("PRAGMA page_size;\n")).trimmed();
    Sqlite(refDb, QStringLiteral("PRAGMA page_size=%1;\nPRAGMA journal_mode=WAL;\n").arg(pageSize) + schema);
    double seconds = 0;
    Sqlite(refDb, import, &seconds);
    return seconds;
}

double GoAccessSeconds(const QString& log, const QString& dir)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    // The generated log's columns, in GoAccess's notation.
    p.start(QStringLiteral("goaccess"),
            {log, QStringLiteral("--log-format=%d %t %^ %^ %m %U %q %e %h %^ %b %^"), QStringLiteral("--date-format=%Y-%m-%d"),
             QStringLiteral("--time-format=%H:%M:%S"), QStringLiteral("--no-global-config"), QStringLiteral("-o"),
             dir + QStringLiteral("/report.json")});
    if (!p.waitForStarted()) {
        std::fprintf(stderr, "goaccess is not installed (scripts/install-deps.sh installs it)\n");
        return 0;
    }
    p.waitForFinished(-1);
    return t.elapsed() / 1000.0;
}

struct Kind
{
    const char* name;
    const char* file;
    void (*write)(const QString&, long);
    QStringList tables;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--scan"))
        return ScanOnce(args[2], args[3], args[4]);
    if (args.size() == 5 && args[1] == QLatin1String("--log")) {
        (args[2] == QLatin1String("tracking") ? WriteGeneratedTrackingLog : WriteGeneratedW3cLog)(args[3], args[4].toLong());
        return 0;
    }

    const long lines = args.size() > 1 ? args[1].toLong() : 1000000;
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    const Kind kinds[] = {
        {"tracking", "MSGTRK20090501-1.LOG", WriteGeneratedTrackingLog,
         {"TOLVANE_TBL_EXCHANGE", "TOLVANE_TBL_SENDER_ADDRESS", "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"}},
        {"w3c", "ex090501.log", WriteGeneratedW3cLog,
         {"TOLVANE_TBL_EXCHANGE", "TOLVANE_TBL_SENDER_ADDRESS", "TOLVANE_TBL_HOST", "TOLVANE_TBL_PATH",
          "TOLVANE_TBL_IIS_LOG_FILE_INFO"}},
    };
    for (const Kind& kind : kinds) {
        ScanResult small, large;
        QString largeLog, largeHome;
        for (const long n : {lines / 10, lines}) {
            const QString base = dir + QStringLiteral("/%1-%2").arg(QLatin1String(kind.name)).arg(n);
            QDir().mkpath(base + QStringLiteral("/logs"));
            QDir().mkpath(base + QStringLiteral("/home"));
            kind.write(base + QStringLiteral("/logs/") + QLatin1String(kind.file), n);
            const ScanResult r = RunScan(QLatin1String(kind.name), base + QStringLiteral("/logs"), base + QStringLiteral("/home/"));
            (n == lines ? large : small) = r;
            if (n == lines) {
                largeLog = base + QStringLiteral("/logs/") + QLatin1String(kind.file);
                largeHome = base + QStringLiteral("/home");
            }
        }
        const double import =
            ImportSeconds(largeHome + QStringLiteral("/Databases/") + kDatabase + QStringLiteral(".db"), kind.tables, dir);
        std::printf("%s log, %ld lines: scan into the embedded database %.2f s (%lld rows, %.0f rows/s); sqlite3 .import "
                    "of those rows into the same tables, keys and indexes %.2f s; ratio %.2f\n",
                    kind.name, lines, large.seconds, large.rows, large.rows / std::max(large.seconds, 1e-9), import,
                    large.seconds / std::max(import, 1e-9));
        if (QLatin1String(kind.name) == QLatin1String("w3c")) {
            const double goaccess = GoAccessSeconds(largeLog, dir);
            std::printf("w3c log, %ld lines: GoAccess into its JSON report %.2f s; ratio of the scan %.2f\n", lines, goaccess,
                        large.seconds / std::max(goaccess, 1e-9));
        }
        std::printf("%s scan peak memory: %ld KiB at %ld lines, %ld KiB at %ld lines (growth %ld KiB)\n", kind.name,
                    small.peakKb, lines / 10, large.peakKb, lines, large.peakKb - small.peakKb);
        std::fflush(stdout);
        QDir(largeHome).removeRecursively();
        QFile::remove(largeLog);
    }
    return 0;
}
