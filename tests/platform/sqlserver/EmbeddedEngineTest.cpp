// The embedded engine: databases as files, the schema script, T-SQL forms, SQL Server's
// comparison rules and error texts.

#include "EmbeddedTestDatabase.h"

#include "platform/sqlserver/Database.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/sqlserver/EmbeddedDatabase.h"
#include "platform/sqlserver/EmbeddedFunctions.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The rows of a statement, each as its columns joined by "|".
QStringList Rows(CDatabase& db, const QString& sql, const SqlParams& params = {})
{
    // The tests read result sets through this one helper, and errors pass through it as
    // exceptions. Answer turns them into text where a test wants to compare them.
    CRecordset rs(&db);
    // The values have to be in place before Open, which runs the statement with them.
    rs.SetParameters(params);
    rs.Open(CRecordset::forwardOnly, sql);
    QStringList rows;
    // A statement without a result set, such as CREATE TABLE, has to be at its end at once. The
    // result is then an empty list, which the tables of cases below write as {}.
    while (!rs.IsEOF()) {
        QStringList cols;
        for (short c = 0; c < rs.GetODBCFieldCount(); ++c) {
            QString v;
            // NULL arrives as an empty text, so 7 / 2, 1 / NULL and 3.0 / 2 in one row read
            // "3||1.5". NULL and an empty string cannot be told apart in the result.
            rs.GetFieldValue(c, v);
            cols.append(v);
        }
        rows.append(cols.join(QLatin1Char('|')));
        rs.MoveNext();
    }
    return rows;
}

// An empty return means that the statement succeeded. Tests that await some error without fixing
// its wording therefore check only that the text is not empty.
QString ErrorOf(CDatabase& db, const QString& sql, const SqlParams& params = {})
{
    try {
        // Rows that the statement yields are not looked at here; use Rows or Answer for those.
        // Exceptions of other types than CDBException are not caught and fail the test.
        db.ExecuteSQL(sql, params);
    } catch (const CDBException& e) {
        return e.m_strError;
    }
    return QString();
}

QString MasterConnection()
{
    // No Database attribute is given, so the connection stands for the server itself, where
    // databases are listed and created. "(embedded)" in the place of the server name selects the
    // embedded engine.
    return QStringLiteral("ODBC;Description=Description;Driver=SQL Server;Server=(embedded);Trusted_Connection=yes;");
}

TEST(EmbeddedEngine, CreatesADatabaseRunsTheSchemaAndListsIt)
{
    // The fixture has to come first and outlive the connections, since it sets up the home folder
    // and the database that they open.
    EmbeddedTestDatabase fixture(QStringLiteral("Tessarin"));
    // A database is one file in the Databases folder, named after the database with ".db" added.
    EXPECT_TRUE(QFile::exists(fixture.Home().Path() + QStringLiteral("Databases/Tessarin.db")));

    CDatabase master;
    master.OpenEx(MasterConnection());
    // The system table is reached both by its full name with dbo and, below, by the short form
    // with two dots. ORDER BY 1 sorts by the first column.
    EXPECT_EQ(Rows(master, QStringLiteral("SELECT name FROM master.dbo.sysdatabases ORDER BY 1")),
              QStringList{QStringLiteral("Tessarin")});
    // The wizard's existence check, names compared without case.
    EXPECT_EQ(Rows(master, QStringLiteral("SELECT name FROM master..sysdatabases WHERE name = ?"), {QStringLiteral("tessarin")}),
              QStringList{QStringLiteral("Tessarin")});
    // The name differs from the existing one only in case and still has to be refused. Where file
    // names are case-sensitive, TESSARIN.db would otherwise become a second database beside
    // Tessarin.db. The message quotes the name as it was asked for.
    EXPECT_EQ(ErrorOf(master, QStringLiteral("CREATE DATABASE \"TESSARIN\"")),
              QStringLiteral("Database 'TESSARIN' already exists. Choose a different database name."));
    // A name can never reach outside the databases folder.
    EXPECT_FALSE(ErrorOf(master, QStringLiteral("CREATE DATABASE \"../escape\"")).isEmpty());
    // Seen from the Databases folder, "../escape" leads to the home folder, so this is where a
    // stray file would turn up.
    EXPECT_FALSE(QFile::exists(fixture.Home().Path() + QStringLiteral("escape.db")));

    CDatabase db;
    // This connection names the database, so it sees the tables of the schema script, unlike the
    // one to the server above.
    db.OpenEx(fixture.ConnectionString());
    EXPECT_EQ(Rows(db, QStringLiteral("Select 1")), QStringList{QStringLiteral("1")});
    const QStringList tables = Rows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'TOLVANE%' ORDER BY name"));
    // The count has to be changed together with the schema script whenever a table with this
    // prefix is added or removed. A lower count means that the script stopped early or that one of
    // its statements was not carried out.
    EXPECT_EQ(tables.size(), 11);
    EXPECT_TRUE(tables.contains(QStringLiteral("TOLVANE_TBL_PATH")));
}

TEST(EmbeddedEngine, RefusesAMissingDatabaseWithSqlServersText)
{
    // Only a home folder is set up here, without the fixture that creates a database, so the name
    // asked for cannot exist.
    TestHome home;
    CDatabase db;
    try {
        // SQLite by default creates a file that it is asked to open and does not find. The engine
        // must refuse instead, or a misspelt name would give the user a new, empty database.
        db.OpenEx(QStringLiteral("Driver={SQL Server};Server=(embedded);Database=Nowhere;"));
        // This is reached only if OpenEx returns normally. Without it the test would pass when no
        // exception is thrown at all.
        FAIL() << "opened a missing database";
    } catch (const CDBException& e) {
        EXPECT_EQ(e.m_strError, QStringLiteral("Cannot open database \"Nowhere\" requested by the login. The login failed."));
    }
}

TEST(EmbeddedEngine, InsertsWithoutColumnListAndReturnsTheNewIdentity)
{
    EmbeddedTestDatabase fixture;
    CDatabase db;
    db.OpenEx(fixture.ConnectionString());
    // Four values are given for five columns: the engine has to leave out the identity column
    // SCAN_ID and number it by itself. OUTPUT INSERTED makes the insert answer with a row, which
    // is why it is run through Rows and not through ExecuteSQL.
    const QString insert = QStringLiteral("INSERT INTO TOLVANE_TBL_SCAN_INFO OUTPUT INSERTED.SCAN_ID VALUES "
                                          "(CAST(CONVERT(VarChar(19), ?, 111) AS DateTime), ?, ?, ?)");
    // Month comes first in this text, so 05-01-2009 is the first of May. The second value is an
    // int and the rest are texts, as callers bind them.
    EXPECT_EQ(Rows(db, insert, {QStringLiteral("05-01-2009 10:20:30"), 1, QStringLiteral("CORP"), QStringLiteral("EXCH01")}),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(Rows(db, insert, {QStringLiteral("05-02-2009 08:00:00"), 2, QStringLiteral("CORP"), QStringLiteral("EXCH01")}),
              QStringList{QStringLiteral("2")});
    // The same insert with everything written into the statement: another case of the table name,
    // N before the texts, and a date without leading zeros or seconds.
    db.ExecuteSQL(QStringLiteral("INSERT INTO Tolvane_tbl_scan_info VALUES ('5-3-2009 7:00', 2, N'CORP', N'EXCH02')"));
    // The numbering goes on from the two inserts above, although this insert did not ask for its
    // new id.
    EXPECT_EQ(Rows(db, QStringLiteral("SELECT MAX(SCAN_ID) from Tolvane_tbl_scan_info")), QStringList{QStringLiteral("3")});
    // Date-times come back in the stored form, whatever form they were written in.
    EXPECT_EQ(Rows(db, QStringLiteral("SELECT SCAN_DATE FROM TOLVANE_TBL_SCAN_INFO ORDER BY SCAN_ID")),
              (QStringList{QStringLiteral("2009-05-01 10:20:30.000"), QStringLiteral("2009-05-02 08:00:00.000"),
                           QStringLiteral("2009-05-03 07:00:00.000")}));
    // The id is bound as the text "1" and has to match the integer column all the same. The date
    // takes the same CONVERT and CAST path as in the insert.
    db.ExecuteSQL(QStringLiteral("UPDATE TOLVANE_TBL_SCAN_INFO SET SCAN_DATE = CAST(CONVERT(VarChar(19), ?, 111) AS DateTime) WHERE SCAN_ID = ?"),
                  {QStringLiteral("05-01-2009 11:00:00"), QStringLiteral("1")});
    // Here the text is assigned to the date column without a CAST, so the engine itself has to
    // bring it into the stored form: 5-2-2009 9:30 becomes 2009-05-02 09:30:00.000.
    db.ExecuteSQL(QStringLiteral("UPDATE TOLVANE_TBL_SCAN_INFO SET SCAN_DATE = ? WHERE SCAN_ID = 2"), {QStringLiteral("5-2-2009 9:30")});
    // The quoted '3' is compared as a number with SCAN_ID. Row 3 falls out, and the two updated
    // dates show that each UPDATE changed its own row only.
    EXPECT_EQ(Rows(db, QStringLiteral("SELECT SCAN_DATE FROM TOLVANE_TBL_SCAN_INFO WHERE SCAN_ID < '3' ORDER BY 1")),
              (QStringList{QStringLiteral("2009-05-01 11:00:00.000"), QStringLiteral("2009-05-02 09:30:00.000")}));
    // The last scan of a server, with the scan date literal of the growth reports.
    EXPECT_EQ(Rows(db, QStringLiteral("SELECT TOP 1 SCAN_ID, Cast(Convert(VarChar(19), SCAN_DATE , 113) As DateTime) AS D FROM "
                                      "TOLVANE_TBL_SCAN_INFO WHERE SERVER_NAME = ? AND SCAN_DATE > ? ORDER BY D DESC"),
                   {QStringLiteral("exch01"), QStringLiteral("4-30-2009 00:00:00.000")}),
              QStringList{QStringLiteral("2|2009-05-02 09:30:00.000")});
}

TEST(EmbeddedEngine, ComparesDatesAsDatesAndTextWithoutCase)
{
    EmbeddedTestDatabase fixture;
    CDatabase db;
    db.OpenEx(fixture.ConnectionString());
    // The three rows get the ids 1, 2 and 3 and fall on 1, 10 and 2 May. Order by id thus differs
    // from order by date, and a comparison of the texts as written would put 2009-5-10 before
    // 2009-5-2.
    db.ExecuteSQL(QStringLiteral("INSERT INTO TOLVANE_TBL_SCAN_INFO VALUES (?, 1, ?, ?)"),
                  {QStringLiteral("2009-5-1 10:00:00"), QStringLiteral("corp"), QStringLiteral("Exch01")});
    // The server name differs from the first row's in case and in two trailing blanks; both rows
    // have to count as the same server below.
    db.ExecuteSQL(QStringLiteral("INSERT INTO TOLVANE_TBL_SCAN_INFO VALUES (?, 1, ?, ?)"),
                  {QStringLiteral("2009-5-10 10:00:00"), QStringLiteral("CORP"), QStringLiteral("EXCH01  ")});
    // A date without a time is midnight, so this row is equal to '2009/05/02' and also lies inside
    // a BETWEEN that starts at that midnight.
    db.ExecuteSQL(QStringLiteral("INSERT INTO TOLVANE_TBL_SCAN_INFO VALUES (?, 1, ?, ?)"),
                  {QStringLiteral("2009-5-2"), QStringLiteral("Corp"), QStringLiteral("other")});
    // Some results worked out: 1234567 / 1048576.0 is 1.177, rounded to 1.18 by the decimal's two
    // places, while 7 / 2 stays an integer division and gives 3. Style 113 yields "01 May 2009
    // 10:00:00:000", which VarChar(19) cuts in the middle of the seconds. Style 108 holds no date,
    // so its way back to DateTime lands on 1 January 1900. Weekday 6 is a Friday, counted from
    // Sunday as 1.
    const struct
    {
        const char* sql;
        // Bound in the order of the question marks. Texts, integers and QDateTime values all
        // occur, because the comparison rules must hold for each kind.
        SqlParams params;
        // One entry for each row, in the order the statement gives them; hence the ORDER BY
        // wherever more than one row is expected.
        QStringList expected;
    } cases[] = {
        // month-day-year literals without leading zeros compare as dates, not as text
        {"SELECT SCAN_ID FROM TOLVANE_TBL_SCAN_INFO WHERE SCAN_DATE > '5-2-2009 00:00:00.000' ORDER BY 1", {}, {"2"}},
        {"SELECT SCAN_ID FROM TOLVANE_TBL_SCAN_INFO WHERE SCAN_DATE < ? ORDER BY 1", {"5-9-2009 23:59:59.000"}, {"1", "3"}},
        {"SELECT SCAN_ID FROM TOLVANE_TBL_SCAN_INFO WHERE SCAN_DATE BETWEEN ? AND ? ORDER BY 1",
         {QDateTime(QDate(2009, 5, 2), QTime(0, 0)), QDateTime(QDate(2009, 5, 10), QTime(10, 0))}, {"2", "3"}},
        {"SELECT SCAN_ID FROM TOLVANE_TBL_SCAN_INFO WHERE SCAN_DATE = '2009/05/02' ORDER BY 1", {}, {"3"}},
        // the server's default collation: case and trailing blanks ignored in =, GROUP BY and DISTINCT
        {"SELECT COUNT(*) FROM TOLVANE_TBL_SCAN_INFO WHERE SERVER_NAME = N'exch01'", {}, {"2"}},
        {"SELECT COUNT(DISTINCT DOAMIN_NAME) FROM TOLVANE_TBL_SCAN_INFO", {}, {"1"}},
        {"SELECT COUNT(*) FROM TOLVANE_TBL_SCAN_INFO GROUP BY SERVER_NAME ORDER BY 1 DESC", {}, {"2", "1"}},
        // DatePart compared with quoted numbers, as SQL Server converts them
        {"SELECT SCAN_ID FROM TOLVANE_TBL_SCAN_INFO WHERE DatePart(Month , SCAN_DATE) = '5' AND DatePart(Day , SCAN_DATE) = ? ORDER BY 1",
         {"10"}, {"2"}},
        {"SELECT DatePart(Year, SCAN_DATE), DatePart(weekday, SCAN_DATE) FROM TOLVANE_TBL_SCAN_INFO WHERE SCAN_ID = 1", {}, {"2009|6"}},
        // CONVERT styles with the VarChar(n) cut, CAST back to DateTime
        {"SELECT Convert(VarChar(10), SCAN_DATE, 111), Convert(VarChar(10), SCAN_DATE, 108), Convert(VarChar(19), SCAN_DATE, 113) "
         "FROM TOLVANE_TBL_SCAN_INFO WHERE SCAN_ID = 1",
         {}, {"2009/05/01|10:00:00|01 May 2009 10:00:0"}},
        {"SELECT Cast(Convert(VarChar(10), SCAN_DATE, 111) As DateTime), Cast(Convert(VarChar(10), SCAN_DATE, 108) As DateTime) "
         "FROM TOLVANE_TBL_SCAN_INFO WHERE SCAN_ID = 2",
         {}, {"2009-05-10 00:00:00.000|1900-01-01 10:00:00.000"}},
        {"SELECT CAST(1234567 / 1048576.0 AS decimal(18,2)), CAST(3 AS float) / 2, isnull(NULL, 0.0), 7 / 2", {}, {"1.18|1.5|0|3"}},
        {"SELECT TOP 2 SCAN_ID FROM TOLVANE_TBL_SCAN_INFO ORDER BY SCAN_DATE DESC", {}, {"2", "3"}},
        {"SELECT TOP (?) SCAN_ID FROM TOLVANE_TBL_SCAN_INFO WHERE SERVER_NAME = ? ORDER BY 1", {1, "EXCH01"}, {"1"}},
        {"SELECT [SCAN_ID] FROM [dbo].[TOLVANE_TBL_SCAN_INFO] WHERE [DOAMIN_NAME] LIKE N'c%' AND SCAN_ID IN (SELECT TOP 1 SCAN_ID FROM TOLVANE_TBL_SCAN_INFO ORDER BY 1 DESC)",
         {}, {"3"}},
    };
    for (const auto& c : cases) {
        QStringList expected;
        for (const QString& e : c.expected)
            expected.append(e);
        // The statement is added to the failure message, as all cases share this line.
        EXPECT_EQ(Rows(db, QString::fromUtf8(c.sql), c.params), expected) << c.sql;
    }
}

// The day of a date-time that the traffic statements group by takes a short way for the stored
// form; every value gives what the general conversion gives (the parenthesised form below
// takes the general way), errors included.
TEST(EmbeddedEngine, TheDayOfADateTimeIsTheGeneralConversionsDay)
{
    EmbeddedTestDatabase fixture;
    CDatabase db;
    db.OpenEx(fixture.ConnectionString());
    // An error becomes a text like any other answer, so the short and the general way can also be
    // compared when both fail. A single row with NULL gives an empty text.
    auto answer = [&db](const QString& sql, const SqlParams& params) {
        try {
            return Rows(db, sql, params).join(QLatin1Char(','));
        } catch (const CDBException& e) {
            return QStringLiteral("error: ") + e.m_strError;
        }
    };
    const struct
    {
        SqlParam value;
        // A null pointer means that the conversion has to fail. The empty text is something else:
        // it is the answer for NULL, which converts without an error.
        const char* day;
    } cases[] = {
        {QStringLiteral("2009-05-01 10:20:30.000"), "2009-05-01 00:00:00.000"},
        {QStringLiteral("2012-02-29 23:59:59.997"), "2012-02-29 00:00:00.000"},
        {QStringLiteral("1900-01-01 00:00:00.000"), "1900-01-01 00:00:00.000"},
        {QDateTime(QDate(2009, 12, 31), QTime(23, 59, 59)), "2009-12-31 00:00:00.000"},
        {QStringLiteral("05/01/2009 10:00"), "2009-05-01 00:00:00.000"}, // not the stored form
        {QStringLiteral("2009-02-30 10:00:00.000"), nullptr},             // the stored form of no day
        {QStringLiteral("no date"), nullptr},
        {SqlParam(), ""},
    };
    // The two statements of a pair differ only in the parentheses round the inner Convert. The
    // second pair uses Convert on the outside and VarChar(12), which is longer than the ten
    // characters of style 111 and so cuts nothing off.
    const struct
    {
        const char* form;
        const char* general;
    } forms[] = {
        {"SELECT Cast(Convert(VarChar(10), ?, 111) As DateTime)", "SELECT Cast((Convert(VarChar(10), ?, 111)) As DateTime)"},
        {"SELECT Convert(DateTime, Convert(VarChar(12), ?, 111))", "SELECT Convert(DateTime, (Convert(VarChar(12), ?, 111)))"},
    };
    for (const auto& c : cases) {
        for (const auto& f : forms) {
            const QString day = answer(QString::fromLatin1(f.form), {c.value});
            // Compared as std::string so that a failure prints readable text.
            EXPECT_EQ(day.toStdString(), answer(QString::fromLatin1(f.general), {c.value}).toStdString())
                << f.form << " " << c.value.toText().toStdString();
        }
        // The loop above shows only that both ways agree. This check fixes the day itself, so an
        // error that both ways share is noticed too.
        const QString day = answer(QString::fromLatin1(forms[0].form), {c.value});
        if (c.day)
            EXPECT_EQ(day.toStdString(), c.day);
        else
            EXPECT_TRUE(day.startsWith(QLatin1String("error: "))) << day.toStdString();
    }
    // Grouped and ordered by the day: the days compare as date-times.
    for (const char* when : {"2009-5-10 10:00", "2009-5-10 23:59:59.997", "2009-5-9 00:00", "2009-5-1 08:00"})
        db.ExecuteSQL(QStringLiteral("INSERT INTO TOLVANE_TBL_SCAN_INFO VALUES (?, 1, N'CORP', N'EXCH01')"),
                      {QString::fromLatin1(when)});
    // Four rows fall on three days. 23:59:59.997 is the last datetime value of 10 May and has to
    // be counted with that day, and 00:00 on 9 May has to stay on its own.
    EXPECT_EQ(Rows(db, QStringLiteral("SELECT Cast(Convert(VarChar(10), SCAN_DATE, 111) As DateTime), Count(*) FROM "
                                      "TOLVANE_TBL_SCAN_INFO GROUP BY Cast(Convert(VarChar(10), SCAN_DATE, 111) As DateTime) "
                                      "ORDER BY Cast(Convert(VarChar(10), SCAN_DATE, 111) As DateTime) DESC")),
              (QStringList{QStringLiteral("2009-05-10 00:00:00.000|2"), QStringLiteral("2009-05-09 00:00:00.000|1"),
                           QStringLiteral("2009-05-01 00:00:00.000|1")}));
}

TEST(EmbeddedEngine, MatchesLikeAsSqlServerDoes)
{
    // Some cases traced: in "%[a-k]smith" the set takes the j before "smith", while "%[^s]mith"
    // fails because the letter before "mith" is the s that it excludes. "a%b%c%d" fails because
    // the value ends before a d is found. Ignoring case compares letter with letter, so "ß" does
    // not match the two letters "SS".
    const struct
    {
        // Value and pattern are UTF-8 and are decoded in the loop; read as Latin-1, "Ü" and "ß"
        // would become two characters each.
        const char* value;
        const char* pattern;
        bool match;
    } cases[] = {
        {"CORP\\jsmith", "%JSMITH", true},   // case ignored
        {"CORP\\jsmith", "%smith%", true},
        {"CORP\\jsmith", "CORP\\j_mith", true},
        {"CORP\\jsmith", "%[st]mith", true},
        {"CORP\\jsmith", "%[^s]mith", false},
        {"CORP\\jsmith", "%[a-k]smith", true},
        {"CORP\\jsmith", "%jones", false},
        {"abc", "a%b%c%d", false},
        {"Straße", "STRASSE", false},
        {"Über", "über", true},
        {"50%", "50[%]", true},
        {"a[b", "a[b", true},                // an unclosed set is a plain "["
        {"trailing   ", "trailing", true},  // trailing blanks of the value do not count
    };
    // The null QChar stands for a LIKE without an ESCAPE clause.
    for (const auto& c : cases)
        EXPECT_EQ(SqlServerLike(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern), QChar()), c.match)
            << c.value << " LIKE " << c.pattern;
    // After the escape character the percent sign is an ordinary character. Without the escape the
    // pattern would ask for "100!" at the start, and the value would not match.
    EXPECT_TRUE(SqlServerLike(QStringLiteral("100%"), QStringLiteral("100!%"), QLatin1Char('!')));
}

TEST(EmbeddedEngine, InsertProceduresFindTheServerAndRejectDuplicatesAsSqlServer)
{
    EmbeddedTestDatabase fixture;
    CDatabase db;
    db.OpenEx(fixture.ConnectionString());
    // The question marks stand for the scan, the mailbox name, its size, one more number and the
    // server name.
    const QString call = QStringLiteral("EXEC InsertMailBoxSize ?, ?, ?, ?, ?");
    // The size is 5 GiB and does not fit into 32 bits, hence qint64. The apostrophe in the name
    // has to survive as part of the value and must not end a text in the statement.
    db.ExecuteSQL(call, {7, QStringLiteral("O'Brien"), qint64(5368709120), qint64(12), QStringLiteral("EXCH01")});
    // Nobody inserted a server row; the procedure added it for the name it was given and uses its
    // id for the mailbox row.
    EXPECT_EQ(Rows(db, QStringLiteral("SELECT EXCHANGE_ID, EXCHANGE_NAME FROM TOLVANE_TBL_EXCHANGE")),
              QStringList{QStringLiteral("1|EXCH01")});
    // Mailbox and server differ only in case and the scan is the same, so this is the same key.
    // The two numbers are different, which does not make the row a new one. The message has to be
    // SQL Server's, whatever SQLite itself reports for the violation.
    EXPECT_EQ(ErrorOf(db, call, {7, QStringLiteral("o'brien"), qint64(1), qint64(1), QStringLiteral("exch01")}),
              QStringLiteral("Violation of PRIMARY KEY constraint 'PK_TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO'. Cannot "
                             "insert duplicate key in object 'dbo.TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO'."));
    // A table whose key is not its generated column reads the same way.
    const QString user = QStringLiteral("{call InsertUserAddress(?, ?, ?, ?)}");
    // The ODBC call escape in braces has to do the same as EXEC. This first call must succeed; an
    // exception here would end the test.
    db.ExecuteSQL(user, {QStringLiteral("John Smith"), QStringLiteral("jsmith@corp.example"), 0, QStringLiteral("EXCH01")});
    EXPECT_TRUE(ErrorOf(db, user, {QStringLiteral("JOHN SMITH"), QStringLiteral("jsmith@corp.example"), 0, QStringLiteral("EXCH01")})
                    .startsWith(QStringLiteral("Violation of PRIMARY KEY constraint 'PK_TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO'")));
    // The rejected insert left the first row as it was: the size is still 5368709120 and not 1.
    EXPECT_EQ(Rows(db, QStringLiteral("SELECT MAIL_BOX_NAME, MAIL_BOX_SIZE, SCAN_ID FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO")),
              QStringList{QStringLiteral("O'Brien|5368709120|7")});

    // Two values are given, so the third parameter is the first one without a value, and the
    // message names that one.
    EXPECT_EQ(ErrorOf(db, QStringLiteral("EXEC InsertMailBoxSize 1, N'x'")),
              QStringLiteral("Procedure or function 'InsertMailBoxSize' expects parameter '@MailboxSize', which was not supplied."));
    // Six values for five parameters. The message gives the procedure's name without the dbo
    // prefix of the call.
    EXPECT_EQ(ErrorOf(db, QStringLiteral("EXEC dbo.InsertMailBoxSize 1, N'x', 1, 2, 'S', 6")),
              QStringLiteral("Procedure or function InsertMailBoxSize has too many arguments specified."));
    EXPECT_EQ(ErrorOf(db, QStringLiteral("EXEC DropEverything")), QStringLiteral("Could not find stored procedure 'DropEverything'."));
    // SQLite has its own wording for an unknown table; callers get SQL Server's.
    EXPECT_EQ(ErrorOf(db, QStringLiteral("SELECT * FROM NO_SUCH_TABLE")), QStringLiteral("Invalid object name 'NO_SUCH_TABLE'."));
}

TEST(EmbeddedEngine, WebRequestsShareThePathRowOfTheirPathWhoeverStoredIt)
{
    EmbeddedTestDatabase fixture;
    CDatabase db;
    db.OpenEx(fixture.ConnectionString());
    // Only path and time differ between the requests. The times rise by a second, so that ordering
    // by them later gives the order of the calls.
    const auto request = [&db](const QString& path, const QString& time) {
        db.ExecuteSQL(QStringLiteral("EXEC InsertIISLog ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"),
                      {QStringLiteral("1"), path, time, QStringLiteral("10.0.0.9"), QStringLiteral("300"),
                       QStringLiteral("5120"), QStringLiteral("get"), QStringLiteral("10.0.0.1"), QStringLiteral("srv1"),
                       QStringLiteral("x"), QStringLiteral("corp\\anna"), QStringLiteral("SRV1")});
    };
    // Into an empty path table, then again after a statement of another kind stored a path.
    request(QStringLiteral("/exchange/anna/inbox/"), QStringLiteral("2009-5-1 10:0:0"));
    // Another spelling of the first path, which must find row 1 and not add a row.
    request(QStringLiteral("/Exchange/Anna/Inbox/"), QStringLiteral("2009-5-1 10:0:1"));
    // This insert does not go through the procedure. Whatever the procedure's code remembers about
    // stored paths cannot know this row unless it looks again.
    db.ExecuteSQL(QStringLiteral("INSERT INTO TOLVANE_TBL_PATH (PATH_NAME) VALUES ('/exchange/bert/')"));
    // Has to find row 2, stored by the statement above. Adding a third row or failing on a
    // duplicate would show that only remembered paths were consulted.
    request(QStringLiteral("/EXCHANGE/BERT/"), QStringLiteral("2009-5-1 10:0:2"));
    // Row 1 has to be found again after the foreign insert, so looking anew must not lose the
    // paths known before.
    request(QStringLiteral("/exchange/anna/inbox/"), QStringLiteral("2009-5-1 10:0:3"));
    // Ends the batch of pending inserts before the tables are read.
    db.ExecuteSQL(QStringLiteral("Select 1"));
    // Two rows for four requests, each with the spelling under which it was stored first.
    EXPECT_EQ(Rows(db, QStringLiteral("SELECT PATH_ID, PATH_NAME FROM TOLVANE_TBL_PATH ORDER BY PATH_ID")),
              (QStringList{QStringLiteral("1|/exchange/anna/inbox/"), QStringLiteral("2|/exchange/bert/")}));
    // This column holds the id of the path row. In order of time the requests point at anna, anna,
    // bert and anna: 1, 1, 2, 1.
    EXPECT_EQ(Rows(db, QStringLiteral("SELECT OWA_ACCESS_URl_STEAM_ID FROM TOLVANE_TBL_IIS_LOG_FILE_INFO "
                                      "ORDER BY OWA_ACCESS_DATE_TIME")),
              (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")}));
}

TEST(EmbeddedEngine, PathsStoredBeforeTheFirstWebRequestAreFoundByIt)
{
    EmbeddedTestDatabase fixture;
    CDatabase db;
    db.OpenEx(fixture.ConnectionString());
    // Here the path is stored before the connection has run the procedure even once, so the very
    // first lookup has to take in rows that are already there.
    db.ExecuteSQL(QStringLiteral("INSERT INTO TOLVANE_TBL_PATH (PATH_NAME) VALUES ('/exchange/carl/')"));
    db.ExecuteSQL(QStringLiteral("EXEC InsertIISLog ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"),
                  {QStringLiteral("1"), QStringLiteral("/EXCHANGE/CARL/"), QStringLiteral("2009-5-1 10:0:0"),
                   QStringLiteral("10.0.0.9"), QStringLiteral("300"), QStringLiteral("5120"), QStringLiteral("get"),
                   QStringLiteral("10.0.0.1"), QStringLiteral("srv1"), QStringLiteral("x"), QStringLiteral("corp\\carl"),
                   QStringLiteral("SRV1")});
    db.ExecuteSQL(QStringLiteral("Select 1"));
    // The plain INSERT named only PATH_NAME, yet PATH_KEY is filled as well. The request in
    // capitals found the row by it and added no second one.
    EXPECT_EQ(Rows(db, QStringLiteral("SELECT PATH_ID, PATH_NAME, PATH_KEY FROM TOLVANE_TBL_PATH")),
              QStringList{QStringLiteral("1|/exchange/carl/|/exchange/carl/")});
    // The request points at the row that was there before it.
    EXPECT_EQ(Rows(db, QStringLiteral("SELECT OWA_ACCESS_URl_STEAM_ID FROM TOLVANE_TBL_IIS_LOG_FILE_INFO")),
              QStringList{QStringLiteral("1")});
}

TEST(EmbeddedEngine, BatchedInsertsReachOtherConnectionsAndSurviveClose)
{
    EmbeddedTestDatabase fixture;
    {
        // The block closes the scan's connection at its end, with one insert still pending. That
        // is the second half of what is tested.
        CDatabase scan;
        scan.OpenEx(fixture.ConnectionString());
        // Each name is different, because a repeated one in the same scan would violate the
        // primary key.
        for (int i = 0; i < 1500; ++i)
            scan.ExecuteSQL(QStringLiteral("EXEC InsertMailBoxSize ?, ?, ?, ?, ?"),
                            {1, QStringLiteral("box%1").arg(i), qint64(i), qint64(0), QStringLiteral("EXCH01")});
        // Any other statement on the scan's connection commits what is pending.
        scan.ExecuteSQL(QStringLiteral("Select 1"));
        // A second connection sees only what is committed, so a count taken here proves the
        // commit; on the scan's own connection pending rows would be counted too.
        CDatabase reader;
        reader.OpenEx(fixture.ConnectionString());
        EXPECT_EQ(Rows(reader, QStringLiteral("SELECT COUNT(*) FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO")),
                  QStringList{QStringLiteral("1500")});
        // No other statement follows this insert, so closing the connection is the only thing left
        // that can commit it.
        scan.ExecuteSQL(QStringLiteral("EXEC InsertMailBoxSize ?, ?, ?, ?, ?"),
                        {1, QStringLiteral("last"), qint64(1), qint64(0), QStringLiteral("EXCH01")});
    }
    CDatabase reader;
    reader.OpenEx(fixture.ConnectionString());
    // 1500 rows from the loop and the one that was pending at the close.
    EXPECT_EQ(Rows(reader, QStringLiteral("SELECT COUNT(*) FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO")),
              QStringList{QStringLiteral("1501")});
}

TEST(EmbeddedEngine, CreatesAndDropsViewsAtRunTime)
{
    EmbeddedTestDatabase fixture;
    CDatabase db;
    db.OpenEx(fixture.ConnectionString());
    // The view's text is T-SQL as well and has to be translated before it is stored: the cast to
    // decimal(18,2) inside it is not SQLite's own behaviour.
    db.ExecuteSQL(QStringLiteral("CREATE VIEW View1 AS SELECT MAIL_BOX_NAME, CAST(MAIL_BOX_SIZE/1048576.0 AS decimal(18,2)) AS FINAL "
                                 "FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO WHERE EXCHANGE_ID = 1"));
    EXPECT_TRUE(ErrorOf(db, QStringLiteral("CREATE VIEW View1 AS SELECT 1 AS X"))
                    .startsWith(QStringLiteral("There is already an object named")));
    db.ExecuteSQL(QStringLiteral("DROP VIEW View1"));
    // Dropping a view that is no longer there is an error and not a silent success.
    EXPECT_FALSE(ErrorOf(db, QStringLiteral("DROP VIEW View1")).isEmpty());
    // After the drop the name is free again, so the statement that failed above now succeeds.
    EXPECT_TRUE(ErrorOf(db, QStringLiteral("CREATE VIEW View1 AS SELECT 1 AS X")).isEmpty());
}

TEST(EmbeddedEngine, EndsAQueryAtItsTimeOut)
{
    EmbeddedTestDatabase fixture;
    CDatabase db;
    // Set before OpenEx, so the time-out has to be kept and applied to the connection that is
    // opened afterwards. The unit is seconds.
    db.SetQueryTimeout(1);
    db.OpenEx(fixture.ConnectionString());
    // The recursion has no condition that ends it, and COUNT(*) gives no row before its input
    // ends. Only the time-out can stop this statement.
    const QString endless = QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT COUNT(*) FROM n");
    EXPECT_EQ(ErrorOf(db, endless), QStringLiteral("Query timeout expired"));
    // The connection stays usable.
    EXPECT_EQ(Rows(db, QStringLiteral("Select 1")), QStringList{QStringLiteral("1")});
}

// Stands in for the sort of a very large table: the row whose value is 1 takes longer than
// the query time-out.
void SlowKey(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const qint64 v = sqlite3_value_int64(argv[0]);
    // The sleep of 1300 ms is longer than the time-out of one second set in the test. It happens
    // for a single value, so the test stays short.
    if (v == 1)
        QThread::msleep(1300);
    // The value is returned unchanged, so an index on this function orders the rows as the column
    // itself would.
    sqlite3_result_int64(ctx, v);
}

TEST(EmbeddedEngine, BuildsTheIndexesAScanLeftForItsEndWhateverTheQueryTimeOut)
{
    // The test opens SQLite directly, because it needs the raw handle to register a function of
    // its own.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    // Both names refer to the same SQLite connection, so a function registered on raw is known to
    // the statements run through db.
    EmbeddedDatabase db(raw, QStringLiteral("Test"));
    // It has to be registered before the index is created, and as deterministic: SQLite accepts no
    // other functions in an index expression.
    sqlite3_create_function(raw, "slow_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, SlowKey, nullptr, nullptr);
    db.Run("CREATE TABLE T (A int)");
    db.Run("CREATE INDEX IX_T_SLOW ON T (slow_key(A))");
    // Called while the table is still empty, before the rows come in. From here until
    // BuildDeferredIndexes the index is not kept up to date with the inserts.
    ASSERT_TRUE(db.DeferIndexesOfEmptyTable("T"));
    // The values run from 1 to 20000, so exactly one row makes slow_key sleep. It is the first
    // one, which leaves many rows to be worked on after the time-out has passed.
    db.Run("WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < 20000) INSERT INTO T SELECT X FROM N");
    // Set only now, so it cannot affect the insert above, and it is in force when the index build
    // begins.
    db.SetQueryTimeout(1);
    // Building the index calls slow_key for each row and so takes longer than the time-out. It
    // must finish nevertheless; an exception here would fail the test.
    db.BuildDeferredIndexes();
    // The index is in the schema again, so it was really built and not given up quietly.
    EXPECT_EQ(db.QueryText("SELECT count(*) FROM sqlite_master WHERE name = 'IX_T_SLOW'", {}), QStringLiteral("1"));
    // Queries still end at their time-out.
    try {
        // With "+ 0" the condition is no longer the expression that was indexed, so it cannot be
        // answered by a search in the new index and slow_key has to run again.
        db.QueryText("SELECT count(*) FROM T WHERE slow_key(A) + 0 >= 0", {});
        ADD_FAILURE() << "the query ran past its time-out";
    } catch (const SqlError& e) {
        // The time-out that the build set aside is back in force. At this level the engine throws
        // SqlError; the CDatabase tests above see the same text in a CDBException.
        EXPECT_EQ(e.message(), QStringLiteral("Query timeout expired"));
    }
}

TEST(EmbeddedEngine, AnswersTheSchemasRoutineBatchesNatively)
{
    EmbeddedTestDatabase fixture;
    CDatabase db;
    db.OpenEx(fixture.ConnectionString());
    // Accepted although the parameters and the body are not those of the twelve-value procedure
    // the other tests call: the engine carries out the procedures it knows by itself.
    EXPECT_TRUE(ErrorOf(db, QStringLiteral("CREATE PROCEDURE [dbo].[InsertIISLog] @x int AS BEGIN SELECT 1 END")).isEmpty());
    // A procedure that the engine does not know is refused when it is created, so the problem does
    // not wait for the first call.
    EXPECT_FALSE(ErrorOf(db, QStringLiteral("CREATE PROCEDURE [dbo].[Unknown] AS BEGIN SELECT 1 END")).isEmpty());
    EXPECT_FALSE(ErrorOf(db, QStringLiteral("DECLARE @x int")).isEmpty());
}

} // namespace

namespace {

// The rows of a statement as "a|b" texts, or "!" and the error text.
QStringList Answer(CDatabase& db, const QString& sql, const SqlParams& params)
{
    try {
        return Rows(db, sql, params);
    } catch (const CDBException& e) {
        // An error gives a list of one entry. Rows that were read before the error are lost with
        // the exception, so a statement that fails halfway shows only its error.
        return {QStringLiteral("!") + e.m_strError};
    }
}

} // namespace

// T-SQL as SQL Server answers it, statement by statement on a small table (in order: some
// statements change what later ones see).
TEST(EmbeddedEngine, AnswersTransactSqlAsSqlServerDoes)
{
    // All statements use one connection, so not only the table but also the session settings carry
    // over. After SET DATEFORMAT dmy, '2024-05-01' in the following cases is 5 January, and the
    // row of 5 January 10:00 is found. A new case belongs where both the rows and the date order
    // are the ones it needs.
    EmbeddedTestDatabase fixture;
    CDatabase db;
    db.OpenEx(fixture.ConnectionString());
    // Ticks of 1/300 s worked out: .001 is 0.3 of a tick and becomes .000, .005 is 1.5 ticks and
    // becomes 2, shown as .007, and .998 is 299.4 ticks and becomes 299, shown as .997. 7 January
    // 2024 is a Sunday: day 1 under us_english, but day 7 under British, where the week begins on
    // Monday.
    const struct
    {
        // Decoded as UTF-8 in the loop. An entry may hold several statements, and its answer is
        // then the first result set among them, for example the count after an INSERT.
        const char* sql;
        SqlParams params;
        QStringList expected; // rows, or "!" and the start of the error text
    } cases[] = {
        // A plain int key is no identity: every insert gives it; no column list needed.
        {"CREATE TABLE T (ID int PRIMARY KEY, NAME varchar(20) NULL, D datetime NULL, AMOUNT decimal(18,2) NULL)", {}, {}},
        {"INSERT INTO T VALUES (1, 'Anna', '20240105 10:00', 1.5)", {}, {}},
        {"INSERT INTO T VALUES (?, ?, ?, ?)", {2, "bert", "2023-12-31 23:59:59", 123456789}, {}},
        {"INSERT INTO T (ID) VALUES (3)", {}, {}},
        // Statements without semicolons start at their keyword.
        {"SET NOCOUNT ON SELECT COUNT(*) FROM T", {}, {"3"}},
        {"PRINT 'counting' SELECT 2", {}, {"2"}},
        {"SET ANSI_NULLS, QUOTED_IDENTIFIER ON SELECT 3", {}, {"3"}},
        {"UPDATE T SET NAME = 'Bert' WHERE ID = 2 SELECT NAME FROM T WHERE ID = 2", {}, {"Bert"}},
        {"INSERT INTO T (ID, NAME) SELECT 4, 'Dora' SELECT COUNT(*) FROM T", {}, {"4"}},
        {"DELETE FROM T WHERE ID = 4 SELECT COUNT(*) FROM T", {}, {"3"}},
        // SET options whose value the engine does not have are refused, not ignored.
        {"SET ROWCOUNT 5", {}, {"!The embedded database engine does not support SET ROWCOUNT 5."}},
        {"SET QUOTED_IDENTIFIER OFF", {}, {"!The embedded database engine does not support SET QUOTED_IDENTIFIER OFF."}},
        {"SET DATEFORMAT mdy SET LANGUAGE us_english SELECT 1", {}, {"1"}},
        // datetime keeps ticks of 1/300 s: .999 is the next second, also for a bound date-time.
        {"SELECT CAST('2024-01-05 23:59:59.999' AS datetime), CAST('20240105 10:00:00.001' AS datetime), "
         "CAST('20240105 10:00:00.005' AS datetime), CAST('20240105 10:00:00.998' AS datetime)", {},
         {"2024-01-06 00:00:00.000|2024-01-05 10:00:00.000|2024-01-05 10:00:00.007|2024-01-05 10:00:00.997"}},
        {"INSERT INTO T (ID, D) VALUES (5, ?) SELECT D FROM T WHERE ID = 5",
         {QDateTime(QDate(2024, 1, 5), QTime(23, 59, 59, 999))}, {"2024-01-06 00:00:00.000"}},
        {"DELETE FROM T WHERE ID = 5", {}, {}},
        // int arithmetic overflows beyond 32 bits, a division by zero is an error, UPPER and
        // LOWER take every letter.
        {"SELECT 2147483647 + 1", {}, {"!Arithmetic overflow error converting expression to data type int."}},
        {"SELECT COUNT(*) * 2147483647 FROM T", {}, {"!Arithmetic overflow error converting expression to data type int."}},
        {"SELECT CAST(3000000000 AS int)", {}, {"!Arithmetic overflow error converting expression to data type int."}},
        {"SELECT CAST('3000000000' AS int)", {}, {"!The conversion of the varchar value '3000000000' overflowed an int column."}},
        {"SELECT CAST(2147483647 AS bigint) + 1, 2147483648 + 1, (2 + 3) * 4, CAST(2.7 AS int)", {},
         {"2147483648|2147483649|20|2"}},
        {"SELECT 1 / 0", {}, {"!Divide by zero error encountered."}},
        {"SELECT ID % (ID - ID) FROM T", {}, {"!Divide by zero error encountered."}},
        {"SELECT 7 / 2, 7 % 3, 1 / NULL, 3.0 / 2", {}, {"3|1||1.5"}},
        {"SELECT UPPER(N'\u00e4\u00f6\u00fc stra\u00dfe'), LOWER(N'\u00c4\u00d6\u00dc \u00c9\u00c8 AB')", {},
         {"\u00c4\u00d6\u00dc STRA\u00dfE|\u00e4\u00f6\u00fc \u00e9\u00e8 ab"}},
        // The session's date settings as SQL Server applies them: a four-digit year first reads
        // year-day-month under dmy for datetime (not for date); unseparated digits, the ISO form
        // with "T", bound date-times and conversion styles read alike in every session.
        {"SET DATEFORMAT dmy SELECT CAST('01/02/2024' AS datetime), CAST('2024-02-01 10:00' AS datetime), "
         "CAST('20240201' AS datetime), CAST('2024-02-01T10:00:00' AS datetime), CAST('2024-02-01' AS date)", {},
         {"2024-02-01 00:00:00.000|2024-01-02 10:00:00.000|2024-02-01 00:00:00.000|2024-02-01 10:00:00.000|2024-02-01"}},
        {"SELECT CAST('2024-01-31 10:00:00.000' AS datetime)", {}, {"!Conversion failed when converting date"}},
        {"SELECT ID FROM T WHERE D >= '2024-05-01'", {}, {"1"}},
        {"SELECT ID FROM T WHERE D = ?", {QDateTime(QDate(2024, 1, 5), QTime(10, 0))}, {"1"}},
        {"SELECT CONVERT(datetime, '2024-01-31 10:00:00', 120), CONVERT(datetime, '01/31/2024', 101), "
         "Convert(DateTime, Convert(VarChar(8), D, 112), 112), Cast(Convert(VarChar(8), D, 112) As DateTime) FROM T WHERE ID = 2",
         {}, {"2024-01-31 10:00:00.000|2024-01-31 00:00:00.000|2023-12-31 00:00:00.000|2023-12-31 00:00:00.000"}},
        // Style 112's digits are the same day whatever order the session reads dates in.
        {"SET DATEFORMAT dmy SELECT Convert(DateTime, Convert(VarChar(8), D, 112), 112), Cast(Convert(VarChar(8), D, 112) "
         "As DateTime) FROM T WHERE ID = 2",
         {}, {"2023-12-31 00:00:00.000|2023-12-31 00:00:00.000"}},
        {"SELECT Cast(Convert(VarChar(10), D, 111) As DateTime) FROM T WHERE ID = 2", {}, {"!Conversion failed"}},
        {"SET DATEFORMAT ydm SELECT CAST('2024-31-01' AS datetime), CAST('24-31-01' AS datetime)", {},
         {"2024-01-31 00:00:00.000|2024-01-31 00:00:00.000"}},
        // SET LANGUAGE brings its date order, first day of the week and month names.
        {"SET LANGUAGE British SELECT CAST('07/01/2024' AS datetime), DATEPART(weekday, '20240107')", {},
         {"2024-01-07 00:00:00.000|7"}},
        {"SET LANGUAGE Deutsch SELECT CONVERT(varchar(11), CAST('20240301' AS datetime), 106), CAST('1 M\u00e4rz 2024' AS datetime)",
         {}, {"01 M\u00e4r 2024|2024-03-01 00:00:00.000"}},
        {"SET LANGUAGE Klingon", {}, {"!'Klingon' is not an official language name."}},
        {"SET DATEFORMAT xyz", {}, {"!xyz is not a valid date order."}},
        {"SET LANGUAGE us_english SELECT CAST('01/02/2024' AS datetime), DATEPART(weekday, '20240107')", {},
         {"2024-01-02 00:00:00.000|1"}},
        // Date-times compare as date-times, whatever the other side is.
        {"SELECT ID FROM T WHERE D >= '20240101'", {}, {"1"}},
        {"SELECT ID FROM T WHERE D >= ?", {"20240101"}, {"1"}},
        {"SELECT ID FROM T WHERE '20240101' > D", {}, {"2"}},
        {"SELECT ID FROM T WHERE D > CONVERT(varchar(10), '2023-12-31', 111) ORDER BY ID", {}, {"1", "2"}},
        {"SELECT ID FROM T WHERE D BETWEEN '20231231' AND ? ORDER BY ID", {"1-6-2024"}, {"1", "2"}},
        {"SELECT ID FROM T WHERE D IN ('2024-01-05 10:00:00', '12/31/2023 23:59:59') ORDER BY 1", {}, {"1", "2"}},
        // A misspelt name is an error, not a text.
        {"SELECT [NAEM] FROM T", {}, {"!Invalid column name 'NAEM'."}},
        {"SELECT \"NAEM\" FROM T", {}, {"!Invalid column name 'NAEM'."}},
        // Decimals keep their scale as text.
        {"SELECT CONVERT(varchar, AMOUNT), AMOUNT FROM T WHERE ID < 3 ORDER BY ID", {}, {"1.50|1.50", "123456789.00|123456789.00"}},
        {"SELECT CONVERT(varchar, CAST(123456789 AS decimal(18,2))), CONVERT(varchar, 1.50), CAST(2.5 AS varchar(10))", {},
         {"123456789.00|1.50|2.5"}},
        // A batch answers with its first result set; the rest still runs.
        {"SELECT NAME FROM T WHERE ID = 1; UPDATE T SET NAME = 'Ann' WHERE ID = 1; SELECT 'second'", {}, {"Anna"}},
        {"SELECT NAME FROM T WHERE ID = 1", {}, {"Ann"}},
        // TOP wherever a query stands.
        {"SELECT ID FROM (SELECT TOP 1 ID FROM T ORDER BY ID DESC) X", {}, {"3"}},
        {"SELECT COUNT(*) FROM T WHERE EXISTS (SELECT TOP 1 ID FROM T WHERE ID > 2)", {}, {"3"}},
        {"SELECT TOP 1 ID FROM T WHERE ID > 1 UNION ALL SELECT TOP 1 ID FROM T WHERE ID < 2 ORDER BY 1", {}, {"1", "2"}},
        {"WITH C AS (SELECT ID FROM T) SELECT TOP 2 ID FROM C ORDER BY ID DESC", {}, {"3", "2"}},
        // Texts that hold "%1" are never taken for places of the translation.
        {"SELECT CONVERT(varchar(10), '%1%2'), dbo.GetHostIPByID(0), ISNULL(NULL, '%2')", {}, {"%1%2||%2"}},
        // "+" joins texts and adds numbers.
        {"SELECT NAME + NAME, ID + ID, NAME + '!' FROM T WHERE ID = 2", {}, {"BertBert|4|Bert!"}},
        // CONVERT styles: SQL Server's, and an error for one it has not.
        {"SELECT CONVERT(varchar(10), D, 104), CONVERT(varchar(8), D, 12), CONVERT(varchar(30), D, 126) FROM T WHERE ID = 1", {},
         {"05.01.2024|240105|2024-01-05T10:00:00"}},
        {"SELECT CONVERT(varchar(30), D, 999) FROM T WHERE ID = 1", {},
         {"!999 is not a valid style number when converting from datetime to a character string."}},
        {"SELECT CONVERT(datetime, '05/01/2024', 103), CONVERT(datetime, '05/01/2024', 101), CONVERT(datetime, '05.01.24', 4)", {},
         {"2024-01-05 00:00:00.000|2024-05-01 00:00:00.000|2024-01-05 00:00:00.000"}},
        {"SELECT CAST(D AS date) FROM T WHERE ID = 1", {}, {"2024-01-05"}},
        {"SELECT CAST(D AS time) FROM T", {}, {"!The embedded database engine does not support conversion to time."}},
        // DROP TABLE of several tables drops them all.
        {"CREATE TABLE A1 (X int) CREATE TABLE A2 (X int)", {}, {}},
        {"DROP TABLE A1, A2", {}, {}},
        {"SELECT COUNT(*) FROM A2", {}, {"!Invalid object name 'A2'."}},
        // The IDENTITY seed is the first value; steps other than 1 are refused.
        {"CREATE TABLE S1 (ID int IDENTITY(100, 1) NOT NULL, V int)", {}, {}},
        {"INSERT INTO S1 VALUES (7) INSERT INTO S1 VALUES (8) SELECT ID FROM S1 ORDER BY ID", {}, {"100", "101"}},
        {"CREATE TABLE S2 (ID int IDENTITY(1, 2))", {}, {"!The embedded database engine does not support IDENTITY increments"}},
        // A list that ends in a comma is a syntax error, never a read past the statement.
        {"INSERT INTO S1 OUTPUT INSERTED.ID, VALUES (9)", {}, {"!Incorrect syntax near ','."}},
        {"INSERT INTO S1 OUTPUT INSERTED.ID,", {}, {"!Incorrect syntax near ','."}},
        {"SELECT ID, FROM T", {}, {"!Incorrect syntax near ','."}},
    };
    for (const auto& c : cases) {
        const QStringList got = Answer(db, QString::fromUtf8(c.sql), c.params);
        // A case that awaits an error has exactly one entry beginning with "!". All other cases,
        // those with an empty list included, are compared in full.
        if (c.expected.size() == 1 && c.expected[0].startsWith(QLatin1Char('!'))) {
            // An assertion and not an expectation, because got[0] below would be outside an empty
            // list. It ends the whole test, so the later cases do not run after such a failure.
            ASSERT_EQ(got.size(), 1) << c.sql;
            // Only the start is compared, so a case can leave out the part of the message that
            // does not matter, as "!Conversion failed" does.
            EXPECT_TRUE(got[0].startsWith(c.expected[0])) << c.sql << "\n  got: " << got[0].toStdString();
        } else {
            // For a statement without rows the expected list is empty. An error would put one "!"
            // entry into the result, so it is not overlooked, and its text is shown.
            EXPECT_EQ(got, c.expected) << c.sql;
        }
    }
}

// A query in parentheses (a derived table, IN, EXISTS) keeps its own TOP, whatever its select
// and ORDER BY lists hold; TOP n is the first n rows of the query's own order, so the rows are
// stored in another order than the one the queries sort by.
TEST(EmbeddedEngine, AQueryInParenthesesKeepsItsOwnTop)
{
    EmbeddedTestDatabase fixture;
    CDatabase db;
    db.OpenEx(fixture.ConnectionString());
    db.ExecuteSQL(QStringLiteral("CREATE TABLE M (ID int NOT NULL, SENDER varchar(40) NULL, SIZE int NULL)"));
    // By size the order is bert 100, dora 200, anna 300, emil 400, carl 500. No TOP that sorts by
    // size can therefore give the right rows by merely taking the first ones stored.
    db.ExecuteSQL(QStringLiteral("INSERT INTO M VALUES (1, 'anna', 300) INSERT INTO M VALUES (2, 'bert', 100) "
                                 "INSERT INTO M VALUES (3, 'carl', 500) INSERT INTO M VALUES (4, 'dora', 200) "
                                 "INSERT INTO M VALUES (5, 'emil', 400)"));
    // The nested case traced: the inner TOP 4 by ID gives the sizes 300, 100, 500 and 200, and the
    // outer TOP 2 takes 500 and 300, which makes 2|800. If the inner limit were lost, the sum
    // would be 900.
    const struct
    {
        const char* sql;
        // In the case with two bound values, 2 is the limit and 150 the lower bound: dora 200 and
        // anna 300 remain. Bound the other way round, the statement would mean the first 150 rows
        // above size 2 and would return all five senders.
        SqlParams params;
        QStringList expected;
    } cases[] = {
        {"SELECT T.SENDER, T.SIZE FROM (SELECT TOP 2 SENDER, SIZE FROM M ORDER BY SIZE DESC) AS T ORDER BY T.SIZE", {},
         {"emil|400", "carl|500"}},
        {"SELECT M.ID, B.SIZE FROM M JOIN (SELECT TOP 3 ID, SIZE FROM M ORDER BY SIZE) B ON B.ID = M.ID ORDER BY M.ID", {},
         {"1|300", "2|100", "4|200"}},
        {"SELECT M.SENDER, B.ID FROM M LEFT JOIN (SELECT TOP 1 ID, SIZE FROM M ORDER BY SIZE DESC, ID) B ON B.ID = M.ID "
         "WHERE M.SIZE > 300 ORDER BY M.ID", {},
         {"carl|3", "emil|"}},
        // Calls with commas and arithmetic in the select list, an ORDER BY of several keys.
        {"SELECT X.N, X.K FROM (SELECT TOP 2 UPPER(SENDER) AS N, ISNULL(SIZE, 0) / 100 AS K FROM M "
         "ORDER BY SIZE DESC, ID) X ORDER BY X.K", {},
         {"EMIL|4", "CARL|5"}},
        // Nested: the outer TOP picks from the inner one's rows.
        {"SELECT COUNT(*), SUM(Y.SIZE) FROM (SELECT TOP 2 X.ID, X.SIZE FROM (SELECT TOP 4 ID, SIZE FROM M ORDER BY ID) X "
         "ORDER BY X.SIZE DESC) Y", {},
         {"2|800"}},
        // Bound values: TOP's own and those after it, in the order the statement names them.
        {"SELECT T.SENDER FROM (SELECT TOP (?) SENDER, SIZE FROM M WHERE SIZE > ? ORDER BY SIZE) T ORDER BY T.SENDER",
         {2, 150}, {"anna", "dora"}},
        // Each member of a union keeps its TOP.
        {"SELECT U.SENDER FROM (SELECT TOP 1 SENDER, SIZE FROM M WHERE ID > 4 UNION ALL SELECT TOP 1 SENDER, SIZE FROM M "
         "WHERE ID < 2) U ORDER BY U.SIZE", {},
         {"anna", "emil"}},
        // The limit goes after the whole ORDER BY list: put after its first key, "LIMIT 2, 1"
        // would skip two rows and keep one, without an error.
        {"SELECT SENDER FROM M WHERE ID IN (SELECT TOP 2 ID FROM M ORDER BY SIZE DESC, 1) ORDER BY SENDER", {},
         {"carl", "emil"}},
        {"SELECT SENDER FROM M WHERE ID NOT IN (SELECT TOP 3 ID FROM M ORDER BY SIZE, ID) ORDER BY SENDER", {},
         {"carl", "emil"}},
        {"SELECT SENDER FROM M WHERE NOT EXISTS (SELECT TOP 1 O.ID, O.SIZE FROM M AS O WHERE O.SIZE > M.SIZE "
         "ORDER BY O.SIZE, O.ID)", {},
         {"carl"}},
        // Calls stay calls, a query in their parentheses too.
        {"SELECT SUBSTRING(SENDER, 2, 3), ISNULL(NULL, SIZE), ISNULL((SELECT TOP 1 SENDER FROM M ORDER BY SIZE, ID), 'none'), "
         "COALESCE((SELECT TOP 1 SENDER FROM M WHERE SIZE > 1000 ORDER BY SIZE, ID), 'none') FROM M WHERE ID = 1", {},
         {"nna|300|bert|none"}},
    };
    // The cases only read, so their order does not matter here. Errors arrive as "!" texts and
    // differ from each expected list.
    for (const auto& c : cases)
        EXPECT_EQ(Answer(db, QString::fromUtf8(c.sql), c.params), c.expected) << c.sql;
}

TEST(EmbeddedEngine, RememberedIdsGoWhenAnotherConnectionDeletesTheirRows)
{
    EmbeddedTestDatabase fixture;
    CDatabase scan;
    scan.OpenEx(fixture.ConnectionString());
    // Sixteen values. The procedure stores the two addresses of a message in a table of their own
    // and puts their ids into the log row.
    const QString insert = QStringLiteral("EXEC InsertMSGLogInfo ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?");
    // Two calls differ only in the message id. The addresses are the same both times, which is
    // what makes ids remembered from the first call a temptation in the second.
    const auto row = [](const char* id) {
        return SqlParams{1, "2009-05-01", "10:00:00", "c", "s", "anna@corp.example", 1028, QString::fromLatin1(id), 0, 10, 1,
                         "2009-05-01 10:00:00", 0, "subject", "bert@corp.example", "EXCH1"};
    };
    // The first call stores both addresses, and the connection may remember their ids from now on.
    scan.ExecuteSQL(insert, row("<m1>"));
    scan.ExecuteSQL(QStringLiteral("Select 1")); // commits the batch
    {
        // SQLite lets only one connection write at a time, so the batch above has to be committed
        // before this one can delete. The block closes the connection before the scan writes
        // again.
        CDatabase other;
        other.OpenEx(fixture.ConnectionString());
        other.ExecuteSQL(QStringLiteral("DELETE FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"));
        // With the address rows gone, the ids the scan's connection remembers lead nowhere. It did
        // not run these statements itself, so it has to notice the change in the database.
        other.ExecuteSQL(QStringLiteral("DELETE FROM TOLVANE_TBL_SENDER_ADDRESS"));
    }
    // Has to store both addresses anew instead of using the remembered ids.
    scan.ExecuteSQL(insert, row("<m2>"));
    // Commits the second batch. The joins below drop a log row whose address ids match nothing, so
    // stale ids would show as an empty result and not as a wrong address.
    scan.ExecuteSQL(QStringLiteral("Select 1"));
    // The new row points at addresses that exist.
    EXPECT_EQ(Rows(scan, QStringLiteral("SELECT M.SCAN_LOG_MSG_ID, R.SENDER_ADDRESS, S.SENDER_ADDRESS FROM "
                                        "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M JOIN TOLVANE_TBL_SENDER_ADDRESS R ON "
                                        "R.SENDER_ID = M.SCAN_LOG_RECIP_ADD_ID JOIN TOLVANE_TBL_SENDER_ADDRESS S ON "
                                        "S.SENDER_ID = M.SCAN_LOG_SENDER_ADD_ID")),
              QStringList{QStringLiteral("<m2>|anna@corp.example|bert@corp.example")});
}
