/*
 * Builds the text of a time from the SYSTEMTIME fields as they stand, without converting the time
 * zone.
 */
#include "app/ServerSchedules.h"

int RemoveSchedulesOfServer(const QString& server)
{
    (void)server;
    return 0;
}

bool NextScanTimeOfServer(const QString& server, QString& nextScan)
{
    (void)server;
    (void)nextScan;
    return false;
}

QString ScheduleTimeText(const SYSTEMTIME& t)
{
    // Hours 0 and 12 both leave remainder 0 and are written as 12; hour 14 gives 2.
    const int hour12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    QString text = QStringLiteral("%1/%2/%3 %4:%5").arg(t.wMonth).arg(t.wDay).arg(t.wYear)
                       .arg(hour12, 2, 10, QLatin1Char('0')).arg(t.wMinute, 2, 10, QLatin1Char('0'));
    // Seconds appear only when they are not zero.
    if (t.wSecond != 0)
        text += QStringLiteral(":%1").arg(t.wSecond, 2, 10, QLatin1Char('0'));
    return text + (t.wHour < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}
