// Date-time texts in the forms the program writes and SQL Server prints.

#include "platform/sqlserver/SqlDateTime.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

QString Canonical(const char* text)
{
    SqlDateTime dt;
    if (!ParseSqlDateTime(QString::fromUtf8(text), dt))
        return QStringLiteral("invalid");
    return dt.Canonical();
}

TEST(SqlDateTime, ReadsTheProgramsFormsAndSqlServersStyles)
{
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"2009-05-01 10:20:30.123", "2009-05-01 10:20:30.123"},
        {"5-1-2009 00:00:00.000", "2009-05-01 00:00:00.000"},   // the filter's month-day-year
        {"12-31-2009 23:59:59.000", "2009-12-31 23:59:59.000"},
        {"2009-5-1 12:20:30", "2009-05-01 12:20:30.000"},       // the scanners' year-month-day
        {"05-01-2009 10:20:30", "2009-05-01 10:20:30.000"},     // the scan time text
        {"2009/05/01", "2009-05-01 00:00:00.000"},              // style 111
        {"01 May 2009 10:20:30:450", "2009-05-01 10:20:30.450"}, // style 113
        {"01 May 2009 10:20:3", "2009-05-01 10:20:03.000"},     // style 113 cut to 19 characters
        {"May  1 2009 10:20PM", "2009-05-01 22:20:00.000"},     // style 0
        {"20090501", "2009-05-01 00:00:00.000"},
        {"2009-05-01T10:20:30", "2009-05-01 10:20:30.000"},
        {"0:0:16 ", "1900-01-01 00:00:16.000"},                 // a time alone, trailing blank
        {"10:20:30.5", "1900-01-01 10:20:30.500"},
        {"", "1900-01-01 00:00:00.000"},                        // empty is SQL Server's day zero
        {"2009-02-29", "invalid"},
        {"13-1-2009", "invalid"},
        {"2009-05-01 25:00:00", "invalid"},
        {"yesterday", "invalid"},
        {"2009-05-01 10:20:30 GMT", "invalid"},
        // The scanners' own forms without leading zeros, and their near misses.
        {"2009-5-1", "2009-05-01 00:00:00.000"},
        {"0:0:16", "1900-01-01 00:00:16.000"},
        {"2012-2-29 23:59:59", "2012-02-29 23:59:59.000"},
        {"2009-5-1  1:2:3", "2009-05-01 01:02:03.000"},
        {"2009-5-1 1:2", "2009-05-01 01:02:00.000"},
        {"2009-5-1 9:5:7 PM", "2009-05-01 21:05:07.000"},
        {"2009-05-001 1:2:3", "2009-05-01 01:02:03.000"},
        {"1752-12-31 1:2:3", "invalid"},
        {"2009-5-1 23:60:0", "invalid"},
        {"2009-5-1 100:0:0", "invalid"},
        {"2009-5-1 1:2:3:", "invalid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Canonical(c.text), QString::fromUtf8(c.expected)) << c.text;
}

// The stored form, which date-time indexes compare as bytes; anything else is parsed.
TEST(SqlDateTime, KnowsTheStoredFormByEveryByte)
{
    const struct
    {
        const char* text;
        bool canonical;
    } cases[] = {
        {"2009-05-01 10:20:30.123", true},
        {"0000-00-00 00:00:00.000", true}, // the form only; the parse checks the values
        {"9999-99-99 99:99:99.999", true},
        {"2009-05-01 10:20:30.12", false},  // too short
        {"2009-05-01 10:20:30.1234", false},
        {"2009/05-01 10:20:30.123", false}, // each separator
        {"2009-05/01 10:20:30.123", false},
        {"2009-05-01T10:20:30.123", false},
        {"2009-05-01 10.20:30.123", false},
        {"2009-05-01 10:20.30.123", false},
        {"2009-05-01 10:20:30:123", false},
        {"200a-05-01 10:20:30.123", false}, // a non-digit in each eight bytes, and last
        {"2009-0:-01 10:20:30.123", false},
        {"2009-05-01 10:2/:30.123", false},
        {"2009-05-01 10:20:30.12\xb9", false},
        {"2009-05-01 10:20:30.12 ", false},
        {"\xb2" "009-05-01 10:20:30.123", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCanonicalDateTime(c.text, qsizetype(std::strlen(c.text))), c.canonical) << c.text;
    // A canonical text is written back as it was read.
    EXPECT_EQ(Canonical("1753-01-01 00:00:00.000"), QStringLiteral("1753-01-01 00:00:00.000"));
    EXPECT_EQ(Canonical("9999-12-31 23:59:59.997"), QStringLiteral("9999-12-31 23:59:59.997"));
}

TEST(SqlDateTime, WritesSqlServersConversionStyles)
{
    SqlDateTime dt;
    ASSERT_TRUE(ParseSqlDateTime(QStringLiteral("2009-05-01 09:05:07.047"), dt));
    EXPECT_EQ(dt.Format(108), QStringLiteral("09:05:07"));
    EXPECT_EQ(dt.Format(111), QStringLiteral("2009/05/01"));
    EXPECT_EQ(dt.Format(113), QStringLiteral("01 May 2009 09:05:07:047"));
    EXPECT_EQ(dt.Format(120), QStringLiteral("2009-05-01 09:05:07"));
    EXPECT_EQ(dt.Format(101), QStringLiteral("05/01/2009"));
    EXPECT_EQ(dt.Format(0), QStringLiteral("May  1 2009  9:05AM"));
    EXPECT_EQ(dt.Weekday(), 6); // a Friday, Sunday being 1
}

TEST(SqlDateTime, LeadingIntegerReadsAsTheCRuntimeDoes)
{
    EXPECT_EQ(LeadingInteger(u"  -42abc"), -42);
    EXPECT_EQ(LeadingInteger(u"1027"), 1027);
    EXPECT_EQ(LeadingInteger(u""), 0);
    EXPECT_EQ(LeadingInteger(u"x1"), 0);
}

} // namespace
