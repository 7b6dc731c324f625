#pragma once
// The report grid: the window on which the built-in grid reports are laid out, shown, printed
// and previewed. Rows of cell objects with fixed rows and columns, default cells, widths and
// heights; painting in passes with whole-cell scrolling; a focus cell moved by keys and mouse;
// selection, in-place editing, clipboard, drag and drop, sorting and resizing whenever their
// settings allow them; merged cells, header fonts and wrapped text for the reports; and the
// report's printed form with its cover page.
//
// The grid sends its parent WM_NOTIFY with an NM_GRIDVIEW record (NM_CLICK, NM_DBLCLK,
// LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_BEGINDRAG, LVN_BEGINLABELEDITW, LVN_ENDLABELEDITW)
// and posts WM_COMMAND on a button release over a cell. The parent is the window given to
// SetOwner, else the nearest ancestor widget that has a message map.
//
// A new row holds its cells in one block (LeanRow.h) while they hold no more than a text,
// a format, a font, colours and state bits; the first call that needs a cell object of such
// a row (GetCell, a merge, data, an image) gives the row its cell objects. Reading every row
// (painting, printing, exporting, sorting) goes through PeekCell, which makes none.

#include "data/ReportHeader.h"
#include "gridctrl/GridCell.h"
#include "gridctrl/GridDC.h"
#include "gridctrl/GridTypes.h"
#include "gridctrl/PrintInfo.h"

#include <QAbstractScrollArea>
#include <QAnyStringView>
#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CGridDropTarget;
class CLeanRow;
class CTitleTip;
class QMimeData;
class QPrinter;

// Compares two cells for sorting: below 0, 0 or above 0.
using PFNGRIDCOMPARE = int (*)(const CGridCellBase* a, const CGridCellBase* b, LPARAM userValue);
// Makes the cells of a grid (the cell class).
using GridCellFactory = CGridCellBase* (*)();

// Compares the texts of two cells code unit by code unit; 0 when either is missing.
int CompareCellText(const CGridCellBase* a, const CGridCellBase* b, LPARAM userValue);

// The text with "\r\n" inserted after every n characters for a text laid out on that many
// lines (counted in the text as it grows, so later lines hold fewer characters).
QString InsertLineBreaks(const QString& text, int charsPerLine, int lines);

// Row heights or column widths with their running total, so that the grid's size is known
// without adding up every row each time a row is added.
class GridSizeArray
{
public:
    size_t size() const { return m_sizes.size(); }
    UINT operator[](size_t i) const { return m_sizes[i]; }
    void set(size_t i, UINT v)
    {
        m_total += static_cast<long long>(v) - m_sizes[i];
        m_sizes[i] = v;
    }
    void resize(size_t n, UINT fill = 0)
    {
        for (size_t i = n; i < m_sizes.size(); ++i)
            m_total -= m_sizes[i];
        if (n > m_sizes.size())
            m_total += static_cast<long long>(n - m_sizes.size()) * fill;
        m_sizes.resize(n, fill);
    }
    void assign(size_t n, UINT v)
    {
        m_sizes.assign(n, v);
        m_total = static_cast<long long>(n) * v;
    }
    void erase(size_t i)
    {
        m_total -= m_sizes[i];
        m_sizes.erase(m_sizes.begin() + static_cast<std::ptrdiff_t>(i));
    }
    void swap(size_t a, size_t b) { std::swap(m_sizes[a], m_sizes[b]); }
    void clear()
    {
        m_sizes.clear();
        m_total = 0;
    }
    long long total() const { return m_total; }

private:
    std::vector<UINT> m_sizes;
    long long m_total = 0;
};

// The mouse-mode state machine behind every button press.
enum GridMouseMode : int {
    MOUSE_NOTHING = 0,
    MOUSE_SELECT_ALL = 1,
    MOUSE_SELECT_COL = 2,
    MOUSE_SELECT_ROW = 3,
    MOUSE_SELECT_CELLS = 4,
    MOUSE_OVER_ROW_DIVIDE = 6,
    MOUSE_SIZING_ROW = 7,
    MOUSE_OVER_COL_DIVIDE = 8,
    MOUSE_SIZING_COL = 9,
    MOUSE_PREPARE_EDIT = 10,
    MOUSE_PREPARE_DRAG = 11,
    MOUSE_DRAGGING = 12,
};

constexpr int GRID_AUTOSCROLL_TIMER = 513;

class CGridCtrl : public CWndT<QAbstractScrollArea>
{
public:
    CGridCtrl();
    ~CGridCtrl() override;

    // Creates the window as a visible child of the parent with the control id (103 in the
    // report view) and sizes the height and width arrays to the counts.
    BOOL Create(const QRect& rect, QWidget* parent, UINT nID = IDC_REPORT_GRID);
    bool IsWindowCreated() const { return m_bCreated; }
    UINT GetDlgCtrlID() const { return m_nID; }
    // The window that gets the notifications instead of the parent (null: the parent).
    void SetOwner(HWND owner) { m_hOwner = owner; }

    // The built-in report id of the report shown; the report view sets it before each run.
    int GridReportType = -1;

    // ---- settings ----------------------------------------------------------------------------
    void SetGridLines(int nWhichLines);
    int GetGridLines() const { return m_nGridLines; }
    void SetEditable(BOOL bEditable) { m_bEditable = bEditable; }
    BOOL IsEditable() const { return m_bEditable; }
    void EnableDragAndDrop(BOOL bAllow) { m_bAllowDragAndDrop = bAllow; }
    BOOL GetDragAndDrop() const { return m_bAllowDragAndDrop; }
    void SetListMode(BOOL bEnableListMode);
    BOOL GetListMode() const { return m_bListMode; }
    void SetSingleRowSelection(BOOL bSing) { m_bSingleRowSelection = bSing; }
    BOOL GetSingleRowSelection() const { return m_bSingleRowSelection; }
    void SetSingleColSelection(BOOL bSing) { m_bSingleColSelection = bSing; }
    BOOL GetSingleColSelection() const { return m_bSingleColSelection; }
    // Drawing at all (painting, invalidation, scroll-bar updates); turning it on repaints.
    void SetRedraw(BOOL bAllowDraw, BOOL bResetScrollBars = FALSE);
    BOOL GetRedraw() const { return m_bAllowDraw; }
    void EnableSelection(BOOL bEnable);
    BOOL IsSelectable() const { return m_bEnableSelection; }
    void SetFixedColumnSelection(BOOL bSelect) { m_bFixedColumnSelection = bSelect; }
    BOOL GetFixedColumnSelection() const { return m_bFixedColumnSelection; }
    void SetFixedRowSelection(BOOL bSelect) { m_bFixedRowSelection = bSelect; }
    BOOL GetFixedRowSelection() const { return m_bFixedRowSelection; }
    void SetHeaderSort(BOOL bSortOnClick) { m_bSortOnClick = bSortOnClick; }
    BOOL GetHeaderSort() const { return m_bSortOnClick; }
    void SetHandleTabKey(BOOL bHandleTab) { m_bHandleTabKey = bHandleTab; }
    BOOL GetHandleTabKey() const { return m_bHandleTabKey; }
    void SetDoubleBuffering(BOOL bBuffer) { m_bDoubleBuffer = bBuffer; }
    BOOL GetDoubleBuffering() const { return m_bDoubleBuffer; }
    void EnableTitleTips(BOOL bEnable) { m_bTitleTips = bEnable; }
    BOOL GetTitleTips() const { return m_bTitleTips; }
    void SetTrackFocusCell(BOOL bTrack) { m_bTrackFocusCell = bTrack; }
    BOOL GetTrackFocusCell() const { return m_bTrackFocusCell; }
    void SetFrameFocusCell(BOOL bFrame) { m_bFrameFocus = bFrame; }
    BOOL GetFrameFocusCell() const { return m_bFrameFocus; }
    void SetAutoSizeStyle(UINT nStyle) { m_nAutoSizeColumnStyle = nStyle; }
    UINT GetAutoSizeStyle() const { return m_nAutoSizeColumnStyle; }
    void SetRowResize(BOOL bResize) { m_bAllowRowResize = bResize; }
    BOOL GetRowResize() const { return m_bAllowRowResize; }
    void SetColumnResize(BOOL bResize) { m_bAllowColumnResize = bResize; }
    BOOL GetColumnResize() const { return m_bAllowColumnResize; }
    void EnableHiddenColUnhide(BOOL bEnable) { m_bHiddenColUnhide = bEnable; }
    BOOL GetHiddenColUnhide() const { return m_bHiddenColUnhide; }
    void EnableHiddenRowUnhide(BOOL bEnable) { m_bHiddenRowUnhide = bEnable; }
    BOOL GetHiddenRowUnhide() const { return m_bHiddenRowUnhide; }
    void EnableColumnHide(BOOL bEnable) { m_bAllowColHide = bEnable; }
    BOOL GetColumnHide() const { return m_bAllowColHide; }
    void EnableRowHide(BOOL bEnable) { m_bAllowRowHide = bEnable; }
    BOOL GetRowHide() const { return m_bAllowRowHide; }
    // The window's own tool tips; the grid shows its title tips instead.
    void EnableToolTips(BOOL) {}
    void SetImageList(const QList<QPixmap>* images) { m_pImageList = images; }
    const QList<QPixmap>* GetImageList() const { return m_pImageList; }
    void SetCompareFunction(PFNGRIDCOMPARE pfnCompare) { m_pfnCompare = pfnCompare; }
    // The class of the cells the grid makes (a factory; CGridCell by default).
    void SetDefaultCellType(GridCellFactory factory) { m_pfnCellFactory = factory; }

    // ---- colours -----------------------------------------------------------------------------
    void SetGridBkColor(COLORREF clr) { m_crGridBkColour = clr; }
    COLORREF GetGridBkColor() const { return m_crGridBkColour; }
    void SetGridLineColor(COLORREF clr) { m_crGridLineColour = clr; }
    COLORREF GetGridLineColor() const { return m_crGridLineColour; }
    void SetTitleTipBackClr(COLORREF clr) { m_crTTipBackClr = clr; }
    COLORREF GetTitleTipBackClr() const { return m_crTTipBackClr; }
    void SetTitleTipTextClr(COLORREF clr) { m_crTTipTextClr = clr; }
    COLORREF GetTitleTipTextClr() const { return m_crTTipTextClr; }

    // ---- model -------------------------------------------------------------------------------
    CGridCellBase* GetCell(int nRow, int nCol) const;
    // The cell to read (or draw, print, measure): the cell itself, or for a row without cell
    // objects one lent for the moment, valid until four more calls; what is set on a lent
    // cell is not kept. Null where GetCell gives null.
    CGridCellBase* PeekCell(int nRow, int nCol) const;
    // Only the text of the cell PeekCell would give, for reading every row at speed (the
    // exports): false where PeekCell gives null. The view is of the row's own characters, or
    // of the cell object's text kept in `hold`; valid while the grid and `hold` are unchanged.
    bool PeekText(int nRow, int nCol, QAnyStringView& text, QString& hold) const;
    BOOL SetCell(int nRow, int nCol, CGridCellBase* pCell);
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    BOOL SetRowCount(int nRows);
    BOOL SetColumnCount(int nCols);
    BOOL SetFixedRowCount(int nFixedRows);
    BOOL SetFixedColumnCount(int nFixedCols);
    int GetRowHeight(int nRow) const;
    int GetColumnWidth(int nCol) const;
    BOOL SetRowHeight(int nRow, int height);
    BOOL SetColumnWidth(int nCol, int width);
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    int GetVirtualHeight() const;
    int GetVirtualWidth() const;
    bool IsValid(int nRow, int nCol) const { return nRow >= 0 && nRow < m_nRows && nCol >= 0 && nCol < m_nCols; }
    bool IsValid(const CCellID& cell) const { return IsValid(cell.row, cell.col); }
    bool IsValid(const CellRange& range) const;

    BOOL SetItem(const GV_ITEM* pItem);
    BOOL GetItem(GV_ITEM* pItem) const;
    BOOL SetItemText(int nRow, int nCol, const QString& text);
    QString GetItemText(int nRow, int nCol) const;
    BOOL SetItemState(int nRow, int nCol, UINT state);
    UINT GetItemState(int nRow, int nCol) const;
    BOOL SetItemFormat(int nRow, int nCol, UINT nFormat);
    void SetModified(int nRow = -1, int nCol = -1);

    BOOL DeleteRow(int nRow);
    BOOL DeleteNonFixedRows();
    BOOL DeleteAllItems();
    // DeleteAllItems for a process that ends now: the rows are left to the system, which takes
    // a process's memory back whole, instead of being freed one by one. They stay reachable,
    // so a leak checker does not count them.
    void LeaveRowsToProcessEnd();
    void ResetSelectedRange();
    void ResetScrollBars();
    BOOL RedrawCell(int nRow, int nCol);
    BOOL RedrawCell(const CCellID& cell) { return RedrawCell(cell.row, cell.col); }
    void Refresh();
    CGridDefaultCell* GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) const;

    virtual CGridCellBase* CreateCell(int nRow, int nCol);
    virtual void DestroyCell(int nRow, int nCol);

    // ---- report layout -----------------------------------------------------------------------
    void MergeCells(int nStartRow, int nStartCol, int nEndRow, int nEndCol);
    int GetMergedCellWidth(const CCellID& cell) const;
    int GetMergedCellHeight(const CCellID& cell) const;
    void SetTitleText(int nRow, int nCol, const QString& text);
    void SetItemTextFont(int nRow, int nCol, const QString& text, int nHeight, int nWeight, BOOL bHighlight);
    int FitRowHeightToText(int nRow, int nCol, int nTextLength, int nCharsPerLine, int nLineHeight);
    int EnsureTwoLineRowHeight(int nRow, int nCol, int nTextLength, int nCharsPerLine, int nLineHeight);
    void SetReportHeader(const ReportHeader& header);
    const ReportHeader& GetReportHeader() const { return m_ReportHeader; }

    // ---- geometry (client coordinates of the viewport) ---------------------------------------
    CCellID GetTopLeftNonFixedCell(bool bForceRecalculation = false);
    CellRange GetVisibleNonFixedCellRange(CGridRect* pRect = nullptr);
    CellRange GetCellRange() const;
    BOOL GetCellOrigin(int nRow, int nCol, QPoint* p);
    BOOL GetCellRect(int nRow, int nCol, CGridRect* pRect);
    BOOL GetCellRangeRect(const CellRange& range, CGridRect* pRect);
    BOOL GetTextRect(int nRow, int nCol, CGridRect* pRect);
    BOOL IsCellVisible(int nRow, int nCol);
    BOOL IsCellVisible(const CCellID& cell) { return IsCellVisible(cell.row, cell.col); }
    CCellID GetCellFromPt(const QPoint& point, BOOL bAllowFixedCellCheck = TRUE);
    void EnsureVisible(int nRow, int nCol);
    void EnsureVisible(const CCellID& cell) { EnsureVisible(cell.row, cell.col); }
    bool IsCellFixed(int nRow, int nCol) const { return nRow < m_nFixedRows || nCol < m_nFixedCols; }
    CGridRect GetClientRect() const;

    // ---- scrolling ---------------------------------------------------------------------------
    int GetScrollPos32(int nBar) const;
    void SetScrollPos32(int nBar, int nPos);
    int GetScrollMax(int nBar) const { return nBar == SB_VERT ? m_nVScrollMax : m_nHScrollMax; }
    bool IsScrollBarShown(int nBar) const { return (m_nBarState & (nBar == SB_VERT ? 2 : 1)) != 0; }
    void OnVScroll(UINT nSBCode);
    void OnHScroll(UINT nSBCode);
    // Lines a wheel notch scrolls; -1 scrolls by pages.
    void SetMouseScrollLines(int nLines) { m_nRowsPerWheelNotch = nLines; }
    int GetMouseScrollLines() const { return m_nRowsPerWheelNotch; }

    // ---- painting ----------------------------------------------------------------------------
    virtual void OnDraw(CGridDC* pDC);
    BOOL DrawCellNow(int nRow, int nCol, CGridDC* pDC = nullptr);
    void EraseBkgnd(CGridDC* pDC);
    // Applies a font to the four default cells (as the window's font); refreshes.
    void SetGridFont(const QFont& font);
    QFont GetGridFont() const;
    void OnSysColorChange();

    // ---- focus, keyboard and mouse -----------------------------------------------------------
    CCellID SetFocusCell(CCellID cell);
    CCellID SetFocusCell(int nRow, int nCol) { return SetFocusCell(CCellID(nRow, nCol)); }
    CCellID GetFocusCell() const { return m_idCurrentCell; }
    int GetMouseMode() const { return m_MouseMode; }
    LRESULT SendMessageToParent(int nRow, int nCol, UINT nMessage);
    void OnSelecting(const CCellID& currentCell);

    void OnLButtonDown(UINT nFlags, const QPoint& point);
    void OnMouseMove(UINT nFlags, const QPoint& point);
    void OnLButtonUp(UINT nFlags, const QPoint& point);
    void OnLButtonDblClk(UINT nFlags, const QPoint& point);
    void OnTimer(int nIDEvent);
    void OnCaptureChanged();
    void OnKeyDown(UINT nChar, UINT nRepCnt = 1, UINT nFlags = 0);
    void OnChar(UINT nChar, UINT nRepCnt = 1, UINT nFlags = 0);
    void OnImeChar(UINT nChar);
    void OnMouseWheel(UINT nFlags, int zDelta, const QPoint& point);
    UINT OnGetDlgCode() const;
    bool IsAutoScrollTimerRunning() const { return m_nTimerID != 0; }

    // ---- selection ---------------------------------------------------------------------------
    void SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, BOOL bForceRepaint = FALSE, BOOL bSelectCells = TRUE);
    void SetSelectedRange(const CellRange& range, BOOL bForceRepaint = FALSE, BOOL bSelectCells = TRUE);
    void SelectAllCells();
    void SelectColumns(CCellID currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
    void SelectRows(CCellID currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
    void SelectCells(CCellID currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
    CellRange GetSelectedCellRange() const;
    int GetSelectedCount() const { return static_cast<int>(m_SelectedCellMap.size()); }
    BOOL IsCellSelected(int nRow, int nCol) const;
    BOOL IsCellSelected(const CCellID& cell) const { return IsCellSelected(cell.row, cell.col); }
    BOOL IsCellEditable(const CCellID& cell) const;
    BOOL IsCellEditable(int nRow, int nCol) const { return IsCellEditable(CCellID(nRow, nCol)); }

    // ---- editing -----------------------------------------------------------------------------
    virtual void OnEditCell(int nRow, int nCol, const QPoint& point, UINT nChar);
    virtual void OnEndEditCell(int nRow, int nCol, const QString& text);
    virtual BOOL ValidateEdit(int nRow, int nCol, const QString& text);
    virtual void EndEditing();
    void ReplaceCellText(int nRow, int nCol, const QString& text);

    // ---- clipboard and drag and drop ---------------------------------------------------------
    virtual void ClearSelectedCells();
    // The selected text as a data source (caller owns it), or null.
    virtual QMimeData* CopyTextFromGrid();
    virtual BOOL PasteTextToGrid(CCellID cell, const QMimeData* pDataObject, BOOL bSelectPastedCells = TRUE);
    virtual void CopySelectedText();
    virtual void CutSelectedText();
    virtual void PasteFromClipboard();
    virtual void SelectAllCommand();
    // Whether an edit command (ID_EDIT_COPY, ...) is enabled now.
    BOOL IsCommandEnabled(UINT nID) const;
    virtual void OnBeginDrag();
    virtual DROPEFFECT OnDragEnter(const QMimeData* pDataObject, DWORD dwKeyState, const QPoint& point);
    virtual DROPEFFECT OnDragOver(const QMimeData* pDataObject, DWORD dwKeyState, const QPoint& point);
    virtual void OnDragLeave();
    virtual BOOL OnDrop(const QMimeData* pDataObject, DROPEFFECT dropEffect, const QPoint& point);
    // The focus cell drawn without its background (the drag image), or a null pixmap.
    virtual QPixmap CreateDragImage(QPoint* pHotSpot);
    CCellID GetLastDragOverCell() const { return m_LastDragOverCell; }
    CGridDropTarget* GetDropTarget() const { return m_pDropTarget; }

    // ---- sorting and resizing ----------------------------------------------------------------
    virtual void OnFixedRowClick(CCellID& cell);
    virtual void OnFixedColumnClick(CCellID& cell);
    void SortTextItems(int nCol, BOOL bAscending);
    void SortItems(PFNGRIDCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data = 0);
    int GetSortColumn() const { return m_nSortColumn; }
    BOOL GetSortAscending() const { return m_bAscending; }
    void SetSortColumn(int nCol);
    BOOL AutoSizeColumn(int nCol, UINT nAutoSizeStyle = 0);
    BOOL AutoSizeRow(int nRow);
    BOOL MouseOverColumnResizeArea(const QPoint& point);
    BOOL MouseOverRowResizeArea(const QPoint& point);

    // ---- title tip ---------------------------------------------------------------------------
    CTitleTip* GetTitleTip() const { return m_pTitleTip; }

    // ---- printing ----------------------------------------------------------------------------
    virtual void OnBeginPrinting(CGridDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CGridDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CGridDC* pDC, CPrintInfo* pInfo);
    virtual void PrintRowCells(int nFirstCol, int nEndCol, int nRow, CGridRect& rect, CGridDC* pDC);
    virtual void PrintColumnHeadings(CGridDC* pDC, CPrintInfo* pInfo);
    virtual void PrintHeader(CGridDC* pDC, CPrintInfo* pInfo);
    virtual void PrintFooter(CGridDC* pDC, CPrintInfo* pInfo);
    virtual void PrintFixedColumns(CGridDC* pDC, CPrintInfo* pInfo);
    void PrintFilterBlock(CGridDC* pDC, CGridRect rect);

    // Prints the report on the printer: OnBeginPrinting, then for every page of the printer's
    // range (all pages when it names none) beforePage and OnPrint, then OnEndPrinting. The
    // report view copies the report header into the grid in beforePage. Returns the number of
    // pages printed; 0 when the printer could not be opened.
    int PrintReport(QPrinter* printer, const std::function<void()>& beforePage = {});
    // Shows the report in the print preview, printed through PrintReport; returns the
    // dialog's result.
    int PrintPreview(QWidget* parent, const std::function<void()>& beforePage = {});

    // Print state after OnBeginPrinting (the printed form's logical units).
    int GetPrintPaperWidth() const { return m_nPaperWidth; }
    int GetPrintPaperHeight() const { return m_nPaperHeight; }
    int GetPrintPageBodyHeight() const { return m_nPageHeight; }
    int GetPrintPageBodyWidth() const { return m_nPageWidth; }
    int GetPrintPageCount() const { return m_nNumPages; }
    int GetPrintCharHeight() const { return m_CharSize.height(); }
    int GetPrintCharWidth() const { return m_CharSize.width(); }
    // The first row of every row page, as the pagination laid them out.
    const std::vector<int>& GetPrintPageFirstRows() const { return m_PageFirstRows; }
    QString GetLastPrintedDate() const { return m_strPrintDate; }
    // A column's width on paper.
    int GetPrintColumnWidth(int nCol) const;

protected:
    // Qt's events, turned into the grid's handlers.
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* e) override;

    void OnSize();
    void InitDefaultCells();
    HWND GetNotifyTarget();
    void OnScrollBarAction(int nBar, int action);
    // The bars' policies of a bar state (bit 1 horizontal, bit 2 vertical), set only where they change.
    void SetBarPolicies(int barState);
    void ScrollBar(int nBar, UINT nSBCode);
    int CellOriginOnAxis(bool columns, int index, int topLeft) const;
    int CellIndexOnAxis(bool columns, int pos, bool allowFixed, int topLeft) const;
    void SetCursorShape(Qt::CursorShape shape);
    bool IsShiftDown() const;
    bool IsCtrlDown() const;
    void ResetSortColumn();
    void SwapRows(int a, int b);
    void SortRange(PFNGRIDCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high);
    void ReportOutOfMemory();
    void ShowTitleTipFor(const CCellID& cell);
    LRESULT OnEditorNotify(LPARAM lParam);
    void FinishResize(const QPoint& point);
    BOOL MouseOverResizeArea(const QPoint& point, bool columns);
    BOOL SetFixedCount(bool rows, int nFixed);
    int GetMergedCellExtent(const CCellID& cell, bool widths) const;

    // Pagination shared by the page count and the row pages: a row starts a new page when the
    // running height passes the page body height.
    void PaginateRows();
    int PrintRowHeight(int nRow);
    void PrintCoverPage(CGridDC* pDC, CPrintInfo* pInfo);
    void PrintRowPage(CGridDC* pDC, CPrintInfo* pInfo);
    int DrawFilterValue(CGridDC* pDC, const CGridRect& rect, const QString& value, int nLowerLimit);

protected:
    bool m_bCreated = false;
    UINT m_nID = IDC_REPORT_GRID;
    HWND m_hOwner = nullptr;

    // colours
    COLORREF m_crGridBkColour;
    COLORREF m_crGridLineColour;
    COLORREF m_crWindowText;
    COLORREF m_crWindowColour;
    COLORREF m_cr3DFace;
    COLORREF m_crShadow;
    COLORREF m_crTTipBackClr;
    COLORREF m_crTTipTextClr;

    // settings
    int m_nGridLines = GVL_BOTH;
    BOOL m_bEditable = TRUE;
    BOOL m_bAllowDragAndDrop = FALSE;
    BOOL m_bListMode = FALSE;
    BOOL m_bSingleRowSelection = FALSE;
    BOOL m_bSingleColSelection = FALSE;
    BOOL m_bAllowDraw = TRUE;
    BOOL m_bEnableSelection = FALSE;
    BOOL m_bFixedColumnSelection = FALSE;
    BOOL m_bFixedRowSelection = FALSE;
    BOOL m_bSortOnClick = FALSE;
    BOOL m_bHandleTabKey = TRUE;
    BOOL m_bDoubleBuffer = TRUE;
    BOOL m_bTitleTips = TRUE;
    int m_nBarState = 0;
    BOOL m_bHiddenColUnhide = TRUE;
    BOOL m_bHiddenRowUnhide = TRUE;
    BOOL m_bAllowColHide = TRUE;
    BOOL m_bAllowRowHide = TRUE;
    BOOL m_bTrackFocusCell = TRUE;
    BOOL m_bFrameFocus = TRUE;
    UINT m_nAutoSizeColumnStyle = GVS_BOTH;

    // counts and sizes
    int m_nRows = 0;
    int m_nFixedRows = 0;
    int m_nCols = 0;
    int m_nFixedCols = 0;
    GridSizeArray m_arRowHeights;
    GridSizeArray m_arColWidths;
    int m_nVScrollMax = 0;
    int m_nHScrollMax = 0;

    GridCellFactory m_pfnCellFactory;
    CGridDefaultCell m_cellDefault;
    CGridDefaultCell m_cellFixedColDef;
    CGridDefaultCell m_cellFixedRowDef;
    CGridDefaultCell m_cellFixedRowColDef;
    const QList<QPixmap>* m_pImageList = nullptr;

    // the rows: one array of cell pointers per row; the grid owns rows and cells. A row
    // without cell objects is null here and held in m_LeanRows (same index) instead.
    using GRID_ROW = std::vector<CGridCellBase*>;
    mutable std::vector<GRID_ROW*> m_RowData;
    mutable std::vector<CLeanRow*> m_LeanRows;
    // What the cells of lean rows look like, by number: a few for a whole report.
    struct LeanStyle
    {
        const LOGFONTW* font = nullptr; // the shared copy (SharedGridFont), null for the default
        DWORD format = 0;
        COLORREF back = CLR_DEFAULT;
        COLORREF text = CLR_DEFAULT;
        bool operator==(const LeanStyle&) const = default;
    };
    std::vector<LeanStyle> m_LeanStyles;
    std::size_t m_nLastLeanStyle = 0;
    mutable std::array<std::unique_ptr<CGridCell>, 4> m_LeanViews;
    mutable std::size_t m_nNextLeanView = 0;

    // lean rows
    CLeanRow* LeanRowAt(int nRow) const;
    // DeleteAllItems, the rows freed or left to the process's end.
    void RemoveAllItems(bool freeRows);
    // The row's cells as objects, made from its lean block (no-op for a row that has them).
    void MakeRowCells(int nRow) const;
    void FillFromLean(CGridCellBase& cell, const CLeanRow& row, int nCol) const;
    // A style's number; -1 when the table is full.
    int LeanStyleNumber(const LeanStyle& style);
    // Changes a lean cell's style; false (nothing changed) when no number is left.
    bool RestyleLean(int nRow, int nCol, const std::function<void(LeanStyle&)>& change);
    bool SetLeanText(int nRow, int nCol, const QString& text);
    // Frees a row of either kind, its cells' selection first.
    void FreeRow(int nRow);

    // mouse and focus
    int m_MouseMode = MOUSE_NOTHING;
    BOOL m_bLMouseButtonDown = FALSE;
    BOOL m_bRMouseButtonDown = FALSE;
    QPoint m_LeftClickDownPoint;
    QPoint m_LastMousePoint;
    CCellID m_LeftClickDownCell;
    CCellID m_SelectionStartCell;
    CCellID m_idCurrentCell;
    CCellID m_idTopLeftCell;
    CCellID m_MouseOverCell;
    int m_nTimerID = 0;
    QBasicTimer m_AutoScrollTimer;
    int m_nTimerInterval = 25;
    int m_nResizeCaptureRange = 3;
    BOOL m_bAllowRowResize = TRUE;
    BOOL m_bAllowColumnResize = TRUE;
    int m_nRowsPerWheelNotch = 3;
    Qt::KeyboardModifiers m_Modifiers;
    int m_nResizeLine = -1; // the dragged divider's position while resizing (-1 none)

    // selection: keyed by (row, column) in 64 bits so that large reports cannot collide
    QHash<quint64, CCellID> m_SelectedCellMap;
    QHash<quint64, CCellID> m_PrevSelectedCellMap;

    CTitleTip* m_pTitleTip = nullptr;
    CCellID m_LastDragOverCell;
    CGridDropTarget* m_pDropTarget = nullptr;
    bool m_bDropTargetRegistered = false;

    // printing
    int m_nHeaderHeight = 2;
    int m_nFooterHeight = 2;
    int m_nLeftMargin = 4;
    int m_nRightMargin = 4;
    int m_nGap = 1;
    QFont m_PrinterFont;
    bool m_bHasPrinterFont = false;
    QSize m_CharSize;
    QSize m_PaperSize;       // the printer's page in device pixels
    int m_nPaperWidth = 0;
    int m_nPaperHeight = 0;
    int m_nPageHeight = 0;
    int m_nPageWidth = 0;
    int m_nNumPages = 0;
    int m_nCurrPrintRow = 0;
    int m_nCurrPrintCol = 0;
    int m_nMaxWidthCap = 0;
    QString m_strPrintDate;
    std::vector<int> m_PageFirstRows;

    // sorting
    BOOL m_bAscending = TRUE;
    int m_nSortColumn = -1;
    PFNGRIDCOMPARE m_pfnCompare = nullptr;

    ReportHeader m_ReportHeader;

    friend class CGridDropTarget;
};

// The selection key of a cell.
inline quint64 GridCellKey(int row, int col)
{
    return (static_cast<quint64>(static_cast<quint32>(col)) << 32) | static_cast<quint32>(row);
}
