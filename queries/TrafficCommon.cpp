#include "queries/TrafficCommon.h"

#include "data/CancelFlag.h"
#include "data/ConnectionRepair.h"
#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "platform/sqlserver/SqlDateTime.h"
#include "platform/win/ErrorText.h"
#include "queries/TrafficQueryHost.h"

#include <limits>

QString QueryPeriod::Clause(const QString& column) const
{
    if (all)
        return QString();
    return QStringLiteral(" AND %1 >= ? AND %1 < ?").arg(column);
}

void QueryPeriod::Bind(SqlParams& params) const
{
    if (all)
        return;
    params << SqlParam(bounds.from) << SqlParam(bounds.to);
}

bool ReadQueryPeriod(const CFilter& filter, QueryPeriod& out, CErrorInfo& error)
{
    out = QueryPeriod();
    if (filter.m_bAllDates)
        return true;
    out.all = false;
    out.bounds = WholeDaysPeriod(filter.GetStartDate(), filter.GetEndDate());
    if (out.bounds.IsValid())
        return true;
    error.SetMessage(QStringLiteral("Please select valid date range. End date can not be lesser then the Start date."));
    return false;
}

bool CheckQueryConnection(CMorvikODBCRecordSet& db, ITrafficQueryHost& host)
{
    return RepairReportConnection(db, [&host] { return host.EnsureConnection(); },
                                  [&host] { return host.ReloadConnectionSettings(); });
}

bool IsMailAddress(const QString& text)
{
    return text.indexOf(QLatin1Char('@')) > 0;
}

int LeadingInt32(const QString& text)
{
    const qint64 v = LeadingInteger(text);
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

QString UserIdentities::Lookup(bool byAddress, const QString& text)
{
    QHash<QString, QString>& cache = byAddress ? m_byAddress : m_byName;
    auto it = cache.constFind(text);
    if (it != cache.constEnd())
        return it.value();
    QString found;
    if (m_db->IsOpen()) {
        // The first row of the user's records (the oldest when a name is listed twice).
        const QString sql = byAddress
            ? QStringLiteral("SELECT EXCHANGE_USER_NAME FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO WHERE "
                             "EXCHANGE_ID = ? AND EXCHANGE_USER_MAIL_ADDRESS = ? ORDER BY EXCHANGE_USER_ID")
            : QStringLiteral("SELECT EXCHANGE_USER_MAIL_ADDRESS FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO WHERE "
                             "EXCHANGE_ID = ? AND EXCHANGE_USER_NAME = ? ORDER BY EXCHANGE_USER_ID");
        QStringList values;
        if (m_db->QueryColumn(sql, values, {m_nExchangeId, text}) && !values.isEmpty())
            found = values.first();
    }
    cache.insert(text, found);
    return found;
}

bool UserIdentities::LookupUserMailAddress(const QString& name, QString& address)
{
    if (name.isEmpty() || m_db == nullptr || name == QLatin1String("-"))
        return false;
    if (IsMailAddress(name)) {
        address = name;
        return true;
    }
    const QString found = Lookup(false, name);
    if (!found.isEmpty())
        address = found;
    return true;
}

bool UserIdentities::LookupOtherUserIdentity(const QString& identity, QString& other)
{
    if (identity.isEmpty() || m_db == nullptr)
        return false;
    const QString found = Lookup(IsMailAddress(identity), identity);
    if (!found.isEmpty())
        other = found;
    return true;
}

bool RunColumnQuery(CErrorInfo& error, CMorvikODBCRecordSet* db, const QString& sql, QStringList& values,
                    const SqlParams& params)
{
    if (sql.isEmpty() || db == nullptr) {
        error.SetMessage(QStringLiteral("Null value."));
        return false;
    }
    if (!db->IsOpen() || !db->QueryColumn(sql, values, params)) {
        error.SetMessage(db->GetLastError());
        return false;
    }
    return true;
}

bool ReadRows(CErrorInfo& error, CMorvikODBCRecordSet& db, const QString& sql, const SqlParams& params,
              QList<QStringList>& columns, int columnCount)
{
    columns = QList<QStringList>(columnCount);
    QList<QStringList*> lists;
    for (QStringList& c : columns)
        lists.append(&c);
    if (!db.QueryColumns(sql, lists, params)) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    // A cancel inside a row leaves the later columns one value short.
    qsizetype rows = columns.isEmpty() ? 0 : columns.first().size();
    for (const QStringList& c : columns)
        rows = std::min(rows, c.size());
    for (QStringList& c : columns)
        c.resize(rows);
    return true;
}

QString AddressIdsNamed(int exchangeId, const QStringList& texts, SqlParams& params)
{
    QStringList markers;
    SqlParams named;
    for (const QString& t : texts) {
        if (t.isEmpty())
            continue;
        named << SqlParam(t);
        markers << QStringLiteral("?");
    }
    params << SqlParam(exchangeId);
    if (markers.isEmpty())
        return QStringLiteral("(SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ? AND 1 = 0)");
    params << named;
    return QStringLiteral("(SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ? AND "
                          "SENDER_ADDRESS IN (%1))")
        .arg(markers.join(QStringLiteral(", ")));
}

QVariant DateCell(const QString& text)
{
    QDateTime value;
    ParseDbDateTime(QStringView(text).left(10), QStringView(text).right(12), value);
    if (!value.isValid())
        return QString();
    return value;
}

QVariant NumberCell(const QString& text)
{
    return LeadingInt32(text);
}
