#pragma once
// LDAP search filters in their string form (RFC 4515): parsed for checking before a search
// is sent, and evaluated against entries held in memory by the LDIF backend.
//
// Matching follows Active Directory: values compare without regard to case, DN-valued
// attributes as DNs, integers as numbers; "objectCategory" accepts the short names of the
// categories ("person", "msExchPrivateMDB") as a domain controller does; the bitwise
// matching rules 1.2.840.113556.1.4.803 (AND) and .804 (OR) are understood.

#include "platform/directory/DirectoryBackend.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

struct FilterNode
{
    enum Kind { And, Or, Not, Equal, Present, Substring, GreaterOrEqual, LessOrEqual, Approx, Extensible };
    Kind kind = Present;
    QList<FilterNode> children;  // And, Or, Not
    QString attribute;
    QByteArray value;            // unescaped assertion value
    QString matchingRule;        // Extensible
    bool dnAttributes = false;   // Extensible ":dn"
    // Substring: the initial part, the middle parts, the final part (empty when absent).
    QByteArray initial;
    QList<QByteArray> any;
    QByteArray final;
};

// Parses a filter; a filter without its outer parentheses ("objectClass=user") is accepted.
// False with no node for a malformed one.
bool ParseLdapFilter(const QString& text, FilterNode* node);
// The filter with its outer parentheses, as it is sent.
QString CanonicalFilterText(const QString& text);
// Whether an entry matches.
bool FilterMatches(const FilterNode& node, const DirEntry& entry);
