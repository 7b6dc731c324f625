#pragma once
// What the mailbox store's handles share (MailStore.h): the session, the stores with their
// connections and folder trees, the messages read, and the few routines that both the folder
// side and the message side of the store use.

#include "platform/mapi/ImapConnection.h"
#include "platform/mapi/MailMappings.h"
#include "platform/mapi/MailStore.h"
#include "platform/mapi/SieveScript.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

namespace mailstore {

struct SessionData
{
    MailLogon logon;
    std::shared_ptr<ImapConnection> connection;
    std::shared_ptr<StoreData> defaultStore;
    std::shared_ptr<StoreData> publicStore;
    bool loggedOn = false;
};

struct FolderNode
{
    QByteArray mailbox;              // the IMAP name; empty for a store's top folder
    QString name;
    QString path;                    // the names below the top folder joined by "\"
    QList<QByteArray> attributes;    // of the LIST answer
    bool selectable = false;
    std::vector<std::shared_ptr<FolderNode>> children;
    bool statusRead = false;
    qint64 messages = -1;
    qint64 size = -1;
};

struct StoreData
{
    int kind = kMailboxStoreKind;
    QString owner;                   // the login name of the mailbox's user; empty for public folders
    QString name;
    MailLogon logon;                 // address and account, for ManageSieve
    std::shared_ptr<ImapConnection> connection;
    QByteArray prefix;               // of the store's namespace ("" or "Public/")
    QByteArray separator;
    QList<QByteArray> otherPrefixes; // namespaces that are not this store's
    std::shared_ptr<FolderNode> root;
    std::weak_ptr<SessionData> session;

    // The folder tree, listed from the server on first use.
    const std::shared_ptr<FolderNode>& Root();
    std::shared_ptr<FolderNode> FindFolder(const QByteArray& mailbox);
    void ReadStatus(FolderNode& node);
};

struct MessageData
{
    QByteArray mailbox;
    qint64 uidValidity = 0;
    qint64 uid = 0;
    QList<QByteArray> flags;
    QDateTime internalDate;
    QDateTime sentOn;
    qint64 size = 0;
    QString subject;
    QString sender;
    QString to;
    int priority = 1;
    QList<MailAttachmentPart> attachments;
    QList<qint64> attachmentSizes;   // decoded sizes, read on first use
    bool attachmentSizesRead = false;
};

struct ItemsData
{
    std::shared_ptr<StoreData> store;
    std::shared_ptr<FolderNode> folder;
    qint64 uidValidity = 0;
    QList<qint64> uids;
    QHash<qint64, std::shared_ptr<MessageData>> messages;
};

struct AclData
{
    QList<QPair<QString, quint32>> entries;
};

struct RulesData
{
    QString provider;
    QList<SieveRule> rules;
};

// Entry identifiers: a kind letter and fields, hexadecimal. false when the text is not one of
// that kind.
QString MakeEntryId(char kind, const QStringList& fields);
bool ParseEntryId(const QString& entryId, char kind, QStringList& fields);

// The messages with these UIDs of a mailbox, in the order asked; UIDs no longer there are
// left out. Throws MailError when the mailbox changed its UIDVALIDITY.
QList<std::shared_ptr<MessageData>> FetchMessages(StoreData& store, const QByteArray& mailbox, qint64 uidValidity,
                                                  const QList<qint64>& uids);

// A UID set for a command ("1:4,7").
QByteArray UidSet(const QList<qint64>& uids);

// Writes a file only its owner can read, replacing one that is there.
void WritePrivateFile(const QString& path, const QByteArray& bytes);

} // namespace mailstore
