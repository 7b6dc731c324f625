// The readers of CMorvikODBCRecordSet: what each keeps, where the cancel flag stops it, how
// failures reach the last error, and the bulk readers' blocks of 1000 rows.

#include "../platform/sqlserver/EmbeddedTestDatabase.h"

#include "data/CancelFlag.h"
#include "data/MorvikODBCRecordSet.h"

#include <gtest/gtest.h>

namespace {

class RecordSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_bCancelRequested = false;
        ASSERT_TRUE(m_rs.Open(m_db.ConnectionString(), 15, 30)) << m_rs.GetLastError().toStdString();
        // A small table of the program's own: values, an empty one and the placeholder "*****".
        ASSERT_TRUE(m_rs.ExecuteSQL(QStringLiteral("CREATE TABLE T (A nvarchar(50), B nvarchar(50), C int)")));
        const char* rows[][3] = {{"one", "x", "1"}, {"", "y", "2"}, {"*****", "z", "3"}, {"four", "-", "4"}};
        for (const auto& r : rows)
            ASSERT_TRUE(m_rs.ExecuteSQL(QStringLiteral("INSERT INTO T VALUES (?, ?, ?)"), {r[0], r[1], r[2]}));
    }
    void TearDown() override { g_bCancelRequested = false; }

    EmbeddedTestDatabase m_db;
    CMorvikODBCRecordSet m_rs;
};

TEST_F(RecordSet, QueryColumnDropsEmptyAndPlaceholderValuesOthersKeepThem)
{
    QStringList a;
    ASSERT_TRUE(m_rs.QueryColumn(QStringLiteral("SELECT A FROM T ORDER BY C"), a));
    EXPECT_EQ(a, (QStringList{"one", "four"}));
    QStringList a0, a1;
    ASSERT_TRUE(m_rs.QueryTwoColumns(QStringLiteral("SELECT A, B FROM T ORDER BY C"), a0, a1));
    EXPECT_EQ(a0, (QStringList{"one", "", "*****", "four"}));
    EXPECT_EQ(a1, (QStringList{"x", "y", "z", "-"}));
    // The readers append; none clears the caller's list except GetTableColumn.
    ASSERT_TRUE(m_rs.QueryColumn(QStringLiteral("SELECT A FROM T WHERE C = ?"), a, {1}));
    EXPECT_EQ(a, (QStringList{"one", "four", "one"}));
    QStringList column = {"old"};
    ASSERT_TRUE(m_rs.GetTableColumn(QStringLiteral("T"), 1, column));
    EXPECT_EQ(column.size(), 4);
    EXPECT_EQ(m_rs.GetRecordCount(QStringLiteral("SELECT * FROM T WHERE C > ?"), {"1"}), 3);
    // No rows: nothing appended, still a success.
    QStringList none;
    EXPECT_TRUE(m_rs.QueryThreeColumns(QStringLiteral("SELECT A, B, C FROM T WHERE C > 9"), none, none, none));
    EXPECT_TRUE(none.isEmpty());
}

// The byte reader hands what QueryColumn keeps, whether the engine holds the value's bytes (a
// text) or the value is read as text first (a number).
TEST_F(RecordSet, QueryColumnBytesHandsTheValuesQueryColumnKeeps)
{
    struct Case
    {
        const char* sql;
        SqlParams params;
        QStringList expected;
    };
    const Case cases[] = {
        {"SELECT A FROM T ORDER BY C", {}, {"one", "four"}},
        {"SELECT C FROM T WHERE C > ? ORDER BY C", {2}, {"3", "4"}},
        {"SELECT ? FROM T WHERE C = 1", {QStringLiteral("Zo\u00eb@B\u00fcro.example")},
         {QStringLiteral("Zo\u00eb@B\u00fcro.example")}},
        {"SELECT NULL FROM T", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        QStringList texts, fromBytes;
        ASSERT_TRUE(m_rs.QueryColumn(QString::fromLatin1(c.sql), texts, c.params));
        ASSERT_TRUE(m_rs.QueryColumnBytes(
            QString::fromLatin1(c.sql), [&](QByteArrayView v) { fromBytes << QString::fromUtf8(v); }, c.params));
        EXPECT_EQ(texts, c.expected);
        EXPECT_EQ(fromBytes, c.expected);
    }
    int values = 0;
    EXPECT_FALSE(m_rs.QueryColumnBytes(QStringLiteral("SELECT NOPE FROM T"), [&](QByteArrayView) { ++values; }));
    EXPECT_EQ(m_rs.GetLastError(), QStringLiteral("Invalid column name 'NOPE'."));
    g_bCancelRequested = true; // opens, reads nothing, as QueryColumn
    EXPECT_TRUE(m_rs.QueryColumnBytes(QStringLiteral("SELECT A FROM T"), [&](QByteArrayView) { ++values; }));
    EXPECT_EQ(values, 0);
    CMorvikODBCRecordSet closed;
    EXPECT_FALSE(closed.QueryColumnBytes(QStringLiteral("SELECT 1"), [&](QByteArrayView) { ++values; }));
}

TEST_F(RecordSet, SixAndSevenColumnReadersMarkMissingSidesWithDash)
{
    const QString six = QStringLiteral("SELECT 'n', 'i1', 'f2', 'g3', ?, ?");
    QStringList a0, a1, a2, a3;
    ASSERT_TRUE(m_rs.QuerySixColumns(six, a0, a1, a2, a3, {"-", "name"}));
    ASSERT_TRUE(m_rs.QuerySixColumns(six, a0, a1, a2, a3, {"name", "-"}));
    EXPECT_EQ(a1, (QStringList{"i1", "-"})); // column 5 "-" hides column 1
    EXPECT_EQ(a2, (QStringList{"-", "f2"})); // column 4 "-" hides column 2
    EXPECT_EQ(a3, (QStringList{"g3", "g3"}));
    QStringList b0, b1, b2, b3, b4;
    ASSERT_TRUE(m_rs.QuerySevenColumns(QStringLiteral("SELECT 'n', 'g', 'i', 'f', 'r', '-', 'x'"), b0, b1, b2, b3, b4));
    EXPECT_EQ(b2, QStringList{"-"});
    EXPECT_EQ(b3, QStringList{"f"});
    EXPECT_EQ(b4, QStringList{"r"});
}

TEST_F(RecordSet, CancelFlagStopsEachReaderWhereItsRuleSays)
{
    g_bCancelRequested = true;
    QStringList a, b;
    QStringList lists[2];
    EXPECT_TRUE(m_rs.QueryColumns(QStringLiteral("SELECT A, B FROM T"), lists, 2)); // true, nothing read
    EXPECT_TRUE(lists[0].isEmpty());
    EXPECT_TRUE(m_rs.QueryColumn(QStringLiteral("SELECT A FROM T"), a)); // opens, reads nothing
    EXPECT_TRUE(a.isEmpty());
    EXPECT_FALSE(m_rs.QueryTwoColumns(QStringLiteral("SELECT A, B FROM T"), a, b));
    EXPECT_FALSE(m_rs.QueryThreeColumns(QStringLiteral("SELECT A, B, C FROM T"), a, b, a));
    EXPECT_FALSE(m_rs.QuerySixColumns(QStringLiteral("SELECT A, A, A, A, A, A FROM T"), a, a, a, a));
    EXPECT_EQ(m_rs.GetRecordCount(QStringLiteral("SELECT A FROM T")), 0);
    QStringList column = {"old"};
    EXPECT_FALSE(m_rs.GetTableColumn(QStringLiteral("T"), 0, column));
    EXPECT_TRUE(column.isEmpty());
    EXPECT_TRUE(a.isEmpty() && b.isEmpty());
}

TEST_F(RecordSet, FailuresBecomeTheLastErrorAndLookupGivesMinusOne)
{
    QStringList a;
    EXPECT_FALSE(m_rs.QueryColumn(QStringLiteral("SELECT NOPE FROM T"), a));
    EXPECT_EQ(m_rs.GetLastError(), QStringLiteral("Invalid column name 'NOPE'."));
    EXPECT_FALSE(m_rs.ExecuteSQL(QStringLiteral("DELETE FROM MISSING_TABLE")));
    EXPECT_EQ(m_rs.GetLastError(), QStringLiteral("Invalid object name 'MISSING_TABLE'."));
    // A reader that needs more columns than the statement has fails.
    QStringList b, c;
    EXPECT_FALSE(m_rs.QueryThreeColumns(QStringLiteral("SELECT A FROM T"), a, b, c));
    // The last error stays until the next failure.
    EXPECT_TRUE(m_rs.ExecuteSQL(QStringLiteral("Select 1")));
    EXPECT_FALSE(m_rs.GetLastError().isEmpty());

    m_rs.ExecuteSQL(QStringLiteral("EXEC InsertUserAddress ?, ?, ?, ?"), {"u", "u@x", 0, "EXCH01"});
    EXPECT_EQ(m_rs.LookupExchangeId(QStringLiteral("exch01")), 1);
    EXPECT_EQ(m_rs.LookupExchangeId(QStringLiteral("EXCH02")), -1);
    // A name that tries to leave its quotes is only a name.
    EXPECT_EQ(m_rs.LookupExchangeId(QStringLiteral("x' OR '1'='1")), -1);
    CMorvikODBCRecordSet closed;
    EXPECT_EQ(closed.LookupExchangeId(QStringLiteral("EXCH01")), -1);
    EXPECT_FALSE(closed.IsOpen());
}

TEST_F(RecordSet, BulkReadersFetchBlocksOfAThousandAndCutLongValues)
{
    ASSERT_TRUE(m_rs.ExecuteSQL(QStringLiteral("CREATE TABLE R (N int, S nvarchar(2000))")));
    ASSERT_TRUE(m_rs.ExecuteSQL(QStringLiteral("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 1000) "
                                               "INSERT INTO R SELECT n, 's' || n FROM k")));
    ASSERT_TRUE(m_rs.ExecuteSQL(QStringLiteral("UPDATE R SET S = ? WHERE N = 7"), {QString(1200, QLatin1Char('x'))}));
    const QString sql = QStringLiteral("SELECT S, N FROM R WHERE N <= ? ORDER BY N");
    for (int rows : {999, 1000}) {
        QStringList subjects, counts;
        ASSERT_TRUE(m_rs.FetchMailFlowRows(sql, 113, {&subjects, &counts}, 2, {rows}));
        EXPECT_EQ(subjects.size(), rows);
        EXPECT_EQ(counts.last(), QString::number(rows));
        EXPECT_EQ(subjects[6].size(), 999); // a subject of 1200 characters arrives cut
    }
    // A kind outside the tables reads the statement and copies nothing.
    QStringList untouched = {"keep"};
    EXPECT_TRUE(m_rs.FetchMailFlowRows(sql, 5, {&untouched}, 0, {10}));
    EXPECT_TRUE(m_rs.FetchOwaRows(sql, 5, {&untouched}, 1, {10}));
    EXPECT_EQ(untouched, QStringList{"keep"});
    // A failure while a later block is fetched keeps the rows copied so far and succeeds.
    ASSERT_TRUE(m_rs.ExecuteSQL(QStringLiteral("INSERT INTO R SELECT N + 1000, '2009-5-1' FROM R WHERE N <= 1000")));
    ASSERT_TRUE(m_rs.ExecuteSQL(QStringLiteral("UPDATE R SET S = CASE WHEN N = 1500 THEN 'not a date' ELSE '2009-5-1' END")));
    QStringList days, numbers;
    EXPECT_TRUE(m_rs.FetchMailFlowRows(QStringLiteral("SELECT CAST(S AS DateTime), N FROM R"), 118, {&days, &numbers}, 2));
    EXPECT_EQ(days.size(), 1000);
    EXPECT_EQ(m_rs.GetLastError(), QStringLiteral("Unspecified error occurred on SQL Server. Connection may have been "
                                                  "terminated by the server."));
    // A statement that fails to open is a failure with the driver's text.
    QStringList x, y;
    EXPECT_FALSE(m_rs.FetchMailFlowRows(QStringLiteral("SELECT S, N FROM NOWHERE"), 113, {&x, &y}, 2));
    EXPECT_EQ(m_rs.GetLastError(), QStringLiteral("Invalid object name 'NOWHERE'."));
}

// The typed reader hands each value as the engine holds it: whole numbers as numbers, texts as
// their bytes, anything else (a decimal with its scale, a real, every value of a cursor that
// only has texts) as the text the text readers give, so a value reads the same either way.
TEST_F(RecordSet, RowViewsHoldTheEnginesValuesAndReadAsTheTextReadersText)
{
    using Kind = SqlValueView::Kind;
    ASSERT_TRUE(m_rs.ExecuteSQL(QStringLiteral("UPDATE T SET B = NULL WHERE C = 2")));
    const QString select = QStringLiteral("SELECT A, B, C, C * 3000000000, CAST(C AS decimal(10, 2)), C / 4.0, "
                                          "CAST('2012-05-01 10:00:00' AS DateTime) FROM T ORDER BY C");
    const struct
    {
        const char* what;
        QString sql;
        QList<Kind> kinds; // of the second row's values
    } cases[] = {
        {"the engine's own values", select,
         {Kind::Utf8, Kind::Null, Kind::Integer, Kind::Integer, Kind::Text, Kind::Text, Kind::Utf8}},
        // A batch keeps its first result as texts, so that its later statements cannot change it.
        {"a cursor of texts", select + QStringLiteral("; SELECT 1"),
         {Kind::Text, Kind::Null, Kind::Text, Kind::Text, Kind::Text, Kind::Text, Kind::Text}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList texts[7];
        ASSERT_TRUE(m_rs.QueryColumns(c.sql, texts, 7));
        QList<QList<Kind>> kinds;
        QStringList viewTexts[7];
        ASSERT_TRUE(m_rs.QueryRowViews(c.sql, 7, [&](const SqlValueView* values, int count) {
            ASSERT_EQ(count, 7);
            kinds.append(QList<Kind>());
            for (int i = 0; i < count; ++i) {
                kinds.last().append(values[i].kind);
                viewTexts[i].append(values[i].ToString());
            }
        }));
        ASSERT_EQ(kinds.size(), 4);
        EXPECT_EQ(kinds[1], c.kinds);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(viewTexts[i], texts[i]) << "column " << i;
    }
    EXPECT_EQ(m_rs.GetLastError(), QString());

    // The cancel points of the column readers, and a failure with the driver's text.
    int rows = 0;
    g_bCancelRequested = true;
    EXPECT_TRUE(m_rs.QueryRowViews(select, 7, [&](const SqlValueView*, int) { ++rows; }));
    EXPECT_EQ(rows, 0);
    g_bCancelRequested = false;
    EXPECT_FALSE(m_rs.QueryRowViews(QStringLiteral("SELECT NOPE FROM T"), 1, [&](const SqlValueView*, int) { ++rows; }));
    EXPECT_EQ(m_rs.GetLastError(), QStringLiteral("Invalid column name 'NOPE'."));
    EXPECT_EQ(rows, 0);
}

TEST_F(RecordSet, ListsTheDatabasesOfTheEmbeddedServer)
{
    QStringList names = {"first"};
    ASSERT_TRUE(m_rs.ListDatabases(QStringLiteral("(embedded)"), 1, QString(), QString(), names));
    EXPECT_EQ(names, (QStringList{"first", m_db.Name()}));
    ASSERT_TRUE(m_rs.ListDatabases(QStringLiteral("(Embedded)"), 0, QStringLiteral("sa"), QStringLiteral("p;w}d"), names));
    EXPECT_EQ(names.size(), 3);
}

} // namespace
