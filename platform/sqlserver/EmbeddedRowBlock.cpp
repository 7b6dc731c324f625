#include "platform/sqlserver/EmbeddedRowBlock.h"

#include "platform/sqlserver/EmbeddedDatabase.h"

#include <QScopeGuard>
#include <sqlite3.h>

namespace {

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

} // namespace

EmbeddedRowBlock::EmbeddedRowBlock(const char* target, int columns, bool passOverStored)
    : m_columns(columns), m_blockSql(InsertSql(target, columns, kRows, passOverStored)),
      m_rowSql(InsertSql(target, columns, 1, passOverStored)), m_strictSql(InsertSql(target, columns, 1, false))
{
    m_values.reserve(size_t(kRows * columns));
}

EmbeddedRowBlock& EmbeddedRowBlock::Add(qint64 value)
{
    m_values.push_back({value, 0, -1});
    return *this;
}

EmbeddedRowBlock& EmbeddedRowBlock::Add(std::string_view text)
{
    m_values.push_back({0, qint32(m_texts.size()), qint32(text.size())});
    m_texts.append(text);
    return *this;
}

void EmbeddedRowBlock::EndRow(EmbeddedDatabase& db)
{
    if (IsFull())
        Write(db);
}

void EmbeddedRowBlock::Clear()
{
    m_values.clear();
    m_texts.clear();
}

void EmbeddedRowBlock::Run(EmbeddedDatabase& db, const QByteArray& sql, size_t first, size_t count)
{
    sqlite3_stmt* stmt = db.HeldStatement(sql.constData());
    const auto reset = qScopeGuard([stmt] { sqlite3_reset(stmt); });
    const Value* v = m_values.data() + first * size_t(m_columns);
    for (int k = 1; k <= int(count) * m_columns; ++k, ++v) {
        if (v->length < 0)
            sqlite3_bind_int64(stmt, k, v->number);
        else
            sqlite3_bind_text(stmt, k, m_texts.data() + v->offset, v->length, SQLITE_STATIC);
    }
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
            break;
        }
    }
    for (; done < rows; ++done)
        Run(db, m_rowSql, done, 1);
}

void EmbeddedRowBlock::Write(EmbeddedDatabase& db)
{
    const auto empty = qScopeGuard([this] { Clear(); });
    WriteRows(db, m_values.size() / size_t(m_columns));
}

void EmbeddedRowBlock::WriteNow(EmbeddedDatabase& db)
{
    const auto empty = qScopeGuard([this] { Clear(); });
    const size_t rows = m_values.size() / size_t(m_columns);
    WriteRows(db, rows - 1);
    Run(db, m_strictSql, rows - 1, 1);
}
