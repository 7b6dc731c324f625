#include "scan/ScanServices.h"

#include "data/CancelFlag.h"
#include "data/MailboxUsers.h"
#include "data/ServerSettings.h"
#include "platform/directory/Adsi.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/directory/FormatAdsValue.h"

namespace {

bool FirstValue(IDirectorySearch* search, ADS_SEARCH_HANDLE h, const QString& name, QString& value)
{
    ADS_SEARCH_COLUMN col;
    const bool found = search->GetColumn(h, name, &col) == S_OK && !col.pADsValues.isEmpty();
    if (found)
        value = FormatAdsValue(&col.pADsValues.first());
    search->FreeColumn(&col);
    return found;
}

} // namespace

bool EnumerateDirectoryGroups(const QString& directoryServer, const QString& user, const QString& password,
                              QStringList& mails, QStringList& names)
{
    AdsPtr<IADs> search;
    const QString path = BuildLdapPath(directoryServer, QString());
    const HRESULT hr = user.isEmpty() ? ADsGetObject(path, &search)
                                      : ADsOpenObject(path, user, password, ADS_SECURE_AUTHENTICATION, &search);
    if (FAILED(hr))
        return false;
    // Paged: every group arrives however many the domain has.
    ADS_SEARCHPREF_INFO pref = MakeIntegerPreference(ADS_SEARCHPREF_PAGESIZE, 1000);
    search->SetSearchPreference(&pref, 1);
    ADS_SEARCH_HANDLE h = nullptr;
    if (search->ExecuteSearch(QStringLiteral("(&(objectClass=group))"),
                              {QStringLiteral("*"), QStringLiteral("cn"), QStringLiteral("mail")}, &h) != S_OK)
        return true; // nothing listed, nothing to store
    while (!g_bCancelRequested && search->GetNextRow(h) == S_OK) {
        QString mail;
        if (!FirstValue(search.get(), h, QStringLiteral("mail"), mail))
            continue;
        QString name;
        FirstValue(search.get(), h, QStringLiteral("cn"), name);
        mails << mail;
        names << name;
    }
    search->CloseSearchHandle(h);
    return true;
}

ScanServices DirectoryScanServices()
{
    ScanServices s;
    s.enumerateGroups = [](const QString& server, const QString&, const QString& user, const QString& password,
                           QStringList& mails, QStringList& names) {
        return EnumerateDirectoryGroups(server, user, password, mails, names);
    };
    s.enumerateMailboxUsers = [](const ServerSettings& settings, QStringList& names, QStringList& mails, QStringList& dns) {
        return EnumerateMailboxUsers(names, mails, dns, &settings, nullptr, [](QString& domain) {
            const ScanServices& services = GetScanServices();
            return services.getDomainShortName && services.getDomainShortName(domain);
        });
    };
    return s;
}

ScanServices& GetScanServices()
{
    static ScanServices services = DirectoryScanServices();
    return services;
}

QString CurrentScanServer()
{
    const ScanServices& services = GetScanServices();
    return services.currentServer ? services.currentServer() : QString();
}
