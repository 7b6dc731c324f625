#pragma once
// What a registered server's schedules mean to the Settings tab: its scheduled tasks go with it
// when it is removed, and the status pane shows when its next scan runs. A server's schedules
// are those of the schedule list (ForEachScheduleOfServer).

#include <QString>

// Deletes the server's scan and report tasks (a running one is ended first) and, for each task
// deleted, its schedule file and a report schedule's filter file; a task that cannot be deleted
// keeps its files. Tasks of other programs and of other servers are never touched. 1 when the
// task store was walked, 0 when it cannot be opened or enumerated.
int RemoveSchedulesOfServer(const QString& server);

// The earliest next run of the server's scan schedules as the schedule list writes times
// ("3/5/2024 02:07 PM"), or "Never" when none runs again; false, with nextScan unchanged, when
// the task store cannot be opened or enumerated.
bool NextScanTimeOfServer(const QString& server, QString& nextScan);
