#pragma once
// The scheduled tasks of one registered server, found through the task store: a scan
// schedule whose SchScan/<name>.ini names the server as "ExchangeServerName", a report
// schedule whose RepScheduleDir/<name>.ini section names it as "Server Name".

#include "platform/win/SystemTime.h"

#include <QString>

// Deletes the server's tasks (ending a running one first) and, for each deleted task, its
// schedule file and a report schedule's filter file. 0 when the task store cannot be read.
int RemoveSchedulesOfServer(const QString& server);

// The earliest next run of the server's scan schedules, written as the schedule list writes
// times; false, with nextScan unchanged, when the task store cannot be read.
bool NextScanTimeOfServer(const QString& server, QString& nextScan);

// A time as the schedule list writes it: month/day/year and a 12-hour time ("3/5/2024 02:07 PM").
QString ScheduleTimeText(const SYSTEMTIME& time);
