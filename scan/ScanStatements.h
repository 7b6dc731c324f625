#pragma once
// The fixed statements of the scan. Every value travels as a bound parameter.

#include "data/MorvikDatabase.h"

#include <QString>

namespace ScanSql {
// A scan's row holds its type negated (-1 full, -2 incremental) until the scan has read its
// logs to the end; then the type is made positive. The last scan, where an incremental scan
// starts, is the newest row with a positive type: a failed, stopped or killed scan never
// counts, and every row of older databases does.
inline const QString kLastScan = QStringLiteral(
    "SELECT TOP 1 SCAN_DATE AS MYDATE FROM TOLVANE_TBL_SCAN_INFO WHERE SERVER_NAME = ? AND SCAN_TYPE > 0 "
    "GROUP BY SCAN_DATE ORDER BY SCAN_DATE DESC");
// The newest scan of a server whatever its outcome: a scan that could not read every log still
// stored what it read, so the server counts as scanned and its reports have rows to show.
inline const QString kNewestScan = QStringLiteral(
    "SELECT TOP 1 SCAN_DATE AS MYDATE FROM TOLVANE_TBL_SCAN_INFO WHERE SERVER_NAME = ? "
    "GROUP BY SCAN_DATE ORDER BY SCAN_DATE DESC");
inline const QString kFullScansOfServer = QStringLiteral(
    "SELECT SCAN_ID, SCAN_DATE FROM TOLVANE_TBL_SCAN_INFO WHERE SCAN_TYPE IN (1, -1) AND DOAMIN_NAME = ? AND "
    "SERVER_NAME = ?");
// The day's full scan taken over by another: not complete until that one has read its logs. The
// scan time is bound as a date-time, the same moment under every login language.
inline const QString kUpdateScanDate =
    QStringLiteral("UPDATE TOLVANE_TBL_SCAN_INFO SET SCAN_DATE = ?, SCAN_TYPE = -1 WHERE SCAN_ID = ?");
inline const QString kCompleteScan = QStringLiteral("UPDATE TOLVANE_TBL_SCAN_INFO SET SCAN_TYPE = ? WHERE SCAN_ID = ?");
// Answers the new row's SCAN_ID, so that the scan takes its own id, not the largest of a table
// that other scans write as well.
inline const QString kInsertScanInfo = QString::fromLatin1(CMorvikDatabase::kInsertScanInfoSql);
inline const QString kMaxScanId = QStringLiteral("SELECT MAX(SCAN_ID) from Tolvane_tbl_scan_info");
inline const QString kInsertUserAddress = QStringLiteral("EXEC InsertUserAddress ?, ?, ?, ?");
inline const QString kInsertInfoStoreSize = QStringLiteral("EXEC InsertInfoStoreSize ?, ?, ?, ?");
inline const QString kInsertMailBoxSize = QStringLiteral("EXEC InsertMailBoxSize ?, ?, ?, ?, ?");
inline const QString kInsertInfoStoreNameAndSize = QStringLiteral("EXEC InsertInfoStoreNameAndSize ?, ?, ?, ?, ?, ?, ?, ?");
inline const QString kInsertMsgLogInfo =
    QStringLiteral("EXEC InsertMSGLogInfo ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?");
inline const QString kInsertIisLog = QStringLiteral("EXEC InsertIISLog ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?");

inline const QString kUserAddressTable = QStringLiteral("TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO");
inline const QString kUserNameColumn = QStringLiteral("EXCHANGE_USER_NAME");
inline const QString kUserMailColumn = QStringLiteral("EXCHANGE_USER_MAIL_ADDRESS");
} // namespace ScanSql
