/*
 * Reads the Exchange organisation from Active Directory over ADSI and probes a server's registry
 * for its version. A search hands back common names only, so the walks rebuild each DN from them
 * level by level: configuration naming context, organisation, administrative group, storage group
 * or database container, store. EnumerateInformationStores walks to the mailbox stores and reports
 * error texts. FindStoreObjectPaths makes a similar walk without texts for either kind of store,
 * and DiscoverInformationStores binds to the paths it returns to read files and limits. No state
 * is kept between calls, so each search binds afresh.
 */
#include "setupwizard/ExchangeDirectory.h"

#include "platform/directory/Adsi.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/directory/RemoteRegistry.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/ServerPaths.h"
#include "platform/win/UncPath.h"

#include <QFileInfo>

namespace {

// The account of a bind: both values, or neither (the running user).
struct Account
{
    Account(const QString& u, const QString& p)
    {
        // A name without a password counts as no account: ("bob", "") leaves both members empty,
        // and the bind runs as the running user.
        if (!u.isEmpty() && !p.isEmpty()) {
            user = u;
            password = p;
        }
    }
    QString user;
    QString password;
};

// Binds here take an Account instead of two strings, so half an account cannot get through. The
// extra flags are only added; secure authentication stays on.
HRESULT Open(const QString& path, const Account& a, IADs** object, DWORD extra = 0)
{
    return ADsOpenObject(path, a.user, a.password, ADS_SECURE_AUTHENTICATION | extra, object);
}

QString Ldap(const QString& server, const QString& dn)
{
    return BuildLdapPath(server, dn);
}

// The DN part of a path built here.
QString DnOf(const QString& path)
{
    LdapPath p;
    return ParseLdapPath(path, &p) ? p.dn : QString();
}

// Without the escaping, a name such as "Sales, East" would end at its comma and the composed DN
// would name something else.
QString Cn(const QString& name) { return QStringLiteral("CN=") + EscapeDnValue(name); }

} // namespace

int DetectExchangeVersion(const QString& exchangeServer, const QString& directoryServer, const QString& domainUser,
                          const QString& domainPassword)
{
    std::shared_ptr<CRemoteRegistry> reg;
    const DirectoryAccount account{directoryServer, domainUser, domainUser.isEmpty() ? QString() : domainPassword};
    if (OpenExchangeRegistry(QStringLiteral("\\\\") + exchangeServer, account, &reg) != ERROR_SUCCESS)
        return 0;
    // The first key found decides, so the newest comes first: a server with both the v15 and the
    // v14 key gives 3, not 2.
    if (reg->KeyExists(QStringLiteral("SOFTWARE\\Microsoft\\ExchangeServer\\v15")))
        return 3;
    if (reg->KeyExists(QStringLiteral("SOFTWARE\\Microsoft\\ExchangeServer\\v14")))
        return 2;
    if (reg->KeyExists(QStringLiteral("SOFTWARE\\Microsoft\\Exchange\\v8.0")))
        return 1;
    return 0;
}

QString FormatComErrorCode(HRESULT code)
{
    const DWORD c = static_cast<DWORD>(code);
    QString text;
    // A wrapped Win32 error has 0x8007 in its high half and the error number in its low half:
    // 0x80070005 is looked up as error 5.
    if ((c & 0xFFFF0000u) == 0x80070000u)
        text = SystemErrorText(c & 0xFFFFu);
    else if (code == E_FAIL)
        text = QStringLiteral("Unspecified error");
    else if (code == E_NOINTERFACE)
        text = QStringLiteral("No such interface supported");
    else if (code == E_POINTER)
        text = QStringLiteral("Invalid pointer");
    else if (code == E_NOTIMPL)
        text = QStringLiteral("Not implemented");
    else if (code == E_UNEXPECTED)
        text = QStringLiteral("Catastrophic failure");
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (!text.isEmpty())
        return text;
    // 0x80040205 gives "IDispatch error #5", while 0x80040200 is not above the limit and ends as
    // "Unknown error 0x80040200".
    if ((c >> 16) == 0x8004u && (c & 0xFFFFu) > 0x200u)
        return QStringLiteral("IDispatch error #%1").arg(static_cast<int>((c & 0xFFFFu) - 0x200u));
    return QStringLiteral("Unknown error 0x") + QString::number(c, 16).toUpper();
}

int QueryConfigurationNamingContext(const QString& directoryServer, const QString& user, const QString& password,
                                    QString& namingContext, QString& errorText)
{
    // Returns 0 without touching errorText, so a caller that shows the text should pass in an
    // empty one.
    if (directoryServer.isEmpty())
        return 0;
    AdsPtr<IADs> root;
    // rootDSE is the entry in which a directory server describes itself; it names the
    // configuration partition, so that DN need not be known beforehand.
    HRESULT hr = Open(Ldap(directoryServer, QStringLiteral("rootDSE")), Account(user, password), &root);
    if (FAILED(hr)) {
        errorText = FormatComErrorCode(hr);
        return 0;
    }
    VARIANT v;
    hr = root->Get(QStringLiteral("configurationNamingContext"), &v);
    if (FAILED(hr)) {
        errorText = FormatComErrorCode(hr);
        return 0;
    }
    namingContext = v.bstrVal;
    return 1;
}

int FindObjectsByCategory(const QString& path, const QString& user, const QString& password, const QString& category,
                          QStringList& names, QString& errorText)
{
    if (path.isEmpty() || category.isEmpty())
        return 0;
    AdsPtr<IADs> base;
    HRESULT hr = Open(path, Account(user, password), &base);
    if (FAILED(hr)) {
        errorText = FormatComErrorCode(hr);
        return 0;
    }
    // The search reaches objects at any depth but returns only their cn. A caller that builds a DN
    // from it relies on the object lying directly below the container it names.
    ADS_SEARCHPREF_INFO scope = MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_SUBTREE);
    hr = base->SetSearchPreference(&scope, 1);
    // Compared with S_OK because ADSI can answer with a success code that means some preferences
    // were not set; FAILED would let that pass.
    if (hr != S_OK) {
        errorText = FormatComErrorCode(hr);
        return 0;
    }
    ADS_SEARCH_HANDLE h = nullptr;
    hr = base->ExecuteSearch(QStringLiteral("(objectCategory=%1)").arg(EscapeFilterValue(category)),
                             {QStringLiteral("cn")}, &h);
    if (FAILED(hr)) {
        errorText = FormatComErrorCode(hr);
        return 0;
    }
    AppendFirstValues(base.get(), h, QStringLiteral("cn"), names);
    // The names are already collected, so a failed close leaves a text but the result stays 1.
    // Callers must judge by the result, not by errorText.
    hr = base->CloseSearchHandle(h);
    if (FAILED(hr))
        errorText = FormatComErrorCode(hr);
    return 1;
}

int EnumerateExchangeServers(const QString& directoryServer, const QString& user, const QString& password,
                             QStringList& names)
{
    // An empty server name, a refused search preference and a failed search return 0 without a
    // message; only the two steps between them show one. A search that finds no servers still
    // returns 1.
    if (directoryServer.isEmpty())
        return 0;
    QString nc;
    QString error;
    if (QueryConfigurationNamingContext(directoryServer, user, password, nc, error) != 1) {
        ShowProductMessage(QStringLiteral("Unable to configuration naming context"), MB_ICONINFORMATION);
        return 0;
    }
    AdsPtr<IADs> config;
    if (FAILED(Open(Ldap(directoryServer, nc), Account(user, password), &config))) {
        ShowProductMessage(QStringLiteral("Unable to bind with configuration naming context"), MB_ICONINFORMATION);
        return 0;
    }
    ADS_SEARCHPREF_INFO scope = MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_SUBTREE);
    if (config->SetSearchPreference(&scope, 1) != S_OK)
        return 0;
    ADS_SEARCH_HANDLE h = nullptr;
    if (FAILED(config->ExecuteSearch(QStringLiteral("(objectCategory=msExchExchangeServer)"), {QStringLiteral("cn")}, &h)))
        return 0;
    AppendFirstValues(config.get(), h, QStringLiteral("cn"), names);
    config->CloseSearchHandle(h);
    return 1;
}

QString LookupLegacyExchangeDN(const QString& user, const QString& password, const QString& directoryServer,
                               const QString& nameAttribute)
{
    // The user name serves twice, as the account of the bind and as the value searched for. With
    // an empty password the bind runs as the running user, but the search still looks for that
    // name.
    const Account account(user, password);
    AdsPtr<IADs> root;
    if (FAILED(Open(Ldap(directoryServer, QString()), account, &root, account.user.isEmpty() ? 0 : ADS_READONLY_SERVER)))
        return QString();
    if (SetMailboxSearchPreferences(root.get()) != S_OK)
        return QString();
    // Both values go in with one arg call, so a "%1" inside the user name is not replaced in turn.
    // Only the user name is escaped; nameAttribute must be a valid attribute name.
    const QString filter =
        QStringLiteral("(&(mailNickname=*)(objectCategory=person)(objectClass=user)(%1=%2))")
            .arg(nameAttribute, EscapeFilterValue(user));
    ADS_SEARCH_HANDLE h = nullptr;
    if (FAILED(root->ExecuteSearch(filter, {QStringLiteral("cn"), QStringLiteral("legacyExchangeDN")}, &h)))
        return QString();
    QStringList found; // with several matching users the last one wins
    AppendFirstValues(root.get(), h, QStringLiteral("legacyExchangeDN"), found);
    root->CloseSearchHandle(h);
    return found.isEmpty() ? QString() : found.last();
}

int EnumerateInformationStores(const ExchangeVersionProbe& detectVersion, const QString& ds,
                               const QString& exchangeServer, const QString& user, const QString& password,
                               QStringList& stores, QString& errorText)
{
    // Turns 0 when a branch of the walk fails, yet the walk goes on, so stores can hold entries
    // although 0 is returned.
    int result = 1;
    QString nc;
    if (QueryConfigurationNamingContext(ds, user, password, nc, errorText) != 1)
        return 0;
    // DNs grow at the front. Store DB1 in group SG1 on EXCH1 becomes, spacing aside,
    // CN=DB1,CN=SG1,CN=InformationStore,CN=EXCH1,CN=Servers, followed by the administrative group,
    // its container, the organisation and this part.
    const QString services = QStringLiteral("CN=Microsoft Exchange,CN=Services,") + nc;
    QStringList organisations;
    if (!FindObjectsByCategory(Ldap(ds, services), user, password, QStringLiteral("msExchOrganizationContainer"),
                               organisations, errorText))
        return 0;
    for (const QString& o : organisations) {
        const QString org = Cn(o) + QLatin1Char(',') + services;
        QStringList adminGroups;
        if (!FindObjectsByCategory(Ldap(ds, org), user, password, QStringLiteral("msExchAdminGroup"), adminGroups,
                                   errorText)) {
            result = 0;
            continue;
        }
        // Ends the whole walk, not just this organisation. The text is cleared so that one left by
        // an earlier step is not taken for the reason.
        if (adminGroups.isEmpty()) {
            errorText.clear();
            return 0;
        }
        for (const QString& a : adminGroups) {
            const QString ag = Cn(a) + QStringLiteral(",CN=Administrative Groups,") + org;
            QStringList storageGroups;
            if (!FindObjectsByCategory(Ldap(ds, ag), user, password, QStringLiteral("msExchStorageGroup"),
                                       storageGroups, errorText)) {
                ShowProductMessage(QStringLiteral("Get storage grp failed"), MB_ICONERROR);
                result = 0;
                continue;
            }
            // The order of the tests matters: the version is asked only when no storage group was
            // found, and an empty probe is not called, which would throw. Any version but 0 then
            // means looking in the Databases container of the administrative group.
            if (storageGroups.isEmpty() && detectVersion && detectVersion() != 0) {
                const QString databases = QStringLiteral("CN=Databases,") + ag;
                QStringList dbs;
                // A failed search for stores, here or in a storage group below, sets errorText but
                // leaves the result as it is.
                if (FindObjectsByCategory(Ldap(ds, databases), user, password, QStringLiteral("msExchPrivateMDB"), dbs,
                                          errorText))
                    for (const QString& d : dbs)
                        stores << Ldap(ds, Cn(d) + QLatin1Char(',') + databases);
            }
            for (const QString& g : storageGroups) {
                const QString sg = Cn(g) + QStringLiteral(",CN=InformationStore , CN = ") + EscapeDnValue(exchangeServer) +
                                   QStringLiteral(",CN=Servers,") + ag;
                QStringList found;
                if (FindObjectsByCategory(Ldap(ds, sg), user, password, QStringLiteral("msExchPrivateMDB"), found,
                                          errorText))
                    for (const QString& s : found)
                        stores << Ldap(ds, Cn(s) + QLatin1Char(',') + sg);
            }
        }
    }
    return result;
}

bool ReadConfigurationNamingContext(const QString& server, const QString& user, const QString& password,
                                    QString& namingContext)
{
    QString ignored;
    return QueryConfigurationNamingContext(server, user, password, namingContext, ignored) == 1;
}

bool SearchNamesByCategory(const QString& path, const QString& user, const QString& password, const QString& category,
                           QStringList& names)
{
    QString ignored;
    return FindObjectsByCategory(path, user, password, category, names, ignored) == 1;
}

bool FindStoreObjectPaths(const ExchangeVersionProbe& detectVersion, const QString& ds, const QString& x,
                          const QString& user, const QString& password, int mailboxStores, QStringList& paths)
{
    const QString kind = mailboxStores == 1 ? QStringLiteral("msExchPrivateMDB") : QStringLiteral("msExchPublicMDB");
    QString nc;
    if (!ReadConfigurationNamingContext(ds, user, password, nc))
        return false;
    const QString e = QStringLiteral("CN=Microsoft Exchange,CN=Services,") + nc;
    QStringList organisations;
    if (!SearchNamesByCategory(Ldap(ds, e), user, password, QStringLiteral("msExchOrganizationContainer"), organisations))
        return false;
    // A failed branch is skipped and remembered, and paths already found stay in the list. Unlike
    // in EnumerateInformationStores, an organisation without administrative groups is no failure
    // and adds nothing.
    bool result = true;
    for (const QString& o : organisations) {
        const QString org = Cn(o) + QLatin1Char(',') + e;
        QStringList adminGroups;
        if (!SearchNamesByCategory(Ldap(ds, org), user, password, QStringLiteral("msExchAdminGroup"), adminGroups)) {
            result = false;
            continue;
        }
        for (const QString& a : adminGroups) {
            const QString ag = Cn(a) + QStringLiteral(",CN=Administrative Groups,") + org;
            QStringList storageGroups;
            if (!SearchNamesByCategory(Ldap(ds, ag), user, password, QStringLiteral("msExchStorageGroup"), storageGroups)) {
                result = false;
                continue;
            }
            // Both layouts are reduced to a list of containers that one loop searches. With no
            // storage group and version 0 the list stays empty, which does not count as a failure.
            QStringList containers;
            if (storageGroups.isEmpty()) {
                if (detectVersion && detectVersion() != 0)
                    containers << QStringLiteral("CN=Databases,") + ag;
            } else {
                for (const QString& g : storageGroups)
                    containers << Cn(g) + QStringLiteral(",CN=InformationStore , CN = ") + EscapeDnValue(x) +
                                      QStringLiteral(",CN=Servers,") + ag;
            }
            for (const QString& c : containers) {
                QStringList found;
                if (SearchNamesByCategory(Ldap(ds, c), user, password, kind, found))
                    for (const QString& s : found)
                        paths << Ldap(ds, Cn(s) + QLatin1Char(',') + c);
            }
        }
    }
    return result;
}

void DiscoverInformationStores(const ExchangeVersionProbe& detectVersion, const QString& ds, const QString& x,
                               const QString& user, const QString& password, InformationStoreLists& lists)
{
    // Index i means the same store in all eight lists. Each bound store must therefore append
    // exactly one entry to every list, with an empty string or "-" for a value that cannot be
    // read.
    const Account account(user, password);
    struct Pass { int mailbox; const char* kind; const char* limits[3]; };
    // The limit columns depend on the kind: limit2 holds mDBOverQuotaLimit for a mailbox store but
    // mDBOverHardQuotaLimit for a public-folder store.
    const Pass passes[] = {
        {1, "TRUE", {"mDBStorageQuota", "mDBOverQuotaLimit", "mDBOverHardQuotaLimit"}},
        {0, "FALSE", {"mDBStorageQuota", "mDBOverHardQuotaLimit", "messageSizeLimit"}},
    };
    for (const Pass& pass : passes) {
        QStringList paths;
        // One failed branch makes the walk return false, and then this kind is passed over with
        // any paths it found; the other kind is still tried.
        if (!FindStoreObjectPaths(detectVersion, ds, x, user, password, pass.mailbox, paths))
            continue;
        for (const QString& path : paths) {
            // The paths were composed with escaped names, so they bind as they are.
            AdsPtr<IADs> store;
            // Has to come before the first append, so that a store that cannot be bound leaves no
            // entry in some lists only.
            if (FAILED(Open(path, account, &store)))
                continue;
            VARIANT v;
            lists.edbPaths << (SUCCEEDED(store->Get(QStringLiteral("msExchEDBFile"), &v)) ? v.bstrVal : QString());
            QString name;
            // ADSI returns the name with its prefix; cutting three characters turns "CN=DB1" into
            // "DB1".
            lists.names << (SUCCEEDED(store->get_Name(&name)) ? name.mid(3) : QString());
            QString parent;
            lists.storageGroups << (SUCCEEDED(store->get_Parent(&parent)) ? FirstRdnText(DnOf(parent)).mid(3) : QString());
            lists.stmPaths << (SUCCEEDED(store->Get(QStringLiteral("msExchSLVFile"), &v)) ? v.bstrVal : QString());
            lists.kinds << QString::fromLatin1(pass.kind);
            QStringList* limits[3] = {&lists.limit1, &lists.limit2, &lists.limit3};
            for (int i = 0; i < 3; ++i) {
                VARIANT limit;
                // The type is checked before lVal is read. The unsigned cast keeps large values
                // positive: a stored -1 is written as 4294967295.
                if (SUCCEEDED(store->Get(QString::fromLatin1(pass.limits[i]), &limit)) && limit.vt == VT_I4)
                    *limits[i] << QString::number(static_cast<quint32>(limit.lVal));
                else
                    *limits[i] << QStringLiteral("-");
            }
        }
    }
}

QString AdministrativeSharePath(const QString& exchangeServer, const QString& localPath)
{
    if (!IsDrivePath(localPath.left(3)))
        return localPath;
    QString p = localPath;
    p.replace(QLatin1Char(':'), QLatin1Char('$'));
    return QStringLiteral("\\\\") + exchangeServer + QLatin1Char('\\') + p;
}

bool IsAdministrativePathReachable(const QString& exchangeServer, const QString& localPath, const ShareAccount& account)
{
    // An empty path names no file, so it is answered without asking the server.
    if (localPath.isEmpty())
        return false;
    return StatServerPath(AdministrativeSharePath(exchangeServer, localPath), exchangeServer, account, nullptr) == 0;
}
