/*
 * Turns the filter's level lists and raw report texts into the labels and numbers that the split
 * charts plot. Each of the three builders first gets sorted limits from UsableLevels, then picks a
 * bucket for a value with BucketOf and adds to that bucket's text cell through AddTo. Counts are
 * kept as text while they grow, so LeadingInteger reads them back before each addition. With no
 * usable level a builder returns a chart without labels, which callers detect through Empty().
 */
#include "views/builtin/ChartBucketing.h"

#include <algorithm>
#include <cstdio>

namespace {

struct UnitFactor
{
    const char* unit;
    long long factor;
};

// A unit must match one of these spellings exactly, case included; anything else makes LevelBase
// return -1 and UsableLevels drop the level.
const UnitFactor kTimeUnits[] = {{"Second", 1},      {"Minute", 60},      {"Hour", 3600},
                                 {"Day", 86400},     {"Week", 604800},    {"Month", 2592000}};
const UnitFactor kSizeUnits[] = {{"Byte(s)", 1}, {"KB", 1024}, {"MB", 1048576}, {"GB", 1073741824LL}};

// Stops at the first non-digit instead of rejecting the text: "12 KB" gives 12 and "-3.9" gives
// -3. An empty text gives 0, which is what lets AddTo start from an empty cell.
long long LeadingInteger(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    long long v = 0;
    for (; i < text.size() && text[i].isDigit(); ++i)
        v = v * 10 + text[i].digitValue();
    return negative ? -v : v;
}

template <size_t N> long long LevelBase(const QString& value, const QString& unit, const UnitFactor (&table)[N])
{
    for (const UnitFactor& u : table)
        if (unit == QLatin1String(u.unit))
            return LeadingInteger(value) * u.factor;
    return -1;
}

QString Printf(const char* form, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, form, v);
    return QString::fromLatin1(buf);
}

// The labels of the buckets: the levels, then "More than " and the largest one.
QStringList BucketLabels(const QList<BucketLevel>& levels, bool breakAfterThan)
{
    QStringList labels;
    for (const BucketLevel& l : levels)
        labels << l.label;
    // levels.last() needs at least one level, so the builders return before this call when the
    // list is empty.
    labels << (breakAfterThan ? QStringLiteral("More than \r\n") : QStringLiteral("More than ")) + levels.last().label;
    return labels;
}

void AddTo(QString& cell, long long amount)
{
    // An amount of 0 still turns an empty cell into "0", so a bucket reached only by zero weights
    // differs from one that nothing reached.
    cell = QString::number(LeadingInteger(cell) + amount);
}

// The divisor brings the limits to the unit of the values compared with them: 1.0 leaves seconds
// or bytes, 86400.0 turns seconds into days, so "12 Hour" (43200) becomes 0.5.
QList<double> Limits(const QList<BucketLevel>& levels, double divisor)
{
    QList<double> limits;
    for (const BucketLevel& l : levels)
        limits << static_cast<double>(l.base) / divisor;
    return limits;
}

} // namespace

long long TimeLevelToSeconds(const QString& value, const QString& unit)
{
    return LevelBase(value, unit, kTimeUnits);
}

long long SizeLevelToBytes(const QString& value, const QString& unit)
{
    return LevelBase(value, unit, kSizeUnits);
}

QList<BucketLevel> UsableLevels(const QStringList& values, const QStringList& units, LevelKind kind)
{
    QList<BucketLevel> levels;
    for (int i = 0; i < values.size(); ++i) {
        const QString unit = units.value(i);
        const long long base =
            kind == LevelKind::Time ? TimeLevelToSeconds(values[i], unit) : SizeLevelToBytes(values[i], unit);
        // Drops unknown units (-1), values without a unit, and values of zero or below.
        if (base > 0)
            levels.append({values[i] + QLatin1Char(' ') + unit, base});
    }
    // BucketOf takes the first limit that fits, so ascending order is required. With equal limits
    // such as "60 Second" and "1 Minute" the later one keeps its label but receives nothing.
    std::stable_sort(levels.begin(), levels.end(),
                     [](const BucketLevel& a, const BucketLevel& b) { return a.base < b.base; });
    return levels;
}

// A value equal to a limit stays in that limit's bucket: with limits 1, 5 and 10, the value 5
// gives 1, 5.5 gives 2 and 11 gives 3, the overflow index.
int BucketOf(double value, const QList<double>& limits)
{
    for (int k = 0; k < limits.size(); ++k)
        if (value <= limits[k])
            return k;
    return static_cast<int>(limits.size());
}

BucketChart DeliveryTimeBuckets(const QStringList& values, const QStringList& units, const QStringList& delays,
                                const QStringList& weights)
{
    const QList<BucketLevel> levels = UsableLevels(values, units, LevelKind::Time);
    BucketChart chart;
    if (levels.isEmpty())
        return chart;
    chart.labels = BucketLabels(levels, true);
    chart.counts = QStringList(chart.labels.size());
    const QList<double> limits = Limits(levels, 1.0);
    long long total = 0;
    for (int i = 0; i < delays.size(); ++i) {
        // One delay stands for several messages, so its weight is added instead of 1; a delay
        // without a weight adds 0.
        const long long weight = LeadingInteger(weights.value(i));
        AddTo(chart.counts[BucketOf(static_cast<double>(LeadingInteger(delays[i])), limits)], weight);
        total += weight;
    }
    for (const QString& count : chart.counts) {
        // Weights of 3 and 1 in two buckets give "75.0" and "25.0"; an untouched bucket reads as 0
        // and gets "0.0".
        const float share = total != 0 ? static_cast<float>(LeadingInteger(count)) * 100.0f / static_cast<float>(total)
                                       : 0.0f;
        chart.second << Printf("%0.1f", share);
    }
    return chart;
}

QDate ParseItemDate(const QString& text)
{
    const QString t = text.left(10).trimmed();
    const int dash = static_cast<int>(t.indexOf(QLatin1Char('-')));
    if (dash <= 0)
        return {};
    bool okDay = false, okMonth = false, okYear = false;
    const int day = t.left(dash).toInt(&okDay);
    // Two characters include the next dash when the month has one digit: "5-3-2024" gives "3-",
    // cut to "3", while "05-12-2024" gives "12".
    QString month = t.mid(dash + 1, 2);
    if (month.endsWith(QLatin1Char('-')))
        month.chop(1);
    const int m = month.toInt(&okMonth);
    const int year = t.right(4).toInt(&okYear);
    if (!okDay || !okMonth || !okYear)
        return {};
    return QDate(year, m, day);
}

BucketChart ItemsByAgeBuckets(const QStringList& values, const QStringList& units, const QStringList& dates,
                              const QStringList& sizes, const QDateTime& now)
{
    const QList<BucketLevel> levels = UsableLevels(values, units, LevelKind::Time);
    BucketChart chart;
    if (levels.isEmpty())
        return chart;
    chart.labels = BucketLabels(levels, false);
    chart.counts = QStringList(chart.labels.size());
    chart.second = QStringList(chart.labels.size());
    const QList<double> limits = Limits(levels, 86400.0);
    for (int j = 0; j < dates.size(); ++j) {
        const QDate day = ParseItemDate(dates[j]);
        if (!day.isValid())
            continue;
        // Age runs from midnight of the item's day and keeps its fraction, so at 18:00 an item
        // dated today is 0.75 days old. A future date gives a negative age and lands in the first
        // bucket.
        const double age = static_cast<double>(QDateTime(day, QTime(0, 0)).msecsTo(now)) / 86400000.0;
        const int k = BucketOf(age, limits);
        AddTo(chart.counts[k], 1);
        AddTo(chart.second[k], LeadingInteger(sizes.value(j)));
    }
    return chart;
}

BucketChart ItemsBySizeBuckets(const QStringList& values, const QStringList& units, const QStringList& sizes)
{
    const QList<BucketLevel> levels = UsableLevels(values, units, LevelKind::Size);
    BucketChart chart;
    if (levels.isEmpty())
        return chart;
    chart.labels = BucketLabels(levels, false);
    chart.counts = QStringList(chart.labels.size());
    const QList<double> limits = Limits(levels, 1.0);
    long long total = 0;
    for (const QString& size : sizes) {
        AddTo(chart.counts[BucketOf(static_cast<double>(LeadingInteger(size)), limits)], 1);
        ++total;
    }
    // One of four items gives "25.000000"; without items each bucket gets "0".
    for (const QString& count : chart.counts)
        chart.second << (total != 0 ? Printf("%f", static_cast<float>(LeadingInteger(count)) * 100.0f /
                                                       static_cast<float>(total))
                                    : QStringLiteral("0"));
    return chart;
}
