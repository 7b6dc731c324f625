#include "reports/directory/MailboxReports.h"

#include "data/Filter.h"
#include "data/MailboxUsers.h"
#include "gridctrl/GridCtrl.h"
#include "platform/directory/DirectoryFacts.h"

namespace {

// The order in which a mailbox builder takes its opening steps.
enum class Opening {
    SessionFirst, // reports 9, 10, 15, 16, 17: header, grid, session, copies, checks
    CopiesFirst,  // report 14: copies and the directory-server test before header, grid, session
    BindFirst,    // report 11: the directory bind before header and session, judged after them
    SeriesLate,   // reports 12, 13: copies, header, session, checks
};

struct Mailboxes
{
    QStringList names;
    QStringList mails;
    QStringList dns;
};

// The opening of a mailbox builder; a value means the builder ends with it.
std::optional<bool> BeginMailboxReport(CErrorInfo& error, const ReportRequest& request, int columns, Opening order,
                                       SettingsCopy& copy, IMailboxSession*& session)
{
    IReportHost& host = *request.host;
    if (columns > 0)
        error.m_nCode = 0;
    host.PumpMessages();
    const auto headerAndGrid = [&] {
        host.SetReportHeader(request.reportId, kGeneralReportsTag);
        if (columns > 0)
            ResetReportGrid(request.grid, columns);
    };
    bool reachable = true;
    if (order == Opening::SessionFirst) {
        headerAndGrid();
        session = host.MailboxSession();
        if (session == nullptr)
            return false;
        copy = CopyServerSettings(*request.settings);
        if (copy.directoryServer.isEmpty())
            return false;
    } else {
        copy = CopyServerSettings(*request.settings);
        if (copy.directoryServer.isEmpty())
            return false;
        if (order == Opening::BindFirst) {
            // The bind comes first; its result counts only once the session is known.
            CErrorInfo bind;
            reachable = CheckDirectoryReachable(bind, copy.directoryServer, copy.exchangeUser, copy.exchangePassword);
        }
        headerAndGrid();
        session = host.MailboxSession();
        if (session == nullptr)
            return false;
    }
    if (order == Opening::BindFirst) {
        if (!reachable) {
            error.SetMessage(QStringLiteral("Server is not accessible."));
            return false;
        }
    } else if (!CheckDirectoryReachable(error, copy.directoryServer, copy.exchangeUser, copy.exchangePassword)) {
        return false;
    }
    if (!OfferSetupWizard(request))
        return false;
    return std::nullopt;
}

Mailboxes ListMailboxes(const ReportRequest& request, const SettingsCopy& copy)
{
    Mailboxes m;
    DirectoryUserFilter users;
    if (request.filter != nullptr) {
        users.m_bAllUsers = request.filter->m_bAllUsers;
        users.m_arrUserNames = request.filter->m_arrUserNames;
    }
    const DirectoryAccount account = copy.DomainAccount();
    EnumerateMailboxUsers(m.names, m.mails, m.dns, request.settings, &users,
                          [&account](QString& domain) { return GetDomainShortName(account, domain); });
    return m;
}

MailboxDateRange DateRangeOf(const CFilter* filter)
{
    if (filter == nullptr)
        return {};
    return {filter->m_bAllDates, filter->GetStartDate(), filter->GetEndDate()};
}

// The report's name, with the filter's period unless it covers all dates.
QString TitleWithPeriod(const QString& name, const CFilter* filter)
{
    if (filter == nullptr || filter->m_bAllDates)
        return name;
    return name + QStringLiteral(" from ") + filter->GetStartDate() + QStringLiteral(" to ") + filter->GetEndDate();
}

// How a grid report lays out each mailbox.
struct MailboxGrid
{
    int kind;
    int columns;
    QList<int> widths;
    // The mailbox heading: wrapped at wrapChars with lineHeight-pixel lines, in fontHeight/700;
    // merged over columns 0-1 always, or only when the name is that long.
    int wrapChars;
    int lineHeight;
    int fontHeight;
    bool shaded;
    bool mergeLongOnly;
    int rowHeight;              // set before the heading is written (0: not)
    QStringList columnTitles;   // a column-heading row before the walk
    int columnTitleFont;
};

const MailboxGrid kPermissions{FolderPermissions, 2, {300, 300}, 55, 21, 17, true, false, 0, {}, 0};
const MailboxGrid kRules{MailboxRules, 4, {200, 200, 200}, 30, 19, 17, false, true, 0,
                         {QStringLiteral("Rule Name"), QStringLiteral("Rule Definition"), QStringLiteral("Rule Provider")}, 17};
const MailboxGrid kContentByFolder{ContentByFolder, 3, {400, 100, 100}, 40, 19, 18, false, true, 25,
                                   {QStringLiteral("Folder Name"), QStringLiteral("Number of items"), QStringLiteral("Total size")}, 13};
const MailboxGrid kContentByMessage{ContentByMessage, 3, {250, 300, 200}, 55, 21, 17, false, false, 0, {}, 0};
const MailboxGrid kActions{MessageActions, 2, {300, 300}, 55, 22, 17, false, false, 0, {}, 0};

void SetWidths(CGridCtrl* grid, const QList<int>& widths)
{
    for (int i = 0; i < widths.size(); ++i)
        grid->SetColumnWidth(i, widths.at(i));
}

void WriteMailboxHeading(CGridCtrl* grid, int row, const QString& name, const MailboxGrid& g)
{
    if (g.rowHeight > 0)
        grid->SetRowHeight(row, g.rowHeight);
    if (!g.mergeLongOnly || name.size() >= g.wrapChars)
        grid->MergeCells(row, 0, row, 1);
    WriteWrappedCell(grid, row, 0, name, g.wrapChars, g.lineHeight, g.fontHeight, 700, g.shaded);
    MarkCell(grid, row, 0, HEADING_GROUP);
}

void WriteColumnTitles(CGridCtrl* grid, int row, const QStringList& titles, int font)
{
    for (int c = 0; c < titles.size(); ++c) {
        WriteCell(grid, row, c, titles.at(c), font, 700, true);
        MarkCell(grid, row, c, HEADING_COLUMN);
    }
}

// The heading of a mailbox that did not open, as each report marks it.
void WriteNoAccess(CGridCtrl* grid, int row, const QString& name, const MailboxGrid& g)
{
    const QString heading = grid->GetItemText(row, 0); // as it was wrapped
    switch (g.kind) {
    case FolderPermissions:
        WriteWrappedCell(grid, row, 0, heading + QStringLiteral("  (no access)"), 30, 21, 17, 700, false);
        break;
    case ContentByFolder:
        WriteCell(grid, row, 0, heading + QStringLiteral("  (no access)"), 17, 700);
        break;
    case ContentByMessage:
        WriteCell(grid, row, 0, name + QStringLiteral("  (no access)"), 17, 700);
        break;
    case MessageActions:
        WriteCell(grid, row, 0, heading + QStringLiteral(" ( no access)"), 17, 700);
        break;
    default: // the rules report says it under its column titles
        break;
    }
}

void WriteActionCounts(CGridCtrl* grid, const MessageActionCounts& counts)
{
    const int titles = AddRows(grid);
    WriteColumnTitles(grid, titles, {QStringLiteral("Action "), QStringLiteral("Count")}, 13);
    const QList<QPair<QString, int>> rows = {
        {QStringLiteral("Not read"), counts.NotRead}, {QStringLiteral("Reply"), counts.Replied}, {QStringLiteral("Forward"), counts.Forwarded}};
    for (const auto& [label, count] : rows) {
        const int row = AddRows(grid);
        WriteCell(grid, row, 0, label, 13, 400);
        WriteCell(grid, row, 1, QString::number(count), 13, 400);
    }
}

bool RunMailboxGridReport(CErrorInfo& error, const ReportRequest& request, const MailboxGrid& g, const QString& title)
{
    SettingsCopy copy;
    IMailboxSession* session = nullptr;
    const Opening order = g.kind == ContentByFolder ? Opening::CopiesFirst : Opening::SessionFirst;
    if (const auto end = BeginMailboxReport(error, request, g.columns, order, copy, session))
        return *end;
    CGridCtrl* grid = request.grid;
    if (g.kind == FolderPermissions)
        grid->GridReportType = 9;
    const Mailboxes boxes = ListMailboxes(request, copy);
    WriteTitleRow(grid, AddRows(grid), title, g.columns - 1);
    const bool widthsOnce = g.kind == ContentByMessage;
    if (widthsOnce) {
        SetWidths(grid, g.widths);
        error.m_nCode = 1;
    }
    const MailboxDateRange range = DateRangeOf(request.filter);
    for (qsizetype i = 0; i < boxes.names.size() && !ReportCancelled(); ++i) {
        request.host->PumpMessages();
        const QString& name = boxes.names.at(i);
        const int heading = AddRows(grid, 2) + 1;
        WriteMailboxHeading(grid, heading, name, g);
        int messageRow = -1;
        if (!g.columnTitles.isEmpty()) {
            WriteColumnTitles(grid, AddRows(grid), g.columnTitles, g.columnTitleFont);
            if (g.kind == MailboxRules)
                messageRow = AddRows(grid); // the row for the message below the titles
        }
        if (!widthsOnce) {
            SetWidths(grid, g.widths);
            error.m_nCode = 1;
        }
        MailboxReportOutput out;
        int rulesFound = 0;
        MessageActionCounts counts;
        out.rulesFound = &rulesFound;
        out.actions = &counts;
        if (g.kind != MessageActions)
            out.grid = grid;
        const int opened = session->RunMailboxReport(name, boxes.dns.value(i), g.kind, out, range);
        if (!opened)
            WriteNoAccess(grid, heading, name, g);
        if (g.kind == MailboxRules && (!opened || rulesFound == 0)) {
            // Rules that could not be read are not a mailbox without rules.
            const bool failed = opened && session->LastOutcome() == IMailboxSession::Outcome::Failed;
            QString message = QStringLiteral("(No Data Found)");
            if (failed)
                message = QStringLiteral("E-mail rules could not be read: ") + session->GetErrorText();
            else if (opened)
                message = QStringLiteral("No e-mail rule found");
            AddRows(grid);
            WriteCell(grid, messageRow, 0, message, 13, 400);
            if (failed)
                grid->MergeCells(messageRow, 0, messageRow, g.columns - 2); // the reason is read whole
        }
        if (g.kind == MessageActions && opened)
            WriteActionCounts(grid, counts);
    }
    RedrawReportGrid(grid);
    return true;
}

// The series reports: one walk per mailbox into one output, the mailboxes that did not open
// marked in the filter's run-time lists.
// The list the walks fill first decides whether anything was found: when it stays empty, a
// walk that the server or the connection failed makes the report a failure with the
// session's reason; otherwise the mailboxes held nothing, or none opened for the account.
bool RunMailboxSeries(CErrorInfo& error, const ReportRequest& request, int kind, const MailboxReportOutput& out,
                      const QStringList& firstList)
{
    SettingsCopy copy;
    IMailboxSession* session = nullptr;
    const Opening order = kind == WellKnownFolderSizes ? Opening::BindFirst : Opening::SeriesLate;
    if (const auto end = BeginMailboxReport(error, request, 0, order, copy, session))
        return *end;
    const Mailboxes boxes = ListMailboxes(request, copy);
    CFilter* filter = request.filter;
    if (filter != nullptr) {
        filter->m_arrMailboxMarks.clear();
        filter->m_arrInaccessibleUsers.clear();
    }
    bool failed = false;
    for (qsizetype i = 0; i < boxes.names.size() && !ReportCancelled(); ++i) {
        request.host->PumpMessages();
        const int opened = session->RunMailboxReport(boxes.names.at(i), boxes.dns.value(i), kind, out);
        failed = failed || session->LastOutcome() == IMailboxSession::Outcome::Failed;
        if (filter != nullptr) {
            filter->m_arrMailboxMarks << (opened ? QString() : QStringLiteral("(Inaccessible)"));
            if (!opened)
                filter->m_arrInaccessibleUsers << boxes.names.at(i);
        }
    }
    if (!firstList.isEmpty())
        return true;
    error.SetMessage(session->GetErrorText());
    if (failed)
        return false;
    error.SetNothingFound();
    return true;
}

} // namespace

bool BuildFolderPermissionsReport(CErrorInfo& error, const ReportRequest& request)
{
    return RunMailboxGridReport(error, request, kPermissions, QStringLiteral("Permissions on mailbox folders"));
}

bool BuildEmailRulesPerMailboxReport(CErrorInfo& error, const ReportRequest& request)
{
    return RunMailboxGridReport(error, request, kRules, QStringLiteral("E-Mail Rules per mailbox"));
}

bool BuildMailboxContentByFolderReport(CErrorInfo& error, const ReportRequest& request)
{
    return RunMailboxGridReport(error, request, kContentByFolder, QStringLiteral("Mailbox content by folder"));
}

bool BuildMailboxContentByMessageReport(CErrorInfo& error, const ReportRequest& request)
{
    return RunMailboxGridReport(error, request, kContentByMessage,
                                TitleWithPeriod(QStringLiteral("Mailbox content by message"), request.filter));
}

bool BuildMessageActionsReport(CErrorInfo& error, const ReportRequest& request)
{
    return RunMailboxGridReport(error, request, kActions, QStringLiteral("Actions performed on messages"));
}

std::unique_ptr<FolderSizeSet> BuildFolderSizeSeries(CErrorInfo& error, const ReportRequest& request)
{
    auto set = std::make_unique<FolderSizeSet>();
    MailboxReportOutput out;
    out.folderSizes = set.get();
    if (!RunMailboxSeries(error, request, WellKnownFolderSizes, out, set->FolderNames))
        return nullptr;
    return set;
}

bool BuildItemsByAgeSeries(CErrorInfo& error, const ReportRequest& request, QStringList& dates, QStringList& sizes)
{
    MailboxReportOutput out;
    out.dates = &dates;
    out.sizes = &sizes;
    return RunMailboxSeries(error, request, ItemDates, out, dates);
}

bool BuildItemsBySizeSeries(CErrorInfo& error, const ReportRequest& request, QStringList& sizes)
{
    MailboxReportOutput out;
    out.sizes = &sizes;
    return RunMailboxSeries(error, request, ItemSizes, out, sizes);
}
