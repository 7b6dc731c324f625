// The web-server log reader and the log text decoding.
#include "platform/iislog/IisLogNames.h"
#include "platform/iislog/IisLogReader.h"
#include "platform/iislog/LogText.h"
#include "support/TestHome.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// Gives a missing field a text of its own, so that it cannot be mistaken for an empty one.
std::string S(const std::optional<QString>& v)
{
    return v ? v->toStdString() : std::string("<missing>");
}
} // namespace

TEST(LogText, LinesAreUtf8WhereValidElseWindows1252)
{
    // The choice is made for the whole line: one invalid sequence and all its bytes are read as
    // Windows-1252, where ED A0 80 is í, a no-break space and €. Some literals are split before an
    // "e" because a hex escape would otherwise take that letter as a further digit.
    const struct
    {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain", "plain"},
        {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", QString::fromUtf8("Grüße €")},
        {"Gr\xFC\xDF" "e \x80", QString::fromUtf8("Grüße €")},         // Windows-1252
        {"\xC0\xAF", QString::fromUtf8("À¯")},                          // overlong UTF-8 is not UTF-8
        {"\xED\xA0\x80", QString::fromUtf8("í\u00A0€")},                // nor is a surrogate
        {"\xC3", QString::fromUtf8("Ã")},                               // cut short
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeLogLine(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

TEST(LogText, LineEndsOfEveryKindAndALastLineWithoutOne)
{
    TestHome home;
    QByteArray big(70000, 'x'); // longer than one read block
    // CR LF is one line end, not two, and a lone CR is an end as well. Two pairs in a row
    // therefore give exactly one empty line, and the text after the last end still counts as a
    // line.
    const QString path = home.WriteFile("a.log", "one\r\ntwo\nthree\rfour\r\n\r\n" + big + "\r\nlast");
    CLogLineReader reader;
    ASSERT_TRUE(reader.Open(path));
    QList<QByteArray> lines;
    QByteArray line;
    while (reader.ReadLine(line))
        lines << line;
    // ReadLine ends the loop with false, which does not tell the end of the file from a failed
    // read; this does.
    EXPECT_FALSE(reader.HasError());
    EXPECT_EQ(lines, (QList<QByteArray>{"one", "two", "three", "four", "", big, "last"}));
}

TEST(LogText, NothingBlocksOrGrowsWithoutBound)
{
    TestHome home;
    CLogLineReader reader;
    // A pipe without a writer would hold a blocking open for ever: it is refused at once.
    const QString fifo = home.Path() + "pipe.log";
    // Asserted, because without the pipe the open below would fail for the wrong reason, a missing
    // file.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(reader.Open(fifo));
    EXPECT_TRUE(reader.IsNotRegularFile());
    // A directory is refused in the same way, and the reader can be used again after a failed
    // open.
    EXPECT_FALSE(reader.Open(home.Path()));
    EXPECT_TRUE(reader.IsNotRegularFile());

    // A line longer than the limit is passed over and counted; NUL bytes are dropped.
    const QByteArray huge(CLogLineReader::kMaxLineBytes * 3 + 17, 'x');
    // Four lines: "one", a long one, "two" with NUL bytes in it, and a long one without an end.
    // The length 7 is given because the literal would otherwise stop at its first NUL.
    ASSERT_TRUE(reader.Open(home.WriteFile("a.log", "one\r\n" + huge + "\r\n" + QByteArray("t\0w\0o\r\n", 7) + huge)));
    // A view owns no bytes, so the loop copies each line before it asks for the next.
    std::string_view line;
    QList<QByteArray> lines;
    QList<qint64> tooLong;
    for (;;) {
        const CLogLineReader::Result r = reader.Next(line);
        if (r == CLogLineReader::Result::Line)
            lines << QByteArray(line.data(), qsizetype(line.size()));
        else if (r == CLogLineReader::Result::TooLong)
            tooLong << reader.LineNumber();
        else
            break;
    }
    EXPECT_EQ(lines, (QList<QByteArray>{"one", "two"}));
    // Lines passed over still count in the numbering, so these are their true places in the file,
    // the unfinished last one included.
    EXPECT_EQ(tooLong, (QList<qint64>{2, 4}));
    EXPECT_FALSE(reader.HasError());

    // A read that fails says so with the system's text.
    ASSERT_TRUE(reader.Open(QStringLiteral("/proc/self/mem")));
    // On Linux this file opens like a regular one, but reading at offset 0 fails because nothing
    // is mapped at that address.
    EXPECT_EQ(reader.Next(line), CLogLineReader::Result::Error);
    EXPECT_EQ(reader.ErrorText(), "Error:30-The system cannot read from the specified device.");
}

TEST(LogText, DatesAndTimesInTheLogsFixedForms)
{
    EXPECT_EQ(ParseLogDate("2009-05-01"), QDate(2009, 5, 1));
    EXPECT_EQ(ParseLogDate("2009-5-1"), QDate(2009, 5, 1));
    // With the year last, the month comes first: this is the 1st of May, not the 5th of January.
    EXPECT_EQ(ParseLogDate("05-01-2009"), QDate(2009, 5, 1));
    // A year of two digits is taken in this century here: 01 is 2001.
    EXPECT_EQ(ParseLogDate("03/20/01"), QDate(2001, 3, 20));
    EXPECT_FALSE(ParseLogDate("2009-13-01").isValid());
    EXPECT_FALSE(ParseLogDate("May 1").isValid());
    EXPECT_EQ(ParseLogTime("7:5:3"), QTime(7, 5, 3));
    // The fraction is cut to milliseconds, so .1234 gives 123.
    EXPECT_EQ(ParseLogTime("05:03:02.1234"), QTime(5, 3, 2, 123));
    EXPECT_FALSE(ParseLogTime("05:03").isValid());
}

// The servers' own forms are read by a shorter way than the general one: it must read every day
// and second as the general one does, and leave every other text to it.
TEST(LogText, TheServersFormsReadAsTheGeneralReadingReadsThem)
{
    // The span takes in 1900 and 2100, which are not leap years though divisible by 4, and 2000,
    // which is one. It also starts well before 1970, where the day count is negative.
    for (QDate day(1899, 12, 25); day <= QDate(2101, 1, 5); day = day.addDays(1)) {
        const QByteArray text = day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        qint64 days = 0;
        ASSERT_TRUE(ReadFixedLogDay(text.toStdString(), days)) << text.constData();
        // Days count from 1970-01-01 as 0, so 1969-12-31 is -1 and 1970-01-02 is 1.
        ASSERT_EQ(days, day.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) << text.constData();
        ASSERT_EQ(ParseLogDate(QLatin1StringView(text)), day) << text.constData();
    }
    for (int second = 0; second < 86400; ++second) {
        const QByteArray text = QTime(0, 0).addSecs(second).toString(QStringLiteral("HH:mm:ss")).toLatin1();
        // Starts at -1 so that a time left unset cannot pass for midnight, which is second 0.
        int read = -1;
        ASSERT_TRUE(ReadFixedLogTime(text.toStdString(), read) && read == second) << text.constData();
    }
    // Days that do not exist (2009 and 2100 have no 29 February), a year such as 0031, and texts
    // with another width, separator or character. The short way must refuse them all, even
    // 2009-5-01, which is a real date in a looser form.
    for (const char* text : {"2009-02-29", "2100-02-29", "2009-04-31", "2009-00-10", "2009-13-01", "0031-01-01",
                             "2009-5-01", "2009/05/01", "2009-05-01 ", "20a9-05-01"}) {
        qint64 days = 0;
        EXPECT_FALSE(ReadFixedLogDay(text, days)) << text;
        // Compares the two forms of the call with each other, not with a fixed result, since some
        // of these texts are dates to the general reading and others are not.
        EXPECT_EQ(ParseLogDate(QLatin1StringView(text)), ParseLogDate(QString::fromLatin1(text))) << text;
    }
    for (const char* text : {"24:00:00", "12:60:00", "12:00:60", "1:00:00", "12:00:00.5", "12-00-00"}) {
        int second = 0;
        EXPECT_FALSE(ReadFixedLogTime(text, second)) << text;
        EXPECT_EQ(ParseLogTime(QLatin1StringView(text)), ParseLogTime(QString::fromLatin1(text))) << text;
    }
}

TEST(IisLogReader, W3cRecordsByFieldNameWithColumnsThatChangeInTheFile)
{
    TestHome home;
    // The byte order mark must not hide the first directive. The second #Fields line swaps date
    // and time, moves the user and address, drops the method and adds the computer name, so a
    // column's place holds only until the next such line.
    const QString path = home.WriteFile(
        "ex090501.log",
        "\xEF\xBB\xBF#Software: Microsoft Internet Information Services 6.0\r\n#Version: 1.0\r\n"
        "#Date: 2009-05-01 00:00:00\r\n"
        "#Fields: date time c-ip cs-username cs-method cs-uri-stem sc-bytes\r\n"
        "2009-05-01 22:30:05 10.0.0.2 CORP\\anna GET /exchange/anna/Inbox/ 5120\r\n"
        "\r\n"
        "2009-05-01 22:31:00 10.0.0.3 - GET /exchange/ -\r\n"
        "#Date: 2009-05-02 00:00:00\r\n"
        "#Fields: time date cs-username c-ip s-computername\r\n"
        "06:00:00 2009-05-02 CORP\\bert 10.0.0.4 SRV1\r\n");
    CIisLogReader r;
    ASSERT_TRUE(r.Open(path)) << r.ErrorText().toStdString();
    // The layout is known once the file is open, before any record is read.
    EXPECT_EQ(r.GetLayout(), CIisLogReader::Layout::W3cExtended);

    ASSERT_TRUE(r.ReadRecord());
    EXPECT_EQ(S(r.Field("cs-username")), "CORP\\anna");
    // Field names are found whatever their case.
    EXPECT_EQ(S(r.Field("CS-URI-STEM")), "/exchange/anna/Inbox/");
    EXPECT_EQ(r.IntField("sc-bytes").value_or(-1), 5120);
    EXPECT_EQ(S(r.Field("cs(Cookie)")), "<missing>");
    EXPECT_EQ(r.DateTime(), QDateTime(QDate(2009, 5, 1), QTime(22, 30, 5), Qt::UTC));

    ASSERT_TRUE(r.ReadRecord());
    EXPECT_EQ(S(r.Field("cs-username")), "<missing>"); // "-"
    // A dash in a number column gives no value, not 0, so a sum can tell "not logged" from
    // "nothing sent".
    EXPECT_FALSE(r.IntField("sc-bytes").has_value());

    ASSERT_TRUE(r.ReadRecord());
    EXPECT_EQ(S(r.Field("c-ip")), "10.0.0.4");
    EXPECT_EQ(S(r.Field("s-computername")), "SRV1");
    // The new columns have no method, and the GET of the record before must not show through.
    EXPECT_EQ(S(r.Field("cs-method")), "<missing>");
    // Date and time are found by name, so their swapped order does not matter.
    EXPECT_EQ(r.DateTime(), QDateTime(QDate(2009, 5, 2), QTime(6, 0), Qt::UTC));

    EXPECT_FALSE(r.ReadRecord());
    EXPECT_FALSE(r.HasError());
}

TEST(IisLogReader, TheNativeLayoutInLocalTime)
{
    TestHome home;
    // No header names the columns, so each field is known by its place: 163 is the ninth and
    // becomes cs-bytes, 3223 the tenth and becomes sc-bytes. The comma at the end of the line
    // closes the last field.
    const QString path = home.WriteFile(
        "in090501.log",
        "10.0.0.2, CORP\\anna, 05/01/09, 7:55:20, W3SVC1, SRV1, 10.0.0.1, 4502, 163, 3223, 200, 0, GET, /exchange/anna/, -,\r\n"
        "10.0.0.3, -, 05/01/09, 7:56:00, W3SVC1, SRV1, 10.0.0.1, 10, 20, 30, 200, 0, POST, /exchange/, a=1,\r\n");
    CIisLogReader r;
    ASSERT_TRUE(r.Open(path)) << r.ErrorText().toStdString();
    EXPECT_EQ(r.GetLayout(), CIisLogReader::Layout::Native);
    ASSERT_TRUE(r.ReadRecord());
    EXPECT_EQ(S(r.Field("cs-username")), "CORP\\anna");
    EXPECT_EQ(S(r.Field("cs-uri-stem")), "/exchange/anna/");
    EXPECT_EQ(S(r.Field("cs-uri-query")), "<missing>");
    EXPECT_EQ(r.IntField("cs-bytes").value_or(-1), 163);
    EXPECT_EQ(r.IntField("sc-bytes").value_or(-1), 3223);
    // The same clock reading as in the line, but taken as local time, where the W3C layout is read
    // as UTC.
    EXPECT_EQ(r.DateTime(), QDateTime(QDate(2009, 5, 1), QTime(7, 55, 20), Qt::LocalTime));
    ASSERT_TRUE(r.ReadRecord());
    EXPECT_EQ(S(r.Field("cs-method")), "POST");
    EXPECT_EQ(S(r.Field("cs-uri-query")), "a=1");
    EXPECT_FALSE(r.ReadRecord());
}

TEST(IisLogReader, LinesThatAreNoRecordsAreCountedNotStored)
{
    TestHome home;
    const QString path = home.WriteFile("ex090501.log",
                                        "#Software: Microsoft Internet Information Services 6.0\r\n"
                                        "2009-05-01 09:00:00 before any fields line\r\n"
                                        "#Fields: date time cs-username c-ip\r\n"
                                        "2009-05-01 10:00:00 CORP\\anna 10.0.0.2\r\n"
                                        "junk that is no request at all\r\n"
                                        "2009-13-01 10:00:00 CORP\\anna 10.0.0.2\r\n"
                                        "2009-05-01 11:00:00 CORP\\bert 10.0.0.3\r\n");
    CIisLogReader r;
    ASSERT_TRUE(r.Open(path)) << r.ErrorText().toStdString();
    QStringList users;
    // A refused line does not end the loop: ReadRecord goes on to the next real record and returns
    // false when there is none left.
    while (r.ReadRecord())
        users << *r.Field("cs-username");
    EXPECT_EQ(users, (QStringList{"CORP\\anna", "CORP\\bert"}));
    EXPECT_EQ(r.Refused().count, 3);
    // The number of the first refused line, counted from 1 with the directives included.
    EXPECT_EQ(r.Refused().first, 2);
}

TEST(IisLogReader, FilesThatAreNoLogs)
{
    TestHome home;
    CIisLogReader r;
    EXPECT_FALSE(r.Open(home.Path() + "missing.log"));
    EXPECT_TRUE(r.ErrorText().contains("cannot be opened"));
    EXPECT_FALSE(r.Open(home.WriteFile("notes.txt", "Just some text\n")));
    EXPECT_TRUE(r.ErrorText().contains("is not a web-server log"));
    // A file with nothing but a blank line is an empty log, not a foreign file: it opens, gives no
    // record and reports no error.
    ASSERT_TRUE(r.Open(home.WriteFile("empty.log", "\r\n")));
    EXPECT_FALSE(r.ReadRecord());
    EXPECT_FALSE(r.HasError());
}

TEST(IisLogNames, EachRolloverNamesTheDaysItCovers)
{
    using Kind = IisLogName::Kind;
    // The number of digits tells the rollover: four are a month, six a day and eight a day with
    // its hour, 00 to 23. A name of six digits ending in 01 to 06 could be a day or a week of the
    // month, so lastDay is the later end: ex090502 runs to the 9th, while ex090507 can only be a
    // day. Names without a date leave both days null.
    const struct
    {
        const char* name;
        Kind kind;
        QDate day, lastDay;
    } cases[] = {
        {"ex090517.log", Kind::Dated, {2009, 5, 17}, {2009, 5, 17}},     // daily
        {"u_ex090517.log", Kind::Dated, {2009, 5, 17}, {2009, 5, 17}},   // UTF-8 names
        {"EX090517.LOG", Kind::Dated, {2009, 5, 17}, {2009, 5, 17}},     // the file system ignores case
        {"ex0905172300.log", Kind::Other, {}, {}},                       // no such rollover
        {"ex09051723.log", Kind::Dated, {2009, 5, 17}, {2009, 5, 17}},   // hourly
        {"ex09051724.log", Kind::Other, {}, {}},
        {"ex0905.log", Kind::Dated, {2009, 5, 1}, {2009, 5, 31}},        // monthly
        {"u_ex0902.log", Kind::Dated, {2009, 2, 1}, {2009, 2, 28}},
        {"ex0913.log", Kind::Other, {}, {}},
        // Weekly names are those of the first days of a month: May 2009 begins on a Friday, so its
        // first week ends on the 2nd, its second on the 9th, its sixth (the 31st) with the month.
        {"ex090501.log", Kind::Dated, {2009, 5, 1}, {2009, 5, 2}},
        {"ex090502.log", Kind::Dated, {2009, 5, 2}, {2009, 5, 9}},
        {"ex090506.log", Kind::Dated, {2009, 5, 6}, {2009, 5, 31}},
        {"ex090507.log", Kind::Dated, {2009, 5, 7}, {2009, 5, 7}},
        {"ex090431.log", Kind::Other, {}, {}},
        {"extend1.log", Kind::SizeRolled, {}, {}},                       // by size
        {"u_extend12.log", Kind::SizeRolled, {}, {}},
        {"extend.log", Kind::Other, {}, {}},
        {"in090517.log", Kind::Dated, {2009, 5, 17}, {2009, 5, 17}},     // the server's own layout
        {"ex090517.log.bak", Kind::Other, {}, {}},
        {"nc090517.log", Kind::Other, {}, {}},
        {"20090517.log", Kind::Other, {}, {}},
    };
    for (const auto& c : cases) {
        // Adds the file name to any failure below, as the checks themselves do not print it.
        SCOPED_TRACE(c.name);
        const IisLogName n = ReadIisLogName(QString::fromLatin1(c.name));
        EXPECT_EQ(n.kind, c.kind);
        EXPECT_EQ(n.day, c.day);
        EXPECT_EQ(n.lastDay, c.lastDay);
    }
}
