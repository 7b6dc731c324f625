#pragma once
// Internal to the embedded engine: rows of one table gathered in memory and written by one
// statement of many rows. For the small rows of a scan SQLite spends as much on running a
// statement as on storing its row; a statement of kRows rows shares that among them.

#include <QByteArray>
#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

class EmbeddedDatabase;

class EmbeddedRowBlock
{
public:
    static constexpr int kRows = 32;

    // target: the table and its columns, "TABLE (A, B, C)"; columns: how many. passOverStored:
    // a row whose key is stored already is passed over (the scan counts such a row stored),
    // else it fails the write.
    EmbeddedRowBlock(const char* target, int columns, bool passOverStored);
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
    // Drops the rows gathered (their transaction is lost).
    void Clear();
    bool IsEmpty() const { return m_values.empty(); }
    bool IsFull() const { return m_values.size() >= size_t(kRows * m_columns); }

private:
    struct Value
    {
        qint64 number = 0;
        qint32 offset = 0;
        qint32 length = -1; // a text's; -1 for a number
    };
    // Binds rows [first, first + count) to a statement of count rows and runs it.
    void Run(EmbeddedDatabase& db, const QByteArray& sql, size_t first, size_t count);
    // Writes the first rows gathered.
    void WriteRows(EmbeddedDatabase& db, size_t rows);

    int m_columns;
    QByteArray m_blockSql;  // kRows rows
    QByteArray m_rowSql;    // one row
    QByteArray m_strictSql; // one row that must be new
    std::vector<Value> m_values;
    std::string m_texts;
};
