// The report builders' directory routines over both directories.

#include "data/CancelFlag.h"
#include "platform/directory/DirectoryTestEnv.h"
#include "reports/usage/DirectoryRoutines.h"

#include <gtest/gtest.h>

using namespace dirtest;

namespace {

// Runs the report builders' directory searches against a directory that the test parameter
// selects, then checks how a single ADSVALUE turns into text without any directory. The
// parameterised tests get their address from Server() and compare with fixed names and counts, so
// a change to the directory's entries means changing the numbers here. Each routine returns a
// bool, fills the caller's lists and puts its failure text in a CErrorInfo. The cancel flag is
// global, so a test that raises it must lower it again.
QString Q(const char* s) { return QString::fromUtf8(s); }

// Lowers the cancel flag on leaving the scope, also when a failed ASSERT returns early; a flag
// left raised would cut short the walks of later tests.
struct CancelGuard
{
    ~CancelGuard() { g_bCancelRequested = 0; }
};

} // namespace

class DirectoryRoutines : public OverBackends {};
TSN_DIRECTORY_BACKENDS(DirectoryRoutines);

TEST_P(DirectoryRoutines, NamingContextsAndCategories)
{
    CErrorInfo error;
    QString text;
    ASSERT_TRUE(GetConfigurationNamingContext(error, Server(), kAdmin, kAdminPassword, text));
    // Directory names are compared without regard to case, here and for the path below.
    EXPECT_TRUE(text.compare(kConfig, Qt::CaseInsensitive) == 0);
    ASSERT_TRUE(GetDefaultNamingContextPath(error, Server(), kAdmin, kAdminPassword, text));
    EXPECT_EQ(text.toLower(), (Q("LDAP://") + Server() + Q("/") + kDomain).toLower());

    struct Failure { QString server; QString password; const char* text; bool defaultContext; };
    // An empty server gives the same text from both routines, while a wrong password gives each
    // routine's own; defaultContext picks which one is called.
    const Failure failures[] = {
        {QString(), kAdminPassword, "Parameters are insufficient", false},
        {Server(), Q("wrong"), "Unable to bind with Domain Controller", false},
        {QString(), kAdminPassword, "Parameters are insufficient", true},
        {Server(), Q("wrong"), "Unable to bind with server", true},
    };
    for (const Failure& f : failures) {
        // A fresh error for each row, so a text left by the row before cannot satisfy the check.
        CErrorInfo e;
        const bool ok = f.defaultContext ? GetDefaultNamingContextPath(e, f.server, kAdmin, f.password, text)
                                         : GetConfigurationNamingContext(e, f.server, kAdmin, f.password, text);
        EXPECT_FALSE(ok);
        EXPECT_EQ(e.GetMessageText(), Q(f.text));
    }

    QStringList names;
    ASSERT_TRUE(SearchObjectsByCategory(error, Q("LDAP://") + Server(), kAdmin, kAdminPassword, Q("person"), names));
    EXPECT_EQ(names.size(), 67); // more than the server's answer size: every row arrives
    // Emptied so that the exact comparison below sees the computers alone, whether or not the
    // search clears its list.
    names.clear();
    // With no user name the password plays no part: the search must succeed although "ignored"
    // belongs to nobody.
    ASSERT_TRUE(SearchObjectsByCategory(error, Q("LDAP://") + Server(), QString(), Q("ignored"), Q("computer"), names));
    EXPECT_EQ(names, QStringList({Q("DC1"), Q("DC2"), Q("EXCH1")}));
    CErrorInfo e;
    EXPECT_FALSE(SearchObjectsByCategory(e, QString(), kAdmin, kAdminPassword, Q("person"), names));
    EXPECT_EQ(e.GetMessageText(), Q("Parameters are insufficient"));
    // A user with an empty password is refused, not bound anonymously.
    EXPECT_FALSE(SearchObjectsByCategory(e, Q("LDAP://") + Server(), kAdmin, QString(), Q("person"), names));
}

TEST_P(DirectoryRoutines, MailUsersAndTheFilter)
{
    CErrorInfo error;
    QStringList names, mails, nicks, paths;
    // A null filter takes every mail user. The four lists run in parallel: one index stands for
    // one user in all of them.
    ASSERT_TRUE(EnumerateMailUsers(error, Server(), kAdmin, kAdminPassword, names, mails, nicks, paths, nullptr));
    EXPECT_EQ(names.size(), 64);
    EXPECT_EQ(mails.size(), 64);
    EXPECT_EQ(nicks.size(), 64);
    EXPECT_EQ(paths.size(), 64);
    EXPECT_FALSE(names.contains(Q("Bob Brown")));   // no mail
    EXPECT_FALSE(names.contains(Q("Carol Clark"))); // display type 10
    const qsizetype dana = names.indexOf(Q("Dana \"D\" Doe (Temp)"));
    // indexOf gives -1 for a missing name, which must not be used as an index into the other
    // lists.
    ASSERT_GE(dana, 0);
    EXPECT_EQ(nicks[dana], Q("dana(temp)"));
    // The quotes of the name are escaped by a backslash in the path, the parentheses are not.
    EXPECT_EQ(paths[dana], Q("LDAP://") + Server() + Q("/CN=Dana \\\"D\\\" Doe (Temp),CN=Users,DC=tolvane,DC=test"));

    struct Case { bool all; QStringList users; int expected; };
    // Carol Clark is asked for but has been left out already, so two names give one user. Names
    // match by exact case, and an empty list selects nobody unless the flag for all is set.
    const Case cases[] = {
        {false, {Q("Alice Archer"), Q("Carol Clark")}, 1},
        {false, {Q("alice archer")}, 0},
        {false, {}, 0},
        {true, {}, 64},
    };
    for (const Case& c : cases) {
        DirectoryUserFilter filter{c.all, c.users};
        QStringList n, m, k, p;
        ASSERT_TRUE(EnumerateMailUsers(error, Server(), kAdmin, kAdminPassword, n, m, k, p, &filter));
        EXPECT_EQ(n.size(), c.expected) << c.users.join(QLatin1Char(',')).toStdString();
    }
    CErrorInfo e;
    EXPECT_FALSE(EnumerateMailUsers(e, Server(), kAdmin, Q("wrong"), names, mails, nicks, paths, nullptr));
    EXPECT_EQ(e.GetMessageText(), Q("Unable to bind with Information Store"));
}

TEST_P(DirectoryRoutines, MailGroupsAndMembers)
{
    CErrorInfo error;
    const QString users = Path(Q("CN=Users,DC=tolvane,DC=test"));
    QStringList groups;
    ASSERT_TRUE(EnumerateMailGroups(error, users, kAdmin, kAdminPassword, groups));
    EXPECT_EQ(groups, QStringList({Q("All Staff"), Q("Sales Team"), Q("Empty Group"), Q("Dynamic Sales")}));
    // The walk descends from the domain too, and finds the same groups.
    groups.clear();
    ASSERT_TRUE(EnumerateMailGroups(error, Q("LDAP://") + Server() + Q("/") + kDomain, kAdmin, kAdminPassword, groups));
    EXPECT_EQ(groups.size(), 4);

    NameList list;
    ASSERT_TRUE(EnumerateGroupMembers(error, users, kAdmin, kAdminPassword, list));
    QStringList summary;
    // One line for each group: name, mail, member aliases, member mails. A group without members
    // therefore ends in two spaces, one from "> " and one between the two empty lists.
    for (NameListNode* n = list.m_pHead; n; n = n->m_pNext)
        summary << n->m_strName + Q(" <") + n->m_strMail + Q("> ") + n->m_arrMemberAliases.join(QLatin1Char(',')) +
                       Q(" ") + n->m_arrMemberMails.join(QLatin1Char(','));
    // Sales Team appears in All Staff as a member of its own; its member dana(temp) is not pulled
    // up into the outer group.
    EXPECT_EQ(summary, QStringList({
                           Q("All Staff <allstaff@tolvane.test> aarcher,cmlongname,sales "
                             "aarcher@tolvane.test,cmlongname@tolvane.test,sales@tolvane.test"),
                           Q("Sales Team <sales@tolvane.test> dana(temp) dana(temp)@tolvane.test"),
                           Q("Empty Group <empty@tolvane.test>  "),
                           Q("Dynamic Sales <dynsales@tolvane.test>  "),
                       }));

    NameList none;
    // A container that does not exist is a failure, unlike a group that has no members.
    EXPECT_FALSE(EnumerateGroupMembers(error, Path(Q("CN=Nowhere,DC=tolvane,DC=test")), kAdmin, kAdminPassword, none));
    // A cancel stops the walk; what was found stays, and the walk counts as done.
    CancelGuard guard;
    g_bCancelRequested = 1;
    // Emptied because the earlier walk left four groups here, which would hide whether the
    // cancelled walk added any.
    groups.clear();
    EXPECT_TRUE(EnumerateMailGroups(error, users, kAdmin, kAdminPassword, groups));
    EXPECT_TRUE(groups.isEmpty());
}

TEST(FormatAdsValue, TextOfEachType)
{
    auto value = [](ADSTYPE type) {
        ADSVALUE v;
        v.dwType = type;
        return v;
    };
    ADSVALUE s = value(ADSTYPE_CASE_IGNORE_STRING);
    s.SetText(Q("Alice"));
    ADSVALUE dn = value(ADSTYPE_DN_STRING);
    dn.SetText(Q("CN=a,DC=x"));
    ADSVALUE b = value(ADSTYPE_BOOLEAN);
    b.Boolean = TRUE;
    ADSVALUE i = value(ADSTYPE_INTEGER);
    // Stored unsigned this is 2147483650; the text must come from reading the same 32 bits as
    // signed.
    i.Integer = static_cast<DWORD>(-2147483646);
    ADSVALUE big = value(ADSTYPE_LARGE_INTEGER);
    big.LargeInteger = 130069552290000000LL;
    ADSVALUE guid = value(ADSTYPE_OCTET_STRING);
    // The first three fields of a GUID are stored low byte first: 33221100 reads 00112233, 5544
    // reads 4455 and 7766 reads 6677. The last eight bytes keep their order.
    guid.OctetString = QByteArray::fromHex("33221100554477668899aabbccddeeff");
    struct Case { const ADSVALUE* v; const char* text; };
    // Only the type is set in these four, so their texts cannot depend on a value.
    const ADSVALUE provider = value(ADSTYPE_PROV_SPECIFIC), sd = value(ADSTYPE_NT_SECURITY_DESCRIPTOR),
                   time = value(ADSTYPE_UTC_TIME), invalid = value(ADSTYPE_INVALID);
    // The space at the end of the provider text is part of the result. A time, an invalid type and
    // a null pointer all give empty text.
    const Case cases[] = {
        {&s, "Alice"}, {&dn, "CN=a,DC=x"}, {&b, "TRUE"}, {&i, "-2147483646"}, {&big, "130069552290000000"},
        {&guid, "{00112233-4455-6677-8899-AABBCCDDEEFF}"}, {&provider, "(provider specific value) "},
        {&sd, "IADsSecurityDescriptor"}, {&time, ""}, {&invalid, ""}, {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatAdsValue(c.v), Q(c.text)) << c.text;
}
