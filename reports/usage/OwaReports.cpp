/*
 * Reads the web access log of the current server and makes either a grid of the requests of each
 * user or a series of distinct users per day, weekday or hour. The series builders share
 * OpenOwaSeries and ReadUserTimePairs, which yield pairs of a user and a time key without
 * duplicates; the counting is then done in memory. The weekday and hour series gather users in
 * sets, while the day series only counts rows. Parameters must be added in the order of their
 * placeholders, which is why the server id, the period and the accounts are bound in step with the
 * text.
 */
#include "reports/usage/OwaReports.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/TrafficConditions.h"
#include "gridctrl/GridCtrl.h"
#include "reports/usage/TrafficSteps.h"

#include <QDate>
#include <QHash>
#include <QSet>

namespace {

// The SQL expression that turns the stored user id into text. The select lists, the account filter
// and the comparison in the detail query share it, so they all work on the same text.
const QString kOwaUser = QStringLiteral("[dbo].[GetSenderAddByID](OWA_USER_NAME_ID)");

// " AND ( <user> LIKE ? ESCAPE '\' OR ... )" for the filter's accounts, with their patterns;
// nothing when the filter covers all users or names no account.
QString AccountCondition(const CFilter& filter, SqlParams& params)
{
    // Returns before any pattern is added, so the number of parameters still matches the
    // placeholders when there is no condition.
    if (filter.m_bAllUsers || filter.m_arrAccountNames.isEmpty())
        return QString();
    QString condition;
    BuildOwaUserCondition(filter.m_arrAccountNames, condition, params, kOwaUser);
    // The brackets hold the OR terms together. Without them an account match would bypass the
    // tests for server and period that stand before it.
    return QStringLiteral(" AND ( ") + condition + QStringLiteral(" )");
}

// Keeps a cancel apart from a failure, because the weekday and hour reports end true for the first
// and false for the second.
enum class Step { Go, Cancelled, Failed };

// The opening of the series reports: messages, header, cancel test, connection repair, open
// test and a second cancel test.
Step OpenOwaSeries(CErrorInfo& error, const ReportRequest& request)
{
    request.host->PumpMessages();
    request.host->SetReportHeader(request.reportId, kGeneralReportsTag);
    if (ReportCancelled())
        return Step::Cancelled;
    if (!EnsureReportConnection(request))
        return Step::Failed;
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.IsOpen()) {
        error.SetMessage(db.GetLastError());
        return Step::Failed;
    }
    return ReportCancelled() ? Step::Cancelled : Step::Go;
}

// The distinct pairs of a web-mail user and a time key of the period: the user's text and
// the day, or the user's id and the time of day. Newest key first. Failed also when there is
// none, marked as nothing found.
Step ReadUserTimePairs(CErrorInfo& error, const ReportRequest& request, bool byTimeOfDay, const TrafficPeriod& period,
                       QStringList& users, QStringList& keys)
{
    // The chart printing must not show the mailbox marks of an earlier mailbox report.
    request.filter->m_arrMailboxMarks.clear();
    request.filter->m_arrInaccessibleUsers.clear();
    const QString user = byTimeOfDay ? QStringLiteral("OWA_USER_NAME_ID") : kOwaUser;
    // Keeping only the time of day merges days: a user with requests at 14:05:09 on two different
    // days yields one pair. That is enough for the hour report, which needs to know only that the
    // user was active in that hour.
    const QString key = byTimeOfDay ? QStringLiteral("Cast(Convert(VarChar(10), OWA_ACCESS_DATE_TIME, 108) As DateTime)")
                                    : QStringLiteral(TSN_DAY_OF("OWA_ACCESS_DATE_TIME"));
    int exchangeId = -1;
    if (!ReadExchangeId(error, request, exchangeId))
        return Step::Failed;
    // The server id and the period are bound here; AccountCondition adds its patterns while the
    // statement is put together, which matches the order of the clauses.
    SqlParams params{exchangeId};
    period.Bind(params);
    const QString sql = QStringLiteral("SELECT %1, %2 FROM TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ?").arg(user, key) +
                        period.Clause(QStringLiteral("OWA_ACCESS_DATE_TIME")) + AccountCondition(*request.filter, params) +
                        QStringLiteral(" GROUP BY %1, %2 ORDER BY 2 DESC, 1").arg(user, key);
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.QueryColumns(sql, {&users, &keys}, params)) {
        error.SetMessage(db.GetLastError());
        return Step::Failed;
    }
    // An empty result is passed on as Failed, so the callers stop with false or null while the
    // error record carries the mark for nothing found.
    if (users.isEmpty()) {
        NothingFound(error);
        return Step::Failed;
    }
    return ReportCancelled() ? Step::Cancelled : Step::Go;
}

// The number of distinct users (case of A to Z ignored) of each label, a pair counting for the
// label of its time key; a cancel stops the counting with the counts so far.
void CountUsersPerLabel(const ReportRequest& request, bool byHour, const QStringList& users, const QStringList& keys,
                        const QStringList& labels, QStringList& values)
{
    // One set of users per label. A user with the keys 14:05:09 and 14:40:00 enters the set of
    // hour "14" twice but counts once.
    QHash<QString, QSet<QString>> seen;
    PeriodicPump pump(*request.host);
    for (int i = 0; i < keys.size(); ++i) {
        if (ReportCancelled())
            break;
        pump.Tick();
        QStringList label;
        if (byHour)
            HourName({keys.at(i)}, label);
        else
            WeekdayName({keys.at(i)}, label);
        // A key that yields no label is left out of the counts.
        if (!label.isEmpty())
            seen[label.constFirst()].insert(LowerAscii(users.value(i)));
    }
    // Goes through the given labels rather than the sets found, so the values follow the order of
    // the labels and a label without users gets "0".
    for (const QString& label : labels)
        values << QString::number(seen.value(label).size());
}

QStringList HourLabels()
{
    QStringList labels;
    // Two digits with a leading zero, so 7 becomes "07". The counting looks labels up by exact
    // text, so this form has to agree with what HourName returns.
    for (int h = 0; h < 24; ++h)
        labels << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
    return labels;
}

// The common body of the weekday and hour reports. A true result can come with empty lists,
// because a cancel before the counting returns before anything is appended.
bool BuildUsersPerLabel(CErrorInfo& error, const ReportRequest& request, bool byHour, QStringList& labels,
                        QStringList& values)
{
    switch (OpenOwaSeries(error, request)) {
    case Step::Cancelled:
        return true;
    case Step::Failed:
        return false;
    case Step::Go:
        break;
    }
    TrafficPeriod period;
    if (!ReadFilterPeriod(error, *request.filter, period))
        return false;
    QStringList users, keys;
    switch (ReadUserTimePairs(error, request, byHour, period, users, keys)) {
    case Step::Cancelled:
        return true;
    case Step::Failed:
        return false;
    case Step::Go:
        break;
    }
    // The names must be spelled as WeekdayName returns them, since the counts are found by
    // comparing the text.
    const QStringList own = byHour ? HourLabels()
                                   : QStringList{QStringLiteral("Sunday"),    QStringLiteral("Monday"),
                                                 QStringLiteral("Tuesday"),   QStringLiteral("Wednesday"),
                                                 QStringLiteral("Thursday"),  QStringLiteral("Friday"),
                                                 QStringLiteral("Saturday")};
    // The counting gets the own list and not the caller's, which may already hold entries; so
    // exactly one value is appended for each label appended here.
    labels << own;
    CountUsersPerLabel(request, byHour, users, keys, own, values);
    return true;
}

// ---- report 26 -------------------------------------------------------------------------------

void WriteUserHeading(CGridCtrl* grid, const QString& user)
{
    // Adds a blank row and the heading row below it. In a grid of 3 rows the new ones are 3 and 4,
    // and the heading goes into 4.
    const int row = AddRows(grid, 2) + 1;
    grid->MergeCells(row, 0, row, 1);
    WriteWrappedCell(grid, row, 0, user, 40, 20, 17, 700, false);
    MarkCell(grid, row, 0, HEADING_GROUP);
}

} // namespace

// Lists the users first and then runs one detail query for each of them. A cancel ends with true
// and leaves the rows written so far.
bool BuildOwaResourceRequestReport(CErrorInfo& error, const ReportRequest& request)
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
    const CFilter& filter = *request.filter;
    ResetReportGrid(grid, 3);
    WriteTitleRow(grid, AddRows(grid), TitleWithPeriod(QStringLiteral("Resource request details"), filter), 2);
    if (ReportCancelled())
        return true;
    CMorvikODBCRecordSet& db = *request.recordSet;
    if (!db.IsOpen()) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    if (ReportCancelled())
        return true;
    TrafficPeriod period;
    if (!ReadFilterPeriod(error, filter, period))
        return false;
    int exchangeId = -1;
    if (!ReadExchangeId(error, request, exchangeId))
        return false;
    // This query is narrowed by server and accounts but not by the period, so a user whose
    // requests all lie outside the period still gets a heading and column headers, with no rows
    // below.
    SqlParams params{exchangeId};
    const QString condition = AccountCondition(filter, params);
    QStringList users;
    if (!db.QueryColumn(QStringLiteral("Select Distinct %1 from TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ?").arg(kOwaUser) +
                            condition + QStringLiteral(" ORDER BY 1"),
                        users, params)) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    if (users.isEmpty())
        return NothingFound(error);

    // A cancel leaves the loop instead of the function, so the grid is still redrawn with what it
    // holds.
    for (const QString& user : users) {
        if (ReportCancelled())
            break;
        request.host->PumpMessages();
        WriteUserHeading(grid, user);
        SetColumnWidths(grid, {400, 100, 150});
        error.m_nCode = 1;
        WriteColumnHeaders(grid, AddRows(grid), {QStringLiteral("Query"), QStringLiteral("Method"), QStringLiteral("Date")});
        // Here the user is bound before the server id, the reverse of the list query, because the
        // comparison with the user comes first in this statement.
        SqlParams detailParams{user, exchangeId};
        period.Bind(detailParams);
        QStringList paths, methods, times;
        request.host->PumpMessages();
        // DISTINCT shows requests with the same path, method and time once. The rows are sorted by
        // time, then by path and method.
        if (!db.FetchOwaRows(QStringLiteral("SELECT DISTINCT [dbo].[GetPathNameByID](OWA_ACCESS_URl_STEAM_ID), OWA_METHOD, "
                                            "OWA_ACCESS_DATE_TIME FROM TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE %1 = ? AND "
                                            "EXCHANGE_ID = ?")
                                     .arg(kOwaUser) +
                                 period.Clause(QStringLiteral("OWA_ACCESS_DATE_TIME")) + QStringLiteral(" ORDER BY 3, 1, 2"),
                             26, {&paths, &methods, &times}, 3, detailParams)) {
            error.SetMessage(db.GetLastError());
            return false;
        }
        for (int i = 0; i < paths.size() && !ReportCancelled(); ++i) {
            const int row = AddRows(grid);
            // Plus signs are shown as blanks. The change is made on a copy of the path, which is
            // then wrapped at 60 characters.
            WriteWrappedBodyCell(grid, row, 0, QString(paths.at(i)).replace(QLatin1Char('+'), QLatin1Char(' ')), 60, 16);
            WriteBodyCell(grid, row, 1, methods.value(i));
            WriteBodyCell(grid, row, 2, ReportDateTimeText(times.value(i)));
        }
    }
    RedrawReportGrid(grid);
    return true;
}

// The caller should pass days and counts empty or at least equally long, because a position taken
// from days is used to reach into counts.
std::unique_ptr<ChartSeriesSet> BuildOwaUsageGrowthReport(CErrorInfo& error, const ReportRequest& request,
                                                          QStringList& days, QStringList& counts, QString& start,
                                                          QString& end)
{
    // Cancel and failure both end in null here; only the error record tells them apart.
    if (OpenOwaSeries(error, request) != Step::Go)
        return nullptr;
    const CFilter& filter = *request.filter;
    QString first = filter.GetStartDate();
    QString last = filter.GetEndDate();
    // Only the all-dates case writes start and end; with a period in the filter the caller's two
    // texts stay untouched.
    if (filter.m_bAllDates) {
        LastThirtyDays(QDate::currentDate(), first, last);
        start = first;
        end = last;
    }
    TrafficPeriod period;
    if (!ReadWholeDays(error, first, last, period))
        return nullptr;
    QStringList users, keys;
    if (ReadUserTimePairs(error, request, false, period, users, keys) != Step::Go)
        return nullptr;
    // The pairs are distinct per user and day: the rows of a day are its users.
    QHash<QString, int> dayIndex;
    PeriodicPump pump(*request.host);
    for (const QString& key : keys) {
        if (ReportCancelled())
            return nullptr;
        pump.Tick();
        // Only the first ten characters, the day itself, serve as the key, so any text behind them
        // cannot split a day into several entries.
        const QString day = key.left(10);
        const auto it = dayIndex.constFind(day);
        if (it != dayIndex.constEnd()) {
            // The count is kept as text and raised through a number: three rows of one day give
            // "1", "2" and "3".
            counts[it.value()] = QString::number(counts.at(it.value()).toInt() + 1);
        } else {
            dayIndex.insert(day, int(days.size()));
            days << day;
            counts << QStringLiteral("1");
        }
    }
    auto series = std::make_unique<ChartSeriesSet>();
    // Receives the bounds as well as the days found, since days without use do not appear in the
    // lists.
    FillDailyCountSeries(days, counts, first, last, *series);
    return series;
}

bool BuildDailyOwaUserUsageReport(CErrorInfo& error, const ReportRequest& request, QStringList& labels,
                                  QStringList& values)
{
    return BuildUsersPerLabel(error, request, false, labels, values);
}

bool BuildHourlyOwaUserUsageReport(CErrorInfo& error, const ReportRequest& request, QStringList& labels,
                                   QStringList& values)
{
    // The flag selects the time of day as key and the 24 hour labels.
    return BuildUsersPerLabel(error, request, true, labels, values);
}
