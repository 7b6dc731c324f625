#pragma once
// The work item of a report schedule: the record the report-schedule wizard fills (see
// TaskConventions.h for its application, parameters and folder), the five operations that
// fill its one trigger, the operation that saves it as a task, the test whether one of the
// program's own tasks holds a name, and the removal of a task by name.
//
// The wizard's finish: fill the strings, call one trigger operation, then
// CreateScheduledTask(). The run-as password is handed to the task store in a fixed buffer
// that is wiped right after; the store keeps no password, and the record wipes its own copy
// when it goes. COM needs no initialisation here.

#include "platform/tasks/TaskTrigger.h"
#include "platform/win/SystemErrors.h"

#include <QDateTime>
#include <QString>

class ITask;

class ScheduledTaskInfo
{
public:
    ScheduledTaskInfo();
    ~ScheduledTaskInfo();
    ScheduledTaskInfo(const ScheduledTaskInfo&) = delete;
    ScheduledTaskInfo& operator=(const ScheduledTaskInfo&) = delete;

    // S_OK when the work item was saved, else the HRESULT of the first step that failed (the
    // HRESULT of ERROR_FILE_EXISTS when any work item holds the name, E_INVALIDARG for a trigger
    // the store refuses or an account name above 512 or a password above 255 characters);
    // nothing is left behind on a failure.
    HRESULT CreateScheduledTask();

    // Each sets the whole trigger: size 48, begin date from the date value and start time from
    // the time value (both read in local time), then the kind. A day of the month outside 1 to
    // 31 sets no day, so the store refuses the trigger.
    void SetOnceTrigger(const QDateTime& date, const QDateTime& time);
    void SetDailyTrigger(const QDateTime& date, const QDateTime& time);
    void SetWeeklyTrigger(const QDateTime& start, WORD weekdayMask);
    void SetMonthlyDateTrigger(const QDateTime& start, WORD monthMask, int dayOfMonth);
    void SetMonthlyDowTrigger(const QDateTime& start, WORD monthMask, WORD weekdayBit, WORD whichWeek);

    // False when a work item of that name exists and runs the program; true otherwise, also
    // when the store cannot be read.
    static bool IsScheduleNameFree(const QString& name);
    // 0 when the work item was deleted (a running one is ended first), 1 when anything failed.
    static int StopAndDeleteTask(const QString& name);

    QString m_strTaskName;
    QString m_strApplication;
    QString m_strParameters;
    QString m_strWorkingDirectory;
    TASK_TRIGGER m_trigger;
    QString m_strAccountName;
    QString m_strAccountPassword;

private:
    void SetTriggerBase(const QDateTime& date, const QDateTime& time, TASK_TRIGGER_TYPE type);
};

// Hands the account to the task through two fixed buffers of 513 and 256 characters, which
// are overwritten with zeros right after, whatever the result; E_INVALIDARG when a text does
// not fit.
HRESULT SetTaskAccount(ITask& task, const QString& accountName, const QString& password);

// A day of the month as its bit in MonthlyDate.rgfDays (day 1 bit 0); 0 outside 1 to 31.
DWORD MonthDayBit(int dayOfMonth);
