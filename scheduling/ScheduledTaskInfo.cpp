/*
 * Turns a filled-in schedule record into one saved task with one trigger, and tests or removes
 * tasks by name. Callers fill the string members, call one of the trigger setters, which all start
 * from SetTriggerBase, and then CreateScheduledTask, which copies the strings, m_trigger and the
 * account into a new work item and saves it last. The static operations use no record and create
 * their own scheduler object. A failed step of the creation goes to stderr with the name of the
 * call before its HRESULT is returned.
 */
#include "scheduling/ScheduledTaskInfo.h"

#include "platform/tasks/ProgramName.h"
#include "platform/tasks/SecretBuffer.h"
#include "platform/tasks/TaskScheduler.h"

#include <cstdio>

namespace {

HRESULT Failed(const char* call, HRESULT hr)
{
    std::fprintf(stderr, "Failed calling %s, error = 0x%x\n", call, static_cast<unsigned>(hr));
    return hr;
}

} // namespace

HRESULT SetTaskAccount(ITask& task, const QString& accountName, const QString& password)
{
    // One place in each buffer is for the closing zero, so 512 and 255 characters are the longest
    // texts that fit.
    CSecretBuffer<513> name;
    CSecretBuffer<256> secret;
    HRESULT hr = E_INVALIDARG;
    if (name.Assign(accountName) && secret.Assign(password))
        hr = task.SetAccountInformation(name.Data(), secret.Data());
    // Both wipes run on the refused path too, since the name may already be in its buffer when the
    // password does not fit.
    name.Wipe();
    secret.Wipe();
    return hr;
}

DWORD MonthDayBit(int dayOfMonth)
{
    // The range test comes first because a shift by a negative count or by 32 is undefined; day 15
    // gives 0x4000, day 31 gives 0x40000000.
    return dayOfMonth >= 1 && dayOfMonth <= 31 ? DWORD(1) << (dayOfMonth - 1) : 0;
}

ScheduledTaskInfo::ScheduledTaskInfo() = default;

ScheduledTaskInfo::~ScheduledTaskInfo()
{
    WipeSecret(m_strAccountPassword);
}

HRESULT ScheduledTaskInfo::CreateScheduledTask()
{
    std::unique_ptr<ITaskScheduler> scheduler;
    HRESULT hr = CoCreateTaskScheduler(&scheduler);
    if (FAILED(hr))
        return Failed("CoCreateInstance", hr);
    std::unique_ptr<ITask> task;
    hr = scheduler->NewWorkItem(m_strTaskName, &task);
    scheduler.reset();
    if (FAILED(hr))
        return Failed("ITaskScheduler::NewWorkItem", hr);

    task->SetApplicationName(m_strApplication);
    task->SetParameters(m_strParameters);
    task->SetWorkingDirectory(m_strWorkingDirectory);

    WORD index = 0;
    std::unique_ptr<ITaskTrigger> trigger;
    if (FAILED(hr = task->CreateTrigger(&index, &trigger)))
        return Failed("ITask::CreateTrigger", hr);
    hr = trigger->SetTrigger(&m_trigger);
    trigger.reset();
    if (FAILED(hr))
        return Failed("ITaskTrigger::SetTrigger", hr);

    if (FAILED(hr = SetTaskAccount(*task, m_strAccountName, m_strAccountPassword)))
        return Failed("ITask::SetAccountInformation", hr);

    if (FAILED(hr = task->Save()))
        return Failed("IPersistFile::Save", hr);
    return S_OK;
}

void ScheduledTaskInfo::SetTriggerBase(const QDateTime& date, const QDateTime& time, TASK_TRIGGER_TYPE type)
{
    // A fresh value drops the kind-specific fields of an earlier setter call, so the last setter
    // called decides the whole trigger.
    m_trigger = TASK_TRIGGER{};
    // A value given in UTC is converted first: two hours ahead of UTC, 23:30 on March 5 becomes
    // the date March 6 and the time 01:30.
    SetTriggerStart(m_trigger, date.toLocalTime().date(), time.toLocalTime().time());
    m_trigger.TriggerType = type;
}

void ScheduledTaskInfo::SetOnceTrigger(const QDateTime& date, const QDateTime& time)
{
    SetTriggerBase(date, time, TASK_TIME_TRIGGER_ONCE);
    m_trigger.Type.Daily.DaysInterval = 1;
}

void ScheduledTaskInfo::SetDailyTrigger(const QDateTime& date, const QDateTime& time)
{
    SetTriggerBase(date, time, TASK_TIME_TRIGGER_DAILY);
    m_trigger.Type.Daily.DaysInterval = 1;
}

void ScheduledTaskInfo::SetWeeklyTrigger(const QDateTime& start, WORD weekdayMask)
{
    SetTriggerBase(start, start, TASK_TIME_TRIGGER_WEEKLY);
    m_trigger.Type.Weekly.WeeksInterval = 1;
    m_trigger.Type.Weekly.rgfDaysOfTheWeek = weekdayMask;
}

void ScheduledTaskInfo::SetMonthlyDateTrigger(const QDateTime& start, WORD monthMask, int dayOfMonth)
{
    SetTriggerBase(start, start, TASK_TIME_TRIGGER_MONTHLYDATE);
    m_trigger.Type.MonthlyDate.rgfDays = MonthDayBit(dayOfMonth);
    m_trigger.Type.MonthlyDate.rgfMonths = monthMask;
}

void ScheduledTaskInfo::SetMonthlyDowTrigger(const QDateTime& start, WORD monthMask, WORD weekdayBit, WORD whichWeek)
{
    SetTriggerBase(start, start, TASK_TIME_TRIGGER_MONTHLYDOW);
    m_trigger.Type.MonthlyDOW.wWhichWeek = whichWeek;
    m_trigger.Type.MonthlyDOW.rgfDaysOfTheWeek = weekdayBit;
    m_trigger.Type.MonthlyDOW.rgfMonths = monthMask;
}

bool ScheduledTaskInfo::IsScheduleNameFree(const QString& name)
{
    std::unique_ptr<ITaskScheduler> scheduler;
    if (FAILED(CoCreateTaskScheduler(&scheduler)))
        return true;
    std::unique_ptr<ITask> task;
    if (scheduler->Activate(name, &task) != S_OK)
        return true;
    QString application;
    if (FAILED(task->GetApplicationName(&application)))
        return true;
    // A task of another program leaves the name free here, yet NewWorkItem refuses it later, so
    // callers still need the result of CreateScheduledTask.
    return !IsProgramApplication(application);
}

int ScheduledTaskInfo::StopAndDeleteTask(const QString& name)
{
    std::unique_ptr<ITaskScheduler> scheduler;
    if (FAILED(CoCreateTaskScheduler(&scheduler)))
        return 1;
    std::unique_ptr<ITask> task;
    if (FAILED(scheduler->Activate(name, &task)))
        return 1;
    HRESULT status = 0;
    if (FAILED(task->GetStatus(&status)))
        return 1;
    if (status == SCHED_S_TASK_RUNNING && FAILED(task->Terminate()))
        return 1;
    // The task object is let go before its item is deleted by name.
    task.reset();
    return SUCCEEDED(scheduler->Delete(name)) ? 0 : 1;
}
