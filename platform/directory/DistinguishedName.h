#pragma once
// Distinguished names, LDAP paths and filter values.
//
// DNs are parsed leniently: blanks around "," "+" and "=" are dropped, so that a name written
// as "CN=InformationStore , CN = EXCH1" means the same as "CN=InformationStore,CN=EXCH1";
// quoted values and hex escapes are understood. Composed DNs escape their values (RFC 4514),
// filter values are escaped by RFC 4515, and nothing has a fixed length.

#include <QList>
#include <QString>
#include <QStringList>

struct RdnPart
{
    QString type;  // as written
    QString value; // unescaped
};
using Rdn = QList<RdnPart>; // several parts for a multi-valued RDN ("a=1+b=2")

// Splits a DN into its RDNs; false when it is not a DN (a part without "=", an empty type,
// a dangling escape). An empty text is the empty DN.
bool ParseDn(const QString& dn, QList<Rdn>* rdns);
// The RFC 4514 text of parsed RDNs: types as written, values escaped.
QString FormatDn(const QList<Rdn>& rdns);
// ParseDn + FormatDn; the text unchanged when it does not parse.
QString NormalizeDn(const QString& dn);
// Whether two DNs name the same object: types and values compared without regard to case.
bool DnEqual(const QString& a, const QString& b);
// The key that DnEqual compares (lower case, normalised).
QString DnKey(const QString& dn);
// The DN of the parent, empty for a one-RDN name; the text after the first unescaped comma.
QString ParentDn(const QString& dn);
// The first RDN as written ("CN=Sales\, Store"), with its blanks trimmed.
QString FirstRdnText(const QString& dn);
// The unescaped value of the first RDN ("Sales, Store").
QString FirstRdnValue(const QString& dn);
// Whether the DN ends with the base DN (or is it).
bool DnIsUnder(const QString& dn, const QString& base);

// RFC 4514 escaping of one attribute value for a DN: "," "+" """ "\" "<" ">" ";" and "="
// get a backslash, a leading "#" or blank and a trailing blank too, NUL becomes "\00".
QString EscapeDnValue(const QString& value);
// RFC 4515 escaping of an assertion value for a filter: "*" "(" ")" "\" and NUL as "\2a"
// "\28" "\29" "\5c" "\00".
QString EscapeFilterValue(const QString& value);

// An ADSI path: "LDAP://host/DN", "LDAP://host/rootDSE", "LDAP://host" or "LDAP://DN".
// The host may carry a port ("dc1:636") or be the path of an LDIF file ("exports/dir.ldif").
// In the DN part of a path a "/" is written "\/".
struct LdapPath
{
    QString server;       // empty for a serverless path
    QString dn;           // the DN with "\/" turned into "/"; empty for the server's default
    bool rootDse = false; // "rootDSE"
    bool hasDn = false;   // the path named a DN (or rootDSE)
};
// False for a text that is not an LDAP path ("LDAP:" prefix, case ignored).
bool ParseLdapPath(const QString& path, LdapPath* out);
// "LDAP://" + server + "/" + dn (with "/" written "\/"); "LDAP://" + dn without a server.
QString BuildLdapPath(const QString& server, const QString& dn);
