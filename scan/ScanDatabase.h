#pragma once
// What the scan needs of its database connection: the operations of the scan-side database
// object with every value as a bound parameter ("?" in the statement text, values in order:
// int, qint64 or QString). The scan owns one per run; CreateScanDatabase() makes it.

#include "platform/sqlserver/ScanRowWriter.h"
#include "platform/sqlserver/SqlEngine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class IScanDatabase;

// Where the scanners' rows go, each write ending in one result: done, stored already (a
// rescan's row, no failure) or failed with the text that also becomes the database's last
// error. The database chooses it as it opens: the embedded engine's own block writer, or the
// insert procedures' calls.
class ILogRowWriter
{
public:
    virtual ~ILogRowWriter() = default;
    virtual SqlResult WriteMessageLog(const MessageLogValues& values) = 0;
    virtual SqlResult WriteWebAccess(const WebAccessValues& values) = 0;
    // Commits every row written so far.
    virtual SqlResult CommitRows() = 0;
    // The directory's other address of a user: his name for a mail address (byMail) or his
    // mail address for a name, from the user address table; value unchanged when none. The
    // rows written so far stay in their batch.
    virtual SqlResult UserAddress(bool byMail, const QString& address, int exchangeId, QString& value) = 0;
};

// The insert procedures' calls with bound values, through the database's ExecuteSQL.
class CProcedureRowWriter : public ILogRowWriter
{
public:
    explicit CProcedureRowWriter(IScanDatabase& db) : m_db(db) {}
    SqlResult WriteMessageLog(const MessageLogValues& values) override;
    SqlResult WriteWebAccess(const WebAccessValues& values) override;
    SqlResult CommitRows() override { return SqlResult::Done(); }
    SqlResult UserAddress(bool byMail, const QString& address, int exchangeId, QString& value) override;

private:
    IScanDatabase& m_db;
};

class IScanDatabase
{
public:
    virtual ~IScanDatabase() = default;

    // Each of these fails with the text that also becomes the last error, which may be empty
    // (a statement tried on no connection, say).
    virtual SqlResult Open(const QString& connectString) = 0;
    virtual bool IsOpen() const = 0;
    // A statement without rows. A primary-key violation counts as success.
    virtual SqlResult ExecuteSQL(const QString& sql, const QVariantList& params = {}) = 0;
    // Column 0 of every row into value (the last row wins; no row leaves it unchanged).
    virtual SqlResult QueryValue(const QString& sql, const QVariantList& params, QString& value) = 0;
    // Every row, each column as text.
    virtual SqlResult QueryRows(const QString& sql, const QVariantList& params, QList<QStringList>& rows) = 0;
    // EXCHANGE_ID of the server into exchangeId, -1 when it has none (which is no failure).
    virtual SqlResult GetExchangeId(const QString& serverName, int& exchangeId) = 0;
    // selectColumn of the table's rows with EXCHANGE_ID = exchangeId and whereColumn = whereValue
    // (bound); the last row's value into value. Table and column names are the scan's constants.
    virtual SqlResult GetColumnValue(const QString& table, const QString& whereColumn, const QString& selectColumn,
                                     const QString& whereValue, int exchangeId, QString& value) = 0;
    // The last failure's text, for diagnostics; not cleared by later successes. The results
    // above carry their own failure's text.
    virtual QString GetLastError() const = 0;

    // The writer of the scanned rows and of the address look-ups made among them; by default
    // the insert procedures' calls.
    virtual ILogRowWriter& RowWriter() { return m_procedureRows; }

    // Rows written between the two calls may be committed together. Every row written before
    // EndBatch() returns is committed, or it fails with the reason they could not be.
    virtual void BeginBatch() {}
    virtual SqlResult EndBatch() { return SqlResult::Done(); }
    // After the last rows: builds what the database left for the end of the scan (the indexes
    // of tables a first scan filled); its failure, which leaves them for the next scan.
    virtual SqlResult FinishScan() { return SqlResult::Done(); }

private:
    CProcedureRowWriter m_procedureRows{*this};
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
    // Ends the last batch; the first batch's failure when rows could not be committed.
    SqlResult Finish();

private:
    // Commits the batch; its failure is kept unless an earlier one is.
    void EndBatch();

    IScanDatabase* m_pDb;
    int m_nRowsPerBatch;
    int m_nRows = 0;
    SqlResult m_result = SqlResult::Done();
    bool m_bFinished = false;
};
