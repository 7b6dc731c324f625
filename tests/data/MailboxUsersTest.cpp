// The mailbox user list over both directories.

#include "data/CancelFlag.h"
#include "data/ServerSettings.h"
#include "platform/directory/DirectoryTestEnv.h"
#include "data/MailboxUsers.h"
#include "platform/directory/AdsTypes.h"

#include <gtest/gtest.h>

using namespace dirtest;

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

} // namespace

// Runs the tests below once for each directory backend, so the expected names and addresses have
// to hold for all of them.
class MailboxUsers : public OverBackends
{
protected:
    // Complete settings for a successful logon; a test changes just the part it is about. The
    // domain name is filled in so that it need not be looked up elsewhere.
    ServerSettings Settings(const QString& user = kAdmin, const QString& password = kAdminPassword) const
    {
        ServerSettings s;
        s.m_strDirectoryServer = Server();
        s.m_strDomainUserName = user;
        s.m_strDomainUserPassword = password;
        s.m_strDomainName = Q("TOLVANE");
        return s;
    }
};
TSN_DIRECTORY_BACKENDS(MailboxUsers);

TEST_P(MailboxUsers, EveryMailboxUserInParallelLists)
{
    const ServerSettings s = Settings();
    QStringList names, mails, legacy, aliases;
    // The lists are parallel: the same index means the same user in all of them, and a missing
    // value is an empty text, not a shorter list. The alias list is optional and left out by the
    // other calls.
    ASSERT_EQ(EnumerateMailboxUsers(names, mails, legacy, &s, nullptr, {}, &aliases), 0);
    ASSERT_EQ(names.size(), 66); // more rows than the server answers at once
    ASSERT_EQ(mails.size(), 66);
    ASSERT_EQ(legacy.size(), 66);
    ASSERT_EQ(aliases.size(), 66);
    const qsizetype bob = names.indexOf(Q("Bob Brown"));
    ASSERT_GE(bob, 0);
    EXPECT_TRUE(mails[bob].isEmpty());
    EXPECT_TRUE(legacy[bob].isEmpty()); // no mail: no legacy name either
    EXPECT_TRUE(aliases[bob].isEmpty());
    const qsizetype chris = names.indexOf(Q("Christopher Maximilian Longname"));
    ASSERT_GE(chris, 0);
    EXPECT_EQ(mails[chris], Q("cmlongname@tolvane.test"));
    EXPECT_EQ(legacy[chris], Q("/o=Tolvane/ou=First Administrative Group/cn=Recipients/cn=cmlongname"));
    EXPECT_EQ(aliases[chris], Q("cmlongname"));
    EXPECT_FALSE(names.contains(Q("Eve Evans")));

    // The running user's own bind, even when a password is stored without a user.
    const ServerSettings own = Settings(QString(), Q("stored"));
    QStringList n2, m2, l2;
    EXPECT_EQ(EnumerateMailboxUsers(n2, m2, l2, &own, nullptr), 0);
    EXPECT_EQ(n2, names);
}

TEST_P(MailboxUsers, FilterCancelAndFailures)
{
    const ServerSettings s = Settings();
    struct Case { bool all; QStringList users; QStringList expected; };
    // Names are matched exactly and with their case, so "alice archer" finds nobody. An unknown
    // name is skipped without an error, and an empty choice yields no users rather than all of
    // them.
    const Case cases[] = {
        {false, {Q("Alice Archer"), Q("Nobody")}, {Q("Alice Archer")}},
        {false, {Q("alice archer")}, {}},
        {false, {}, {}},
    };
    for (const Case& c : cases) {
        DirectoryUserFilter filter{c.all, c.users};
        // The old entries must be gone afterwards, since a run clears the lists before filling
        // them.
        QStringList names{Q("stale")}, mails{Q("stale")}, legacy{Q("stale")};
        EXPECT_EQ(EnumerateMailboxUsers(names, mails, legacy, &s, &filter), 0);
        EXPECT_EQ(names, c.expected);
        EXPECT_EQ(mails.size(), names.size());
    }

    QStringList names{Q("kept")}, mails, legacy;
    // The flag is global, so it has to be reset right after the call or the later calls would be
    // cancelled as well.
    g_bCancelRequested = 1;
    EXPECT_EQ(EnumerateMailboxUsers(names, mails, legacy, &s, nullptr), 0);
    g_bCancelRequested = 0;
    EXPECT_EQ(names, QStringList{Q("kept")}); // cancelled before anything was touched

    const ServerSettings wrong = Settings(kAdmin, Q("wrong"));
    // Unlike a cancelled run, a failed logon leaves the lists empty: they were cleared before the
    // logon was tried.
    EXPECT_EQ(EnumerateMailboxUsers(names, mails, legacy, &wrong, nullptr), HRESULT_LOGON_FAILURE);
    EXPECT_TRUE(names.isEmpty());
    // No domain name and none to be had (no settings file): nothing is asked, nothing changes.
    ServerSettings noDomain = Settings();
    noDomain.m_strDomainName.clear();
    names = QStringList{Q("kept")};
    // The result is 0 here and after a cancel too, so 0 alone doesn't tell that the lists were
    // filled anew.
    EXPECT_EQ(EnumerateMailboxUsers(names, mails, legacy, &noDomain, nullptr), 0);
    EXPECT_EQ(names, QStringList{Q("kept")});
}
