#pragma once
// The text routines of the reports and the traffic queries: the database's date-time texts
// turned into report dates, 12-hour times, weekday and hour labels, daily chart series, the
// quoted list form and the bounds of a report period. They keep no state and never read the
// locale: the database and the filter write fixed forms, and so do the reports.
//
// Forms: database date-time "YYYY-MM-DD hh:mm:ss[.fff]" (the date 1900-01-01 means none);
// filter date "M-D-YYYY"; day label "YYYY-MM-DD"; report date "M/D/YYYY" with an optional
// 12-hour time.

#include "platform/sqlserver/SqlParam.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

class CErrorInfo;
class CFilter;

// A date of one of the fixed forms: year first ("YYYY-MM-DD", "YYYY/MM/DD") or year last
// ("M-D-YYYY", "M/D/YYYY"); an invalid date otherwise.
QDate ParseReportDate(QStringView text);
// A time of day "h:m" or "h:m:s" (any fraction after the seconds ignored); invalid otherwise.
QTime ParseReportTime(QStringView text);

// The date text with the first 8 characters of the time text; a time that does not parse is
// midnight. Invalid when the date is "1900-01-01" or does not parse.
void ParseDbDateTime(QStringView date, QStringView time, QDateTime& out);
// "Y-M-D h:m:s.000", every number without leading zeros; -1 for each number of an invalid
// value.
void FormatDbTimestamp(const QDateTime& value, QString& out);
// The report date of a database date-time text ("M/D/YYYY", then a blank and the 12-hour
// time unless the time part is empty or exactly "00:00:00.000"); out stays as it was when
// the first 10 characters are not a date.
void FormatDbDateTime(QStringView text, QString& out);
// "hh:mm AM" for hours 0 to 12 (":ss" only when the second is above 0; 12 is PM), and
// "hh:mm:ss PM" with the hour less 12 for hours 13 to 23.
void FormatTime12h(int hour, int minute, int second, QString& out);

// The English weekday name of each text's first 10 characters; texts that are no date add
// nothing.
void WeekdayName(const QStringList& dates, QStringList& out);
// The two-digit hour of the hh:mm:ss before the last 4 characters of each text (a database
// date-time with milliseconds); texts without such a time add nothing.
void HourName(const QStringList& texts, QStringList& out);
// The first key (in the map's order) whose value is exactly the text; empty when none, and
// what was found so far when a cancel stops the walk.
QString FindKeyByValue(const QMap<QString, QString>& map, const QString& value);

// The record in which builders hand parallel text columns to a view: Column0 the labels,
// Column1 to Column4 the values.
struct ChartSeriesSet
{
    QStringList Column0;
    QStringList Column1;
    QStringList Column2;
    QStringList Column3;
    QStringList Column4;
};

// One row per day from start to end (filter dates, both included): the day label and "0" in
// the four value columns. Then every entry of series A whose first 10 characters name a day
// puts its count into Column1 and its byte total in whole megabytes into Column3; series B
// fills Column2 and Column4. Byte totals are read as 64-bit. The set is appended to.
void FillDailySeries(const QStringList& datesA, const QStringList& countsA, const QStringList& bytesA,
                     const QStringList& datesB, const QStringList& countsB, const QStringList& bytesB,
                     const QString& start, const QString& end, ChartSeriesSet& out);
// The same days; every entry whose whole date text equals a day's label puts its count into
// Column1. The other columns stay "0".
void FillDailyCountSeries(const QStringList& dates, const QStringList& counts, const QString& start,
                          const QString& end, ChartSeriesSet& out);

// 'a','b''c' for a, b'c: each element quoted with its quotes doubled. Only for texts that are
// shown or compared; a statement takes a list as one bound parameter per element.
QString BuildQuotedInList(const QStringList& list);

// The bounds of a report period to bind to a statement (">= from AND < to"): the start day's
// midnight and the midnight after the end day, so that both days count whole.
struct ReportPeriod
{
    QDateTime from;
    QDateTime to;
    bool IsValid() const { return from.isValid() && to.isValid() && from < to; }
};
// From the filter's two date texts; invalid when either is no date or the end lies before
// the start.
ReportPeriod WholeDaysPeriod(const QString& startDate, const QString& endDate);
ReportPeriod WholeDaysPeriod(const QDate& start, const QDate& end);

// The period a statement covers: the bounds of whole days, or every row.
struct FilterPeriod
{
    bool all = true;
    ReportPeriod bounds;
    // " AND <column> >= ? AND <column> < ?", or nothing for every row.
    QString Clause(const QString& column) const;
    // The two bounds for the markers of Clause.
    void Bind(SqlParams& params) const;
};
// The filter's period; false, with the message set, when its date texts are no period.
bool ReadFilterPeriod(CErrorInfo& error, const CFilter& filter, FilterPeriod& out);
// The whole days from start to end (filter dates); false, with the message set, when they are
// no period.
bool ReadWholeDays(CErrorInfo& error, const QString& start, const QString& end, FilterPeriod& out);
