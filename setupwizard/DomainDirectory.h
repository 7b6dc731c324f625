#pragma once
// What the domain page asks of the domain. Where Windows asks its domain-controller locator
// and network browser, these ask the directory: the computer's domain and any controller come
// from the default directory server (the setting "DefaultDirectoryServer"), the primary
// controller from the domain's PDC role owner, the network's domains from the domains' cross
// references. Controllers' short names reach their servers through the program's host names.

#include <QString>
#include <QStringList>

namespace volmira {

// The directory server this computer uses; empty when none is configured.
QString GetAnyDCName();
// The NetBIOS name of this computer's domain; false, out unchanged, when it cannot be read.
bool GetDomainShortName(QString& out);
// The name of the primary domain controller of a domain (NetBIOS name); empty on any failure.
QString GetPrimaryDomainController(const QString& domain);
// The names (cn) of the domain's controllers as the directory on server lists them, sorted;
// the number of names. A server that cannot be opened with the current account falls back to
// GetAnyDCName.
int ListDomainControllers(const QString& server, const QString& user, const QString& password, QStringList& list);
// Whether the account can open the configuration partition on server; the reason when not.
bool ValidateDomainAccount(const QString& server, const QString& user, const QString& password, QString& errorText);
// The NetBIOS names of the domains the default directory server knows; false with the reason.
bool EnumerateNetworkDomains(QStringList& domains, QString& errorText);
// The NetBIOS domain of a computer that is a domain controller; empty for any other computer.
QString DomainOfDomainController(const QString& computer, const QString& directoryServer, const QString& user,
                                 const QString& password);

} // namespace volmira
