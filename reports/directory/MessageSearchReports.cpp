/*
 * Writes a block of sent and received messages for each selected user of the current server. Both
 * reports run through BuildMessageBlocks, which checks the request, reads the period and the
 * users, fetches the messages of all selected users in one read and then writes them user by user.
 * A MessageBlocks constant holds what sets the reports apart. For the report with conditions, the
 * filter's condition texts are first parsed into column, operator and value, which ReadMessages
 * adds to the query.
 */
#include "reports/directory/MessageSearchReports.h"

#include "data/Filter.h"
#include "data/FilterValues.h"
#include "data/MorvikODBCRecordSet.h"
#include "gridctrl/GridCtrl.h"
#include "reports/usage/TrafficSteps.h"
#include "reports/usage/UserMessages.h"


namespace {

// A column that a condition may name. Name and operators go into the SQL text as they stand here,
// while the value is bound as a parameter. With quoted set the value must be text in single
// quotes, otherwise a byte count.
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
    int headingLineHeight;
    bool withConditions;
    // A closed record set ends the report (Find message details), or is kept for the result
    // while the report goes on (General traffic).
    bool stopAtFailure;
};

const MessageBlocks kFindMessageDetails{"Find message details", 21, true, true};
const MessageBlocks kGeneralTraffic{"General traffic", 20, false, false};

// The messages of the users: time, subject, size and the other party, under the report's
// conditions.
bool ReadMessages(const ReportRequest& request, int exchangeId, const TrafficPeriod& period,
                  const QList<SearchCondition>& conditions, UserMessages& messages, QString& failure)
{
    UserMessages::Columns columns;
    // These three items follow the time, so Text(at, 0) is the time and 1 to 3 are subject, size
    // and address. The address is the recipient's for event 1027 and the sender's for others.
    columns.items = QStringLiteral("SCAN_LOG_SUBJECT , SCAN_LOG_TOTAL_BYTES , [dbo].[GetSenderAddByID](CASE WHEN "
                                   "SCAN_LOG_EVENT_ID = 1027 THEN SCAN_LOG_RECIP_ADD_ID ELSE SCAN_LOG_SENDER_ADD_ID END)");
    columns.count = 3;
    columns.lastRepeats = true;
    // Placeholder and value are added in the same step, so their order agrees. Two conditions give
    // " AND column op ? AND column op ?" and two parameters.
    for (const SearchCondition& c : conditions) {
        columns.condition += QStringLiteral(" AND ") + c.column + QLatin1Char(' ') + c.op + QStringLiteral(" ?");
        columns.conditionParams << c.value;
    }
    return messages.Read(*request.recordSet, *request.host, exchangeId, period, columns, failure);
}

// The rows of one direction of a user; false when a cancel stopped them.
bool WriteMessageRows(CGridCtrl* grid, const UserMessages& messages, int user, bool sent)
{
    // The range excludes last: first 40 and last 43 give three rows, from messages 40 to 42.
    std::size_t first = 0, last = 0;
    messages.Of(user, sent, first, last);
    const QString action = sent ? QStringLiteral("Sent") : QStringLiteral("Received");
    return WriteRowBlock(grid, int(last - first), [&](int row, int i) {
        const std::size_t at = first + std::size_t(i);
        WriteBodyCell(grid, row, 0, ReportDateTimeText(QString::fromUtf8(messages.Text(at, 0))));
        WriteBodyCell(grid, row, 1, action);
        WriteWrappedBodyCell(grid, row, 2, QString::fromUtf8(messages.Text(at, 1)), 30, 16);
        WriteBodyCell(grid, row, 3, ByteSizeText(QString::fromUtf8(messages.Text(at, 2))));
        WriteWrappedBodyCell(grid, row, 4, QString::fromUtf8(messages.Text(at, 3)), 28, 16);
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
    int exchangeId = -1;
    if (const std::optional<bool> end = RequireExchangeId(error, request, exchangeId))
        return *end;
    CMorvikODBCRecordSet& db = *request.recordSet;
    ServerUsers users;
    // A failed read ends the report with the database's text; a server without users is a result
    // with nothing found.
    if (!ReadServerUsers(db, exchangeId, users)) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    if (users.names.isEmpty())
        return NothingFound(error);

    const QStringList headers{QStringLiteral("Date"), QStringLiteral("Action"), QStringLiteral("Subject"),
                              QStringLiteral("Size"), QStringLiteral("Mail Address")};
    // Parallel to users.names and users.ids, so one index u serves the names, this list and the
    // messages.
    std::vector<bool> selected;
    for (const QString& name : users.names)
        selected.push_back(IsSelectedUser(filter, name));
    // The messages of every user are read at once, before the first user's block.
    UserMessages messages(users.ids, selected);
    // A read that fails ends either report. A record set already closed only skips the read here;
    // the loop below then handles it as stopAtFailure says.
    if (db.IsOpen()) {
        QString failure;
        if (!ReadMessages(request, exchangeId, period, conditions, messages, failure)) {
            error.SetMessage(failure);
            return false;
        }
    }
    bool result = true;
    for (int u = 0; u < users.names.size(); ++u) {
        const QString& name = users.names.at(u);
        if (!selected[std::size_t(u)])
            continue;
        if (ReportCancelled())
            break;
        if (!report.stopAtFailure)
            request.host->PumpMessages();
        if (!db.IsOpen()) {
            error.SetMessage(db.GetLastError());
            if (report.stopAtFailure)
                return false;
            // Never set back to true, so the report ends as failed even though the loop goes on.
            result = false;
            continue;
        }
        WriteItemHeading(grid, AddRows(grid, 2) + 1, 2, name, 65, report.headingLineHeight);
        SetColumnWidths(grid, {250, 80, 180, 90, 175});
        error.m_nCode = 1;
        WriteColumnHeaders(grid, AddRows(grid), headers);
        // Sent rows come before received ones under the same column headers. A cancel returns
        // result, not true, so that an earlier failure is kept.
        for (const bool sent : {true, false}) {
            request.host->PumpMessages();
            if (!WriteMessageRows(grid, messages, u, sent))
                return result;
        }
    }
    RedrawReportGrid(grid);
    return result;
}

} // namespace

// Expects column, operator and value with one blank between them, in exact case; out is written
// only on success. The subject column followed by "NOT LIKE '%offer%'" gives the operator NOT LIKE
// and the value %offer%.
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
            // The blank after the operator is required: "<= 10" is split, "<=10" is refused.
            if (!rest.startsWith(op + QLatin1Char(' ')))
                continue;
            const QString value = rest.mid(op.size() + 1);
            if (column.quoted) {
                // The length test refuses a lone quote, which would both start and end the value;
                // two quotes give an empty value.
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

// The stored text is preferred, and the text is built from the condition's parts only when there
// is none. A condition that cannot be read is left out while the others still apply, so the report
// may then list more messages.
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

// Leaves the filter's message conditions unused; its users and period still apply.
bool BuildGeneralTrafficReport(CErrorInfo& error, const ReportRequest& request)
{
    return BuildMessageBlocks(error, request, kGeneralTraffic);
}
