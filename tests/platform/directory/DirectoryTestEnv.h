#pragma once
// The two directories the directory tests run against: the LDIF fixture read by the offline
// backend, and slapd seeded from the same fixture (tests/servers/slapd.server.sh). Tests are
// parameterised over both and must get the same answers; the slapd runs skip when the server
// script did not run.

#include "support/ServerSkip.h"
#include "platform/win/Registry.h"
#include "support/TestHome.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable failure output for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']'; }

namespace dirtest {

inline const QString kDomain = QStringLiteral("DC=tolvane,DC=test");
inline const QString kConfig = QStringLiteral("CN=Configuration,DC=tolvane,DC=test");
inline const QString kAdmin = QStringLiteral("administrator");
inline const QString kAdminPassword = QStringLiteral("Secret-Admin-1");
inline const QString kAdminDn = QStringLiteral("CN=Administrator,CN=Users,DC=tolvane,DC=test");

inline QString FixturePath() { return QStringLiteral(TSN_LDIF_FIXTURE); }
inline QString LdapServer() { return qEnvironmentVariable("TSN_LDAP_SERVER"); }
inline QString LdapsServer() { return qEnvironmentVariable("TSN_LDAPS_SERVER"); }

// Client settings for the test server: its CA, and its page limit (slapd's size.pr).
inline void ConfigureClient()
{
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("DirectoryCaCertFile"),
                        qEnvironmentVariable("TSN_LDAP_CACERT"));
    WriteRegistryInt(SettingsRegistryKey(), QStringLiteral("DirectoryPageSize"), 20);
}

enum class Backend { Ldif, Ldap };

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Ldif ? "Ldif" : "Ldap";
}

// A test over one backend: a private program folder, the client configured, and the
// directory server name of the backend in Server().
class OverBackends : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        m_home = std::make_unique<TestHome>();
        if (GetParam() == Backend::Ldap) {
            if (LdapServer().isEmpty())
                TSN_SKIP_WITHOUT_SERVER("TSN_LDAP_SERVER is not set: run the tests with tests/servers/with-servers.sh");
            ConfigureClient();
            m_server = LdapServer();
        } else {
            m_server = FixturePath();
        }
    }
    QString Server() const { return m_server; }
    QString Path(const QString& dn) const { return QStringLiteral("LDAP://") + m_server + QLatin1Char('/') + dn; }

    std::unique_ptr<TestHome> m_home;
    QString m_server;
};

#define TSN_DIRECTORY_BACKENDS(suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Directories, suite, ::testing::Values(dirtest::Backend::Ldif, dirtest::Backend::Ldap), \
                             dirtest::BackendName)

} // namespace dirtest
