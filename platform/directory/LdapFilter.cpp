/*
 * Turns the text of an LDAP search filter into a tree of FilterNode and tests directory entries
 * against that tree in memory. ParseLdapFilter first brings the text into canonical form, then a
 * recursive-descent parser builds the tree, decoding escapes only after it has split the text at
 * its operators and wildcards. FilterMatches walks the finished tree: the logical nodes recurse,
 * and the leaves fetch an attribute's values and succeed as soon as one value passes. Equality
 * depends on the attribute's syntax, while ordering and substring tests look only at the values.
 */
#include "platform/directory/LdapFilter.h"

#include "platform/directory/AttributeSyntax.h"
#include "platform/directory/DistinguishedName.h"

namespace {

// Holds one cursor, m_pos, that moves only forward. After a failure both the cursor and the node
// are left half done, so the result must be dropped and the parser not reused.
class Parser
{
public:
    explicit Parser(const QString& text) : m_s(text) {}

    bool Parse(FilterNode* node)
    {
        if (!ParseFilter(node))
            return false;
        SkipBlanks();
        // Text left over after the outer filter is an error, so "(a=1)(b=2)" is refused.
        return m_pos == m_s.size();
    }

private:
    void SkipBlanks()
    {
        while (m_pos < m_s.size() && m_s[m_pos].isSpace())
            ++m_pos;
    }

    // Reads one parenthesised filter and leaves the cursor just after its closing parenthesis,
    // which lets the loop for "&" and "|" look straight at the next sibling. ParseItem and the
    // operator branches stop before that parenthesis; the check at the end consumes it for all of
    // them.
    bool ParseFilter(FilterNode* node)
    {
        SkipBlanks();
        if (m_pos >= m_s.size() || m_s[m_pos] != QLatin1Char('('))
            return false;
        ++m_pos;
        SkipBlanks();
        if (m_pos >= m_s.size())
            return false;
        const QChar c = m_s[m_pos];
        if (c == QLatin1Char('&') || c == QLatin1Char('|')) {
            node->kind = c == QLatin1Char('&') ? FilterNode::And : FilterNode::Or;
            ++m_pos;
            SkipBlanks();
            while (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char('(')) {
                FilterNode child;
                if (!ParseFilter(&child))
                    return false;
                node->children.append(child);
                SkipBlanks();
            }
            // An empty list such as "(&)" is refused, so a parsed And or Or has at least one
            // child.
            if (node->children.isEmpty())
                return false;
        } else if (c == QLatin1Char('!')) {
            node->kind = FilterNode::Not;
            ++m_pos;
            FilterNode child;
            if (!ParseFilter(&child))
                return false;
            // Exactly one child is stored; FilterMatches relies on it when it takes the first
            // child without a check.
            node->children.append(child);
            SkipBlanks();
        } else if (!ParseItem(node)) {
            return false;
        }
        if (m_pos >= m_s.size() || m_s[m_pos] != QLatin1Char(')'))
            return false;
        ++m_pos;
        return true;
    }

    // The raw assertion value up to the closing parenthesis; escapes checked, not decoded.
    bool ReadRawValue(QString* raw)
    {
        const qsizetype start = m_pos;
        while (m_pos < m_s.size() && m_s[m_pos] != QLatin1Char(')')) {
            if (m_s[m_pos] == QLatin1Char('(')) // must be escaped
                return false;
            if (m_s[m_pos] == QLatin1Char('\\')) {
                // Both hex digits must exist here, because Unescape converts them without checking
                // the result.
                if (m_pos + 2 >= m_s.size() || !IsHex(m_s[m_pos + 1]) || !IsHex(m_s[m_pos + 2]))
                    return false;
                m_pos += 3;
                continue;
            }
            ++m_pos;
        }
        *raw = m_s.mid(start, m_pos - start);
        // Stopping at the end of the text means the closing parenthesis is missing.
        return m_pos < m_s.size();
    }

    static bool IsHex(QChar c)
    {
        const ushort u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    }

    // Works on bytes because an escape can stand for any octet, not just a character: "\2a"
    // becomes the single byte 0x2A, an asterisk. Other characters are added as UTF-8.
    static QByteArray Unescape(const QString& raw)
    {
        QByteArray out;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == QLatin1Char('\\') && i + 2 < raw.size()) {
                out.append(static_cast<char>(raw.mid(i + 1, 2).toInt(nullptr, 16)));
                i += 2;
            } else {
                out.append(QString(raw[i]).toUtf8());
            }
        }
        return out;
    }

    bool ParseItem(FilterNode* node)
    {
        // attribute [":dn"] [":" rule] operator value
        const qsizetype start = m_pos;
        // The attribute part ends at the first operator character; meeting a parenthesis or the
        // end first means there is no operator.
        while (m_pos < m_s.size() && m_s[m_pos] != QLatin1Char('=') && m_s[m_pos] != QLatin1Char('>') &&
               m_s[m_pos] != QLatin1Char('<') && m_s[m_pos] != QLatin1Char('~') && m_s[m_pos] != QLatin1Char(')') &&
               m_s[m_pos] != QLatin1Char('('))
            ++m_pos;
        if (m_pos >= m_s.size() || m_s[m_pos] == QLatin1Char(')') || m_s[m_pos] == QLatin1Char('('))
            return false;
        QString left = m_s.mid(start, m_pos - start).trimmed();
        const QChar op = m_s[m_pos];
        // ">", "<" and "~" are operators only when "=" follows, so "(a>5)" is refused and "(a>=5)"
        // accepted.
        if (op != QLatin1Char('=')) {
            if (m_pos + 1 >= m_s.size() || m_s[m_pos + 1] != QLatin1Char('='))
                return false;
            m_pos += 2;
        } else {
            ++m_pos;
        }
        QString raw;
        if (!ReadRawValue(&raw))
            return false;
        // The colon of ":=" is still at the end of the left part, since the scan stopped at "=".
        if (op == QLatin1Char('=') && left.endsWith(QLatin1Char(':'))) {
            // extensible match: attr[:dn][:rule]:=value
            left.chop(1);
            QStringList parts = left.split(QLatin1Char(':'));
            node->kind = FilterNode::Extensible;
            // "userAccountControl:1.2.840.113556.1.4.803:=2" gives the attribute, then the rule.
            // With a leading colon the first part is empty, which is allowed as long as a rule
            // follows.
            node->attribute = parts.takeFirst();
            for (const QString& p : parts) {
                if (p.compare(QLatin1String("dn"), Qt::CaseInsensitive) == 0)
                    node->dnAttributes = true;
                else
                    node->matchingRule = p;
            }
            node->value = Unescape(raw);
            return !node->attribute.isEmpty() || !node->matchingRule.isEmpty();
        }
        if (left.isEmpty() || left.contains(QLatin1Char(' ')))
            return false;
        node->attribute = left;
        if (op == QLatin1Char('>')) {
            node->kind = FilterNode::GreaterOrEqual;
        } else if (op == QLatin1Char('<')) {
            node->kind = FilterNode::LessOrEqual;
        } else if (op == QLatin1Char('~')) {
            // The wildcard tests come after this branch, so an asterisk is a plain character in
            // the values of "~=", ">=" and "<=".
            node->kind = FilterNode::Approx;
        } else if (raw == QLatin1String("*")) {
            node->kind = FilterNode::Present;
            return true;
        } else if (raw.contains(QLatin1Char('*'))) {
            // The split must come before decoding, or an escaped asterisk would act as a wildcard:
            // "a\2a*b" gives the initial part "a*" and the final part "b".
            node->kind = FilterNode::Substring;
            const QStringList pieces = raw.split(QLatin1Char('*'));
            node->initial = Unescape(pieces.first());
            node->final = Unescape(pieces.last());
            // The first and last pieces are already taken, and empty ones from doubled asterisks
            // add no condition: "a*b**c" leaves only "b" here.
            for (qsizetype i = 1; i + 1 < pieces.size(); ++i)
                if (!pieces[i].isEmpty())
                    node->any.append(Unescape(pieces[i]));
            return true;
        } else {
            node->kind = FilterNode::Equal;
        }
        node->value = Unescape(raw);
        return true;
    }

    QString m_s;
    qsizetype m_pos = 0;
};

// The values of an attribute of an entry, with the DN as "distinguishedName".
QList<QByteArray> ValuesOf(const DirEntry& entry, const QString& attribute)
{
    // A stored attribute wins; the entry's own DN is used only when no "distinguishedName" was
    // delivered with it.
    if (const DirAttribute* a = entry.Find(attribute))
        return a->values;
    if (attribute.compare(QLatin1String("distinguishedName"), Qt::CaseInsensitive) == 0)
        return {entry.dn.toUtf8()};
    return {};
}

QString Fold(const QByteArray& v) { return QString::fromUtf8(v).trimmed().toCaseFolded(); }

// A category given by its short name: the category DN's first value without its hyphens
// ("ms-Exch-Private-MDB" for msExchPrivateMDB); users are persons, as in Active Directory.
bool CategoryMatches(const QByteArray& stored, const QByteArray& asserted)
{
    const QString a = QString::fromUtf8(asserted).trimmed();
    const QString s = QString::fromUtf8(stored).trimmed();
    if (a.contains(QLatin1Char('=')))
        return DnEqual(s, a);
    if (s.compare(a, Qt::CaseInsensitive) == 0)
        return true;
    // A stored category that is not a DN is itself taken as the short name.
    QString shortName = s.contains(QLatin1Char('=')) ? FirstRdnValue(s) : s;
    shortName.remove(QLatin1Char('-'));
    QString wanted = a;
    if (wanted.compare(QLatin1String("user"), Qt::CaseInsensitive) == 0)
        wanted = QStringLiteral("person");
    return shortName.compare(wanted, Qt::CaseInsensitive) == 0;
}

bool ValueEquals(const QString& attribute, const QByteArray& stored, const QByteArray& asserted)
{
    if (attribute.compare(QLatin1String("objectCategory"), Qt::CaseInsensitive) == 0)
        return CategoryMatches(stored, asserted);
    switch (AttributeAdsType(attribute)) {
    case ADSTYPE_DN_STRING:
        return DnEqual(QString::fromUtf8(stored), QString::fromUtf8(asserted));
    case ADSTYPE_INTEGER:
    case ADSTYPE_LARGE_INTEGER: {
        bool ok1 = false, ok2 = false;
        const qint64 a = stored.trimmed().toLongLong(&ok1);
        const qint64 b = asserted.trimmed().toLongLong(&ok2);
        // Numbers compare by value, so "007" equals "7"; if either side is not a number, the text
        // comparison at the end decides.
        if (ok1 && ok2)
            return a == b;
        break;
    }
    case ADSTYPE_OCTET_STRING:
    case ADSTYPE_NT_SECURITY_DESCRIPTOR:
        // Binary values must match byte for byte; trimming or case folding would make different
        // values equal.
        return stored == asserted;
    default:
        break;
    }
    return Fold(stored) == Fold(asserted);
}

// Negative, zero or positive as the stored value sorts before, with or after the asserted one.
// Numbers are tried first whatever the attribute, because as text "9" would sort after "10".
int Compare(const QByteArray& stored, const QByteArray& asserted)
{
    bool ok1 = false, ok2 = false;
    const qint64 a = stored.trimmed().toLongLong(&ok1);
    const qint64 b = asserted.trimmed().toLongLong(&ok2);
    if (ok1 && ok2)
        return a < b ? -1 : (a > b ? 1 : 0);
    return Fold(stored).compare(Fold(asserted));
}

bool SubstringMatches(const FilterNode& node, const QByteArray& stored)
{
    const QString v = Fold(stored);
    const QString initial = Fold(node.initial);
    const QString final = Fold(node.final);
    if (!v.startsWith(initial))
        return false;
    qsizetype pos = initial.size();
    for (const QByteArray& any : node.any) {
        const QString part = Fold(any);
        // Taking the earliest hit leaves the most room for the parts that follow, so no
        // backtracking is needed.
        const qsizetype hit = v.indexOf(part, pos);
        if (hit < 0)
            return false;
        pos = hit + part.size();
    }
    // The length check keeps the final part from reusing characters already matched: "aba" does
    // not match "ab*ba", since one character is left and two are needed.
    return v.size() - pos >= final.size() && v.endsWith(final);
}

} // namespace

// The caller's node is written only on success. It may be null when just the syntax is to be
// checked.
bool ParseLdapFilter(const QString& text, FilterNode* node)
{
    const QString canonical = CanonicalFilterText(text);
    FilterNode n;
    Parser parser(canonical);
    if (!parser.Parse(&n))
        return false;
    if (node)
        *node = n;
    return true;
}

QString CanonicalFilterText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("(objectClass=*)");
    // Outer parentheses may be omitted: "cn=x" becomes "(cn=x)" and "&(a=1)(b=2)" becomes
    // "(&(a=1)(b=2))".
    if (!t.startsWith(QLatin1Char('(')))
        return QLatin1Char('(') + t + QLatin1Char(')');
    return t;
}

bool FilterMatches(const FilterNode& node, const DirEntry& entry)
{
    switch (node.kind) {
    case FilterNode::And:
        for (const FilterNode& c : node.children)
            if (!FilterMatches(c, entry))
                return false;
        return true;
    case FilterNode::Or:
        for (const FilterNode& c : node.children)
            if (FilterMatches(c, entry))
                return true;
        return false;
    case FilterNode::Not:
        return !FilterMatches(node.children.first(), entry);
    case FilterNode::Present:
        // Presence of objectClass holds even for an entry that was read without it, so the filter
        // used for empty text matches every entry.
        return !ValuesOf(entry, node.attribute).isEmpty() ||
               node.attribute.compare(QLatin1String("objectClass"), Qt::CaseInsensitive) == 0;
    default:
        break;
    }
    // A missing attribute gives no values and the test is false, so under a Not it becomes true:
    // "(!(mail=x))" also matches an entry without mail.
    const QList<QByteArray> values = ValuesOf(entry, node.attribute);
    for (const QByteArray& v : values) {
        switch (node.kind) {
        case FilterNode::Equal:
        case FilterNode::Approx:
            if (ValueEquals(node.attribute, v, node.value))
                return true;
            break;
        case FilterNode::Substring:
            if (SubstringMatches(node, v))
                return true;
            break;
        case FilterNode::GreaterOrEqual:
            if (Compare(v, node.value) >= 0)
                return true;
            break;
        case FilterNode::LessOrEqual:
            if (Compare(v, node.value) <= 0)
                return true;
            break;
        case FilterNode::Extensible: {
            bool ok1 = false, ok2 = false;
            // The cast keeps the bit pattern of negative numbers, so a stored -2147483646 still
            // has the bit 2147483648 set.
            const quint64 a = static_cast<quint64>(v.trimmed().toLongLong(&ok1));
            const quint64 b = static_cast<quint64>(node.value.trimmed().toLongLong(&ok2));
            if (node.matchingRule == QLatin1String("1.2.840.113556.1.4.803")) {
                // All asserted bits must be set: a stored 514 (512 + 2) matches 2 but not 3.
                // Asserting 0 matches any number.
                if (ok1 && ok2 && (a & b) == b)
                    return true;
            } else if (node.matchingRule == QLatin1String("1.2.840.113556.1.4.804")) {
                // One common bit is enough, so 514 does match 3 here, and asserting 0 matches
                // nothing.
                if (ok1 && ok2 && (a & b) != 0)
                    return true;
            } else if (ValueEquals(node.attribute, v, node.value)) {
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return false;
}
