#pragma once
// The pie report view: tab 2 of the General Reports pane, for the reports drawn as lines and
// pies: mailbox traffic growth (two line charts), traffic comparison by type (four pies and
// a totals list) and mailbox fluctuation (one line chart, the chosen users below it). Saves
// and prints like the graph view.

#include "platform/ui/View.h"
#include "reports/usage/ReportFrame.h"

#include <QStringList>
#include <array>
#include <memory>

class CLineView;
class CPiView;
class CWaitDlg;
class QPainter;
class QScrollArea;
class QTableWidget;

class CBuiltInPieGraphTabView : public CView
{
public:
    explicit CBuiltInPieGraphTabView(QWidget* parent = nullptr);
    ~CBuiltInPieGraphTabView() override;
    const char* ViewClassName() const override { return "CBuiltInPieGraphTabView"; }

    LRESULT OnLoadReport(int reportId);
    LRESULT OnReloadReport(WPARAM code);
    LRESULT OnRefreshView();
    LRESULT OnSaveReportAs();
    LRESULT OnPrint(bool preview);

    bool HasChartData() const;
    bool HasData() const { return m_bHasData; }
    QString NoDataTitle() const { return m_strNoDataTitle; }
    CLineView* UpperLineChart() const { return m_pUpperLineChart; }
    // The scrolled area holding the charts, the totals list and the users block.
    QWidget* Canvas() const { return m_pCanvas; }
    CLineView* LowerLineChart() const { return m_pLowerLineChart; }
    CPiView* Pie(int index) const { return m_pies.at(static_cast<size_t>(index)); }
    const QTableWidget* Totals() const { return m_pTotals; }
    // Where a report's chart lies while it shows (0 the upper line chart, 1 the lower, 2-5 the
    // pies), in a scrolled area of the size given whose vertical scroll bar is that wide;
    // empty for a chart the report has not.
    static QRect ChartPlace(int reportId, int chart, QSize area, int scrollBar);
    int PageCount() const;
    void PrintPage(QPainter& painter, int page, const QRect& rect);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool RunPieReport();
    bool RunMailboxFluctuation();
    bool RunTrafficGrowth();
    bool RunTrafficComparison();
    ReportRequest Request(IReportHost& host) const;
    // A failed or empty report: the log line, or the message and the no-data state. A
    // scheduled run saves an empty report, marked so, and nothing of a failed one.
    void ReportFailure(const CErrorInfo& error, const QString& title);
    void LayoutCharts();
    // The title line, and under the fluctuation chart the users block.
    void PaintCanvas(QPainter& painter);
    // Draws the users block (measures it without a painter); the block's bottom.
    int UsersBlock(QPainter* painter) const;
    void ShowNoDataTitle(const QString& title);
    void HideCharts();
    bool Scheduled() const;
    void Log(const QString& line);
    void CloseWaitDialog();

    QScrollArea* m_pScroll = nullptr;
    QWidget* m_pCanvas = nullptr;
    int m_nUsersBlockTop = 0;
    std::array<CPiView*, 4> m_pies{};
    QTableWidget* m_pTotals = nullptr;
    CLineView* m_pUpperLineChart = nullptr;
    CLineView* m_pLowerLineChart = nullptr;
    int m_bTwoLineCharts = 0;
    int m_nReportId = 0;
    QStringList m_arrUserNames;
    bool m_bPrintable = true;
    bool m_bHasData = true;
    int m_bExportHasData = 1;
    // A scheduled run whose data query failed (not one that found nothing): it saves nothing,
    // so nothing is mailed for it.
    bool m_bDataFailed = false;
    bool m_bCleared = true;
    bool m_bComparisonShown = false;
    QString m_strNoDataTitle;
    std::unique_ptr<CWaitDlg> m_pWaitDlg;
};
