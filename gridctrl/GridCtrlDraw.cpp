// The grid's geometry (where a cell lies, which cells show, which cell is under a point),
// whole-cell scrolling, painting in passes and the appearance messages.

#include "gridctrl/GridCtrl.h"

#include "gridctrl/GridDropTarget.h"
#include "gridctrl/TitleTip.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The size handler of every grid shares one re-entry guard.
bool g_bInsideOnSize = false;

} // namespace

// In this rectangle right and bottom lie one past the last pixel, being the viewport's width and
// height. GetCellRect and GetCellRangeRect instead return the last pixel itself, so mind the
// difference when comparing the two kinds.
CGridRect CGridCtrl::GetClientRect() const
{
    return CGridRect(0, 0, viewport()->width(), viewport()->height());
}

// ---- geometry ----------------------------------------------------------------------------------

CCellID CGridCtrl::GetTopLeftNonFixedCell(bool bForceRecalculation)
{
    // The cell found last time is reused until someone makes it invalid. SetScrollPos32,
    // scrollContentsBy and ResetScrollBars do that here; code that changes sizes or counts without
    // going through them must pass true to get a fresh answer.
    if (m_idTopLeftCell.IsValid() && !bForceRecalculation)
        return m_idTopLeftCell;

    const int nVertScroll = GetScrollPos32(SB_VERT);
    const int nHorzScroll = GetScrollPos32(SB_HORZ);

    m_idTopLeftCell.col = m_nFixedCols;
    int nRight = 0;
    // Whole columns are consumed until their widths reach the scroll position, so a position
    // inside a column rounds up to the next one. With widths 50 and 50 and position 60 the sum
    // goes 50, 100 and the answer is two columns past the fixed ones. The limit keeps the index on
    // the last column at most.
    while (nRight < nHorzScroll && m_idTopLeftCell.col < m_nCols - 1)
        nRight += GetColumnWidth(m_idTopLeftCell.col++);

    m_idTopLeftCell.row = m_nFixedRows;
    int nTop = 0;
    // Rows follow the same rule as columns, stopping on the last row even if the scroll position
    // lies further down.
    while (nTop < nVertScroll && m_idTopLeftCell.row < m_nRows - 1)
        nTop += GetRowHeight(m_idTopLeftCell.row++);

    return m_idTopLeftCell;
}

// The range includes a last row or column that is only partly in view. Both walks begin at the
// top-left non-fixed cell and start their sum with the fixed extent.
CellRange CGridCtrl::GetVisibleNonFixedCellRange(CGridRect* pRect)
{
    const CGridRect rect = GetClientRect();
    const CCellID idTopLeft = GetTopLeftNonFixedCell();

    int bottom = GetFixedRowHeight();
    int i = idTopLeft.row;
    for (; i < m_nRows; ++i) {
        bottom += GetRowHeight(i);
        if (bottom >= rect.bottom) {
            bottom = rect.bottom;
            break;
        }
    }
    // If the cells end before the window does, the loop leaves i equal to the row count, which is
    // one too many for an index.
    const int maxVisibleRow = std::min(i, m_nRows - 1);

    int right = GetFixedColumnWidth();
    i = idTopLeft.col;
    for (; i < m_nCols; ++i) {
        right += GetColumnWidth(i);
        if (right >= rect.right) {
            right = rect.right;
            break;
        }
    }
    const int maxVisibleCol = std::min(i, m_nCols - 1);
    // The rectangle starts at 0,0 and so covers the fixed cells too. Its right and bottom are
    // where the cells end or where the client area ends, whichever comes first; EraseBkgnd relies
    // on this to find the empty space beyond the grid.
    if (pRect)
        *pRect = CGridRect(0, 0, right, bottom);
    return CellRange(idTopLeft.row, idTopLeft.col, maxVisibleRow, maxVisibleCol);
}

// The leading edge of a row (or column): fixed ones from 0, the others from the end of the
// fixed area, counted from the top-left non-fixed one (negative for those scrolled out).
int CGridCtrl::CellOriginOnAxis(bool columns, int index, int topLeft) const
{
    auto size = [&](int i) { return columns ? GetColumnWidth(i) : GetRowHeight(i); };
    int pos = 0;
    if (index < (columns ? m_nFixedCols : m_nFixedRows)) {
        for (int i = 0; i < index; ++i)
            pos += size(i);
        return pos;
    }
    pos = columns ? GetFixedColumnWidth() : GetFixedRowHeight();
    // Say the fixed extent is 30, all sizes are 20 and topLeft is 5. Index 7 adds rows 5 and 6 and
    // gives 70; index 3 takes off 3 and 4 and gives -10.
    if (index >= topLeft) {
        for (int i = topLeft; i < index; ++i)
            pos += size(i);
    } else {
        for (int i = index; i < topLeft; ++i)
            pos -= size(i);
    }
    return pos;
}

BOOL CGridCtrl::GetCellOrigin(int nRow, int nCol, QPoint* p)
{
    if (!IsValid(nRow, nCol) || p == nullptr)
        return FALSE;
    CCellID idTopLeft;
    // A cell fixed in both directions does not depend on scrolling, so the top-left cell is looked
    // up only when at least one index is non-fixed. For a fully fixed cell CellOriginOnAxis
    // returns before it reads topLeft.
    if (nCol >= m_nFixedCols || nRow >= m_nFixedRows)
        idTopLeft = GetTopLeftNonFixedCell();
    *p = QPoint(CellOriginOnAxis(true, nCol, idTopLeft.col), CellOriginOnAxis(false, nRow, idTopLeft.row));
    return TRUE;
}

BOOL CGridCtrl::GetCellRect(int nRow, int nCol, CGridRect* pRect)
{
    if (!IsValid(nRow, nCol) || pRect == nullptr)
        return FALSE;
    const CGridCellBase* pCell = PeekCell(nRow, nCol);
    // The owner of a merged range answers with the rectangle of the whole range. The other cells
    // of the range still answer with their own rectangle, so callers that want the range must ask
    // for the owner, as GetCellFromPt's result does.
    if (pCell && pCell->IsMergeOwner())
        return GetCellRangeRect(pCell->GetMergeRange(), pRect);
    QPoint origin;
    if (!GetCellOrigin(nRow, nCol, &origin))
        return FALSE;
    pRect->left = origin.x();
    pRect->top = origin.y();
    // The right edge is the cell's last pixel: an origin of 30 and a width of 50 give 79, and the
    // next column starts at 80.
    pRect->right = origin.x() + GetColumnWidth(nCol) - 1;
    pRect->bottom = origin.y() + GetRowHeight(nRow) - 1;
    return TRUE;
}

BOOL CGridCtrl::GetCellRangeRect(const CellRange& range, CGridRect* pRect)
{
    // Both corners must be valid cells. The rectangle is built from their two origins, so it may
    // begin at negative coordinates when the range is partly scrolled out.
    if (pRect == nullptr || !IsValid(range.minRow, range.minCol) || !IsValid(range.maxRow, range.maxCol))
        return FALSE;
    QPoint minOrigin, maxOrigin;
    if (!GetCellOrigin(range.minRow, range.minCol, &minOrigin) || !GetCellOrigin(range.maxRow, range.maxCol, &maxOrigin))
        return FALSE;
    pRect->left = minOrigin.x();
    pRect->top = minOrigin.y();
    pRect->right = maxOrigin.x() + GetColumnWidth(range.maxCol) - 1;
    pRect->bottom = maxOrigin.y() + GetRowHeight(range.maxRow) - 1;
    return TRUE;
}

BOOL CGridCtrl::GetTextRect(int nRow, int nCol, CGridRect* pRect)
{
    CGridCellBase* pCell = PeekCell(nRow, nCol);
    // GetCellRect fills the caller's rectangle first, and the cell then works from that full area.
    // For a merge owner this is the area of the whole range.
    if (pCell == nullptr || !GetCellRect(nRow, nCol, pRect))
        return FALSE;
    return pCell->GetTextRect(*pRect);
}

BOOL CGridCtrl::IsCellVisible(int nRow, int nCol)
{
    if (!m_bCreated)
        return FALSE;
    const CCellID idTopLeft = GetTopLeftNonFixedCell();
    // A non-fixed cell before the top-left one is scrolled out. Fixed cells skip this test because
    // they do not scroll.
    if ((nRow >= m_nFixedRows && nRow < idTopLeft.row) || (nCol >= m_nFixedCols && nCol < idTopLeft.col))
        return FALSE;

    const CGridRect rect = GetClientRect();
    int x;
    if (nCol >= m_nFixedCols) {
        x = GetFixedColumnWidth();
        for (int i = idTopLeft.col; i < nCol; ++i) {
            // The walk gives up as soon as it passes the client edge, so asking about a far column
            // does not add up the widths of all those in between.
            if (x >= rect.right)
                return FALSE;
            x += GetColumnWidth(i);
        }
    } else {
        x = 0;
        for (int i = 0; i < nCol; ++i) {
            if (x >= rect.right)
                return FALSE;
            x += GetColumnWidth(i);
        }
    }
    if (x >= rect.right)
        return FALSE;

    int y;
    if (nRow < m_nFixedRows) {
        y = 0;
        for (int i = 0; i < nRow; ++i)
            y += GetRowHeight(i);
    } else {
        y = GetFixedRowHeight();
        for (int i = idTopLeft.row; i < nRow; ++i) {
            if (y >= rect.bottom)
                return FALSE;
            y += GetRowHeight(i);
        }
    }
    // Only the leading edges are tested, so a cell that shows just partly counts as visible.
    // EnsureVisible has to deal with such cells separately.
    return y < rect.bottom;
}

// The column (or row) under a coordinate: within the fixed ones only when they may be hit,
// else from the top-left non-fixed one on; -1 outside them all.
int CGridCtrl::CellIndexOnAxis(bool columns, int pos, bool allowFixed, int topLeft) const
{
    auto size = [&](int i) { return columns ? GetColumnWidth(i) : GetRowHeight(i); };
    const int fixedCount = columns ? m_nFixedCols : m_nFixedRows;
    const int count = columns ? m_nCols : m_nRows;
    const int fixedExtent = columns ? GetFixedColumnWidth() : GetFixedRowHeight();
    if (pos < 0 || (!allowFixed && pos < fixedExtent))
        return -1;
    if (pos < fixedExtent) {
        int end = 0;
        int i = 0;
        while (i < fixedCount) {
            end += size(i);
            // The comparison is strict, so a point on a boundary belongs to the next cell and
            // cells of size 0 are never hit. With sizes 30, 0 and 20, position 30 passes the first
            // two ends (30 and 30) and stops at index 2, whose end is 50.
            if (end > pos)
                break;
            ++i;
        }
        return i;
    }
    int end = fixedExtent;
    int i = topLeft;
    while (i < count) {
        end += size(i);
        if (end > pos)
            break;
        ++i;
    }
    // Running past the last row or column means the point lies in the empty space after the cells.
    return i >= count ? -1 : i;
}

CCellID CGridCtrl::GetCellFromPt(const QPoint& point, BOOL bAllowFixedCellCheck)
{
    CCellID cellID;
    const CCellID idTopLeft = GetTopLeftNonFixedCell();
    // Without permission to hit fixed cells there is nothing to find unless a valid non-fixed cell
    // exists. When fixed cells are allowed the search goes on, as they may still be hit.
    if (!bAllowFixedCellCheck && !IsValid(idTopLeft))
        return cellID;
    // The two axes are searched separately, so one index can be -1 while the other is valid.
    // Callers should check the whole cell rather than a single index.
    cellID.col = CellIndexOnAxis(true, point.x(), bAllowFixedCellCheck, idTopLeft.col);
    cellID.row = CellIndexOnAxis(false, point.y(), bAllowFixedCellCheck, idTopLeft.row);

    // A point over any cell of a merged range hits the range's top-left cell.
    if (const CGridCellBase* pCell = PeekCell(cellID.row, cellID.col)) {
        if (pCell->HasMergeParent())
            cellID = pCell->GetMergeParent();
    }
    return cellID;
}

void CGridCtrl::EnsureVisible(int nRow, int nCol)
{
    if (!m_bAllowDraw)
        return;
    // Each scroll step goes through ScrollBar, which ends editing and may thereby move the focus.
    // The QPointer turns null if the focused widget is destroyed meanwhile, so the restore at the
    // end cannot touch a dead widget.
    QPointer<QWidget> focus = QApplication::focusWidget();

    const CellRange visible = GetVisibleNonFixedCellRange();
    // These are the numbers of columns and rows by which the cell lies outside the visible range.
    // At most one of each opposing pair is positive, and the loops for the others do not run.
    int right = nCol - visible.maxCol;
    int left = visible.minCol - nCol;
    int down = nRow - visible.maxRow;
    int up = visible.minRow - nRow;

    // Hidden columns cost no step, because one line scroll already passes over them. If column 5
    // is the last visible, 6 is hidden and 8 is wanted, two steps are made, for 7 and 8.
    for (int col = visible.maxCol + 1; right > 0; --right, ++col)
        if (GetColumnWidth(col) > 0)
            OnHScroll(SB_LINERIGHT);
    for (int col = visible.minCol - 1; left > 0; --left, --col)
        if (GetColumnWidth(col) > 0)
            OnHScroll(SB_LINELEFT);
    for (int row = visible.maxRow + 1; down > 0; --down, ++row)
        if (GetRowHeight(row) > 0)
            OnVScroll(SB_LINEDOWN);
    for (int row = visible.minRow - 1; up > 0; --up, --row)
        if (GetRowHeight(row) > 0)
            OnVScroll(SB_LINEUP);

    // Cells partly past the right or bottom edge. A step that no longer moves (the bar is at
    // its end) ends the walk.
    const CGridRect client = GetClientRect();
    CGridRect rectCell;
    if (GetCellRect(nRow, nCol, &rectCell)) {
        // The second condition stops the walk once the cell is the first non-fixed one. A cell
        // wider than the window therefore ends with its left edge in view instead of being
        // scrolled out.
        while (rectCell.right > client.right && rectCell.left > GetFixedColumnWidth()) {
            const int before = GetScrollPos32(SB_HORZ);
            OnHScroll(SB_LINERIGHT);
            if (GetScrollPos32(SB_HORZ) == before || !GetCellRect(nRow, nCol, &rectCell))
                break;
        }
        while (rectCell.bottom > client.bottom && rectCell.top > GetFixedRowHeight()) {
            const int before = GetScrollPos32(SB_VERT);
            OnVScroll(SB_LINEDOWN);
            if (GetScrollPos32(SB_VERT) == before || !GetCellRect(nRow, nCol, &rectCell))
                break;
        }
    }
    // Focus is given back only if it really moved and the earlier widget still exists.
    if (focus && focus != QApplication::focusWidget())
        focus->setFocus();
}

// ---- scroll bars -------------------------------------------------------------------------------

int CGridCtrl::GetScrollPos32(int nBar) const
{
    return nBar == SB_VERT ? verticalScrollBar()->value() : horizontalScrollBar()->value();
}

void CGridCtrl::SetScrollPos32(int nBar, int nPos)
{
    // The cached cell is dropped here as well as in scrollContentsBy, since Qt calls the latter
    // only when the bar's value really changes. The bar clamps the position to its range, and
    // callers such as SB_BOTTOM pass more than that on purpose.
    m_idTopLeftCell = CCellID();
    QScrollBar* bar = nBar == SB_VERT ? verticalScrollBar() : horizontalScrollBar();
    bar->setValue(nPos);
}

void CGridCtrl::SetBarPolicies(int barState)
{
    // Setting a policy lays out the whole scroll area again even when it does not change, and
    // the builders reset the bars for every row they add.
    const Qt::ScrollBarPolicy vertical = (barState & 2) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    const Qt::ScrollBarPolicy horizontal = (barState & 1) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != vertical)
        setVerticalScrollBarPolicy(vertical);
    if (horizontalScrollBarPolicy() != horizontal)
        setHorizontalScrollBarPolicy(horizontal);
}

void CGridCtrl::ResetScrollBars()
{
    // Changing a bar policy can resize the viewport, which leads through resizeEvent and OnSize
    // back here. Being static, the flag is shared by all grids, and each exit after it is set must
    // clear it.
    static bool inside = false;
    m_idTopLeftCell = CCellID();
    if (!m_bAllowDraw || !m_bCreated || inside)
        return;
    CGridRect rect = GetClientRect();
    if (rect.IsRectEmpty())
        return;
    inside = true;

    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Work on the area the window would have without bars.
    if (m_nBarState & 2)
        rect.right += verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : extent;
    if (m_nBarState & 1)
        rect.bottom += horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : extent;

    const int fixedW = GetFixedColumnWidth();
    const int fixedH = GetFixedRowHeight();
    rect.left += fixedW;
    rect.top += fixedH;
    // When the fixed cells fill the whole window there is no room left to scroll in, so both bars
    // are turned off and the maxima cleared.
    if (rect.left >= rect.right || rect.top >= rect.bottom) {
        m_nBarState = 0;
        m_nVScrollMax = m_nHScrollMax = 0;
        SetBarPolicies(0);
        inside = false;
        return;
    }

    const int scrollH = GetVirtualHeight() - fixedH;
    const int scrollW = GetVirtualWidth() - fixedW;
    int visibleH = rect.bottom - fixedH;
    int visibleW = rect.right - fixedW;
    // One bar takes room from the other direction, so the width is reduced before it is tested.
    // With 300 by 200 pixels of visible height and width, content 400 high and 190 wide and an
    // extent of 17, the vertical bar leaves a width of 183, which then calls for a horizontal bar
    // too.
    if (visibleH < scrollH)
        visibleW -= extent;
    if (visibleW < scrollW)
        visibleH -= extent;

    int barState = 0;
    // The height is tested again because a horizontal bar may just have shortened it.
    if (visibleH < scrollH) {
        barState |= 2;
        // The stored maximum is the last pixel of the content, not the last position the bar can
        // take. ScrollBar compares against it and leaves the final clamping to the bar.
        m_nVScrollMax = scrollH - 1;
    } else {
        m_nVScrollMax = 0;
    }
    if (visibleW >= scrollW) {
        m_nHScrollMax = 0;
    } else {
        barState |= 1;
        m_nHScrollMax = scrollW - 1;
    }
    m_nBarState = barState;
    SetBarPolicies(barState);

    // The bar's last position is its maximum less the page, as with a page-sized thumb.
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    const int pageW = m_nHScrollMax > 0 ? std::max(1, visibleW) : 0;
    const int pageH = m_nVScrollMax > 0 ? std::max(1, visibleH) : 0;
    h->setRange(0, m_nHScrollMax > 0 ? std::max(0, m_nHScrollMax - pageW + 1) : 0);
    h->setPageStep(std::max(1, pageW));
    // Content 400 high in a visible height of 300 gives a maximum of 399 and a page of 300, so the
    // bar runs from 0 to 100. At 100 the last page is exactly in view.
    v->setRange(0, m_nVScrollMax > 0 ? std::max(0, m_nVScrollMax - pageH + 1) : 0);
    v->setPageStep(std::max(1, pageH));
    // A new range can move the bar's value, so a top-left cell worked out since the start of this
    // method may be out of date.
    m_idTopLeftCell = CCellID();
    inside = false;
}

void CGridCtrl::OnScrollBarAction(int nBar, int action)
{
    UINT code;
    switch (action) {
    // The vertical codes are used for both bars; in Win32 the horizontal ones, such as
    // SB_LINERIGHT, have the same values, so ScrollBar needs one switch only.
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
    }
    QScrollBar* bar = nBar == SB_VERT ? verticalScrollBar() : horizontalScrollBar();
    // The dragged position must be read before the next step puts the slider back, which would
    // lose it.
    const int tracking = bar->sliderPosition();
    // The bar has moved its own step already; the grid's steps are whole cells.
    bar->setSliderPosition(bar->value());
    // Dragging is finished here with the saved position. ScrollBar would read the slider itself,
    // and that has just been reset.
    if (code == SB_THUMBTRACK) {
        const CCellID before = GetTopLeftNonFixedCell();
        SetScrollPos32(nBar, tracking);
        if (GetTopLeftNonFixedCell() != before)
            viewport()->update();
        return;
    }
    if (nBar == SB_VERT)
        OnVScroll(code);
    else
        OnHScroll(code);
}

void CGridCtrl::OnVScroll(UINT nSBCode)
{
    ScrollBar(SB_VERT, nSBCode);
}

void CGridCtrl::OnHScroll(UINT nSBCode)
{
    ScrollBar(SB_HORZ, nSBCode);
}

// Both bars scroll the same way: rows, heights and the fixed rows' height vertically;
// columns, widths and the fixed columns' width horizontally.
void CGridCtrl::ScrollBar(int nBar, UINT nSBCode)
{
    // The editor belongs to a cell's place on screen, so editing ends before anything moves. This
    // happens for each scroll code, including those that lead to no movement.
    EndEditing();
    if (m_pTitleTip)
        m_pTitleTip->Hide();
    // Codes above SB_BOTTOM, such as Win32's SB_ENDSCROLL, ask for no movement.
    if (nSBCode > SB_BOTTOM)
        return;

    const bool vertical = nBar == SB_VERT;
    auto size = [&](int i) { return vertical ? GetRowHeight(i) : GetColumnWidth(i); };
    const int count = vertical ? m_nRows : m_nCols;
    const int fixedCount = vertical ? m_nFixedRows : m_nFixedCols;
    const int fixedExtent = vertical ? GetFixedRowHeight() : GetFixedColumnWidth();
    const int scrollMax = vertical ? m_nVScrollMax : m_nHScrollMax;
    const CGridRect client = GetClientRect();
    const int clientEnd = vertical ? client.bottom : client.right;
    // Vertical scrolling repaints below the fixed rows but over the full width, because the fixed
    // columns move along with their rows. Horizontal scrolling is the mirror image.
    const QRect scrollingArea = vertical ? QRect(0, fixedExtent, client.Width(), client.Height() - fixedExtent)
                                         : QRect(fixedExtent, 0, client.Width() - fixedExtent, client.Height());
    const int scrollPos = GetScrollPos32(nBar);
    const CCellID idTopLeft = GetTopLeftNonFixedCell();
    const int topLeft = vertical ? idTopLeft.row : idTopLeft.col;

    switch (nSBCode) {
    case SB_LINEDOWN:
        if (scrollPos < scrollMax) {
            int i = std::max(topLeft, 0);
            int step = size(i);
            // A hidden row has size 0, and a step of 0 would leave the grid stuck in front of it.
            // With heights 0, 0 and 20 from the top-left row on, the step becomes 20 and passes
            // all three.
            while (step <= 0 && i < count - 1)
                step = size(++i);
            SetScrollPos32(nBar, scrollPos + std::max(step, 0));
            // scrollMax is larger than the bar's own maximum, so the test above can succeed when
            // the bar is already at its end. EnsureVisible's loops also end on an unchanged
            // position.
            if (GetScrollPos32(nBar) == scrollPos)
                break; // clamped at the end: nothing moves, nothing is repainted
            viewport()->update(scrollingArea);
        }
        break;
    case SB_LINEUP:
        // The first non-fixed cell is the lower limit, so a step back never counts the size of a
        // fixed row or column.
        if (scrollPos > 0 && topLeft > fixedCount) {
            int i = topLeft - 1;
            int step = size(i);
            while (step <= 0 && i > fixedCount)
                step = size(--i);
            SetScrollPos32(nBar, std::max(0, scrollPos - std::max(step, 0)));
            viewport()->update(scrollingArea);
        }
        break;
    case SB_PAGEDOWN:
        if (scrollPos < scrollMax) {
            // A page is the client extent without the fixed part. The new position need not fall
            // on a cell boundary; GetTopLeftNonFixedCell rounds it up to the next whole cell.
            SetScrollPos32(nBar, std::min(scrollMax, scrollPos + clientEnd - fixedExtent));
            viewport()->update(scrollingArea);
        }
        break;
    case SB_PAGEUP:
        if (scrollPos > 0) {
            SetScrollPos32(nBar, std::max(0, scrollPos - (clientEnd - fixedExtent)));
            viewport()->update(scrollingArea);
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        SetScrollPos32(nBar, (vertical ? verticalScrollBar() : horizontalScrollBar())->sliderPosition());
        // idTopLeft was taken before the move, so small drags that stay on the same cell ask for
        // no repaint here.
        if (GetTopLeftNonFixedCell() != idTopLeft)
            viewport()->update(scrollingArea);
        break;
    case SB_TOP:
        if (scrollPos > 0) {
            SetScrollPos32(nBar, 0);
            viewport()->update();
        }
        break;
    case SB_BOTTOM:
        if (scrollPos < scrollMax) {
            // The bar cuts scrollMax down to its own maximum, which shows the last page.
            SetScrollPos32(nBar, scrollMax);
            viewport()->update();
        }
        break;
    default: break;
    }
}

// Qt calls this whenever a bar's value changes, so moves that do not come through SetScrollPos32
// also renew the top-left cell.
void CGridCtrl::scrollContentsBy(int, int)
{
    // Scrolling repaints whole cells from the new top-left cell; nothing is moved by pixels.
    m_idTopLeftCell = CCellID();
    viewport()->update();
}

void CGridCtrl::OnMouseWheel(UINT, int zDelta, const QPoint&)
{
    if (m_nRowsPerWheelNotch == -1) {
        // One wheel notch is 120 units in Qt, positive when turned away from the user, which
        // scrolls up. The division drops fractions, so a delta of 60 gives no page.
        const int pages = zDelta / 120;
        for (int i = 0; i < pages; ++i)
            OnVScroll(SB_PAGEUP);
        for (int i = 0; i < -pages; ++i)
            OnVScroll(SB_PAGEDOWN);
    } else {
        // Multiplying before dividing keeps parts of a notch: 3 rows per notch and a delta of 60
        // give 1 line, and a delta of -240 gives 6 lines down.
        const int lines = m_nRowsPerWheelNotch * zDelta / 120;
        for (int i = 0; i < lines; ++i)
            OnVScroll(SB_LINEUP);
        for (int i = 0; i < -lines; ++i)
            OnVScroll(SB_LINEDOWN);
    }
}

void CGridCtrl::wheelEvent(QWheelEvent* e)
{
    OnMouseWheel(MouseFlagsFrom(e->buttons(), e->modifiers()), e->angleDelta().y(), e->position().toPoint());
    // The event is accepted even when nothing moved, so a parent widget does not scroll in its
    // place.
    e->accept();
}

// ---- size, fonts, colours ----------------------------------------------------------------------

void CGridCtrl::OnSize()
{
    // ResetScrollBars can change the bar policies and so resize the viewport again, which would
    // call this method from within itself.
    if (g_bInsideOnSize)
        return;
    g_bInsideOnSize = true;
    if (m_bCreated) {
        // The drop target is registered at the first sizing after creation, and the flag keeps
        // later sizings from repeating it.
        if (!m_bDropTargetRegistered && m_pDropTarget) {
            m_pDropTarget->Register(this);
            m_bDropTargetRegistered = true;
        }
        EndEditing();
        ResetScrollBars();
    }
    g_bInsideOnSize = false;
}

void CGridCtrl::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    OnSize();
}

void CGridCtrl::SetGridFont(const QFont& font)
{
    const LOGFONTW lf = QFontToLogFont(font);
    m_cellDefault.SetFont(&lf);
    m_cellFixedColDef.SetFont(&lf);
    m_cellFixedRowDef.SetFont(&lf);
    m_cellFixedRowColDef.SetFont(&lf);
    Refresh();
}

QFont CGridCtrl::GetGridFont() const
{
    // SetGridFont gives all four default cells the same font, so the plain default cell can answer
    // for them.
    return m_cellDefault.GetFontObject();
}

void CGridCtrl::OnSysColorChange()
{
    CGridDefaultCell* cells[] = {&m_cellDefault, &m_cellFixedRowDef, &m_cellFixedColDef, &m_cellFixedRowColDef};
    for (CGridDefaultCell* cell : cells) {
        // A colour is replaced only if it still equals the system colour remembered from before. A
        // cell that was given its own text colour keeps it.
        if (cell->GetTextClr() == m_crWindowText)
            cell->SetTextClr(GetGridSysColor(COLOR_WINDOWTEXT));
        if (cell->GetBackClr() == m_crWindowColour)
            cell->SetBackClr(GetGridSysColor(COLOR_WINDOW));
    }
    if (m_crGridBkColour == m_crShadow)
        m_crGridBkColour = GetGridSysColor(COLOR_3DSHADOW);
    // The remembered colours change after the comparisons above. Updated earlier, they would no
    // longer match the cells that still hold the old values.
    m_crWindowText = GetGridSysColor(COLOR_WINDOWTEXT);
    m_crWindowColour = RGB(255, 255, 255);
    m_cr3DFace = GetGridSysColor(COLOR_BTNFACE);
    m_crShadow = GetGridSysColor(COLOR_3DSHADOW);
}

void CGridCtrl::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::PaletteChange && m_bCreated)
        OnSysColorChange();
}

// ---- painting ----------------------------------------------------------------------------------

void CGridCtrl::paintEvent(QPaintEvent* e)
{
    if (!m_bAllowDraw)
        return;
    QPainter painter(viewport());
    const QRect clip = e->rect();
    if (m_bDoubleBuffer) {
        const qreal dpr = viewport()->devicePixelRatioF();
        // The buffer is sized in device pixels while drawing stays in logical ones: a clip of 100
        // by 40 at a ratio of 2 needs a pixmap of 200 by 80.
        QPixmap buffer(clip.size() * dpr);
        buffer.setDevicePixelRatio(dpr);
        // A new pixmap has undefined content, so it is filled before anything is drawn.
        buffer.fill(Qt::white);
        QPainter bp(&buffer);
        // OnDraw works in viewport coordinates. With a clip starting at 100,50 the shift puts that
        // point at 0,0 of the buffer.
        bp.translate(-clip.topLeft());
        CGridDC dc(&bp);
        dc.SetClipBox(CGridRect::FromQRect(clip));
        OnDraw(&dc);
        // The painter must let go of the pixmap before it is copied to the viewport.
        bp.end();
        painter.drawPixmap(clip.topLeft(), buffer);
    } else {
        painter.setClipRect(clip);
        CGridDC dc(&painter);
        dc.SetClipBox(CGridRect::FromQRect(clip));
        OnDraw(&dc);
    }
    // A negative value means no divider is being dragged. The line is drawn over the finished grid
    // in each paint, so an old line vanishes with the repaint and need not be inverted back.
    if (m_nResizeLine >= 0) {
        // The divider being dragged: an inverted two-pixel line across the client area.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        const CGridRect client = GetClientRect();
        if (m_MouseMode == MOUSE_SIZING_COL)
            painter.fillRect(QRect(m_nResizeLine, 0, 2, client.Height()), Qt::white);
        else
            painter.fillRect(QRect(0, m_nResizeLine, client.Width(), 2), Qt::white);
    }
}

void CGridCtrl::EraseBkgnd(CGridDC* pDC)
{
    const CGridRect clip = pDC->GetClipBox();
    if (clip.IsRectEmpty())
        return;
    CGridRect vis;
    GetVisibleNonFixedCellRange(&vis);
    const int fixedW = GetFixedColumnWidth();
    const int fixedH = GetFixedRowHeight();
    // Each area is cut down to the clip box first, and areas that end up empty are skipped, so the
    // calls below may pass rectangles that are inside out.
    auto fill = [&](CGridRect r, COLORREF c) {
        r.left = std::max(r.left, clip.left);
        r.top = std::max(r.top, clip.top);
        r.right = std::min(r.right, clip.right);
        r.bottom = std::min(r.bottom, clip.bottom);
        if (!r.IsRectEmpty())
            pDC->FillSolidRect(r, c);
    };
    fill(CGridRect(clip.left, clip.top, fixedW, fixedH), m_cellFixedRowColDef.GetBackClr());
    fill(CGridRect(clip.left, clip.top, fixedW, vis.bottom), m_cellFixedColDef.GetBackClr());
    fill(CGridRect(fixedW - 1, clip.top, vis.right, fixedH), m_cellFixedRowDef.GetBackClr());
    fill(CGridRect(std::max(vis.left, fixedW), std::max(vis.top, fixedH), vis.right, vis.bottom), m_cellDefault.GetBackClr());
    // Space to the right of the last column is white over the full clip height. The strip below
    // the last row then needs to reach only as far as vis.right.
    fill(CGridRect(vis.right, clip.top, clip.right, clip.bottom), RGB(255, 255, 255));
    fill(CGridRect(clip.left, vis.bottom, vis.right, clip.bottom), RGB(255, 255, 255));
}

void CGridCtrl::OnDraw(CGridDC* pDC)
{
    if (!m_bAllowDraw || pDC == nullptr)
        return;
    const CGridRect clip = pDC->GetClipBox();
    if (clip.IsRectEmpty())
        return;

    EraseBkgnd(pDC);

    const int fixedRowHeight = GetFixedRowHeight();
    const int fixedColWidth = GetFixedColumnWidth();
    GetTopLeftNonFixedCell();
    CGridRect visRect;
    const CellRange visCells = GetVisibleNonFixedCellRange(&visRect);

    // Grid lines first; the cells draw over them.
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
        int x = fixedColWidth;
        for (int col = visCells.minCol; col <= visCells.maxCol; ++col) {
            if (col < 0 || GetColumnWidth(col) <= 0)
                continue;
            // x is the end of the column, and the line lies on the column's last pixel: a fixed
            // width of 30 and a column of 50 put it at 79, the same pixel GetCellRect calls the
            // right edge.
            x += GetColumnWidth(col);
            pDC->Line(x - 1, fixedRowHeight, x - 1, visRect.bottom, m_crGridLineColour);
        }
    }
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
        int y = fixedRowHeight;
        for (int row = visCells.minRow; row <= visCells.maxRow; ++row) {
            if (row < 0 || GetRowHeight(row) <= 0)
                continue;
            y += GetRowHeight(row);
            pDC->Line(fixedColWidth, y - 1, visRect.right, y - 1, m_crGridLineColour);
        }
    }

    // A merged range is drawn once per paint, by its top-left cell over the range's
    // rectangle, whichever of its cells is visible.
    QSet<quint64> drawnRanges;
    auto drawCell = [&](int row, int col, const CGridRect& rect) {
        CGridCellBase* pCell = PeekCell(row, col);
        if (pCell == nullptr)
            return;
        CCellID owner(row, col);
        CGridCellBase* pOwner = pCell;
        // A cell covered by a merge hands over to its owner, so the range appears even when the
        // owner itself is scrolled out of view. If the named owner does not own a range, nothing
        // is drawn for the cell.
        if (!pCell->IsMergeOwner() && pCell->HasMergeParent()) {
            owner = pCell->GetMergeParent();
            pOwner = PeekCell(owner.row, owner.col);
            if (pOwner == nullptr || !pOwner->IsMergeOwner())
                return;
        }
        if (pOwner->IsMergeOwner()) {
            if (drawnRanges.contains(GridCellKey(owner.row, owner.col)))
                return;
            drawnRanges.insert(GridCellKey(owner.row, owner.col));
            CGridRect rangeRect;
            if (!GetCellRangeRect(pOwner->GetMergeRange(), &rangeRect))
                return;
            // Grid lines lie on the last pixel of a row or column, so the range's rectangle is
            // made one pixel shorter on those sides.
            rangeRect.right--;
            rangeRect.bottom--;
            pOwner->SetCoords(owner.row, owner.col);
            pOwner->Draw(pDC, owner.row, owner.col, rangeRect, TRUE);
            return;
        }
        pCell->SetCoords(row, col);
        pCell->Draw(pDC, row, col, rect, FALSE);
    };

    // Draws the cells of a block of rows and columns, the first row's top at y0 and the first
    // column's left at x0; rows and columns of size 0 are passed over, and with clipping on
    // so is whatever lies outside the clip box.
    auto drawBlock = [&](int rowFrom, int rowTo, int y0, int colFrom, int colTo, int x0, bool clipped) {
        CGridRect rect;
        // Starting one pixel before y0 makes the first shown row begin exactly at y0. Skipped rows
        // of size 0 leave the rectangle alone, so the next row follows without a gap.
        rect.bottom = y0 - 1;
        for (int row = rowFrom; row <= rowTo; ++row) {
            if (row < 0 || GetRowHeight(row) <= 0)
                continue;
            rect.top = rect.bottom + 1;
            rect.bottom = rect.top + GetRowHeight(row) - 1;
            // Further rows lie still lower, so the walk can stop. A row above the clip box is
            // merely skipped, after the rectangle has advanced, because later rows are placed from
            // it.
            if (clipped && rect.top >= clip.bottom)
                break;
            if (clipped && rect.bottom < clip.top)
                continue;
            rect.right = x0 - 1;
            for (int col = colFrom; col <= colTo; ++col) {
                if (col < 0 || GetColumnWidth(col) <= 0)
                    continue;
                rect.left = rect.right + 1;
                rect.right = rect.left + GetColumnWidth(col) - 1;
                if (clipped && rect.left >= clip.right)
                    break;
                if (clipped && rect.right < clip.left)
                    continue;
                drawCell(row, col, rect);
            }
        }
    };
    // The non-fixed cells, the fixed columns of the visible rows, the fixed rows across the
    // visible columns, and the cells that are in both a fixed row and a fixed column.
    drawBlock(visCells.minRow, visCells.maxRow, fixedRowHeight, visCells.minCol, visCells.maxCol, fixedColWidth, true);
    drawBlock(visCells.minRow, visCells.maxRow, fixedRowHeight, 0, m_nFixedCols - 1, 0, true);
    drawBlock(0, m_nFixedRows - 1, 0, visCells.minCol, visCells.maxCol, fixedColWidth, true);
    // With no fixed rows or columns the upper index is -1 and the loops do nothing.
    drawBlock(0, m_nFixedRows - 1, 0, 0, m_nFixedCols - 1, 0, false);
}

BOOL CGridCtrl::DrawCellNow(int nRow, int nCol, CGridDC* pDC)
{
    if (!m_bAllowDraw || !IsCellVisible(nRow, nCol))
        return FALSE;
    CGridRect rect;
    if (!GetCellRect(nRow, nCol, &rect))
        return FALSE;
    if (pDC == nullptr) {
        // Widgets paint only from their paint event: the cell is repainted there.
        CGridRect r = rect;
        // GetCellRect returns the last pixel, so the edges move out by one to include it in the
        // area to repaint. TRUE here means the repaint is requested, not yet done.
        r.right++;
        r.bottom++;
        viewport()->update(r.ToQRect());
        return TRUE;
    }
    CGridCellBase* pCell = PeekCell(nRow, nCol);
    if (pCell == nullptr)
        return TRUE;
    BOOL result = pCell->Draw(pDC, nRow, nCol, rect, TRUE);
    // As in OnDraw, only non-fixed cells get grid lines. They are drawn after the cell, on the
    // last pixel of its rectangle, since the cell was given the full rectangle and could cover
    // them.
    if (!IsCellFixed(nRow, nCol)) {
        if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ)
            pDC->Line(rect.left, rect.bottom, rect.right + 1, rect.bottom, m_crGridLineColour);
        if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT)
            pDC->Line(rect.right, rect.top, rect.right, rect.bottom + 1, m_crGridLineColour);
    }
    return result;
}
