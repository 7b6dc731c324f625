/*
 * Supplies the shared steps of the traffic reports, from the checks before a run to the cells of
 * the finished grid. A builder can end early on the settings check, then read users or totals
 * through a record set it passes in, with the period appended to the SQL as a clause and its
 * values bound after the others. Results come back as text lists or whole numbers, which the text
 * helpers turn into report wording and the grid helpers write with fixed fonts and heading marks.
 * Nothing is kept between calls: the state lives in the caller's request, record set and grid.
 */
#include "reports/usage/TrafficSteps.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/Utilities.h"
#include "gridctrl/GridCtrl.h"
#include "platform/sqlserver/SqlDateTime.h"
#include "platform/sqlserver/SqlEngine.h"

QString TrafficPeriod::ProcedureStart() const
{
    return all ? QString() : bounds.from.date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(" 00:00:00.000");
}

QString TrafficPeriod::ProcedureEnd() const
{
    // The upper bound lies on the day after the last reported day, so one day is taken off: a
    // bound of 2024-04-01 gives "20240331 23:59:59.000".
    return all ? QString()
               : bounds.to.date().addDays(-1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(" 23:59:59.000");
}

void LastThirtyDays(const QDate& today, QString& start, QString& end)
{
    // Today counts as one of the thirty days, hence 29 back: 2024-03-15 gives "2-15-2024" to
    // "3-15-2024", month and day without leading zeros.
    const QDate first = today.addDays(-29);
    start = QStringLiteral("%1-%2-%3").arg(first.month()).arg(first.day()).arg(first.year());
    end = QStringLiteral("%1-%2-%3").arg(today.month()).arg(today.day()).arg(today.year());
}

QString TitleWithPeriod(const QString& title, const CFilter& filter)
{
    if (filter.m_bAllDates)
        return title;
    return title + QStringLiteral(" from ") + filter.GetStartDate() + QStringLiteral(" to ") + filter.GetEndDate();
}

// Callers must test whether a value is present before reading it: an optional that holds false
// still converts to true in a condition. An empty optional means carry on.
std::optional<bool> CheckSqlReportSettings(const ReportRequest& request)
{
    const SettingsCopy copy = CopyServerSettings(*request.settings);
    if (copy.directoryServer.isEmpty())
        return false;
    if (ReportCancelled())
        return true;
    if (!OfferSetupWizard(request))
        return false;
    return std::nullopt;
}

bool ReadServerUsers(CMorvikODBCRecordSet& db, int exchangeId, ServerUsers& out)
{
    // DISTINCT covers all three columns, so a user with two addresses yields two entries with the
    // same name and id. Entries at one index of the three lists belong together.
    return db.QueryThreeColumns(
        QStringLiteral("SELECT DISTINCT EXCHANGE_USER_NAME, EXCHANGE_USER_MAIL_ADDRESS ,EXCHANGE_USER_ID FROM "
                       "TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO where EXCHANGE_ID = ? AND IS_EXCHANGE_GROUP_MAIL_ADDRESS = 0 "
                       "Order by EXCHANGE_USER_NAME"),
        out.names, out.addresses, out.ids, {exchangeId});
}

bool IsSelectedUser(const CFilter& filter, const QString& name)
{
    int index = 0;
    return filter.m_bAllUsers || FindStringInArray(filter.m_arrUserNames, name, index);
}

QString UserAddressIdsSubquery()
{
    // The parentheses are part of the text. Its two markers take their place among those of the
    // surrounding statement, so their values must be bound at that position.
    return QStringLiteral(
        "(SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ? AND IS_EXCHANGE_USER_ID = ?)");
}

bool ReadTrafficTypeTotals(CMorvikODBCRecordSet& db, int exchangeId, const TrafficPeriod& period,
                           TrafficKindTotals& totals)
{
    // The kinds in the order of TrafficType. An address belongs to a user or group of the
    // server when its owner id is above 0, to none when it is 0 or the address is no address
    // of the server (an owner id below 0 is neither).
    static const char* const kinds[] = {
        "M.SCAN_LOG_EVENT_ID = 1027 AND R.IS_EXCHANGE_USER_ID > 0",
        "M.SCAN_LOG_EVENT_ID = 1027 AND (R.IS_EXCHANGE_USER_ID IS NULL OR R.IS_EXCHANGE_USER_ID = 0)",
        "M.SCAN_LOG_EVENT_ID = 1028 AND R.IS_EXCHANGE_USER_ID > 0 AND S.IS_EXCHANGE_USER_ID > 0",
        "M.SCAN_LOG_EVENT_ID = 1028 AND R.IS_EXCHANGE_USER_ID > 0 AND (S.IS_EXCHANGE_USER_ID IS NULL OR "
        "S.IS_EXCHANGE_USER_ID = 0)",
    };
    // The four totals are counted in one pass over the rows, without grouping them (a group
    // by would sort every row first).
    QStringList sums;
    // One arg call fills both %1 markers, giving each kind a count column followed by a bytes
    // column. Without an ELSE the bytes sum is NULL when no row matches.
    for (const char* kind : kinds)
        sums << QStringLiteral("SUM(CASE WHEN %1 THEN 1 ELSE 0 END) , SUM(CASE WHEN %1 THEN M.SCAN_LOG_TOTAL_BYTES END)")
                    .arg(QLatin1String(kind));
    // Both texts go in through a single arg call, so inserted text is not searched for markers
    // again. The unary plus leaves the id's value unchanged, so either form selects the same rows.
    const QString sql =
        QStringLiteral("SELECT %1 FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M LEFT JOIN TOLVANE_TBL_SENDER_ADDRESS S ON "
                       "S.SENDER_ID = M.SCAN_LOG_SENDER_ADD_ID AND S.EXCHANGE_ID = ? LEFT JOIN TOLVANE_TBL_SENDER_ADDRESS R "
                       "ON R.SENDER_ID = M.SCAN_LOG_RECIP_ADD_ID AND R.EXCHANGE_ID = ? WHERE %2 = ? AND "
                       "(M.SCAN_LOG_EVENT_ID = 1027 OR M.SCAN_LOG_EVENT_ID = 1028)")
            .arg(sums.join(QStringLiteral(" , ")),
                 period.all ? QStringLiteral("+M.EXCHANGE_ID") : QStringLiteral("M.EXCHANGE_ID")) +
        period.Clause(QStringLiteral("M.SCAN_LOG_ORIGINATION_TIME"));
    // Values follow the order of the markers: the sender join, the recipient join, the WHERE test,
    // then those of the period clause.
    SqlParams params{exchangeId, exchangeId, exchangeId};
    period.Bind(params);
    // Cleared before the query, so a failed one leaves zeros and not the totals of an earlier
    // call.
    totals = TrafficKindTotals();
    const auto read = [&totals](const SqlValueView* v, int n) {
        // Kind k sits in columns 2k and 2k + 1, so k = 2 reads columns 4 and 5. The second test
        // stops before a pair that the row does not hold in full.
        for (int k = 0; k < 4 && 2 * k + 1 < n; ++k) {
            totals.count[k] = WholeNumber(v[2 * k]);
            totals.bytes[k] = WholeNumber(v[2 * k + 1]);
        }
    };
    return db.QueryRowViews(sql, 8, read, params);
}

// ---- grid pieces ---------------------------------------------------------------------------

void WriteItemHeading(CGridCtrl* grid, int row, int lastColumn, const QString& text, int charsPerLine,
                      int lineHeight, int heightCharsPerLine)
{
    grid->MergeCells(row, 0, row, lastColumn);
    WriteWrappedCell(grid, row, 0, text, charsPerLine, lineHeight, 17, 700, false, heightCharsPerLine);
    MarkCell(grid, row, 0, HEADING_GROUP);
}

void WriteSectionHeading(CGridCtrl* grid, int row, const QString& text)
{
    WriteCell(grid, row, 0, text, 17, 700);
    MarkCell(grid, row, 0, HEADING_GROUP);
}

void WriteColumnHeaders(CGridCtrl* grid, int row, const QStringList& headers, int weight)
{
    for (int col = 0; col < headers.size(); ++col) {
        WriteCell(grid, row, col, headers.at(col), 13, weight, true);
        MarkCell(grid, row, col, HEADING_COLUMN);
    }
}

void SetColumnWidths(CGridCtrl* grid, const QList<int>& widths)
{
    // Columns beyond the end of the list keep the width they have.
    for (int col = 0; col < widths.size(); ++col)
        grid->SetColumnWidth(col, widths.at(col));
}

void WriteBodyCell(CGridCtrl* grid, int row, int column, const QString& text)
{
    WriteCell(grid, row, column, text, 13, 400);
}

void WriteWrappedBodyCell(CGridCtrl* grid, int row, int column, const QString& text, int charsPerLine, int lineHeight)
{
    WriteWrappedCell(grid, row, column, text, charsPerLine, lineHeight, 13, 400, false);
}

bool WriteRowBlock(CGridCtrl* grid, int count, const std::function<void(int row, int index)>& write)
{
    if (count <= 0)
        return true;
    const int first = AddRows(grid, count);
    for (int i = 0; i < count; ++i) {
        if (ReportCancelled()) {
            // Rows before first + i are already written and stay. With first = 10 and a cancel at
            // i = 3, the grid is cut to 13 rows, ending with row 12.
            grid->SetRowCount(first + i);
            return false;
        }
        write(first + i, i);
    }
    return true;
}

QString ReportDateTimeText(const QString& dbDateTime)
{
    // Cutting to 19 characters drops fractions of a second, so "1900-01-01 00:00:00.000" also
    // matches the no-date value.
    const QStringView toSecond = QStringView(dbDateTime).left(19);
    QString out;
    if (toSecond != QLatin1String("1900-01-01 00:00:00"))
        FormatDbDateTime(toSecond, out);
    return out;
}

QString ReportDayText(const QString& dbDay)
{
    // Only the date part is compared, so any time on 1900-01-01 counts as no date here, whereas
    // ReportDateTimeText requires midnight.
    const QStringView day = QStringView(dbDay).left(10);
    QString out;
    if (day != QLatin1String("1900-01-01"))
        FormatDbDateTime(day, out);
    return out;
}

QString ByteSizeText(const QString& bytes)
{
    QString out;
    return FormatByteSize(out, bytes);
}

qint64 WholeNumber(const SqlValueView& v)
{
    // Values not held as integers go through their text, where reading stops at the first
    // character that is no digit: "12.50" gives 12.
    return v.kind == SqlValueView::Kind::Integer ? v.integer : LeadingInteger(v.ToString());
}
