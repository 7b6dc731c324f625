#include "platform/sqlserver/SqlEngine.h"

#include "platform/sqlserver/ConnectionString.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/sqlserver/OdbcEngine.h"

QString EmbeddedServerName()
{
    return QStringLiteral("(embedded)");
}

bool IsEmbeddedServerName(const QString& server)
{
    return server.trimmed().compare(EmbeddedServerName(), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<ISqlConnection> ConnectSql(const QString& connectString, int loginTimeoutSeconds,
                                           int queryTimeoutSeconds)
{
    const QList<ConnectionAttribute> attributes = OdbcConnectionString::Parse(connectString);
    if (IsEmbeddedServerName(OdbcConnectionString::Value(attributes, QStringLiteral("Server"))))
        return ConnectEmbedded(connectString, queryTimeoutSeconds);
    return ConnectOdbc(connectString, loginTimeoutSeconds, queryTimeoutSeconds);
}
