// The mailbox walks of the reports and the scan on the test mail server's mailboxes.

#include "MapiTestSupport.h"

#include "data/CancelFlag.h"
#include "data/ReportText.h"
#include "data/Utilities.h"
#include "gridctrl/GridCtrl.h"
#include "mapi/MailboxGrid.h"
#include "platform/mapi/MailMappings.h"

#include <QLocale>

using namespace mapitest;

namespace {

// The grid's rows below the ones it had, each as its cells joined by "|".
QStringList Rows(const CGridCtrl& grid, int from = 0)
{
    // Entry i of the result is grid row from + i; tests that need the grid row itself must add the
    // offset back.
    QStringList out;
    for (int r = from; r < grid.GetRowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            cells << grid.GetItemText(r, c);
        // Empty cells at the end are dropped, so a heading reads "Inbox" and a blank row reads as
        // an empty string. Empty cells in front stay, which is why a continued row reads "|All".
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Starts with two rows, which the walks leave alone: they append from row 2 on. A count that is
// still 2 therefore means that nothing was written.
std::unique_ptr<CGridCtrl> ReportGrid(int columns)
{
    auto grid = std::make_unique<CGridCtrl>();
    grid->SetColumnCount(columns);
    grid->SetRowCount(2);
    return grid;
}

// The kind decides which outputs are filled, so a test names only the ones it needs and the others
// keep their defaults. The result is 1 when the mailbox opened, even if nothing was found in it,
// and 0 when it did not.
int Walk(CExchangeWork& session, const QString& dn, int kind, const MailboxReportOutput& out, const MailboxDateRange& range = {})
{
    return session.RunMailboxReport(QString(), dn, kind, out, range);
}

TEST(MailboxWalks, RightsAndRuleActionsHaveTheirTexts)
{
    // The rights are a bit mask. A mask with no bit that has a text, such as 0x4, gives "None"
    // just as 0 does. 0x421 sets three bits but gives five texts, and 0x5FB sets nine and gives
    // twelve: "Read Only", "Read Write" and "All" stand for combinations and follow the single
    // rights.
    struct Case { quint32 rights; QStringList texts; };
    const Case cases[] = {
        {0, {"None"}},
        {0x4, {"None"}},
        {0x400, {"Visible"}},
        {0x421, {"Read Any", "Edit Any", "Visible", "Read Only", "Read Write"}},
        {0x5FB, {"Read Any", "Create", "Edit Owned", "Delete Owned", "Edit Any", "Delete Any", "Create Sub Folder", "Owner",
                 "Visible", "Read Only", "Read Write", "All"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderRightsTexts(c.rights), c.texts) << c.rights;
    EXPECT_EQ(RuleActionText(2), QStringLiteral("COPY"));
    EXPECT_EQ(RuleActionText(11), QStringLiteral("Mark as read"));
    // A number without a text gives an empty string, not an error.
    EXPECT_TRUE(RuleActionText(12).isEmpty());
}

TEST(MailboxWalks, FolderPermissionsOfAMailboxAndOfThePublicFolders)
{
    TSN_NEED_MAIL_SERVER();
    auto session = LoggedOnSession();
    auto grid = ReportGrid(2);
    ASSERT_EQ(Walk(*session, kAliceDn, FolderPermissions, {.grid = grid.get()}), 1);
    const QStringList rows = Rows(*grid, 2);
    // An index into the list, not a grid row. Headings are found by their folder path, so the
    // folders before this one need not be known.
    const qsizetype heading = rows.indexOf(QStringLiteral("Inbox\\Projects"));
    // At least 1, because the row above the heading is read next; a missing heading gives -1 and
    // stops here too.
    ASSERT_GE(heading, 1) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows.at(heading - 1), QString()); // the spacer above each heading
    // An account's name stands only beside its first right; its further rights have an empty first
    // cell. So cclark takes six rows and aarcher begins at heading + 8.
    EXPECT_EQ(rows.mid(heading + 1, 8),
              (QStringList{"anyone|Visible", "cclark@tolvane.test|Read Any", "|Edit Owned", "|Edit Any", "|Visible", "|Read Only",
                           "|Read Write", "aarcher@tolvane.test|Read Any"}));
    // aarcher's first right is at heading + 8, so the twelfth is at heading + 8 + 11 = heading +
    // 19.
    EXPECT_EQ(rows.at(heading + 19), QStringLiteral("|All")); // the owner's twelfth right
    // Adds back the two rows that Rows left out, to get from the list index to the grid row.
    const int headingRow = static_cast<int>(heading) + 2;
    EXPECT_EQ(grid->GetCell(headingRow, 0)->GetTag(), QStringLiteral("Set"));
    EXPECT_EQ(grid->GetCell(headingRow, 0)->GetData(), 3);
    // The first folder has its spacer too, so the report begins with a blank row and its first
    // heading comes second.
    EXPECT_EQ(rows.first(), QString());
    EXPECT_EQ(rows.at(1), QStringLiteral("Inbox"));

    auto publicGrid = ReportGrid(2);
    // The public folders belong to no mailbox, so the DN is empty; the same session serves both
    // walks.
    ASSERT_EQ(Walk(*session, QString(), PublicFolderPermissions, {.grid = publicGrid.get()}), 1);
    EXPECT_EQ(Rows(*publicGrid, 2).mid(0, 5),
              (QStringList{"", "Announcements", "anyone|Read Any", "|Visible", "|Read Only"}));

    // A mailbox that does not open writes nothing.
    auto untouched = ReportGrid(2);
    EXPECT_EQ(Walk(*session, kRefusedDn, FolderPermissions, {.grid = untouched.get()}), 0);
    EXPECT_EQ(untouched->GetRowCount(), 2);
}

TEST(MailboxWalks, RulesOfAMailbox)
{
    TSN_NEED_MAIL_SERVER();
    auto session = LoggedOnSession();
    auto grid = ReportGrid(3);
    int found = 0;
    ASSERT_EQ(Walk(*session, kAliceDn, MailboxRules, {.rulesFound = &found, .grid = grid.get()}), 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(Rows(*grid, 2), (QStringList{"Reports to their folder|Mark as read|rules", "Boss to home|Delete|rules"}));

    auto none = ReportGrid(3);
    // Starts at a wrong count so that the 0 below shows the walk sets it even when the mailbox has
    // no rules.
    found = 5;
    ASSERT_EQ(Walk(*session, kCarolDn, MailboxRules, {.rulesFound = &found, .grid = none.get()}), 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(none->GetRowCount(), 2);

    // A cancel before the first rule: no row, the flag as it was, the mailbox still opened.
    auto cancelled = ReportGrid(3);
    found = 0;
    // The flag is global and would cancel the walks of later tests. The check before its reset is
    // an EXPECT, which goes on after a failure, so the reset is reached.
    g_bCancelRequested = true;
    EXPECT_EQ(Walk(*session, kAliceDn, MailboxRules, {.rulesFound = &found, .grid = cancelled.get()}), 1);
    g_bCancelRequested = false;
    EXPECT_EQ(found, 0);
    EXPECT_EQ(cancelled->GetRowCount(), 2);
}

TEST(MailboxWalks, MailboxSizesSumTheFoldersBelowTheTop)
{
    TSN_NEED_MAIL_SERVER();
    auto session = LoggedOnSession();
    MailboxSizeTotals carol;
    ASSERT_EQ(Walk(*session, kCarolDn, MailboxSize, {.totals = &carol}), 1);
    EXPECT_EQ(carol.totalSize, 5096u); // Inbox 4096 and Inbox Archive 1000
    EXPECT_EQ(carol.folderCount, 2u);
    for (const int kind : {12, -1}) { // kinds that are not listed measure the size
        // A new object for each kind, so the 5096 can come only from this walk.
        MailboxSizeTotals again;
        ASSERT_EQ(Walk(*session, kCarolDn, kind, {.totals = &again}), 1);
        EXPECT_EQ(again.totalSize, 5096u) << kind;
    }
    MailboxSizeTotals refused;
    EXPECT_EQ(Walk(*session, kRefusedDn, MailboxSize, {.totals = &refused}), 0);
    EXPECT_EQ(refused.totalSize, 0u);
    EXPECT_EQ(refused.folderCount, 0u);
}

TEST(MailboxWalks, WellKnownFoldersAddUpOverMailboxes)
{
    TSN_NEED_MAIL_SERVER();
    auto session = LoggedOnSession();
    // Both walks get the same set, and the second adds to what the first left in it.
    FolderSizeSet set;
    ASSERT_EQ(Walk(*session, kAliceDn, WellKnownFolderSizes, {.folderSizes = &set}), 1);
    ASSERT_EQ(Walk(*session, kCarolDn, WellKnownFolderSizes, {.folderSizes = &set}), 1);
    // Two names after two mailboxes: a folder found again is added to its entry instead of getting
    // a second one. The three lists belong together by index.
    ASSERT_EQ(set.FolderNames, (QStringList{"inbox", "sent items"})); // "Sent" by its special use
    // The sums are kept as text. Carol's Inbox has 4096 bytes in 10 messages, so Alice's share of
    // the 8192 bytes and 20 messages is the same.
    EXPECT_EQ(set.FolderSizes.first(), QStringLiteral("8192"));
    EXPECT_EQ(set.FolderItemCounts.first(), QStringLiteral("20"));
    EXPECT_EQ(set.FolderItemCounts.at(1), QStringLiteral("1"));
}

TEST(MailboxWalks, ItemDatesAndSizes)
{
    TSN_NEED_MAIL_SERVER();
    auto session = LoggedOnSession();
    QStringList dates, sizes;
    ASSERT_EQ(Walk(*session, kCarolDn, ItemDates, {.dates = &dates, .sizes = &sizes}), 1);
    // The sizes come folder by folder: nine times 400 and one 496 make the Inbox's 4096, and two
    // times 500 make the archive's 1000.
    EXPECT_EQ(sizes, (QStringList{"400", "400", "400", "400", "400", "400", "400", "400", "400", "496", "500", "500"}));
    ASSERT_EQ(dates.size(), 12);
    QString first;
    // The walk gives local time as text. The expected text is made from the UTC time in the same
    // way, so the test holds in any time zone.
    FormatDateDMY(ToSystemTime(QDateTime(QDate(2013, 3, 11), QTime(10, 0), Qt::UTC).toLocalTime()), first);
    EXPECT_EQ(dates.first(), first);
    QStringList more;
    // Only sizes are asked for here; they must match the ones that came along with the dates.
    ASSERT_EQ(Walk(*session, kCarolDn, ItemSizes, {.sizes = &more}), 1);
    EXPECT_EQ(more, sizes);
}

TEST(MailboxWalks, ContentByFolderAndByMessage)
{
    TSN_NEED_MAIL_SERVER();
    auto session = LoggedOnSession();
    auto folders = ReportGrid(3);
    ASSERT_EQ(Walk(*session, kCarolDn, ContentByFolder, {.grid = folders.get()}), 1);
    // The unit changes at 1024: 4096 bytes are written as 4.00 KB, while 1000 stay in bytes.
    EXPECT_EQ(Rows(*folders, 2), (QStringList{"Inbox|10|4.00 KB", "Inbox Archive|2|1000.00 Bytes"}));

    auto messages = ReportGrid(3);
    // The period is given as text with the month first, as "3-31-2013" shows.
    ASSERT_EQ(Walk(*session, kAliceDn, ContentByMessage, {.grid = messages.get()},
                  {false, QStringLiteral("3-1-2013"), QStringLiteral("3-31-2013")}),
              1);
    const QStringList rows = Rows(*messages, 2);
    const qsizetype inbox = rows.indexOf(QStringLiteral("Inbox"));
    ASSERT_GE(inbox, 0);
    EXPECT_EQ(rows.at(inbox + 1), QStringLiteral("Creation Time|Subject|Total size"));
    // The creation time is written in the system's short format and in local time, so the expected
    // text depends on the machine and is built here rather than fixed.
    const QString lunch = QLocale::system().toString(QDateTime(QDate(2013, 3, 5), QTime(14, 7, 9), Qt::UTC).toLocalTime(),
                                                     QLocale::ShortFormat);
    // Looks through the four rows below the column titles, so Lunch may stand at any of these
    // places in the Inbox.
    EXPECT_EQ(rows.mid(inbox + 2, 4).filter(QStringLiteral("|Lunch|")), QStringList{lunch + QStringLiteral("|Lunch|400.00 Bytes")});
    // Every folder has its heading, also one without a message in the period.
    EXPECT_TRUE(rows.contains(QStringLiteral("Reports"))) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(messages->GetColumnWidth(1), 400);

    auto empty = ReportGrid(3);
    ASSERT_EQ(Walk(*session, QString(), PublicFolderContents, {.grid = empty.get()}), 1);
    EXPECT_TRUE(Rows(*empty, 2).join(QLatin1Char('\n')).contains(QStringLiteral("|Office move|"))) << Rows(*empty, 2).join(QLatin1Char('\n')).toStdString();
}

TEST(MailboxWalks, AttachmentsAndActionsOnMessages)
{
    TSN_NEED_MAIL_SERVER();
    auto session = LoggedOnSession();
    ChartSeriesSet series;
    // A value from before the walk. The exact comparison below fails if the walk appends to the
    // series instead of starting it afresh.
    series.Column1 << QStringLiteral("left over");
    ASSERT_EQ(Walk(*session, kAliceDn, MailboxAttachments, {.series = &series},
                  {false, QStringLiteral("3-1-2013"), QStringLiteral("3-31-2013")}),
              1);
    // One entry for each message with attachments, its file names joined by a comma. A name that
    // contains path separators is reported with them.
    EXPECT_EQ(series.Column1, (QStringList{"a.doc,b.pdf", "..\\..\\tools/run.sh"}));
    EXPECT_EQ(series.Column2.first(), QStringLiteral("3500"));
    EXPECT_EQ(series.Column3.first(), QStringLiteral("Bob Brown"));
    // Several recipients share one entry, parted by a semicolon and a blank.
    EXPECT_EQ(series.Column4.first(), QStringLiteral("Alice Archer; Outside Partner"));
    EXPECT_EQ(series.Column0.size(), 2);

    ChartSeriesSet april;
    ASSERT_EQ(Walk(*session, kAliceDn, MailboxAttachments, {.series = &april},
                  {false, QStringLiteral("4-1-2013"), QStringLiteral("4-30-2013")}),
              1);
    // The same mailbox has attachments in March, so the empty series shows that the period is
    // applied.
    EXPECT_TRUE(april.Column1.isEmpty());

    MessageActionCounts carol;
    ASSERT_EQ(Walk(*session, kCarolDn, MessageActions, {.actions = &carol}), 1);
    EXPECT_EQ(carol.NotRead, 10);
    EXPECT_EQ(carol.Replied, 0);
    EXPECT_EQ(carol.Forwarded, 2);
    MessageActionCounts alice;
    ASSERT_EQ(Walk(*session, kAliceDn, MessageActions, {.actions = &alice}), 1);
    EXPECT_EQ(alice.NotRead, 1);
    EXPECT_EQ(alice.Replied, 1);
    EXPECT_EQ(alice.Forwarded, 1);
}

} // namespace
