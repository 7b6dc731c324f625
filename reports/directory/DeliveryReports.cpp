/*
 * Works out how long the deliveries of a period took and whether they arrived, as a count per
 * delay, as grid rows in delay sections, and as two totals. OpenDeliveries reads the message id
 * and recipient pairs, and ReadStamps then looks up the sent and received rows of one pair. The
 * split and the details report go through CollectDelays, which keeps the pairs with two usable
 * stamps; the status totals call ReadStamps themselves. Query results arrive in string lists
 * matched by index, so the lists of one query must stay in step. The walks over the deliveries
 * test for a cancel at each one and keep it apart from a failure.
 */
#include "reports/directory/DeliveryReports.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/TrafficConditions.h"
#include "gridctrl/GridCtrl.h"
#include "reports/usage/TrafficSteps.h"

namespace {

// Where the opening of a delivery report ended.
enum class Opening { Go, Cancelled, Failed };

// One delivery is the same index in both lists, so neither may be sorted or filtered alone. A
// message with three recipients takes three entries that repeat its id.
struct Deliveries
{
    int exchangeId = -1;
    QStringList messageIds;
    QStringList recipients;
};

// The steps before the deliveries are worked on: header, connection repair, the grid reset of
// report 7, open test, cancel test, Exchange id, and the deliveries of the period in a fixed
// order (message id, then recipient).
Opening OpenDeliveries(CErrorInfo& error, const ReportRequest& request, Deliveries& out)
{
    request.host->PumpMessages();
    request.host->SetReportHeader(request.reportId, kGeneralReportsTag);
    if (!EnsureReportConnection(request))
        return Opening::Failed;
    // The two series builders write no cells, so a request may come without a grid. The four
    // columns are those that report 7 fills: sender, receiver, subject and size.
    if (request.grid != nullptr)
        ResetReportGrid(request.grid, 4);
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.IsOpen()) {
        error.SetMessage(db.GetLastError());
        return Opening::Failed;
    }
    if (ReportCancelled())
        return Opening::Cancelled;
    if (!ReadExchangeId(error, request, out.exchangeId))
        return Opening::Failed;
    TrafficPeriod period;
    if (!ReadFilterPeriod(error, *request.filter, period))
        return Opening::Failed;
    // Values are bound in the order of the question marks: the Exchange id first, then the period,
    // whose clause is appended after it in the statement.
    SqlParams params{out.exchangeId};
    period.Bind(params);
    // DISTINCT folds repeated sent rows of one message and recipient into a single delivery, which
    // would otherwise be counted more than once.
    if (!db.QueryTwoColumns(QStringLiteral("SELECT DISTINCT SCAN_LOG_MSG_ID , [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) "
                                           "From TOLVANE_TBL_MESSAGE_LOG_FILE_INFO where SCAN_LOG_EVENT_ID = 1027 AND "
                                           "EXCHANGE_ID = ?") +
                                period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME")) + QStringLiteral(" ORDER BY 1, 2"),
                            out.messageIds, out.recipients, params)) {
        error.SetMessage(db.GetLastError());
        return Opening::Failed;
    }
    // Tested again after the query, so that a cancel during it is not taken for a period without
    // deliveries.
    return ReportCancelled() ? Opening::Cancelled : Opening::Go;
}

// The two entry stamps of a delivery, earliest first where a side has several.
struct DeliveryStamps
{
    // Finding a row and reading its stamp are separate facts: the status totals need the found
    // flags, the delays need valid stamps as well. A default QDateTime is invalid, so an unset
    // stamp fails Usable().
    bool sentFound = false;
    bool receivedFound = false;
    QDateTime sent;
    QDateTime received;
    bool Usable() const { return sentFound && receivedFound && sent.isValid() && received.isValid(); }
};

// Joins the day of one column with the time of another. From texts of the form yyyy-MM-dd
// hh:mm:ss.zzz, left(10) takes the day and right(12) takes hh:mm:ss.zzz; the other half of each
// text is ignored.
QDateTime EntryStamp(const QString& date, const QString& time)
{
    QDateTime stamp;
    ParseDbDateTime(date.left(10), time.right(12), stamp);
    return stamp;
}

// False (text set) when a query failed.
bool ReadStamps(CErrorInfo& error, CMorvikODBCRecordSet& db, int exchangeId, const QString& messageId,
                const QString& recipient, DeliveryStamps& out)
{
    // One statement serves both lookups: %1 becomes the event and %2 the comparison of the
    // recipient, while the values themselves stay bound parameters. The ascending order is what
    // makes the first row of a result the earliest stamp.
    const QString select = QStringLiteral(
        "SELECT DISTINCT SCAN_LOG_ENTRY_DATE , SCAN_LOG_ENTRY_TIME From TOLVANE_TBL_MESSAGE_LOG_FILE_INFO where "
        "SCAN_LOG_MSG_ID = ? AND SCAN_LOG_EVENT_ID = %1 AND EXCHANGE_ID = ? AND "
        "[dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) %2 ORDER BY SCAN_LOG_ENTRY_DATE, SCAN_LOG_ENTRY_TIME");
    QStringList dates, times;
    // Equality is enough here, because the recipient was itself read from a sent row through the
    // same database function.
    if (!db.QueryTwoColumns(select.arg(kEventSent).arg(QStringLiteral("= ?")), dates, times,
                            {SqlParam::Ansi(messageId), exchangeId, recipient})) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    out.sentFound = !dates.isEmpty();
    if (out.sentFound)
        out.sent = EntryStamp(dates.constFirst(), times.constFirst());
    // The received rows of the recipient: their address begins with the delivery's.
    dates.clear();
    times.clear();
    // Escaping makes wildcards inside the address literal: without it the underscore in a_b would
    // also match acb. The percent sign is added after the escaping, so it alone still works as a
    // wildcard.
    if (!db.QueryTwoColumns(select.arg(kEventReceived).arg(QStringLiteral("LIKE ? ESCAPE '\\'")), dates, times,
                            {SqlParam::Ansi(messageId), exchangeId, EscapeLikePattern(recipient) + QLatin1Char('%')})) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    out.receivedFound = !dates.isEmpty();
    if (out.receivedFound)
        out.received = EntryStamp(dates.constFirst(), times.constFirst());
    return true;
}

// The delays of the deliveries that have both stamps, in delivery order; the walk ends early
// when a cancel stops it or a stamp cannot be read (text set).
Opening CollectDelays(CErrorInfo& error, const ReportRequest& request, const Deliveries& d, QList<int>& delays,
                      QList<int>& indexes)
{
    for (int i = 0; i < d.messageIds.size(); ++i) {
        if (ReportCancelled())
            return Opening::Cancelled;
        request.host->PumpMessages();
        DeliveryStamps stamps;
        // A query that fails while a cancel is pending counts as cancelled, so the caller does not
        // report an error for it.
        if (!ReadStamps(error, *request.recordSet, d.exchangeId, d.messageIds.at(i), d.recipients.value(i), stamps))
            return ReportCancelled() ? Opening::Cancelled : Opening::Failed;
        if (ReportCancelled())
            return Opening::Cancelled;
        if (!stamps.Usable())
            continue;
        delays << DeliveryDelaySeconds(stamps.sent, stamps.received);
        // Ties delays[k] to its delivery: when delivery 1 of 0 to 2 is skipped, indexes holds 0
        // and 2. Report 7 needs this to find the message id and recipient again.
        indexes << i;
    }
    return Opening::Go;
}

// ---- report 7 --------------------------------------------------------------------------------

struct DelaySection
{
    const char* title;
    int from;
    int to; // included; -1 for no upper bound
};

// The bounds are whole seconds and leave no gap between sections: 4 falls in the first, 5 and 9 in
// the second, and 10 in the third.
const DelaySection kSections[] = {{"0-5 sec", 0, 4}, {"5-10 sec", 5, 9}, {"more than 10 sec", 10, -1}};

// A negative upper bound switches off the second test, so the last section takes 10 and everything
// above.
bool InSection(const DelaySection& s, int delay)
{
    return delay >= s.from && (s.to < 0 || delay <= s.to);
}

// The column headers go into a newly appended row, so headingRow must be the last row of the grid
// for them to stand directly below it.
void WriteSectionStart(CGridCtrl* grid, int headingRow, const DelaySection& section)
{
    WriteSectionHeading(grid, headingRow, QString::fromLatin1(section.title));
    const int headerRow = AddRows(grid);
    WriteColumnHeaders(grid, headerRow,
                       {QStringLiteral("Sender"), QStringLiteral("Receiver"), QStringLiteral("Subject"), QStringLiteral("Size")},
                       400);
}

// One delivery row from its sent row; false (text set) when the query failed.
bool WriteDeliveryRow(CErrorInfo& error, const ReportRequest& request, int exchangeId, const QString& messageId,
                      const QString& recipient)
{
    CMorvikODBCRecordSet& db = *request.recordSet;
    QStringList senders, receivers, subjects, sizes;
    // Several sent rows can match one delivery; the order by entry stamp makes the first of them
    // the one shown.
    if (!db.QueryFourColumns(
            QStringLiteral("SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) , [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) "
                           ", SCAN_LOG_SUBJECT , SCAN_LOG_TOTAL_BYTES From TOLVANE_TBL_MESSAGE_LOG_FILE_INFO where "
                           "SCAN_LOG_MSG_ID = ? AND SCAN_LOG_EVENT_ID = 1027 AND EXCHANGE_ID = ? AND "
                           "[dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) = ? ORDER BY SCAN_LOG_ENTRY_DATE, "
                           "SCAN_LOG_ENTRY_TIME"),
            senders, receivers, subjects, sizes, {SqlParam::Ansi(messageId), exchangeId, recipient})) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    // The grid row is added after this test, so a cancel or an empty result leaves no blank row
    // behind. Neither is a failure.
    if (ReportCancelled() || senders.isEmpty())
        return true;
    CGridCtrl* grid = request.grid;
    const int row = AddRows(grid);
    WriteWrappedBodyCell(grid, row, 0, senders.constFirst(), 35, 16);
    WriteWrappedBodyCell(grid, row, 1, receivers.constFirst(), 35, 16);
    WriteWrappedBodyCell(grid, row, 2, subjects.constFirst(), 35, 16);
    WriteBodyCell(grid, row, 3, ByteSizeText(sizes.constFirst()));
    return true;
}

} // namespace

// Integer division cuts toward zero, so half a second is added to the absolute value and the sign
// restored afterwards. 1499 ms gives 1, 1500 ms gives 2 and -1500 ms gives -2; adding 500 to -1500
// directly would give -1.
int DeliveryDelaySeconds(const QDateTime& sent, const QDateTime& received)
{
    const qint64 ms = sent.msecsTo(received);
    return static_cast<int>(ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000));
}

std::unique_ptr<DelayCountSeries> BuildDeliveryTimeSplitSeries(CErrorInfo& error, const ReportRequest& request)
{
    Deliveries d;
    if (OpenDeliveries(error, request, d) != Opening::Go)
        return nullptr;
    if (d.messageIds.isEmpty()) {
        NothingFound(error);
        return nullptr;
    }
    QList<int> delays, indexes;
    if (CollectDelays(error, request, d, delays, indexes) != Opening::Go)
        return nullptr;
    if (delays.isEmpty()) {
        NothingFound(error); // no delivery of the period has both its stamps
        return nullptr;
    }
    auto series = std::make_unique<DelayCountSeries>();
    // Holds the delays of the series as numbers, in the same order, so a position found here is
    // also the position in counts. Delays of 3, 5 and 3 seconds give the delays "3", "5" and the
    // counts "2", "1".
    QList<int> seen;
    for (int delay : delays) {
        const qsizetype at = seen.indexOf(delay);
        if (at >= 0) {
            series->counts[at] = QString::number(series->counts.at(at).toInt() + 1);
        } else {
            seen << delay;
            series->delays << QString::number(delay);
            series->counts << QStringLiteral("1");
        }
    }
    return series;
}

bool BuildDeliveryStatusSeries(CErrorInfo& error, const ReportRequest& request, int& delivered, int& nonDelivered)
{
    Deliveries d;
    switch (OpenDeliveries(error, request, d)) {
    case Opening::Cancelled:
        // Both output counts keep the caller's values here, although the result is TRUE-like
        // success.
        return true;
    case Opening::Failed:
        return false;
    case Opening::Go:
        break;
    }
    if (d.messageIds.isEmpty())
        return NothingFound(error);
    int sent = 0;
    int received = 0;
    // The cancel test is part of the loop condition, so a cancelled walk still reaches the
    // assignments below and hands over the counts so far.
    for (int i = 0; i < d.messageIds.size() && !ReportCancelled(); ++i) {
        request.host->PumpMessages();
        DeliveryStamps stamps;
        if (!ReadStamps(error, *request.recordSet, d.exchangeId, d.messageIds.at(i), d.recipients.value(i), stamps)) {
            if (!ReportCancelled())
                return false;
            break;
        }
        if (!stamps.sentFound)
            continue;
        // A received row is counted only for a delivery already counted as sent, so received
        // cannot exceed sent and the difference below is never negative.
        ++sent;
        if (stamps.receivedFound)
            ++received;
    }
    delivered = received;
    nonDelivered = sent - received;
    return true;
}

bool BuildMessageDeliveryDetailsReport(CErrorInfo& error, const ReportRequest& request)
{
    Deliveries d;
    switch (OpenDeliveries(error, request, d)) {
    case Opening::Cancelled:
        return true;
    case Opening::Failed:
        // A failure during a cancel is returned as success; CollectDelays makes the same
        // distinction itself, so its Failed case can return false directly.
        return ReportCancelled();
    case Opening::Go:
        break;
    }
    QList<int> delays, indexes;
    switch (CollectDelays(error, request, d, delays, indexes)) {
    case Opening::Cancelled:
        return true;
    case Opening::Failed:
        return false;
    case Opening::Go:
        break;
    }

    // Titles and rows are written only once all delays are known, so an end before this point
    // leaves the grid as the reset made it. An empty period is not an error here: the three
    // sections appear without rows.
    CGridCtrl* grid = request.grid;
    WriteReportTitle(error, grid, TitleWithPeriod(QStringLiteral("Message delivery details"), *request.filter), {});
    for (int s = 0; s < 3; ++s) {
        // The first heading uses the last row that the title left. Later ones append two rows and
        // take the second, which leaves an empty row between sections.
        const int headingRow = s == 0 ? grid->GetRowCount() - 1 : AddRows(grid, 2) + 1;
        WriteSectionStart(grid, headingRow, kSections[s]);
        if (s == 0)
            SetColumnWidths(grid, {225, 225, 250, 100});
        // Each section walks the whole list again, which keeps the delivery order within a section
        // without sorting.
        for (int k = 0; k < delays.size(); ++k) {
            if (!InSection(kSections[s], delays.at(k)))
                continue;
            // Leaves the row loop only; the remaining section headings and the redraw still
            // follow.
            if (ReportCancelled())
                break;
            request.host->PumpMessages();
            const int i = indexes.at(k);
            if (!WriteDeliveryRow(error, request, d.exchangeId, d.messageIds.at(i), d.recipients.value(i)))
                return ReportCancelled();
        }
    }
    RedrawReportGrid(grid);
    return true;
}
