/*
 * Wraps the scan's database connection and one record set on it. Statements without results go
 * through ExecuteSQL; lookups go through ReadColumn, which hands the first column of each row to a
 * callback. Both leave the reason for a failure in m_strLastError.
 */
#include "data/MorvikDatabase.h"

#include "data/DatabaseSteps.h"
#include "platform/sqlserver/SqlDateTime.h"

// OUTPUT returns the new row's SCAN_ID as a result row, so this has to be run as a query that
// reads it; ExecuteSQL would report only success.
const char* const CMorvikDatabase::kInsertScanInfoSql =
    "INSERT INTO TOLVANE_TBL_SCAN_INFO OUTPUT INSERTED.SCAN_ID VALUES (?, ?, ?, ?)";

namespace {

// Identifiers cannot be passed as ? parameters, so they are quoted: a]b becomes [a]]b]. A dotted
// name would become one single identifier.
QString Bracketed(const QString& name)
{
    QString n = name;
    n.replace(QLatin1String("]"), QLatin1String("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

} // namespace

CMorvikDatabase::CMorvikDatabase() : m_pRecordSet(std::make_unique<CRecordsetEx>(&m_database))
{
}

CMorvikDatabase::~CMorvikDatabase()
{
    CloseQuietly(m_pRecordSet.get(), m_database);
}

int CMorvikDatabase::Open(const QString& connectString)
{
    return OpenConnection(m_database, connectString, -1, 40, m_strLastError, 255) ? 1 : 0;
}

bool CMorvikDatabase::ExecuteSQL(const QString& sql, const SqlParams& params)
{
    // A row that an earlier scan stored already is no error.
    const SqlResult result = RunStatement(m_database, sql, params);
    if (result.Succeeded())
        return true;
    m_strLastError = CutErrorText(result.text);
    return false;
}

bool CMorvikDatabase::ReadColumn(const QString& sql, const SqlParams& params,
                                 const std::function<void(const QString&)>& onValue)
{
    // The scan has its own stop flag, tested by its callers between steps.
    ReaderRules rules;
    return ReadRows(*m_pRecordSet, rules, sql, params, 1, [&onValue](const QStringList& row) { onValue(row[0]); },
                    m_strLastError);
}

// Returns -1 both for an unknown server and for a failed query; ReadExchangeId tells the two
// apart.
int CMorvikDatabase::GetExchangeId(const QString& serverName)
{
    int exchangeId = -1;
    return ReadExchangeId(serverName, exchangeId) ? exchangeId : -1;
}

// True with exchangeId -1 means that the query ran but gave no usable id.
bool CMorvikDatabase::ReadExchangeId(const QString& serverName, int& exchangeId)
{
    exchangeId = -1;
    if (!IsOpen())
        return false;
    QStringList values;
    const bool ok = ReadColumn(QStringLiteral("SELECT EXCHANGE_ID FROM TOLVANE_TBL_EXCHANGE WHERE EXCHANGE_NAME = ?"),
                               {SqlParam(serverName)}, [&values](const QString& v) {
                                   // Empty and "*****" values count as no id; the first remaining
                                   // one is used.
                                   if (!v.isEmpty() && v != QLatin1String("*****"))
                                       values.append(v);
                               });
    if (!ok)
        return false;
    if (!values.isEmpty())
        exchangeId = int(LeadingInteger(values.first()));
    return true;
}

bool CMorvikDatabase::GetColumnValue(const QString& table, const QString& whereColumn, const QString& selectColumn,
                                     const QString& whereValue, int exchangeId, QString& value)
{
    if (!IsOpen())
        return false;
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE EXCHANGE_ID = ? AND %3 = ?")
                            .arg(Bracketed(selectColumn), Bracketed(table), Bracketed(whereColumn));
    // The parameters follow the order of the ? marks. Each row overwrites value, so the last one
    // wins, and without rows value keeps what the caller put in.
    return ReadColumn(sql, {exchangeId, SqlParam(whereValue)}, [&value](const QString& v) { value = v; });
}

bool CMorvikDatabase::QueryValue(const QString& sql, QString& value, const SqlParams& params)
{
    if (!IsOpen())
        return false;
    // As in GetColumnValue, the last row wins, so the query should select a single row.
    return ReadColumn(sql, params, [&value](const QString& v) { value = v; });
}
