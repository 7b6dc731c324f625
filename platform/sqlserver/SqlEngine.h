#pragma once
// Stand-in for the program's SQL Server access (the ODBC driver manager with the "SQL Server"
// driver): one connection interface with two engines behind it.
//  - ODBC through unixODBC to a real SQL Server: statements pass through unchanged; the driver
//    named "SQL Server" in a connection string is the configured driver (FreeTDS by default).
//  - The embedded engine, chosen by the server name "(embedded)": one SQLite file per database
//    below <program folder>/Databases/, which accepts the T-SQL the program speaks.
// Failures are thrown as SqlError with the engine's message text.

#include "platform/sqlserver/SqlParam.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

class SqlError : public std::exception
{
public:
    SqlError(QString message, QString sqlState = QStringLiteral("HY000"), int nativeError = 0)
        : m_message(std::move(message)), m_sqlState(std::move(sqlState)), m_native(nativeError),
          m_utf8(m_message.toUtf8())
    {
    }
    const char* what() const noexcept override { return m_utf8.constData(); }
    const QString& message() const { return m_message; }
    const QString& sqlState() const { return m_sqlState; }
    int nativeError() const { return m_native; }

private:
    QString m_message;
    QString m_sqlState;
    int m_native;
    QByteArray m_utf8;
};

// How a statement or a row's write ended, as the database layer tells its callers: done,
// refused because the row is stored already, or failed with the engine's text. Which one a
// failure is comes from its codes, never from its text: a driver may speak the server's
// language, and the embedded engine gives SQL Server's codes for its own constraints.
struct SqlResult
{
    enum class Kind
    {
        Done,
        StoredAlready,
        Failed
    };

    Kind kind = Kind::Done;
    QString text;

    static SqlResult Done() { return {}; }
    static SqlResult Failed(QString text) { return {Kind::Failed, std::move(text)}; }
    // The kind of a failure's codes: a primary key that is taken (SQLSTATE 23000 with SQL
    // Server's error 2627) is a row stored already; a unique index that is not the key is a
    // failure.
    static SqlResult Of(const QString& text, const QString& sqlState, int nativeError);
    static SqlResult Of(const SqlError& e) { return Of(e.message(), e.sqlState(), e.nativeError()); }

    // A row stored already is no failure of a write: a rescan adds nothing.
    bool Succeeded() const { return kind != Kind::Failed; }
};

// The description of one result column.
struct SqlColumnInfo
{
    QString name;
    int sqlType = 0; // ODBC SQL type code
    qint64 precision = 0;
    int scale = 0;
    int nullable = 1;
};

// Row states of a block fetch, as ODBC reports them.
enum class SqlRowStatus
{
    Success,
    SuccessWithInfo, // a value was longer than its buffer and arrived cut
    Error,
};

// One block of rows fetched at once: column-major values, cut to the widths asked for.
struct SqlRowBlock
{
    int rows = 0;
    QVector<QStringList> columns;
    QVector<SqlRowStatus> status;
};

// A value of a row as the engine holds it, without a copy where the engine allows: NULL, a
// whole number, text as UTF-8 bytes (valid until the cursor moves), or the driver's own text
// where the driver gives texts.
struct SqlValueView
{
    enum class Kind
    {
        Null,
        Integer,
        Utf8,
        Text,
    };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    QByteArrayView utf8;
    QString text;

    // The value as Value() gives it: a whole number in decimal, NULL as the empty text.
    QString ToString() const;
    // The same as UTF-8 bytes: the engine's own where it holds them, else the text encoded
    // into buffer.
    QByteArrayView Utf8(QByteArray& buffer) const;
};

class ISqlCursor
{
public:
    virtual ~ISqlCursor() = default;
    // 0 when the statement returned no result set.
    virtual int ColumnCount() const = 0;
    virtual SqlColumnInfo Column(int index) const = 0;
    // Moves to the next row (the first call to the first row); false at the end.
    virtual bool Next() = 0;
    // A value of the current row as text; NULL gives an empty text and sets *isNull.
    virtual QString Value(int index, bool* isNull = nullptr) = 0;
    // The same value for a reader that makes typed values itself; a cursor that has texts
    // only gives Value()'s text.
    virtual SqlValueView ValueView(int index);
    // Reads up to maxRows further rows of the first maxChars.size() columns, each value cut
    // to its maxChars; returns the number of rows read (fewer than maxRows at the end).
    virtual int FetchBlock(const QVector<int>& maxChars, int maxRows, SqlRowBlock& block) = 0;
};

class IScanRowWriter;

class ISqlConnection
{
public:
    virtual ~ISqlConnection() = default;
    // Runs a statement whose results, if any, are discarded.
    virtual void Execute(const QString& sql, const SqlParams& params) = 0;
    // Runs a statement and returns its first result set (ColumnCount 0 when it has none).
    virtual std::unique_ptr<ISqlCursor> Query(const QString& sql, const SqlParams& params) = 0;
    virtual void SetQueryTimeout(int seconds) = 0;
    virtual void Close() = 0;
    virtual bool IsEmbedded() const = 0;
    // An engine that takes the scan's rows straight into its tables gives its writer; the
    // others take the insert procedures' calls.
    virtual IScanRowWriter* ScanRowWriter() { return nullptr; }
};

// Opens a connection from an ODBC connection string ("ODBC;" prefix allowed). The server
// name "(embedded)" selects the embedded engine. Throws SqlError.
std::unique_ptr<ISqlConnection> ConnectSql(const QString& connectString, int loginTimeoutSeconds,
                                           int queryTimeoutSeconds);

// The server name that selects the embedded engine.
QString EmbeddedServerName(); // "(embedded)"
bool IsEmbeddedServerName(const QString& server);

// A trace of statements, as a driver manager's trace: while one is set, every statement text
// that a connection of ConnectSql runs, on either engine, is handed to it first, from the
// thread that runs it. Null stops the trace.
using SqlStatementTrace = std::function<void(const QString& sql)>;
void SetSqlStatementTrace(SqlStatementTrace trace);
// Hands a statement to the trace, when one is set (the engines call it).
void TraceSqlStatement(const QString& sql);
