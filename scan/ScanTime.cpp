#include "scan/ScanTime.h"

#include "platform/iislog/LogText.h"

#include <QHash>

#include <cstdlib>
#include <limits>
#include <string>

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

namespace {
void AppendNumber(QString& out, int n)
{
    if (n < 0) {
        out += QLatin1Char('-');
        n = -n;
    }
    char digits[12];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (k > 0)
        out += QLatin1Char(digits[--k]);
}

QString TimeOfDay(const QTime& t)
{
    QString out;
    out.reserve(8);
    AppendNumber(out, t.hour());
    out += QLatin1Char(':');
    AppendNumber(out, t.minute());
    out += QLatin1Char(':');
    AppendNumber(out, t.second());
    return out;
}
} // namespace

QString FormatPlainDateTime(const QDateTime& dt)
{
    const QDate d = dt.date();
    QString out;
    out.reserve(19);
    AppendNumber(out, d.year());
    out += QLatin1Char('-');
    AppendNumber(out, d.month());
    out += QLatin1Char('-');
    AppendNumber(out, d.day());
    out += QLatin1Char(' ');
    out += TimeOfDay(dt.time());
    return out;
}

namespace {

constexpr qint64 kUnixEpochJulianDay = 2440588;
constexpr qint64 kDaySeconds = 86400;

qint64 FloorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The zone's offset from UTC at an instant (seconds since the epoch). Logs hold millions of
// times, and asking the system's zone rules for each costs file-system calls, so the offset
// found for a quarter of an hour is reused within it when it holds at both of its ends. False
// for a quarter in which the offset changes: the caller asks for that instant.
bool CachedZoneOffset(qint64 secs, int& offset)
{
    constexpr qint64 kSlot = 900;
    thread_local QHash<qint64, int> offsets;
    thread_local std::string cachedZone;
    const char* zoneVar = std::getenv("TZ");
    const char* zone = zoneVar != nullptr ? zoneVar : "";
    if (cachedZone != zone || offsets.size() > 100000) {
        offsets.clear();
        cachedZone = zone;
    }
    const qint64 slot = FloorDiv(secs, kSlot);
    auto it = offsets.constFind(slot);
    if (it == offsets.constEnd()) {
        const int atStart = QDateTime::fromSecsSinceEpoch(slot * kSlot, Qt::UTC).toLocalTime().offsetFromUtc();
        const int atEnd = QDateTime::fromSecsSinceEpoch(slot * kSlot + kSlot - 1, Qt::UTC).toLocalTime().offsetFromUtc();
        if (atStart != atEnd)
            return false;
        it = offsets.insert(slot, atStart);
    }
    offset = *it;
    return true;
}

// The local day and second of the day of a UTC date and time, by day arithmetic on the
// cached offset.
void LocalWallTime(const QDate& date, const QTime& time, QDate& localDate, int& localSeconds)
{
    const qint64 secs = (date.toJulianDay() - kUnixEpochJulianDay) * kDaySeconds + time.msecsSinceStartOfDay() / 1000;
    int offset = 0;
    if (!CachedZoneOffset(secs, offset)) {
        const QDateTime local = QDateTime(date, time, Qt::UTC).toLocalTime();
        localDate = local.date();
        localSeconds = local.time().msecsSinceStartOfDay() / 1000;
        return;
    }
    const qint64 local = secs + offset;
    const qint64 days = FloorDiv(local, kDaySeconds);
    localDate = QDate::fromJulianDay(days + kUnixEpochJulianDay);
    localSeconds = int(local - days * kDaySeconds);
}

void AppendPadded(QString& out, int n, int width)
{
    char digits[12];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    for (; k < width; ++k)
        digits[k] = '0';
    while (k > 0)
        out += QLatin1Char(digits[--k]);
}

// "h:m:s" of a second of the day, without leading zeros.
void AppendSecondOfDay(QString& out, int seconds)
{
    AppendNumber(out, seconds / 3600);
    out += QLatin1Char(':');
    AppendNumber(out, seconds / 60 % 60);
    out += QLatin1Char(':');
    AppendNumber(out, seconds % 60);
}

} // namespace

void LocalDayAndSecond(const QDate& utcDate, const QTime& utcTime, QDate& localDate, int& localSeconds)
{
    LocalWallTime(utcDate, utcTime, localDate, localSeconds);
}

QDateTime UtcToLocalWallTime(const QDateTime& utc)
{
    QDate date;
    int seconds = 0;
    LocalWallTime(utc.date(), utc.time(), date, seconds);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(seconds * 1000 + utc.time().msec()), Qt::UTC);
}

bool ConvertUtcDateAndTime(const QString& date, const QString& time, QString& localDate, QString& localTime)
{
    const QDateTime utc = ParseUtcDateTimeText(date.trimmed() + QLatin1Char(' ') + time.trimmed());
    if (!utc.isValid() || time.trimmed().isEmpty())
        return false;
    QDate day;
    int seconds = 0;
    LocalWallTime(utc.date(), utc.time(), day, seconds);
    QString d;
    d.reserve(10);
    AppendPadded(d, day.year(), 4); // a log's years are positive
    d += QLatin1Char('-');
    AppendPadded(d, day.month(), 2);
    d += QLatin1Char('-');
    AppendPadded(d, day.day(), 2);
    QString t;
    t.reserve(8);
    AppendSecondOfDay(t, seconds);
    localDate = d;
    localTime = t;
    return true;
}

QString UtcToLocalDateTimeText(const QString& text)
{
    const QDateTime utc = ParseUtcDateTimeText(text);
    if (!utc.isValid())
        return QString();
    QDate day;
    int seconds = 0;
    LocalWallTime(utc.date(), utc.time(), day, seconds);
    QString out;
    out.reserve(19);
    AppendNumber(out, day.year());
    out += QLatin1Char('-');
    AppendNumber(out, day.month());
    out += QLatin1Char('-');
    AppendNumber(out, day.day());
    out += QLatin1Char(' ');
    AppendSecondOfDay(out, seconds);
    return out;
}

QDate ParseScanDay(const QString& dateText)
{
    const QString day = dateText.left(10).trimmed();
    if (day == QLatin1String("1900-01-01"))
        return QDate();
    return ParseLogDate(day);
}
