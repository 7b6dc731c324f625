/*
 * Implements the ordinary grid cell and the default cell that stands in for whatever an ordinary
 * one leaves unset. A getter for format, margin or font first looks at the cell's own field and,
 * on finding its "unset" value, asks the cell from GetDefaultCell, whose overrides answer directly
 * and so end the lookup. Own fonts are pointers into one shared table, and cell memory passes
 * through operator new and delete, which also keep the live count. Edit opens an editor and marks
 * the cell as editing; OnEndEdit must follow to clear that mark.
 */
#include "gridctrl/GridCell.h"

#include "gridctrl/CellPool.h"
#include "gridctrl/GridCtrl.h"
#include "gridctrl/InPlaceEdit.h"

#include <QFontMetrics>
#include <atomic>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

// Fonts are compared as raw bytes of the whole structure, so two that differ only in bytes after
// the face name's terminator get separate entries. Entries are never erased, which is why callers
// may keep the pointer.
const LOGFONTW* SharedGridFont(const LOGFONTW& lf)
{
    // A report gives most of its cells the same font, one after the other: the font asked for
    // last on this thread is found without the lock and the table.
    thread_local LOGFONTW lastFont;
    // Null means no lookup has happened on this thread yet; without that test a zero-filled font
    // would match the zero-initialised lastFont and return null.
    thread_local const LOGFONTW* lastShared = nullptr;
    if (lastShared != nullptr && std::memcmp(&lastFont, &lf, sizeof lf) == 0)
        return lastShared;
    static std::mutex lock;
    static std::unordered_map<std::string, std::unique_ptr<const LOGFONTW>> fonts;
    const std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);
    const std::lock_guard<std::mutex> hold(lock);
    // A new key yields an empty pointer, filled below. Each font sits in its own heap block, so a
    // rehash of the table doesn't move it.
    std::unique_ptr<const LOGFONTW>& font = fonts[key];
    if (!font)
        font = std::make_unique<const LOGFONTW>(lf);
    lastFont = lf;
    lastShared = font.get();
    return font.get();
}

namespace {

// The sanitizer builds keep the heap, so that a cell used after it was freed is caught there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooledCells = false;
#else
constexpr bool kPooledCells = true;
#endif

// Relaxed order is enough because the count guards no other data.
std::atomic<std::size_t> g_liveCells{0};

CGridCellPool& CellMemory()
{
    // Never destroyed: cells of grids that live until the end may be freed after statics are.
    static CGridCellPool* const pool = new CGridCellPool(sizeof(CGridCell));
    return *pool;
}

} // namespace

// ---- CGridCell ---------------------------------------------------------------------------------

void* CGridCell::operator new(std::size_t size)
{
    // A derived class such as CGridDefaultCell has another size and goes to the heap. The test
    // must stay the mirror of the one in operator delete, or memory returns to the wrong owner.
    void* p = !kPooledCells || size != sizeof(CGridCell) ? ::operator new(size) : CellMemory().Allocate();
    g_liveCells.fetch_add(1, std::memory_order_relaxed);
    return p;
}

// The virtual destructor makes size that of the real object, even when it is deleted through a
// base pointer.
void CGridCell::operator delete(void* p, std::size_t size) noexcept
{
    g_liveCells.fetch_sub(1, std::memory_order_relaxed);
    if (!kPooledCells || size != sizeof(CGridCell))
        ::operator delete(p);
    else
        CellMemory().Release(p);
}

std::size_t CGridCell::LiveCells()
{
    return g_liveCells.load(std::memory_order_relaxed);
}

CGridCell::CGridCell()
{
    CGridCell::Reset();
}

CGridCell::~CGridCell() = default;

void CGridCell::SetFont(const LOGFONTW* plf)
{
    // Null returns the cell to its default cell's font.
    m_plfFont = plf == nullptr ? nullptr : SharedGridFont(*plf);
}

DWORD CGridCell::GetFormat() const
{
    // Minus one marks "unset", because 0 is a valid format of its own.
    if (m_nFormat != static_cast<DWORD>(-1))
        return m_nFormat;
    const CGridDefaultCell* pDefault = GetDefaultCell();
    return pDefault ? pDefault->GetFormat() : 0;
}

const LOGFONTW* CGridCell::GetFont() const
{
    if (m_plfFont)
        return m_plfFont;
    const CGridDefaultCell* pDefault = GetDefaultCell();
    return pDefault ? pDefault->GetFont() : nullptr;
}

QFont CGridCell::GetFontObject() const
{
    if (m_plfFont)
        return LogFontToQFont(*m_plfFont);
    const CGridDefaultCell* pDefault = GetDefaultCell();
    return pDefault ? pDefault->GetFontObject() : QFont();
}

CInPlaceEdit* CGridCell::GetEditWnd() const
{
    return m_pRare ? m_pRare->editWnd.data() : nullptr;
}

UINT CGridCell::GetMargin() const
{
    if (m_nMargin != static_cast<UINT>(-1))
        return m_nMargin;
    const CGridDefaultCell* pDefault = GetDefaultCell();
    return pDefault ? pDefault->GetMargin() : 0;
}

// Also drops the grid pointer, so SetGrid must be called again before the cell can reach its
// default cell.
void CGridCell::Reset()
{
    CGridCellBase::Reset();
    m_strText.clear();
    m_nImage = -1;
    m_pGrid = nullptr;
    m_bEditing = false;
    if (m_pRare)
        m_pRare->editWnd = nullptr;
    m_nFormat = static_cast<DWORD>(-1);
    m_crBkClr = CLR_DEFAULT;
    m_crFgClr = CLR_DEFAULT;
    m_nMargin = static_cast<UINT>(-1);
    m_plfFont = nullptr;
}

BOOL CGridCell::Edit(int nRow, int nCol, const CGridRect& rect, const QPoint& point, UINT nID, UINT nChar)
{
    // A second call while editing opens nothing new: the character goes to the open editor.
    if (m_bEditing) {
        if (CInPlaceEdit* editor = GetEditWnd())
            editor->SendChar(nChar);
        return TRUE;
    }
    CGridCtrl* pGrid = GetGrid();
    if (pGrid == nullptr)
        return FALSE;
    const DWORD format = GetFormat();
    Qt::Alignment align = Qt::AlignLeft;
    // Right is tested first, so it wins when both bits are set.
    if (format & DT_RIGHT)
        align = Qt::AlignRight;
    else if (format & DT_CENTER)
        align = Qt::AlignHCenter;
    // Set before the editor is built, so a nested Edit during its construction returns early
    // instead of making a second one.
    m_bEditing = true;
    // The editor deletes itself when its window closes.
    Rare().editWnd = new CInPlaceEdit(pGrid, rect, align, nID, nRow, nCol, GetText(), nChar);
    return TRUE;
}

void CGridCell::EndEdit()
{
    if (CInPlaceEdit* editor = GetEditWnd())
        editor->EndEdit();
}

// The guarded pointer would clear itself when the editor is destroyed, but m_bEditing would not.
void CGridCell::OnEndEdit()
{
    if (m_pRare)
        m_pRare->editWnd = nullptr;
    m_bEditing = false;
}

// ---- CGridDefaultCell --------------------------------------------------------------------------

CGridDefaultCell::CGridDefaultCell()
{
    // The base constructor left format at -1, which this class's getter would return as it is, so
    // a real value is needed here.
    m_nFormat = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    m_crFgClr = CLR_DEFAULT;
    m_crBkClr = CLR_DEFAULT;
    const LOGFONTW lf = DefaultGuiLogFont();
    CGridDefaultCell::SetFont(&lf);
}

void CGridDefaultCell::SetFont(const LOGFONTW* plf)
{
    // Unlike in an ordinary cell, null changes nothing: there is no further default to fall back
    // to.
    if (plf == nullptr)
        return;
    m_Font = LogFontToQFont(*plf);
    m_lfFont = *plf;
    const QFontMetrics fm(m_Font);
    m_nMargin = static_cast<UINT>(fm.horizontalAdvance(u' '));
    const QString sample = QStringLiteral(" XXXXXXXXXXXX ");
    m_nWidth = fm.horizontalAdvance(sample);
    m_nHeight = fm.height();
    // Half a line of extra room, rounded down: a font height of 17 gives 25. Sizes and margin set
    // earlier are overwritten.
    m_nHeight = m_nHeight * 3 / 2;
}
