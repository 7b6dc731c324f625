// The directory reports over the organisation fixture: their grids as tables, the openings'
// failures, and a cancel in the middle.

#include "reports/support/ReportTestSupport.h"

#include "data/CancelFlag.h"
#include "reports/directory/DirectoryReports.h"
#include "reports/directory/UserPropertyReports.h"
#include "platform/win/Registry.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace {
QString Q(const char* s) { return QString::fromUtf8(s); }
} // namespace

class DirectoryReports : public DirectoryReportFixture {};

// Row numbers in the dumps are grid rows, counted from 0, and the tables begin at row 2. A row
// without text is listed by its number alone, so a missing or extra blank row fails the comparison
// as well.
TEST_F(DirectoryReports, DirectoryObjects)
{
    CErrorInfo error;
    ASSERT_TRUE(Run(BuildDirectoryObjectsReport, 1, error)) << error.GetMessageText().toStdString();
    // Code 1 comes with a report that wrote its rows. A report that returns true without having
    // anything to write leaves 0, as the end of UsersDetailsOfTheChosenProperties shows.
    EXPECT_EQ(error.m_nCode, 1);
    // The header must be the first thing asked of the host, with this report's id in the call.
    EXPECT_EQ(m_host.calls.first(), Q("header 1 56"));
    EXPECT_TRUE(SameTable(DumpGrid(*m_grid), Table({
        "2: | 0=Directory Objects{17/700,H1,m0-1,c}",
        "3:",
        "4:",
        "5: | 0=Corp{17/700,blue,H3}",
        "6:",
        "7: | 0=Servers{17/700,H2}",
        "8: | 1=EX1",
        "9: | 0=Distribution Groups{17/700,H2}",
        "10: | 1=Sales Team",
        "11: | 1=Solo Group",
        "12: | 1=Empty List",
        "13: | 1=Nested Mail Group",
        "14: | 1=Dynamic Sales",
        "15: | 0=Distribution Group(s) Count{15/600} | 1=5",
        "16: | 0=Mailboxes{17/700,H2}",
        "17: | 0=Mailbox name{13/700,grey,H4} | 1=Address{13/700,grey,H4}",
        "18: | 0=Ann Archer | 1=ann@corp.test",
        "19: | 0=Bob Brown | 1=bob@corp.test",
        "20: | 0=Christopher Maximilian Longname | 1=christopher.maximilian.longname@corp.test h=32",
        "21:",
        "22: | 0=Mailbox(es) Count{15/600} | 1=3",
    })));
}

// The member count in a heading is the number of rows listed under it, not the size of the group
// in the directory. A group that lists nobody still gets its heading with "0 member(s)" and is
// still counted in the total of 5.
TEST_F(DirectoryReports, DistributionGroupsWithTheirMembers)
{
    CErrorInfo error;
    ASSERT_TRUE(Run(BuildDistributionGroupsReport, 2, error)) << error.GetMessageText().toStdString();
    // Dee has no mail address: Sales Team lists two of its three members.
    EXPECT_TRUE(SameTable(DumpGrid(*m_grid), Table({
        "2: | 0=Distribution Groups{17/700,H1,m0-2,c}",
        "3:",
        "4:",
        "5: | 0=Sales Team{17/700,grey,H4} | 1=sales@corp.test{17/700,grey,H4} | 2=2 member(s){17/700,grey,H4}",
        "6:",
        "7: | 0=ann | 1=ann@corp.test",
        "8: | 0=bob | 1=bob@corp.test",
        "9: | 0=Solo Group{17/700,grey,H4} | 1=solo@corp.test{17/700,grey,H4} | 2=1 member(s){17/700,grey,H4}",
        "10:",
        "11: | 0=bob | 1=bob@corp.test",
        "12: | 0=Empty List{17/700,grey,H4} | 1=empty@corp.test{17/700,grey,H4} | 2=0 member(s){17/700,grey,H4}",
        "13:",
        "14: | 0=Nested Mail Group{17/700,grey,H4} | 1=nested@corp.test{17/700,grey,H4} | 2=0 member(s){17/700,grey,H4}",
        "15:",
        "16: | 0=Dynamic Sales{17/700,grey,H4} | 1=dynamic@corp.test{17/700,grey,H4} | 2=0 member(s){17/700,grey,H4}",
        "17:",
        "18:",
        "19: | 0=Distribution Group(s) Count{15/600} | 1=5",
    })));
}

TEST_F(DirectoryReports, AGroupOfThreeThousandShowsEveryMember)
{
    // A domain controller hands the member list out 1500 at a time.
    WriteRegistryInt(SettingsRegistryKey(), Q("LdifRangeSize"), 1500);
    // The group entry comes last and has no blank line after it, because the loop below goes on
    // adding its member lines. A blank line here would end the entry and leave the members outside
    // it.
    QByteArray ldif = "dn: DC=big,DC=test\nobjectClass: domainDNS\n\n"
                      "dn: CN=Users,DC=big,DC=test\nobjectClass: container\ncn: Users\n\n"
                      "dn: CN=Everyone,CN=Users,DC=big,DC=test\nobjectClass: group\ncn: Everyone\n"
                      "mail: everyone@big.test\n";
    QByteArray users;
    // Each pass adds one member line to the group and one user entry to a separate buffer. The
    // entries start with a line break, so the first of them supplies the blank line that closes
    // the group.
    for (int i = 1; i <= 3000; ++i) {
        const QByteArray n = QByteArray::number(i);
        ldif += "member: CN=User " + n + ",CN=Users,DC=big,DC=test\n";
        users += "\ndn: CN=User " + n + ",CN=Users,DC=big,DC=test\nobjectClass: user\ncn: User " + n +
                 "\nmail: user" + n + "@big.test\nmailNickname: user" + n + "\n";
    }
    // The order matters: the member lines at the end of ldif must be complete before the first
    // user entry follows.
    m_settings.m_strDirectoryServer = m_home->WriteFile(Q("big.ldif"), ldif + users);
    // This directory is DC=big, so the domain name is changed to match it, and the report runs
    // without a user name.
    m_settings.m_strDomainUserName.clear();
    m_settings.m_strDomainName = Q("BIG");
    CErrorInfo error;
    ASSERT_TRUE(Run(BuildDistributionGroupsReport, 2, error)) << error.GetMessageText().toStdString();
    const QStringList table = DumpGrid(*m_grid);
    // 3000 members are two full ranges of 1500. A reader that stopped after the first range would
    // show 1500 here.
    EXPECT_TRUE(table.contains(Q("5: | 0=Everyone{17/700,grey,H4} | 1=everyone@big.test{17/700,grey,H4} | "
                                 "2=3000 member(s){17/700,grey,H4}")))
        << table.mid(0, 6).join(Q("\n")).toStdString();
    // The heading is on row 5 and row 6 is blank, so user n stands on row 6 + n, which puts user
    // 3000 on row 3006. The last row proves that the second range was read to its end and in
    // order.
    EXPECT_TRUE(table.contains(Q("3006: | 0=user3000 | 1=user3000@big.test")));
}

TEST_F(DirectoryReports, UsersWithMailbox)
{
    CErrorInfo error;
    ASSERT_TRUE(Run(BuildUsersWithMailboxReport, 4, error)) << error.GetMessageText().toStdString();
    // The title is singular, as the report always wrote it; 41 characters stay on one line.
    EXPECT_TRUE(SameTable(DumpGrid(*m_grid), Table({
        "2: | 0=User with Mailbox{17/700,H1,m0-1,c}",
        "3:",
        "4:",
        "5: | 0=Mailboxes{17/700,H2}",
        "6: | 0=Mailbox Name{13/700,grey,H4} | 1=Address{13/700,grey,H4}",
        "7: | 0=Ann Archer | 1=ann@corp.test",
        "8: | 0=Bob Brown | 1=bob@corp.test",
        "9: | 0=Christopher Maximilian Longname | 1=christopher.maximilian.longname@corp.test",
        "10:",
        "11: | 0=Mailbox(es) Count{15/600} | 1=3",
    })));
}

// There are two kinds of stop. A missing server name ends the report before the header is asked
// for and without a message; a directory that can't be opened ends it after the header, with a
// message.
TEST_F(DirectoryReports, OpeningsThatStop)
{
    struct Case
    {
        const char* what;
        GridReportBuilder builder;
        std::function<void(ServerSettings&, FakeReportHost&)> arrange;
        const char* text;
        // Whether the host was asked for the header before the report stopped.
        bool header;
    };
    const Case cases[] = {
        {"no Exchange server for report 1", BuildDirectoryObjectsReport,
         [](ServerSettings& s, FakeReportHost&) { s.m_strExchangeServerName.clear(); }, "", false},
        {"no directory server for report 4", BuildUsersWithMailboxReport,
         [](ServerSettings& s, FakeReportHost&) { s.m_strDirectoryServer.clear(); }, "", false},
        {"a directory that cannot be reached", BuildDistributionGroupsReport,
         [](ServerSettings& s, FakeReportHost&) { s.m_strDirectoryServer = Q("missing.ldif"); },
         "Server is not accessible.", true},
        {"a wrong password", BuildUsersWithMailboxReport,
         [](ServerSettings& s, FakeReportHost&) { s.m_strDomainUserPassword = Q("wrong"); },
         "Server is not accessible.", true},
    };
    for (const Case& c : cases) {
        // The framework has already called SetUp once. Calling it again for each case gives fresh
        // settings, host and grid, so one case's broken setting does not reach the next.
        SetUp();
        c.arrange(m_settings, m_host);
        // Seven rows is a marker that no report start produces: a reset grid has 2. Finding 7
        // afterwards shows that the grid was neither reset nor written.
        m_grid->SetRowCount(7);
        CErrorInfo error;
        // Every case runs under id 1, whichever builder it uses, which is why the header call
        // looked for below is the same for all of them.
        EXPECT_FALSE(Run(c.builder, 1, error)) << c.what;
        EXPECT_EQ(error.GetMessageText(), Q(c.text)) << c.what;
        EXPECT_EQ(m_host.calls.contains(Q("header 1 56")), c.header) << c.what;
        EXPECT_EQ(m_grid->GetRowCount(), 7) << c.what << ": the grid is left alone";
        TearDown();
    }
    // The last case ended with TearDown, and the framework will call TearDown once more. This
    // SetUp gives that call something to take down.
    SetUp();
}

TEST_F(DirectoryReports, SettingsNeverReadAreCheckedFirst)
{
    // Loaded settings are not checked again.
    CErrorInfo error;
    EXPECT_TRUE(Run(BuildUsersWithMailboxReport, 4, error));
    EXPECT_FALSE(m_host.calls.contains(Q("check settings")));

    // Settings never read: the check (question and wizard) decides.
    for (bool finished : {true, false}) {
        // Each answer of the check starts from a fresh fixture, because the calls are compared as
        // a whole list and must not contain those of the run before.
        SetUp();
        m_settings.m_bLoaded = false;
        // This is the answer the fake host gives when asked to check the settings, and the
        // report's result has to follow it.
        m_host.settingsChecked = finished;
        CErrorInfo e;
        EXPECT_EQ(Run(BuildUsersWithMailboxReport, 4, e), finished);
        // The header is asked for before the settings are checked, and nothing else is asked of
        // the host in either case. A refused check is no error: the message stays empty.
        EXPECT_EQ(m_host.calls, (QStringList{Q("header 4 56"), Q("check settings")}));
        EXPECT_EQ(e.GetMessageText(), QString());
        // A finished check gives the full report, rows 0 to 11, hence 12. A refused one leaves the
        // new grid at 0 rows, so it was not even reset to its 2 starting rows.
        EXPECT_EQ(m_grid->GetRowCount(), finished ? 12 : 0);
        TearDown();
    }
    SetUp();
}

TEST_F(DirectoryReports, ADomainNameThatCannotBeFound)
{
    // A directory without the domain's cross-reference, and settings without a domain name.
    const QString bare = m_home->WriteFile(Q("bare.ldif"),
                                           "dn: DC=bare,DC=test\nobjectClass: domainDNS\ndc: bare\n\n"
                                           "dn: CN=Configuration,DC=bare,DC=test\nobjectClass: configuration\n"
                                           "cn: Configuration\n");
    m_settings.m_strDirectoryServer = bare;
    m_settings.m_strDomainUserName.clear();
    CErrorInfo error;
    EXPECT_FALSE(Run(BuildUsersWithMailboxReport, 4, error));
    EXPECT_EQ(error.GetMessageText(), Q("Unable to retrieve domain name."));
    // The same directory works once the settings name the domain, so the failure above came from
    // the missing name and not from the directory's content.
    m_settings.m_strDomainName = Q("BARE");
    CErrorInfo named;
    EXPECT_TRUE(Run(BuildUsersWithMailboxReport, 4, named));
    // The count is in column 1 of the last row. A directory without mailboxes is a successful
    // report with the count 0.
    EXPECT_EQ(m_grid->GetItemText(m_grid->GetRowCount() - 1, 1), Q("0"));
}

TEST_F(DirectoryReports, ACancelKeepsWhatWasWrittenAndNoCount)
{
    // The wait dialog's Cancel, pressed while the second user is listed.
    m_host.onPump = [this] {
        // The flag is global and is raised from inside the report's own message pumping, as a
        // click on Cancel would. Bob's row is still completed; the third user's row is not begun.
        if (m_host.pumps == 3)
            g_bCancelRequested = true;
    };
    CErrorInfo error;
    // A cancelled report still returns true, so a caller can't learn from the result that the list
    // is incomplete. The missing count row is what shows it.
    EXPECT_TRUE(Run(BuildUsersWithMailboxReport, 4, error));
    const QStringList table = DumpGrid(*m_grid);
    EXPECT_EQ(table.last(), Q("8: | 0=Bob Brown | 1=bob@corp.test"));
    EXPECT_FALSE(table.join(QLatin1Char('\n')).contains(Q("Count")));
}

TEST_F(DirectoryReports, UserPropertiesOfTheSelectedUsers)
{
    // Three names are chosen but the count at the end is 2, since the contact gets no block and is
    // not counted.
    m_filter.SetUsers(false, {Q("Bob Brown"), Q("Christopher Maximilian Longname"), Q("Cy Contact")});
    CErrorInfo error;
    ASSERT_TRUE(Run(BuildMailboxUserPropertiesReport, 3, error)) << error.GetMessageText().toStdString();
    // Cy is not a mailbox user; a name of 30 characters or more takes columns 0 and 1.
    QStringList table = DumpGrid(*m_grid);
    EXPECT_TRUE(SameTable(table.mid(0, 6), Table({
        "2: | 0=Users with Mailbox{17/700,H1,m0-3,c}",
        "3:",
        "4:",
        "5:",
        "6: | 0=Bob Brown{17/700,blue,H3}",
        "7: | 0=First Name | 1=Bob | 2=Initials",
    })));
    // The dump starts at row 2, so entry 23 is row 25. Each user's properties take 18 rows, 7 to
    // 24 for Bob and 27 to 44 for Christopher, with a blank row after each block.
    EXPECT_EQ(table.at(23), Q("25:"));
    EXPECT_EQ(table.at(24), Q("26: | 0=Christopher Maximilian Longname{17/700,blue,H3,m0-1} h=48"));
    EXPECT_EQ(table.at(25), Q("27: | 0=First Name | 2=Initials"));
    EXPECT_TRUE(SameTable(table.mid(table.size() - 3), Table({
        "44: | 0=Custom Attribute15 | 2=User Principal Name",
        "45:",
        "46: | 0=Mailbox(es) Count{15/600} | 1=2",
    })));
}

TEST_F(DirectoryReports, UsersDetailsOfTheChosenProperties)
{
    // The first argument lists the chosen titles, the second pairs each title with its directory
    // attribute. The report puts two properties on a row, titles in columns 0 and 2 and values in
    // 1 and 3, so the three it offers take two rows per user.
    m_filter.SetMailboxProperties({Q("First Name"), Q("Maximum Sending Message Size(KB)"), Q("Office"), Q("Hobby")},
                                  {{Q("First Name"), Q("givenName")},
                                   {Q("Maximum Sending Message Size(KB)"), Q("submissionContLength")},
                                   {Q("Office"), Q("physicalDeliveryOfficeName")},
                                   {Q("Hobby"), Q("hobby")}});
    CErrorInfo error;
    ASSERT_TRUE(Run(BuildUsersDetailsReport, 5, error)) << error.GetMessageText().toStdString();
    // A title whose attribute the report does not offer is left out; a limit without a value
    // reads "Default".
    EXPECT_TRUE(SameTable(DumpGrid(*m_grid), Table({
        "2: | 0=Users' Details{17/700,H1,m0-3,c}",
        "3:",
        "4:",
        "5: | 0=Ann Archer{17/700,grey,blue,H3,m0-3}",
        "6: | 0=First Name | 1=Ann | 2=Maximum Sending Message Size(KB) | 3=10240",
        "7: | 0=Office | 1=Head Office",
        "8: | 0=Bob Brown{17/700,grey,blue,H3,m0-3}",
        "9: | 0=First Name | 1=Bob | 2=Maximum Sending Message Size(KB) | 3=Default",
        "10: | 0=Office",
        "11: | 0=Christopher Maximilian Longname{17/700,grey,blue,H3,m0-3}",
        "12: | 0=First Name | 2=Maximum Sending Message Size(KB) | 3=Default",
        "13: | 0=Office",
    })));

    // Nothing chosen that the report offers: the grid keeps its reset rows, the view titles it.
    SetUp();
    m_filter.SetMailboxProperties({Q("Hobby")}, {{Q("Hobby"), Q("hobby")}});
    CErrorInfo none;
    EXPECT_TRUE(Run(BuildUsersDetailsReport, 5, none));
    // Having nothing to write is not a failure: the result is true, the message code stays 0 and
    // no title row is added.
    EXPECT_EQ(none.m_nCode, 0);
    EXPECT_EQ(m_grid->GetRowCount(), 2);
}
