#pragma once
// What the embedded engine adds to SQLite so that the T-SQL the program speaks gives the
// results SQL Server gives:
//  - collation TSN_NOCASE: text compared without case and without trailing blanks (the
//    default collation of SQL Server), used by every character column;
//  - collation TSN_DATETIME: date-time texts compared as date-times, so that a column compared
//    with a date literal or a bound date text in any of the program's forms compares by date;
//  - like(): SQL Server's LIKE (case ignored, "%", "_", "[set]", "[^set]", ESCAPE);
//  - tsn_datetime, tsn_datevalue, tsn_convert, tsn_datepart, tsn_decimal, tsn_getdate:
//    CAST/CONVERT to datetime (of a text, of a date-time), CONVERT to character with a style,
//    DATEPART, CAST to decimal, GETDATE, under the session's SET DATEFORMAT, DATEFIRST and
//    LANGUAGE;
//  - tsn_int, tsn_divisor, upper, lower: the range of int, division by zero and the case of
//    every letter, as SQL Server has them.

#include <QByteArray>
#include <QString>

#include <string_view>

struct sqlite3;
struct SqlSessionDates;

// session: the connection's date settings, which the date functions read (null: SQL Server's
// defaults); it outlives the registration.
void RegisterEmbeddedFunctions(sqlite3* db, const SqlSessionDates* session = nullptr);

// How the embedded engine runs a database file: WAL, a page cache large enough for the
// tracking tables' indexes, temporary data in memory.
void ApplyEmbeddedFileSettings(sqlite3* db);
// The connection's page cache, in KiB.
void SetCacheKiB(sqlite3* db, int kib);
// The page size of a new database file (a scan appends hundreds of megabytes of rows and index
// entries, and pages of 16 KiB take a quarter of the reads and writes that SQLite's usual 4 KiB
// would), the durability of every file connection, its page cache (in KiB), and the page cache
// of a connection while it scans into empty tables: the scan benchmark gives its reference the
// scan's.
constexpr int kEmbeddedPageSize = 16384;
constexpr const char kEmbeddedSynchronous[] = "NORMAL";
constexpr int kEmbeddedFileCacheKiB = 131072;
constexpr int kEmbeddedScanCacheKiB = 16384;
// The page cache of a connection while it scans into tables that hold rows already, whose
// indexes take each row at places all over them: those places stay in the cache; a larger one
// holds more pages than the places take, and costs more than it saves.
constexpr int kEmbeddedFilledScanCacheKiB = 32768;
// The indexes of table ?1 that a scan into the empty table builds after its rows (name, sql):
// written by CREATE INDEX (not the keys' own autoindexes, whose sql is NULL), not unique (the
// unique ones refuse rows), and not those whose entries follow the server's id by a time of the
// row: a log is read in time order, so those entries are appended to them. (The scan benchmark
// builds the same ones after its reference's rows.)
constexpr const char kDeferredIndexesOfTable[] =
    "SELECT m.name, m.sql FROM sqlite_master m JOIN pragma_index_list(?1) l ON l.name = m.name "
    "WHERE m.type = 'index' AND m.sql IS NOT NULL AND l.\"unique\" = 0 AND l.partial = 0 "
    "AND m.name NOT LIKE 'tsn\\_%' ESCAPE '\\' AND coalesce((SELECT upper(t.type) FROM "
    "pragma_index_info(m.name) i JOIN pragma_table_info(?1) t ON t.name = i.name WHERE i.seqno = 1), '') "
    "<> 'DATETIME'";
// The declared key of table ?1 when it is an index of its own (a key of several columns):
// name, sql.
constexpr const char kDeclaredKeyOfTable[] =
    "SELECT m.name, m.sql FROM sqlite_master m JOIN pragma_index_list(?1) l ON l.name = m.name "
    "WHERE m.type = 'index' AND m.sql IS NOT NULL AND l.\"unique\" = 1 AND l.partial = 0 "
    "AND m.name LIKE 'PK\\_%' ESCAPE '\\'";
// The page cache of a connection while it builds the indexes that a scan into empty tables
// left for its end; each build's sorter holds as much in memory before it writes a sorted run
// into a file. Runs that stay near the size of the processor's cache sort faster than larger
// ones, by more than their merge costs: the message-tracking builds of 300,000 rows take 6 %
// less time with 4 MiB than with 8 (those of small web-mail rows, which 8 MiB sorts in one
// run, 5 % more).
constexpr int kEmbeddedIndexBuildCacheKiB = 4096;
// Insert-procedure calls are committed in batches of this many calls (or after a second).
constexpr int kEmbeddedBatchCalls = 200000;

// A text as TSN_NOCASE compares it: case folded, trailing blanks dropped; texts that compare
// equal have the same folded text.
QString FoldedText(const QString& s);
// The same on UTF-8: the folded text written into out (replacing it); and the hash of a folded
// UTF-8 text (64-bit FNV-1a), which tsn_fold_hash(text) gives in SQL for the path look-up.
void FoldUtf8(std::string_view text, QByteArray& out);
qint64 FoldedUtf8Hash(std::string_view folded);

// SQL Server's LIKE on two texts (exposed for tests); a null escape means none.
bool SqlServerLike(const QString& value, const QString& pattern, QChar escape);
