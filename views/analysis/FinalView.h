#pragma once
// An analysis view: the summary tree of one traffic analysis on the left, the detail grid of
// the clicked node on the right. The view holds no report data: on every request it empties
// its tree and grid and hands them to the main frame, whose query workers fill them. It also
// prints its grid (a print preview ends with a page of the report's facts) and hands its
// grid to the frame for saving.
//
// Every leaf of E-Mail Flow is a CFinalView with its own view tag (1 to 4, 9, 10, 12 to 19);
// OWA Reports is one with tag 52.

#include "filters/ReportGridCtrl.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/View.h"
#include "views/analysis/MyTreeCtrl.h"

#include <functional>

class CPrintInfo;
class QPainter;
class QPrinter;
class CExSplitter;
struct ReportHeader;

// The lines of a report information page that differ between the views: the filter line
// (none when the label is empty) and how far past the label column the period's value and
// the filter's value stand (twips).
struct ReportInfoLines
{
    QString filterLabel;
    QString filterValue;
    int periodIndent = 320;
    int filterIndent = 320;
};
// The report information page of an analysis view: the report header's facts, the filters
// and the date and time of printing.
void DrawReportInfoPage(QPainter* painter, const QRect& page, const CPrintInfo* info, const ReportHeader& header,
                        const ReportInfoLines& lines, const QString& printDate);
// The framework's print path over a printer: the begin step, every page, the end step; the
// number of pages printed.
using PrintPageStep = std::function<void(QPainter*, const QRect&, CPrintInfo*)>;
int RunPrintPath(QPrinter* printer, const PrintPageStep& begin, const PrintPageStep& print,
                 const std::function<void()>& end);
// Saving an analysis view's grid: a grid with rows goes to the frame, which asks where; an
// empty one is nothing to save, which only a user at the screen is told. 1 when the grid
// went to the frame.
LRESULT SaveAnalysisGrid(CView* view, CMsgWnd* frame, CReportGridCtrl* grid, LPARAM tag);
// The print preview of an analysis view's grid through its print path; none for an empty grid.
void PreviewAnalysisGrid(CView* view, const CReportGridCtrl& grid, const std::function<int(QPrinter*)>& print);

class CFinalView : public CView
{
public:
    explicit CFinalView(int tag = -1, QWidget* parent = nullptr);
    const char* ViewClassName() const override { return "CFinalView"; }
    int GetViewTag() const { return m_nViewTag; }
    void SetViewTag(int tag) { m_nViewTag = tag; }

    CMyTreeCtrl* Tree() const { return m_pTree; }
    CReportGridCtrl* Grid() const { return m_pGrid; }
    CExSplitter* Splitter() const { return m_pSplitter; }

    // The framework's print path of the view: the grid pages and, last, the report
    // information page; the number of pages printed.
    int PrintWithSummary(QPrinter* printer);
    // The steps of that path.
    void OnBeginPrinting(QPainter* painter, const QRect& page, CPrintInfo* info);
    void OnPrint(QPainter* painter, const QRect& page, CPrintInfo* info);
    void OnEndPrinting();
    // The report information page: the frame's report header and the filter it was made with.
    void PrintSummaryPage(QPainter* painter, const QRect& page, CPrintInfo* info);
    QString GetPrintDate() const { return m_strPrintDate; }

    // The label and value of the filter line of the information page (empty label: none).
    static void SummaryFilterLine(int tabTag, int type, const QString& selectedItem, const QString& secondItem,
                                  QString& label, QString& value);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    LRESULT OnLoadTrafficSummary(LPARAM tag);
    LRESULT OnReloadReport(WPARAM how, LPARAM tag);
    LRESULT OnRefreshView(WPARAM redraw);
    void ClearTreeAndGrid();
    // The tree pane, while its split is the first one, widens to show the nodes it was filled
    // with (the top ones and those shown below them) whole.
    void FitTreePane();
    CMsgWnd* Frame() const;

    int m_nViewTag;
    CExSplitter* m_pSplitter = nullptr;
    bool m_bFitPending = false; // a FitTreePane is queued
    CMyTreeCtrl* m_pTree = nullptr;
    CImageList m_treeImages;
    CReportGridCtrl* m_pGrid = nullptr;
    QString m_strPrintDate;
};

// The OWA Reports tab (tag 52).
class COWAAnalysisView : public CFinalView
{
public:
    COWAAnalysisView() : CFinalView(52) {}
    const char* ViewClassName() const override { return "COWAAnalysisView"; }
};
