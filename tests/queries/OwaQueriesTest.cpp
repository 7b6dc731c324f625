// The OWA detail grid on the traffic fixture: one table over the node kinds (columns, rows,
// first row), the filter's period and users, and what the frame is told.

#include "TrafficFixture.h"

#include "platform/win/ErrorText.h"
#include "queries/OwaQueries.h"

namespace {

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << Q(i);
    return out;
}

const QStringList kTopPairColumns = L({"Client IP", "Access Time", "Bytes Requested From Server",
                                       "Bytes Received From Server", "Method", "Server IP", "User Name",
                                       "Resource Accessed"});

struct OwaCase
{
    int kind;
    const char* name;
    QStringList columns;
    int rows;
    QStringList first;
};

class OwaDetails : public TrafficQueries
{
protected:
    bool Fill(int kind, const QString& name, const CFilter& filter = CFilter())
    {
        CErrorInfo error;
        const BOOL ok = FillOwaDetailGrid(error, &m_db, &m_grid, filter, kind, name, m_host);
        m_message = error.GetMessageText();
        return ok != FALSE;
    }
    RecordingGrid m_grid;
    QString m_message;
};

TEST_P(OwaDetails, EveryNodeKindListsItsRequests)
{
    const OwaCase cases[] = {
        // One user's requests, under either spelling of the logged name; "+" shows as a blank.
        {1, "CORP\\jsmith",
         L({"Access Time", "Client IP", "Bytes Requested From Server", "Bytes Received From Server", "Method",
            "Server IP", "Resource Accessed"}),
         3, L({"2012-05-01 10:00:00", "10.0.0.5", "#100", "#2000", "GET", "10.0.0.1", "/owa/a b"})},
        {1, "CORP\\O'Hara", L({"Access Time", "Client IP", "Bytes Requested From Server", "Bytes Received From Server",
                               "Method", "Server IP", "Resource Accessed"}),
         0, {}},
        // One client computer's requests, user by user.
        {2, "10.0.0.7",
         L({"Access Time", "User Name", "Bytes Requested From Server", "Bytes Received From Server", "Method",
            "Server IP", "Resource Accessed"}),
         2, L({"2012-05-02 09:00:00", "CORP\\mary", "#10", "#9000", "GET", "10.0.0.2", "/owa/c"})},
        {3, "10.0.0.1",
         L({"Access Time", "Client IP", "Bytes Requested From Server", "Bytes Received From Server", "Method",
            "User Name", "Resource Accessed"}),
         4, L({"2012-05-01 10:00:00", "10.0.0.5", "#100", "#2000", "GET", "CORP\\jsmith", "/owa/a b"})},
        // What ranks first: by requests, by bytes requested, by bytes received.
        {4, "",
         L({"User Name", "Access Time", "Client IP", "Bytes Requested From Server", "Bytes Received From Server",
            "Method", "Server IP", "Resource Accessed"}),
         3, L({"CORP\\jsmith", "2012-05-01 10:00:00", "10.0.0.5", "#100", "#2000", "GET", "10.0.0.1", "/owa/a b"})},
        {6, "", kTopPairColumns, 2,
         L({"10.0.0.5", "2012-05-01 10:00:00", "#100", "#2000", "GET", "10.0.0.1", "CORP\\jsmith", "/owa/a b"})},
        {7, "",
         L({"Server IP", "Access Time", "Client IP", "Bytes Requested From Server", "Bytes Received From Server",
            "Method", "User Name", "Resource Accessed"}),
         3, L({"10.0.0.1", "2012-05-01 10:00:00", "10.0.0.5", "#100", "#2000", "GET", "CORP\\jsmith", "/owa/a b"})},
        {8, "", kTopPairColumns, 1,
         L({"10.0.0.7", "2012-05-31 23:59:59", "#5000", "#10", "GET", "10.0.0.2", "CORP\\a_b", "/owa/d"})},
        {9, "", kTopPairColumns, 1,
         L({"10.0.0.7", "2012-05-02 09:00:00", "#10", "#9000", "GET", "10.0.0.2", "CORP\\mary", "/owa/c"})},
    };
    for (const OwaCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.name);
        ASSERT_TRUE(Fill(c.kind, Q(c.name))) << m_message.toStdString();
        EXPECT_EQ(m_grid.titles, c.columns);
        EXPECT_EQ(m_grid.rows.size(), c.rows);
        if (!m_grid.rows.isEmpty()) {
            EXPECT_EQ(RowTexts(m_grid.rows.first()), c.first);
        }
    }
}

TEST_P(OwaDetails, ThePeriodAndTheSelectedUsersApply)
{
    // The request in the last second of May counts, the one of June does not.
    ASSERT_TRUE(Fill(3, Q("10.0.0.1"), MayFilter()));
    EXPECT_EQ(m_grid.rows.size(), 3);
    ASSERT_TRUE(Fill(8, QString(), MayFilter()));
    ASSERT_EQ(m_grid.rows.size(), 1);
    EXPECT_EQ(m_grid.rows[0][6].toString(), Q("CORP\\a_b"));
    // Only the selected users rank, their account names taken literally.
    CFilter filter;
    filter.m_bAllUsers = false;
    filter.m_arrAccountNames = QStringList{Q("a_b")};
    ASSERT_TRUE(Fill(4, QString(), filter));
    ASSERT_EQ(m_grid.rows.size(), 1);
    EXPECT_EQ(m_grid.rows[0][0].toString(), Q("CORP\\a_b"));
    ASSERT_TRUE(Fill(3, Q("10.0.0.1"), filter)); // a_b never used that server
    EXPECT_TRUE(m_grid.rows.isEmpty());
    // No user to rank: the columns alone, and no message.
    filter.m_arrAccountNames = QStringList{Q("nobody")};
    ASSERT_TRUE(Fill(9, QString(), filter));
    EXPECT_EQ(m_grid.titles, kTopPairColumns);
    EXPECT_TRUE(m_grid.rows.isEmpty());
    EXPECT_TRUE(m_message.isEmpty());
}

TEST_P(OwaDetails, TheFrameLearnsTheNodeAndTheReport)
{
    m_host.selectedItem = Q("before");
    ASSERT_TRUE(Fill(7, QString()));
    EXPECT_EQ(m_host.selectedItem, Q("before")); // the ranking kinds keep the selected item
    ASSERT_TRUE(Fill(2, Q("10.0.0.7")));
    EXPECT_EQ(m_host.selectedItem, Q("10.0.0.7"));
    EXPECT_EQ(m_host.headers, (QList<QPair<int, int>>{{7, 52}, {2, 52}}));

    // Kind 0 is no node; a kind without a grid changes nothing.
    EXPECT_FALSE(Fill(0, QString()));
    EXPECT_EQ(m_message, Q("Null value."));
    m_grid.titles = QStringList{Q("kept")};
    EXPECT_TRUE(Fill(5, QString()));
    EXPECT_EQ(m_grid.titles, QStringList{Q("kept")});
    // A server that is not in the server table: the columns, no rows.
    m_host.server = Q("NOPE");
    ASSERT_TRUE(Fill(1, Q("CORP\\jsmith")));
    EXPECT_EQ(m_grid.titles.size(), 7);
    EXPECT_TRUE(m_grid.rows.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, OwaDetails, TSN_ALL_ENGINES, EngineName);

} // namespace
