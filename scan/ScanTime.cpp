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

QDateTime UtcToLocalWallTime(const QDateTime& utc)
{
    constexpr qint64 kSlot = 900;
    // Offsets by quarter of an hour; a log's lines and their origination times visit a few
    // of them, over and over.
    thread_local QHash<qint64, int> offsets;
    thread_local std::string cachedZone;
    const char* zoneVar = std::getenv("TZ");
    const char* zone = zoneVar != nullptr ? zoneVar : "";
    if (cachedZone != zone || offsets.size() > 100000) {
        offsets.clear();
        cachedZone = zone;
    }
    const qint64 secs = utc.toSecsSinceEpoch();
    const qint64 slot = secs >= 0 ? secs / kSlot : -((-secs + kSlot - 1) / kSlot);
    auto it = offsets.constFind(slot);
    if (it == offsets.constEnd()) {
        const int atStart = QDateTime::fromSecsSinceEpoch(slot * kSlot, Qt::UTC).toLocalTime().offsetFromUtc();
        const int atEnd = QDateTime::fromSecsSinceEpoch(slot * kSlot + kSlot - 1, Qt::UTC).toLocalTime().offsetFromUtc();
        if (atStart != atEnd) {
            // The zone's offset changes inside this quarter of an hour: ask for this instant.
            const QDateTime local = utc.toLocalTime();
            return QDateTime(local.date(), local.time(), Qt::UTC);
        }
        it = offsets.insert(slot, atStart);
    }
    return QDateTime(utc.date(), utc.time(), Qt::UTC).addSecs(*it);
}

bool ConvertUtcDateAndTime(const QString& date, const QString& time, QString& localDate, QString& localTime)
{
    const QDateTime utc = ParseUtcDateTimeText(date.trimmed() + QLatin1Char(' ') + time.trimmed());
    if (!utc.isValid() || time.trimmed().isEmpty())
        return false;
    const QDateTime local = UtcToLocalWallTime(utc);
    const QDate d = local.date();
    localDate = QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
    localTime = TimeOfDay(local.time());
    return true;
}

QString UtcToLocalDateTimeText(const QString& text)
{
    const QDateTime utc = ParseUtcDateTimeText(text);
    if (!utc.isValid())
        return QString();
    return FormatPlainDateTime(UtcToLocalWallTime(utc));
}

QDate ParseScanDay(const QString& dateText)
{
    const QString day = dateText.left(10).trimmed();
    if (day == QLatin1String("1900-01-01"))
        return QDate();
    return ParseLogDate(day);
}
