#include "data/MorvikODBCRecordSet.h"

#include "data/CancelFlag.h"
#include "data/ConnectionStrings.h"
#include "platform/sqlserver/SqlDateTime.h"
#include "platform/ui/MessageBox.h"

#include <new>

namespace {

constexpr int kRowsetSize = 1000;

bool Cancelled()
{
    return g_bCancelRequested.load(std::memory_order_relaxed);
}

bool IsDash(const QString& s)
{
    return s.compare(QLatin1String("-"), Qt::CaseInsensitive) == 0;
}

const char* const kConnectionTerminated =
    "Unspecified error occurred on SQL Server. Connection may have been terminated by the server.";

} // namespace

QString CutErrorText(const QString& text, int max)
{
    return text.size() > max ? text.left(max) : text;
}

CMorvikODBCRecordSet::CMorvikODBCRecordSet() : m_pRecordSet(std::make_unique<CRecordsetEx>(&m_database))
{
}

CMorvikODBCRecordSet::~CMorvikODBCRecordSet()
{
    try {
        if (m_pRecordSet && m_pRecordSet->IsOpen())
            m_pRecordSet->Close();
        m_pRecordSet.reset();
        if (m_database.IsOpen())
            m_database.Close();
    } catch (...) {
        // A destructor does not report.
    }
}

bool CMorvikODBCRecordSet::Open(const QString& connectString, int loginTimeout, int queryTimeout)
{
    try {
        m_database.SetLoginTimeout(DWORD(std::max(0, loginTimeout)));
        m_database.SetQueryTimeout(DWORD(std::max(0, queryTimeout)));
        if (!m_database.OpenEx(connectString, CDatabase::noOdbcDialog))
            return false;
        m_database.SetQueryTimeout(DWORD(std::max(0, queryTimeout)));
        return true;
    } catch (const CDBException& e) {
        m_strLastError = CutErrorText(e.m_strError);
        return false;
    }
}

bool CMorvikODBCRecordSet::IsOpen() const
{
    return m_database.IsOpen();
}

bool CMorvikODBCRecordSet::Close()
{
    try {
        if (m_pRecordSet->IsOpen())
            m_pRecordSet->Close();
        m_database.Close();
        return true;
    } catch (const std::bad_alloc& e) {
        m_strLastError = QString::fromLatin1(e.what());
        ShowProductMessage(QStringLiteral("Close connection Fail."), MB_ICONERROR);
        return false;
    } catch (const CDBException& e) {
        // The connection is gone either way.
        m_strLastError = CutErrorText(e.m_strError);
        return true;
    }
}

bool CMorvikODBCRecordSet::ExecuteSQL(const QString& sql, const SqlParams& params)
{
    try {
        m_database.ExecuteSQL(sql, params);
        return true;
    } catch (const CDBException& e) {
        m_strLastError = CutErrorText(e.m_strError);
        return false;
    }
}

bool CMorvikODBCRecordSet::ListDatabases(const QString& server, int windowsLogin, const QString& user,
                                         const QString& password, QStringList& names)
{
    CDatabase database;
    try {
        database.OpenEx(BuildServerConnectionString(server, windowsLogin == 1, user, password), CDatabase::noOdbcDialog);
        CRecordsetEx records(&database);
        records.Open(CRecordset::forwardOnly, QStringLiteral("SELECT name FROM master.dbo.sysdatabases ORDER BY 1"));
        while (!records.IsEOF()) {
            QString name;
            records.GetFieldValue(0, name);
            names.append(name);
            records.MoveNext();
        }
        records.Close();
        database.Close();
        return true;
    } catch (const CDBException& e) {
        m_strLastError = CutErrorText(e.m_strError);
        try {
            database.Close();
        } catch (...) {
        }
        return false;
    }
}

bool CMorvikODBCRecordSet::RunReader(const ReaderRules& rules, const QString& sql, const SqlParams& params,
                                     int columns, const std::function<void(const QStringList&)>& onRow)
{
    if (rules.cancelBeforeOpen && Cancelled())
        return rules.resultOnCancelBeforeOpen;
    if (!IsOpen())
        return false;
    try {
        if (m_pRecordSet->IsOpen())
            m_pRecordSet->Close();
        m_pRecordSet->SetParameters(params);
        m_pRecordSet->Open(rules.openType, sql, rules.options);
        while (!m_pRecordSet->IsEOF() && !Cancelled()) {
            QStringList row;
            bool partial = false;
            for (int c = 0; c < columns; ++c) {
                QString value;
                m_pRecordSet->GetFieldValue(short(c), value);
                row.append(value);
                if (rules.cancelAfterColumn && Cancelled()) {
                    partial = true;
                    break;
                }
            }
            if (rules.cancelAfterRead && Cancelled())
                break;
            onRow(row);
            if (partial)
                break;
            try {
                m_pRecordSet->MoveNext();
            } catch (const CDBException& e) {
                // A failed move ends the reading with the rows read so far.
                m_strLastError = CutErrorText(e.m_strError);
                break;
            }
            if (rules.cancelAfterMove && Cancelled())
                break;
        }
        m_pRecordSet->Close();
        return true;
    } catch (const CDBException& e) {
        m_strLastError = CutErrorText(e.m_strError);
        m_pRecordSet->Close();
        return false;
    }
}

bool CMorvikODBCRecordSet::GetTableColumn(const QString& table, int n, QStringList& out)
{
    out.clear();
    if (!IsOpen())
        return false;
    ReaderRules rules;
    QString name = table;
    name.replace(QLatin1String("]"), QLatin1String("]]"));
    return RunReader(rules, QStringLiteral("SELECT * FROM [") + name + QLatin1Char(']'), {}, n + 1,
                     [&out, n](const QStringList& row) { out.append(row.value(n)); });
}

int CMorvikODBCRecordSet::GetRecordCount(const QString& sql, const SqlParams& params)
{
    ReaderRules rules;
    rules.openType = CRecordset::dynamic;
    int count = 0;
    if (!RunReader(rules, sql, params, 0, [&count](const QStringList&) { ++count; }))
        return 0;
    return count;
}

bool CMorvikODBCRecordSet::QueryColumn(const QString& sql, QStringList& out, const SqlParams& params)
{
    ReaderRules rules;
    rules.openType = CRecordset::dynamic;
    rules.cancelBeforeOpen = false;
    return RunReader(rules, sql, params, 1, [&out](const QStringList& row) {
        const QString& v = row[0];
        if (!v.isEmpty() && v != QLatin1String("*****"))
            out.append(v);
    });
}

bool CMorvikODBCRecordSet::QueryTwoColumns(const QString& sql, QStringList& a0, QStringList& a1,
                                           const SqlParams& params)
{
    ReaderRules rules;
    rules.cancelAfterRead = true;
    rules.cancelAfterMove = true;
    return RunReader(rules, sql, params, 2, [&](const QStringList& row) {
        a0.append(row[0]);
        a1.append(row[1]);
    });
}

bool CMorvikODBCRecordSet::QueryTwoColumnsReadOnly(const QString& sql, QStringList& a0, QStringList& a1,
                                                   const SqlParams& params)
{
    ReaderRules rules;
    rules.options = CRecordset::readOnly;
    rules.cancelAfterRead = true;
    rules.cancelAfterMove = true;
    return RunReader(rules, sql, params, 2, [&](const QStringList& row) {
        a0.append(row[0]);
        a1.append(row[1]);
    });
}

bool CMorvikODBCRecordSet::QueryThreeColumns(const QString& sql, QStringList& a0, QStringList& a1, QStringList& a2,
                                             const SqlParams& params)
{
    ReaderRules rules;
    rules.openType = CRecordset::dynamic;
    return RunReader(rules, sql, params, 3, [&](const QStringList& row) {
        a0.append(row[0]);
        a1.append(row[1]);
        a2.append(row[2]);
    });
}

bool CMorvikODBCRecordSet::QueryFourColumns(const QString& sql, QStringList& a0, QStringList& a1, QStringList& a2,
                                            QStringList& a3, const SqlParams& params)
{
    ReaderRules rules;
    rules.openType = CRecordset::dynamic;
    return RunReader(rules, sql, params, 4, [&](const QStringList& row) {
        a0.append(row[0]);
        a1.append(row[1]);
        a2.append(row[2]);
        a3.append(row[3]);
    });
}

bool CMorvikODBCRecordSet::QueryFiveColumns(const QString& sql, QStringList& a0, QStringList& a1, QStringList& a2,
                                            QStringList& a3, QStringList& a4, const SqlParams& params)
{
    ReaderRules rules;
    rules.openType = CRecordset::dynamic;
    return RunReader(rules, sql, params, 5, [&](const QStringList& row) {
        a0.append(row[0]);
        a1.append(row[1]);
        a2.append(row[2]);
        a3.append(row[3]);
        a4.append(row[4]);
    });
}

bool CMorvikODBCRecordSet::QuerySixColumns(const QString& sql, QStringList& a0, QStringList& a1, QStringList& a2,
                                           QStringList& a3, const SqlParams& params)
{
    ReaderRules rules;
    rules.options = CRecordset::readOnly;
    return RunReader(rules, sql, params, 6, [&](const QStringList& row) {
        a0.append(row[0]);
        a1.append(IsDash(row[5]) ? QStringLiteral("-") : row[1]);
        a2.append(IsDash(row[4]) ? QStringLiteral("-") : row[2]);
        a3.append(row[3]);
    });
}

bool CMorvikODBCRecordSet::QuerySevenColumns(const QString& sql, QStringList& a0, QStringList& a1, QStringList& a2,
                                             QStringList& a3, QStringList& a4, const SqlParams& params)
{
    ReaderRules rules;
    return RunReader(rules, sql, params, 7, [&](const QStringList& row) {
        a0.append(row[0]);
        a1.append(row[1]);
        a2.append(IsDash(row[5]) ? QStringLiteral("-") : row[2]);
        a3.append(IsDash(row[6]) ? QStringLiteral("-") : row[3]);
        a4.append(row[4]);
    });
}

bool CMorvikODBCRecordSet::QueryColumns(const QString& sql, QStringList* arrays, int n, const SqlParams& params)
{
    QList<QStringList*> list;
    for (int i = 0; i < n; ++i)
        list.append(arrays + i);
    return QueryColumns(sql, list, params);
}

bool CMorvikODBCRecordSet::QueryColumns(const QString& sql, const QList<QStringList*>& arrays, const SqlParams& params)
{
    ReaderRules rules;
    rules.openType = CRecordset::dynamic;
    rules.resultOnCancelBeforeOpen = true;
    rules.cancelAfterColumn = true;
    return RunReader(rules, sql, params, int(arrays.size()), [&arrays](const QStringList& row) {
        for (int i = 0; i < row.size(); ++i)
            arrays[i]->append(row[i]);
    });
}

int CMorvikODBCRecordSet::LookupExchangeId(const QString& serverName)
{
    QStringList ids;
    if (!QueryColumn(QStringLiteral("SELECT EXCHANGE_ID FROM TOLVANE_TBL_EXCHANGE WHERE EXCHANGE_NAME = ?"), ids,
                     {SqlParam(serverName)}))
        return -1;
    if (ids.isEmpty())
        return -1;
    return int(LeadingInteger(ids.first()));
}

bool CMorvikODBCRecordSet::FillBulk(CRecordset& records, const QString& sql, const QVector<BulkColumn>& bound,
                                    bool copies, const QList<QStringList*>& arrays, int columnCount)
{
    if (records.IsOpen())
        records.Close();
    records.m_nFields = columnCount;
    records.SetRowsetSize(kRowsetSize);
    try {
        records.Open(CRecordset::forwardOnly, sql, CRecordset::useMultiRowFetch | CRecordset::readOnly);
    } catch (const CDBException& e) {
        m_strLastError = CutErrorText(e.m_strError, 1023);
        return false;
    }
    const int columns = std::min<int>({int(bound.size()), std::max(columnCount, 0), int(arrays.size())});
    try {
        while (!records.IsEOF()) {
            const DWORD fetched = records.GetRowsFetched();
            for (WORD row = 1; row <= fetched; ++row) {
                // A row that failed to convert is left out of every list alike.
                if (!copies || records.GetRowStatus(row) == SqlRowStatus::Error)
                    continue;
                for (int c = 0; c < columns; ++c)
                    arrays[c]->append(records.GetBulkValue(row, c));
            }
            if (fetched < DWORD(kRowsetSize))
                break;
            try {
                records.MoveNext();
            } catch (const CDBException&) {
                m_strLastError = QString::fromLatin1(kConnectionTerminated);
                records.Close();
                return true;
            }
        }
    } catch (const std::exception& e) {
        m_strLastError = CutErrorText(QString::fromUtf8(e.what()), 1024);
        records.Close();
        return false;
    }
    records.Close();
    return true;
}

bool CMorvikODBCRecordSet::FetchMailFlowRows(const QString& sql, FetchRowsKind kind, const QList<QStringList*>& arrays,
                                             int columnCount, const SqlParams& params)
{
    CEMailFlowRecords records(&m_database);
    records.m_nKind = kind;
    records.SetParameters(params);
    const bool result = FillMailFlowRows(records, sql, kind, arrays, columnCount);
    try {
        if (records.IsOpen())
            records.Close();
    } catch (...) {
        return false;
    }
    return result;
}

bool CMorvikODBCRecordSet::FillMailFlowRows(CEMailFlowRecords& records, const QString& sql, FetchRowsKind kind,
                                            const QList<QStringList*>& arrays, int columnCount)
{
    records.m_nKind = kind;
    return FillBulk(records, sql, CEMailFlowRecords::ColumnsOfKind(kind), kind >= 1 && kind <= 121, arrays,
                    columnCount);
}

bool CMorvikODBCRecordSet::FetchOwaRows(const QString& sql, FetchRowsKind kind, const QList<QStringList*>& arrays,
                                        int columnCount, const SqlParams& params)
{
    CCustomOWARecords records(&m_database);
    records.m_nKind = kind;
    records.SetParameters(params);
    const bool result = FillOwaRows(records, sql, kind, arrays, columnCount);
    try {
        if (records.IsOpen())
            records.Close();
    } catch (...) {
        return false;
    }
    return result;
}

bool CMorvikODBCRecordSet::FillOwaRows(CCustomOWARecords& records, const QString& sql, FetchRowsKind kind,
                                       const QList<QStringList*>& arrays, int columnCount)
{
    records.m_nKind = kind;
    return FillBulk(records, sql, CCustomOWARecords::ColumnsOfKind(kind, records.m_bUserNameFallback != 0),
                    CCustomOWARecords::CopiesKind(kind), arrays, columnCount);
}
