/*
 * Converts a Qt date and time into the Windows calendar record, taking the fields as the value
 * states them, with no change of time zone; the local clock goes through the same conversion.
 */
#pragma once
// The Windows calendar time record and its conversions.

#include "platform/win/WinTypes.h"

#include <QDateTime>

struct SYSTEMTIME
{
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

inline SYSTEMTIME ToSystemTime(const QDateTime& dt)
{
    SYSTEMTIME st;
    const QDate d = dt.date();
    const QTime t = dt.time();
    st.wYear = static_cast<WORD>(d.year());
    st.wMonth = static_cast<WORD>(d.month());
    // Qt numbers Monday 1 to Sunday 7; the remainder turns 7 into 0 and leaves Saturday at 6.
    st.wDayOfWeek = static_cast<WORD>(d.dayOfWeek() % 7); // Sunday is 0
    st.wDay = static_cast<WORD>(d.day());
    st.wHour = static_cast<WORD>(t.hour());
    st.wMinute = static_cast<WORD>(t.minute());
    st.wSecond = static_cast<WORD>(t.second());
    st.wMilliseconds = static_cast<WORD>(t.msec());
    return st;
}

// Local time now.
inline SYSTEMTIME GetLocalTime()
{
    return ToSystemTime(QDateTime::currentDateTime());
}
