// The report header as a table: (view tag, type, filter) -> header lines.

#include "app/ReportHeaderFill.h"
#include "data/Filter.h"
#include "data/ReportHeader.h"

#include <gtest/gtest.h>

namespace {

// The defaults mean all dates, all users, nothing selected and no conditions, so a row names only
// what differs. The setups below are filled by position, so the order of the members matters.
struct FilterSetup
{
    bool allDates = true;
    QString start, end;
    bool allUsers = true;
    QStringList users;
    QString selected;
    QList<MessageCondition> conditions;
};

// One row: the inputs, then the four expected header lines. The first member is printed when a
// check fails and is the only way to tell which row it was.
struct Case
{
    const char* what;
    int viewTag;
    int type;
    FilterSetup filter;
    QString title, period, users, detail;
};

// Builds the real filter from a row. Dates and the selected item go through their setters, the
// rest straight into the public members.
CFilter MakeFilter(const FilterSetup& f)
{
    CFilter filter;
    filter.SetDateRange(f.allDates, f.start, f.end);
    filter.m_bAllUsers = f.allUsers;
    filter.m_arrUserNames = f.users;
    filter.SetSelectedItem(f.selected);
    filter.m_arrConditions = f.conditions;
    return filter;
}

// A row that expects this text says that the title must be left alone, because its view and type
// have no title of their own.
const QString kOldTitle = QStringLiteral("previous title");

} // namespace

TEST(ReportHeaderTest, TitlesPeriodsAndUsersByViewAndType)
{
    const FilterSetup all;
    const FilterSetup twoUsers{true, {}, {}, false, {"Ann", "Bob"}, "ann@x", {}};
    const FilterSetup march{false, "3-1-2013", "3-31-2013", true, {}, {}, {}};
    // A start without an end is not a range: the row with this setup expects an empty period.
    const FilterSetup noEnd{false, "3-1-2013", {}, true, {}, {}, {}};
    const FilterSetup query{true, {}, {}, true, {}, {},
                            {{"SCAN_LOG_SUBJECT", "LIKE", "Re%"}, {"SCAN_LOG_TOTAL_BYTES", ">", "1000"}}};
    // The same filter gives different user lines. With twoUsers, view 50 type 1 shows the selected
    // "ann@x", type 4 joins the names as "Ann,Bob", and view 56 type 16 writes "Ann, Bob" with a
    // blank. View 52 shows the names and puts the selected item in the detail line.
    const Case cases[] = {
        {"flow leaf shows the clicked item", 50, 1, twoUsers, "E-Mail Flow by Users - Sent emails", "All records", "ann@x", ""},
        {"flow subjects keep the user names", 50, 4, twoUsers, "E-Mail Flow by Email Subjects - All subject emails",
         "All records", "Ann,Bob", ""},
        {"flow type without a title", 50, 6, twoUsers, kOldTitle, "All records", "Ann,Bob", ""},
        {"OWA", 52, 3, twoUsers, "OWA Report - Server computers used for OWA access", "All records", "Ann,Bob", "ann@x"},
        {"OWA type without a title", 52, 10, all, kOldTitle, "All records", "", ""},
        {"general, all users", 56, 3, all, "General Reports - Recipient details", "", "All Users", ""},
        {"general, chosen users", 56, 16, twoUsers, "General Reports - Attachments per mailbox", "All records", "Ann, Bob", ""},
        {"general, both emptied", 56, 1, twoUsers, "General Reports - Directory objects", "", "", ""},
        {"30 days with all dates", 56, 35, all, "General Reports - Information store size growth (graph)",
         "All records(last 30 days)", "", ""},
        {"30 days with a range", 56, 35, march, "General Reports - Information store size growth (graph)",
         "3-1-2013 to 3-31-2013", "", ""},
        {"two blanks after the dash", 56, 27, all, "General Reports -  OWA usage growth (graph)",
         "All records(last 30 days)", "All Users", ""},
        {"no end date, no period", 56, 77, noEnd, "General Reports - General traffic", "", "All Users", ""},
        {"message conditions", 56, 76, query, "General Reports - Find message details", "All records", "All Users",
         "Query Filter: Subject LIKE 'Re%',Message size(bytes) > 1000"},
        {"no conditions, no filter line", 56, 76, all, "General Reports - Find message details", "All records",
         "All Users", ""},
        {"report without a row", 56, 40, all, kOldTitle, "All records", "All Users", ""},
    };
    for (const Case& c : cases) {
        ReportHeader header;
        header.m_strTitle = kOldTitle;
        // No row expects this text, so each call has to overwrite the detail line, with an empty
        // one if need be. Only the title may survive from before.
        header.m_strFilterDetail = QStringLiteral("stale");
        const CFilter filter = MakeFilter(c.filter);
        // Given in lower case on purpose of the checks below: computer, server and domain must
        // come out in capitals, while the user name stays "ann".
        ReportHeaderContext context{QStringLiteral("desk-7"), QStringLiteral("ann"), QStringLiteral("ex1"),
                                    QStringLiteral("corp.example")};
        // The type comes before the view tag here, the reverse of their order in Case. Both are
        // int, so the compiler would not notice a swap.
        FillReportHeader(header, filter, c.type, c.viewTag, context);
        EXPECT_EQ(header.m_strTitle, c.title) << c.what;
        EXPECT_EQ(header.m_strPeriod, c.period) << c.what;
        EXPECT_EQ(header.m_strUsers, c.users) << c.what;
        EXPECT_EQ(header.m_strFilterDetail, c.detail) << c.what;
        EXPECT_EQ(header.m_strGeneratedOn, QStringLiteral("DESK-7")) << c.what;
        EXPECT_EQ(header.m_strGeneratedBy, QStringLiteral("ann")) << c.what;
        EXPECT_EQ(header.m_strServer, QStringLiteral("EX1")) << c.what;
        EXPECT_EQ(header.m_strDomain, QStringLiteral("CORP.EXAMPLE")) << c.what;
        EXPECT_EQ(header.m_nViewTag, c.viewTag) << c.what;
        EXPECT_EQ(header.m_nReportType, c.type) << c.what;
    }
}

TEST(ReportHeaderTest, MailboxFoldersTakeTheFolderSelection)
{
    CFilter filter;
    // Question marks separate the folder levels here; the call turns each into a backslash.
    QString path = QStringLiteral("Public?Sales?2013");
    // The context holds a pointer to path, so the local string must outlive the call and is
    // changed by it.
    ReportHeaderContext context{QStringLiteral("pc"), QStringLiteral("u"), QStringLiteral("ex1"), QString(), 102, &path};
    ReportHeader header;
    header.m_strUsers = QStringLiteral("old");
    FillReportHeader(header, filter, 0, 51, context);
    EXPECT_EQ(header.m_strTitle, QStringLiteral("Mailbox Folders - Public Folder(s)"));
    EXPECT_EQ(header.m_strUsers, QStringLiteral("Public\\Sales\\2013"));
    EXPECT_EQ(path, QStringLiteral("Public\\Sales\\2013")); // the stored path keeps the change
    // The call passed type 0, yet the header gets 102: for view 51 the type comes from the folder
    // kind in the context.
    EXPECT_EQ(header.m_nReportType, 102);

    // Same header and path, other kind: 101 changes the title and empties the users line, although
    // the path is still set.
    context.folderKind = 101;
    FillReportHeader(header, filter, 0, 51, context);
    EXPECT_EQ(header.m_strTitle, QStringLiteral("Mailbox Folders - Mailbox(es)"));
    EXPECT_EQ(header.m_strUsers, QString());
}
