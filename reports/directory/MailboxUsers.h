#pragma once
// The mail-enabled user accounts of the domain from the directory, for the mailbox reports,
// the mailbox browser and the store scan: common name, mail address and legacyExchangeDN.

#include "reports/usage/DirectoryRoutines.h"

#include <QStringList>

struct ServerSettings;

// Empties the three lists and fills them in parallel (empty mail and legacy name for a user
// without mail); with a filter that does not cover all users only its users are kept. Binds
// to the settings' directory server with the domain account, or as the running user when no
// domain user is set. 0 on success, when cancelled and when no domain name can be had;
// otherwise the failing code of the bind or search (S_ADS_NOMORE_ROWS when no user matches).
int EnumerateMailboxUsers(QStringList& names, QStringList& mails, QStringList& legacyNames,
                          const ServerSettings* settings, const DirectoryUserFilter* filter);
