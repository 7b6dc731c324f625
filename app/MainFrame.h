#pragma once
// The program's one top-level window: menu bar, status bar and the main view, and the hub of
// the program's state (current view and tag, server settings, connection, filter, header).
// What the code below it asks of it goes through IMainFrame; the work it hands out goes
// through FramePlugins.

#include "app/FrameConnection.h"
#include "data/Filter.h"
#include "data/FramePlugins.h"
#include "data/FrameServices.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/ReportHeader.h"
#include "data/ServerSettings.h"
#include "filters/FilterHost.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/WaitDlg.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class CGridCtrl;
class CHelpViewer;
class CInstanceWindowServer;
class CMorvikDatabase;
class CMorvikTessarinView;
class CView;
class QEventLoop;
class QLabel;
class QThread;

// Whether a frame command is enabled while the current view has the tag (the update rules of
// menu 128); builtinSelected: a report was chosen in General Reports.
bool IsFrameCommandEnabled(UINT id, int tag, int builtinSelected);

class CMainFrame : public CFrameWnd, public IMainFrame, public IFilterHost, public FrameFlags
{
public:
    CMainFrame();
    ~CMainFrame() override;

    // Window creation: look, menu bar, status bar, main view. 0, or -1 on failure.
    int Create();

    // Commands of menu 128 and of the home page's links.
    void OnAddExchangeServer();
    void OnScanNow() override;
    void OnSave();
    void OnPrint();
    void OnPrintPreview();
    void OnRefresh() override;
    void OnGroupByBox();
    void OnFilter();
    void OnSchedule();
    void OnDeleteRecords() override;
    void OnMailServerSettings() override;
    void OnHelp();
    void OnVisitHomepage();
    // The look chosen from the View menu: shown and stored.
    void OnApplicationLook(UINT id);
    // The look shown in the open window, not stored.
    void ShowApplicationLook(UINT id);
    void OnModifyServerSettings() override;
    void OnConfigureSqlServer() override;
    void OnCreateScanSchedule(QWidget* parent) override;
    void OnCreateReportSchedule() override;
    // 1 when the IIS log reader is there (always, here: the reader is the program's own).
    int CheckIisLogComponent();

    // UWM_TAB_CHANGED: 1, or 0 when the settings check failed.
    LRESULT OnTabChanged(int tag);
    // Sends UWM_RELOAD_REPORT (1, current tag) to the current tag's view.
    void ReloadCurrentView() override;
    void RefreshDashboard(BOOL rebuild) override;
    BOOL DeleteScanRecords(int mode, const QDateTime& from, const QDateTime& to) override;

    // The load messages and their workers; the wait dialog and its Cancel.
    LRESULT OnLoadTrafficSummary(WPARAM tree, LPARAM tag);
    LRESULT OnLoadTrafficDetail(WPARAM item, LPARAM grid);
    LRESULT OnLoadFolderTree(WPARAM tree);
    LRESULT OnLoadFolderMessages();
    LRESULT OnSetupMessageList(LPARAM grid);
    LRESULT OnCancelWait();
    CWaitDlg& WaitDialog() { return m_dlgWait; }
    // The program's one lock: a query worker holds it for its whole query.
    static std::mutex& QueryLock();
    // Waits, with the window responsive, until no query worker runs.
    void WaitForWorkers();

    // The current server (selection, summary of its settings file, last scan).
    void SelectExchangeServer(const QString& server) override;
    void RefreshServerViews(int statusArgument, int refillList) override;
    void ReadServerSummary(QString& pdc, QString& directoryServer, QString& domain, QString& exchangeServer,
                           QString& sqlServer, QString& authentication, QString& database, QString& trackingFolder,
                           QString& iisFolder, QString& storeFiles, int& lineCount);
    QString GetLastScanDate() override;
    // The current server's last scan that read its logs, empty when there is none: 1 when the
    // database was read, 0 when it could not be opened (also for want of a name), -1 when it
    // could not be read; the database's error in `error`.
    int QueryLastScanDate(QString& date, QString* error);
    QString GetLastScanText() const { return m_strLastScan; }
    static int OpenScanInfoConnection(CMorvikDatabase& database, const QString& server, const QString& databaseName,
                                      bool sqlAuthentication, const QString& login, const QString& password);
    // The DNS host name of a domain controller from its rootDSE; FALSE when not read.
    static BOOL GetDnsHostName(const QString& server, const QString& user, const QString& password, QString& result);

    // The report header; saving reports.
    void SetReportHeader(int type, int viewTag) override;
    void GetReportHeader(ReportHeader& out) const override { out = m_header; }
    LRESULT SaveReportAs(IReportGrid* grid, int viewTag);
    LRESULT SaveScheduledReport(CGridCtrl* grid, int reportId);
    QString GetRunningScheduleName() const override { return m_strRunningSchedule; }
    // What the writers need besides the grid: the header, the shown node, the server.
    struct ExportContext ExportContextNow() const;

    // IViewHost.
    CMsgWnd* FrameWindow() override { return this; }
    void SaveReport() override { OnSave(); }
    void PrintReport() override { OnPrint(); }
    void ChangeFilter() override { OnFilter(); }
    void RegisterServer() override { OnAddExchangeServer(); }
    QString CurrentServer() const override;
    QString LastScanText() const override { return m_strLastScan; }
    void RegisterView(CView* view, int tag) override;
    CView* FindView(int tag) const override;

    // IMainFrame.
    CMorvikODBCRecordSet& Database() override { return m_db; }
    CFilter& Filter() override { return m_filter; }
    ServerSettings& Settings() override { return m_serverSettings; }
    FrameFlags& Flags() override { return *this; }
    QString CurrentDomain() const override;
    bool IsScheduledRun() const override;
    void WriteScheduleLog(const QString& text, int append) override;
    void StoreConnectionSettings(const QString& server, int loginMode, const QString& login, const QString& password,
                                 const QString& database, int connectionTimeout, int queryTimeout) override
    {
        m_connection.StoreConnectionSettings(server, loginMode, login, password, database, connectionTimeout, queryTimeout);
    }
    BOOL EnsureConnection() override { return m_connection.EnsureConnection(); }
    // The frame's settings record read again from the current server's file, the
    // connection settings stored from it; false when the file could not be read.
    bool RereadServerSettings();
    bool CheckServerSettings() override;
    bool ProbeConnection() override { return m_connection.ProbeConnection(); }
    void ShowCurrentServer() override { RefreshServerBar(); }
    void SetCurrentView(CView* view, int tag) override
    {
        m_pCurrentView = view;
        m_nCurrentTag = tag;
    }
    QString PreviousServer() const override;
    void SetPreviousServer(const QString& server) override;
    void RefreshHomeStatus(int refresh) override;

    // IFilterHost (the frame hands itself to the filter sheets).
    CFilter& CurrentFilter() override { return m_filter; }
    const ServerSettings& CurrentServerSettings() override { return m_serverSettings; }
    QString DirectoryServerName() override { return m_serverSettings.GetDirectoryServer(); }
    QString CurrentDomainName() override { return CurrentDomain(); }
    QWidget* SheetParent() override { return this; }
    CView* FindTagView(int tag) override { return FindView(tag); }
    CView* CurrentView() override { return m_pCurrentView; }
    int SelectedReportId() override { return m_nSelectedBuiltinReport; }
    void SetSelectedReportId(int id) override { m_nSelectedBuiltinReport = id; }

    BOOL BuildReportConnection(const QString& server, const QString& login, const QString& password,
                               const QString& database, int loginMode)
    {
        return m_connection.BuildReportConnection(server, login, password, database, loginMode);
    }

    CMorvikTessarinView* MainView() const { return m_pMainView; }
    QLabel* StatusLink() const { return m_pStatusLink; }
    // Brings the window to the front (restoring it when minimised); a hidden frame stays hidden.
    void BringToFront();
    // The frame's size, position and maximised state, kept in the workspace between
    // interactive runs; scheduled runs neither read nor write them.
    void LoadWindowPlacement();
    void StoreWindowPlacement() const;
    // CAP, NUM and SCRL of the status bar as the keyboard's lock keys stand (X11 only).
    void UpdateLockPanes();
    CHelpViewer* HelpWindow() const { return m_pHelp.get(); }
    const std::vector<QLabel*>& LockPanes() const { return m_lockPanes; }

    QString m_strLastScan;
    QString m_strServerDomain;
    CView* m_pCurrentView = nullptr;
    QString m_strRunningSchedule;
    QString m_strDnsHostName;
    QHash<QString, QString> m_mapDnsHost;
    ServerSettings m_serverSettings;
    CFilter m_filter;
    ReportHeader m_header;
    CMorvikODBCRecordSet m_db;
    CFrameConnection m_connection{m_db};
    CWaitDlg m_dlgWait;
    CImageList m_imlMenu;
    // The tree and tag of the next summary or folder-tree request; the detail request.
    CTreeCtrl* m_pLoadTarget = nullptr;
    int m_nLoadTag = 0;
    CurrentSelection m_selection;
    // The work the frame hands out (installed at start by InstallFramePlugins).
    FramePlugins m_plugins;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    enum WorkerKind { SummaryWorker, DetailWorker, FolderTreeWorker, FolderMessagesWorker, WorkerKinds };
    // A query job: runs on the worker under the lock; returns the failure text (empty: none).
    using WorkerJob = std::function<QString()>;

    void BuildMenus();
    // The command pictures of the menus, from the menu image list.
    bool SetMenuImages();
    void BuildStatusBar();
    void RefreshServerBar();
    // The smallest size at which every main tab caption, the report buttons and the server bar
    // with the current server's name show whole, and never below the design's 890 x 660.
    void FitMinimumSize();
    // Sends to the view of a tag and makes it current; false when the tag has no view.
    bool SendToTagView(int tag, UINT message, WPARAM wParam, LPARAM lParam);
    CMsgWnd* CommandTarget() const;
    bool NoCurrentServer();
    void StoreConnectionFromSettings();
    // The commands whose work another part does, when that part is not there.
    void NotAvailable();

    void ShowWaitDialog();
    std::uint64_t StartWorker(WorkerKind kind, WorkerJob job);
    // Runs the body on a thread of its own that the frame waits for when it goes.
    void StartThread(std::function<void()> body);
    // Reads the DNS host name of the current server's controller on a thread: the directory
    // may keep a person waiting up to its time-outs, never the window.
    void LookUpDnsHostName();
    void OnWorkerEnded(WorkerKind kind, std::uint64_t request, const QString& error);
    void WaitUntil(const std::function<bool()>& done);
    void WakeWaiters();

    CMorvikTessarinView* m_pMainView = nullptr;
    QLabel* m_pStatusLink = nullptr;
    std::unique_ptr<CInstanceWindowServer> m_instanceServer;
    std::unique_ptr<CHelpViewer> m_pHelp; // the help window, once F1 opened it
    std::vector<QLabel*> m_lockPanes;     // CAP, NUM, SCRL

    bool m_bWorkerStarted[WorkerKinds] = {};
    std::vector<QThread*> m_workers;         // running worker threads
    std::uint64_t m_nNextRequest = 1;
    // The requests whose worker the window waits for, each with the flag that tells its worker
    // it was cancelled; a cancelled request that is still running is no longer waited for, and
    // whatever its worker brings back late is dropped.
    std::map<std::uint64_t, std::shared_ptr<std::atomic<bool>>> m_runningRequests;
    std::set<std::uint64_t> m_abandonedRequests;
    std::vector<QEventLoop*> m_waitLoops;
};

// The save dialog's answer for tests: the file name and the 1-based type (1 .doc, 2 .html,
// 3 .csv, 4 .pdf); false as if cancelled. An empty hook shows the dialog.
using SaveDialogHook = std::function<bool(QString& file, int& type)>;
void SetSaveDialogHook(SaveDialogHook hook);

// Where a scheduled report run saves its report: the private temporary folder, the report's
// name and the format's extension (none for format 0).
QString ScheduledReportFile(const QString& reportName, int format);
// The format of a report schedule's "Report Format" word (1 Word, 2 Html, 3 Csv, 4 Pdf, letter
// case ignored); 0 when it is none of them.
int ScheduledReportFormat(const QString& word);

// The product's web page (a setting, with the program's own address as default).
QString ProductPageUrl();

// Installs the work of the subsystems into the frame's plug-in table.
void InstallFramePlugins(FramePlugins& plugins, CMainFrame& frame);
