/*
 * Lists mailbox users from the directory in a grid, either with their properties and a closing
 * count or with the attributes that the filter names. Both reports copy the settings first, check
 * the domain name, enumerate the users under the filter's selection and then add the rows of one
 * user after another through shared row writers. Cancelling ends them with true and keeps what is
 * already written.
 */
#include "reports/directory/UserPropertyReports.h"

#include "data/Filter.h"
#include "gridctrl/GridCtrl.h"
#include "reports/usage/DirectoryRoutines.h"
#include "reports/usage/UserAttributeRows.h"

namespace {

// Copies the two selection fields into the form that the enumeration takes. Without a filter the
// result keeps its default values.
DirectoryUserFilter UserSelection(const CFilter* filter)
{
    DirectoryUserFilter users;
    if (filter != nullptr) {
        users.m_bAllUsers = filter->m_bAllUsers;
        users.m_arrUserNames = filter->m_arrUserNames;
    }
    return users;
}

// Parallel lists filled by one enumeration: the name and the path at one index belong to the same
// user.
struct MailUsers
{
    QStringList names, mails, nicknames, paths;
};

MailUsers ReadMailUsers(CErrorInfo& error, const SettingsCopy& s, const CFilter* filter)
{
    // A failed enumeration simply lists nobody.
    MailUsers users;
    const DirectoryUserFilter selection = UserSelection(filter);
    EnumerateMailUsers(error, s.directoryServer, s.domainUser, s.domainPassword, users.names, users.mails,
                       users.nicknames, users.paths, &selection);
    return users;
}

} // namespace

bool BuildMailboxUserPropertiesReport(CErrorInfo& error, const ReportRequest& request)
{
    CGridCtrl* grid = request.grid;
    SettingsCopy s;
    if (auto done = BeginDirectoryReport(error, request, RequiredSetting::DirectoryServer, s))
        return *done;
    ResetReportGrid(grid, 4);
    if (!CheckDomainName(error, s))
        return false;
    if (ReportCancelled())
        return true;
    const MailUsers users = ReadMailUsers(error, s, request.filter);
    // Written after the enumeration, so the grid has no title while the directory is being read.
    WriteReportTitle(error, grid, QStringLiteral("Users with Mailbox"), {300, 200, 200, 200});

    // Remembers the cancel for the count row after the loop: the count is the length of the full
    // list and would not match a list that was cut short.
    bool cancelled = false;
    for (qsizetype i = 0; i < users.names.size(); ++i) {
        if (ReportCancelled()) {
            cancelled = true;
            break;
        }
        request.host->PumpMessages();
        const int row = AddRows(grid, 2) + 1;
        const QString& name = users.names.at(i);
        // A name of 30 characters or more gets the first two columns, 300 and 200 wide, and is
        // still wrapped at 30 characters.
        if (name.size() >= 30)
            grid->MergeCells(row, 0, row, 1);
        WriteWrappedCell(grid, row, 0, name, 30, 24, 17, 700, false);
        MarkCell(grid, row, 0, HEADING_GROUP);
        AddUserAttributeRows(error, name, users.paths.at(i), s.domainUser, s.domainPassword, grid);
    }
    if (!cancelled)
        WriteCountRow(grid, AddRows(grid, 2) + 1, 0, QStringLiteral("Mailbox(es) Count"),
                      static_cast<int>(users.names.size()));
    RedrawReportGrid(grid);
    return true;
}

bool BuildUsersDetailsReport(CErrorInfo& error, const ReportRequest& request)
{
    CGridCtrl* grid = request.grid;
    SettingsCopy s;
    if (auto done = BeginDirectoryReport(error, request, RequiredSetting::DirectoryServer, s))
        return *done;
    ResetReportGrid(grid, 4);

    // Collected before the domain check and the enumeration, so a filter without usable attributes
    // ends the report without reading the directory.
    QStringList attributes;
    const CFilter* filter = request.filter;
    if (filter != nullptr) {
        for (const QString& title : filter->m_arrPropertyTitles) {
            if (ReportCancelled())
                break;
            const QString attribute = filter->PropertyAttribute(title);
            // A title without an attribute is dropped, and the rest keep the filter's order.
            if (!attribute.isEmpty())
                attributes << attribute;
        }
    }
    if (attributes.isEmpty()) {
        // Nothing to show: the view writes the title itself.
        RedrawReportGrid(grid);
        return true;
    }
    if (!CheckDomainName(error, s))
        return false;
    if (ReportCancelled())
        return true;
    // The title waits until there is something to show; the early end above leaves it to the view.
    WriteReportTitle(error, grid, QStringLiteral("Users' Details"), {200, 200, 200, 200});

    const MailUsers users = ReadMailUsers(error, s, filter);
    for (qsizetype i = 0; i < users.names.size(); ++i) {
        if (ReportCancelled())
            break;
        request.host->PumpMessages();
        const int row = AddRows(grid);
        // The name runs across all four columns as the heading of the user's rows.
        grid->MergeCells(row, 0, row, 3);
        WriteWrappedCell(grid, row, 0, users.names.at(i), 75, 20, 17, 700, true);
        MarkCell(grid, row, 0, HEADING_GROUP);
        // The filter can't be null here, because without one the attribute list is empty and the
        // report has already ended. Its map goes along with the attributes for the row writer.
        AddUserLimitRows(error, users.names.at(i), users.paths.at(i), s.domainUser, s.domainPassword, attributes, grid,
                         filter->m_mapPropertyAttributes);
    }
    RedrawReportGrid(grid);
    return true;
}
