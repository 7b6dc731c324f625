#pragma once
// What the scan needs of its database connection: the operations of the scan-side database
// object with every value as a bound parameter ("?" in the statement text, values in order:
// int, qint64 or QString). The scan owns one per run; CreateScanDatabase() makes it.

#include "platform/sqlserver/ScanRowWriter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class IScanDatabase
{
public:
    virtual ~IScanDatabase() = default;

    // 1 connected, 0 not (GetLastError() then says why).
    virtual int Open(const QString& connectString) = 0;
    virtual bool IsOpen() const = 0;
    // A statement without rows. A primary-key violation counts as success.
    virtual bool ExecuteSQL(const QString& sql, const QVariantList& params = {}) = 0;
    // Column 0 of every row into value (the last row wins; no row leaves it unchanged).
    virtual bool QueryValue(const QString& sql, const QVariantList& params, QString& value) = 0;
    // Every row, each column as text.
    virtual bool QueryRows(const QString& sql, const QVariantList& params, QList<QStringList>& rows) = 0;
    // EXCHANGE_ID of the server, -1 when it has none or the query failed.
    virtual int GetExchangeId(const QString& serverName) = 0;
    // selectColumn of the table's rows with EXCHANGE_ID = exchangeId and whereColumn = whereValue
    // (bound); the last row's value into value. Table and column names are the scan's constants.
    virtual bool GetColumnValue(const QString& table, const QString& whereColumn, const QString& selectColumn,
                                const QString& whereValue, int exchangeId, QString& value) = 0;
    // The directory's other address of a user: his name for a mail address (byMail) or his
    // mail address for a name, as GetColumnValue finds it in the user address table. Where the
    // rows are written in batches of the engine's own, the look-up leaves the batch open.
    virtual bool GetUserAddress(bool byMail, const QString& address, int exchangeId, QString& value);
    // The last failure's text; not cleared by later successes.
    virtual QString GetLastError() const = 0;

    // One message-tracking row and one web-mail row; false with GetLastError() when it was
    // refused, a stored row counting as success. By default the insert procedures' calls.
    virtual bool InsertMessageLog(const MessageLogValues& v);
    virtual bool InsertWebAccess(const WebAccessValues& v);

    // Rows written between the two calls may be committed together. Every row written before
    // EndBatch() returns is committed; false (GetLastError() says why) when they could not be.
    virtual void BeginBatch() {}
    virtual bool EndBatch() { return true; }
};

// Makes the scan's database object; tests replace the maker.
using ScanDatabaseFactory = std::function<std::unique_ptr<IScanDatabase>()>;
std::unique_ptr<IScanDatabase> CreateScanDatabase();
void SetScanDatabaseFactory(ScanDatabaseFactory factory);

// Groups the rows of one log file into batches of a fixed size. Made as the file's scan begins,
// it has the computer's time zone read for the file's times.
class CScanBatch
{
public:
    // A commit costs a write of the log: a few per file are enough.
    explicit CScanBatch(IScanDatabase* db, int rowsPerBatch = 200000);
    ~CScanBatch();
    CScanBatch(const CScanBatch&) = delete;
    CScanBatch& operator=(const CScanBatch&) = delete;
    // After each row written.
    void RowWritten();
    // Ends the last batch; false when a batch's rows could not be committed (the database's
    // last error says why).
    bool Finish();

private:
    IScanDatabase* m_pDb;
    int m_nRowsPerBatch;
    int m_nRows = 0;
    bool m_bFailed = false;
    bool m_bFinished = false;
};
