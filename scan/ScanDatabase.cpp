#include "scan/ScanDatabase.h"

#include "scan/MorvikScanDatabase.h"
#include "scan/ScanStatements.h"

namespace {
ScanDatabaseFactory& Factory()
{
    static ScanDatabaseFactory factory;
    return factory;
}
} // namespace

bool IScanDatabase::InsertMessageLog(const MessageLogValues& v)
{
    const auto narrow = [](qint64 n) { return static_cast<int>(n); };
    const auto text = [](std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); };
    return ExecuteSQL(ScanSql::kInsertMsgLogInfo,
                      {narrow(v.scanId), text(v.date), text(v.time), text(v.clientHost), text(v.serverHost),
                       text(v.recipient), narrow(v.eventId), text(v.messageId), narrow(v.priority), narrow(v.totalBytes),
                       narrow(v.recipientCount), text(v.origination), narrow(v.encryption), text(v.subject),
                       text(v.sender), text(v.serverName)});
}

bool IScanDatabase::InsertWebAccess(const WebAccessValues& v)
{
    const auto text = [](std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); };
    // Every value as text, as the procedure's callers always passed them.
    return ExecuteSQL(ScanSql::kInsertIisLog,
                      {QString::number(v.scanId), text(v.uriStem), text(v.accessTime), text(v.clientIp),
                       QString::number(v.bytesRequested), QString::number(v.bytesSent), text(v.method), text(v.serverIp),
                       text(v.iisServerName), text(v.resource), text(v.userName), text(v.serverName)});
}

std::unique_ptr<IScanDatabase> CreateScanDatabase()
{
    if (Factory())
        return Factory()();
    return CreateMorvikScanDatabase();
}

void SetScanDatabaseFactory(ScanDatabaseFactory factory)
{
    Factory() = std::move(factory);
}

CScanBatch::CScanBatch(IScanDatabase* db, int rowsPerBatch) : m_pDb(db), m_nRowsPerBatch(rowsPerBatch)
{
    if (m_pDb != nullptr)
        m_pDb->BeginBatch();
}

CScanBatch::~CScanBatch()
{
    if (m_pDb != nullptr)
        m_pDb->EndBatch();
}

void CScanBatch::RowWritten()
{
    if (m_pDb == nullptr || ++m_nRows < m_nRowsPerBatch)
        return;
    m_nRows = 0;
    m_pDb->EndBatch();
    m_pDb->BeginBatch();
}
