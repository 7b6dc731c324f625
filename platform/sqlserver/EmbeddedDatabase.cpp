/*
 * Runs SQL on one SQLite connection and reports its failures with SQL Server's messages, states
 * and error numbers. A statement comes from the cache (Prepare, Release) or is held for good
 * (Held), then passes through Bind and Step, and a failing one ends in ThrowLastError. Inserts
 * share one long transaction that FlushInsertBatch commits and AbandonInsertBatch rolls back.
 * Writes may be under way in m_writes, so methods wait for them before they touch the connection.
 * The remembered ids are valid only as long as the transaction that made them, hence the calls of
 * ClearIdCaches wherever one is lost.
 */
#include "platform/sqlserver/EmbeddedDatabase.h"

#include "platform/sqlserver/EmbeddedFunctions.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <sqlite3.h>

#include <malloc.h>

namespace {

// Bounds the idle statements of all SQL texts together; Release finalizes what would go beyond it.
constexpr int kMaxCachedStatements = 256;
// Other connections see a long scan's rows at least this often.
constexpr qint64 kBatchMilliseconds = 10000;

// A scale of 0 or more fixes the number of decimals for integers and reals alike: 3 with scale 2
// reads "3.00". Without one a real gets up to 15 significant digits, so that 0.1 reads "0.1" and
// not its binary neighbour.
QString ColumnText(sqlite3_stmt* stmt, int i, bool* isNull, int scale = -1)
{
    if (isNull != nullptr)
        *isNull = false;
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL:
        if (isNull != nullptr)
            *isNull = true;
        return QString();
    case SQLITE_INTEGER:
        if (scale >= 0)
            return QString::number(double(sqlite3_column_int64(stmt, i)), 'f', scale);
        return QString::number(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        if (scale >= 0)
            return QString::number(sqlite3_column_double(stmt, i), 'f', scale);
        return QString::number(sqlite3_column_double(stmt, i), 'g', 15);
    default: {
        // The text is asked for before its size: the call may convert the value, and the byte
        // count then is that of the UTF-8 form.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return QString::fromUtf8(t, sqlite3_column_bytes(stmt, i));
    }
    }
}

// One running statement as a cursor. It owns the statement it is given until the destructor
// releases it to the cache, and shares ownership of the database so that the connection outlives
// it. The constructor already takes the first step; m_pending keeps that row back until the first
// Next, which hands it out without stepping.
class EmbeddedCursor : public ISqlCursor
{
public:
    EmbeddedCursor(std::shared_ptr<EmbeddedDatabase> db, sqlite3_stmt* stmt, QVector<int> scales)
        : m_db(std::move(db)), m_stmt(stmt), m_scales(std::move(scales))
    {
        m_columns = sqlite3_column_count(stmt);
        // The statement runs now, so that its failures surface when it is opened.
        try {
            m_pending = m_db->Step(m_stmt);
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the statement
            // is given back here.
            m_db->Release(m_stmt);
            m_stmt = nullptr;
            throw;
        }
        m_done = !m_pending;
    }
    ~EmbeddedCursor() override
    {
        if (m_stmt != nullptr)
            m_db->Release(m_stmt);
    }

    int ColumnCount() const override { return m_columns; }
    SqlColumnInfo Column(int index) const override
    {
        m_db->WaitForWrites();
        SqlColumnInfo info;
        if (m_stmt == nullptr || index < 0 || index >= m_columns)
            return info;
        // The type is derived from how the column was declared. An expression has no declared type
        // and counts as text.
        info.name = QString::fromUtf8(sqlite3_column_name(m_stmt, index));
        const char* decl = sqlite3_column_decltype(m_stmt, index);
        const QByteArray type = decl ? QByteArray(decl).toUpper() : QByteArray();
        if (type.startsWith("INTEGER"))
            info.sqlType = 4; // SQL_INTEGER
        else if (type.startsWith("DATETIME"))
            info.sqlType = 93; // SQL_TYPE_TIMESTAMP
        else if (type.startsWith("REAL") || type.startsWith("NUMERIC"))
            info.sqlType = 8; // SQL_DOUBLE
        else
            info.sqlType = -9; // SQL_WVARCHAR
        return info;
    }

    bool Next() override
    {
        // A statement without result columns, such as an INSERT, has done its work in the
        // constructor's step.
        if (m_stmt == nullptr || m_columns == 0)
            return false;
        if (m_pending) {
            m_pending = false;
            m_onRow = true;
            return true;
        }
        // SQLite starts a finished statement over when it is stepped again, which would return the
        // rows a second time or repeat a change. Hence m_done.
        if (m_done) {
            m_onRow = false;
            return false;
        }
        m_onRow = m_db->Step(m_stmt);
        m_done = !m_onRow;
        return m_onRow;
    }

    QString Value(int index, bool* isNull) override
    {
        // This wait can throw: a write that failed earlier is reported by whichever call comes
        // next, even one that just reads a value.
        m_db->WaitForWrites();
        if (!m_onRow || index < 0 || index >= m_columns) {
            if (isNull != nullptr)
                *isNull = true;
            return QString();
        }
        return ColumnText(m_stmt, index, isNull, m_scales.value(index, -1));
    }

    SqlValueView ValueView(int index) override
    {
        m_db->WaitForWrites();
        SqlValueView view;
        if (!m_onRow || index < 0 || index >= m_columns)
            return view;
        switch (sqlite3_column_type(m_stmt, index)) {
        case SQLITE_NULL:
            return view;
        case SQLITE_INTEGER:
            // An integer with a scale is not handed out as a number: 5 with scale 2 has to read
            // "5.00", so it leaves the switch and becomes text below.
            if (m_scales.value(index, -1) < 0) {
                view.kind = SqlValueView::Kind::Integer;
                view.integer = sqlite3_column_int64(m_stmt, index);
                return view;
            }
            break;
        case SQLITE_TEXT: {
            view.kind = SqlValueView::Kind::Utf8;
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
            // The view points into SQLite's own memory and goes bad with the next step, reset or
            // release of the statement; a caller that needs the text longer copies it.
            view.utf8 = QByteArrayView(t, sqlite3_column_bytes(m_stmt, index));
            return view;
        }
        default:
            break;
        }
        // Numbers with a scale and real numbers read as the text Value gives.
        view.kind = SqlValueView::Kind::Text;
        view.text = ColumnText(m_stmt, index, nullptr, m_scales.value(index, -1));
        return view;
    }

    int FetchBlock(const QVector<int>& maxChars, int maxRows, SqlRowBlock& block) override
    {
        block.rows = 0;
        block.columns = QVector<QStringList>(maxChars.size());
        block.status.clear();
        while (block.rows < maxRows && Next()) {
            SqlRowStatus status = SqlRowStatus::Success;
            // The block is stored column by column. A requested column that the result lacks is
            // filled with empty texts, so all columns keep the same length. A value that is too
            // long is cut and marks its row: "abcd" with a limit of 3 gives "abc" and
            // SuccessWithInfo.
            for (int c = 0; c < maxChars.size(); ++c) {
                QString v = c < m_columns ? ColumnText(m_stmt, c, nullptr, m_scales.value(c, -1)) : QString();
                if (v.size() > maxChars[c]) {
                    v.truncate(maxChars[c]);
                    status = SqlRowStatus::SuccessWithInfo;
                }
                block.columns[c].append(v);
            }
            block.status.append(status);
            ++block.rows;
        }
        return block.rows;
    }

private:
    std::shared_ptr<EmbeddedDatabase> m_db;
    sqlite3_stmt* m_stmt;
    QVector<int> m_scales;
    int m_columns = 0;
    bool m_pending = false;
    bool m_done = false;
    bool m_onRow = false;
};

// Binds a text as UTF-8, as QString::toUtf8 writes it (a lone surrogate becomes U+FFFD).
void BindText(sqlite3_stmt* stmt, int k, const QString& text)
{
    // Short ASCII texts skip the conversion: they are narrowed into a stack buffer while being
    // checked, and the first other character sends the whole text to toUtf8. SQLITE_TRANSIENT
    // makes SQLite copy the bytes, as either buffer is gone on return. An empty text binds as an
    // empty text and not as NULL, because the buffer has an address.
    const qsizetype n = text.size();
    const QChar* d = text.constData();
    char small[512];
    if (n <= qsizetype(sizeof(small))) {
        bool ascii = true;
        for (qsizetype i = 0; i < n && ascii; ++i) {
            const char16_t c = d[i].unicode();
            ascii = c < 0x80;
            small[i] = char(c);
        }
        if (ascii) {
            sqlite3_bind_text(stmt, k, small, int(n), SQLITE_TRANSIENT);
            return;
        }
    }
    const QByteArray u = text.toUtf8();
    sqlite3_bind_text(stmt, k, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

} // namespace

// Takes over the handle, which the destructor closes. The clock starts before the progress handler
// is installed, since the handler reads it; SQLite calls the handler about every 2000 virtual
// machine instructions.
EmbeddedDatabase::EmbeddedDatabase(sqlite3* db, QString name) : m_db(db), m_name(std::move(name))
{
    RegisterEmbeddedFunctions(m_db, &m_session);
    m_clock.start();
    sqlite3_progress_handler(m_db, 2000, &EmbeddedDatabase::Progress, this);
}

// The order matters: the open batch is committed while its statements still exist, then the writes
// must have ended before statements are finalized, and the connection is closed last.
EmbeddedDatabase::~EmbeddedDatabase()
{
    try {
        FlushInsertBatch();
    } catch (...) {
        // Closing goes on; the rows of a failed last commit cannot be kept.
    }
    m_writes.Wait();
    for (auto it = m_free.begin(); it != m_free.end(); ++it) {
        for (sqlite3_stmt* s : it.value())
            sqlite3_finalize(s);
    }
    for (sqlite3_stmt* s : std::as_const(m_held))
        sqlite3_finalize(s);
    sqlite3_close_v2(m_db);
}

// Returning 1 makes SQLite break off the running statement with SQLITE_INTERRUPT. m_timedOut lets
// ThrowLastError tell this from an interrupt of another origin.
int EmbeddedDatabase::Progress(void* self)
{
    auto* me = static_cast<EmbeddedDatabase*>(self);
    if (me->m_deadline >= 0 && me->m_clock.elapsed() > me->m_deadline) {
        me->m_timedOut = true;
        return 1;
    }
    return 0;
}

void EmbeddedDatabase::SetQueryTimeout(int seconds)
{
    WaitForWrites();
    m_queryTimeout = seconds;
    // Zero lifts the limit on running time, but a wait for another connection's lock still ends,
    // after 30 seconds. A time-out of 15 gives 15000 milliseconds for both.
    sqlite3_busy_timeout(m_db, seconds > 0 ? seconds * 1000 : 30000);
}

void EmbeddedDatabase::StartDeadline()
{
    m_timedOut = false;
    m_deadline = m_queryTimeout > 0 ? m_clock.elapsed() + qint64(m_queryTimeout) * 1000 : -1;
}

// The gate before using the connection. A failed write costs the entire batch, not just its own
// row: the transaction is rolled back, the remembered ids are dropped, and the caller gets the
// error.
void EmbeddedDatabase::WaitForWrites()
{
    const int failure = m_writes.Wait();
    if (failure == 0)
        return;
    // The rows of the batch are not all there: none of it is kept. (Its text first: the
    // rollback would replace it.)
    try {
        ThrowLastError(failure);
    } catch (...) {
        AbandonInsertBatch();
        throw;
    }
}

sqlite3_stmt* EmbeddedDatabase::Prepare(const QByteArray& sql)
{
    WaitForWrites();
    // Each SQL text has a list of idle statements, because two cursors over the same text need one
    // each. A statement taken here is out of the cache and belongs to the caller until Release;
    // dropping it would leak it.
    auto it = m_free.find(sql);
    if (it != m_free.end() && !it.value().isEmpty()) {
        sqlite3_stmt* s = it.value().takeLast();
        --m_cached;
        return s;
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (stmt != nullptr)
            sqlite3_finalize(stmt);
        ThrowLastError(rc);
    }
    return stmt;
}

void EmbeddedDatabase::Release(sqlite3_stmt* stmt)
{
    if (stmt == nullptr)
        return;
    // WaitForWrites would throw, and Release is called from catch blocks and from the cursor's
    // destructor.
    m_writes.WaitIdle(); // (a failure stays for the next call to report)
    sqlite3_reset(stmt);
    // Clearing the bindings frees the copies of bound texts and keeps old values from showing up
    // in the next use.
    sqlite3_clear_bindings(stmt);
    if (m_cached >= kMaxCachedStatements) {
        sqlite3_finalize(stmt);
        return;
    }
    m_free[QByteArray(sqlite3_sql(stmt))].append(stmt);
    ++m_cached;
}

void EmbeddedDatabase::Bind(sqlite3_stmt* stmt, const SqlParams& values)
{
    // "?N" is parameter N and a plain "?" its place: the k-th parameter takes the k-th value.
    const int count = sqlite3_bind_parameter_count(stmt);
    // SQLite counts up to the highest parameter number, so a statement with just ?3 needs three
    // values. Surplus values are ignored; a missing one is an error here, where SQLite would
    // quietly read NULL.
    for (int k = 1; k <= count; ++k) {
        const int index = k - 1;
        if (index >= values.size())
            throw SqlError(QStringLiteral("The statement has more parameter markers than bound values."),
                           QStringLiteral("07002"));
        const SqlParam& p = values[index];
        switch (p.kind()) {
        case SqlParam::Kind::Null:
            sqlite3_bind_null(stmt, k);
            break;
        case SqlParam::Kind::Int:
        case SqlParam::Kind::BigInt:
            sqlite3_bind_int64(stmt, k, p.integer());
            break;
        case SqlParam::Kind::Double:
            sqlite3_bind_double(stmt, k, p.real());
            break;
        case SqlParam::Kind::Text:
        case SqlParam::Kind::AnsiText:
            BindText(stmt, k, p.text());
            break;
        case SqlParam::Kind::DateTime:
            // A typed date-time is the same moment in every session: the ISO form, which
            // every SET DATEFORMAT reads year-month-day.
            BindText(stmt, k, p.dateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
            break;
        default:
            BindText(stmt, k, p.toText());
            break;
        }
    }
}

bool EmbeddedDatabase::Step(sqlite3_stmt* stmt)
{
    WaitForWrites();
    return StepHere(stmt);
}

// Step without the wait, for a caller that already knows no write is using the connection. The
// deadline covers this one step, so the time a reader spends between rows does not count. It is
// switched off afterwards, which leaves statements stepped directly through sqlite3_step untimed.
bool EmbeddedDatabase::StepHere(sqlite3_stmt* stmt)
{
    StartDeadline();
    const int rc = sqlite3_step(stmt);
    m_deadline = -1;
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    ThrowLastError(rc);
}

void EmbeddedDatabase::Run(const QByteArray& sql, const SqlParams& values)
{
    sqlite3_stmt* stmt = Prepare(sql);
    try {
        // Rows, if there are any, are stepped over; the statement has to run to its end for its
        // work to be complete.
        Bind(stmt, values);
        while (Step(stmt)) {
        }
    } catch (...) {
        Release(stmt);
        throw;
    }
    Release(stmt);
}

sqlite3_stmt* EmbeddedDatabase::Held(const char* sql)
{
    WaitForWrites();
    return HeldHere(sql);
}

sqlite3_stmt* EmbeddedDatabase::HeldHere(const char* sql)
{
    // The statement stays prepared until the database is closed, and there is one for a given
    // text. A text must therefore not be run again while an earlier run of it is still being read.
    // A failed prepare removes its entry, so that the next call tries again.
    sqlite3_stmt*& stmt = m_held[sql];
    if (stmt == nullptr) {
        const int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            stmt = nullptr;
            m_held.remove(sql);
            ThrowLastError(rc);
        }
    }
    return stmt;
}

void EmbeddedDatabase::RunHeld(const char* sql, const SqlParams& values)
{
    sqlite3_stmt* stmt = Held(sql);
    try {
        Bind(stmt, values);
        while (Step(stmt)) {
        }
    } catch (...) {
        // A statement left on a row would keep its read open. The bindings can stay, since the
        // next Bind overwrites each of them.
        sqlite3_reset(stmt);
        throw;
    }
    sqlite3_reset(stmt);
}

// The first column of the first row, whatever becomes of the statement afterwards: a held
// statement is only reset, a prepared one released.
template <typename Finish>
QString EmbeddedDatabase::FirstText(sqlite3_stmt* stmt, const SqlParams& values, bool* isNull, Finish finish)
{
    QString out;
    // Starts as true, so that a result without rows is reported like a NULL. The existence checks
    // in this code rely on it: they select 1 and look just at isNull.
    bool null = true;
    try {
        Bind(stmt, values);
        if (Step(stmt))
            out = ColumnText(stmt, 0, &null);
    } catch (...) {
        finish(stmt);
        throw;
    }
    finish(stmt);
    if (isNull != nullptr)
        *isNull = null;
    return out;
}

QString EmbeddedDatabase::QueryHeld(const char* sql, const SqlParams& values, bool* isNull)
{
    return FirstText(Held(sql), values, isNull, [](sqlite3_stmt* stmt) { sqlite3_reset(stmt); });
}

QString EmbeddedDatabase::QueryText(const QByteArray& sql, const SqlParams& values, bool* isNull)
{
    return FirstText(Prepare(sql), values, isNull, [this](sqlite3_stmt* stmt) { Release(stmt); });
}

std::unique_ptr<ISqlCursor> EmbeddedDatabase::OpenCursor(const QByteArray& sql, const SqlParams& values,
                                                         std::shared_ptr<EmbeddedDatabase> self,
                                                         const QVector<int>& scales)
{
    sqlite3_stmt* stmt = Prepare(sql);
    try {
        Bind(stmt, values);
    } catch (...) {
        // Until the cursor is built the statement is this method's to give back; from then on the
        // cursor releases it, also when its first step fails.
        Release(stmt);
        throw;
    }
    return std::make_unique<EmbeddedCursor>(std::move(self), stmt, scales);
}

void EmbeddedDatabase::ThrowLastError(int rc)
{
    // Code and message are read before anything else, because the next SQLite call on this
    // connection replaces them. The method leaves by an exception on every path, so callers need
    // no return after it.
    const int extended = sqlite3_extended_errcode(m_db);
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    // A transaction that SQLite gave up loses the batch; the caller's ids may be gone with it.
    if (m_batchOpen && sqlite3_get_autocommit(m_db)) {
        m_batchOpen = false;
        m_batchCalls = 0;
        ClearIdCaches();
    }
    // The low byte of a result code is its primary code: SQLITE_CONSTRAINT_UNIQUE, 2067, gives 19,
    // SQLITE_CONSTRAINT.
    if ((rc & 0xff) == SQLITE_INTERRUPT && m_timedOut)
        throw SqlError(QStringLiteral("Query timeout expired"), QStringLiteral("HYT00"), 0);
    if (extended == SQLITE_CONSTRAINT_PRIMARYKEY || extended == SQLITE_CONSTRAINT_UNIQUE) {
        // "UNIQUE constraint failed: T.a, T.b"
        static const QRegularExpression re(QStringLiteral("failed: ([^.]+)\\.(.*)$"));
        // For the message above, the first group is T and the second "a, T.b". The split and the
        // cut at the last dot turn the latter into the set A, B.
        const QRegularExpressionMatch m = re.match(message);
        const QString table = m.hasMatch() ? m.captured(1) : QString();
        QSet<QString> columns;
        if (m.hasMatch()) {
            for (const QString& part : m.captured(2).split(QLatin1Char(','))) {
                const QString c = part.trimmed();
                const int dot = c.lastIndexOf(QLatin1Char('.'));
                columns.insert((dot >= 0 ? c.mid(dot + 1) : c).toUpper());
            }
        }
        QString index;
        if (extended == SQLITE_CONSTRAINT_UNIQUE && !table.isEmpty()) {
            // The unique index with exactly the failing columns names the constraint.
            sqlite3_stmt* list = nullptr;
            const QByteArray q = "PRAGMA index_list(\"" + table.toUtf8() + "\")";
            if (sqlite3_prepare_v2(m_db, q.constData(), -1, &list, nullptr) == SQLITE_OK) {
                while (sqlite3_step(list) == SQLITE_ROW) {
                    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 1)));
                    QSet<QString> cols;
                    sqlite3_stmt* info = nullptr;
                    const QByteArray qi = "PRAGMA index_info(\"" + name.toUtf8() + "\")";
                    if (sqlite3_prepare_v2(m_db, qi.constData(), -1, &info, nullptr) == SQLITE_OK) {
                        while (sqlite3_step(info) == SQLITE_ROW)
                            cols.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 2)))
                                            .toUpper());
                    }
                    sqlite3_finalize(info);
                    if (cols == columns) {
                        index = name;
                        break;
                    }
                }
            }
            sqlite3_finalize(list);
        }
        // A key may exist as a unique index whose name begins with PK_, and its violation must
        // look like that of a declared key: 2627 instead of 2601. A declared key brings no index
        // name, so one is made from the table's name.
        if (extended == SQLITE_CONSTRAINT_PRIMARYKEY || index.startsWith(QLatin1String("PK_"), Qt::CaseInsensitive)) {
            const QString pk = index.isEmpty() ? QStringLiteral("PK_") + table : index;
            throw SqlError(QStringLiteral("Violation of PRIMARY KEY constraint '%1'. Cannot insert duplicate key in "
                                          "object 'dbo.%2'.")
                               .arg(pk, table),
                           QStringLiteral("23000"), 2627);
        }
        throw SqlError(QStringLiteral("Cannot insert duplicate key row in object 'dbo.%1' with unique index '%2'.")
                           .arg(table, index),
                       QStringLiteral("23000"), 2601);
    }
    if (extended == SQLITE_CONSTRAINT_NOTNULL) {
        static const QRegularExpression re(QStringLiteral("failed: ([^.]+)\\.(.*)$"));
        // From "NOT NULL constraint failed: T.a" the table is T and the column a; the message
        // names them in the opposite order.
        const QRegularExpressionMatch m = re.match(message);
        throw SqlError(QStringLiteral("Cannot insert the value NULL into column '%1', table '%2'; column does not allow "
                                      "nulls. INSERT fails.")
                           .arg(m.captured(2), m.captured(1)),
                       QStringLiteral("23000"), 515);
    }
    static const QRegularExpression noTable(QStringLiteral("^no such table: (?:main\\.)?(.*)$"));
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (.*)$"));
    static const QRegularExpression exists(QStringLiteral("^(?:table|view|index) \"?([^\"]*)\"? already exists$"));
    static const QRegularExpression noView(QStringLiteral("^no such view: (?:main\\.)?(.*)$"));
    // SQLite reports these four cases with the same general error code, so the wording of the
    // message is what tells them apart.
    QRegularExpressionMatch m;
    if ((m = noTable.match(message)).hasMatch())
        throw SqlError(QStringLiteral("Invalid object name '%1'.").arg(m.captured(1)), QStringLiteral("42S02"), 208);
    if ((m = noColumn.match(message)).hasMatch())
        throw SqlError(QStringLiteral("Invalid column name '%1'.").arg(m.captured(1)), QStringLiteral("42S22"), 207);
    if ((m = exists.match(message)).hasMatch())
        throw SqlError(QStringLiteral("There is already an object named '%1' in the database.").arg(m.captured(1)),
                       QStringLiteral("42S01"), 2714);
    if ((m = noView.match(message)).hasMatch())
        throw SqlError(QStringLiteral("Cannot drop the view '%1', because it does not exist or you do not have "
                                      "permission.")
                           .arg(m.captured(1)),
                       QStringLiteral("42S02"), 3701);
    // What is left keeps SQLite's own message and extended code. A lock that could not be had
    // shares the state HYT00 with an expired query, so callers can treat both as a time-out.
    const int primary = rc & 0xff;
    const QString state = primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? QStringLiteral("HYT00")
                          : primary == SQLITE_CONSTRAINT                     ? QStringLiteral("23000")
                          : primary == SQLITE_ERROR                          ? QStringLiteral("42000")
                                                                             : QStringLiteral("HY000");
    throw SqlError(message, state, extended);
}

void EmbeddedDatabase::BeginInsertBatch()
{
    if (m_batchOpen)
        return; // the batch holds the write lock: nobody else has changed anything since
    WaitForWrites();
    // Inside a transaction that the caller opened, no batch is started: the rows belong to that
    // transaction, and EndInsertCall and FlushInsertBatch leave it alone. IMMEDIATE takes the
    // write lock now, so a wait for another writer happens here and not in the middle of the
    // inserts.
    if (sqlite3_get_autocommit(m_db)) {
        Run("BEGIN IMMEDIATE");
        m_batchOpen = true;
        m_batchCalls = 0;
        m_batchClock.start();
    }
    // Checked after BEGIN, when no other connection can commit any more; checked earlier, a
    // deletion could slip in between.
    ForgetIdsChangedElsewhere();
}

void EmbeddedDatabase::ForgetIdsChangedElsewhere()
{
    // Another connection that deleted rows may have taken remembered ids with them; its
    // commits change the data version that this connection sees.
    bool isNull = true;
    // The data version moves with commits of other connections and not with those of this one, so
    // the batch's own commits do not cost the remembered ids.
    const qint64 version = QueryText("PRAGMA data_version", {}, &isNull).toLongLong();
    if (version != m_dataVersion) {
        // On the first look there is nothing to compare with; the version is just noted.
        if (m_dataVersion >= 0)
            ClearIdCaches();
        m_dataVersion = version;
    }
}

void EmbeddedDatabase::EndInsertCall()
{
    if (!m_batchOpen)
        return;
    // (Looked at only while no write runs.)
    if (m_writes.IsIdle() && sqlite3_get_autocommit(m_db)) {
        // Rolled back by SQLite under our feet.
        m_batchOpen = false;
        ClearIdCaches();
        return;
    }
    // The batch ends by number of calls or by age, whichever comes first. Age is looked at only
    // when an insert call ends, so an idle batch stays open, with its write lock, until the next
    // call or a flush.
    if (++m_batchCalls >= kEmbeddedBatchCalls || m_batchClock.elapsed() >= kBatchMilliseconds)
        FlushInsertBatch();
}

void EmbeddedDatabase::FlushInsertBatch()
{
    if (!m_batchOpen)
        return;
    try {
        // Writes still under way belong to the batch: they must have succeeded before it may be
        // committed.
        WaitForWrites();
    } catch (...) {
        AbandonInsertBatch();
        throw;
    }
    if (sqlite3_get_autocommit(m_db)) {
        // Rolled back by SQLite under our feet.
        m_batchOpen = false;
        m_batchCalls = 0;
        ClearIdCaches();
        return;
    }
    try {
        // The gathered rows are written while the transaction is still open, so that they are
        // committed or lost together with the rows whose ids they name. Any failure from here to
        // the COMMIT abandons the batch.
        WriteGatheredRows();
        pathIdTable.BeforeCommit(*this);
        m_batchOpen = false;
        m_batchCalls = 0;
        Run("COMMIT");
    } catch (...) {
        AbandonInsertBatch();
        throw;
    }
    // Woken after the commit, since the thread can copy only committed pages from the log.
    if (m_checkpoints)
        m_checkpoints->Nudge();
}

void EmbeddedDatabase::CheckpointWhileScanning(bool on)
{
    if (!on) {
        // Destroying the thread object waits for a copy that is under way.
        m_checkpoints.reset();
        return;
    }
    const char* file = sqlite3_db_filename(Handle(), "main");
    // A database in memory or a temporary one has no file name, and so nothing a second connection
    // could open. Switching on twice keeps the thread that is there.
    if (!m_checkpoints && file != nullptr && *file != '\0')
        m_checkpoints = std::make_unique<EmbeddedCheckpointThread>(QByteArray(file));
}

void EmbeddedDatabase::AbandonInsertBatch()
{
    m_writes.Wait(); // a failure of the batch's writes goes with it
    m_batchOpen = false;
    m_batchCalls = 0;
    // SQLite may have rolled back already, and a ROLLBACK without a transaction is an error. It is
    // sent through sqlite3_exec because this method runs in catch blocks, where another exception
    // from Run would hide the first.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    ClearIdCaches();
}

// Finds the block of a target or makes it; the column count matters only when it is made. The
// blocks sit behind pointers, so a reference handed out stays good when the list grows.
EmbeddedRowBlock& EmbeddedDatabase::GatheredRows(const char* target, int columns)
{
    for (auto& [name, rows] : m_gathered) {
        if (name == target)
            return *rows;
    }
    m_gathered.emplace_back(target, std::make_unique<EmbeddedRowBlock>(target, columns, EmbeddedRowBlock::Check::PassOverStored, true));
    return *m_gathered.back().second;
}

void EmbeddedDatabase::WriteGatheredRows()
{
    for (auto& gathered : m_gathered)
        gathered.second->Write(*this);
}

// Takes the indexes off a table without rows and notes their definitions, so that it can be filled
// faster and BuildDeferredIndexes can make them afterwards. A missing table also answers true;
// false means that the table has rows and nothing was touched. With withKey the declared key goes
// too, and until the build nothing in the database then stops duplicate keys.
bool EmbeddedDatabase::DeferIndexesOfEmptyTable(const char* table, bool withKey)
{
    bool isNull = true;
    QueryText("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", {QString::fromLatin1(table)}, &isNull);
    if (isNull)
        return true;
    QueryText(QByteArray("SELECT 1 FROM \"") + table + "\" LIMIT 1", {}, &isNull);
    if (!isNull)
        return false; // rows already: their indexes stay
    Run("CREATE TABLE IF NOT EXISTS tsn_deferred_indexes (name TEXT PRIMARY KEY, sql TEXT NOT NULL)");
    // Names and definitions are collected first: an index cannot be dropped while a query over the
    // schema is still open.
    QList<QPair<QString, QString>> indexes;
    for (const char* query : {kDeferredIndexesOfTable, withKey ? kDeclaredKeyOfTable : nullptr}) {
        if (query == nullptr)
            continue;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, query, -1, &stmt, nullptr) != SQLITE_OK)
            ThrowLastError(sqlite3_errcode(m_db));
        sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            indexes.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)))});
        sqlite3_finalize(stmt);
    }
    for (const auto& index : indexes) {
        // Noted before it is dropped, so a failure in between leaves an index that is both present
        // and listed, which the build copes with. REPLACE keeps one entry per name when an index
        // is put off again.
        Run("INSERT OR REPLACE INTO tsn_deferred_indexes (name, sql) VALUES (?1, ?2)", {index.first, index.second});
        Run("DROP INDEX \"" + index.first.toUtf8().replace('"', "\"\"") + '"');
    }
    if (!indexes.isEmpty())
        SchemaChanged();
    return true;
}

void EmbeddedDatabase::RetireIndex(const char* name)
{
    Run(QByteArray("DROP INDEX IF EXISTS \"") + name + '"');
    // The noted definition has to go as well, or the next build would bring the index back. The
    // table of notes exists only while something is deferred, hence the check before the DELETE.
    bool isNull = true;
    QueryText("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tsn_deferred_indexes'", {}, &isNull);
    if (!isNull)
        Run("DELETE FROM tsn_deferred_indexes WHERE name = ?1", {QString::fromLatin1(name)});
}

void EmbeddedDatabase::BuildDeferredIndexes()
{
    // The batch must be committed first, as SQLite does not allow a BEGIN inside its open
    // transaction.
    FlushInsertBatch();
    WaitForWrites();
    bool isNull = true;
    QueryText("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tsn_deferred_indexes'", {}, &isNull);
    if (isNull)
        return;
    // The sort of a large table spills its runs into files, not into memory (this
    // connection's temporary store is memory otherwise); no temporary table outlives the change
    // here, as a scan's connection holds none. The sorter holds as much in memory as the page
    // cache may, and sorts in memory what fits: the scan's pages are let go first, and their
    // memory handed back to the system, so that the cache and the sorter together take about
    // what the scan's cache took, whatever the size of its logs.
    bool noCacheSize = true;
    // Kept as text and put back unchanged, because the sign carries meaning: a negative cache size
    // is in KiB, a positive one in pages.
    const QString cacheSize = QueryText("PRAGMA cache_size", {}, &noCacheSize);
    sqlite3_exec(m_db, "PRAGMA temp_store=FILE", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
    malloc_trim(0);
    SetCacheKiB(m_db, kEmbeddedIndexBuildCacheKiB);
    // The build is the scan's own upkeep, not a query: over ten million rows on a slow disk it
    // outlasts any query time-out, and a build cut off would leave the table without its key
    // (and every later scan failing as it tried again).
    const int queryTimeout = m_queryTimeout;
    // Zero makes StartDeadline set no deadline. SetQueryTimeout is not used, so the time allowed
    // for waiting on another connection's lock stays as it was. The guard below restores the value
    // on every way out.
    m_queryTimeout = 0;
    const auto restore = qScopeGuard([this, cacheSize, queryTimeout] {
        m_queryTimeout = queryTimeout;
        sqlite3_exec(m_db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, QByteArray("PRAGMA cache_size=" + cacheSize.toLatin1()).constData(), nullptr, nullptr, nullptr);
    });
    // All indexes and the removal of the notes are one transaction: after a failure the notes are
    // still there and a later call can build again.
    Run("BEGIN IMMEDIATE");
    try {
        // Read completely before the first index is built, so that no query is open on the table
        // that is dropped at the end.
        QStringList statements;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT sql FROM tsn_deferred_indexes", -1, &stmt, nullptr) != SQLITE_OK)
            ThrowLastError(sqlite3_errcode(m_db));
        while (sqlite3_step(stmt) == SQLITE_ROW)
            statements.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
        for (const QString& sql : statements)
            BuildIndex(sql);
        Run("DROP TABLE tsn_deferred_indexes");
        Run("COMMIT");
    } catch (...) {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    SchemaChanged();
}

void EmbeddedDatabase::BuildIndex(const QString& sql)
{
    // An index that someone made again meanwhile is there already.
    static const QRegularExpression create(QStringLiteral("^CREATE (UNIQUE )?INDEX "), QRegularExpression::CaseInsensitiveOption);
    // "CREATE UNIQUE INDEX x ON t (a)" becomes "CREATE UNIQUE INDEX IF NOT EXISTS x ON t (a)"; for
    // a plain index the group is empty and the text gains just the condition.
    const QByteArray statement = QString(sql).replace(create, QStringLiteral("CREATE \\1INDEX IF NOT EXISTS ")).toUtf8();
    // A key the rows were written without: of the rows of one key the first written stays, as
    // the key would have passed over the others. Rows given twice are rare, so the key is
    // tried first, and the duplicates looked for only when it is refused.
    static const QRegularExpression key(QStringLiteral("^CREATE UNIQUE INDEX (?:\"(?:[^\"]|\"\")+\"|\\S+) ON "
                                                       "(\"(?:[^\"]|\"\")+\"|\\S+) \\((.+)\\)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = key.match(sql);
    // Only a unique index can be refused for duplicates. For one, the groups hold the table, with
    // its quotes if it has any, and the column list, ready to be put into the DELETE.
    if (!m.hasMatch()) {
        Run(statement);
        return;
    }
    try {
        Run(statement);
        return;
    } catch (const SqlError& e) {
        // These two are the numbers ThrowLastError gives to duplicates; any other failure is no
        // reason to delete rows.
        if (e.nativeError() != 2601 && e.nativeError() != 2627)
            throw;
    }
    const QString table = m.captured(1), columns = m.captured(2);
    // Rows of the same key are numbered by rowid and those after the first deleted: with rowids 3,
    // 8 and 9 the row 3 stays. The second try then has to succeed, as its failure goes to the
    // caller.
    Run(QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT r FROM (SELECT rowid AS r, row_number() OVER "
                       "(PARTITION BY %2 ORDER BY rowid) AS n FROM %1) WHERE n > 1)")
            .arg(table, columns)
            .toUtf8());
    Run(statement);
}

bool EmbeddedDatabase::Describe(const QString& table, TableShape& shape)
{
    WaitForWrites();
    const QString key = table.toUpper();
    auto it = m_shapes.constFind(key);
    // Unknown tables are remembered too, as shapes without columns. Whoever creates, drops or
    // alters a table must therefore call SchemaChanged, or the old answer stays.
    if (it != m_shapes.constEnd()) {
        shape = it.value();
        return !shape.columns.isEmpty();
    }
    TableShape s;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray q = "PRAGMA table_info(\"" + QString(table).replace(QLatin1String("\""), QLatin1String("\"\"")).toUtf8() + "\")";
    int pkCount = 0;
    QString pkColumn, pkType;
    if (sqlite3_prepare_v2(m_db, q.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
            const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2))).toUpper();
            s.columns.append(name);
            // Columns are sorted by words in their declared type, under upper-case names. One
            // without a declared type, such as an expression in a view, lands in none of the sets.
            if (type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME")))
                s.dateTimeColumns.insert(name.toUpper());
            else if (type.contains(QLatin1String("TEXT")) || type.contains(QLatin1String("CHAR")))
                s.textColumns.insert(name.toUpper());
            else if (!type.isEmpty())
                s.numberColumns.insert(name.toUpper());
            // Column 5 of table_info is the column's place in the primary key, counted from 1, and
            // 0 outside it. The count tells a key of one column from a composite one.
            if (sqlite3_column_int(stmt, 5) > 0) {
                ++pkCount;
                pkColumn = name;
                pkType = type;
            }
        }
    }
    sqlite3_finalize(stmt);
    // Only an IDENTITY column is generated (the engine declares it AUTOINCREMENT); a plain int
    // key is a column like any other, given by every insert.
    if (pkCount == 1 && pkType == QLatin1String("INTEGER")) {
        // table_info does not tell whether a key is AUTOINCREMENT, so the table's own CREATE text
        // is searched, for a column Id for "Id" INTEGER PRIMARY KEY AUTOINCREMENT.
        const QString sql = QueryText("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1", {table});
        QString column = pkColumn;
        column.replace(QLatin1String("\""), QLatin1String("\"\""));
        if (sql.contains(QLatin1Char('"') + column + QLatin1String("\" INTEGER PRIMARY KEY AUTOINCREMENT"), Qt::CaseInsensitive))
            s.identity = pkColumn;
    }
    m_shapes.insert(key, s);
    shape = s;
    return !s.columns.isEmpty();
}

// Translations go along with the shapes because they were made against this database's schema. The
// prepared statements can stay: SQLite prepares them again by itself when the schema has changed.
void EmbeddedDatabase::SchemaChanged()
{
    m_shapes.clear();
    m_translations.clear();
    m_viewScales.clear();
    m_viewScalesLoaded = false;
}

int EmbeddedDatabase::ViewColumnScale(const QString& view, const QString& column)
{
    WaitForWrites();
    if (!m_viewScalesLoaded) {
        // Set before reading, so that a database without the table is asked once and not for every
        // column. A failed prepare just means that there are no scales, and the answer is -1,
        // which the cursor reads as no scale.
        m_viewScalesLoaded = true;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT view_name, column_name, scale FROM tsn_view_scales", -1, &stmt,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))).toUpper() +
                                    QLatin1Char('.') +
                                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))).toUpper();
                m_viewScales.insert(key, sqlite3_column_int(stmt, 2));
            }
        }
        sqlite3_finalize(stmt);
    }
    return m_viewScales.value(view.toUpper() + QLatin1Char('.') + column.toUpper(), -1);
}

void EmbeddedDatabase::StoreViewScales(const QString& view, const QVector<QPair<QString, int>>& scales)
{
    // The old rows go first, so a view that is defined anew keeps no scale of a column it no
    // longer has. With nothing to store, the table is not even created.
    ForgetViewScales(view);
    if (scales.isEmpty())
        return;
    Run("CREATE TABLE IF NOT EXISTS tsn_view_scales (view_name TEXT COLLATE NOCASE, column_name TEXT COLLATE NOCASE, "
        "scale INTEGER)");
    for (const auto& s : scales)
        Run("INSERT INTO tsn_view_scales (view_name, column_name, scale) VALUES (?1, ?2, ?3)", {view, s.first, s.second});
    m_viewScalesLoaded = false;
    m_viewScales.clear();
}

void EmbeddedDatabase::ForgetViewScales(const QString& view)
{
    WaitForWrites();
    sqlite3_stmt* stmt = nullptr;
    // Prepared directly and not through Run, because the table may not exist yet: the failure is
    // then passed over instead of thrown.
    if (sqlite3_prepare_v2(m_db, "DELETE FROM tsn_view_scales WHERE view_name = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
        const QByteArray v = view.toUtf8();
        sqlite3_bind_text(stmt, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    m_viewScalesLoaded = false;
    m_viewScales.clear();
}

std::shared_ptr<const TranslatedBatch> EmbeddedDatabase::Translation(const QString& sql)
{
    auto it = m_translations.constFind(sql);
    if (it != m_translations.constEnd())
        return it.value();
    auto batch = std::make_shared<const TranslatedBatch>(TranslateTsql(sql, *this));
    // A crude bound: beyond 2000 texts all are dropped. Callers share ownership of the batch they
    // got, so one still in use survives this and SchemaChanged.
    if (m_translations.size() > 2000)
        m_translations.clear();
    m_translations.insert(sql, batch);
    return batch;
}

// Needed whenever remembered ids may name rows that are gone, after a rollback or a change by
// another connection. It also throws away gathered rows not yet written, so it must not be called
// as a mere cache refresh in the middle of a good batch.
void EmbeddedDatabase::ClearIdCaches()
{
    // Rows gathered for the batch name ids that went with it.
    for (auto& gathered : m_gathered)
        gathered.second->Clear();
    pathIdTable.Forget();
    exchangeIds.clear();
    addressIds.clear();
    pathIds.clear();
    hostIds.clear();
}

ConnectionBetweenWrites::ConnectionBetweenWrites(EmbeddedDatabase& db)
{
    // A failed write is reported before the lock is taken. The lock is then kept in this object,
    // and meanwhile the variants that do not wait, StepHere and HeldHere, can use the connection.
    if (db.m_writes.HasFailed())
        db.WaitForWrites(); // throws the failure
    lock = db.m_writes.ConnectionLock();
}

// The statement is reset for the next use and not finalized. Its bindings remain and may point to
// memory that is gone by then, so the next user has to bind every parameter again before stepping.
HeldCall::~HeldCall()
{
    sqlite3_reset(m_stmt);
}

HeldCall& HeldCall::Bind(int k, qint64 value)
{
    sqlite3_bind_int64(m_stmt, k, value);
    return *this;
}

// SQLITE_STATIC means that SQLite keeps the address and makes no copy: the bytes must stay in
// place and unchanged until the last step. Values are bound before the first step, as SQLite
// refuses to bind while a statement is running.
HeldCall& HeldCall::Bind(int k, std::string_view text)
{
    // An empty view may have no address: it is still an empty text, never NULL.
    sqlite3_bind_text(m_stmt, k, text.data() != nullptr ? text.data() : "", int(text.size()), SQLITE_STATIC);
    return *this;
}

// The bytes are not copied either. Unlike the text variant, a null address binds NULL here,
// whatever the size.
HeldCall& HeldCall::BindBlob(int k, const void* bytes, int size)
{
    sqlite3_bind_blob(m_stmt, k, bytes, size, SQLITE_STATIC);
    return *this;
}

bool HeldCall::Next()
{
    return Step();
}

// Valid after Next has returned true. A NULL reads as 0; where the difference matters,
// FirstInteger reports it.
qint64 HeldCall::Integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QByteArrayView HeldCall::Blob(int column) const
{
    // SQLite gives no address for a blob of length zero, so it comes back as the same empty view
    // as NULL. The view ends with the next step or with this object.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    return bytes != nullptr ? QByteArrayView(bytes, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

bool HeldCall::Step()
{
    // The quick way skips the wait for writes, and with it the report of their failure; it is for
    // a caller that keeps writes off the connection itself.
    return m_quick ? m_db.StepHere(m_stmt) : m_db.Step(m_stmt);
}

void HeldCall::Run()
{
    while (Step()) {
    }
}

bool HeldCall::FirstInteger(qint64& value)
{
    // No row and a NULL both give false and leave the value untouched. The statement stays on its
    // row until the destructor resets it.
    if (!Step() || sqlite3_column_type(m_stmt, 0) == SQLITE_NULL)
        return false;
    value = sqlite3_column_int64(m_stmt, 0);
    return true;
}
