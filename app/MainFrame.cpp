#include "app/MainFrame.h"

#include "app/MainView.h"
#include "app/TessarinApp.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/InstanceProbe.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/Registry.h"
#include "setupwizard/Volmira.h"
#include "ui/DlgTopServer.h"
#include "platform/ui/VisualManagers.h"
#include "views/analysis/DashView.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QUrl>

namespace {
const char* const kProductPage = "https://www.tolvane.example/tessarin/";
}

CMainFrame::CMainFrame()
{
    setWindowTitle(ProductName());
    theApp.m_nAppLook = GetRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), 214);

    OnMessage(UWM_ARE_YOU_ME, [](WPARAM, LPARAM) { return static_cast<LRESULT>(UWM_ARE_YOU_ME); });
    OnMessage(UWM_IS_SCHDULE, [](WPARAM, LPARAM) { return static_cast<LRESULT>(UWM_IS_SCHDULE); });
    OnMessage(UWM_TAB_CHANGED, [this](WPARAM w, LPARAM) { return OnTabChanged(static_cast<int>(static_cast<LPARAM>(w))); });
    // The attachment commands only flash the wait cursor when they reach the frame.
    for (UINT m : {UWM_OPEN_ATTACHMENT, UWM_SAVE_ATTACHMENT}) {
        OnMessage(m, [](WPARAM, LPARAM) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            QApplication::restoreOverrideCursor();
            return LRESULT(0);
        });
    }
    OnMessage(UWM_FOLDER_NODE_OPEN, [](WPARAM, LPARAM) { return LRESULT(0); });
}

CMainFrame::~CMainFrame() = default;

QString CMainFrame::CurrentServer() const
{
    return g_strExchangeServer;
}

void CMainFrame::RegisterView(CView* view, int tag)
{
    theApp.RegisterView(view, tag);
}

CView* CMainFrame::FindView(int tag) const
{
    return theApp.FindView(tag);
}

int CMainFrame::Create()
{
    OnApplicationLook(static_cast<UINT>(theApp.m_nAppLook));
    BuildMenus();
    BuildStatusBar();
    if (!theApp.IsScheduledRun())
        setMinimumSize(890, 660);

    m_pMainView = new CMorvikTessarinView();
    m_pMainView->setParent(this);
    m_pMainView->SetViewHost(this);
    if (m_pMainView->OnCreate() != 0)
        return -1;
    setCentralWidget(m_pMainView);

    m_instanceServer = std::make_unique<CInstanceWindowServer>(this, [this]() { BringToFront(); });
    resize(1000, 720);
    return 0;
}

void CMainFrame::BuildMenus()
{
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    AddMenuCommand(file, ID_ADD_EXCHANGE_SERVER, QStringLiteral("Add Exchange Server..."), QStringLiteral("Register Exchange Server"));
    AddMenuCommand(file, ID_SCAN_NOW, QStringLiteral("Scan Now..."), QStringLiteral("Scan now for exchnage server"));
    file->addSeparator();
    AddMenuCommand(file, ID_SAVE_REPORT, QStringLiteral("Save"), QStringLiteral("Save report"));
    AddMenuCommand(file, ID_PRINT_PREVIEW_REPORT, QStringLiteral("Print Preview"), QStringLiteral("Preview report"));
    AddMenuCommand(file, ID_PRINT_REPORT, QStringLiteral("Print"), QStringLiteral("Print report"), QKeySequence(QStringLiteral("Ctrl+P")));
    file->addSeparator();
    AddMenuCommand(file, ID_APP_EXIT, QStringLiteral("Exit"), QStringLiteral("Quit the application; prompts to save documents"),
                   QKeySequence(QStringLiteral("Alt+F4")));

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    AddMenuCommand(view, ID_REFRESH, QStringLiteral("Refresh"), QStringLiteral("Refresh view"), QKeySequence(Qt::Key_F5));
    AddMenuCommand(view, ID_VIEW_STATUS_BAR, QStringLiteral("&Status Bar"), QStringLiteral("Show or hide the status bar"));
    AddMenuCommand(view, ID_GROUP_BY_BOX, QStringLiteral("Group By Box"), QStringLiteral("Group by box"));
    AddMenuCommand(view, ID_FILTER, QStringLiteral("Filter..."), QStringLiteral("Set filter to generate report"));
    QMenu* looks = view->addMenu(QStringLiteral("&Application Look"));
    const struct { UINT id; const char* text; } lookItems[] = {
        {210, "Windows &2000"}, {211, "Office &XP"}, {212, "&Windows XP"}, {213, "Office 200&3"},
        {214, "Visual Studio.NET 200&5"}, {215, "&Blue Style"}, {216, "B&lack Style"}, {217, "&Silver Style"},
        {218, "&Aqua Style"},
    };
    for (const auto& item : lookItems) {
        AddMenuCommand(looks, item.id, QString::fromLatin1(item.text));
        const UINT id = item.id;
        OnCommand(id, [this, id]() { OnApplicationLook(id); });
        OnUpdateCommand(id, [id](CCmdUI& ui) { ui.SetRadio(static_cast<UINT>(theApp.m_nAppLook) == id); });
    }

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    AddMenuCommand(tools, ID_SCHEDULE, QStringLiteral("Schedule"), QStringLiteral("Create schedule to scan exchange server"));
    AddMenuCommand(tools, ID_DELETE_RECORDS, QStringLiteral("Delete Records..."), QStringLiteral("Delete database record"));
    AddMenuCommand(tools, ID_MAIL_SERVER_SETTINGS, QStringLiteral("Mail Server Settings..."), QStringLiteral("Set email server setting"));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    AddMenuCommand(help, ID_HELP, QStringLiteral("Help"), QStringLiteral("Help"), QKeySequence(Qt::Key_F1));
    AddMenuCommand(help, ID_VISIT_HOMEPAGE, QStringLiteral("Visit Software Homapage"));
    help->addSeparator();
    AddMenuCommand(help, ID_APP_ABOUT, QStringLiteral("&About Tolvane Tessarin..."), QStringLiteral("Display program information"));

    OnCommand(ID_ADD_EXCHANGE_SERVER, [this]() { OnAddExchangeServer(); });
    OnCommand(ID_SCAN_NOW, [this]() { OnScanNow(); });
    OnCommand(ID_SAVE_REPORT, [this]() { OnSave(); });
    OnCommand(ID_PRINT_PREVIEW_REPORT, [this]() { OnPrintPreview(); });
    OnCommand(ID_PRINT_REPORT, [this]() { OnPrint(); });
    OnCommand(ID_FILE_PRINT, [this]() { OnPrint(); });
    OnCommand(ID_APP_EXIT, [this]() { close(); });
    OnCommand(ID_VIEW_STATUS_BAR, [this]() { statusBar()->setVisible(!statusBar()->isVisible()); });
    OnCommand(ID_REFRESH, [this]() { OnRefresh(); });
    OnCommand(ID_GROUP_BY_BOX, [this]() { OnGroupByBox(); });
    OnCommand(ID_FILTER, [this]() { OnFilter(); });
    OnCommand(ID_SCHEDULE, [this]() { OnSchedule(); });
    OnCommand(ID_DELETE_RECORDS, [this]() { OnDeleteRecords(); });
    OnCommand(ID_MAIL_SERVER_SETTINGS, [this]() { OnMailServerSettings(); });
    OnCommand(ID_HELP, [this]() { OnHelp(); });
    OnCommand(ID_VISIT_HOMEPAGE, [this]() { OnVisitHomepage(); });
    OnCommand(ID_STATUS_LINK, [this]() { OnVisitHomepage(); });
    OnCommand(ID_APP_ABOUT, []() { theApp.OnAppAbout(); });

    OnUpdateCommand(ID_VIEW_STATUS_BAR, [this](CCmdUI& ui) { ui.SetCheck(statusBar()->isVisible() ? 1 : 0); });
    OnUpdateCommand(ID_REFRESH, [this](CCmdUI& ui) {
        const int t = m_nCurrentTag;
        ui.Enable((t >= 1 && t <= 19) || (t >= 30 && t <= 36) || (t >= 50 && t <= 54) || t == 56 || t == 57);
    });
    OnUpdateCommand(ID_GROUP_BY_BOX, [this](CCmdUI& ui) {
        const int t = m_nCurrentTag;
        ui.Enable((t >= 1 && t <= 19) || (t >= 30 && t <= 36) || (t >= 50 && t <= 52));
        ui.SetCheck(m_bGroupByBox);
    });
    OnUpdateCommand(ID_SAVE_REPORT, [this](CCmdUI& ui) {
        const int t = m_nCurrentTag;
        ui.Enable((t >= 1 && t <= 19) || (t >= 30 && t <= 36) || (t >= 50 && t <= 52) || t == 56 || t == 57);
    });
    auto printState = [this](CCmdUI& ui) {
        const int t = m_nCurrentTag;
        ui.Enable(t != 53 && t != 54 && t != -1);
    };
    OnUpdateCommand(ID_PRINT_REPORT, printState);
    OnUpdateCommand(ID_FILE_PRINT, printState);
    OnUpdateCommand(ID_PRINT_PREVIEW_REPORT, printState);
    OnUpdateCommand(ID_FILTER, [this](CCmdUI& ui) {
        const int t = m_nCurrentTag;
        ui.Enable(t != -1 && t != 53 && t != 54 && !(t == 56 && !m_bBuiltinReportSelected));
    });
}

void CMainFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->addWidget(new QLabel(QStringLiteral("         "), bar));
    m_pStatusLink = new QLabel(bar);
    m_pStatusLink->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(QLatin1String(kProductPage)));
    m_pStatusLink->setToolTip(QStringLiteral("Link to website"));
    m_pStatusLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    QObject::connect(m_pStatusLink, &QLabel::linkActivated, this, [this](const QString&) { WindowProc(WM_COMMAND, ID_STATUS_LINK, 0); });
    bar->addWidget(m_pStatusLink);
    bar->addWidget(new QLabel(QStringLiteral("             "), bar));
    for (const char* pane : {"CAP", "NUM", "SCRL"}) {
        auto* label = new QLabel(QString::fromLatin1(pane), bar);
        label->setEnabled(false);
        bar->addPermanentWidget(label);
    }
}

void CMainFrame::OnApplicationLook(UINT id)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    theApp.m_nAppLook = static_cast<int>(id);
    SetVisualManagerOfLook(id);
    WriteRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), theApp.m_nAppLook);
    QApplication::restoreOverrideCursor();
}

void CMainFrame::RefreshServerBar()
{
    if (m_pMainView && m_pMainView->GetServerBar())
        m_pMainView->GetServerBar()->ShowCurrentServer();
}

bool CMainFrame::NoCurrentServer()
{
    if (!g_strExchangeServer.isEmpty())
        return false;
    ShowProductMessage(QStringLiteral("Please register exchange server."), MB_ICONINFORMATION);
    return true;
}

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

CMsgWnd* CMainFrame::CommandTarget() const
{
    if (m_pCurrentView != nullptr)
        return m_pCurrentView;
    // The frame's active view: the view of the main tab strip's active tab.
    if (m_pMainView != nullptr)
        return dynamic_cast<CMsgWnd*>(m_pMainView->GetTabWnd()->GetActiveWnd());
    return nullptr;
}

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
    // The loading of each tab's report arrives with the analysis, folder and report views.
    switch (tag) {
    case TAG_SCHEDULE:
        SendToTagView(TAG_SCHEDULE, UWM_REFRESH_SCHEDULES, 0, 0);
        break;
    default:
        break;
    }
    UpdateCommandUI();
    return 1;
}

void CMainFrame::ReloadCurrentView()
{
    CMsgWnd* target = theApp.FindView(m_nCurrentTag);
    if (target == nullptr)
        target = CommandTarget();
    SendMessage(target, UWM_RELOAD_REPORT, 1, m_nCurrentTag);
}

void CMainFrame::OnAddExchangeServer()
{
    RefreshServerBar();
    CVolmira wizard;
    wizard.SetFromAdd();
    wizard.SetExchangeSrvr(QStringLiteral("abc"));
    wizard.Scan();
}

void CMainFrame::OnScanNow()
{
    if (NoCurrentServer())
        return;
    RefreshServerBar();
}

void CMainFrame::OnSave()
{
    RefreshServerBar();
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

void CMainFrame::OnRefresh()
{
    RefreshServerBar();
    if (CView* view = theApp.FindView(m_nCurrentTag)) {
        const bool dashboard = dynamic_cast<CExchDashView*>(view) != nullptr;
        SendMessage(view, UWM_RELOAD_REPORT, dashboard ? 1 : 0, m_nCurrentTag);
        return;
    }
    SendMessage(CommandTarget(), UWM_RELOAD_REPORT, 1, m_nCurrentTag);
}

void CMainFrame::OnGroupByBox()
{
    m_bGroupByBox = !m_bGroupByBox;
    if (m_pCurrentView != nullptr)
        SendMessage(m_pCurrentView, UWM_TOGGLE_GROUP_BY_BOX, 0, 0);
}

void CMainFrame::OnFilter()
{
    RefreshServerBar();
    if (m_nCurrentTag == -1) {
        ShowMessageBoxEx(this, QStringLiteral("Please select options before filtering."), ProductName(), MB_ICONINFORMATION);
        return;
    }
    // The filter sheets arrive with the report filters.
}

void CMainFrame::OnSchedule()
{
    if (m_nCurrentTag == TAG_SCHEDULE)
        return;
    if (NoCurrentServer())
        return;
    if (m_pMainView != nullptr)
        m_pMainView->GetTabWnd()->SetActiveTab(6);
    OnTabChanged(TAG_SCHEDULE);
}

void CMainFrame::OnDeleteRecords()
{
    if (NoCurrentServer())
        return;
    RefreshServerBar();
}

void CMainFrame::OnMailServerSettings()
{
    RefreshServerBar();
}

void CMainFrame::OnHelp()
{
    RefreshServerBar();
    const QString helpFile = GetModuleFolder() + QStringLiteral("Tolvane Tessarin.chm");
    if (!QFile::exists(helpFile)) {
        ShowProductMessage(QStringLiteral("Tolvane Tessarin.chm not found."), MB_ICONINFORMATION);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile));
}

void CMainFrame::OnVisitHomepage()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kProductPage)));
}

void CMainFrame::BringToFront()
{
    if (!isVisible())
        return;
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (!m_bScheduledRun &&
        ShowMessageBoxEx(this, QStringLiteral("Are you sure you want to close Tolvane Tessarin?"), windowTitle(), 36) != IDYES) {
        e->ignore();
        return;
    }
    e->accept();
}

bool CMainFrame::event(QEvent* e)
{
    // A double click on the caption lets the current view recompute its layout.
    if (e->type() == QEvent::NonClientAreaMouseButtonDblClick && m_pCurrentView != nullptr)
        SendMessage(m_pCurrentView, UWM_CAPTION_DBLCLICK, 0, m_nCurrentTag);
    return CFrameWnd::event(e);
}
