/*
 * Runs the report side's statements over one connection and hands the results on as list entries
 * or row callbacks. Each list reader picks a set of ReaderRules and a small row lambda and goes
 * through RunReader, which makes the first tests before ReadRows or ReadRowViews loops over the
 * shared m_pRecordSet. The bulk readers take another path: FetchWith builds a record set for the
 * one call and FillBulk empties it rowset by rowset. Since the readers share one record set, a row
 * callback must not start another reader on the same object.
 */
#include "data/MorvikODBCRecordSet.h"

#include "data/CancelFlag.h"
#include "data/DatabaseSteps.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/sqlserver/SqlDateTime.h"

namespace {

// FillBulk sets this as the rowset size and also takes a shorter rowset as the last one, so both
// places must use the same constant.
constexpr int kRowsetSize = 1000;

bool Cancelled()
{
    // The flag is only polled and guards no other data, so relaxed order is enough.
    return g_bCancelRequested.load(std::memory_order_relaxed);
}

// The readers of the report side stop at the program's cancel flag.
ReaderRules CancellableRules()
{
    ReaderRules rules;
    // The function is stored, not its result, so a cancel that comes in the middle of a reading is
    // still seen.
    rules.cancelled = &Cancelled;
    return rules;
}

bool IsDash(const QString& s)
{
    // The whole cell must be the dash: "-5" or " -" does not count.
    return s.compare(QLatin1String("-"), Qt::CaseInsensitive) == 0;
}

const char* const kConnectionTerminated =
    "Unspecified error occurred on SQL Server. Connection may have been terminated by the server.";

} // namespace

// The record set keeps the address of m_database, which is declared first and so is built before
// it and destroyed after it.
CMorvikODBCRecordSet::CMorvikODBCRecordSet() : m_pRecordSet(std::make_unique<CRecordsetEx>(&m_database))
{
}

CMorvikODBCRecordSet::~CMorvikODBCRecordSet()
{
    CloseQuietly(m_pRecordSet.get(), m_database);
}

bool CMorvikODBCRecordSet::Open(const QString& connectString, int loginTimeout, int queryTimeout)
{
    // A negative login time-out becomes 0, while the query time-out is passed on as given. The
    // cache step below applies only to a connection that implements IEmbeddedPageCache; for
    // another one the cast gives null and Open still succeeds.
    if (!OpenConnection(m_database, connectString, std::max(0, loginTimeout), queryTimeout, m_strLastError, 255))
        return false;
    // The report side reads: its memory goes to the report's rows, not to pages of the
    // tables it reads through once.
    if (auto* cache = dynamic_cast<IEmbeddedPageCache*>(&m_database.Connection()))
        cache->SetPageCacheKiB(kEmbeddedReportCacheKiB);
    return true;
}

bool CMorvikODBCRecordSet::IsOpen() const
{
    return m_database.IsOpen();
}

bool CMorvikODBCRecordSet::Close()
{
    return CloseConnection(*m_pRecordSet, m_database, m_strLastError, QStringLiteral("Close connection Fail."));
}

bool CMorvikODBCRecordSet::ExecuteSQL(const QString& sql, const SqlParams& params)
{
    // The message is collected apart from m_strLastError, so a statement that succeeds leaves the
    // earlier error text in place.
    QString failure;
    if (ExecuteStatement(m_database, sql, params, failure))
        return true;
    m_strLastError = CutErrorText(failure);
    return false;
}

bool CMorvikODBCRecordSet::ListDatabases(const QString& server, int windowsLogin, const QString& user,
                                         const QString& password, QStringList& names)
{
    try {
        // The names are appended only once the whole reading has returned, so a failure leaves the
        // caller's list as it was. The object's own connection is not used and need not be open.
        names += ReadDatabaseNames(server, windowsLogin == 1, user, password);
        return true;
    } catch (const CDBException& e) {
        m_strLastError = CutErrorText(e.m_strError);
        return false;
    }
}

bool CMorvikODBCRecordSet::RunReader(const ReaderRules& rules, const std::function<bool()>& read)
{
    // The cancel test comes before the open test, so a cancelled reader gives the result its rules
    // ask for even on a closed connection. A closed connection gives false without changing the
    // last error.
    if (rules.cancelBeforeOpen && Cancelled())
        return rules.resultOnCancelBeforeOpen;
    if (!IsOpen())
        return false;
    return read();
}

bool CMorvikODBCRecordSet::RunReader(const ReaderRules& rules, const QString& sql, const SqlParams& params,
                                     int columns, const std::function<void(const QStringList&)>& onRow)
{
    // The lambda captures by reference, which holds because RunReader calls it before returning.
    return RunReader(rules, [&] { return ReadRows(*m_pRecordSet, rules, sql, params, columns, onRow, m_strLastError); });
}

bool CMorvikODBCRecordSet::GetTableColumn(const QString& table, int n, QStringList& out)
{
    // Cleared before the tests, so that a closed connection or a cancel leaves an empty list and
    // not the values of an earlier call.
    out.clear();
    if (!IsOpen())
        return false;
    ReaderRules rules = CancellableRules();
    QString name = table;
    // Inside brackets a closing bracket has to be doubled: the name a]b becomes [a]]b] and stays
    // one identifier.
    name.replace(QLatin1String("]"), QLatin1String("]]"));
    // Columns count from 0, so reaching column n takes n + 1 of them: for n = 2, columns 0, 1 and
    // 2 are read and the last is kept.
    return RunReader(rules, QStringLiteral("SELECT * FROM [") + name + QLatin1Char(']'), {}, n + 1,
                     [&out, n](const QStringList& row) { out.append(row.value(n)); });
}

int CMorvikODBCRecordSet::GetRecordCount(const QString& sql, const SqlParams& params)
{
    // The rows are counted one by one as they are fetched, with no column asked for. A failure
    // part way gives 0, not the count so far.
    ReaderRules rules = CancellableRules();
    rules.openType = CRecordset::dynamic;
    int count = 0;
    if (!RunReader(rules, sql, params, 0, [&count](const QStringList&) { ++count; }))
        return 0;
    return count;
}

bool CMorvikODBCRecordSet::QueryColumn(const QString& sql, QStringList& out, const SqlParams& params)
{
    return QueryColumn(sql, [&out](const QString& v) { out.append(v); }, params);
}

namespace {

// The one-column readers: the whole reading after a cancel before opening, as a dynamic cursor.
ReaderRules OneColumnRules()
{
    ReaderRules rules = CancellableRules();
    rules.openType = CRecordset::dynamic;
    // RunReader then leaves out its own cancel test, so the statement is handed to the reader loop
    // even when the flag is already set.
    rules.cancelBeforeOpen = false;
    return rules;
}

} // namespace

bool CMorvikODBCRecordSet::QueryColumn(const QString& sql, const std::function<void(const QString&)>& onValue,
                                       const SqlParams& params)
{
    return RunReader(OneColumnRules(), sql, params, 1, [&onValue](const QStringList& row) {
        // A value left out leaves no gap: rows "a", "", "*****" and "b" make two calls, so a
        // position in the resulting list is no row number.
        const QString& v = row[0];
        if (!v.isEmpty() && v != QLatin1String("*****"))
            onValue(v);
    });
}

bool CMorvikODBCRecordSet::QueryColumnBytes(const QString& sql, const std::function<void(QByteArrayView)>& onValue,
                                            const SqlParams& params)
{
    const ReaderRules rules = OneColumnRules();
    // One buffer is lent to Utf8 for every row instead of a new one each time, so a callback that
    // keeps a value has to copy it.
    QByteArray buffer;
    auto onRow = [&onValue, &buffer](const SqlValueView* values, int) {
        const QByteArrayView v = values[0].Utf8(buffer);
        if (!v.isEmpty() && v != QByteArrayView("*****"))
            onValue(v);
    };
    return RunReader(rules, [&] { return ReadRowViews(*m_pRecordSet, rules, sql, params, 1, onRow, m_strLastError); });
}

bool CMorvikODBCRecordSet::QueryTwoColumns(const QString& sql, QStringList& a0, QStringList& a1,
                                           const SqlParams& params)
{
    ReaderRules rules = CancellableRules();
    // Two further cancel rules that the readers of three to seven columns leave at their defaults.
    rules.cancelAfterRead = true;
    rules.cancelAfterMove = true;
    return RunReader(rules, sql, params, 2, [&](const QStringList& row) {
        // Both lists grow in the same call, so lists of equal length on entry stay paired by
        // index. They are appended to, not cleared.
        a0.append(row[0]);
        a1.append(row[1]);
    });
}

bool CMorvikODBCRecordSet::QueryTwoColumnsReadOnly(const QString& sql, QStringList& a0, QStringList& a1,
                                                   const SqlParams& params)
{
    ReaderRules rules = CancellableRules();
    // The open options are the only difference from QueryTwoColumns; a change to the cancel rules
    // of one belongs in the other too.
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
    ReaderRules rules = CancellableRules();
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
    ReaderRules rules = CancellableRules();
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
    ReaderRules rules = CancellableRules();
    rules.openType = CRecordset::dynamic;
    // The column count and the highest index used in the lambda belong together: row[4] needs the
    // 5 passed here.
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
    ReaderRules rules = CancellableRules();
    rules.options = CRecordset::readOnly;
    // The marks stand crosswise to the values: column 5 rules column 1, and column 4 rules column
    // 2. The row u, 10, 20, x, -, 5 gives "10" in a1 and "-" in a2.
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
    ReaderRules rules = CancellableRules();
    // Here the marks follow the order of the values, unlike in QuerySixColumns: the row a, b, 7,
    // 8, c, -, 0 gives "-" in a2 and "8" in a3.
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
    // Only pointers to the caller's lists are collected, so arrays must hold at least n lists.
    // With n at 0 or below no column is asked for.
    QList<QStringList*> list;
    for (int i = 0; i < n; ++i)
        list.append(arrays + i);
    return QueryColumns(sql, list, params);
}

namespace {

// The cancel points of the column readers: a cancel before opening reads nothing and succeeds,
// one inside a row ends the reading there.
ReaderRules ColumnReaderRules()
{
    ReaderRules rules = CancellableRules();
    rules.openType = CRecordset::dynamic;
    rules.resultOnCancelBeforeOpen = true;
    rules.cancelAfterColumn = true;
    return rules;
}

} // namespace

bool CMorvikODBCRecordSet::QueryColumns(const QString& sql, const QList<QStringList*>& arrays, const SqlParams& params)
{
    const ReaderRules rules = ColumnReaderRules();
    return RunReader(rules, sql, params, int(arrays.size()), [&arrays](const QStringList& row) {
        // The loop goes by the row's size because a cancel inside a row hands over a shorter one:
        // with three lists and a cancel after the first column only arrays[0] grows, and the lists
        // end with unequal lengths.
        for (int i = 0; i < row.size(); ++i)
            arrays[i]->append(row[i]);
    });
}

bool CMorvikODBCRecordSet::QueryRowViews(const QString& sql, int columns,
                                         const std::function<void(const SqlValueView*, int)>& onRow,
                                         const SqlParams& params)
{
    // Sharing ColumnReaderRules keeps the cancel points the same as those of QueryColumns.
    const ReaderRules rules = ColumnReaderRules();
    return RunReader(rules, [&] { return ReadRowViews(*m_pRecordSet, rules, sql, params, columns, onRow, m_strLastError); });
}

int CMorvikODBCRecordSet::LookupExchangeId(const QString& serverName, bool* failed)
{
    QStringList ids;
    const bool read = QueryColumn(QStringLiteral("SELECT EXCHANGE_ID FROM TOLVANE_TBL_EXCHANGE WHERE EXCHANGE_NAME = ?"),
                                  ids, {SqlParam(serverName)});
    // Written on both outcomes, so the caller need not preset it and can tell -1 for an unknown
    // server from -1 for a failed query.
    if (failed)
        *failed = !read;
    if (!read)
        return -1;
    if (ids.isEmpty())
        return -1;
    // When several rows carry the name, the first one read counts.
    return int(LeadingInteger(ids.first()));
}

bool CMorvikODBCRecordSet::FillBulk(CRecordset& records, const QString& sql, const QVector<BulkColumn>& bound,
                                    bool copies, const QList<QStringList*>& arrays, int columnCount)
{
    if (records.IsOpen())
        records.Close();
    // Field count and rowset size must be set before Open, because the loop below reads the first
    // rowset straight after it.
    records.m_nFields = columnCount;
    records.SetRowsetSize(kRowsetSize);
    try {
        records.Open(CRecordset::forwardOnly, sql, CRecordset::useMultiRowFetch | CRecordset::readOnly);
    } catch (const CDBException& e) {
        m_strLastError = CutErrorText(e.m_strError, 1023);
        return false;
    }
    // The smallest of the three keeps each index in range: 5 bound columns, a columnCount of 3 and
    // 4 lists give 3. A negative columnCount counts as 0.
    const int columns = std::min<int>({int(bound.size()), std::max(columnCount, 0), int(arrays.size())});
    try {
        while (!records.IsEOF()) {
            const DWORD fetched = records.GetRowsFetched();
            // Rows of a rowset are numbered from 1, columns from 0.
            for (WORD row = 1; row <= fetched; ++row) {
                // A row that failed to convert is left out of every list alike.
                if (!copies || records.GetRowStatus(row) == SqlRowStatus::Error)
                    continue;
                for (int c = 0; c < columns; ++c)
                    arrays[c]->append(records.GetBulkValue(row, c));
            }
            // A short rowset is the last: 2300 rows come as 1000, 1000 and 300, and no further
            // fetch follows. With exactly 2000 rows one more MoveNext is needed to reach the end.
            if (fetched < DWORD(kRowsetSize))
                break;
            try {
                records.MoveNext();
            } catch (const CDBException&) {
                // A fixed text replaces the driver's message. The rows appended so far stay and
                // the result is true, so only the last error tells that the reading was cut short.
                m_strLastError = QString::fromLatin1(kConnectionTerminated);
                records.Close();
                return true;
            }
        }
    } catch (const std::exception& e) {
        // Rows appended before the failure stay in the lists; the caller has to discard them if it
        // needs all or nothing.
        m_strLastError = CutErrorText(QString::fromUtf8(e.what()), 1024);
        records.Close();
        return false;
    }
    records.Close();
    return true;
}

namespace {

// Builds the bulk record set of a kind on the connection, fills the caller's lists and closes it.
template <class Records, class Fill>
bool FetchWith(CDatabase& database, FetchRowsKind kind, const SqlParams& params, Fill fill)
{
    Records records(&database);
    records.m_nKind = kind;
    // The parameters have to be in place before fill, which opens the statement.
    records.SetParameters(params);
    const bool result = fill(records);
    try {
        // FillBulk normally leaves the set closed; this covers one that is still open, and an
        // exception from Close turns the result into false.
        if (records.IsOpen())
            records.Close();
    } catch (...) {
        return false;
    }
    return result;
}

} // namespace

bool CMorvikODBCRecordSet::FetchMailFlowRows(const QString& sql, FetchRowsKind kind, const QList<QStringList*>& arrays,
                                             int columnCount, const SqlParams& params)
{
    return FetchWith<CEMailFlowRecords>(m_database, kind, params, [&](CEMailFlowRecords& records) {
        return FillMailFlowRows(records, sql, kind, arrays, columnCount);
    });
}

bool CMorvikODBCRecordSet::FillMailFlowRows(CEMailFlowRecords& records, const QString& sql, FetchRowsKind kind,
                                            const QList<QStringList*>& arrays, int columnCount)
{
    // Set again although FetchWith has done so, because a caller may come here directly with its
    // own record set.
    records.m_nKind = kind;
    // For a kind outside 1 to 121, such as 122, the statement still runs and its rowsets are
    // fetched, but nothing is appended.
    return FillBulk(records, sql, CEMailFlowRecords::ColumnsOfKind(kind), kind >= 1 && kind <= 121, arrays,
                    columnCount);
}

bool CMorvikODBCRecordSet::FetchOwaRows(const QString& sql, FetchRowsKind kind, const QList<QStringList*>& arrays,
                                        int columnCount, const SqlParams& params)
{
    return FetchWith<CCustomOWARecords>(m_database, kind, params, [&](CCustomOWARecords& records) {
        return FillOwaRows(records, sql, kind, arrays, columnCount);
    });
}

bool CMorvikODBCRecordSet::FillOwaRows(CCustomOWARecords& records, const QString& sql, FetchRowsKind kind,
                                       const QList<QStringList*>& arrays, int columnCount)
{
    records.m_nKind = kind;
    // The bound columns also depend on m_bUserNameFallback. FetchOwaRows leaves that at its
    // initial value, so a caller that needs it otherwise sets it on its own record set and calls
    // this method.
    return FillBulk(records, sql, CCustomOWARecords::ColumnsOfKind(kind, records.m_bUserNameFallback != 0),
                    CCustomOWARecords::CopiesKind(kind), arrays, columnCount);
}
