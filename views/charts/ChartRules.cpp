/*
 * Turns numbers and text fields into what the charts show: axis limits, dates in month/day/year
 * order and whole numbers. Text that cannot be read raises no error: a date comes back as an empty
 * string, and a text with no leading number as zero.
 */
#include "views/charts/ChartRules.h"

#include <QDate>
#include <QTime>
#include <cmath>

RoundedAxis RoundedMaximum(long long m)
{
    RoundedAxis axis;
    long long step = m / 10;
    if (step == 0 && m > 0)
        step = 1;
    long long up = (m % 10 == 0) ? 0 : (m / 10 + 1) * 10;
    up = up != 0 ? up + step : m + step;
    // A maximum of 47 has step 4 and the candidates 50 + 4 = 54 and 47 + 4 = 51; they differ by 3,
    // so the top is 51. For 49 they are 54 and 53, close enough for 54 to win.
    axis.top = (up - (m + step) < 2) ? up : m + step;
    axis.step = step;
    return axis;
}

namespace {

QDate ParseDatePart(const QString& text)
{
    const QString part = text.left(10).trimmed();
    for (const char* form : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/MM/dd", "yyyy/M/d"}) {
        const QDate d = QDate::fromString(part, QString::fromLatin1(form));
        if (d.isValid())
            return d;
    }
    return {};
}

QString MonthDayYear(const QDate& d)
{
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
}

} // namespace

// Up to hour 12 seconds of zero are dropped, later they stay: 9:05:00 gives "09:05 AM" and
// 13:05:00 gives "01:05:00 PM". Hour 0 is written as "00".
QString FormatClockTime12(int hour, int minute, int second)
{
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (hour <= 12) {
        QString s = two(hour) + QLatin1Char(':') + two(minute);
        if (second > 0)
            s += QLatin1Char(':') + two(second);
        return s + (hour == 12 ? QStringLiteral(" PM") : QStringLiteral(" AM"));
    }
    return two(hour % 12) + QLatin1Char(':') + two(minute) + QLatin1Char(':') + two(second) + QStringLiteral(" PM");
}

QString FormatChartDate(const QString& text)
{
    const QDate d = ParseDatePart(text);
    if (!d.isValid())
        return {};
    QString out = MonthDayYear(d);
    const QString timePart = text.mid(10).trimmed();
    if (!timePart.isEmpty()) {
        QTime t = QTime::fromString(timePart.left(8), QStringLiteral("HH:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(timePart.left(5), QStringLiteral("HH:mm"));
        if (t.isValid())
            out += QLatin1Char(' ') + FormatClockTime12(t.hour(), t.minute(), t.second());
    }
    return out;
}

QString FormatLineChartDate(const QString& text)
{
    const QDate d = ParseDatePart(text);
    if (!d.isValid())
        return {};
    return MonthDayYear(d) + QLatin1Char(' ') + text.mid(10).trimmed();
}

// Reads up to the first character that is no digit: "12.7" gives 12, and a text without digits
// gives 0.
long long ReadInteger(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    long long v = 0;
    for (; i < t.size() && t[i].isDigit(); ++i)
        v = v * 10 + t[i].digitValue();
    return negative ? -v : v;
}

double ReadDouble(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : static_cast<double>(ReadInteger(text));
}

long long RoundedValue(const QString& text)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    return static_cast<long long>(std::floor(ReadDouble(text) + 0.5));
}

long long Megabytes(const QString& text)
{
    // The division drops the remainder, so 1048575 gives 0.
    return ReadInteger(text) / 1048576;
}
