#pragma once
// Date-time texts as SQL Server reads and writes them. The embedded engine stores every
// date-time as "YYYY-MM-DD hh:mm:ss.fff"; texts in the forms the program writes (month-day-year
// without leading zeros, year-month-day with or without them, with or without a time, a time
// alone) and SQL Server's own output styles are read back as the same values.

#include <QString>
#include <QStringView>

struct SqlDateTime
{
    int year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;

    // Strictly increasing with the value; used to compare and order date-times.
    qint64 Key() const;
    // "YYYY-MM-DD hh:mm:ss.fff"
    QString Canonical() const;
    // The same into 23 bytes; false, with nothing written, for a field beyond the form's widths.
    bool WriteCanonical(char* out) const;
    // The text of CONVERT(varchar, value, style), for SQL Server's date-time styles 0 to 14,
    // 20 to 25 and 100 to 114, 120, 121, 126 and 127; a null text for any other style.
    QString Format(int style) const;
    // Day of week 1 (Sunday) to 7, day of year 1 to 366.
    int Weekday() const;
    int DayOfYear() const;
    // The same moment moved by whole days (the calendar handled).
    SqlDateTime AddDays(int days) const;
    SqlDateTime DateOnly() const;
};

// Reads a date-time text; an empty text is 1900-01-01 00:00:00.000, as SQL Server reads it.
// False when the text is not a date-time (the value is then left undefined).
// The order of day, month and year in a date of numbers only; year first is always read as
// such when the year has four digits.
enum class SqlDateOrder
{
    MonthDayYear, // SQL Server's us_english default
    DayMonthYear, // styles 3, 4, 5, 103, 104, 105
    YearMonthDay, // styles 2, 11, 12 with two-digit years
};
bool ParseSqlDateTime(const char* text, qsizetype length, SqlDateTime& out,
                      SqlDateOrder order = SqlDateOrder::MonthDayYear);
bool ParseSqlDateTime(QStringView text, SqlDateTime& out);
// The order that CONVERT(datetime, text, style) reads dates in; false for a style that
// SQL Server does not know for date-times.
bool SqlDateOrderOfStyle(int style, SqlDateOrder& order);

// True for a text in exactly the stored form "YYYY-MM-DD hh:mm:ss.fff".
bool IsCanonicalDateTime(const char* text, qsizetype length);

// Leading decimal number of a text, as the C runtime reads it: blanks, a sign, digits; 0 when
// there are none.
qint64 LeadingInteger(QStringView text);
