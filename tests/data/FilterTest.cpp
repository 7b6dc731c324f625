/*
 * Pins down the byte layout of a stored CFilter and the behaviour of the record, its file
 * functions, its dates and its message conditions. Store and Load run the same Serialize in
 * opposite directions: a CArchive built on a pointer to a byte array writes, one built on the
 * array itself reads. The archive tests compare with bytes written out by hand, so a change in
 * field order or length form shows even when writing and reading still agree with each other. The
 * file tests add the rule that a file that can't be read completely changes nothing in the filter
 * it was meant for.
 */
#include "data/Filter.h"

#include "support/TestHome.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Blanks in the text only group the bytes by field, so they are taken out before the conversion.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Takes the filter by non-const reference because storing changes it: the report id is set first,
// and Serialize then fills that report's empty bucket lists with defaults in the record itself. Id
// 0 fills nothing, so it suits the tests of the plain layout.
QByteArray Store(CFilter& f, int reportId = 0)
{
    QByteArray bytes;
    CArchive ar(&bytes);
    f.m_nReportId = reportId;
    f.Serialize(ar);
    return bytes;
}

CFilter Load(const QByteArray& bytes)
{
    CFilter f;
    CArchive ar(bytes);
    f.Serialize(ar);
    return f;
}

// Low byte first, as the archive writes its strings: U+00E9 becomes E9 00.
QByteArray Utf16Bytes(const QString& s)
{
    QByteArray b;
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

// The record of the worked example: a range, one user, one subject condition, one map pair.
CFilter ExampleFilter()
{
    CFilter f;
    // The first argument is the "all dates" flag, so false makes the two dates count. Dates are
    // texts in month-day-year order without leading zeros.
    f.SetDateRange(false, QStringLiteral("1-5-2013"), QStringLiteral("1-31-2013"));
    f.SetUsers(false, {QStringLiteral("Ann")});
    // Set directly, because SetUsers handles the display names and leaves the account names alone.
    f.m_arrAccountNames = {QStringLiteral("ann")};
    f.m_arrConditions = {{kConditionSubjectColumn, QStringLiteral("LIKE"), QStringLiteral("%x%")}};
    f.m_mapPropertyAttributes.insert(QStringLiteral("E-mail"), QStringLiteral("mail"));
    return f;
}

} // namespace

TEST(FilterArchive, FreshRecordIsThirtySixBytes)
{
    CFilter f;
    // Two flag bytes, three empty strings of four bytes (the FF FE FF mark and length 0) and
    // eleven empty lists with a two-byte count: 2 + 12 + 22 = 36.
    EXPECT_EQ(Store(f), Hex("01 01 FFFEFF00 FFFEFF00 FFFEFF00") + QByteArray(22, '\0'));
}

TEST(FilterArchive, WorkedExampleWithOnePairMap)
{
    CFilter f = ExampleFilter();
    // Fields in stored order: the two flags, start date, end date, selected item, user names,
    // three empty lists, conditions, the property map, account names and four empty lists. A
    // condition is stored as its text, here 27 (1B) characters for SCAN_LOG_SUBJECT LIKE '%x%'. A
    // lone 00 at the end of a date is the high byte of its last character.
    const QByteArray expected = Hex(
        "00 00"
        "FFFEFF08 31002D0035002D0032003000310033 00"
        "FFFEFF09 31002D00330031002D0032003000310033 00"
        "FFFEFF00"
        "0100 FFFEFF03 41006E006E00"
        "0000 0000 0000"
        "0100 FFFEFF1B 5300430041004E005F004C004F0047005F005300550042004A00"
        "45004300540020004C0049004B004500200027002500780025002700"
        "0100 FFFEFF06 45002D006D00610069006C00 FFFEFF04 6D00610069006C00"
        "0100 FFFEFF03 61006E006E00"
        "0000 0000 0000 0000");
    const QByteArray bytes = Store(f);
    // Flags and the three strings take 48 bytes, the user list 12, three empty lists 6, the
    // condition 60, the map 30, the accounts 12 and the last four lists 8.
    EXPECT_EQ(bytes.size(), 176);
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));

    const CFilter back = Load(bytes);
    EXPECT_FALSE(back.m_bAllDates);
    EXPECT_FALSE(back.m_bAllUsers);
    EXPECT_EQ(back.GetStartDate(), f.GetStartDate());
    EXPECT_EQ(back.GetEndDate(), f.GetEndDate());
    EXPECT_EQ(back.m_arrUserNames, f.m_arrUserNames);
    EXPECT_EQ(back.m_arrAccountNames, f.m_arrAccountNames);
    EXPECT_EQ(back.m_arrConditions, f.m_arrConditions);
    EXPECT_EQ(back.m_mapPropertyAttributes, f.m_mapPropertyAttributes);
}

TEST(FilterArchive, StoringAHistogramReportFillsItsDefaultsInTheRecord)
{
    CFilter f;
    const QByteArray bytes = Store(f, 13);
    // The 36 bytes of a fresh record plus 46 for six size values and 48 for six units. The two
    // counts were already part of the 36.
    ASSERT_EQ(bytes.size(), 130);
    // The size values and their units are the last two lists of the record. They start at byte 32,
    // after 14 bytes of flags and strings and nine empty lists of 2 bytes.
    EXPECT_EQ(bytes.mid(32), Hex("0600 FFFEFF01 3100 FFFEFF01 3500 FFFEFF02 31003000 FFFEFF02 32003000"
                                 "FFFEFF02 35003000 FFFEFF03 310030003000")
                                 + Hex("0600") + Hex("FFFEFF02 4B004200").repeated(6));
    EXPECT_EQ(f.m_arrItemSizeUnits, QStringList(6, QStringLiteral("KB")));

    // Stored again for report 12, the size lists stay and the age lists are filled.
    const CFilter back = Load(Store(f, 12));
    // The first Store left the size lists in f, so this second one writes them along with the age
    // lists.
    EXPECT_EQ(back.m_arrItemSizeValues, DefaultBucketValues(13));
    EXPECT_EQ(back.m_arrItemAgeValues, DefaultBucketValues(12));
    EXPECT_EQ(back.m_arrItemAgeUnits, QStringList(6, QStringLiteral("Minute")));
    EXPECT_TRUE(back.m_arrDeliveryTimeValues.isEmpty());

    // Report 6 with units but no values gets both replaced; loading never fills defaults.
    CFilter six;
    six.m_arrDeliveryTimeUnits = QStringList(6, QStringLiteral("Hour"));
    // An empty value list is what triggers the defaults. The units are then replaced as well, so
    // that both lists have the same length and belong together.
    Store(six, 6);
    EXPECT_EQ(six.m_arrDeliveryTimeUnits, QStringList(6, QStringLiteral("Second")));
    CFilter plain;
    EXPECT_TRUE(Load(Store(plain, 0)).m_arrDeliveryTimeValues.isEmpty());
}

TEST(FilterArchive, StringLengthForms)
{
    struct Case {
        int length;
        const char* prefix; // after FF FE FF
    };
    // The length takes one byte up to 254. From 255 an FF comes first and two bytes follow, low
    // byte first: 300 is 012C and is written 2C 01. From 65534 on, FFFF fills those two bytes and
    // four more hold the length. The cases sit on both sides of each change of form.
    const Case cases[] = {
        {0, "00"}, {254, "FE"}, {255, "FF FF00"}, {300, "FF 2C01"}, {65533, "FF FDFF"}, {65534, "FF FFFF FEFF0000"},
    };
    for (const Case& c : cases) {
        CFilter f;
        f.m_strSelectedItem = QString(c.length, QLatin1Char('x'));
        const QByteArray bytes = Store(f);
        const QByteArray head = Hex("01 01 FFFEFF00 FFFEFF00 FFFEFF") + Hex(c.prefix);
        EXPECT_EQ(bytes.left(head.size()).toHex(' '), head.toHex(' ')) << c.length;
        // After the string come two bytes per character and the eleven empty lists of 22 bytes.
        EXPECT_EQ(bytes.size(), head.size() + 2 * c.length + 22) << c.length;
        EXPECT_EQ(Load(bytes).m_strSelectedItem, f.m_strSelectedItem) << c.length;
    }
}

TEST(FilterArchive, LongUserNameAndLongList)
{
    CFilter f;
    const QString name(300, QChar(0x00E9));
    f.SetUsers(false, {name});
    QByteArray bytes = Store(f);
    // From byte 14: a count of one name, the string mark, and FF with 012C for 300 characters. The
    // text itself starts at byte 22.
    EXPECT_EQ(bytes.mid(14, 8), Hex("0100 FFFEFF FF 2C01"));
    EXPECT_EQ(bytes.mid(22, 600), Utf16Bytes(name));

    CFilter big;
    // More items than a two-byte count can hold. FFFF then announces a four-byte count, and 70000
    // is 00011170, stored as 70 11 01 00.
    for (int i = 0; i < 70000; ++i)
        big.m_arrAccountNames.append(QString::number(i));
    bytes = Store(big);
    // Items 1 to 11 take 26 bytes; the account list follows.
    EXPECT_EQ(bytes.mid(26, 6), Hex("FFFF 70110100"));
    EXPECT_EQ(Load(bytes).m_arrAccountNames, big.m_arrAccountNames);
}

TEST(FilterArchive, UnmarkedStringsAreReadAsAnsi)
{
    // Start date "a€é" written as three single-byte characters of the ANSI code page.
    const QByteArray bytes = Hex("01 00 03 6180E9 FFFEFF00 FFFEFF00") + QByteArray(22, '\0');
    const CFilter f = Load(bytes);
    EXPECT_TRUE(f.m_bAllDates);
    EXPECT_FALSE(f.m_bAllUsers);
    EXPECT_EQ(f.m_strStartDate, QStringLiteral("a\u20AC\u00E9"));
}

TEST(FilterArchive, LoadingAddsToTheMapAndAnyNonZeroByteIsTrue)
{
    CFilter example = ExampleFilter();
    QByteArray bytes = Store(example);
    // Byte 0 is the flag for all dates, which the example stored as 0.
    bytes[0] = char(7);
    CFilter f;
    // Loading merges into the map instead of clearing it: Title from here and E-mail from the
    // bytes make two entries. Code that wants the stored map alone has to start from an empty
    // filter.
    f.m_mapPropertyAttributes.insert(QStringLiteral("Title"), QStringLiteral("title"));
    // Loading leaves the mailbox marks as they were, so they are still there afterwards.
    f.m_arrMailboxMarks = {QStringLiteral("(Inaccessible)")};
    CArchive ar(bytes);
    f.Serialize(ar);
    EXPECT_TRUE(f.m_bAllDates);
    EXPECT_EQ(f.m_mapPropertyAttributes.size(), 2);
    EXPECT_EQ(f.m_mapPropertyAttributes.value(QStringLiteral("Title")), QStringLiteral("title"));
    EXPECT_EQ(f.m_arrMailboxMarks.size(), 1);
}

TEST(FilterFile, DamagedFilesLeaveTheFilterUnchanged)
{
    CFilter example = ExampleFilter();
    const QByteArray good = Store(example);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The cuts hit a string in the middle and the last two-byte count after its first byte. The
    // huge numbers use the longest form, with eight bytes for the length or count. The last two
    // cases are small enough to look plausible, but claim more than follows: a count of 5 has one
    // item behind it.
    const Case cases[] = {
        {"one byte", Hex("01")},
        {"truncated string", good.left(20)},
        {"truncated before the last list", good.left(good.size() - 1)},
        {"huge string length", Hex("01 01 FFFEFF FF FFFF FFFFFFFF FFFFFFFFFFFFFF7F")},
        {"string longer than the file", Hex("01 01 FFFEFF FF FFFF 00000010 4100")},
        {"huge count", Hex("01 01 FFFEFF00 FFFEFF00 FFFEFF00 FFFF FFFFFFFF FFFFFFFFFFFFFFFF")},
        {"count beyond the file", Hex("01 01 FFFEFF00 FFFEFF00 FFFEFF00 0500 FFFEFF00")},
    };
    TestHome home;
    for (const Case& c : cases) {
        const QString path = home.WriteFile(QStringLiteral("Filter_x.data"), c.bytes);
        // The filter starts with values the damaged bytes don't have. Several cases begin with 01
        // for all dates and fail later, so the flag still being false shows that fields read
        // before the damage were not kept.
        CFilter current;
        current.SetDateRange(false, QStringLiteral("2-1-2020"), QStringLiteral("2-9-2020"));
        current.m_arrItemAgeValues = {QStringLiteral("9")};
        QString error;
        EXPECT_EQ(ReadFilterFile(path, current, &error), FilterFileResult::Damaged) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_FALSE(current.m_bAllDates) << c.name;
        EXPECT_EQ(current.GetStartDate(), QStringLiteral("2-1-2020")) << c.name;
        EXPECT_TRUE(current.m_arrUserNames.isEmpty()) << c.name;
        EXPECT_EQ(current.m_arrItemAgeValues, QStringList{QStringLiteral("9")}) << c.name;
    }
}

TEST(FilterFile, WriteThenReadAndTheFilesThatAreNotRead)
{
    TestHome home;
    const QString path = QDir(home.Path()).filePath(QStringLiteral("Filter_weekly.data"));
    CFilter saved = ExampleFilter();
    // Writing takes the report id along and changes the record just as Store does: id 6 is set and
    // its delivery time lists are filled before the bytes go out.
    ASSERT_TRUE(WriteFilterFile(path, saved, 6));
    EXPECT_EQ(saved.m_nReportId, 6);
    EXPECT_EQ(saved.m_arrDeliveryTimeValues, DefaultBucketValues(6));

    CFilter read;
    EXPECT_EQ(ReadFilterFile(path, read), FilterFileResult::Loaded);
    EXPECT_EQ(read.m_arrUserNames, saved.m_arrUserNames);
    EXPECT_EQ(read.m_arrDeliveryTimeUnits, saved.m_arrDeliveryTimeUnits);

    CFilter untouched = ExampleFilter();
    // A missing file and an empty one count as not read, which is a different answer from a
    // damaged file. The filter stays as it was in both cases.
    EXPECT_EQ(ReadFilterFile(path + QStringLiteral(".missing"), untouched), FilterFileResult::NotRead);
    EXPECT_EQ(ReadFilterFile(home.WriteFile(QStringLiteral("empty.data"), {}), untouched), FilterFileResult::NotRead);
    EXPECT_EQ(untouched.m_arrUserNames, ExampleFilter().m_arrUserNames);
    // Writing doesn't create missing folders; the failure comes back as false.
    EXPECT_FALSE(WriteFilterFile(QDir(home.Path()).filePath(QStringLiteral("no/such/dir/f.data")), untouched, 0));
}

TEST(FilterRecord, Operations)
{
    CFilter f = ExampleFilter();
    f.m_nReportId = 13;
    f.m_arrInaccessibleUsers = {QStringLiteral("bob")};
    f.SetUsers(false, {QStringLiteral("Ann"), QStringLiteral("Bob")});
    EXPECT_EQ(f.GetUserNamesText(), QStringLiteral("Ann,Bob"));
    // With the flag for all users set, the names passed in are dropped and the old ones cleared.
    // The account names keep the value from ExampleFilter.
    f.SetUsers(true, {QStringLiteral("Ann")});
    EXPECT_TRUE(f.m_arrUserNames.isEmpty());
    EXPECT_EQ(f.m_arrAccountNames, QStringList{QStringLiteral("ann")});

    // Pairs are added to the map already there. One with an empty attribute (Office) or an empty
    // title (sn) is left out, so of these three only Title gets in.
    f.SetMailboxProperties({QStringLiteral("Title")}, {{QStringLiteral("Title"), QStringLiteral("title")},
                                                        {QStringLiteral("Office"), QString()},
                                                        {QString(), QStringLiteral("sn")}});
    EXPECT_EQ(f.m_mapPropertyAttributes.size(), 2); // E-mail from before, and Title
    EXPECT_EQ(f.PropertyAttribute(QStringLiteral("Title")), QStringLiteral("title"));
    f.m_mapPropertyAttributes.insert(QStringLiteral("Evil"), QStringLiteral("userPassword"));
    // PropertyAttribute looks at the attribute too, not just the title. The pair is in the map,
    // put there directly as a loaded file might do, but the answer is an empty text.
    EXPECT_EQ(f.PropertyAttribute(QStringLiteral("Evil")), QString());

    f.Reset();
    EXPECT_TRUE(f.m_bAllDates && f.m_bAllUsers);
    EXPECT_TRUE(f.m_strStartDate.isEmpty() && f.m_arrConditions.isEmpty() && f.m_mapPropertyAttributes.isEmpty());
    EXPECT_TRUE(f.m_arrAccountNames.isEmpty() && f.m_arrPropertyTitles.isEmpty());
    // Reset keeps the report id and the list of inaccessible users while the choices of the filter
    // go back to their start values.
    EXPECT_EQ(f.m_nReportId, 13);
    EXPECT_EQ(f.m_arrInaccessibleUsers, QStringList{QStringLiteral("bob")});
}

TEST(FilterDates, FormatAndParse)
{
    // FormatFilterDate appends to its target, which the leading ">" makes visible. That is why out
    // is cleared before the second date. The hour set below has no effect on the text.
    QString out = QStringLiteral(">");
    SYSTEMTIME day;
    day.wYear = 2013;
    day.wMonth = 1;
    day.wDay = 5;
    day.wHour = 23;
    FormatFilterDate(day, out);
    EXPECT_EQ(out, QStringLiteral(">1-5-2013"));
    day = {};
    day.wYear = 1999;
    day.wMonth = 12;
    day.wDay = 31;
    out.clear();
    FormatFilterDate(day, out);
    EXPECT_EQ(out, QStringLiteral("12-31-1999"));

    EXPECT_EQ(ParseFilterDate(QStringLiteral("3-4-2012")), QDate(2012, 3, 4));
    EXPECT_EQ(ParseFilterDate(QStringLiteral("12-31-1999")), QDate(1999, 12, 31));
    EXPECT_FALSE(ParseFilterDate(QString()).isValid());
    // The numbers must form a real day: an empty text and 30 February both give an invalid QDate.
    EXPECT_FALSE(ParseFilterDate(QStringLiteral("2-30-2012")).isValid());
}

TEST(MessageConditions, TextAndParse)
{
    struct Case {
        const char* text;
        QString column;
        const char* op;
        const char* value;
        // True when the operator is one the column supports. A malformed text ends up with an
        // empty operator and so is not applied either.
        bool applied;
    };
    const QString size = kConditionSizeColumn;
    const QString subject = kConditionSubjectColumn;
    // A text is column, operator and value with blanks between. The operator may hold a blank
    // itself (NOT LIKE), so it can't be cut at the next blank. A subject's value loses its outer
    // quotes but keeps inner ones, so 'O'Brien%' gives O'Brien%.
    const Case cases[] = {
        {"SCAN_LOG_TOTAL_BYTES >= 1048576", size, ">=", "1048576", true},
        {"SCAN_LOG_TOTAL_BYTES < 500", size, "<", "500", true},
        {"SCAN_LOG_SUBJECT LIKE '%report%'", subject, "LIKE", "%report%", true},
        {"SCAN_LOG_SUBJECT NOT LIKE 'O'Brien%'", subject, "NOT LIKE", "O'Brien%", true},
        {"SCAN_LOG_SUBJECT = ''", subject, "=", "", true},
        // Any other column is read as the size column.
        {"OTHER > 5", size, ">", "5", true},
        // Operators outside a column's own are read but not applied.
        {"SCAN_LOG_TOTAL_BYTES LIKE 5", size, "LIKE", "5", false},
        {"SCAN_LOG_SUBJECT >= 'x'", subject, ">=", "x", false},
        // Malformed: no blank, no quote, a quote right after the column.
        {"SCAN_LOG_TOTAL_BYTES", "SCAN_LOG_TOTAL_BYTES", "", "", false},
        {"SCAN_LOG_SUBJECT LIKE x", subject, "", "LIKE x", false},
        {"SCAN_LOG_SUBJECT 'x'", subject, "", "x", false},
    };
    for (const Case& c : cases) {
        const MessageCondition m = ParseMessageCondition(QString::fromUtf8(c.text));
        EXPECT_EQ(m.m_strColumn, c.column) << c.text;
        EXPECT_EQ(m.m_strOperator, QString::fromUtf8(c.op)) << c.text;
        EXPECT_EQ(m.m_strValue, QString::fromUtf8(c.value)) << c.text;
        EXPECT_EQ(IsApplicableCondition(m), c.applied) << c.text;
        // The way back to text is checked for applicable conditions alone, since the malformed
        // ones have lost their original form.
        if (c.applied) {
            // Written back in the same form; another column comes back as the size column.
            const QString expected = QString::fromUtf8(c.text).replace(QStringLiteral("OTHER"), size);
            EXPECT_EQ(MessageConditionText(m), expected) << c.text;
        }
    }
}
