/*
 * Judges trigger records and finds their next start by walking the calendar day by day.
 * NextTriggerTime validates the record first, asks FiresOnDay about the candidate days and turns
 * the wall-clock starts it tries into real moments through ResolveWallClock. Validation has to
 * come first because FiresOnDay divides by the daily and weekly intervals without looking for
 * zero. FiresAtLogon is the counterpart for logon triggers and compares dates only. Nothing is
 * kept between calls.
 */
#include "platform/tasks/TaskTrigger.h"

namespace {

// Starts are looked for this many days ahead: far enough for a trigger that names only
// 29 February, which may wait eight years (2096 to 2104).
constexpr int kSearchDays = 3000;
constexpr WORD kAllWeekdays = 0x7F;
constexpr WORD kAllMonths = 0xFFF;

QDate BeginDate(const TASK_TRIGGER& t)
{
    return QDate(t.wBeginYear, t.wBeginMonth, t.wBeginDay);
}

// A null date stands for no end. IsValidTrigger refuses a flagged end date that is not a real day,
// so after validation an invalid result can only mean that the flag is unset.
QDate EndDate(const TASK_TRIGGER& t)
{
    if (!(t.rgFlags & TASK_TRIGGER_FLAG_HAS_END_DATE))
        return {};
    return QDate(t.wEndYear, t.wEndMonth, t.wEndDay);
}

bool IsMask(DWORD value, DWORD all)
{
    return value != 0 && (value & ~all) == 0;
}

int WeekdayBit(const QDate& day)
{
    return 1 << (day.dayOfWeek() % 7); // Sunday is bit 0
}

bool InMonths(WORD months, const QDate& day)
{
    return (months >> (day.month() - 1)) & 1;
}

bool FiresOnDay(const TASK_TRIGGER& t, const QDate& begin, const QDate& day)
{
    switch (t.TriggerType) {
    case TASK_TIME_TRIGGER_ONCE:
        return day == begin;
    case TASK_TIME_TRIGGER_DAILY:
        return begin.daysTo(day) % t.Type.Daily.DaysInterval == 0;
    case TASK_TIME_TRIGGER_WEEKLY: {
        if (!(t.Type.Weekly.rgfDaysOfTheWeek & WeekdayBit(day)))
            return false;
        // Weeks are counted from the Sunday on or before the begin date. With a Wednesday begin
        // and an interval of 2, the next Monday is 8 days after that Sunday, 8 / 7 = 1, and is
        // skipped; the Monday at 15 days gives 2 and fires.
        const QDate firstSunday = begin.addDays(-(begin.dayOfWeek() % 7));
        return (firstSunday.daysTo(day) / 7) % t.Type.Weekly.WeeksInterval == 0;
    }
    case TASK_TIME_TRIGGER_MONTHLYDATE:
        return InMonths(t.Type.MonthlyDate.rgfMonths, day) && ((t.Type.MonthlyDate.rgfDays >> (day.day() - 1)) & 1);
    case TASK_TIME_TRIGGER_MONTHLYDOW: {
        const MONTHLYDOW& m = t.Type.MonthlyDOW;
        if (!InMonths(m.rgfMonths, day) || !(m.rgfDaysOfTheWeek & WeekdayBit(day)))
            return false;
        // In a 30-day month this accepts the 24th to the 30th, so the last such weekday is found
        // whether the month has four or five of them.
        if (m.wWhichWeek == TASK_LAST_WEEK)
            return day.day() + 7 > day.daysInMonth();
        return (day.day() - 1) / 7 + 1 == m.wWhichWeek;
    }
    default:
        return false;
    }
}

// The moment a wall-clock time of the zone stands for: the first of two when the clock goes
// back over it, the moment the clock jumps when it skips it.
QDateTime ResolveWallClock(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    // Reading the wall time as if it were UTC gives a plain number of seconds from which a zone
    // offset can be subtracted.
    const qint64 wall = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
    const auto offsetAt = [&zone](qint64 utc) {
        return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc()));
    };
    const int before = offsetAt(wall - 86400);
    const int after = offsetAt(wall + 86400);
    std::optional<qint64> best;
    for (const int offset : {before, after}) {
        const qint64 utc = wall - offset;
        // An offset counts only if the zone really uses it at the resulting moment. For 02:30
        // skipped by a jump from UTC-5 to UTC-4, the candidates 07:30 and 06:30 UTC both fail, and
        // the search below from 06:30 finds the jump at 07:00 UTC.
        if (offsetAt(utc) == offset && (!best || utc < *best))
            best = utc;
    }
    if (!best) {
        const QTimeZone::OffsetData jump =
            zone.nextTransition(QDateTime::fromSecsSinceEpoch(wall - after, QTimeZone::utc()));
        best = jump.atUtc.isValid() ? jump.atUtc.toSecsSinceEpoch() : wall - before;
    }
    return QDateTime::fromSecsSinceEpoch(*best, zone);
}

} // namespace

void SetTriggerStart(TASK_TRIGGER& t, const QDate& date, const QTime& time)
{
    t.cbTriggerSize = kTaskTriggerSize;
    t.wBeginYear = static_cast<WORD>(date.year());
    t.wBeginMonth = static_cast<WORD>(date.month());
    t.wBeginDay = static_cast<WORD>(date.day());
    t.wStartHour = static_cast<WORD>(time.hour());
    t.wStartMinute = static_cast<WORD>(time.minute());
}

bool IsTimeTrigger(const TASK_TRIGGER& t)
{
    return t.TriggerType >= TASK_TIME_TRIGGER_ONCE && t.TriggerType <= TASK_TIME_TRIGGER_MONTHLYDOW;
}

bool IsValidTrigger(const TASK_TRIGGER& t)
{
    if (t.cbTriggerSize != kTaskTriggerSize)
        return false;
    if (t.TriggerType < TASK_TIME_TRIGGER_ONCE || t.TriggerType > TASK_EVENT_TRIGGER_AT_LOGON)
        return false;
    const QDate begin = BeginDate(t);
    if (!begin.isValid() || t.wStartHour > 23 || t.wStartMinute > 59)
        return false;
    if (t.rgFlags & TASK_TRIGGER_FLAG_HAS_END_DATE) {
        const QDate end = EndDate(t);
        if (!end.isValid() || end < begin)
            return false;
    }
    if (t.MinutesInterval != 0 && t.MinutesDuration <= t.MinutesInterval)
        return false;
    switch (t.TriggerType) {
    case TASK_TIME_TRIGGER_DAILY:
        return t.Type.Daily.DaysInterval != 0;
    case TASK_TIME_TRIGGER_WEEKLY:
        return t.Type.Weekly.WeeksInterval != 0 && IsMask(t.Type.Weekly.rgfDaysOfTheWeek, kAllWeekdays);
    case TASK_TIME_TRIGGER_MONTHLYDATE:
        return IsMask(t.Type.MonthlyDate.rgfDays, 0x7FFFFFFF) && IsMask(t.Type.MonthlyDate.rgfMonths, kAllMonths);
    case TASK_TIME_TRIGGER_MONTHLYDOW:
        return t.Type.MonthlyDOW.wWhichWeek >= TASK_FIRST_WEEK && t.Type.MonthlyDOW.wWhichWeek <= TASK_LAST_WEEK &&
               IsMask(t.Type.MonthlyDOW.rgfDaysOfTheWeek, kAllWeekdays) && IsMask(t.Type.MonthlyDOW.rgfMonths, kAllMonths);
    default:
        return true;
    }
}

bool FiresAtLogon(const TASK_TRIGGER& t, const QDate& day)
{
    if (t.TriggerType != TASK_EVENT_TRIGGER_AT_LOGON || !IsValidTrigger(t) || (t.rgFlags & TASK_TRIGGER_FLAG_DISABLED))
        return false;
    const QDate end = EndDate(t);
    return day >= BeginDate(t) && (!end.isValid() || day <= end);
}

std::optional<QDateTime> NextTriggerTime(const TASK_TRIGGER& t, const QDateTime& after, const QTimeZone& zone)
{
    if (!IsValidTrigger(t) || !IsTimeTrigger(t) || (t.rgFlags & TASK_TRIGGER_FLAG_DISABLED))
        return std::nullopt;
    const QDate begin = BeginDate(t);
    const QDate end = EndDate(t);
    const QTime start(t.wStartHour, t.wStartMinute);
    // Rounded up, and a start exactly at the end of the duration is left out: 60 minutes every 15
    // give (60 + 14) / 15 = 4 starts, at 0, 15, 30 and 45.
    const qint64 repeats = t.MinutesInterval == 0 ? 1 : (t.MinutesDuration + t.MinutesInterval - 1) / t.MinutesInterval;
    // Starts of an earlier day may repeat into the day of `after`.
    const qint64 spillDays = 1 + (t.MinutesInterval == 0 ? 0 : (t.MinutesDuration + 1439) / 1440);
    const QDate today = after.toTimeZone(zone).date();
    // The walk begins the duration in whole days, rounded up, plus one day back: 1500 minutes give
    // 1 + 2 = 3 days.
    QDate day = today.addDays(-spillDays);
    if (day < begin)
        day = begin;
    const QDate last = t.TriggerType == TASK_TIME_TRIGGER_ONCE ? begin : today.addDays(kSearchDays);

    std::optional<QDateTime> best;
    for (; day <= last && (!end.isValid() || day <= end); day = day.addDays(1)) {
        if (!FiresOnDay(t, begin, day))
            continue;
        // UTC serves here as a clock without jumps: repeats are added in wall time, and each is
        // then resolved in the zone on its own.
        const QDateTime first(day, start, QTimeZone::utc());
        // Repeats of an earlier day may run past this day's start, so the search ends only at a
        // day that starts after the best moment found.
        if (best && ResolveWallClock(day, start, zone) > *best)
            break;
        for (qint64 k = 0; k < repeats; ++k) {
            const QDateTime wall = first.addSecs(k * t.MinutesInterval * 60);
            const QDateTime moment = ResolveWallClock(wall.date(), wall.time(), zone);
            if (moment > after) {
                if (!best || moment < *best)
                    best = moment;
                break;
            }
        }
    }
    return best;
}
