/*
 * Takes distinguished names and LDAP paths apart and puts them together again. ParseDn turns text
 * into RDNs with unescaped values, reading each value through ReadValue, and FormatDn is its
 * counterpart that escapes them. Normalising, comparing and the base test are built on that pair,
 * so differences in blanks, quotes and escapes vanish. ParentDn and FirstRdnText instead cut the
 * original text at the first separator and keep its spelling. The functions share no changing
 * state.
 */
#include "platform/directory/DistinguishedName.h"

namespace {

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

int HexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Reads one attribute value starting at pos, up to the next unescaped "," "+" or ";" (or the
// end); pos ends on that separator. Unescaped blanks at both ends are dropped.
bool ReadValue(const QString& s, qsizetype& pos, QString* value)
{
    while (pos < s.size() && IsBlank(s[pos]))
        ++pos;
    // Bytes are collected until a plain character or the end, because \C3\A9 is one character
    // whose two bytes cannot be decoded apart.
    QByteArray utf8; // hex escapes are UTF-8 bytes
    QString out;
    auto flush = [&]() {
        if (!utf8.isEmpty()) {
            out += QString::fromUtf8(utf8);
            utf8.clear();
        }
    };
    if (pos < s.size() && s[pos] == QLatin1Char('"')) {
        ++pos;
        while (pos < s.size() && s[pos] != QLatin1Char('"')) {
            if (s[pos] == QLatin1Char('\\') && pos + 1 < s.size())
                ++pos;
            out += s[pos++];
        }
        if (pos >= s.size())
            return false;
        ++pos; // closing quote
        while (pos < s.size() && IsBlank(s[pos]))
            ++pos;
        if (pos < s.size() && s[pos] != QLatin1Char(',') && s[pos] != QLatin1Char('+') && s[pos] != QLatin1Char(';'))
            return false;
        *value = out;
        return true;
    }
    // Trailing blanks are trimmed down to keep and no further. For Sales, a backslash and two
    // blanks, the escaped blank sets keep to 6, so the second blank goes and the first stays.
    qsizetype keep = 0; // length of out that must stay (escaped characters)
    bool hexPending = false;
    auto flushHex = [&]() {
        flush();
        if (hexPending)
            keep = out.size();
        hexPending = false;
    };
    while (pos < s.size()) {
        const QChar c = s[pos];
        if (c == QLatin1Char(',') || c == QLatin1Char('+') || c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('\\')) {
            if (pos + 1 >= s.size())
                return false;
            const int h1 = HexValue(s[pos + 1]);
            const int h2 = pos + 2 < s.size() ? HexValue(s[pos + 2]) : -1;
            // \2C reads as 2 * 16 + 12 = 44, a comma. Unless two hex digits follow, the character
            // after the backslash is taken literally, as in \, itself.
            if (h1 >= 0 && h2 >= 0) { // a UTF-8 byte; a character may take several
                utf8.append(static_cast<char>(h1 * 16 + h2));
                hexPending = true;
                pos += 3;
            } else {
                flushHex();
                out += s[pos + 1];
                keep = out.size();
                pos += 2;
            }
            continue;
        }
        flushHex();
        out += c;
        ++pos;
    }
    flushHex();
    qsizetype end = out.size();
    while (end > keep && IsBlank(out[end - 1]))
        --end;
    *value = out.left(end);
    return true;
}

} // namespace

// rdns may be null when only the validity matters, and it is written only on success.
bool ParseDn(const QString& dn, QList<Rdn>* rdns)
{
    QList<Rdn> result;
    qsizetype pos = 0;
    const QString s = dn;
    auto skipBlanks = [&]() {
        while (pos < s.size() && IsBlank(s[pos]))
            ++pos;
    };
    skipBlanks();
    if (pos >= s.size()) {
        if (rdns)
            rdns->clear();
        return true;
    }
    Rdn current;
    while (true) {
        skipBlanks();
        const qsizetype eq = s.indexOf(QLatin1Char('='), pos);
        if (eq < 0)
            return false;
        // A part without its own = runs into the next one: in CN=a,b,DC=x the second type reads as
        // b,DC and is refused for the comma in it.
        const QString type = s.mid(pos, eq - pos).trimmed();
        if (type.isEmpty() || type.contains(QLatin1Char(',')) || type.contains(QLatin1Char('+')))
            return false;
        pos = eq + 1;
        QString value;
        if (!ReadValue(s, pos, &value))
            return false;
        current.append(RdnPart{type, value});
        if (pos >= s.size()) {
            result.append(current);
            break;
        }
        const QChar sep = s[pos++];
        // After a + the next part joins the same RDN: a=1+b=2,c=3 gives two RDNs, the first with
        // two parts.
        if (sep == QLatin1Char('+'))
            continue;
        result.append(current);
        current.clear();
        skipBlanks();
        if (pos >= s.size())
            return false; // a trailing separator
    }
    if (rdns)
        *rdns = result;
    return true;
}

QString EscapeDnValue(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const bool special = c == QLatin1Char(',') || c == QLatin1Char('+') || c == QLatin1Char('"') ||
                             c == QLatin1Char('\\') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
                             c == QLatin1Char(';') || c == QLatin1Char('=');
        if (c.unicode() == 0) {
            out += QStringLiteral("\\00");
            continue;
        }
        // ReadValue drops unescaped blanks at both ends, so without these backslashes a value
        // would not survive being formatted and parsed again.
        if (special || (i == 0 && (c == QLatin1Char('#') || c == QLatin1Char(' '))) ||
            (i == value.size() - 1 && c == QLatin1Char(' ')))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString EscapeFilterValue(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    // A single pass over the input, so that the backslashes added here are not escaped a second
    // time.
    for (QChar c : value) {
        switch (c.unicode()) {
        case '*': out += QStringLiteral("\\2a"); break;
        case '(': out += QStringLiteral("\\28"); break;
        case ')': out += QStringLiteral("\\29"); break;
        case '\\': out += QStringLiteral("\\5c"); break;
        case 0: out += QStringLiteral("\\00"); break;
        default: out += c;
        }
    }
    return out;
}

QString FormatDn(const QList<Rdn>& rdns)
{
    QStringList parts;
    for (const Rdn& rdn : rdns) {
        QStringList avas;
        for (const RdnPart& p : rdn)
            avas << p.type + QLatin1Char('=') + EscapeDnValue(p.value);
        parts << avas.join(QLatin1Char('+'));
    }
    return parts.join(QLatin1Char(','));
}

QString NormalizeDn(const QString& dn)
{
    QList<Rdn> rdns;
    if (!ParseDn(dn, &rdns))
        return dn;
    return FormatDn(rdns);
}

// Text that is not a DN still gets a key, trimmed and in lower case, so that such names can be
// compared as plain strings.
QString DnKey(const QString& dn)
{
    QList<Rdn> rdns;
    if (!ParseDn(dn, &rdns))
        return dn.trimmed().toLower();
    for (Rdn& rdn : rdns)
        for (RdnPart& p : rdn) {
            p.type = p.type.toLower();
            p.value = p.value.toLower();
        }
    return FormatDn(rdns);
}

bool DnEqual(const QString& a, const QString& b)
{
    return DnKey(a) == DnKey(b);
}

namespace {

// Position of the first comma that separates RDNs, or -1.
qsizetype FirstSeparator(const QString& dn)
{
    bool quoted = false;
    for (qsizetype i = 0; i < dn.size(); ++i) {
        const QChar c = dn[i];
        // The character after a backslash cannot separate: in CN=Sales\, Store,OU=x the comma at
        // index 9 is skipped and 16 is returned.
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(';')))
            return i;
    }
    return -1;
}

} // namespace

QString ParentDn(const QString& dn)
{
    const qsizetype sep = FirstSeparator(dn);
    return sep < 0 ? QString() : dn.mid(sep + 1).trimmed();
}

QString FirstRdnText(const QString& dn)
{
    const qsizetype sep = FirstSeparator(dn);
    return (sep < 0 ? dn : dn.left(sep)).trimmed();
}

QString FirstRdnValue(const QString& dn)
{
    // For a multi-valued RDN this is the value of its first part. Text that does not parse gives
    // an empty string, just as an empty value does.
    QList<Rdn> rdns;
    if (!ParseDn(FirstRdnText(dn), &rdns) || rdns.isEmpty() || rdns.first().isEmpty())
        return QString();
    return rdns.first().first().value;
}

bool DnIsUnder(const QString& dn, const QString& base)
{
    const QString key = DnKey(dn);
    const QString baseKey = DnKey(base);
    if (baseKey.isEmpty())
        return true;
    // The added comma makes the match start at an RDN, so dc=ab is not under dc=b. An = inside a
    // value is escaped in the keys, so the end of a value cannot pass for an RDN.
    return key == baseKey || key.endsWith(QLatin1Char(',') + baseKey);
}

bool ParseLdapPath(const QString& path, LdapPath* out)
{
    static const QString kPrefix = QStringLiteral("LDAP:");
    if (!path.startsWith(kPrefix, Qt::CaseInsensitive))
        return false;
    QString rest = path.mid(kPrefix.size());
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    LdapPath p;
    QString dnPart;
    // A server that is an LDIF file keeps its slashes: it ends at ".ldif".
    qsizetype ldifEnd = -1;
    for (qsizetype i = rest.indexOf(QLatin1String(".ldif"), 0, Qt::CaseInsensitive); i >= 0;
         i = rest.indexOf(QLatin1String(".ldif"), i + 1, Qt::CaseInsensitive)) {
        // The suffix counts only at the end or before a slash: exports/dir.ldif/CN=a gives the
        // server exports/dir.ldif and the DN CN=a.
        const qsizetype end = i + 5;
        if (end == rest.size() || rest[end] == QLatin1Char('/')) {
            ldifEnd = end;
            break;
        }
    }
    if (ldifEnd > 0) {
        p.server = rest.left(ldifEnd);
        dnPart = rest.mid(ldifEnd + 1);
    } else {
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        const QString first = slash < 0 ? rest : rest.left(slash);
        // An = before the first slash means that no server is named. The whole rest is then the
        // DN, even when that slash is an escaped one inside a value.
        if (first.contains(QLatin1Char('='))) {
            dnPart = rest; // serverless "LDAP://CN=..."
        } else {
            p.server = first;
            dnPart = slash < 0 ? QString() : rest.mid(slash + 1);
        }
    }
    // The DN is handed out with plain slashes; BuildLdapPath puts the backslashes back.
    dnPart.replace(QLatin1String("\\/"), QLatin1String("/"));
    if (dnPart.compare(QLatin1String("rootDSE"), Qt::CaseInsensitive) == 0) {
        p.rootDse = true;
        p.hasDn = true;
    } else if (!dnPart.trimmed().isEmpty()) {
        if (!ParseDn(dnPart, nullptr))
            return false;
        p.dn = dnPart.trimmed();
        p.hasDn = true;
    }
    if (p.server.isEmpty() && !p.hasDn && !rest.isEmpty())
        return false;
    if (out)
        *out = p;
    return true;
}

QString BuildLdapPath(const QString& server, const QString& dn)
{
    QString d = dn;
    d.replace(QLatin1String("/"), QLatin1String("\\/"));
    if (server.isEmpty())
        return QStringLiteral("LDAP://") + d;
    if (d.isEmpty())
        return QStringLiteral("LDAP://") + server;
    return QStringLiteral("LDAP://") + server + QLatin1Char('/') + d;
}
