/*
 * Implements the connection and record set classes on top of ISqlConnection and ISqlCursor,
 * turning each SqlError caught here into a CDBException. A CDatabase must be open before a
 * CRecordset can run a statement through Connection. Open leaves the set on its first row or
 * block, the getters read from there, and MoveNext goes on until IsEOF. In multi-row mode values
 * come from the fetched block instead of the cursor.
 */
#include "platform/sqlserver/Database.h"

CDBException::CDBException(const SqlError& error)
    : m_strError(error.message()), m_strSqlState(error.sqlState()), m_nNativeError(error.nativeError()),
      m_utf8(m_strError.toUtf8())
{
}

CDBException::CDBException(QString message, QString sqlState, int nativeError)
    : m_strError(std::move(message)), m_strSqlState(std::move(sqlState)), m_nNativeError(nativeError),
      m_utf8(m_strError.toUtf8())
{
}

CDatabase::~CDatabase()
{
    Close();
}

BOOL CDatabase::OpenEx(const QString& connectString, DWORD)
{
    // An earlier connection is gone even when the new one fails: m_conn is set only once
    // ConnectSql has returned.
    Close();
    try {
        m_conn = ConnectSql(connectString, int(m_loginTimeout), int(m_queryTimeout));
    } catch (const SqlError& e) {
        throw CDBException(e);
    }
    return TRUE;
}

void CDatabase::Close()
{
    if (!m_conn)
        return;
    // Moved out first, so that the object counts as closed even if the driver's Close throws, and
    // a second call has nothing to do.
    std::unique_ptr<ISqlConnection> conn = std::move(m_conn);
    try {
        conn->Close();
    } catch (const SqlError& e) {
        throw CDBException(e);
    }
}

void CDatabase::SetQueryTimeout(DWORD seconds)
{
    // Kept as well as passed on, since OpenEx hands it to the next connection.
    m_queryTimeout = seconds;
    if (m_conn)
        m_conn->SetQueryTimeout(int(seconds));
}

void CDatabase::ExecuteSQL(const QString& sql, const SqlParams& params)
{
    try {
        Connection().Execute(sql, params);
    } catch (const SqlError& e) {
        throw CDBException(e);
    }
}

ISqlConnection& CDatabase::Connection() const
{
    if (!m_conn)
        throw CDBException(QStringLiteral("The connection is not open."), QStringLiteral("08003"));
    return *m_conn;
}

CRecordset::CRecordset(CDatabase* database) : m_pDatabase(database)
{
}

CRecordset::~CRecordset()
{
    Close();
}

BOOL CRecordset::Open(UINT, const QString& sql, DWORD options)
{
    Close();
    if (m_pDatabase == nullptr)
        throw CDBException(QStringLiteral("The record set has no connection."), QStringLiteral("08003"));
    try {
        m_cursor = m_pDatabase->Connection().Query(sql, m_params);
        m_multiRow = (options & useMultiRowFetch) != 0;
        m_bof = false;
        m_eof = false;
        if (m_multiRow) {
            m_bulkChars.clear();
            const QVector<int> bytes = BulkColumnBytes();
            // Bytes become characters without the terminator: 42 bytes are 21 UTF-16 units, so 20
            // characters. A column keeps at least one. With m_nFields at 0 no column is bound, and
            // the blocks carry row counts and statuses but no values.
            for (int k = 0; k < bytes.size() && k < std::max(m_nFields, 0); ++k)
                m_bulkChars.append(std::max(1, bytes[k] / 2 - 1));
            FetchBlock();
        } else if (!m_cursor->Next()) {
            m_eof = true;
        }
        // With no rows the start of the set is its end.
        m_bof = m_eof;
    } catch (const SqlError& e) {
        // Close resets both end flags, so after a failed Open the set reads as closed and empty,
        // not as standing on a row.
        Close();
        throw CDBException(e);
    } catch (...) {
        Close();
        throw;
    }
    return TRUE;
}

void CRecordset::Close()
{
    m_cursor.reset();
    m_eof = true;
    m_bof = true;
    m_block = SqlRowBlock();
}

void CRecordset::FetchBlock()
{
    m_cursor->FetchBlock(m_bulkChars, int(m_rowsetSize), m_block);
    // A block with fewer rows than the rowset size is not yet the end; the end is the block
    // without rows. A reader therefore handles GetRowsFetched rows and calls MoveNext until IsEOF.
    if (m_block.rows == 0)
        m_eof = true;
}

void CRecordset::MoveNext()
{
    if (!m_cursor || m_eof)
        throw CDBException(QStringLiteral("Attempt to move past the end of the record set."), QStringLiteral("24000"));
    try {
        if (m_multiRow)
            FetchBlock();
        else if (!m_cursor->Next())
            m_eof = true;
    } catch (const SqlError& e) {
        throw CDBException(e);
    }
}

void CRecordset::CheckField(short index) const
{
    if (!m_cursor || m_eof)
        throw CDBException(QStringLiteral("No current record."), QStringLiteral("24000"));
    if (index < 0 || index >= m_cursor->ColumnCount())
        throw CDBException(QStringLiteral("Invalid field index %1.").arg(index), QStringLiteral("07009"));
}

void CRecordset::GetFieldValue(short index, QString& value)
{
    CheckField(index);
    if (m_multiRow) {
        // In multi-row mode the current record is the first row of the block; the other rows are
        // reached through GetBulkValue.
        value = GetBulkValue(1, index);
        return;
    }
    value = m_cursor->Value(index);
}

SqlValueView CRecordset::GetFieldView(short index)
{
    CheckField(index);
    if (!m_multiRow)
        return m_cursor->ValueView(index);
    SqlValueView view;
    view.kind = SqlValueView::Kind::Text;
    view.text = GetBulkValue(1, index);
    return view;
}

short CRecordset::GetODBCFieldCount() const
{
    return m_cursor ? short(m_cursor->ColumnCount()) : short(-1);
}

SqlColumnInfo CRecordset::GetODBCFieldInfo(short index) const
{
    return m_cursor ? m_cursor->Column(index) : SqlColumnInfo();
}

SqlRowStatus CRecordset::GetRowStatus(WORD row) const
{
    // Rows count from 1, so row 0 becomes index -1 and is answered with Error, as is a row past
    // the block.
    const int i = int(row) - 1;
    return i >= 0 && i < m_block.status.size() ? m_block.status[i] : SqlRowStatus::Error;
}

QString CRecordset::GetBulkValue(WORD row, int column) const
{
    const int i = int(row) - 1;
    if (column < 0 || column >= m_block.columns.size())
        return QString();
    // QStringList::value gives an empty text for a row outside the block, so only the column needs
    // a check.
    return m_block.columns[column].value(i);
}
