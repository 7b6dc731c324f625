#include "scan/ScanTime.h"

#include "platform/iislog/LogText.h"
#include "platform/sqlserver/SqlDateTime.h"
#include "platform/win/CodePage.h"

#include <QHash>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Text is a QString or, for a log's ASCII bytes, a QLatin1StringView.
template <class Text>
QDateTime ParseUtc(Text t)
{
    t = t.trimmed();
    if (t.endsWith(QLatin1String(" GMT"), Qt::CaseInsensitive))
        t.chop(4);
    if (t.endsWith(QLatin1Char('Z')) || t.endsWith(QLatin1Char('z')))
        t.chop(1);
    t = t.trimmed();
    qsizetype split = t.indexOf(QLatin1Char(' '));
    if (split < 0)
        split = t.indexOf(QLatin1Char('T'));
    const Text datePart = split < 0 ? t : t.left(split);
    const Text timePart = split < 0 ? Text() : t.mid(split + 1).trimmed();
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

} // namespace

QDateTime ParseUtcDateTimeText(const QString& text)
{
    return ParseUtc(text);
}

namespace {

void Put(QString& out, char c)
{
    out += QLatin1Char(c);
}

void Put(std::string& out, char c)
{
    out += c;
}

void Put(QString& out, const char* text, int n)
{
    out += QLatin1StringView(text, n);
}

void Put(std::string& out, const char* text, int n)
{
    out.append(text, size_t(n));
}

template <class Out>
void AppendPadded(Out& out, int n, int width)
{
    // Written from the end of a buffer and appended at once: a log holds millions of times.
    char digits[12];
    int k = int(sizeof digits);
    do {
        digits[--k] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && k > 0);
    while (k > 0 && int(sizeof digits) - k < width)
        digits[--k] = '0';
    Put(out, digits + k, int(sizeof digits) - k);
}

template <class Out>
void AppendNumber(Out& out, int n)
{
    if (n < 0) {
        Put(out, '-');
        n = -n;
    }
    AppendPadded(out, n, 1);
}


constexpr qint64 kUnixEpochJulianDay = 2440588;
constexpr qint64 kDaySeconds = 86400;

qint64 FloorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Counts the scans begun: each reads the zone once, as it begins (the environment is searched
// otherwise for every time of every line).
std::atomic<unsigned> g_zoneReadings{1};

// The zone's offset from UTC at an instant (seconds since the epoch). Logs hold millions of
// times, and asking the system's zone rules for each costs file-system calls, so the offset
// found for a quarter of an hour is reused within it when it holds at both of its ends. False
// for a quarter in which the offset changes: the caller asks for that instant.
bool CachedZoneOffset(qint64 secs, int& offset)
{
    constexpr qint64 kSlot = 900;
    thread_local QHash<qint64, int> offsets;
    thread_local std::string cachedZone;
    thread_local unsigned reading = 0;
    // A log's lines come in time order: most fall in the quarter of the line before.
    thread_local qint64 lastSlot = std::numeric_limits<qint64>::min();
    thread_local int lastOffset = 0;
    if (const unsigned now = g_zoneReadings.load(std::memory_order_relaxed); now != reading) {
        reading = now;
        const char* zoneVar = std::getenv("TZ");
        const char* zone = zoneVar != nullptr ? zoneVar : "";
        if (cachedZone != zone) {
            offsets.clear();
            cachedZone = zone;
            lastSlot = std::numeric_limits<qint64>::min();
        }
    }
    const qint64 slot = FloorDiv(secs, kSlot);
    if (slot == lastSlot) {
        offset = lastOffset;
        return true;
    }
    if (offsets.size() > 100000)
        offsets.clear();
    auto it = offsets.constFind(slot);
    if (it == offsets.constEnd()) {
        const int atStart = QDateTime::fromSecsSinceEpoch(slot * kSlot, Qt::UTC).toLocalTime().offsetFromUtc();
        const int atEnd = QDateTime::fromSecsSinceEpoch(slot * kSlot + kSlot - 1, Qt::UTC).toLocalTime().offsetFromUtc();
        if (atStart != atEnd)
            return false;
        it = offsets.insert(slot, atStart);
    }
    offset = *it;
    lastSlot = slot;
    lastOffset = offset;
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

// The local day (since 1970) and second of it of a UTC day and second; false near a change
// of the zone's offset, which the general path reads.
bool FixedLocal(qint64 days, int second, qint64& localDays, int& localSecond)
{
    const qint64 secs = days * kDaySeconds + second;
    int offset = 0;
    if (!CachedZoneOffset(secs, offset))
        return false;
    localDays = FloorDiv(secs + offset, kDaySeconds);
    localSecond = int(secs + offset - localDays * kDaySeconds);
    return true;
}

// A day (since 1970) as its year, month and day, the last one remembered: a log's lines are
// mostly of one day.
void DayParts(qint64 days, int& y, int& m, int& d)
{
    thread_local qint64 lastDays = std::numeric_limits<qint64>::min();
    thread_local int lastY = 0, lastM = 0, lastD = 0;
    if (days != lastDays) {
        QDate::fromJulianDay(days + kUnixEpochJulianDay).getDate(&lastY, &lastM, &lastD);
        lastDays = days;
    }
    y = lastY;
    m = lastM;
    d = lastD;
}

// "h:m:s" of a second of the day, without leading zeros.
template <class Out>
void AppendSecondOfDay(Out& out, int seconds)
{
    AppendNumber(out, seconds / 3600);
    Put(out, ':');
    AppendNumber(out, seconds / 60 % 60);
    Put(out, ':');
    AppendNumber(out, seconds % 60);
}

// A day as "yyyy-MM-dd" (a log's years are positive), or as "y-m-d" without leading zeros.
template <class Out>
void AppendDay(Out& out, int y, int m, int d, bool padded)
{
    AppendPadded(out, y, padded ? 4 : 1);
    Put(out, '-');
    AppendPadded(out, m, padded ? 2 : 1);
    Put(out, '-');
    AppendPadded(out, d, padded ? 2 : 1);
}

// The local day "yyyy-MM-dd" and time "h:m:s" of a UTC instant, appended.
template <class Out>
void AppendLocalDayAndTime(const QDateTime& utc, Out& localDate, Out& localTime)
{
    QDate day;
    int seconds = 0;
    LocalWallTime(utc.date(), utc.time(), day, seconds);
    AppendDay(localDate, day.year(), day.month(), day.day(), true);
    AppendSecondOfDay(localTime, seconds);
}

// A day and a second of it as "y-m-d h:m:s", without leading zeros, appended.
template <class Out>
void AppendPlainDateTime(Out& out, const QDate& day, int seconds)
{
    AppendDay(out, day.year(), day.month(), day.day(), false);
    Put(out, ' ');
    AppendSecondOfDay(out, seconds);
}

// The local "y-m-d h:m:s" of a UTC instant, without leading zeros, appended.
template <class Out>
void AppendLocalDateTime(const QDateTime& utc, Out& out)
{
    QDate day;
    int seconds = 0;
    LocalWallTime(utc.date(), utc.time(), day, seconds);
    AppendPlainDateTime(out, day, seconds);
}

QLatin1StringView Latin1(std::string_view text)
{
    return QLatin1StringView(text.data(), qsizetype(text.size()));
}

} // namespace

bool LocalDateTimeText(std::string_view date, std::string_view time, bool utc, std::string& out)
{
    qint64 days = 0;
    int second = 0;
    if (!ReadFixedLogDay(date, days) || !ReadFixedLogTime(time, second) ||
        (utc && !FixedLocal(days, second, days, second)))
        return false;
    int y = 0, m = 0, d = 0;
    DayParts(days, y, m, d);
    out.clear();
    AppendDay(out, y, m, d, false);
    Put(out, ' ');
    AppendSecondOfDay(out, second);
    return true;
}

void LocalDateTimeText(const QDate& date, const QTime& time, bool utc, std::string& out)
{
    QDate day = date;
    int seconds = time.msecsSinceStartOfDay() / 1000;
    if (utc)
        LocalWallTime(date, time, day, seconds);
    out.clear();
    AppendPlainDateTime(out, day, seconds);
}

bool ConvertUtcDateAndTime(const QString& date, const QString& time, QString& localDate, QString& localTime)
{
    const QDateTime utc = ParseUtcDateTimeText(date.trimmed() + QLatin1Char(' ') + time.trimmed());
    if (!utc.isValid() || time.trimmed().isEmpty())
        return false;
    QString d, t;
    d.reserve(10);
    t.reserve(8);
    AppendLocalDayAndTime(utc, d, t);
    localDate = d;
    localTime = t;
    return true;
}

bool ConvertUtcDateAndTime(std::string_view date, std::string_view time, std::string& localDate, std::string& localTime)
{
    qint64 days = 0, localDays = 0;
    int second = 0, localSecond = 0;
    if (ReadFixedLogDay(date, days) && ReadFixedLogTime(time, second) && FixedLocal(days, second, localDays, localSecond)) {
        int y = 0, m = 0, d = 0;
        DayParts(localDays, y, m, d);
        localDate.clear();
        localTime.clear();
        AppendDay(localDate, y, m, d, true);
        AppendSecondOfDay(localTime, localSecond);
        return true;
    }
    if (!IsAsciiText(date) || !IsAsciiText(time)) {
        QString d, t;
        if (!ConvertUtcDateAndTime(FromUtf8(date), FromUtf8(time), d, t))
            return false;
        localDate = d.toStdString();
        localTime = t.toStdString();
        return true;
    }
    const QLatin1StringView timeText = Latin1(time).trimmed();
    if (timeText.isEmpty())
        return false;
    thread_local std::string text;
    const QLatin1StringView dateText = Latin1(date).trimmed();
    text.assign(dateText.data(), size_t(dateText.size()));
    text += ' ';
    text.append(timeText.data(), size_t(timeText.size()));
    const QDateTime utc = ParseUtc(Latin1(text));
    if (!utc.isValid())
        return false;
    localDate.clear();
    localTime.clear();
    AppendLocalDayAndTime(utc, localDate, localTime);
    return true;
}

QString UtcToLocalDateTimeText(const QString& text)
{
    const QDateTime utc = ParseUtcDateTimeText(text);
    if (!utc.isValid())
        return QString();
    QString out;
    out.reserve(19);
    AppendLocalDateTime(utc, out);
    return out;
}

bool UtcToLocalDateTimeText(std::string_view text, std::string& out)
{
    out.clear();
    if (text.size() == 19 && (text[10] == ' ' || text[10] == 'T') &&
        LocalDateTimeText(text.substr(0, 10), text.substr(11), true, out))
        return true;
    if (!IsAsciiText(text)) {
        out = UtcToLocalDateTimeText(FromUtf8(text)).toStdString();
        return !out.empty();
    }
    const QDateTime utc = ParseUtc(Latin1(text));
    if (!utc.isValid())
        return false;
    AppendLocalDateTime(utc, out);
    return true;
}

bool IsStoredDay(std::string_view text)
{
    int parts[3] = {0, 0, 0};
    size_t i = 0;
    for (int k = 0; k < 3; ++k) {
        const size_t start = i;
        // A year of more digits than datetime's four is read whole, so that it is refused.
        while (i < text.size() && i - start < 9 && text[i] >= '0' && text[i] <= '9')
            parts[k] = parts[k] * 10 + (text[i++] - '0');
        if (i == start || (k < 2 && (i == text.size() || text[i++] != '-')))
            return false;
    }
    return IsValidSqlDate(parts[0], parts[1], parts[2]);
}

QString DigitsDateTimeText(std::string_view text)
{
    int parts[3] = {0, 0, 0};
    size_t i = 0;
    for (int k = 0; k < 3; ++k) {
        const size_t start = i;
        while (i < text.size() && i - start < (k == 0 ? 4u : 2u) && text[i] >= '0' && text[i] <= '9')
            parts[k] = parts[k] * 10 + (text[i++] - '0');
        const bool digits = k == 0 ? i - start == 4 : i > start;
        const bool separated = k == 2 ? (i == text.size() || text[i] == ' ') : (i < text.size() && text[i] == '-');
        if (!digits || !separated)
            return FromUtf8(text);
        if (k < 2)
            ++i;
    }
    std::string out;
    AppendPadded(out, parts[0], 4);
    AppendPadded(out, parts[1], 2);
    AppendPadded(out, parts[2], 2);
    out.append(text.substr(i));
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QDate ParseScanDay(const QString& dateText)
{
    const QString day = dateText.left(10).trimmed();
    if (day == QLatin1String("1900-01-01"))
        return QDate();
    return ParseLogDate(day);
}

QString LogFileDayText(const QString& dateText)
{
    if (!ParseScanDay(dateText).isValid())
        return dateText;
    const QDateTime read = ParseUtcDateTimeText(dateText);
    if (!read.isValid())
        return dateText;
    const QDateTime local(read.date(), read.time(), Qt::LocalTime);
    return local.toUTC().date().toString(QStringLiteral("yyyy-MM-dd"));
}

void ReadScanTimeZone()
{
    g_zoneReadings.fetch_add(1, std::memory_order_relaxed);
}
