/*
 * Runs the connecting, executing and reading steps on CDatabase and CRecordset and turns a
 * CDBException into a return value with a text, except in ReadDatabaseNames, which lets it pass.
 * ExecuteStatement is a thin layer over RunStatement. ReadRows and ReadRowViews share ReaderLoop
 * and differ in the row object they give it, which gathers the columns and hands them to the
 * callback.
 */
#include "data/DatabaseSteps.h"

#include "data/ConnectionStrings.h"
#include "data/RecordsetEx.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <new>
#include <vector>

QString CutErrorText(const QString& text, int max)
{
    return text.size() > max ? text.left(max) : text;
}

bool OpenConnection(CDatabase& database, const QString& connectString, int loginTimeout, int queryTimeout,
                    QString& error, int maxError)
{
    try {
        // A negative value leaves the login time-out of the database object as it is; 0 is passed
        // on.
        if (loginTimeout >= 0)
            database.SetLoginTimeout(DWORD(loginTimeout));
        if (!database.OpenEx(connectString, CDatabase::noOdbcDialog))
            return false;
        // The maximum is taken before the cast, because DWORD(-1) would be 4294967295 rather than
        // 0.
        database.SetQueryTimeout(DWORD(std::max(0, queryTimeout)));
        return true;
    } catch (const CDBException& e) {
        error = CutErrorText(e.m_strError, maxError);
        return false;
    }
}

bool CloseConnection(CRecordset& records, CDatabase& database, QString& error, const QString& failureText)
{
    try {
        // The record set works through the connection, so it is closed first.
        if (records.IsOpen())
            records.Close();
        database.Close();
        return true;
    } catch (const std::bad_alloc& e) {
        // This is the one failure that gives false. After a CDBException the result is true, so a
        // caller that wants to know of it must look at error.
        error = QString::fromLatin1(e.what());
        ShowProductMessage(failureText, MB_ICONERROR);
        return false;
    } catch (const CDBException& e) {
        // The connection is gone either way.
        error = CutErrorText(e.m_strError);
        return true;
    }
}

void CloseQuietly(CRecordset* records, CDatabase& database) noexcept
{
    // Everything is caught because an exception leaving a noexcept function would end the program.
    try {
        if (records != nullptr && records->IsOpen())
            records->Close();
        if (database.IsOpen())
            database.Close();
    } catch (...) {
        // A destructor does not report.
    }
}

bool ExecuteStatement(CDatabase& database, const QString& sql, const SqlParams& params, QString& failure)
{
    SqlResult result = RunStatement(database, sql, params);
    if (result.kind == SqlResult::Kind::Done)
        return true;
    failure = std::move(result.text);
    return false;
}

SqlResult RunStatement(CDatabase& database, const QString& sql, const SqlParams& params)
{
    try {
        database.ExecuteSQL(sql, params);
        return SqlResult::Done();
    } catch (const CDBException& e) {
        return SqlResult::Of(e.m_strError, e.m_strSqlState, e.m_nNativeError);
    }
}

QStringList ReadDatabaseNames(const QString& server, bool windowsLogin, const QString& login, const QString& password)
{
    // Declared before the record set that uses it, so that an exception from the steps below
    // destroys the record set first and the connection after it.
    CDatabase database;
    database.OpenEx(BuildServerConnectionString(server, windowsLogin, login, password), CDatabase::noOdbcDialog);
    CRecordsetEx records(&database);
    records.Open(CRecordset::forwardOnly, QStringLiteral("SELECT name FROM master.dbo.sysdatabases ORDER BY 1"));
    QStringList names;
    while (!records.IsEOF()) {
        QString name;
        records.GetFieldValue(0, name);
        names.append(name);
        records.MoveNext();
    }
    records.Close();
    database.Close();
    return names;
}

namespace {

// The reader loop of ReadRows and ReadRowViews: row.Clear() before a row, row.Read(c) for
// each column, row.Deliver() to hand it on.
template <class Row>
bool ReaderLoop(CRecordsetEx& records, const ReaderRules& rules, const QString& sql, const SqlParams& params,
                int columns, Row& row, QString& error)
{
    // A missing cancel test counts as "not cancelled", which spares the tests below a null check.
    auto cancelled = [&rules] { return rules.cancelled != nullptr && rules.cancelled(); };
    try {
        // A record set left open by an earlier reading can be passed in again.
        if (records.IsOpen())
            records.Close();
        // The parameters have to be in place before Open runs the statement.
        records.SetParameters(params);
        records.Open(rules.openType, sql, rules.options);
        // This test applies whatever the rules say: even with all the cancel flags off, a cancel
        // takes effect before the next row.
        while (!records.IsEOF() && !cancelled()) {
            row.Clear();
            bool partial = false;
            for (int c = 0; c < columns; ++c) {
                row.Read(records, c);
                if (rules.cancelAfterColumn && cancelled()) {
                    // With five columns and a cancel seen after column 1, the row holds two
                    // values; it goes on to delivery and then ends the loop.
                    partial = true;
                    break;
                }
            }
            // Tested before delivery, so with both rules on, a row cut short is dropped as well
            // while the cancel still stands.
            if (rules.cancelAfterRead && cancelled())
                break;
            row.Deliver();
            if (partial)
                break;
            // The inner try keeps a failed move away from the outer handler, which would report
            // the rows already delivered as a failed reading.
            try {
                records.MoveNext();
            } catch (const CDBException& e) {
                error = CutErrorText(e.m_strError);
                break;
            }
            if (rules.cancelAfterMove && cancelled())
                break;
        }
        records.Close();
        // A cancelled reading also ends in true; the result alone does not tell it from a complete
        // one.
        return true;
    } catch (const CDBException& e) {
        error = CutErrorText(e.m_strError);
        records.Close();
        return false;
    }
}

} // namespace

bool ReadRows(CRecordsetEx& records, const ReaderRules& rules, const QString& sql, const SqlParams& params, int columns,
              const std::function<void(const QStringList&)>& onRow, QString& error)
{
    // One list for every row: a reader of many rows keeps its storage instead of allocating
    // and growing a list per row (a receiver that keeps the row copies it).
    struct Texts
    {
        QStringList values;
        const std::function<void(const QStringList&)>& onRow;
        void Clear() { values.clear(); }
        void Read(CRecordsetEx& records, int c)
        {
            QString value;
            records.GetFieldValue(short(c), value);
            values.append(value);
        }
        void Deliver() { onRow(values); }
    } row{{}, onRow};
    row.values.reserve(columns);
    return ReaderLoop(records, rules, sql, params, columns, row, error);
}

bool ReadRowViews(CRecordsetEx& records, const ReaderRules& rules, const QString& sql, const SqlParams& params,
                  int columns, const std::function<void(const SqlValueView* values, int count)>& onRow,
                  QString& error)
{
    struct Views
    {
        // Allocated once and overwritten row by row, so count, not the vector's size, tells which
        // entries belong to the current row: after a cancel in column 1 of 5, count is 2 and
        // entries 2 to 4 are left over. A negative column count is raised to 0, since as a size_t
        // it would ask for a huge vector.
        std::vector<SqlValueView> values;
        int count = 0;
        const std::function<void(const SqlValueView*, int)>& onRow;
        void Clear() { count = 0; }
        void Read(CRecordsetEx& records, int c) { values[std::size_t(c)] = records.GetFieldView(short(c)); ++count; }
        void Deliver() { onRow(values.data(), count); }
    } row{std::vector<SqlValueView>(std::size_t(std::max(columns, 0))), 0, onRow};
    return ReaderLoop(records, rules, sql, params, columns, row, error);
}
