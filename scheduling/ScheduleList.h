#pragma once
// The schedule list of the Schedule tab: the program's scheduled scans and reports whose
// schedule file names the given server, as six parallel columns of text.

#include "platform/win/SystemErrors.h"
#include "scheduling/TaskConventions.h"

#include <QString>
#include <QStringList>
#include <functional>

class ITask;

// The kinds the list gives.
QString ScanScheduleKind();   // "Schedule Task"
QString ReportScheduleKind(); // "Schedule Report"

// The text of a task status: "Ready", "Running", "" (has not run), "Not Scheduled"; false, with
// the text unchanged, for any other status.
bool TaskStatusText(HRESULT status, QString& text);

// The status text of a task whose last run ended with an exit code other than 0.
QString FailedRunStatusText(); // "Failed"

// Appends one entry per listed task to each list: the schedule's name (the work item's name
// cut at its last "."), the status text ("Ready", "Running", "Not Scheduled" or empty, and
// empty whenever there is no next run; "Failed" when the task does not run and its last run
// failed), the creator, the last and the next run ("3/5/2024 02:07 PM" or "Never") and the
// kind; with `results`, the last line of the schedule's log for a failed last run, else an
// empty text. A task is listed when it runs the program with a schedule argument and its
// schedule file (SchScan/ for scans, RepScheduleDir/ for reports) exists and names the server
// ("ExchangeServerName" of "ScheduleInfo", or "Server Name" of the section named after the
// schedule; compared without regard to case). 1 when the task store was read; 0, with the
// lists untouched, when it cannot be.
int ListSchedules(const QString& currentServer, QStringList& names, QStringList& statuses, QStringList& creators,
                  QStringList& lastRuns, QStringList& nextRuns, QStringList& kinds, QStringList* results = nullptr);

// Calls the visitor with each task of the store that runs the program with a schedule argument
// and whose schedule file exists and names the server (the rule of the list above), with the
// schedule's name and kind. False when the task store cannot be opened or enumerated.
using ScheduleVisitor = std::function<void(ITask& task, const QString& name, ScheduleKind kind)>;
bool ForEachScheduleOfServer(const QString& server, const ScheduleVisitor& visit);
