#include "scan/ScanDatabase.h"

#include "scan/MorvikScanDatabase.h"

namespace {
ScanDatabaseFactory& Factory()
{
    static ScanDatabaseFactory factory;
    return factory;
}
} // namespace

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
