#pragma once
// ODBC connection strings: "key=value" attributes separated by ";", where a value that holds
// ";", "{" or "}" (or blanks at either end) is written in braces with each "}" doubled, so
// that nothing inside a value (a password, say) can add an attribute of its own.

#include <QList>
#include <QString>

struct ConnectionAttribute
{
    QString key;
    QString value;
};

namespace OdbcConnectionString {

// Splits a connection string into its attributes in order. A leading "ODBC;" (the framework's
// prefix) is dropped, keys are trimmed, braced values are unquoted, empty pieces are skipped.
QList<ConnectionAttribute> Parse(const QString& connectString);

// A value as it must be written after "key=".
QString QuoteValue(const QString& value);

// Writes attributes back as "key=value;" pieces, quoting each value.
QString Build(const QList<ConnectionAttribute>& attributes);

// The value of a key (compared without case); empty when missing.
QString Value(const QList<ConnectionAttribute>& attributes, const QString& key);
bool Has(const QList<ConnectionAttribute>& attributes, const QString& key);

} // namespace OdbcConnectionString

// The ODBC driver that the driver name "SQL Server" stands for: the registry setting
// "SqlServerOdbcDriver" below the program's settings key, "FreeTDS" when it is not set.
QString ConfiguredSqlServerDriver();

// The connection string with a "SQL Server" driver replaced by the configured driver.
QString MapSqlServerDriver(const QString& connectString);
