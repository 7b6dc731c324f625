#pragma once
// The program's one top-level window: menu bar, status bar and the main view, and the hub of
// the program's state (current view and tag, server settings, connection, filter, header).

#include "app/FrameConnection.h"
#include "data/ServerSettings.h"
#include "data/MorvikODBCRecordSet.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/ViewHost.h"

#include <QString>
#include <memory>

class CInstanceWindowServer;
class CMorvikTessarinView;
class CView;
class QLabel;

class CMainFrame : public CFrameWnd, public IViewHost
{
public:
    CMainFrame();
    ~CMainFrame() override;

    // Window creation: look, menu bar, status bar, main view. 0, or -1 on failure.
    int Create();

    // Commands.
    void OnAddExchangeServer();
    void OnScanNow();
    void OnSave();
    void OnPrint();
    void OnPrintPreview();
    void OnRefresh();
    void OnGroupByBox();
    void OnFilter();
    void OnSchedule();
    void OnDeleteRecords();
    void OnMailServerSettings();
    void OnHelp();
    void OnVisitHomepage();
    void OnApplicationLook(UINT id);

    // UWM_TAB_CHANGED: 1, or 0 when the settings check failed.
    LRESULT OnTabChanged(int tag);
    // Sends UWM_RELOAD_REPORT (1, current tag) to the current tag's view.
    void ReloadCurrentView();

    QString GetLastScanText() const { return m_strLastScan; }

    // What the views ask of the frame.
    CMsgWnd* FrameWindow() override { return this; }
    void SaveReport() override { OnSave(); }
    void PrintReport() override { OnPrint(); }
    void ChangeFilter() override { OnFilter(); }
    void RegisterServer() override { OnAddExchangeServer(); }
    QString CurrentServer() const override;
    QString LastScanText() const override { return m_strLastScan; }
    void RegisterView(CView* view, int tag) override;
    CView* FindView(int tag) const override;
    CMorvikTessarinView* MainView() const { return m_pMainView; }
    QLabel* StatusLink() const { return m_pStatusLink; }

    // Brings the window to the front (restoring it when minimised); a hidden frame stays hidden.
    void BringToFront();

    // The report connection and its settings.
    void StoreConnectionSettings(const QString& server, int loginMode, const QString& login, const QString& password,
                                 const QString& database, int connectionTimeout, int queryTimeout)
    {
        m_connection.StoreConnectionSettings(server, loginMode, login, password, database, connectionTimeout, queryTimeout);
    }
    BOOL EnsureConnection() { return m_connection.EnsureConnection(); }
    BOOL BuildReportConnection(const QString& server, const QString& login, const QString& password,
                               const QString& database, int loginMode)
    {
        return m_connection.BuildReportConnection(server, login, password, database, loginMode);
    }

    int m_bGroupByBox = 1;
    int m_bScheduledRun = 0;
    QString m_strLastScan;
    QString m_strServerDomain;
    CView* m_pCurrentView = nullptr;
    int m_nCurrentTag = 57;
    int m_nLoadTag = 0;
    int m_nLastTag = 0;
    int m_bBuiltinReportSelected = 0;
    QString m_strRunningSchedule;
    int m_bEmailFlowLoaded = 0;
    int m_bGeneralReportsLoaded = 0;
    int m_bOwaLoaded = 0;
    int m_bFoldersLoaded = 0;
    int m_bDashboardChanged = 0;
    int m_nSelectedBuiltinReport = 0;
    ServerSettings m_serverSettings;
    CMorvikODBCRecordSet m_db;
    CFrameConnection m_connection{m_db};

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void BuildMenus();
    void BuildStatusBar();
    void RefreshServerBar();
    // Sends to the view of a tag and makes it current; false when the tag has no view.
    bool SendToTagView(int tag, UINT message, WPARAM wParam, LPARAM lParam);
    CMsgWnd* CommandTarget() const;
    bool NoCurrentServer();

    CMorvikTessarinView* m_pMainView = nullptr;
    QLabel* m_pStatusLink = nullptr;
    std::unique_ptr<CInstanceWindowServer> m_instanceServer;
};
