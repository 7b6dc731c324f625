/*
 * Gathers table rows in memory and writes them through multi-row SQLite INSERT statements. Values
 * are added left to right, and ending a row writes or queues the block once it is full. The values
 * hold either a number or an offset into one shared text buffer, so sorting moves values and
 * leaves the texts in place. A foreground block runs on the caller's connection and falls back to
 * single rows on failure; a background block hands its buffers to the write thread, which returns
 * the first failing result code.
 */
#include "platform/sqlserver/EmbeddedRowBlock.h"

#include "platform/sqlserver/EmbeddedDatabase.h"
#include "platform/sqlserver/EmbeddedFunctions.h"

#include <QScopeGuard>
#include <sqlite3.h>

#include <algorithm>
#include <numeric>

namespace {

// For three columns and two rows the text ends in VALUES (?,?,?),(?,?,?), which matches the
// row-after-row parameter numbering that BindRows relies on.
QByteArray InsertSql(const char* target, int columns, int rows, bool passOverStored)
{
    QByteArray row = "(?";
    for (int c = 1; c < columns; ++c)
        row += ",?";
    row += ')';
    QByteArray sql = QByteArray(passOverStored ? "INSERT OR IGNORE INTO " : "INSERT INTO ") + target + " VALUES " + row;
    for (int r = 1; r < rows; ++r)
        sql += ',' + row;
    return sql;
}

using Values = std::vector<EmbeddedRowBlock::Value>;

// Binds rows [first, first + count) of values to a statement of count rows.
void BindRows(sqlite3_stmt* stmt, const Values& values, const std::string& texts, int columns, size_t first, size_t count)
{
    // SQLite numbers parameters from 1. With 3 columns, first = 32 starts at value 96, which binds
    // to parameter 1.
    const EmbeddedRowBlock::Value* v = values.data() + first * size_t(columns);
    for (int k = 1; k <= int(count) * columns; ++k, ++v) {
        // A negative length marks a number. An empty text has length 0 and a non-null pointer, so
        // it is stored as an empty string and not as NULL.
        if (v->length < 0)
            sqlite3_bind_int64(stmt, k, v->number);
        else
            sqlite3_bind_text(stmt, k, texts.data() + v->offset, v->length, SQLITE_STATIC);
    }
}

// The same, run on the write thread: the library's result code of a failure, or 0.
int StepRows(sqlite3_stmt* stmt, const Values& values, const std::string& texts, int columns, size_t first, size_t count)
{
    // The texts are bound without copying (SQLITE_STATIC), so the buffer must stay unchanged until
    // the statement has finished.
    BindRows(stmt, values, texts, columns, first, count);
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(stmt);
    // The statement is held for reuse and must be reset after a failure too; rc already keeps the
    // result of the step.
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE ? 0 : rc;
}

} // namespace

EmbeddedRowBlock::EmbeddedRowBlock(const char* target, int columns, Check check, bool inBackground)
    : m_columns(columns), m_inBackground(inBackground),
      m_blockSql(InsertSql(target, columns, kRows, check == Check::PassOverStored)),
      m_rowSql(InsertSql(target, columns, 1, check == Check::PassOverStored)),
      m_strictSql(InsertSql(target, columns, 1, false))
{
    // No order is set yet, so this reserves for an unordered block; the larger ordered block grows
    // the vector later.
    m_values.reserve(BlockRows() * size_t(columns));
}

EmbeddedRowBlock& EmbeddedRowBlock::Add(qint64 value)
{
    m_values.push_back({value, 0, -1});
    return *this;
}

EmbeddedRowBlock& EmbeddedRowBlock::Add(std::string_view text)
{
    // The offset is taken before the append. An offset stays valid when the growing buffer moves,
    // where a pointer would not.
    m_values.push_back({0, qint32(m_texts.size()), qint32(text.size())});
    m_texts.append(text);
    return *this;
}

void EmbeddedRowBlock::EndRow(EmbeddedDatabase& db)
{
    if (Rows() >= BlockRows()) {
        if (m_inBackground)
            Queue(db);
        else
            Write(db);
    }
}

void EmbeddedRowBlock::Clear()
{
    m_values.clear();
    m_texts.clear();
}

void EmbeddedRowBlock::Order()
{
    if (m_order.empty() || Rows() < 2)
        return;
    // The folded texts of the text columns, row after row.
    const size_t texts = size_t(std::count_if(m_order.begin(), m_order.end(), [](const OrderColumn& c) { return c.text; }));
    // Folding once per row here spares folding in every comparison. With two text columns, row 5
    // has its folded texts at 10 and 11.
    std::vector<QByteArray> folded(Rows() * texts);
    for (size_t r = 0, k = 0; texts > 0 && r < Rows(); ++r) {
        for (const OrderColumn& c : m_order) {
            const Value& v = m_values[r * size_t(m_columns) + size_t(c.column)];
            if (c.text)
                FoldUtf8(v.length < 0 ? std::string_view() : std::string_view(m_texts.data() + v.offset, size_t(v.length)),
                         folded[k++]);
        }
    }
    std::vector<size_t> rows(Rows());
    std::iota(rows.begin(), rows.end(), size_t(0));
    // The sort must be stable: rows that compare equal keep their arrival order.
    std::stable_sort(rows.begin(), rows.end(), [&](size_t a, size_t b) {
        size_t text = 0;
        for (const OrderColumn& c : m_order) {
            if (c.text) {
                const int order = folded[a * texts + text].compare(folded[b * texts + text]);
                // Counts text columns only, since the folded array has no entries for numbers.
                ++text;
                if (order != 0)
                    return order < 0;
                continue;
            }
            const qint64 x = m_values[a * size_t(m_columns) + size_t(c.column)].number;
            const qint64 y = m_values[b * size_t(m_columns) + size_t(c.column)].number;
            if (x != y)
                return x < y;
        }
        return false;
    });
    Values ordered;
    ordered.reserve(m_values.capacity());
    for (const size_t r : rows) {
        const auto first = m_values.begin() + qsizetype(r * size_t(m_columns));
        ordered.insert(ordered.end(), first, first + m_columns);
    }
    m_values.swap(ordered);
}

void EmbeddedRowBlock::Queue(EmbeddedDatabase& db)
{
    if (m_blockStmt == nullptr) {
        m_blockStmt = db.HeldStatement(m_blockSql.constData());
        m_rowStmt = db.HeldStatement(m_rowSql.constData());
    }
    Order();
    // The closure owns the values and texts, so the pointers bound on the write thread outlive the
    // caller's refilling of the block.
    db.QueueWrite([block = m_blockStmt, row = m_rowStmt, columns = m_columns, values = std::move(m_values),
                   texts = std::move(m_texts)](sqlite3* handle, EmbeddedWriteThread& thread) {
        const size_t rows = values.size() / size_t(columns);
        for (size_t done = 0; done < rows;) {
            // 70 rows run as two statements of 32 and then six of one row.
            const size_t count = rows - done >= size_t(kRows) ? size_t(kRows) : 1;
            if (const int rc = thread.RunStatement(
                    handle, [&] { return StepRows(count > 1 ? block : row, values, texts, columns, done, count); });
                rc != 0)
                return rc;
            done += count;
        }
        return 0;
    });
    // The next block's texts take about as much room as this one's did: reserved at once,
    // they are not copied again and again as they grow.
    const size_t textBytes = m_texts.size();
    m_values = {};
    m_values.reserve(BlockRows() * size_t(m_columns));
    m_texts = {};
    m_texts.reserve(textBytes + textBytes / 8);
}

void EmbeddedRowBlock::Run(EmbeddedDatabase& db, const QByteArray& sql, size_t first, size_t count)
{
    sqlite3_stmt* stmt = db.HeldStatement(sql.constData());
    // Resets the held statement also when Step throws.
    const auto reset = qScopeGuard([stmt] { sqlite3_reset(stmt); });
    BindRows(stmt, m_values, m_texts, m_columns, first, count);
    while (db.Step(stmt)) {
    }
}

void EmbeddedRowBlock::WriteRows(EmbeddedDatabase& db, size_t rows)
{
    size_t done = 0;
    for (; done + kRows <= rows; done += kRows) {
        try {
            Run(db, m_blockSql, done, kRows);
        } catch (const SqlError&) {
            // A transaction that SQLite gave up has taken the rows with it.
            if (sqlite3_get_autocommit(db.Handle()))
                throw;
            // done still points at the failed statement's first row. If the second of 70 rows'
            // statements fails, rows 32 to 69 are written singly, and the row at fault throws from
            // there.
            break;
        }
    }
    for (; done < rows; ++done)
        Run(db, m_rowSql, done, 1);
}

void EmbeddedRowBlock::Write(EmbeddedDatabase& db)
{
    const auto empty = qScopeGuard([this] { Clear(); });
    Order();
    WriteRows(db, Rows());
}

void EmbeddedRowBlock::WriteQueued(EmbeddedDatabase& db)
{
    // Without this an empty block would still queue a write.
    if (IsEmpty())
        return;
    if (m_inBackground)
        Queue(db);
    else
        Write(db);
}

void EmbeddedRowBlock::WriteNow(EmbeddedDatabase& db)
{
    const auto empty = qScopeGuard([this] { Clear(); });
    const size_t rows = Rows();
    // At least one complete row must have been added, or the subtraction wraps around. The rows
    // are not sorted here, because the row just ended has to remain last for the strict statement.
    WriteRows(db, rows - 1);
    Run(db, m_strictSql, rows - 1, 1);
}
