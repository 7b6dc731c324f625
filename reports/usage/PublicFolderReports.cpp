/*
 * Fills a grid with either the access permissions on public folders or their contents. Both
 * builders empty the grid, copy the settings, check that the directory server can be bound with
 * the Exchange account and let the host check settings that are not loaded. WalkPublicFolders then
 * writes the title and hands the grid to the mailbox session, which does the walk. The grid must
 * have its columns before that, because the title is merged across them.
 */
#include "reports/usage/PublicFolderReports.h"

#include "data/Filter.h"
#include "data/MailboxSession.h"
#include "gridctrl/GridCtrl.h"
#include "platform/directory/Adsi.h"
#include "platform/directory/DistinguishedName.h"

namespace {

// ResetReportGrid leaves rows 0 and 1, so the first row added afterwards is row 2.
constexpr int kTitleRow = 2;

// Binds the directory server itself (not its rootDSE) with the account; "Server is not
// accessible." when that fails.
bool CheckDirectoryServer(CErrorInfo& error, const QString& server, const QString& user, const QString& password)
{
    // The bound object is not used further; only the success of the bind matters. Without a user
    // name the password is dropped, so the bind runs as the current user.
    AdsPtr<IADs> root;
    if (FAILED(ADsOpenObject(BuildLdapPath(server, QString()), user, user.isEmpty() ? QString() : password,
                             ADS_SECURE_AUTHENTICATION, &root))) {
        error.SetMessage(QStringLiteral("Server is not accessible."));
        return false;
    }
    return true;
}

// The title row, then the public-folder walk below it; a walk that finds no public folders
// leaves the title saying so.
bool WalkPublicFolders(CErrorInfo& error, const ReportRequest& request, IMailboxSession* session, int kind,
                       const QString& title, const QString& noData, int lastColumn)
{
    CGridCtrl* grid = request.grid;
    grid->SetColumnWidth(0, 200);
    grid->SetColumnWidth(1, 300);
    AddRows(grid);
    grid->MergeCells(kTitleRow, 0, kTitleRow, lastColumn);
    if (ReportCancelled())
        return false;
    request.host->PumpMessages();
    grid->SetTitleText(kTitleRow, 0, title);
    grid->SetItemFormat(kTitleRow, 0, DT_CENTER);
    MarkCell(grid, kTitleRow, 0, HEADING_TITLE);
    MailboxReportOutput out;
    out.grid = grid;
    MailboxDateRange range;
    // Without a filter the range keeps its default values.
    if (request.filter != nullptr)
        range = {request.filter->m_bAllDates, request.filter->GetStartDate(), request.filter->GetEndDate()};
    const int found = session->RunMailboxReport(QString(), QString(), kind, out, range);
    // Replaces the title that was already written before the walk began.
    if (!found)
        grid->SetItemTextFont(kTitleRow, 0, noData, 17, 700, FALSE);
    // Reached with and without folders, so the grid is redrawn in both cases before the result is
    // decided.
    error.m_nCode = 1;
    RedrawReportGrid(grid);
    if (found)
        return true;
    // A server without a public-folder store has nothing to report; a store that could not
    // be reached is a failure, with the server's reason.
    if (session->LastOutcome() != IMailboxSession::Outcome::Failed)
        return NothingFound(error);
    error.SetMessage(session->GetErrorText());
    return false;
}

} // namespace

// A missing session or an empty directory server ends false without an error text. The grid has
// been emptied by then.
bool BuildPublicFolderPermissionsReport(CErrorInfo& error, const ReportRequest& request)
{
    error.m_nCode = 0;
    request.host->PumpMessages();
    request.host->SetReportHeader(request.reportId, kGeneralReportsTag);
    ResetReportGrid(request.grid, 2);
    IMailboxSession* session = request.host->MailboxSession();
    if (session == nullptr)
        return false;
    const SettingsCopy copy = CopyServerSettings(*request.settings);
    if (copy.directoryServer.isEmpty())
        return false;
    if (!CheckDirectoryReachable(error, copy.directoryServer, copy.exchangeUser, copy.exchangePassword))
        return false;
    if (!OfferSetupWizard(request))
        return false;
    return WalkPublicFolders(error, request, session, PublicFolderPermissions, QStringLiteral("Access permissions on public folders"),
                             QStringLiteral("Access permissions on public folders(No Data Found)"), 1);
}

bool BuildPublicFolderContentsReport(CErrorInfo& error, const ReportRequest& request)
{
    error.m_nCode = 0;
    const SettingsCopy copy = CopyServerSettings(*request.settings);
    // Tested before the reset, so without a directory server the grid keeps its earlier contents,
    // unlike in the permissions report.
    if (copy.directoryServer.isEmpty())
        return false;
    request.host->SetReportHeader(request.reportId, kGeneralReportsTag);
    ResetReportGrid(request.grid, 4);
    IMailboxSession* session = request.host->MailboxSession();
    if (session == nullptr)
        return false;
    if (!CheckDirectoryServer(error, copy.directoryServer, copy.exchangeUser, copy.exchangePassword))
        return false;
    request.host->PumpMessages();
    if (!OfferSetupWizard(request))
        return false;
    QString title = QStringLiteral("Public folder contents");
    // The period is named only when the filter limits the dates; otherwise the title stands alone.
    if (request.filter != nullptr && !request.filter->m_bAllDates)
        title += QStringLiteral(" from ") + request.filter->GetStartDate() + QStringLiteral(" to ") + request.filter->GetEndDate();
    // The last argument is the last column to merge: 3 for the four columns set above.
    return WalkPublicFolders(error, request, session, PublicFolderContents, title,
                             QStringLiteral("Public folder contents(No Data Found)"), 3);
}
