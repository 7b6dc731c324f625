#pragma once
// Task Scheduler 1.0's trigger record, its constants and the trigger evaluator: when a trigger
// fires next, in local wall-clock time.
//
// The Type members are kept apart rather than overlaid, so each kind reads only its own
// fields; a record set to zeros and then filled for one kind means what it does on Windows.
//
// Evaluation rules, where Task Scheduler leaves them to us:
// - every kind fires at the start time on each day it names, from the begin date on and,
//   with TASK_TRIGGER_FLAG_HAS_END_DATE, up to and including the end date;
// - a weekly interval counts whole weeks from the week of the begin date, weeks starting on
//   Sunday (TASK_SUNDAY is bit 0); a daily interval counts days from the begin date;
// - a day of the month that a month lacks (31 in April) does not fire in that month; week 5
//   (TASK_LAST_WEEK) is the last such weekday of the month;
// - repetition (MinutesInterval within MinutesDuration) adds starts after each start of the day;
// - a start time that the clock skips when summer time begins fires at the first minute that
//   exists after it; a start time that occurs twice when it ends fires once, the first time;
// - event triggers (idle, system start, logon) have no time: they never come due here; a logon
//   trigger fires when the launcher is told of a logon (LogonEntry.h) on a day from its begin
//   date to its end date.

#include "platform/win/WinTypes.h"

#include <QDateTime>
#include <QTimeZone>
#include <optional>

enum TASK_TRIGGER_TYPE : int {
    TASK_TIME_TRIGGER_ONCE = 0,
    TASK_TIME_TRIGGER_DAILY = 1,
    TASK_TIME_TRIGGER_WEEKLY = 2,
    TASK_TIME_TRIGGER_MONTHLYDATE = 3,
    TASK_TIME_TRIGGER_MONTHLYDOW = 4,
    TASK_EVENT_TRIGGER_ON_IDLE = 5,
    TASK_EVENT_TRIGGER_AT_SYSTEMSTART = 6,
    TASK_EVENT_TRIGGER_AT_LOGON = 7,
};

// Weekdays, months and weeks of the month as Task Scheduler numbers them.
constexpr WORD TASK_SUNDAY = 0x1;
constexpr WORD TASK_MONDAY = 0x2;
constexpr WORD TASK_TUESDAY = 0x4;
constexpr WORD TASK_WEDNESDAY = 0x8;
constexpr WORD TASK_THURSDAY = 0x10;
constexpr WORD TASK_FRIDAY = 0x20;
constexpr WORD TASK_SATURDAY = 0x40;
constexpr WORD TASK_JANUARY = 0x1;
constexpr WORD TASK_DECEMBER = 0x800;
constexpr WORD TASK_FIRST_WEEK = 1;
constexpr WORD TASK_LAST_WEEK = 5;

constexpr DWORD TASK_TRIGGER_FLAG_HAS_END_DATE = 0x1;
constexpr DWORD TASK_TRIGGER_FLAG_KILL_AT_DURATION_END = 0x2;
constexpr DWORD TASK_TRIGGER_FLAG_DISABLED = 0x4;

// The size Task Scheduler expects in cbTriggerSize.
constexpr WORD kTaskTriggerSize = 48;

struct DAILY { WORD DaysInterval = 0; bool operator==(const DAILY&) const = default; };
struct WEEKLY { WORD WeeksInterval = 0; WORD rgfDaysOfTheWeek = 0; bool operator==(const WEEKLY&) const = default; };
struct MONTHLYDATE { DWORD rgfDays = 0; WORD rgfMonths = 0; bool operator==(const MONTHLYDATE&) const = default; };
struct MONTHLYDOW
{
    WORD wWhichWeek = 0;
    WORD rgfDaysOfTheWeek = 0;
    WORD rgfMonths = 0;
    bool operator==(const MONTHLYDOW&) const = default;
};

struct TRIGGER_TYPE_UNION
{
    DAILY Daily;
    WEEKLY Weekly;
    MONTHLYDATE MonthlyDate;
    MONTHLYDOW MonthlyDOW;
    bool operator==(const TRIGGER_TYPE_UNION&) const = default;
};

struct TASK_TRIGGER
{
    WORD cbTriggerSize = 0;
    WORD Reserved1 = 0;
    WORD wBeginYear = 0;
    WORD wBeginMonth = 0;
    WORD wBeginDay = 0;
    WORD wEndYear = 0;
    WORD wEndMonth = 0;
    WORD wEndDay = 0;
    WORD wStartHour = 0;
    WORD wStartMinute = 0;
    DWORD MinutesDuration = 0;
    DWORD MinutesInterval = 0;
    DWORD rgFlags = 0;
    TASK_TRIGGER_TYPE TriggerType = TASK_TIME_TRIGGER_ONCE;
    TRIGGER_TYPE_UNION Type;
    WORD Reserved2 = 0;
    WORD wRandomMinutesInterval = 0;

    bool operator==(const TASK_TRIGGER&) const = default;
};
// Sets the size, the begin date and the start time (hour and minute) from a local moment.
void SetTriggerStart(TASK_TRIGGER& trigger, const QDate& date, const QTime& time);
inline void SetTriggerStart(TASK_TRIGGER& trigger, const QDateTime& start)
{
    SetTriggerStart(trigger, start.date(), start.time());
}

// Whether Task Scheduler would accept the record (see ITaskTrigger::SetTrigger).
bool IsValidTrigger(const TASK_TRIGGER& trigger);
// Whether the trigger fires at times at all (the time kinds), rather than on events.
bool IsTimeTrigger(const TASK_TRIGGER& trigger);

// Whether the trigger is a logon trigger that fires at a logon on that day: valid, not
// disabled, and the day within its begin and end dates.
bool FiresAtLogon(const TASK_TRIGGER& trigger, const QDate& day);

// The first moment strictly after `after` at which the trigger fires, in the given zone's wall
// clock; none when it never fires again (or fires on events only, or is disabled).
std::optional<QDateTime> NextTriggerTime(const TASK_TRIGGER& trigger, const QDateTime& after,
                                         const QTimeZone& zone = QTimeZone::systemTimeZone());
