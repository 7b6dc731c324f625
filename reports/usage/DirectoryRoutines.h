#pragma once
// The directory routines of the report builders: naming contexts, objects by category, mail
// users, mail groups and their members. Each binds with the caller's account (an empty user
// name binds as the running user, otherwise user and password are passed as they are, so an
// empty password is refused) and asks for secure authentication; failures go into the error
// record's message. Results are appended to the caller's arrays.

#include "data/MailboxUsers.h"
#include "data/Utilities.h"
#include "platform/directory/FormatAdsValue.h"
#include "platform/win/ErrorText.h"

#include <QString>
#include <QStringList>

bool GetConfigurationNamingContext(CErrorInfo& error, const QString& server, const QString& user,
                                   const QString& password, QString& namingContext);
// "LDAP://" + server + "/" + the default naming context.
bool GetDefaultNamingContextPath(CErrorInfo& error, const QString& server, const QString& user, const QString& password,
                                 QString& path);
bool SearchObjectsByCategory(CErrorInfo& error, const QString& basePath, const QString& user, const QString& password,
                             const QString& category, QStringList& names);
// The users with a mail address (not those whose msExchRecipientDisplayType is 10), narrowed
// by the filter: names, mail addresses, mail nicknames and object paths.
bool EnumerateMailUsers(CErrorInfo& error, const QString& server, const QString& user, const QString& password,
                        QStringList& names, QStringList& mails, QStringList& nicknames, QStringList& paths,
                        const DirectoryUserFilter* filter);
// 1 when the user was read and is to be listed, 0 otherwise.
int ReadMailUserAttributes(CErrorInfo& error, const QString& dn, const QString& server, const QString& user,
                           const QString& password, QString& name, QString& mail, QString& nickname, QString& path);
// The mail-enabled groups (and dynamic distribution lists) below a container, depth first.
bool EnumerateMailGroups(CErrorInfo& error, const QString& containerPath, const QString& user, const QString& password,
                         QStringList& groups);
// The same groups with their mail address and their members' nicknames and addresses.
bool EnumerateGroupMembers(CErrorInfo& error, const QString& containerPath, const QString& user,
                           const QString& password, NameList& list);
// Appends the member's nickname and address when it has both; the member is read on the
// given directory server (the container's), never on the Exchange server. Always 1.
int ReadMemberAddresses(CErrorInfo& error, const QString& server, const QString& memberDn, const QString& user,
                        const QString& password, QStringList& nicknames, QStringList& mails);
