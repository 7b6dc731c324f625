/*
 * Keeps a whole row in one malloc block: the header, then one Cell per column, then the characters
 * of all texts in column order. Only the end of each text is stored; its start is the end of the
 * text before it. A changed text therefore needs a new block, which WithText builds from the old
 * one. Rows come from Make or WithText and go back through Free, since plain new and delete do not
 * know about the memory behind the header.
 */
#include "gridctrl/LeanRow.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool FitsOneByte(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

} // namespace

CLeanRow* CLeanRow::Allocate(int columns, bool wide, std::size_t characters)
{
    // Three columns and 10 characters take the header plus 3 x 8 bytes of cells plus 10 bytes, or
    // 20 when wide. Cells and characters are left unset for the caller to fill.
    const std::size_t bytes = sizeof(CLeanRow) + sizeof(Cell) * std::size_t(columns) + characters * (wide ? 2 : 1);
    void* block = std::malloc(bytes);
    if (block == nullptr)
        return nullptr;
    auto* row = new (block) CLeanRow();
    // Kept in 16 bits, so a row can have at most 65535 columns.
    row->m_nColumns = std::uint16_t(columns);
    row->m_bWide = wide;
    return row;
}

CLeanRow* CLeanRow::Make(int columns)
{
    CLeanRow* row = Allocate(columns, false, 0);
    if (row == nullptr)
        throw std::bad_alloc();
    // All ends at 0 make every text empty, with style 0 and no state bits.
    std::memset(static_cast<void*>(row->Cells()), 0, sizeof(Cell) * std::size_t(columns));
    return row;
}

void CLeanRow::Free(CLeanRow* row) noexcept
{
    if (row != nullptr) {
        // The object was placed into malloc memory, so it is destroyed by hand and the block given
        // to free.
        row->~CLeanRow();
        std::free(row);
    }
}

QString CLeanRow::Text(int col) const
{
    const std::uint32_t begin = Begin(col), end = End(col);
    if (begin == end)
        return QString();
    if (!m_bWide)
        return QString::fromLatin1(Characters() + begin, qsizetype(end - begin));
    return QString(reinterpret_cast<const QChar*>(Characters()) + begin, qsizetype(end - begin));
}

QAnyStringView CLeanRow::TextView(int col) const
{
    const std::uint32_t begin = Begin(col), end = End(col);
    if (!m_bWide)
        return QLatin1StringView(Characters() + begin, qsizetype(end - begin));
    return QStringView(reinterpret_cast<const char16_t*>(Characters()) + begin, qsizetype(end - begin));
}

// Needs a row with at least one column, as the last cell's end gives the total length. For "ab",
// "cd", "e" the ends are 2, 4, 5; putting "xyz" into column 1 shifts the ends from there on by 1,
// to 2, 5, 6. The caller must use the returned pointer from then on.
CLeanRow* CLeanRow::WithText(int col, QStringView text)
{
    const std::uint32_t begin = Begin(col), end = End(col);
    const std::size_t total = Cells()[m_nColumns - 1].end;
    const std::size_t after = total - end;
    // A wide row stays wide, even when its last wide character is replaced.
    const bool wide = m_bWide || !FitsOneByte(text);
    CLeanRow* row = Allocate(m_nColumns, wide, total - (end - begin) + std::size_t(text.size()));
    if (row == nullptr)
        return nullptr;
    std::memcpy(static_cast<void*>(row->Cells()), Cells(), sizeof(Cell) * m_nColumns);
    // Signed, because a shorter text moves the ends down.
    const auto shift = std::int64_t(text.size()) - std::int64_t(end - begin);
    for (int c = col; c < m_nColumns; ++c)
        row->Cells()[c].end = std::uint32_t(std::int64_t(row->Cells()[c].end) + shift);
    // The texts before the cell, the new one, the texts after it.
    const auto copy = [&](std::size_t to, std::size_t from, std::size_t count) {
        if (count == 0)
            return;
        if (wide == m_bWide) {
            const std::size_t unit = wide ? 2 : 1;
            std::memcpy(row->Characters() + to * unit, Characters() + from * unit, count * unit);
            return;
        }
        // Only a narrow row becoming wide gets here. Reading through unsigned char keeps 0xE9 as
        // 0x00E9 instead of extending its sign.
        auto* out = reinterpret_cast<char16_t*>(row->Characters()) + to;
        const auto* in = reinterpret_cast<const unsigned char*>(Characters()) + from;
        for (std::size_t i = 0; i < count; ++i)
            out[i] = char16_t(in[i]);
    };
    copy(0, 0, begin);
    if (wide) {
        std::memcpy(reinterpret_cast<char16_t*>(row->Characters()) + begin, text.utf16(), std::size_t(text.size()) * 2);
    } else {
        char* out = row->Characters() + begin;
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = char(text[i].unicode());
    }
    copy(begin + std::size_t(text.size()), end, after);
    // Freed only now, as the copies above read from the old block.
    Free(this);
    return row;
}
