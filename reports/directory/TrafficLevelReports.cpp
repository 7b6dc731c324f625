#include "reports/directory/TrafficLevelReports.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "gridctrl/GridCtrl.h"
#include "reports/usage/TrafficSteps.h"

namespace {

struct LevelProcedure
{
    const char* name;
    const char* action;
    const char* level;
};

const LevelProcedure kLevelProcedures[] = {
    {"SentMailWithin", "Sent", "Exchange"},
    {"SentMailOutside", "Sent", "Internet"},
    {"ReciveMailWithin", "Received", "Exchange"},
    {"ReciveMailOutside", "Received", "Internet"},
};

struct ComparisonRow
{
    TrafficType type;
    const char* level;
    const char* direction;
};

const ComparisonRow kComparisonRows[] = {
    {TrafficType::SentExchange, "Exchange", "Sent"},
    {TrafficType::SentInternet, "Internet", "Sent"},
    {TrafficType::ReceivedExchange, "Exchange", "Received"},
    {TrafficType::ReceivedInternet, "Internet", "Received"},
};

// Whether the server has any user or group address (the report lists users of the server).
bool HasUserAddresses(CErrorInfo& error, CMorvikODBCRecordSet& db, int exchangeId)
{
    QStringList counts;
    if (!db.QueryColumn(QStringLiteral("SELECT COUNT(*) FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO WHERE EXCHANGE_ID = ?"),
                        counts, {exchangeId})) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    return counts.value(0).toLongLong() > 0;
}

// The rows of one procedure for a user; false (text set) when the call failed.
bool WriteLevelRows(CErrorInfo& error, const ReportRequest& request, const LevelProcedure& procedure, int firstId,
                    int lastId, int exchangeId, const TrafficPeriod& period)
{
    CMorvikODBCRecordSet& db = *request.recordSet;
    QStringList counts, bytes;
    if (!db.QueryTwoColumns(QStringLiteral("EXEC %1 ?, ?, ?, ?, ?").arg(QLatin1String(procedure.name)), counts, bytes,
                            {firstId, lastId, exchangeId, SqlParam::Ansi(period.ProcedureStart()),
                             SqlParam::Ansi(period.ProcedureEnd())})) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    CGridCtrl* grid = request.grid;
    for (int i = 0; i < counts.size() && !ReportCancelled(); ++i) {
        const int row = AddRows(grid);
        WriteBodyCell(grid, row, 0, QString::fromLatin1(procedure.action));
        WriteBodyCell(grid, row, 1, QString::fromLatin1(procedure.level));
        WriteBodyCell(grid, row, 2, counts.at(i));
        WriteBodyCell(grid, row, 3, ByteSizeText(bytes.value(i)));
    }
    return true;
}

} // namespace

bool BuildMailboxTrafficLevelReport(CErrorInfo& error, const ReportRequest& request)
{
    if (request.grid == nullptr)
        return false;
    if (const std::optional<bool> end = BeginSqlReport(error, request))
        return *end;
    if (const std::optional<bool> end = CheckSqlReportSettings(request))
        return *end;
    const CFilter& filter = *request.filter;
    CGridCtrl* grid = request.grid;
    ResetReportGrid(grid, 4);
    WriteTitleRow(grid, AddRows(grid), TitleWithPeriod(QStringLiteral("Mailbox by traffic level"), filter), 3);
    if (ReportCancelled())
        return true;
    TrafficPeriod period;
    if (!ReadFilterPeriod(error, filter, period))
        return false;
    CMorvikODBCRecordSet& db = *request.recordSet;
    const int exchangeId = CurrentExchangeId(request);
    if (!HasUserAddresses(error, db, exchangeId))
        return false;
    if (ReportCancelled())
        return true;
    if (exchangeId == -1)
        return false;
    ServerUsers users;
    if (!ReadServerUsers(db, exchangeId, users)) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    if (ReportCancelled())
        return true;
    if (users.names.isEmpty())
        return false;

    for (int u = 0; u < users.names.size(); ++u) {
        const QString& name = users.names.at(u);
        if (!IsSelectedUser(filter, name))
            continue;
        if (ReportCancelled())
            break;
        request.host->PumpMessages();
        if (!db.IsOpen()) {
            error.SetMessage(db.GetLastError());
            return false;
        }
        int firstId = 0;
        int lastId = 0;
        ReadFirstAndLastAddressId(db, exchangeId, users.ids.value(u), firstId, lastId);
        // From 30 characters on the heading breaks every 30 and is 24 pixels a line of 20.
        WriteItemHeading(grid, AddRows(grid, 2) + 1, 2, name, 30, 24, 20);
        SetColumnWidths(grid, {300, 150, 150, 100});
        error.m_nCode = 1;
        WriteColumnHeaders(grid, AddRows(grid),
                           {QStringLiteral("Action"), QStringLiteral("Traffic Level"), QStringLiteral("Count"),
                            QStringLiteral("Size")});
        for (const LevelProcedure& procedure : kLevelProcedures) {
            if (ReportCancelled())
                return true;
            request.host->PumpMessages();
            if (!WriteLevelRows(error, request, procedure, firstId, lastId, exchangeId, period))
                return ReportCancelled();
        }
    }
    RedrawReportGrid(grid);
    return true;
}

bool BuildTrafficComparisonReport(CErrorInfo& error, const ReportRequest& request)
{
    if (request.grid == nullptr)
        return false;
    if (const std::optional<bool> end = BeginSqlReport(error, request))
        return *end;
    const CFilter& filter = *request.filter;
    CGridCtrl* grid = request.grid;
    ResetReportGrid(grid, 4);
    WriteTitleRow(grid, AddRows(grid), TitleWithPeriod(QStringLiteral("Traffic comparison"), filter), 3);
    AddRows(grid, 2);
    if (ReportCancelled())
        return true;
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.IsOpen()) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    AddRows(grid);
    SetColumnWidths(grid, {150, 150, 150, 150});
    error.m_nCode = 1;
    WriteColumnHeaders(grid, 4,
                       {QStringLiteral("Level"), QStringLiteral("Direction"), QStringLiteral("Count"), QStringLiteral("Size")});
    TrafficPeriod period;
    if (!ReadFilterPeriod(error, filter, period))
        return false;
    const int exchangeId = CurrentExchangeId(request);
    if (exchangeId == -1)
        return false;
    if (ReportCancelled())
        return true;

    int nextRow = 5;
    for (const ComparisonRow& category : kComparisonRows) {
        if (ReportCancelled())
            return true;
        request.host->PumpMessages();
        qint64 count = 0;
        qint64 bytes = 0;
        if (!ReadTrafficTypeTotal(db, exchangeId, period, category.type, count, bytes)) {
            error.SetMessage(db.GetLastError());
            return false;
        }
        if (count <= 0 && bytes <= 0)
            continue;
        AddRows(grid);
        const int row = nextRow++;
        WriteBodyCell(grid, row, 0, QString::fromLatin1(category.level));
        WriteBodyCell(grid, row, 1, QString::fromLatin1(category.direction));
        WriteBodyCell(grid, row, 2, QString::number(count));
        WriteBodyCell(grid, row, 3, ByteSizeText(QString::number(bytes)));
    }
    RedrawReportGrid(grid);
    return nextRow > 5;
}
