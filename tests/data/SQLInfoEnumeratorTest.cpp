// The server and database lists of the wizards.

#include "../platform/sqlserver/EmbeddedTestDatabase.h"

#include "data/SQLInfoEnumerator.h"
#include "data/SqlServerBrowser.h"
#include "platform/win/Registry.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Frames text as a browser answer: type byte 5, then the length in two bytes, low byte first, then
// the text. A text of 300 bytes gets the length bytes 44 and 1 (300 = 1 * 256 + 44).
QByteArray Answer(const QByteArray& text)
{
    return QByteArray(1, '\x05') + char(text.size() & 0xFF) + char(text.size() >> 8) + text;
}

// A SQL Server Browser on a free loopback port: answers each request byte 0x02 with its
// datagram, at most `requests` times, and ends by itself after a few seconds.
class BrowserResponder
{
public:
    // The socket is bound before the thread starts, so Port() is valid once the constructor
    // returns, and a request sent before the thread first runs waits in the socket.
    BrowserResponder(QByteArray answer, int requests) : m_answer(std::move(answer))
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        // The address starts out zeroed, and port 0 lets the system choose a free port;
        // getsockname then reads back which one it was.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // Without this limit, recvfrom would block for good when fewer requests come than allowed,
        // and the join in the destructor would never return.
        timeval limit{5, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        m_thread = std::thread([this, requests] {
            for (int i = 0; i < requests; ++i) {
                char request[16];
                sockaddr_in from{};
                socklen_t fromLen = sizeof from;
                const ssize_t n = ::recvfrom(m_fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
                if (n < 0)
                    return;
                // Other datagrams get no answer but still use up one of the rounds.
                if (n == 1 && request[0] == 0x02)
                    ::sendto(m_fd, m_answer.constData(), m_answer.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
            }
        });
    }
    ~BrowserResponder()
    {
        // The thread reads m_fd and m_answer through this, so it has to end before the socket is
        // closed and the members go. If requests are still outstanding, the wait lasts until the
        // receive limit runs out.
        m_thread.join();
        ::close(m_fd);
    }
    quint16 Port() const { return m_port; }

private:
    QByteArray m_answer;
    int m_fd = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

// Each record ends with a double semicolon. MSSQLSERVER is the name of the default instance, which
// is listed by its server name alone, while REPORTS becomes SQL03\REPORTS.
const QByteArray kTwoInstances =
    "ServerName;SQL03;InstanceName;MSSQLSERVER;IsClustered;No;Version;15.0.2000.5;tcp;1433;;"
    "ServerName;SQL03;InstanceName;REPORTS;IsClustered;No;Version;15.0.2000.5;tcp;49712;np;\\\\SQL03\\pipe\\x;;";

TEST(SQLInfoEnumerator, ParsesTheDriversBrowseLists)
{
    // The old entry shows that a successful parse replaces the list and does not append to it.
    // Blanks around names are trimmed and the empty item between two commas is dropped.
    QStringList list = {"before"};
    EXPECT_TRUE(CSQLInfoEnumerator::ParseBrowseResult(
        QStringLiteral("SERVER:Server=sql01;UID:Login ID=?;DATABASE:Database={master, model ,msdb,,tempdb};"),
        QStringLiteral("DATABASE:"), list));
    EXPECT_EQ(list, (QStringList{"master", "model", "msdb", "tempdb"}));
    // Empty braces are a valid answer with no names: the call succeeds and clears the list.
    EXPECT_TRUE(CSQLInfoEnumerator::ParseBrowseResult(QStringLiteral("DATABASE:Database={}"), QStringLiteral("DATABASE:"), list));
    EXPECT_TRUE(list.isEmpty());
    // A failed parse leaves the list alone. The three inputs fail because the keyword is absent,
    // the braces are missing, or the word between keyword and braces is broken by a blank.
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
    // Semicolon and comma both separate servers, blanks are trimmed, and the second sql01 is
    // dropped while the order stays.
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SqlServers"), QStringLiteral("sql01; SQL02\\INST ,sql01"));
    CSQLInfoEnumerator e;
    QStringList servers;
    ASSERT_TRUE(e.EnumerateServers(servers));
    // Other sources may add servers behind these three, so just the start of the list is compared.
    ASSERT_GE(servers.size(), 3);
    EXPECT_EQ(servers.mid(0, 3), (QStringList{"(embedded)", "sql01", "SQL02\\INST"}));
    ASSERT_TRUE(e.EnumerateDatabases(QStringLiteral("(embedded)"), QString(), QString(), 0));
    EXPECT_EQ(e.m_arrDatabases, QStringList{"Reports"});
}

TEST(SqlServerBrowser, ReadsTheInstancesOfAnAnswer)
{
    struct Case { QByteArray datagram; QStringList names; };
    // An empty instance name also stands for the server alone, and a record without a server name
    // gives nothing. The shortened datagram promises 33 bytes of text but carries 7 after its 3
    // header bytes, so it yields no name.
    const Case cases[] = {
        {Answer(kTwoInstances), {"SQL03", "SQL03\\REPORTS"}},
        {Answer("ServerName;SQL04;InstanceName;;;"), {"SQL04"}},
        {Answer("InstanceName;X;;"), {}},
        // The length field bounds the text; a type other than an answer is nothing.
        {Answer("ServerName;SQL05;InstanceName;A;;").left(10), {}},
        {QByteArray("\x04\x05\x00ServerName;SQL06;;"), {}},
        {QByteArray("\x05"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSqlBrowserAnswer(c.datagram), c.names) << c.datagram.toStdString();
}

TEST(SQLInfoEnumerator, ListsTheInstancesThatTheBrowserAnnouncesBesideTheConfiguredServers)
{
    EmbeddedTestDatabase db;
    BrowserResponder browser(Answer(kTwoInstances), 1);
    // The port is known only now, and it must be in the settings before the servers are
    // enumerated.
    WriteRegistryInt(SettingsRegistryKey(), QStringLiteral("SqlBrowserPort"), browser.Port());
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SqlServers"), QStringLiteral("sql01"));
    CSQLInfoEnumerator e;
    QStringList servers;
    // The order is the embedded engine, then the announced instances, then the configured servers.
    ASSERT_TRUE(e.EnumerateServers(servers));
    // The stock FreeTDS configuration's examples name no server and are not offered.
    EXPECT_EQ(servers.mid(0, 4), (QStringList{"(embedded)", "SQL03", "SQL03\\REPORTS", "sql01"}));
    for (const QString& s : servers)
        EXPECT_FALSE(s.startsWith(QLatin1String("egServer"))) << s.toStdString();
}

TEST(SQLInfoEnumerator, AServerThatCannotBeReachedGivesTheDriversText)
{
    EmbeddedTestDatabase db;
    // No driver is configured under this name: the driver manager's own text comes back.
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SqlServerOdbcDriver"), QStringLiteral("No Such Driver"));
    CSQLInfoEnumerator e;
    EXPECT_FALSE(e.EnumerateDatabases(QStringLiteral("sql01"), QStringLiteral("sa"), QStringLiteral("secret"), 0));
    // Either form is accepted, the SQLSTATE at the start or the message text, since the wording
    // comes from the driver manager.
    EXPECT_TRUE(e.m_strError.startsWith(QStringLiteral("SQLSTATE: IM002")) ||
                e.m_strError.contains(QStringLiteral("Data source name not found")))
        << e.m_strError.toStdString();
    EXPECT_TRUE(e.m_arrDatabases.isEmpty());
}

} // namespace
