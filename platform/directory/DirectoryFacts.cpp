/*
 * Answers three questions about a server and its domain: the short domain name, the Windows
 * version of a computer, and the generation of Exchange installed. The first two read the
 * directory, where each lookup opens its own object through Open and closes its search before
 * returning; the third looks for registry keys on the server. Failures come back as false, a code
 * or 0, so callers have to check the result before using it.
 */
#include "platform/directory/DirectoryFacts.h"

#include "platform/directory/Adsi.h"
#include "platform/directory/DistinguishedName.h"

#include <QHostInfo>
#include <QRegularExpression>

namespace {

// Without a user the password is dropped too, so that a leftover one is not passed on without its
// account.
HRESULT Open(const DirectoryAccount& a, const QString& dn, IADs** object)
{
    return ADsOpenObject(BuildLdapPath(a.server, dn), a.user, a.user.isEmpty() ? QString() : a.password,
                         ADS_SECURE_AUTHENTICATION, object);
}

// The first value of one attribute of the first object below base that matches the filter.
bool FindFirst(const DirectoryAccount& a, const QString& base, const QString& filter, const QString& attribute,
               QString* value)
{
    AdsPtr<IADs> root;
    if (FAILED(Open(a, base, &root)))
        return false;
    ADS_SEARCHPREF_INFO scope = MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_SUBTREE);
    root->SetSearchPreference(&scope, 1);
    ADS_SEARCH_HANDLE h = nullptr;
    if (FAILED(root->ExecuteSearch(filter, {attribute}, &h)))
        return false;
    bool found = false;
    // Only the first row is read; when several objects match, the order in which the directory
    // returns them decides.
    if (root->GetFirstRow(h) == S_OK) {
        ADS_SEARCH_COLUMN col;
        if (root->GetColumn(h, attribute, &col) == S_OK) {
            *value = col.pADsValues.first().CaseIgnoreString;
            found = true;
        }
        root->FreeColumn(&col);
    }
    root->CloseSearchHandle(h);
    return found;
}

QString RootDseValue(const DirectoryAccount& a, const QString& attribute)
{
    AdsPtr<IADs> root;
    VARIANT v;
    if (FAILED(Open(a, QStringLiteral("rootDSE"), &root)) || FAILED(root->Get(attribute, &v)))
        return QString();
    return v.bstrVal;
}

} // namespace

bool GetDomainShortName(const DirectoryAccount& a, QString& out)
{
    if (a.server.isEmpty())
        return false;
    // The crossRef object whose nCName is the domain's DN holds the short name: for
    // DC=corp,DC=example the filter becomes (&(objectClass=crossRef)(nCName=DC=corp,DC=example)).
    // out stays untouched unless a name is found.
    const QString domain = RootDseValue(a, QStringLiteral("defaultNamingContext"));
    const QString config = RootDseValue(a, QStringLiteral("configurationNamingContext"));
    if (domain.isEmpty() || config.isEmpty())
        return false;
    QString name;
    if (!FindFirst(a, QStringLiteral("CN=Partitions,") + config,
                   QStringLiteral("(&(objectClass=crossRef)(nCName=%1))").arg(EscapeFilterValue(domain)),
                   QStringLiteral("nETBIOSName"), &name) ||
        name.isEmpty())
        return false;
    out = name;
    return true;
}

int GetServerOsVersion(const DirectoryAccount& a, const QString& computerName)
{
    QString name = computerName.isEmpty() ? QHostInfo::localHostName() : computerName;
    // srv1.corp.example is searched as cn srv1 or as dNSHostName srv1.corp.example, so that a
    // computer is found by its short name too.
    const QString label = name.section(QLatin1Char('.'), 0, 0);
    QString version;
    if (a.server.isEmpty() ||
        !FindFirst(a, QString(),
                   QStringLiteral("(&(objectCategory=computer)(|(cn=%1)(dNSHostName=%2)))")
                       .arg(EscapeFilterValue(label), EscapeFilterValue(name)),
                   QStringLiteral("operatingSystemVersion"), &version))
        return static_cast<int>(ERROR_BAD_NETPATH);
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = re.match(version);
    if (!m.hasMatch())
        return 0; // not a Windows NT version
    // 5.2 (3790) gives 2003, 6.3 (9600) gives 6 and 10.0 gives 10: year numbers are used for major
    // version 5 alone.
    const int major = m.captured(1).toInt();
    const int minor = m.captured(2).toInt();
    if (major <= 4)
        return 4;
    if (major == 5)
        return minor == 0 ? 2000 : (minor == 1 ? 2001 : 2003);
    return major;
}

// A result of 0 means that none of the keys exists or that the registry could not be opened. error
// is written only in the second case, so the caller has to preset it to tell them apart.
int GetExchangeGeneration(const QString& server, const DirectoryAccount& account, int* error)
{
    std::shared_ptr<CRemoteRegistry> reg;
    const DWORD rc = OpenExchangeRegistry(QStringLiteral("\\\\") + server, account, &reg);
    if (rc != ERROR_SUCCESS) {
        if (error)
            *error = static_cast<int>(rc);
        return 0;
    }
    // v15 is tested first, so a server that also has one of the older keys reports 2.
    if (reg->KeyExists(QStringLiteral("SOFTWARE\\Microsoft\\ExchangeServer\\v15")))
        return 2;
    if (reg->KeyExists(QStringLiteral("SOFTWARE\\Microsoft\\ExchangeServer\\v14")) ||
        reg->KeyExists(QStringLiteral("SOFTWARE\\Microsoft\\Exchange\\v8.0")))
        return 1;
    return 0;
}
