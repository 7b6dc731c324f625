// Titles, creation date and time, and the texts of grid values.

#include "ExportTestSupport.h"

#include "export/ExportTitles.h"

#include <gtest/gtest.h>

// Hour 0 stays 00 with AM, and hours after noon lose 12, so 18:30 gives 06:30:00 PM while 12:00
// stays 12. ValueText, tested below, writes half past midnight as 12:30 instead, so the two must
// not share one hour rule.
TEST(ExportTitles, TwelveHourTimeKeepsHourZeroAndSwitchesAtNoon)
{
    const struct { int h, m, s; const char* text; } cases[] = {
        {0, 5, 9, "00:05:09 AM"}, {9, 7, 3, "09:07:03 AM"}, {12, 0, 0, "12:00:00 PM"},
        {18, 30, 0, "06:30:00 PM"}, {23, 59, 59, "11:59:59 PM"},
    };
    for (const auto& c : cases) {
        QString text;
        FormatTime12Hour(c.h, c.m, c.s, text);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.h << ":" << c.m;
    }
    QString date;
    QString time;
    // One timestamp fills both texts: month and day go without leading zeros, but the hour keeps
    // two digits.
    GetCreationDateTime(QDateTime(QDate(2013, 6, 4), QTime(18, 30, 0)), date, time);
    EXPECT_EQ(date, QStringLiteral("6/4/2013"));
    EXPECT_EQ(time, QStringLiteral("06:30:00 PM"));
}

TEST(ExportTitles, AnalysisTitlesByViewTagAndOwaKind)
{
    // A width of -1 means the call must leave the width as it was. Tag 33 sets a title but no
    // width, while 77, and 52 with kind 5, touch neither. Tag 14 cuts the time off; tag 16
    // rewrites the date and yields empty quotes when the text holds no date.
    const struct { int tag; int kind; const char* item; const char* second; const char* title; int width; } cases[] = {
        {1, 0, "ann@corp.test", "", "Details of mail(s) sent by 'ann@corp.test'", 1500},
        {18, 0, "ann", "", "Details of mail(s) received by 'ann'", 1500},
        {19, 0, "ann", "bob", "Details of mail(s) interaction among 'ann' and 'bob'", 1500},
        {4, 0, "Hello", "", "Details of mail(s) with subject 'Hello'", 1500},
        {13, 0, "x@y", "", "Details of mail(s) received from 'x@y'", 1500},
        {14, 0, "2012-06-05 10:11:12", "", "Details of mail(s) sent on '2012-06-05'", 1500},
        {16, 0, "2012-06-05  10:00 ", "", "Details of mail(s) interaction on '6/5/2012  10:00'", 1500},
        {16, 0, "not a date at all", "", "Details of mail(s) interaction on ''", 1500},
        {51, 0, "Ann", "Inbox", "Details of 'Ann\\Inbox'", 2000},
        {52, 2, "10.0.0.1", "", "Outlook web access details of client '10.0.0.1'", 1400},
        {52, 7, "x", "", "Details of maximum responce made by server", 1200},
        {52, 5, "x", "", "unchanged", -1},
        {33, 0, "x", "", "RES_TRAFFIC_TO_MAIN_VIEW_ID", -1},
        {77, 0, "x", "", "unchanged", -1},
    };
    for (const auto& c : cases) {
        // Title and width are preset because the builder changes them in place; a leftover from
        // the case before would hide a call that sets nothing.
        QString title = QStringLiteral("unchanged");
        int width = -1;
        ExportSelection s{c.tag, QString::fromLatin1(c.item), QString::fromLatin1(c.second), c.kind};
        BuildAnalysisReportTitle(c.tag, s, title, width);
        EXPECT_EQ(title, QString::fromLatin1(c.title)) << "tag " << c.tag;
        EXPECT_EQ(width, c.width) << "tag " << c.tag;
    }
}

TEST(ExportTitles, BuiltinTitlesInTwipsOrTenths)
{
    // Recognisable start values show that report 6 leaves both arguments alone; the later calls
    // overwrite them.
    QString title = QStringLiteral("mine");
    int width = 7;
    GetBuiltinReportTitle(title, width, false, 6); // a chart report: no title
    EXPECT_EQ(title, QStringLiteral("mine"));
    EXPECT_EQ(width, 7);
    GetBuiltinReportTitle(title, width, false, 44);
    EXPECT_EQ(title, QStringLiteral("Public Store Restrictions"));
    EXPECT_EQ(width, 2250);
    GetBuiltinReportTitle(title, width, true, 9);
    EXPECT_EQ(title, QStringLiteral("Permissions on Mailbox Folders"));
    EXPECT_EQ(width, 500);
}

TEST(ExportTitles, ValueTextsDoNotFollowTheLocale)
{
    // The default locale is shared by the whole process, so it is put back at the end for the
    // tests that follow. German writes 2,50 with a comma, which makes a slip into locale
    // formatting visible.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ValueText(QVariant(2.5f)).value(), QStringLiteral("2.50"));
    EXPECT_EQ(ValueText(QVariant(1234567)).value(), QStringLiteral("1234567"));
    EXPECT_EQ(ValueText(QVariant(QDateTime(QDate(2012, 6, 5), QTime(14, 7, 3)))).value(),
              QStringLiteral("6/5/2012 2:07:03 PM"));
    EXPECT_EQ(ValueText(QVariant(QDate(2013, 6, 4))).value(), QStringLiteral("6/4/2013"));
    EXPECT_EQ(ValueText(QVariant(QDateTime(QDate(2013, 6, 4), QTime(0, 30)))).value(),
              QStringLiteral("6/4/2013 12:30:00 AM"));
    EXPECT_FALSE(ValueText(QVariant(true)).has_value());
    EXPECT_FALSE(ValueText(QVariant(2.5)).has_value()); // 64-bit reals are no grid type
    EXPECT_FALSE(ValueText(QVariant()).has_value());
    // This second conversion has its own rules: no padding to two decimals, and true becomes -1
    // where ValueText gives no text.
    EXPECT_EQ(VariantSystemText(QVariant(2.5f)), QStringLiteral("2.5"));
    EXPECT_EQ(VariantSystemText(QVariant(true)), QStringLiteral("-1"));
    QLocale::setDefault(saved);
}
