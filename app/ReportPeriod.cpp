/*
 * Turns a duration word into start and end dates, counted from a day passed in; ScheduleToday
 * supplies such a day and lets a test replace it.
 */
#include "app/ReportPeriod.h"

namespace {

QDate g_today;

QString FilterDate(const QDate& d)
{
    return QStringLiteral("%1-%2-%3").arg(d.month()).arg(d.day()).arg(d.year());
}

} // namespace

bool GetPeriodDates(const QString& duration, const QDate& today, QString& start, QString& end)
{
    const auto is = [&duration](const char* word) { return duration.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    QDate from, to;
    if (is("Today")) {
        from = to = today;
    } else if (is("Last Day")) {
        from = to = today.addDays(-1);
    } else if (is("Last Week")) {
        // On a Wednesday this is 4, so the period ends on the Saturday four days back; on a Sunday
        // it is 1, which gives yesterday.
        const int weekday = today.dayOfWeek() % 7 + 1; // Sunday 1 .. Saturday 7
        to = today.addDays(-weekday);
        from = to.addDays(-6);
    } else if (is("Last 7 Days")) {
        from = today.addDays(-7);
        to = today;
    } else if (is("Last 30 Days")) {
        from = today.addDays(-30);
        to = today;
    } else if (is("Last Month")) {
        // Going back by the day of the month lands on the last day of the month before: 15 March
        // less 15 days is the end of February.
        to = today.addDays(-today.day());
        from = QDate(to.year(), to.month(), 1);
    } else {
        return false;
    }
    start = FilterDate(from);
    end = FilterDate(to);
    return true;
}

QDate ScheduleToday()
{
    return g_today.isValid() ? g_today : QDate::currentDate();
}

void SetScheduleTodayForTests(const QDate& day)
{
    g_today = day;
}
