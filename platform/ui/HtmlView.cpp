/*
 * Turns a saved message or HTML file into one page for QTextBrowser. SplitPart parts headers from
 * body, and Walk descends through nested multiparts, collecting the page text, a plain-text
 * fallback and the decoded bytes of other parts that have an id or location. Navigate keeps those
 * bytes, and loadResource hands them out when the page refers to them.
 */
#include "platform/ui/HtmlView.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace {

// One part as it was split off; its body is still in its transfer encoding until DecodedBody
// undoes that.
struct MimePart
{
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

// Splits header lines (with folded continuation lines) from the body.
MimePart SplitPart(const QByteArray& bytes)
{
    MimePart part;
    qsizetype pos = 0;
    QByteArray last;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(pos, end - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        pos = end + 1;
        if (line.isEmpty())
            break;
        // A folded line continues the header before it, joined by one space. Indented text with no
        // header before it falls through to the colon test.
        if ((line.startsWith(' ') || line.startsWith('\t')) && !last.isEmpty()) {
            part.headers[last] += ' ' + line.trimmed();
            continue;
        }
        // A line without a name before a colon also throws away the headers read so far.
        // ParseMimeDocument relies on the empty header list: a file that starts with the line
        // <html> is taken as HTML.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            // Not a header: the whole text is a body without headers.
            return MimePart{{}, bytes};
        }
        last = line.left(colon).trimmed().toLower();
        // A repeated header replaces the earlier one, so the last value counts.
        part.headers[last] = line.mid(colon + 1).trimmed();
    }
    part.body = pos < bytes.size() ? bytes.mid(pos) : QByteArray();
    return part;
}

// A parameter of a header value: boundary="x", charset=utf-8.
QByteArray HeaderParameter(const QByteArray& value, const QByteArray& name)
{
    static const QRegularExpression re(QStringLiteral("(?:^|;)\\s*([A-Za-z0-9*-]+)\\s*=\\s*(\"([^\"]*)\"|[^;\\s]*)"));
    auto it = re.globalMatch(QString::fromLatin1(value));
    while (it.hasNext()) {
        const auto m = it.next();
        // Group 2 is the whole value and group 3 the text inside quotes. The test for a leading
        // quote makes charset="" come back empty instead of as two quote characters.
        if (m.captured(1).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return (m.capturedLength(3) > 0 || m.captured(2).startsWith(QLatin1Char('"')) ? m.captured(3) : m.captured(2))
                .toLatin1();
    }
    return {};
}

QByteArray MediaType(const MimePart& part)
{
    // A part that names no type counts as plain text. A value such as "Text/HTML; charset=utf-8"
    // is reduced to "text/html", which the comparisons in Walk need.
    const QByteArray type = part.headers.value("content-type", "text/plain");
    const qsizetype semi = type.indexOf(';');
    return (semi < 0 ? type : type.left(semi)).trimmed().toLower();
}

QByteArray DecodeQuotedPrintable(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '=') {
            out += c;
            continue;
        }
        if (i + 1 < in.size() && (in[i + 1] == '\n' || in[i + 1] == '\r')) {
            // A soft line break.
            i += (in[i + 1] == '\r' && i + 2 < in.size() && in[i + 2] == '\n') ? 2 : 1;
            continue;
        }
        bool ok = false;
        // "=3D" becomes the byte 0x3D; the two digits are skipped here and the equals sign by the
        // loop. When the digits do not parse, the equals sign is kept and what follows is copied
        // as ordinary text.
        const int v = in.mid(i + 1, 2).toInt(&ok, 16);
        if (ok) {
            out += static_cast<char>(v);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray DecodedBody(const MimePart& part)
{
    const QByteArray encoding = part.headers.value("content-transfer-encoding").trimmed().toLower();
    if (encoding == "base64")
        return QByteArray::fromBase64(part.body);
    if (encoding == "quoted-printable")
        return DecodeQuotedPrintable(part.body);
    // Any other encoding, or none, leaves the bytes as they are.
    return part.body;
}

QString DecodedText(const MimePart& part)
{
    const QByteArray bytes = DecodedBody(part);
    const QByteArray charset = HeaderParameter(part.headers.value("content-type"), "charset");
    QStringDecoder decoder(charset.isEmpty() ? "UTF-8" : charset.constData());
    // For a charset Qt does not know, Latin-1 still turns each byte into a character, so the text
    // shows, if with wrong accents.
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QString StripScripts(QString html)
{
    // The shortest match ends at the first closing tag, so the text between two scripts stays.
    static const QRegularExpression script(QStringLiteral("<script\\b[^>]*>.*?</script\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    return html.remove(script);
}

void Walk(const MimePart& part, MimeDocument& doc, QString& plain)
{
    const QByteArray type = MediaType(part);
    if (type.startsWith("multipart/")) {
        const QByteArray boundary = "--" + HeaderParameter(part.headers.value("content-type"), "boundary");
        // Only the two dashes are left when the boundary is missing or empty, and then every line
        // starting with "--" would divide the body.
        if (boundary.size() <= 2)
            return;
        const QList<QByteArray> pieces = part.body.split('\n');
        QByteArray current;
        bool inside = false;
        for (QByteArray line : pieces) {
            const QByteArray bare = line.endsWith('\r') ? line.left(line.size() - 1) : line;
            // A delimiter ends the part before it and starts the next. With boundary x, "--x"
            // opens a part, and "--x--" hands it to Walk and closes the list. Text ahead of the
            // first delimiter or after the closing one is dropped, because inside is false there.
            if (bare.startsWith(boundary)) {
                if (inside)
                    Walk(SplitPart(current), doc, plain);
                current.clear();
                inside = !bare.startsWith(boundary + "--");
                continue;
            }
            // The line keeps its carriage return and gets back the newline that split removed.
            // Delimiters of a nested multipart are collected too, for the inner Walk to find.
            if (inside)
                current += line + '\n';
        }
        return;
    }
    const QByteArray id = part.headers.value("content-id").trimmed();
    const QByteArray location = part.headers.value("content-location").trimmed();
    // The first HTML part with content becomes the page; later ones are kept only under their id
    // or location. A plain-text part with a Content-ID goes there too, since the page may refer to
    // it.
    if (type == "text/html" && doc.html.isEmpty()) {
        doc.html = StripScripts(DecodedText(part));
    } else if (type == "text/plain" && plain.isEmpty() && id.isEmpty()) {
        plain = DecodedText(part);
    } else {
        const QByteArray bytes = DecodedBody(part);
        // References carry the id without brackets: <img1@x> is stored as img1@x, which is the
        // path of cid:img1@x. A part with both an id and a location is stored under both.
        if (!id.isEmpty())
            doc.inlineParts.insert(QString::fromLatin1(id).remove(QLatin1Char('<')).remove(QLatin1Char('>')), bytes);
        if (!location.isEmpty())
            doc.inlineParts.insert(QString::fromLatin1(location), bytes);
    }
}

} // namespace

MimeDocument ParseMimeDocument(const QByteArray& bytes)
{
    MimeDocument doc;
    const MimePart top = SplitPart(bytes);
    if (top.headers.isEmpty()) {
        doc.html = StripScripts(QString::fromUtf8(bytes));
        return doc;
    }
    QString plain;
    Walk(top, doc, plain);
    // Escaping keeps characters such as < from being read as markup, and the pre element keeps the
    // line breaks.
    if (doc.html.isEmpty() && !plain.isEmpty())
        doc.html = QStringLiteral("<pre>") + plain.toHtmlEscaped() + QStringLiteral("</pre>");
    return doc;
}

CHtmlView::CHtmlView(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

void CHtmlView::Navigate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Without this the previous message would stay on screen when the file cannot be opened.
        Clear();
        return;
    }
    MimeDocument doc = ParseMimeDocument(file.readAll());
    // The parts must be in place before setHtml, because the new document asks loadResource for
    // its pictures.
    m_parts = std::move(doc.inlineParts);
    setHtml(doc.html);
}

void CHtmlView::Clear()
{
    m_parts.clear();
    clear();
}

QVariant CHtmlView::loadResource(int type, const QUrl& name)
{
    Q_UNUSED(type);
    // Only what the message carries inside it is shown: no file, no network.
    QString key = name.toString();
    if (name.scheme().compare(QLatin1String("cid"), Qt::CaseInsensitive) == 0)
        key = name.path();
    auto it = m_parts.constFind(key);
    // An unknown key gives an empty result; passing it on to QTextBrowser would let it read local
    // files.
    if (it == m_parts.constEnd())
        return {};
    return it.value();
}
