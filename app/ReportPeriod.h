#pragma once
// The reporting period of a report schedule's "Duration", counted back from a given day.

#include <QDate>
#include <QString>

// "Today", "Last Day", "Last Week" (the Sunday to Saturday before this week; on a Saturday the
// week before), "Last 7 Days", "Last 30 Days", "Last Month" (letter case ignored) as start and
// end in the filter's "M-D-YYYY" form. False for any other text, with start and end unchanged.
bool GetPeriodDates(const QString& duration, const QDate& today, QString& start, QString& end);

// The day the scheduled run counts from: today, or the day a test sets (an invalid date
// restores today).
QDate ScheduleToday();
void SetScheduleTodayForTests(const QDate& day);
