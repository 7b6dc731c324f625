// The report text routines: date and time forms, labels, daily series, period bounds.

#include "data/ReportText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {
QString Q(const char* s) { return QString::fromUtf8(s); }
QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << Q(s);
    return out;
}
} // namespace

TEST(ReportText, DatabaseDatesBecomeReportDates)
{
    struct Case { const char* in; const char* out; };
    // Midnight with a fraction of .000 gives the date alone, while the same midnight without a
    // fraction is written out as 00:00 AM. Seconds of zero are dropped up to hour 12 but kept
    // after it: 12:30:00 becomes 12:30 PM, 13:07:00 becomes 01:07:00 PM.
    const Case cases[] = {
        {"2010-05-01 00:00:00.000", "5/1/2010"},
        {"2010-05-01 00:00:00", "5/1/2010 00:00 AM"},
        {"2010-05-01 13:07:00", "5/1/2010 01:07:00 PM"},
        {"2010-05-01 09:05:07.123", "5/1/2010 09:05:07 AM"},
        {"2010-05-01 12:30:00.000", "5/1/2010 12:30 PM"},
        {"2011-03-05", "3/5/2011"},
        {"", "unchanged"},
        {"not a date at all", "unchanged"},
    };
    for (const Case& c : cases) {
        // The marker shows that text which is no date leaves the caller's string as it was instead
        // of clearing it.
        QString out = Q("unchanged");
        FormatDbDateTime(Q(c.in), out);
        EXPECT_EQ(out, Q(c.out)) << c.in;
    }
}

TEST(ReportText, TwelveHourTimes)
{
    struct Case { int h, m, s; const char* out; };
    // Midnight stays hour 00 and is not turned into 12, so {0, 0, 0} gives 00:00 AM.
    const Case cases[] = {
        {9, 5, 0, "09:05 AM"}, {9, 5, 7, "09:05:07 AM"}, {12, 30, 0, "12:30 PM"},
        {13, 5, 0, "01:05:00 PM"}, {0, 0, 0, "00:00 AM"}, {23, 59, 59, "11:59:59 PM"},
    };
    for (const Case& c : cases) {
        QString out;
        FormatTime12h(c.h, c.m, c.s, out);
        EXPECT_EQ(out, Q(c.out)) << c.h << ":" << c.m << ":" << c.s;
    }
}

TEST(ReportText, ParsingAndTimestamps)
{
    QDateTime v;
    ParseDbDateTime(Q("1900-01-01"), Q("10:00:00"), v);
    EXPECT_FALSE(v.isValid());
    ParseDbDateTime(Q("2010-05-01"), QString(), v);
    EXPECT_EQ(v.date(), QDate(2010, 5, 1));
    EXPECT_EQ(v.time(), QTime(0, 0));
    ParseDbDateTime(Q("5-3-2010"), Q("23:59:59.000"), v); // the filter's form, a database time
    EXPECT_EQ(v.date(), QDate(2010, 5, 3));
    EXPECT_EQ(v.time(), QTime(23, 59, 59));
    // An unreadable time does not spoil the date; it counts as midnight. v still holds 23:59:59
    // from the call before, so the midnight checked next was set by this one.
    ParseDbDateTime(Q("2010-05-01"), Q("garbage"), v);
    EXPECT_EQ(v.time(), QTime(0, 0));
    // v is valid before this call, so month 13 has to reset it and not just leave it alone.
    ParseDbDateTime(Q("2010-13-01"), QString(), v);
    EXPECT_FALSE(v.isValid());
    // The database's own forms and their near misses.
    EXPECT_EQ(ParseReportDate(Q("2010-02-28")), QDate(2010, 2, 28));
    EXPECT_FALSE(ParseReportDate(Q("2010-02-30")).isValid());
    EXPECT_EQ(ParseReportDate(Q("2010/2/28")), QDate(2010, 2, 28));
    EXPECT_FALSE(ParseReportDate(Q("2010-0x-28")).isValid());
    EXPECT_EQ(ParseReportTime(Q("23:59:59")), QTime(23, 59, 59));
    EXPECT_FALSE(ParseReportTime(Q("24:00:00")).isValid());
    // A blank may stand in for the leading zero of the hour.
    EXPECT_EQ(ParseReportTime(Q(" 7:05:09")), QTime(7, 5, 9));
    EXPECT_FALSE(ParseReportTime(Q("07:0x:09")).isValid());

    QString out;
    // Parts are written without leading zeros, and the fraction is .000. An invalid value still
    // yields text, with -1 for each part, so callers have to check validity beforehand.
    FormatDbTimestamp(QDateTime(QDate(2010, 5, 1), QTime(7, 5, 9), Qt::UTC), out);
    EXPECT_EQ(out, Q("2010-5-1 7:5:9.000"));
    FormatDbTimestamp(QDateTime(), out);
    EXPECT_EQ(out, Q("-1--1--1 -1:-1:-1.000"));
}

TEST(ReportText, WeekdayAndHourLabelsSkipWhatIsNoDate)
{
    QStringList days;
    // Entries that are no date are dropped without a placeholder, so three inputs give two names
    // and positions no longer match the input.
    WeekdayName(L({"2010-05-02 10:00:00.000", "bad", "2010-05-08"}), days);
    EXPECT_EQ(days, L({"Sunday", "Saturday"}));
    QStringList hours;
    HourName(L({"2010-05-02 07:04:05.123", "2010-05-02 23:00:00.000", "x"}), hours);
    EXPECT_EQ(hours, L({"07", "23"}));
}

TEST(ReportText, DailySeriesCoverEveryDayOfThePeriod)
{
    ChartSeriesSet set;
    // The first three lists feed Column1 (counts) and Column3 (sizes), the other three Column2 and
    // Column4. Sizes arrive in bytes and leave in whole megabytes: 3145728 / 1048576 = 3. The row
    // of April 30 lies before the period and is left out.
    FillDailySeries(L({"2010-05-02 00:00:00.000", "2010-04-30 00:00:00.000"}), L({"4", "9"}),
                    L({"3145728", "1048576"}), L({"2010-05-03 00:00:00.000"}), L({"2"}), L({"5368709120"}),
                    Q("5-1-2010"), Q("5-3-2010"), set);
    EXPECT_EQ(set.Column0, L({"2010-05-01", "2010-05-02", "2010-05-03"}));
    EXPECT_EQ(set.Column1, L({"0", "4", "0"}));
    EXPECT_EQ(set.Column2, L({"0", "0", "2"}));
    EXPECT_EQ(set.Column3, L({"0", "3", "0"}));
    EXPECT_EQ(set.Column4, L({"0", "0", "5120"})); // beyond 32 bits: 5 GB is 5120 MB

    ChartSeriesSet counts;
    FillDailyCountSeries(L({"2010-05-03", "2010-05-03 00:00:00.000"}), L({"7", "8"}), Q("5-2-2010"), Q("5-3-2010"),
                         counts);
    EXPECT_EQ(counts.Column1, L({"0", "7"})); // only the whole label matches
    EXPECT_EQ(counts.Column3, L({"0", "0"}));

    ChartSeriesSet none;
    // A start after the end gives no days at all.
    FillDailySeries({}, {}, {}, {}, {}, {}, Q("5-3-2010"), Q("5-1-2010"), none);
    EXPECT_TRUE(none.Column0.isEmpty());
}

TEST(ReportText, QuotedListsAndKeysByValue)
{
    EXPECT_EQ(BuildQuotedInList({}), QString());
    EXPECT_EQ(BuildQuotedInList(L({"a"})), Q("'a'"));
    EXPECT_EQ(BuildQuotedInList(L({"a", "b'c"})), Q("'a','b''c'"));

    // QMap walks its keys in sorted order, so of City and Town, which share the value, City is
    // found first. The comparison is case-sensitive.
    const QMap<QString, QString> map{{Q("E-mail"), Q("mail")}, {Q("City"), Q("l")}, {Q("Town"), Q("l")}};
    EXPECT_EQ(FindKeyByValue(map, Q("l")), Q("City"));
    EXPECT_EQ(FindKeyByValue(map, Q("L")), QString());
}

TEST(ReportText, PeriodsCoverWholeDays)
{
    const ReportPeriod p = WholeDaysPeriod(Q("5-1-2010"), Q("5-3-2010"));
    ASSERT_TRUE(p.IsValid());
    EXPECT_EQ(p.from, QDateTime(QDate(2010, 5, 1), QTime(0, 0), Qt::UTC));
    // The end is the midnight after the last day, so a period of one single day is 24 hours long
    // and still valid.
    EXPECT_EQ(p.to, QDateTime(QDate(2010, 5, 4), QTime(0, 0), Qt::UTC));
    EXPECT_TRUE(WholeDaysPeriod(Q("5-1-2010"), Q("5-1-2010")).IsValid());
    EXPECT_FALSE(WholeDaysPeriod(Q("5-3-2010"), Q("5-1-2010")).IsValid());
    // The whole text must be a date; a readable date followed by anything else is refused.
    EXPECT_FALSE(WholeDaysPeriod(Q("5-1-2010'; drop table x"), Q("5-3-2010")).IsValid());
    EXPECT_FALSE(WholeDaysPeriod(QString(), Q("5-3-2010")).IsValid());
}
