/*
 * Chooses the embedded engine or ODBC by the server named in the connection string, and holds
 * value conversions, the sorting of errors and a statement trace. The trace is shared by the whole
 * process: it is set and called under one mutex, with an atomic flag in front.
 */
#include "platform/sqlserver/SqlEngine.h"

#include "platform/sqlserver/ConnectionString.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/sqlserver/OdbcEngine.h"

#include <atomic>
#include <mutex>

QString SqlValueView::ToString() const
{
    switch (kind) {
    case Kind::Integer:
        return QString::number(integer);
    case Kind::Utf8:
        return QString::fromUtf8(utf8);
    case Kind::Text:
        return text;
    case Kind::Null:
        break;
    }
    return QString();
}

// For integers and texts the result points into buffer, which must outlive it and stay unchanged;
// a value that is UTF-8 already leaves buffer untouched.
QByteArrayView SqlValueView::Utf8(QByteArray& buffer) const
{
    switch (kind) {
    case Kind::Utf8:
        return utf8;
    case Kind::Null:
        return QByteArrayView();
    case Kind::Integer:
        buffer = QByteArray::number(integer);
        break;
    case Kind::Text:
        buffer = text.toUtf8();
        break;
    }
    return buffer;
}

SqlValueView ISqlCursor::ValueView(int index)
{
    SqlValueView view;
    bool isNull = false;
    QString value = Value(index, &isNull);
    if (!isNull) {
        view.kind = SqlValueView::Kind::Text;
        view.text = std::move(value);
    }
    return view;
}

// State and error number must both match: 23000 covers other broken constraints as well, 2627 is
// the duplicate key.
SqlResult SqlResult::Of(const QString& text, const QString& sqlState, int nativeError)
{
    if (sqlState == QLatin1String("23000") && nativeError == 2627)
        return {Kind::StoredAlready, text};
    return Failed(text);
}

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

namespace {
std::atomic<bool> g_tracing{false};
std::mutex g_traceMutex;
SqlStatementTrace& Trace()
{
    static SqlStatementTrace trace;
    return trace;
}
} // namespace

void SetSqlStatementTrace(SqlStatementTrace trace)
{
    const std::lock_guard<std::mutex> lock(g_traceMutex);
    Trace() = std::move(trace);
    g_tracing = bool(Trace());
}

void TraceSqlStatement(const QString& sql)
{
    // Spares untraced statements the lock. Relaxed order is enough, as the trace itself is read
    // under the mutex.
    if (!g_tracing.load(std::memory_order_relaxed))
        return;
    const std::lock_guard<std::mutex> lock(g_traceMutex);
    // Tested again because the trace may have been cleared since the flag was read. It runs with
    // the mutex held, so it must not itself trace a statement or set a trace.
    if (Trace())
        Trace()(sql);
}
