/*
 * Fills the grid for two time-ordered traffic reports of one server. The chronological one reads
 * the server's users, flags those the filter selects, loads their messages in one pass and then
 * writes a block per selected user, sent messages before received ones. The daily one doesn't look
 * at the user selection: one grouped query covers the whole server, and its rows are scanned once
 * for each of four parts. Both need a connection, a period and an exchange id before they query,
 * and both return true when cancelled and false on a failure.
 */
#include "reports/directory/TrafficActivityReports.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/TrafficConditions.h"
#include "gridctrl/GridCtrl.h"
#include "reports/usage/TrafficSteps.h"
#include "reports/usage/UserMessages.h"

namespace {

// ---- report 74 -------------------------------------------------------------------------------

void WriteMessageRows(const ReportRequest& request, const UserMessages& messages, int user, bool sent)
{
    // The user's messages of one direction lie side by side in the shared store, and the range
    // excludes its end: first 12 and last 15 give three rows, read from places 12, 13 and 14.
    CGridCtrl* grid = request.grid;
    std::size_t first = 0, last = 0;
    messages.Of(user, sent, first, last);
    const QString action = sent ? QStringLiteral("Sent") : QStringLiteral("Received");
    WriteRowBlock(grid, int(last - first), [&](int row, int i) {
        const std::size_t at = first + std::size_t(i);
        // Text 0 is the origination time and text 1 the subject, the one extra column that the
        // caller asks for when it reads the messages.
        WriteBodyCell(grid, row, 0, ReportDateTimeText(QString::fromUtf8(messages.Text(at, 0))));
        WriteWrappedBodyCell(grid, row, 1, QString::fromUtf8(messages.Text(at, 1)), 30, 16);
        WriteBodyCell(grid, row, 2, action);
    });
}

// ---- report 19 -------------------------------------------------------------------------------

// The four parts of the report, in its order: the rows of one direction, grouped by the
// address of that direction and the day, with a partner inside or outside the organisation.
struct DailyPart
{
    bool sent;
    bool within;
};

// One statement for the four parts, grouped by part, address and day; within a part the
// days of an address with the most messages first, then by address and day. A partner is
// inside when its address belongs to a user or group of the server, outside when it belongs
// to none or is no address of the server (an owner id below 0 is neither). The groups are
// keyed by day first: a scan stores each server's rows in time order, so they reach the
// grouping nearly in its order and its sort of every row costs far less.
QString DailyStatement(const TrafficPeriod& period)
{
    const QString day = QStringLiteral(TSN_DAY_OF("M.SCAN_LOG_ORIGINATION_TIME"));
    // The own side is the sender for event 1027 and the recipient for 1028. The join in the
    // statement picks the opposite address, so the two CASE expressions must stay mirror images.
    const QString own = QStringLiteral(
        "CASE WHEN M.SCAN_LOG_EVENT_ID = 1027 THEN M.SCAN_LOG_SENDER_ADD_ID ELSE M.SCAN_LOG_RECIP_ADD_ID END");
    // A partner without a row in the address table has a NULL owner id; the comparison is then not
    // true and it falls to 0, outside. Owner id 0 ends there as well.
    const QString within = QStringLiteral("CASE WHEN P.IS_EXCHANGE_USER_ID > 0 THEN 1 ELSE 0 END");
    // The server test for the partner belongs to the join condition: moved to WHERE it would drop
    // messages whose partner has no address row. The first marker is therefore in the join and the
    // second in WHERE, with those of the period after them. ORDER BY goes by column place, so
    // moving a selected column changes the sorting too.
    return QStringLiteral("SELECT DISTINCT %3 , M.SCAN_LOG_EVENT_ID , [dbo].[GetSenderAddByID](%2) , %1 , Count(%1) , "
                          "SUM(M.SCAN_LOG_TOTAL_BYTES) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M LEFT JOIN "
                          "TOLVANE_TBL_SENDER_ADDRESS P ON P.SENDER_ID = CASE WHEN M.SCAN_LOG_EVENT_ID = 1027 THEN "
                          "M.SCAN_LOG_RECIP_ADD_ID ELSE M.SCAN_LOG_SENDER_ADD_ID END AND P.EXCHANGE_ID = ? WHERE %4 = ? "
                          "AND (M.SCAN_LOG_EVENT_ID = 1027 OR M.SCAN_LOG_EVENT_ID = 1028) AND (P.IS_EXCHANGE_USER_ID IS "
                          "NULL OR P.IS_EXCHANGE_USER_ID >= 0)")
               .arg(day, own, within, period.all ? QStringLiteral("+M.EXCHANGE_ID") : QStringLiteral("M.EXCHANGE_ID")) +
           period.Clause(QStringLiteral("M.SCAN_LOG_ORIGINATION_TIME")) +
           QStringLiteral(" GROUP BY %3 , M.SCAN_LOG_EVENT_ID , %2 , %1 ORDER BY 1 DESC , 2 , 5 DESC , 3 , 4")
               .arg(within, own, day);
}

// The grouped rows of the four parts.
struct DailyRows
{
    // Parallel lists: one index is one grouped row across the six.
    QStringList within, events, addresses, days, counts, bytes;
    bool Read(CErrorInfo& error, CMorvikODBCRecordSet& db, int exchangeId, const TrafficPeriod& period)
    {
        // The server id is bound twice, for the join and for WHERE, and the period's values must
        // follow. The lists passed to the query stand in the order of the selected columns.
        SqlParams params{exchangeId, exchangeId};
        period.Bind(params);
        if (db.QueryColumns(DailyStatement(period), {&within, &events, &addresses, &days, &counts, &bytes}, params))
            return true;
        error.SetMessage(db.GetLastError());
        return false;
    }
    bool InPart(int i, const DailyPart& part) const
    {
        // The statement lets through two event ids, so whatever isn't the sent event is a received
        // one. A row with partner flag 0 and the sent event belongs to the part {true, false}.
        return (within.at(i).toInt() == 1) == part.within && (events.value(i).toInt() == kEventSent) == part.sent;
    }
};

// The rows of one part.
void WriteDailyRows(const ReportRequest& request, const DailyRows& rows, const DailyPart& part)
{
    CGridCtrl* grid = request.grid;
    // Skipping the rows of other parts keeps the statement's order within this part. Cancelling
    // just ends the loop, so the callers test for it again before they write more.
    for (int i = 0; i < rows.within.size(); ++i) {
        if (!rows.InPart(i, part))
            continue;
        if (ReportCancelled())
            break;
        request.host->PumpMessages();
        const int row = AddRows(grid);
        WriteWrappedBodyCell(grid, row, 0, rows.addresses.value(i), 30, part.sent ? 20 : 16);
        WriteBodyCell(grid, row, 1, ReportDayText(rows.days.value(i)));
        WriteBodyCell(grid, row, 2, part.sent ? QStringLiteral("Sent") : QStringLiteral("Received"));
        WriteBodyCell(grid, row, 3, rows.counts.value(i));
        WriteBodyCell(grid, row, 4, ByteSizeText(rows.bytes.value(i)));
    }
}

const QStringList& DailyHeaders()
{
    static const QStringList headers{QStringLiteral("Mailbox"), QStringLiteral("Date"), QStringLiteral("Action"),
                                     QStringLiteral("Count"), QStringLiteral("Size")};
    return headers;
}

} // namespace

// Returns true for a finished or a cancelled report. A user whose block can't be filled makes the
// result false, but the loop still goes on to the next user.
bool BuildChronologicalTrafficReport(CErrorInfo& error, const ReportRequest& request)
{
    request.host->PumpMessages();
    request.host->SetReportHeader(request.reportId, kGeneralReportsTag);
    if (ReportCancelled())
        return true;
    if (!EnsureReportConnection(request))
        return false;
    // A value here means that the check has already settled the report's result, and it is passed
    // on; without a value the report continues.
    if (const std::optional<bool> end = CheckSqlReportSettings(request))
        return *end;
    const CFilter& filter = *request.filter;
    const QString title = TitleWithPeriod(QStringLiteral("Chronological traffic activity"), filter);
    CGridCtrl* grid = request.grid;
    ResetReportGrid(grid, 3);
    if (ReportCancelled())
        return true;
    TrafficPeriod period;
    if (!ReadFilterPeriod(error, filter, period))
        return false;
    int exchangeId = -1;
    if (!ReadExchangeId(error, request, exchangeId))
        return false;
    if (ReportCancelled())
        return true;
    CMorvikODBCRecordSet& db = *request.recordSet;
    ServerUsers users;
    if (!ReadServerUsers(db, exchangeId, users)) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    if (ReportCancelled())
        return true;
    // The title is written after this test, so a server without users leaves the grid untitled.
    if (users.names.isEmpty())
        return NothingFound(error);
    WriteTitleRow(grid, AddRows(grid), title, 2);

    // Runs parallel to the names and ids of the users: the place u in the loop below picks the
    // name, the flag and the messages alike.
    std::vector<bool> selected;
    for (const QString& name : users.names)
        selected.push_back(IsSelectedUser(filter, name));
    // Every user's messages (origination time and subject) are read at once.
    UserMessages messages(users.ids, selected);
    // With a closed connection nothing is read and no text is set here; the test inside the loop
    // reports it for the selected users.
    bool read = db.IsOpen();
    if (read) {
        UserMessages::Columns columns;
        columns.items = QStringLiteral("SCAN_LOG_SUBJECT");
        columns.count = 1;
        QString failure;
        read = messages.Read(db, *request.host, exchangeId, period, columns, failure);
        if (!read)
            error.SetMessage(failure);
    }
    bool result = true;
    for (int u = 0; u < users.names.size(); ++u) {
        const QString& name = users.names.at(u);
        if (!selected[std::size_t(u)])
            continue;
        if (ReportCancelled())
            break;
        request.host->PumpMessages();
        if (!db.IsOpen()) {
            error.SetMessage(db.GetLastError());
            result = false;
            continue;
        }
        // Two rows are added and the heading goes into the second, which leaves a blank row above
        // the block.
        const int headingRow = AddRows(grid, 2) + 1;
        WriteItemHeading(grid, headingRow, 2, name, 75, 21);
        SetColumnWidths(grid, {400, 200, 100});
        // Set once a user block has its heading, even when the messages could not be read. If the
        // filter selects none of the server's users, the code stays as it was.
        error.m_nCode = 1;
        if (ReportCancelled())
            break;
        // A failed read leaves the users' blocks without their columns and rows.
        if (!read) {
            result = false;
            continue;
        }
        WriteColumnHeaders(grid, AddRows(grid), {QStringLiteral("Date"), QStringLiteral("Subject"), QStringLiteral("Action")});
        request.host->PumpMessages();
        WriteMessageRows(request, messages, u, true);
        if (ReportCancelled())
            break;
        request.host->PumpMessages();
        WriteMessageRows(request, messages, u, false);
    }
    // Leaving the loop on a cancel also gets here, so the blocks written so far are shown.
    RedrawReportGrid(grid);
    return result;
}

bool BuildDailyTrafficReport(CErrorInfo& error, const ReportRequest& request)
{
    request.host->PumpMessages();
    request.host->SetReportHeader(request.reportId, kGeneralReportsTag);
    if (ReportCancelled())
        return true;
    if (!EnsureReportConnection(request))
        return false;
    const CFilter& filter = *request.filter;
    CGridCtrl* grid = request.grid;
    ResetReportGrid(grid, 5);
    WriteTitleRow(grid, AddRows(grid), TitleWithPeriod(QStringLiteral("Daily traffic"), filter), 4);
    if (ReportCancelled())
        return true;
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.IsOpen()) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    TrafficPeriod period;
    if (!ReadFilterPeriod(error, filter, period))
        return false;
    int exchangeId = -1;
    if (!ReadExchangeId(error, request, exchangeId))
        return false;
    if (ReportCancelled())
        return true;

    // The rows are read before the first section heading, so a failed query leaves just the title
    // in the grid. The four passes below share this one result.
    DailyRows rows;
    if (!rows.Read(error, db, exchangeId, period))
        return false;
    if (ReportCancelled())
        return true;
    WriteSectionHeading(grid, AddRows(grid, 2) + 1, QStringLiteral("Within organization"));
    SetColumnWidths(grid, {200, 100, 100, 100, 100});
    error.m_nCode = 1;
    WriteColumnHeaders(grid, AddRows(grid), DailyHeaders());
    // Sent rows come before received ones under one set of column headers. The outside section
    // below does the same with the partner flag turned to false.
    for (const DailyPart& part : {DailyPart{true, true}, DailyPart{false, true}}) {
        if (ReportCancelled())
            return true;
        WriteDailyRows(request, rows, part);
    }
    if (ReportCancelled())
        return true;
    AddRows(grid, 2);
    WriteSectionHeading(grid, AddRows(grid), QStringLiteral("Outside organization"));
    WriteColumnHeaders(grid, AddRows(grid), DailyHeaders());
    for (const DailyPart& part : {DailyPart{true, false}, DailyPart{false, false}}) {
        if (ReportCancelled())
            return true;
        WriteDailyRows(request, rows, part);
    }
    RedrawReportGrid(grid);
    return true;
}
