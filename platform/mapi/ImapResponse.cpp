/*
 * Turns the raw bytes of one server response into an ImapResponse: its kind and tag, then either a
 * status with code and text or a tree of values. ParseImapResponse splits off the first words and
 * hands the rest to ParseStatusText or to the Tokenizer, whose ReadUntil and ReadValue call each
 * other for nested lists. Damaged input mostly gives nil, empty or -1 results instead of errors;
 * only too deep nesting throws. The lookups on the finished tree work the same way, so callers can
 * ask for items that may be absent.
 */
#include "platform/mapi/ImapResponse.h"

#include "platform/mapi/MailError.h"

namespace {

// Deeper than any structure a mail server describes (servers stop nesting message parts at
// about a hundred levels); a response nested deeper is refused rather than read at the cost
// of the stack.
constexpr int kMaxNesting = 256;

// One shared value lets At and ImapPairValue return a reference even when nothing is found, and
// lets lookups be chained without a check at each step.
const ImapValue& NilValue()
{
    static const ImapValue nil;
    return nil;
}

bool IsAtomChar(char c)
{
    return c != ' ' && c != '(' && c != ')' && c != '"' && c != '{' && c != '\r' && c != '\n';
}

// Reads values from left to right, with m_pos on the next unread byte. It keeps only a reference
// to the text, which must outlive it.
class Tokenizer
{
public:
    Tokenizer(const QByteArray& text, qsizetype from) : m_text(text), m_pos(from) {}

    // Reads values up to `close`, or to the end of the text, so a list cut short still yields the
    // items it had. The text ("a" NIL {3}, a line end, xyz) becomes one list holding the string a,
    // a nil and the string xyz.
    QList<ImapValue> ReadUntil(char close)
    {
        QList<ImapValue> values;
        while (true) {
            SkipBlanks();
            if (m_pos >= m_text.size())
                return values;
            const char c = m_text.at(m_pos);
            if (c == close) {
                ++m_pos;
                return values;
            }
            if (c == ')') { // a stray closing parenthesis ends nothing here
                ++m_pos;
                continue;
            }
            values.append(ReadValue());
        }
    }

private:
    void SkipBlanks()
    {
        while (m_pos < m_text.size() && (m_text.at(m_pos) == ' ' || m_text.at(m_pos) == '\r' || m_text.at(m_pos) == '\n'))
            ++m_pos;
    }

    ImapValue ReadValue()
    {
        ImapValue v;
        const char c = m_text.at(m_pos);
        if (c == '(') {
            // The check stands before the recursion, so 256 nested lists are read and the next one
            // throws.
            if (m_depth == kMaxNesting)
                throw MailError(QStringLiteral("The mail server sent a response nested more than %1 levels deep.").arg(kMaxNesting));
            ++m_pos;
            ++m_depth;
            v.type = ImapValue::Type::List;
            v.items = ReadUntil(')');
            --m_depth;
        } else if (c == '"') {
            v.type = ImapValue::Type::String;
            // The second form, a tilde before the brace, marks a literal that may hold binary
            // data; it is read the same way.
            v.text = ReadQuoted();
        } else if (c == '{' || (c == '~' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == '{')) {
            v.type = ImapValue::Type::String;
            v.text = ReadLiteral();
        } else {
            v.text = ReadAtom();
            // Only a bare NIL, in any case, is nil; a quoted "NIL" was read above and stays a
            // string.
            v.type = v.text.compare("NIL", Qt::CaseInsensitive) == 0 ? ImapValue::Type::Nil : ImapValue::Type::Atom;
            if (v.IsNil())
                v.text.clear();
        }
        return v;
    }

    QByteArray ReadQuoted()
    {
        QByteArray out;
        ++m_pos; // the opening quote
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos++);
            if (c == '"')
                break;
            // A backslash gives the next byte as it stands, so a\"b inside the quotes becomes a"b.
            if (c == '\\' && m_pos < m_text.size())
                out.append(m_text.at(m_pos++));
            else
                out.append(c);
        }
        return out;
    }

    // Reads {5}, a line end and hello as the five bytes hello. The content is taken by count and
    // never scanned, so quotes, parentheses and line ends in it mean nothing. An unreadable or
    // negative length counts as 0.
    QByteArray ReadLiteral()
    {
        if (m_text.at(m_pos) == '~')
            ++m_pos;
        const qsizetype close = m_text.indexOf('}', m_pos);
        if (close < 0) {
            m_pos = m_text.size();
            return {};
        }
        QByteArray digits = m_text.mid(m_pos + 1, close - m_pos - 1);
        if (digits.endsWith('+'))
            digits.chop(1);
        const qint64 length = qMax<qint64>(0, digits.toLongLong());
        m_pos = close + 1;
        if (m_text.mid(m_pos, 2) == "\r\n")
            m_pos += 2;
        else if (m_pos < m_text.size() && m_text.at(m_pos) == '\n')
            ++m_pos;
        const QByteArray bytes = m_text.mid(m_pos, length);
        // Advances by the bytes really taken: when the text ends before the announced length, the
        // position stops at the end.
        m_pos += bytes.size();
        return bytes;
    }

    // An atom, with a bracketed section inside it taken whole ("BODY[HEADER.FIELDS (A B)]<0>").
    QByteArray ReadAtom()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos);
            // Blanks and parentheses inside the brackets would otherwise split the name into
            // several values.
            if (c == '[') {
                const qsizetype close = m_text.indexOf(']', m_pos);
                m_pos = close < 0 ? m_text.size() : close + 1;
                continue;
            }
            if (!IsAtomChar(c))
                break;
            ++m_pos;
        }
        if (m_pos == start) // nothing an atom can hold: step over it
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    const QByteArray& m_text;
    qsizetype m_pos;
    int m_depth = 0;
};

bool IsStatusWord(const QByteArray& word)
{
    const QByteArray w = word.toUpper();
    return w == "OK" || w == "NO" || w == "BAD" || w == "BYE" || w == "PREAUTH";
}

// "[code] text" after a status word.
void ParseStatusText(const QByteArray& rest, ImapResponse& r)
{
    QByteArray text = rest.trimmed();
    if (text.startsWith('[')) {
        // "[UIDVALIDITY 42] ready" gives the code "UIDVALIDITY 42" and the text "ready". Without a
        // closing bracket the whole stays text.
        const qsizetype close = text.indexOf(']');
        if (close > 0) {
            r.code = text.mid(1, close - 1);
            text = text.mid(close + 1).trimmed();
        }
    }
    r.text = text;
}

} // namespace

const ImapValue& ImapValue::At(qsizetype i) const
{
    return i >= 0 && i < items.size() ? items.at(i) : NilValue();
}

QList<ImapValue> ParseImapTokens(const QByteArray& text, qsizetype from)
{
    // No parenthesis closes the outermost level, so a NUL is passed as the closing character.
    return Tokenizer(text, from).ReadUntil('\0');
}

// Treats the list as name, value, name, value and returns the value after the first matching name.
// A last name without a value is ignored.
const ImapValue& ImapPairValue(const ImapValue& list, const QByteArray& name)
{
    for (qsizetype i = 0; i + 1 < list.items.size(); i += 2) {
        if (list.items.at(i).text.compare(name, Qt::CaseInsensitive) == 0)
            return list.items.at(i + 1);
    }
    return NilValue();
}

// Skips leading numbers, since some responses put one before their name: "* 23 EXISTS" gives
// EXISTS, and "* LIST ..." gives LIST.
QByteArray ImapResponse::Name() const
{
    for (const ImapValue& v : data) {
        bool isNumber = false;
        v.text.toLongLong(&isNumber);
        if (!isNumber)
            return v.Upper();
    }
    return {};
}

// Looks only at the first value: 23 for "* 23 EXISTS", and -1 when it is missing or no number.
qint64 ImapResponse::Number() const
{
    bool ok = false;
    const qint64 n = data.isEmpty() ? -1 : data.first().text.toLongLong(&ok);
    return ok ? n : -1;
}

QString ImapResponse::Message() const
{
    // Puts the code back in front, as the server sent it: "[NOPERM] Access denied".
    QByteArray all = text;
    if (!code.isEmpty())
        all = '[' + code + "] " + text;
    return QString::fromUtf8(all.trimmed());
}

// "T3 NO [NOPERM] Denied" becomes a tagged response with tag T3, status NO, code NOPERM and text
// Denied. A line starting with "+" is a continuation and keeps only its text. A tagged line
// without a status word has an empty status, which ImapConnection treats as a refusal.
ImapResponse ParseImapResponse(const QByteArray& raw)
{
    ImapResponse r;
    QByteArray line = raw;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith('+')) {
        r.kind = ImapResponse::Kind::Continuation;
        r.text = line.mid(1).trimmed();
        return r;
    }
    const qsizetype sp = line.indexOf(' ');
    const QByteArray first = sp < 0 ? line : line.left(sp);
    const QByteArray rest = sp < 0 ? QByteArray() : line.mid(sp + 1);
    r.kind = first == "*" ? ImapResponse::Kind::Untagged : ImapResponse::Kind::Tagged;
    if (r.kind == ImapResponse::Kind::Tagged)
        r.tag = first;
    const qsizetype sp2 = rest.indexOf(' ');
    const QByteArray word = sp2 < 0 ? rest : rest.left(sp2);
    if (IsStatusWord(word)) {
        r.status = word.toUpper();
        ParseStatusText(sp2 < 0 ? QByteArray() : rest.mid(sp2 + 1), r);
    } else {
        r.data = ParseImapTokens(rest);
    }
    return r;
}

// Gives the length of the literal announced at the end of a line: 342 for one ending in {342} or
// {342+}. The result -1 means no literal, while 0 is a real, empty one.
qint64 TrailingLiteralLength(const QByteArray& line)
{
    QByteArray l = line;
    while (l.endsWith('\n') || l.endsWith('\r'))
        l.chop(1);
    if (!l.endsWith('}'))
        return -1;
    const qsizetype open = l.lastIndexOf('{');
    if (open < 0)
        return -1;
    QByteArray digits = l.mid(open + 1, l.size() - open - 2);
    if (digits.endsWith('+'))
        digits.chop(1);
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

// Escapes only the quote and the backslash. Other bytes pass unchanged, which is why LoginCommand
// asks QuotableText first and sends the rest as literals.
QByteArray ImapQuoted(const QByteArray& text)
{
    QByteArray out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out.append('\\');
        out.append(c);
    }
    out.append('"');
    return out;
}
