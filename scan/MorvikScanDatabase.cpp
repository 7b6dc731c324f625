#include "scan/MorvikScanDatabase.h"

#include "data/DatabaseSteps.h"
#include "data/MorvikDatabase.h"

namespace {

class CMorvikScanDatabase : public IScanDatabase
{
public:
    int Open(const QString& connectString) override { return m_db.Open(connectString); }
    bool IsOpen() const override { return m_db.IsOpen(); }
    bool ExecuteSQL(const QString& sql, const QVariantList& params) override
    {
        return m_db.ExecuteSQL(sql, ToParams(params));
    }
    bool QueryValue(const QString& sql, const QVariantList& params, QString& value) override
    {
        return m_db.QueryValue(sql, value, ToParams(params));
    }
    bool QueryRows(const QString& sql, const QVariantList& params, QList<QStringList>& rows) override
    {
        if (!m_db.IsOpen())
            return false;
        CRecordsetEx& rs = m_db.RecordSet();
        try {
            if (rs.IsOpen())
                rs.Close();
            rs.SetParameters(ToParams(params));
            rs.Open(CRecordset::forwardOnly, sql);
            const short columns = rs.GetODBCFieldCount();
            while (!rs.IsEOF()) {
                QStringList row;
                for (short c = 0; c < columns; ++c) {
                    QString v;
                    rs.GetFieldValue(c, v);
                    row.append(v);
                }
                rows.append(row);
                rs.MoveNext();
            }
            rs.Close();
            return true;
        } catch (const CDBException& e) {
            m_db.SetLastError(e.m_strError.left(255));
            rs.Close();
            return false;
        }
    }
    int GetExchangeId(const QString& serverName) override { return m_db.GetExchangeId(serverName); }
    bool GetColumnValue(const QString& table, const QString& whereColumn, const QString& selectColumn,
                        const QString& whereValue, int exchangeId, QString& value) override
    {
        return m_db.GetColumnValue(table, whereColumn, selectColumn, whereValue, exchangeId, value);
    }
    bool GetUserAddress(bool byMail, const QString& address, int exchangeId, QString& value) override
    {
        // A query of its own would commit the rows written so far, once for each new address.
        IScanRowWriter* writer = Writer();
        return writer == nullptr ? IScanDatabase::GetUserAddress(byMail, address, exchangeId, value)
                                 : Written([&] { writer->UserAddress(exchangeId, byMail, address, value); });
    }
    QString GetLastError() const override { return m_db.GetLastError(); }
    // The embedded engine writes the rows itself; the other engines take the procedures.
    bool InsertMessageLog(const MessageLogValues& v) override
    {
        IScanRowWriter* writer = Writer();
        return writer == nullptr ? IScanDatabase::InsertMessageLog(v) : Written([&] { writer->InsertMessageLog(v); });
    }
    bool InsertWebAccess(const WebAccessValues& v) override
    {
        IScanRowWriter* writer = Writer();
        return writer == nullptr ? IScanDatabase::InsertWebAccess(v) : Written([&] { writer->InsertWebAccess(v); });
    }
    // The embedded engine commits its rows in batches of its own; a file's end commits them.
    bool EndBatch() override
    {
        IScanRowWriter* writer = Writer();
        return writer == nullptr || Written([writer] { writer->CommitRows(); });
    }

private:
    IScanRowWriter* Writer()
    {
        return m_db.IsOpen() ? dynamic_cast<IScanRowWriter*>(&m_db.Database().Connection()) : nullptr;
    }
    // Runs a write; false with the database's text as the last error, as ExecuteSQL would.
    template <class Write>
    bool Written(Write write)
    {
        try {
            write();
            return true;
        } catch (const SqlError& e) {
            // A row that an earlier scan stored already is no error.
            if (e.message().contains(QLatin1String("Violation of PRIMARY KEY constraint")))
                return true;
            m_db.SetLastError(CutErrorText(e.message()));
            return false;
        }
    }

    static SqlParams ToParams(const QVariantList& values)
    {
        SqlParams params;
        params.reserve(values.size());
        for (const QVariant& v : values) {
            switch (v.typeId()) {
            case QMetaType::Int:
                params.append(SqlParam(v.toInt()));
                break;
            case QMetaType::LongLong:
                params.append(SqlParam(static_cast<qint64>(v.toLongLong())));
                break;
            case QMetaType::QDateTime:
                params.append(SqlParam(v.toDateTime()));
                break;
            default:
                params.append(SqlParam(v.toString()));
                break;
            }
        }
        return params;
    }

    CMorvikDatabase m_db;
};

} // namespace

std::unique_ptr<IScanDatabase> CreateMorvikScanDatabase()
{
    return std::make_unique<CMorvikScanDatabase>();
}
