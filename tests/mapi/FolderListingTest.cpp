// The Mailbox Folders work of the frame's workers: the tree's top nodes and what a click on a
// node lists, through the program's session of the current server.

#include "MapiTestSupport.h"

#include "mapi/ExchangeSessions.h"
#include "mapi/FolderListing.h"
#include "platform/win/Registry.h"
#include "support/FakeMainFrame.h"
#include "support/TestHome.h"

using namespace mapitest;
using namespace mailtest;

namespace {

// Runs FillFolderTree and ListFolderMessages against the test mail server, with a tree control and
// a recording grid to receive what they write. SetUp puts the server's address into the registry
// and the account into the frame's settings. Each test then fills the tree before anything else,
// because the nodes it clicks are looked up there by their text. Results are read from the tree's
// items, the grid's rows, and the calls and selected node kept by the frame. The mailbox services
// are shared by the whole process, so TearDown closes the sessions and drops the callback that
// points into the fixture.
class FolderListing : public ::testing::Test
{
protected:
    // A skip here keeps the test body from running, but TearDown still runs, so it must cope with
    // a fixture whose tree was never made.
    void SetUp() override
    {
        if (!ServerRuns())
            GTEST_SKIP() << "TSN_IMAP_SERVER is not set: run the tests with tests/servers/with-servers.sh";
        WriteRegistryString(SettingsRegistryKey(), QStringLiteral("MailboxHost"), HostOf("TSN_IMAP_SERVER"));
        WriteRegistryInt(SettingsRegistryKey(), QStringLiteral("MailboxPort"), PortOf("TSN_IMAP_SERVER"));
        WriteRegistryString(SettingsRegistryKey(), QStringLiteral("MailboxCaCertFile"), CaFile());
        // A reference, not a copy: the lines below change the frame's own settings, which the
        // functions under test receive with the frame.
        ServerSettings& s = frame.settings;
        // Without this flag ListFolderMessages returns 0 and lists nothing, as the last test
        // shows.
        s.m_bLoaded = true;
        s.m_strExchangeServerName = QStringLiteral("EXCH1");
        frame.currentServer = s.m_strExchangeServerName;
        s.m_strExchangeUserName = AdminUser();
        s.m_strExchangeUserPassword = AdminPassword();
        s.m_strDirectoryServer = QStringLiteral(TSN_LDIF_FIXTURE); // the directory's offline form
        s.m_strDomainName = QStringLiteral("TOLVANE");
        // The callback copies the frame's settings at each call, so a change a test makes later is
        // seen too. It ignores the server name it is given and holds the fixture's address, so it
        // must not outlive the fixture.
        GetMailboxServices().serverSettings = [this](const QString&) { return frame.settings; };
        tree = std::make_unique<CTreeCtrl>();
    }
    void TearDown() override
    {
        // The sessions are closed while the services are still in place; only then is the callback
        // removed.
        CloseExchangeSessions();
        GetMailboxServices() = MailboxServices();
    }

    // Looks at direct children only and compares the text exactly, case included. The first match
    // wins and no match gives null. Deeper nodes are reached by nesting calls, one for each level.
    HTREEITEM Child(HTREEITEM parent, const QString& text) const
    {
        for (HTREEITEM i = tree->GetChildItem(parent); i != nullptr; i = tree->GetNextSiblingItem(i)) {
            if (tree->GetItemText(i) == text)
                return i;
        }
        return nullptr;
    }
    // Keeps the order of the siblings, so comparing the result with a list checks the order and
    // the absence of further nodes as well as the names.
    QStringList Children(HTREEITEM parent) const
    {
        QStringList out;
        for (HTREEITEM i = tree->GetChildItem(parent); i != nullptr; i = tree->GetNextSiblingItem(i))
            out << tree->GetItemText(i);
        return out;
    }

    // Declared first, so it is built before the frame and the tree and destroyed after them.
    TestHome home;
    FakeMainFrame frame;
    std::unique_ptr<CTreeCtrl> tree;
};

TEST_F(FolderListing, TheTreeHoldsTheServerItsMailboxesAndItsPublicFolders)
{
    FillFolderTree(frame, tree.get());
    const HTREEITEM server = tree->GetRootItem();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(tree->GetItemText(server), QStringLiteral("EXCH1"));
    EXPECT_EQ(Children(server), (QStringList{"Mailbox(es)", "Public Folder(s)"}));
    const QStringList mailboxes = Children(Child(server, QStringLiteral("Mailbox(es)")));
    EXPECT_TRUE(mailboxes.contains(QStringLiteral("Alice Archer")));
    EXPECT_TRUE(mailboxes.contains(QStringLiteral("Bob Brown"))); // also without a mailbox address
    // The expected order is made by sorting a copy without regard to case, so the test needs no
    // full list of the fixture's mailboxes.
    QStringList sorted = mailboxes;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(mailboxes, sorted);
    EXPECT_EQ(Children(Child(server, QStringLiteral("Public Folder(s)"))), (QStringList{"Announcements", "Projects"}));
    EXPECT_TRUE(tree->IsExpanded(server));

    // The filter's users only.
    frame.filter.m_bAllUsers = false;
    // The list of names counts once m_bAllUsers is off. A second, empty tree is filled so that
    // nodes of the first cannot be mistaken for the result.
    frame.filter.m_arrUserNames = QStringList{QStringLiteral("Carol Clark")};
    CTreeCtrl filtered;
    FillFolderTree(frame, &filtered);
    // Goes from the root to its first child, the mailboxes node, and on to that node's first
    // child. Unfiltered, Alice Archer would sort before Carol Clark, so finding Carol here shows
    // that the filter worked.
    EXPECT_EQ(filtered.GetItemText(filtered.GetChildItem(filtered.GetChildItem(filtered.GetRootItem()))),
              QStringLiteral("Carol Clark"));
}

TEST_F(FolderListing, AClickOpensAMailboxOrListsAFolder)
{
    FillFolderTree(frame, tree.get());
    const HTREEITEM mailboxes = Child(tree->GetRootItem(), QStringLiteral("Mailbox(es)"));
    const HTREEITEM alice = Child(mailboxes, QStringLiteral("Alice Archer"));
    RecordingGrid grid;
    // A click on a mailbox node puts its top folders below it and expands it.
    EXPECT_EQ(ListFolderMessages(frame, alice, tree.get(), &grid), 1);
    EXPECT_EQ(Children(alice), (QStringList{"Inbox", "Reports", "Sent"}));
    EXPECT_TRUE(tree->IsExpanded(alice));

    // Only Alice's own node has been clicked, yet Projects is already there below Inbox: opening a
    // mailbox adds its deeper folders too.
    const HTREEITEM projects = Child(Child(alice, QStringLiteral("Inbox")), QStringLiteral("Projects"));
    EXPECT_EQ(ListFolderMessages(frame, projects, tree.get(), &grid), 1);
    EXPECT_EQ(grid.titles, (QStringList{"From", "Subject", "Size(in Bytes)", "Time", "Priority", "EntryID"}));
    // An assertion that ends the test, because the next line reads the first row and needs one to
    // exist.
    ASSERT_EQ(grid.Subjects(), QStringList{"Quarterly report"});
    EXPECT_TRUE(grid.rows.first().attachments);
    EXPECT_EQ(frame.flags.m_selectedNode.m_strName, QStringLiteral("Alice Archer"));
    // For a mailbox folder the second name is the path with a backslash after each part, the last
    // one included. The public folder further down has its plain name, without a closing
    // backslash.
    EXPECT_EQ(frame.flags.m_selectedNode.m_strSecondName, QStringLiteral("Inbox\\Projects\\"));
    // The kind tells the two stores apart: 101 for this mailbox folder, 102 for the public one
    // below.
    EXPECT_EQ(frame.flags.m_selectedNode.m_nFolderKind, 101);
    EXPECT_EQ(frame.calls.filter(QStringLiteral("header ")).last(), QStringLiteral("header 0 51"));

    // A public folder lists through the public store.
    const HTREEITEM publicProjects = Child(Child(tree->GetRootItem(), QStringLiteral("Public Folder(s)")), QStringLiteral("Projects"));
    EXPECT_EQ(ListFolderMessages(frame, publicProjects, tree.get(), &grid), 1);
    // The grid still held the mailbox's row before this click. Its SetColumns empties the rows, so
    // one subject here means the new listing replaced the old one.
    EXPECT_EQ(grid.Subjects(), QStringList{"Project plan"});
    EXPECT_EQ(frame.flags.m_selectedNode.m_nFolderKind, 102);
    EXPECT_EQ(frame.flags.m_selectedNode.m_strSecondName, QStringLiteral("Projects"));

    // The fixed nodes list nothing.
    grid.rows.clear();
    // Counted before the click so that the last check can ask for exactly one more header call:
    // the header is updated even when no message is listed.
    const qsizetype before = frame.calls.filter(QStringLiteral("header ")).size();
    EXPECT_EQ(ListFolderMessages(frame, mailboxes, tree.get(), &grid), 1);
    EXPECT_TRUE(grid.rows.isEmpty());
    EXPECT_EQ(frame.calls.filter(QStringLiteral("header ")).size(), before + 1);
}

TEST_F(FolderListing, AMailboxThatDoesNotOpenIsMarkedOnce)
{
    FillFolderTree(frame, tree.get());
    const HTREEITEM mailboxes = Child(tree->GetRootItem(), QStringLiteral("Mailbox(es)"));
    // The node is looked up before the first click, while it still has its plain text. The handle
    // stays good when the text changes.
    HTREEITEM refused = Child(mailboxes, QStringLiteral("Christopher Maximilian Longname"));
    ASSERT_NE(refused, nullptr);
    RecordingGrid grid;
    // The second click meets a node that is already marked. The mark must not be added again, and
    // both clicks still return 1.
    for (int click = 0; click < 2; ++click)
        EXPECT_EQ(ListFolderMessages(frame, refused, tree.get(), &grid), 1);
    EXPECT_EQ(tree->GetItemText(refused), QStringLiteral("Christopher Maximilian Longname (No Access)"));
    EXPECT_EQ(tree->GetChildItem(refused), nullptr);

    // Settings that were never read list nothing.
    frame.settings.m_bLoaded = false;
    // Carol's mailbox has not been clicked before, so nothing from an earlier click can answer.
    // The result is 0 here, unlike the 1 for a mailbox that refuses to open.
    EXPECT_EQ(ListFolderMessages(frame, Child(mailboxes, QStringLiteral("Carol Clark")), tree.get(), &grid), 0);
}

} // namespace
