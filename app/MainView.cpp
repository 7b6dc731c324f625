/*
 * Builds the main window's tabbed view. The constructor makes the server bar but keeps it hidden;
 * OnCreate, once the base class has succeeded, gives it the view host, shows it and adds the
 * report tabs. The last number of each AddView call is the tag that finds the view again, as
 * FindView(56) does for the mailbox reports.
 */
#include "app/MainView.h"

#include "app/HomeView.h"
#include "app/TessarinApp.h"
#include "mapi/ExchangeSessions.h"
#include "platform/ui/ViewHost.h"
#include "scheduling/CurrentSettingView.h"
#include "ui/DlgTopServer.h"
#include "views/analysis/DashView.h"
#include "views/analysis/FolderAnalysisView.h"
#include "views/analysis/TrafficAnalysisView.h"
#include "views/builtin/BuiltinReportsView.h"

#include "platform/ui/ImageList.h"

CMorvikTessarinView::CMorvikTessarinView()
{
    m_wndTabs->EnableReportButtons(true);
    m_pTopServer = new CDlgTopServer(this);
    m_pTopServer->hide();
    // The inherited pointer and the typed one name the same object, so OnCreate can use either.
    m_pServerBar = m_pTopServer;
}

int CMorvikTessarinView::OnCreate()
{
    if (CCommonBaseView::OnCreate() != 0)
        return -1;
    m_pTopServer->SetViewHost(ViewHost());
    m_pTopServer->ShowCurrentServer();
    m_pServerBar->show();
    m_bServerBar = 1;
    m_wndTabs->SetImageList(LoadBitmapResource(453), 16, Qt::white);
    AddView(RUNTIME_VIEW(CExchDashView), QStringLiteral("Dash View"), 6, 57);
    AddView(RUNTIME_VIEW(CHomeView), QStringLiteral("Settings"), 7, 54);
    AddView(RUNTIME_VIEW(CTrafficAnalysisView), QStringLiteral("E-Mail Flow"), 1, 50);
    AddView(RUNTIME_VIEW(CFolderAnalysisView), QStringLiteral("Mailbox Folders"), 2, 51);
    AddView(RUNTIME_VIEW(COWAAnalysisView), QStringLiteral("OWA Reports"), 3, 52);
    AddView(RUNTIME_VIEW(CBuiltinReportsView), QStringLiteral("General Reports"), 4, 56);
    AddView(RUNTIME_VIEW(CCurrentSettingView), QStringLiteral("Schedule"), 5, 53);
    // The mailbox reports find the current server's mailbox session open.
    if (auto* reports = ViewHost() ? dynamic_cast<CBuiltinReportsView*>(ViewHost()->FindView(56)) : nullptr)
        reports->SetSessionOpener([](const QString& server) { GetExchangeSession(server, true); });
    // Set only after the tabs are added; a failed base creation returns earlier and leaves it as
    // it was.
    theApp.m_pMainView = this;
    LayoutChildren();
    return 0;
}
