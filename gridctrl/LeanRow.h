#pragma once
// A grid row whose cells hold nothing but a text, a style number and state bits: one block of
// memory for the whole row, its texts one after the other (one byte a character while every
// character of the row fits in one, else two). A report writes millions of such rows; a cell
// object for each of them would cost many times its text. The grid makes the row's cell
// objects when a cell needs more than this (a merge, a picture, an editor, a tag, data), and
// lends out a transient cell object for reading it meanwhile.

#include <QAnyStringView>
#include <QString>
#include <QStringView>

#include <cstdint>

class CLeanRow
{
public:
    // A row of `columns` cells with empty texts, style 0 and no state.
    static CLeanRow* Make(int columns);
    static void Free(CLeanRow* row) noexcept;

    int Columns() const { return m_nColumns; }
    QString Text(int col) const;
    // The same text without a copy: Latin-1 or UTF-16 as the row holds it, valid while the
    // row is unchanged.
    QAnyStringView TextView(int col) const;
    qsizetype TextLength(int col) const { return End(col) - Begin(col); }
    std::uint16_t Style(int col) const { return Cells()[col].style; }
    std::uint8_t State(int col) const { return Cells()[col].state; }
    void SetStyle(int col, std::uint16_t style) { Cells()[col].style = style; }
    void SetState(int col, std::uint8_t state) { Cells()[col].state = state; }

    // Replaces a cell's text. The row may move: the returned block replaces this one, which
    // is then freed (null, with this row unchanged, when no memory was left).
    CLeanRow* WithText(int col, QStringView text);

    CLeanRow(const CLeanRow&) = delete;
    CLeanRow& operator=(const CLeanRow&) = delete;

private:
    struct Cell
    {
        std::uint32_t end;   // where the cell's text ends, in characters from the first text
        std::uint16_t style; // the grid's style number (font, format, colours)
        std::uint8_t state;  // the cell's state bits
        std::uint8_t unused;
    };
    CLeanRow() = default;
    static CLeanRow* Allocate(int columns, bool wide, std::size_t characters);
    Cell* Cells() { return reinterpret_cast<Cell*>(this + 1); }
    const Cell* Cells() const { return reinterpret_cast<const Cell*>(this + 1); }
    const char* Characters() const { return reinterpret_cast<const char*>(Cells() + m_nColumns); }
    char* Characters() { return reinterpret_cast<char*>(Cells() + m_nColumns); }
    std::uint32_t Begin(int col) const { return col == 0 ? 0 : Cells()[col - 1].end; }
    std::uint32_t End(int col) const { return Cells()[col].end; }

    std::uint16_t m_nColumns = 0;
    bool m_bWide = false; // two bytes a character
};
