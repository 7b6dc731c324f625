/*
 * Runs SQL through the ODBC driver manager and hands results back as Qt strings. ConnectOdbc opens
 * a connection on one shared environment handle; Execute and Query then allocate a statement per
 * call, bind the parameters and run it. Execute reads through all results to catch late errors,
 * while Query moves to the first result with columns and gives the statement to a cursor. That
 * cursor reads row by row or in blocks, and both ways advance the same driver position and share
 * one end flag. Failed calls that are checked become a thrown SqlError built from the driver's
 * diagnostics.
 */
#include "platform/sqlserver/OdbcEngine.h"

#include "platform/sqlserver/ConnectionString.h"

#include <mutex>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

// Wide and FromWide reinterpret pointers between the two types without converting, which only
// works while both are 16 bits wide. On a platform where SQLWCHAR is a 32-bit wchar_t the build
// stops here.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16 wide characters");

namespace {

// The pointer goes into the string's own buffer, so the QString has to outlive the ODBC call and
// stay unchanged during it.
const SQLWCHAR* Wide(const QString& s)
{
    return reinterpret_cast<const SQLWCHAR*>(s.utf16());
}

QString FromWide(const SQLWCHAR* p, qsizetype chars)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), chars);
}

// SQL_NO_DATA does not count as success here, so callers that expect it test for it separately,
// before or beside this check.
bool Ok(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// The driver's diagnostic records, joined by line breaks, as the framework reports them.
SqlError Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const QString& fallback)
{
    // The records belong to the last call made on the handle, so this has to run before another
    // call on it and before it is freed. The error is returned, not thrown, which lets the
    // connection constructor free its handle in between.
    QStringList messages;
    QString firstState;
    int firstNative = 0;
    // Records count from 1, and the driver manager answers SQL_NO_DATA past the last one, which
    // ends the loop. At most 19 are read.
    for (SQLSMALLINT rec = 1; rec < 20; ++rec) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[2048];
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, rec, state, &native, text,
                                            SQLSMALLINT(sizeof(text) / sizeof(text[0])), &length);
        if (!Ok(rc))
            break;
        // The first record gives the error its SQLSTATE and native number; later ones add only
        // their text.
        if (rec == 1) {
            firstState = FromWide(state, 5);
            firstNative = int(native);
        }
        // The reported length is that of the whole message even when it was cut to fit. A
        // 3000-character message leaves 2047 characters and a terminator in the buffer, so 2047
        // are taken.
        const qsizetype chars = std::min<qsizetype>(length, qsizetype(sizeof(text) / sizeof(text[0])) - 1);
        messages.append(FromWide(text, chars));
    }
    if (messages.isEmpty())
        return SqlError(fallback);
    return SqlError(messages.join(QLatin1Char('\n')), firstState, firstNative);
}

SQLHENV SharedEnvironment()
{
    // Connections share this one environment. call_once makes concurrent first callers wait for
    // the same attempt; if that fails, env stays null, later calls return null too, and the
    // OdbcConnection constructor turns this into an error.
    static SQLHENV env = SQL_NULL_HENV;
    static std::once_flag once;
    std::call_once(once, [] {
        SQLHENV h = SQL_NULL_HENV;
        if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
            return;
        // The ODBC version has to be declared before a connection handle can be allocated from the
        // environment.
        if (!Ok(SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
            SQLFreeHandle(SQL_HANDLE_ENV, h);
            return;
        }
        env = h;
    });
    return env;
}

// Storage of bound parameter values; lives as long as the statement executes.
struct BoundParams
{
    // The vectors run parallel, one element per parameter in each, and a parameter uses only the
    // elements its kind needs.
    std::vector<std::u16string> texts;
    std::vector<SQLLEN> indicators;
    std::vector<qint64> integers;
    std::vector<double> reals;
    std::vector<SQL_TIMESTAMP_STRUCT> stamps;
};

void BindParams(SQLHSTMT stmt, const SqlParams& params, BoundParams& store)
{
    // SQLBindParameter keeps addresses and reads the values only at SQLExecute. All vectors
    // therefore get their full size before the first bind: growing one later would move its
    // elements and leave the driver with stale pointers.
    const size_t n = size_t(params.size());
    store.texts.assign(n, std::u16string());
    store.indicators.assign(n, 0);
    store.integers.assign(n, 0);
    store.reals.assign(n, 0.0);
    store.stamps.assign(n, SQL_TIMESTAMP_STRUCT{});
    for (size_t i = 0; i < n; ++i) {
        const SqlParam& p = params[qsizetype(i)];
        // ODBC numbers parameter markers from 1, the list from 0.
        const SQLUSMALLINT number = SQLUSMALLINT(i + 1);
        SQLRETURN rc = SQL_SUCCESS;
        switch (p.kind()) {
        case SqlParam::Kind::Null:
            // The indicator alone makes the value NULL. The type and a length of 1 are still given
            // because the driver wants a valid description of the parameter.
            store.indicators[i] = SQL_NULL_DATA;
            store.texts[i] = u"";
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0,
                                  store.texts[i].data(), 0, &store.indicators[i]);
            break;
        case SqlParam::Kind::Text:
        case SqlParam::Kind::AnsiText: {
            store.texts[i] = p.text().toStdU16String();
            // A column size of 0 is refused for these types, so an empty text is declared as 1
            // character while its indicator stays 0 bytes. For "abc" the size is 3 characters and
            // the indicator 6 bytes.
            const SQLULEN chars = SQLULEN(std::max<size_t>(1, store.texts[i].size()));
            store.indicators[i] = SQLLEN(store.texts[i].size() * sizeof(char16_t));
            // Both kinds are passed as UTF-16; only the declared SQL type differs, and the driver
            // converts to the narrow one. Above 4000 UTF-16 units the long types take over, so
            // 4000 still binds as SQL_WVARCHAR and 4001 as SQL_WLONGVARCHAR.
            SQLSMALLINT sqlType = p.kind() == SqlParam::Kind::Text ? SQL_WVARCHAR : SQL_VARCHAR;
            if (chars > 4000)
                sqlType = p.kind() == SqlParam::Kind::Text ? SQL_WLONGVARCHAR : SQL_LONGVARCHAR;
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType, chars, 0,
                                  store.texts[i].data(), store.indicators[i], &store.indicators[i]);
            break;
        }
        case SqlParam::Kind::Int:
        case SqlParam::Kind::BigInt: {
            // The buffer is 64 bits for both kinds, matching SQL_C_SBIGINT; the driver narrows it
            // when the declared type is SQL_INTEGER.
            store.integers[i] = p.integer();
            const bool small = p.kind() == SqlParam::Kind::Int;
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, small ? SQL_INTEGER : SQL_BIGINT,
                                  0, 0, &store.integers[i], 0, nullptr);
            break;
        }
        case SqlParam::Kind::Double:
            store.reals[i] = p.real();
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                                  &store.reals[i], 0, nullptr);
            break;
        case SqlParam::Kind::DateTime: {
            const QDateTime& dt = p.dateTime();
            SQL_TIMESTAMP_STRUCT& ts = store.stamps[i];
            ts.year = SQLSMALLINT(dt.date().year());
            ts.month = SQLUSMALLINT(dt.date().month());
            ts.day = SQLUSMALLINT(dt.date().day());
            ts.hour = SQLUSMALLINT(dt.time().hour());
            ts.minute = SQLUSMALLINT(dt.time().minute());
            ts.second = SQLUSMALLINT(dt.time().second());
            // The fraction counts nanoseconds: 123 ms becomes 123000000. Size 23 with 3 decimals
            // below describes "yyyy-mm-dd hh:mm:ss.fff", so milliseconds are the finest part sent.
            ts.fraction = SQLUINTEGER(dt.time().msec()) * 1000000u;
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                                  &ts, sizeof(ts), nullptr);
            break;
        }
        }
        if (!Ok(rc))
            throw Diagnostics(SQL_HANDLE_STMT, stmt, QStringLiteral("The parameter could not be bound."));
    }
}

// Owns one statement handle and the parameter values bound to it, so the addresses the driver
// holds stay valid as long as the handle does. Copying is ruled out because two owners would free
// the same handle.
class OdbcStatement
{
public:
    explicit OdbcStatement(SQLHDBC dbc)
    {
        if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt)))
            throw Diagnostics(SQL_HANDLE_DBC, dbc, QStringLiteral("No statement could be allocated."));
    }
    ~OdbcStatement()
    {
        if (m_stmt != SQL_NULL_HSTMT) {
            SQLFreeStmt(m_stmt, SQL_CLOSE);
            SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        }
    }
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    SQLHSTMT handle() const { return m_stmt; }

    void Run(const QString& sql, const SqlParams& params, int queryTimeout)
    {
        TraceSqlStatement(sql);
        // Zero or less leaves the driver's own setting in place. The attribute is set before
        // execution so that it covers this run.
        if (queryTimeout > 0)
            SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(queryTimeout)), 0);
        SQLRETURN rc;
        if (params.isEmpty()) {
            rc = SQLExecDirectW(m_stmt, const_cast<SQLWCHAR*>(Wide(sql)), SQL_NTS);
        } else {
            rc = SQLPrepareW(m_stmt, const_cast<SQLWCHAR*>(Wide(sql)), SQL_NTS);
            if (!Ok(rc))
                throw Diagnostics(SQL_HANDLE_STMT, m_stmt, QStringLiteral("The statement could not be prepared."));
            BindParams(m_stmt, params, m_params);
            rc = SQLExecute(m_stmt);
        }
        // SQL_NO_DATA is how ODBC 3 reports an UPDATE or DELETE that touched no rows, so it is not
        // an error.
        if (!Ok(rc) && rc != SQL_NO_DATA)
            throw Diagnostics(SQL_HANDLE_STMT, m_stmt, QStringLiteral("The statement failed."));
    }

    // Moves to the first result that has columns; false when there is none. Errors that a
    // batch or procedure raises after its first result surface here.
    bool FindResultSet()
    {
        for (;;) {
            // A statement that only changes rows yields a result with 0 columns. For an INSERT
            // followed by a SELECT, the first pass sees 0 and moves on, and the second sees the
            // SELECT's columns and stops there, before its first row.
            SQLSMALLINT cols = 0;
            if (!Ok(SQLNumResultCols(m_stmt, &cols)))
                throw Diagnostics(SQL_HANDLE_STMT, m_stmt, QStringLiteral("The result could not be described."));
            if (cols > 0)
                return true;
            const SQLRETURN rc = SQLMoreResults(m_stmt);
            if (rc == SQL_NO_DATA)
                return false;
            if (!Ok(rc))
                throw Diagnostics(SQL_HANDLE_STMT, m_stmt, QStringLiteral("The statement failed."));
        }
    }

    void DrainResults()
    {
        // A batch can succeed in its first statement and fail in its third; that failure is
        // reported only when SQLMoreResults reaches it. Without this loop Execute would return as
        // if all had gone well.
        for (;;) {
            const SQLRETURN rc = SQLMoreResults(m_stmt);
            if (rc == SQL_NO_DATA)
                return;
            if (!Ok(rc))
                throw Diagnostics(SQL_HANDLE_STMT, m_stmt, QStringLiteral("The statement failed."));
        }
    }

private:
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    BoundParams m_params;
};

// Forward-only reader that owns its statement. Next with Value, and FetchBlock, need different
// statement settings: FetchBlock binds columns to arrays, and Unbind undoes that before Next
// fetches a single row.
class OdbcCursor : public ISqlCursor
{
public:
    explicit OdbcCursor(std::unique_ptr<OdbcStatement> stmt, bool hasColumns) : m_stmt(std::move(stmt))
    {
        // With no columns the list stays empty, and Next and FetchBlock then report the end
        // without calling the driver.
        if (!hasColumns)
            return;
        SQLSMALLINT cols = 0;
        SQLNumResultCols(m_stmt->handle(), &cols);
        for (SQLSMALLINT c = 1; c <= cols; ++c) {
            SQLWCHAR name[257] = {};
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLRETURN rc;
            // A driver that is still working asks to be called again.
            do {
                rc = SQLDescribeColW(m_stmt->handle(), SQLUSMALLINT(c), name, 257, &nameLength, &type, &size,
                                     &digits, &nullable);
            } while (rc == SQL_STILL_EXECUTING);
            if (!Ok(rc))
                throw Diagnostics(SQL_HANDLE_STMT, m_stmt->handle(), QStringLiteral("The result could not be described."));
            SqlColumnInfo info;
            // The reported length can exceed the buffer, so it is capped at 256 characters, the
            // 257th being the terminator.
            info.name = FromWide(name, std::min<int>(nameLength, 256));
            info.sqlType = type;
            info.precision = qint64(size);
            info.scale = digits;
            info.nullable = nullable;
            m_columns.append(info);
        }
    }
    // The driver lets go of the row buffers here, while they and the statement still exist.
    ~OdbcCursor() override { Unbind(); }

    int ColumnCount() const override { return int(m_columns.size()); }
    SqlColumnInfo Column(int index) const override { return m_columns.value(index); }

    bool Next() override
    {
        if (m_columns.isEmpty() || m_atEnd)
            return false;
        // After a FetchBlock the rowset size may be in the hundreds; SQLFetch would then advance
        // by that many rows. Going back to one unbound row comes first.
        Unbind();
        const SQLRETURN rc = SQLFetch(m_stmt->handle());
        if (rc == SQL_NO_DATA) {
            m_atEnd = true;
            return false;
        }
        if (!Ok(rc))
            throw Diagnostics(SQL_HANDLE_STMT, m_stmt->handle(), QStringLiteral("The row could not be fetched."));
        m_row.clear();
        m_nulls.clear();
        // The whole row is read at once, in ascending column order, since many drivers allow
        // SQLGetData only in that order. Value can then be asked for columns in any order and
        // repeatedly.
        for (int c = 0; c < m_columns.size(); ++c) {
            bool isNull = false;
            m_row.append(ReadColumn(c + 1, &isNull));
            m_nulls.append(isNull);
        }
        return true;
    }

    QString Value(int index, bool* isNull) override
    {
        // An index outside the row, or a call before the first Next, gives NULL and an empty
        // string.
        if (isNull != nullptr)
            *isNull = m_nulls.value(index, true);
        return m_row.value(index);
    }

    int FetchBlock(const QVector<int>& maxChars, int maxRows, SqlRowBlock& block) override
    {
        block.rows = 0;
        block.columns = QVector<QStringList>(maxChars.size());
        block.status.clear();
        if (m_columns.isEmpty() || m_atEnd || maxRows <= 0)
            return 0;
        // More widths than columns may be asked for: the extra ones are not bound, and get a null
        // string per row below.
        const int bound = std::min<int>(int(maxChars.size()), int(m_columns.size()));
        SQLHSTMT h = m_stmt->handle();
        // Binding is costly, so it is kept from block to block and redone only when the widths or
        // the row count change. Unbind goes first because the assignments below may free memory
        // the driver still points to.
        if (!m_bound || m_boundWidths != maxChars || m_boundRows != maxRows) {
            Unbind();
            SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
            if (!Ok(SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(maxRows)), 0)))
                throw Diagnostics(SQL_HANDLE_STMT, h, QStringLiteral("The rowset size could not be set."));
            m_status.assign(size_t(maxRows), 0);
            SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0);
            SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0);
            m_buffers.assign(size_t(bound), std::vector<SQLWCHAR>());
            m_lengths.assign(size_t(bound), std::vector<SQLLEN>());
            for (int c = 0; c < bound; ++c) {
                // One more unit for the terminator, and a width below 1 counts as 1. With a limit
                // of 10 and 100 rows the column gets 11 * 100 units, and the cell of row 2 starts
                // at unit 22.
                const size_t width = size_t(std::max(1, maxChars[c]) + 1);
                m_buffers[size_t(c)].assign(width * size_t(maxRows), 0);
                m_lengths[size_t(c)].assign(size_t(maxRows), 0);
                if (!Ok(SQLBindCol(h, SQLUSMALLINT(c + 1), SQL_C_WCHAR, m_buffers[size_t(c)].data(),
                                   SQLLEN(width * sizeof(SQLWCHAR)), m_lengths[size_t(c)].data())))
                    throw Diagnostics(SQL_HANDLE_STMT, h, QStringLiteral("The column could not be bound."));
            }
            m_bound = true;
            m_boundWidths = maxChars;
            m_boundRows = maxRows;
        }
        m_fetched = 0;
        const SQLRETURN rc = SQLFetchScroll(h, SQL_FETCH_NEXT, 0);
        if (rc == SQL_NO_DATA) {
            m_atEnd = true;
            return 0;
        }
        // Trouble in single rows still lets the call succeed with info, so those rows are told
        // apart by their status below.
        if (!Ok(rc))
            throw Diagnostics(SQL_HANDLE_STMT, h, QStringLiteral("The rowset could not be fetched."));
        const int rows = int(std::min<SQLULEN>(m_fetched, SQLULEN(maxRows)));
        block.rows = rows;
        for (int r = 0; r < rows; ++r) {
            const SQLUSMALLINT st = m_status[size_t(r)];
            block.status.append(st == SQL_ROW_SUCCESS ? SqlRowStatus::Success
                                : st == SQL_ROW_SUCCESS_WITH_INFO ? SqlRowStatus::SuccessWithInfo
                                                                  : SqlRowStatus::Error);
            for (int c = 0; c < int(maxChars.size()); ++c) {
                if (c >= bound) {
                    block.columns[c].append(QString());
                    continue;
                }
                const size_t width = size_t(std::max(1, maxChars[c]) + 1);
                const SQLLEN len = m_lengths[size_t(c)][size_t(r)];
                const SQLWCHAR* cell = m_buffers[size_t(c)].data() + width * size_t(r);
                // The buffer of a NULL or failed cell may still hold text from an earlier block,
                // so it is not read.
                if (len == SQL_NULL_DATA || st == SQL_ROW_ERROR || st == SQL_ROW_NOROW) {
                    block.columns[c].append(QString());
                    continue;
                }
                // The length reported for a cut value is its full length or SQL_NO_TOTAL, not what
                // the buffer holds, so the text is measured up to its terminator and never past
                // the cell.
                qsizetype chars = 0;
                while (chars < qsizetype(width) - 1 && cell[chars] != 0)
                    ++chars;
                block.columns[c].append(FromWide(cell, chars));
            }
        }
        // A short block is the last: with 100 rows asked for and 37 received, the next call
        // returns 0 without a fetch.
        if (rows < maxRows)
            m_atEnd = true;
        return rows;
    }

private:
    QString ReadColumn(int column, bool* isNull)
    {
        QString out;
        *isNull = false;
        SQLWCHAR buffer[1024];
        // SQLGetData hands out a long value in pieces, and ind gives the bytes left before the
        // call. For 2500 characters the buffer takes 1023, then 1023 (ind 2954), then the last 454
        // with SQL_SUCCESS.
        for (;;) {
            SQLLEN ind = 0;
            const SQLRETURN rc = SQLGetData(m_stmt->handle(), SQLUSMALLINT(column), SQL_C_WCHAR, buffer,
                                            sizeof(buffer), &ind);
            if (rc == SQL_NO_DATA)
                break;
            if (!Ok(rc))
                throw Diagnostics(SQL_HANDLE_STMT, m_stmt->handle(), QStringLiteral("The value could not be read."));
            if (ind == SQL_NULL_DATA) {
                *isNull = true;
                return QString();
            }
            const qsizetype capacity = qsizetype(sizeof(buffer) / sizeof(buffer[0])) - 1;
            // A full buffer is assumed unless ind shows that less was left; the terminator is not
            // counted.
            qsizetype chars = capacity;
            if (ind != SQL_NO_TOTAL && ind / qsizetype(sizeof(SQLWCHAR)) < capacity)
                chars = ind / qsizetype(sizeof(SQLWCHAR));
            out += FromWide(buffer, chars);
            if (rc == SQL_SUCCESS)
                break;
            // SQL_SUCCESS_WITH_INFO: the value goes on in the next call (01004), unless the
            // driver reported something else.
            if (ind != SQL_NO_TOTAL && ind / qsizetype(sizeof(SQLWCHAR)) <= capacity)
                break;
        }
        return out;
    }

    void Unbind()
    {
        if (!m_bound)
            return;
        // The order of use matters more than the memory: the buffers stay allocated, but the
        // driver no longer writes to them, and a fetch moves by one row again. Clearing m_bound
        // makes the next FetchBlock bind afresh.
        SQLFreeStmt(m_stmt->handle(), SQL_UNBIND);
        SQLSetStmtAttr(m_stmt->handle(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        SQLSetStmtAttr(m_stmt->handle(), SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(m_stmt->handle(), SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        m_bound = false;
    }

    std::unique_ptr<OdbcStatement> m_stmt;
    QVector<SqlColumnInfo> m_columns;
    QStringList m_row;
    QVector<bool> m_nulls;
    bool m_atEnd = false;
    bool m_bound = false;
    QVector<int> m_boundWidths;
    int m_boundRows = 0;
    std::vector<SQLUSMALLINT> m_status;
    SQLULEN m_fetched = 0;
    std::vector<std::vector<SQLWCHAR>> m_buffers;
    std::vector<std::vector<SQLLEN>> m_lengths;
};

// Owns the connection handle. A null handle means closed, and Handle turns later use into an
// error.
class OdbcConnection : public ISqlConnection
{
public:
    OdbcConnection(const QString& connectString, int loginTimeout, int queryTimeout) : m_queryTimeout(queryTimeout)
    {
        SQLHENV env = SharedEnvironment();
        if (env == SQL_NULL_HENV)
            throw SqlError(QStringLiteral("The ODBC driver manager could not be initialised."));
        if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &m_dbc)))
            throw Diagnostics(SQL_HANDLE_ENV, env, QStringLiteral("No ODBC connection could be allocated."));
        // The login timeout only has effect when it is set before connecting.
        if (loginTimeout > 0)
            SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(loginTimeout)), 0);
        const QString mapped = MapSqlServerDriver(connectString);
        SQLWCHAR out[1024];
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc = SQLDriverConnectW(m_dbc, nullptr, const_cast<SQLWCHAR*>(Wide(mapped)), SQL_NTS, out,
                                               SQLSMALLINT(sizeof(out) / sizeof(out[0])), &outLength,
                                               SQL_DRIVER_NOPROMPT);
        if (!Ok(rc)) {
            // The diagnostics are read before the handle is freed, as they go with it. It is freed
            // by hand because a constructor that throws gets no destructor call.
            SqlError error = Diagnostics(SQL_HANDLE_DBC, m_dbc, QStringLiteral("The connection could not be opened."));
            SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
            m_dbc = SQL_NULL_HDBC;
            throw error;
        }
        m_connected = true;
    }
    ~OdbcConnection() override { Close(); }

    void Execute(const QString& sql, const SqlParams& params) override
    {
        OdbcStatement stmt(Handle());
        stmt.Run(sql, params, m_queryTimeout);
        stmt.DrainResults();
    }

    std::unique_ptr<ISqlCursor> Query(const QString& sql, const SqlParams& params) override
    {
        // The statement moves into the cursor, which keeps it open for fetching; if a step before
        // that throws, the unique_ptr frees it.
        auto stmt = std::make_unique<OdbcStatement>(Handle());
        stmt->Run(sql, params, m_queryTimeout);
        const bool hasColumns = stmt->FindResultSet();
        return std::make_unique<OdbcCursor>(std::move(stmt), hasColumns);
    }

    // Takes effect from the next Execute or Query; statements already run keep the value they were
    // given.
    void SetQueryTimeout(int seconds) override { m_queryTimeout = seconds; }

    void Close() override
    {
        // Closing twice does nothing, so the destructor can follow an explicit Close. Cursors have
        // to be gone before this, because their statement handles belong to the connection.
        if (m_dbc == SQL_NULL_HDBC)
            return;
        if (m_connected)
            SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = SQL_NULL_HDBC;
        m_connected = false;
    }

    bool IsEmbedded() const override { return false; }

private:
    SQLHDBC Handle() const
    {
        // SQLSTATE 08003 is the standard code for a connection that is not open, so callers can
        // recognise it as they would one from the driver.
        if (m_dbc == SQL_NULL_HDBC)
            throw SqlError(QStringLiteral("The connection is closed."), QStringLiteral("08003"));
        return m_dbc;
    }

    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
    int m_queryTimeout;
};

} // namespace

std::unique_ptr<ISqlConnection> ConnectOdbc(const QString& connectString, int loginTimeoutSeconds,
                                            int queryTimeoutSeconds)
{
    // A failure to connect arrives as a thrown SqlError, not as a null pointer.
    return std::make_unique<OdbcConnection>(connectString, loginTimeoutSeconds, queryTimeoutSeconds);
}
