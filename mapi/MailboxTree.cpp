// The Mailbox Folders tree: mailbox nodes from the directory, the public-folder hierarchy, a
// mailbox's folders when its node is opened, and the folder a node stands for.

#include "mapi/ExchangeWork.h"

#include "data/CancelFlag.h"
#include "data/MailboxUsers.h"
#include "platform/directory/DirectoryFacts.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/WindowMessages.h"

namespace {

// Fills the folder tree and turns a node back into the folder it stands for. Mailbox nodes start
// without children and get them from OpenMailbox, while the public-folder hierarchy is read whole
// by FillPublicFolders, with the entry ID stored on each node. GetFolder then finds a public
// folder by that ID, or a mailbox folder by its path below m_currentStore, which must have been
// opened before. The path search leaves its find in m_currentFolder, so that member changes with
// each search.
constexpr int kMailboxImage = 0;
constexpr int kFolderImage = 7;
constexpr int kPublicFolderFlags = 16;

} // namespace

BOOL CExchangeWork::FillMailboxList(CTreeCtrl* tree, HTREEITEM parent, const ServerSettings& settings,
                                    const DirectoryUserFilter* filter)
{
    QStringList names, mails, dns;
    const DirectoryAccount account{settings.GetDirectoryServer(), settings.GetDomainUserName(), settings.GetDomainUserPassword()};
    // The lists are parallel: the name and the legacy DN at one index belong to the same user. The
    // callback holds a reference to the local account, so it must not be kept beyond this call.
    EnumerateMailboxUsers(names, mails, dns, &settings, filter,
                          [&account](QString& domain) { return GetDomainShortName(account, domain); });
    for (qsizetype i = 0; i < names.size(); ++i) {
        const HTREEITEM node = tree->InsertItem(names.at(i), kMailboxImage, kMailboxImage, parent, TVI_SORT);
        // The node has no children yet; the mark lets it look expandable until its folders are
        // read.
        tree->SetItemChildIndicator(node, 1);
        // A DN list shorter than the names gives an empty DN here instead of an index out of
        // range. The tree takes over ownership of the item.
        tree->SetItemData(node, std::make_unique<MailboxTreeItem>(dns.value(i)));
    }
    return TRUE;
}

BOOL CExchangeWork::FillPublicFolders(CTreeCtrl* tree, HTREEITEM parent)
{
    MailFolder top;
    const int count = m_stores.Count();
    for (int i = 1; i <= count; ++i) {
        const MailStore store = m_stores.Item(i);
        if (store.StoreKind() == kPublicFolderStoreKind) {
            try {
                top = store.RootFolder();
            } catch (const MailError& e) {
                m_strErrorText = e.Text();
            }
            // The search ends at the first public-folder store, even when its root folder could
            // not be read; the error text then remains and no nodes are added.
            break;
        }
    }
    if (!top.IsNull())
        AddPublicSubfolders(top, tree, parent);
    return TRUE;
}

BOOL CExchangeWork::AddPublicSubfolders(MailFolder folder, CTreeCtrl* tree, HTREEITEM parent)
{
    MailFolders folders = folder.Folders();
    if (folders.IsNull())
        return FALSE;
    try {
        const int count = folders.Count();
        // Takes back the expand mark that the node was given on insertion, now that it is known to
        // have no subfolders.
        if (count == 0)
            tree->SetItemChildIndicator(parent, 0);
        MailFolder sub = folders.GetFirst();
        for (int i = 0; i < count; ++i) {
            // A cancel leaves the nodes added so far in the tree. The levels above ignore this
            // FALSE and see the flag themselves before their next folder.
            if (g_bCancelRequested)
                return FALSE;
            PumpWaitingMessages();
            if (!sub.IsNull()) {
                const HTREEITEM node = tree->InsertItem(sub.Name(), kMailboxImage, kMailboxImage, parent, TVI_SORT);
                tree->SetItemChildIndicator(node, 1);
                // The DN stays empty for a public folder; the entry ID is what GetFolder needs in
                // mode 1.
                tree->SetItemData(node, std::make_unique<MailboxTreeItem>(QString(), sub.EntryID()));
                AddPublicSubfolders(sub, tree, node);
            }
            sub = folders.GetNext();
        }
    } catch (const MailError& e) {
        m_strErrorText = e.Text();
        return FALSE;
    }
    return TRUE;
}

// Without a tree the mailbox is opened by its DN alone and its folders are read without inserting
// nodes. The result then tells whether the mailbox and its first folder level could be read.
bool CExchangeWork::OpenMailbox(CTreeCtrl* tree, const QString& mailboxDn, HTREEITEM parent)
{
    if (!OpenNamedMailbox(tree != nullptr ? tree->GetItemText(parent) : QString(), mailboxDn))
        return false;
    if (m_currentStore.IsNull() || m_currentStore.Name().isEmpty())
        return false;
    MailFolder top;
    try {
        top = m_currentStore.RootFolder();
    } catch (const MailError& e) {
        m_strErrorText = e.Text().trimmed().isEmpty() ? QStringLiteral("STR_GET_STORE_ROOT_FOLDER_FAILED") : e.Text().trimmed();
        return false;
    }
    // An opened mailbox without a root folder counts as a success and simply gets no nodes.
    if (top.IsNull())
        return true;
    return AddSubfolders(top, parent, tree) == TRUE;
}

BOOL CExchangeWork::AddSubfolders(MailFolder folder, HTREEITEM parent, CTreeCtrl* tree)
{
    try {
        MailFolders folders = folder.Folders();
        if (folders.IsNull())
            return FALSE;
        const int count = folders.Count();
        MailFolder sub = folders.GetFirst();
        for (int i = 0; i < count && !sub.IsNull(); ++i) {
            HTREEITEM node = nullptr;
            if (tree != nullptr)
                node = tree->InsertItem(sub.Name(), kFolderImage, kFolderImage, parent, TVI_LAST);
            // The result is ignored, so a subfolder that cannot be read does not stop its siblings
            // or make the mailbox look closed.
            AddSubfolders(sub, node, tree);
            sub = folders.GetNext();
        }
    } catch (const MailError&) {
        return FALSE;
    }
    return TRUE;
}

// TRUE means that no error occurred, not that a folder was found, so callers have to test the
// folder for null. Mode 1 uses only the entry ID, mode 0 only the path, and other modes give
// FALSE.
BOOL CExchangeWork::GetFolder(const QString& path, MailFolder& folder, int mode, const QString& entryId)
{
    if (mode == 1) {
        try {
            const int count = m_stores.Count();
            for (int i = 1; i <= count; ++i) {
                const MailStore store = m_stores.Item(i);
                if (store.StoreKind() == kPublicFolderStoreKind) {
                    folder = store.GetFolderFromID(entryId, kPublicFolderFlags);
                    break;
                }
            }
        } catch (const MailError&) {
            return FALSE;
        }
        return TRUE;
    }
    if (mode != 0)
        return FALSE;
    try {
        if (m_currentStore.IsNull())
            return TRUE;
        const MailFolder top = m_currentStore.RootFolder();
        if (top.IsNull())
            return TRUE;
        // An empty path never touches m_currentFolder further on, so without this reset it would
        // give the folder of the previous search.
        m_currentFolder = MailFolder();
        // The returned collection holds the subfolders of the folder reached; the folder itself is
        // in m_currentFolder.
        OpenFolderPath(top.Folders(), path);
        folder = m_currentFolder;
    } catch (const MailError& e) {
        m_strErrorText = e.Text();
        // A scheduled run keeps the text but shows no message box, which would wait for somebody
        // to close it.
        if (!m_env.scheduledRun)
            ShowProductMessage(m_strErrorText, MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

MailFolders CExchangeWork::OpenFolderPath(MailFolders start, const QString& path)
{
    // The walk only opens: a segment that no subfolder matches ends it without a folder, so
    // that a click on a stale tree never writes into a user's mailbox.
    const int count = CountPathSegments(path);
    MailFolders working = start;
    for (int i = 0; i < count && !working.IsNull(); ++i) {
        const QString segment = GetPathSegment(path, i);
        if (HasSubfolder(segment, working)) {
            working = OpenSubfolder(segment, working);
        } else {
            // For "Inbox\Gone\" the first step has already stored Inbox; clearing it keeps the
            // parent from being taken for the missing folder.
            m_currentFolder = MailFolder();
            working = MailFolders();
        }
    }
    return working;
}

// Counts closing backslashes, so a segment without one is left out: "Inbox\Projects\" has two
// segments, "Inbox\Projects" one and "Inbox" none. A path that begins with a backslash gives 0.
int CExchangeWork::CountPathSegments(const QString& path)
{
    if (path.isEmpty())
        return 0;
    int count = 0;
    qsizetype pos = path.indexOf(QLatin1Char('\\'));
    while (pos > 0) {
        ++count;
        if (pos + 1 >= path.size())
            break;
        pos = path.indexOf(QLatin1Char('\\'), pos + 1);
    }
    return count;
}

QString CExchangeWork::GetPathSegment(const QString& path, int index)
{
    qsizetype start = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype pos = path.indexOf(QLatin1Char('\\'), start);
        if (pos < 0)
            return {};
        // For index 1 of "Inbox\Projects\" the start moves from 0 to 6, the closing backslash is
        // at 14, and the 8 characters between are "Projects". An index past the end finds no
        // closing backslash and gives an empty text.
        start = pos + 1;
    }
    const qsizetype end = path.indexOf(QLatin1Char('\\'), start);
    return end < 0 ? QString() : path.mid(start, end - start);
}

QString CExchangeWork::MapSpecialFolderName(const QString& name)
{
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("($Inbox)"), QStringLiteral("Inbox")},
        {QStringLiteral("($All)"), QStringLiteral("All")},
        {QStringLiteral("($Sent)"), QStringLiteral("Sent")},
        {QStringLiteral("($Trash)"), QStringLiteral("Trash")},
        {QStringLiteral("My Contacts"), QStringLiteral("My Contacts")},
        {QStringLiteral("($Alarms)"), QStringLiteral("Alarms")},
        {QStringLiteral("($JunkMail)"), QStringLiteral("Junk Mails")},
        {QStringLiteral("($Drafts)"), QStringLiteral("Drafts")},
        {QStringLiteral("($Meetings)"), QStringLiteral("Calendar")},
        {QStringLiteral("($ToDo)"), QStringLiteral("To Do")},
        {QStringLiteral("($Journal)"), QStringLiteral("Journals")},
        {QStringLiteral("($Follow-Up)"), QStringLiteral("Follow Up")},
    };
    // The key must match exactly, case included; a name not in the table passes through unchanged.
    // "($Meetings)" is thus looked up as "Calendar".
    for (const auto& [key, value] : names) {
        if (name == key)
            return value;
    }
    return name;
}

// A read error counts as no match, which makes OpenFolderPath end the search without a folder.
bool CExchangeWork::HasSubfolder(const QString& segment, MailFolders folders)
{
    const QString name = MapSpecialFolderName(segment);
    try {
        for (MailFolder f = folders.GetFirst(); !f.IsNull(); f = folders.GetNext()) {
            if (f.Name().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
    } catch (const MailError&) {
    }
    return false;
}

MailFolders CExchangeWork::OpenSubfolder(const QString& segment, MailFolders folders)
{
    const QString name = MapSpecialFolderName(segment);
    try {
        for (MailFolder f = folders.GetFirst(); !f.IsNull(); f = folders.GetNext()) {
            if (f.Name().compare(name, Qt::CaseInsensitive) == 0) {
                m_currentFolder = f;
                return f.Folders();
            }
        }
    } catch (const MailError&) {
    }
    // Also reached when the match was stored but reading its subfolders failed, so a half-opened
    // folder is not left behind.
    m_currentFolder = MailFolder();
    return {};
}
