/*
 * Passes scanned rows to the insert procedures as bound values, makes the scan's database object
 * and groups row writes into commits. A factory that was set makes the object, otherwise the
 * default maker does. A CScanBatch opens its first batch when constructed, RowWritten() renews it
 * at the row limit, and Finish() ends the last one.
 */
#include "scan/ScanDatabase.h"

#include "platform/win/CodePage.h"
#include "scan/MorvikScanDatabase.h"
#include "scan/ScanStatements.h"
#include "scan/ScanTime.h"

namespace {
// Made at the first call, so a factory can be set even while other globals are still being
// initialised.
ScanDatabaseFactory& Factory()
{
    static ScanDatabaseFactory factory;
    return factory;
}
} // namespace

// ExecuteSQL takes a row stored already for one stored. The procedures convert their date-time
// texts to datetime: the dates go as digits, which every login language reads alike.
SqlResult CProcedureRowWriter::WriteMessageLog(const MessageLogValues& v)
{
    const auto narrow = [](qint64 n) { return static_cast<int>(n); };
    return m_db.ExecuteSQL(ScanSql::kInsertMsgLogInfo,
                           {narrow(v.scanId), DigitsDateTimeText(v.date), FromUtf8(v.time), FromUtf8(v.clientHost),
                            FromUtf8(v.serverHost), FromUtf8(v.recipient), narrow(v.eventId), FromUtf8(v.messageId),
                            narrow(v.priority), narrow(v.totalBytes), narrow(v.recipientCount),
                            DigitsDateTimeText(v.origination), narrow(v.encryption), FromUtf8(v.subject),
                            FromUtf8(v.sender), FromUtf8(v.serverName)});
}

SqlResult CProcedureRowWriter::WriteWebAccess(const WebAccessValues& v)
{
    // Every value as text, as the procedure's callers always passed them.
    return m_db.ExecuteSQL(ScanSql::kInsertIisLog,
                           {QString::number(v.scanId), FromUtf8(v.uriStem), DigitsDateTimeText(v.accessTime),
                            FromUtf8(v.clientIp), QString::number(v.bytesRequested), QString::number(v.bytesSent),
                            FromUtf8(v.method), FromUtf8(v.serverIp), FromUtf8(v.iisServerName),
                            FromUtf8(v.resource), FromUtf8(v.userName), FromUtf8(v.serverName)});
}

SqlResult CProcedureRowWriter::UserAddress(bool byMail, const QString& address, int exchangeId, QString& value)
{
    // The column searched comes first, then the column read: byMail looks in the mail column and
    // reads the name, otherwise the reverse.
    return m_db.GetColumnValue(ScanSql::kUserAddressTable, byMail ? ScanSql::kUserMailColumn : ScanSql::kUserNameColumn,
                               byMail ? ScanSql::kUserNameColumn : ScanSql::kUserMailColumn, address, exchangeId, value);
}

std::unique_ptr<IScanDatabase> CreateScanDatabase()
{
    if (Factory())
        return Factory()();
    return CreateMorvikScanDatabase();
}

void SetScanDatabaseFactory(ScanDatabaseFactory factory)
{
    // An empty factory brings the default maker back.
    Factory() = std::move(factory);
}

CScanBatch::CScanBatch(IScanDatabase* db, int rowsPerBatch) : m_pDb(db), m_nRowsPerBatch(rowsPerBatch)
{
    // A log file's times are converted in the zone as it stands when its scan begins.
    ReadScanTimeZone();
    // Without a database the batch does nothing, and Finish() reports success.
    if (m_pDb != nullptr)
        m_pDb->BeginBatch();
}

CScanBatch::~CScanBatch()
{
    // Ends the open batch when a scan leaves early. The result is lost here, so a caller who needs
    // the failure calls Finish() first.
    Finish();
}

void CScanBatch::RowWritten()
{
    if (m_pDb == nullptr || ++m_nRows < m_nRowsPerBatch)
        return;
    // With a limit of 200000, the 200000th row ends the batch. A failed commit does not stop the
    // rows that follow; Finish() reports it.
    m_nRows = 0;
    EndBatch();
    m_pDb->BeginBatch();
}

SqlResult CScanBatch::Finish()
{
    if (m_pDb != nullptr && !m_bFinished)
        EndBatch();
    m_bFinished = true;
    return m_result;
}

void CScanBatch::EndBatch()
{
    if (SqlResult ended = m_pDb->EndBatch(); !ended.Succeeded() && m_result.Succeeded())
        m_result = std::move(ended);
}
