// The grid's model: construction, rows and columns, cells, items, the report layout
// operations (merged cells, fonts, wrapped text, the report header).

#include "gridctrl/GridCtrl.h"

#include "gridctrl/GridDropTarget.h"
#include "gridctrl/LeanRow.h"
#include "gridctrl/TitleTip.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>

#include <algorithm>
#include <new>

namespace {

// Serves as the cell factory until another one is installed. SetRowCount compares the factory
// pointer with this very function: only while they match do new rows start lean, so any other
// factory gets full cell objects, even if it also returns plain CGridCell.
CGridCellBase* CreateDefaultGridCell()
{
    return new CGridCell();
}

// The height goes into lfHeight unchanged, and the fields not set here keep the defaults of
// LOGFONTW.
LOGFONTW TahomaFont(int height, int weight, bool underline)
{
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfUnderline = underline ? 1 : 0;
    SetFaceName(lf, QStringLiteral("Tahoma"));
    return lf;
}

} // namespace

CGridCtrl::CGridCtrl() : m_pfnCellFactory(&CreateDefaultGridCell)
{
    // The colours come first because InitDefaultCells, further down, copies several of them into
    // the default cells; a colour changed after that call does not reach those cells by itself.
    m_crWindowText = GetGridSysColor(COLOR_WINDOWTEXT);
    m_crWindowColour = RGB(255, 255, 255);
    m_cr3DFace = GetGridSysColor(COLOR_3DFACE);
    m_crShadow = RGB(255, 255, 255);
    m_crGridLineColour = RGB(192, 192, 192);
    m_crTTipBackClr = CLR_DEFAULT;
    m_crTTipTextClr = CLR_DEFAULT;
    m_crGridBkColour = m_crShadow;

    m_nRowsPerWheelNotch = QApplication::wheelScrollLines();

    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setMouseTracking(true);
    // Qt does not erase the viewport before a paint event with this attribute, so the paint code
    // has to cover every pixel itself or old contents stay visible.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // The bars start hidden, but the QScrollBar objects exist under this policy too, so the
    // connections below work from the start.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollBarAction(SB_VERT, action); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollBarAction(SB_HORZ, action); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) {
        // The top left cell is kept between uses and depends on the scroll position, so each
        // change of the bar's value discards it. The row and column count changes discard it for
        // the same reason.
        m_idTopLeftCell = CCellID();
        viewport()->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int) {
        m_idTopLeftCell = CCellID();
        viewport()->update();
    });

    // The in-place editor tells the grid that its edit ended.
    OnMessage(WM_NOTIFY, [this](WPARAM, LPARAM lParam) { return OnEditorNotify(lParam); });
    // Each clipboard or selection command asks IsCommandEnabled again when it arrives, so a
    // command sent while it is disabled does nothing.
    OnCommand(ID_EDIT_COPY, [this]() { if (IsCommandEnabled(ID_EDIT_COPY)) CopySelectedText(); });
    OnCommand(ID_EDIT_CUT, [this]() { if (IsCommandEnabled(ID_EDIT_CUT)) CutSelectedText(); });
    OnCommand(ID_EDIT_PASTE, [this]() { if (IsCommandEnabled(ID_EDIT_PASTE)) PasteFromClipboard(); });
    OnCommand(ID_EDIT_SELECT_ALL, [this]() { if (IsCommandEnabled(ID_EDIT_SELECT_ALL)) SelectAllCommand(); });

    // Needs the text, window and 3D face colours set above.
    InitDefaultCells();
    m_crGridBkColour = m_crShadow;
    SetRowCount(0);
    SetColumnCount(0);
    SetFixedRowCount(0);
    SetFixedColumnCount(0);
    m_SelectedCellMap.clear();
    m_PrevSelectedCellMap.clear();

    m_pTitleTip = new CTitleTip();
    m_pDropTarget = new CGridDropTarget();
}

CGridCtrl::~CGridCtrl()
{
    // The row vectors hold raw pointers, so their own destructors would free no cell and no lean
    // row; this call does.
    DeleteAllItems();
    delete m_pTitleTip; // its window goes with it
    m_pTitleTip = nullptr;
    if (m_pDropTarget) {
        // The registration is withdrawn while the target object still exists, and only then is the
        // object deleted.
        m_pDropTarget->Revoke();
        delete m_pDropTarget;
        m_pDropTarget = nullptr;
    }
}

// Attaches the grid to its parent and shows it. Rows and columns may already have been set: their
// sizes are filled in again here from the default cell, which replaces any heights and widths
// given before this call.
BOOL CGridCtrl::Create(const QRect& rect, QWidget* parent, UINT nID)
{
    m_nID = nID;
    setParent(parent);
    m_pTitleTip->SetParentGrid(this);
    setFrameShape(QFrame::StyledPanel); // the client edge
    setFrameShadow(QFrame::Sunken);
    setGeometry(rect);
    // Refresh and RedrawCell do nothing until this flag is set.
    m_bCreated = true;
    try {
        m_arRowHeights.assign(static_cast<size_t>(m_nRows), static_cast<UINT>(m_cellDefault.GetHeight()));
        m_arColWidths.assign(static_cast<size_t>(m_nCols), static_cast<UINT>(m_cellDefault.GetWidth()));
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
        return FALSE;
    }
    show();
    ResetScrollBars();
    return TRUE;
}

void CGridCtrl::InitDefaultCells()
{
    CGridDefaultCell* cells[] = {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef};
    for (CGridDefaultCell* cell : cells) {
        cell->SetGrid(this);
        cell->SetTextClr(m_crWindowText);
        // Only the default cell for the scrolling area gets the window colour; the three for fixed
        // rows, fixed columns and their corner get the 3D face colour.
        cell->SetBackClr(cell == &m_cellDefault ? m_crWindowColour : m_cr3DFace);
    }
}

void CGridCtrl::ReportOutOfMemory()
{
    ShowProductMessage(QStringLiteral("Out of memory."), MB_ICONERROR);
}

// ---- settings ----------------------------------------------------------------------------------

void CGridCtrl::SetGridLines(int nWhichLines)
{
    m_nGridLines = nWhichLines;
    Refresh();
}

void CGridCtrl::SetListMode(BOOL bEnableListMode)
{
    // Selection and sort mark are dropped while the old mode still holds, so neither carries over
    // into the new one.
    ResetSelectedRange();
    SetSortColumn(-1);
    m_bListMode = bEnableListMode;
    Refresh();
}

// Calls do not nest: after two calls with FALSE, a single TRUE switches drawing on again. Only the
// change from off to on updates the scroll bars and repaints, which makes up for the updates that
// Refresh and RedrawCell skipped in between.
void CGridCtrl::SetRedraw(BOOL bAllowDraw, BOOL bResetScrollBars)
{
    const BOOL was = m_bAllowDraw;
    m_bAllowDraw = bAllowDraw;
    if (bAllowDraw && !was) {
        if (bResetScrollBars)
            ResetScrollBars();
        Refresh();
    }
}

void CGridCtrl::EnableSelection(BOOL bEnable)
{
    // The selection is cleared before the flag changes, so no cell keeps its selected bit when
    // selection is switched off.
    ResetSelectedRange();
    m_bEnableSelection = bEnable;
}

// ---- cells -------------------------------------------------------------------------------------

CGridCellBase* CGridCtrl::GetCell(int nRow, int nCol) const
{
    if (nRow < 0 || nRow >= m_nRows || nCol < 0 || nCol >= m_nCols)
        return nullptr;
    if (static_cast<size_t>(nRow) >= m_RowData.size())
        return nullptr;
    // Asking for a cell object turns a lean row into a full one for good, although the method is
    // const. Code that only reads should use PeekCell, PeekText or the GetItem methods, or a large
    // grid loses its compact rows one by one. Any CLeanRow pointer to this row is dead after the
    // call.
    MakeRowCells(nRow);
    const GRID_ROW* row = m_RowData[static_cast<size_t>(nRow)];
    if (row == nullptr || static_cast<size_t>(nCol) >= row->size())
        return nullptr;
    return (*row)[static_cast<size_t>(nCol)];
}

// Reads a cell without building the objects of its row. For a lean row the result is a temporary
// copy: writing to it changes nothing in the grid, and its row coordinate is -1. For a full row it
// is the real cell.
CGridCellBase* CGridCtrl::PeekCell(int nRow, int nCol) const
{
    const CLeanRow* lean = LeanRowAt(nRow);
    if (lean == nullptr)
        return GetCell(nRow, nCol);
    if (nCol < 0 || nCol >= m_nCols)
        return nullptr;
    // The views are reused in turn, so a returned pointer holds its cell only until
    // m_LeanViews.size() further lean peeks have been made. GetMergedCellExtent keeps two at once,
    // so there must be at least two.
    std::unique_ptr<CGridCell>& view = m_LeanViews[m_nNextLeanView++ % m_LeanViews.size()];
    if (!view)
        view = std::make_unique<CGridCell>();
    // The view still carries the values of the cell it showed last, and FillFromLean sets only
    // what a lean row stores.
    view->Reset();
    FillFromLean(*view, *lean, nCol);
    return view.get();
}

// Gives the text without a copy where it can. For a lean row, text refers to memory that hold does
// not own, so it must not be used once the row has changed. For a full cell, text points into
// hold, which must then live as long as text is used.
bool CGridCtrl::PeekText(int nRow, int nCol, QAnyStringView& text, QString& hold) const
{
    if (const CLeanRow* lean = LeanRowAt(nRow)) {
        if (nCol < 0 || nCol >= m_nCols)
            return false;
        text = lean->TextView(nCol);
        return true;
    }
    const CGridCellBase* cell = GetCell(nRow, nCol);
    if (cell == nullptr)
        return false;
    hold = cell->GetText();
    text = hold;
    return true;
}

// ---- lean rows ---------------------------------------------------------------------------------

CLeanRow* CGridCtrl::LeanRowAt(int nRow) const
{
    // A null result has two meanings: the row number is out of range, or the row already consists
    // of cell objects. Callers that get null go on to GetCell, which tells the two apart.
    if (nRow < 0 || nRow >= m_nRows || static_cast<size_t>(nRow) >= m_LeanRows.size())
        return nullptr;
    return m_LeanRows[static_cast<size_t>(nRow)];
}

void CGridCtrl::FillFromLean(CGridCellBase& cell, const CLeanRow& row, int nCol) const
{
    // A lean cell stores only the number of its style; format, font and colours are looked up in
    // the table that all lean rows share.
    const LeanStyle& style = m_LeanStyles[row.Style(nCol)];
    cell.SetGrid(const_cast<CGridCtrl*>(this));
    // The row number is not known here. MakeRowCells sets the real coordinates afterwards, while
    // the views of PeekCell keep the -1.
    cell.SetCoords(-1, nCol);
    cell.SetState(row.State(nCol));
    cell.SetText(row.Text(nCol));
    cell.SetFormat(style.format);
    cell.SetFont(style.font);
    cell.SetBackClr(style.back);
    cell.SetTextClr(style.text);
}

// Replaces a lean row by cell objects with the same contents; a row that is already full or out of
// range is left alone. At any time a row is held in m_RowData or in m_LeanRows, with null in the
// other vector.
void CGridCtrl::MakeRowCells(int nRow) const
{
    CLeanRow* lean = LeanRowAt(nRow);
    if (lean == nullptr)
        return;
    auto* self = const_cast<CGridCtrl*>(this);
    auto cells = std::make_unique<GRID_ROW>(static_cast<size_t>(m_nCols), nullptr);
    try {
        for (int col = 0; col < m_nCols; ++col) {
            CGridCellBase* cell = self->CreateCell(nRow, col);
            (*cells)[static_cast<size_t>(col)] = cell;
            if (cell != nullptr) {
                // This overwrites the state that CreateCell worked out with the one stored in the
                // lean row, so selected and modified bits survive. The selection map needs no
                // change, as neither the bits nor the keys do.
                FillFromLean(*cell, *lean, col);
                cell->SetCoords(nRow, col);
            }
        }
    } catch (...) {
        // Nothing in the grid has been touched yet, so after freeing the new cells the row is
        // still lean and intact for whoever catches the exception.
        for (CGridCellBase* cell : *cells)
            delete cell;
        throw;
    }
    // The exchange starts only when all cells are ready. From here on no step allocates, so the
    // row cannot end up half converted.
    m_RowData[static_cast<size_t>(nRow)] = cells.release();
    m_LeanRows[static_cast<size_t>(nRow)] = nullptr;
    CLeanRow::Free(lean);
}

// Finds the number of a style, adding it to the table if it is new. The last hit is tried first
// because neighbouring cells often share a style; otherwise the search is linear. Entries stay
// until RemoveAllItems, since rows refer to them by index.
int CGridCtrl::LeanStyleNumber(const LeanStyle& style)
{
    if (m_nLastLeanStyle < m_LeanStyles.size() && m_LeanStyles[m_nLastLeanStyle] == style)
        return static_cast<int>(m_nLastLeanStyle);
    for (size_t i = 0; i < m_LeanStyles.size(); ++i)
        if (m_LeanStyles[i] == style) {
            m_nLastLeanStyle = i;
            return static_cast<int>(i);
        }
    // Lean rows store the number in 16 bits, so the table ends at 65536 entries, numbers 0 to
    // 65535. The -1 tells the caller to fall back on cell objects.
    if (m_LeanStyles.size() > 0xFFFF)
        return -1;
    m_LeanStyles.push_back(style);
    m_nLastLeanStyle = m_LeanStyles.size() - 1;
    return static_cast<int>(m_nLastLeanStyle);
}

// The caller must have checked that the row is lean and the column in range; neither is tested
// here. False means that the style table is full and the cell was left as it was.
bool CGridCtrl::RestyleLean(int nRow, int nCol, const std::function<void(LeanStyle&)>& change)
{
    CLeanRow* lean = LeanRowAt(nRow);
    // The change is made on a copy, because the table entry may belong to many other cells.
    LeanStyle style = m_LeanStyles[lean->Style(nCol)];
    change(style);
    const int number = LeanStyleNumber(style);
    if (number < 0)
        return false;
    lean->SetStyle(nCol, static_cast<std::uint16_t>(number));
    return true;
}

// False means that this is no cell of a lean row and the caller has to go through GetCell; it does
// not mean that storing failed. Running out of memory throws instead.
bool CGridCtrl::SetLeanText(int nRow, int nCol, const QString& text)
{
    CLeanRow* lean = LeanRowAt(nRow);
    if (lean == nullptr || nCol < 0 || nCol >= m_nCols)
        return false;
    // The row may move to another address to make room for the text. Any CLeanRow pointer fetched
    // before this call has to be fetched again through LeanRowAt.
    CLeanRow* moved = lean->WithText(nCol, text);
    if (moved == nullptr)
        throw std::bad_alloc();
    m_LeanRows[static_cast<size_t>(nRow)] = moved;
    return true;
}

// Frees the contents of a row but leaves its slots in both vectors, set to null. Removing the
// slots and lowering m_nRows is up to the caller, and must come later, because the lookups used
// here check the row against m_nRows.
void CGridCtrl::FreeRow(int nRow)
{
    if (CLeanRow* lean = LeanRowAt(nRow)) {
        // A lean row is freed as one block without passing through SetItemState, so its selected
        // cells are taken out of the map by hand. For full rows DestroyCell takes care of this.
        for (int col = 0; col < lean->Columns(); ++col)
            if (lean->State(col) & GVIS_SELECTED)
                m_SelectedCellMap.remove(GridCellKey(nRow, col));
        CLeanRow::Free(lean);
        m_LeanRows[static_cast<size_t>(nRow)] = nullptr;
        return;
    }
    for (int col = 0; col < m_nCols; ++col)
        DestroyCell(nRow, col);
    delete m_RowData[static_cast<size_t>(nRow)];
    m_RowData[static_cast<size_t>(nRow)] = nullptr;
}

// Puts a cell object into the grid, which then deletes it along with the row. The object that was
// in the slot is not deleted here, so the caller has to deal with it first. A null pCell empties
// the slot.
BOOL CGridCtrl::SetCell(int nRow, int nCol, CGridCellBase* pCell)
{
    if (!IsValid(nRow, nCol) || static_cast<size_t>(nRow) >= m_RowData.size())
        return FALSE;
    MakeRowCells(nRow);
    GRID_ROW* row = m_RowData[static_cast<size_t>(nRow)];
    if (row == nullptr || static_cast<size_t>(nCol) >= row->size())
        return FALSE;
    if (pCell)
        pCell->SetCoords(nRow, nCol);
    (*row)[static_cast<size_t>(nCol)] = pCell;
    return TRUE;
}

// Makes a cell but does not store it; the caller owns the result until it does. Null comes back if
// there is no factory or the factory returns null, so a slot in a row may stay empty.
CGridCellBase* CGridCtrl::CreateCell(int nRow, int nCol)
{
    CGridCellBase* pCell = m_pfnCellFactory ? m_pfnCellFactory() : nullptr;
    if (pCell == nullptr)
        return nullptr;
    pCell->SetGrid(this);
    pCell->SetCoords(nRow, nCol);
    DWORD state = 0;
    // The two tests are independent: with one fixed row and one fixed column, cell (0, 0) gets
    // both the row and the column bit, (0, 1) only the row bit and (1, 0) only the column bit.
    if (nCol < m_nFixedCols)
        state |= GVIS_FIXED | GVIS_FIXEDCOL;
    if (nRow < m_nFixedRows)
        state |= GVIS_FIXED | GVIS_FIXEDROW;
    pCell->SetState(state);
    if (CGridDefaultCell* pDefault = pCell->GetDefaultCell())
        pCell->SetFormat(pDefault->GetFormat());
    return pCell;
}

void CGridCtrl::DestroyCell(int nRow, int nCol)
{
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (pCell == nullptr)
        return;
    // Setting the state to 0 takes the cell out of m_SelectedCellMap; without it the map would
    // keep an entry for a cell that is gone.
    SetItemState(nRow, nCol, 0);
    delete pCell;
    (*m_RowData[static_cast<size_t>(nRow)])[static_cast<size_t>(nCol)] = nullptr;
}

// Picks the default cell for a region, the corner first as it is both row and column. The pointer
// leads to the grid's own member, so a change made through it affects the whole grid although the
// method is const.
CGridDefaultCell* CGridCtrl::GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) const
{
    auto* self = const_cast<CGridCtrl*>(this);
    if (bFixedRow && bFixedCol)
        return &self->m_cellFixedRowColDef;
    if (bFixedRow)
        return &self->m_cellFixedRowDef;
    if (bFixedCol)
        return &self->m_cellFixedColDef;
    return &self->m_cellDefault;
}

bool CGridCtrl::IsValid(const CellRange& range) const
{
    // Both ends are inclusive, so a single cell has equal minimum and maximum. In a grid without
    // rows or columns no range is valid, not even the one GetCellRange returns, whose maximum is
    // then -1.
    return range.minRow >= 0 && range.minCol >= 0 && range.maxRow >= 0 && range.maxCol >= 0 &&
        range.maxRow < m_nRows && range.maxCol < m_nCols && range.minRow <= range.maxRow &&
        range.minCol <= range.maxCol;
}

CellRange CGridCtrl::GetCellRange() const
{
    return CellRange(0, 0, m_nRows - 1, m_nCols - 1);
}

// ---- counts ------------------------------------------------------------------------------------

void CGridCtrl::ResetSortColumn()
{
    // RedrawCell only queues a paint, so the header cell in row 0 is drawn after m_nSortColumn has
    // become -1 and appears without its mark.
    if (m_nSortColumn >= 0 && m_nSortColumn < m_nCols && m_nRows > 0)
        RedrawCell(0, m_nSortColumn);
    m_nSortColumn = -1;
}

// Only records which column is marked as sorted and repaints the header cells concerned; the rows
// are not put in order here. A value of -1 removes the mark.
void CGridCtrl::SetSortColumn(int nCol)
{
    if (m_nSortColumn >= 0)
        ResetSortColumn();
    m_nSortColumn = nCol;
    if (nCol >= 0)
        RedrawCell(0, nCol);
}

// Grows or shrinks the grid to nRows. New rows are built one at a time and counted only when
// complete, so if memory runs out the grid keeps the rows finished so far and returns FALSE.
BOOL CGridCtrl::SetRowCount(int nRows)
{
    if (nRows < 0)
        return FALSE;
    if (nRows == m_nRows)
        return TRUE;

    BOOL bResult = TRUE;
    m_idTopLeftCell = CCellID();
    // There can be no more fixed rows than rows; the focus likewise may not stay on a row about to
    // go.
    if (nRows < m_nFixedRows)
        m_nFixedRows = nRows;
    if (m_idCurrentCell.row >= nRows)
        SetFocusCell(CCellID());

    const int addedRows = nRows - m_nRows;
    if (addedRows < 0) {
        // m_nRows still has its old value here, because FreeRow finds nothing in rows beyond the
        // count.
        for (int row = nRows; row < m_nRows; ++row)
            FreeRow(row);
        m_nRows = nRows;
    }

    try {
        // The three arrays get their full length before any row is built. The new slots are null
        // and lie above m_nRows, so the grid's lookups do not see them yet.
        m_arRowHeights.resize(static_cast<size_t>(nRows));
        m_RowData.resize(static_cast<size_t>(nRows), nullptr);
        m_LeanRows.resize(static_cast<size_t>(nRows), nullptr);
        if (addedRows > 0) {
            // New rows of cells of the grid's own class start lean: each cell its style of a
            // new cell at its place, and the fixed bits there.
            const bool lean = m_pfnCellFactory == &CreateDefaultGridCell && m_nCols > 0 && m_nCols <= 0xFFFF;
            // Index 1 is for fixed rows, index 0 for the others. Styles and states depend only on
            // the column and on this choice, so they are worked out once and copied into every new
            // row.
            std::vector<std::uint16_t> styles[2];
            std::vector<std::uint8_t> states[2];
            // With no columns yet, rows start as full rows of zero cells, and SetColumnCount fills
            // them with cell objects. Setting the columns before the rows is therefore what makes
            // a large grid lean.
            if (lean) {
                for (int fixedRow = 0; fixedRow < 2; ++fixedRow)
                    for (int col = 0; col < m_nCols; ++col) {
                        const bool fixedCol = col < m_nFixedCols;
                        LeanStyle style;
                        style.format = GetDefaultCell(fixedRow, fixedCol)->GetFormat();
                        const int number = LeanStyleNumber(style);
                        styles[fixedRow].push_back(static_cast<std::uint16_t>(std::max(number, 0)));
                        states[fixedRow].push_back(static_cast<std::uint8_t>(
                            (fixedRow ? GVIS_FIXED | GVIS_FIXEDROW : 0) | (fixedCol ? GVIS_FIXED | GVIS_FIXEDCOL : 0)));
                    }
            }
            const int startRow = m_nRows;
            for (int row = startRow; row < nRows; ++row) {
                m_arRowHeights.set(static_cast<size_t>(row), static_cast<UINT>(m_cellDefault.GetHeight()));
                if (lean) {
                    CLeanRow* leanRow = CLeanRow::Make(m_nCols);
                    const int fixedRow = row < m_nFixedRows ? 1 : 0;
                    for (int col = 0; col < m_nCols; ++col) {
                        leanRow->SetStyle(col, styles[fixedRow][static_cast<size_t>(col)]);
                        leanRow->SetState(col, states[fixedRow][static_cast<size_t>(col)]);
                    }
                    m_LeanRows[static_cast<size_t>(row)] = leanRow;
                } else {
                    auto* rowData = new GRID_ROW(static_cast<size_t>(m_nCols), nullptr);
                    // The row is stored before its cells are made, so if CreateCell throws, the
                    // clean-up below still finds it and frees the cells made up to then.
                    m_RowData[static_cast<size_t>(row)] = rowData;
                    for (int col = 0; col < m_nCols; ++col)
                        (*rowData)[static_cast<size_t>(col)] = CreateCell(row, col);
                }
                // Counted only now that the row is complete; the clean-up below treats everything
                // from m_nRows on as unfinished.
                m_nRows++;
            }
        }
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
        bResult = FALSE;
    } catch (...) {
    }
    // The arrays hold exactly the rows that exist, whatever happened above.
    if (m_RowData.size() > static_cast<size_t>(m_nRows)) {
        // Going from 10 to 20 rows with a failure while building row 14, rows 10 to 13 are
        // complete and m_nRows is 14. Slots 14 to 19 are freed, as far as they hold anything, and
        // all arrays are cut to 14.
        for (size_t r = static_cast<size_t>(m_nRows); r < m_RowData.size(); ++r) {
            if (GRID_ROW* partial = m_RowData[r]) {
                for (CGridCellBase* cell : *partial)
                    delete cell;
                delete partial;
            }
        }
        m_RowData.resize(static_cast<size_t>(m_nRows));
    }
    if (m_LeanRows.size() > static_cast<size_t>(m_nRows)) {
        for (size_t r = static_cast<size_t>(m_nRows); r < m_LeanRows.size(); ++r)
            CLeanRow::Free(m_LeanRows[r]);
        m_LeanRows.resize(static_cast<size_t>(m_nRows));
    }
    if (m_arRowHeights.size() != static_cast<size_t>(m_nRows))
        m_arRowHeights.resize(static_cast<size_t>(m_nRows));

    ResetSortColumn();
    ResetScrollBars();
    Refresh();
    return bResult;
}

// Changes the column count in every row. All rows become full in the process, so calling this on a
// filled grid costs the memory of one object per cell.
BOOL CGridCtrl::SetColumnCount(int nCols)
{
    if (nCols == m_nCols)
        return TRUE;
    if (nCols < 0)
        return FALSE;

    BOOL bResult = TRUE;
    m_idTopLeftCell = CCellID();
    if (nCols < m_nFixedCols)
        m_nFixedCols = nCols;
    if (m_idCurrentCell.col >= nCols)
        SetFocusCell(CCellID());

    // Rows change their width as rows of cell objects.
    for (int row = 0; row < m_nRows; ++row)
        MakeRowCells(row);
    const int oldCols = m_nCols;
    const int addedCols = nCols - oldCols;
    // Cells are destroyed while m_nCols is still the old count, since GetCell, which DestroyCell
    // relies on, returns null for columns beyond it.
    if (addedCols < 0) {
        for (int row = 0; row < m_nRows; ++row)
            for (int col = nCols; col < oldCols; ++col)
                DestroyCell(row, col);
    }

    try {
        m_arColWidths.resize(static_cast<size_t>(nCols));
        for (GRID_ROW* row : m_RowData)
            if (row)
                row->resize(static_cast<size_t>(nCols), nullptr);
        m_nCols = nCols;
        if (addedCols > 0) {
            // New columns take their width from the default cell for fixed columns, while Create
            // uses the one for ordinary cells.
            for (int col = oldCols; col < nCols; ++col)
                m_arColWidths.set(static_cast<size_t>(col), static_cast<UINT>(m_cellFixedColDef.GetWidth()));
            for (int row = 0; row < m_nRows; ++row)
                for (int col = oldCols; col < nCols; ++col)
                    (*m_RowData[static_cast<size_t>(row)])[static_cast<size_t>(col)] = CreateCell(row, col);
        }
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
        bResult = FALSE;
        // Keep every row as long as the column count says: drop the columns that could not
        // be completed in all rows.
        for (GRID_ROW* row : m_RowData) {
            if (!row)
                continue;
            // Slots that were never filled are null, and deleting null does nothing, so rows
            // reached before and after the failure are treated alike.
            for (size_t c = static_cast<size_t>(oldCols); c < row->size(); ++c)
                delete (*row)[c];
            row->resize(std::min(row->size(), static_cast<size_t>(oldCols)));
        }
        m_arColWidths.resize(std::min(m_arColWidths.size(), static_cast<size_t>(oldCols)));
        // A failed growth goes back to oldCols; if the count was being lowered, the smaller nCols
        // stays, as those cells are already gone.
        m_nCols = std::min(oldCols, nCols);
    }

    if (m_nSortColumn >= 0 && m_nSortColumn < m_nCols && m_nRows > 0 && IsCellVisible(0, m_nSortColumn))
        RedrawCell(0, m_nSortColumn);
    m_nSortColumn = -1;
    ResetScrollBars();
    Refresh();
    return bResult;
}

BOOL CGridCtrl::SetFixedRowCount(int nFixedRows)
{
    return SetFixedCount(true, nFixedRows);
}

BOOL CGridCtrl::SetFixedColumnCount(int nFixedCols)
{
    return SetFixedCount(false, nFixedCols);
}

// Shared by rows and columns. Raising the count beyond the size of the grid makes the grid grow:
// asking for 3 fixed rows in a grid with 1 row first sets the row count to 3.
BOOL CGridCtrl::SetFixedCount(bool rows, int nFixed)
{
    // A reference, so the assignment further down changes the member itself.
    int& fixed = rows ? m_nFixedRows : m_nFixedCols;
    if (nFixed < 0)
        return FALSE;
    if (nFixed == fixed)
        return TRUE;
    if (nFixed > (rows ? m_nRows : m_nCols) && !(rows ? SetRowCount(nFixed) : SetColumnCount(nFixed)))
        return FALSE;
    // The focus may not rest in the fixed area, so it is dropped if its cell is about to become
    // fixed.
    if ((rows ? m_idCurrentCell.row : m_idCurrentCell.col) < nFixed)
        SetFocusCell(CCellID());
    // Only the strip between the old and the new count changes sides. Going from 1 to 3 fixed rows
    // or back from 3 to 1, these are rows 1 and 2 in both cases.
    const int from = std::min(nFixed, fixed);
    const int to = std::max(nFixed, fixed);
    fixed = nFixed;
    // The cells that changed sides get their fixed bits anew.
    const int rowFrom = rows ? from : 0;
    const int rowTo = rows ? std::min(to, m_nRows) : m_nRows;
    const int colFrom = rows ? 0 : from;
    const int colTo = rows ? m_nCols : std::min(to, m_nCols);
    for (int row = rowFrom; row < rowTo; ++row) {
        for (int col = colFrom; col < colTo; ++col) {
            // This makes each row in the strip full. For a change of fixed columns that is every
            // row of the grid, so it is cheaper to set the fixed columns before adding rows.
            CGridCellBase* cell = GetCell(row, col);
            if (!cell)
                continue;
            // Just the fixed bits are worked out again; selected, modified and other bits pass
            // through unchanged.
            DWORD state = cell->GetState() & ~(GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL);
            if (row < m_nFixedRows)
                state |= GVIS_FIXED | GVIS_FIXEDROW;
            if (col < m_nFixedCols)
                state |= GVIS_FIXED | GVIS_FIXEDCOL;
            SetItemState(row, col, state);
        }
    }
    m_idTopLeftCell = CCellID();
    ResetScrollBars();
    Refresh();
    return TRUE;
}

// ---- sizes -------------------------------------------------------------------------------------

int CGridCtrl::GetRowHeight(int nRow) const
{
    // The -1 marks a bad row, while 0 is a valid height, so callers that add heights up have to
    // keep to existing rows.
    if (nRow < 0 || nRow >= m_nRows || static_cast<size_t>(nRow) >= m_arRowHeights.size())
        return -1;
    return static_cast<int>(m_arRowHeights[static_cast<size_t>(nRow)]);
}

int CGridCtrl::GetColumnWidth(int nCol) const
{
    if (nCol < 0 || nCol >= m_nCols || static_cast<size_t>(nCol) >= m_arColWidths.size())
        return -1;
    return static_cast<int>(m_arColWidths[static_cast<size_t>(nCol)]);
}

BOOL CGridCtrl::SetRowHeight(int nRow, int height)
{
    // A height of 0 is accepted, a negative one is not: stored as UINT it would become a huge
    // height.
    if (nRow < 0 || nRow >= m_nRows || height < 0 || static_cast<size_t>(nRow) >= m_arRowHeights.size())
        return FALSE;
    m_arRowHeights.set(static_cast<size_t>(nRow), static_cast<UINT>(height));
    ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::SetColumnWidth(int nCol, int width)
{
    if (nCol < 0 || nCol >= m_nCols || width < 0 || static_cast<size_t>(nCol) >= m_arColWidths.size())
        return FALSE;
    m_arColWidths.set(static_cast<size_t>(nCol), static_cast<UINT>(width));
    ResetScrollBars();
    return TRUE;
}

int CGridCtrl::GetFixedRowHeight() const
{
    int h = 0;
    for (int i = 0; i < m_nFixedRows; ++i)
        h += GetRowHeight(i);
    return h;
}

int CGridCtrl::GetFixedColumnWidth() const
{
    int w = 0;
    for (int i = 0; i < m_nFixedCols; ++i)
        w += GetColumnWidth(i);
    return w;
}

int CGridCtrl::GetVirtualHeight() const
{
    // The total is wider than an int and is capped, not cut off: 200 million rows of 20 pixels
    // make 4,000,000,000, which is returned as 2,147,483,647.
    return static_cast<int>(std::min<long long>(m_arRowHeights.total(), INT32_MAX));
}

int CGridCtrl::GetVirtualWidth() const
{
    return static_cast<int>(std::min<long long>(m_arColWidths.total(), INT32_MAX));
}

// ---- items -------------------------------------------------------------------------------------

BOOL CGridCtrl::SetItem(const GV_ITEM* pItem)
{
    // Only the fields named in the mask are written. A lean row stays lean as long as it can hold
    // all of them; otherwise GetCell gives it cell objects and the second half does the work.
    if (pItem == nullptr)
        return FALSE;
    // What a lean cell holds is set in its row; anything else gives the row its cell objects.
    constexpr UINT kLeanFields = GVIF_TEXT | GVIF_STATE | GVIF_FORMAT | GVIF_BKCLR | GVIF_FGCLR | GVIF_FONT;
    // Data value, image and margin have no place in a lean row, and its state is a single byte, so
    // any of these or a state above 0xFF leads to the full path.
    if (LeanRowAt(pItem->row) != nullptr && pItem->col >= 0 && pItem->col < m_nCols &&
        (pItem->mask & ~kLeanFields) == 0 && (!(pItem->mask & GVIF_STATE) || pItem->nState <= 0xFF)) {
        const int row = pItem->row, col = pItem->col;
        // Comes before the state on purpose of order: a state given in the item replaces all bits,
        // including the modified bit set here, so the caller's value is what remains.
        SetModified(row, col);
        if (pItem->mask & GVIF_TEXT)
            SetLeanText(row, col, pItem->strText);
        if (pItem->mask & GVIF_STATE)
            SetItemState(row, col, pItem->nState);
        // All style fields are changed in one step, so the table gets one entry for the result and
        // none for the stages in between. If the table is full, control falls through to the cell
        // path, which sets text and state once more with the same values.
        const bool restyled = RestyleLean(row, col, [pItem](LeanStyle& style) {
            if (pItem->mask & GVIF_FORMAT)
                style.format = pItem->nFormat;
            if (pItem->mask & GVIF_BKCLR)
                style.back = pItem->crBkClr;
            if (pItem->mask & GVIF_FGCLR)
                style.text = pItem->crFgClr;
            if (pItem->mask & GVIF_FONT)
                style.font = SharedGridFont(pItem->lfFont);
        });
        if (restyled)
            return TRUE;
    }
    CGridCellBase* pCell = GetCell(pItem->row, pItem->col);
    if (pCell == nullptr)
        return FALSE;
    SetModified(pItem->row, pItem->col);
    if (pItem->mask & GVIF_TEXT)
        pCell->SetText(pItem->strText);
    if (pItem->mask & GVIF_PARAM)
        pCell->SetData(pItem->lParam);
    if (pItem->mask & GVIF_IMAGE)
        pCell->SetImage(pItem->iImage);
    // Goes through the grid and not straight to the cell, because SetItemState also keeps the
    // selection map up to date.
    if (pItem->mask & GVIF_STATE)
        SetItemState(pItem->row, pItem->col, pItem->nState);
    if (pItem->mask & GVIF_FORMAT)
        pCell->SetFormat(pItem->nFormat);
    if (pItem->mask & GVIF_BKCLR)
        pCell->SetBackClr(pItem->crBkClr);
    if (pItem->mask & GVIF_FGCLR)
        pCell->SetTextClr(pItem->crFgClr);
    if (pItem->mask & GVIF_FONT)
        pCell->SetFont(&pItem->lfFont);
    if (pItem->mask & GVIF_MARGIN)
        pCell->SetMargin(pItem->nMargin);
    return TRUE;
}

BOOL CGridCtrl::GetItem(GV_ITEM* pItem) const
{
    if (pItem == nullptr)
        return FALSE;
    // Reading through PeekCell leaves a lean row lean. For such a row the fields it does not
    // store, such as image and margin, come from a freshly reset cell.
    const CGridCellBase* pCell = PeekCell(pItem->row, pItem->col);
    if (pCell == nullptr)
        return FALSE;
    if (pItem->mask & GVIF_TEXT)
        pItem->strText = GetItemText(pItem->row, pItem->col);
    if (pItem->mask & GVIF_PARAM)
        pItem->lParam = pCell->GetData();
    if (pItem->mask & GVIF_IMAGE)
        pItem->iImage = pCell->GetImage();
    if (pItem->mask & GVIF_STATE)
        pItem->nState = pCell->GetState();
    if (pItem->mask & GVIF_FORMAT)
        pItem->nFormat = pCell->GetFormat();
    if (pItem->mask & GVIF_BKCLR)
        pItem->crBkClr = pCell->GetBackClr();
    if (pItem->mask & GVIF_FGCLR)
        pItem->crFgClr = pCell->GetTextClr();
    if (pItem->mask & GVIF_FONT) {
        // If the cell reports no font, lfFont keeps what the caller had in it.
        if (const LOGFONTW* plf = pCell->GetFont())
            pItem->lfFont = *plf;
    }
    if (pItem->mask & GVIF_MARGIN)
        pItem->nMargin = pCell->GetMargin();
    return TRUE;
}

BOOL CGridCtrl::SetItemText(int nRow, int nCol, const QString& text)
{
    // The lean row is tried first. False covers both full rows and bad coordinates, and GetCell
    // below separates the two.
    if (SetLeanText(nRow, nCol, text)) {
        SetModified(nRow, nCol);
        return TRUE;
    }
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (pCell == nullptr)
        return FALSE;
    pCell->SetText(text);
    SetModified(nRow, nCol);
    return TRUE;
}

QString CGridCtrl::GetItemText(int nRow, int nCol) const
{
    if (nRow < 0 || nRow >= m_nRows || nCol < 0 || nCol >= m_nCols)
        return QString();
    if (const CLeanRow* lean = LeanRowAt(nRow))
        return lean->Text(nCol);
    const CGridCellBase* pCell = GetCell(nRow, nCol);
    return pCell ? pCell->GetText() : QString();
}

// Replaces the whole state of a cell and keeps m_SelectedCellMap in step with its selected bit.
// Code that changes GVIS_SELECTED has to come through here; to change one bit, read the state
// first and pass it back with that bit altered.
BOOL CGridCtrl::SetItemState(int nRow, int nCol, UINT state)
{
    // A lean row has one byte per state, so a larger value makes the row full by way of GetCell.
    CLeanRow* lean = state <= 0xFF && nCol >= 0 && nCol < m_nCols ? LeanRowAt(nRow) : nullptr;
    CGridCellBase* pCell = lean != nullptr ? nullptr : GetCell(nRow, nCol);
    if (pCell == nullptr && lean == nullptr)
        return FALSE;
    const quint64 key = GridCellKey(nRow, nCol);
    // The map changes only when the selected bit does: selecting a cell twice leaves one entry,
    // and clearing a cell that was not selected does nothing.
    const bool counted = m_SelectedCellMap.contains(key);
    if (counted && !(state & GVIS_SELECTED))
        m_SelectedCellMap.remove(key);
    else if (!counted && (state & GVIS_SELECTED))
        m_SelectedCellMap.insert(key, CCellID(nRow, nCol));
    if (lean != nullptr)
        lean->SetState(nCol, static_cast<std::uint8_t>(state));
    else
        pCell->SetState(state);
    return TRUE;
}

UINT CGridCtrl::GetItemState(int nRow, int nCol) const
{
    // Bad coordinates give 0, the same as a cell with no bits set.
    if (const CLeanRow* lean = LeanRowAt(nRow))
        return nCol >= 0 && nCol < m_nCols ? lean->State(nCol) : 0;
    const CGridCellBase* pCell = GetCell(nRow, nCol);
    return pCell ? pCell->GetState() : 0;
}

BOOL CGridCtrl::SetItemFormat(int nRow, int nCol, UINT nFormat)
{
    // If the style table is full, RestyleLean returns false and the row is made full instead. The
    // modified bit is not touched by a change of format.
    if (LeanRowAt(nRow) != nullptr && nCol >= 0 && nCol < m_nCols &&
        RestyleLean(nRow, nCol, [nFormat](LeanStyle& style) { style.format = nFormat; }))
        return TRUE;
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (pCell == nullptr)
        return FALSE;
    pCell->SetFormat(nFormat);
    return TRUE;
}

void CGridCtrl::SetModified(int nRow, int nCol)
{
    // Changed contents may no longer be in order, so the sort mark goes if the column is the
    // sorted one. A column of -1 removes the mark in any case and marks no cell as modified.
    if (nCol == -1 || nCol == m_nSortColumn)
        ResetSortColumn();
    if (CLeanRow* lean = LeanRowAt(nRow)) {
        // The state is written directly, which is allowed here because the selected bit stays the
        // same and the map is not affected.
        if (nCol >= 0 && nCol < m_nCols)
            lean->SetState(nCol, static_cast<std::uint8_t>(lean->State(nCol) | GVIS_MODIFIED));
        return;
    }
    if (CGridCellBase* pCell = GetCell(nRow, nCol))
        pCell->SetState(pCell->GetState() | GVIS_MODIFIED);
}

// ---- deleting ----------------------------------------------------------------------------------

BOOL CGridCtrl::DeleteRow(int nRow)
{
    if (nRow < 0 || nRow >= m_nRows)
        return FALSE;
    // The selection is cleared before anything moves: its keys contain row numbers, which would
    // point to the wrong rows after the deletion.
    ResetSelectedRange();
    if (static_cast<size_t>(nRow) >= m_RowData.size() ||
        (m_RowData[static_cast<size_t>(nRow)] == nullptr && LeanRowAt(nRow) == nullptr))
        return FALSE;
    // The contents are freed while the slots still exist; after that the two row vectors and the
    // heights each lose the same index, so that they stay parallel.
    FreeRow(nRow);
    m_RowData.erase(m_RowData.begin() + nRow);
    m_LeanRows.erase(m_LeanRows.begin() + nRow);
    m_arRowHeights.erase(static_cast<size_t>(nRow));

    m_nRows--;
    // Deleting a fixed row makes the fixed area smaller; the first scrolling row does not move up
    // into it.
    if (nRow < m_nFixedRows)
        m_nFixedRows--;
    if (m_idCurrentCell.row == nRow)
        m_idCurrentCell = CCellID();
    else if (m_idCurrentCell.row > nRow)
        m_idCurrentCell.row--;

    // Cells below moved up one row (only cell objects know their place).
    for (int row = nRow; row < m_nRows; ++row)
        if (GRID_ROW* cells = m_RowData[static_cast<size_t>(row)])
            for (int col = 0; col < m_nCols; ++col)
                if (CGridCellBase* cell = (*cells)[static_cast<size_t>(col)])
                    cell->SetCoords(row, col);

    ResetScrollBars();
    ResetSortColumn();
    return TRUE;
}

BOOL CGridCtrl::DeleteNonFixedRows()
{
    ResetSelectedRange();
    // Runs from the bottom up, so the remaining row numbers stay valid and no cells below have to
    // be renumbered.
    for (int row = m_nRows - 1; row >= m_nFixedRows; --row)
        DeleteRow(row);
    return TRUE;
}

BOOL CGridCtrl::DeleteAllItems()
{
    RemoveAllItems(true);
    return TRUE;
}

// Empties the grid down to zero rows and columns. With freeRows false the rows are handed over to
// a list that is never freed, which spares the work of deleting each cell when the process is
// about to end.
void CGridCtrl::RemoveAllItems(bool freeRows)
{
    // Must come first, while rows, columns and counts are still intact, because it looks up every
    // selected cell.
    ResetSelectedRange();
    m_arColWidths.clear();
    m_arRowHeights.clear();
    if (!freeRows) {
        // Kept where a leak checker still finds them.
        static auto* const left = new std::vector<std::pair<std::vector<GRID_ROW*>, std::vector<CLeanRow*>>>;
        // Moving only passes the pointers on; the loops below then find empty vectors and free
        // nothing.
        left->emplace_back(std::move(m_RowData), std::move(m_LeanRows));
        m_RowData.clear();
        m_LeanRows.clear();
    }
    for (size_t row = 0; row < m_RowData.size(); ++row) {
        GRID_ROW* rowData = m_RowData[row];
        if (!rowData)
            continue;
        for (size_t col = 0; col < rowData->size(); ++col) {
            if ((*rowData)[col]) {
                SetItemState(static_cast<int>(row), static_cast<int>(col), 0);
                delete (*rowData)[col];
                (*rowData)[col] = nullptr;
            }
        }
        delete rowData;
    }
    m_RowData.clear();
    for (CLeanRow* lean : m_LeanRows)
        CLeanRow::Free(lean);
    m_LeanRows.clear();
    // The styles go only after the lean rows that refer to them by number. The remembered last
    // index is reset with them, as it points into this table.
    m_LeanStyles.clear();
    m_nLastLeanStyle = 0;
    m_SelectedCellMap.clear();
    m_PrevSelectedCellMap.clear();
    m_idCurrentCell = CCellID();
    // The counts are cleared after the cells, because SetItemState in the loop above finds a cell
    // only while its position is within them.
    m_nRows = m_nFixedRows = m_nCols = m_nFixedCols = 0;
    m_idTopLeftCell = CCellID();
    ResetScrollBars();
    m_nSortColumn = -1;
}

void CGridCtrl::LeaveRowsToProcessEnd()
{
    RemoveAllItems(false);
}

// Clears the selection, the remembered earlier selection and the focus. Each selected cell is
// looked up with GetCell, so lean rows that contain one become full.
void CGridCtrl::ResetSelectedRange()
{
    m_PrevSelectedCellMap.clear();
    SetSelectedRange(-1, -1, -1, -1);
    // Cells may carry the selected bit from a time selection was allowed: clear them all.
    const auto selected = m_SelectedCellMap.values();
    // The loop runs over a copy because SetItemState removes entries from the map on the way.
    for (const CCellID& cell : selected) {
        if (CGridCellBase* pCell = GetCell(cell.row, cell.col)) {
            SetItemState(cell.row, cell.col, pCell->GetState() & ~GVIS_SELECTED);
            RedrawCell(cell.row, cell.col);
        }
    }
    // Removes entries whose cell could not be found and which the loop therefore skipped.
    m_SelectedCellMap.clear();
    SetFocusCell(CCellID());
}

void CGridCtrl::Refresh()
{
    // The repaint is only queued, so several calls in a row normally lead to one paint event.
    if (m_bCreated && m_bAllowDraw)
        viewport()->update();
}

// FALSE means only that nothing had to be or could be repainted, for instance because the cell is
// scrolled out of view or drawing is switched off.
BOOL CGridCtrl::RedrawCell(int nRow, int nCol)
{
    if (!m_bCreated || !m_bAllowDraw || !IsValid(nRow, nCol) || !IsCellVisible(nRow, nCol))
        return FALSE;
    CGridRect rect;
    if (!GetCellRect(nRow, nCol, &rect))
        return FALSE;
    rect.right++;
    rect.bottom++;
    viewport()->update(rect.ToQRect());
    return TRUE;
}

// ---- report layout -----------------------------------------------------------------------------

void CGridCtrl::MergeCells(int nStartRow, int /*nStartCol*/, int nEndRow, int nEndCol)
{
    // A merged range always begins at column 0.
    for (int row = nStartRow; row <= nEndRow; ++row) {
        for (int col = 0; col <= nEndCol; ++col) {
            // Lean rows have no place for merge data, so every row in the range is made full.
            CGridCellBase* pCell = GetCell(row, col);
            if (pCell == nullptr)
                continue;
            pCell->SetMerged(true);
            // The top left cell owns the range and all others point to it. For rows 2 to 3 and an
            // end column of 4, whatever the start column, cell (2, 0) holds the range and the
            // other nine cells name it as their parent.
            if (row == nStartRow && col == 0) {
                pCell->SetMergeRange(CellRange(nStartRow, 0, nEndRow, nEndCol));
                pCell->SetMergeParent(CCellID());
            } else {
                // A cell that owned an earlier range is covered now: it owns nothing.
                pCell->SetMergeRange(CellRange());
                pCell->SetMergeParent(CCellID(nStartRow, 0));
            }
        }
    }
    Refresh();
}

int CGridCtrl::GetMergedCellWidth(const CCellID& cell) const
{
    return GetMergedCellExtent(cell, true);
}

int CGridCtrl::GetMergedCellHeight(const CCellID& cell) const
{
    return GetMergedCellExtent(cell, false);
}

int CGridCtrl::GetMergedCellExtent(const CCellID& cell, bool widths) const
{
    const CGridCellBase* pCell = PeekCell(cell.row, cell.col);
    // Any cell of a merged range gives the size of the whole range: a covered cell leads to its
    // parent, while the owner or an unmerged cell stands for itself.
    const CCellID topLeft = (pCell && pCell->HasMergeParent()) ? pCell->GetMergeParent() : cell;
    const CGridCellBase* pTopLeft = PeekCell(topLeft.row, topLeft.col);
    if (pCell == nullptr && pTopLeft == nullptr)
        return -1;
    // A range of at most one cell counts as not merged, and the cell's own size is returned.
    if (pTopLeft == nullptr || pTopLeft->GetMergeRange().Count() <= 1)
        return widths ? GetColumnWidth(cell.col) : GetRowHeight(cell.row);
    // Both ends are included: columns 0 to 2 with widths 50, 60 and 70 give 180.
    const CellRange range = pTopLeft->GetMergeRange();
    int extent = 0;
    if (widths)
        for (int col = range.maxCol; col >= range.minCol; --col)
            extent += GetColumnWidth(col);
    else
        for (int row = range.maxRow; row >= range.minRow; --row)
            extent += GetRowHeight(row);
    return extent;
}

// The title always goes into column 0, whatever column is passed. Its font is set on the cell
// object, which makes the row full.
void CGridCtrl::SetTitleText(int nRow, int /*nCol*/, const QString& text)
{
    const LOGFONTW lf = TahomaFont(17, FW_BOLD, true);
    GV_ITEM item;
    item.row = nRow;
    item.col = 0;
    item.mask = GVIF_TEXT | GVIF_FORMAT;
    item.nFormat = 0;
    item.strText = text;
    SetItem(&item);
    if (CGridCellBase* pCell = GetCell(nRow, 0))
        pCell->SetFont(&lf);
}

void CGridCtrl::SetItemTextFont(int nRow, int nCol, const QString& text, int nHeight, int nWeight, BOOL bHighlight)
{
    GV_ITEM item;
    item.row = nRow;
    item.col = nCol;
    // The background colour below is filled in every time but takes effect only if its mask bit is
    // set. All these fields fit a lean row, so the row can stay lean.
    item.mask = GVIF_TEXT | GVIF_FORMAT | GVIF_FONT | (bHighlight ? GVIF_BKCLR : 0);
    item.nFormat = 0;
    item.strText = text;
    item.lfFont = TahomaFont(nHeight, nWeight, false);
    item.crBkClr = RGB(224, 224, 224);
    SetItem(&item);
}

// Estimates the number of lines from the character count, not from measured text, and raises the
// row to fit. It returns the estimate even if the row does not exist.
int CGridCtrl::FitRowHeightToText(int nRow, int /*nCol*/, int nTextLength, int nCharsPerLine, int nLineHeight)
{
    if (nTextLength <= nCharsPerLine)
        return 1;
    // Guards the division below; the row height is left alone in this case.
    if (nCharsPerLine == 0)
        return 19;
    // 100 characters at 30 per line give 100 / 30 + 1 = 4 lines, which at 16 pixels is a height of
    // 64. An exact multiple gets a spare line: 60 characters give 3.
    const int lines = nTextLength / nCharsPerLine + 1;
    const int height = lines * nLineHeight;
    // The row only grows, so the cell with the longest text in a row decides the height, in
    // whatever order the cells are handled.
    if (nRow >= 0 && nRow < m_nRows && GetRowHeight(nRow) <= height) {
        m_arRowHeights.set(static_cast<size_t>(nRow), static_cast<UINT>(std::max(0, height)));
        ResetScrollBars();
    }
    return lines;
}

int CGridCtrl::EnsureTwoLineRowHeight(int nRow, int /*nCol*/, int nTextLength, int, int)
{
    // Every caller passes 17 characters per line and 16 pixels per line.
    constexpr int kCharsPerLine = 17;
    constexpr int kLineHeight = 16;
    if (nTextLength <= kCharsPerLine)
        return 1;
    // The row is raised to 32 pixels at least and never lowered. Longer text gets no more than
    // this: 18 characters and 100 both return 2.
    if (nRow >= 0 && nRow < m_nRows && GetRowHeight(nRow) < 2 * kLineHeight) {
        m_arRowHeights.set(static_cast<size_t>(nRow), 2 * kLineHeight);
        ResetScrollBars();
    }
    return 2;
}

// Puts a line break about every n characters. A single line or a length that is not positive
// returns the text unchanged.
QString InsertLineBreaks(const QString& source, int n, int lines)
{
    if (lines <= 1 || n <= 0)
        return source;
    QString text = source;
    for (int i = 1; i <= lines; ++i) {
        // Positions count in the text that already contains the earlier breaks. With n = 10, lines
        // = 3 and 25 characters, breaks go in at 10 and 21 and the pieces have 10, 9 and 6
        // characters.
        const long long pos = static_cast<long long>(i) * n + (i > 1 ? 1 : 0);
        // No break is made if at most one character would follow it, or if the text ends before
        // the position.
        if (text.size() - pos > 1)
            text = text.left(static_cast<qsizetype>(pos)) + QStringLiteral("\r\n") + text.mid(static_cast<qsizetype>(pos));
    }
    return text;
}

void CGridCtrl::SetReportHeader(const ReportHeader& header)
{
    // The grid keeps the header's texts; the view tag and report type stay its own.
    m_ReportHeader.m_strTitle = header.m_strTitle;
    m_ReportHeader.m_strGeneratedOn = header.m_strGeneratedOn;
    m_ReportHeader.m_strGeneratedBy = header.m_strGeneratedBy;
    m_ReportHeader.m_strPeriod = header.m_strPeriod;
    m_ReportHeader.m_strUsers = header.m_strUsers;
    m_ReportHeader.m_strServer = header.m_strServer;
    m_ReportHeader.m_strDomain = header.m_strDomain;
    m_ReportHeader.m_strFilterDetail = header.m_strFilterDetail;
}

// ---- sorting -----------------------------------------------------------------------------------

int CompareCellText(const CGridCellBase* a, const CGridCellBase* b, LPARAM)
{
    // An empty slot compares as equal to anything.
    if (a == nullptr || b == nullptr)
        return 0;
    const QString ta = a->GetText();
    const QString tb = b->GetText();
    const int n = static_cast<int>(std::min(ta.size(), tb.size()));
    // Compares UTF-16 units by value, without regard to language or number: "Z" comes before "a",
    // and "10" before "9".
    for (int i = 0; i < n; ++i) {
        const char16_t ua = ta.at(i).unicode();
        const char16_t ub = tb.at(i).unicode();
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    // One text is the beginning of the other here, so the shorter comes first: "ab" before "abc".
    if (ta.size() == tb.size())
        return 0;
    return ta.size() < tb.size() ? -1 : 1;
}
