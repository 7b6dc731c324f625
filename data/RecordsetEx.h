#pragma once
// CRecordsetEx: the record set under the program's database objects. It runs any statement text
// unchanged (stored-procedure calls included) and describes every result column, so that any
// column of the current row reads by position as text.

#include "platform/sqlserver/Database.h"

class CRecordsetEx : public CRecordset
{
public:
    explicit CRecordsetEx(CDatabase* database);
    ~CRecordsetEx() override;

    // Runs the statement and fetches the first row. A failure closes the record set and
    // passes to the caller as CDBException.
    BOOL Open(UINT openType, const QString& sql, DWORD options = none) override;

    // Describes the columns of the statement just run: count (-1 before, 0 for none), names,
    // types, precision, scale, nullability.
    void AllocateResultColumns();

    int m_nResultCols = -1;
    QVector<SqlColumnInfo> m_rgResultColumns;
};
