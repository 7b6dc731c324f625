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
    // The text of CONVERT(varchar, value, style); styles 0/100, 101, 103, 108, 111, 112,
    // 113/13, 120/20, 121/21, 126. Other styles give style 0.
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
bool ParseSqlDateTime(const char* text, qsizetype length, SqlDateTime& out);
bool ParseSqlDateTime(QStringView text, SqlDateTime& out);

// True for a text in exactly the stored form "YYYY-MM-DD hh:mm:ss.fff".
bool IsCanonicalDateTime(const char* text, qsizetype length);

// Leading decimal number of a text, as the C runtime reads it: blanks, a sign, digits; 0 when
// there are none.
qint64 LeadingInteger(QStringView text);
