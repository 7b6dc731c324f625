/*
 * Reads the store and mailbox sizes that scans have left in the database, either as they stood at
 * the newest scan or as growth over a period. The size builders find the newest scan of the
 * current server and select its rows. The growth builders first reduce the period's scans to one a
 * day, compare the last of these with the first in a single joined query, and then read a series
 * of sizes over time for the leading rows. Results go into the caller's lists, and no grid cell is
 * written here. Each builder starts with BeginSqlReport, which has to succeed before the first
 * query, and tests for a cancel between queries.
 */
#include "reports/usage/StoreSizeReports.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/ReportText.h"

#include <QDate>

namespace {

// The newest scan of the current server: false when the query failed (error text set).
bool NewestScan(CErrorInfo& error, const ReportRequest& request, QString& scanId, QString& scanDate)
{
    QStringList ids, dates;
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.QueryTwoColumns(QStringLiteral("SELECT TOP 1 SCAN_ID, SCAN_DATE FROM TOLVANE_TBL_SCAN_INFO "
                                           "WHERE SERVER_NAME = ? ORDER BY SCAN_DATE DESC"),
                            ids, dates, {request.host->CurrentServer()})) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    // A server without scans is no error: the result is true, scanId and scanDate stay as they
    // were, and callers test scanId for being empty.
    if (!ids.isEmpty()) {
        scanId = ids.first();
        // Keeps date and time to the second: "2024-03-05 14:30:00.000" becomes "2024-03-05
        // 14:30:00".
        scanDate = dates.first().left(19);
    }
    return true;
}

// " AND <column> IN (?, ?, ...)" with one parameter per name.
QString InList(const QString& column, const QStringList& names, SqlParams& params)
{
    // Two names give " AND X IN (?, ?)" and add two parameters at the end of params. The text must
    // therefore stand after the marks whose values params already holds. The names must not be
    // empty, because "IN ()" is a syntax error.
    QStringList marks;
    for (const QString& n : names) {
        marks << QStringLiteral("?");
        params.push_back(n);
    }
    return QStringLiteral(" AND %1 IN (%2)").arg(column, marks.join(QStringLiteral(", ")));
}

// Shared by both store size reports. The lists in outputs are filled by position, so their number
// and order must match the selected columns: name, group and size, then the EDB and STM sizes when
// publicOnly is false. At least two lists are needed, as the first two are tested before the copy.
bool StoreSizes(CErrorInfo& error, const ReportRequest& request, bool publicOnly, QList<QStringList*> outputs,
                QString& scanDate)
{
    if (const std::optional<bool> end = BeginSqlReport(error, request))
        return *end;
    int exchangeId = -1;
    if (!ReadExchangeId(error, request, exchangeId))
        return false;
    request.host->PumpMessages();
    if (ReportCancelled())
        return true;
    QString scanId;
    if (!NewestScan(error, request, scanId, scanDate))
        return false;
    // Without a scan the report succeeds with the caller's lists untouched.
    if (scanId.isEmpty() || ReportCancelled())
        return true;
    const QString columns = publicOnly ? QStringLiteral("INFO_STORE_NAME, INFO_STORE_GROUP, INFO_STORE_SIZE")
                                       : QStringLiteral("INFO_STORE_NAME, INFO_STORE_GROUP, INFO_STORE_SIZE, "
                                                        "INFO_STORE_EDBSIZE, INFO_STORE_STMSIZE");
    // The query fills these lists first, so a failure or a cancel during the read leaves the
    // caller's lists as they were. The targets point into work, which must not change its size
    // from here on.
    QList<QStringList> work(outputs.size());
    QList<QStringList*> targets;
    for (QStringList& w : work)
        targets << &w;
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.QueryColumns(QStringLiteral("SELECT %1 FROM TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO "
                                        "WHERE SCAN_ID = ? AND EXCHANGE_ID = ?%2 ORDER BY INFO_STORE_SIZE DESC")
                             .arg(columns, publicOnly ? QStringLiteral(" AND INFO_STORE_TYPE = 0") : QString()),
                         targets, {scanId, exchangeId})) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    if (ReportCancelled())
        return true;
    // Without any names or groups nothing is copied, and the outputs keep what the caller passed
    // in.
    if (!work[0].isEmpty() && !work[1].isEmpty())
        for (int i = 0; i < outputs.size(); ++i)
            *outputs[i] = work[i];
    return true;
}

// The users of the server, or the filter's chosen ones that the server knows; false when
// the query failed.
bool ServerUsers(CErrorInfo& error, const ReportRequest& request, int exchangeId, QStringList& users)
{
    SqlParams params{exchangeId};
    // DISTINCT works on the pair of columns, so a user with two addresses is returned twice.
    // Repeats do no harm in the IN lists that callers build from the names.
    QString sql = QStringLiteral("SELECT DISTINCT EXCHANGE_USER_NAME, EXCHANGE_USER_MAIL_ADDRESS FROM "
                                 "TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO WHERE EXCHANGE_ID = ?");
    // The chosen names are matched against the table, so a name the server does not know drops out
    // of users.
    if (!request.filter->m_bAllUsers)
        sql += InList(QStringLiteral("EXCHANGE_USER_NAME"), request.filter->m_arrUserNames, params);
    // Receives the second column of the query; just the names go back to the caller.
    QStringList addresses;
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.QueryTwoColumns(sql, users, addresses, params)) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    return true;
}

} // namespace

bool BuildInformationStoreSizeReport(CErrorInfo& error, const ReportRequest& request, QStringList& names,
                                     QStringList& groups, QStringList& sizes, QStringList& edbSizes,
                                     QStringList& stmSizes, QString& scanDate)
{
    return StoreSizes(error, request, false, {&names, &groups, &sizes, &edbSizes, &stmSizes}, scanDate);
}

bool BuildPublicStoreSizeReport(CErrorInfo& error, const ReportRequest& request, QStringList& names,
                                QStringList& groups, QStringList& sizes, QString& scanDate)
{
    return StoreSizes(error, request, true, {&names, &groups, &sizes}, scanDate);
}

bool BuildMailboxSizeReport(CErrorInfo& error, const ReportRequest& request, QStringList& names, QStringList& sizes,
                            QString& scanDate)
{
    // The record set is dereferenced from here on, so a missing one ends the report at once,
    // without a text.
    if (request.recordSet == nullptr)
        return false;
    if (const std::optional<bool> end = BeginSqlReport(error, request))
        return *end;
    int exchangeId = -1;
    if (!ReadExchangeId(error, request, exchangeId))
        return false;
    QString scanId;
    if (!NewestScan(error, request, scanId, scanDate))
        return false;
    if (ReportCancelled())
        return false;
    // No scan yet gives true with empty results, while a server without matching users, tested
    // below, is marked as an empty report.
    if (scanId.isEmpty())
        return true;
    QStringList users;
    if (!ServerUsers(error, request, exchangeId, users))
        return false;
    if (users.isEmpty())
        return NothingFound(error);
    if (ReportCancelled())
        return true;
    // The order follows the marks in the statement: the id, the scan, then the names that InList
    // appends.
    SqlParams params{exchangeId, scanId};
    QString sql = QStringLiteral("SELECT MAIL_BOX_SIZE, MAIL_BOX_NAME FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO "
                                 "WHERE EXCHANGE_ID = ? AND SCAN_ID = ?");
    // With all users chosen there is no name condition, so mailboxes whose names are not in the
    // address table are listed too; users has then merely shown that the server has any.
    if (!request.filter->m_bAllUsers)
        sql += InList(QStringLiteral("MAIL_BOX_NAME"), users, params);
    sql += QStringLiteral(" ORDER BY MAIL_BOX_SIZE DESC");
    // The lists are in the order of the selected columns, size before name. They are local so that
    // a failed query does not touch the caller's results.
    QStringList readSizes, readNames;
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.QueryTwoColumnsReadOnly(sql, readSizes, readNames, params)) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    names = readNames;
    sizes = readSizes;
    return true;
}

// ---- growth ----------------------------------------------------------------------------------

namespace {

// The period of a growth report: the filter's, or the 30 days ending today.
ReportPeriod GrowthPeriod(const ReportRequest& request, QString& start, QString& end)
{
    const CFilter& filter = *request.filter;
    // With dates chosen in the filter, start and end are left as the caller passed them; they are
    // filled in for the default period alone.
    if (!filter.m_bAllDates)
        return WholeDaysPeriod(filter.GetStartDate(), filter.GetEndDate());
    const QDate today = QDate::currentDate();
    // Today counts as one of the 30 days, hence 29: for 30 March the period starts on 1 March.
    const QDate first = today.addDays(-29);
    // Month, day and year without leading zeros: 5 March 2024 becomes "3-5-2024".
    auto text = [](const QDate& d) { return QStringLiteral("%1-%2-%3").arg(d.month()).arg(d.day()).arg(d.year()); };
    start = text(first);
    end = text(today);
    return WholeDaysPeriod(first, today);
}

// The days of the period with a scan (newest first), each with its newest scan.
struct ScanDays
{
    // Both lists run in step, so scanIds[i] belongs to days[i], and index 0 is the latest day.
    QStringList days;
    QStringList scanIds;
    QString FinalScan() const { return scanIds.value(0); }
    // For empty lists this asks for index -1, where value returns an empty string instead of
    // failing. With a single day the initial and the final scan are the same, so every non-zero
    // size shows a growth of 0.
    QString InitialScan() const { return scanIds.value(scanIds.size() - 1); }
};

bool ReadScanDays(CErrorInfo& error, const ReportRequest& request, const ReportPeriod& period, ScanDays& out)
{
    // Tested before the query, because a reversed range would simply match no scans and look like
    // an empty period.
    if (!period.IsValid()) {
        error.SetMessage(QStringLiteral(
            "Please select valid date range. End date can not be lesser then the Start date."));
        return false;
    }
    QStringList ids, dates;
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.QueryTwoColumns(QStringLiteral("SELECT SCAN_ID, SCAN_DATE FROM TOLVANE_TBL_SCAN_INFO WHERE SERVER_NAME = ? "
                                           "AND SCAN_DATE >= ? AND SCAN_DATE < ? ORDER BY SCAN_DATE DESC"),
                            ids, dates, {request.host->CurrentServer(), period.from, period.to})) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    // Rows arrive newest first, so the first one met for a day is its newest scan. Scans 9 (5
    // March 18:00), 8 (5 March 09:00) and 7 (4 March) leave the days 5 and 4 March with the scans
    // 9 and 7.
    for (int i = 0; i < ids.size(); ++i) {
        const QString day = dates[i].left(10);
        if (!out.days.contains(day)) {
            out.days << day;
            out.scanIds << ids[i];
        }
    }
    return true;
}

// The comparison of the two scans in one statement: the final and the initial sizes as two
// derived tables joined in full, with the growth rate and the side markers.
QString ComparisonSql(bool mailboxes, bool publicOnly, const QString& nameFilter)
{
    if (mailboxes) {
        // One side of the join; %1 is the name of the size column and %2 an optional further
        // condition. Dividing by 1048576.0 keeps the fraction, so 1572864 becomes 1.50. The rate
        // is worked out from these rounded values.
        const QString side = QStringLiteral(
            "(SELECT MAIL_BOX_NAME, CAST(MAIL_BOX_SIZE / 1048576.0 AS decimal(18,2)) AS %1 FROM "
            "TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO WHERE EXCHANGE_ID = ? AND SCAN_ID = ?%2)");
        // The final side comes first in the text, so its parameters (id, scan, names) must come
        // before those of the initial side. From 40 to 50 the rate is 10 / 40 * 100 = 25. It is
        // NULL when a mailbox is missing on one side or started at 0, which also avoids a division
        // by zero. SQL Server sorts NULL last in descending order, so these rows follow those with
        // a rate.
        return QStringLiteral(
                   "SELECT COALESCE(F.MAIL_BOX_NAME, I.MAIL_BOX_NAME) AS MAIL_BOX_NAME, "
                   "CAST(ISNULL(I.INITIAL, 0.0) AS decimal(18,2)) AS INITIAL_SZ, "
                   "CAST(ISNULL(F.FINAL, 0.0) AS decimal(18,2)) AS FINAL_SZ, "
                   "CASE WHEN F.MAIL_BOX_NAME IS NULL OR I.MAIL_BOX_NAME IS NULL OR I.INITIAL = 0 THEN NULL "
                   "ELSE CAST(F.FINAL - I.INITIAL AS FLOAT) / I.INITIAL * 100 END AS GROWTH, "
                   "ISNULL(F.MAIL_BOX_NAME, '-') AS MAIL_BOX_FINALSIZE, "
                   "ISNULL(I.MAIL_BOX_NAME, '-') AS MAIL_BOX_INISIZE "
                   "FROM %1 AS F FULL OUTER JOIN %2 AS I ON F.MAIL_BOX_NAME = I.MAIL_BOX_NAME "
                   "ORDER BY GROWTH DESC, FINAL_SZ DESC, INITIAL_SZ DESC")
            .arg(side.arg(QStringLiteral("FINAL"), nameFilter), side.arg(QStringLiteral("INITIAL"), nameFilter));
    }
    // The same side for stores. It carries the group as well, because the join needs it.
    const QString side = QStringLiteral(
        "(SELECT INFO_STORE_NAME, INFO_STORE_GROUP, CAST(INFO_STORE_SIZE / 1048576.0 AS decimal(18,2)) AS %1 FROM "
        "TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO WHERE EXCHANGE_ID = ? AND SCAN_ID = ?%2)");
    // Goes into both sides; a condition on one side alone would make the other side's mailbox
    // stores appear as stores without a partner. nameFilter has no part in this branch.
    const QString type = publicOnly ? QStringLiteral(" AND INFO_STORE_TYPE = 0") : QString();
    // Stores are matched by name and group together, so equal names in different storage groups
    // stay separate rows. The parameter order and the rate are as in the mailbox statement.
    return QStringLiteral(
               "SELECT COALESCE(F.INFO_STORE_NAME, I.INFO_STORE_NAME) AS INFO_STORE_NAME, "
               "COALESCE(F.INFO_STORE_GROUP, I.INFO_STORE_GROUP) AS INFO_STORE_GROUP, "
               "CAST(ISNULL(I.INITIAL, 0.0) AS decimal(18,2)) AS INITIAL_SZ, "
               "CAST(ISNULL(F.FINAL, 0.0) AS decimal(18,2)) AS FINAL_SZ, "
               "CASE WHEN F.INFO_STORE_NAME IS NULL OR I.INFO_STORE_NAME IS NULL OR I.INITIAL = 0 THEN NULL "
               "ELSE CAST(F.FINAL - I.INITIAL AS FLOAT) / I.INITIAL * 100 END AS GROWTH, "
               "ISNULL(I.INFO_STORE_NAME, '-') AS INISIZE, ISNULL(F.INFO_STORE_NAME, '-') AS FINALSIZE "
               "FROM %1 AS F FULL OUTER JOIN %2 AS I "
               "ON F.INFO_STORE_NAME = I.INFO_STORE_NAME AND F.INFO_STORE_GROUP = I.INFO_STORE_GROUP "
               "ORDER BY GROWTH DESC, FINAL_SZ DESC, INITIAL_SZ DESC")
        .arg(side.arg(QStringLiteral("FINAL"), type), side.arg(QStringLiteral("INITIAL"), type));
}

// How many rows of the comparison get a series. The comparison is sorted by growth, so these are
// the ones that grew fastest.
constexpr int kSeriesRows = 10;

} // namespace

bool BuildStoreSizeGrowthReport(CErrorInfo& error, const ReportRequest& request, SizeGrowthResult& result,
                                QString& start, QString& end)
{
    if (request.recordSet == nullptr)
        return false;
    // Report 43 covers public stores: the flag narrows the comparison and the series by store type
    // and shortens the series labels.
    const bool publicOnly = request.reportId == 43;
    if (const std::optional<bool> stop = BeginSqlReport(error, request))
        return *stop;
    request.host->PumpMessages();
    if (ReportCancelled())
        return true;
    ScanDays scans;
    // The default period is written to start and end before the scans are read, so the caller has
    // these dates even if no scan is found.
    if (!ReadScanDays(error, request, GrowthPeriod(request, start, end), scans))
        return false;
    request.host->PumpMessages();
    if (ReportCancelled())
        return true;
    if (scans.days.isEmpty())
        return NothingFound(error);
    result.days = scans.days;
    int exchangeId = -1;
    if (!ReadExchangeId(error, request, exchangeId))
        return false;
    CMorvikODBCRecordSet& db = *request.recordSet;
    // Four parameters for the two sides, final scan first, as ComparisonSql lays them out.
    if (!db.QuerySevenColumns(ComparisonSql(false, publicOnly, QString()), result.names, result.groups,
                              result.initialSizes, result.finalSizes, result.growthRates,
                              {exchangeId, scans.FinalScan(), exchangeId, scans.InitialScan()})) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    request.host->PumpMessages();
    if (ReportCancelled())
        return false;
    // The same condition as in the comparison, here with the alias T2 of the joined size table.
    const QString type = publicOnly ? QStringLiteral(" AND T2.INFO_STORE_TYPE = 0") : QString();
    // One query per store: 14 compared stores give 10 queries, 3 give 3. The results are appended
    // to the same series lists one store after another.
    for (int row = 0; row < result.names.size() && row < kSeriesRows; ++row) {
        QStringList ids, names, groups, sizes, dates;
        // Takes the scans whose ids lie between the first and the last, several on one day
        // included, and not just the daily ones in result.days. The ids are passed as integers so
        // that the range is numeric; as text, "12" would sort before "9".
        const bool read = db.QueryFiveColumns(
            QStringLiteral("SELECT T2.SCAN_ID, T2.INFO_STORE_NAME, T2.INFO_STORE_GROUP, T2.INFO_STORE_SIZE, "
                           "T1.SCAN_DATE AS DATE1 FROM TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO AS T2 "
                           "INNER JOIN TOLVANE_TBL_SCAN_INFO AS T1 ON T1.SCAN_ID = T2.SCAN_ID "
                           "WHERE T2.EXCHANGE_ID = ? AND T2.INFO_STORE_NAME = ? AND T2.INFO_STORE_GROUP = ?%1 "
                           "AND T2.SCAN_ID >= ? AND T2.SCAN_ID <= ? ORDER BY T1.SCAN_DATE DESC")
                .arg(type),
            ids, names, groups, sizes, dates,
            {exchangeId, result.names[row], result.groups[row], scans.InitialScan().toInt(),
             scans.FinalScan().toInt()});
        // A store whose series cannot be read is passed over; the comparison, already in result,
        // still makes a report.
        if (read) {
            for (int i = 0; i < ids.size(); ++i) {
                result.seriesScanIds << ids[i];
                // Store names can repeat between storage groups, so outside the public report the
                // label joins both, as in "Mailbox Store\SG1".
                result.seriesLabels << (publicOnly ? names[i] : names[i] + QLatin1Char('\\') + groups[i]);
                result.seriesSizes << sizes[i];
                result.seriesDates << dates[i].left(19);
                // Stays empty for public stores, so seriesGroups can be indexed like the other
                // series lists in the other report only.
                if (!publicOnly)
                    result.seriesGroups << groups[i];
            }
        }
        request.host->PumpMessages();
        if (ReportCancelled())
            return true;
    }
    return true;
}

bool BuildMailboxSizeGrowthReport(CErrorInfo& error, const ReportRequest& request, SizeGrowthResult& result,
                                  QString& start, QString& end)
{
    if (request.recordSet == nullptr)
        return false;
    if (const std::optional<bool> stop = BeginSqlReport(error, request))
        return *stop;
    if (request.settings->GetDirectoryServer().isEmpty())
        return false;
    // The filter belongs to the caller and outlives the run, so marks left from an earlier report
    // have to go before this one starts.
    request.filter->m_arrMailboxMarks.clear();
    request.filter->m_arrInaccessibleUsers.clear();
    request.host->PumpMessages();
    if (ReportCancelled())
        return true;
    ScanDays scans;
    if (!ReadScanDays(error, request, GrowthPeriod(request, start, end), scans))
        return false;
    if (ReportCancelled())
        return true;
    if (scans.days.isEmpty())
        return NothingFound(error);
    result.days = scans.days;
    // Comes after the scan days, so the wizard is not offered for a period that has nothing to
    // show.
    if (!OfferSetupWizard(request))
        return false;
    if (ReportCancelled())
        return true;
    int exchangeId = -1;
    if (!ReadExchangeId(error, request, exchangeId))
        return false;
    QStringList users;
    if (!ServerUsers(error, request, exchangeId, users))
        return false;
    request.host->PumpMessages();
    if (ReportCancelled())
        return true;
    if (users.isEmpty())
        return NothingFound(error);
    // The name condition stands in both sides of the comparison, so its values are collected apart
    // and added twice. For id 3, scans 20 and 12 and users a and b, the parameters are 3, 20, a,
    // b, 3, 12, a, b.
    SqlParams params;
    QString nameFilter;
    SqlParams sideParams;
    if (!request.filter->m_bAllUsers)
        nameFilter = InList(QStringLiteral("MAIL_BOX_NAME"), users, sideParams);
    params << exchangeId << scans.FinalScan() << sideParams << exchangeId << scans.InitialScan() << sideParams;
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.QuerySixColumns(ComparisonSql(true, false, nameFilter), result.names, result.initialSizes,
                            result.finalSizes, result.growthRates, params)) {
        error.SetMessage(db.GetLastError());
        // A failed query ends the report with false, unless the user has cancelled meanwhile: then
        // the result is true, as for other cancelled runs.
        return ReportCancelled();
    }
    request.host->PumpMessages();
    if (ReportCancelled())
        return false;
    // Also keeps an empty list from reaching InList below.
    if (result.names.isEmpty())
        return true;
    // The two scan ids come before the names because the name condition is inserted at the end of
    // the WHERE clause.
    SqlParams seriesParams{exchangeId, scans.InitialScan().toInt(), scans.FinalScan().toInt()};
    // A single query serves up to ten mailboxes; mid returns fewer when there are fewer. Rows are
    // sorted by date alone, so the mailboxes are mixed, and seriesLabels tells which one a row
    // belongs to.
    const QString names =
        InList(QStringLiteral("T2.MAIL_BOX_NAME"), result.names.mid(0, kSeriesRows), seriesParams);
    QStringList dates;
    const bool read = db.QueryFourColumns(
        QStringLiteral("SELECT T2.SCAN_ID, T2.MAIL_BOX_NAME, T2.MAIL_BOX_SIZE, T1.SCAN_DATE AS DATE1 "
                       "FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO AS T2 INNER JOIN TOLVANE_TBL_SCAN_INFO AS T1 "
                       "ON T1.SCAN_ID = T2.SCAN_ID WHERE T2.EXCHANGE_ID = ? AND T2.SCAN_ID >= ? AND T2.SCAN_ID <= ?%1 "
                       "ORDER BY T1.SCAN_DATE DESC")
            .arg(names),
        result.seriesScanIds, result.seriesLabels, result.seriesSizes, dates, seriesParams);
    // The dates are read into a local list and cut to the second on the way, one per series row,
    // so they stay in step with the other series lists.
    for (const QString& d : dates)
        result.seriesDates << d.left(19);
    if (!read)
        return !ReportCancelled();
    return true;
}
