#include "reports/directory/TrafficGrowthSeries.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/TrafficConditions.h"
#include "reports/usage/TrafficSteps.h"

#include <QDateTime>

namespace {

// Day, number of messages and byte total of one direction, per day of the period.
bool ReadDailyTotals(CMorvikODBCRecordSet& db, int exchangeId, int event, const TrafficPeriod& period,
                     QStringList& days, QStringList& counts, QStringList& bytes)
{
    const QString day = QStringLiteral(TSN_DAY_OF("SCAN_LOG_ORIGINATION_TIME"));
    SqlParams params{exchangeId};
    period.Bind(params);
    return db.QueryThreeColumns(QStringLiteral("Select %1 , count(%1) , SUM(SCAN_LOG_TOTAL_BYTES) FROM "
                                               "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = %2 AND "
                                               "EXCHANGE_ID = ?")
                                        .arg(day)
                                        .arg(event) +
                                    period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME")) +
                                    QStringLiteral(" group by (%1) Order by ((%1)) DESC").arg(day),
                                days, counts, bytes, params);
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
    if (filter.m_bAllDates) {
        LastThirtyDays(QDateTime::currentDateTimeUtc().date(), first, last);
        start = first;
        end = last;
    }
    TrafficPeriod period;
    if (!ReadWholeDays(error, first, last, period))
        return nullptr;
    const int exchangeId = CurrentExchangeId(request);
    QStringList sentDays, sentCounts, sentBytes, receivedDays, receivedCounts, receivedBytes;
    for (const bool sent : {true, false}) {
        const bool ok = sent ? ReadDailyTotals(db, exchangeId, kEventSent, period, sentDays, sentCounts, sentBytes)
                             : ReadDailyTotals(db, exchangeId, kEventReceived, period, receivedDays, receivedCounts,
                                               receivedBytes);
        if (!ok) {
            error.SetMessage(db.GetLastError());
            return nullptr;
        }
        if (ReportCancelled())
            return nullptr;
    }
    if (sentDays.isEmpty() && receivedDays.isEmpty())
        return nullptr;
    auto series = std::make_unique<ChartSeriesSet>();
    FillDailySeries(sentDays, sentCounts, sentBytes, receivedDays, receivedCounts, receivedBytes, first, last, *series);
    return series;
}
