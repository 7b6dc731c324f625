/*
 * Counts messages and bytes by direction and by whether the partner belongs to the server, and
 * writes them to the grid. The mailbox report reads grouped totals for the server's users in one
 * query, adds them up in a table keyed by user place and row kind, and then writes four rows per
 * selected user. The comparison report takes totals for the whole server and writes one table
 * without the empty kinds. Both end early with the result of whichever preparing step has settled
 * the report.
 */
#include "reports/directory/TrafficLevelReports.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "gridctrl/GridCtrl.h"
#include "reports/usage/TrafficSteps.h"
#include "reports/usage/UserMessages.h"

#include <QHash>

namespace {

// The four rows of a user, in their order.
struct LevelRow
{
    bool sent;
    bool within;
    const char* action;
    const char* level;
};

// The order here is the order of the rows in a user's block. The two flags pick the total, the two
// texts are what the reader sees.
const LevelRow kLevelRows[] = {
    {true, true, "Sent", "Exchange"},
    {true, false, "Sent", "Internet"},
    {false, true, "Received", "Exchange"},
    {false, false, "Received", "Internet"},
};

// The messages of each user's side in the period, counted by direction and by whether the
// partner's address belongs to a user or group of the server.
class LevelTotals
{
public:
    bool Read(CErrorInfo& error, CMorvikODBCRecordSet& db, int exchangeId, const TrafficPeriod& period,
              const QStringList& userIds);
    // The count and the byte total of a row of the user at a place: a total over no message
    // is no number (the empty text), as a sum over no row is.
    qint64 Count(int user, const LevelRow& row) const { return m_count.value(Key(user, row)); }
    QString Bytes(int user, const LevelRow& row) const
    {
        const auto it = m_bytes.constFind(Key(user, row));
        return it == m_bytes.constEnd() ? QString() : QString::number(it.value());
    }

private:
    // Four keys per user, so the kinds never collide: the user at place 3 has 12 and 13 for sent,
    // 14 for received within the server and 15 for received from outside.
    static qint64 Key(int user, const LevelRow& row) { return qint64(user) * 4 + (row.sent ? 0 : 2) + (row.within ? 0 : 1); }
    QHash<qint64, qint64> m_count;
    QHash<qint64, qint64> m_bytes; // only where a byte total is not NULL
};

bool LevelTotals::Read(CErrorInfo& error, CMorvikODBCRecordSet& db, int exchangeId, const TrafficPeriod& period,
                       const QStringList& userIds)
{
    QHash<qint64, int> ownerOf;
    // The own address is the sender for event 1027 and the recipient otherwise; the join takes the
    // other one as the partner. Both expressions have to change together.
    const QString own = QStringLiteral(
        "CASE WHEN M.SCAN_LOG_EVENT_ID = 1027 THEN M.SCAN_LOG_SENDER_ADD_ID ELSE M.SCAN_LOG_RECIP_ADD_ID END");
    // Partners with no address row, or with an owner id of 0 or below, count as outside.
    const QString within = QStringLiteral("CASE WHEN P.IS_EXCHANGE_USER_ID > 0 THEN 1 ELSE 0 END");
    const QString sql =
        QStringLiteral("SELECT %1 , M.SCAN_LOG_EVENT_ID , %2 , Count(M.SCAN_LOG_RECIP_ADD_ID) , SUM(M.SCAN_LOG_TOTAL_BYTES) "
                       "FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M LEFT JOIN TOLVANE_TBL_SENDER_ADDRESS P ON P.SENDER_ID = "
                       "CASE WHEN M.SCAN_LOG_EVENT_ID = 1027 THEN M.SCAN_LOG_RECIP_ADD_ID ELSE M.SCAN_LOG_SENDER_ADD_ID END "
                       "AND P.EXCHANGE_ID = ? WHERE %3 = ? AND (M.SCAN_LOG_EVENT_ID = 1027 OR M.SCAN_LOG_EVENT_ID = 1028)")
            .arg(own, within, period.all ? QStringLiteral("+M.EXCHANGE_ID") : QStringLiteral("M.EXCHANGE_ID")) +
        period.Clause(QStringLiteral("M.SCAN_LOG_ORIGINATION_TIME")) +
        QStringLiteral(" GROUP BY %1 , M.SCAN_LOG_EVENT_ID , %2").arg(own, within);
    // One server id for the partner join, one for WHERE, then the values of the period, in the
    // order of the markers in the text.
    SqlParams params{exchangeId, exchangeId};
    period.Bind(params);
    const auto add = [&](const SqlValueView* v, int n) {
        if (n < 5)
            return;
        // Turns the address id into the user's place in the list; an address that belongs to none
        // of these users is left out.
        const int user = ownerOf.value(WholeNumber(v[0]), -1);
        if (user < 0)
            return;
        // The key needs just the two flags, so the texts stay null.
        const LevelRow row{WholeNumber(v[1]) == kEventSent, WholeNumber(v[2]) == 1, nullptr, nullptr};
        // Added up rather than set, because a user with several addresses gets a group for each of
        // them: 3 and 4 messages make 7.
        m_count[Key(user, row)] += WholeNumber(v[3]);
        // A NULL sum creates no entry. Sums of NULL and 500 give 500, while NULL alone leaves the
        // size empty instead of 0.
        if (v[4].kind != SqlValueView::Kind::Null)
            m_bytes[Key(user, row)] += WholeNumber(v[4]);
    };
    // The owners have to be read first, since the row callback looks them up while the query runs.
    // If that read fails, the query isn't started.
    if (ReadAddressOwners(db, exchangeId, PlacesOfUsers(userIds), ownerOf) && db.QueryRowViews(sql, 5, add, params))
        return true;
    error.SetMessage(db.GetLastError());
    return false;
}

struct ComparisonRow
{
    TrafficType type;
    const char* level;
    const char* direction;
};

// Row order of the comparison table. Each type must agree with the two texts beside it, as these
// are written without a further check.
const ComparisonRow kComparisonRows[] = {
    {TrafficType::SentExchange, "Exchange", "Sent"},
    {TrafficType::SentInternet, "Internet", "Sent"},
    {TrafficType::ReceivedExchange, "Exchange", "Received"},
    {TrafficType::ReceivedInternet, "Internet", "Received"},
};

// Whether the server has any user or group address (the report lists users of the server);
// false (text set) when they cannot be counted.
bool CountUserAddresses(CErrorInfo& error, CMorvikODBCRecordSet& db, int exchangeId, bool& any)
{
    QStringList counts;
    if (!db.QueryColumn(QStringLiteral("SELECT COUNT(*) FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO WHERE EXCHANGE_ID = ?"),
                        counts, {exchangeId})) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    // An empty result reads as 0 and so as no address.
    any = counts.value(0).toLongLong() > 0;
    return true;
}

} // namespace

// Needs a grid and fails at once without one. The title is written before the data is read, so it
// stays in the grid when nothing is found.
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
    int exchangeId = -1;
    if (const std::optional<bool> end = RequireExchangeId(error, request, exchangeId))
        return *end;
    bool addresses = false;
    if (!CountUserAddresses(error, db, exchangeId, addresses))
        return false;
    if (!addresses)
        return NothingFound(error);
    if (ReportCancelled())
        return true;
    ServerUsers users;
    if (!ReadServerUsers(db, exchangeId, users)) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    if (ReportCancelled())
        return true;
    if (users.names.isEmpty())
        return NothingFound(error);

    if (!db.IsOpen()) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    LevelTotals totals;
    // A read that ended because of a cancel counts as a regular end and returns true; any other
    // failed read returns false.
    if (!totals.Read(error, db, exchangeId, period, users.ids))
        return ReportCancelled();
    for (int u = 0; u < users.names.size(); ++u) {
        const QString& name = users.names.at(u);
        // The totals cover the server's whole user list and the selection is applied here, so u
        // must remain the place in the full list and not a count of the users written.
        if (!IsSelectedUser(filter, name))
            continue;
        if (ReportCancelled())
            break;
        request.host->PumpMessages();
        // From 30 characters on the heading breaks every 30 and is 24 pixels a line of 20.
        WriteItemHeading(grid, AddRows(grid, 2) + 1, 2, name, 30, 24, 20);
        SetColumnWidths(grid, {300, 150, 150, 100});
        error.m_nCode = 1;
        WriteColumnHeaders(grid, AddRows(grid),
                           {QStringLiteral("Action"), QStringLiteral("Traffic Level"), QStringLiteral("Count"),
                            QStringLiteral("Size")});
        // The four rows are written even without messages, with a count of 0 and an empty size
        // text. A cancel inside the block returns without the redraw below, one between users
        // still reaches it.
        for (const LevelRow& level : kLevelRows) {
            if (ReportCancelled())
                return true;
            const int row = AddRows(grid);
            WriteBodyCell(grid, row, 0, QString::fromLatin1(level.action));
            WriteBodyCell(grid, row, 1, QString::fromLatin1(level.level));
            WriteBodyCell(grid, row, 2, QString::number(totals.Count(u, level)));
            WriteBodyCell(grid, row, 3, ByteSizeText(totals.Bytes(u, level)));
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
    // The headers go to the fixed row 4 and the data starts at row 5. Adding or removing a row
    // above this point means changing both numbers.
    AddRows(grid);
    SetColumnWidths(grid, {150, 150, 150, 150});
    error.m_nCode = 1;
    WriteColumnHeaders(grid, 4,
                       {QStringLiteral("Level"), QStringLiteral("Direction"), QStringLiteral("Count"), QStringLiteral("Size")});
    TrafficPeriod period;
    if (!ReadFilterPeriod(error, filter, period))
        return false;
    int exchangeId = -1;
    if (const std::optional<bool> end = RequireExchangeId(error, request, exchangeId))
        return *end;
    if (ReportCancelled())
        return true;

    request.host->PumpMessages();
    TrafficKindTotals totals;
    if (!ReadTrafficTypeTotals(db, exchangeId, period, totals)) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    // Counts along with the rows added in the loop. With two kinds that have traffic, rows 5 and 6
    // are filled and the value ends at 7.
    int nextRow = 5;
    for (const ComparisonRow& category : kComparisonRows) {
        if (ReportCancelled())
            return true;
        const qint64 count = totals.Count(category.type);
        const qint64 bytes = totals.Bytes(category.type);
        // A kind is left out when it has neither messages nor bytes; one of the two is enough to
        // keep it.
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
    // Still 5 means that no row was written, and the report then ends as nothing found, with its
    // headers in the grid.
    return nextRow > 5 || NothingFound(error);
}
