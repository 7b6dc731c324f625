#pragma once
// The bulk record sets of message-tracking rows (CEMailFlowRecords) and IIS-log rows
// (CCustomOWARecords): 1000 rows per fetch into fixed-width text buffers. The row kind
// (FetchRowsKind) decides which columns of the select list are bound, in which order; the
// bracketed labels name a position of the binding only, the statement fills it.

#include "platform/sqlserver/Database.h"

#include <QStringList>
#include <QVector>

// The kind of rows a caller asks for: the view tag of an E-Mail Flow detail grid (1 to 4, 9,
// 10, 12 to 19), a summary query 111 to 121, the OWA list kinds 1 to 4 and 6 to 9, or the
// built-in reports 26, 74, 76, 77 and 81.
using FetchRowsKind = int;

struct BulkColumn
{
    const char* label; // e.g. "[SCAN_LOG_SUBJECT]"
    int bytes;         // per row, UTF-16 with its terminator
};

class CEMailFlowRecords : public CRecordset
{
public:
    explicit CEMailFlowRecords(CDatabase* database) : CRecordset(database) {}
    ~CEMailFlowRecords() override;

    // The columns bound for a kind, in select-list order; none for a kind outside the table.
    static QVector<BulkColumn> ColumnsOfKind(int kind);

    int m_nKind = -1;

protected:
    QVector<int> BulkColumnBytes() const override;
};

class CCustomOWARecords : public CRecordset
{
public:
    explicit CCustomOWARecords(CDatabase* database) : CRecordset(database) {}
    ~CCustomOWARecords() override;

    // The columns bound for a kind; for a kind outside the table the user-name column alone
    // (the client address with the fallback flag cleared), which is never copied.
    static QVector<BulkColumn> ColumnsOfKind(int kind, bool userNameFallback = true);
    static bool CopiesKind(int kind);

    int m_nKind = -1;
    int m_bUserNameFallback = 1;

protected:
    QVector<int> BulkColumnBytes() const override;
};
