/*
 * Fills the report grid from the directory in three layouts: an outline of organisation, server,
 * groups and mailboxes, the groups with their members, and a plain mailbox list. Each builder
 * begins with OpenReport, which fills the settings copy that supplies the server and credentials
 * for the later directory calls. Rows are appended from top to bottom, so the order of the calls
 * is the layout. A cancel returns true and a failed read returns false; rows written before either
 * stay in the grid.
 */
#include "reports/directory/DirectoryReports.h"

#include "gridctrl/GridCtrl.h"
#include "platform/directory/DistinguishedName.h"
#include "reports/usage/DirectoryRoutines.h"

namespace {

// The opening all three share: the directory builder's opening, the grid reset, the domain
// check and a cancel test.
std::optional<bool> OpenReport(CErrorInfo& error, const ReportRequest& request, RequiredSetting required, int columns,
                               SettingsCopy& copy)
{
    // A value in the optional is the builder's final result and must be returned at once; an empty
    // optional means go on. The settings copy may be used only in the second case.
    if (auto done = BeginDirectoryReport(error, request, required, copy))
        return done;
    // The reset waits until the opening has succeeded, so a report that ends earlier does not
    // clear the grid here.
    ResetReportGrid(request.grid, columns);
    if (!CheckDomainName(error, copy))
        return false;
    if (ReportCancelled())
        return true;
    return std::nullopt;
}

void WriteHeading(CGridCtrl* grid, int row, const QString& text, HeadingMark mark)
{
    WriteCell(grid, row, 0, text, 17, 700);
    MarkCell(grid, row, 0, mark);
}

void WriteColumnTitles(CGridCtrl* grid, int row, const QStringList& titles)
{
    for (int c = 0; c < titles.size(); ++c) {
        WriteCell(grid, row, c, titles.at(c), 13, 700, true);
        MarkCell(grid, row, c, HEADING_COLUMN);
    }
}

// One row per user: common name and address, wrapped; false when a cancel stopped the list.
bool WriteUserRows(const ReportRequest& request, const QStringList& names, const QStringList& mails, int wrap)
{
    // The names decide the number of rows; value() gives an empty address where the second list is
    // shorter, while at() would be out of range.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (ReportCancelled())
            return false;
        request.host->PumpMessages();
        const int row = AddRows(request.grid);
        WriteWrappedCell(request.grid, row, 0, names.at(i), wrap, 16, 13, 400, false);
        WriteWrappedCell(request.grid, row, 1, mails.value(i), wrap, 16, 13, 400, false);
    }
    return true;
}

// The mailbox section of a report: its heading, the column titles, a row per mail user and,
// unless a cancel stopped the list, the count. False when the users cannot be read.
bool WriteMailboxSection(CErrorInfo& error, const ReportRequest& request, const SettingsCopy& s,
                         const QString& nameTitle, int wrap)
{
    CGridCtrl* grid = request.grid;
    // The heading and titles are written before the users are read, so they remain in the grid
    // when the read fails.
    WriteHeading(grid, AddRows(grid), QStringLiteral("Mailboxes"), HEADING_SECTION);
    WriteColumnTitles(grid, AddRows(grid), {nameTitle, QStringLiteral("Address")});
    QStringList names, mails, nicknames, paths;
    if (!EnumerateMailUsers(error, s.directoryServer, s.domainUser, s.domainPassword, names, mails, nicknames, paths,
                            nullptr))
        return false;
    if (ReportCancelled())
        return true;
    // The count stands for the complete list, so it is left out when a cancel cut the rows short.
    // That case still returns true, since false is kept for a failed read.
    if (WriteUserRows(request, names, mails, wrap))
        WriteCountRow(grid, AddRows(grid, 2) + 1, 0, QStringLiteral("Mailbox(es) Count"), static_cast<int>(names.size()));
    return true;
}

} // namespace

bool BuildDirectoryObjectsReport(CErrorInfo& error, const ReportRequest& request)
{
    CGridCtrl* grid = request.grid;
    SettingsCopy s;
    if (auto done = OpenReport(error, request, RequiredSetting::ExchangeServer, 2, s))
        return *done;

    QString configuration;
    if (!GetConfigurationNamingContext(error, s.directoryServer, s.domainUser, s.domainPassword, configuration))
        return false;
    if (ReportCancelled())
        return true;
    WriteReportTitle(error, grid, QStringLiteral("Directory Objects"), {300, 300});

    QStringList organisations;
    // Exchange keeps its organisation in the configuration part of the directory, so that naming
    // context must be read first. For CN=Configuration,DC=example,DC=com the search starts at
    // CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=example,DC=com.
    const QString exchangeRoot =
        BuildLdapPath(s.directoryServer, QStringLiteral("CN=Microsoft Exchange,CN=Services,") + configuration);
    if (!SearchObjectsByCategory(error, exchangeRoot, s.domainUser, s.domainPassword,
                                 QStringLiteral("msExchOrganizationContainer"), organisations))
        return false;
    if (ReportCancelled())
        return true;
    int row = AddRows(grid);
    // Only the first organisation found is shown. The row was added before this test, so it stays
    // empty when there is none.
    if (!organisations.isEmpty()) {
        WriteWrappedCell(grid, row, 0, organisations.first(), 40, 16, 17, 700, false);
        MarkCell(grid, row, 0, HEADING_GROUP);
    }

    // The groups live in the domain part of the directory, not in the configuration part searched
    // above, hence a second naming context.
    QString domainPath;
    if (!GetDefaultNamingContextPath(error, s.directoryServer, s.domainUser, s.domainPassword, domainPath))
        return false;
    if (ReportCancelled())
        return true;
    // AddRows returns the first new row, so the heading goes one below it: in a grid of 6 rows the
    // new ones are 6 and 7, the heading takes 7 and row 6 stays empty.
    row = AddRows(grid, 2) + 1;
    WriteHeading(grid, row, QStringLiteral("Servers"), HEADING_SECTION);
    row = AddRows(grid);
    // The server name comes from the settings, not from a directory search, so there is exactly
    // one entry under this heading.
    WriteWrappedCell(grid, row, 1, s.exchangeServer, 40, 16, 13, 400, false);

    QStringList groups;
    if (!EnumerateMailGroups(error, domainPath, s.domainUser, s.domainPassword, groups))
        return false;
    if (ReportCancelled())
        return true;
    WriteHeading(grid, AddRows(grid), QStringLiteral("Distribution Groups"), HEADING_SECTION);
    for (const QString& group : groups) {
        // Ends the whole report, without the group count, the mailbox section or the redraw.
        if (ReportCancelled())
            return true;
        WriteWrappedCell(grid, AddRows(grid), 1, group, 40, 16, 13, 400, false);
    }
    WriteCountRow(grid, AddRows(grid), 0, QStringLiteral("Distribution Group(s) Count"), static_cast<int>(groups.size()));

    if (ReportCancelled())
        return true;
    // True also comes back after a cancel inside the section, so the redraw below then shows the
    // rows written so far.
    if (!WriteMailboxSection(error, request, s, QStringLiteral("Mailbox name"), 40))
        return false;
    RedrawReportGrid(grid);
    return true;
}

bool BuildDistributionGroupsReport(CErrorInfo& error, const ReportRequest& request)
{
    CGridCtrl* grid = request.grid;
    SettingsCopy s;
    if (auto done = OpenReport(error, request, RequiredSetting::DirectoryServer, 3, s))
        return *done;

    QString domainPath;
    if (!GetDefaultNamingContextPath(error, s.directoryServer, s.domainUser, s.domainPassword, domainPath))
        return false;
    if (ReportCancelled())
        return true;
    NameList groups;
    if (!EnumerateGroupMembers(error, domainPath, s.domainUser, s.domainPassword, groups))
        return false;
    if (ReportCancelled())
        return true;
    // Written after the members have been read, so a failed read leaves the grid without a title.
    WriteReportTitle(error, grid, QStringLiteral("Distribution Groups"), {300, 300, 150});

    int count = 0;
    // Carries a cancel out of the member loop, whose break leaves only that loop. The outer
    // condition then stops the walk, and the count row is skipped.
    bool cancelled = false;
    for (const NameListNode* group = groups.m_pHead; group != nullptr && !cancelled; group = group->m_pNext) {
        if (ReportCancelled()) {
            cancelled = true;
            break;
        }
        request.host->PumpMessages();
        ++count;
        int row = AddRows(grid);
        WriteWrappedCell(grid, row, 0, group->m_strName, 30, 18, 17, 700, true);
        WriteWrappedCell(grid, row, 1, group->m_strMail, 30, 18, 17, 700, true);
        // The number comes from the member aliases, the same list that drives the rows below, so
        // it matches them unless a cancel stops the list.
        WriteCell(grid, row, 2, QStringLiteral("%1 member(s)").arg(group->m_arrMemberAliases.size()), 17, 700, true);
        for (int c = 0; c < 3; ++c)
            MarkCell(grid, row, c, HEADING_COLUMN);
        AddRows(grid); // one empty row between the group and its members
        for (qsizetype m = 0; m < group->m_arrMemberAliases.size(); ++m) {
            if (ReportCancelled()) {
                cancelled = true;
                break;
            }
            row = AddRows(grid);
            WriteWrappedCell(grid, row, 0, group->m_arrMemberAliases.at(m), 30, 16, 13, 400, false);
            WriteWrappedCell(grid, row, 1, group->m_arrMemberMails.value(m), 30, 16, 13, 400, false);
        }
    }
    // A cancel skips only the count; emptying the list and redrawing still take place, so the
    // groups written so far are shown.
    if (!cancelled)
        WriteCountRow(grid, AddRows(grid, 2) + 1, 0, QStringLiteral("Distribution Group(s) Count"), count);
    // The walk above holds pointers into this list, so it may be emptied only after the last group
    // has been written.
    groups.RemoveAll();
    RedrawReportGrid(grid);
    return true;
}

bool BuildUsersWithMailboxReport(CErrorInfo& error, const ReportRequest& request)
{
    CGridCtrl* grid = request.grid;
    SettingsCopy s;
    if (auto done = OpenReport(error, request, RequiredSetting::DirectoryServer, 2, s))
        return *done;

    WriteReportTitle(error, grid, QStringLiteral("User with Mailbox"), {300, 300});
    // The title must come first, because the section appends its heading below whatever the grid
    // already holds.
    if (!WriteMailboxSection(error, request, s, QStringLiteral("Mailbox Name"), 45))
        return false;
    RedrawReportGrid(grid);
    return true;
}
