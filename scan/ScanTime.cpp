#include "scan/ScanTime.h"

#include "platform/iislog/LogText.h"

QDateTime ParseUtcDateTimeText(const QString& text)
{
    QString t = text.trimmed();
    if (t.endsWith(QLatin1String(" GMT"), Qt::CaseInsensitive))
        t.chop(4);
    if (t.endsWith(QLatin1Char('Z')) || t.endsWith(QLatin1Char('z')))
        t.chop(1);
    t = t.trimmed();
    qsizetype split = t.indexOf(QLatin1Char(' '));
    if (split < 0)
        split = t.indexOf(QLatin1Char('T'));
    const QString datePart = split < 0 ? t : t.left(split);
    const QString timePart = split < 0 ? QString() : t.mid(split + 1).trimmed();
    const QDate date = ParseLogDate(datePart);
    if (!date.isValid())
        return QDateTime();
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        time = ParseLogTime(timePart);
        if (!time.isValid())
            return QDateTime();
    }
    return QDateTime(date, time, Qt::UTC);
}

QString FormatPlainDateTime(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

bool ConvertUtcDateAndTime(const QString& date, const QString& time, QString& localDate, QString& localTime)
{
    const QDateTime utc = ParseUtcDateTimeText(date.trimmed() + QLatin1Char(' ') + time.trimmed());
    if (!utc.isValid() || time.trimmed().isEmpty())
        return false;
    const QDateTime local = utc.toLocalTime();
    localDate = local.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QTime t = local.time();
    localTime = QStringLiteral("%1:%2:%3").arg(t.hour()).arg(t.minute()).arg(t.second());
    return true;
}

QString UtcToLocalDateTimeText(const QString& text)
{
    const QDateTime utc = ParseUtcDateTimeText(text);
    if (!utc.isValid())
        return QString();
    return FormatPlainDateTime(utc.toLocalTime());
}

QDate ParseScanDay(const QString& dateText)
{
    const QString day = dateText.left(10).trimmed();
    if (day == QLatin1String("1900-01-01"))
        return QDate();
    return ParseLogDate(day);
}
