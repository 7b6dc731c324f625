/*
 * Walks the task store, picks out the program's scheduled scans and reports that belong to one
 * server, and turns each into a row of display text. ForEachScheduleOfServer does the selection:
 * it takes the kind from the task's parameters, uses kind and name to find the schedule file, and
 * compares the server named there. ListSchedules passes it a visitor that reads status, run times
 * and exit code from the open task and appends them to parallel lists.
 */
#include "scheduling/ScheduleList.h"

#include "data/RegisteredServers.h"
#include "platform/tasks/ProgramName.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/tasks/TaskTime.h"
#include "platform/win/IniFile.h"
#include "scheduling/TaskConventions.h"

#include <QFileInfo>

namespace {

// The server named in the schedule file, or empty when it cannot be read.
QString ScheduleServer(ScheduleKind kind, const QString& name)
{
    const QString path = kind == ScheduleKind::Scan ? ScanScheduleFile(name) : ReportScheduleFile(name);
    if (!QFileInfo::exists(path))
        return {};
    CIniFile ini(path, 1);
    if (!ini.IsOpen())
        return {};
    // A scan keeps its server in a fixed section, while a report's section carries the schedule's
    // own name. A report file renamed by hand therefore no longer matches, and its task drops out
    // of the list.
    const QString section = kind == ScheduleKind::Scan ? QStringLiteral("ScheduleInfo") : name;
    const CIniSection* s = ini.GetSection(section);
    if (s == nullptr)
        return {};
    return s->GetKeyValue(kind == ScheduleKind::Scan ? QStringLiteral("ExchangeServerName") : QStringLiteral("Server Name"));
}

QString RunText(HRESULT hr, const SYSTEMTIME& time)
{
    QString text;
    // The time is looked at only after S_OK, since the caller's SYSTEMTIME starts uninitialised.
    if (hr != S_OK)
        return QStringLiteral("Never");
    return FormatTaskTime(time, text);
}

} // namespace

bool TaskStatusText(HRESULT status, QString& text)
{
    switch (status) {
    case SCHED_S_TASK_READY:
        text = QStringLiteral("Ready");
        return true;
    case SCHED_S_TASK_RUNNING:
        text = QStringLiteral("Running");
        return true;
    case SCHED_S_TASK_HAS_NOT_RUN:
        text.clear();
        return true;
    case SCHED_S_TASK_NOT_SCHEDULED:
        text = QStringLiteral("Not Scheduled");
        return true;
    default:
        return false;
    }
}

QString FailedRunStatusText()
{
    return QStringLiteral("Failed");
}

QString ScanScheduleKind()
{
    return QStringLiteral("Schedule Task");
}

QString ReportScheduleKind()
{
    return QStringLiteral("Schedule Report");
}

bool ForEachScheduleOfServer(const QString& server, const ScheduleVisitor& visit)
{
    std::unique_ptr<ITaskScheduler> scheduler;
    if (FAILED(CoCreateTaskScheduler(&scheduler)))
        return false;
    std::unique_ptr<IEnumWorkItems> items;
    if (FAILED(scheduler->Enum(&items)))
        return false;
    QStringList batch;
    DWORD fetched = 0;
    while (items->Next(1, &batch, &fetched) == S_OK && fetched == 1) {
        // Taking the name out leaves the batch empty for the next call.
        const QString item = batch.takeLast();
        std::unique_ptr<ITask> task;
        // A task that cannot be opened is passed over and does not end the walk.
        if (scheduler->Activate(item, &task) != S_OK)
            continue;
        QString parameters, application;
        task->GetParameters(&parameters);
        task->GetApplicationName(&application);
        if (!IsProgramApplication(application))
            continue;
        const ScheduleKind kind = ScheduleKindOfParameters(parameters);
        if (kind == ScheduleKind::None)
            continue;
        // Cutting at the last dot keeps earlier ones: "Mail.Weekly.job" becomes "Mail.Weekly".
        const qsizetype dot = item.lastIndexOf(QLatin1Char('.'));
        const QString name = dot < 0 ? item : item.left(dot);
        const QString named = ScheduleServer(kind, name);
        // The empty test keeps a schedule without a readable server from being compared at all,
        // even when the wanted server is empty too.
        if (named.isEmpty() || !SameServerName(named, server))
            continue;
        visit(*task, name, kind);
    }
    return true;
}

int ListSchedules(const QString& currentServer, QStringList& names, QStringList& statuses, QStringList& creators,
                  QStringList& lastRuns, QStringList& nextRuns, QStringList& kinds, QStringList* results)
{
    const bool read = ForEachScheduleOfServer(currentServer, [&](ITask& task, const QString& name, ScheduleKind kind) {
        HRESULT status = 0;
        QString statusText;
        if (SUCCEEDED(task.GetStatus(&status)))
            TaskStatusText(status, statusText);
        QString creator;
        task.GetCreator(&creator);
        SYSTEMTIME last, next;
        const HRESULT lastHr = task.GetMostRecentRunTime(&last);
        const HRESULT nextHr = task.GetNextRunTime(&next);
        // This has to come before the exit code test: a one-time task that failed has no next run,
        // yet must still show "Failed".
        if (nextHr != S_OK)
            statusText.clear();
        // A run that failed stays visible until the next one ends, with the reason its log gives.
        QString result;
        DWORD exitCode = 0;
        if (status != SCHED_S_TASK_RUNNING && task.GetExitCode(&exitCode) == S_OK && exitCode != 0) {
            statusText = FailedRunStatusText();
            result = FailedRunReason(kind, name);
        }

        // Every list grows in the same call, so one index means the same schedule in all of them.
        names.append(name);
        statuses.append(statusText);
        creators.append(creator);
        lastRuns.append(RunText(lastHr, last));
        nextRuns.append(RunText(nextHr, next));
        kinds.append(kind == ScheduleKind::Scan ? ScanScheduleKind() : ReportScheduleKind());
        if (results)
            results->append(result);
    });
    return read ? 1 : 0;
}
