#pragma once
// Date-time texts as SQL Server reads and writes them. The embedded engine stores every
// date-time as "YYYY-MM-DD hh:mm:ss.fff"; texts in the forms the program writes (month-day-year
// without leading zeros, year-month-day with or without them, with or without a time, a time
// alone) and SQL Server's own output styles are read back as the same values.

#include <QDateTime>
#include <QString>
#include <QStringView>

struct SqlLanguage;

struct SqlDateTime
{
    int year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;

    // The wall-clock fields of a date and time.
    static SqlDateTime Of(const QDateTime& t);
    // Strictly increasing with the value; used to compare and order date-times.
    qint64 Key() const;
    // "YYYY-MM-DD hh:mm:ss.fff"
    QString Canonical() const;
    // The same into 23 bytes; false, with nothing written, for a field beyond the form's widths.
    bool WriteCanonical(char* out) const;
    // The text of CONVERT(varchar, value, style), for SQL Server's date-time styles 0 to 14,
    // 20 to 25 and 100 to 114, 120, 121, 126 and 127, month names in the language (null:
    // us_english); a null text for any other style.
    QString Format(int style, const SqlLanguage* language = nullptr) const;
    // Day of week 1 to 7 counted from the session's first day (SET DATEFIRST, 7 Sunday).
    int Weekday(int dateFirst) const;
    // Rounds the milliseconds to datetime's ticks (see SqlDateReading); false beyond 9999.
    bool RoundToTicks();
    // Day of week 1 (Sunday) to 7, day of year 1 to 366.
    int Weekday() const;
    int DayOfYear() const;
    // The same moment moved by whole days (the calendar handled).
    SqlDateTime AddDays(int days) const;
    SqlDateTime DateOnly() const;
};

// The order of day, month and year in a date of numbers only: SET DATEFORMAT's six orders.
enum class SqlDateOrder
{
    MonthDayYear, // SQL Server's us_english default; styles 1, 10, 101, 110 and the ISO ones
    DayMonthYear, // British, German, French; styles 3, 4, 5, 103, 104, 105
    YearMonthDay, // styles 2, 11, 12 with two-digit years
    YearDayMonth,
    MonthYearDay,
    DayYearMonth,
};
// True for the orders that put the day before the month.
bool DayBeforeMonth(SqlDateOrder order);

// A login language as far as date-times go: SET LANGUAGE's date order, first day of the week
// and month names (UTF-8).
struct SqlLanguage
{
    const char* name;
    const char* alias;
    SqlDateOrder order;
    int dateFirst;
    const char* months[12];
    const char* shortMonths[12];
};
// us_english, SQL Server's default.
const SqlLanguage& UsEnglish();
// The language of a name or alias (case ignored); null for none SQL Server has here.
const SqlLanguage* FindSqlLanguage(QStringView name);

// How a text is read as a date-time: the session's order and language for CAST to datetime
// and literals, a style's order for CONVERT with a style.
struct SqlDateReading
{
    SqlDateOrder order = SqlDateOrder::MonthDayYear;
    // datetime (and smalldatetime) read a date that starts with a four-digit year
    // ("2012-05-01 10:00") in the session's order of day and month: year-day-month under dmy.
    // Conversion styles and the date type read it year-month-day. Unseparated dates
    // ("20120501") and the ISO form with "T" ("2012-05-01T10:00:00") always read so.
    bool yearFirstFollowsOrder = false;
    // Milliseconds come to datetime's ticks of 1/300 s: .000, .003 or .007 (.999 is the next
    // second), as SQL Server stores every datetime.
    bool dateTimeTicks = true;
    const SqlLanguage* language = nullptr; // month names beside English; null: us_english
};

// The date settings of a session: SET DATEFORMAT, SET DATEFIRST and SET LANGUAGE.
struct SqlSessionDates
{
    SqlDateOrder order = SqlDateOrder::MonthDayYear;
    int dateFirst = 7;
    const SqlLanguage* language = &UsEnglish();
    // A literal or a text cast to datetime.
    SqlDateReading DateTimeReading() const { return {order, true, true, language}; }
    // A text cast to date.
    SqlDateReading DateReading() const { return {order, false, false, language}; }
};

// Reads a date-time text; an empty text is 1900-01-01 00:00:00.000, as SQL Server reads it.
// False when the text is not a date-time (the value is then left undefined). Without a
// reading: the us_english session's datetime, except that a four-digit year first is always
// year-month-day (the stored form and the program's own texts).
bool ParseSqlDateTime(const char* text, qsizetype length, SqlDateTime& out,
                      SqlDateOrder order = SqlDateOrder::MonthDayYear);
bool ParseSqlDateTime(const char* text, qsizetype length, SqlDateTime& out, const SqlDateReading& reading);
bool ParseSqlDateTime(QStringView text, SqlDateTime& out);
bool ParseSqlDateTime(QStringView text, SqlDateTime& out, const SqlDateReading& reading);
// The order that CONVERT(datetime, text, style) reads dates in; false for a style that
// SQL Server does not know for date-times.
bool SqlDateOrderOfStyle(int style, SqlDateOrder& order);

// True for a text in exactly the stored form "YYYY-MM-DD hh:mm:ss.fff".
bool IsCanonicalDateTime(const char* text, qsizetype length);
// A day that datetime holds: 1753-01-01 to 9999-12-31.
bool IsValidSqlDate(int year, int month, int day);
// The number that the digits at..at+length of a text of the stored form write (one that
// IsCanonicalDateTime accepts: year at 0, month 5, day 8, hour 11, minute 14, second 17,
// milliseconds 20).
inline int CanonicalNumber(const char* text, int at, int length)
{
    int v = 0;
    for (int i = at; i < at + length; ++i)
        v = v * 10 + (text[i] - '0');
    return v;
}

// Leading decimal number of a text, as the C runtime reads it: blanks, a sign, digits; 0 when
// there are none.
qint64 LeadingInteger(QStringView text);
