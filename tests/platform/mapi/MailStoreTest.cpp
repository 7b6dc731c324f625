// The mailbox store against the test mail server (see tests/servers/dovecot/seed.py).

#include "MailTestServer.h"

#include "platform/mapi/MailMappings.h"
#include "support/TestHome.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sys/stat.h>

using namespace mailtest;

namespace {

// Logs on to the seeded mail server and compares what stores, folders, messages, attachments,
// permissions and rules return with the fixture's exact values. The usual path is LoggedOnSession
// for a session, OpenMailbox to reach another user's store through the default store, and Child to
// walk down from the root folder. Each test first skips when no server is set. The counts, sizes
// and orders expected here belong to the fixture, so a change to the seed has to be matched in
// these tests.
MailSession LoggedOnSession(const MailLogon& logon = Logon())
{
    MailSession session = MailSession::Create();
    session.Logon(logon);
    return session;
}

MailStore OpenMailbox(MailSession& session, const QString& alias)
{
    const QString id = session.Stores().DefaultStore().ExchangeStore().GetStoreEntryID(QString(), LegacyDn(alias), 9);
    return session.Stores().GetStoreFromID(id, 0x1B1);
}

// Searches the direct children only, with a case-sensitive match, and returns a null folder when
// none has the name. GetFirst and GetNext must be called on the same MailFolders object, which
// keeps the place in the list.
MailFolder Child(const MailFolder& parent, const QString& name)
{
    MailFolders folders = parent.Folders();
    for (MailFolder f = folders.GetFirst(); !f.IsNull(); f = folders.GetNext()) {
        if (f.Name() == name)
            return f;
    }
    return {};
}

// Lists the full paths depth first, a folder before its children, so Inbox comes before
// Inbox\Projects and both before Reports. Each level walks its own MailFolders, which keeps the
// recursion from moving the caller's place. A folder without children gives an empty list.
QStringList Tree(const MailFolder& folder)
{
    QStringList out;
    MailFolders folders = folder.Folders();
    for (MailFolder f = folders.GetFirst(); !f.IsNull(); f = folders.GetNext()) {
        out << f.Field(MailTag::FolderPathName).toString();
        out << Tree(f);
    }
    return out;
}

// Returns the permission bits alone, without the file type, so they compare directly with an octal
// value such as 0600. When stat fails the result is -1, which no mode equals, so a missing file
// fails the check too.
int Mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST(MailStore, SessionStoresAndLogoff)
{
    TSN_NEED_MAIL_SERVER();
    MailSession session = LoggedOnSession();
    EXPECT_TRUE(session.LoggedOn());
    EXPECT_EQ(session.Version(), QStringLiteral("15.0"));
    MailStores stores = session.Stores();
    ASSERT_EQ(stores.Count(), 2);
    EXPECT_EQ(stores.Item(1).StoreKind(), kMailboxStoreKind);
    EXPECT_EQ(stores.Item(1).Name(), QStringLiteral("Mailbox - ") + AdminUser());
    EXPECT_FALSE(stores.Item(1).ExchangeStore().IsNull());
    EXPECT_EQ(stores.Item(2).StoreKind(), kPublicFolderStoreKind);
    EXPECT_EQ(stores.Item(2).Name(), QStringLiteral("Public Folders"));
    EXPECT_TRUE(stores.Item(2).ExchangeStore().IsNull());
    // Items are numbered from 1, and a number past the end gives a null object instead of an
    // error.
    EXPECT_TRUE(stores.Item(3).IsNull());
    // The Exchange account's own mailbox holds only its own folders, not the public ones.
    EXPECT_EQ(Tree(stores.DefaultStore().RootFolder()), QStringList{QStringLiteral("Inbox")});
    session.Logoff();
    EXPECT_FALSE(session.LoggedOn());
    EXPECT_TRUE(session.Stores().IsNull());
}

TEST(MailStore, ConnectionsAreEncryptedAndChecked)
{
    TSN_NEED_MAIL_SERVER();
    // The plain port is upgraded with STARTTLS.
    MailLogon startTls = Logon();
    // The whole address is replaced, not just its security: the server listens for STARTTLS on
    // another port, and Address() picks host and port to match.
    startTls.address = Address(MailServerAddress::Security::StartTls);
    EXPECT_TRUE(LoggedOnSession(startTls).LoggedOn());

    // A certificate that the trusted authorities did not sign is refused: the system's
    // authorities do not know the test server's.
    MailLogon untrusted = Logon();
    untrusted.address.caFile.clear();
    try {
        LoggedOnSession(untrusted);
        ADD_FAILURE() << "logged on with an untrusted certificate";
    } catch (const MailError& e) {
        EXPECT_TRUE(e.Text().contains(QStringLiteral("could not be reached"))) << e.Text().toStdString();
    }

    MailLogon wrongPassword = Logon();
    wrongPassword.password = QStringLiteral("not-the-password");
    try {
        LoggedOnSession(wrongPassword);
        ADD_FAILURE() << "logged on with a wrong password";
    } catch (const MailError& e) {
        // Here the server was reached and said no, so the error counts as a refusal and carries
        // the server's own response code. A failed certificate check is instead reported as a
        // server that could not be reached.
        EXPECT_TRUE(e.IsRefusal());
        EXPECT_TRUE(e.Text().contains(QStringLiteral("AUTHENTICATIONFAILED"))) << e.Text().toStdString();
    }

    MailLogon badHost = Logon();
    // Put into a URL, this host would read as a user name, a host and a path, so it has to be
    // rejected as a host name.
    badHost.address.host = QStringLiteral("user@127.0.0.1/x");
    EXPECT_THROW(LoggedOnSession(badHost), MailError);
}

TEST(MailStore, TraceNeverHoldsThePassword)
{
    TSN_NEED_MAIL_SERVER();
    QStringList trace;
    MailLogon logon = Logon();
    // The callback writes to a local list, which is declared before the session and so outlives
    // it.
    logon.trace = [&trace](const QString& line) { trace << line; };
    MailSession session = LoggedOnSession(logon);
    MailStore alice = OpenMailbox(session, QStringLiteral("aarcher"));
    EXPECT_EQ(alice.Rules().Count(), 2); // over ManageSieve, with the same login
    const QString all = trace.join(QLatin1Char('\n'));
    // The masked lines must be there, or the search for secrets below would also pass on a trace
    // that had recorded no login. IMAP writes the mechanism bare, ManageSieve writes it in quotes.
    EXPECT_TRUE(all.contains(QStringLiteral("AUTHENTICATE PLAIN ****")));
    EXPECT_TRUE(all.contains(QStringLiteral("AUTHENTICATE \"PLAIN\" ****")));
    const QByteArray password = AdminPassword().toUtf8();
    // SASL PLAIN sends the user to act as, a NUL, the login name, a NUL and the password, all in
    // Base64. The password's plain text would not be found in that form, so the encoded messages
    // are searched for as well: one with no user to act as, and one that acts as Alice.
    for (const QByteArray& secret : {password, (QByteArray() + '\0' + AdminUser().toUtf8() + '\0' + password).toBase64(),
                                     (kAlice.toUtf8() + '\0' + AdminUser().toUtf8() + '\0' + password).toBase64()})
        EXPECT_FALSE(all.contains(QString::fromLatin1(secret))) << secret.constData();
}

TEST(MailStore, OtherUsersMailboxesOpenThroughTheAdministrativeLogin)
{
    TSN_NEED_MAIL_SERVER();
    MailSession session = LoggedOnSession();
    MailStore alice = OpenMailbox(session, QStringLiteral("aarcher"));
    EXPECT_EQ(alice.StoreKind(), kMailboxStoreKind);
    EXPECT_EQ(alice.Name(), QStringLiteral("Mailbox - ") + kAlice);
    EXPECT_EQ(Tree(alice.RootFolder()), (QStringList{"Inbox", "Inbox\\Projects", "Reports", "Reports\\2013", "Sent"}));

    const MailFolder inbox = Child(alice.RootFolder(), QStringLiteral("Inbox"));
    EXPECT_EQ(inbox.Field(MailTag::MessageSize), QVariant(4096));
    EXPECT_EQ(inbox.Field(MailTag::MessageSizeExtended), QVariant(qlonglong(4096)));
    EXPECT_EQ(inbox.Field(MailTag::ContentCount), QVariant(10));
    // A property that the folder does not have gives an invalid QVariant, which is not the same as
    // the valid 0 of an empty folder's count below.
    EXPECT_FALSE(inbox.Field(MailTag::LastVerbExecuted).isValid());
    const MailFolder reports = Child(alice.RootFolder(), QStringLiteral("Reports"));
    EXPECT_EQ(reports.Field(MailTag::ContentCount), QVariant(0));
    EXPECT_EQ(Child(alice.RootFolder(), QStringLiteral("Sent")).SpecialUseName(), QStringLiteral("sent items"));
    EXPECT_TRUE(inbox.SpecialUseName().isEmpty());

    // A mailbox the server refuses, and one the directory has no address for, fail for good.
    for (const QString& alias : {QStringLiteral("cmlongname"), QStringLiteral("nobody")}) {
        // The two fail at different places: "nobody" gets no address from the fixture's resolver,
        // while "cmlongname" gets one and is turned down by the server. Both must count as
        // refusals.
        try {
            OpenMailbox(session, alias);
            ADD_FAILURE() << "opened " << alias.toStdString();
        } catch (const MailError& e) {
            EXPECT_TRUE(e.IsRefusal()) << e.Text().toStdString();
        }
    }
}

TEST(MailStore, WithoutAnAccountTheRunningUsersTicketLogsOnAndOpensOtherMailboxes)
{
    TSN_NEED_MAIL_SERVER();
    TSN_NEED_KERBEROS();
    MailLogon logon = Logon();
    // An empty user and password are what select the ticket for the logon.
    logon.user.clear();
    logon.password.clear();
    QStringList trace;
    logon.trace = [&trace](const QString& line) { trace << line; };
    {
        // The ticket is set through the environment of the whole process, so it lasts exactly as
        // long as this block. It is declared before the session and therefore goes after it, and
        // the ManageSieve login further down still finds it.
        WithTicket ticket;
        MailSession session = LoggedOnSession(logon);
        // The ticket's principal owns the default store: the administrator's own mailbox.
        EXPECT_EQ(session.Stores().DefaultStore().Name(), QStringLiteral("Mailbox - ") + Principal());
        EXPECT_EQ(Tree(session.Stores().DefaultStore().RootFolder()), QStringList{QStringLiteral("Inbox")});
        // The server lets the principal act as the users it names.
        MailStore alice = OpenMailbox(session, QStringLiteral("aarcher"));
        EXPECT_EQ(alice.Name(), QStringLiteral("Mailbox - ") + kAlice);
        EXPECT_EQ(Child(alice.RootFolder(), QStringLiteral("Inbox")).Field(MailTag::MessageSize), QVariant(4096));
        EXPECT_EQ(alice.Rules().Count(), 2); // ManageSieve with the ticket too
        try {
            OpenMailbox(session, QStringLiteral("cmlongname"));
            ADD_FAILURE() << "opened a mailbox the server refuses";
        } catch (const MailError& e) {
            EXPECT_TRUE(e.IsRefusal()) << e.Text().toStdString();
        }
        EXPECT_TRUE(trace.join(QLatin1Char('\n')).contains(QStringLiteral("AUTHENTICATE GSSAPI ****")));
        EXPECT_TRUE(trace.join(QLatin1Char('\n')).contains(QStringLiteral("AUTHENTICATE \"GSSAPI\" ****")));
    }
    // Without a ticket the refusal says so, and what to do instead.
    try {
        // Leaving the block has put the old environment back. The texts expected here need that
        // environment to hold no usable ticket of its own.
        LoggedOnSession(logon);
        ADD_FAILURE() << "logged on without a ticket";
    } catch (const MailError& e) {
        EXPECT_TRUE(e.IsRefusal());
        for (const char* part : {"No account is set for mailbox access", "No Kerberos credentials available", "kinit",
                                 "\"Specific account\" on the Credentials page of Server Settings"})
            EXPECT_TRUE(e.Text().contains(QString::fromLatin1(part))) << e.Text().toStdString();
    }
}

TEST(MailStore, MessagesAreReadWithoutChangingThem)
{
    TSN_NEED_MAIL_SERVER();
    TestHome home;
    MailSession session = LoggedOnSession();
    MailStore alice = OpenMailbox(session, QStringLiteral("aarcher"));
    MailItems items = Child(alice.RootFolder(), QStringLiteral("Inbox")).Items();
    ASSERT_EQ(items.Count(), 10);
    const MailMessage lunch = items.Item(2);
    EXPECT_EQ(lunch.Subject(), QStringLiteral("Lunch"));
    EXPECT_EQ(lunch.SenderName(), QStringLiteral("Bob Brown"));
    EXPECT_EQ(lunch.To(), QStringLiteral("Alice Archer"));
    EXPECT_EQ(lunch.Size(), 400);
    // Both sides are compared in UTC, so the result does not depend on the time zone of the
    // machine.
    EXPECT_EQ(lunch.CreationTime().toUTC(), QDateTime(QDate(2013, 3, 5), QTime(14, 7, 9), Qt::UTC));
    EXPECT_EQ(lunch.SentOn().toUTC(), lunch.CreationTime().toUTC());
    EXPECT_EQ(lunch.Field(MailTag::LastVerbExecuted), QVariant(MailVerb::ReplyToSender));
    EXPECT_FALSE(lunch.UnRead());
    EXPECT_EQ(items.Item(3).Field(MailTag::LastVerbExecuted), QVariant(MailVerb::Forward));
    const MailMessage urgent = items.Item(4);
    EXPECT_TRUE(urgent.UnRead());
    EXPECT_EQ(urgent.Priority(), 2);
    EXPECT_EQ(items.Item(1).Priority(), 1);
    EXPECT_TRUE(items.Item(11).IsNull());

    // Saved whole in its MIME form, private to its owner; reading it leaves it unread.
    const QString path = home.Path() + QStringLiteral("urgent.mht");
    urgent.SaveAs(path, kSaveAsWebArchive);
    EXPECT_EQ(Mode(path), 0600);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray mime = file.readAll();
    EXPECT_TRUE(mime.contains("Subject: Urgent: server"));
    // The file is opened without text mode, so CR LF counts as two bytes and a changed line end
    // would show in the size.
    EXPECT_EQ(mime.size(), 400);

    // The entry identifier finds the same message again, still unread.
    const MailMessage again = alice.GetMessageFromID(urgent.EntryID(), 16);
    EXPECT_EQ(again.Subject(), QStringLiteral("Urgent: server"));
    // An IMAP fetch of a body marks the message as seen unless it asks to peek. This check after
    // SaveAs would catch a fetch that set the flag.
    EXPECT_TRUE(again.UnRead());
    EXPECT_THROW(session.Stores().DefaultStore().GetMessageFromID(urgent.EntryID(), 16), MailError); // not its store
    // A malformed identifier throws; it does not give a null message as an item number out of
    // range does.
    EXPECT_THROW(alice.GetMessageFromID(QStringLiteral("4D00"), 16), MailError);
}

TEST(MailStore, AttachmentsAreListedSizedAndSaved)
{
    TSN_NEED_MAIL_SERVER();
    TestHome home;
    MailSession session = LoggedOnSession();
    MailStore alice = OpenMailbox(session, QStringLiteral("aarcher"));
    // Child looks one level down, so a nested folder takes one call for each level.
    const MailFolder projects = Child(Child(alice.RootFolder(), QStringLiteral("Inbox")), QStringLiteral("Projects"));
    MailItems items = projects.Items();
    ASSERT_EQ(items.Count(), 1);
    const MailMessage report = items.Item(1);
    EXPECT_EQ(report.To(), QStringLiteral("Alice Archer; Outside Partner"));
    MailAttachments attachments = report.Attachments();
    ASSERT_EQ(attachments.Count(), 2);
    QStringList seen;
    for (MailAttachment a = attachments.GetFirst(); !a.IsNull(); a = attachments.GetNext()) {
        // The record keys expected below are 2 and 3 for the first and second attachment, so a key
        // is not the place in the list.
        seen << QStringLiteral("%1 %2 %3").arg(a.FileName()).arg(a.Size()).arg(QString::fromLatin1(a.Field(MailTag::RecordKey).toByteArray()));
        const QString path = home.Path() + a.FileName();
        a.SaveAsFile(path);
        EXPECT_EQ(Mode(path), 0600);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        ASSERT_EQ(content.size(), a.Size());
        // Every 97th byte is compared, 11 in the file of 1000 bytes and 26 in that of 2500. At i =
        // 97 a name of 5 characters gives 679 + 5 = 684, and 684 % 256 = 172. As a signed char
        // that byte would read as -84, hence the cast to uchar.
        for (int i = 0; i < content.size(); i += 97) // the fixture's byte pattern
            ASSERT_EQ(static_cast<uchar>(content.at(i)), (i * 7 + a.FileName().size()) % 256) << i;
    }
    EXPECT_EQ(seen, (QStringList{"a.doc 1000 2", "b.pdf 2500 3"}));
}

TEST(MailStore, PermissionListsAndRules)
{
    TSN_NEED_MAIL_SERVER();
    MailSession session = LoggedOnSession();
    MailStore alice = OpenMailbox(session, QStringLiteral("aarcher"));
    const MailFolder projects = Child(Child(alice.RootFolder(), QStringLiteral("Inbox")), QStringLiteral("Projects"));
    MailACL acl = projects.ACL();
    QStringList entries;
    for (MailAce ace = acl.GetFirst(); !ace.IsNull(); ace = acl.GetNext())
        entries << QStringLiteral("%1=%2").arg(ace.Name()).arg(ace.Rights(), 0, 16);
    // The rights are written in base 16, so 0x429 appears as "429". The order of the entries is
    // part of the check.
    EXPECT_EQ(entries, (QStringList{"anyone=400", "cclark@tolvane.test=429", "aarcher@tolvane.test=5fb"}));

    MailRules rules = alice.Rules();
    ASSERT_EQ(rules.Count(), 2);
    const MailRule first = rules.GetFirst();
    EXPECT_EQ(first.Name(), QStringLiteral("Reports to their folder"));
    EXPECT_EQ(first.Provider(), QStringLiteral("rules"));
    ASSERT_EQ(first.Actions().Count(), 2);
    EXPECT_EQ(first.Actions().Item(1).ActionType(), MailRuleAction::Move);
    EXPECT_EQ(first.Actions().Item(2).ActionType(), MailRuleAction::MarkAsRead);
    const MailRule second = rules.GetNext();
    EXPECT_EQ(second.Name(), QStringLiteral("Boss to home"));
    EXPECT_EQ(second.Actions().Item(2).ActionType(), MailRuleAction::Delete);
    EXPECT_TRUE(rules.GetNext().IsNull());
    // A mailbox that has no rules gives a count of 0 without an error, which is what the failures
    // below must not look like.
    EXPECT_EQ(OpenMailbox(session, QStringLiteral("cclark")).Rules().Count(), 0);

    // Rules that cannot be read are a failure with its reason, not a mailbox without rules:
    // nothing answers on the port, or no port is set.
    for (const int port : {PortOf("TSN_IMAP_STARTTLS_SERVER") == 1 ? 2 : 1, 0}) {
        // The first port is 1, or 2 if the STARTTLS server itself is on port 1; the second is 0,
        // which stands for no port set.
        SCOPED_TRACE(port);
        MailLogon noSieve = Logon();
        noSieve.address.sievePort = port;
        MailSession other = LoggedOnSession(noSieve);
        const MailStore mailbox = OpenMailbox(other, QStringLiteral("aarcher"));
        try {
            // Session and mailbox open without ManageSieve, so the error has to come from here.
            // The count is read inside the try because either Rules() or Count() may be the call
            // that throws.
            const int count = mailbox.Rules().Count();
            ADD_FAILURE() << "rules read from no ManageSieve server: " << count;
        } catch (const MailError& e) {
            const QString says = port == 0 ? QStringLiteral("No ManageSieve port is set for the mail server ")
                                           : QStringLiteral(":%1 could not be reached: ").arg(port);
            EXPECT_TRUE(e.Text().contains(says)) << e.Text().toStdString();
        }
    }
}

TEST(MailStore, PublicFolders)
{
    TSN_NEED_MAIL_SERVER();
    MailSession session = LoggedOnSession();
    const MailStore pub = session.Stores().Item(2);
    EXPECT_EQ(Tree(pub.RootFolder()), (QStringList{"Announcements", "Projects"}));
    const MailFolder projects = Child(pub.RootFolder(), QStringLiteral("Projects"));
    MailACL acl = projects.ACL();
    // GetFirst goes back to the start, so calling it twice reads the name and the rights of the
    // same entry.
    EXPECT_EQ(acl.GetFirst().Name(), QStringLiteral("anyone"));
    EXPECT_EQ(acl.GetFirst().Rights(), 0x401u);

    const MailFolder found = pub.GetFolderFromID(projects.EntryID(), 16);
    EXPECT_EQ(found.Name(), QStringLiteral("Projects"));
    MailItems items = found.Items();
    ASSERT_EQ(items.Count(), 1);
    const MailMessage plan = items.Item(1);
    EXPECT_EQ(pub.GetMessageFromID(plan.EntryID(), 16).Subject(), QStringLiteral("Project plan"));
    // An identifier is good only in the store it came from: the Inbox exists, but not among the
    // public folders.
    EXPECT_THROW(pub.GetFolderFromID(Child(session.Stores().DefaultStore().RootFolder(), QStringLiteral("Inbox")).EntryID(), 16),
                 MailError);
}

} // namespace
