/*
 * Turns one mail into message bytes on a QIODevice. WriteMimeMessage builds the headers in memory;
 * with no readable attachment they go out with the text body in one write, otherwise a multipart
 * message is opened and WriteAttachment streams the files one after another between boundary
 * lines. Sender, recipients and subject are flattened on their way into the headers, so a line
 * break inside them cannot start a header of its own. The flag `ok` runs through the multipart
 * path: once the device refuses bytes, nothing more is written.
 */
#include "platform/mail/MimeWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace {

// 57 bytes are 19 groups of three, 19 * 4 = 76 characters. It has to stay a multiple of three, or
// padding would appear in the middle of the data.
constexpr int kBase64LineBytes = 57; // 76 characters of base64

bool IsPlainAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// Control characters (CR and LF above all) turned into blanks.
QString FlattenLine(const QString& text)
{
    QString flat = text;
    for (QChar& c : flat)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return flat;
}

// An attachment is read and encoded this many lines at a time.
constexpr qsizetype kAttachmentBlockLines = 16384;

// Base64 of `data` in lines of 76 characters, each ended by CRLF, written into `out` in one
// pass (its old content goes).
void Base64Lines(const char* data, qsizetype size, QByteArray& out)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Rounded up, so a short last line counts too. 100 bytes make 2 lines: 34 groups * 4 = 136
    // characters, plus 2 * 2 for the line ends, 140 in all.
    const qsizetype lines = (size + kBase64LineBytes - 1) / kBase64LineBytes;
    // The size must be exact: the loop writes through a raw pointer without checking for room.
    out.resize((size + 2) / 3 * 4 + lines * 2);
    char* o = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype line = 0; line < size; line += kBase64LineBytes) {
        const qsizetype end = std::min(size, line + kBase64LineBytes);
        qsizetype i = line;
        for (; i + 3 <= end; i += 3) {
            // Three bytes are cut into four 6-bit indexes: 4D 61 6E gives 19, 22, 5, 46, which is
            // "TWFu".
            const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
            *o++ = kAlphabet[v >> 18];
            *o++ = kAlphabet[(v >> 12) & 63];
            *o++ = kAlphabet[(v >> 6) & 63];
            *o++ = kAlphabet[v & 63];
        }
        // The missing bytes count as zero and '=' stands for each absent one: the single byte 4D
        // becomes "TQ==".
        if (i < end) { // one or two bytes left: the last line only
            const unsigned v = unsigned(in[i]) << 16 | (i + 1 < end ? unsigned(in[i + 1]) << 8 : 0u);
            *o++ = kAlphabet[v >> 18];
            *o++ = kAlphabet[(v >> 12) & 63];
            *o++ = i + 1 < end ? kAlphabet[(v >> 6) & 63] : '=';
            *o++ = '=';
        }
        *o++ = '\r';
        *o++ = '\n';
    }
}

QByteArray Base64Lines(const QByteArray& data)
{
    QByteArray out;
    Base64Lines(data.constData(), data.size(), out);
    return out;
}

// The body's text with every line break as CRLF.
QByteArray CrlfText(const QString& text)
{
    // CR LF is reduced first; replacing the lone CRs before it would make two breaks out of one.
    // "a\r\nb\rc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QByteArray out = t.toUtf8();
    out.replace("\n", "\r\n");
    return out;
}

// A text body goes as it is when it is short-lined ASCII; otherwise in base64.
bool BodyNeedsBase64(const QByteArray& crlfBody)
{
    for (char c : crlfBody)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0')
            return true;
    // The split leaves the CR on each line that had a break, so such a line may hold 77 characters
    // of its own. A line starting with "From " is encoded because mbox-style mail stores take it
    // for the start of a new message.
    for (const QByteArray& line : crlfBody.split('\n'))
        if (line.size() > 78 || line.startsWith("From "))
            return true;
    return false;
}

// Both forms end in CRLF, which the multipart message relies on: the next boundary has to begin on
// a line of its own. An empty body stays 7bit and becomes a single CRLF.
QByteArray TextBodyPart(const QString& body)
{
    const QByteArray text = CrlfText(body);
    QByteArray part = "Content-Type: text/plain; charset=utf-8\r\n";
    if (BodyNeedsBase64(text))
        return part + "Content-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(text);
    part += "Content-Transfer-Encoding: 7bit\r\n\r\n" + text;
    if (!text.endsWith("\r\n"))
        part += "\r\n";
    return part;
}

// The file-name parameters of an attachment: a quoted name when it is plain ASCII, otherwise
// the RFC 2231 form (and an encoded word in "name" for readers that know only that).
QByteArray FileNameParameter(const QString& name, const char* parameter, bool encodedWordFallback)
{
    // A quote or a backslash would need escaping inside the quoted form, so such names are kept
    // out of it.
    if (IsPlainAscii(name) && !name.contains(QLatin1Char('"')) && !name.contains(QLatin1Char('\\')))
        return QByteArray("; ") + parameter + "=\"" + name.toLatin1() + "\"";
    if (encodedWordFallback)
        return QByteArray("; ") + parameter + "=\"" + EncodeHeaderText(name).replace("\r\n ", "") + "\"";
    // The two apostrophes enclose an empty language tag. Percent-encoding leaves ASCII only:
    // "ü.pdf" becomes "%C3%BC.pdf".
    return QByteArray("; ") + parameter + "*=UTF-8''" + QUrl::toPercentEncoding(name);
}

// A partial write counts as a failure, like the -1 of a device error.
bool WriteAll(QIODevice& out, const QByteArray& bytes)
{
    return out.write(bytes) == bytes.size();
}

// Streams one attachment; false when the file cannot be opened (nothing written then).
bool WriteAttachment(QIODevice& out, const QString& path, const QByteArray& boundary, bool& ok)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QString name = QFileInfo(path).fileName();
    QByteArray head = "--" + boundary + "\r\n";
    head += "Content-Type: " + ContentTypeForFile(path) + FileNameParameter(name, "name", true) + "\r\n";
    head += "Content-Transfer-Encoding: base64\r\n";
    head += "Content-Disposition: attachment" + FileNameParameter(name, "filename", false) + "\r\n\r\n";
    // When `ok` is already false, neither the head nor the loop below writes anything, yet the
    // result is still true: the file did open, so the caller does not list it as skipped.
    ok = ok && WriteAll(out, head);
    // Whole blocks until the last: a short one in the middle would end a line early.
    QByteArray block(kBase64LineBytes * kAttachmentBlockLines, Qt::Uninitialized);
    // Kept outside the loop so that its memory is used again for each block. A full block of
    // 933,888 bytes becomes 16384 * 78 = 1,277,952.
    QByteArray lines;
    for (bool end = false; ok && !end;) {
        qint64 filled = 0;
        // One read may deliver less than was asked for, so reading goes on until the block is full
        // or nothing more comes.
        while (filled < block.size()) {
            const qint64 n = file.read(block.data() + filled, block.size() - filled);
            if (n <= 0) {
                end = true;
                break;
            }
            filled += n;
        }
        // Reached by an empty file, and by one whose size is an exact multiple of the block.
        if (filled == 0)
            break;
        Base64Lines(block.constData(), filled, lines);
        ok = WriteAll(out, lines);
    }
    return true;
}

} // namespace

QByteArray EncodeHeaderText(const QString& text)
{
    const QString flat = FlattenLine(text);
    if (IsPlainAscii(flat))
        return flat.toLatin1();
    // Encoded words of at most 75 characters, never splitting a character's UTF-8 bytes.
    QByteArray out;
    // The UTF-8 bytes of the encoded word being collected, not yet in base64.
    QByteArray pending;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        // The CRLF and blank fold the header. Readers drop the blank space between neighbouring
        // encoded words, so the text joins up again.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + pending.toBase64() + "?=";
        pending.clear();
    };
    for (qsizetype i = 0; i < flat.size(); ++i) {
        // A surrogate pair is converted as one character; its halves alone have no valid UTF-8.
        qsizetype n = flat.at(i).isHighSurrogate() && i + 1 < flat.size() ? 2 : 1;
        const QByteArray bytes = flat.mid(i, n).toUtf8();
        i += n - 1;
        // 45 bytes give 60 base64 characters, 72 with the 12 of "=?UTF-8?B?" and "?=". Thirty "é"
        // (60 bytes) split into words of 44 and 16 bytes, as a 23rd would make 46.
        if (pending.size() + bytes.size() > 45)
            flush();
        pending += bytes;
    }
    flush();
    return out;
}

QByteArray FormatMailDate(const QDateTime& local)
{
    // Day and month names must be the English ones whatever the user's locale.
    const QLocale c = QLocale::c();
    // In minutes, with the sign written apart from the digits: -12600 seconds are -210 minutes, so
    // "-", 210 / 60 = 03 and 210 % 60 = 30 give "-0330".
    const int offset = local.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(local, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray ContentTypeForFile(const QString& path)
{
    static const struct { const char* ext; const char* type; } kTypes[] = {
        {"doc", "application/msword"}, {"html", "text/html"}, {"htm", "text/html"}, {"csv", "text/csv"},
        {"pdf", "application/pdf"},    {"bmp", "image/bmp"},  {"jpg", "image/jpeg"}, {"png", "image/png"},
        {"txt", "text/plain"},
    };
    // What follows the last dot, in lower case: "Report.PDF" is found as "pdf".
    const QString ext = QFileInfo(path).suffix().toLower();
    for (const auto& t : kTypes)
        if (ext == QLatin1String(t.ext))
            return t.type;
    return "application/octet-stream";
}

bool IsSafeMailAddress(const QString& address)
{
    // No "@" is demanded here, which lets WriteMimeMessage check a bare domain with the same
    // function.
    if (address.isEmpty() || address.trimmed() != address)
        return false;
    for (QChar c : address)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('<') || c == QLatin1Char('>')
            || c == QLatin1Char(',') || c.isSpace())
            return false;
    return true;
}

bool WriteMimeMessage(QIODevice& out, const MailContent& mail, QStringList* skipped)
{
    QByteArray head;
    head += "Date: " + FormatMailDate(mail.date.isValid() ? mail.date : QDateTime::currentDateTime()) + "\r\n";
    head += "From: " + FlattenLine(mail.from).toUtf8() + "\r\n";
    QByteArray to;
    for (const QString& address : mail.to)
        to += (to.isEmpty() ? "" : ",\r\n ") + FlattenLine(address).toUtf8();
    head += "To: " + to + "\r\n";
    head += "Subject: " + EncodeHeaderText(mail.subject) + "\r\n";
    // Everything after the first "@"; empty when there is none, and "localhost" then takes its
    // place in the Message-ID.
    const QString domain = mail.from.section(QLatin1Char('@'), 1);
    head += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@"
            + (IsSafeMailAddress(domain) ? domain.toUtf8() : QByteArray("localhost")) + ">\r\n";
    head += "MIME-Version: 1.0\r\n";

    // Only the files that can be read count as attachments.
    QStringList readable;
    // Sorted out before the headers are finished, because the result decides between a plain text
    // message and a multipart one.
    for (const QString& path : mail.attachments) {
        if (QFileInfo(path).isFile() && QFileInfo(path).isReadable())
            readable << path;
        else if (skipped)
            *skipped << path;
    }
    if (readable.isEmpty())
        return WriteAll(out, head + TextBodyPart(mail.body));

    // Random, so that no line of the body matches it by chance. The "=" in it is why the header
    // has to quote the value.
    const QByteArray boundary = "=_tsn_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    head += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    head += "This is a multi-part message in MIME format.\r\n\r\n";
    head += "--" + boundary + "\r\n" + TextBodyPart(mail.body);
    bool ok = WriteAll(out, head);
    // A file may disappear or become locked after the check above, so one that fails to open now
    // is still reported as skipped.
    for (const QString& path : readable)
        if (!WriteAttachment(out, path, boundary, ok) && skipped)
            *skipped << path;
    return ok && WriteAll(out, "--" + boundary + "--\r\n");
}
