/*
 * Turns the message log of the current server into two results: a grid of messages per mail domain
 * and direction, and eight totals split by direction and kind of address. Both builders connect
 * first, then read the filter's period and look up the server's id, because the queries are bound
 * to both. The grid path runs one query per direction, folds the addresses into domains in memory
 * and writes a row for each domain. A cancel noticed between steps ends a build with true, so true
 * does not promise a complete result.
 */
#include "reports/usage/DomainTrafficReports.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "gridctrl/GridCtrl.h"
#include "reports/usage/TrafficSteps.h"

#include <QHash>

namespace {

// The domains of one direction in the order they were first met, with their message counts.
struct DomainCounts
{
    QStringList domains;
    QList<qint64> counts;
    // Maps a domain to its position in both lists. The lists grow together, so one position serves
    // the name and its count.
    QHash<QString, int> index;

    // Adds the messages of one address to its domain. Addresses under EXAMPLE.COM and example.com
    // with 3 and 4 messages share one entry that ends at 7, because MailDomainOf returns small
    // letters.
    void CountAddress(const QString& address, bool sent, qint64 messages)
    {
        const QString domain = MailDomainOf(address, sent);
        auto it = index.constFind(domain);
        if (it == index.constEnd()) {
            // The size is read before the append, so it is the position the new domain is about to
            // take.
            it = index.insert(domain, int(domains.size()));
            domains << domain;
            counts << 0;
        }
        counts[it.value()] += messages;
    }
};

// The domains of one direction counted over its messages; false (text set) when the read
// failed. A direction holds few distinct addresses among very many messages, so the database
// counts the messages of each address and only the addresses come back. They come in the
// order of their ids, the order in which the server's index of the direction holds its rows:
// the domains are met in the order a read of every message would meet them.
bool CountDomains(CErrorInfo& error, const ReportRequest& request, int exchangeId, const TrafficPeriod& period, bool sent,
                  DomainCounts& counts)
{
    // The server id is bound ahead of the period because its placeholder stands before the period
    // clause in the statement.
    SqlParams params{exchangeId};
    period.Bind(params);
    PeriodicPump pump(*request.host);
    CMorvikODBCRecordSet& db = *request.recordSet;
    const auto count = [&](const SqlValueView* v, int n) {
        // After a cancel the remaining rows are passed over uncounted. The callback returns
        // nothing, so it cannot end the query itself.
        if (n < 2 || ReportCancelled())
            return;
        pump.Tick();
        counts.CountAddress(v[0].ToString(), sent, WholeNumber(v[1]));
    };
    const QString column = sent ? QStringLiteral("SCAN_LOG_SENDER_ADD_ID") : QStringLiteral("SCAN_LOG_RECIP_ADD_ID");
    // The same database function turns sender ids and recipient ids into text; the direction only
    // changes the id column and the event id.
    const QString sql = QStringLiteral("SELECT [dbo].[GetSenderAddByID](%1), COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
                                       "WHERE SCAN_LOG_EVENT_ID = '%2' AND EXCHANGE_ID = ?")
                            .arg(column)
                            .arg(sent ? kEventSent : kEventReceived) +
                        period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME")) +
                        QStringLiteral(" GROUP BY %1 ORDER BY %1").arg(column);
    if (db.QueryRowViews(sql, 2, count, params))
        return true;
    error.SetMessage(db.GetLastError());
    return false;
}

// One direction of report 32: its domains counted and written; false (text set) when the
// read failed.
bool WriteDirection(CErrorInfo& error, const ReportRequest& request, int exchangeId, const TrafficPeriod& period,
                    bool sent)
{
    DomainCounts counts;
    if (!CountDomains(error, request, exchangeId, period, sent, counts))
        return false;
    CGridCtrl* grid = request.grid;
    // A cancel during the writing leaves the rows written so far in the grid and still ends with
    // true.
    for (int i = 0; i < counts.domains.size() && !ReportCancelled(); ++i) {
        const int row = AddRows(grid);
        WriteBodyCell(grid, row, 0, counts.domains.at(i));
        WriteBodyCell(grid, row, 1, sent ? QStringLiteral("Sent") : QStringLiteral("Received"));
        WriteBodyCell(grid, row, 2, QString::number(counts.counts.at(i)));
    }
    return true;
}

} // namespace

QString MailDomainOf(const QString& address, bool sender)
{
    QString value = address;
    if (sender) {
        // The cut comes before the search for "@", so an "@" in a later address is not taken:
        // "name;other@host" becomes "name" and counts as "Unknown".
        const qsizetype semicolon = value.indexOf(QLatin1Char(';'));
        if (semicolon >= 0)
            value.truncate(semicolon);
    }
    // The test covers a missing "@" (-1) and a leading one (0). With several, the first decides:
    // "a@b@c" gives "b@c". An "@" at the end gives an empty domain, not "Unknown".
    const qsizetype at = value.indexOf(QLatin1Char('@'));
    if (at <= 0)
        return QStringLiteral("Unknown");
    return LowerAscii(value.mid(at + 1));
}

// Ends false without a text when there is no grid; the other false results of this function's own
// tests set the database's error text or the mark for nothing found.
bool BuildTrafficPerDomainReport(CErrorInfo& error, const ReportRequest& request)
{
    CGridCtrl* grid = request.grid;
    if (grid == nullptr)
        return false;
    request.host->PumpMessages();
    request.host->SetReportHeader(request.reportId, kGeneralReportsTag);
    if (!EnsureReportConnection(request))
        return false;
    const CFilter& filter = *request.filter;
    const QString title = TitleWithPeriod(QStringLiteral("Traffic per domain"), filter);
    ResetReportGrid(grid, 3);
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.IsOpen()) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    if (ReportCancelled())
        return true;
    SetColumnWidths(grid, {200, 200, 200});
    WriteTitleRow(grid, AddRows(grid), title, 2);
    error.m_nCode = 1;
    AddRows(grid);
    WriteColumnHeaders(grid, AddRows(grid), {QStringLiteral("Domain"), QStringLiteral("Direction"), QStringLiteral("Count")});
    if (ReportCancelled())
        return true;
    TrafficPeriod period;
    if (!ReadFilterPeriod(error, filter, period))
        return false;
    int exchangeId = -1;
    if (!ReadExchangeId(error, request, exchangeId))
        return false;
    // Sent comes first, so its rows stand above the received ones. A domain met in both directions
    // gets two rows.
    for (const bool sent : {true, false}) {
        if (ReportCancelled())
            return true;
        if (!WriteDirection(error, request, exchangeId, period, sent))
            return false;
    }
    // The reset leaves 2 rows, and the title, the blank row and the column headers make 5. A sixth
    // row is the first one that holds a domain.
    if (grid->GetRowCount() <= 5)
        return NothingFound(error);
    RedrawReportGrid(grid);
    return true;
}

// The caller's totals are written only after the read has succeeded and no cancel is pending, so
// an earlier return leaves them as they were.
bool BuildTrafficComparisonByType(CErrorInfo& error, const ReportRequest& request, TrafficTypeTotals& totals)
{
    request.host->PumpMessages();
    if (!EnsureReportConnection(request))
        return false;
    request.host->SetReportHeader(request.reportId, kGeneralReportsTag);
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.IsOpen()) {
        // A cancel takes precedence over the closed connection: the result is then true and no
        // error text is set.
        if (ReportCancelled())
            return true;
        error.SetMessage(db.GetLastError());
        return false;
    }
    if (ReportCancelled())
        return true;
    TrafficPeriod period;
    if (!ReadFilterPeriod(error, *request.filter, period))
        return false;
    int exchangeId = -1;
    if (!ReadExchangeId(error, request, exchangeId))
        return false;
    // Ties a traffic type to the two caller fields that receive its numbers, so that one loop can
    // copy all four kinds.
    struct Kind
    {
        TrafficType type;
        quint64* count;
        quint64* bytes;
    };
    const Kind kinds[] = {
        {TrafficType::SentExchange, &totals.sentExchangeCount, &totals.sentExchangeBytes},
        {TrafficType::SentInternet, &totals.sentInternetCount, &totals.sentInternetBytes},
        {TrafficType::ReceivedExchange, &totals.receivedExchangeCount, &totals.receivedExchangeBytes},
        {TrafficType::ReceivedInternet, &totals.receivedInternetCount, &totals.receivedInternetBytes},
    };
    if (ReportCancelled())
        return true;
    TrafficKindTotals read;
    if (!ReadTrafficTypeTotals(db, exchangeId, period, read)) {
        // A read that fails after a cancel counts as cancelled, not as a database error.
        if (ReportCancelled())
            return true;
        error.SetMessage(db.GetLastError());
        return false;
    }
    request.host->PumpMessages();
    if (ReportCancelled())
        return true;
    for (const Kind& kind : kinds) {
        *kind.count = quint64(read.Count(kind.type));
        *kind.bytes = quint64(read.Bytes(kind.type));
    }
    const quint64 all[] = {totals.sentExchangeCount,   totals.receivedExchangeCount, totals.sentInternetCount,
                           totals.receivedInternetCount, totals.sentExchangeBytes,     totals.receivedExchangeBytes,
                           totals.sentInternetBytes,   totals.receivedInternetBytes};
    // One total other than 0 is enough for a result, whether it is a count or a byte sum.
    for (quint64 v : all)
        if (v != 0)
            return true;
    return NothingFound(error);
}
