#pragma once
// Stand-ins for the framework's ODBC classes that the program's database code is written
// against: CDatabase (one connection), CRecordset (one statement's result, row by row or in
// blocks of rows) and CDBException (a failure with the driver's message). They sit on the
// connection interface of SqlEngine.h, so the embedded engine and ODBC look the same.

#include "platform/sqlserver/SqlEngine.h"
#include "platform/win/WinTypes.h"

#include <QString>
#include <QVector>
#include <exception>
#include <memory>

class CDBException : public std::exception
{
public:
    explicit CDBException(const SqlError& error);
    explicit CDBException(QString message, QString sqlState = QStringLiteral("HY000"), int nativeError = 0);
    const char* what() const noexcept override { return m_utf8.constData(); }

    // The driver's message, as the framework keeps it.
    QString m_strError;
    QString m_strSqlState;
    int m_nNativeError = 0;

private:
    QByteArray m_utf8;
};

class CDatabase
{
public:
    enum DbOpenOptions : DWORD
    {
        openExclusive = 0x0001,
        openReadOnly = 0x0002,
        useCursorLib = 0x0004,
        noOdbcDialog = 0x0008,
        forceOdbcDialog = 0x0010,
    };

    CDatabase() = default;
    virtual ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Opens the connection; TRUE, or throws CDBException. No dialog is ever shown.
    virtual BOOL OpenEx(const QString& connectString, DWORD options = 0);
    virtual void Close();
    bool IsOpen() const { return m_conn != nullptr; }

    void SetLoginTimeout(DWORD seconds) { m_loginTimeout = seconds; }
    void SetQueryTimeout(DWORD seconds);
    DWORD GetQueryTimeout() const { return m_queryTimeout; }

    // Runs a statement whose results are not read. Throws CDBException.
    void ExecuteSQL(const QString& sql, const SqlParams& params = {});

    // The open connection (throws CDBException when closed).
    ISqlConnection& Connection() const;
    bool IsEmbedded() const { return m_conn && m_conn->IsEmbedded(); }

private:
    std::unique_ptr<ISqlConnection> m_conn;
    DWORD m_loginTimeout = 15;
    DWORD m_queryTimeout = 15;
};

class CRecordset
{
public:
    enum OpenType : UINT
    {
        dynaset = 0,
        snapshot = 1,
        dynamic = 2,
        forwardOnly = 3,
    };
    enum OpenOptions : DWORD
    {
        none = 0x0000,
        readOnly = 0x0004,
        executeDirect = 0x2000,
        useMultiRowFetch = 0x10000,
    };

    explicit CRecordset(CDatabase* database = nullptr);
    virtual ~CRecordset();
    CRecordset(const CRecordset&) = delete;
    CRecordset& operator=(const CRecordset&) = delete;

    // Runs the statement text unchanged and moves to the first row (the first block of rows
    // with useMultiRowFetch). Throws CDBException; the record set is then closed.
    virtual BOOL Open(UINT openType, const QString& sql, DWORD options = none);
    virtual void Close();
    bool IsOpen() const { return m_cursor != nullptr; }
    bool IsEOF() const { return m_eof; }
    bool IsBOF() const { return m_bof; }
    // Moves to the next row (the next block with useMultiRowFetch). Throws CDBException.
    virtual void MoveNext();

    // The values bound to the statement's parameter markers, in order, for the next Open.
    void SetParameters(const SqlParams& params) { m_params = params; }

    // Column access of the current row; numbers as decimal text, NULL as an empty text.
    void GetFieldValue(short index, QString& value);
    // The same value as the engine holds it (see SqlValueView), valid until the next move.
    SqlValueView GetFieldView(short index);
    short GetODBCFieldCount() const;
    SqlColumnInfo GetODBCFieldInfo(short index) const;

    // Multi-row fetching.
    void SetRowsetSize(DWORD rows) { m_rowsetSize = rows == 0 ? 1 : rows; }
    DWORD GetRowsetSize() const { return m_rowsetSize; }
    DWORD GetRowsFetched() const { return DWORD(m_block.rows); }
    // Row status of row 1..GetRowsFetched() of the current block.
    SqlRowStatus GetRowStatus(WORD row) const;
    // Value of a bound column (0-based) in row 1..GetRowsFetched() of the current block.
    QString GetBulkValue(WORD row, int column) const;

    // Number of bound columns of a multi-row record set.
    int m_nFields = 0;

protected:
    // The widths in bytes (UTF-16, terminator included) of the columns bound for multi-row
    // fetching, in select-list order; the framework's bulk field exchange.
    virtual QVector<int> BulkColumnBytes() const { return {}; }

    CDatabase* m_pDatabase;

private:
    void FetchBlock();
    // Throws unless the record set is on a row that has the column.
    void CheckField(short index) const;

    std::unique_ptr<ISqlCursor> m_cursor;
    SqlParams m_params;
    bool m_eof = true;
    bool m_bof = true;
    bool m_multiRow = false;
    DWORD m_rowsetSize = 1;
    QVector<int> m_bulkChars;
    SqlRowBlock m_block;
};
