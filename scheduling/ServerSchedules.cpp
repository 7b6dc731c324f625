/*
 * Walks the scheduled tasks that belong to one server and either deletes them with their files or
 * picks the soonest scan among them. Both functions hand a callback to ForEachScheduleOfServer,
 * and a false result from it ends them before any task or output is changed.
 */
#include "scheduling/ServerSchedules.h"

#include "platform/tasks/TaskScheduler.h"
#include "platform/tasks/TaskTime.h"
#include "scheduling/ScheduleList.h"
#include "scheduling/ScheduledTaskInfo.h"

#include <QFile>
#include <QList>
#include <optional>
#include <tuple>
#include <utility>

namespace {

auto Ordered(const SYSTEMTIME& t)
{
    // Fields run from the largest to the smallest unit, so comparing the tuples compares the
    // times; wDayOfWeek is left out, as the date already fixes it.
    return std::tie(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

bool IsCalendarTime(const SYSTEMTIME& t)
{
    return QDate(t.wYear, t.wMonth, t.wDay).isValid() && QTime(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds).isValid();
}

} // namespace

int RemoveSchedulesOfServer(const QString& server)
{
    // Collected first and deleted after the walk, so the walk never holds a task being deleted.
    QList<std::pair<QString, ScheduleKind>> schedules;
    if (!ForEachScheduleOfServer(server, [&](ITask&, const QString& name, ScheduleKind kind) {
            schedules.append({name, kind});
        }))
        return 0;
    for (const auto& [name, kind] : schedules) {
        if (ScheduledTaskInfo::StopAndDeleteTask(name) == 0)
            RemoveScheduleFiles(kind, name);
    }
    return 1;
}

bool NextScanTimeOfServer(const QString& server, QString& nextScan)
{
    std::optional<SYSTEMTIME> earliest;
    if (!ForEachScheduleOfServer(server, [&](ITask& task, const QString&, ScheduleKind kind) {
            SYSTEMTIME next;
            // Only plain S_OK counts, since a scheduler call can succeed with a code that means no
            // run is due.
            if (kind != ScheduleKind::Scan || task.GetNextRunTime(&next) != S_OK || !IsCalendarTime(next))
                return;
            if (!earliest || Ordered(next) < Ordered(*earliest))
                earliest = next;
        }))
        return false;
    if (!earliest) {
        nextScan = QStringLiteral("Never");
        return true;
    }
    nextScan.clear();
    FormatTaskTime(*earliest, nextScan);
    return true;
}
