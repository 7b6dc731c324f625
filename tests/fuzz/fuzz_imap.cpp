// IMAP responses as a server sends them, in pieces: whole responses with their literals taken
// off the stream, parsed, and the data the mailbox store reads of them (FETCH items, ACL rights,
// LIST attributes, STATUS items) read as it does.
#include "FuzzSupport.h"

#include "platform/mapi/ImapResponse.h"
#include "platform/mapi/MailMappings.h"
#include "platform/mapi/MailText.h"

namespace {

// Takes the text of the direct items only, so a nested list adds its own text field and not its
// children's. A value without items gives an empty list.
QList<QByteArray> Texts(const ImapValue& list)
{
    QList<QByteArray> out;
    for (const ImapValue& v : list.items)
        out.append(v.text);
    return out;
}

// The items are a flat run of names and values, looked up by name. Results are dropped, as the
// target only needs the readers to survive whatever the values hold.
void ReadFetch(const ImapValue& items)
{
    (void)ImapPairValue(items, "UID").Number();
    const QList<QByteArray> flags = Texts(ImapPairValue(items, "FLAGS"));
    (void)IsUnreadFromFlags(flags);
    (void)LastVerbFromFlags(flags);
    (void)ParseInternalDate(ImapPairValue(items, "INTERNALDATE").text);
    // Envelope fields go by position: 0 is the date, 1 the subject, 2 the list of From addresses,
    // whose own field 0 is the display name.
    const ImapValue& envelope = ImapPairValue(items, "ENVELOPE");
    (void)ParseHeaderDate(envelope.At(0).text);
    (void)DecodeHeaderText(envelope.At(1).text);
    for (const ImapValue& a : envelope.At(2).items)
        (void)DecodeHeaderText(a.At(0).text);
    // Walked by hand because the item's name carries the list of requested fields, so only its
    // start can be compared. The bound drops a name without a value: of 5 items, the pairs at 0
    // and 2 are read.
    for (qsizetype i = 0; i + 1 < items.Count(); i += 2) {
        if (items.At(i).Upper().startsWith("BODY[HEADER.FIELDS"))
            (void)PriorityFromHeaders(items.At(i + 1).text);
    }
    for (const MailAttachmentPart& part : AttachmentsFromBodyStructure(ImapPairValue(items, "BODYSTRUCTURE")))
        (void)EstimatedDecodedSize(part.encodedSize, part.encoding);
}

void ReadData(const ImapResponse& r)
{
    const QByteArray name = r.Name();
    (void)r.Number();
    (void)r.Message();
    if (name == "FETCH") {
        // value() gives an empty ImapValue when a response is too short, where at() would require
        // the index to exist.
        ReadFetch(r.data.value(2));
    } else if (name == "LIST" || name == "LSUB") {
        (void)WellKnownNameFromSpecialUse(Texts(r.data.value(1)));
        (void)DecodeMailboxName(r.data.value(3).text);
    } else if (name == "ACL") {
        // Identifier and rights alternate from index 2, so the rights stand at 3, 5 and so on.
        for (qsizetype i = 2; i + 1 < r.data.size(); i += 2)
            (void)PermissionBitsFromImapRights(r.data.at(i + 1).text);
    } else if (name == "MYRIGHTS") {
        (void)PermissionBitsFromImapRights(r.data.value(2).text);
    } else if (name == "STATUS") {
        (void)ImapPairValue(r.data.value(2), "MESSAGES").Number();
        (void)ImapPairValue(r.data.value(2), "SIZE").Number();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTransport transport(data, size);
    MailResponseReader reader(transport);
    try {
        // Left only by an exception: the transport throws MailError once the input is used up.
        while (true) {
            const QByteArray raw = reader.ReadResponse();
            (void)TrailingLiteralLength(raw);
            // A response that does not parse is given up alone. Without this inner catch the first
            // bad one would end the conversation and leave the remaining bytes unread.
            try {
                ReadData(ParseImapResponse(raw));
            } catch (const MailError&) {
            }
        }
    } catch (const MailError&) {
    }
    return 0;
}
