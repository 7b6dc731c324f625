/*
 * Builds one task from the members of CTask and saves it, replacing an existing item of the name
 * when asked. CreateTask checks the input, frees the name, sets the program, account and flags on
 * a new item, then the start and end of its trigger, and has FillType add the kind-specific part.
 * FillType turns the trigger members into the bit masks of the task store with help from the three
 * mask getters and MonthDayBit. Save comes last, and an error from a checked step returns at once.
 */
#include "scheduling/Task.h"

#include "platform/tasks/SecretBuffer.h"
#include "platform/tasks/TaskScheduler.h"
#include "scheduling/ScheduledTaskInfo.h"

namespace {

// Monday first, as the wizard's flags are.
const WORD kWeekdayBitsFromMonday[7] = {TASK_MONDAY, TASK_TUESDAY,  TASK_WEDNESDAY, TASK_THURSDAY,
                                        TASK_FRIDAY, TASK_SATURDAY, TASK_SUNDAY};
const char* const kWeekNames[5] = {"First", "Second", "Third", "Fourth", "Last"};
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Sets only the trigger type and its Type fields; CreateTask has already put the start and end
// into t.
void FillType(const CTask& task, TASK_TRIGGER& t)
{
    switch (task.m_nTriggerKind) {
    case 1:
        t.TriggerType = TASK_TIME_TRIGGER_ONCE;
        break;
    case 2:
        if (task.m_nDailyKind == 0 || task.m_nDailyKind == 2) {
            t.TriggerType = TASK_TIME_TRIGGER_DAILY;
            t.Type.Daily.DaysInterval = task.m_nDailyKind == 0 ? 1 : static_cast<WORD>(task.m_nDaysInterval);
        } else if (task.m_nDailyKind == 1) {
            // A daily trigger has no weekday mask, so weekdays become a weekly one; with Sunday as
            // bit 0 the mask is 2 + 4 + 8 + 16 + 32 = 62.
            t.TriggerType = TASK_TIME_TRIGGER_WEEKLY;
            t.Type.Weekly.WeeksInterval = 1;
            t.Type.Weekly.rgfDaysOfTheWeek = 62; // Monday to Friday
        }
        break;
    case 3: {
        t.TriggerType = TASK_TIME_TRIGGER_WEEKLY;
        t.Type.Weekly.WeeksInterval = static_cast<WORD>(task.m_nWeeksInterval & 0xFFFF);
        WORD mask = 0;
        // The null test is part of the loop condition, so absent flags give mask 0; Monday and
        // Wednesday checked give 2 | 8 = 10.
        for (int i = 0; i < 7 && task.m_pWeekdayFlags != nullptr; ++i)
            if (task.m_pWeekdayFlags[i])
                mask |= kWeekdayBitsFromMonday[i];
        t.Type.Weekly.rgfDaysOfTheWeek = mask;
        break;
    }
    case 4:
        if (task.m_nMonthlyKind == 1) {
            t.TriggerType = TASK_TIME_TRIGGER_MONTHLYDATE;
            t.Type.MonthlyDate.rgfDays = MonthDayBit(task.m_nDayOfMonth);
            t.Type.MonthlyDate.rgfMonths = task.GetMonthMask();
        } else if (task.m_nMonthlyKind == 2) {
            t.TriggerType = TASK_TIME_TRIGGER_MONTHLYDOW;
            t.Type.MonthlyDOW.wWhichWeek = task.GetWhichWeek();
            t.Type.MonthlyDOW.rgfDaysOfTheWeek = task.GetDayOfWeekMask();
            t.Type.MonthlyDOW.rgfMonths = task.GetMonthMask();
        }
        break;
    default:
        t.TriggerType = TASK_EVENT_TRIGGER_AT_LOGON;
        break;
    }
}

} // namespace

CTask::CTask() = default;

CTask::~CTask()
{
    WipeSecret(m_strAccountPassword);
}

WORD CTask::GetMonthMask() const
{
    // January and December give 1 | 0x800 = 0x801; with no flag array the mask is 0.
    WORD mask = 0;
    for (int i = 0; i < 12 && m_pMonthFlags != nullptr; ++i)
        if (m_pMonthFlags[i])
            mask |= static_cast<WORD>(1u << i);
    return mask;
}

WORD CTask::GetWhichWeek() const
{
    // The match is exact, letter case included; "Third" is at index 2 and gives 3.
    for (int i = 0; i < 5; ++i)
        if (m_strWhichWeek == QLatin1String(kWeekNames[i]))
            return static_cast<WORD>(i + 1);
    return 0;
}

WORD CTask::GetDayOfWeekMask() const
{
    // This table starts with Sunday, unlike kWeekdayBitsFromMonday, because the index is the bit
    // number: "Tuesday" gives 1 << 2 = 4.
    for (int i = 0; i < 7; ++i)
        if (m_strWeekdayName == QLatin1String(kDayNames[i]))
            return static_cast<WORD>(1u << i);
    return 0;
}

HRESULT CTask::CreateTask(const QString& name, BOOL failIfExists)
{
    if (m_stStart.wYear == 0 || name.isEmpty() || m_strApplication.isEmpty())
        return E_FAIL;
    std::unique_ptr<ITaskScheduler> scheduler;
    HRESULT hr = CoCreateTaskScheduler(&scheduler);
    if (FAILED(hr))
        return hr;
    {
        std::unique_ptr<ITask> existing;
        if (scheduler->Activate(name, &existing) == S_OK) {
            // The opened item is released before the error return or the deletion by name.
            existing.reset();
            if (failIfExists)
                return HResultFromWin32(ERROR_FILE_EXISTS);
            std::unique_ptr<ITaskScheduler> remover;
            // The old item must go before NewWorkItem, which refuses a name that is in use.
            if (FAILED(hr = CoCreateTaskScheduler(&remover)) || FAILED(hr = remover->Delete(name)))
                return hr;
        }
    }
    std::unique_ptr<ITask> task;
    if (FAILED(hr = scheduler->NewWorkItem(name, &task)))
        return hr;

    task->SetApplicationName(m_strApplication);
    if (!m_strParameters.isEmpty())
        task->SetParameters(m_strParameters);
    if (!m_strWorkingDirectory.isEmpty())
        task->SetWorkingDirectory(m_strWorkingDirectory);
    if (m_bWindowsNT && FAILED(hr = SetTaskAccount(*task, m_strAccountName, m_strAccountPassword)))
        return hr;
    if (!m_strComment.isEmpty())
        task->SetComment(m_strComment);
    task->SetFlags(TASK_FLAG_DONT_START_IF_ON_BATTERIES | TASK_FLAG_KILL_IF_GOING_ON_BATTERIES |
                   (m_bWindowsNT ? TASK_FLAG_INTERACTIVE : 0));

    WORD index = 0;
    std::unique_ptr<ITaskTrigger> trigger;
    if (FAILED(hr = task->CreateTrigger(&index, &trigger)))
        return hr;
    TASK_TRIGGER t;
    // Seconds are not passed on: a start of 14:07:55 gives 14:07.
    SetTriggerStart(t, QDate(m_stStart.wYear, m_stStart.wMonth, m_stStart.wDay), QTime(m_stStart.wHour, m_stStart.wMinute));
    if (m_stEnd.wYear != 0) {
        t.rgFlags = TASK_TRIGGER_FLAG_HAS_END_DATE;
        t.wEndYear = m_stEnd.wYear;
        t.wEndMonth = m_stEnd.wMonth;
        t.wEndDay = m_stEnd.wDay;
    }
    FillType(*this, t);
    if (FAILED(hr = trigger->SetTrigger(&t)))
        return hr;
    trigger.reset();
    return task->Save();
}
