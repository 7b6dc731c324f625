/*
 * Appends a time to the caller's string and returns that same string for chaining.
 */
#include "platform/tasks/TaskTime.h"

QString& FormatTaskTime(const SYSTEMTIME& time, QString& out)
{
    out += QStringLiteral("%1/%2/%3").arg(time.wMonth).arg(time.wDay).arg(time.wYear);
    // Only hours above 12 are reduced, so noon stays 12 and 14 gives 2.
    const int hour = time.wHour > 12 ? time.wHour - 12 : time.wHour;
    out += QStringLiteral(" %1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(time.wMinute, 2, 10, QLatin1Char('0'));
    if (time.wSecond > 0)
        out += QStringLiteral(":%1").arg(time.wSecond, 2, 10, QLatin1Char('0'));
    out += time.wHour >= 12 ? QStringLiteral(" PM") : QStringLiteral(" AM");
    return out;
}
