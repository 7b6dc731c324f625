#pragma once
// One mailbox session per Exchange server: the logon with its retries, the opening of any
// user's mailbox store, the folder trees, messages and attachments of the Mailbox Folders
// tab, and the mailbox walks of the mailbox reports and the store scan. It works on the
// mailbox store of platform/mapi (IMAP), which stands in for the MAPI session component.
//
// What differs from the component-based design, on purpose:
//   - there is no impersonation and no temporary profile: the session logs in with the
//     Exchange account and opens other users' mailboxes with an administrative login;
//   - a logon whose second call succeeds counts as a success;
//   - a refusal that the server gives for good (credentials, an unknown mailbox) ends the
//     retries of the logon and of the store opening at once; the other retries stay, and every
//     wait ends early when a cancel is requested;
//   - the folder-path walk never creates a folder: a missing segment ends it with no folder;
//   - message previews and attachments go to the private temporary folder (mode 0600), and
//     nothing is run from an attachment that the desktop would execute;
//   - the tree and the grid take calls from any thread (the frame's workers fill them); the
//     details list is the small interface below, which the message pane offers.
//
// The object has no lock: one thread at a time uses it.

#include "data/MailboxSession.h"
#include "data/MailboxUsers.h"
#include "data/ServerSettings.h"
#include "platform/mapi/MailStore.h"
#include "platform/ui/ReportGrid.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/win/WinTypes.h"

#include <QString>
#include <QVariantList>
#include <functional>

// The item data of the mailbox and public-folder nodes of the Mailbox Folders tree.
struct MailboxTreeItem : CTreeItemData
{
    MailboxTreeItem(const QString& mailboxDn = {}, const QString& folderEntryId = {})
        : MailboxDN(mailboxDn), FolderEntryID(folderEntryId)
    {
    }
    QString MailboxDN;     // legacy Exchange DN of a mailbox node's user
    QString FolderEntryID; // entry identifier of a public folder's node
};

// The message pane's details list: a label, a value and a text kept with the row.
class IMessageDetails
{
public:
    virtual ~IMessageDetails() = default;
    virtual void AddDetail(const QString& label, const QString& value, const QString& rowData) = 0;
};

// What a session needs of the program around it.
struct MailboxEnvironment
{
    ServerSettings settings;          // the accounts of the session's server
    MailServerAddress address;        // where the server's mailboxes are reached
    // The login name (mail address) of a mailbox's user from its legacy Exchange DN.
    std::function<QString(const QString& legacyDn)> resolveMailbox;
    bool scheduledRun = false;
    std::function<void(const QString& line)> writeScheduleLog;
    // Waits the given milliseconds, returning early on a cancel request (a sleep by default).
    std::function<void(int milliseconds)> wait;
    // Opens a saved attachment with the desktop's program for it; false when none is set up
    // (the desktop's opener by default).
    std::function<bool(const QString& path)> openFile;
    MailTrace trace;
};

class CExchangeWork : public IMailboxSession
{
public:
    explicit CExchangeWork(MailboxEnvironment environment);
    ~CExchangeWork() override;
    CExchangeWork(const CExchangeWork&) = delete;
    CExchangeWork& operator=(const CExchangeWork&) = delete;

    // ---- session (logon and store opening) ----------------------------------------------------
    // 1 when the session is logged on and the default store is open, else 0.
    int CreateSession();
    // Makes the mailbox of the user with that legacy DN on that server the current store;
    // the version receives the session's major version.
    bool OpenMsgStore(const QString& mailboxDn, const QString& serverName, int* version);
    // OpenMsgStore on the session's server for the mailbox of that name; a mailbox whose user
    // the directory gave no address (and so no DN) fails at once, its name in the error text.
    bool OpenNamedMailbox(const QString& mailboxName, const QString& mailboxDn, int* version = nullptr);
    QString GetErrorText() const override { return m_strErrorText; }
    QString GetServerName() const override { return m_strServerName; }
    void SetServerName(const QString& name) { m_strServerName = name; }
    // The mailbox whose store the folder listing has open (set and compared by its caller).
    QString GetOpenMailboxName() const { return m_strOpenMailboxName; }
    void SetOpenMailboxName(const QString& name) { m_strOpenMailboxName = name; }
    // Releases what the browsing and the logon kept and logs the session off.
    BOOL Logoff();

    // ---- folder trees ---------------------------------------------------------------------------
    // One node per mail-enabled user of the directory (restricted to the filter's users).
    BOOL FillMailboxList(CTreeCtrl* tree, HTREEITEM parent, const ServerSettings& settings,
                         const DirectoryUserFilter* filter);
    BOOL FillPublicFolders(CTreeCtrl* tree, HTREEITEM parent);
    bool OpenMailbox(CTreeCtrl* tree, const QString& mailboxDn, HTREEITEM parent);
    // Mode 1: the public folder with the entry identifier; mode 0: the folder of the current
    // store at the path ("Inbox\Projects\"). TRUE when the lookup ran (the folder may be empty).
    BOOL GetFolder(const QString& path, MailFolder& folder, int mode, const QString& entryId);
    static int CountPathSegments(const QString& path);
    static QString GetPathSegment(const QString& path, int index);
    static QString MapSpecialFolderName(const QString& name);

    // ---- messages, preview and attachments ---------------------------------------------------
    // Adds one row per message of the folder in the date range; FALSE when a cancel stopped it.
    BOOL ListMessages(MailFolder folder, IReportGrid* grid, const MailboxDateRange& range);
    void GetMessageDetails(IMessageDetails& list, const QString& entryId, int publicFlag);
    // The message as a MIME file in the temporary folder; empty when it was not found.
    QString SaveMessageAsMht(const QString& entryId, int publicFlag);
    // Mode 2: into the folder, confirmed; mode 3: into the temporary folder and opened.
    QString SaveAttachment(const QString& entryId, const QString& attachmentName, const QString& folder,
                           const QString& keyText, int publicFlag, int mode);
    static void EmptyTempFolder(const QString& folder);
    // The temporary folder of previews and opened attachments, with a trailing separator.
    static QString TempFolder();
    // The text that tells one attachment of a message from the others.
    static QString AttachmentKeyText(const MailAttachment& attachment);

    // ---- mailbox walks ------------------------------------------------------------------------
    int RunMailboxReport(const QString& mailboxName, const QString& mailboxDn, int kind,
                         const MailboxReportOutput& output, const MailboxDateRange& range = {}) override;
    Outcome LastOutcome() const override { return m_outcome; }

private:
    int LogonSession();
    int LogonWithProfile();
    int OpenDefaultStore();
    void Report(const QString& boxText, UINT icon, const QString& logText);
    void Log(const QString& line);
    void Wait(int milliseconds);
    MailMessage OpenMessage(const QString& entryId, int publicFlag);

    BOOL AddPublicSubfolders(MailFolder folder, CTreeCtrl* tree, HTREEITEM parent);
    BOOL AddSubfolders(MailFolder folder, HTREEITEM parent, CTreeCtrl* tree);
    MailFolders OpenFolderPath(MailFolders start, const QString& path);
    bool HasSubfolder(const QString& segment, MailFolders folders);
    MailFolders OpenSubfolder(const QString& segment, MailFolders folders);

    // The walks (MailboxWalks.cpp). The skeleton visits every subfolder of the folder depth
    // first with its path below the top; the work for one folder returns false to end the level.
    using SubfolderWork = std::function<bool(MailFolder& sub, const QString& path)>;
    bool WalkSubfolders(MailFolder folder, const QString& path, const SubfolderWork& work);
    // A walk that a failure of the server ended before its end: the result is incomplete.
    void NoteWalkFailure(const MailError& e);
    bool WalkFolderPermissions(MailFolder folder, CGridCtrl* grid, const QString& path);
    bool ListMailboxRules(CGridCtrl* grid, int* rulesFound);
    bool SumMessageSizes(MailFolder folder, MailboxSizeTotals* totals);
    bool SumMessageSizesExtended(MailFolder folder, MailboxSizeTotals* totals);
    bool SumWellKnownFolders(MailFolder folder, FolderSizeSet* set, int version);
    bool CollectItemDates(MailFolder folder, QStringList* dates, QStringList* sizes);
    bool CollectItemSizes(MailFolder folder, QStringList* sizes);
    bool WalkFolderContents(MailFolder folder, CGridCtrl* grid, int version, const QString& path);
    bool WalkMessageContents(MailFolder folder, CGridCtrl* grid, const QString& path, const MailboxDateRange& range);
    bool CollectAttachments(MailFolder folder, ChartSeriesSet* series, const MailboxDateRange& range);
    bool CountMessageActions(MailFolder folder, MessageActionCounts* counts);

    MailboxEnvironment m_env;
    MailSession m_session;
    MailStores m_stores;
    MailStore m_currentStore;
    MailManageStore m_manageStore;
    MailFolder m_currentFolder;
    QString m_strErrorText;
    QString m_strLastTempFile;
    QString m_strLastStoreEntryId;
    QString m_strLastMailboxDn;
    QString m_strServerName;
    QString m_strProfileMailbox;
    QString m_strOpenMailboxName;
    bool m_bLogonRefused = false; // the last logon was refused for good
    bool m_bStoreRefused = false; // the last OpenMsgStore was refused for good
    bool m_bWalkFailed = false;   // the last walk ended early on a failure
    Outcome m_outcome = Outcome::Complete;
};
