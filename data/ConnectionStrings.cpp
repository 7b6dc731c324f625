/*
 * Assembles driver attribute text from the caller's values, with each value passed through Q
 * first; the two functions open nothing and differ in which connection they describe.
 */
#include "data/ConnectionStrings.h"

#include "platform/sqlserver/ConnectionString.h"

namespace {

QString Q(const QString& value)
{
    return OdbcConnectionString::QuoteValue(value);
}

} // namespace

QString BuildDatabaseConnectionString(const QString& server, bool sqlLogin, const QString& login,
                                      const QString& password, const QString& database)
{
    // The choice of branch also decides which arguments count: without a SQL login, login and
    // password are ignored.
    if (sqlLogin)
        return QStringLiteral("Driver={SQL Server};Server=") + Q(server) + QStringLiteral(";Uid=") + Q(login) +
               QStringLiteral(";Pwd=") + Q(password) + QStringLiteral(";Database=") + Q(database) + QLatin1Char(';');
    return QStringLiteral("ODBC;Description=Description;Driver=SQL Server;Server=") + Q(server) +
           QStringLiteral(";Trusted_Connection=yes;Database=") + Q(database) + QLatin1Char(';');
}

QString BuildServerConnectionString(const QString& server, bool windowsLogin, const QString& login,
                                    const QString& password)
{
    // This flag has the opposite sense of sqlLogin above: true picks the trusted connection, so a
    // caller holding one setting must negate it for one of the two functions.
    if (windowsLogin)
        return QStringLiteral("ODBC;Description=Description;Driver=SQL Server;Server=") + Q(server) +
               QStringLiteral(";Trusted_Connection=yes;");
    return QStringLiteral("ODBC;Description=Description;Driver={SQL Server};Server=") + Q(server) +
           QStringLiteral(";Uid=") + Q(login) + QStringLiteral(";Pwd=") + Q(password);
}
