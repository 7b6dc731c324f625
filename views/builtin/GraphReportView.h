#pragma once
// The graph report view: tab 1 of the General Reports pane. Two bar-chart panes, one above
// the other, and for the store and mailbox size reports a grid below the lower pane. A load
// runs the report's builder, draws its chart(s), fills the grid, and ends in the chart state
// or the no-data state (the title followed by "(No Data Found)"); the view saves its charts
// as Word, HTML or PDF through the chart exporter and prints a cover page, a page per chart
// and the chosen users.

#include "platform/ui/View.h"
#include "reports/usage/ReportFrame.h"

#include <QStringList>
#include <memory>

class CBarView;
class CFilter;
class CMorvikNonExpPlainGrid;
class CMorvikODBCRecordSet;
class CWaitDlg;
class QPainter;
class QScrollArea;
struct ServerSettings;

class CBuiltInGraphTabGridView : public CView
{
public:
    explicit CBuiltInGraphTabGridView(QWidget* parent = nullptr);
    ~CBuiltInGraphTabGridView() override;
    const char* ViewClassName() const override { return "CBuiltInGraphTabGridView"; }

    // UWM_LOAD_REPORT: 1 when the run took place, 0 when it stopped at the settings check.
    LRESULT OnLoadReport(int reportId);
    // UWM_RELOAD_REPORT: 1 for a closed preview (5), else the report run again (0 none).
    LRESULT OnReloadReport(WPARAM code);
    LRESULT OnRefreshView();
    // UWM_SAVE_REPORT_AS: 1 when the save ran to its end.
    LRESULT OnSaveReportAs();
    // UWM_PRINT_REPORT / UWM_PRINT_PREVIEW: 0 without chart data.
    LRESULT OnPrint(bool preview);

    bool HasChartData() const;
    bool HasData() const { return m_bHasData; }
    QString NoDataTitle() const { return m_strNoDataTitle; }
    int ReportId() const { return static_cast<int>(m_nReportId); }
    CBarView* UpperChart() const { return m_pUpperChart; }
    CBarView* LowerChart() const { return m_pLowerChart; }
    CMorvikNonExpPlainGrid* Grid() const { return m_pGrid; }
    const QStringList& UserLines() const { return m_arrUserLines; }
    // The scrolled area holding the panes, the grid and the users block.
    QWidget* Canvas() const { return m_pCanvas; }
    // Where the report's upper (or lower) chart lies while it shows, in a scrolled area of the
    // size given whose vertical scroll bar is that wide; empty for a chart the report has not.
    static QRect ChartPlace(int reportId, bool upper, QSize area, int scrollBar);
    // The page count and one page of the printout.
    int PageCount() const;
    void PrintPage(QPainter& painter, int page, const QRect& rect);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool RunGraphReport();
    void LayoutCharts();
    // The no-data title, or the users block under the charts.
    void PaintCanvas(QPainter& painter);
    // Draws the users block of the report (measures it without a painter); the block's bottom.
    int UsersBlock(QPainter* painter, int width) const;
    void SetChartState(bool show, const QString& title);
    bool Scheduled() const;
    void Log(const QString& line);
    void CloseWaitDialog();
    // A failed or empty report: the log line or the message, then the no-data state. A
    // scheduled run saves an empty report, marked so, and nothing of a failed one.
    bool ReportFailed(const CErrorInfo& error, const QString& title, bool showMessage);
    // A report whose builder read its data and found nothing to chart.
    bool ReportEmpty(const QString& title);
    ReportRequest Request(IReportHost& host) const;
    QString PeriodTitle(const QString& title, bool always, const QString& first, const QString& last) const;

    bool RunDeliveryTimeSplit();
    bool RunDeliveryStatus();
    bool RunOwaUsageGrowth();
    bool RunOwaUserUsage();
    bool RunFolderSizes();
    bool RunItemSplit();
    void SetUserLinesWithMarks();
    bool RunStoreSizes();
    bool RunPublicStoreSizes();
    bool RunMailboxSizes();
    bool RunSizeGrowth();

    QScrollArea* m_pScroll = nullptr;
    QWidget* m_pCanvas = nullptr;
    CBarView* m_pUpperChart = nullptr;
    CBarView* m_pLowerChart = nullptr;
    CMorvikNonExpPlainGrid* m_pGrid = nullptr;
    int m_bTwoChartLayout = 0;
    unsigned m_nReportId = 0;
    int m_nLayoutReportId = 0;
    CFilter* m_pFilter = nullptr;
    ServerSettings* m_pServerSettings = nullptr;
    CMorvikODBCRecordSet* m_pRecordSet = nullptr;
    QStringList m_arrUserLines;
    int m_nScrollHeight = 650;
    int m_nChartAreaHeight = 500;
    bool m_bHasData = true;
    QString m_strNoDataTitle;
    QString m_strPrintDate;
    int m_bExportHasData = 1;
    // A scheduled run whose data query failed (not one that found nothing): it saves nothing,
    // so nothing is mailed for it.
    bool m_bDataFailed = false;
    std::unique_ptr<CWaitDlg> m_pWaitDlg;
};
