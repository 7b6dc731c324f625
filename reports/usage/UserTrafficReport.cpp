#include "reports/usage/UserTrafficReport.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "gridctrl/GridCtrl.h"
#include "reports/usage/TrafficSteps.h"

namespace {

// The messages of one procedure call: date, subject, size.
bool ReadPairMessages(CMorvikODBCRecordSet& db, bool sent, const QString& userA, const QString& userB, int exchangeId,
                      const TrafficPeriod& period, QStringList& dates, QStringList& subjects, QStringList& sizes)
{
    return db.FetchMailFlowRows(sent ? QStringLiteral("EXEC TrafficSentMail ?, ?, ?, ?, ?")
                                     : QStringLiteral("EXEC TrafficReceivedMail ?, ?, ?, ?, ?"),
                                81, {&dates, &subjects, &sizes}, 3,
                                {userA.toInt(), userB.toInt(), exchangeId, SqlParam::Ansi(period.ProcedureStart()),
                                 SqlParam::Ansi(period.ProcedureEnd())});
}

// The heading of a pair before its first row: one empty row before it when its first row is
// a sent one, two when it is a received one; then the column titles.
void WritePairHeading(CGridCtrl* grid, const QString& text, bool receivedFirst)
{
    const int row = AddRows(grid, receivedFirst ? 3 : 2) + (receivedFirst ? 2 : 1);
    grid->MergeCells(row, 0, row, 2);
    WriteWrappedCell(grid, row, 0, text, 40, 20, 17, 700, false);
    MarkCell(grid, row, 0, HEADING_GROUP);
    WriteColumnHeaders(grid, AddRows(grid),
                       {QStringLiteral("Date"), QStringLiteral("Subject"), QStringLiteral("Size"), QStringLiteral("Action")});
}

void WritePairRow(CGridCtrl* grid, const QString& date, const QString& subject, const QString& size, bool sent)
{
    const int row = AddRows(grid);
    WriteBodyCell(grid, row, 0, ReportDateTimeText(date));
    WriteWrappedBodyCell(grid, row, 1, subject, 30, 16);
    WriteBodyCell(grid, row, 2, ByteSizeText(size));
    WriteBodyCell(grid, row, 3, sent ? QStringLiteral("Sent") : QStringLiteral("Received"));
}

} // namespace

bool BuildTrafficBetweenUsersReport(CErrorInfo& error, const ReportRequest& request)
{
    CGridCtrl* grid = request.grid;
    if (grid == nullptr)
        return false;
    request.host->PumpMessages();
    request.host->SetReportHeader(request.reportId, kGeneralReportsTag);
    if (ReportCancelled())
        return true;
    if (!EnsureReportConnection(request))
        return false;
    if (const std::optional<bool> end = CheckSqlReportSettings(request))
        return *end;
    const CFilter& filter = *request.filter;
    ResetReportGrid(grid, 4);
    WriteTitleRow(grid, AddRows(grid), TitleWithPeriod(QStringLiteral("Traffic between users"), filter), 3);
    SettingsCopy copy = CopyServerSettings(*request.settings);
    if (!CheckDomainName(error, copy))
        return false;
    if (ReportCancelled())
        return true;
    TrafficPeriod period;
    if (!ReadFilterPeriod(error, filter, period))
        return false;
    const int exchangeId = CurrentExchangeId(request);
    if (exchangeId == -1)
        return false;
    CMorvikODBCRecordSet& db = *request.recordSet;
    ServerUsers users;
    if (!ReadServerUsers(db, exchangeId, users))
        return false;
    if (ReportCancelled())
        return true;
    SetColumnWidths(grid, {150, 200, 100, 100});
    error.m_nCode = 1;

    for (int a = 0; a < users.names.size(); ++a) {
        if (!IsSelectedUser(filter, users.names.at(a)))
            continue;
        RedrawReportGrid(grid);
        if (ReportCancelled())
            break;
        request.host->PumpMessages();
        for (int b = 0; b < users.names.size() && !ReportCancelled(); ++b) {
            if (!db.IsOpen()) {
                error.SetMessage(db.GetLastError());
                return false;
            }
            const QString heading = users.names.at(a) + QStringLiteral("  -  ") + users.names.at(b);
            bool headed = false;
            for (const bool sent : {true, false}) {
                if (ReportCancelled())
                    return true;
                QStringList dates, subjects, sizes;
                if (!ReadPairMessages(db, sent, users.ids.at(a), users.ids.value(b), exchangeId, period, dates, subjects,
                                      sizes)) {
                    error.SetMessage(db.GetLastError());
                    return false;
                }
                for (int i = 0; i < dates.size() && !ReportCancelled(); ++i) {
                    if (!headed)
                        WritePairHeading(grid, heading, !sent);
                    headed = true;
                    WritePairRow(grid, dates.at(i), subjects.value(i), sizes.value(i), sent);
                }
            }
        }
    }
    RedrawReportGrid(grid);
    return grid->GetRowCount() > 3;
}
