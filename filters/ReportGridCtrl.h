#pragma once
// The analysis grid: the detail grid of the E-Mail Flow and OWA Reports leaves and the
// message list of Mailbox Folders. Columns come with SetColumns, rows one at a time with
// AddRow or many at once with AddRows; the cells keep their values' types (text, date-time,
// 32-bit integer), so a click on a header sorts numbers as numbers and dates as dates. A
// row's first cell shows image 5 of the grid's images (a paper clip) when the row has
// attachments, image 4 (nothing) otherwise.
//
// A worker thread may call SetColumns, AddRow, AddRows and RemoveAllRows: the calls are queued
// in order and applied on the GUI thread in batches, so a grid of many rows fills without
// holding up the window. Everything else is for the GUI thread.
//
// Above the rows sits the group-by box: a column header dropped there groups the rows by that
// column's values (one group row "column: value" each), a click on the box's button ends it.
//
// The grid tells a window about clicks (UWM_GRID_ROW_SELECTED after a left click on a row and
// after every key release, UWM_GRID_CONTEXT_MENU when "Show Message" is chosen in the menu of
// a right click, offered only while the frame's current tab is Mailbox Folders). The window is
// the one set with SetNotifyWindow; the analysis views set none, so nothing is sent there.
//
// Printing: the print hooks lay the rows out on pages with half-inch margins and leave one page
// more for the view's own last page; PrintGrid prints the grid pages alone. The column widths,
// order and sort are kept in the program's profile ("ReportGrid") when a grid goes and read
// back when one is made.

#include "gridctrl/PrintInfo.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ReportGrid.h"
#include "platform/win/WindowMessages.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QLabel;
class QPainter;
class QPrinter;
class QToolButton;
class QTreeView;
class ReportGridModel;

// Widths of printed columns that fit `room`: all as wanted when they fit, else every column
// wider than a common cap cut to it, the cap chosen so that the columns fill the room.
QList<int> ShareColumnWidths(const QList<int>& wanted, int room);

class CReportGridCtrl : public CWndT<QWidget>, public IReportGrid
{
public:
    explicit CReportGridCtrl(QWidget* parent = nullptr);
    ~CReportGridCtrl() override;

    // --- IReportGrid ----------------------------------------------------------------------
    void SetColumns(const QStringList& titles, QList<int>& widths) override;
    BOOL AddRow(const QVariantList& values, BOOL hasAttachments) override;
    BOOL AddRows(ReportGridRows rows) override;
    void RemoveAllRows() override;
    int GetRowCount() const override;
    int GetColumnCount() const override;
    QString GetColumnTitle(int column) const override;
    int GetColumnWidth(int column) const override;
    QVariant GetItemValue(int row, int column) const override;
    QStringList GetSelectedRowTexts() const override;
    QWidget* GridWindow() override { return this; }

    // --- GUI thread -----------------------------------------------------------------------
    // Removes every row and column (the views' clearing).
    void DeleteAllColumns();
    // Applies the calls of other threads that are waiting (the GUI thread does so by itself).
    void SyncView();
    // The text a cell shows.
    QString GetItemText(int row, int column) const;
    // Whether the first cell of a row shows the paper clip.
    bool RowHasAttachments(int row) const;
    int GetRowImage(int row) const;

    // Header features: moving, hiding and sorting columns by their headers.
    void SetHeaderFeatures(bool move, bool hide, bool sort);
    // Sorts by a column (what a header click does).
    void SortByColumn(int column, bool ascending);
    int GetSortColumn() const;

    void ShowGroupByBox(bool show);
    bool IsGroupByBoxShown() const;
    // Groups the rows by a column's values (-1 ends the grouping).
    void GroupByColumn(int column);
    int GetGroupColumn() const;
    // The rows as the view shows them: group rows and, below each, its rows.
    int GetGroupCount() const;
    QString GetGroupCaption(int group) const;

    // The row of the last click, -1 when none or when the rows it named are gone.
    int GetRememberedRow() const;
    QVariant GetRememberedValue(int column) const;
    void SetNotifyWindow(CMsgWnd* window) { m_pNotify = window; }

    // The mouse and the keyboard as the user works them (tests call them).
    void OnLeftClick(const QPoint& viewportPoint);
    void OnRightClick(const QPoint& viewportPoint);
    void OnKeyUp();
    // The answer of the right-click menu in tests: the chosen command, 0 for none.
    static void SetMenuHook(std::function<UINT()> hook);

    // Printing, on the printer's painter. The page rectangle is the printer's whole page in
    // its pixels.
    void OnBeginPrinting(QPainter* painter, const QRect& page, CPrintInfo* info);
    void OnPrint(QPainter* painter, const QRect& page, CPrintInfo* info);
    void OnEndPrinting();
    int GetPrintPageCount() const { return m_nPrintPages; }
    // The kit's own print command: the grid pages alone, on the printer; the number printed.
    int PrintGrid(QPrinter* printer);
    // The print dialog, then PrintGrid.
    void Print();

    QTreeView* View() const { return m_pView; }
    const CImageList& Images() const { return m_images; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Op;
    void Queue(Op op);
    void ApplyPending(bool all);
    void ApplyColumns(const QStringList& titles, const QList<int>& widths);
    void FitColumnsToWidth();
    // The widths the columns' titles and the texts of their first rows need.
    void MeasureTexts();
    int ModelRow(const QPoint& viewportPoint, bool* groupRow = nullptr) const;
    void Notify(UINT message);
    bool OnMailboxFoldersTab() const;
    void SaveState() const;
    void LoadState();
    // The print layout: row heights, the rows of each page, the column widths.
    struct PrintLayout;

    std::unique_ptr<ReportGridModel> m_model;
    QTreeView* m_pView = nullptr;
    QWidget* m_pGroupBox = nullptr;
    QLabel* m_pGroupLabel = nullptr;
    QToolButton* m_pUngroup = nullptr;
    CImageList m_images;
    CMsgWnd* m_pNotify = nullptr;
    std::uint64_t m_nRememberedId = 0; // the row of the last click (0: none)
    QList<int> m_baseWidths; // the widths given, before they were fitted to the window
    std::vector<int> m_titleWidths, m_cellWidths; // what the titles and the texts measured need
    int m_nMeasuredRows = 0;
    bool m_bUserSized = false; // the user sized a column since the columns were set
    bool m_bFitting = false;
    QMetaObject::Connection m_hideMenu; // the header's menu of columns to show
    int m_nPressedSection = -1; // the header last pressed, for a drop on the group-by box

    mutable std::mutex m_lock;
    std::vector<Op> m_pending;
    bool m_bFlushQueued = false;

    bool m_bPrinting = false;
    int m_nPrintPages = 0;
    std::unique_ptr<PrintLayout> m_print;
};
