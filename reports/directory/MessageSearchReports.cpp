#include "reports/directory/MessageSearchReports.h"

#include "data/Filter.h"
#include "data/FilterValues.h"
#include "data/MorvikODBCRecordSet.h"
#include "gridctrl/GridCtrl.h"
#include "reports/usage/TrafficSteps.h"


namespace {

struct ConditionColumn
{
    QString name;
    QStringList operators; // longest first, so that "<=" is tried before "<"
    bool quoted;
};

const QList<ConditionColumn>& ConditionColumns()
{
    static const QList<ConditionColumn> columns = {
        {kConditionSizeColumn, {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("="), QStringLiteral("<"),
                                QStringLiteral(">")}, false},
        {kConditionSubjectColumn, {QStringLiteral("NOT LIKE"), QStringLiteral("LIKE"), QStringLiteral("=")}, true},
    };
    return columns;
}

// What differs between the two reports.
struct MessageBlocks
{
    const char* title;
    FetchRowsKind kind;
    int headingLineHeight;
    bool withConditions;
    // A failed query or a closed record set ends the report (76), or is kept for the result
    // while the report goes on (77).
    bool stopAtFailure;
};

const MessageBlocks kFindMessageDetails{"Find message details", 76, 21, true, true};
const MessageBlocks kGeneralTraffic{"General traffic", 77, 20, false, false};

// The sent or received messages of a user: time, subject, size and the other party.
bool ReadMessages(const ReportRequest& request, int exchangeId, const QString& userId, bool sent,
                  const TrafficPeriod& period, const QList<SearchCondition>& conditions, FetchRowsKind kind,
                  QList<QStringList>& columns)
{
    QString sql = QStringLiteral("SELECT SCAN_LOG_ORIGINATION_TIME , SCAN_LOG_SUBJECT , SCAN_LOG_TOTAL_BYTES , "
                                 "[dbo].[GetSenderAddByID](%1) From TOLVANE_TBL_MESSAGE_LOG_FILE_INFO where "
                                 "SCAN_LOG_EVENT_ID = %2 AND EXCHANGE_ID = ? AND %3 IN ")
                      .arg(sent ? QStringLiteral("SCAN_LOG_RECIP_ADD_ID") : QStringLiteral("SCAN_LOG_SENDER_ADD_ID"))
                      .arg(sent ? kEventSent : kEventReceived)
                      .arg(sent ? QStringLiteral("SCAN_LOG_SENDER_ADD_ID") : QStringLiteral("SCAN_LOG_RECIP_ADD_ID")) +
                  UserAddressIdsSubquery() + period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME"));
    SqlParams params{exchangeId, exchangeId, userId.toInt()};
    period.Bind(params);
    for (const SearchCondition& c : conditions) {
        sql += QStringLiteral(" AND ") + c.column + QLatin1Char(' ') + c.op + QStringLiteral(" ?");
        params << c.value;
    }
    sql += QStringLiteral(" ORDER BY SCAN_LOG_ORIGINATION_TIME");
    columns = QList<QStringList>(4);
    return request.recordSet->FetchMailFlowRows(sql, kind, {&columns[0], &columns[1], &columns[2], &columns[3]}, 4,
                                                params);
}

// The rows of one direction; false when a cancel stopped them.
bool WriteMessageRows(CGridCtrl* grid, const QList<QStringList>& columns, const QString& action)
{
    return WriteRowBlock(grid, int(columns[0].size()), [&](int row, int i) {
        WriteBodyCell(grid, row, 0, ReportDateTimeText(columns[0].at(i)));
        WriteBodyCell(grid, row, 1, action);
        WriteWrappedBodyCell(grid, row, 2, columns[1].value(i), 30, 16);
        WriteBodyCell(grid, row, 3, ByteSizeText(columns[2].value(i)));
        WriteWrappedBodyCell(grid, row, 4, columns[3].value(i), 28, 16);
    });
}

bool BuildMessageBlocks(CErrorInfo& error, const ReportRequest& request, const MessageBlocks& report)
{
    if (const std::optional<bool> end = BeginSqlReport(error, request))
        return *end;
    if (const std::optional<bool> end = CheckSqlReportSettings(request))
        return *end;
    const CFilter& filter = *request.filter;
    const QList<SearchCondition> conditions =
        report.withConditions ? UsableSearchConditions(filter) : QList<SearchCondition>();
    CGridCtrl* grid = request.grid;
    ResetReportGrid(grid, 5);
    WriteTitleRow(grid, AddRows(grid), TitleWithPeriod(QString::fromLatin1(report.title), filter), 4);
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
    if (!ReadServerUsers(db, exchangeId, users) || users.names.isEmpty())
        return false;

    const QStringList headers{QStringLiteral("Date"), QStringLiteral("Action"), QStringLiteral("Subject"),
                              QStringLiteral("Size"), QStringLiteral("Mail Address")};
    bool result = true;
    for (int u = 0; u < users.names.size(); ++u) {
        const QString& name = users.names.at(u);
        if (!IsSelectedUser(filter, name))
            continue;
        if (ReportCancelled())
            break;
        if (!report.stopAtFailure)
            request.host->PumpMessages();
        if (!db.IsOpen()) {
            error.SetMessage(db.GetLastError());
            if (report.stopAtFailure)
                return false;
            result = false;
            continue;
        }
        WriteItemHeading(grid, AddRows(grid, 2) + 1, 2, name, 65, report.headingLineHeight);
        SetColumnWidths(grid, {250, 80, 180, 90, 175});
        error.m_nCode = 1;
        WriteColumnHeaders(grid, AddRows(grid), headers);
        for (const bool sent : {true, false}) {
            request.host->PumpMessages();
            QList<QStringList> columns;
            if (!ReadMessages(request, exchangeId, users.ids.value(u), sent, period, conditions, report.kind, columns)) {
                error.SetMessage(db.GetLastError());
                if (report.stopAtFailure)
                    return false;
                result = false;
                continue;
            }
            if (!WriteMessageRows(grid, columns, sent ? QStringLiteral("Sent") : QStringLiteral("Received")))
                return result;
        }
    }
    RedrawReportGrid(grid);
    return result;
}

} // namespace

bool ReadSearchCondition(const QString& text, SearchCondition& out)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return false;
    const QString columnName = text.left(blank);
    const QString rest = text.mid(blank + 1);
    for (const ConditionColumn& column : ConditionColumns()) {
        if (columnName != column.name)
            continue;
        for (const QString& op : column.operators) {
            if (!rest.startsWith(op + QLatin1Char(' ')))
                continue;
            const QString value = rest.mid(op.size() + 1);
            if (column.quoted) {
                if (value.size() < 2 || !value.startsWith(QLatin1Char('\'')) || !value.endsWith(QLatin1Char('\'')))
                    return false;
                out = {column.name, op, SqlParam(value.mid(1, value.size() - 2))};
                return true;
            }
            qint64 bytes = 0;
            if (!ReadConditionBytes(value, &bytes))
                return false;
            out = {column.name, op, SqlParam(bytes)};
            return true;
        }
        return false;
    }
    return false;
}

QList<SearchCondition> UsableSearchConditions(const CFilter& filter)
{
    QList<SearchCondition> usable;
    for (const MessageCondition& c : filter.m_arrConditions) {
        SearchCondition condition;
        if (ReadSearchCondition(c.m_strStoredText.isEmpty() ? MessageConditionText(c) : c.m_strStoredText, condition))
            usable << condition;
    }
    return usable;
}

bool BuildFindMessageDetailsReport(CErrorInfo& error, const ReportRequest& request)
{
    return BuildMessageBlocks(error, request, kFindMessageDetails);
}

bool BuildGeneralTrafficReport(CErrorInfo& error, const ReportRequest& request)
{
    return BuildMessageBlocks(error, request, kGeneralTraffic);
}
