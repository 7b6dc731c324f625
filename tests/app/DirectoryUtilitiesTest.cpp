// Domain facts from the directory and the Exchange generation from the server's registry,
// through the current server's settings file.

#include "app/DirectoryUtilities.h"
#include "app/TessarinApp.h"
#include "data/Encryption.h"
#include "platform/win/Utf16Text.h"
#include "platform/directory/DirectoryTestEnv.h"

#include <gtest/gtest.h>

using namespace dirtest;

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

} // namespace

class DirectoryUtilities : public OverBackends
{
protected:
    void SetUp() override
    {
        OverBackends::SetUp();
        if (IsSkipped())
            return;
        g_strExchangeServer = Q("EXCH1");
    }
    void TearDown() override { g_strExchangeServer.clear(); }

    // The current server's settings file: directory server, domain account, Exchange server.
    void WriteSettings(const QString& user, const QString& password, const QString& exchange = Q("EXCH1"))
    {
        const QStringList lines = {Q("DC1"), Server(), user.isEmpty() ? Q("true") : Q("false"), user,
                                   ScrambleForStorage(password), Q("TOLVANE"), exchange, Q("true"), QString(),
                                   QString(), Q("2"), Q("(embedded)"), Q("false"), QString(), QString(), Q("Tessarin"),
                                   Q("200"), Q("200"), QString(), QString(), QString()};
        m_home->WriteFile(g_strExchangeServer + Q(".bin"), EncodeUtf16Le(lines.join(QLatin1Char('\n')) + Q("\n")));
    }
};
TSN_DIRECTORY_BACKENDS(DirectoryUtilities);

TEST_P(DirectoryUtilities, DomainShortNameAndServerVersions)
{
    QString name = Q("unchanged");
    EXPECT_FALSE(GetDomainShortName(name)); // no settings file yet
    EXPECT_EQ(name, Q("unchanged"));
    WriteSettings(kAdmin, kAdminPassword);
    ASSERT_TRUE(GetDomainShortName(name));
    EXPECT_EQ(name, Q("TOLVANE"));

    struct Case { const char* computer; int code; };
    const Case cases[] = {{"DC1", 6}, {"dc2.tolvane.test", 2003}, {"EXCH1", 6}, {"NOSUCH", 53}};
    for (const Case& c : cases)
        EXPECT_EQ(GetServerOsVersion(Q(c.computer)), c.code) << c.computer;
}

TEST_P(DirectoryUtilities, ExchangeGenerationFromRegistryOrDirectory)
{
    // A server that neither has a registry file nor is in the directory cannot be reached.
    WriteSettings(kAdmin, kAdminPassword, Q("EXCH9"));
    int error = -1;
    EXPECT_EQ(GetExchangeGeneration(&error), 0);
    EXPECT_EQ(error, 53);

    // EXCH1's shares are mounted but hold no registry file: its directory object
    // ("Version 8.3") stands for the v8.0 key, read with the domain account.
    m_home->WriteFile(Q("Shares/EXCH1/C$/readme.txt"), "x");
    WriteSettings(kAdmin, Q("wrong"));
    error = -1;
    EXPECT_EQ(GetExchangeGeneration(&error), 0);
    EXPECT_EQ(error, 1326); // the directory refused the account on the second attempt
    WriteSettings(kAdmin, kAdminPassword);
    error = -1;
    EXPECT_EQ(GetExchangeGeneration(&error), 1);
    EXPECT_EQ(error, -1);

    // A registry file wins.
    m_home->WriteFile(Q("Shares/EXCH1/registry.ini"),
                      EncodeUtf16Le(Q("[HKLM\\SOFTWARE\\Microsoft\\ExchangeServer\\v14]\n"
                                      "[HKLM\\SOFTWARE\\Microsoft\\ExchangeServer\\v15]\n")));
    EXPECT_EQ(GetExchangeGeneration(&error), 2);
    EXPECT_EQ(error, -1);
}
