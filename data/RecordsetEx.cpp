/*
 * Runs a statement through CRecordset and then stores a description of each result column, closing
 * the set again if that second step fails.
 */
#include "data/RecordsetEx.h"

CRecordsetEx::CRecordsetEx(CDatabase* database) : CRecordset(database)
{
}

CRecordsetEx::~CRecordsetEx() = default;

BOOL CRecordsetEx::Open(UINT openType, const QString& sql, DWORD options)
{
    CRecordset::Open(openType, sql, options);
    try {
        AllocateResultColumns();
    } catch (...) {
        Close();
        throw;
    }
    return TRUE;
}

void CRecordsetEx::AllocateResultColumns()
{
    // Stays -1 until the last column is described, so a failure in the loop does not look like a
    // finished count.
    m_nResultCols = -1;
    m_rgResultColumns.clear();
    const short count = GetODBCFieldCount();
    if (count <= 0) {
        m_nResultCols = 0;
        return;
    }
    for (short i = 0; i < count; ++i) {
        SqlColumnInfo info = GetODBCFieldInfo(i);
        info.name.truncate(256);
        m_rgResultColumns.append(info);
    }
    m_nResultCols = count;
}
