#pragma once
// Internal to the embedded engine: rows of one table gathered in memory and written by
// statements of many rows. For the small rows of a scan SQLite spends as much on running a
// statement as on storing its row; a statement of kRows rows shares that among them.
// A block may be written in the background: the connection's write thread stores each full
// block (kBackgroundRows rows, kOrderedRows in index order) while the caller gathers the next.

#include <QByteArray>
#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

class EmbeddedDatabase;
struct sqlite3_stmt;

class EmbeddedRowBlock
{
public:
    static constexpr int kRows = 32;
    static constexpr int kBackgroundRows = 2048;
    // Blocks written in index order (into a table that holds rows already) hold more rows:
    // more of them share a place of the index. (A quarter as many cost a nightly scan into
    // ten million rows a tenth more time; four times as many, more again, its last block
    // being written after the log is read.)
    static constexpr int kOrderedRows = 8192;

    enum class Check
    {
        PassOverStored, // a row whose key is stored already is passed over (a scan counts it stored)
        MustBeNew,      // such a row fails the write
    };
    // target: the table and its columns, "TABLE (A, B, C)"; columns: how many. inBackground:
    // full blocks are written on the write thread, within the insert batch; a failure there
    // abandons the batch and comes back from the connection's next call.
    EmbeddedRowBlock(const char* target, int columns, Check check, bool inBackground = false);
    EmbeddedRowBlock(const EmbeddedRowBlock&) = delete;
    EmbeddedRowBlock& operator=(const EmbeddedRowBlock&) = delete;

    // The next value of the row being gathered (copied: a view need hold only for the call).
    EmbeddedRowBlock& Add(qint64 value);
    EmbeddedRowBlock& Add(std::string_view text);
    // Ends the row; writes the block when it is full.
    void EndRow(EmbeddedDatabase& db);
    // Ends the row and writes it at once, after the rows gathered before it; a row whose key
    // is stored already fails it.
    void WriteNow(EmbeddedDatabase& db);
    // Writes the rows gathered. A failed statement of many rows is written again row by row,
    // so that the rows before the one that fails are kept and its failure is the one thrown,
    // as if each row had been written at once. The block is empty afterwards, also when it
    // throws.
    void Write(EmbeddedDatabase& db);
    // Writes the rows gathered after the writes queued before them: on the write thread for a
    // block in the background (a failure comes back from the connection's next call), at once
    // otherwise.
    void WriteQueued(EmbeddedDatabase& db);
    // Drops the rows gathered (their transaction is lost).
    void Clear();
    // A column the rows are ordered by: a number, or a text compared as the engine's
    // TSN_NOCASE compares it (by its folded text).
    struct OrderColumn
    {
        int column;
        bool text = false;
    };
    // The rows of each block are written ordered by these columns, those of one value in the
    // order they came (so that of rows of one key the first to come is the one stored); none:
    // as they came. For a table whose scattered indexes take every row at once: the rows of
    // one place of the index go in together.
    void SetOrder(std::vector<OrderColumn> columns) { m_order = std::move(columns); }
    bool IsEmpty() const { return m_values.empty(); }

    struct Value
    {
        qint64 number = 0;
        qint32 offset = 0;
        qint32 length = -1; // a text's; -1 for a number
    };

private:
    size_t Rows() const { return m_values.size() / size_t(m_columns); }
    // The rows of a full block.
    size_t BlockRows() const { return size_t(!m_inBackground ? kRows : m_order.empty() ? kBackgroundRows : kOrderedRows); }
    // Binds rows [first, first + count) to a statement of count rows and runs it.
    void Run(EmbeddedDatabase& db, const QByteArray& sql, size_t first, size_t count);
    // Writes the first rows gathered.
    void WriteRows(EmbeddedDatabase& db, size_t rows);
    // Hands the rows gathered to the write thread.
    void Queue(EmbeddedDatabase& db);
    void Order();

    int m_columns;
    bool m_inBackground;
    QByteArray m_blockSql;  // kRows rows
    QByteArray m_rowSql;    // one row
    QByteArray m_strictSql; // one row that must be new
    std::vector<Value> m_values;
    std::string m_texts;
    std::vector<OrderColumn> m_order;
    // The held statements of a block and of a row, for the write thread.
    sqlite3_stmt* m_blockStmt = nullptr;
    sqlite3_stmt* m_rowStmt = nullptr;
};
