/*
 * Fills the Mailbox Folders tree and reacts to the choice of one of its nodes. FillFolderTree
 * builds the server node with its mailbox and public-folder branches; ListFolderMessages then
 * tells the nodes apart by their MailboxTreeItem data and text, and either lists a folder's
 * messages or loads a mailbox's folders beneath its node. Both find the session through the same
 * server name. The session remembers the name of the open mailbox, which lets folders of one
 * mailbox share its store, so node texts and that name have to agree.
 */
#include "mapi/FolderListing.h"

#include "data/Filter.h"
#include "data/FrameServices.h"
#include "data/ServerSettings.h"
#include "mapi/ExchangeSessions.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr int kServerImage = 4;
constexpr int kMailboxesImage = 8;
constexpr int kPublicFoldersImage = 12;
constexpr int kMailboxFolderKind = 101;
constexpr int kPublicFolderKind = 102;
constexpr int kMailboxFoldersTag = 51;
constexpr int kOpenMailboxTries = 4;

const QString kMailboxes = QStringLiteral("Mailbox(es)");
const QString kPublicFolders = QStringLiteral("Public Folder(s)");
// The leading blank belongs to the mark, so cutting a node's text where the mark starts gives back
// the plain name.
const QString kNoAccess = QStringLiteral(" (No Access)");

QString SessionServer(IMainFrame& frame)
{
    // Filling the tree and listing messages both take the name from here; a different choice in
    // one of them would lead to a second session.
    const QString server = frame.Settings().GetExchangeServerName();
    return server.isEmpty() ? frame.CurrentServer() : server;
}

MailboxDateRange DateRangeOf(const CFilter& filter)
{
    return {filter.m_bAllDates, filter.GetStartDate(), filter.GetEndDate()};
}

} // namespace

void SetMessageColumns(IReportGrid* grid)
{
    // Widths pair with the titles by position. The width 0 belongs to EntryID, so that column
    // takes no room on the screen.
    QList<int> widths{100, 100, 100, 100, 100, 0};
    grid->SetColumns({QStringLiteral("From"), QStringLiteral("Subject"), QStringLiteral("Size(in Bytes)"), QStringLiteral("Time"),
                      QStringLiteral("Priority"), QStringLiteral("EntryID")},
                     widths);
}

void FillFolderTree(IMainFrame& frame, CTreeCtrl* tree)
{
    const QString server = SessionServer(frame);
    // Creates the session and logs it on if needed. The tree stays untouched when this fails, as
    // nothing has been inserted yet.
    CExchangeWork* session = GetExchangeSession(server, true);
    if (session == nullptr || tree == nullptr)
        return;
    const HTREEITEM root = tree->InsertItem(server, kServerImage, kServerImage, TVI_ROOT, TVI_LAST);
    const HTREEITEM mailboxes = tree->InsertItem(kMailboxes, kMailboxesImage, kMailboxesImage, root, TVI_LAST);
    const CFilter& filter = frame.Filter();
    // Restricts the mailbox nodes to the filter's users unless all users are chosen.
    const DirectoryUserFilter users{filter.m_bAllUsers, filter.m_arrUserNames};
    session->FillMailboxList(tree, mailboxes, frame.Settings(), &users);
    tree->Expand(mailboxes, TVE_EXPAND);
    const HTREEITEM publicFolders = tree->InsertItem(kPublicFolders, kPublicFoldersImage, kPublicFoldersImage, root, TVI_LAST);
    session->FillPublicFolders(tree, publicFolders);
    tree->Expand(publicFolders, TVE_EXPAND);
    tree->Expand(root, TVE_EXPAND);
}

QString GetFolderPath(CTreeCtrl* tree, HTREEITEM item, QString& mailboxName, QString& mailboxDn)
{
    // Built from the node upwards, each ancestor being put in front. For Projects below Inbox
    // below the mailbox Ann, the path grows from "Projects\" to "Inbox\Projects\"; the walk stops
    // at Ann, whose text and DN go to the caller. This is the form GetFolder expects in mode 0.
    QString path = tree->GetItemText(item) + QLatin1Char('\\');
    for (HTREEITEM parent = tree->GetParentItem(item); parent != nullptr; parent = tree->GetParentItem(parent)) {
        // The first ancestor with item data is the mailbox and is not part of the path. If there
        // is none, the caller's name and DN stay as they were passed in.
        if (const auto* data = tree->GetItemDataAs<MailboxTreeItem>(parent)) {
            mailboxName = tree->GetItemText(parent);
            mailboxDn = data->MailboxDN;
            break;
        }
        const QString text = tree->GetItemText(parent);
        if (text.compare(kMailboxes, Qt::CaseInsensitive) != 0)
            path = text + QLatin1Char('\\') + path;
    }
    return path;
}

// Returns 0 only when the settings are not loaded. A session or store that could not be opened
// also gives 1, so the result does not tell whether anything was listed.
int ListFolderMessages(IMainFrame& frame, HTREEITEM item, CTreeCtrl* tree, IReportGrid* grid)
{
    if (tree == nullptr || item == nullptr)
        return 1;
    const QString text = tree->GetItemText(item);
    // Plain folder nodes and the headings carry no such data, which gives null here and empty
    // strings below.
    const MailboxTreeItem* data = tree->GetItemDataAs<MailboxTreeItem>(item);
    const QString mailboxDn = data ? data->MailboxDN : QString();
    const QString entryId = data ? data->FolderEntryID : QString();
    // The tab's settings check ran on the GUI thread before the tree was filled; a worker asks
    // no question.
    if (!frame.Settings().m_bLoaded)
        return 0;
    CExchangeWork* session = GetExchangeSession(SessionServer(frame), true);
    if (session == nullptr)
        return 1;
    SelectedNodeInfo& selected = frame.Flags().m_selectedNode;
    const MailboxDateRange range = DateRangeOf(frame.Filter());

    // Nodes without a DN are public folders (with an entry identifier), folders inside a mailbox,
    // mailboxes without an address, or headings. A node with a DN is a mailbox and is handled
    // after this block.
    if (mailboxDn.isEmpty()) {
        if (!entryId.isEmpty()) {
            if (grid)
                SetMessageColumns(grid);
            MailFolder folder;
            QString pathName;
            // GetFolder can succeed and still deliver no folder, so both are checked.
            if (session->GetFolder(text, folder, 1, entryId) && !folder.IsNull()) {
                const QVariant value = folder.Field(MailTag::FolderPathName);
                // A value of another type is not converted; the path name then stays empty.
                pathName = value.typeId() == QMetaType::QString ? value.toString() : QString();
                if (grid)
                    session->ListMessages(folder, grid, range);
            }
            // Recorded even when the folder was not found; the path name is empty in that case.
            selected.m_strName = text;
            selected.m_strSecondName = pathName;
            selected.m_nFolderKind = kPublicFolderKind;
        } else if (text != kMailboxes && text != kPublicFolders) {
            if (grid)
                SetMessageColumns(grid);
            QString mailboxName, dn, path;
            // A node with item data but no DN is the mailbox of a user whom the directory gave
            // no mail address: it opens nothing, and says so by its name.
            const bool mailboxWithoutDn = data != nullptr;
            if (mailboxWithoutDn)
                mailboxName = text;
            else
                path = GetFolderPath(tree, item, mailboxName, dn);
            // Set before the store is opened, so a failed opening still leaves this node recorded
            // as the selected one.
            selected.m_strName = mailboxName;
            selected.m_strSecondName = path;
            selected.m_nFolderKind = kMailboxFolderKind;
            // Going from Inbox to Drafts of the same mailbox keeps the current store; a folder of
            // another mailbox opens that one first. A mailbox without a DN takes this way
            // regardless of its name, because OpenNamedMailbox supplies the error text for it.
            if (mailboxWithoutDn || mailboxName.compare(session->GetOpenMailboxName(), Qt::CaseInsensitive) != 0) {
                if (!session->OpenNamedMailbox(mailboxName, dn)) {
                    // A scheduled run gets no box, which would wait for someone to close it.
                    if (!frame.IsScheduledRun()) {
                        QString message = session->GetErrorText();
                        if (message.isEmpty())
                            message = QStringLiteral("Error in IMAPISession.OpenMsgStore: MAPI_E_FAILONEPROVIDER\r\n"
                                                     "Error: The information store could not be opened.");
                        ShowProductMessage(message, MB_ICONERROR);
                    }
                    return 1;
                }
                // Set only after the opening succeeded, so that the next folder of this mailbox
                // skips it.
                session->SetOpenMailboxName(mailboxName);
            }
            MailFolder folder;
            // Without a grid the folder is still looked up, but nothing is listed.
            if (session->GetFolder(path, folder, 0, QString()) && !folder.IsNull() && grid)
                session->ListMessages(folder, grid, range);
        }
        // Reached for the two headings as well, but not after a failed store opening.
        frame.SetReportHeader(0, kMailboxFoldersTag);
        return 1;
    }

    // A mailbox that already has folders beneath it is not loaded again, which would add them
    // twice.
    if (tree->GetChildItem(item) != nullptr)
        return 1;
    if (text.compare(session->GetOpenMailboxName(), Qt::CaseInsensitive) != 0)
        session->SetOpenMailboxName(text);
    bool opened = false;
    // Up to four tries, ending with the first success; no pause is made between them here.
    for (int attempt = 0; attempt < kOpenMailboxTries && !opened; ++attempt)
        opened = session->OpenMailbox(tree, mailboxDn, item);
    // The test keeps a mailbox that fails repeatedly at a single mark: "Ann" becomes "Ann (No
    // Access)" and stays so.
    if (!opened && !text.contains(kNoAccess))
        tree->SetItemText(item, text + kNoAccess);
    tree->Expand(item, TVE_EXPAND);
    // Here text is still what the node showed on entry, so only a mark from an earlier call is
    // removed, and only once folders have appeared beneath the node.
    if (opened && tree->GetChildItem(item) != nullptr && text.contains(kNoAccess)) {
        // A mailbox that failed earlier loses its mark once it opens.
        const QString plain = text.left(text.indexOf(kNoAccess)).trimmed();
        // The name was set above from the marked text. It has to become the plain one, because
        // later folder choices compare it with the node's new text.
        session->SetOpenMailboxName(plain);
        tree->SetItemText(item, plain);
    }
    return 1;
}
