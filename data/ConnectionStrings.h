#pragma once
// The connection strings the program builds for SQL Server. Every value is written by the
// ODBC quoting rule (braces around a value that holds ";", "{" or "}", each "}" doubled), so a
// password or a name can never add an attribute of its own.

#include <QString>

// A connection to one database: SQL Server authentication with login and password, or
// Windows authentication (a trusted connection).
QString BuildDatabaseConnectionString(const QString& server, bool sqlLogin, const QString& login,
                                      const QString& password, const QString& database);

// A connection to a server without a database (listing the databases).
QString BuildServerConnectionString(const QString& server, bool windowsLogin, const QString& login,
                                    const QString& password);
