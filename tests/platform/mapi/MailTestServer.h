#pragma once
// The test mail server (tests/servers/dovecot.server.sh, seeded by dovecot/seed.py, which
// describes the fixture): how to reach it and log on. Tests that need it skip with a clear
// message when the server script did not run.

#include "platform/mapi/MailStore.h"
#include "support/ServerSkip.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>

namespace mailtest {

inline const QString kAlice = QStringLiteral("aarcher@tolvane.test");
inline const QString kCarol = QStringLiteral("cclark@tolvane.test");
inline const QString kRefused = QStringLiteral("cmlongname@tolvane.test");

inline bool ServerRuns()
{
    return !qEnvironmentVariable("TSN_IMAP_SERVER").isEmpty();
}

#define TSN_NEED_MAIL_SERVER()                                                                                      \
    if (!mailtest::ServerRuns())                                                                                    \
    GTEST_SKIP() << "TSN_IMAP_SERVER is not set: run the tests with tests/servers/with-servers.sh"

// The test realm of the mail server (tests/servers/dovecot/kdc.sh): its administrator's ticket
// logs on with GSSAPI. Tests that need it fail in CI and skip elsewhere when it is not there.
inline bool KerberosRuns()
{
    return !qEnvironmentVariable("TSN_KRB5_CCACHE").isEmpty();
}

#define TSN_NEED_KERBEROS()                                                                                         \
    if (!mailtest::KerberosRuns())                                                                                  \
    TSN_SKIP_WITHOUT_SERVER("TSN_KRB5_CCACHE is not set: run the tests with tests/servers/with-servers.sh, with "  \
                            "krb5-kdc, krb5-admin-server, krb5-user and dovecot-gssapi installed")

// The realm's administrator's ticket while the object lives (the test runs as that user).
class WithTicket
{
public:
    WithTicket()
    {
        Set("KRB5_CONFIG", qgetenv("TSN_KRB5_CONFIG"), m_config);
        Set("KRB5CCNAME", qgetenv("TSN_KRB5_CCACHE"), m_cache);
    }
    ~WithTicket()
    {
        Restore("KRB5_CONFIG", m_config);
        Restore("KRB5CCNAME", m_cache);
    }
    WithTicket(const WithTicket&) = delete;
    WithTicket& operator=(const WithTicket&) = delete;

private:
    static void Set(const char* name, const QByteArray& value, std::optional<QByteArray>& old)
    {
        if (qEnvironmentVariableIsSet(name))
            old = qgetenv(name);
        qputenv(name, value);
    }
    static void Restore(const char* name, const std::optional<QByteArray>& old)
    {
        if (old)
            qputenv(name, *old);
        else
            qunsetenv(name);
    }
    std::optional<QByteArray> m_config;
    std::optional<QByteArray> m_cache;
};

inline QString Principal() { return qEnvironmentVariable("TSN_KRB5_PRINCIPAL"); }

inline QString AdminUser() { return qEnvironmentVariable("TSN_IMAP_ADMIN_USER"); }
inline QString AdminPassword() { return qEnvironmentVariable("TSN_IMAP_ADMIN_PASSWORD"); }
inline QString CaFile() { return qEnvironmentVariable("TSN_IMAP_CACERT"); }

// "host:port" of a server variable.
inline QString HostOf(const char* variable) { return qEnvironmentVariable(variable).section(QLatin1Char(':'), 0, 0); }
inline int PortOf(const char* variable) { return qEnvironmentVariable(variable).section(QLatin1Char(':'), 1).toInt(); }

inline MailServerAddress Address(MailServerAddress::Security security = MailServerAddress::Security::Tls)
{
    MailServerAddress a;
    const char* variable = security == MailServerAddress::Security::Tls ? "TSN_IMAP_SERVER" : "TSN_IMAP_STARTTLS_SERVER";
    a.host = HostOf(variable);
    a.port = PortOf(variable);
    a.security = security;
    a.caFile = CaFile();
    a.sievePort = PortOf("TSN_SIEVE_SERVER");
    a.timeoutMs = 20000;
    return a;
}

// The legacy DNs of the fixture's directory name their users by the last "cn=".
inline QString ResolveFixtureMailbox(const QString& legacyDn)
{
    const QString user = legacyDn.section(QLatin1Char('='), -1);
    return user.isEmpty() || user == QLatin1String("nobody") ? QString() : user + QStringLiteral("@tolvane.test");
}

inline MailLogon Logon()
{
    MailLogon l;
    l.address = Address();
    l.user = AdminUser();
    l.password = AdminPassword();
    l.resolveMailbox = ResolveFixtureMailbox;
    return l;
}

inline QString LegacyDn(const QString& alias)
{
    return QStringLiteral("/o=Tolvane/ou=First Administrative Group/cn=Recipients/cn=") + alias;
}

} // namespace mailtest
