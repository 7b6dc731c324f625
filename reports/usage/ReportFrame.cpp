/*
 * Supplies the steps that report builders share: copying the settings, testing the directory
 * server, repairing the database connection, looking up the server's id and writing grid rows.
 * Functions that return an optional bool use an empty value for "go on"; a value is the finished
 * result, which the builder returns at once. On the grid side ResetReportGrid comes first, then
 * AddRows hands out the row numbers that the writing functions take.
 */
#include "reports/usage/ReportFrame.h"

#include "data/CancelFlag.h"
#include "data/ConnectionRepair.h"
#include "data/MorvikODBCRecordSet.h"
#include "gridctrl/GridCtrl.h"
#include "platform/directory/Adsi.h"
#include "platform/directory/DirectoryFacts.h"
#include "platform/directory/DistinguishedName.h"

// Takes the values once, so later changes to the settings object do not reach a report that works
// with the copy.
SettingsCopy CopyServerSettings(const ServerSettings& s)
{
    SettingsCopy c;
    c.domainName = s.m_strDomainName;
    c.domainUser = s.GetDomainUserName();
    c.domainPassword = s.GetDomainUserPassword();
    c.exchangeServer = s.GetExchangeServerName();
    c.exchangeUser = s.GetExchangeUserName();
    c.exchangePassword = s.GetExchangeUserPassword();
    c.directoryServer = s.GetDirectoryServer();
    return c;
}

bool ReportCancelled()
{
    return g_bCancelRequested;
}

bool CheckDirectoryReachable(CErrorInfo& error, const QString& directoryServer, const QString& user,
                             const QString& password)
{
    // An empty user name binds as the running user; the password then plays no part.
    AdsPtr<IADs> root;
    // Any earlier directory error is fetched and dropped, so that the text read after a failed
    // bind belongs to this bind.
    TakeDirectoryError();
    const HRESULT hr = ADsOpenObject(BuildLdapPath(directoryServer, QStringLiteral("rootDSE")), user,
                                     user.isEmpty() ? QString() : password, ADS_SECURE_AUTHENTICATION, &root);
    if (FAILED(hr)) {
        // A directory that did not answer in time is named, with the time it was given.
        const QString why = TakeDirectoryError();
        error.SetMessage(hr == HRESULT_DS_TIMEOUT && !why.isEmpty() ? QStringLiteral("Server is not accessible. ") + why
                                                                     : QStringLiteral("Server is not accessible."));
        return false;
    }
    return true;
}

bool OfferSetupWizard(const ReportRequest& request)
{
    // The host is asked only when the settings are not loaded yet; loaded settings pass without a
    // call.
    return request.settings->m_bLoaded || request.host->CheckServerSettings();
}

// Checks in a fixed order and fills the copy on the way. An empty required setting ends false
// without a text and before the report header is changed.
std::optional<bool> BeginDirectoryReport(CErrorInfo& error, const ReportRequest& request, RequiredSetting required,
                                         SettingsCopy& copy)
{
    error.m_nCode = 0;
    request.host->PumpMessages();
    copy = CopyServerSettings(*request.settings);
    // The choice affects only this test for emptiness; the bind below goes to the directory server
    // in either case.
    const QString& guard = required == RequiredSetting::ExchangeServer ? copy.exchangeServer : copy.directoryServer;
    if (guard.isEmpty())
        return false;
    request.host->SetReportHeader(request.reportId, kGeneralReportsTag);
    if (!CheckDirectoryReachable(error, copy.directoryServer, copy.domainUser, copy.domainPassword))
        return false;
    if (!OfferSetupWizard(request))
        return false;
    return std::nullopt;
}

// A name that is present is kept. Otherwise the name looked up goes into the copy only, and the
// settings stay as they are.
bool CheckDomainName(CErrorInfo& error, SettingsCopy& copy)
{
    if (!copy.domainName.isEmpty())
        return true;
    if (GetDomainShortName(copy.DomainAccount(), copy.domainName))
        return true;
    error.SetMessage(QStringLiteral("Unable to retrieve domain name."));
    return false;
}

// Hands the repair two callbacks: one makes the host ensure its connection, the other reads the
// server settings again.
bool EnsureReportConnection(const ReportRequest& request)
{
    IReportHost& host = *request.host;
    return RepairReportConnection(*request.recordSet, [&host] { return host.EnsureConnection(); }, [&] {
        if (!host.ReadServerSettings(*request.settings))
            return false;
        // Reached only after a successful read, so settings that could not be read are not stored.
        host.StoreConnectionSettings(*request.settings);
        return true;
    });
}

// A value of true means cancelled, false means failed, and empty means the recordset is open and
// the builder can query.
std::optional<bool> BeginSqlReport(CErrorInfo& error, const ReportRequest& request)
{
    request.host->PumpMessages();
    request.host->SetReportHeader(request.reportId, kGeneralReportsTag);
    if (ReportCancelled())
        return true;
    if (!EnsureReportConnection(request))
        return false;
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.IsOpen()) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    return std::nullopt;
}

// Only a failed lookup ends false. An id of -1 can come with true, so a builder that needs a known
// server goes through RequireExchangeId.
bool ReadExchangeId(CErrorInfo& error, const ReportRequest& request, int& exchangeId)
{
    bool failed = false;
    exchangeId = request.recordSet->LookupExchangeId(request.host->CurrentServer(), &failed);
    if (failed)
        error.SetMessage(request.recordSet->GetLastError());
    return !failed;
}

// The result is always false, so a builder can mark the record and leave in a single return
// statement.
bool NothingFound(CErrorInfo& error)
{
    error.SetNothingFound();
    return false;
}

std::optional<bool> RequireExchangeId(CErrorInfo& error, const ReportRequest& request, int& exchangeId)
{
    if (!ReadExchangeId(error, request, exchangeId))
        return false;
    // The lookup itself worked but gave no id, so the report ends as nothing found rather than
    // with an error text.
    if (exchangeId == -1)
        return NothingFound(error);
    return std::nullopt;
}

// ---- the grid --------------------------------------------------------------------------------

void ResetReportGrid(CGridCtrl* grid, int columns)
{
    if (grid == nullptr)
        return;
    grid->SetColumnCount(columns);
    grid->ResetSelectedRange();
    // Deletes from the bottom up, so that removing a row does not shift the ones still to be
    // deleted.
    for (int row = grid->GetRowCount() - 1; row >= grid->GetFixedRowCount(); --row)
        grid->DeleteRow(row);
    // The grid ends with exactly two rows whatever it held, so the first AddRows returns 2.
    // Builders rely on this for fixed row numbers.
    grid->SetRowCount(2);
    // Column 0 stays invisible until the builder sets its width.
    grid->SetColumnWidth(0, 0);
    grid->SetRowHeight(0, 0);
    grid->ResetScrollBars();
}

// Returns the first of the new rows: with 2 rows and a count of 2 it returns 2, and the grid then
// has 4.
int AddRows(CGridCtrl* grid, int count)
{
    const int first = grid->GetRowCount();
    grid->SetRowCount(first + count);
    return first;
}

void WriteTitleRow(CGridCtrl* grid, int row, const QString& title, int lastColumn)
{
    grid->MergeCells(row, 0, row, lastColumn);
    grid->SetTitleText(row, 0, title);
    grid->SetItemFormat(row, 0, DT_CENTER);
    MarkCell(grid, row, 0, HEADING_TITLE);
}

// The column count must be set beforehand, since the title is merged up to the last column. After
// a reset the title takes row 2, and rows 3 and 4 are added below it.
void WriteReportTitle(CErrorInfo& error, CGridCtrl* grid, const QString& title, const QList<int>& widths)
{
    for (int i = 0; i < widths.size(); ++i)
        grid->SetColumnWidth(i, widths.at(i));
    const int row = AddRows(grid);
    WriteTitleRow(grid, row, title, grid->GetColumnCount() - 1);
    error.m_nCode = 1;
    AddRows(grid, 2);
}

void WriteCell(CGridCtrl* grid, int row, int column, const QString& text, int fontHeight, int fontWeight, bool shaded)
{
    grid->SetItemTextFont(row, column, text, fontHeight, fontWeight, shaded ? TRUE : FALSE);
}

// Text shorter than charsPerLine is written unchanged; from that length on the row is made higher
// and breaks are inserted. With 40 per line, 39 characters stay as they are and 40 take the
// wrapping path.
void WriteWrappedCell(CGridCtrl* grid, int row, int column, const QString& text, int charsPerLine, int lineHeight,
                      int fontHeight, int fontWeight, bool shaded, int heightCharsPerLine)
{
    QString shown = text;
    if (text.size() >= charsPerLine) {
        // A separate width can be given for the row height alone; the breaks still follow
        // charsPerLine.
        const int perLine = heightCharsPerLine > 0 ? heightCharsPerLine : charsPerLine;
        const int lines = grid->FitRowHeightToText(row, column, static_cast<int>(text.size()), perLine, lineHeight);
        shown = InsertLineBreaks(text, charsPerLine, lines);
    }
    WriteCell(grid, row, column, shown, fontHeight, fontWeight, shaded);
}

void MarkCell(CGridCtrl* grid, int row, int column, HeadingMark mark)
{
    CGridCellBase* cell = grid->GetCell(row, column);
    if (cell == nullptr)
        return;
    // Only group headings change colour; the tag and the mark are stored for every kind of
    // heading.
    if (mark == HEADING_GROUP)
        cell->SetTextClr(kGroupHeadingColour);
    cell->SetTag(QStringLiteral("Set"));
    cell->SetData(static_cast<LPARAM>(mark));
}

// The count goes into the column to the right of the label, so labelColumn must not be the last
// one.
void WriteCountRow(CGridCtrl* grid, int row, int labelColumn, const QString& label, int count)
{
    WriteCell(grid, row, labelColumn, label, 15, 600);
    WriteCell(grid, row, labelColumn + 1, QString::number(count), 13, 400);
}

void RedrawReportGrid(CGridCtrl* grid)
{
    grid->Refresh();
}
