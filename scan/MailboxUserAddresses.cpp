/*
 * Keeps two hash tables, one by X.500 address and one by alias, that lead from a case-folded name
 * to a UTF-8 mail address. Look-ups fold the asked text the same way before searching.
 */
#include "scan/MailboxUserAddresses.h"

#include "platform/sqlserver/EmbeddedFunctions.h"
#include "platform/win/CodePage.h"

void CMailboxUserAddresses::AddName(Names& names, const QString& name, const QByteArray& mail)
{
    if (name.isEmpty())
        return;
    const QByteArray utf8 = name.toUtf8();
    QByteArray key;
    FoldUtf8(BytesView(utf8), key);
    // insert would replace the stored address, so this test is what lets the first user keep a
    // repeated name.
    if (!names.contains(key))
        names.insert(key, mail);
}

void CMailboxUserAddresses::Add(const QString& legacyName, const QString& alias, const QString& mail)
{
    if (mail.isEmpty())
        return;
    const QByteArray utf8 = mail.toUtf8();
    AddName(m_byLegacyName, legacyName, utf8);
    AddName(m_byAlias, alias, utf8);
}

void CMailboxUserAddresses::Clear()
{
    m_byLegacyName.clear();
    m_byAlias.clear();
}

bool CMailboxUserAddresses::FindKey(const Names& names, std::string_view& mail) const
{
    const auto it = names.constFind(m_key);
    if (it == names.constEnd())
        return false;
    mail = BytesView(*it);
    return true;
}

bool CMailboxUserAddresses::MailOfX500(std::string_view address, std::string_view& mail) const
{
    if (m_byLegacyName.isEmpty() || address.empty())
        return false;
    // Folding comes first so that one small-letter test finds the prefix: "EX:/O=Org" becomes
    // "ex:/o=org" and is looked up as "/o=org".
    FoldUtf8(address, m_key);
    // The older servers write the address with its type before it.
    if (m_key.startsWith("ex:"))
        m_key.remove(0, 3);
    return FindKey(m_byLegacyName, mail);
}

bool CMailboxUserAddresses::MailOfAlias(std::string_view alias, std::string_view& mail) const
{
    if (m_byAlias.isEmpty() || alias.empty())
        return false;
    FoldUtf8(alias, m_key);
    return FindKey(m_byAlias, mail);
}
