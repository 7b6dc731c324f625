#pragma once
// The buckets of the three split charts (messages by delivery delay, mailbox items by age and
// by size): the filter's levels (a value with a unit each) become ordered limits, and the
// values are counted into the bucket of the first limit they do not exceed, or into the
// overflow bucket above the largest one. Pure functions: the graph view draws the result.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Seconds of a time level ("Second" .. "Month" of 30 days) and bytes of a size level
// ("Byte(s)", "KB", "MB", "GB"); -1 for a unit not in the table. The value is read as a
// signed decimal integer (leading blanks skipped, up to the first non-digit; 0 without one).
long long TimeLevelToSeconds(const QString& value, const QString& unit);
long long SizeLevelToBytes(const QString& value, const QString& unit);

enum class LevelKind { Time, Size };

struct BucketLevel
{
    QString label;  // value + " " + unit as the filter holds them
    long long base; // seconds or bytes
};

// The usable levels (base above 0), in ascending order; equal limits keep the filter's order.
QList<BucketLevel> UsableLevels(const QStringList& values, const QStringList& units, LevelKind kind);

// The bucket of a value: k for the first level whose limit it does not exceed, else the
// overflow bucket levels.size(). Every level is tested.
int BucketOf(double value, const QList<double>& limits);

// What the two charts of a split report show, one entry per bucket (levels ascending, then
// the overflow bucket). A bucket that received nothing keeps an empty count.
struct BucketChart
{
    QStringList labels;
    QStringList counts;
    QStringList second; // percentages (delay, size) or size sums in bytes (age)
    bool Empty() const { return labels.isEmpty(); }
};

// Report 6: delays in seconds with the number of messages each; percentages "%0.1f".
BucketChart DeliveryTimeBuckets(const QStringList& values, const QStringList& units, const QStringList& delays,
                                const QStringList& weights);
// Report 12: item dates ("D-M-YYYY") and sizes; an item's age in days at now. Items whose
// date is not a date are not counted.
BucketChart ItemsByAgeBuckets(const QStringList& values, const QStringList& units, const QStringList& dates,
                              const QStringList& sizes, const QDateTime& now);
// Report 13: item sizes in bytes; percentages "%f" of the items counted.
BucketChart ItemsBySizeBuckets(const QStringList& values, const QStringList& units, const QStringList& sizes);

// The day of an item date "D-M-YYYY" (first 10 characters, trimmed: the day before the first
// "-", the month in the two characters after it, the year in the last four); invalid when it
// is no date.
QDate ParseItemDate(const QString& text);
