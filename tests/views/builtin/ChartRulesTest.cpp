// The pure rules behind the charts: the rounded value-axis maximum, chart
// dates, and the buckets of the three split charts.

#include "views/builtin/ChartBucketing.h"
#include "views/charts/ChartRules.h"

#include <gtest/gtest.h>

namespace {

// Checks the chart rules as plain functions, from strings and numbers to labels, counts and
// shares, with no widget involved. The later tests build on the earlier ones: amounts and units
// become limits, usable limits are sorted into levels, and the bucket functions sort values into
// those levels plus one overflow bucket at the end. Results are compared as exact text, so
// decimals, blanks and line breaks in the expected strings matter.
QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << Q(s);
    return out;
}

TEST(RoundedMaximum, Table)
{
    struct Case { long long m, top, step; };
    const Case cases[] = {{0, 0, 0}, {5, 6, 1}, {9, 11, 1}, {10, 11, 1}, {11, 12, 1}, {37, 40, 3}, {100, 110, 10}};
    // The step is a tenth of the maximum, cut to a whole number but at least 1 above zero: 37
    // gives step 3 and top 37 + 3 = 40. The top is not always that sum, as 9 gives 11.
    for (const Case& c : cases) {
        const RoundedAxis axis = RoundedMaximum(c.m);
        EXPECT_EQ(axis.top, c.top) << c.m;
        EXPECT_EQ(axis.step, c.step) << c.m;
    }
}

TEST(ChartDates, Table)
{
    EXPECT_EQ(FormatChartDate(Q("2013-05-07 14:05:09")), Q("5/7/2013 02:05:09 PM"));
    // Seconds are printed only when they are not zero, and a date without a time gets no time at
    // all.
    EXPECT_EQ(FormatChartDate(Q("2013-05-07 09:05:00")), Q("5/7/2013 09:05 AM"));
    EXPECT_EQ(FormatChartDate(Q("2013-05-07 12:00:00")), Q("5/7/2013 12:00 PM"));
    EXPECT_EQ(FormatChartDate(Q("2013-05-07")), Q("5/7/2013"));
    EXPECT_EQ(FormatChartDate(Q("no date")), QString());
    EXPECT_EQ(FormatLineChartDate(Q("2013-05-07")), Q("5/7/2013 "));
    // Case is ignored and the first match wins, so "ann" at 1 is found before "Ann" at 2.
    EXPECT_EQ(FindStringIndex(Q("ANN"), L({"bob", "ann", "Ann"})), 1);
    EXPECT_EQ(FindStringIndex(Q("x"), L({"bob"})), -1);
}

TEST(ChartValues, RoundingAndMegabytes)
{
    EXPECT_EQ(RoundedValue(Q("12.4")), 12);
    EXPECT_EQ(RoundedValue(Q("12.5")), 13);
    EXPECT_EQ(RoundedValue(Q("abc")), 0);
    EXPECT_EQ(Megabytes(Q("3145728")), 3);
    // One byte short of a megabyte gives 0: megabytes are cut, not rounded as in RoundedValue.
    EXPECT_EQ(Megabytes(Q("1048575")), 0);
}

TEST(Levels, UnitsOrderAndDroppedLevels)
{
    EXPECT_EQ(TimeLevelToSeconds(Q("  2"), Q("Hour")), 7200);
    // Leading blanks and trailing characters around the number are accepted, and a month counts as
    // 30 days. Unit names must match exactly, so "Minutes" and "kb" give -1.
    EXPECT_EQ(TimeLevelToSeconds(Q("3x"), Q("Month")), 3 * 2592000LL);
    EXPECT_EQ(TimeLevelToSeconds(Q("1"), Q("Minutes")), -1);
    EXPECT_EQ(SizeLevelToBytes(Q("999"), Q("GB")), 999LL * 1073741824LL);
    EXPECT_EQ(SizeLevelToBytes(Q("1"), Q("kb")), -1);

    // Sorted ascending, stable for equal limits; zero, negative, unreadable and unknown go.
    const QList<BucketLevel> levels =
        UsableLevels(L({"10", "1", "30", "60", "1", "0", "-5", "x", "2"}),
                     L({"Minute", "Hour", "Minute", "Second", "Minute", "Day", "Day", "Day", "Minutes"}),
                     LevelKind::Time);
    QStringList labels;
    for (const BucketLevel& l : levels)
        labels << l.label;
    // 60 Second and 1 Minute are the same limit; both stay, in the order given.
    EXPECT_EQ(labels, L({"60 Second", "1 Minute", "10 Minute", "30 Minute", "1 Hour"}));
}

TEST(Buckets, DeliveryDelaysWithWeightsAndOverflow)
{
    const BucketChart chart = DeliveryTimeBuckets(L({"1", "2", "3", "4", "5", "6"}), QStringList(6, Q("Second")),
                                                  L({"1", "6", "7", "0", "-3"}), L({"2", "1", "5", "1", "1"}));
    // Only the delivery chart's overflow label has a line break; the size and age charts write
    // theirs on one line.
    EXPECT_EQ(chart.labels, L({"1 Second", "2 Second", "3 Second", "4 Second", "5 Second", "6 Second",
                               "More than \r\n6 Second"}));
    // A value equal to a level goes into that level's bucket; negatives into the first.
    EXPECT_EQ(chart.counts, L({"4", "", "", "", "", "1", "5"}));
    // Shares are of the summed weights, not of the number of values: 1, 0 and -3 weigh 2 + 1 + 1 =
    // 4 of 10, hence 40.0.
    EXPECT_EQ(chart.second, L({"40.0", "0.0", "0.0", "0.0", "0.0", "10.0", "50.0"}));
}

TEST(Buckets, MoreThanSixLevelsCountEveryValue)
{
    const BucketChart chart = ItemsBySizeBuckets(L({"1", "2", "3", "4", "5", "6", "7"}), QStringList(7, Q("KB")),
                                                 L({"7000", "8000"}));
    // 7 KB is 7168 bytes, so 7000 falls in the seventh bucket and 8000 in the overflow.
    EXPECT_EQ(chart.counts, L({"", "", "", "", "", "", "1", "1"}));
    EXPECT_EQ(chart.labels.last(), Q("More than 7 KB"));
    EXPECT_EQ(chart.second.value(6), Q("50.000000"));
}

TEST(Buckets, ItemsBySizeWithoutItemsAndWithoutLevels)
{
    const BucketChart none = ItemsBySizeBuckets(L({"1", "5"}), L({"KB", "MB"}), {});
    EXPECT_EQ(none.counts, L({"", "", ""}));
    // With no items the total is zero, and the shares are a plain "0" without decimals.
    EXPECT_EQ(none.second, L({"0", "0", "0"}));
    // A zero limit and a time unit in a size chart are both dropped, and no levels means an empty
    // chart.
    EXPECT_TRUE(ItemsBySizeBuckets(L({"0", "5"}), L({"KB", "Minute"}), L({"1"})).Empty());
}

TEST(Buckets, ItemsByAgeInDaysWithSizeSums)
{
    // The current time is passed in, so the ages do not depend on the day the test runs.
    const QDateTime now(QDate(2010, 5, 10), QTime(12, 0));
    const BucketChart chart =
        ItemsByAgeBuckets(L({"1", "1", "999"}), L({"Day", "Week", "Month"}),
                          L({"10-5-2010", "9-5-2010", "1-5-2010", "1-1-1900", "31-02-2010", "garbage"}),
                          L({"100", "200", "300", "400", "500"}), now);
    EXPECT_EQ(chart.labels, L({"1 Day", "1 Week", "999 Month", "More than 999 Month"}));
    // Half a day, a day and a half, nine and a half days, 110 years; no dates are not counted.
    EXPECT_EQ(chart.counts, L({"1", "1", "1", "1"}));
    // The second list holds summed sizes here, not percentages. The 500 belongs to the impossible
    // date 31-02-2010 and is left out with it.
    EXPECT_EQ(chart.second, L({"100", "200", "300", "400"}));
    EXPECT_EQ(ParseItemDate(Q("7-5-2013")), QDate(2013, 5, 7));
    EXPECT_EQ(ParseItemDate(Q("17-12-2013 junk")), QDate(2013, 12, 17));
}

} // namespace
