// The trigger evaluator over every kind of trigger, in one zone with summer time.
#include "platform/tasks/TaskTrigger.h"

#include <gtest/gtest.h>

namespace {

// The offsets in the expected texts come from this zone: +01:00 in winter and +02:00 in summer.
const QTimeZone kBerlin("Europe/Berlin");

// Only the date and the clock time of the parsed value are used. They are combined again with the
// Berlin zone, so the offset does not come from the zone of the machine.
QDateTime Local(const char* text)
{
    const QDateTime wall = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
    return QDateTime(wall.date(), wall.time(), kBerlin);
}

TASK_TRIGGER Base(TASK_TRIGGER_TYPE type, const char* begin)
{
    TASK_TRIGGER t;
    t.TriggerType = type;
    SetTriggerStart(t, Local(begin));
    return t;
}

TASK_TRIGGER Once(const char* begin)
{
    return Base(TASK_TIME_TRIGGER_ONCE, begin);
}

TASK_TRIGGER Daily(const char* begin, WORD days)
{
    TASK_TRIGGER t = Base(TASK_TIME_TRIGGER_DAILY, begin);
    t.Type.Daily.DaysInterval = days;
    return t;
}

TASK_TRIGGER Weekly(const char* begin, WORD weeks, WORD weekdays)
{
    TASK_TRIGGER t = Base(TASK_TIME_TRIGGER_WEEKLY, begin);
    t.Type.Weekly.WeeksInterval = weeks;
    t.Type.Weekly.rgfDaysOfTheWeek = weekdays;
    return t;
}

// Bit 0 stands for day 1, so day 31 sets bit 30. The day must be from 1 to 31, or the shift is out
// of range.
TASK_TRIGGER MonthlyDate(const char* begin, int day, WORD months)
{
    TASK_TRIGGER t = Base(TASK_TIME_TRIGGER_MONTHLYDATE, begin);
    t.Type.MonthlyDate.rgfDays = 1u << (day - 1);
    t.Type.MonthlyDate.rgfMonths = months;
    return t;
}

// The week is a plain number, while the weekday and the months are bit masks that may name several
// at once.
TASK_TRIGGER MonthlyDow(const char* begin, WORD week, WORD weekday, WORD months)
{
    TASK_TRIGGER t = Base(TASK_TIME_TRIGGER_MONTHLYDOW, begin);
    t.Type.MonthlyDOW.wWhichWeek = week;
    t.Type.MonthlyDOW.rgfDaysOfTheWeek = weekday;
    t.Type.MonthlyDOW.rgfMonths = months;
    return t;
}

// The trigger is taken by value and returned changed, so these helpers can be wrapped around one
// another without altering their argument. The flag is needed as well as the date, since it marks
// the end date as present.
TASK_TRIGGER Ending(TASK_TRIGGER t, WORD year, WORD month, WORD day)
{
    t.rgFlags |= TASK_TRIGGER_FLAG_HAS_END_DATE;
    t.wEndYear = year;
    t.wEndMonth = month;
    t.wEndDay = day;
    return t;
}

// Both values are in minutes. With 30 and 120, a start at 10:00 repeats at 10:30, 11:00 and 11:30.
// Nothing runs at 12:00, when the duration is over.
TASK_TRIGGER Repeating(TASK_TRIGGER t, DWORD interval, DWORD duration)
{
    t.MinutesInterval = interval;
    t.MinutesDuration = duration;
    return t;
}

TASK_TRIGGER WithFlags(TASK_TRIGGER t, DWORD flags)
{
    t.rgFlags |= flags;
    return t;
}

// Month masks count from January in bit 0, so month m is 1 shifted left by m - 1: February 0x2,
// April 0x8, May 0x10.
constexpr WORD kFebruary = 0x2;
constexpr WORD kApril = 0x8;
constexpr WORD kMay = 0x10;

// The next run is strictly later than `after`: a single start at 14:07 asked about at 14:07 has no
// more runs.
struct Row
{
    const char* what;
    TASK_TRIGGER trigger;
    const char* after;
    const char* next; // ISO with the zone's offset, or nullptr for no more runs
};

} // namespace

// Intervals count from the begin date, not from the time asked about: every 3 days from January 30
// gives February 2, then February 5. Weekly intervals count whole weeks: from Wednesday March 6
// with interval 2, Friday March 8 belongs to the first week, the week of March 11 is skipped, and
// Monday March 18 follows.
TEST(Trigger, NextStartOfEveryKind)
{
    // Mask 62 is 2 + 4 + 8 + 16 + 32, Monday to Friday, with Sunday as bit 0. February 2008 has
    // five Fridays, the 1st to the 29th, so the last one and the fourth differ. On March 31, 2024
    // the clock jumps from 02:00 to 03:00, so 02:30 does not exist and the run moves to 03:00. The
    // repetition at 00:30 belongs to the start of the evening before, so looking only at starts of
    // the current day would miss it.
    const Row rows[] = {
        {"once, still ahead", Once("2024-03-05 14:07"), "2024-03-05 14:06", "2024-03-05T14:07:00+01:00"},
        {"once, passed", Once("2024-03-05 14:07"), "2024-03-05 14:07", nullptr},
        {"daily before its begin date", Daily("2024-03-10 06:00", 1), "2024-03-01 12:00", "2024-03-10T06:00:00+01:00"},
        {"every 3 days across a month end", Daily("2024-01-30 10:00", 3), "2024-01-30 10:00", "2024-02-02T10:00:00+01:00"},
        {"every 3 days, the next step", Daily("2024-01-30 10:00", 3), "2024-02-02 10:00", "2024-02-05T10:00:00+01:00"},
        {"weekly, this week's Friday", Weekly("2024-03-06 08:00", 2, TASK_MONDAY | TASK_FRIDAY), "2024-03-06 09:00",
         "2024-03-08T08:00:00+01:00"},
        {"weekly interval 2 skips a week", Weekly("2024-03-06 08:00", 2, TASK_MONDAY | TASK_FRIDAY), "2024-03-08 08:00",
         "2024-03-18T08:00:00+01:00"},
        {"weekdays Monday to Friday over a weekend", Weekly("2024-03-01 07:30", 1, 62), "2024-03-08 07:30",
         "2024-03-11T07:30:00+01:00"},
        {"monthly day 31 skips April", MonthlyDate("2024-04-01 12:00", 31, kApril | kMay), "2024-04-01 12:00",
         "2024-05-31T12:00:00+02:00"},
        {"monthly day 31 in April only never fires", MonthlyDate("2024-04-01 12:00", 31, kApril), "2024-04-01 12:00",
         nullptr},
        {"last Friday of February in a leap year", MonthlyDow("2008-01-01 09:00", TASK_LAST_WEEK, TASK_FRIDAY, kFebruary),
         "2008-02-01 00:00", "2008-02-29T09:00:00+01:00"},
        {"fourth Friday of that February", MonthlyDow("2008-01-01 09:00", 4, TASK_FRIDAY, kFebruary), "2008-02-01 00:00",
         "2008-02-22T09:00:00+01:00"},
        {"a start the clock skips in spring fires when it jumps", Daily("2024-03-30 02:30", 1), "2024-03-30 03:00",
         "2024-03-31T03:00:00+02:00"},
        {"a start the clock passes twice in autumn fires the first time", Daily("2024-10-26 02:30", 1),
         "2024-10-26 03:00", "2024-10-27T02:30:00+02:00"},
        {"end date reached", Ending(Daily("2024-03-01 10:00", 1), 2024, 3, 5), "2024-03-05 10:00", nullptr},
        {"end date is the last day", Ending(Daily("2024-03-01 10:00", 1), 2024, 3, 5), "2024-03-04 11:00",
         "2024-03-05T10:00:00+01:00"},
        {"repetition within the day", Repeating(Daily("2024-03-01 10:00", 1), 30, 120), "2024-03-01 10:00",
         "2024-03-01T10:30:00+01:00"},
        {"repetition ends with its duration", Repeating(Daily("2024-03-01 10:00", 1), 30, 120), "2024-03-01 11:30",
         "2024-03-02T10:00:00+01:00"},
        {"repetition over midnight", Repeating(Daily("2024-03-01 23:30", 1), 60, 180), "2024-03-02 00:00",
         "2024-03-02T00:30:00+01:00"},
        {"a disabled trigger", WithFlags(Daily("2024-03-01 10:00", 1), TASK_TRIGGER_FLAG_DISABLED), "2024-03-01 09:00",
         nullptr},
        {"at logon has no time", Base(TASK_EVENT_TRIGGER_AT_LOGON, "2024-03-01 10:00"), "2024-03-01 09:00", nullptr},
    };
    for (const Row& row : rows) {
        const auto next = NextTriggerTime(row.trigger, Local(row.after), kBerlin);
        if (row.next == nullptr) {
            // The streamed message is evaluated only when the expectation fails, and then `next`
            // holds a value, so the dereference is never reached with an empty one.
            EXPECT_FALSE(next.has_value()) << row.what << ": " << next->toString(Qt::ISODate).toStdString();
        } else {
            ASSERT_TRUE(next.has_value()) << row.what;
            // The result is converted to Berlin time first, so the comparison does not depend on
            // the zone in which the evaluator returns it.
            EXPECT_EQ(next->toTimeZone(kBerlin).toString(Qt::ISODate).toStdString(), row.next) << row.what;
        }
    }
}

TEST(Trigger, RecordsTaskSchedulerWouldRefuse)
{
    // The trigger is copied in, so a change made for one row never reaches `good` or another row.
    const auto with = [](TASK_TRIGGER t, auto change) {
        change(t);
        return t;
    };
    const TASK_TRIGGER good = Weekly("2024-03-06 08:00", 1, TASK_MONDAY);
    // The base record has to be valid first. Otherwise the rows built from it could be refused for
    // a reason they all share.
    ASSERT_TRUE(IsValidTrigger(good));
    // Some rows fail only when fields are taken together: February 30 is no date although month
    // and day are each in range, an end on March 1 lies before the begin on March 6, and a
    // duration of 60 minutes is not longer than its interval of 60. Mask 0x80 lies just above
    // Saturday, 0x40, and so names no weekday.
    const TASK_TRIGGER bad[] = {
        with(good, [](TASK_TRIGGER& t) { t.cbTriggerSize = 0; }),
        with(good, [](TASK_TRIGGER& t) { t.wBeginMonth = 2, t.wBeginDay = 30; }),
        with(good, [](TASK_TRIGGER& t) { t.wStartHour = 24; }),
        with(good, [](TASK_TRIGGER& t) { t.Type.Weekly.rgfDaysOfTheWeek = 0; }),
        with(good, [](TASK_TRIGGER& t) { t.Type.Weekly.WeeksInterval = 0; }),
        with(good, [](TASK_TRIGGER& t) { t.TriggerType = static_cast<TASK_TRIGGER_TYPE>(8); }),
        Ending(good, 2024, 3, 1),
        Repeating(good, 60, 60),
        Daily("2024-03-06 08:00", 0),
        MonthlyDate("2024-03-06 08:00", 1, 0),
        with(MonthlyDate("2024-03-06 08:00", 1, kMay), [](TASK_TRIGGER& t) { t.Type.MonthlyDate.rgfDays = 0; }),
        MonthlyDow("2024-03-06 08:00", 6, TASK_FRIDAY, kMay),
        MonthlyDow("2024-03-06 08:00", 1, 0x80, kMay),
    };
    for (size_t i = 0; i < std::size(bad); ++i)
        EXPECT_FALSE(IsValidTrigger(bad[i])) << "row " << i;
}
