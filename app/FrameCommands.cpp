// The frame's commands and tab changes: the enable rules of menu 128, the settings check
// before a tab loads, the set-up, scan, schedule and delete dialogs, and the routing of Save,
// Print, Print Preview, Group By Box and Filter to the current view.

#include "app/CurrentServer.h"
#include "app/HelpViewer.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/TessarinApp.h"
#include "data/CancelFlag.h"
#include "data/RegisteredServers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "filters/FilterSheets.h"
#include "platform/win/ModuleFolder.h"
#include "reports/usage/ScanRecordDeletion.h"
#include "scan/ScanningProgressDlg.h"
#include "scan/ServerSettingsReader.h"
#include "setupwizard/Volmira.h"
#include "ui/DlgDeleteScanRecords.h"
#include "ui/DlgTopServer.h"
#include "ui/ScanDlg.h"
#include "views/builtin/BuiltinReportsView.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace {

// Both bounds are inclusive.
bool InRange(int tag, int low, int high)
{
    return tag >= low && tag <= high;
}

// The tags of the views that have a report: the E-Mail Flow leaves and containers.
bool IsAnalysisTag(int tag)
{
    return InRange(tag, 1, 19) || InRange(tag, 30, 36);
}

// Ties a command to the test that enables it. The tests capture nothing, so they convert to plain
// function pointers and the table needs no set-up at run time. A test sees only the tag and the
// selection it is given, not the frame.
struct CommandRule
{
    UINT id;
    bool (*enabled)(int tag, int builtinSelected);
};

// One rule per command; commands without a rule are always enabled.
const CommandRule kCommandRules[] = {
    {ID_REFRESH, [](int t, int) { return IsAnalysisTag(t) || InRange(t, 50, 54) || t == 56 || t == 57; }},
    {ID_GROUP_BY_BOX, [](int t, int) { return IsAnalysisTag(t) || InRange(t, 50, 52); }},
    {ID_SAVE_REPORT, [](int t, int) { return IsAnalysisTag(t) || InRange(t, 50, 52) || t == 56 || t == 57; }},
    {ID_PRINT_REPORT, [](int t, int) { return t != 53 && t != 54 && t != -1; }},
    {ID_FILE_PRINT, [](int t, int) { return t != 53 && t != 54 && t != -1; }},
    {ID_PRINT_PREVIEW_REPORT, [](int t, int) { return t != 53 && t != 54 && t != -1; }},
    {ID_FILTER, [](int t, int selected) { return t != -1 && t != 53 && t != 54 && !(t == 56 && !selected); }},
};

} // namespace

// Searches the rules for the command and runs its test. With ID_FILTER and tag 56, builtinSelected
// 0 gives false and 1 gives true; for other tags the selection has no influence. Tag 53 enables
// ID_REFRESH, since it lies in 50 to 54, but disables printing and filtering.
bool IsFrameCommandEnabled(UINT id, int tag, int builtinSelected)
{
    for (const CommandRule& rule : kCommandRules)
        if (rule.id == id)
            return rule.enabled(tag, builtinSelected);
    return true;
}

void CMainFrame::RefreshServerBar()
{
    // Commands may run before the main view or its bar exists. The minimum size is fitted after
    // the bar has taken the current server, so that it matches the new content.
    if (m_pMainView && m_pMainView->GetServerBar()) {
        m_pMainView->GetServerBar()->ShowCurrentServer();
        FitMinimumSize();
    }
}

// True means that the command must stop. The user has been told by then, so callers simply return.
bool CMainFrame::NoCurrentServer()
{
    if (!g_strExchangeServer.isEmpty())
        return false;
    ShowProductMessage(QStringLiteral("Please register exchange server."), MB_ICONINFORMATION);
    return true;
}

void CMainFrame::NotAvailable()
{
    ShowProductMessage(QStringLiteral("This function is not available in this version."), MB_ICONINFORMATION);
}

// The view and tag become current only after SendMessage has returned; a handler that asks the
// frame earlier may still find the previous ones. When no view has the tag, nothing changes and
// the result is false.
bool CMainFrame::SendToTagView(int tag, UINT message, WPARAM wParam, LPARAM lParam)
{
    CView* view = theApp.FindView(tag);
    if (view == nullptr)
        return false;
    SendMessage(view, message, wParam, lParam);
    m_pCurrentView = view;
    m_nCurrentTag = tag;
    return true;
}

// Prefers the view recorded by the last tab change or routed message. The result is null when
// there is neither such a view nor an active tab window of type CMsgWnd.
CMsgWnd* CMainFrame::CommandTarget() const
{
    if (m_pCurrentView != nullptr)
        return m_pCurrentView;
    // The frame's active view: the view of the main tab strip's active tab.
    if (m_pMainView != nullptr)
        return dynamic_cast<CMsgWnd*>(m_pMainView->GetTabWnd()->GetActiveWnd());
    return nullptr;
}

bool CMainFrame::RereadServerSettings()
{
    // After a failed read the stored connection values stay as they were.
    if (!ReadServerSettings(m_serverSettings))
        return false;
    StoreConnectionFromSettings();
    return true;
}

void CMainFrame::StoreConnectionFromSettings()
{
    StoreServerConnection(*this, m_serverSettings);
}

bool CMainFrame::CheckServerSettings()
{
    // The callback lets the connection object reload the settings without knowing the frame. It
    // also stores the new connection values, which must happen before the connection is opened
    // from them.
    return m_connection.CheckServerSettings(m_serverSettings.m_bLoaded, [this]() { return RereadServerSettings(); });
}

// Makes the tab's view current, lets it redraw, then loads its data according to the tag. Tag 5,
// for example, gets UWM_REFRESH_VIEW, passes the settings check and then gets
// UWM_LOAD_TRAFFIC_SUMMARY. The result 0 means that the settings check was not passed: loading and
// UpdateCommandUI are skipped, although an existing view is already current by then.
LRESULT CMainFrame::OnTabChanged(int tag)
{
    CView* view = theApp.FindView(tag);
    if (!g_strExchangeServer.isEmpty())
        RefreshServerBar();
    if (view != nullptr) {
        m_pCurrentView = view;
        m_nCurrentTag = tag;
        m_nLastTag = tag;
        SendMessage(view, UWM_REFRESH_VIEW, 0, tag);
    }
    if (InRange(tag, 1, 19)) {
        m_nLastTag = tag;
        if (!CheckServerSettings())
            return 0;
        SendToTagView(tag, UWM_LOAD_TRAFFIC_SUMMARY, 0, tag);
    } else if (InRange(tag, 30, 36)) {
        if (!CheckServerSettings())
            return 0;
        SendToTagView(tag, UWM_LOAD_TRAFFIC_SUMMARY, 0, tag);
    } else if (tag == TAG_EMAIL_FLOW) {
        if (!CheckServerSettings())
            return 0;
        // The header is set before the message, so the view finds it in place when it loads.
        SetReportHeader(m_nLoadTag, TAG_EMAIL_FLOW);
        SendToTagView(tag, UWM_FILTER_CHANGED, 0, tag);
        m_bEmailFlowLoaded = 1;
    } else if (tag == TAG_MAILBOX_FOLDERS) {
        if (!CheckServerSettings())
            return 0;
        SendToTagView(tag, UWM_LOAD_FOLDER_TREE, 0, tag);
        m_bFoldersLoaded = 1;
    } else if (tag == TAG_OWA_REPORTS) {
        // This comes before the settings check and its result does not affect the loading.
        CheckIisLogComponent();
        if (!CheckServerSettings())
            return 0;
        SendToTagView(tag, UWM_LOAD_TRAFFIC_SUMMARY, 0, tag);
        m_bOwaLoaded = 1;
    } else if (tag == TAG_SCHEDULE) {
        // The schedule list and the general reports are refreshed without a settings check, so
        // these tabs never lead to the set-up wizard.
        SendToTagView(tag, UWM_REFRESH_SCHEDULES, 0, 0);
    } else if (tag == TAG_GENERAL_REPORTS) {
        // The cast gives null for a missing view or one of another class; the header then gets
        // report id 0.
        auto* reports = dynamic_cast<CBuiltinReportsView*>(view);
        SetReportHeader(reports ? reports->GetSelectedReportId() : 0, TAG_GENERAL_REPORTS);
        SendToTagView(tag, UWM_REFRESH_VIEW, 0, tag);
        m_bGeneralReportsLoaded = 1;
    }
    UpdateCommandUI();
    return 1;
}

void CMainFrame::ReloadCurrentView()
{
    // The tag is looked up afresh, and CommandTarget steps in only when no view has it.
    CMsgWnd* target = theApp.FindView(m_nCurrentTag);
    if (target == nullptr)
        target = CommandTarget();
    SendMessage(target, UWM_RELOAD_REPORT, 1, m_nCurrentTag);
}

void CMainFrame::OnRefresh()
{
    RefreshServerBar();
    if (CView* view = theApp.FindView(m_nCurrentTag)) {
        // The check may run the set-up wizard; if it fails, the reload is dropped and the view
        // keeps what it shows.
        if (!m_serverSettings.m_bLoaded && !CheckServerSettings())
            return;
        // The dashboard is recognised by its class name and gets 1 as the first parameter, other
        // views found by tag get 0. The fallback below sends 1 whatever the target is.
        const bool dashboard = QLatin1String(view->ViewClassName()) == QLatin1String("CExchDashView");
        SendMessage(view, UWM_RELOAD_REPORT, dashboard ? 1 : 0, m_nCurrentTag);
        return;
    }
    SendMessage(CommandTarget(), UWM_RELOAD_REPORT, 1, m_nCurrentTag);
}

void CMainFrame::OnSchedule()
{
    if (m_nCurrentTag == TAG_SCHEDULE)
        return;
    if (NoCurrentServer())
        return;
    if (m_pMainView != nullptr)
        m_pMainView->GetTabWnd()->SetActiveTab(6);
    // Called explicitly so that the schedule view becomes current and reloads its list, even when
    // there is no main view to switch.
    OnTabChanged(TAG_SCHEDULE);
}

void CMainFrame::OnCreateScanSchedule(QWidget* parent)
{
    if (NoCurrentServer())
        return;
    ServerSettings file;
    // The result is not tested: without a readable file the wizard still opens, with the two names
    // as an unfilled record gives them.
    ReadServerSettingsFile(file, CurrentServerSettingsPath());
    if (!m_plugins.runScanScheduleWizard) {
        NotAvailable();
        return;
    }
    // The wizard is parented to the calling window if there is one, else to the frame. The list
    // and the server views are refreshed only when it reports success.
    if (m_plugins.runScanScheduleWizard(*this, parent ? parent : this, file.GetPdcName(), file.GetDirectoryServer())) {
        SendMessage(theApp.FindView(TAG_SCHEDULE), UWM_REFRESH_SCHEDULES, 0, 0);
        RefreshServerViews(1, 0);
    }
}

void CMainFrame::OnCreateReportSchedule()
{
    if (!m_plugins.createReportSchedule) {
        NotAvailable();
        return;
    }
    m_plugins.createReportSchedule(*this);
}

void CMainFrame::OnScanNow()
{
    if (NoCurrentServer())
        return;
    RefreshServerBar();
    CheckIisLogComponent();
    CScan choice(this);
    if (choice.DoModal() != IDOK)
        return;
    {
        // The inner block destroys the progress dialog before the views are refreshed.
        CScanningProgressDlg dlg;
        dlg.m_nScanType = choice.m_nScanType;
        dlg.m_strFromDate = choice.m_strFromDate;
        dlg.m_bFromLastScan = choice.m_bFromLastScan;
        dlg.m_bInteractive = 1;
        // The dialog borrows the frame's own settings; the pointer stays valid because the frame
        // outlives this modal call.
        dlg.m_pServerSettings = &m_serverSettings;
        dlg.DoModal();
    }
    // The outcome of the progress dialog is not examined, so the refresh also follows a scan that
    // ended early.
    RefreshServerViews(1, 0);
    RefreshDashboard(TRUE);
}

void CMainFrame::RefreshDashboard(BOOL rebuild)
{
    // The cache is rebuilt before the view is told to refresh, otherwise the view could draw the
    // old figures.
    if (rebuild && m_plugins.buildDashboardCache)
        m_plugins.buildDashboardCache(*this);
    // Set even when no dashboard is open, so the change is recorded for later.
    m_bDashboardChanged = 1;
    auto isDashboard = [](CMsgWnd* w) {
        auto* view = dynamic_cast<CView*>(w);
        return view != nullptr && QLatin1String(view->ViewClassName()) == QLatin1String("CExchDashView");
    };
    // The active tab is tried when no view has the dashboard tag. It may be any view, hence the
    // class test before sending; that test also rejects null.
    CMsgWnd* target = theApp.FindView(TAG_DASH_VIEW);
    if (target == nullptr && m_pMainView != nullptr)
        target = dynamic_cast<CMsgWnd*>(m_pMainView->GetTabWnd()->GetActiveWnd());
    if (isDashboard(target))
        SendMessage(target, UWM_REFRESH_VIEW, 0, 0);
}

void CMainFrame::OnHelp()
{
    RefreshServerBar();
    // The help is the program's own HTML file, shown in its HTML view beside the main window.
    const QString name = HelpFileName();
    const QString helpFile = FindShippedFile(name);
    if (helpFile.isEmpty()) {
        ShowProductMessage(name + QStringLiteral(" not found."), MB_ICONINFORMATION);
        return;
    }
    // One viewer is created at the first use and kept; later calls load the file into the same
    // window.
    if (!m_pHelp)
        m_pHelp = std::make_unique<CHelpViewer>(this);
    if (m_pHelp->Open(helpFile)) {
        // A modeless window may already be open behind the main one, so showing it is followed by
        // raising and activating it.
        m_pHelp->ShowModeless();
        m_pHelp->raise();
        m_pHelp->activateWindow();
    }
}

void CMainFrame::OnDeleteRecords()
{
    if (NoCurrentServer())
        return;
    RefreshServerBar();
    CDlgDeleteScanRecords dlg(*this, this);
    if (dlg.DoModal() == IDOK) {
        RefreshServerViews(1, 0);
        RefreshDashboard(TRUE);
    }
}

BOOL CMainFrame::DeleteScanRecords(int mode, const QDateTime& from, const QDateTime& to)
{
    // A cancel left over from an earlier operation would otherwise still be set when the deletion
    // starts.
    g_bCancelRequested = false;
    CErrorInfo error;
    // The leading :: is needed: inside the class the plain name would find this method, not the
    // free function.
    if (::DeleteScanRecords(error, mode, from, to, &m_db, g_strExchangeServer)) {
        ShowProductMessage(QStringLiteral("Records deleted successfully."), MB_ICONINFORMATION);
        return TRUE;
    }
    // A failure without text is reported only through the return value.
    if (!error.GetMessageText().isEmpty())
        ShowProductMessage(error.GetMessageText(), MB_ICONERROR);
    return FALSE;
}

void CMainFrame::OnGroupByBox()
{
    // The frame's own state flips even when there is no current view. The message carries neither
    // the new state nor the tag.
    m_bGroupByBox = !m_bGroupByBox;
    if (m_pCurrentView != nullptr)
        SendMessage(m_pCurrentView, UWM_TOGGLE_GROUP_BY_BOX, 0, 0);
}

void CMainFrame::OnSave()
{
    RefreshServerBar();
    // Save, Print and Print Preview share this pattern: the target comes from CommandTarget, and
    // the tag travels along as the last parameter.
    SendMessage(CommandTarget(), UWM_SAVE_REPORT, 0, m_nCurrentTag);
}

void CMainFrame::OnPrint()
{
    RefreshServerBar();
    SendMessage(CommandTarget(), UWM_PRINT_REPORT, 0, m_nCurrentTag);
}

void CMainFrame::OnPrintPreview()
{
    RefreshServerBar();
    SendMessage(CommandTarget(), UWM_PRINT_PREVIEW, 0, m_nCurrentTag);
}

void CMainFrame::OnFilter()
{
    RefreshServerBar();
    // The command rule already disables ID_FILTER for -1; this answers a call that arrives
    // regardless.
    if (m_nCurrentTag == -1) {
        ShowMessageBoxEx(this, QStringLiteral("Please select options before filtering."), ProductName(), MB_ICONINFORMATION);
        return;
    }
    ShowViewFilterSheet(*this, m_nCurrentTag);
}

void CMainFrame::OnAddExchangeServer()
{
    RefreshServerBar();
    CVolmira wizard;
    wizard.SetFromAdd();
    wizard.SetExchangeSrvr(QStringLiteral("abc"));
    if (!wizard.Scan())
        return;
    RefreshServerViews(1, 1);
    const QString chosen = wizard.GetExchangeSrvr();
    // The dashboard is rebuilt only if its server may be affected: the new server became the
    // default, or the name entered is that of the current one. Adding a further server without
    // making it the default leaves it alone.
    if (wizard.m_bSetAsDefault || SameServerName(chosen, g_strExchangeServer))
        RefreshDashboard(TRUE);
}

void CMainFrame::OnModifyServerSettings()
{
    if (NoCurrentServer())
        return;
    CVolmira wizard;
    wizard.SetExchangeSrvr(g_strExchangeServer);
    // The second argument is 1 only if the wizard made the server the default.
    if (wizard.AddExchangeServer())
        RefreshServerViews(1, wizard.m_bSetAsDefault ? 1 : 0);
}

void CMainFrame::OnConfigureSqlServer()
{
    {
        // The wizard is destroyed at the end of this block, before the settings it may have
        // changed are read again.
        CVolmira wizard;
        wizard.SetExchangeSrvr(g_strExchangeServer);
        wizard.ShowSQLServerConfig();
        if (!wizard.ConfigureSQLServer())
            return;
    }
    // Reading stores the new values, and only then can EnsureConnection use them. The views are
    // refreshed even if either step fails.
    if (RereadServerSettings())
        EnsureConnection();
    RefreshServerViews(1, 0);
    RefreshDashboard(TRUE);
}

void CMainFrame::OnMailServerSettings()
{
    // Tested here instead of through NoCurrentServer, because this command goes on to the add
    // wizard after the message.
    if (g_strExchangeServer.isEmpty()) {
        ShowProductMessage(QStringLiteral("Please register exchange server."), MB_ICONINFORMATION);
        OnAddExchangeServer();
        return;
    }
    RefreshServerBar();
    if (!m_plugins.runMailSettingsDialog) {
        NotAvailable();
        return;
    }
    if (m_plugins.runMailSettingsDialog(*this))
        RefreshServerViews(1, 0);
}

int CMainFrame::CheckIisLogComponent()
{
    // The IIS logs are read by the program's own reader: there is nothing to install.
    return 1;
}

void CMainFrame::OnVisitHomepage()
{
    RefreshServerBar();
    QDesktopServices::openUrl(QUrl(ProductPageUrl()));
}
