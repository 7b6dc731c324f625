/*
 * Turns raw protocol values (rights letters, Sieve commands, flags, header lines, dates, body
 * structures) into the numbers, names and lists of the mailbox store. Each mapping depends on its
 * arguments alone, so they can be called in any order. Input that is not recognised ends in a
 * neutral result, such as no bit, None, normal priority or an invalid date, instead of an
 * exception raised here. Attachments take the longest path: a recursive walk over the structure
 * picks the parts and looks up their names in the parameter lists.
 */
#include "platform/mapi/MailMappings.h"

#include "platform/mapi/MailText.h"

#include <QMap>
#include <QTimeZone>

namespace {

// Compares whole names ignoring case, as IMAP flags and folder attributes are case-insensitive;
// both kinds of list are searched through here.
bool HasFlag(const QList<QByteArray>& flags, const char* flag)
{
    for (const QByteArray& f : flags) {
        if (f.compare(flag, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The value of one header in a block of header lines (folded lines joined), or empty.
QByteArray HeaderValue(const QByteArray& headers, const QByteArray& name)
{
    QByteArray unfolded = headers;
    // The CRLF forms go first: replacing "\n " before "\r\n " would leave a stray carriage return
    // inside the joined value.
    unfolded.replace("\r\n ", " ").replace("\r\n\t", " ").replace("\n ", " ").replace("\n\t", " ");
    for (QByteArray line : unfolded.split('\n')) {
        line = line.trimmed();
        const qsizetype colon = line.indexOf(':');
        // The first header of that name wins, and a line that starts with a colon has no name and
        // is passed over.
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// A MIME parameter of a BODYSTRUCTURE parameter list (name, value, name, value, ...), with
// RFC 2231 extended values and continuations ("filename*0*", "filename*1") put together.
QString ParameterValue(const ImapValue& params, const QByteArray& name)
{
    // The map sorts by continuation number, so the pieces join correctly even when the server
    // lists "filename*1" before "filename*0".
    QMap<int, QPair<QByteArray, bool>> pieces; // continuation number -> value, extended
    QByteArray plain;
    bool plainExtended = false;
    bool havePlain = false;
    for (qsizetype i = 0; i + 1 < params.Count(); i += 2) {
        const QByteArray key = params.At(i).text.toLower();
        const QByteArray value = params.At(i + 1).text;
        if (key == name) {
            plain = value;
            havePlain = true;
        } else if (key == name + '*') {
            plain = value;
            plainExtended = true;
            havePlain = true;
        } else if (key.startsWith(name + '*')) {
            // For "filename*0*" the rest is "0*": the trailing star marks the value as
            // percent-encoded and is cut off, leaving piece 0. A rest that is not a number is
            // ignored.
            QByteArray rest = key.mid(name.size() + 1);
            const bool extended = rest.endsWith('*');
            if (extended)
                rest.chop(1);
            bool ok = false;
            const int n = rest.toInt(&ok);
            if (ok)
                pieces.insert(n, {value, extended});
        }
    }
    if (!pieces.isEmpty()) {
        // The charset prefix stands on the first piece only; the pieces join before decoding.
        const bool extended = pieces.first().second;
        QByteArray joined;
        for (auto it = pieces.cbegin(); it != pieces.cend(); ++it)
            joined += it.value().first;
        return DecodeParameterValue(joined, extended);
    }
    return havePlain ? DecodeParameterValue(plain, plainExtended) : QString();
}

// Walks the structure depth first and builds section numbers on the way down. In a mixed message
// whose first child is an alternative of two texts and whose second is a document, the texts get
// "1.1" and "1.2" and the document "2". An enclosed message is listed as one attachment and its
// own parts are not entered.
void CollectAttachments(const ImapValue& part, const QByteArray& section, QList<MailAttachmentPart>& out)
{
    if (!part.IsList() || part.Count() == 0)
        return;
    if (part.At(0).IsList()) { // multipart: the children, then the subtype
        int n = 0;
        for (const ImapValue& child : part.items) {
            // The children come first in a multipart, so the first member that is not a list is
            // the subtype and ends them.
            if (!child.IsList())
                break;
            ++n;
            CollectAttachments(child, section.isEmpty() ? QByteArray::number(n) : section + '.' + QByteArray::number(n), out);
        }
        return;
    }
    const QByteArray type = part.At(0).text.toLower();
    const QByteArray subtype = part.At(1).text.toLower();
    const bool isText = type == "text";
    const bool isMessage = type == "message" && subtype == "rfc822";
    // The extension data starts after the type's own fields.
    const qsizetype dispositionIndex = isText ? 9 : isMessage ? 11 : 8;
    // Servers may leave the extension data out; At then gives NIL, and the part is judged by its
    // "name" parameter alone.
    const ImapValue& disposition = part.At(dispositionIndex);
    const QByteArray dispositionType = disposition.IsList() ? disposition.At(0).text.toLower() : QByteArray();
    QString name = disposition.IsList() ? ParameterValue(disposition.At(1), "filename") : QString();
    if (name.isEmpty())
        name = ParameterValue(part.At(2), "name");
    if (name.isEmpty() && isMessage)
        name = DecodeHeaderText(part.At(7).At(1).text); // the enclosed message's subject
    if (dispositionType != "attachment" && name.isEmpty() && !isMessage)
        return;
    MailAttachmentPart a;
    // A message that is not multipart has its only part at section 1, though no number was built
    // on the way.
    a.section = section.isEmpty() ? QByteArray("1") : section;
    a.fileName = name;
    a.encodedSize = part.At(6).Number();
    a.encoding = part.At(5).text.toLower();
    out.append(a);
}

} // namespace

// Letters add up, so their order and repeats do not matter: "lr" gives 0x400 | 0x1 = 0x401. Any
// one of t, e and d sets both delete bits.
quint32 PermissionBitsFromImapRights(const QByteArray& rights)
{
    using namespace MailRights;
    quint32 bits = 0;
    for (const char c : rights) {
        switch (c) {
        case 'l': bits |= Visible; break;
        case 'r': bits |= ReadAny; break;
        case 'i': bits |= Create; break;
        case 'w': bits |= EditOwned | EditAny; break;
        case 'k':
        case 'c': bits |= CreateSubfolder; break;
        case 't':
        case 'e':
        case 'd': bits |= DeleteOwned | DeleteAny; break;
        case 'a': bits |= Owner; break;
        default: break;
        }
    }
    return bits;
}

int RuleActionFromSieve(const QString& command, const QStringList& tags, const QStringList& strings)
{
    using namespace MailRuleAction;
    const QString c = command.toLower();
    if (c == QLatin1String("fileinto"))
        return tags.contains(QStringLiteral(":copy"), Qt::CaseInsensitive) ? Copy : Move;
    if (c == QLatin1String("redirect"))
        return Forward;
    if (c == QLatin1String("vacation"))
        return OofReply;
    if (c == QLatin1String("reject") || c == QLatin1String("ereject"))
        return Bounce;
    if (c == QLatin1String("discard"))
        return Delete;
    // One string may hold several flags separated by blanks, so "\Flagged \Seen" is split before
    // comparing and gives MarkAsRead.
    if (c == QLatin1String("addflag") || c == QLatin1String("setflag")) {
        for (const QString& s : strings) {
            for (const QString& flag : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (flag.compare(QLatin1String("\\Seen"), Qt::CaseInsensitive) == 0)
                    return MarkAsRead;
            }
        }
        return Tag;
    }
    return None;
}

bool IsUnreadFromFlags(const QList<QByteArray>& flags)
{
    return !HasFlag(flags, "\\Seen");
}

int LastVerbFromFlags(const QList<QByteArray>& flags)
{
    if (HasFlag(flags, "$Forwarded"))
        return MailVerb::Forward;
    if (HasFlag(flags, "\\Answered"))
        return MailVerb::ReplyToSender;
    return 0;
}

// A header with an unknown value does not always end the search: an Importance that is none of the
// three words falls through to X-Priority, while any X-Priority that is not empty decides.
int PriorityFromHeaders(const QByteArray& headers)
{
    const QByteArray importance = HeaderValue(headers, "Importance").toLower();
    if (importance.startsWith("high"))
        return 2;
    if (importance.startsWith("low"))
        return 0;
    if (importance.startsWith("normal"))
        return 1;
    const QByteArray xPriority = HeaderValue(headers, "X-Priority");
    if (!xPriority.isEmpty()) {
        // Only the first character counts, since the value often carries a word after it, as in "1
        // (Highest)".
        const char digit = xPriority.at(0);
        if (digit == '1' || digit == '2')
            return 2;
        if (digit == '4' || digit == '5')
            return 0;
        return 1;
    }
    const QByteArray priority = HeaderValue(headers, "Priority").toLower();
    if (priority.startsWith("urgent"))
        return 2;
    if (priority.startsWith("non-urgent"))
        return 0;
    return 1;
}

// The order of the table decides, not that of the attributes: a folder marked both \Trash and
// \Sent becomes "sent items".
QString WellKnownNameFromSpecialUse(const QList<QByteArray>& attributes)
{
    static const QList<QPair<const char*, const char*>> roles = {
        {"\\Sent", "sent items"}, {"\\Trash", "deleted items"}, {"\\Junk", "junk e-mail"}, {"\\Drafts", "drafts"}};
    for (const auto& [attribute, name] : roles) {
        if (HasFlag(attributes, attribute))
            return QString::fromLatin1(name);
    }
    return {};
}

QDateTime ParseInternalDate(const QByteArray& text)
{
    // "dd-Mon-yyyy hh:mm:ss +zzzz", the day possibly with a leading blank.
    static const char* months[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    // Trimming removes the leading blank of a one-digit day, which would otherwise split off as an
    // empty fourth part.
    const QList<QByteArray> parts = text.trimmed().split(' ');
    if (parts.size() != 3)
        return {};
    const QList<QByteArray> date = parts.at(0).split('-');
    const QList<QByteArray> time = parts.at(1).split(':');
    const QByteArray zone = parts.at(2);
    if (date.size() != 3 || time.size() != 3 || zone.size() != 5)
        return {};
    // Stays 0 for an unknown month name, which makes the date below invalid.
    int month = 0;
    for (int m = 0; m < 12; ++m) {
        if (date.at(1).compare(months[m], Qt::CaseInsensitive) == 0)
            month = m + 1;
    }
    const QDate d(date.at(2).toInt(), month, date.at(0).toInt());
    const QTime t(time.at(0).toInt(), time.at(1).toInt(), time.at(2).toInt());
    const int sign = zone.at(0) == '-' ? -1 : 1;
    // The sign applies to hours and minutes together: "-0530" gives -(5 * 3600 + 30 * 60) = -19800
    // seconds.
    const int offset = sign * (zone.mid(1, 2).toInt() * 3600 + zone.mid(3, 2).toInt() * 60);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t, Qt::OffsetFromUTC, offset);
}

// Blanks and folds are reduced to single spaces first, so that a trailing comment is found by " ("
// and cut off before Qt parses the rest.
QDateTime ParseHeaderDate(const QByteArray& text)
{
    QByteArray t = text.simplified();
    const qsizetype comment = t.indexOf(" (");
    if (comment > 0)
        t.truncate(comment); // "+0000 (UTC)"
    return QDateTime::fromString(QString::fromLatin1(t), Qt::RFC2822Date);
}

QList<MailAttachmentPart> AttachmentsFromBodyStructure(const ImapValue& bodyStructure)
{
    QList<MailAttachmentPart> out;
    CollectAttachments(bodyStructure, QByteArray(), out);
    return out;
}

qint64 EstimatedDecodedSize(qint64 encodedSize, const QByteArray& encoding)
{
    if (encoding.toLower() != "base64")
        return encodedSize;
    // Multiplies before dividing to keep the integer result close: 7800 encoded bytes give 7600
    // characters and then 5700 bytes. Padding is not known here, so the result can be slightly too
    // high.
    const qint64 characters = encodedSize * 76 / 78; // 76 characters and a line break per line
    return characters * 3 / 4;
}
