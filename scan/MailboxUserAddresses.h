#pragma once
// The mail addresses of the directory's mailbox users by the names a message-tracking log
// gives them where it has no mail address: the X.500 address (the user's legacyExchangeDN,
// which older servers write with "EX:" before it) and the alias (mailNickname). Both compare
// without case. The scan lists the users before it reads the logs; the look-ups are in memory.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <string_view>

class CMailboxUserAddresses
{
public:
    // A user of the directory; one without a mail address is not added. Where two users share
    // a name the first one keeps it.
    void Add(const QString& legacyName, const QString& alias, const QString& mail);
    void Clear();
    bool IsEmpty() const { return m_byLegacyName.isEmpty() && m_byAlias.isEmpty(); }

    // The mail address (UTF-8, valid while the users are kept) of the user whose X.500 address
    // or alias the UTF-8 text is; false, mail unchanged, when no user has it.
    bool MailOfX500(std::string_view address, std::string_view& mail) const;
    bool MailOfAlias(std::string_view alias, std::string_view& mail) const;

private:
    using Names = QHash<QByteArray, QByteArray>;
    static void AddName(Names& names, const QString& name, const QByteArray& mail);
    // The mail address of the name folded into m_key.
    bool FindKey(const Names& names, std::string_view& mail) const;

    Names m_byLegacyName;
    Names m_byAlias;
    mutable QByteArray m_key; // the folded name of the latest look-up
};
