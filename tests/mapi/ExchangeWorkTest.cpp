// The mailbox session on the test mail server: logon with its retries, other users' stores,
// the folder tree and the path walk, the message list, details, preview and attachments.

#include "MapiTestSupport.h"

#include "data/CancelFlag.h"
#include "platform/ui/MessageBox.h"
#include "support/FakeMailServer.h"
#include "support/ShownMessages.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace mapitest;
using namespace mailtest;

namespace {

// Binding to port 0 makes the kernel pick an unused port, which getsockname then reads back. The
// socket is closed before returning, so the caller gets only a number, in host byte order, on
// which nothing listens.
int FreePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// A loopback port that starts to pass connections on to the mail server only when told to,
// so that a first logon fails and a second one gets through.
class LateForwarder
{
public:
    // Only picks the port. Until Start() runs nothing listens there, so a connection attempt is
    // refused.
    explicit LateForwarder(int target) : m_port(FreePort()), m_target(target) {}
    ~LateForwarder()
    {
        // The order matters: the flag ends Serve(), the join waits until the thread has left its
        // loop, and only then may the listener be closed, because Serve() polls it to the end. If
        // Start() never ran, the thread is not joinable and the listener is still -1.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    int Port() const { return m_port; }

    // Call it at most once: assigning a new thread to m_thread while the first is still joinable
    // would terminate the program.
    void Start()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a = Loopback(m_port);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listener, 4);
        // The socket is already listening here, so a client that connects right after Start()
        // returns is queued by the kernel even if the thread has not reached accept yet.
        m_thread = std::thread([this] { Serve(); });
    }

private:
    static sockaddr_in Loopback(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    // One thread carries all connections. Each round rebuilds the poll list from the listener and
    // the open pairs, takes at most one new client, then moves one buffer for each side that has
    // data. The pairs stay open until the loop ends and are closed together.
    void Serve()
    {
        std::vector<std::pair<int, int>> pairs;
        while (!m_stop) {
            // Slot 0 is the listener, followed by two slots for each pair in the order of the
            // pairs. The index arithmetic further down depends on this layout.
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (const auto& [a, b] : pairs) {
                fds.push_back({a, POLLIN, 0});
                fds.push_back({b, POLLIN, 0});
            }
            // The 50 ms limit bounds how long a stop request goes unseen, since the destructor
            // does not wake the poll. A timeout (0) and an error (-1) both lead back to the check
            // of m_stop.
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(m_listener, nullptr, nullptr);
                const int server = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a = Loopback(m_target);
                ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
                // The new pair has no slot in fds yet. The loop below runs over fds, not pairs, so
                // this connection is first served in the next round.
                pairs.emplace_back(client, server);
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                // Slots 1 and 2 belong to pair 0, slots 3 and 4 to pair 1: for i = 4, (4 - 1) / 2
                // = 1.
                const auto& [a, b] = pairs[(i - 1) / 2];
                const int from = fds[i].fd;
                const int to = from == a ? b : a;
                char buffer[16384];
                const ssize_t n = ::read(from, buffer, sizeof buffer);
                // A read of 0 means this side has finished sending. Shutting down only the write
                // half of the other side passes that on, while answers can still flow the opposite
                // way.
                if (n > 0)
                    (void)!::write(to, buffer, static_cast<size_t>(n));
                else
                    ::shutdown(to, SHUT_WR);
            }
        }
        for (const auto& [a, b] : pairs) {
            ::close(a);
            ::close(b);
        }
    }

    int m_port;
    int m_target;
    // Stays -1 until Start(), which tells the destructor that there is nothing to close.
    int m_listener = -1;
    // Atomic because the destructor sets it on the test's thread while Serve() reads it on its
    // own.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Returns the permission bits alone: the mask drops the file type, so a regular file with mode
// 0100600 gives 0600. A missing file gives -1, which cannot equal an expected mode.
int Mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Walks depth first and puts each item before its children, with two spaces for each level below
// the given parent. The parent itself is not listed, so its direct children have no indent.
QStringList TreeTexts(CTreeCtrl& tree, HTREEITEM parent, int depth = 0)
{
    QStringList out;
    for (HTREEITEM i = tree.GetChildItem(parent); i != nullptr; i = tree.GetNextSiblingItem(i)) {
        out << QString(depth * 2, QLatin1Char(' ')) + tree.GetItemText(i);
        out << TreeTexts(tree, i, depth + 1);
    }
    return out;
}

// Walks a path in the opened mailbox. A path that leads nowhere still counts as success:
// GetFolder() returns true and leaves the folder null, so callers check IsNull() for a missing
// folder.
MailFolder FolderAt(CExchangeWork& session, const QString& path)
{
    MailFolder folder;
    EXPECT_TRUE(session.GetFolder(path, folder, 0, QString()));
    return folder;
}

TEST(ExchangeLogon, AnInteractiveRefusalIsShownOnceWithoutRetries)
{
    TSN_NEED_MAIL_SERVER();
    ShownMessages boxes;
    auto waits = std::make_shared<WaitLog>();
    MailboxEnvironment env = TestEnvironment(waits);
    env.settings.m_strExchangeUserPassword = QStringLiteral("wrong");
    CExchangeWork session(env);
    EXPECT_EQ(session.CreateSession(), 0);
    // An assertion that ends the test, because first() on an empty list would be invalid.
    ASSERT_EQ(boxes.m_texts.size(), 1);
    EXPECT_TRUE(boxes.m_texts.first().contains(QStringLiteral("AUTHENTICATIONFAILED"))) << boxes.m_texts.first().toStdString();
    EXPECT_TRUE(waits->waits.isEmpty());
}

TEST(ExchangeLogon, AScheduledRunTriesThreeTimesAndLogsInsteadOfShowing)
{
    TSN_NEED_MAIL_SERVER();
    ShownMessages boxes;
    auto waits = std::make_shared<WaitLog>();
    QStringList log;
    MailboxEnvironment env = TestEnvironment(waits, true, &log);
    env.address.port = FreePort(); // nothing listens there
    CExchangeWork session(env);
    EXPECT_EQ(session.CreateSession(), 0);
    EXPECT_TRUE(boxes.m_texts.isEmpty());
    // Each attempt calls the logon twice, 5 s apart; the attempts are 3 s apart.
    EXPECT_EQ(waits->waits, (QList<int>{5000, 3000, 5000, 3000, 5000}));
    // Three attempts have two gaps between them, so the retry line appears twice and not three
    // times.
    EXPECT_EQ(log.filter(QStringLiteral("Try once again for session creation.")).size(), 2);
    ASSERT_FALSE(log.isEmpty());
    // The last log entry holds both the reason and the closing sentence, so a scheduled run leaves
    // its cause in the log although no box is shown.
    EXPECT_TRUE(log.last().endsWith(QStringLiteral("Failed to create mapi session.")));
    EXPECT_TRUE(log.last().contains(QStringLiteral("could not be reached"))) << log.last().toStdString();
}

TEST(ExchangeLogon, ASecondLogonCallThatSucceedsIsASuccess)
{
    TSN_NEED_MAIL_SERVER();
    LateForwarder forwarder(PortOf("TSN_IMAP_SERVER"));
    auto waits = std::make_shared<WaitLog>();
    MailboxEnvironment env = TestEnvironment(waits);
    env.address.port = forwarder.Port();
    // The session calls this hook instead of sleeping. The first logon call meets a closed port;
    // the wait that follows opens the forwarder, so the second call gets through. The hook refers
    // to locals declared before the session, which therefore outlive it.
    env.wait = [&](int ms) {
        waits->waits << ms;
        forwarder.Start();
    };
    CExchangeWork session(env);
    EXPECT_EQ(session.CreateSession(), 1) << session.GetErrorText().toStdString();
    // A single 5 s wait and no 3 s wait shows that the logon succeeded within the first attempt.
    EXPECT_EQ(waits->waits, QList<int>{5000});
}

TEST(ExchangeStores, OtherMailboxesOpenAndRefusalsEndTheRetries)
{
    TSN_NEED_MAIL_SERVER();
    auto waits = std::make_shared<WaitLog>();
    auto session = LoggedOnSession(waits);
    int version = 0;
    EXPECT_TRUE(session->OpenMsgStore(kAliceDn, QStringLiteral("EXCH1"), &version));
    EXPECT_EQ(version, 15);
    EXPECT_TRUE(session->OpenMsgStore(kAliceDn, QStringLiteral("EXCH1"), &version)); // the same mailbox again

    // There are two different refusals: here the server denies access to an existing address,
    // while for "nobody" the directory lookup finds no address at all. The error texts tell them
    // apart.
    EXPECT_FALSE(session->OpenMsgStore(kRefusedDn, QStringLiteral("EXCH1"), &version));
    EXPECT_TRUE(session->GetErrorText().contains(QStringLiteral("AUTHORIZATIONFAILED"))) << session->GetErrorText().toStdString();
    EXPECT_FALSE(session->OpenMsgStore(LegacyDn(QStringLiteral("nobody")), QStringLiteral("EXCH1"), &version));
    EXPECT_TRUE(session->GetErrorText().startsWith(QStringLiteral("No mail address was found"))) << session->GetErrorText().toStdString();
    EXPECT_TRUE(waits->waits.isEmpty()); // no retry for a mailbox that will not open
}

TEST(ExchangeStores, AMailboxSizeIsReadRefusedOrLeftUnreadByAFailure)
{
    // The fake mail server answers every mailbox but those it misbehaves for.
    FakeMailServer server(FakeMailServer::Start::Tls, FakeImapDialogue([](FakeMailServer::Peer& p, const FakeImapCommand& c) {
        // The part before the @ selects the behaviour, so "silent@..." acts as "silent". Returning
        // true means the command was dealt with here; false leaves it to the fake server's
        // ordinary answer.
        const QString who = c.user.section(QLatin1Char('@'), 0, 0);
        if (c.command == "AUTHENTICATE" && who == QLatin1String("refused"))
            return p.Send(c.tag + " NO [AUTHORIZATIONFAILED] Not allowed\r\n");
        // A LIST with two empty strings only asks for the hierarchy delimiter, so it is answered
        // normally. The trouble starts at the real folder listing, after the logon has succeeded.
        if (c.command == "LIST" && !c.line.endsWith("\"\" \"\"")) {
            if (who == QLatin1String("silent"))
                p.KeepSilent();
            else if (who == QLatin1String("bye"))
                p.Send("* BYE [UNAVAILABLE] going away\r\n");
            else if (who == QLatin1String("liar") && p.Send("* LIST () \"/\" {50}\r\nINBOX\r\n" + c.tag + " OK done\r\n"))
                p.KeepSilent();
            else
                return false;
            // The "liar" announces a literal of 50 bytes but sends only 7 for the INBOX line, then
            // the tag and 10 more. The client takes the OK line for part of the literal and waits
            // for the rest, which never comes.
            return true;
        }
        return false;
    }));
    MailboxEnvironment env = TestEnvironment();
    env.settings.m_strExchangeUserName = QStringLiteral("administrator@tolvane.test");
    env.settings.m_strExchangeUserPassword = QStringLiteral("x");
    env.address.host = QStringLiteral("127.0.0.1");
    env.address.port = server.Port();
    env.address.caFile = FakeMailServer::CaFile();
    // The silent and liar cases each end only when this limit runs out, so a short one keeps the
    // test quick.
    env.address.timeoutMs = 500;
    CExchangeWork session(env);
    ASSERT_EQ(session.CreateSession(), 1) << session.GetErrorText().toStdString();

    using Outcome = IMailboxSession::Outcome;
    // opened is the expected return value of RunMailboxReport(), and says is a piece of the
    // expected error text, left empty for the case that succeeds.
    struct Case { const char* mailbox; QString dn; int opened; Outcome outcome; const char* says; };
    // Refused stands for a definite no: no address in the directory, or a NO from the server.
    // Failed stands for an answer that never fully came: silence, a BYE or a cut-off literal. All
    // cases share one session, so each must leave it usable for the next.
    const Case cases[] = {
        {"Alice Archer", kAliceDn, 1, Outcome::Complete, ""},
        {"Bob Brown", QString(), 0, Outcome::Refused, "No mail address was found in the directory for the mailbox Bob Brown."},
        {"Nobody", LegacyDn(QStringLiteral("nobody")), 0, Outcome::Refused, "No mail address was found"},
        {"Refused", LegacyDn(QStringLiteral("refused")), 0, Outcome::Refused, "AUTHORIZATIONFAILED"},
        {"Silent", LegacyDn(QStringLiteral("silent")), 0, Outcome::Failed, "did not answer in time"},
        {"Bye", LegacyDn(QStringLiteral("bye")), 0, Outcome::Failed, "going away"},
        {"Liar", LegacyDn(QStringLiteral("liar")), 0, Outcome::Failed, "did not answer in time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mailbox);
        MailboxSizeTotals totals;
        EXPECT_EQ(session.RunMailboxReport(QString::fromLatin1(c.mailbox), c.dn, MailboxSize, {.totals = &totals}), c.opened);
        EXPECT_EQ(session.LastOutcome(), c.outcome);
        // The totals are compared only after a complete report; otherwise the error text is what
        // counts.
        if (c.outcome == Outcome::Complete)
            EXPECT_EQ(totals.totalSize, static_cast<unsigned long long>(kFakeInboxSize));
        else
            EXPECT_TRUE(session.GetErrorText().contains(QString::fromLatin1(c.says))) << session.GetErrorText().toStdString();
    }
}

TEST(ExchangeTree, PublicFoldersAndTheFoldersOfAMailbox)
{
    TSN_NEED_MAIL_SERVER();
    auto session = LoggedOnSession();
    CTreeCtrl tree;
    const HTREEITEM publicFolders = tree.InsertItem(QStringLiteral("Public Folder(s)"));
    EXPECT_TRUE(session->FillPublicFolders(&tree, publicFolders));
    EXPECT_EQ(TreeTexts(tree, publicFolders), (QStringList{"Announcements", "Projects"}));
    for (HTREEITEM i = tree.GetChildItem(publicFolders); i != nullptr; i = tree.GetNextSiblingItem(i)) {
        // A public folder's item carries the folder's identifier and no mailbox DN. That
        // identifier is what GetFolder() later takes to open the folder.
        const auto* item = tree.GetItemDataAs<MailboxTreeItem>(i);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->MailboxDN.isEmpty());
        EXPECT_FALSE(item->FolderEntryID.isEmpty());
        EXPECT_FALSE(tree.ItemHasChildren(i)); // no subfolders: the expand button went
    }

    const HTREEITEM alice = tree.InsertItem(QStringLiteral("Alice Archer"));
    EXPECT_TRUE(session->OpenMailbox(&tree, kAliceDn, alice));
    EXPECT_EQ(TreeTexts(tree, alice), (QStringList{"Inbox", "  Projects", "Reports", "  2013", "Sent"}));
    // The folders of a mailbox carry no item data, unlike the public ones above.
    EXPECT_EQ(tree.GetItemData(tree.GetChildItem(alice)), nullptr);
    const HTREEITEM refused = tree.InsertItem(QStringLiteral("Christopher Maximilian Longname"));
    EXPECT_FALSE(session->OpenMailbox(&tree, kRefusedDn, refused));
    // A refused mailbox leaves its tree item without children.
    EXPECT_EQ(tree.GetChildItem(refused), nullptr);
}

TEST(ExchangeTree, ThePathWalkOpensFoldersAndNeverCreatesOne)
{
    TSN_NEED_MAIL_SERVER();
    auto session = LoggedOnSession();
    ASSERT_TRUE(session->OpenMsgStore(kAliceDn, QStringLiteral("EXCH1"), nullptr));
    EXPECT_EQ(FolderAt(*session, QStringLiteral("Inbox\\Projects\\")).Name(), QStringLiteral("Projects"));
    // Folder names match whatever their case, whereas the special keys in the next lines do not.
    EXPECT_EQ(FolderAt(*session, QStringLiteral("inbox\\PROJECTS\\")).Name(), QStringLiteral("Projects"));
    EXPECT_EQ(FolderAt(*session, QStringLiteral("($Inbox)\\Projects\\")).Name(), QStringLiteral("Projects"));
    EXPECT_TRUE(FolderAt(*session, QStringLiteral("($inbox)\\Projects\\")).IsNull()); // the key's case counts
    EXPECT_TRUE(FolderAt(*session, QStringLiteral("Inbox\\Missing\\")).IsNull());
    EXPECT_TRUE(FolderAt(*session, QStringLiteral("Nowhere\\Deeper\\")).IsNull());

    // The mailbox holds what it held: no folder was made for the missing segments.
    MailSession check = MailSession::Create();
    check.Logon(Logon());
    const MailStore alice = check.Stores().GetStoreFromID(
        check.Stores().DefaultStore().ExchangeStore().GetStoreEntryID(QString(), kAliceDn, 9), 0);
    QStringList names;
    MailFolders top = alice.RootFolder().Folders();
    // Each top folder adds its name and its number of direct subfolders. Had the walk created
    // "Missing", Inbox would show 2 instead of 1; had it created "Nowhere", a fourth name would
    // appear.
    for (MailFolder f = top.GetFirst(); !f.IsNull(); f = top.GetNext())
        names << f.Name() << QString::number(f.Folders().Count());
    EXPECT_EQ(names, (QStringList{"Inbox", "1", "Reports", "1", "Sent", "0"}));

    MailFolder folder;
    // With 1 the folder is opened by identifier and the path is not needed. An identifier that
    // opens nothing returns false, unlike a missing path, and so does the value 2 even with a
    // valid path.
    EXPECT_FALSE(session->GetFolder(QString(), folder, 1, QStringLiteral("46")));
    EXPECT_FALSE(session->GetFolder(QStringLiteral("Inbox\\"), folder, 2, QString()));
}

TEST(ExchangeTree, PathSegmentsAndSpecialNames)
{
    struct Case { QString path; int count; QString second; };
    // Only segments closed by a backslash count, so "Top\Inbox" has one and its second segment
    // reads as empty. A leading backslash makes the first segment empty and the count 0, yet
    // segment 1 is still "Top".
    const Case cases[] = {
        {QStringLiteral("Top\\Inbox\\"), 2, QStringLiteral("Inbox")},
        {QStringLiteral("Top\\Inbox"), 1, QString()},
        {QStringLiteral("\\Top\\"), 0, QStringLiteral("Top")},
        {QString(), 0, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CExchangeWork::CountPathSegments(c.path), c.count) << c.path.toStdString();
        EXPECT_EQ(CExchangeWork::GetPathSegment(c.path, 1), c.second) << c.path.toStdString();
    }
    EXPECT_EQ(CExchangeWork::MapSpecialFolderName(QStringLiteral("($Meetings)")), QStringLiteral("Calendar"));
    EXPECT_EQ(CExchangeWork::MapSpecialFolderName(QStringLiteral("($JunkMail)")), QStringLiteral("Junk Mails"));
    // A name that is not a special key comes back unchanged.
    EXPECT_EQ(CExchangeWork::MapSpecialFolderName(QStringLiteral("Inbox")), QStringLiteral("Inbox"));
}

TEST(ExchangeMessages, AFoldersMessagesInTheDateRange)
{
    TSN_NEED_MAIL_SERVER();
    auto session = LoggedOnSession();
    ASSERT_TRUE(session->OpenMsgStore(kAliceDn, QStringLiteral("EXCH1"), nullptr));
    RecordingGrid march;
    EXPECT_TRUE(session->ListMessages(FolderAt(*session, QStringLiteral("Inbox\\")), &march,
                                      {false, QStringLiteral("3-1-2013"), QStringLiteral("3-31-2013")}));
    EXPECT_EQ(march.Subjects(), (QStringList{"Budget 2013", "Lunch", "Minutes"}));
    // Column 0 holds the sender, column 2 the size and column 5 the entry identifier, which the
    // other tests pass on to open the message.
    const QVariantList lunch = march.rows.at(1).values;
    EXPECT_EQ(lunch.value(0), QVariant(QStringLiteral("Bob Brown")));
    EXPECT_EQ(lunch.value(2), QVariant(400));
    EXPECT_EQ(lunch.value(4), QVariant(1));
    EXPECT_FALSE(lunch.value(5).toString().isEmpty());
    EXPECT_FALSE(march.rows.at(1).attachments);

    RecordingGrid all;
    // Empty options set no date range, so the whole folder is listed.
    EXPECT_TRUE(session->ListMessages(FolderAt(*session, QStringLiteral("Inbox\\")), &all, {}));
    EXPECT_EQ(all.rows.size(), 10);
    RecordingGrid projects;
    EXPECT_TRUE(session->ListMessages(FolderAt(*session, QStringLiteral("Inbox\\Projects\\")), &projects, {}));
    ASSERT_EQ(projects.rows.size(), 1);
    EXPECT_TRUE(projects.rows.first().attachments);

    // A cancel stops after the row being added; that row stays.
    RecordingGrid cancelled;
    // The flag is global and is raised from within the listing, as soon as the first row has been
    // added.
    cancelled.onRow = [] { g_bCancelRequested = true; };
    EXPECT_FALSE(session->ListMessages(FolderAt(*session, QStringLiteral("Inbox\\")), &cancelled, {}));
    // Must be reset here, or later listings in the same process would be cancelled too.
    g_bCancelRequested = false;
    EXPECT_EQ(cancelled.rows.size(), 1);
}

TEST(ExchangeMessages, DetailsPreviewAndAttachments)
{
    TSN_NEED_MAIL_SERVER();
    TestHome home;
    // Declared after home so that it is destroyed first, while the folder it points into still
    // exists.
    OwnTempFolder temporary(home.Path());
    ShownMessages boxes;
    auto session = LoggedOnSession();
    ASSERT_TRUE(session->OpenMsgStore(kAliceDn, QStringLiteral("EXCH1"), nullptr));
    RecordingGrid grid;
    session->ListMessages(FolderAt(*session, QStringLiteral("Inbox\\Projects\\")), &grid, {});
    ASSERT_EQ(grid.rows.size(), 1);
    const QString entryId = grid.rows.first().values.value(5).toString();

    RecordingDetails details;
    session->GetMessageDetails(details, entryId, 0);
    ASSERT_EQ(details.rows.size(), 9);
    // Row 5 is left out of both comparisons: these are rows 0 to 4, and the next check starts at
    // row 6.
    EXPECT_EQ(details.rows.mid(0, 5), (QStringList{"Sender : |Bob Brown|", "Sent To : |Alice Archer; Outside Partner|",
                                                   "Subject : |Quarterly report|", "Priority : |1|",
                                                   "Size : |" + grid.rows.first().values.value(2).toString() + "|"}));
    // The last part of an attachment row is its key, 50 or 51, which SaveAttachment() accepts
    // along with the name.
    EXPECT_EQ(details.rows.mid(6), (QStringList{"Attachment Count : |2|", "Attachment Name : |a.doc|50",
                                                "Attachment Name : |b.pdf|51"}));

    // One preview file at a time, private, in the private temporary folder.
    const QString first = session->SaveMessageAsMht(entryId, 0);
    EXPECT_TRUE(first.startsWith(CExchangeWork::TempFolder()));
    EXPECT_TRUE(first.endsWith(QStringLiteral("}.mht")));
    EXPECT_EQ(Mode(first), 0600);
    const QString second = session->SaveMessageAsMht(entryId, 0);
    EXPECT_NE(first, second);
    // Saving the second preview has removed the first one.
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(QDir(CExchangeWork::TempFolder()).entryList(QDir::Files), QStringList{QFileInfo(second).fileName()});

    // Saved into a folder and confirmed; a key from elsewhere falls back to the name.
    const QString saved = session->SaveAttachment(entryId, QStringLiteral("b.pdf"), home.Path(), QStringLiteral("50"), 0, 2);
    EXPECT_EQ(saved, home.Path() + QStringLiteral("b.pdf"));
    // Key 50 belongs to a.doc, which has 1000 bytes. The 2500 bytes show that the name decided and
    // b.pdf was saved.
    EXPECT_EQ(QFileInfo(saved).size(), 2500);
    EXPECT_EQ(boxes.m_texts, QStringList{"Attachment saved successfully."});

    // Opened from the private temporary folder, which it now has to itself.
    QStringList opened;
    MailboxEnvironment env = TestEnvironment();
    // Records the path instead of starting a program; true reports that the file was opened.
    env.openFile = [&opened](const QString& path) {
        opened << path;
        return true;
    };
    CExchangeWork opener(env);
    ASSERT_EQ(opener.CreateSession(), 1);
    ASSERT_TRUE(opener.OpenMsgStore(kAliceDn, QStringLiteral("EXCH1"), nullptr));
    // The last argument 3 saves to the temporary folder and opens the file, where 2 above saves to
    // the given folder and confirms it in a box.
    const QString temp = opener.SaveAttachment(entryId, QStringLiteral("A.DOC"), QString(), QStringLiteral("50"), 0, 3);
    EXPECT_EQ(temp, CExchangeWork::TempFolder() + QStringLiteral("A.DOC")); // named as asked
    EXPECT_EQ(opened, QStringList{temp});
    EXPECT_EQ(QFileInfo(temp).size(), 1000);
    EXPECT_EQ(Mode(temp), 0600);
    // The preview left by the other session is gone as well: saving for opening clears the
    // temporary folder first.
    EXPECT_FALSE(QFile::exists(second));
}

TEST(ExchangeMessages, AnAttachmentNameNeverLeavesItsFolderAndAScriptIsNotRun)
{
    TSN_NEED_MAIL_SERVER();
    TestHome home;
    OwnTempFolder temporary(home.Path());
    ShownMessages boxes;
    QStringList opened;
    MailboxEnvironment env = TestEnvironment();
    env.openFile = [&opened](const QString& path) {
        opened << path;
        return true;
    };
    CExchangeWork session(env);
    ASSERT_EQ(session.CreateSession(), 1);
    ASSERT_TRUE(session.OpenMsgStore(kAliceDn, QStringLiteral("EXCH1"), nullptr));
    RecordingGrid grid;
    session.ListMessages(FolderAt(session, QStringLiteral("Reports\\2013\\")), &grid, {});
    ASSERT_EQ(grid.Subjects(), (QStringList{"March report", "Tools"}));
    const QString entryId = grid.rows.at(1).values.value(5).toString();
    RecordingDetails details;
    session.GetMessageDetails(details, entryId, 0);
    // Mixes both kinds of separator, so cutting the name at only one kind would not be enough. The
    // details list shows it unchanged.
    const QString name = QStringLiteral("..\\..\\tools/run.sh");
    ASSERT_EQ(details.rows.value(7), QStringLiteral("Attachment Name : |") + name + QStringLiteral("|50"));

    const QString inFolder = home.Path() + QStringLiteral("inner/");
    QDir().mkpath(inFolder);
    // Only the part after the last separator of either kind is used, so the file lands directly in
    // the given folder.
    EXPECT_EQ(session.SaveAttachment(entryId, name, inFolder, QString(), 0, 2), inFolder + QStringLiteral("run.sh"));
    EXPECT_TRUE(QFile::exists(inFolder + QStringLiteral("run.sh")));
    EXPECT_FALSE(QFile::exists(home.Path() + QStringLiteral("tools/run.sh")));

    // Drops the confirmation of the save above, so the count below covers only the attempt to
    // open.
    boxes.m_texts.clear();
    const QString temp = session.SaveAttachment(entryId, name, QString(), QString(), 0, 3);
    EXPECT_EQ(temp, CExchangeWork::TempFolder() + QStringLiteral("run.sh"));
    // The file is saved and its path returned, but the open hook is never called; a box gives the
    // reason instead.
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(boxes.m_texts.size(), 1);
    EXPECT_TRUE(boxes.m_texts.first().contains(QStringLiteral("could run a program")));
    EXPECT_EQ(Mode(temp), 0600); // saved without the right to run
}

TEST(ExchangeMessages, PublicFolderMessagesAreFoundInThePublicStore)
{
    TSN_NEED_MAIL_SERVER();
    ShownMessages boxes;
    auto session = LoggedOnSession();
    CTreeCtrl tree;
    const HTREEITEM publicFolders = tree.InsertItem(QStringLiteral("Public Folder(s)"));
    session->FillPublicFolders(&tree, publicFolders);
    // Announcements is the first child and Projects its next sibling. The check of the text guards
    // this order before the item's data is used.
    const HTREEITEM projects = tree.GetNextSiblingItem(tree.GetChildItem(publicFolders));
    ASSERT_EQ(tree.GetItemText(projects), QStringLiteral("Projects"));
    MailFolder folder;
    // The value 1 selects the public store, both here and in GetMessageDetails() below, while 0
    // selects the mailbox store.
    ASSERT_TRUE(session->GetFolder(QString(), folder, 1, tree.GetItemDataAs<MailboxTreeItem>(projects)->FolderEntryID));
    EXPECT_EQ(folder.Field(MailTag::FolderPathName), QVariant(QStringLiteral("Projects")));
    RecordingGrid grid;
    EXPECT_TRUE(session->ListMessages(folder, &grid, {}));
    ASSERT_EQ(grid.Subjects(), QStringList{"Project plan"});
    RecordingDetails details;
    session->GetMessageDetails(details, grid.rows.first().values.value(5).toString(), 1);
    EXPECT_EQ(details.rows.value(2), QStringLiteral("Subject : |Project plan|"));
    // The same identifier looked up in the mailbox store is not found there: the box says so.
    RecordingDetails none;
    session->GetMessageDetails(none, grid.rows.first().values.value(5).toString(), 0);
    EXPECT_TRUE(none.rows.isEmpty());
    // Exactly one box also shows that the successful lookup in the public store displayed none.
    EXPECT_EQ(boxes.m_texts.size(), 1);
}

} // namespace
