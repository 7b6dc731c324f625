/*
 * Fetches messages over IMAP and serves their properties, attachments and contents. FetchMessages
 * reads the listing data of many messages in one command and puts it into MessageData objects,
 * which the message, its attachment list and each attachment then share. Most getters only read
 * that data; attachment sizes are asked for on first use and kept there, while contents are
 * fetched anew for each save. Commands by UID first go through ConnectionFor, because a UID has
 * meaning only in its examined mailbox and under the same UIDVALIDITY. Objects without a message
 * answer with empty values.
 */
#include "platform/mapi/MailStoreData.h"

#include "platform/mapi/MailText.h"

#include <QMap>

using namespace mailstore;

namespace {

// PEEK keeps the server from setting \Seen, so listing a folder does not mark its messages as
// read. The answer comes back under "BODY[" without the PEEK.
const QByteArray kHeaderFields = "BODY.PEEK[HEADER.FIELDS (IMPORTANCE X-PRIORITY PRIORITY)]";

// A FETCH item by the start of its name ("BODY[HEADER.FIELDS" matches whatever field list the
// server echoes), ignoring case; NIL when it is not there.
const ImapValue& FetchItem(const ImapValue& items, const QByteArray& start)
{
    // Static because a reference to it is returned; a found value is likewise a reference into the
    // caller's list, which must outlive it.
    static const ImapValue nil;
    for (qsizetype i = 0; i + 1 < items.Count(); i += 2) {
        if (items.At(i).text.startsWith(start) || items.At(i).text.toUpper().startsWith(start.toUpper()))
            return items.At(i + 1);
    }
    return nil;
}

// The people of an envelope address list: each one's name, or the address without a name.
QStringList AddressTexts(const ImapValue& list)
{
    QStringList out;
    for (const ImapValue& a : list.items) {
        // An envelope address is (name, route, mailbox, host), so member 3 is the host and member
        // 2 the part before the "@".
        if (!a.IsList() || a.At(3).IsNil()) // group markers carry no host
            continue;
        const QString name = DecodeHeaderText(a.At(0).text).trimmed();
        out.append(name.isEmpty() ? QString::fromUtf8(a.At(2).text + '@' + a.At(3).text) : name);
    }
    return out;
}

// Expects the joined items of one message. Items that are absent read as NIL and give empty texts
// or 0, so a missing UID leaves uid at 0, by which FetchMessages drops the entry.
std::shared_ptr<MessageData> MessageFromFetch(const QByteArray& mailbox, qint64 uidValidity, const ImapValue& items)
{
    auto m = std::make_shared<MessageData>();
    m->mailbox = mailbox;
    m->uidValidity = uidValidity;
    m->uid = ImapPairValue(items, "UID").Number();
    for (const ImapValue& f : ImapPairValue(items, "FLAGS").items)
        m->flags.append(f.text);
    m->internalDate = ParseInternalDate(ImapPairValue(items, "INTERNALDATE").text);
    m->size = ImapPairValue(items, "RFC822.SIZE").Number();
    const ImapValue& envelope = ImapPairValue(items, "ENVELOPE");
    // The envelope has a fixed order: date 0, subject 1, from 2, sender 3, reply-to 4, to 5. The
    // sender shown is therefore the first From address, or empty when there is none.
    m->sentOn = ParseHeaderDate(envelope.At(0).text);
    m->subject = DecodeHeaderText(envelope.At(1).text);
    m->sender = AddressTexts(envelope.At(2)).value(0);
    m->to = AddressTexts(envelope.At(5)).join(QStringLiteral("; "));
    m->priority = PriorityFromHeaders(FetchItem(items, "BODY[HEADER.FIELDS").text);
    m->attachments = AttachmentsFromBodyStructure(ImapPairValue(items, "BODYSTRUCTURE"));
    return m;
}

// Examines the message's mailbox, checking that its UIDs still mean the same messages.
ImapConnection& ConnectionFor(StoreData& store, const QByteArray& mailbox, qint64 uidValidity)
{
    ImapConnection& c = *store.connection;
    const ImapConnection::Examined& e = c.Examine(mailbox);
    // A uidValidity of 0 means that the caller has no earlier value to compare, and the check is
    // skipped.
    if (uidValidity != 0 && e.uidValidity != uidValidity)
        throw MailError(QStringLiteral("The folder has changed since it was listed: list it again."), MailError::Kind::Refused);
    return c;
}

// One FETCH item of one message ("BODY[]", "BINARY[2]"); NIL-valued when the server gave none.
QByteArray FetchOne(StoreData& store, const MessageData& m, const QByteArray& request, const QByteArray& answer)
{
    // The request and the answer are named apart because a PEEK request is answered without that
    // word: "BODY.PEEK[2]" comes back as "BODY[2]".
    ImapConnection& c = ConnectionFor(store, m.mailbox, m.uidValidity);
    const ImapConnection::Reply reply = c.Run("UID FETCH " + QByteArray::number(m.uid) + " (" + request + ")");
    for (const ImapResponse& r : reply.Data("FETCH")) {
        const ImapValue& items = r.data.value(2);
        // A server may send FETCH responses nobody asked for, such as flag changes of other
        // messages. Another UID is skipped, a response without a UID is accepted, and one without
        // the wanted item lets the search go on. If nothing matches, a refusal is thrown.
        if (ImapPairValue(items, "UID").Number() == m.uid || ImapPairValue(items, "UID").IsNil()) {
            const ImapValue& v = FetchItem(items, answer);
            if (!v.IsNil())
                return v.text;
        }
    }
    throw MailError(QStringLiteral("The message was not found; it may have been moved or deleted."), MailError::Kind::Refused);
}

// Fills attachmentSizes in the order of attachments, so that one index serves both lists. The
// exact sizes are asked for in a single command; an attachment that gets none takes the estimate.
void ReadAttachmentSizes(StoreData& store, MessageData& m)
{
    if (m.attachmentSizesRead)
        return;
    m.attachmentSizes.clear();
    QMap<QByteArray, qint64> exact;
    if (store.connection->Has("BINARY") && !m.attachments.isEmpty()) {
        QByteArray request;
        for (const MailAttachmentPart& a : std::as_const(m.attachments))
            request += (request.isEmpty() ? "" : " ") + QByteArray("BINARY.SIZE[") + a.section + ']';
        try {
            ImapConnection& c = ConnectionFor(store, m.mailbox, m.uidValidity);
            const ImapConnection::Reply reply = c.Run("UID FETCH " + QByteArray::number(m.uid) + " (" + request + ")");
            for (const ImapResponse& r : reply.Data("FETCH")) {
                const ImapValue& items = r.data.value(2);
                for (const MailAttachmentPart& a : std::as_const(m.attachments)) {
                    const ImapValue& v = ImapPairValue(items, "BINARY.SIZE[" + a.section + ']');
                    if (!v.IsNil())
                        exact.insert(a.section, v.Number());
                }
            }
        } catch (const MailError&) {
            // A part in an encoding the server cannot undo: its size is estimated below.
            if (store.connection->IsBroken())
                throw;
        }
    }
    for (const MailAttachmentPart& a : std::as_const(m.attachments))
        m.attachmentSizes.append(exact.value(a.section, EstimatedDecodedSize(a.encodedSize, a.encoding)));
    // Set last: when a broken connection throws above, the flag stays false and the next call asks
    // again.
    m.attachmentSizesRead = true;
}

} // namespace

QList<std::shared_ptr<MessageData>> mailstore::FetchMessages(StoreData& store, const QByteArray& mailbox,
                                                            qint64 uidValidity, const QList<qint64>& uids)
{
    // Comes before the test for an empty list, so a changed folder is reported even when no
    // message is asked for.
    ImapConnection& c = ConnectionFor(store, mailbox, uidValidity);
    if (uids.isEmpty())
        return {};
    const ImapConnection::Reply reply =
        c.Run("UID FETCH " + UidSet(uids) + " (UID FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE " + kHeaderFields + ")");
    // A server may answer one message in several FETCH responses: they are joined by number.
    QMap<qint64, ImapValue> bySequence;
    for (const ImapResponse& r : reply.Data("FETCH")) {
        // The entry starts as NIL and is made a list before items are added. "* 3 FETCH (UID 7)"
        // followed by "* 3 FETCH (FLAGS ())" thus ends as one list under number 3.
        ImapValue& items = bySequence[r.Number()];
        items.type = ImapValue::Type::List;
        items.items += r.data.value(2).items;
    }
    QHash<qint64, std::shared_ptr<MessageData>> byUid;
    // The current value is stored in the messages, not the argument, which may be 0; entry ids and
    // later fetches rely on it.
    const qint64 validity = c.Examine(mailbox).uidValidity;
    for (const ImapValue& items : std::as_const(bySequence)) {
        std::shared_ptr<MessageData> m = MessageFromFetch(mailbox, validity, items);
        if (m->uid > 0)
            byUid.insert(m->uid, m);
    }
    QList<std::shared_ptr<MessageData>> out;
    // Follows the order of the request, not of the answers. UIDs the server did not return are
    // left out, so the result can be shorter than uids and must not be matched to it by index.
    for (const qint64 uid : uids) {
        if (auto m = byUid.value(uid))
            out.append(m);
    }
    return out;
}

MailMessage::MailMessage(std::shared_ptr<StoreData> store, std::shared_ptr<MessageData> message)
    : m_store(std::move(store)), m_message(std::move(message))
{
}

QString MailMessage::SenderName() const
{
    return m_message ? m_message->sender : QString();
}

QString MailMessage::To() const
{
    return m_message ? m_message->to : QString();
}

QString MailMessage::Subject() const
{
    return m_message ? m_message->subject : QString();
}

int MailMessage::Size() const
{
    // Limited while still 64 bits wide: a size of 3000000000 gives 2147483647 instead of wrapping
    // to a negative number.
    return m_message ? static_cast<int>(qMin<qint64>(m_message->size, std::numeric_limits<int>::max())) : 0;
}

QDateTime MailMessage::CreationTime() const
{
    return m_message ? m_message->internalDate.toLocalTime() : QDateTime();
}

QDateTime MailMessage::SentOn() const
{
    if (!m_message)
        return {};
    // A missing or unreadable Date header falls back to the time the server received the message.
    return m_message->sentOn.isValid() ? m_message->sentOn.toLocalTime() : CreationTime();
}

int MailMessage::Priority() const
{
    return m_message ? m_message->priority : 0;
}

bool MailMessage::UnRead() const
{
    return m_message && IsUnreadFromFlags(m_message->flags);
}

MailAttachments MailMessage::Attachments() const
{
    return m_message ? MailAttachments(m_store, m_message) : MailAttachments();
}

// Holds all that is needed to find the message again; the UIDVALIDITY is part of it because the
// UID alone could later mean another message.
QString MailMessage::EntryID() const
{
    if (!m_message)
        return {};
    return MakeEntryId('M', {m_store->owner, QString::fromUtf8(m_message->mailbox), QString::number(m_message->uidValidity),
                             QString::number(m_message->uid)});
}

QVariant MailMessage::Field(quint32 tag) const
{
    if (!m_message || tag != MailTag::LastVerbExecuted)
        return {};
    const int verb = LastVerbFromFlags(m_message->flags);
    // No verb is given as an invalid QVariant, so the caller sees an absent property and not the
    // number 0.
    return verb != 0 ? QVariant(verb) : QVariant();
}

// The whole message is fetched before the file is written, so a failed fetch throws without
// touching the path. PEEK leaves the message unread.
void MailMessage::SaveAs(const QString& path, int /*type*/) const
{
    if (!m_message)
        return;
    WritePrivateFile(path, FetchOne(*m_store, *m_message, "BODY.PEEK[]", "BODY[]"));
}

MailAttachments::MailAttachments(std::shared_ptr<StoreData> store, std::shared_ptr<MessageData> message)
    : m_store(std::move(store)), m_message(std::move(message))
{
}

int MailAttachments::Count() const
{
    return m_message ? static_cast<int>(m_message->attachments.size()) : 0;
}

// Restarts the cursor that GetNext moves, so a loop begins here and goes on with GetNext.
MailAttachment MailAttachments::GetFirst()
{
    m_next = 0;
    return GetNext();
}

MailAttachment MailAttachments::GetNext()
{
    // Past the end the cursor stays where it is, and further calls keep giving an empty
    // attachment.
    if (!m_message || m_next >= Count())
        return {};
    return MailAttachment(m_store, m_message, m_next++);
}

// The index must lie within the message's attachments, as FileName, Field and SaveAsFile use it
// without a check; GetNext tests it beforehand.
MailAttachment::MailAttachment(std::shared_ptr<StoreData> store, std::shared_ptr<MessageData> message, int index)
    : m_store(std::move(store)), m_message(std::move(message)), m_index(index)
{
}

QString MailAttachment::FileName() const
{
    return m_message ? m_message->attachments.at(m_index).fileName : QString();
}

// The first call may talk to the server and throw MailError. It fills the sizes of all the
// message's attachments, so the others need no further command.
int MailAttachment::Size() const
{
    if (!m_message)
        return 0;
    ReadAttachmentSizes(*m_store, *m_message);
    return static_cast<int>(qMin<qint64>(m_message->attachmentSizes.value(m_index), std::numeric_limits<int>::max()));
}

QVariant MailAttachment::Field(quint32 tag) const
{
    if (!m_message || tag != MailTag::RecordKey)
        return {};
    // The section number serves as the key, as it differs for each part of a message.
    return m_message->attachments.at(m_index).section;
}

void MailAttachment::SaveAsFile(const QString& path) const
{
    if (!m_message)
        return;
    const MailAttachmentPart& part = m_message->attachments.at(m_index);
    QByteArray content;
    bool decoded = false;
    if (m_store->connection->Has("BINARY")) {
        try {
            content = FetchOne(*m_store, *m_message, "BINARY.PEEK[" + part.section + ']', "BINARY[" + part.section + ']');
            // Reached only when the fetch succeeded; otherwise the transfer encoding still has to
            // be undone below.
            decoded = true;
        } catch (const MailError&) {
            // An encoding the server cannot undo: the part is fetched as it is and decoded here.
            if (m_store->connection->IsBroken())
                throw;
        }
    }
    // If the message itself is gone, this second fetch fails as well, and its error reaches the
    // caller.
    if (!decoded)
        content = DecodeTransferEncoding(FetchOne(*m_store, *m_message, "BODY.PEEK[" + part.section + ']', "BODY[" + part.section + ']'),
                                         part.encoding);
    WritePrivateFile(path, content);
}
