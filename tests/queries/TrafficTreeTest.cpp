// The summary trees of the E-Mail Flow leaves and the OWA view on the traffic fixture: root,
// node texts and their order per tag, what the nodes carry, and the ways a tree ends early.

#include "TrafficFixture.h"

#include "data/CancelFlag.h"
#include "data/FrameRecords.h"
#include "platform/win/ErrorText.h"
#include "queries/TrafficTree.h"

namespace {

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// The expected lines, with LONG standing for the long address.
QStringList Lines(std::initializer_list<const char*> lines)
{
    QStringList out;
    for (const char* l : lines)
        out << Q(l).replace(QStringLiteral("LONG"), LongAddress());
    return out;
}

struct TreeCase
{
    int tag;
    bool may; // the filter covers May 2012, else every date
    QStringList lines;
};

class TrafficTrees : public TrafficQueries
{
protected:
    QStringList Build(int tag, const CFilter& filter, bool* result = nullptr)
    {
        CErrorInfo error;
        const BOOL ok = FillTrafficTree(error, &m_db, &m_tree, tag, filter, m_host);
        if (result)
            *result = ok != FALSE;
        m_message = error.GetMessageText();
        return DumpTree(m_tree);
    }
    // The data of the item found by its text.
    ReportTreeItem* Item(const QString& text) { return ItemFrom(text, m_tree.GetRootItem()); }
    ReportTreeItem* ItemFrom(const QString& text, HTREEITEM first)
    {
        for (HTREEITEM i = first; i != nullptr; i = m_tree.GetNextSiblingItem(i)) {
            if (m_tree.GetItemText(i) == text)
                return m_tree.GetItemDataAs<ReportTreeItem>(i);
            if (ReportTreeItem* found = ItemFrom(text, m_tree.GetChildItem(i)))
                return found;
        }
        return nullptr;
    }

    CTreeCtrl m_tree;
    QString m_message;
};

TEST_P(TrafficTrees, EveryTreeKindShowsItsRootAndNodesInOrder)
{
    const TreeCase cases[] = {
        {1, false, Lines({"*Users", "  jsmith@corp.example  (6)", "  Mary Jones  (1)", "  pat@corp.example  (1)",
                          "  Smith, Ann (Sales)  (1)", "  LONG  (1)"})},
        // A record at midnight of the first day and one in the last second of the last day count.
        {1, true, Lines({"*Users", "  jsmith@corp.example  (5)", "  pat@corp.example  (1)", "  Smith, Ann (Sales)  (1)",
                         "  LONG  (1)"})},
        {2, false, Lines({"*Users", "  mary@corp.example  (2)", "  jsmith@corp.example  (1)"})},
        {2, true, Lines({"*Users", "  mary@corp.example  (2)"})},
        {3, false,
         Lines({"*Users", "  John Smith  (7)", "    mary@corp.example  (4)", "    ann@corp.example  (2)",
                "    partner@outside.example  (1)", "  Mary Jones  (3)", "    jsmith@corp.example  (2)",
                "    partner@outside.example  (1)", "  Pat O'Neil  (1)", "    mary@corp.example  (1)",
                "  Smith, Ann (Sales)  (1)", "    jsmith@corp.example  (1)", "  LONG  (1)", "    mary@corp.example  (1)"})},
        {4, false, Lines({"*Subject", "  Budget  (3)", "  <>  (1)", "  Big one  (1)", "  Big two  (1)", "  Early  (1)",
                          "  Hello  (1)", "  Long  (1)", "  O'Brien's plan  (1)", "  Old  (1)", "  Re: Budget  (1)",
                          "  Thanks  (1)"})},
        {9, false, Lines({"*Mail Address", "  mary@corp.example  (5)", "  ann@corp.example  (2)",
                          "  jsmith@corp.example  (2)"})},
        {10, false, Lines({"*Mail Address", "  partner@outside.example  (1)"})},
        {12, false, Lines({"*Mail Address", "  jsmith@corp.example  (1)", "  mary@corp.example  (1)"})},
        {13, false, Lines({"*Mail Address", "  partner@outside.example  (1)"})},
        // Newest day first; the record without a time is no day.
        {14, false, Lines({"*Date", "  6/1/2012  (1)", "  5/31/2012  (1)", "  5/15/2012  (1)", "  5/12/2012  (3)",
                           "  5/10/2012  (1)", "  5/2/2012  (1)", "  5/1/2012  (1)"})},
        {14, true, Lines({"*Date", "  5/31/2012  (1)", "  5/15/2012  (1)", "  5/12/2012  (3)", "  5/10/2012  (1)",
                          "  5/2/2012  (1)", "  5/1/2012  (1)"})},
        {15, false, Lines({"*Date", "  5/20/2012  (1)", "  5/1/2012  (1)", "  4/30/2012  (1)"})},
        {16, false, Lines({"*Date", "  6/1/2012  (1)", "  5/31/2012  (1)", "  5/20/2012  (1)", "  5/15/2012  (1)",
                           "  5/12/2012  (3)", "  5/10/2012  (1)", "  5/2/2012  (1)", "  5/1/2012  (2)",
                           "  4/30/2012  (1)"})},
        // Byte sums beyond 32 bits.
        {17, false, Lines({"*Users", "  jsmith@corp.example  (2929691.06 KB)", "  pat@corp.example  (700.00 Bytes)",
                           "  Mary Jones  (300.00 Bytes)", "  Smith, Ann (Sales)  (10.00 Bytes)",
                           "  LONG  (1.00 Bytes)"})},
        {18, false, Lines({"*Users", "  mary@corp.example  (4.98 KB)", "  jsmith@corp.example  (50.00 Bytes)"})},
        // A partner known on one side by address and on the other by name is one partner.
        {19, false,
         Lines({"*Users", "  jsmith@corp.example  (2929691.11 KB)", "    ann@corp.example  (2929687.50 KB)",
                "    partner@outside.example  (2.00 KB)", "    mary@corp.example  (1.61 KB)", "  Mary Jones  (5.27 KB)",
                "    jsmith@corp.example  (1.27 KB)", "    partner@outside.example  (4.00 KB)",
                "  mary@corp.example  (4.98 KB)", "    partner@outside.example  (4.00 KB)",
                "    jsmith@corp.example  (1000.00 Bytes)", "  pat@corp.example  (700.00 Bytes)",
                "    mary@corp.example  (700.00 Bytes)", "  Smith, Ann (Sales)  (10.00 Bytes)",
                "    jsmith@corp.example  (10.00 Bytes)", "  LONG  (1.00 Bytes)", "    mary@corp.example  (1.00 Bytes)"})},
        {52, false,
         Lines({"*OWA Reports", "  User who used maximum OWA ", "  Client computer which sent maximum OWA request",
                "  Server computer which responded maximum OWA request",
                "  Client computer which requested most for data download",
                "  Client computer which downloded maximum data", "  *Users who used OWA", "    CORP\\a_b",
                "    CORP\\axb", "    CORP\\jsmith", "    CORP\\mary", "  *Client computers used for OWA access",
                "    10.0.0.5", "    10.0.0.6", "    10.0.0.7", "    10.0.0.8", "  *Server computers used for OWA access",
                "    10.0.0.1", "    10.0.0.2"})},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << (c.may ? " May" : " all dates"));
        m_tree.DeleteAllItems();
        bool ok = false;
        EXPECT_EQ(Build(c.tag, c.may ? MayFilter() : AllDates(), &ok), c.lines);
        EXPECT_TRUE(ok) << m_message.toStdString();
        EXPECT_TRUE(m_message.isEmpty());
        EXPECT_TRUE(m_tree.IsExpanded(m_tree.GetRootItem()));
    }
}

TEST_P(TrafficTrees, NodesCarryWhatTheirClickShows)
{
    Build(19, AllDates());
    ReportTreeItem* root = Item(Q("Users"));
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->m_bRoot);
    EXPECT_EQ(root->m_nViewTag, 19);
    ReportTreeItem* user = Item(Q("Smith, Ann (Sales)  (10.00 Bytes)"));
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->m_bRoot); // a user node only groups its partners
    // The user's whole name goes to the details, "(" and all.
    HTREEITEM node = m_tree.GetRootItem();
    for (HTREEITEM u = m_tree.GetChildItem(node); u; u = m_tree.GetNextSiblingItem(u))
        if (m_tree.GetItemText(u).startsWith(Q("Smith, Ann")))
            node = m_tree.GetChildItem(u);
    auto* partner = m_tree.GetItemDataAs<ReportTreeItem>(node);
    ASSERT_TRUE(partner);
    EXPECT_FALSE(partner->m_bRoot);
    EXPECT_EQ(partner->m_strName, Q("Smith, Ann (Sales)"));
    EXPECT_EQ(partner->m_strSecondName, Q("jsmith@corp.example"));

    m_tree.DeleteAllItems();
    Build(4, AllDates());
    EXPECT_EQ(Item(Q("<>  (1)"))->m_strName, Q("<>"));
    m_tree.DeleteAllItems();
    Build(14, AllDates());
    EXPECT_EQ(Item(Q("5/12/2012  (3)"))->m_strName, Q("2012-05-12 00:00:00.000"));
    m_tree.DeleteAllItems();
    Build(16, AllDates());
    EXPECT_EQ(Item(Q("5/12/2012  (3)"))->m_strName, Q("2012-05-12"));
    m_tree.DeleteAllItems();
    Build(52, AllDates());
    EXPECT_EQ(Item(Q("Users who used OWA")), nullptr); // headings carry nothing
    ReportTreeItem* top = Item(Q("Client computer which downloded maximum data"));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->m_nValue, 9);
    EXPECT_TRUE(top->m_strName.isEmpty());
    ReportTreeItem* client = Item(Q("10.0.0.7"));
    ASSERT_TRUE(client);
    EXPECT_EQ(client->m_nValue, 2);
    EXPECT_EQ(client->m_nViewTag, 52);
    EXPECT_EQ(client->m_strName, Q("10.0.0.7"));
}

TEST_P(TrafficTrees, SelectedAccountsNarrowTheOwaListsLiterally)
{
    CFilter filter;
    filter.m_bAllUsers = false;
    // "_" is no wildcard: CORP\axb stays out.
    filter.m_arrAccountNames = QStringList{Q("a_b"), Q("mary")};
    EXPECT_EQ(Build(52, filter).mid(6),
              Lines({"  *Users who used OWA", "    CORP\\a_b", "    CORP\\mary", "  *Client computers used for OWA access",
                     "    10.0.0.7", "  *Server computers used for OWA access", "    10.0.0.2"}));
    // Users selected without an account name: nothing can match, and nothing fails.
    m_tree.DeleteAllItems();
    filter.m_arrAccountNames.clear();
    bool ok = false;
    EXPECT_EQ(Build(52, filter, &ok).size(), 9);
    EXPECT_TRUE(ok);
}

TEST_P(TrafficTrees, TreesEndEarlyWithoutTouchingWhatTheyNeedNot)
{
    // A tag without a tree.
    g_bWorkerDone = 0;
    bool ok = false;
    EXPECT_TRUE(Build(5, AllDates(), &ok).isEmpty());
    EXPECT_TRUE(ok);
    EXPECT_EQ(g_bWorkerDone.load(), 1);
    // A cancel at the start.
    g_bCancelRequested = true;
    g_bWorkerDone = 0;
    EXPECT_TRUE(Build(1, AllDates(), &ok).isEmpty());
    EXPECT_TRUE(ok);
    EXPECT_EQ(g_bWorkerDone.load(), 1);
    g_bCancelRequested = false;
    // A tree that holds an item already.
    m_tree.InsertItem(Q("kept"));
    EXPECT_EQ(Build(1, AllDates(), &ok), QStringList{Q("kept")});
    EXPECT_TRUE(ok);
    m_tree.DeleteAllItems();
    // A server that is not in the server table: the root alone.
    m_host.server = Q("NOPE");
    EXPECT_EQ(Build(2, AllDates(), &ok), QStringList{Q("*Users")});
    EXPECT_TRUE(ok);
    m_tree.DeleteAllItems();
    EXPECT_EQ(Build(52, AllDates(), &ok).size(), 9); // the fixed nodes and three empty headings
    EXPECT_TRUE(ok);
}

TEST_P(TrafficTrees, FailuresGiveTheirText)
{
    CErrorInfo error;
    EXPECT_FALSE(FillTrafficTree(error, nullptr, &m_tree, 1, AllDates(), m_host));
    EXPECT_EQ(error.GetMessageText(), Q("Null value."));

    CMorvikODBCRecordSet closed;
    closed.SetLastError(Q("The connection is closed."));
    for (int tag : {1, 3, 14, 19}) {
        SCOPED_TRACE(tag);
        m_tree.DeleteAllItems();
        CErrorInfo e;
        EXPECT_FALSE(FillTrafficTree(e, &closed, &m_tree, tag, AllDates(), m_host));
        EXPECT_EQ(e.GetMessageText(), Q("The connection is closed."));
        // The day trees show their root before they test the connection.
        EXPECT_EQ(DumpTree(m_tree), tag == 14 ? QStringList{Q("*Date")} : QStringList());
    }

    // A period that a damaged filter file left: an error, no statement with it.
    m_tree.DeleteAllItems();
    CFilter damaged;
    damaged.SetDateRange(false, Q("5-1-2012' OR 1=1 --"), Q("5-31-2012"));
    bool ok = true;
    Build(1, damaged, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(m_message, Q("Please select valid date range. End date can not be lesser then the Start date."));
}

INSTANTIATE_TEST_SUITE_P(Engines, TrafficTrees, TSN_ALL_ENGINES, EngineName);

} // namespace
