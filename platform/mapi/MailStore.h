#pragma once
// Stand-in for the mailbox store objects of the MAPI session component: session, stores,
// folders, items, messages, attachments, permission lists and rules, over IMAP4rev1 (with the
// ACL, STATUS=SIZE, LIST-STATUS, SPECIAL-USE, NAMESPACE and BINARY extensions where the server
// offers them) and ManageSieve.
//
// The objects are handles, as the component's dispatch wrappers are: a default-constructed
// handle is empty, and a call on an empty handle does nothing and gives an empty or zero
// result. Calls that reach the server throw MailError when it fails or refuses.
//
// How a mail server stands in for the store:
//   - A session logs in with the Exchange account, or with the running user's Kerberos ticket
//     when no account is given; its stores are that account's own mailbox (the default store,
//     kind 3) and, when the server has a shared namespace, the public folder store (kind 5)
//     over the same connection.
//   - Another user's mailbox: the default store's manage-store object turns the mailbox's
//     legacy Exchange DN into a store entry identifier through the resolver the session was
//     given (legacy DN -> the user's login name, the mail address); opening that identifier
//     logs in as the user through an administrative login (MailTransport.h, ImapConnection.h),
//     the account's or the ticket's.
//   - A store's top folder is its namespace's root: the folders below it are the mailboxes
//     of the namespace, Inbox first and the others by name, each folder's subfolders below it.
//     Mailboxes are examined read-only and messages read without being marked as seen.
//   - Folder properties: the message count, the total size (STATUS, or the messages' sizes
//     summed where the server has no STATUS=SIZE) and the path; none for a folder that holds
//     no messages of its own (\Noselect).
//   - Permission lists: the folder's ACL (GETACL); a folder whose ACL the server does not show
//     has none. Rights map to permission bits by MailMappings.h.
//   - Rules: the active Sieve script of the mailbox (ManageSieve), one rule per top-level rule
//     of the script (SieveScript.h), the script's name as the rules' provider; none where the
//     server has no ManageSieve.
//   - Messages: sender, recipients and subject from the envelope, size from RFC822.SIZE,
//     creation time from INTERNALDATE and the message date from the Date header (both local
//     times), states from the flags, attachments from BODYSTRUCTURE (MailMappings.h).
//   - Entry identifiers are hexadecimal texts that name the store's user, the mailbox and the
//     message's UID; they stay valid while the mailbox keeps its UIDVALIDITY.
//   - Files written (a message as MIME, an attachment) are created with mode 0600.
//
// One thread at a time may use a session and its objects; any thread may.

#include "platform/mapi/MailError.h"
#include "platform/mapi/MailTransport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// Property tags read through Field(); a property a folder or message lacks is an invalid
// QVariant, and the others come as int (32-bit), qlonglong (64-bit), QString or QByteArray.
namespace MailTag {
constexpr quint32 MessageSize = 0x0E080003;         // 32-bit; missing when larger
constexpr quint32 MessageSizeExtended = 0x0E080014; // 64-bit
constexpr quint32 ContentCount = 0x36020003;
constexpr quint32 LastVerbExecuted = 0x10810003;
constexpr quint32 RecordKey = 0x0FF90102;
constexpr quint32 FolderPathName = 0x66B5001E;
} // namespace MailTag

constexpr int kMailboxStoreKind = 3;
constexpr int kPublicFolderStoreKind = 5;

// The save type of a message as a web archive; the message is written in its MIME form.
constexpr int kSaveAsWebArchive = 1027;

// The refusal of a mailbox whose user has no mail address in the directory (its login name).
QString NoMailAddressText(const QString& mailbox);

struct MailLogon
{
    MailServerAddress address;
    QString user; // empty: the running user's Kerberos ticket
    QString password;
    // The login name of a mailbox's user from its legacy Exchange DN; empty when unknown.
    std::function<QString(const QString& legacyDn)> resolveMailbox;
    MailTrace trace;
};

namespace mailstore {
struct SessionData;
struct StoreData;
struct FolderNode;
struct ItemsData;
struct MessageData;
struct AclData;
struct RulesData;
} // namespace mailstore

class MailFolder;
class MailMessage;

class MailAction
{
public:
    MailAction() = default;
    MailAction(std::shared_ptr<const mailstore::RulesData> rules, int rule, int action);
    int ActionType() const;

private:
    std::shared_ptr<const mailstore::RulesData> m_rules;
    int m_rule = -1;
    int m_action = -1;
};

class MailActions
{
public:
    MailActions() = default;
    MailActions(std::shared_ptr<const mailstore::RulesData> rules, int rule);
    bool IsNull() const { return !m_rules; }
    int Count() const;
    MailAction Item(int index) const; // 1-based

private:
    std::shared_ptr<const mailstore::RulesData> m_rules;
    int m_rule = -1;
};

class MailRule
{
public:
    MailRule() = default;
    MailRule(std::shared_ptr<const mailstore::RulesData> rules, int rule);
    bool IsNull() const { return !m_rules; }
    QString Name() const;
    QString Provider() const;
    MailActions Actions() const;

private:
    std::shared_ptr<const mailstore::RulesData> m_rules;
    int m_rule = -1;
};

class MailRules
{
public:
    MailRules() = default;
    explicit MailRules(std::shared_ptr<const mailstore::RulesData> rules);
    bool IsNull() const { return !m_rules; }
    int Count() const;
    MailRule GetFirst();
    MailRule GetNext();

private:
    std::shared_ptr<const mailstore::RulesData> m_rules;
    int m_next = 0;
};

class MailAce
{
public:
    MailAce() = default;
    MailAce(std::shared_ptr<const mailstore::AclData> acl, int index);
    bool IsNull() const { return !m_acl; }
    QString Name() const;
    quint32 Rights() const;

private:
    std::shared_ptr<const mailstore::AclData> m_acl;
    int m_index = -1;
};

class MailACL
{
public:
    MailACL() = default;
    explicit MailACL(std::shared_ptr<const mailstore::AclData> acl);
    bool IsNull() const { return !m_acl; }
    int Count() const;
    MailAce GetFirst();
    MailAce GetNext();

private:
    std::shared_ptr<const mailstore::AclData> m_acl;
    int m_next = 0;
};

class MailAttachment
{
public:
    MailAttachment() = default;
    MailAttachment(std::shared_ptr<mailstore::StoreData> store, std::shared_ptr<mailstore::MessageData> message, int index);
    bool IsNull() const { return !m_message; }
    QString FileName() const;
    int Size() const; // decoded bytes
    // RecordKey: the attachment's identity within its message.
    QVariant Field(quint32 tag) const;
    void SaveAsFile(const QString& path) const;

private:
    std::shared_ptr<mailstore::StoreData> m_store;
    std::shared_ptr<mailstore::MessageData> m_message;
    int m_index = -1;
};

class MailAttachments
{
public:
    MailAttachments() = default;
    MailAttachments(std::shared_ptr<mailstore::StoreData> store, std::shared_ptr<mailstore::MessageData> message);
    bool IsNull() const { return !m_message; }
    int Count() const;
    MailAttachment GetFirst();
    MailAttachment GetNext();

private:
    std::shared_ptr<mailstore::StoreData> m_store;
    std::shared_ptr<mailstore::MessageData> m_message;
    int m_next = 0;
};

class MailMessage
{
public:
    MailMessage() = default;
    MailMessage(std::shared_ptr<mailstore::StoreData> store, std::shared_ptr<mailstore::MessageData> message);
    bool IsNull() const { return !m_message; }
    QString SenderName() const;
    QString To() const;    // the recipients' names (or addresses) joined by "; "
    QString Subject() const;
    int Size() const;
    QDateTime CreationTime() const; // local time
    QDateTime SentOn() const;       // local time; the creation time when the message has no date
    int Priority() const;           // 2 high, 1 normal, 0 low
    bool UnRead() const;
    MailAttachments Attachments() const;
    QString EntryID() const;
    // LastVerbExecuted.
    QVariant Field(quint32 tag) const;
    // Writes the whole message, in its MIME form, to the file.
    void SaveAs(const QString& path, int type) const;

private:
    std::shared_ptr<mailstore::StoreData> m_store;
    std::shared_ptr<mailstore::MessageData> m_message;
};

class MailItems
{
public:
    MailItems() = default;
    explicit MailItems(std::shared_ptr<mailstore::ItemsData> items);
    bool IsNull() const { return !m_items; }
    int Count() const;
    MailMessage Item(int index) const; // 1-based, in the folder's order

private:
    std::shared_ptr<mailstore::ItemsData> m_items;
};

class MailFolders
{
public:
    MailFolders() = default;
    MailFolders(std::shared_ptr<mailstore::StoreData> store, std::shared_ptr<mailstore::FolderNode> parent);
    bool IsNull() const { return !m_parent; }
    int Count() const;
    MailFolder GetFirst();
    MailFolder GetNext();

private:
    std::shared_ptr<mailstore::StoreData> m_store;
    std::shared_ptr<mailstore::FolderNode> m_parent;
    int m_next = 0;
};

class MailFolder
{
public:
    MailFolder() = default;
    MailFolder(std::shared_ptr<mailstore::StoreData> store, std::shared_ptr<mailstore::FolderNode> node);
    bool IsNull() const { return !m_node; }
    QString Name() const;
    QString EntryID() const;
    MailFolders Folders() const;
    MailItems Items() const;
    MailACL ACL() const;
    // MessageSize, MessageSizeExtended, ContentCount, FolderPathName.
    QVariant Field(quint32 tag) const;
    // The well-known folder name that the folder's special use gives ("sent items"), or empty.
    QString SpecialUseName() const;

private:
    std::shared_ptr<mailstore::StoreData> m_store;
    std::shared_ptr<mailstore::FolderNode> m_node;
};

class MailManageStore
{
public:
    MailManageStore() = default;
    explicit MailManageStore(std::shared_ptr<mailstore::SessionData> session);
    bool IsNull() const { return !m_session; }
    // The entry identifier of the mailbox store of the user with that legacy DN (the store DN
    // and the flags are accepted as the component takes them). Throws MailError (refused) when
    // the directory knows no login name for the DN.
    QString GetStoreEntryID(const QString& storeDn, const QString& mailboxDn, int flags) const;

private:
    std::shared_ptr<mailstore::SessionData> m_session;
};

class MailStore
{
public:
    MailStore() = default;
    explicit MailStore(std::shared_ptr<mailstore::StoreData> store);
    bool IsNull() const { return !m_store; }
    int StoreKind() const;
    QString Name() const;
    MailFolder RootFolder() const;
    MailManageStore ExchangeStore() const; // empty but for the default store
    MailMessage GetMessageFromID(const QString& entryId, int flags) const;
    MailFolder GetFolderFromID(const QString& entryId, int flags) const;
    // A mailbox's rules are its active Sieve script's; throws MailError when they cannot be read.
    MailRules Rules() const;

private:
    std::shared_ptr<mailstore::StoreData> m_store;
};

class MailStores
{
public:
    MailStores() = default;
    explicit MailStores(std::shared_ptr<mailstore::SessionData> session);
    bool IsNull() const { return !m_session; }
    int Count() const;
    MailStore Item(int index) const; // 1-based
    MailStore DefaultStore() const;
    // Opens the mailbox store that a store entry identifier names (the access flags are
    // accepted as the component takes them).
    MailStore GetStoreFromID(const QString& entryId, int flags) const;

private:
    std::shared_ptr<mailstore::SessionData> m_session;
};

class MailSession
{
public:
    MailSession() = default;
    static MailSession Create();
    bool IsNull() const { return !m_session; }

    void Logon(const MailLogon& logon);
    bool LoggedOn() const;
    void Logoff();
    // The store generation the session speaks: 64-bit folder sizes, as from major version 11.
    QString Version() const;
    MailStores Stores() const;
    bool CompareEntryIDs(const QString& first, const QString& second) const;

private:
    std::shared_ptr<mailstore::SessionData> m_session;
};
