/*
 * Measures other software on the scan's own data, to set beside the scan's figures.
 * ImportReference turns the scanned database into CSV files and two shell scripts, one for the
 * schema and one for the import, and each Run replays them into a fresh database. SqliteAloneChild
 * times plain SQLite inserting the rows that one database has beyond another, and RunWebAnalysers
 * times log analysers on the same web log. Connections opened here get the engine's functions
 * registered, while SQL meant for the shell has the engine's own parts taken out.
 */
#include "BenchReferences.h"

#include "BenchProgramFolder.h"

#include "platform/sqlserver/EmbeddedFunctions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

bool Exec(sqlite3* db, const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "sqlite: %s in %s\n", error != nullptr ? error : "?", qPrintable(sql));
    sqlite3_free(error);
    return false;
}

// The first column of the first row. An SQL error, no row and a NULL all give an empty string, so
// the caller cannot tell them apart.
QString Single(sqlite3* db, const QString& sql)
{
    QString value;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return value;
}

// The columns a row is given (not the generated ones), quoted.
QString Columns(sqlite3* db, const QString& table)
{
    // Generated columns have a hidden value other than 0 and cannot be inserted into. Two plain
    // columns A and B give "A","B".
    return Single(db, QStringLiteral("SELECT group_concat('\"' || name || '\"', ',') FROM pragma_table_xinfo('%1') "
                                     "WHERE hidden = 0").arg(table));
}

// SQLite keeps registered functions per connection, so each one opened on the scan's schema needs
// them anew. The caller closes the handle; on failure it is closed here, because SQLite hands one
// out even then.
sqlite3* OpenWithFunctions(const QString& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: cannot open %s\n", qPrintable(file));
        sqlite3_close(db);
        return nullptr;
    }
    RegisterEmbeddedFunctions(db);
    return db;
}

double ProcessorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A statement of the scan's schema for the shell: SQLite's own collations for the engine's,
// which the shell has not; without the path's generated key, which is computed from the
// engine's functions (a virtual column: it costs an insert nothing).
QString ForShell(QString statement)
{
    statement.replace(QLatin1String("TSN_NOCASE"), QLatin1String("NOCASE"));
    statement.replace(QLatin1String("TSN_DATETIME"), QLatin1String("BINARY"));
    // Runs after the collations are replaced, since the pattern looks for NOCASE. It needs the
    // generated column to be the last one: (A INT, "K" TEXT COLLATE NOCASE GENERATED ALWAYS AS
    // (f(A))) becomes (A INT), the final parenthesis being kept by the lookahead.
    statement.replace(QRegularExpression(QStringLiteral(", \"[A-Z_]+\" TEXT COLLATE NOCASE GENERATED ALWAYS AS \\(.*\\)(?=\\)$)")),
                      QString());
    return statement + QStringLiteral(";\n");
}

// The names of the indexes of table that a scan into the empty table builds after its rows.
QStringList DeferredIndexes(sqlite3* db, const QString& table)
{
    QStringList names;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, kDeferredIndexesOfTable, -1, &stmt, nullptr) != SQLITE_OK)
        return names;
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return names;
}

} // namespace

ImportReference::ImportReference(const QString& scanDb, const QStringList& tables, const QStringList& deferredTables,
                                 const QString& dir)
    : m_dir(dir)
{
    sqlite3* db = OpenWithFunctions(scanDb);
    if (db == nullptr) {
        std::fprintf(stderr, "the import reference could not read the scan's database\n");
        return;
    }
    // The file's page size and journal are the scan's; the cache and durability are set in the
    // import's session as the scan sets them in its own.
    m_schema = QStringLiteral("PRAGMA page_size=%1;\nPRAGMA journal_mode=WAL;\n").arg(Single(db, QStringLiteral("PRAGMA page_size")));
    m_import = QStringLiteral("PRAGMA cache_size=-%1;\nPRAGMA synchronous=%2;\nPRAGMA temp_store=MEMORY;\n.mode csv\n")
                   .arg(kEmbeddedScanCacheKiB)
                   .arg(QLatin1String(kEmbeddedSynchronous));
    QString after; // the indexes the scan builds after the rows, built after them here too
    for (const QString& table : tables) {
        // Tables not in deferredTables get all their indexes with the schema, so the import has to
        // maintain those row by row.
        const QStringList deferred = deferredTables.contains(table) ? DeferredIndexes(db, table) : QStringList();
        sqlite3_stmt* stmt = nullptr;
        // The table first, then its indexes; without the engine's triggers and the indexes of its
        // functions, which the shell has not.
        if (sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE tbl_name = ?1 AND sql IS NOT NULL "
                                   "AND type IN ('table', 'index') ORDER BY type DESC", -1, &stmt, nullptr) == SQLITE_OK) {
            const QByteArray tableName = table.toUtf8();
            sqlite3_bind_text(stmt, 1, tableName.constData(), int(tableName.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
                const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
                if (!sql.contains(QLatin1String("tsn_fold_hash")))
                    (deferred.contains(name) ? after : m_schema) += ForShell(sql);
            }
        }
        sqlite3_finalize(stmt);
        // Without the generated columns the CSV has the fields that an insert may set. The export
        // writes no header, and .import into a table that exists takes each line as a row.
        const QString columns = Single(db, QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_xinfo('%1') "
                                                          "WHERE hidden = 0").arg(table));
        const QString csv = dir + QLatin1Char('/') + table + QStringLiteral(".csv");
        QFile::remove(csv);
        Sqlite(scanDb, QStringLiteral(".mode csv\n.output %1\nSELECT %2 FROM %3;\n").arg(csv, columns, table), dir);
        m_import += QStringLiteral(".import %1 %2\n").arg(csv, table);
        m_files << csv;
    }
    sqlite3_close(db);
    // Added after the loop, so the deferred indexes are built when the rows of all tables are in.
    m_import += after;
}

ImportReference::~ImportReference()
{
    for (const QString& file : std::as_const(m_files))
        QFile::remove(file);
    RemoveDatabase();
}

void ImportReference::RemoveDatabase() const
{
    // The -wal and -shm files go too: a log left by an earlier run must not lie beside a new
    // database of the same name.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(m_dir + QStringLiteral("/reference.db") + QLatin1String(suffix));
}

// Starts from no database each time, so runs can be repeated. The schema is made by a first shell
// whose figures are dropped; the returned run covers the import and the deferred indexes.
ProcessRun ImportReference::Run() const
{
    RemoveDatabase();
    const QString refDb = m_dir + QStringLiteral("/reference.db");
    Sqlite(refDb, m_schema, m_dir);
    return Sqlite(refDb, m_import, m_dir);
}

// Copies the rows that `after` has beyond `before` into a side file, untimed, then times their
// insertion into `before`. That database is changed by it, so a further run needs a fresh copy.
// Returns 0 and prints wall and processor seconds on one line, or returns 1 without printing
// figures.
int SqliteAloneChild(const QString& after, const QString& before, const QStringList& tables)
{
    const QString rows = before + QStringLiteral(".night");
    QFile::remove(rows);
    QStringList columns; // of each table, as copied
    {
        sqlite3* from = OpenWithFunctions(before);
        sqlite3* to = from != nullptr ? OpenWithFunctions(after) : nullptr;
        bool copied = to != nullptr && Exec(to, QStringLiteral("ATTACH '%1' AS night").arg(rows));
        for (const QString& table : tables) {
            if (!copied)
                break;
            columns << Columns(to, table);
            // Rows count as new by rowid: if the highest in `before` is 500, the copy takes those
            // from 501 on. An empty table gives 0, and the whole table is taken.
            const QString last = Single(from, QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(table));
            copied = Exec(to, QStringLiteral("CREATE TABLE night.\"%1\" AS SELECT %2 FROM \"%1\" NOT INDEXED WHERE rowid > %3 "
                                             "ORDER BY rowid").arg(table, columns.last(), last));
        }
        sqlite3_close(from);
        sqlite3_close(to);
        if (!copied)
            return 1;
    }
    ::sync(); // as a process of the bench starts: what was written is on disk
    // The time includes opening the database, the commit and the close, as a whole process would
    // have them; removing the side file comes after the clock is read.
    QElapsedTimer t;
    t.start();
    const double cpuAtStart = ProcessorSeconds();
    sqlite3* db = OpenWithFunctions(before);
    if (db == nullptr)
        return 1;
    ApplyEmbeddedFileSettings(db);
    SetCacheKiB(db, kEmbeddedFilledScanCacheKiB);
    // One transaction holds all tables. If a statement fails, the later ones are skipped and
    // closing the connection rolls the inserts back.
    bool done = Exec(db, QStringLiteral("ATTACH '%1' AS night").arg(rows)) && Exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    // columns.at(i) belongs to tables.at(i), as the copy loop added one entry per table in the
    // same order. OR IGNORE passes over rows that a unique key already holds.
    for (qsizetype i = 0; done && i < tables.size(); ++i)
        done = Exec(db, QStringLiteral("INSERT OR IGNORE INTO main.\"%1\" (%2) SELECT %2 FROM night.\"%1\" ORDER BY rowid")
                            .arg(tables.at(i), columns.at(i)));
    done = done && Exec(db, QStringLiteral("COMMIT")) && Exec(db, QStringLiteral("DETACH night"));
    sqlite3_close(db);
    const double seconds = t.elapsed() / 1000.0;
    const double cpu = ProcessorSeconds() - cpuAtStart;
    QFile::remove(rows);
    if (!done)
        return 1;
    std::printf("%.3f %.3f\n", seconds, cpu);
    return 0;
}

// Runs the analysers one after the other on the log. One that is not installed has its name
// appended to `missing` and gets no entry in the result, so the list may be shorter than the table
// below.
QList<AnalyserRun> RunWebAnalysers(const QString& log, const QString& dir, QStringList& missing)
{
    const QString out = dir + QStringLiteral("/analysers");
    // Reports of an earlier call are removed, so each analyser starts without old results;
    // Webalizer's output folder is made ahead of its run.
    QDir(out).removeRecursively();
    QDir().mkpath(out + QStringLiteral("/webalizer"));
    struct Analyser
    {
        const char* name;
        const char* program;
        QStringList args;
    };
    // The generated log's columns in each one's notation; a report into a file, no real-time
    // output, no name look-ups, no settings of the machine.
    const Analyser analysers[] = {
        {"GoAccess",
         "goaccess",
         {log, QStringLiteral("--log-format=%d %t %^ %^ %m %U %q %e %h %^ %b %^"), QStringLiteral("--date-format=%Y-%m-%d"),
          QStringLiteral("--time-format=%H:%M:%S"), QStringLiteral("--no-global-config"), QStringLiteral("-o"),
          out + QStringLiteral("/report.html")}},
        {"lnav", "lnav", {QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral(";SELECT count(*) FROM w3c_log"), log}},
        {"Webalizer",
         "webalizer",
         {QStringLiteral("-c"), QStringLiteral("/dev/null"), QStringLiteral("-F"), QStringLiteral("w"), QStringLiteral("-Q"),
          QStringLiteral("-N"), QStringLiteral("0"), QStringLiteral("-o"), out + QStringLiteral("/webalizer"), log}},
    };
    QList<AnalyserRun> runs;
    for (const Analyser& a : analysers) {
        if (!HaveProgram(QLatin1String(a.program))) {
            missing.append(QLatin1String(a.name));
            continue;
        }
        // HOME points into the output folder, which keeps settings in the user's real home out of
        // the run.
        ProcessSpec spec{QLatin1String(a.program), a.args, {QStringLiteral("HOME=") + out}, {}, false};
        runs.append({QLatin1String(a.name), RunProcess(spec)});
    }
    return runs;
}
