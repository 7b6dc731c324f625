#include "reports/directory/TrafficActivityReports.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/TrafficConditions.h"
#include "gridctrl/GridCtrl.h"
#include "reports/usage/TrafficSteps.h"

namespace {

// ---- report 74 -------------------------------------------------------------------------------

// The sent or received messages of a user: origination time and subject, oldest first.
bool ReadUserMessages(const ReportRequest& request, int exchangeId, const QString& userId, bool sent,
                      const TrafficPeriod& period, QStringList& times, QStringList& subjects)
{
    const QString sql = QStringLiteral("SELECT SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_SUBJECT From "
                                       "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO where SCAN_LOG_EVENT_ID = %1 AND EXCHANGE_ID = ? "
                                       "AND %2 IN ")
                            .arg(sent ? kEventSent : kEventReceived)
                            .arg(sent ? QStringLiteral("SCAN_LOG_SENDER_ADD_ID") : QStringLiteral("SCAN_LOG_RECIP_ADD_ID")) +
                        UserAddressIdsSubquery() + period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME")) +
                        QStringLiteral(" ORDER BY SCAN_LOG_ORIGINATION_TIME");
    SqlParams params{exchangeId, exchangeId, userId.toInt()};
    period.Bind(params);
    return request.recordSet->FetchMailFlowRows(sql, 74, {&times, &subjects}, 2, params);
}

void WriteMessageRows(const ReportRequest& request, const QStringList& times, const QStringList& subjects,
                      const QString& action)
{
    CGridCtrl* grid = request.grid;
    WriteRowBlock(grid, int(times.size()), [&](int row, int i) {
        WriteBodyCell(grid, row, 0, ReportDateTimeText(times.at(i)));
        WriteWrappedBodyCell(grid, row, 1, subjects.value(i), 30, 16);
        WriteBodyCell(grid, row, 2, action);
    });
}

// ---- report 19 -------------------------------------------------------------------------------

// One of the four statements: the rows of one direction, grouped by the address of that
// direction and the day, with a partner inside or outside the organisation.
struct DailyPart
{
    bool sent;
    bool within;
};

QString DailyStatement(const DailyPart& part, const TrafficPeriod& period)
{
    const QString own = part.sent ? QStringLiteral("SCAN_LOG_SENDER_ADD_ID") : QStringLiteral("SCAN_LOG_RECIP_ADD_ID");
    const QString other = part.sent ? QStringLiteral("SCAN_LOG_RECIP_ADD_ID") : QStringLiteral("SCAN_LOG_SENDER_ADD_ID");
    const QString day = QStringLiteral(TSN_DAY_OF("SCAN_LOG_ORIGINATION_TIME"));
    const QString partner = part.within
                                ? QStringLiteral("[dbo].[ISEXCHANGEUSER](%1 , ?) > 0").arg(other)
                                : QStringLiteral("([dbo].[IsInternetUser](%1 ,?) IS NULL OR [dbo].[IsInternetUser](%1 ,?) = 0)")
                                      .arg(other);
    return QStringLiteral("SELECT DISTINCT [dbo].[GetSenderAddByID](%1) , %2 , Count(%2) , SUM( SCAN_LOG_TOTAL_BYTES) FROM "
                          "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = %3 And EXCHANGE_ID = ? And %4")
               .arg(own, day)
               .arg(part.sent ? kEventSent : kEventReceived)
               .arg(partner) +
           period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME")) +
           QStringLiteral(" group by %1 , (%2) Order by Count((%2)) DESC, 1, 2").arg(own, day);
}

// The rows of one statement; false (text set) when it failed.
bool WriteDailyRows(CErrorInfo& error, const ReportRequest& request, int exchangeId, const TrafficPeriod& period,
                    const DailyPart& part)
{
    CMorvikODBCRecordSet& db = *request.recordSet;
    SqlParams params{exchangeId, exchangeId};
    if (!part.within)
        params << exchangeId;
    period.Bind(params);
    QStringList addresses, days, counts, bytes;
    if (!db.QueryColumns(DailyStatement(part, period), {&addresses, &days, &counts, &bytes}, params)) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    CGridCtrl* grid = request.grid;
    for (int i = 0; i < addresses.size(); ++i) {
        if (ReportCancelled())
            break;
        request.host->PumpMessages();
        const int row = AddRows(grid);
        WriteWrappedBodyCell(grid, row, 0, addresses.at(i), 30, part.sent ? 20 : 16);
        WriteBodyCell(grid, row, 1, ReportDayText(days.value(i)));
        WriteBodyCell(grid, row, 2, part.sent ? QStringLiteral("Sent") : QStringLiteral("Received"));
        WriteBodyCell(grid, row, 3, counts.value(i));
        WriteBodyCell(grid, row, 4, ByteSizeText(bytes.value(i)));
    }
    return true;
}

const QStringList& DailyHeaders()
{
    static const QStringList headers{QStringLiteral("Mailbox"), QStringLiteral("Date"), QStringLiteral("Action"),
                                     QStringLiteral("Count"), QStringLiteral("Size")};
    return headers;
}

} // namespace

bool BuildChronologicalTrafficReport(CErrorInfo& error, const ReportRequest& request)
{
    request.host->PumpMessages();
    request.host->SetReportHeader(request.reportId, kGeneralReportsTag);
    if (ReportCancelled())
        return true;
    if (!EnsureReportConnection(request))
        return false;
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
    const int exchangeId = CurrentExchangeId(request);
    if (ReportCancelled())
        return true;
    CMorvikODBCRecordSet& db = *request.recordSet;
    ServerUsers users;
    if (!ReadServerUsers(db, exchangeId, users))
        return false;
    if (ReportCancelled())
        return true;
    if (users.names.isEmpty())
        return false;
    WriteTitleRow(grid, AddRows(grid), title, 2);

    bool result = true;
    for (int u = 0; u < users.names.size(); ++u) {
        const QString& name = users.names.at(u);
        if (!IsSelectedUser(filter, name))
            continue;
        if (ReportCancelled())
            break;
        request.host->PumpMessages();
        if (!db.IsOpen()) {
            error.SetMessage(db.GetLastError());
            result = false;
            continue;
        }
        const int headingRow = AddRows(grid, 2) + 1;
        WriteItemHeading(grid, headingRow, 2, name, 75, 21);
        SetColumnWidths(grid, {400, 200, 100});
        error.m_nCode = 1;
        if (ReportCancelled())
            break;
        QStringList times, subjects;
        if (ReadUserMessages(request, exchangeId, users.ids.value(u), true, period, times, subjects)) {
            WriteColumnHeaders(grid, AddRows(grid),
                               {QStringLiteral("Date"), QStringLiteral("Subject"), QStringLiteral("Action")});
            request.host->PumpMessages();
            WriteMessageRows(request, times, subjects, QStringLiteral("Sent"));
        } else {
            error.SetMessage(db.GetLastError());
            result = false;
        }
        if (ReportCancelled())
            break;
        request.host->PumpMessages();
        times.clear();
        subjects.clear();
        if (ReadUserMessages(request, exchangeId, users.ids.value(u), false, period, times, subjects)) {
            WriteMessageRows(request, times, subjects, QStringLiteral("Received"));
        } else {
            error.SetMessage(db.GetLastError());
            result = false;
        }
    }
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
    const int exchangeId = CurrentExchangeId(request);
    if (ReportCancelled())
        return true;

    WriteSectionHeading(grid, AddRows(grid, 2) + 1, QStringLiteral("Within organization"));
    SetColumnWidths(grid, {200, 100, 100, 100, 100});
    error.m_nCode = 1;
    WriteColumnHeaders(grid, AddRows(grid), DailyHeaders());
    for (const DailyPart& part : {DailyPart{true, true}, DailyPart{false, true}}) {
        if (ReportCancelled())
            return true;
        if (!WriteDailyRows(error, request, exchangeId, period, part))
            return false;
    }
    if (ReportCancelled())
        return true;
    AddRows(grid, 2);
    WriteSectionHeading(grid, AddRows(grid), QStringLiteral("Outside organization"));
    WriteColumnHeaders(grid, AddRows(grid), DailyHeaders());
    for (const DailyPart& part : {DailyPart{true, false}, DailyPart{false, false}}) {
        if (ReportCancelled())
            return true;
        if (!WriteDailyRows(error, request, exchangeId, period, part))
            return false;
    }
    RedrawReportGrid(grid);
    return true;
}
