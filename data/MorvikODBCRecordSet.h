#pragma once
// CMorvikODBCRecordSet: the report side's way into the database. One object holds one
// connection and one reusable record set; its readers run a statement and append the result
// columns, as text, to the caller's lists. NULL reads as an empty text.
//
// Every value a statement needs from a user, a log or a file is passed in params, bound to the
// statement's "?" markers in order, and never written into the statement text.
//
// Failures never throw: the driver's message becomes the last error (GetLastError) and the
// operation returns false, 0 or -1. The readers stop early, without failing, when
// g_bCancelRequested is set (each at the points its documentation gives).
//
// Not thread-safe: one thread at a time (the main frame's workers hold the program's critical
// section for a whole query).

#include "data/BulkRecordSets.h"
#include "data/DatabaseSteps.h"
#include "data/RecordsetEx.h"
#include "platform/sqlserver/Database.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class CMorvikODBCRecordSet
{
public:
    CMorvikODBCRecordSet();
    virtual ~CMorvikODBCRecordSet();
    CMorvikODBCRecordSet(const CMorvikODBCRecordSet&) = delete;
    CMorvikODBCRecordSet& operator=(const CMorvikODBCRecordSet&) = delete;

    // Opens the connection (no dialog); the time-outs are in seconds.
    bool Open(const QString& connectString, int loginTimeout, int queryTimeout);
    bool IsOpen() const;
    bool Close();
    // A statement whose results are not read ("Select 1", CREATE VIEW, DELETE ...).
    bool ExecuteSQL(const QString& sql, const SqlParams& params = {});
    QString GetLastError() const { return m_strLastError; }
    void SetLastError(const QString& text) { m_strLastError = text; }

    // The names of the databases of a server (own connection; the caller's list is appended to).
    // windowsLogin 1: a trusted connection; otherwise user and password.
    bool ListDatabases(const QString& server, int windowsLogin, const QString& user, const QString& password,
                       QStringList& names);

    // Column n of every row of a schema table (out is cleared first). Table names are the
    // program's own constants.
    bool GetTableColumn(const QString& table, int n, QStringList& out);
    // The number of rows of a statement; 0 on failure or cancel before opening.
    int GetRecordCount(const QString& sql, const SqlParams& params = {});
    // Column 0, without empty values and "*****".
    bool QueryColumn(const QString& sql, QStringList& out, const SqlParams& params = {});
    // The same values handed over one by one as they are read, for a caller that only
    // counts them and need not keep millions of them.
    bool QueryColumn(const QString& sql, const std::function<void(const QString&)>& onValue,
                     const SqlParams& params = {});
    // The same values again as UTF-8 bytes, each valid during its call only: the embedded
    // engine's own bytes, so that a caller counting millions of values that repeat makes no
    // text of each (other engines' texts are encoded).
    bool QueryColumnBytes(const QString& sql, const std::function<void(QByteArrayView)>& onValue,
                          const SqlParams& params = {});
    bool QueryTwoColumns(const QString& sql, QStringList& a0, QStringList& a1, const SqlParams& params = {});
    bool QueryTwoColumnsReadOnly(const QString& sql, QStringList& a0, QStringList& a1, const SqlParams& params = {});
    bool QueryThreeColumns(const QString& sql, QStringList& a0, QStringList& a1, QStringList& a2,
                           const SqlParams& params = {});
    bool QueryFourColumns(const QString& sql, QStringList& a0, QStringList& a1, QStringList& a2, QStringList& a3,
                          const SqlParams& params = {});
    bool QueryFiveColumns(const QString& sql, QStringList& a0, QStringList& a1, QStringList& a2, QStringList& a3,
                          QStringList& a4, const SqlParams& params = {});
    // Six columns into four lists for the size-growth reports: a1 gets "-" when column 5 is
    // "-", else column 1; a2 gets "-" when column 4 is "-", else column 2; a0 and a3 columns 0
    // and 3.
    bool QuerySixColumns(const QString& sql, QStringList& a0, QStringList& a1, QStringList& a2, QStringList& a3,
                         const SqlParams& params = {});
    // Seven columns into five lists: a2 gets "-" when column 5 is "-", else column 2; a3 gets
    // "-" when column 6 is "-", else column 3; a0, a1 and a4 columns 0, 1 and 4.
    bool QuerySevenColumns(const QString& sql, QStringList& a0, QStringList& a1, QStringList& a2, QStringList& a3,
                           QStringList& a4, const SqlParams& params = {});
    // Column i into arrays[i], i from 0 to n - 1.
    bool QueryColumns(const QString& sql, QStringList* arrays, int n, const SqlParams& params = {});
    bool QueryColumns(const QString& sql, const QList<QStringList*>& arrays, const SqlParams& params = {});

    // Columns 0 to columns - 1 of every row as the engine holds them (see SqlValueView), handed
    // over row by row with the cancel points of QueryColumns (count is fewer than columns after
    // a cancel inside a row), for a reader that makes typed values itself; the views are valid
    // only during the call.
    bool QueryRowViews(const QString& sql, int columns,
                       const std::function<void(const SqlValueView* values, int count)>& onRow,
                       const SqlParams& params = {});

    // EXCHANGE_ID of a server name, -1 when the server is unknown or the query fails (which
    // sets *failed, the last error saying why).
    int LookupExchangeId(const QString& serverName, bool* failed = nullptr);

    // Bulk readers: 1000 rows per fetch; arrays[i] receives bound column i of the kind;
    // columnCount is the number of columns the kind binds.
    bool FetchMailFlowRows(const QString& sql, FetchRowsKind kind, const QList<QStringList*>& arrays,
                           int columnCount, const SqlParams& params = {});
    bool FillMailFlowRows(CEMailFlowRecords& records, const QString& sql, FetchRowsKind kind,
                          const QList<QStringList*>& arrays, int columnCount);
    bool FetchOwaRows(const QString& sql, FetchRowsKind kind, const QList<QStringList*>& arrays, int columnCount,
                      const SqlParams& params = {});
    bool FillOwaRows(CCustomOWARecords& records, const QString& sql, FetchRowsKind kind,
                     const QList<QStringList*>& arrays, int columnCount);

    CDatabase& Database() { return m_database; }

private:
    // The cancel test before opening, the open test, then the reader loop of ReadRows.
    bool RunReader(const ReaderRules& rules, const QString& sql, const SqlParams& params, int columns,
                   const std::function<void(const QStringList&)>& onRow);
    // The cancel test before opening and the open test, then read().
    bool RunReader(const ReaderRules& rules, const std::function<bool()>& read);
    bool FillBulk(CRecordset& records, const QString& sql, const QVector<BulkColumn>& bound, bool copies,
                  const QList<QStringList*>& arrays, int columnCount);

    CDatabase m_database;
    std::unique_ptr<CRecordsetEx> m_pRecordSet;
    QString m_strLastError;
};
