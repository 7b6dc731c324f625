#pragma once
// The mail-enabled user accounts of the domain from the directory, for the mailbox reports,
// the mailbox browser and the store scan: common name, mail address and legacyExchangeDN (and
// the alias, mailNickname, for the scan's logs).

#include <QString>
#include <QStringList>
#include <functional>

struct ServerSettings;

// The user selection of a report filter: all users, or the names listed (exact comparison).
struct DirectoryUserFilter
{
    bool m_bAllUsers = true;
    QStringList m_arrUserNames;
};

// Finds the domain's short name when the settings hold none; false when there is none.
using DomainNameLookup = std::function<bool(QString& domain)>;

// Empties the three lists and fills them in parallel (empty mail and legacy name for a user
// without mail); with a filter that does not cover all users only its users are kept. Binds
// to the settings' directory server with the domain account, or as the running user when no
// domain user is set. 0 on success, when cancelled and when no domain name can be had (from
// the settings or the lookup); otherwise the failing code of the bind or search
// (S_ADS_NOMORE_ROWS when no user matches). Given aliases, it is filled alongside (empty for a
// user without mail, as his legacy name is).
int EnumerateMailboxUsers(QStringList& names, QStringList& mails, QStringList& legacyNames,
                          const ServerSettings* settings, const DirectoryUserFilter* filter,
                          const DomainNameLookup& lookupDomain = {}, QStringList* aliases = nullptr);
