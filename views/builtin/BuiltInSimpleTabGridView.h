#pragma once
// The grid report view: tab 0 of the General Reports pane, which runs every grid report by
// its id. It prepares each run (the server settings, the wait dialog, the cancel flag), calls
// the report's builder with its grid, ends the run with the completion line or reports the
// failure, and saves, prints and previews the grid. In a scheduled run nothing waits for a
// person: progress and failures go to the schedule log. A report that found nothing says so in
// its grid and is saved like any other; one whose data could not be read is not saved, so
// that nothing is mailed for it.

#include "platform/ui/View.h"
#include "platform/win/WindowMessages.h"
#include "reports/usage/ReportFrame.h"

#include <memory>

class CFilter;
class CGridCtrl;
class CMorvikODBCRecordSet;
class CWaitDlg;
class IMainFrame;
struct GridReportEntry;
struct ServerSettings;

// The program around the builders, as the main frame offers it.
class CFrameReportHost : public IReportHost
{
public:
    explicit CFrameReportHost(IMainFrame& frame) : m_frame(frame) {}
    void SetReportHeader(int reportId, int viewTag) override;
    bool EnsureConnection() override;
    void StoreConnectionSettings(const ServerSettings& settings) override;
    bool ReadServerSettings(ServerSettings& settings) override;
    bool CheckServerSettings() override;
    QString CurrentServer() const override;
    void PumpMessages() override;
    IMailboxSession* MailboxSession() override;

private:
    IMainFrame& m_frame;
    CRowPump m_pump;
};

// The line a scheduled run writes for a builder that returned false: "No data found..." for
// an empty report, else the failure's reason; a failure that gave none of its own says the
// system's, else "Communication link failure...".
QString ScheduledFailureText(const CErrorInfo& error);
// The same line for a chart report: for an empty report the builder's text or "No data found
// or failed to fetch data.", else the failure's reason as above.
QString ScheduledChartFailureText(const CErrorInfo& error);

class CBuiltInSimpleTabGridView : public CView
{
public:
    explicit CBuiltInSimpleTabGridView(QWidget* parent = nullptr);
    ~CBuiltInSimpleTabGridView() override;
    const char* ViewClassName() const override { return "CBuiltInSimpleTabGridView"; }

    // UWM_LOAD_REPORT: 0 when the settings are missing and not made good, else 1 whatever
    // the report's outcome.
    LRESULT OnLoadReport(int reportId);
    // UWM_SAVE_REPORT_AS: 1 when the grid went to the main frame.
    LRESULT OnSaveReportAs();
    // UWM_RELOAD_REPORT: 1 after a preview (WPARAM 5), else the id run again (0 none).
    LRESULT OnReloadReport(WPARAM reason);
    LRESULT OnRefreshView();
    LRESULT OnPrintReport();
    LRESULT OnPrintPreview();

    CGridCtrl* Grid() const { return m_pGrid; }
    bool IsGridShown() const { return m_bGridShown; }
    QString EmptyTitle() const { return m_strEmptyTitle; }
    int ReportId() const { return m_nReportId; }

    // The default property choice of the users' details report, put into the filter.
    static void BuildUserAttributeMap(CFilter& filter);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void RunGridReport();
    void FinishGridReport(const QString& title, int laidOut);
    void ReportFailure(const GridReportEntry& entry, const CErrorInfo& error);
    void ShowGridState(int show, const QString& title);
    void ClearGrid(int rows, int columns);
    void ShowWaitDialog();
    void CloseWaitDialog();
    bool Scheduled() const;
    void Log(const QString& line);
    // Whether a print command has nothing worth printing for this report.
    bool NothingToPrint(bool preview);

    int m_nReportId = 0;
    int m_nRequestedReport = 0;
    CGridCtrl* m_pGrid = nullptr;
    ServerSettings* m_pServerSettings = nullptr;
    CMorvikODBCRecordSet* m_pRecordSet = nullptr;
    CFilter* m_pFilter = nullptr;
    std::unique_ptr<CWaitDlg> m_pWaitDlg;
    bool m_bGridShown = true;
    QString m_strEmptyTitle;
};
