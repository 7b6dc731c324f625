/*
 * Answers whether registry keys exist on another machine without calling its registry. The keys
 * are the section names of a registry.ini in the host's folder below the shares root or, without
 * that file, are inferred from the serial number of the host's Exchange server object in the
 * directory. Both sources fill one set of lower-case key paths, which KeyExists searches.
 * OpenExchangeRegistry tries these sources, and if that fails sets up a connection to the host and
 * tries once more.
 */
#include "platform/directory/RemoteRegistry.h"

#include "platform/win/IniFile.h"
#include "platform/directory/Adsi.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/win/UncPath.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Strips only the leading slashes: "\\mail1\c$" becomes "mail1\c$", so a caller that needs the
// bare host must cut off the rest.
QString HostOf(const QString& machine)
{
    QString host = machine.trimmed();
    while (host.startsWith(QLatin1Char('\\')) || host.startsWith(QLatin1Char('/')))
        host.remove(0, 1);
    return host;
}

// The host's folder below the shares root, matched without regard to case.
QString HostFolder(const QString& host)
{
    const QString root = GetSharesRoot();
    // The exact spelling is tried first, which saves listing the root. Otherwise the name is
    // returned as spelled on disk, since the file system may tell cases apart. An empty result
    // means the host has no folder.
    const QString exact = root + QLatin1Char('/') + host;
    if (QFileInfo(exact).isDir())
        return exact;
    for (const QString& e : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (e.compare(host, Qt::CaseInsensitive) == 0)
            return root + QLatin1Char('/') + e;
    return QString();
}

// Brings section names and queried paths to one form so that they can be compared as plain
// strings: "HKLM/SOFTWARE/Vendor/" becomes "software\vendor".
QString KeyPath(QString section)
{
    section.replace(QLatin1Char('/'), QLatin1Char('\\'));
    for (const char* prefix : {"HKEY_LOCAL_MACHINE\\", "HKLM\\"})
        if (section.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            section = section.mid(static_cast<qsizetype>(strlen(prefix)));
    while (section.endsWith(QLatin1Char('\\')))
        section.chop(1);
    return section.toLower();
}

// The version keys an Exchange server of this serial number ("Version 14.3 (Build 123.4)")
// has in its registry.
QStringList VersionKeys(const QString& serialNumber)
{
    static const QRegularExpression re(QStringLiteral("Version\\s+(\\d+)\\.(\\d+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(serialNumber);
    if (!m.hasMatch())
        return {};
    // Only the major number picks the key: "Version 14.3 (Build 123.4)" gives 14 and so the v14
    // key. Everything from 15 up shares the v15 key, and a major number without a branch here
    // gives an empty list.
    const int major = m.captured(1).toInt();
    if (major >= 15)
        return {QStringLiteral("SOFTWARE\\Microsoft\\ExchangeServer\\v15")};
    if (major == 14)
        return {QStringLiteral("SOFTWARE\\Microsoft\\ExchangeServer\\v14")};
    if (major == 8)
        return {QStringLiteral("SOFTWARE\\Microsoft\\Exchange\\v8.0")};
    return {};
}

// Adds the inferred keys to reg and returns a Win32 code. A refused logon at the root entry keeps
// its own code; the other failures become ERROR_BAD_NETPATH.
DWORD RegistryFromDirectory(const QString& host, const DirectoryAccount& d, CRemoteRegistry* reg)
{
    if (d.server.trimmed().isEmpty())
        return ERROR_BAD_NETPATH;
    const bool account = !d.user.isEmpty();
    AdsPtr<IADs> root;
    HRESULT hr = ADsOpenObject(BuildLdapPath(d.server, QString()) + QStringLiteral("/rootDSE"),
                               account ? d.user : QString(), account ? d.password : QString(),
                               ADS_SECURE_AUTHENTICATION, &root);
    if (hr == HRESULT_LOGON_FAILURE)
        return ERROR_LOGON_FAILURE;
    if (FAILED(hr))
        return ERROR_BAD_NETPATH;
    // Exchange keeps its server objects in the configuration partition, whose DN is read from the
    // root entry because it differs from forest to forest.
    VARIANT nc;
    if (FAILED(root->Get(QStringLiteral("configurationNamingContext"), &nc)))
        return ERROR_BAD_NETPATH;
    AdsPtr<IADs> config;
    hr = ADsOpenObject(BuildLdapPath(d.server, nc.bstrVal), account ? d.user : QString(),
                       account ? d.password : QString(), ADS_SECURE_AUTHENTICATION, &config);
    if (FAILED(hr))
        return ERROR_BAD_NETPATH;
    ADS_SEARCHPREF_INFO scope = MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_SUBTREE);
    config->SetSearchPreference(&scope, 1);
    // For "mail1.example.com" the filter looks for the cn "mail1" or the address
    // "ncacn_ip_tcp:mail1.example.com". Both values are escaped so that characters with a meaning
    // in filters are taken literally.
    const QString label = host.section(QLatin1Char('.'), 0, 0);
    const QString filter = QStringLiteral("(&(objectCategory=msExchExchangeServer)(|(cn=%1)(networkAddress=ncacn_ip_tcp:%2)))")
                               .arg(EscapeFilterValue(label), EscapeFilterValue(host));
    ADS_SEARCH_HANDLE h = nullptr;
    if (FAILED(config->ExecuteSearch(filter, {QStringLiteral("serialNumber")}, &h)))
        return ERROR_BAD_NETPATH;
    bool found = false;
    // A single matching server object is enough for success. If its version yields no key, the
    // registry still opens, but with an empty set in which KeyExists finds nothing.
    while (config->GetNextRow(h) == S_OK) {
        found = true;
        ADS_SEARCH_COLUMN col;
        if (config->GetColumn(h, QStringLiteral("serialNumber"), &col) == S_OK)
            for (const QString& k : VersionKeys(col.pADsValues.first().CaseIgnoreString))
                reg->m_keys.insert(k.toLower());
        config->FreeColumn(&col);
    }
    config->CloseSearchHandle(h);
    return found ? ERROR_SUCCESS : ERROR_BAD_NETPATH;
}

} // namespace

bool CRemoteRegistry::KeyExists(const QString& path) const
{
    const QString key = KeyPath(path);
    if (m_keys.contains(key))
        return true;
    // A parent counts as existing when only a key below it is recorded, so "software\microsoft" is
    // found through "software\microsoft\exchangeserver\v14". The added backslash keeps the match
    // to whole key names: a path ending in "\v1" is not taken for the parent of one ending in
    // "\v14".
    const QString below = key + QLatin1Char('\\');
    for (const QString& k : m_keys)
        if (k.startsWith(below))
            return true;
    return false;
}

// *registry is set only on success; a failed call leaves the caller's pointer as it was.
DWORD ConnectRemoteRegistry(const QString& machine, const DirectoryAccount& directory,
                            std::shared_ptr<CRemoteRegistry>* registry)
{
    const QString host = HostOf(machine);
    if (host.isEmpty())
        return ERROR_BAD_NETPATH;
    auto reg = std::make_shared<CRemoteRegistry>();
    const QString folder = HostFolder(host);
    QString file;
    if (!folder.isEmpty())
        for (const QString& e : QDir(folder).entryList(QDir::Files))
            if (e.compare(QLatin1String("registry.ini"), Qt::CaseInsensitive) == 0)
                file = folder + QLatin1Char('/') + e;
    // A registry.ini decides alone, even if it has no sections, and the directory is not asked. A
    // folder without the file falls through to the directory.
    if (!file.isEmpty()) {
        CIniFile ini(file, 1);
        QList<CIniSection*> sections;
        ini.GetSectionList(sections);
        for (const CIniSection* s : sections)
            reg->m_keys.insert(KeyPath(s->GetName()));
    } else {
        const DWORD rc = RegistryFromDirectory(host, directory, reg.get());
        if (rc != ERROR_SUCCESS)
            return rc;
    }
    *registry = reg;
    return ERROR_SUCCESS;
}

DWORD AddTemporaryConnection(const QString& machine, const ShareAccount& account)
{
    // Cuts off a share name, because the connection is made to the host itself.
    const QString host = HostOf(machine).section(QLatin1Char('\\'), 0, 0);
    if (host.isEmpty())
        return ERROR_BAD_NETPATH;
    // A host with a folder below the shares root needs no connection, so the account is not used.
    if (!HostFolder(host).isEmpty())
        return ERROR_SUCCESS;
    return ConnectShare(QStringLiteral("\\\\") + host, account);
}

DWORD OpenExchangeRegistry(const QString& machine, const DirectoryAccount& directory,
                           std::shared_ptr<CRemoteRegistry>* registry)
{
    // The error of this first attempt is dropped; the caller sees the failure of the connection or
    // of the second attempt.
    if (ConnectRemoteRegistry(machine, directory, registry) == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    const DWORD connection = AddTemporaryConnection(machine, {directory.user, {}, directory.password});
    if (connection != ERROR_SUCCESS)
        return connection;
    return ConnectRemoteRegistry(machine, directory, registry);
}
