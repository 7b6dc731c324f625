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
    return all ? QString()
               : bounds.to.date().addDays(-1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(" 23:59:59.000");
}

void LastThirtyDays(const QDate& today, QString& start, QString& end)
{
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
    return QStringLiteral(
        "(SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ? AND IS_EXCHANGE_USER_ID = ?)");
}

void ReadFirstAndLastAddressId(CMorvikODBCRecordSet& db, int exchangeId, const QString& userId, int& first, int& last)
{
    first = last = 0;
    QStringList ids;
    if (!db.QueryColumn(QStringLiteral("SELECT DISTINCT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS where EXCHANGE_ID = ? "
                                       "AND IS_EXCHANGE_USER_ID = ? ORDER BY SENDER_ID"),
                        ids, {exchangeId, userId.toInt()}) ||
        ids.isEmpty())
        return;
    first = ids.constFirst().toInt();
    last = ids.constLast().toInt();
}

bool ReadTrafficTypeTotal(CMorvikODBCRecordSet& db, int exchangeId, const TrafficPeriod& period, TrafficType type,
                          qint64& count, qint64& bytes)
{
    const QString exchangeUser = QStringLiteral("[dbo].[ISEXCHANGEUSER](%1 , ?) > 0");
    const QString internetUser = QStringLiteral("([dbo].[IsInternetUser](%1 ,?) IS NULL OR [dbo].[IsInternetUser](%1 ,?) = 0)");
    const QString sender = QStringLiteral("SCAN_LOG_SENDER_ADD_ID");
    const QString recipient = QStringLiteral("SCAN_LOG_RECIP_ADD_ID");
    QString condition;
    switch (type) {
    case TrafficType::SentExchange:
        condition = QStringLiteral("SCAN_LOG_EVENT_ID = 1027 And ") + exchangeUser.arg(recipient);
        break;
    case TrafficType::SentInternet:
        condition = QStringLiteral("SCAN_LOG_EVENT_ID = 1027 And ") + internetUser.arg(recipient);
        break;
    case TrafficType::ReceivedExchange:
        condition = QStringLiteral("SCAN_LOG_EVENT_ID = 1028 And ") + exchangeUser.arg(sender) + QStringLiteral(" AND ") +
                    exchangeUser.arg(recipient);
        break;
    case TrafficType::ReceivedInternet:
        condition = QStringLiteral("SCAN_LOG_EVENT_ID = 1028 And ") + exchangeUser.arg(recipient) + QStringLiteral(" AND ") +
                    internetUser.arg(sender);
        break;
    }
    // Every marker of the condition takes the Exchange id, as does the table's own column.
    SqlParams params(condition.count(QLatin1Char('?')) + 1, SqlParam(exchangeId));
    period.Bind(params);
    QStringList counts, sums;
    if (!db.QueryTwoColumns(QStringLiteral("SELECT Count(SCAN_LOG_RECIP_ADD_ID) , SUM(SCAN_LOG_TOTAL_BYTES) FROM "
                                           "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE EXCHANGE_ID = ? And ") +
                                condition + period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME")),
                            counts, sums, params))
        return false;
    count = counts.value(0).toLongLong();
    bytes = sums.value(0).toLongLong();
    return true;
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
            grid->SetRowCount(first + i);
            return false;
        }
        write(first + i, i);
    }
    return true;
}

QString ReportDateTimeText(const QString& dbDateTime)
{
    const QStringView toSecond = QStringView(dbDateTime).left(19);
    QString out;
    if (toSecond != QLatin1String("1900-01-01 00:00:00"))
        FormatDbDateTime(toSecond, out);
    return out;
}

QString ReportDayText(const QString& dbDay)
{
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
    return v.kind == SqlValueView::Kind::Integer ? v.integer : LeadingInteger(v.ToString());
}
