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

// <program folder>/Databases/ (with a trailing separator).
QString EmbeddedDatabaseFolder();
// The databases of the embedded engine, in name order (case ignored).
QStringList ListEmbeddedDatabases();
// The file of a database (names compared without case); empty when there is none.
QString FindEmbeddedDatabaseFile(const QString& name);
