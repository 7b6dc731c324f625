// The server and database lists of the wizards.

#include "../platform/sqlserver/EmbeddedTestDatabase.h"

#include "data/SQLInfoEnumerator.h"
#include "platform/win/Registry.h"

#include <gtest/gtest.h>

namespace {

TEST(SQLInfoEnumerator, ParsesTheDriversBrowseLists)
{
    QStringList list = {"before"};
    EXPECT_TRUE(CSQLInfoEnumerator::ParseBrowseResult(
        QStringLiteral("SERVER:Server=sql01;UID:Login ID=?;DATABASE:Database={master, model ,msdb,,tempdb};"),
        QStringLiteral("DATABASE:"), list));
    EXPECT_EQ(list, (QStringList{"master", "model", "msdb", "tempdb"}));
    EXPECT_TRUE(CSQLInfoEnumerator::ParseBrowseResult(QStringLiteral("DATABASE:Database={}"), QStringLiteral("DATABASE:"), list));
    EXPECT_TRUE(list.isEmpty());
    list = QStringList{"kept"};
    EXPECT_FALSE(CSQLInfoEnumerator::ParseBrowseResult(QStringLiteral("SERVER:Server={a,b}"), QStringLiteral("DATABASE:"), list));
    EXPECT_FALSE(CSQLInfoEnumerator::ParseBrowseResult(QStringLiteral("DATABASE:Database=master"), QStringLiteral("DATABASE:"), list));
    EXPECT_FALSE(CSQLInfoEnumerator::ParseBrowseResult(QStringLiteral("DATABASE: Data base={a}"), QStringLiteral("DATABASE:"), list));
    EXPECT_EQ(list, QStringList{"kept"});
    EXPECT_FALSE(CSQLInfoEnumerator::ParseBrowseList(QStringLiteral("   "), list, QStringLiteral(",")));
}

TEST(SQLInfoEnumerator, OffersTheEmbeddedEngineAndTheConfiguredServers)
{
    EmbeddedTestDatabase db(QStringLiteral("Reports"));
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SqlServers"), QStringLiteral("sql01; SQL02\\INST ,sql01"));
    CSQLInfoEnumerator e;
    QStringList servers;
    ASSERT_TRUE(e.EnumerateServers(servers));
    ASSERT_GE(servers.size(), 3);
    EXPECT_EQ(servers.mid(0, 3), (QStringList{"(embedded)", "sql01", "SQL02\\INST"}));
    ASSERT_TRUE(e.EnumerateDatabases(QStringLiteral("(embedded)"), QString(), QString(), 0));
    EXPECT_EQ(e.m_arrDatabases, QStringList{"Reports"});
}

TEST(SQLInfoEnumerator, AServerThatCannotBeReachedGivesTheDriversText)
{
    EmbeddedTestDatabase db;
    // No driver is configured under this name: the driver manager's own text comes back.
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SqlServerOdbcDriver"), QStringLiteral("No Such Driver"));
    CSQLInfoEnumerator e;
    EXPECT_FALSE(e.EnumerateDatabases(QStringLiteral("sql01"), QStringLiteral("sa"), QStringLiteral("secret"), 0));
    EXPECT_TRUE(e.m_strError.startsWith(QStringLiteral("SQLSTATE: IM002")) ||
                e.m_strError.contains(QStringLiteral("Data source name not found")))
        << e.m_strError.toStdString();
    EXPECT_TRUE(e.m_arrDatabases.isEmpty());
}

} // namespace
