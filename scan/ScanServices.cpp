/*
 * Searches the directory for groups with a mail address and holds the one set of services the scan
 * calls. The set starts with the two directory listings; its other entries stay empty until the
 * program installs them. Calling an empty std::function throws, so each use of such an entry here
 * tests it first.
 */
#include "scan/ScanServices.h"

#include "data/CancelFlag.h"
#include "data/MailboxUsers.h"
#include "data/ServerSettings.h"
#include "platform/directory/Adsi.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/directory/FormatAdsValue.h"

namespace {

// False leaves value untouched, for a missing attribute as for an empty one.
bool FirstValue(IDirectorySearch* search, ADS_SEARCH_HANDLE h, const QString& name, QString& value)
{
    ADS_SEARCH_COLUMN col;
    const bool found = search->GetColumn(h, name, &col) == S_OK && !col.pADsValues.isEmpty();
    if (found)
        value = FormatAdsValue(&col.pADsValues.first());
    // Freed only after the value has been formatted, which reads the column's memory.
    search->FreeColumn(&col);
    return found;
}

} // namespace

bool EnumerateDirectoryGroups(const QString& directoryServer, const QString& user, const QString& password,
                              QStringList& mails, QStringList& names)
{
    AdsPtr<IADs> search;
    const QString path = BuildLdapPath(directoryServer, QString());
    // Without a user name the bind runs under the account of the process.
    HRESULT hr = user.isEmpty() ? ADsGetObject(path, &search)
                                : ADsOpenObject(path, user, password, ADS_SECURE_AUTHENTICATION, &search);
    if (FAILED(hr))
        return false;
    // Paged: every group arrives however many the domain has.
    ADS_SEARCHPREF_INFO pref = MakeIntegerPreference(ADS_SEARCHPREF_PAGESIZE, 1000);
    search->SetSearchPreference(&pref, 1);
    ADS_SEARCH_HANDLE h = nullptr;
    hr = search->ExecuteSearch(QStringLiteral("(&(objectClass=group))"),
                               {QStringLiteral("*"), QStringLiteral("cn"), QStringLiteral("mail")}, &h);
    if (FAILED(hr))
        return false;
    // A search that breaks off part-way has not listed the groups: the ones read so far are
    // not stored as if they were all.
    while (!g_bCancelRequested && (hr = search->GetNextRow(h)) == S_OK) {
        QString mail;
        // The filter takes groups without a mail address too; they are dropped here.
        if (!FirstValue(search.get(), h, QStringLiteral("mail"), mail))
            continue;
        // New for each row, so a group without a cn adds an empty name and the two lists stay
        // paired by index.
        QString name;
        FirstValue(search.get(), h, QStringLiteral("cn"), name);
        mails << mail;
        names << name;
    }
    search->CloseSearchHandle(h);
    return !FAILED(hr);
}

ScanServices DirectoryScanServices()
{
    ScanServices s;
    s.enumerateGroups = [](const QString& server, const QString&, const QString& user, const QString& password,
                           QStringList& mails, QStringList& names) {
        return EnumerateDirectoryGroups(server, user, password, mails, names);
    };
    s.enumerateMailboxUsers = [](const ServerSettings& settings, QStringList& names, QStringList& mails, QStringList& dns,
                                 QStringList& aliases) {
        return EnumerateMailboxUsers(
            names, mails, dns, &settings, nullptr,
            [](QString& domain) {
                // Looked up when the domain is needed, not when the set is built, because the
                // program installs this answer later.
                const ScanServices& services = GetScanServices();
                return services.getDomainShortName && services.getDomainShortName(domain);
            },
            &aliases);
    };
    return s;
}

ScanServices& GetScanServices()
{
    // Built on the first call; the returned reference lets the program replace entries in this
    // same object.
    static ScanServices services = DirectoryScanServices();
    return services;
}

QString CurrentScanServer()
{
    const ScanServices& services = GetScanServices();
    return services.currentServer ? services.currentServer() : QString();
}
