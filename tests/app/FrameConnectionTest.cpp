// The main frame's connection settings and the repair of a missing connection.

#include "../platform/sqlserver/EmbeddedTestDatabase.h"

#include "app/FrameConnection.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

namespace {

class FrameConnection : public ::testing::Test
{
protected:

    EmbeddedTestDatabase m_fixture{QStringLiteral("Frame")};
    CMorvikODBCRecordSet m_db;
    CFrameConnection m_connection{m_db};
    MessageRecorder m_recorder;
    QStringList& m_messages = m_recorder.messages;
    int& m_answer = m_recorder.answer;
};

TEST_F(FrameConnection, MissingValuesOpenNothingAndShowNothing)
{
    EXPECT_FALSE(m_connection.EnsureConnection()); // nothing stored yet
    m_connection.StoreConnectionSettings(QStringLiteral("(embedded)"), 1, QStringLiteral("sa"), QString(),
                                         QStringLiteral("Frame"), 15, 30);
    EXPECT_FALSE(m_connection.EnsureConnection()); // a SQL Server login without its password
    m_connection.StoreConnectionSettings(QStringLiteral("(embedded)"), 0, QString(), QString(), QString(), 15, 30);
    EXPECT_FALSE(m_connection.EnsureConnection()); // no database
    EXPECT_FALSE(m_db.IsOpen());
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(FrameConnection, OpensFromTheStoredSettingsAndRepairsADroppedConnection)
{
    // Windows authentication with empty login and password: the trusted form.
    m_connection.StoreConnectionSettings(QStringLiteral("(embedded)"), 0, QString(), QString(), QStringLiteral("Frame"), 15, 30);
    ASSERT_TRUE(m_connection.EnsureConnection());
    EXPECT_TRUE(m_db.IsOpen());
    EXPECT_TRUE(m_connection.ProbeConnection());
    m_db.Close();
    EXPECT_TRUE(m_connection.ProbeConnection()); // "Select 1" fails, the reconnect repairs it
    EXPECT_TRUE(m_db.IsOpen());
    EXPECT_TRUE(m_messages.isEmpty());
    // A SQL Server login; the embedded engine takes no login.
    m_connection.StoreConnectionSettings(QStringLiteral("(embedded)"), 1, QStringLiteral("sa"), QStringLiteral("p;w"),
                                         QStringLiteral("Frame"), 15, 30);
    EXPECT_TRUE(m_connection.EnsureConnection());
}

TEST_F(FrameConnection, AFailedConnectionShowsTheDriversTextAndClosesTheOldOne)
{
    m_connection.StoreConnectionSettings(QStringLiteral("(embedded)"), 0, QString(), QString(), QStringLiteral("Frame"), 15, 30);
    ASSERT_TRUE(m_connection.EnsureConnection());
    m_connection.StoreConnectionSettings(QStringLiteral("(embedded)"), 0, QString(), QString(), QStringLiteral("Gone"), 15, 30);
    EXPECT_FALSE(m_connection.EnsureConnection());
    EXPECT_EQ(m_messages, QStringList{"Cannot open database \"Gone\" requested by the login. The login failed."});
    EXPECT_FALSE(m_db.IsOpen());
    EXPECT_FALSE(m_connection.ProbeConnection()); // later probes fail until a reconnect succeeds
}

TEST_F(FrameConnection, AnUnreachableSqlServerShowsTheDriversText)
{
    // "SQL Server" is FreeTDS unless the settings name another driver; nothing listens on port 1.
    m_connection.StoreConnectionSettings(QStringLiteral("127.0.0.1,1"), 1, QStringLiteral("sa"), QStringLiteral("pw"),
                                         QStringLiteral("Tessarin"), 2, 2);
    EXPECT_FALSE(m_connection.EnsureConnection());
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_FALSE(m_messages[0].isEmpty());
    EXPECT_NE(m_messages[0], CFrameConnection::NoServerText());
}

TEST_F(FrameConnection, MissingSettingsOfferTheSetupWizard)
{
    bool reread = false;
    EXPECT_TRUE(m_connection.CheckServerSettings(true, [&] { return reread = true; }));
    EXPECT_FALSE(reread);
    m_answer = IDNO;
    EXPECT_FALSE(m_connection.CheckServerSettings(false, [&] { return reread = true; }));
    EXPECT_EQ(m_messages, QStringList{"Database not found. Please configure database."});
    // Yes runs the wizard; one that is not finished ends the operation.
    m_answer = IDYES;
    m_messages.clear();
    int wizards = 0;
    CDialog::SetModalHook([&](CDialog&) { ++wizards; return IDCANCEL; });
    EXPECT_FALSE(m_connection.CheckServerSettings(false, [&] { return reread = true; }));
    CDialog::SetModalHook({});
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_FALSE(reread);
}

} // namespace
