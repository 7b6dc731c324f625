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

CGridRect CGridCtrl::GetClientRect() const
{
    return CGridRect(0, 0, viewport()->width(), viewport()->height());
}

// ---- geometry ----------------------------------------------------------------------------------

CCellID CGridCtrl::GetTopLeftNonFixedCell(bool bForceRecalculation)
{
    if (m_idTopLeftCell.IsValid() && !bForceRecalculation)
        return m_idTopLeftCell;

    const int nVertScroll = GetScrollPos32(SB_VERT);
    const int nHorzScroll = GetScrollPos32(SB_HORZ);

    m_idTopLeftCell.col = m_nFixedCols;
    int nRight = 0;
    while (nRight < nHorzScroll && m_idTopLeftCell.col < m_nCols - 1)
        nRight += GetColumnWidth(m_idTopLeftCell.col++);

    m_idTopLeftCell.row = m_nFixedRows;
    int nTop = 0;
    while (nTop < nVertScroll && m_idTopLeftCell.row < m_nRows - 1)
        nTop += GetRowHeight(m_idTopLeftCell.row++);

    return m_idTopLeftCell;
}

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
    if (pRect)
        *pRect = CGridRect(0, 0, right, bottom);
    return CellRange(idTopLeft.row, idTopLeft.col, maxVisibleRow, maxVisibleCol);
}

BOOL CGridCtrl::GetCellOrigin(int nRow, int nCol, QPoint* p)
{
    if (!IsValid(nRow, nCol) || p == nullptr)
        return FALSE;
    CCellID idTopLeft;
    if (nCol >= m_nFixedCols || nRow >= m_nFixedRows)
        idTopLeft = GetTopLeftNonFixedCell();

    int x = 0;
    if (nCol < m_nFixedCols) {
        for (int i = 0; i < nCol; ++i)
            x += GetColumnWidth(i);
    } else {
        x = GetFixedColumnWidth();
        if (nCol >= idTopLeft.col) {
            for (int i = idTopLeft.col; i < nCol; ++i)
                x += GetColumnWidth(i);
        } else {
            for (int i = nCol; i < idTopLeft.col; ++i)
                x -= GetColumnWidth(i);
        }
    }
    int y = 0;
    if (nRow < m_nFixedRows) {
        for (int i = 0; i < nRow; ++i)
            y += GetRowHeight(i);
    } else {
        y = GetFixedRowHeight();
        if (nRow >= idTopLeft.row) {
            for (int i = idTopLeft.row; i < nRow; ++i)
                y += GetRowHeight(i);
        } else {
            for (int i = nRow; i < idTopLeft.row; ++i)
                y -= GetRowHeight(i);
        }
    }
    *p = QPoint(x, y);
    return TRUE;
}

BOOL CGridCtrl::GetCellRect(int nRow, int nCol, CGridRect* pRect)
{
    if (!IsValid(nRow, nCol) || pRect == nullptr)
        return FALSE;
    const CGridCellBase* pCell = GetCell(nRow, nCol);
    if (pCell && pCell->IsMergeOwner())
        return GetCellRangeRect(pCell->GetMergeRange(), pRect);
    QPoint origin;
    if (!GetCellOrigin(nRow, nCol, &origin))
        return FALSE;
    pRect->left = origin.x();
    pRect->top = origin.y();
    pRect->right = origin.x() + GetColumnWidth(nCol) - 1;
    pRect->bottom = origin.y() + GetRowHeight(nRow) - 1;
    return TRUE;
}

BOOL CGridCtrl::GetCellRangeRect(const CellRange& range, CGridRect* pRect)
{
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
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (pCell == nullptr || !GetCellRect(nRow, nCol, pRect))
        return FALSE;
    return pCell->GetTextRect(*pRect);
}

BOOL CGridCtrl::IsCellVisible(int nRow, int nCol)
{
    if (!m_bCreated)
        return FALSE;
    const CCellID idTopLeft = GetTopLeftNonFixedCell();
    if ((nRow >= m_nFixedRows && nRow < idTopLeft.row) || (nCol >= m_nFixedCols && nCol < idTopLeft.col))
        return FALSE;

    const CGridRect rect = GetClientRect();
    int x;
    if (nCol >= m_nFixedCols) {
        x = GetFixedColumnWidth();
        for (int i = idTopLeft.col; i < nCol; ++i) {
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
    return y < rect.bottom;
}

CCellID CGridCtrl::GetCellFromPt(const QPoint& point, BOOL bAllowFixedCellCheck)
{
    CCellID cellID;
    const CCellID idTopLeft = GetTopLeftNonFixedCell();
    if (!bAllowFixedCellCheck && !IsValid(idTopLeft))
        return cellID;

    const int fixedColWidth = GetFixedColumnWidth();
    if (point.x() < 0 || (!bAllowFixedCellCheck && point.x() < fixedColWidth)) {
        cellID.col = -1;
    } else if (point.x() < fixedColWidth) {
        int xpos = 0;
        int col = 0;
        while (col < m_nFixedCols) {
            xpos += GetColumnWidth(col);
            if (xpos > point.x())
                break;
            ++col;
        }
        cellID.col = col;
    } else {
        int xpos = fixedColWidth;
        int col = idTopLeft.col;
        while (col < m_nCols) {
            xpos += GetColumnWidth(col);
            if (xpos > point.x())
                break;
            ++col;
        }
        cellID.col = col >= m_nCols ? -1 : col;
    }

    const int fixedRowHeight = GetFixedRowHeight();
    if (point.y() < 0 || (!bAllowFixedCellCheck && point.y() < fixedRowHeight)) {
        cellID.row = -1;
    } else if (point.y() < fixedRowHeight) {
        int ypos = 0;
        int row = 0;
        while (row < m_nFixedRows) {
            ypos += GetRowHeight(row);
            if (ypos > point.y())
                break;
            ++row;
        }
        cellID.row = row;
    } else {
        int ypos = fixedRowHeight;
        int row = idTopLeft.row;
        while (row < m_nRows) {
            ypos += GetRowHeight(row);
            if (ypos > point.y())
                break;
            ++row;
        }
        cellID.row = row >= m_nRows ? -1 : row;
    }

    if (const CGridCellBase* pCell = GetCell(cellID.row, cellID.col)) {
        if (pCell->HasMergeParent())
            cellID = pCell->GetMergeParent();
    }
    return cellID;
}

void CGridCtrl::EnsureVisible(int nRow, int nCol)
{
    if (!m_bAllowDraw)
        return;
    QPointer<QWidget> focus = QApplication::focusWidget();

    const CellRange visible = GetVisibleNonFixedCellRange();
    int right = nCol - visible.maxCol;
    int left = visible.minCol - nCol;
    int down = nRow - visible.maxRow;
    int up = visible.minRow - nRow;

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
    m_idTopLeftCell = CCellID();
    QScrollBar* bar = nBar == SB_VERT ? verticalScrollBar() : horizontalScrollBar();
    bar->setValue(nPos);
}

void CGridCtrl::ResetScrollBars()
{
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
    if (rect.left >= rect.right || rect.top >= rect.bottom) {
        m_nBarState = 0;
        m_nVScrollMax = m_nHScrollMax = 0;
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        inside = false;
        return;
    }

    const int scrollH = GetVirtualHeight() - fixedH;
    const int scrollW = GetVirtualWidth() - fixedW;
    int visibleH = rect.bottom - fixedH;
    int visibleW = rect.right - fixedW;
    if (visibleH < scrollH)
        visibleW -= extent;
    if (visibleW < scrollW)
        visibleH -= extent;

    int barState = 0;
    if (visibleH < scrollH) {
        barState |= 2;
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
    setVerticalScrollBarPolicy((barState & 2) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((barState & 1) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);

    // The bar's last position is its maximum less the page, as with a page-sized thumb.
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    const int pageW = m_nHScrollMax > 0 ? std::max(1, visibleW) : 0;
    const int pageH = m_nVScrollMax > 0 ? std::max(1, visibleH) : 0;
    h->setRange(0, m_nHScrollMax > 0 ? std::max(0, m_nHScrollMax - pageW + 1) : 0);
    h->setPageStep(std::max(1, pageW));
    v->setRange(0, m_nVScrollMax > 0 ? std::max(0, m_nVScrollMax - pageH + 1) : 0);
    v->setPageStep(std::max(1, pageH));
    m_idTopLeftCell = CCellID();
    inside = false;
}

void CGridCtrl::OnScrollBarAction(int nBar, int action)
{
    UINT code;
    switch (action) {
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
    const int tracking = bar->sliderPosition();
    // The bar has moved its own step already; the grid's steps are whole cells.
    bar->setSliderPosition(bar->value());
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
    EndEditing();
    if (m_pTitleTip)
        m_pTitleTip->Hide();

    const int scrollPos = GetScrollPos32(SB_VERT);
    const CCellID idTopLeft = GetTopLeftNonFixedCell();
    const CGridRect rect = GetClientRect();
    const int fixedH = GetFixedRowHeight();
    if (nSBCode > SB_BOTTOM)
        return;

    switch (nSBCode) {
    case SB_LINEDOWN:
        if (scrollPos < m_nVScrollMax) {
            int row = std::max(idTopLeft.row, 0);
            int step = GetRowHeight(row);
            while (step <= 0 && row < m_nRows - 1)
                step = GetRowHeight(++row);
            SetScrollPos32(SB_VERT, scrollPos + std::max(step, 0));
            if (GetScrollPos32(SB_VERT) == scrollPos)
                break; // clamped at the end: nothing moves, nothing is repainted
            viewport()->update(QRect(0, fixedH, rect.Width(), rect.Height() - fixedH));
        }
        break;
    case SB_LINEUP:
        if (scrollPos > 0 && idTopLeft.row > m_nFixedRows) {
            int row = idTopLeft.row - 1;
            int step = GetRowHeight(row);
            while (step <= 0 && row > m_nFixedRows)
                step = GetRowHeight(--row);
            SetScrollPos32(SB_VERT, std::max(0, scrollPos - std::max(step, 0)));
            viewport()->update(QRect(0, fixedH, rect.Width(), rect.Height() - fixedH));
        }
        break;
    case SB_PAGEDOWN:
        if (scrollPos < m_nVScrollMax) {
            SetScrollPos32(SB_VERT, std::min(m_nVScrollMax, scrollPos + rect.bottom - fixedH));
            viewport()->update(QRect(0, fixedH, rect.Width(), rect.Height() - fixedH));
        }
        break;
    case SB_PAGEUP:
        if (scrollPos > 0) {
            SetScrollPos32(SB_VERT, std::max(0, scrollPos - (rect.bottom - fixedH)));
            viewport()->update(QRect(0, fixedH, rect.Width(), rect.Height() - fixedH));
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        SetScrollPos32(SB_VERT, verticalScrollBar()->sliderPosition());
        if (GetTopLeftNonFixedCell() != idTopLeft)
            viewport()->update(QRect(0, fixedH, rect.Width(), rect.Height() - fixedH));
        break;
    }
    case SB_TOP:
        if (scrollPos > 0) {
            SetScrollPos32(SB_VERT, 0);
            viewport()->update();
        }
        break;
    case SB_BOTTOM:
        if (scrollPos < m_nVScrollMax) {
            SetScrollPos32(SB_VERT, m_nVScrollMax);
            viewport()->update();
        }
        break;
    default: break;
    }
}

void CGridCtrl::OnHScroll(UINT nSBCode)
{
    EndEditing();
    if (m_pTitleTip)
        m_pTitleTip->Hide();

    const int scrollPos = GetScrollPos32(SB_HORZ);
    const CCellID idTopLeft = GetTopLeftNonFixedCell();
    const CGridRect rect = GetClientRect();
    const int fixedW = GetFixedColumnWidth();
    if (nSBCode > SB_RIGHT)
        return;

    switch (nSBCode) {
    case SB_LINERIGHT:
        if (scrollPos < m_nHScrollMax) {
            int col = std::max(idTopLeft.col, 0);
            int step = GetColumnWidth(col);
            while (step <= 0 && col < m_nCols - 1)
                step = GetColumnWidth(++col);
            SetScrollPos32(SB_HORZ, scrollPos + std::max(step, 0));
            if (GetScrollPos32(SB_HORZ) == scrollPos)
                break;
            viewport()->update(QRect(fixedW, 0, rect.Width() - fixedW, rect.Height()));
        }
        break;
    case SB_LINELEFT:
        if (scrollPos > 0 && idTopLeft.col > m_nFixedCols) {
            int col = idTopLeft.col - 1;
            int step = GetColumnWidth(col);
            while (step <= 0 && col > m_nFixedCols)
                step = GetColumnWidth(--col);
            SetScrollPos32(SB_HORZ, std::max(0, scrollPos - std::max(step, 0)));
            viewport()->update(QRect(fixedW, 0, rect.Width() - fixedW, rect.Height()));
        }
        break;
    case SB_PAGERIGHT:
        if (scrollPos < m_nHScrollMax) {
            SetScrollPos32(SB_HORZ, std::min(m_nHScrollMax, scrollPos + rect.right - fixedW));
            viewport()->update(QRect(fixedW, 0, rect.Width() - fixedW, rect.Height()));
        }
        break;
    case SB_PAGELEFT:
        if (scrollPos > 0) {
            SetScrollPos32(SB_HORZ, std::max(0, scrollPos - (rect.right - fixedW)));
            viewport()->update(QRect(fixedW, 0, rect.Width() - fixedW, rect.Height()));
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        SetScrollPos32(SB_HORZ, horizontalScrollBar()->sliderPosition());
        if (GetTopLeftNonFixedCell() != idTopLeft)
            viewport()->update(QRect(fixedW, 0, rect.Width() - fixedW, rect.Height()));
        break;
    case SB_LEFT:
        if (scrollPos > 0) {
            SetScrollPos32(SB_HORZ, 0);
            viewport()->update();
        }
        break;
    case SB_RIGHT:
        if (scrollPos < m_nHScrollMax) {
            SetScrollPos32(SB_HORZ, m_nHScrollMax);
            viewport()->update();
        }
        break;
    default: break;
    }
}

void CGridCtrl::scrollContentsBy(int, int)
{
    // Scrolling repaints whole cells from the new top-left cell; nothing is moved by pixels.
    m_idTopLeftCell = CCellID();
    viewport()->update();
}

void CGridCtrl::OnMouseWheel(UINT, int zDelta, const QPoint&)
{
    if (m_nRowsPerWheelNotch == -1) {
        const int pages = zDelta / 120;
        for (int i = 0; i < pages; ++i)
            OnVScroll(SB_PAGEUP);
        for (int i = 0; i < -pages; ++i)
            OnVScroll(SB_PAGEDOWN);
    } else {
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
    e->accept();
}

// ---- size, fonts, colours ----------------------------------------------------------------------

void CGridCtrl::OnSize()
{
    if (g_bInsideOnSize)
        return;
    g_bInsideOnSize = true;
    if (m_bCreated) {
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
    return m_cellDefault.GetFontObject();
}

void CGridCtrl::OnSysColorChange()
{
    CGridDefaultCell* cells[] = {&m_cellDefault, &m_cellFixedRowDef, &m_cellFixedColDef, &m_cellFixedRowColDef};
    for (CGridDefaultCell* cell : cells) {
        if (cell->GetTextClr() == m_crWindowText)
            cell->SetTextClr(GetGridSysColor(COLOR_WINDOWTEXT));
        if (cell->GetBackClr() == m_crWindowColour)
            cell->SetBackClr(GetGridSysColor(COLOR_WINDOW));
    }
    if (m_crGridBkColour == m_crShadow)
        m_crGridBkColour = GetGridSysColor(COLOR_3DSHADOW);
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
        QPixmap buffer(clip.size() * dpr);
        buffer.setDevicePixelRatio(dpr);
        buffer.fill(Qt::white);
        QPainter bp(&buffer);
        bp.translate(-clip.topLeft());
        CGridDC dc(&bp);
        dc.SetClipBox(CGridRect::FromQRect(clip));
        OnDraw(&dc);
        bp.end();
        painter.drawPixmap(clip.topLeft(), buffer);
    } else {
        painter.setClipRect(clip);
        CGridDC dc(&painter);
        dc.SetClipBox(CGridRect::FromQRect(clip));
        OnDraw(&dc);
    }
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
        CGridCellBase* pCell = GetCell(row, col);
        if (pCell == nullptr)
            return;
        CCellID owner(row, col);
        CGridCellBase* pOwner = pCell;
        if (!pCell->IsMergeOwner() && pCell->HasMergeParent()) {
            owner = pCell->GetMergeParent();
            pOwner = GetCell(owner.row, owner.col);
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
            rangeRect.right--;
            rangeRect.bottom--;
            pOwner->SetCoords(owner.row, owner.col);
            pOwner->Draw(pDC, owner.row, owner.col, rangeRect, TRUE);
            return;
        }
        pCell->SetCoords(row, col);
        pCell->Draw(pDC, row, col, rect, FALSE);
    };

    // (a) the non-fixed cells of the visible range
    CGridRect rect;
    rect.bottom = fixedRowHeight - 1;
    for (int row = visCells.minRow; row <= visCells.maxRow; ++row) {
        if (row < 0 || GetRowHeight(row) <= 0)
            continue;
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        if (rect.top >= clip.bottom)
            break;
        if (rect.bottom < clip.top)
            continue;
        rect.right = fixedColWidth - 1;
        for (int col = visCells.minCol; col <= visCells.maxCol; ++col) {
            if (col < 0 || GetColumnWidth(col) <= 0)
                continue;
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            if (rect.left >= clip.right)
                break;
            if (rect.right < clip.left)
                continue;
            drawCell(row, col, rect);
        }
    }

    // (b) the fixed columns of the visible rows
    rect.bottom = fixedRowHeight - 1;
    for (int row = visCells.minRow; row <= visCells.maxRow; ++row) {
        if (row < 0 || GetRowHeight(row) <= 0)
            continue;
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        if (rect.top >= clip.bottom)
            break;
        if (rect.bottom < clip.top)
            continue;
        rect.right = -1;
        for (int col = 0; col < m_nFixedCols; ++col) {
            if (GetColumnWidth(col) <= 0)
                continue;
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            if (rect.left >= clip.right)
                break;
            if (rect.right < clip.left)
                continue;
            drawCell(row, col, rect);
        }
    }

    // (c) the fixed rows across the visible columns
    rect.bottom = -1;
    for (int row = 0; row < m_nFixedRows; ++row) {
        if (GetRowHeight(row) <= 0)
            continue;
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        if (rect.top >= clip.bottom)
            break;
        if (rect.bottom < clip.top)
            continue;
        rect.right = fixedColWidth - 1;
        for (int col = visCells.minCol; col <= visCells.maxCol; ++col) {
            if (col < 0 || GetColumnWidth(col) <= 0)
                continue;
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            if (rect.left >= clip.right)
                break;
            if (rect.right < clip.left)
                continue;
            drawCell(row, col, rect);
        }
    }

    // (d) the cells in a fixed row and a fixed column
    rect.bottom = -1;
    for (int row = 0; row < m_nFixedRows; ++row) {
        if (GetRowHeight(row) <= 0)
            continue;
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        rect.right = -1;
        for (int col = 0; col < m_nFixedCols; ++col) {
            if (GetColumnWidth(col) <= 0)
                continue;
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            drawCell(row, col, rect);
        }
    }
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
        r.right++;
        r.bottom++;
        viewport()->update(r.ToQRect());
        return TRUE;
    }
    CGridCellBase* pCell = GetCell(nRow, nCol);
    if (pCell == nullptr)
        return TRUE;
    BOOL result = pCell->Draw(pDC, nRow, nCol, rect, TRUE);
    if (!IsCellFixed(nRow, nCol)) {
        if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ)
            pDC->Line(rect.left, rect.bottom, rect.right + 1, rect.bottom, m_crGridLineColour);
        if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT)
            pDC->Line(rect.right, rect.top, rect.right, rect.bottom + 1, m_crGridLineColour);
    }
    return result;
}
