#pragma once
// What the set-up wizard reads of the Exchange organisation in the directory: the
// configuration naming context, objects by category, the Exchange servers, an account's
// legacyExchangeDN, the walk over organisations, administrative groups, storage groups and
// stores, the stores' files and limits, and the server's Exchange version.
//
// Account rule of every bind here: the user name and password are passed only when both are
// non-empty; otherwise the bind runs as the running user. Names read from the directory are
// escaped when they are composed into DNs, and values into filters.

#include "platform/directory/AdsTypes.h"
#include "platform/win/SmbShare.h"

#include <QString>
#include <QStringList>
#include <functional>

// The wizard sheet's Exchange version of the chosen server (0 to 3), asked only when an
// administrative group has no storage group. The pages pass their sheet's DetectExchangeVersion.
using ExchangeVersionProbe = std::function<int()>;

// ExchangeVersionCode of a server: 3 when "SOFTWARE\Microsoft\ExchangeServer\v15" exists in
// its registry, 2 for "...\v14", 1 for "SOFTWARE\Microsoft\Exchange\v8.0", 0 for none or when
// the registry cannot be reached (the temporary connection uses the domain account when its
// user name is set). The directory server is where the server's own object is found when its
// registry file is missing.
int DetectExchangeVersion(const QString& exchangeServer, const QString& directoryServer, const QString& domainUser,
                          const QString& domainPassword);

// The system's text for a failure code without its line break; "IDispatch error #%d" or
// "Unknown error 0x%0lX" for codes without one.
QString FormatComErrorCode(HRESULT code);

int QueryConfigurationNamingContext(const QString& directoryServer, const QString& user, const QString& password,
                                    QString& namingContext, QString& errorText);
// Appends the "cn" of every object of the category below the path; 1 when the search ran.
int FindObjectsByCategory(const QString& path, const QString& user, const QString& password, const QString& category,
                          QStringList& names, QString& errorText);
// The common names of the Exchange servers; shows its own messages.
int EnumerateExchangeServers(const QString& directoryServer, const QString& user, const QString& password,
                             QStringList& names);
// The legacyExchangeDN of the mail-enabled user whose sAMAccountName (or the attribute given)
// is the user name; the last match when several are; empty when there is none or on any failure.
QString LookupLegacyExchangeDN(const QString& user, const QString& password, const QString& directoryServer,
                               const QString& nameAttribute = QStringLiteral("sAMAccountName"));
// The LDAP paths of the server's mailbox stores; non-zero when the walk succeeded.
int EnumerateInformationStores(const ExchangeVersionProbe& detectVersion, const QString& directoryServer,
                               const QString& exchangeServer, const QString& user, const QString& password,
                               QStringList& stores, QString& errorText);

// The same building blocks without error texts, for the store discovery.
bool ReadConfigurationNamingContext(const QString& server, const QString& user, const QString& password,
                                    QString& namingContext);
bool SearchNamesByCategory(const QString& path, const QString& user, const QString& password, const QString& category,
                           QStringList& names);
// LDAP paths of the server's mailbox stores (mailboxStores 1) or public-folder stores.
bool FindStoreObjectPaths(const ExchangeVersionProbe& detectVersion, const QString& directoryServer,
                          const QString& exchangeServer, const QString& user, const QString& password,
                          int mailboxStores, QStringList& paths);

// The eight parallel lists of the store discovery, one entry per store that could be bound.
struct InformationStoreLists
{
    QStringList edbPaths, stmPaths, kinds, storageGroups, names, limit1, limit2, limit3;
};
// Mailbox stores ("TRUE") first, then public-folder stores ("FALSE"), each with its files,
// storage group, name and three limits ("%lu" of a 32-bit integer, else "-").
void DiscoverInformationStores(const ExchangeVersionProbe& detectVersion, const QString& directoryServer,
                               const QString& exchangeServer, const QString& user, const QString& password,
                               InformationStoreLists& lists);

// The administrative-share form of a local path on the server, where a scan reads it: "\\" +
// server + "\" + the path with every ":" turned into "$" ("D:\x" on EXCH1 gives
// "\\EXCH1\D$\x"). Any other path (a share path, a local file) stays as written.
QString AdministrativeSharePath(const QString& exchangeServer, const QString& localPath);
// Whether that path exists where a scan reads it: on the share mounted below the shares root,
// else on the share itself as the account.
bool IsAdministrativePathReachable(const QString& exchangeServer, const QString& localPath, const ShareAccount& account);
