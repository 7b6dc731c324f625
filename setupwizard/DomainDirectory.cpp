/*
 * Answers questions about domains and their controllers with LDAP searches made through ADSI-style
 * calls. The calls build a DirectoryAccount, bind to an object with it, and read one attribute
 * directly or walk the rows of a search. A user name and password are used only as a pair;
 * otherwise the bind runs as the running user. No state is kept between calls, and each search
 * handle that was opened is closed before its function returns. Lookups that yield one name report
 * failure as an empty string, while the account check and the domain listing also pass back an
 * error text.
 */
#include "setupwizard/DomainDirectory.h"

#include "platform/directory/Adsi.h"
#include "platform/directory/DirectoryFacts.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/directory/FormatAdsValue.h"
#include "setupwizard/ExchangeDirectory.h"

#include <QApplication>

namespace volmira {

namespace {

// The bit of userAccountControl that marks a controller's computer account. Other bits are set
// beside it, so it is tested with a mask and not by equality.
constexpr DWORD kServerTrustAccount = 0x2000;

// The account of a bind: both values, or neither (the running user).
DirectoryAccount AccountOf(const QString& server, const QString& user, const QString& password)
{
    if (user.isEmpty() || password.isEmpty())
        return DirectoryAccount{server, QString(), QString()};
    return DirectoryAccount{server, user, password};
}

// The HRESULT goes back unchanged, because some callers turn it into error text and others only
// into an empty result.
HRESULT OpenSearch(const DirectoryAccount& a, const QString& dn, DWORD flags, IADs** object)
{
    return ADsOpenObject(BuildLdapPath(a.server, dn), a.user, a.password, flags, object);
}

// The first value of an attribute of the first object below base that matches the filter.
QString FirstValue(const DirectoryAccount& a, const QString& base, const QString& filter, const QString& attribute)
{
    AdsPtr<IADs> root;
    if (FAILED(OpenSearch(a, base, ADS_SECURE_AUTHENTICATION, &root)))
        return QString();
    ADS_SEARCHPREF_INFO scope = MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_SUBTREE);
    root->SetSearchPreference(&scope, 1);
    ADS_SEARCH_HANDLE h = nullptr;
    if (FAILED(root->ExecuteSearch(filter, {attribute}, &h)))
        return QString();
    QStringList values;
    AppendFirstValues(root.get(), h, attribute, values);
    root->CloseSearchHandle(h);
    // value(0) of an empty list is an empty string, so callers cannot tell "no match" from a
    // failed bind or search.
    return values.value(0);
}

// The rootDSE is the entry in which an LDAP server publishes facts about itself, so the value is
// read with Get and needs no search.
QString RootDseValue(const DirectoryAccount& a, const QString& attribute)
{
    AdsPtr<IADs> root;
    VARIANT v;
    if (FAILED(OpenSearch(a, QStringLiteral("rootDSE"), ADS_SECURE_AUTHENTICATION, &root)) ||
        FAILED(root->Get(attribute, &v)))
        return QString();
    return v.bstrVal;
}

// The wait cursor while the directory answers.
class WaitCursor
{
public:
    // Override cursors need a QApplication; under a plain QCoreApplication the cast gives null and
    // nothing is set. The outcome is kept in m_on so that the destructor takes back only a cursor
    // that this object put on Qt's stack.
    WaitCursor() : m_on(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
    }

private:
    bool m_on;
};

} // namespace

QString GetAnyDCName()
{
    return DefaultDirectoryServer();
}

bool GetDomainShortName(QString& out)
{
    const QString server = GetAnyDCName();
    if (server.isEmpty())
        return false;
    // The leading :: calls the global function of the same name, which takes an account; this
    // overload only supplies the default server and the running user.
    return ::GetDomainShortName(DirectoryAccount{server, QString(), QString()}, out);
}

// Goes from the NetBIOS name to the domain's cross reference, from there to the domain's head
// object (nCName), and from its role owner to the controller's name. Each step needs the result of
// the one before, so the first empty answer ends the lookup.
QString GetPrimaryDomainController(const QString& domain)
{
    const DirectoryAccount a{GetAnyDCName(), QString(), QString()};
    if (domain.trimmed().isEmpty() || a.server.isEmpty())
        return QString();
    const QString config = RootDseValue(a, QStringLiteral("configurationNamingContext"));
    if (config.isEmpty())
        return QString();
    // The domain can be text typed by the user, and characters such as * and ( have a meaning in a
    // filter, so it is escaped first.
    const QString nc = FirstValue(a, QStringLiteral("CN=Partitions,") + config,
                                  QStringLiteral("(&(objectClass=crossRef)(nETBIOSName=%1))")
                                      .arg(EscapeFilterValue(domain.trimmed())),
                                  QStringLiteral("nCName"));
    if (nc.isEmpty())
        return QString();
    // The PDC role owner is the NTDS settings object below the controller's server object.
    AdsPtr<IADs> head;
    VARIANT v;
    if (FAILED(OpenSearch(a, nc, ADS_SECURE_AUTHENTICATION, &head)) ||
        FAILED(head->Get(QStringLiteral("fSMORoleOwner"), &v)))
        return QString();
    // For "CN=NTDS Settings,CN=DC1,CN=Servers,..." the parent is "CN=DC1,CN=Servers,..." and its
    // first RDN value is "DC1".
    return FirstRdnValue(ParentDn(v.bstrVal));
}

int ListDomainControllers(const QString& server, const QString& user, const QString& password, QStringList& list)
{
    list.clear();
    WaitCursor cursor;
    AdsPtr<IADs> search;
    const bool withAccount = !user.isEmpty() && !password.isEmpty();
    // A given account gets one try, at the named server only. The second try at the default server
    // is made just for the running user.
    if (withAccount) {
        if (FAILED(ADsOpenObject(QStringLiteral("LDAP://") + server, user, password,
                                 ADS_SECURE_AUTHENTICATION | ADS_READONLY_SERVER, &search)))
            return 0;
    } else if (FAILED(ADsOpenObject(QStringLiteral("LDAP://") + server, QString(), QString(), ADS_SECURE_AUTHENTICATION,
                                    &search))) {
        const QString any = GetAnyDCName();
        if (any.isEmpty() ||
            FAILED(ADsOpenObject(QStringLiteral("LDAP://") + any, QString(), QString(), ADS_SECURE_AUTHENTICATION, &search)))
            return 0;
    }
    ADS_SEARCHPREF_INFO prefs[4];
    prefs[0] = MakeIntegerPreference(ADS_SEARCHPREF_TIMEOUT, 60);
    prefs[1].dwSearchPref = ADS_SEARCHPREF_SORT_ON;
    prefs[1].sortKeys = {ADS_SORTKEY{QStringLiteral("cn"), false}};
    prefs[2] = MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_SUBTREE);
    // Setting a page size turns on paged results, without which a server may cut the answer off at
    // its own size limit.
    prefs[3] = MakeIntegerPreference(ADS_SEARCHPREF_PAGESIZE, 100000000);
    search->SetSearchPreference(prefs, 4);
    // The loop below reads values by position: 0 is cn and 2 is userAccountControl. A change of
    // this order must be made there too.
    const QStringList columns{QStringLiteral("cn"), QStringLiteral("ADsPath"), QStringLiteral("userAccountControl"),
                              QStringLiteral("Description"), QStringLiteral("sAMAccountName")};
    ADS_SEARCH_HANDLE h = nullptr;
    if (FAILED(search->ExecuteSearch(QStringLiteral("(objectClass=") + QStringLiteral("computer") + QLatin1Char(')'),
                                     columns, &h)))
        return 0;
    // The test is for S_OK and not SUCCEEDED, because the code for "no more rows" is itself a
    // success code and would keep the loop running.
    for (HRESULT hr = search->GetFirstRow(h); hr == S_OK; hr = search->GetNextRow(h)) {
        QStringList values;
        for (const QString& name : columns) {
            ADS_SEARCH_COLUMN col;
            if (search->GetColumn(h, name, &col) == S_OK && !col.pADsValues.isEmpty())
                values << FormatAdsValue(&col.pADsValues.first());
            else
                values << QStringLiteral("-");
            search->FreeColumn(&col);
        }
        // The filter matches every computer, so controllers are picked out here: 532480 (0x82000)
        // contains 0x2000 and is listed, 4096 (0x1000) does not and is skipped.
        if (values[2].toLong() & kServerTrustAccount)
            list << values[0];
    }
    search->CloseSearchHandle(h);
    return static_cast<int>(list.size());
}

// The check has two stages: ask the server for the name of its configuration partition, then open
// that partition with the account. An empty server gives false with an empty errorText.
bool ValidateDomainAccount(const QString& server, const QString& user, const QString& password, QString& errorText)
{
    errorText.clear();
    if (server.isEmpty())
        return false;
    QString nc;
    if (!QueryConfigurationNamingContext(server, user, password, nc, errorText))
        return false;
    const DirectoryAccount a = AccountOf(server, user, password);
    AdsPtr<IADs> object;
    const HRESULT hr = OpenSearch(a, nc, ADS_SECURE_AUTHENTICATION, &object);
    if (FAILED(hr)) {
        errorText = FormatComErrorCode(hr);
        return false;
    }
    return true;
}

// Names are appended to domains, which is not cleared here; the caller passes an empty list if it
// wants only these.
bool EnumerateNetworkDomains(QStringList& domains, QString& errorText)
{
    const DirectoryAccount a{GetAnyDCName(), QString(), QString()};
    if (a.server.isEmpty()) {
        errorText = QStringLiteral("No directory server is configured to list the domains of the network.");
        return false;
    }
    QString config;
    if (!QueryConfigurationNamingContext(a.server, QString(), QString(), config, errorText))
        return false;
    AdsPtr<IADs> partitions;
    HRESULT hr = OpenSearch(a, QStringLiteral("CN=Partitions,") + config, ADS_SECURE_AUTHENTICATION, &partitions);
    ADS_SEARCH_HANDLE h = nullptr;
    // hr carries the result of the bind or, when that succeeded, of the search, so the one test
    // below covers both.
    if (SUCCEEDED(hr)) {
        ADS_SEARCHPREF_INFO scope = MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_ONELEVEL);
        partitions->SetSearchPreference(&scope, 1);
        // The nETBIOSName=* part leaves out cross references without a NetBIOS name, such as those
        // of the configuration and schema partitions.
        hr = partitions->ExecuteSearch(QStringLiteral("(&(objectClass=crossRef)(nETBIOSName=*))"),
                                       {QStringLiteral("nETBIOSName")}, &h);
    }
    if (FAILED(hr)) {
        errorText = FormatComErrorCode(hr);
        return false;
    }
    AppendFirstValues(partitions.get(), h, QStringLiteral("nETBIOSName"), domains);
    partitions->CloseSearchHandle(h);
    return true;
}

QString DomainOfDomainController(const QString& computer, const QString& directoryServer, const QString& user,
                                 const QString& password)
{
    const DirectoryAccount a = AccountOf(directoryServer, user, password);
    if (computer.isEmpty() || a.server.isEmpty())
        return QString();
    const QString uac = FirstValue(a, QString(),
                                   QStringLiteral("(&(objectCategory=computer)(cn=%1))").arg(EscapeFilterValue(computer)),
                                   QStringLiteral("userAccountControl"));
    // When the computer was not found uac is empty, which converts to 0, so it ends here like a
    // computer that is no controller.
    if (!(uac.toLong() & kServerTrustAccount))
        return QString();
    QString domain;
    return ::GetDomainShortName(a, domain) ? domain : QString();
}

} // namespace volmira
