/*
 * Keeps one logged-on mailbox session per Exchange server in a locked list and builds the
 * environment a new session starts with. A request is matched by server name; on a miss, the
 * environment is put together from the given or installed settings, the mail server's address, a
 * cached directory lookup and an optional trace, and the session joins the list after its logon
 * succeeds. Services must be installed before the first session is created, because their results
 * and callbacks are copied then. Callers get plain pointers; the list keeps ownership until
 * CloseExchangeSessions.
 */
#include "mapi/ExchangeSessions.h"

#include "platform/directory/Adsi.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/directory/FormatAdsValue.h"
#include "platform/win/HostAliases.h"
#include "platform/win/Registry.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Covers the list, not the use of a session that was taken from it.
std::mutex g_sessionsLock;
std::vector<std::unique_ptr<CExchangeWork>> g_sessions;

// Server names match ignoring the case of A to Z only.
bool SameServerName(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    // Adding 32 turns 'A' (65) into 'a' (97), so "EX1" equals "ex1", while "Ä" and "ä" stay
    // different.
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char16_t>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char16_t>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

MailTrace FileTrace(const QString& path)
{
    if (path.isEmpty())
        return {};
    // Copies of the trace share this mutex, so lines written through them from several threads do
    // not mix. The file is opened anew for each line, and a line is dropped when that fails.
    auto lock = std::make_shared<QMutex>();
    return [path, lock](const QString& line) {
        QMutexLocker locker(lock.get());
        QFile file(path);
        if (!file.open(QIODevice::Append | QIODevice::Text))
            return;
        // Set before the write, so that a file just created by the open is narrowed to its owner
        // before it holds any text.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")) + line + QLatin1Char('\n'))
                       .toUtf8());
    };
}

} // namespace

MailboxServices& GetMailboxServices()
{
    static MailboxServices services;
    return services;
}

CExchangeWork* GetExchangeSession(const QString& server, bool create, const ServerSettings* settings)
{
    // Held through the logon and its retries: two requests for the same server cannot create two
    // sessions, but a request for another server waits as well.
    std::lock_guard<std::mutex> guard(g_sessionsLock);
    for (const auto& session : g_sessions) {
        if (session && SameServerName(session->GetServerName(), server))
            return session.get();
    }
    if (!create)
        return nullptr;
    auto session = std::make_unique<CExchangeWork>(NewMailboxEnvironment(server, settings));
    // Must precede CreateSession, which takes the name from the settings when it is empty; later
    // lookups compare this name.
    session->SetServerName(server);
    if (!session->CreateSession())
        return nullptr; // the next request tries again from the start
    g_sessions.push_back(std::move(session));
    return g_sessions.back().get();
}

void CloseExchangeSessions()
{
    std::lock_guard<std::mutex> guard(g_sessionsLock);
    // Destroying a session logs it off through its destructor. Pointers handed out earlier are
    // invalid from here on.
    g_sessions.clear();
}

MailServerAddress MailboxServerAddress(const QString& server)
{
    const QString key = SettingsRegistryKey();
    MailServerAddress a;
    // The Exchange server's name may be one that only the program's Hosts entries know.
    a.host = GetRegistryString(key, QStringLiteral("MailboxHost")).trimmed();
    if (a.host.isEmpty())
        a.host = ResolveHostAliasHost(server);
    // Any value other than STARTTLS, a misspelled one included, means TLS. The choice also sets
    // the default port below.
    const bool startTls =
        GetRegistryString(key, QStringLiteral("MailboxSecurity")).compare(QLatin1String("STARTTLS"), Qt::CaseInsensitive) == 0;
    a.security = startTls ? MailServerAddress::Security::StartTls : MailServerAddress::Security::Tls;
    a.port = GetRegistryInt(key, QStringLiteral("MailboxPort"), startTls ? 143 : 993);
    a.caFile = GetRegistryString(key, QStringLiteral("MailboxCaCertFile"));
    a.sievePort = GetRegistryInt(key, QStringLiteral("MailboxSievePort"), 4190);
    // Seconds become milliseconds: 60 gives 60000, and 0 or a negative setting gives 1000.
    a.timeoutMs = qMax(1, GetRegistryInt(key, QStringLiteral("MailboxTimeout"), 60)) * 1000;
    return a;
}

QString ResolveMailboxLogin(const ServerSettings& settings, const QString& legacyDn)
{
    if (legacyDn.isEmpty())
        return {};
    const QString user = settings.GetDomainUserName();
    AdsPtr<IADs> root;
    const QString path = BuildLdapPath(settings.GetDirectoryServer(), QString());
    // Without a domain user the bind runs under the identity of the process.
    const HRESULT hr = user.isEmpty() ? ADsGetObject(path, &root)
                                      : ADsOpenObject(path, user, settings.GetDomainUserPassword(), ADS_SECURE_AUTHENTICATION, &root);
    if (FAILED(hr))
        return {};
    SetMailboxSearchPreferences(root.get());
    ADS_SEARCH_HANDLE h = nullptr;
    // Escaping keeps characters such as parentheses in the DN from changing the filter's
    // structure.
    const QString filter = QStringLiteral("(legacyExchangeDN=") + EscapeFilterValue(legacyDn) + QLatin1Char(')');
    if (root->ExecuteSearch(filter, {QStringLiteral("mail")}, &h) != S_OK)
        return {};
    QString mail;
    if (root->GetFirstRow(h) == S_OK) {
        ADS_SEARCH_COLUMN col;
        if (root->GetColumn(h, QStringLiteral("mail"), &col) == S_OK && !col.pADsValues.isEmpty())
            mail = FormatAdsValue(&col.pADsValues.first());
        root->FreeColumn(&col);
    }
    root->CloseSearchHandle(h);
    return mail;
}

MailboxEnvironment NewMailboxEnvironment(const QString& server, const ServerSettings* settings)
{
    const MailboxServices& services = GetMailboxServices();
    MailboxEnvironment env;
    if (settings != nullptr)
        env.settings = *settings;
    else if (services.serverSettings)
        env.settings = services.serverSettings(server);
    env.address = MailboxServerAddress(server);
    env.scheduledRun = services.isScheduledRun && services.isScheduledRun();
    env.writeScheduleLog = services.writeScheduleLog;
    // The same mailbox is asked for again and again (every report, every scan): the answers
    // are kept for the session's life.
    auto known = std::make_shared<QHash<QString, QString>>();
    auto lock = std::make_shared<QMutex>();
    const ServerSettings accounts = env.settings;
    env.resolveMailbox = [accounts, known, lock](const QString& legacyDn) {
        {
            // Released before the directory search, so a slow lookup does not hold up answers
            // already known. Two threads may then look up the same DN, and both store their answer
            // under one key.
            QMutexLocker locker(lock.get());
            if (auto it = known->constFind(legacyDn.toLower()); it != known->constEnd())
                return *it;
        }
        const QString login = ResolveMailboxLogin(accounts, legacyDn);
        QMutexLocker locker(lock.get());
        // An empty answer is not kept, so a failed lookup is tried again at the next request.
        if (!login.isEmpty())
            known->insert(legacyDn.toLower(), login);
        return login;
    };
    env.trace = FileTrace(GetRegistryString(SettingsRegistryKey(), QStringLiteral("MailboxTraceFile")));
    return env;
}
