#include "data/DatabaseSteps.h"

#include "data/ConnectionStrings.h"
#include "data/RecordsetEx.h"
#include "platform/ui/MessageBox.h"

#include <new>

QString CutErrorText(const QString& text, int max)
{
    return text.size() > max ? text.left(max) : text;
}

bool OpenConnection(CDatabase& database, const QString& connectString, int loginTimeout, int queryTimeout,
                    QString& error, int maxError)
{
    try {
        if (loginTimeout >= 0)
            database.SetLoginTimeout(DWORD(loginTimeout));
        if (!database.OpenEx(connectString, CDatabase::noOdbcDialog))
            return false;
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
        if (records.IsOpen())
            records.Close();
        database.Close();
        return true;
    } catch (const std::bad_alloc& e) {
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
    try {
        database.ExecuteSQL(sql, params);
        return true;
    } catch (const CDBException& e) {
        failure = e.m_strError;
        return false;
    }
}

QStringList ReadDatabaseNames(const QString& server, bool windowsLogin, const QString& login, const QString& password)
{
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

bool ReadRows(CRecordsetEx& records, const ReaderRules& rules, const QString& sql, const SqlParams& params, int columns,
              const std::function<void(const QStringList&)>& onRow, QString& error)
{
    auto cancelled = [&rules] { return rules.cancelled != nullptr && rules.cancelled(); };
    try {
        if (records.IsOpen())
            records.Close();
        records.SetParameters(params);
        records.Open(rules.openType, sql, rules.options);
        // One list for every row: a reader of many rows keeps its storage instead of
        // allocating and growing a list per row (a receiver that keeps the row copies it).
        QStringList row;
        row.reserve(columns);
        while (!records.IsEOF() && !cancelled()) {
            row.clear();
            bool partial = false;
            for (int c = 0; c < columns; ++c) {
                QString value;
                records.GetFieldValue(short(c), value);
                row.append(value);
                if (rules.cancelAfterColumn && cancelled()) {
                    partial = true;
                    break;
                }
            }
            if (rules.cancelAfterRead && cancelled())
                break;
            onRow(row);
            if (partial)
                break;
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
        return true;
    } catch (const CDBException& e) {
        error = CutErrorText(e.m_strError);
        records.Close();
        return false;
    }
}
