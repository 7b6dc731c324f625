#include "data/MorvikDatabase.h"

#include "data/MorvikODBCRecordSet.h"
#include "platform/sqlserver/SqlDateTime.h"

const char* const CMorvikDatabase::kInsertScanInfoSql =
    "INSERT INTO TOLVANE_TBL_SCAN_INFO OUTPUT INSERTED.SCAN_ID "
    "VALUES (CAST(CONVERT(VarChar(19), ?, 111) AS DateTime), ?, ?, ?)";

namespace {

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
    try {
        if (m_pRecordSet && m_pRecordSet->IsOpen())
            m_pRecordSet->Close();
        m_pRecordSet.reset();
        if (m_database.IsOpen())
            m_database.Close();
    } catch (...) {
    }
}

int CMorvikDatabase::Open(const QString& connectString)
{
    try {
        if (!m_database.OpenEx(connectString, CDatabase::noOdbcDialog))
            return 0;
        m_database.SetQueryTimeout(40);
        return 1;
    } catch (const CDBException& e) {
        m_strLastError = CutErrorText(e.m_strError);
        return 0;
    }
}

bool CMorvikDatabase::ExecuteSQL(const QString& sql, const SqlParams& params)
{
    try {
        m_database.ExecuteSQL(sql, params);
        return true;
    } catch (const CDBException& e) {
        if (e.m_strError.contains(QLatin1String("Violation of PRIMARY KEY constraint")))
            return true;
        m_strLastError = CutErrorText(e.m_strError);
        return false;
    }
}

bool CMorvikDatabase::ReadColumn(const QString& sql, const SqlParams& params,
                                 const std::function<void(const QString&)>& onValue)
{
    try {
        if (m_pRecordSet->IsOpen())
            m_pRecordSet->Close();
        m_pRecordSet->SetParameters(params);
        m_pRecordSet->Open(CRecordset::forwardOnly, sql);
        const bool hasColumns = m_pRecordSet->GetODBCFieldCount() > 0;
        while (!m_pRecordSet->IsEOF()) {
            if (hasColumns) {
                QString v;
                m_pRecordSet->GetFieldValue(0, v);
                onValue(v);
            }
            try {
                m_pRecordSet->MoveNext();
            } catch (const CDBException& e) {
                // A failed move ends the reading with what was read.
                m_strLastError = CutErrorText(e.m_strError);
                break;
            }
        }
        m_pRecordSet->Close();
        return true;
    } catch (const CDBException& e) {
        m_strLastError = CutErrorText(e.m_strError);
        m_pRecordSet->Close();
        return false;
    }
}

int CMorvikDatabase::GetExchangeId(const QString& serverName)
{
    if (!IsOpen())
        return -1;
    QStringList values;
    const bool ok = ReadColumn(QStringLiteral("SELECT EXCHANGE_ID FROM TOLVANE_TBL_EXCHANGE WHERE EXCHANGE_NAME = ?"),
                               {SqlParam(serverName)}, [&values](const QString& v) {
                                   if (!v.isEmpty() && v != QLatin1String("*****"))
                                       values.append(v);
                               });
    if (!ok || values.isEmpty())
        return -1;
    return int(LeadingInteger(values.first()));
}

bool CMorvikDatabase::GetColumnValue(const QString& table, const QString& whereColumn, const QString& selectColumn,
                                     const QString& whereValue, int exchangeId, QString& value)
{
    if (!IsOpen())
        return false;
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE EXCHANGE_ID = ? AND %3 = ?")
                            .arg(Bracketed(selectColumn), Bracketed(table), Bracketed(whereColumn));
    return ReadColumn(sql, {exchangeId, SqlParam(whereValue)}, [&value](const QString& v) { value = v; });
}

bool CMorvikDatabase::QueryValue(const QString& sql, QString& value, const SqlParams& params)
{
    if (!IsOpen())
        return false;
    return ReadColumn(sql, params, [&value](const QString& v) { value = v; });
}
