#pragma once
// The deletion of a server's scanned records: all of them (mode 1: the tracking and web-mail
// log rows, users, store and mailbox sizes, and the server's host row), or the tracking and
// web-mail log rows of a period (mode 2). The scan history (TOLVANE_TBL_SCAN_INFO), the
// server's Exchange id and the address table stay, so the last scan date is kept.
//
// The statements of one deletion run in one transaction: when one fails, none has deleted
// anything.

#include "platform/win/ErrorText.h"

#include <QDateTime>
#include <QString>

class CMorvikODBCRecordSet;

// 1 when every statement succeeded, 0 with the reason in the error record otherwise. Mode 2
// deletes whole days, from the day of from to the day of to, both included.
int DeleteScanRecords(CErrorInfo& error, int mode, const QDateTime& from, const QDateTime& to,
                      CMorvikODBCRecordSet* recordSet, const QString& server);
