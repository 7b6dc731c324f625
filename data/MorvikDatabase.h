#pragma once
// CMorvikDatabase: the scan's own connection. It writes every scanned row through the insert
// procedures with ExecuteSQL, for which a row that is already stored is no error: a
// primary-key violation counts as success, so that a repeated or overlapping scan goes on.
// Failures never throw; the message becomes the last error (not cleared by later successes).
// One instance belongs to one thread.

#include "data/RecordsetEx.h"
#include "platform/sqlserver/Database.h"

#include <functional>
#include <memory>

class CMorvikDatabase
{
public:
    // The scan's row, written with its time (a bound date-time), scan type, domain and
    // server, returning the new SCAN_ID: run it with QueryValue. The scan takes its id from its
    // own insert, so two scans that insert at the same moment each get their own row.
    static const char* const kInsertScanInfoSql;

    CMorvikDatabase();
    virtual ~CMorvikDatabase();
    CMorvikDatabase(const CMorvikDatabase&) = delete;
    CMorvikDatabase& operator=(const CMorvikDatabase&) = delete;

    // Opens without a dialog; the query time-out becomes 40 s. 1 connected, 0 not.
    int Open(const QString& connectString);
    bool IsOpen() const { return m_database.IsOpen(); }
    // Runs a statement that returns no rows; a primary key that is taken is success.
    bool ExecuteSQL(const QString& sql, const SqlParams& params = {});
    QString GetLastError() const { return m_strLastError; }
    void SetLastError(const QString& text) { m_strLastError = text; }

    // EXCHANGE_ID of a server name; -1 when unknown, on failure or on a closed connection.
    int GetExchangeId(const QString& serverName);
    // The same, telling a failed query (false; the last error says why, unless the connection
    // is closed) from a server without a row (true, exchangeId -1).
    bool ReadExchangeId(const QString& serverName, int& exchangeId);
    // selectColumn of the rows of table whose EXCHANGE_ID is exchangeId and whose whereColumn
    // equals whereValue: the last row's value replaces value. Table and column names are the
    // scan's constants.
    bool GetColumnValue(const QString& table, const QString& whereColumn, const QString& selectColumn,
                        const QString& whereValue, int exchangeId, QString& value);
    // Column 0 of every row of a statement: the last row wins; no row leaves value unchanged.
    bool QueryValue(const QString& sql, QString& value, const SqlParams& params = {});

    // The record set of the object, for the scan's own row-by-row queries.
    CRecordsetEx& RecordSet() { return *m_pRecordSet; }
    CDatabase& Database() { return m_database; }

private:
    // Reads column 0 of every row; a failed move ends the reading without failing.
    bool ReadColumn(const QString& sql, const SqlParams& params, const std::function<void(const QString&)>& onValue);

    CDatabase m_database;
    std::unique_ptr<CRecordsetEx> m_pRecordSet;
    QString m_strLastError;
};
