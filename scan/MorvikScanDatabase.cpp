/*
 * Puts the scan's database interface on top of one CMorvikDatabase connection. Statements and
 * queries go through that connection, while log rows go to the embedded engine's own writer when
 * Open finds one, and otherwise to the writer of the base class. Both paths report through
 * SqlResult: exceptions and false returns are turned into failed results, and the text of a
 * refusal is kept as the connection's last error.
 */
#include "scan/MorvikScanDatabase.h"

#include "data/DatabaseSteps.h"
#include "data/MorvikDatabase.h"

namespace {

// The embedded engine's own writer of the scan's rows, in its batches of its own. A refusal
// becomes the connection's last error, as ExecuteSQL makes it.
class CEmbeddedRowWriter : public ILogRowWriter
{
public:
    CEmbeddedRowWriter(IScanRowWriter& rows, CMorvikDatabase& db) : m_rows(rows), m_db(db) {}
    SqlResult WriteMessageLog(const MessageLogValues& values) override
    {
        return Written([&] { m_rows.InsertMessageLog(values); });
    }
    SqlResult WriteWebAccess(const WebAccessValues& values) override
    {
        return Written([&] { m_rows.InsertWebAccess(values); });
    }
    SqlResult CommitRows() override
    {
        return Written([this] { m_rows.CommitRows(); });
    }
    // Not part of ILogRowWriter, so it can be called only through the concrete type; the database
    // class keeps its pointer as that type for this reason.
    SqlResult FinishScan()
    {
        return Written([this] { m_rows.FinishScan(); });
    }
    // A query of its own would commit the rows written so far, once for each new address.
    SqlResult UserAddress(bool byMail, const QString& address, int exchangeId, QString& value) override
    {
        return Written([&] { m_rows.UserAddress(exchangeId, byMail, address, value); });
    }

private:
    // Runs one write and turns a thrown SqlError into a result, so the row methods above need no
    // handling of their own. Exceptions of other types pass through to the caller.
    template <class Write>
    SqlResult Written(Write write)
    {
        try {
            write();
            return SqlResult::Done();
        } catch (const SqlError& e) {
            SqlResult result = SqlResult::Of(e);
            // An error that SqlResult::Of counts as success leaves the last error as it was.
            if (!result.Succeeded())
                m_db.SetLastError(CutErrorText(result.text));
            return result;
        }
    }

    IScanRowWriter& m_rows;
    CMorvikDatabase& m_db;
};

class CMorvikScanDatabase : public IScanDatabase
{
public:
    SqlResult Open(const QString& connectString) override
    {
        // The old writer refers to the engine of the earlier connection, so it goes before the
        // database is opened again. If opening then fails, no writer is left and RowWriter falls
        // back to the base class.
        m_embeddedRows.reset();
        if (m_db.Open(connectString) != 1)
            return Failure();
        // The embedded engine takes the rows straight into its tables; the others take the
        // procedures.
        if (IScanRowWriter* rows = m_db.Database().Connection().ScanRowWriter())
            m_embeddedRows = std::make_unique<CEmbeddedRowWriter>(*rows, m_db);
        return SqlResult::Done();
    }
    bool IsOpen() const override { return m_db.IsOpen(); }
    SqlResult ExecuteSQL(const QString& sql, const QVariantList& params) override
    {
        return m_db.ExecuteSQL(sql, ToParams(params)) ? SqlResult::Done() : Failure();
    }
    SqlResult QueryValue(const QString& sql, const QVariantList& params, QString& value) override
    {
        if (!m_db.IsOpen())
            return Closed();
        return m_db.QueryValue(sql, value, ToParams(params)) ? SqlResult::Done() : Failure();
    }
    SqlResult QueryRows(const QString& sql, const QVariantList& params, QList<QStringList>& rows) override
    {
        if (!m_db.IsOpen())
            return Closed();
        // The recordset belongs to the connection and is used again by each call, so one left open
        // by an earlier query is closed before the new parameters are set.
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
                // Rows are added to what the caller's list already holds. When a later row fails,
                // those read before it stay in the list, so the result has to be checked before
                // they are used.
                rows.append(row);
                rs.MoveNext();
            }
            rs.Close();
            return SqlResult::Done();
        } catch (const CDBException& e) {
            // The text is stored first because Failure builds its result from the connection's
            // last error.
            m_db.SetLastError(e.m_strError.left(255));
            rs.Close();
            return Failure();
        }
    }
    SqlResult GetExchangeId(const QString& serverName, int& exchangeId) override
    {
        if (!m_db.IsOpen()) {
            // Without a connection the id is set to -1, so the caller does not go on with an older
            // value.
            exchangeId = -1;
            return Closed();
        }
        return m_db.ReadExchangeId(serverName, exchangeId) ? SqlResult::Done() : Failure();
    }
    SqlResult GetColumnValue(const QString& table, const QString& whereColumn, const QString& selectColumn,
                             const QString& whereValue, int exchangeId, QString& value) override
    {
        if (!m_db.IsOpen())
            return Closed();
        return m_db.GetColumnValue(table, whereColumn, selectColumn, whereValue, exchangeId, value) ? SqlResult::Done()
                                                                                                    : Failure();
    }
    QString GetLastError() const override { return m_db.GetLastError(); }
    ILogRowWriter& RowWriter() override
    {
        // Both conditions count: the writer outlives a connection that has closed, and it must not
        // be handed out then.
        return m_embeddedRows && m_db.IsOpen() ? *m_embeddedRows : IScanDatabase::RowWriter();
    }
    // The embedded engine commits its rows in batches of its own; a file's end commits them.
    SqlResult EndBatch() override { return RowWriter().CommitRows(); }
    SqlResult FinishScan() override
    {
        // Without an embedded writer there is nothing to finish here, and that counts as success.
        return m_embeddedRows && m_db.IsOpen() ? m_embeddedRows->FinishScan() : SqlResult::Done();
    }

private:
    // The connection keeps a failure's text as its last error; a query tried on no connection
    // fails without one (the last error may be an older failure's).
    SqlResult Failure() const { return SqlResult::Failed(m_db.GetLastError()); }
    SqlResult Closed() const { return SqlResult::Failed(QString()); }

    static SqlParams ToParams(const QVariantList& values)
    {
        SqlParams params;
        params.reserve(values.size());
        for (const QVariant& v : values) {
            // Whole numbers and date-times keep their type when bound. Every other type goes as
            // its text: a double 1.5 is bound as "1.5" and a bool as "true" or "false".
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
    // Declared after m_db so that it is destroyed first, as it holds references to the connection
    // and to the engine's writer.
    std::unique_ptr<CEmbeddedRowWriter> m_embeddedRows;
};

} // namespace

std::unique_ptr<IScanDatabase> CreateMorvikScanDatabase()
{
    return std::make_unique<CMorvikScanDatabase>();
}
