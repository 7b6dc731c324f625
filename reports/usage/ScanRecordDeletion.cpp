/*
 * Deletes one server's scanned rows by building a list of parameterised DELETE statements and
 * running that list in a single transaction. DeleteScanRecords checks the record set, looks up the
 * server's id and lets the mode choose the list builder. Both builders walk kScanTables, where an
 * entry's time column decides whether a period deletion touches the table. The list is complete
 * before the transaction begins, so a bad mode or date range returns with nothing deleted.
 */
#include "reports/usage/ScanRecordDeletion.h"

#include "data/MorvikODBCRecordSet.h"
#include "data/ReportText.h"

namespace {

// The tables a deletion touches, in the order they are emptied; the time column of the rows
// that a period deletion removes (none: the table is left to mode 1).
struct ScanTable
{
    const char* table;
    const char* timeColumn;
};
// Table and column names are pasted into the SQL text, so they have to stay fixed literals; values
// travel as parameters.
const ScanTable kScanTables[] = {
    {"TOLVANE_TBL_MESSAGE_LOG_FILE_INFO", "SCAN_LOG_ENTRY_DATE"},
    {"TOLVANE_TBL_IIS_LOG_FILE_INFO", "OWA_ACCESS_DATE_TIME"},
    {"TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO", nullptr},
    {"TOLVANE_TBL_INFO_STORE_SIZE_INFO", nullptr},
    {"TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO", nullptr},
    {"TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO", nullptr},
};

struct Statement
{
    QString sql;
    SqlParams params;
};

QList<Statement> AllRecords(int exchangeId, const QString& server)
{
    QList<Statement> out;
    for (const ScanTable& t : kScanTables)
        out.append({QStringLiteral("DELETE FROM %1 WHERE EXCHANGE_ID = ?").arg(QLatin1String(t.table)), {exchangeId}});
    // The host row is keyed by name, not by id, which is why the server name is passed in beside
    // the id.
    out.append({QStringLiteral("DELETE FROM TOLVANE_TBL_HOST WHERE HOST_NAME = ?"), {server}});
    return out;
}

QList<Statement> PeriodRecords(int exchangeId, const ReportPeriod& period)
{
    QList<Statement> out;
    for (const ScanTable& t : kScanTables) {
        if (t.timeColumn == nullptr)
            continue;
        // The end of the period is exclusive: a row stamped exactly period.to stays.
        out.append({QStringLiteral("DELETE FROM %1 WHERE EXCHANGE_ID = ? AND %2 >= ? AND %2 < ?")
                        .arg(QLatin1String(t.table), QLatin1String(t.timeColumn)),
                    {exchangeId, period.from, period.to}});
    }
    return out;
}

// Runs the statements as one transaction; on a failure the database's text, and nothing done.
bool RunAsOneTransaction(CErrorInfo& error, CMorvikODBCRecordSet& db, const QList<Statement>& statements)
{
    if (!db.ExecuteSQL(QStringLiteral("BEGIN TRANSACTION"))) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    for (const Statement& s : statements) {
        if (!db.ExecuteSQL(s.sql, s.params)) {
            // The text is saved first because the rollback runs on the same record set and may
            // replace its last error. It is then put back, so the record set and the error record
            // both report the statement that failed.
            const QString failure = db.GetLastError();
            db.ExecuteSQL(QStringLiteral("ROLLBACK TRANSACTION"));
            db.SetLastError(failure);
            error.SetMessage(failure);
            return false;
        }
    }
    if (!db.ExecuteSQL(QStringLiteral("COMMIT TRANSACTION"))) {
        // A commit can fail too. Its reason is saved before the rollback that ends the
        // transaction.
        const QString failure = db.GetLastError();
        db.ExecuteSQL(QStringLiteral("ROLLBACK TRANSACTION"));
        error.SetMessage(failure);
        return false;
    }
    return true;
}

} // namespace

int DeleteScanRecords(CErrorInfo& error, int mode, const QDateTime& from, const QDateTime& to,
                      CMorvikODBCRecordSet* recordSet, const QString& server)
{
    if (recordSet == nullptr) {
        error.SetMessage(QStringLiteral("Null value."));
        return 0;
    }
    if (!recordSet->IsOpen()) {
        error.SetMessage(recordSet->GetLastError());
        return 0;
    }
    const int exchangeId = recordSet->LookupExchangeId(server);
    QList<Statement> statements;
    if (mode == 1) {
        statements = AllRecords(exchangeId, server);
    } else if (mode == 2) {
        // The times of day in from and to are ignored: 1 March 15:00 to 3 March 09:00 covers the
        // whole of 1, 2 and 3 March.
        const ReportPeriod period = WholeDaysPeriod(from.date(), to.date());
        if (!period.IsValid()) {
            error.SetMessage(QStringLiteral("Please select valid date range. End date can not be lesser then the Start date."));
            return 0;
        }
        statements = PeriodRecords(exchangeId, period);
    } else {
        error.SetMessage(QStringLiteral("No records found to delete."));
        return 0;
    }
    return RunAsOneTransaction(error, *recordSet, statements) ? 1 : 0;
}
