#pragma once
// The messages of the selected mailbox users, one block per user: those that meet the
// filter's message conditions (find message details) or all of them (general traffic).

#include "platform/sqlserver/SqlParam.h"
#include "reports/usage/ReportFrame.h"

#include <QList>
#include <QString>

class CFilter;

// One usable message condition: a column and operator of the fixed table and the value to
// bind (a 64-bit integer for the size, the text for the subject).
struct SearchCondition
{
    QString column;
    QString op;
    SqlParam value;
};
// Reads a stored condition text: "COLUMN OP value", the column SCAN_LOG_TOTAL_BYTES with
// "<=", ">=", "=", "<" or ">" and a whole number, or SCAN_LOG_SUBJECT with "NOT LIKE",
// "LIKE" or "=" and a value between single quotes (kept as it stands, quotes inside
// included). False for any other text.
bool ReadSearchCondition(const QString& text, SearchCondition& out);
// The usable conditions of the filter, in its order.
QList<SearchCondition> UsableSearchConditions(const CFilter& filter);

// Report 76.
bool BuildFindMessageDetailsReport(CErrorInfo& error, const ReportRequest& request);
// Report 77.
bool BuildGeneralTrafficReport(CErrorInfo& error, const ReportRequest& request);
