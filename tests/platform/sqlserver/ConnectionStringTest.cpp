// Connection strings: values in braces cannot add attributes; "SQL Server" means the
// configured driver.

#include "data/ConnectionStrings.h"
#include "platform/sqlserver/ConnectionString.h"
#include "platform/win/Registry.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionString, AValueWithSeparatorsStaysOneValue)
{
    // The password holds a semicolon, an attribute of its own and both braces. By the quoting rule
    // tested below it has to travel as {p;Database=master;x}}{}, with the closing brace doubled,
    // and come back unchanged.
    const QString password = QStringLiteral("p;Database=master;x}{");
    const QString s = BuildDatabaseConnectionString(QStringLiteral("sql01\\inst"), true, QStringLiteral("sa"), password,
                                                    QStringLiteral("Tessarin"));
    const QList<ConnectionAttribute> a = OdbcConnectionString::Parse(s);
    // A sixth attribute would mean that the part of the password after its first semicolon was
    // read as one.
    ASSERT_EQ(a.size(), 5);
    EXPECT_EQ(OdbcConnectionString::Value(a, QStringLiteral("PWD")), password);
    // An answer of master would mean that the password's text had replaced the real attribute.
    EXPECT_EQ(OdbcConnectionString::Value(a, QStringLiteral("database")), QStringLiteral("Tessarin"));
    EXPECT_EQ(OdbcConnectionString::Value(a, QStringLiteral("Driver")), QStringLiteral("SQL Server"));
    EXPECT_EQ(OdbcConnectionString::Value(a, QStringLiteral("Server")), QStringLiteral("sql01\\inst"));
}

TEST(ConnectionString, ReadsTheProgramsForms)
{
    // The wizard's form: seven tabs and two blanks before a keyword, two semicolons in a row.
    const QString s = QStringLiteral("ODBC;Description=Description;Driver=SQL Server;Server=sql01;\t\t\t\t\t\t\t  "
                                     "Trusted_Connection=yes;;Database=Tessarin;");
    const QList<ConnectionAttribute> a = OdbcConnectionString::Parse(s);
    // ODBC has no equals sign and the part between the two semicolons is empty, so neither counts.
    // Five attributes remain, and Trusted_Connection has index 3.
    ASSERT_EQ(a.size(), 5);
    EXPECT_EQ(a[3].key, QStringLiteral("Trusted_Connection"));
    EXPECT_EQ(OdbcConnectionString::Value(a, QStringLiteral("Database")), QStringLiteral("Tessarin"));
    EXPECT_EQ(OdbcConnectionString::QuoteValue(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(OdbcConnectionString::QuoteValue(QStringLiteral("a}b")), QStringLiteral("{a}}b}"));
}

TEST(ConnectionString, SqlServerDriverBecomesTheConfiguredDriver)
{
    TestHome home;
    const QString s = QStringLiteral("Driver={SQL Server};Server=sql01;Uid=sa;Pwd={a;b};");
    // This test has written no driver setting yet, and the answer is FreeTDS. The password keeps
    // its braces because of its semicolon.
    EXPECT_EQ(MapSqlServerDriver(s), QStringLiteral("Driver=FreeTDS;Server=sql01;Uid=sa;Pwd={a;b};"));
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SqlServerOdbcDriver"), QStringLiteral("ODBC Driver 18 for SQL Server"));
    EXPECT_EQ(MapSqlServerDriver(s), QStringLiteral("Driver=ODBC Driver 18 for SQL Server;Server=sql01;Uid=sa;Pwd={a;b};"));
    // Another driver keeps its name; it only loses the braces it does not need.
    EXPECT_EQ(MapSqlServerDriver(QStringLiteral("Driver={SQLite3};Database=x;")), QStringLiteral("Driver=SQLite3;Database=x;"));
}

} // namespace
