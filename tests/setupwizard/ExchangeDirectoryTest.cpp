// The wizard's Exchange queries and store discovery over both directories.

#include "platform/directory/DirectoryTestEnv.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/ui/MessageBox.h"
#include "setupwizard/ExchangeDirectory.h"
#include "setupwizard/Reachability.h"
#include "platform/win/Utf16Text.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace dirtest;

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }
// The store queries take the version as a callable, so a test can fix the answer without a
// registry or directory lookup. The two probes differ in the Databases container, which is read
// for 3 and left out for 0.
const ExchangeVersionProbe kNoVersion = [] { return 0; };
const ExchangeVersionProbe kVersion3 = [] { return 3; };

// Collects the messages shown while it lives.
struct MessageLog
{
    MessageLog()
    {
        // The sink holds this object's address, so the log must stay where it was built for as
        // long as it is installed.
        SetMessageSink([this](const MessageRequest& r) {
            texts << r.text;
            styles << r.style;
            return UnattendedAnswer(r.style);
        });
    }
    // The sink is replaced because the old one would write into destroyed lists. The new one
    // captures nothing and still answers by style, so code under test gets the same replies with
    // or without a log.
    ~MessageLog() { SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); }); }
    QStringList texts;
    QList<UINT> styles;
};

} // namespace

// The body is empty because m_home comes from the base. Every TEST_P on this class has to hold for
// each backend the macro below sets up.
class ExchangeDirectory : public OverBackends {};
TSN_DIRECTORY_BACKENDS(ExchangeDirectory);

TEST_P(ExchangeDirectory, ServersAndNamingContext)
{
    QString nc, error;
    ASSERT_EQ(QueryConfigurationNamingContext(Server(), kAdmin, kAdminPassword, nc, error), 1);
    EXPECT_TRUE(DnEqual(nc, kConfig));
    // An empty password binds as the running user, which may read the test directory too.
    EXPECT_EQ(QueryConfigurationNamingContext(Server(), kAdmin, QString(), nc, error), 1);
    QStringList servers;
    ASSERT_EQ(EnumerateExchangeServers(Server(), kAdmin, kAdminPassword, servers), 1);
    EXPECT_EQ(servers, QStringList{Q("EXCH1")});

    // Nothing is asked of an empty server, and nothing is said.
    MessageLog log;
    // The earlier calls were handed the same string, so it is emptied first; otherwise the check
    // below could pass or fail on their account.
    error.clear();
    EXPECT_EQ(QueryConfigurationNamingContext(QString(), kAdmin, kAdminPassword, nc, error), 0);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(EnumerateExchangeServers(QString(), kAdmin, kAdminPassword, servers), 0);
    EXPECT_TRUE(log.texts.isEmpty());
    // A wrong password: no naming context, and the caller's message.
    EXPECT_EQ(QueryConfigurationNamingContext(Server(), kAdmin, Q("wrong"), nc, error), 0);
    EXPECT_EQ(error, Q("The user name or password is incorrect."));
    EXPECT_EQ(EnumerateExchangeServers(Server(), kAdmin, Q("wrong"), servers), 0);
    // Two calls failed but one text is logged: the first reported through its error argument,
    // which the caller may show or drop.
    EXPECT_EQ(log.texts, QStringList{Q("Unable to configuration naming context")});
    EXPECT_EQ(log.styles.value(0), MB_ICONINFORMATION);
}

TEST_P(ExchangeDirectory, LegacyExchangeDnOfAnAccount)
{
    struct Case { const char* user; const char* legacy; };
    // Parentheses and asterisks have a meaning in LDAP filters, so the name has to be matched
    // literally: "dana(temp)" finds its account, while "dana*" and "*" find nothing instead of the
    // first match. A name with its domain in front finds nothing either.
    const Case cases[] = {
        {"administrator", "/o=Tolvane/ou=First Administrative Group/cn=Recipients/cn=administrator"},
        {"TOLVANE\\administrator", ""},
        {"dana(temp)", "/o=Tolvane/ou=First Administrative Group/cn=Recipients/cn=dana(temp)"},
        {"dana*", ""},
        {"*", ""},
        {"eevans", ""}, // no mailbox
    };
    for (const Case& c : cases) // the running user's own bind: the password is left empty
        EXPECT_EQ(LookupLegacyExchangeDN(Q(c.user), QString(), Server()), Q(c.legacy)) << c.user;
    EXPECT_EQ(LookupLegacyExchangeDN(kAdmin, kAdminPassword, Server()), Q(cases[0].legacy));
    // A refused bind gives the same empty string as an account without a mailbox, so a caller
    // cannot tell the two apart from the result.
    EXPECT_TRUE(LookupLegacyExchangeDN(kAdmin, Q("wrong"), Server()).isEmpty());
}

TEST_P(ExchangeDirectory, InformationStoresOfTheServer)
{
    QStringList stores;
    QString error;
    ASSERT_NE(EnumerateInformationStores(kNoVersion, Server(), Q("EXCH1"), kAdmin, kAdminPassword, stores, error), 0);
    ASSERT_EQ(stores.size(), 2);
    EXPECT_TRUE(stores[0].startsWith(Q("LDAP://") + Server() + Q("/CN=Mailbox Database,CN=First Storage Group,")));
    // The backslash escapes a comma that belongs to the store's name. It has to stay in the path,
    // or the name would end at "Sales".
    EXPECT_TRUE(stores[1].startsWith(Q("LDAP://") + Server() + Q("/CN=Sales\\, Store,CN=Second Storage Group,")));
    // Emptied so that the count of 3 is this call's alone.
    stores.clear();
    ASSERT_NE(EnumerateInformationStores(kVersion3, Server(), Q("EXCH1"), kAdmin, kAdminPassword, stores, error), 0);
    ASSERT_EQ(stores.size(), 3);
    EXPECT_TRUE(stores[2].contains(Q("CN=Archive Database,CN=Databases,CN=Second Administrative Group")));
    // Another server of the organisation has none of these storage groups.
    stores.clear();
    // The result is not 0 although no store is found: it tells that the query worked, and the list
    // tells what it found.
    EXPECT_NE(EnumerateInformationStores(kNoVersion, Server(), Q("EXCH2"), kAdmin, kAdminPassword, stores, error), 0);
    EXPECT_TRUE(stores.isEmpty());
}

TEST_P(ExchangeDirectory, StoreDiscoveryListsFilesAndLimits)
{
    InformationStoreLists l;
    DiscoverInformationStores(kVersion3, Server(), Q("EXCH1"), kAdmin, kAdminPassword, l);
    ASSERT_EQ(l.names.size(), 4);
    // The lists run in parallel, index i describing the same store in each. A store without a
    // value must still add an entry, "" for a path or "-" for a limit, or the later stores would
    // shift.
    for (const QStringList* list : {&l.edbPaths, &l.stmPaths, &l.kinds, &l.storageGroups, &l.limit1, &l.limit2, &l.limit3})
        EXPECT_EQ(list->size(), 4);
    EXPECT_EQ(l.names, QStringList({Q("Mailbox Database"), Q("Sales\\, Store"), Q("Archive Database"),
                                    Q("Public Folder Database")}));
    EXPECT_EQ(l.kinds, QStringList({Q("TRUE"), Q("TRUE"), Q("TRUE"), Q("FALSE")}));
    // The group is the name of the container directly above the store, hence "Databases" for the
    // archive store, which lies in no storage group.
    EXPECT_EQ(l.storageGroups, QStringList({Q("First Storage Group"), Q("Second Storage Group"), Q("Databases"),
                                            Q("First Storage Group")}));
    // The file path has a plain comma, while the name of the same store in l.names keeps its
    // escape.
    EXPECT_EQ(l.edbPaths[1], Q("D:\\Exchange\\Second Storage Group\\Sales, Store.edb"));
    EXPECT_EQ(l.stmPaths, QStringList({Q(""), Q("D:\\Exchange\\Second Storage Group\\Sales, Store.stm"), Q(""), Q("")}));
    EXPECT_EQ(l.limit1, QStringList({Q("1991680"), Q("-"), Q("5000000"), Q("-")}));
    EXPECT_EQ(l.limit2, QStringList({Q("2097152"), Q("-"), Q("-"), Q("-")}));
    EXPECT_EQ(l.limit3, QStringList({Q("2411520"), Q("-"), Q("-"), Q("10240")}));

    // Without a version the Databases container is not looked at; nothing without a server.
    InformationStoreLists none;
    DiscoverInformationStores(kNoVersion, QString(), Q("EXCH1"), kAdmin, kAdminPassword, none);
    EXPECT_TRUE(none.names.isEmpty());
    InformationStoreLists v0;
    DiscoverInformationStores(kNoVersion, Server(), Q("EXCH1"), kAdmin, kAdminPassword, v0);
    // The four stores above less "Archive Database", the one in the Databases container. The same
    // probe gave nothing a moment ago, so that was due to the empty server name.
    EXPECT_EQ(v0.names.size(), 3);
}

TEST_P(ExchangeDirectory, VersionFromRegistryFileOrDirectoryObject)
{
    // EXCH1's object says "Version 8.3": the v8.0 key.
    EXPECT_EQ(DetectExchangeVersion(Q("EXCH1"), Server(), kAdmin, kAdminPassword), 1);
    // The full host name in small letters, bound without an account, leads to the same object.
    EXPECT_EQ(DetectExchangeVersion(Q("exch1.tolvane.test"), Server(), QString(), QString()), 1);
    // A registry file wins; both v15 and v14 give 3.
    m_home->WriteFile(Q("Shares/EXCH1/registry.ini"),
                      EncodeUtf16Le(Q("[HKLM\\SOFTWARE\\Microsoft\\ExchangeServer\\v14]\n"
                                    "[HKLM\\SOFTWARE\\Microsoft\\ExchangeServer\\v15\\Setup]\nMsiInstallPath=C:\\x\n")));
    EXPECT_EQ(DetectExchangeVersion(Q("exch1"), Server(), kAdmin, kAdminPassword), 3);
    m_home->WriteFile(Q("Shares/EXCH2/registry.ini"), EncodeUtf16Le(Q("[HKLM\\SOFTWARE\\Microsoft\\ExchangeServer\\v14]\n")));
    // v14 alone gives 2, so the 3 above comes from the v15 key and the higher version wins.
    EXPECT_EQ(DetectExchangeVersion(Q("EXCH2"), Server(), kAdmin, kAdminPassword), 2);
    // Neither file nor object: not reachable.
    EXPECT_EQ(DetectExchangeVersion(Q("EXCH9"), Server(), kAdmin, kAdminPassword), 0);
    // No directory server is given, so the registry file written above has to answer alone. This
    // line must stay after that write.
    EXPECT_EQ(DetectExchangeVersion(Q("EXCH1"), QString(), QString(), QString()), 3);
}

TEST(ExchangeDirectoryTexts, ErrorTextsAndSharePaths)
{
    struct Case { HRESULT code; const char* text; };
    // The casts are needed because these literals are unsigned and a braced initializer does not
    // allow narrowing them to the signed HRESULT. A code without a text falls back to its hex
    // form; 0x80040205 is counted from 0x80040200, which gives #5.
    const Case cases[] = {
        {static_cast<HRESULT>(0x8007203A), "The server is not operational."},
        {static_cast<HRESULT>(0x8007052E), "The user name or password is incorrect."},
        {static_cast<HRESULT>(0x80072030), "There is no such object on the server."},
        {static_cast<HRESULT>(0x8000500D), "Unknown error 0x8000500D"},
        {static_cast<HRESULT>(0x80040205), "IDispatch error #5"},
        {static_cast<HRESULT>(0x80004005), "Unspecified error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatComErrorCode(c.code), Q(c.text)) << std::hex << c.code;

    TestHome home;
    // A drive path gets the server in front and "$" for the colon. A path that is already a share
    // stays untouched, even when it names another server.
    EXPECT_EQ(AdministrativeSharePath(Q("EXCH1"), Q("D:\\Exchange\\priv1.edb")), Q("\\\\EXCH1\\D$\\Exchange\\priv1.edb"));
    EXPECT_EQ(AdministrativeSharePath(Q("EXCH1"), Q("\\\\EXCH2\\E$\\priv2.edb")), Q("\\\\EXCH2\\E$\\priv2.edb"));
    home.WriteFile(Q("Shares/exch1/d$/other.edb"), "x"); // the share is mounted: read there only
    EXPECT_FALSE(IsAdministrativePathReachable(Q("EXCH1"), Q("D:\\Exchange\\priv1.edb"), {}));
    // The folder and file differ in letter case from the path asked for, and the lookup must still
    // find them, as Windows would.
    home.WriteFile(Q("Shares/exch1/d$/exchange/PRIV1.EDB"), "x");
    EXPECT_TRUE(IsAdministrativePathReachable(Q("EXCH1"), Q("D:\\Exchange\\priv1.edb"), {}));
}

TEST(Reachability, PingsLoopbackAndExplainsUnresolvedNames)
{
    QString reason;
    DWORD address = 0, rtt = 0;
    if (!LoadIcmpFunctions(reason))
        GTEST_SKIP() << "no ICMP socket may be opened here: " << reason.toStdString();
    EXPECT_EQ(PingHost(Q("127.0.0.1"), reason, address, rtt), TRUE);
    // The first octet lies in the lowest byte: 127 is 0x7F at the bottom and the final 1 is 0x01
    // at the top.
    EXPECT_EQ(address, 0x0100007Fu); // 127.0.0.1 as Windows keeps it
    EXPECT_TRUE(reason.isEmpty());
    EXPECT_EQ(PingHost(Q("localhost"), reason, address, rtt), TRUE);
    // The .invalid domain is reserved and does not resolve, so this fails at the name and no ping
    // is sent.
    EXPECT_EQ(PingHost(Q("no-such-host.invalid"), reason, address, rtt), FALSE);
    EXPECT_EQ(reason, Q("Could not resolve the host name no-such-host.invalid"));
}
