#pragma once
// How the mailbox store's properties are read from what an IMAP server keeps, in one place:
// IMAP rights to folder-permission bits, Sieve actions to rule action types, message flags to
// the read, replied and forwarded states, the importance headers to a priority, special-use
// folders to the well-known folder names, and RFC822.SIZE, INTERNALDATE and BODYSTRUCTURE to
// sizes, times and attachments.

#include "platform/mapi/ImapResponse.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Folder-permission bits.
namespace MailRights {
constexpr quint32 ReadAny = 0x1;
constexpr quint32 Create = 0x2;
constexpr quint32 EditOwned = 0x8;
constexpr quint32 DeleteOwned = 0x10;
constexpr quint32 EditAny = 0x20;
constexpr quint32 DeleteAny = 0x40;
constexpr quint32 CreateSubfolder = 0x80;
constexpr quint32 Owner = 0x100;
constexpr quint32 Contact = 0x200;
constexpr quint32 Visible = 0x400;
} // namespace MailRights

// The permission bits of an IMAP rights string (RFC 4314, with the obsolete "c" and "d"):
//   l lookup -> Visible               r read -> ReadAny         i insert -> Create
//   w write flags -> EditOwned, EditAny                          k, c create -> CreateSubfolder
//   t, e, d delete, expunge -> DeleteOwned, DeleteAny            a administer -> Owner
// "s", "p" and "x" have no permission bit. All IMAP rights together give all the bits of a
// folder owner's full rights (0x5FB).
quint32 PermissionBitsFromImapRights(const QByteArray& rights);

// Rule action types.
namespace MailRuleAction {
constexpr int None = 0;
constexpr int Move = 1;
constexpr int Copy = 2;
constexpr int Reply = 3;
constexpr int OofReply = 4;
constexpr int DeferAction = 5;
constexpr int Bounce = 6;
constexpr int Forward = 7;
constexpr int Delegate = 8;
constexpr int Tag = 9;
constexpr int Delete = 10;
constexpr int MarkAsRead = 11;
} // namespace MailRuleAction

// The action type of a Sieve command with its tags (":copy") and string arguments:
//   fileinto -> Move (Copy with :copy)   redirect -> Forward          vacation -> OofReply
//   reject, ereject -> Bounce            discard -> Delete
//   addflag, setflag -> MarkAsRead when one flag is \Seen, else Tag
// Anything else (keep, stop, notify, ...) is not an action of a rule: None.
int RuleActionFromSieve(const QString& command, const QStringList& tags, const QStringList& strings);

// The last verb executed on a message.
namespace MailVerb {
constexpr int ReplyToSender = 102;
constexpr int ReplyToAll = 103;
constexpr int Forward = 104;
} // namespace MailVerb

// A message is unread without \Seen. Its last verb is Forward with $Forwarded, else
// ReplyToSender with \Answered, else none (0): IMAP keeps no order of the two.
bool IsUnreadFromFlags(const QList<QByteArray>& flags);
int LastVerbFromFlags(const QList<QByteArray>& flags);

// The priority of a message from its header block: 2 high, 1 normal, 0 low, from
// "Importance", else "X-Priority" (1-2 high, 4-5 low), else "Priority" (urgent, non-urgent);
// normal when none is there.
int PriorityFromHeaders(const QByteArray& headers);

// The well-known folder name ("sent items", "deleted items", "junk e-mail", "drafts") of a
// folder's special-use attribute (RFC 6154), or empty.
QString WellKnownNameFromSpecialUse(const QList<QByteArray>& attributes);

// INTERNALDATE ("12-Mar-2013 10:00:00 +0000") and the Date header (RFC 5322); invalid when
// the text is not a date.
QDateTime ParseInternalDate(const QByteArray& text);
QDateTime ParseHeaderDate(const QByteArray& text);

// One attachment of a message as its BODYSTRUCTURE shows it.
struct MailAttachmentPart
{
    QByteArray section;   // "2", "1.3": the part's section for BODY[...] and BINARY[...]
    QString fileName;
    qint64 encodedSize = 0;
    QByteArray encoding;  // content-transfer-encoding, lower case
};

// The attachments of a message: every leaf part with the disposition "attachment", a file
// name, or an enclosed message (message/rfc822, named by its file name or else its subject),
// in the order of the structure. The body texts and unnamed inline parts are not attachments.
QList<MailAttachmentPart> AttachmentsFromBodyStructure(const ImapValue& bodyStructure);

// An attachment's size in bytes when the server cannot tell its decoded size (no BINARY):
// base64 shrinks to three quarters of its characters without the line breaks.
qint64 EstimatedDecodedSize(qint64 encodedSize, const QByteArray& encoding);
