#pragma once
// What the code below the application asks of the main frame beyond IViewHost: the frame's
// records (report connection, filter, server settings, report header, shared flags), the
// repair of a missing connection, the facts of a scheduled run, the current server's state
// and the commands that views, panes and dialogs start. CMainFrame implements it. A view
// reaches it through its host (MainFrameOf); the frame hands it to the builders, sheets and
// writers it calls, and they pass it on.
//
// Everything here is for the GUI thread, except where a line says otherwise.

#include "data/FrameRecords.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"
#include "platform/win/WinTypes.h"

#include <QDateTime>
#include <QString>

class CFilter;
class CMorvikODBCRecordSet;
class CTreeCtrl;
class IReportGrid;
class QWidget;
struct ReportHeader;
struct ServerSettings;

// The frame's members that views and dialogs read and set, under the names they have there.
struct FrameFlags
{
    int m_bScheduledRun = 0;          // a scheduled report run: no box, lines go to the log
    int m_nCurrentTag = 57;           // tag of the current view (-1: none)
    int m_nLastTag = 0;               // last activated tab or leaf; the grid menu only on 51
    int m_bGroupByBox = 1;
    int m_bBuiltinReportSelected = 0; // "Filter..." on General Reports waits for it
    int m_nSelectedBuiltinReport = 0; // stored by General Reports on UWM_FILTER_QUERY
    int m_bDashboardChanged = 0;      // the dashboard reloads its tiles when set, then clears it
    // Set when the tab was loaded; a server change clears the first three.
    int m_bEmailFlowLoaded = 0;
    int m_bGeneralReportsLoaded = 0;
    int m_bOwaLoaded = 0;
    int m_bFoldersLoaded = 0;
    SelectedNodeInfo m_selectedNode;
    // Mailbox Folders: the tree whose clicked item the folder-messages worker lists, and the
    // grid it lists into (set by the folder view and the tree control before the request).
    CTreeCtrl* m_pFolderTree = nullptr;
    IReportGrid* m_pFolderGrid = nullptr;
};

class IMainFrame : public IViewHost
{
public:
    // The frame's records. The workers use them under the frame's lock while a query runs.
    virtual CMorvikODBCRecordSet& Database() = 0;
    virtual CFilter& Filter() = 0;
    virtual ServerSettings& Settings() = 0;
    virtual FrameFlags& Flags() = 0;
    // The current server's domain (line 6 of its settings file), empty when unknown.
    virtual QString CurrentDomain() const = 0;

    // True in both unattended runs (scan and report schedule); no box may wait for a person.
    virtual bool IsScheduledRun() const = 0;
    // Adds a line to the run's schedule log (append 0 starts the log afresh); nothing in an
    // interactive run. Any thread.
    virtual void WriteScheduleLog(const QString& text, int append) = 0;
    // The report schedule being run, empty outside a scheduled report run.
    virtual QString GetRunningScheduleName() const = 0;

    // The report connection: stored settings, opening, and the program's repair of a missing
    // connection. CheckServerSettings: when the server's settings were not read, asks
    // "Database not found. Please configure database.", runs the set-up wizard on Yes and reads
    // the settings again; false when the user declined or did not finish. ProbeConnection:
    // "Select 1", and a reconnect when it fails; false when the connection cannot be made
    // (the failure has been shown).
    virtual void StoreConnectionSettings(const QString& server, int loginMode, const QString& login,
                                         const QString& password, const QString& database, int connectionTimeout,
                                         int queryTimeout) = 0;
    virtual BOOL EnsureConnection() = 0;
    virtual bool CheckServerSettings() = 0;
    virtual bool ProbeConnection() = 0;

    // The header of the report about to be built (type: leaf tag, folder kind or report id;
    // viewTag 50, 51, 52 or 56), and a copy of it for printing and export.
    virtual void SetReportHeader(int type, int viewTag) = 0;
    virtual void GetReportHeader(ReportHeader& out) const = 0;

    // The current server.
    virtual QString GetLastScanDate() = 0; // from the database; also kept as LastScanText
    virtual void SelectExchangeServer(const QString& server) = 0;
    // After a change of the server or its registration: statusArgument 0 rebuilds the home
    // page's groups, 1 refreshes them; refillList 1 rereads the registered servers.
    virtual void RefreshServerViews(int statusArgument, int refillList) = 0;
    // The server that was current before the last switch (the server bar puts it back when it
    // refuses a server).
    virtual QString PreviousServer() const = 0;
    virtual void SetPreviousServer(const QString& server) = 0;
    // The server bar shows the current server.
    virtual void ShowCurrentServer() = 0;
    // The home page of the Settings tab shows the current state (0 builds its groups, 1
    // refreshes them).
    virtual void RefreshHomeStatus(int refresh) = 0;
    // rebuild: rebuild the dashboard's data first; then the dashboard reloads.
    virtual void RefreshDashboard(BOOL rebuild) = 0;
    virtual void ReloadCurrentView() = 0;
    // mode 1 every record of the current server, 2 the message and web-mail rows of the
    // period; shows its own success or failure; TRUE on success.
    virtual BOOL DeleteScanRecords(int mode, const QDateTime& from, const QDateTime& to) = 0;

    // Commands that views, panes and dialogs start.
    virtual void OnRefresh() = 0;
    virtual void OnScanNow() = 0;
    virtual void OnDeleteRecords() = 0;
    virtual void OnCreateScanSchedule(QWidget* parent) = 0;
    virtual void OnCreateReportSchedule() = 0;
    virtual void OnMailServerSettings() = 0;
    virtual void OnModifyServerSettings() = 0;
    virtual void OnConfigureSqlServer() = 0;
};

// Stores the report connection that a server's settings record names.
void StoreServerConnection(IMainFrame& frame, const ServerSettings& settings);

// The main frame behind a view's host, or null (a view on its own, as in a test).
inline IMainFrame* MainFrameOf(const CView* view)
{
    return view ? dynamic_cast<IMainFrame*>(view->ViewHost()) : nullptr;
}
