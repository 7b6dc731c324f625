// Selection ranges, in-place editing, the clipboard, drag and drop, sorting by a column and
// resizing rows and columns. Each works only while its setting allows it; the report view
// switches them all off.

#include "gridctrl/GridCtrl.h"

#include "gridctrl/InPlaceEdit.h"
#include "gridctrl/TitleTip.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A wait cursor for the length of a scope.
class WaitCursor
{
public:
    // Qt keeps override cursors on a stack, so one WaitCursor may live inside another: each
    // destructor takes off just the cursor its own constructor put on.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore twice for one set and so take off a cursor that an outer scope still
    // needs.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// ---- selection ---------------------------------------------------------------------------------

void CGridCtrl::SetSelectedRange(const CellRange& range, BOOL bForceRepaint, BOOL bSelectCells)
{
    SetSelectedRange(range.minRow, range.minCol, range.maxRow, range.maxCol, bForceRepaint, bSelectCells);
}

// Other selection methods end here. With bSelectCells set, the old selection is dropped and the
// range takes its place; with it clear, just the cells of the range lose their selected flag.
// Negative bounds are allowed: a range of -1s clears the old selection and selects nothing new.
void CGridCtrl::SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, BOOL bForceRepaint, BOOL bSelectCells)
{
    if (!m_bEnableSelection)
        return;
    WaitCursor wait;

    // Bounds inside the fixed area move to the first data row or column, while negative ones pass
    // through. With one row that is also fixed, a maximum row of 0 becomes 1, which fails the
    // check against m_nRows below, so nothing is selected.
    if (nMinRow >= 0 && nMinRow < m_nFixedRows)
        nMinRow = m_nFixedRows;
    if (nMaxRow >= 0 && nMaxRow < m_nFixedRows)
        nMaxRow = m_nFixedRows;
    if (nMinCol >= 0 && nMinCol < m_nFixedCols)
        nMinCol = m_nFixedCols;
    if (nMaxCol >= 0 && nMaxCol < m_nFixedCols)
        nMaxCol = m_nFixedCols;

    // Taken once, before the loops, so that a large range sets the state of its hidden and
    // scrolled-off cells without drawing them.
    const CellRange visible = GetVisibleNonFixedCellRange();
    auto repaint = [&](int row, int col) {
        if (!visible.InRange(row, col))
            return;
        if (bForceRepaint)
            DrawCellNow(row, col);
        else
            RedrawCell(row, col);
    };
    const CellRange newRange(nMinRow, nMinCol, nMaxRow, nMaxCol);
    // One negative bound is enough to turn off both the restoring of earlier cells and the
    // selecting of new ones below.
    const bool allBoundsSet = nMinRow >= 0 && nMinCol >= 0 && nMaxRow >= 0 && nMaxCol >= 0;

    if (bSelectCells) {
        // The keys are copied first because the loop changes the map it walks; entries for cells
        // that no longer exist are dropped on the way.
        const auto keys = m_SelectedCellMap.keys();
        for (quint64 key : keys) {
            const CCellID cell = m_SelectedCellMap.value(key);
            if (!IsValid(cell)) {
                m_SelectedCellMap.remove(key);
                continue;
            }
            // Cells that are also in the new range are not painted here. The last loop finds them
            // unselected, selects them again and paints them then, which saves a flicker.
            SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) & ~GVIS_SELECTED);
            if (!newRange.InRange(cell.row, cell.col))
                repaint(cell.row, cell.col);
        }
        // OnLButtonDown fills m_PrevSelectedCellMap on a Ctrl press. Putting those cells back on
        // each call lets a Ctrl drag grow and shrink its own range without losing what was
        // selected before it. A list limited to a single row must not keep them.
        if (!(m_bListMode && m_bSingleRowSelection) && allBoundsSet) {
            const auto previous = m_PrevSelectedCellMap.values();
            for (const CCellID& cell : previous) {
                if (!IsValid(cell))
                    continue;
                SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GVIS_SELECTED);
                repaint(cell.row, cell.col);
            }
        }
    }

    // A range that reaches past the last row or column is refused whole, not cut down to fit.
    if (allBoundsSet && nMaxRow < m_nRows && nMaxCol < m_nCols && nMaxCol >= nMinCol) {
        for (int row = nMinRow; row <= nMaxRow; ++row) {
            for (int col = nMinCol; col <= nMaxCol; ++col) {
                CGridCellBase* pCell = PeekCell(row, col);
                if (pCell == nullptr)
                    continue;
                // Cells already in the wanted state are passed over, so dragging over a big range
                // repaints just what changed.
                const bool selected = (pCell->GetState() & GVIS_SELECTED) != 0;
                if (selected == (bSelectCells != FALSE))
                    continue;
                const UINT state = bSelectCells ? (pCell->GetState() | GVIS_SELECTED) : (pCell->GetState() & ~GVIS_SELECTED);
                SetItemState(row, col, state);
                repaint(row, col);
            }
        }
    }
}

void CGridCtrl::SelectAllCells()
{
    if (!m_bEnableSelection)
        return;
    // Fixed cells are left out: the range starts at the first data row and column.
    SetSelectedRange(m_nFixedRows, m_nFixedCols, m_nRows - 1, m_nCols - 1);
}

// Selects whole columns from the anchor m_SelectionStartCell to currentCell, in either direction:
// anchor 5 and current 2 give columns 2 to 5. With single-column selection the anchor is ignored.
void CGridCtrl::SelectColumns(CCellID currentCell, BOOL bForceRedraw, BOOL bSelectCells)
{
    if (!m_bEnableSelection || currentCell.col < m_nFixedCols || !IsValid(currentCell))
        return;
    if (m_bSingleColSelection)
        SetSelectedRange(m_nFixedRows, currentCell.col, m_nRows - 1, currentCell.col, bForceRedraw, bSelectCells);
    else
        SetSelectedRange(m_nFixedRows, std::min(m_SelectionStartCell.col, currentCell.col), m_nRows - 1,
                         std::max(m_SelectionStartCell.col, currentCell.col), bForceRedraw, bSelectCells);
}

// The row counterpart of SelectColumns, except that the one-row limit counts only in list mode;
// outside it the range from the anchor is used even when m_bSingleRowSelection is set.
void CGridCtrl::SelectRows(CCellID currentCell, BOOL bForceRedraw, BOOL bSelectCells)
{
    if (!m_bEnableSelection || currentCell.row < m_nFixedRows || !IsValid(currentCell))
        return;
    if (m_bListMode && m_bSingleRowSelection)
        SetSelectedRange(currentCell.row, m_nFixedCols, currentCell.row, m_nCols - 1, bForceRedraw, bSelectCells);
    else
        SetSelectedRange(std::min(m_SelectionStartCell.row, currentCell.row), m_nFixedCols,
                         std::max(m_SelectionStartCell.row, currentCell.row), m_nCols - 1, bForceRedraw, bSelectCells);
}

// The anchor and the current cell are opposite corners in any order: (6,2) and (3,4) select rows 3
// to 6 and columns 2 to 4.
void CGridCtrl::SelectCells(CCellID currentCell, BOOL bForceRedraw, BOOL bSelectCells)
{
    if (!m_bEnableSelection || !IsValid(currentCell) || IsCellFixed(currentCell.row, currentCell.col))
        return;
    SetSelectedRange(std::min(m_SelectionStartCell.row, currentCell.row), std::min(m_SelectionStartCell.col, currentCell.col),
                     std::max(m_SelectionStartCell.row, currentCell.row), std::max(m_SelectionStartCell.col, currentCell.col),
                     bForceRedraw, bSelectCells);
}

CellRange CGridCtrl::GetSelectedCellRange() const
{
    // Starts inside out, so the first cell sets all four bounds. With nothing selected it stays
    // that way, and callers detect this with IsValid. The result is a bounding box and may cover
    // cells that are not selected.
    CellRange selected(m_nRows, m_nCols, -1, -1);
    for (const CCellID& cell : m_SelectedCellMap) {
        selected.minRow = std::min(selected.minRow, cell.row);
        selected.minCol = std::min(selected.minCol, cell.col);
        selected.maxRow = std::max(selected.maxRow, cell.row);
        selected.maxCol = std::max(selected.maxCol, cell.col);
    }
    return selected;
}

BOOL CGridCtrl::IsCellSelected(int nRow, int nCol) const
{
    if (!m_bEnableSelection)
        return FALSE;
    const CGridCellBase* pCell = PeekCell(nRow, nCol);
    return pCell && pCell->IsSelected();
}

// Both the grid's own switch and the cell must allow it; a place without a cell counts as not
// editable.
BOOL CGridCtrl::IsCellEditable(const CCellID& cell) const
{
    const CGridCellBase* pCell = PeekCell(cell.row, cell.col);
    return m_bEditable && pCell && !pCell->IsReadOnly();
}

// ---- editing -----------------------------------------------------------------------------------

void CGridCtrl::OnEditCell(int nRow, int nCol, const QPoint& point, UINT nChar)
{
    // The tip goes away even when the checks below refuse to edit, so it can't lie over the cell.
    if (m_pTitleTip)
        m_pTitleTip->Hide();
    if (!IsValid(nRow, nCol) || !m_bEditable || !IsCellEditable(nRow, nCol))
        return;
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (pCell == nullptr)
        return;
    // Scrolling must come before GetCellRect, since the editor is placed at the rectangle the cell
    // has after the scroll.
    EnsureVisible(nRow, nCol);
    if (!IsCellVisible(nRow, nCol))
        return;
    CGridRect rect;
    if (!GetCellRect(nRow, nCol, &rect))
        return;
    // A negative answer from the parent forbids the edit. SendMessageToParent gives 0 when there
    // is nobody to ask, which counts as consent.
    if (SendMessageToParent(nRow, nCol, LVN_BEGINLABELEDITW) < 0)
        return;
    pCell->Edit(nRow, nCol, rect, point, IDC_INPLACE_EDIT, nChar);
}

// Handles the editor's closing notice: stores the text through OnEndEditCell, then, if a
// navigation key closed the editor, moves the focus and opens an editor in the next cell.
LRESULT CGridCtrl::OnEditorNotify(LPARAM lParam)
{
    auto* info = FromParam<GridDispInfo>(lParam);
    if (info == nullptr || info->hdr.code != LVN_ENDLABELEDITW || info->hdr.idFrom != IDC_INPLACE_EDIT)
        return 0;
    if (m_bCreated)
        OnEndEditCell(info->item.row, info->item.col, info->item.strText);
    const UINT key = static_cast<UINT>(info->item.lParam);
    switch (key) {
    case VK_TAB:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        // The key was pressed in the editor and not in the grid, so the stored modifiers are
        // stale; OnKeyDown needs them to tell Shift+Tab from Tab and Ctrl+Home from Home.
        m_Modifiers = QGuiApplication::keyboardModifiers();
        OnKeyDown(key);
        // OnKeyDown has moved m_idCurrentCell by now. At the edge of the grid it may not have
        // moved, and then the same cell opens again.
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, QPoint(-1, -1), key);
        break;
    default: break;
    }
    return 0;
}

// Commits the edited text if the cell and the parent both accept it, else puts the old text back.
// Unchanged text sends no notice and does not mark the cell as modified.
void CGridCtrl::OnEndEditCell(int nRow, int nCol, const QString& text)
{
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (pCell == nullptr)
        return;
    const QString oldText = pCell->GetText();
    if (text != oldText) {
        // The new text goes in before the checks so that a parent handling the notice can read it
        // from the cell.
        pCell->SetText(text);
        if (ValidateEdit(nRow, nCol, text) && SendMessageToParent(nRow, nCol, LVN_ENDLABELEDITW) >= 0) {
            SetModified(nRow, nCol);
            DrawCellNow(nRow, nCol);
        } else {
            pCell->SetText(oldText);
        }
    }
    // Called on each of these paths, accepted, refused or unchanged, because the cell has to
    // finish its edit anyway.
    pCell->OnEndEdit();
}

BOOL CGridCtrl::ValidateEdit(int nRow, int nCol, const QString& text)
{
    CGridCellBase* pCell = GetCell(nRow, nCol);
    // A missing cell has no objection, hence TRUE.
    return pCell ? pCell->ValidateEdit(text) : TRUE;
}

// Works on the focus cell, so it has to run before the focus moves; OnLButtonDown keeps to that
// order.
void CGridCtrl::EndEditing()
{
    if (CGridCellBase* pCell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col))
        pCell->EndEdit();
}

// Changes text as if the user had edited the cell, with the same begin and end notices and the
// same rollback, but without an editor. Clearing and pasting use it, so read-only cells and parent
// vetoes hold for them too.
void CGridCtrl::ReplaceCellText(int nRow, int nCol, const QString& text)
{
    if (!m_bEditable)
        return;
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (pCell == nullptr || pCell->IsReadOnly())
        return;
    // The parent is asked before the texts are compared, so it gets a begin notice even when
    // nothing changes and no end notice follows.
    if (SendMessageToParent(nRow, nCol, LVN_BEGINLABELEDITW) < 0)
        return;
    const QString oldText = pCell->GetText();
    if (text == oldText)
        return;
    pCell->SetText(text);
    if (ValidateEdit(nRow, nCol, text) && SendMessageToParent(nRow, nCol, LVN_ENDLABELEDITW) >= 0) {
        SetModified(nRow, nCol);
        DrawCellNow(nRow, nCol);
    } else {
        pCell->SetText(oldText);
    }
}

// ---- clipboard ---------------------------------------------------------------------------------

void CGridCtrl::ClearSelectedCells()
{
    if (!m_bEditable)
        return;
    // Works on a copy, since each replacement sends notices whose handlers may change the
    // selection.
    const auto cells = m_SelectedCellMap.values();
    for (const CCellID& cell : cells)
        ReplaceCellText(cell.row, cell.col, QString());
}

// Builds tab-separated text from the bounding box of the selection and returns null when nothing
// is selected. The caller owns the result and hands it on to the clipboard or the drag.
QMimeData* CGridCtrl::CopyTextFromGrid()
{
    const CellRange selection = GetSelectedCellRange();
    if (!IsValid(selection))
        return nullptr;
    QString text;
    for (int row = selection.minRow; row <= selection.maxRow; ++row) {
        if (GetRowHeight(row) <= 0)
            continue; // hidden rows give no line at all
        QString line;
        for (int col = selection.minCol; col <= selection.maxCol; ++col) {
            if (GetColumnWidth(col) <= 0)
                continue;
            const CGridCellBase* pCell = PeekCell(row, col);
            // An unselected cell inside the box adds no text but keeps its tab, so columns stay
            // aligned. With just "a" at the top left and "b" at the bottom right of a 2 by 2 box,
            // the text is "a", tab, line end, tab, "b".
            if (pCell && IsCellSelected(row, col))
                line += pCell->GetText();
            if (col != selection.maxCol)
                line += u'\t';
        }
        if (row != selection.maxRow)
            line += u'\n';
        text += line;
    }
    auto* data = new QMimeData();
    data->setText(text);
    return data;
}

// Writes the text's lines and fields from cell onward, to the right and down, and drops what falls
// outside the grid. Just the starting cell must be editable for the paste to begin;
// ReplaceCellText checks each further cell and leaves read-only ones alone.
BOOL CGridCtrl::PasteTextToGrid(CCellID cell, const QMimeData* pDataObject, BOOL bSelectPastedCells)
{
    if (!IsValid(cell) || !m_bEditable || !IsCellEditable(cell) || pDataObject == nullptr || !pDataObject->hasText())
        return FALSE;
    const QString text = pDataObject->text();

    QStringList lines = text.split(u'\n');
    // A text that ends with a line end has no further line: nothing is written after it.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();

    // A comma separates fields as well as a tab, so "1,5" fills two cells. Quotes get no special
    // treatment.
    static const QRegularExpression fieldSeparator(QStringLiteral("[\t,]"));
    int maxRow = cell.row;
    int maxCol = cell.col;
    int rowShift = 0;
    for (int n = 0; n < lines.size(); ++n) {
        int row = cell.row + n + rowShift;
        while (row < m_nRows && GetRowHeight(row) <= 0) {
            ++row;
            ++rowShift;
        }
        if (row >= m_nRows)
            break;
        const QStringList fields = lines.at(n).split(fieldSeparator);
        int colShift = 0;
        for (int k = 0; k < fields.size(); ++k) {
            int col = cell.col + k + colShift;
            while (col < m_nCols && GetColumnWidth(col) <= 0) {
                ++col;
                ++colShift;
            }
            if (col >= m_nCols)
                break;
            ReplaceCellText(row, col, fields.at(k).trimmed());
            // Pasted cells lose their selected flag first; whether they are selected afterwards is
            // decided below.
            SetItemState(row, col, GetItemState(row, col) & ~GVIS_SELECTED);
            maxRow = std::max(maxRow, row);
            maxCol = std::max(maxCol, col);
        }
    }
    if (bSelectPastedCells) {
        SetSelectedRange(cell.row, cell.col, maxRow, maxCol, TRUE, TRUE);
    } else {
        ResetSelectedRange();
        Refresh();
    }
    return TRUE;
}

void CGridCtrl::CopySelectedText()
{
    // The clipboard takes ownership of the data. With no selection it is left as it was.
    if (QMimeData* data = CopyTextFromGrid())
        QGuiApplication::clipboard()->setMimeData(data);
}

void CGridCtrl::CutSelectedText()
{
    if (!m_bEditable)
        return;
    // The copy must come first, because clearing empties the texts that it reads.
    CopySelectedText();
    ClearSelectedCells();
}

void CGridCtrl::PasteFromClipboard()
{
    if (!m_bEditable)
        return;
    // The target is the top left of the selection, else the focus cell, else the first data cell
    // in view. An empty selection yields a corner outside the grid, which is what makes the
    // fallback work.
    CCellID cell = GetSelectedCellRange().GetTopLeft();
    if (!IsValid(cell))
        cell = m_idCurrentCell;
    if (!IsValid(cell))
        cell = GetTopLeftNonFixedCell();
    if (!IsValid(cell))
        return;
    CGridCellBase* pCell = GetCell(cell.row, cell.col);
    // While the cell is being edited, the text belongs at the editor's caret and not over the
    // cells.
    if (pCell && pCell->IsEditing() && pCell->GetEditWnd()) {
        pCell->GetEditWnd()->paste();
        return;
    }
    PasteTextToGrid(cell, QGuiApplication::clipboard()->mimeData(), TRUE);
}

void CGridCtrl::SelectAllCommand()
{
    // The parent gets the changing and changed notices around the command even when selection is
    // switched off and nothing changes.
    SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, LVN_ITEMCHANGING);
    if (m_bEnableSelection)
        SelectAllCells();
    SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, LVN_ITEMCHANGED);
}

BOOL CGridCtrl::IsCommandEnabled(UINT nID) const
{
    switch (nID) {
    case ID_EDIT_COPY: return !m_SelectedCellMap.isEmpty();
    case ID_EDIT_CUT: return m_bEditable && !m_SelectedCellMap.isEmpty();
    // Paste needs an editable focus cell and text on the clipboard; other clipboard formats don't
    // enable it.
    case ID_EDIT_PASTE: {
        if (!IsValid(m_idCurrentCell) || !m_bEditable || !IsCellEditable(m_idCurrentCell))
            return FALSE;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasText();
    }
    case ID_EDIT_SELECT_ALL: return m_bEnableSelection;
    default: return FALSE;
    }
}

// ---- drag and drop -----------------------------------------------------------------------------

void CGridCtrl::OnBeginDrag()
{
    if (!m_bAllowDragAndDrop)
        return;
    // Without a selection there is nothing to drag, and the mouse mode stays as it was, so
    // OnLButtonUp still treats the press as a click.
    QMimeData* data = CopyTextFromGrid();
    if (data == nullptr)
        return;
    const CellRange selection = GetSelectedCellRange();
    SendMessageToParent(selection.minRow, selection.minCol, LVN_BEGINDRAG);
    m_MouseMode = MOUSE_DRAGGING;
    // The drag takes over the mouse and the grid may never see the release, so the press counts as
    // over from here.
    m_bLMouseButtonDown = FALSE;
    auto* drag = new QDrag(viewport());
    drag->setMimeData(data);
    // Runs until the drop or cancel. The grid's own OnDrop can be called in the meantime, when the
    // user drops on the same grid.
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction);
    if (result == Qt::MoveAction)
        ClearSelectedCells();
    // A drop on this grid has already reset the mode in OnDrop; this covers drops elsewhere and
    // cancelled drags.
    if (m_MouseMode == MOUSE_DRAGGING)
        m_MouseMode = MOUSE_NOTHING;
}

DROPEFFECT CGridCtrl::OnDragEnter(const QMimeData* pDataObject, DWORD dwKeyState, const QPoint& point)
{
    if (!m_bAllowDragAndDrop || pDataObject == nullptr || !pDataObject->hasText())
        return DROPEFFECT_NONE;
    // Remembers the cell under the pointer: OnDragOver compares against it, and OnDragLeave and
    // OnDrop work on it.
    m_LastDragOverCell = GetCellFromPt(point, FALSE);
    if (!IsValid(m_LastDragOverCell))
        return DROPEFFECT_NONE;
    CGridCellBase* pCell = GetCell(m_LastDragOverCell.row, m_LastDragOverCell.col);
    if (pCell == nullptr || pCell->IsReadOnly())
        return DROPEFFECT_NONE;
    if (m_bEditable) {
        SetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col, pCell->GetState() | GVIS_DROPHILITED);
        DrawCellNow(m_LastDragOverCell.row, m_LastDragOverCell.col);
    }
    // Ctrl makes it a copy. A move makes OnBeginDrag clear the selected cells when the source is a
    // grid.
    return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

DROPEFFECT CGridCtrl::OnDragOver(const QMimeData* pDataObject, DWORD dwKeyState, const QPoint& point)
{
    if (!m_bAllowDragAndDrop || !m_bEditable || pDataObject == nullptr || !pDataObject->hasText())
        return DROPEFFECT_NONE;
    const CCellID cell = GetCellFromPt(point, FALSE);
    if (!IsValid(cell)) {
        // Takes the highlight off before the cell is forgotten; the other way round, OnDragLeave
        // would not know which cell to restore.
        OnDragLeave();
        m_LastDragOverCell = CCellID();
        return DROPEFFECT_NONE;
    }
    CGridCellBase* pCell = GetCell(cell.row, cell.col);
    if (pCell == nullptr || pCell->IsReadOnly())
        return DROPEFFECT_NONE;
    // Drag-over events come repeatedly for the same spot, so the highlight moves and cells are
    // drawn only when the cell changes.
    if (cell != m_LastDragOverCell) {
        if (IsValid(m_LastDragOverCell)) {
            SetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col,
                         GetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col) & ~GVIS_DROPHILITED);
            DrawCellNow(m_LastDragOverCell.row, m_LastDragOverCell.col);
        }
        m_LastDragOverCell = cell;
        SetItemState(cell.row, cell.col, pCell->GetState() | GVIS_DROPHILITED);
        DrawCellNow(cell.row, cell.col);
    }
    return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CGridCtrl::OnDragLeave()
{
    if (IsValid(m_LastDragOverCell)) {
        SetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col,
                     GetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col) & ~GVIS_DROPHILITED);
        DrawCellNow(m_LastDragOverCell.row, m_LastDragOverCell.col);
    }
}

// Pastes at the cell the drag was last recorded over, not at the point passed in, so a drag-enter
// or drag-over must have come first.
BOOL CGridCtrl::OnDrop(const QMimeData* pDataObject, DROPEFFECT, const QPoint&)
{
    m_MouseMode = MOUSE_NOTHING;
    if (!m_bAllowDragAndDrop || !m_bEditable || !IsCellEditable(m_LastDragOverCell))
        return FALSE;
    // Removes the highlight but keeps m_LastDragOverCell, which the paste still needs.
    OnDragLeave();
    return PasteTextToGrid(m_LastDragOverCell, pDataObject, FALSE);
}

// Draws the focus cell into a pixmap whose background is transparent. The result is a null pixmap
// when there is no focus cell or it has no rectangle.
QPixmap CGridCtrl::CreateDragImage(QPoint* pHotSpot)
{
    CGridCellBase* pCell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col);
    CGridRect rect;
    if (pCell == nullptr || !GetCellRect(m_idCurrentCell.row, m_idCurrentCell.col, &rect))
        return QPixmap();
    const int w = rect.Width() + 1;
    const int h = rect.Height() + 1;
    if (w <= 0 || h <= 0)
        return QPixmap();
    // The default background colour serves as the key: the pixmap is filled with it and the mask
    // later makes its pixels transparent, including those the cell itself drew in that colour.
    const COLORREF mask = m_cellDefault.GetBackClr();
    QPixmap image(w, h);
    image.fill(ToQColor(mask));
    {
        // The inner scope ends the painter before the mask is set; a pixmap must not get a mask
        // while it is being painted on.
        QPainter p(&image);
        CGridDC dc(&p);
        CGridRect local(0, 0, rect.Width(), rect.Height());
        pCell->Draw(&dc, m_idCurrentCell.row, m_idCurrentCell.col, local, FALSE);
    }
    image.setMask(image.createMaskFromColor(ToQColor(mask)));
    if (pHotSpot)
        *pHotSpot = m_LastMousePoint - rect.TopLeft();
    return image;
}

// ---- fixed-cell clicks and sorting -------------------------------------------------------------

void CGridCtrl::OnFixedRowClick(CCellID& cell)
{
    if (!IsValid(cell))
        return;
    if (m_bSortOnClick) {
        WaitCursor wait;
        // Another click on the sorted column turns the order round, while a new column starts
        // ascending. The test has to come before the sort, since SortItems stores the new column.
        if (cell.col == m_nSortColumn)
            SortTextItems(cell.col, !m_bAscending);
        else
            SortTextItems(cell.col, TRUE);
        Refresh();
    }
    if (m_bFixedRowSelection) {
        // The mode is set first because OnSelecting chooses what to select by it. The corner above
        // the fixed columns selects everything.
        m_MouseMode = cell.col < m_nFixedCols ? MOUSE_SELECT_ALL : MOUSE_SELECT_COL;
        OnSelecting(cell);
    }
}

void CGridCtrl::OnFixedColumnClick(CCellID& cell)
{
    if (!IsValid(cell))
        return;
    if (m_bFixedColumnSelection) {
        m_MouseMode = cell.row < m_nFixedRows ? MOUSE_SELECT_ALL : MOUSE_SELECT_ROW;
        OnSelecting(cell);
    }
}

void CGridCtrl::SortTextItems(int nCol, BOOL bAscending)
{
    // A comparison set by the grid's user goes before the plain text comparison.
    SortItems(m_pfnCompare ? m_pfnCompare : &CompareCellText, nCol, bAscending, 0);
}

void CGridCtrl::SortItems(PFNGRIDCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data)
{
    if (nCol < 0 || nCol >= m_nCols || pfnCompare == nullptr)
        return;
    SetSortColumn(nCol);
    m_bAscending = bAscending;
    // Selection and focus belong to positions, not to contents. Kept through the sort, they would
    // end up marking other rows.
    ResetSelectedRange();
    SetFocusCell(-1, -1);
    // Fixed rows stay on top: sorting starts below them.
    SortRange(pfnCompare, nCol, bAscending, data, m_nFixedRows, m_nRows - 1);
}

// Exchanges two rows in each per-row store. Cell contents are not copied, just the row entries
// change places, so a pointer to a cell object stays good while rows move.
void CGridCtrl::SwapRows(int a, int b)
{
    std::swap(m_RowData[static_cast<size_t>(a)], m_RowData[static_cast<size_t>(b)]);
    std::swap(m_LeanRows[static_cast<size_t>(a)], m_LeanRows[static_cast<size_t>(b)]);
    // Heights travel with their rows, so a hidden row is still hidden after a sort.
    m_arRowHeights.swap(static_cast<size_t>(a), static_cast<size_t>(b));
    // Only cell objects know their place.
    for (const int row : {a, b})
        if (GRID_ROW* cells = m_RowData[static_cast<size_t>(row)])
            for (int col = 0; col < m_nCols; ++col)
                if (CGridCellBase* cell = (*cells)[static_cast<size_t>(col)])
                    cell->SetCoords(row, col);
}

// A quicksort on the rows low to high, both included. Rows that compare equal may change their
// order. Sorting 3, 1, 2 takes the middle 1 as pivot, swaps to 1, 3, 2, and then sorts the last
// two into 1, 2, 3.
void CGridCtrl::SortRange(PFNGRIDCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high)
{
    if (high <= low || nCol < 0 || nCol >= m_nCols)
        return;
    int lo = low;
    int hi = high;
    // The pivot stays what it is while rows move; a lent cell would not outlast the next reads.
    CGridCell pivotCopy;
    const CGridCellBase* pivot = PeekCell((low + high) / 2, nCol);
    // Just lean rows need the copy. For a row of cell objects the pointer itself will do, since
    // SwapRows moves the row and not its cells.
    if (pivot != nullptr && LeanRowAt((low + high) / 2) != nullptr) {
        pivotCopy.CopyFrom(*pivot);
        pivot = &pivotCopy;
    }
    while (lo <= hi) {
        if (bAscending) {
            while (lo < high && pfnCompare(PeekCell(lo, nCol), pivot, data) < 0)
                ++lo;
            while (hi > low && pfnCompare(PeekCell(hi, nCol), pivot, data) > 0)
                --hi;
        } else {
            while (lo < high && pfnCompare(PeekCell(lo, nCol), pivot, data) > 0)
                ++lo;
            while (hi > low && pfnCompare(PeekCell(hi, nCol), pivot, data) < 0)
                --hi;
        }
        if (lo <= hi) {
            // Equal rows are left in place, but both indexes still step on; without that the loop
            // would not end on equal values.
            if (pfnCompare(PeekCell(lo, nCol), PeekCell(hi, nCol), data) != 0)
                SwapRows(lo, hi);
            ++lo;
            --hi;
        }
    }
    // By now the indexes have crossed, so the two parts do not overlap, and a part with a single
    // row needs no call.
    if (low < hi)
        SortRange(pfnCompare, nCol, bAscending, data, low, hi);
    if (lo < high)
        SortRange(pfnCompare, nCol, bAscending, data, lo, high);
}

// ---- resizing ----------------------------------------------------------------------------------

BOOL CGridCtrl::AutoSizeColumn(int nCol, UINT nAutoSizeStyle)
{
    // A hidden column is refused, since giving it a measured width would bring it back into view.
    if (nCol < 0 || nCol >= m_nCols || GetColumnWidth(nCol) <= 0)
        return FALSE;
    if (nAutoSizeStyle == 0)
        nAutoSizeStyle = m_nAutoSizeColumnStyle;
    // The style bits choose the rows to measure: the header bit starts at row 0 and the data bit
    // runs to the last row. With two fixed rows in ten, header alone covers 0 to 1, data alone 2
    // to 9, and both together 0 to 9.
    const int startRow = (nAutoSizeStyle & GVS_HEADER) ? 0 : m_nFixedRows;
    const int endRow = (nAutoSizeStyle & GVS_DATA) ? m_nRows - 1 : m_nFixedRows - 1;
    CGridDC dc(viewport());
    int width = 0;
    for (int row = startRow; row <= endRow; ++row)
        if (CGridCellBase* pCell = PeekCell(row, nCol))
            width = std::max(width, pCell->GetCellExtent(&dc).width());
    // Written straight to the width store, so the scroll ranges must be reset afterwards.
    // Repainting is left to the caller.
    m_arColWidths.set(static_cast<size_t>(nCol), static_cast<UINT>(width));
    ResetScrollBars();
    return TRUE;
}

// Like AutoSizeColumn, but each column counts, fixed ones included, and there is no style to
// choose by.
BOOL CGridCtrl::AutoSizeRow(int nRow)
{
    if (nRow < 0 || nRow >= m_nRows || GetRowHeight(nRow) <= 0)
        return FALSE;
    CGridDC dc(viewport());
    int height = 0;
    for (int col = 0; col < m_nCols; ++col)
        if (CGridCellBase* pCell = PeekCell(nRow, col))
            height = std::max(height, pCell->GetCellExtent(&dc).height());
    m_arRowHeights.set(static_cast<size_t>(nRow), static_cast<UINT>(height));
    ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::MouseOverColumnResizeArea(const QPoint& point)
{
    return MouseOverResizeArea(point, true);
}

BOOL CGridCtrl::MouseOverRowResizeArea(const QPoint& point)
{
    return MouseOverResizeArea(point, false);
}

// Near a divider in the fixed area: a column edge in the fixed rows, a row edge in the fixed
// columns, measured with the merged size of the cell under the point.
BOOL CGridCtrl::MouseOverResizeArea(const QPoint& point, bool columns)
{
    // Columns can be resized only from the fixed rows, and rows only from the fixed columns.
    if (columns ? point.y() >= GetFixedRowHeight() : point.x() >= GetFixedColumnWidth())
        return FALSE;
    const CCellID cell = GetCellFromPt(point);
    CGridRect start;
    if (!GetCellRect(cell.row, cell.col, &start))
        return FALSE;
    const int pos = columns ? point.x() : point.y();
    const int begin = columns ? start.left : start.top;
    const int end = begin + (columns ? GetMergedCellWidth(cell) : GetMergedCellHeight(cell));
    const int index = columns ? cell.col : cell.row;
    // With a capture range of 3 and a cell from 100 to 180, positions 100 to 102 and 178 onward
    // are near a divider. The very first row or column has no divider before it, so its leading
    // edge doesn't count.
    return (pos - begin < m_nResizeCaptureRange && index != 0) || end - pos < m_nResizeCaptureRange;
}

void CGridCtrl::FinishResize(const QPoint& point)
{
    // OnLButtonUp must not reset the mouse mode before this call, since the mode tells whether a
    // column or a row was dragged.
    const bool columns = m_MouseMode == MOUSE_SIZING_COL;
    m_nResizeLine = -1;
    viewport()->update();
    // A press and release on the same spot is a click on the divider and leaves the size alone.
    if (point == m_LeftClickDownPoint || !IsValid(m_LeftClickDownCell))
        return;
    QPoint origin;
    if (!GetCellOrigin(m_LeftClickDownCell.row, m_LeftClickDownCell.col, &origin))
        return;
    // From the cell's leading edge to the pointer, with what the merged size adds.
    const int minimum = (columns ? m_bAllowColHide : m_bAllowRowHide) ? 0 : 1;
    const int dragged = columns ? point.x() - origin.x() : point.y() - origin.y();
    const int own = columns ? GetColumnWidth(m_LeftClickDownCell.col) : GetRowHeight(m_LeftClickDownCell.row);
    const int merged = columns ? GetMergedCellWidth(m_LeftClickDownCell) : GetMergedCellHeight(m_LeftClickDownCell);
    // A merged cell gives the whole change to the row or column being resized. One 40 wide in a
    // merged width of 100, dragged to 130, becomes 130 + 40 - 100 = 70. The outer maximum keeps it
    // from going below the minimum when the drag is shorter than the other merged parts.
    const int size = std::max(std::max(dragged, minimum) + own - merged, minimum);
    if (columns)
        SetColumnWidth(m_LeftClickDownCell.col, size);
    else
        SetRowHeight(m_LeftClickDownCell.row, size);
    ResetScrollBars();
    Refresh();
}
