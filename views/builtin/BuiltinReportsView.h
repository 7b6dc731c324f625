#pragma once
// The "General Reports" tab (tag 56): the catalogue of the built-in reports as a tree on the
// left, the report views on the right, a splitter between them. A click on a report's label,
// or an Up, Right or Down key that selects a report, runs that report once; the mailbox
// reports first have the current server's mailbox session opened. It also runs a report by id
// for a scheduled run and hands it over for saving, tells the "Filter..." command which report
// is selected, and passes the save, print, preview, reload and refresh commands down to the
// report views. The report work is the report views'.

#include "platform/ui/View.h"

#include <QTreeWidget>

#include <atomic>
#include <functional>
#include <memory>

class CHandlerTabView;
class CImageList;
class CWaitDlg;
class CExSplitter;

// The catalogue tree: categories (item data 0) and their reports (the report id). It tells its
// view of a left click before it changes its selection for it, and of a key before it acts on
// it.
class CReportCatalogueTree : public QTreeWidget
{
public:
    // Where a point lies on an item.
    enum Hit { Nowhere, OnButton, OnIndent, OnIcon, OnLabel, RightOfLabel };

    explicit CReportCatalogueTree(QWidget* parent = nullptr);
    QTreeWidgetItem* HitTest(const QPoint& viewportPoint, Hit* where) const;
    // Points of the viewport on an item's icon, label and expand button.
    QPoint IconPoint(QTreeWidgetItem* item) const;
    QPoint LabelPoint(QTreeWidgetItem* item) const;
    QPoint ButtonPoint(QTreeWidgetItem* item) const;
    static int ReportIdOf(const QTreeWidgetItem* item);

    std::function<void(const QPoint&)> onClick;
    std::function<void(int key)> onKeyDown;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    // A pointer moved with the button held selects nothing: each report it passed would run.
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int IconWidth() const;
};

class CBuiltinReportsView : public CView
{
public:
    explicit CBuiltinReportsView(QWidget* parent = nullptr);
    ~CBuiltinReportsView() override;
    const char* ViewClassName() const override { return "CBuiltinReportsView"; }
    void OnInitialUpdate() override;

    // The id of the report selected in the catalogue, 0 when none or a category.
    int GetSelectedReportId() const;

    // UWM_LAUNCH_REPORT: runs the report once. 1.
    LRESULT OnLaunchReport(int reportId);
    // UWM_RUN_SCHEDULED_REPORT: builds the report without a dialog and hands it over for
    // saving. 1.
    LRESULT OnRunScheduledReport(int reportId);
    // UWM_FILTER_QUERY: the selected report (stored in the frame), 0 when none.
    LRESULT OnGetSelectedReport();
    LRESULT OnReloadReport(WPARAM reason);
    LRESULT OnRefreshView();
    // Selects and shows the report's tree item; an id without one changes nothing.
    void SelectReportInTree(int reportId);

    // Opens the current server's mailbox session before a mailbox report; runs on a thread of
    // its own. The application sets it (none: there is nothing to open).
    using SessionOpener = std::function<void(const QString& server)>;
    void SetSessionOpener(SessionOpener opener) { m_openSession = std::move(opener); }

    CReportCatalogueTree* Tree() const { return m_pTree; }
    CHandlerTabView* HandlerTabView() const { return m_pHandlerTabView; }
    CExSplitter* Splitter() const { return m_pSplitter; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void FillReportCatalogue();
    void OnReportTreeClick(const QPoint& point);
    void OnReportTreeSelChanged();
    // The session of the current server, opened on a short thread while messages are served.
    void OpenSessionFirst(bool scheduled);
    bool Scheduled() const;

    std::unique_ptr<CImageList> m_imgReportTree;
    std::unique_ptr<CWaitDlg> m_pWaitDlg;
    CExSplitter* m_pSplitter = nullptr;
    CReportCatalogueTree* m_pTree = nullptr;
    CHandlerTabView* m_pHandlerTabView = nullptr;
    bool m_bSkipNextSelChange = false;
    std::atomic<bool> m_bExchangeSessionReady{false};
    SessionOpener m_openSession;
};
