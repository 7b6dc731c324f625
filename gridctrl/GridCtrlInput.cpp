// The focus cell, the keys and the mouse: the mouse-mode state machine, auto-scroll while a
// press is dragged past the edge, title tips, cursors and the notices to the parent.

#include "gridctrl/GridCtrl.h"

#include "gridctrl/TitleTip.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>

namespace {

// Turns a Qt key into the virtual-key code that OnKeyDown switches on, or 0 for a key it has no
// code for. Letters and digits pass unchanged because both systems use their ASCII codes.
UINT ToVirtualKey(int key)
{
    switch (key) {
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    // Qt reports Shift+Tab as a key of its own. Both become VK_TAB, and the direction is then read
    // from the Shift state.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_F2: return VK_F2;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    default:
        if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
            return static_cast<UINT>(key);
        return 0;
    }
}

} // namespace

bool CGridCtrl::IsShiftDown() const
{
    // Reads the modifiers stored by the latest mouse or key event, not the live keyboard, so each
    // event handler must store them before it acts.
    return (m_Modifiers & Qt::ShiftModifier) != 0;
}

bool CGridCtrl::IsCtrlDown() const
{
    return (m_Modifiers & Qt::ControlModifier) != 0;
}

void CGridCtrl::SetCursorShape(Qt::CursorShape shape)
{
    viewport()->setCursor(shape);
}

// ---- focus and notifications -------------------------------------------------------------------

CCellID CGridCtrl::SetFocusCell(CCellID cell)
{
    // Moves the focus flag to another cell and returns the one that had it. A row or column of -1
    // means no focus and is kept as it is; a fixed position moves to the first data row or column.
    if (cell == m_idCurrentCell)
        return m_idCurrentCell;

    const CCellID idPrev = m_idCurrentCell;
    if (cell.row != -1 && cell.row < m_nFixedRows)
        cell.row = m_nFixedRows;
    if (cell.col != -1 && cell.col < m_nFixedCols)
        cell.col = m_nFixedCols;
    // Stored before any drawing, so cells drawn below already see the new focus cell.
    m_idCurrentCell = cell;

    if (IsValid(idPrev)) {
        SetItemState(idPrev.row, idPrev.col, GetItemState(idPrev.row, idPrev.col) & ~GVIS_FOCUSED);
        DrawCellNow(idPrev.row, idPrev.col);
        // When focus tracking is on, the fixed cells that head the old row and column are redrawn
        // too, but only along the direction that changed. The same happens for the new cell below.
        if (m_bTrackFocusCell) {
            if (idPrev.col != cell.col)
                for (int row = 0; row < m_nFixedRows; ++row)
                    DrawCellNow(row, idPrev.col);
            if (idPrev.row != cell.row)
                for (int col = 0; col < m_nFixedCols; ++col)
                    DrawCellNow(idPrev.row, col);
        }
    }
    if (IsValid(cell)) {
        SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GVIS_FOCUSED);
        DrawCellNow(cell.row, cell.col);
        if (m_bTrackFocusCell) {
            if (idPrev.col != cell.col)
                for (int row = 0; row < m_nFixedRows; ++row)
                    DrawCellNow(row, cell.col);
            if (idPrev.row != cell.row)
                for (int col = 0; col < m_nFixedCols; ++col)
                    DrawCellNow(cell.row, col);
        }
    }
    return idPrev;
}

// An owner set on the grid goes first. Without one, or when its window is gone, the nearest
// ancestor that can take messages is used, and null means that nobody listens.
HWND CGridCtrl::GetNotifyTarget()
{
    if (m_hOwner && IsWindow(m_hOwner))
        return m_hOwner;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* msg = dynamic_cast<CMsgWnd*>(w))
            return msg;
    }
    return nullptr;
}

// Sends a notice about a cell and waits for the answer. The result is 0 when the grid isn't
// created yet or has no target; callers that ask for permission treat just negative answers as a
// refusal.
LRESULT CGridCtrl::SendMessageToParent(int nRow, int nCol, UINT nMessage)
{
    if (!m_bCreated)
        return 0;
    HWND target = GetNotifyTarget();
    if (!IsWindow(target))
        return 0;
    NM_GRIDVIEW nmgv;
    nmgv.iRow = nRow;
    nmgv.iColumn = nCol;
    nmgv.hdr.hwndFrom = this;
    nmgv.hdr.idFrom = m_nID;
    nmgv.hdr.code = nMessage;
    // The notice lives on the stack, which works because SendMessage returns only after it has
    // been handled. A posted message would find it gone.
    return SendMessage(target, WM_NOTIFY, m_nID, ToLParam(&nmgv));
}

void CGridCtrl::OnSelecting(const CCellID& currentCell)
{
    if (!m_bEnableSelection)
        return;
    // The mouse mode chooses the kind of selection, so callers set it first. Modes that don't
    // select do nothing here.
    switch (m_MouseMode) {
    case MOUSE_SELECT_ALL: SelectAllCells(); break;
    case MOUSE_SELECT_COL: SelectColumns(currentCell, FALSE); break;
    case MOUSE_SELECT_ROW: SelectRows(currentCell, FALSE); break;
    case MOUSE_SELECT_CELLS: SelectCells(currentCell, FALSE); break;
    default: break;
    }
}

// ---- mouse -------------------------------------------------------------------------------------

void CGridCtrl::OnLButtonDown(UINT nFlags, const QPoint& point)
{
    // A press goes through these steps in order: anchor, end of editing, edit or drag preparation,
    // focus, resizing, then selection. The mode it leaves behind tells OnMouseMove and OnLButtonUp
    // how to go on.
    setFocus(Qt::MouseFocusReason);
    m_bLMouseButtonDown = TRUE;
    m_LeftClickDownPoint = point;
    m_LeftClickDownCell = GetCellFromPt(point);
    if (!IsValid(m_LeftClickDownCell))
        return;

    // A plain press sets a new anchor for ranges, while Shift keeps the old one so that the range
    // reaches from there. If there is no anchor yet, the focus cell takes its place.
    if (!(nFlags & MK_SHIFT))
        m_SelectionStartCell = m_LeftClickDownCell;
    else if (!IsValid(m_SelectionStartCell))
        m_SelectionStartCell = m_idCurrentCell;

    // Has to come before SetFocusCell, because it ends the edit in the cell that has the focus
    // now.
    EndEditing();

    QPoint origin;
    CGridCellBase* pCell = GetCell(m_LeftClickDownCell.row, m_LeftClickDownCell.col);
    if (pCell && GetCellOrigin(m_LeftClickDownCell.row, m_LeftClickDownCell.col, &origin))
        pCell->OnClickDown(point - origin);

    // A press on the text of the cell that already has the focus may start an edit. The editor
    // opens on release, in OnLButtonUp, because a move in between turns the press into a drag.
    if (m_LeftClickDownCell == m_idCurrentCell && !(nFlags & MK_CONTROL)) {
        CGridRect textRect;
        if (GetTextRect(m_LeftClickDownCell.row, m_LeftClickDownCell.col, &textRect) && textRect.PtInRect(point) &&
            IsCellEditable(m_LeftClickDownCell)) {
            m_MouseMode = MOUSE_PREPARE_EDIT;
            return;
        }
    }

    if (IsCellSelected(m_LeftClickDownCell)) {
        // Ctrl on a selected cell takes it out of the selection, or its row in list mode, and
        // leaves the rest selected. With Shift held as well, the range from the anchor is taken
        // out.
        if (nFlags & MK_CONTROL) {
            SetFocusCell(m_LeftClickDownCell);
            if (GetListMode())
                SelectRows(m_LeftClickDownCell, TRUE, FALSE);
            else
                SelectCells(m_LeftClickDownCell, TRUE, FALSE);
            return;
        }
        // The selection must survive this press, as it is what would be dragged. If no drag
        // follows, OnLButtonUp clears it.
        if (m_bAllowDragAndDrop) {
            m_MouseMode = MOUSE_PREPARE_DRAG;
            m_LastMousePoint = point;
            return;
        }
    } else if (m_MouseMode != MOUSE_OVER_COL_DIVIDE && m_MouseMode != MOUSE_OVER_ROW_DIVIDE) {
        // A press on a divider leaves the focus alone, while one on a fixed cell takes it away
        // from the data cells.
        if (IsCellFixed(m_LeftClickDownCell.row, m_LeftClickDownCell.col))
            SetFocusCell(-1, -1);
        else
            SetFocusCell(m_LeftClickDownCell);
    }

    // A press can come without a mouse move before it, so the divider test that OnMouseMove makes
    // while hovering is repeated here.
    if (m_MouseMode == MOUSE_NOTHING) {
        if (m_bAllowColumnResize && MouseOverColumnResizeArea(point)) {
            SetCursorShape(Qt::SizeHorCursor);
            m_MouseMode = MOUSE_OVER_COL_DIVIDE;
        } else if (m_bAllowRowResize && MouseOverRowResizeArea(point)) {
            SetCursorShape(Qt::SizeVerCursor);
            m_MouseMode = MOUSE_OVER_ROW_DIVIDE;
        }
    }

    if (m_MouseMode == MOUSE_OVER_COL_DIVIDE || m_MouseMode == MOUSE_OVER_ROW_DIVIDE) {
        const bool columns = m_MouseMode == MOUSE_OVER_COL_DIVIDE;
        // From here m_LeftClickDownCell names the row or column to resize, which may not be the
        // one pressed; FinishResize depends on that.
        m_MouseMode = columns ? MOUSE_SIZING_COL : MOUSE_SIZING_ROW;
        CGridRect rect;
        GetCellRect(m_LeftClickDownCell.row, m_LeftClickDownCell.col, &rect);
        if (columns) {
            // A press just right of a column's left edge resizes the column before it.
            if (point.x() - rect.left < m_nResizeCaptureRange && m_LeftClickDownCell.col > 0) {
                // With a capture range of 3 and column 4 starting at 200, a press at 201 resizes
                // column 3. If column 3 is hidden, it is passed over for column 2, unless
                // m_bHiddenColUnhide is set: then it stays the target and can be dragged open.
                m_LeftClickDownCell.col--;
                if (!m_bHiddenColUnhide)
                    while (m_LeftClickDownCell.col > 0 && GetColumnWidth(m_LeftClickDownCell.col) == 0)
                        m_LeftClickDownCell.col--;
            } else if (point.x() >= GetVirtualWidth() - m_nResizeCaptureRange && GetColumnWidth(m_nCols - 1) < m_nResizeCaptureRange) {
                // A last column narrower than the capture range is hard to hit, so a press close
                // to the right end of the grid's contents picks it.
                m_LeftClickDownCell.col = m_nCols - 1;
            }
            m_nResizeLine = point.x();
        } else {
            // The same rules as for columns, turned to rows: a press just below a row's top edge
            // resizes the row above it.
            if (point.y() - rect.top < m_nResizeCaptureRange && m_LeftClickDownCell.row > 0) {
                m_LeftClickDownCell.row--;
                if (!m_bHiddenRowUnhide)
                    while (m_LeftClickDownCell.row > 0 && GetRowHeight(m_LeftClickDownCell.row) == 0)
                        m_LeftClickDownCell.row--;
            } else if (point.y() >= GetVirtualHeight() - m_nResizeCaptureRange && GetRowHeight(m_nRows - 1) < m_nResizeCaptureRange) {
                m_LeftClickDownCell.row = m_nRows - 1;
            }
            m_nResizeLine = point.y();
        }
        viewport()->update();
        m_LastMousePoint = point;
        return;
    }

    if (m_MouseMode != MOUSE_PREPARE_DRAG) {
        // Tells the parent before the selection changes; OnLButtonUp sends the matching changed
        // notice.
        SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, LVN_ITEMCHANGING);
        // SetSelectedRange adds these cells back while the new range is dragged, so a Ctrl press
        // keeps the earlier selection. Without Ctrl the map must be empty, or old cells would come
        // back.
        m_PrevSelectedCellMap.clear();
        if (nFlags & MK_CONTROL)
            m_PrevSelectedCellMap = m_SelectedCellMap;

        // Rows are tested first, so the corner where fixed rows and columns meet counts as a click
        // in the fixed rows.
        if (m_LeftClickDownCell.row < m_nFixedRows) {
            OnFixedRowClick(m_LeftClickDownCell);
        } else if (m_LeftClickDownCell.col < m_nFixedCols) {
            OnFixedColumnClick(m_LeftClickDownCell);
        } else {
            // The mode is set before OnSelecting, which reads it, and it stays set so that later
            // moves go on selecting in the same way.
            m_MouseMode = m_bListMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
            OnSelecting(m_LeftClickDownCell);
            // Scrolls while the pointer is held outside the data area. The timer starts just for
            // presses on data cells and is stopped on release or when the mouse is lost.
            m_AutoScrollTimer.start(m_nTimerInterval, this);
            m_nTimerID = GRID_AUTOSCROLL_TIMER;
        }
    }
    m_LastMousePoint = point;
}

void CGridCtrl::OnMouseMove(UINT nFlags, const QPoint& point)
{
    const CGridRect client = GetClientRect();
    // Moves outside the grid don't select anything here; OnTimer takes over there, scrolling
    // towards the pointer.
    if (!client.PtInRect(point) && m_MouseMode != MOUSE_DRAGGING)
        return;

    if (m_bLMouseButtonDown && m_MouseMode != MOUSE_NOTHING) {
        // The press hit no cell, so there is nothing to drag from.
        if (!IsValid(m_LeftClickDownCell)) {
            m_LastMousePoint = point;
            return;
        }
        switch (m_MouseMode) {
        case MOUSE_SELECT_COL:
        case MOUSE_SELECT_ROW:
        case MOUSE_SELECT_CELLS: {
            const CCellID idCurrent = GetCellFromPt(point);
            if (!IsValid(idCurrent))
                break;
            // Moves within the focus cell are ignored, so the selection is worked out again once
            // per cell and not for each pixel.
            if (idCurrent != GetFocusCell()) {
                OnSelecting(idCurrent);
                // In cell mode the range may reach towards a fixed cell, but the focus stays where
                // it was instead of jumping to the first data cell.
                if (!(m_MouseMode == MOUSE_SELECT_CELLS && IsCellFixed(idCurrent.row, idCurrent.col)))
                    SetFocusCell(idCurrent);
            }
            break;
        }
        case MOUSE_SIZING_COL:
        case MOUSE_SIZING_ROW:
            m_nResizeLine = m_MouseMode == MOUSE_SIZING_COL ? point.x() : point.y();
            viewport()->update();
            break;
        case MOUSE_PREPARE_EDIT:
        case MOUSE_PREPARE_DRAG:
            // Moving after a press on text gives up the edit in favour of a drag. If dragging
            // isn't allowed, OnBeginDrag returns at once and the mode stays, so the release counts
            // as a click and opens no editor.
            m_MouseMode = MOUSE_PREPARE_DRAG;
            OnBeginDrag();
            break;
        default: break;
        }
    } else {
        // No button is held from here on. The divider modes set while hovering are what
        // OnLButtonDown and OnLButtonDblClk look at, and the cursor is set only when the mode
        // changes.
        if (m_bAllowColumnResize && MouseOverColumnResizeArea(point)) {
            if (m_MouseMode != MOUSE_OVER_COL_DIVIDE) {
                SetCursorShape(Qt::SizeHorCursor);
                m_MouseMode = MOUSE_OVER_COL_DIVIDE;
            }
        } else if (m_bAllowRowResize && MouseOverRowResizeArea(point)) {
            if (m_MouseMode != MOUSE_OVER_ROW_DIVIDE) {
                SetCursorShape(Qt::SizeVerCursor);
                m_MouseMode = MOUSE_OVER_ROW_DIVIDE;
            }
        } else if (m_MouseMode != MOUSE_NOTHING) {
            SetCursorShape(Qt::ArrowCursor);
            m_MouseMode = MOUSE_NOTHING;
        }

        const CCellID idCurrent = GetCellFromPt(point);
        CGridCellBase* pCell = PeekCell(idCurrent.row, idCurrent.col);
        if (m_MouseMode == MOUSE_NOTHING) {
            // Remembering the cell under the pointer pairs each leave with the enter before it.
            // Over a divider the cells hear nothing, so the last cell is told once the pointer is
            // back over a cell other than that one.
            if (idCurrent != m_MouseOverCell) {
                if (CGridCellBase* pOld = PeekCell(m_MouseOverCell.row, m_MouseOverCell.col))
                    pOld->OnMouseLeave();
                if (pCell)
                    pCell->OnMouseEnter();
                m_MouseOverCell = idCurrent;
            }
            if (pCell) {
                pCell->OnMouseOver();
                pCell->OnSetCursor(viewport());
            } else {
                SetCursorShape(Qt::ArrowCursor);
            }
        }
        // The tip does not hold the pointer: leaving its cell over the grid hides it here.
        if (m_pTitleTip && m_pTitleTip->IsShown() && !m_pTitleTip->HoverContains(point))
            m_pTitleTip->Hide();
        if (m_bTitleTips && pCell)
            ShowTitleTipFor(idCurrent);
    }
    m_LastMousePoint = point;
}

// Shows the cell's tip text over its text area. Nothing is shown while the right button is down,
// while the cell is being edited, or when the cell has no tip or refuses a rectangle for it.
void CGridCtrl::ShowTitleTipFor(const CCellID& cell)
{
    CGridCellBase* pCell = PeekCell(cell.row, cell.col);
    if (pCell == nullptr || m_pTitleTip == nullptr || m_bRMouseButtonDown)
        return;
    const QString tip = pCell->GetTipText();
    if (tip.isEmpty() || pCell->IsEditing())
        return;
    CGridRect cellRect;
    if (!GetCellRect(cell.row, cell.col, &cellRect))
        return;
    // Starts as the cell's rectangle and is handed to the cell to adjust; the unchanged cellRect
    // is passed to the tip as well.
    CGridRect textRect = cellRect;
    if (!pCell->GetTipTextRect(textRect))
        return;
    // Only the wide table shows title tips; no built-in report has that id.
    if (GridReportType != GRIDREPORT_WIDE_TABLE)
        return;
    m_pTitleTip->Show(textRect, tip, 0, &cellRect, pCell->GetFont(), m_crTTipTextClr, m_crTTipBackClr);
}

void CGridCtrl::OnLButtonUp(UINT nFlags, const QPoint& point)
{
    m_bLMouseButtonDown = FALSE;
    // Stopped first, so that no scroll step can change the selection while the release is being
    // handled.
    if (m_nTimerID != 0) {
        m_AutoScrollTimer.stop();
        m_nTimerID = 0;
    }

    const CCellID focus = GetFocusCell();
    // The press was on the focus cell's text and the mouse did not move, so it now opens the
    // editor.
    if (m_MouseMode == MOUSE_PREPARE_EDIT) {
        OnEditCell(focus.row, focus.col, point, VK_LBUTTON);
    } else if (m_MouseMode == MOUSE_PREPARE_DRAG) {
        // A press on a selected cell that never became a drag.
        QPoint origin;
        if (CGridCellBase* pCell = GetCell(focus.row, focus.col))
            if (GetCellOrigin(focus.row, focus.col, &origin))
                pCell->OnClick(point - origin);
        SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, NM_CLICK);
        SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, LVN_ITEMCHANGING);
        // The selection was kept for a possible drag. As none came, the click clears it, with the
        // changing and changed notices around it.
        ResetSelectedRange();
        SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, LVN_ITEMCHANGED);
    } else if (m_MouseMode == MOUSE_SIZING_COL || m_MouseMode == MOUSE_SIZING_ROW) {
        // Depends on the mode still being one of the sizing modes, which is why the mode is reset
        // only after these branches.
        FinishResize(point);
    } else {
        SendMessageToParent(focus.row, focus.col, LVN_ITEMCHANGED);
        QPoint origin;
        if (CGridCellBase* pCell = GetCell(focus.row, focus.col))
            if (GetCellOrigin(focus.row, focus.col, &origin))
                pCell->OnClick(point - origin);
        SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, NM_CLICK);
    }

    m_MouseMode = MOUSE_NOTHING;
    SetCursorShape(Qt::ArrowCursor);
    if (IsValid(m_LeftClickDownCell)) {
        // Besides the notices, the parent gets a command with the grid's id in the low word, as
        // controls send for a click. It is posted, so it is handled after this method has
        // returned. The target is looked up afresh because handlers may have changed it.
        HWND target = GetNotifyTarget();
        if (IsWindow(target))
            PostMessage(target, WM_COMMAND, static_cast<WPARAM>(m_nID & 0xFFFF), ToLParam(static_cast<CMsgWnd*>(this)));
    }
}

void CGridCtrl::OnLButtonDblClk(UINT nFlags, const QPoint& point)
{
    const CCellID cell = GetCellFromPt(point);
    if (!IsValid(cell))
        return;

    if (m_MouseMode == MOUSE_OVER_COL_DIVIDE) {
        CGridRect rect;
        GetCellRect(cell.row, cell.col, &rect);
        int col = cell.col;
        // As on a press, a double click just after a divider means the column before it. Hidden
        // ones are passed over, because AutoSizeColumn refuses a column with no width.
        if (point.x() - rect.left < m_nResizeCaptureRange && col > 0) {
            --col;
            while (col > 0 && GetColumnWidth(col) == 0)
                --col;
        }
        AutoSizeColumn(col);
        Refresh();
    } else if (m_MouseMode == MOUSE_OVER_ROW_DIVIDE) {
        CGridRect rect;
        GetCellRect(cell.row, cell.col, &rect);
        int row = cell.row;
        if (point.y() - rect.top < m_nResizeCaptureRange && row > 0) {
            --row;
            while (row > 0 && GetRowHeight(row) == 0)
                --row;
        }
        AutoSizeRow(row);
        Refresh();
    } else if (m_MouseMode == MOUSE_NOTHING) {
        QPoint origin;
        GetCellOrigin(cell.row, cell.col, &origin);
        const QPoint relative = point - origin;
        CGridRect textRect;
        const bool inText = GetTextRect(cell.row, cell.col, &textRect) && textRect.PtInRect(point);
        const bool nonFixed = !IsCellFixed(cell.row, cell.col);
        // The editor opens only on the text of a data cell. Elsewhere in the cell the double click
        // still reaches the cell and the parent below.
        if (nonFixed && inText && (IsValid(m_LeftClickDownCell) || m_bListMode))
            OnEditCell(cell.row, cell.col, relative, VK_LBUTTON);
        if (CGridCellBase* pCell = GetCell(cell.row, cell.col))
            pCell->OnDblClick(relative);
        SendMessageToParent(cell.row, cell.col, NM_DBLCLK);
    }
}

void CGridCtrl::OnTimer(int nIDEvent)
{
    if (nIDEvent != GRID_AUTOSCROLL_TIMER)
        return;
    // Reads the last stored position, since a pointer that rests outside the grid sends no moves.
    // mouseMoveEvent keeps it up to date while the button is held.
    QPoint pt = m_LastMousePoint;
    const CGridRect rect = GetClientRect();
    const int fixedRowHeight = GetFixedRowHeight();
    const int fixedColWidth = GetFixedColumnWidth();

    auto clampX = [&](QPoint& p) {
        if (p.x() < rect.left)
            p.setX(rect.left);
        if (p.x() > rect.right)
            p.setX(rect.right);
    };
    if (pt.y() > rect.bottom) {
        // OnKeyDown moves the focus and scrolls, but selects nothing while a mouse mode is set, so
        // the selection is extended here. With the bottom at 300 and the pointer at 340, the point
        // is pulled back to 300 and the cell there is selected.
        OnKeyDown(VK_DOWN);
        clampX(pt);
        pt.setY(rect.bottom);
        OnSelecting(GetCellFromPt(pt));
    } else if (pt.y() < fixedRowHeight) {
        OnKeyDown(VK_UP);
        clampX(pt);
        // One pixel below the fixed rows, so that the point hits a data row and not the header.
        pt.setY(fixedRowHeight + 1);
        OnSelecting(GetCellFromPt(pt));
    }

    // Runs after the vertical part, so a pointer beyond a corner scrolls both ways in one tick.
    if (pt.x() > rect.right) {
        OnKeyDown(VK_RIGHT);
        pt.setX(rect.right);
    } else if (pt.x() < fixedColWidth) {
        OnKeyDown(VK_LEFT);
        pt.setX(fixedColWidth + 1);
    } else {
        // No sideways step is needed, and the vertical part has already selected what it had to.
        return;
    }
    if (pt.y() < rect.top)
        pt.setY(rect.top);
    if (pt.y() > rect.bottom)
        pt.setY(rect.bottom);
    OnSelecting(GetCellFromPt(pt));
}

void CGridCtrl::OnCaptureChanged()
{
    if (m_nTimerID != 0) {
        m_AutoScrollTimer.stop();
        m_nTimerID = 0;
    }
    // The sizing and selecting modes are left alone; only an unfinished drag is given up here.
    if (m_MouseMode == MOUSE_DRAGGING)
        m_MouseMode = MOUSE_NOTHING;
}

// ---- keys --------------------------------------------------------------------------------------

void CGridCtrl::OnKeyDown(UINT nChar, UINT, UINT)
{
    // Moves the focus from the current cell, so without one no key does anything. The switch works
    // out the target in next; selecting, focusing and scrolling follow together below.
    if (!IsValid(m_idCurrentCell))
        return;

    CCellID next = m_idCurrentCell;
    bool bChangeLine = false;
    bool bHorzScrollAction = false;
    bool bVertScrollAction = false;

    // The four finders pass over hidden rows and columns and give -1 when none is left in that
    // direction, in which case the arrow keys leave the focus where it is. Upwards and to the left
    // they stop at the fixed area.
    auto nextVisibleRowBelow = [&](int from) {
        for (int r = from + 1; r < m_nRows; ++r)
            if (GetRowHeight(r) > 0)
                return r;
        return -1;
    };
    auto nextVisibleRowAbove = [&](int from) {
        for (int r = from - 1; r >= m_nFixedRows; --r)
            if (GetRowHeight(r) > 0)
                return r;
        return -1;
    };
    auto nextVisibleColRight = [&](int from) {
        for (int c = from + 1; c < m_nCols; ++c)
            if (GetColumnWidth(c) > 0)
                return c;
        return -1;
    };
    auto nextVisibleColLeft = [&](int from) {
        for (int c = from - 1; c >= m_nFixedCols; --c)
            if (GetColumnWidth(c) > 0)
                return c;
        return -1;
    };

    switch (nChar) {
    case VK_DELETE:
        ClearSelectedCells();
        break;
    case VK_F2:
        // Leaves next unchanged, so the method ends at the comparison after the switch, as it does
        // for Delete.
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, QPoint(-1, -1), VK_LBUTTON);
        break;
    case VK_DOWN: {
        const int r = nextVisibleRowBelow(next.row);
        if (r >= 0)
            next.row = r;
        break;
    }
    case VK_UP: {
        const int r = nextVisibleRowAbove(next.row);
        if (r >= 0)
            next.row = r;
        break;
    }
    case VK_RIGHT: {
        const int c = nextVisibleColRight(next.col);
        if (c >= 0)
            next.col = c;
        break;
    }
    case VK_LEFT: {
        const int c = nextVisibleColLeft(next.col);
        if (c >= 0)
            next.col = c;
        break;
    }
    case VK_TAB:
        if (IsShiftDown()) {
            const int c = nextVisibleColLeft(next.col);
            if (c >= 0) {
                next.col = c;
            } else if (next.col == m_nFixedCols) {
                // Shift+Tab in the first data column goes to the last visible column of the row
                // above. bChangeLine tells the scrolling below that the row changed.
                const int r = nextVisibleRowAbove(next.row);
                if (r >= 0) {
                    next.row = r;
                    next.col = m_nCols - 1;
                    while (next.col > m_nFixedCols && GetColumnWidth(next.col) == 0)
                        --next.col;
                    bChangeLine = true;
                }
            }
        } else {
            const int c = nextVisibleColRight(next.col);
            if (c >= 0) {
                next.col = c;
            } else if (next.col == m_nCols - 1) {
                // Tab past the last column goes on in the next row. With 5 columns, one of them
                // fixed, it leads from (2,4) to (3,1). In the last row there is nowhere to go and
                // the focus stays.
                const int r = nextVisibleRowBelow(next.row);
                if (r >= 0) {
                    next.row = r;
                    next.col = m_nFixedCols;
                    while (next.col < m_nCols - 1 && GetColumnWidth(next.col) == 0)
                        ++next.col;
                    bChangeLine = true;
                }
            }
        }
        break;
    case VK_NEXT: {
        const CCellID oldTopLeft = GetTopLeftNonFixedCell();
        OnVScroll(SB_PAGEDOWN);
        bVertScrollAction = true;
        const CCellID newTopLeft = GetTopLeftNonFixedCell();
        // The focus moves by as many rows as the view scrolled, which keeps its place on screen.
        // If the top row goes from 10 to 30, a focus at 15 goes to 35, or to the last row if that
        // comes sooner. When the view could not scroll, it jumps to the last row.
        const int increment = newTopLeft.row - oldTopLeft.row;
        if (increment != 0)
            next.row = std::min(next.row + increment, m_nRows - 1);
        else
            next.row = m_nRows - 1;
        break;
    }
    case VK_PRIOR: {
        const CCellID oldTopLeft = GetTopLeftNonFixedCell();
        OnVScroll(SB_PAGEUP);
        bVertScrollAction = true;
        const CCellID newTopLeft = GetTopLeftNonFixedCell();
        // Negative after a page up, so adding it moves the focus up, and the fixed rows are the
        // limit.
        const int increment = newTopLeft.row - oldTopLeft.row;
        if (increment != 0)
            next.row = std::max(next.row + increment, m_nFixedRows);
        else
            next.row = m_nFixedRows;
        break;
    }
    case VK_HOME:
        // Ctrl goes to the first cell of the grid, and Home alone to the first column of the same
        // row. Hidden columns and rows at the start are stepped over afterwards.
        if (IsCtrlDown()) {
            OnVScroll(SB_TOP);
            OnHScroll(SB_LEFT);
            bVertScrollAction = bHorzScrollAction = true;
            next.row = m_nFixedRows;
            next.col = m_nFixedCols;
        } else {
            OnHScroll(SB_LEFT);
            bHorzScrollAction = true;
            next.col = m_nFixedCols;
        }
        while (next.col < m_nCols - 1 && GetColumnWidth(next.col) == 0)
            ++next.col;
        while (next.row < m_nRows - 1 && GetRowHeight(next.row) == 0)
            ++next.row;
        break;
    case VK_END:
        // Ctrl goes to the last cell of the grid, and End alone to the last column of the same
        // row. Hidden ones are then stepped over backwards.
        if (IsCtrlDown()) {
            OnVScroll(SB_BOTTOM);
            OnHScroll(SB_RIGHT);
            bVertScrollAction = bHorzScrollAction = true;
            next.row = m_nRows - 1;
            next.col = m_nCols - 1;
        } else {
            OnHScroll(SB_RIGHT);
            bHorzScrollAction = true;
            next.col = m_nCols - 1;
        }
        while (next.col > m_nFixedCols + 1 && GetColumnWidth(next.col) == 0)
            --next.col;
        while (next.row > m_nFixedRows + 1 && GetRowHeight(next.row) == 0)
            --next.row;
        break;
    default:
        // Letters and digits end here; typed text reaches the editor through OnChar.
        return;
    }

    if (next == m_idCurrentCell)
        return;

    // During a mouse drag OnTimer calls in with a mode already set and selects by itself, so this
    // part is left to plain key presses. The selecting mode is borrowed just for OnSelecting and
    // given back at the end.
    if (m_MouseMode == MOUSE_NOTHING) {
        m_PrevSelectedCellMap.clear();
        m_MouseMode = m_bListMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
        // Shift with an arrow keeps the anchor and so extends the range. With Tab, Shift only
        // means backwards, so the anchor always follows the new cell.
        if (!IsShiftDown() || nChar == VK_TAB)
            m_SelectionStartCell = next;
        SendMessageToParent(next.row, next.col, LVN_ITEMCHANGING);
        OnSelecting(next);
        SendMessageToParent(next.row, next.col, LVN_ITEMCHANGED);
        m_MouseMode = MOUSE_NOTHING;
    }

    SetFocusCell(next);

    // The scroll commands go one step in the direction of the key; EnsureVisible below makes up
    // the rest if the cell is still out of view.
    if (!IsCellVisible(next)) {
        switch (nChar) {
        case VK_RIGHT:
            OnHScroll(SB_LINERIGHT);
            bHorzScrollAction = true;
            break;
        case VK_LEFT:
            OnHScroll(SB_LINELEFT);
            bHorzScrollAction = true;
            break;
        case VK_DOWN:
            OnVScroll(SB_LINEDOWN);
            bVertScrollAction = true;
            break;
        case VK_UP:
            OnVScroll(SB_LINEUP);
            bVertScrollAction = true;
            break;
        case VK_TAB:
            if (IsShiftDown()) {
                if (bChangeLine) {
                    OnVScroll(SB_LINEUP);
                    bVertScrollAction = true;
                    // Tab changed rows, so the view also has to jump to the other side: to the
                    // right end going backwards, and to the left end going forwards.
                    SetScrollPos32(SB_HORZ, m_nHScrollMax);
                } else {
                    OnHScroll(SB_LINELEFT);
                    bHorzScrollAction = true;
                }
            } else {
                if (bChangeLine) {
                    OnVScroll(SB_LINEDOWN);
                    bVertScrollAction = true;
                    SetScrollPos32(SB_HORZ, 0);
                } else {
                    OnHScroll(SB_LINERIGHT);
                    bHorzScrollAction = true;
                }
            }
            break;
        default: break;
        }
        EnsureVisible(next);
        viewport()->update();
    }
    EnsureVisible(next);
    // Ends the scrolling that was begun above, once per direction and only after the view has
    // reached its final place.
    if (bHorzScrollAction)
        OnHScroll(SB_ENDSCROLL);
    if (bVertScrollAction)
        OnVScroll(SB_ENDSCROLL);
}

void CGridCtrl::OnChar(UINT nChar, UINT, UINT)
{
    // Typing opens the editor on the focus cell and passes it the first character. Escape is left
    // out, and so is Tab when the grid uses it to move, since OnKeyDown has already moved the
    // focus for it.
    if (!IsCtrlDown() && m_MouseMode == MOUSE_NOTHING && nChar != VK_ESCAPE && !(nChar == VK_TAB && m_bHandleTabKey))
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, QPoint(-1, -1), nChar);
}

void CGridCtrl::OnImeChar(UINT nChar)
{
    if (!IsCtrlDown() && m_MouseMode == MOUSE_NOTHING && nChar != VK_ESCAPE)
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, QPoint(-1, -1), nChar);
}

UINT CGridCtrl::OnGetDlgCode() const
{
    // These are the bits of the Win32 dialog code: the result is 0x81, or 0x83 when the grid wants
    // Tab as well.
    UINT code = 0x01 | 0x80; // arrows and characters
    if (m_bHandleTabKey && !IsCtrlDown())
        code |= 0x02; // and Tab
    return code;
}

// ---- Qt events ---------------------------------------------------------------------------------

void CGridCtrl::mousePressEvent(QMouseEvent* e)
{
    // Stored before the handler runs, because IsShiftDown and IsCtrlDown read them from here.
    m_Modifiers = e->modifiers();
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(MouseFlagsFrom(e->buttons(), e->modifiers()), e->position().toPoint());
    e->accept();
}

void CGridCtrl::mouseMoveEvent(QMouseEvent* e)
{
    m_Modifiers = e->modifiers();
    const QPoint pos = e->position().toPoint();
    // The auto-scroll timer reads where the pointer is, also outside the grid.
    if (m_bLMouseButtonDown)
        m_LastMousePoint = pos;
    OnMouseMove(MouseFlagsFrom(e->buttons(), e->modifiers()), pos);
    // Stored again because a handler may have run a whole drag in between and left an older
    // position behind. The condition is checked anew as well, since OnBeginDrag clears the flag.
    if (m_bLMouseButtonDown)
        m_LastMousePoint = pos;
    e->accept();
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    m_Modifiers = e->modifiers();
    if (e->button() == Qt::LeftButton)
        OnLButtonUp(MouseFlagsFrom(e->buttons(), e->modifiers()), e->position().toPoint());
    e->accept();
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    m_Modifiers = e->modifiers();
    if (e->button() == Qt::LeftButton)
        OnLButtonDblClk(MouseFlagsFrom(e->buttons(), e->modifiers()), e->position().toPoint());
    e->accept();
}

void CGridCtrl::keyPressEvent(QKeyEvent* e)
{
    m_Modifiers = e->modifiers();
    // The edit commands' accelerators reach the grid as its commands.
    if (e->matches(QKeySequence::Copy)) {
        WindowProc(WM_COMMAND, ID_EDIT_COPY, 0);
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        WindowProc(WM_COMMAND, ID_EDIT_CUT, 0);
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        WindowProc(WM_COMMAND, ID_EDIT_PASTE, 0);
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        WindowProc(WM_COMMAND, ID_EDIT_SELECT_ALL, 0);
        return;
    }
    // The key goes first and its text second. For "a", OnKeyDown gets 65 and ignores it, then
    // OnChar gets 97 and opens the editor.
    const UINT vk = ToVirtualKey(e->key());
    if (vk != 0)
        OnKeyDown(vk, static_cast<UINT>(e->count()), 0);
    const QString text = e->text();
    for (QChar ch : text) {
        const UINT c = ch.unicode();
        // Drops control characters such as the 3 that Ctrl+C yields, but lets Backspace, Tab,
        // Return and Escape through to OnChar. The 0x7F below is the text of the Delete key, which
        // OnKeyDown has already handled.
        const bool control = c < 0x20 && c != VK_BACK && c != VK_TAB && c != VK_RETURN && c != VK_ESCAPE;
        if (control || c == 0x7F)
            continue;
        OnChar(c);
    }
    e->accept();
}

void CGridCtrl::inputMethodEvent(QInputMethodEvent* e)
{
    // Only finished text is used; the preview shown while composing is not passed on. Each
    // character goes to OnImeChar, which opens the editor.
    for (QChar ch : e->commitString())
        OnImeChar(ch.unicode());
    e->accept();
}

void CGridCtrl::timerEvent(QTimerEvent* e)
{
    // Just the grid's own timer is handled here. Other timers go to the base class, which may have
    // its own.
    if (e->timerId() == m_AutoScrollTimer.timerId()) {
        OnTimer(GRID_AUTOSCROLL_TIMER);
        return;
    }
    QAbstractScrollArea::timerEvent(e);
}

void CGridCtrl::focusOutEvent(QFocusEvent* e)
{
    // Another window took the pointer (a popup, another application): a held press ends.
    if (m_bLMouseButtonDown && (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason))
        OnCaptureChanged();
    QAbstractScrollArea::focusOutEvent(e);
}

bool CGridCtrl::focusNextPrevChild(bool next)
{
    // The grid keeps Tab for moving between cells unless Ctrl is held.
    if (m_bHandleTabKey && !(QApplication::keyboardModifiers() & Qt::ControlModifier))
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

bool CGridCtrl::event(QEvent* e)
{
    // Qt's widget class uses Tab to change the focus before keyPressEvent would see it, so the key
    // is taken here. With Ctrl held it goes the normal way and leaves the grid.
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && m_bHandleTabKey &&
            !(ke->modifiers() & Qt::ControlModifier)) {
            keyPressEvent(ke);
            return true;
        }
    }
    return CWndT<QAbstractScrollArea>::event(e);
}
