#pragma once
// The embedded engine: SQL Server's part played by SQLite, one file per database below
// <program folder>/Databases/. Statements are translated once per text (TsqlTranslator),
// prepared statements are kept and reused, and the insert procedures of a scan are committed
// in batches (every 1000 calls or 200 ms, and before any other statement runs).

#include "platform/sqlserver/SqlEngine.h"

#include <QStringList>

// Opens the embedded engine for the attributes of a connection string (Server=(embedded)).
// Without a Database attribute, or with "master", the connection can only list, create and
// probe databases.
std::unique_ptr<ISqlConnection> ConnectEmbedded(const QString& connectString, int queryTimeoutSeconds);

// A connection of the embedded engine is also one of these: how much memory its page cache
// may take (the other engines keep their pages in the server).
class IEmbeddedPageCache
{
public:
    virtual ~IEmbeddedPageCache() = default;
    virtual void SetPageCacheKiB(int kib) = 0;
};
// The page cache of a connection that reads reports. A report reads the tracking table once,
// in the order its rows lie, so that a larger cache holds pages no statement comes back to
// and adds their memory to the report's grid; the pages statements do come back to (the
// address and user tables, the indexes' upper levels) take a few hundred KiB.
constexpr int kEmbeddedReportCacheKiB = 4096;

// <program folder>/Databases/ (with a trailing separator).
QString EmbeddedDatabaseFolder();
// The databases of the embedded engine, in name order (case ignored).
QStringList ListEmbeddedDatabases();
// The file of a database (names compared without case); empty when there is none.
QString FindEmbeddedDatabaseFile(const QString& name);
