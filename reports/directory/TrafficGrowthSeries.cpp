/*
 * Turns the message log of one server into a day-by-day chart series of sent and received mail. It
 * settles the period first, either the filter's dates or the last thirty days, then reads the
 * totals of both directions with one grouped query, splits them by direction and hands both sides
 * with the period's bounds to the routine that fills the series. A null result stands for a
 * cancel, a failure or a period without traffic, so the caller has to look at the error record to
 * tell them apart.
 */
#include "reports/directory/TrafficGrowthSeries.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/TrafficConditions.h"
#include "reports/usage/TrafficSteps.h"

#include <QDateTime>

namespace {

// Day, number of messages and byte total of each direction, per day of the period, the
// latest day first: one statement for both.
struct DailyTotals
{
    // Parallel lists, one entry per day on which this direction had messages; the two directions
    // may therefore differ in length and can't be matched by index.
    QStringList days, counts, bytes;
};
bool ReadDailyTotals(CMorvikODBCRecordSet& db, int exchangeId, const TrafficPeriod& period, DailyTotals& sent,
                     DailyTotals& received)
{
    const QString day = QStringLiteral(TSN_DAY_OF("SCAN_LOG_ORIGINATION_TIME"));
    SqlParams params{exchangeId};
    period.Bind(params);
    QStringList days, events, counts, bytes;
    // The result lists must stand in the order of the selected columns, and the server id is bound
    // before the values of the period.
    if (!db.QueryColumns(QStringLiteral("Select %1 , SCAN_LOG_EVENT_ID , count(%1) , SUM(SCAN_LOG_TOTAL_BYTES) FROM "
                                        "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE (SCAN_LOG_EVENT_ID = 1027 OR "
                                        "SCAN_LOG_EVENT_ID = 1028) AND EXCHANGE_ID = ?")
                                 .arg(day) +
                             period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME")) +
                             QStringLiteral(" group by (%1) , SCAN_LOG_EVENT_ID Order by ((%1)) DESC").arg(day),
                         {&days, &events, &counts, &bytes}, params))
        return false;
    for (int i = 0; i < days.size(); ++i) {
        // A day with both directions comes as two rows and goes to both sides, a day with sent
        // mail alone goes to sent. Splitting keeps the day order within each side.
        DailyTotals& side = events.value(i).toInt() == kEventSent ? sent : received;
        side.days << days.at(i);
        side.counts << counts.value(i);
        side.bytes << bytes.value(i);
    }
    return true;
}

} // namespace

std::unique_ptr<ChartSeriesSet> BuildMailboxTrafficGrowthSeries(CErrorInfo& error, const ReportRequest& request,
                                                                QString& start, QString& end)
{
    request.host->PumpMessages();
    request.host->SetReportHeader(request.reportId, kGeneralReportsTag);
    if (ReportCancelled() || !EnsureReportConnection(request) || ReportCancelled())
        return nullptr;
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.IsOpen()) {
        error.SetMessage(db.GetLastError());
        return nullptr;
    }
    const CFilter& filter = *request.filter;
    QString first = filter.GetStartDate();
    QString last = filter.GetEndDate();
    // The output dates are written in this case alone; with dates from the filter the caller's
    // texts stay untouched.
    if (filter.m_bAllDates) {
        LastThirtyDays(QDateTime::currentDateTimeUtc().date(), first, last);
        start = first;
        end = last;
    }
    TrafficPeriod period;
    if (!ReadWholeDays(error, first, last, period))
        return nullptr;
    int exchangeId = -1;
    if (!ReadExchangeId(error, request, exchangeId))
        return nullptr;
    DailyTotals sent, received;
    if (!ReadDailyTotals(db, exchangeId, period, sent, received)) {
        error.SetMessage(db.GetLastError());
        return nullptr;
    }
    if (ReportCancelled())
        return nullptr;
    // Traffic in one direction is enough for a chart; nothing found needs both sides empty.
    if (sent.days.isEmpty() && received.days.isEmpty()) {
        NothingFound(error);
        return nullptr;
    }
    auto series = std::make_unique<ChartSeriesSet>();
    // The bounds go along with the totals because the days without messages are missing from the
    // query's result.
    FillDailySeries(sent.days, sent.counts, sent.bytes, received.days, received.counts, received.bytes, first, last, *series);
    return series;
}
