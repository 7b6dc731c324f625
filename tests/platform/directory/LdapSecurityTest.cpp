// The rule that no password crosses the network in clear, against the test server: it
// refuses simple binds without TLS, so a bind that succeeds went over TLS or SASL.

#include "support/ServerSkip.h"
#include "platform/directory/Adsi.h"
#include "platform/directory/DirectoryTestEnv.h"
#include "platform/directory/LdapDirectory.h"

#include <gtest/gtest.h>

using namespace dirtest;

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

class LdapSecurity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (LdapServer().isEmpty())
            TSN_SKIP_WITHOUT_SERVER("TSN_LDAP_SERVER is not set: run the tests with tests/servers/with-servers.sh");
        ConfigureClient();
    }
    void TearDown() override { SetClearBindOnLoopbackOverride(-1); }

    // A CA that did not sign the server's certificate: no TLS can be had.
    void DistrustServer()
    {
        const QString bogus = m_home.WriteFile(Q("other-ca.pem"), "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
        WriteRegistryString(SettingsRegistryKey(), QStringLiteral("DirectoryCaCertFile"), bogus);
    }

    HRESULT Open(const QString& server, const QString& user, const QString& password, DWORD flags = 1)
    {
        AdsPtr<IADs> obj;
        return ADsOpenObject(QStringLiteral("LDAP://%1/rootDSE").arg(server), user, password, flags, &obj);
    }

    TestHome m_home;
};

} // namespace

TEST_F(LdapSecurity, SimpleBindsGoOverStartTlsOrLdaps)
{
    EXPECT_EQ(Open(LdapServer(), kAdminDn, kAdminPassword), S_OK);
    ASSERT_FALSE(LdapsServer().isEmpty());
    EXPECT_EQ(Open(LdapsServer(), kAdminDn, kAdminPassword, ADS_SECURE_AUTHENTICATION | ADS_USE_SSL), S_OK);
    EXPECT_EQ(Open(LdapsServer(), kAdminDn, Q("wrong"), ADS_SECURE_AUTHENTICATION | ADS_USE_SSL), HRESULT_LOGON_FAILURE);
}

TEST_F(LdapSecurity, WithoutTlsNoPasswordIsSentInClear)
{
    DistrustServer();
    SetClearBindOnLoopbackOverride(0); // treat the test server as any other host
    EXPECT_EQ(Open(LdapServer(), kAdminDn, kAdminPassword), HRESULT_DS_STRONG_AUTH_REQUIRED);
    QString text;
    ADsGetLastError(nullptr, &text, nullptr);
    EXPECT_TRUE(text.contains(Q("not sent"))) << text.toStdString();
    // SASL DIGEST-MD5 proves the password without sending it, so an account name still binds.
    EXPECT_EQ(Open(LdapServer(), kAdmin, kAdminPassword), S_OK);
    EXPECT_EQ(Open(LdapServer(), kAdmin, Q("wrong")), HRESULT_LOGON_FAILURE);
    // LDAPS with a certificate that is not trusted does not connect at all.
    EXPECT_EQ(Open(LdapsServer(), kAdminDn, kAdminPassword, ADS_SECURE_AUTHENTICATION | ADS_USE_SSL),
              HRESULT_DS_SERVER_DOWN);
}

TEST(LdapAddresses, LoopbackDetection)
{
    EXPECT_TRUE(IsLoopbackHost(Q("127.0.0.1:389")));
    EXPECT_TRUE(IsLoopbackHost(Q("127.5.6.7")));
    EXPECT_TRUE(IsLoopbackHost(Q("[::1]:636")));
    EXPECT_TRUE(IsLoopbackHost(Q("localhost")));
    EXPECT_FALSE(IsLoopbackHost(Q("192.0.2.10")));
    EXPECT_FALSE(IsLoopbackHost(Q("")));
}
