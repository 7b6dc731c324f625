/*
 * Turns IMAP replies and a Sieve script into handles over shared data. Logging on opens one
 * connection, reads the namespaces and builds the default store and, where a shared namespace
 * exists, a public store on that same connection; another user's mailbox gets a connection of its
 * own. A store lists its mailboxes once, when first needed, and folder handles and lookups then
 * share that tree, so it does not follow later changes on the server. Sizes, message lists,
 * messages and permission lists are read when asked for. Copies of a handle share these caches,
 * while an enumerating handle keeps its own position.
 */
#include "platform/mapi/MailStoreData.h"

#include "platform/mapi/MailText.h"
#include "platform/mapi/ManageSieve.h"
#include "platform/mapi/SaslLogin.h"

#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mailstore;

namespace {

// Stands before each field of an entry identifier. Fields are not escaped, so one that held this
// character would come back from ParseEntryId as two.
constexpr char kFieldSeparator = '\x1f';
const QString kVersionText = QStringLiteral("15.0");

// The prefixes that decide which mailboxes belong to which store; mailbox names on the wire start
// with them.
struct Namespaces
{
    // Empty when the server lacks NAMESPACE or gives no prefix; the store's listing pattern is
    // then a bare asterisk, which also matches mailboxes of other namespaces.
    QByteArray personal;
    QByteArray personalSeparator = "/";
    QList<QPair<QByteArray, QByteArray>> shared; // prefix, separator
    QList<QByteArray> otherPrefixes;             // every namespace but the personal one
};

// Takes only the first personal namespace. For example, the reply (("" "/")) NIL (("Public/" "/"))
// gives an empty personal prefix, the separator "/", and "Public/" in both shared and
// otherPrefixes.
Namespaces ReadNamespaces(ImapConnection& connection)
{
    Namespaces ns;
    if (!connection.Has("NAMESPACE")) {
        // LIST with two empty arguments names no mailbox: it is the IMAP way to ask for the
        // hierarchy separator alone, which is the third element of the answer.
        const ImapConnection::Reply reply = connection.Run("LIST \"\" \"\"");
        for (const ImapResponse& r : reply.Data("LIST")) {
            if (!r.data.value(2).IsNil())
                ns.personalSeparator = r.data.value(2).text;
        }
        return ns;
    }
    const ImapConnection::Reply reply = connection.Run("NAMESPACE");
    for (const ImapResponse& r : reply.Data("NAMESPACE")) {
        const ImapValue& personal = r.data.value(1);
        if (personal.IsList() && personal.At(0).IsList()) {
            ns.personal = personal.At(0).At(0).text;
            if (!personal.At(0).At(1).IsNil())
                ns.personalSeparator = personal.At(0).At(1).text;
        }
        // Element 2 holds other users' namespaces and element 3 the shared ones. Both must be kept
        // out of the personal store, but only the shared ones can become the public store.
        for (int group = 2; group <= 3; ++group) {
            const ImapValue& list = r.data.value(group);
            for (const ImapValue& entry : list.items) {
                // An entry with an empty prefix offers no text by which its mailboxes could be
                // told from the rest.
                if (!entry.IsList() || entry.At(0).text.isEmpty())
                    continue;
                ns.otherPrefixes.append(entry.At(0).text);
                if (group == 3)
                    ns.shared.append({entry.At(0).text, entry.At(1).text});
            }
        }
    }
    return ns;
}

std::shared_ptr<StoreData> NewStore(int kind, const QString& owner, const MailLogon& logon,
                                    std::shared_ptr<ImapConnection> connection, const QByteArray& prefix,
                                    const QByteArray& separator, const QList<QByteArray>& otherPrefixes)
{
    auto store = std::make_shared<StoreData>();
    store->kind = kind;
    store->owner = owner;
    store->name = kind == kPublicFolderStoreKind ? QStringLiteral("Public Folders") : QStringLiteral("Mailbox - ") + owner;
    store->logon = logon;
    // The store's copy of the logon drops the resolver; GetStoreEntryID uses the one in the
    // session's logon.
    store->logon.resolveMailbox = nullptr;
    store->connection = std::move(connection);
    store->prefix = prefix;
    // Root() cuts names at the separator, so it must not be empty.
    store->separator = separator.isEmpty() ? QByteArray("/") : separator;
    for (const QByteArray& p : otherPrefixes) {
        // The store's own prefix may be in the list it is given, as with the public store. Kept
        // here, it would make Root() reject every mailbox of the store as foreign.
        if (p != prefix)
            store->otherPrefixes.append(p);
    }
    return store;
}

// A connection logged on as the logon's account, or as the running user's ticket where it
// names none: without a ticket nothing can log on, and the server is not waited for.
std::shared_ptr<ImapConnection> LoggedOnConnection(const MailLogon& logon, const QString& actAs)
{
    if (logon.user.isEmpty())
        if (const QString problem = KerberosTicketProblem(); !problem.isEmpty())
            throw MailError(KerberosLoginText(problem), MailError::Kind::Refused);
    auto connection = std::make_shared<ImapConnection>(logon.address, logon.trace);
    connection->Open();
    connection->Login(logon.user, logon.password, actAs);
    return connection;
}

// The namespaces are read after acting as the owner, so the personal prefix is the owner's. The
// store gets no link to a session, and ExchangeStore() on it is therefore empty.
std::shared_ptr<StoreData> OpenMailboxStore(const MailLogon& logon, const QString& owner)
{
    auto connection = LoggedOnConnection(logon, owner);
    const Namespaces ns = ReadNamespaces(*connection);
    return NewStore(kMailboxStoreKind, owner, logon, connection, ns.personal, ns.personalSeparator, ns.otherPrefixes);
}

// Also matches the namespace's own root, which servers may list without the trailing separator.
// With "Public/" and "/", both "Public" and "Public/News" match, but "Publicity" does not.
bool StartsWithPrefix(const QByteArray& mailbox, const QByteArray& prefix, const QByteArray& separator)
{
    if (prefix.isEmpty())
        return false;
    QByteArray bare = prefix;
    if (bare.endsWith(separator))
        bare.chop(separator.size());
    return mailbox.startsWith(prefix) || mailbox == bare;
}

// The display name of one level of a mailbox name: INBOX as "Inbox", the rest decoded.
QString DisplayName(const QByteArray& level, bool topLevel)
{
    // IMAP treats the name INBOX without regard to case, but only as a whole name; a level called
    // INBOX below another folder keeps its own spelling.
    if (topLevel && level.compare("INBOX", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Inbox");
    return DecodeMailboxName(level);
}

// Orders each level by display name without regard to case; names equal that way stay in the order
// in which their nodes were made. The recursion passes false, so the Inbox is moved ahead only
// directly below the top.
void SortTree(FolderNode& node, bool topLevel)
{
    std::stable_sort(node.children.begin(), node.children.end(), [topLevel](const auto& a, const auto& b) {
        if (topLevel) {
            const bool aInbox = a->mailbox.compare("INBOX", Qt::CaseInsensitive) == 0;
            const bool bInbox = b->mailbox.compare("INBOX", Qt::CaseInsensitive) == 0;
            // Decides only when exactly one of the two is the Inbox; otherwise the names decide,
            // which keeps the comparison a valid ordering.
            if (aInbox != bInbox)
                return aInbox;
        }
        return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
    });
    for (const auto& child : node.children)
        SortTree(*child, false);
}

// Gives an invalid QVariant, which Field() passes on as a missing property, for negative numbers
// and from 2147483648 up, rather than a wrapped number.
QVariant Int32Value(qint64 v)
{
    if (v < 0 || v > std::numeric_limits<qint32>::max())
        return {};
    return QVariant(static_cast<int>(v));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared routines

QString NoMailAddressText(const QString& mailbox)
{
    return QStringLiteral("No mail address was found in the directory for the mailbox %1.").arg(mailbox);
}

// The raw bytes are the kind letter, then each field with a separator before it, written as
// upper-case hex. Kind S with the field "ab" gives 531F6162.
QString mailstore::MakeEntryId(char kind, const QStringList& fields)
{
    QByteArray raw(1, kind);
    for (const QString& f : fields)
        raw += kFieldSeparator + f.toUtf8();
    return QString::fromLatin1(raw.toHex().toUpper());
}

// Checks only the kind letter; the number of fields and their content are for the caller to check.
// The list is left untouched when the result is false.
bool mailstore::ParseEntryId(const QString& entryId, char kind, QStringList& fields)
{
    const QByteArray raw = QByteArray::fromHex(entryId.toLatin1());
    if (raw.isEmpty() || raw.at(0) != kind)
        return false;
    fields.clear();
    // After the kind letter the text begins with a separator, so the first piece of the split is
    // always empty and the second mid(1) drops it. An empty field later on is kept, so positions
    // stay right.
    for (const QByteArray& f : raw.mid(1).split(kFieldSeparator).mid(1))
        fields.append(QString::fromUtf8(f));
    return true;
}

// Writes the UIDs as an IMAP sequence set with runs joined, which keeps commands short: 7, 3, 4, 5
// becomes "3:5,7". An empty list gives an empty text, which is not a valid set to send.
QByteArray mailstore::UidSet(const QList<qint64>& uids)
{
    QList<qint64> sorted = uids;
    std::sort(sorted.begin(), sorted.end());
    QByteArray set;
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype j = i;
        // Extends j to the last UID of the run that starts at i; a run of one is written without a
        // colon.
        while (j + 1 < sorted.size() && sorted.at(j + 1) == sorted.at(j) + 1)
            ++j;
        if (!set.isEmpty())
            set += ',';
        set += QByteArray::number(sorted.at(i));
        if (j > i)
            set += ':' + QByteArray::number(sorted.at(j));
        i = j + 1;
    }
    return set;
}

void mailstore::WritePrivateFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray native = QFile::encodeName(path);
    // The mode given here counts only when the file is created, so fchmod below sets it on a file
    // that already existed. O_NOFOLLOW makes the open fail when the last part of the path is a
    // symbolic link.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw MailError(QStringLiteral("The file %1 could not be written.").arg(path));
    ::fchmod(fd, 0600);
    qsizetype done = 0;
    // write() may take fewer bytes than offered, so the loop goes on from where it stopped.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        // The descriptor has no owner that would close it, so it is closed before the throw. What
        // was written up to then stays in the file.
        if (n <= 0) {
            ::close(fd);
            throw MailError(QStringLiteral("The file %1 could not be written.").arg(path));
        }
        done += n;
    }
    ::close(fd);
}

// Lists the whole namespace in one command and builds the tree from the flat names. The result is
// kept for the life of the store; when the command throws, nothing is kept and the next call tries
// again.
const std::shared_ptr<FolderNode>& StoreData::Root()
{
    if (root)
        return root;
    auto top = std::make_shared<FolderNode>();
    // With both extensions the counts and sizes come along with the listing, which saves
    // ReadStatus a round trip for each folder.
    const bool withStatus = connection->Has("LIST-STATUS") && connection->Has("STATUS=SIZE");
    QByteArray command = "LIST \"\" " + ImapQuoted(prefix + '*');
    if (withStatus)
        command += " RETURN (SPECIAL-USE STATUS (MESSAGES SIZE))";
    else if (connection->Has("SPECIAL-USE") && connection->Has("LIST-EXTENDED"))
        command += " RETURN (SPECIAL-USE)";
    const ImapConnection::Reply reply = connection->Run(command);

    // Keyed by the mailbox name as the server sends it, prefix included and still encoded.
    QHash<QByteArray, std::shared_ptr<FolderNode>> byName;
    // The node of a mailbox, made with its parents when the server does not list them.
    std::function<std::shared_ptr<FolderNode>(const QByteArray&)> nodeFor =
        [&](const QByteArray& mailbox) -> std::shared_ptr<FolderNode> {
        // The mailbox may already have a node, either from its own line or because a subfolder
        // listed earlier needed it as a parent.
        if (auto it = byName.find(mailbox); it != byName.end())
            return *it;
        const QByteArray relative = mailbox.mid(prefix.size());
        const qsizetype cut = relative.lastIndexOf(separator);
        // A cut of -1 or 0 means there is no parent name, so the node goes directly below the top.
        // With an empty prefix, "Work/2024/Q1" is cut at 9, which asks for "Work/2024", which in
        // turn asks for "Work".
        const std::shared_ptr<FolderNode> parent = cut <= 0 ? top : nodeFor(prefix + relative.left(cut));
        auto node = std::make_shared<FolderNode>();
        node->mailbox = mailbox;
        node->name = DisplayName(cut <= 0 ? relative : relative.mid(cut + separator.size()), parent == top);
        parent->children.push_back(node);
        byName.insert(mailbox, node);
        return node;
    };

    // Collected first and applied after the loop, so that a STATUS line may come before or after
    // the LIST line of its mailbox.
    QHash<QByteArray, QPair<qint64, qint64>> status; // mailbox -> messages, size
    for (const ImapResponse& r : reply.untagged) {
        if (r.IsStatus())
            continue;
        if (r.Name() == "STATUS") {
            const ImapValue& items = r.data.value(2);
            status.insert(r.data.value(1).text,
                          {ImapPairValue(items, "MESSAGES").Number(), ImapPairValue(items, "SIZE").Number()});
            continue;
        }
        if (r.Name() != "LIST")
            continue;
        const ImapValue& attrs = r.data.value(1);
        const QByteArray mailbox = r.data.value(3).text;
        QList<QByteArray> attributes;
        bool nonExistent = false;
        bool noSelect = false;
        for (const ImapValue& a : attrs.items) {
            attributes.append(a.text);
            nonExistent |= a.text.compare("\\NonExistent", Qt::CaseInsensitive) == 0;
            noSelect |= a.text.compare("\\Noselect", Qt::CaseInsensitive) == 0;
        }
        // nodeFor relies on names that start with the prefix and go on beyond it; the namespace's
        // root itself is represented by the top node.
        if (nonExistent || mailbox.size() <= prefix.size() || !mailbox.startsWith(prefix))
            continue;
        bool foreign = false;
        // The listing pattern can reach into other namespaces, above all when this store's prefix
        // is empty, so their mailboxes are dropped here.
        for (const QByteArray& other : std::as_const(otherPrefixes))
            foreign |= StartsWithPrefix(mailbox, other, separator);
        if (foreign)
            continue;
        // A node made earlier as a mere parent receives its real attributes now.
        const std::shared_ptr<FolderNode> node = nodeFor(mailbox);
        node->attributes = attributes;
        node->selectable = !noSelect;
    }
    for (auto it = status.cbegin(); it != status.cend(); ++it) {
        // Status lines of mailboxes skipped above find no node and are dropped. Marking the rest
        // as read keeps ReadStatus from asking the server again.
        if (auto node = byName.value(it.key()); node && node->selectable) {
            node->statusRead = true;
            node->messages = it.value().first;
            node->size = it.value().second;
        }
    }
    SortTree(*top, true);
    // Paths below the top folder.
    std::function<void(FolderNode&, const QString&)> setPaths = [&](FolderNode& n, const QString& parentPath) {
        for (const auto& child : n.children) {
            // Built from display names, not server names, with a backslash between levels whatever
            // the server's separator is.
            child->path = parentPath.isEmpty() ? child->name : parentPath + QLatin1Char('\\') + child->name;
            setPaths(*child, child->path);
        }
    };
    setPaths(*top, QString());
    // Set last, so that a partly built tree is never kept.
    root = top;
    return root;
}

// Searches depth first for the exact server name, case included. It may cause the listing if the
// tree has not been built yet.
std::shared_ptr<FolderNode> StoreData::FindFolder(const QByteArray& mailbox)
{
    std::function<std::shared_ptr<FolderNode>(const std::shared_ptr<FolderNode>&)> find =
        [&](const std::shared_ptr<FolderNode>& n) -> std::shared_ptr<FolderNode> {
        if (n->mailbox == mailbox)
            return n;
        for (const auto& child : n->children) {
            if (auto found = find(child))
                return found;
        }
        return nullptr;
    };
    // The top node has no mailbox name, so an empty name would match it; such a request gives null
    // instead.
    return mailbox.isEmpty() ? nullptr : find(Root());
}

// Fills in the count and size once per node; a folder that cannot be selected is left as it is,
// because it holds no messages.
void StoreData::ReadStatus(FolderNode& node)
{
    if (node.statusRead || !node.selectable)
        return;
    if (connection->Has("STATUS=SIZE")) {
        const ImapConnection::Reply reply = connection->Run("STATUS " + ImapQuoted(node.mailbox) + " (MESSAGES SIZE)");
        for (const ImapResponse& r : reply.Data("STATUS")) {
            node.messages = ImapPairValue(r.data.value(2), "MESSAGES").Number();
            node.size = ImapPairValue(r.data.value(2), "SIZE").Number();
        }
    } else {
        // Without STATUS=SIZE the size is the sum of the messages' sizes.
        const ImapConnection::Examined& e = connection->Examine(node.mailbox);
        node.messages = e.exists;
        node.size = 0;
        // A range such as 1:* is not valid in an empty mailbox, and a server may refuse it.
        if (e.exists > 0) {
            const ImapConnection::Reply reply = connection->Run("FETCH 1:* (RFC822.SIZE)");
            for (const ImapResponse& r : reply.Data("FETCH"))
                node.size += ImapPairValue(r.data.value(2), "RFC822.SIZE").Number();
        }
    }
    // Reached only when the commands succeeded, so a failure is not remembered and the next
    // request asks again.
    node.statusRead = true;
}

// ---------------------------------------------------------------------------------------------
// Session and stores

MailSession MailSession::Create()
{
    // Gives a session with data but no connection; a default-constructed one has no data, and
    // Logon() on it does nothing.
    MailSession s;
    s.m_session = std::make_shared<SessionData>();
    return s;
}

void MailSession::Logon(const MailLogon& logon)
{
    if (!m_session)
        return;
    m_session->logon = logon;
    // Cleared before anything can throw, and set again only at the end, so a failed logon leaves
    // the session logged off even if it was logged on before.
    m_session->loggedOn = false;
    auto connection = LoggedOnConnection(logon, QString());
    const Namespaces ns = ReadNamespaces(*connection);
    m_session->connection = connection;
    // Without an account the ticket's principal owns the default store.
    m_session->defaultStore = NewStore(kMailboxStoreKind, connection->LoginName(), logon, connection, ns.personal,
                                       ns.personalSeparator, ns.otherPrefixes);
    // The session holds the store, so the store's link back is one that must be locked to be used
    // and does not keep the session alive. Only this store gets the link.
    m_session->defaultStore->session = m_session;
    // A second logon may reach a server without a shared namespace; the former public store must
    // not remain.
    m_session->publicStore.reset();
    if (!ns.shared.isEmpty()) {
        // Only the first shared namespace becomes a store. The personal prefix joins the excluded
        // ones, so that personal mailboxes do not show up among the public folders.
        m_session->publicStore = NewStore(kPublicFolderStoreKind, QString(), logon, connection, ns.shared.first().first,
                                          ns.shared.first().second, ns.otherPrefixes + QList<QByteArray>{ns.personal});
        m_session->publicStore->otherPrefixes.removeAll(QByteArray());
    }
    m_session->loggedOn = true;
}

bool MailSession::LoggedOn() const
{
    return m_session && m_session->loggedOn;
}

// Only the flag is cleared and the connection logged out; the stores stay in the session data, but
// Stores() gives an empty handle from then on.
void MailSession::Logoff()
{
    if (!m_session)
        return;
    if (m_session->connection)
        m_session->connection->Logout();
    m_session->loggedOn = false;
}

QString MailSession::Version() const
{
    return m_session ? kVersionText : QString();
}

MailStores MailSession::Stores() const
{
    return m_session && m_session->loggedOn ? MailStores(m_session) : MailStores();
}

// Hex digits may come in either case, so case is ignored. Two empty identifiers do not count as
// equal.
bool MailSession::CompareEntryIDs(const QString& first, const QString& second) const
{
    return m_session && !first.isEmpty() && first.compare(second, Qt::CaseInsensitive) == 0;
}

MailStores::MailStores(std::shared_ptr<SessionData> session) : m_session(std::move(session)) {}

int MailStores::Count() const
{
    if (!m_session || !m_session->defaultStore)
        return 0;
    return m_session->publicStore ? 2 : 1;
}

// Index 1 is the default store and 2 the public one, if there is one; other numbers give an empty
// handle.
MailStore MailStores::Item(int index) const
{
    if (!m_session)
        return {};
    if (index == 1)
        return MailStore(m_session->defaultStore);
    if (index == 2 && m_session->publicStore)
        return MailStore(m_session->publicStore);
    return {};
}

MailStore MailStores::DefaultStore() const
{
    return m_session ? MailStore(m_session->defaultStore) : MailStore();
}

// Each call logs on over a new connection, with the session's account acting as the user named in
// the identifier. The store is not kept in the session, so it lasts as long as the handles that
// refer to it.
MailStore MailStores::GetStoreFromID(const QString& entryId, int /*flags*/) const
{
    if (!m_session)
        return {};
    QStringList fields;
    // value(0) gives an empty text when there is no field, so an identifier made of the kind
    // letter alone is refused as well.
    if (!ParseEntryId(entryId, 'S', fields) || fields.value(0).isEmpty())
        throw MailError(QStringLiteral("The store entry identifier is not valid."), MailError::Kind::Refused);
    return MailStore(OpenMailboxStore(m_session->logon, fields.value(0)));
}

MailManageStore::MailManageStore(std::shared_ptr<SessionData> session) : m_session(std::move(session)) {}

// Asks only the resolver, not the mail server, so a valid identifier does not mean that the
// mailbox can be opened. Having no resolver is treated like an unknown DN.
QString MailManageStore::GetStoreEntryID(const QString& /*storeDn*/, const QString& mailboxDn, int /*flags*/) const
{
    if (!m_session)
        return {};
    const QString login = m_session->logon.resolveMailbox ? m_session->logon.resolveMailbox(mailboxDn) : QString();
    if (login.isEmpty())
        throw MailError(NoMailAddressText(mailboxDn), MailError::Kind::Refused);
    return MakeEntryId('S', {login});
}

MailStore::MailStore(std::shared_ptr<StoreData> store) : m_store(std::move(store)) {}

int MailStore::StoreKind() const
{
    return m_store ? m_store->kind : 0;
}

QString MailStore::Name() const
{
    return m_store ? m_store->name : QString();
}

MailFolder MailStore::RootFolder() const
{
    return m_store ? MailFolder(m_store, m_store->Root()) : MailFolder();
}

// Empty for another user's mailbox and the public store, which have no session link, and for a
// default store whose session data is already gone.
MailManageStore MailStore::ExchangeStore() const
{
    if (!m_store || m_store->kind != kMailboxStoreKind)
        return {};
    auto session = m_store->session.lock();
    return session ? MailManageStore(session) : MailManageStore();
}

MailMessage MailStore::GetMessageFromID(const QString& entryId, int /*flags*/) const
{
    if (!m_store)
        return {};
    QStringList fields;
    // The four fields are owner, mailbox, UIDVALIDITY and UID. The count must be checked before
    // at() is used below.
    if (!ParseEntryId(entryId, 'M', fields) || fields.size() != 4)
        throw MailError(QStringLiteral("The message entry identifier is not valid."), MailError::Kind::Refused);
    // A UID means something only within its mailbox, so an identifier from another user's store
    // could otherwise name an unrelated message here.
    if (fields.at(0).compare(m_store->owner, Qt::CaseInsensitive) != 0)
        throw MailError(QStringLiteral("The message is not in this store."), MailError::Kind::Refused);
    const QList<std::shared_ptr<MessageData>> found =
        FetchMessages(*m_store, fields.at(1).toUtf8(), fields.at(2).toLongLong(), {fields.at(3).toLongLong()});
    if (found.isEmpty())
        throw MailError(QStringLiteral("The message was not found; it may have been moved or deleted."),
                        MailError::Kind::Refused);
    return MailMessage(m_store, found.first());
}

MailFolder MailStore::GetFolderFromID(const QString& entryId, int /*flags*/) const
{
    if (!m_store)
        return {};
    QStringList fields;
    // The size test must come before at(0), which needs the field to exist; the fields are the
    // owner and the server's mailbox name, as EntryID() writes them.
    if (!ParseEntryId(entryId, 'F', fields) || fields.size() != 2 ||
        fields.at(0).compare(m_store->owner, Qt::CaseInsensitive) != 0)
        throw MailError(QStringLiteral("The folder entry identifier is not valid for this store."), MailError::Kind::Refused);
    const std::shared_ptr<FolderNode> node = m_store->FindFolder(fields.at(1).toUtf8());
    if (!node)
        throw MailError(QStringLiteral("The folder was not found; it may have been moved or deleted."),
                        MailError::Kind::Refused);
    return MailFolder(m_store, node);
}

// The public store, or a mailbox without an active script, gives a list that is not null but has
// no rules; only an empty handle gives a null one.
MailRules MailStore::Rules() const
{
    if (!m_store)
        return {};
    auto data = std::make_shared<RulesData>();
    if (m_store->kind == kMailboxStoreKind) {
        const SieveScriptText script = ReadActiveSieveScript(m_store->logon.address, m_store->logon.user,
                                                             m_store->logon.password, m_store->owner, m_store->logon.trace);
        if (!script.name.isEmpty()) {
            data->provider = script.name;
            data->rules = ParseSieveRules(script.text);
        }
    }
    return MailRules(data);
}

// ---------------------------------------------------------------------------------------------
// Folders

MailFolders::MailFolders(std::shared_ptr<StoreData> store, std::shared_ptr<FolderNode> parent)
    : m_store(std::move(store)), m_parent(std::move(parent))
{
}

int MailFolders::Count() const
{
    return m_parent ? static_cast<int>(m_parent->children.size()) : 0;
}

MailFolder MailFolders::GetFirst()
{
    m_next = 0;
    return GetNext();
}

// The end is marked by an empty handle, and further calls keep giving one. On a fresh handle it
// starts at the first folder even without GetFirst().
MailFolder MailFolders::GetNext()
{
    if (!m_parent || m_next >= Count())
        return {};
    return MailFolder(m_store, m_parent->children.at(static_cast<size_t>(m_next++)));
}

MailFolder::MailFolder(std::shared_ptr<StoreData> store, std::shared_ptr<FolderNode> node)
    : m_store(std::move(store)), m_node(std::move(node))
{
}

QString MailFolder::Name() const
{
    return m_node ? m_node->name : QString();
}

// Uses the server's name rather than the display name, because GetFolderFromID looks the folder up
// by it.
QString MailFolder::EntryID() const
{
    return m_node ? MakeEntryId('F', {m_store->owner, QString::fromUtf8(m_node->mailbox)}) : QString();
}

MailFolders MailFolder::Folders() const
{
    return m_node ? MailFolders(m_store, m_node) : MailFolders();
}

// Takes a snapshot of the UIDs only; the messages themselves are read by MailItems::Item(). A
// folder that cannot be selected gives an empty list, not a null handle.
MailItems MailFolder::Items() const
{
    if (!m_node)
        return {};
    auto items = std::make_shared<ItemsData>();
    items->store = m_store;
    items->folder = m_node;
    if (m_node->selectable) {
        ImapConnection& c = *m_store->connection;
        // UID SEARCH works on the mailbox selected at that moment, so this must come directly
        // before it.
        const ImapConnection::Examined e = c.Examine(m_node->mailbox);
        items->uidValidity = e.uidValidity;
        if (e.exists > 0) {
            const ImapConnection::Reply reply = c.Run("UID SEARCH ALL");
            for (const ImapResponse& r : reply.Data("SEARCH")) {
                // Element 0 is the word SEARCH itself; the numbers follow it.
                for (const ImapValue& v : r.data.mid(1))
                    items->uids.append(v.Number());
            }
            // A server may answer in any order. Ascending UIDs are the order in which messages
            // were added, and Item() relies on it for its index.
            std::sort(items->uids.begin(), items->uids.end());
        }
    }
    return MailItems(items);
}

MailACL MailFolder::ACL() const
{
    if (!m_node || m_node->mailbox.isEmpty() || !m_store->connection->Has("ACL"))
        return {};
    ImapConnection::Reply reply;
    try {
        reply = m_store->connection->Run("GETACL " + ImapQuoted(m_node->mailbox));
    } catch (const MailError&) {
        // A refusal by the server means only that there is no list to show, but a broken
        // connection would fail every later call too, so that error is passed on.
        if (m_store->connection->IsBroken())
            throw;
        return {}; // the server shows no list for this folder
    }
    auto acl = std::make_shared<AclData>();
    for (const ImapResponse& r : reply.Data("ACL")) {
        // The reply is ACL, the mailbox, then pairs of identifier and rights: with "ACL Work user1
        // lrs user2 lr" the pairs start at 2 and 4. A last identifier without rights is left out.
        for (qsizetype i = 2; i + 1 < r.data.size(); i += 2)
            acl->entries.append({QString::fromUtf8(r.data.at(i).text), PermissionBitsFromImapRights(r.data.at(i + 1).text)});
    }
    return MailACL(acl);
}

QVariant MailFolder::Field(quint32 tag) const
{
    if (!m_node)
        return {};
    // Answered from the tree, without the server, and so also for folders that cannot be selected.
    if (tag == MailTag::FolderPathName)
        return m_node->path;
    if (tag != MailTag::MessageSize && tag != MailTag::MessageSizeExtended && tag != MailTag::ContentCount)
        return {};
    if (!m_node->selectable)
        return {};
    m_store->ReadStatus(*m_node);
    if (tag == MailTag::MessageSizeExtended)
        return m_node->size >= 0 ? QVariant(static_cast<qlonglong>(m_node->size)) : QVariant();
    // A folder of 3000000000 bytes has no 32-bit size here, but the 64-bit tag above still gives
    // it.
    return Int32Value(tag == MailTag::MessageSize ? m_node->size : m_node->messages);
}

QString MailFolder::SpecialUseName() const
{
    return m_node ? WellKnownNameFromSpecialUse(m_node->attributes) : QString();
}

// ---------------------------------------------------------------------------------------------
// Items

MailItems::MailItems(std::shared_ptr<ItemsData> items) : m_items(std::move(items)) {}

int MailItems::Count() const
{
    return m_items ? static_cast<int>(m_items->uids.size()) : 0;
}

// Loads messages in batches into a cache that copies of this handle share, so going through a
// folder in order costs one fetch per hundred messages.
MailMessage MailItems::Item(int index) const
{
    if (!m_items || index < 1 || index > Count())
        return {};
    const qint64 uid = m_items->uids.at(index - 1);
    if (!m_items->messages.contains(uid)) {
        // Read ahead: the next messages of the folder come in the same answer.
        constexpr int kBatch = 100;
        // Starts at the item asked for: in a folder of 250, item 1 brings 1 to 100 and item 101
        // brings 101 to 200. mid() stops at the end of the list.
        const QList<qint64> batch = m_items->uids.mid(index - 1, kBatch);
        for (const std::shared_ptr<MessageData>& m :
             FetchMessages(*m_items->store, m_items->folder->mailbox, m_items->uidValidity, batch))
            m_items->messages.insert(m->uid, m);
    }
    // A message removed since the UIDs were read is not in the answer; it gives an empty handle
    // while Count() stays the same.
    const std::shared_ptr<MessageData> message = m_items->messages.value(uid);
    return message ? MailMessage(m_items->store, message) : MailMessage();
}

// ---------------------------------------------------------------------------------------------
// Permission lists and rules

MailAce::MailAce(std::shared_ptr<const AclData> acl, int index) : m_acl(std::move(acl)), m_index(index) {}

// The index is not checked for range here; it comes from MailACL::GetNext(), which hands out only
// existing entries.
QString MailAce::Name() const
{
    return m_acl ? m_acl->entries.at(m_index).first : QString();
}

quint32 MailAce::Rights() const
{
    return m_acl ? m_acl->entries.at(m_index).second : 0;
}

MailACL::MailACL(std::shared_ptr<const AclData> acl) : m_acl(std::move(acl)) {}

int MailACL::Count() const
{
    return m_acl ? static_cast<int>(m_acl->entries.size()) : 0;
}

MailAce MailACL::GetFirst()
{
    m_next = 0;
    return GetNext();
}

MailAce MailACL::GetNext()
{
    if (!m_acl || m_next >= Count())
        return {};
    return MailAce(m_acl, m_next++);
}

MailAction::MailAction(std::shared_ptr<const RulesData> rules, int rule, int action)
    : m_rules(std::move(rules)), m_rule(rule), m_action(action)
{
}

// Both indexes are zero-based positions in the shared rules and must be valid; MailActions::Item()
// sees to that for the action.
int MailAction::ActionType() const
{
    return m_rules ? m_rules->rules.at(m_rule).actions.at(m_action) : 0;
}

MailActions::MailActions(std::shared_ptr<const RulesData> rules, int rule) : m_rules(std::move(rules)), m_rule(rule) {}

int MailActions::Count() const
{
    return m_rules ? static_cast<int>(m_rules->rules.at(m_rule).actions.size()) : 0;
}

MailAction MailActions::Item(int index) const
{
    if (!m_rules || index < 1 || index > Count())
        return {};
    // Callers count from 1 and the list from 0, so item 2 is the action at position 1.
    return MailAction(m_rules, m_rule, index - 1);
}

MailRule::MailRule(std::shared_ptr<const RulesData> rules, int rule) : m_rules(std::move(rules)), m_rule(rule) {}

QString MailRule::Name() const
{
    return m_rules ? m_rules->rules.at(m_rule).name : QString();
}

// The same for all rules of a mailbox, since they come from one script.
QString MailRule::Provider() const
{
    return m_rules ? m_rules->provider : QString();
}

MailActions MailRule::Actions() const
{
    return m_rules ? MailActions(m_rules, m_rule) : MailActions();
}

MailRules::MailRules(std::shared_ptr<const RulesData> rules) : m_rules(std::move(rules)) {}

int MailRules::Count() const
{
    return m_rules ? static_cast<int>(m_rules->rules.size()) : 0;
}

MailRule MailRules::GetFirst()
{
    m_next = 0;
    return GetNext();
}

// Rules come in the order of the parsed list. The position is part of this handle, so a copy goes
// on from the same place independently.
MailRule MailRules::GetNext()
{
    if (!m_rules || m_next >= Count())
        return {};
    return MailRule(m_rules, m_next++);
}
