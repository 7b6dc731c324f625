/*
 * Builds the main window, routes its commands and messages to their handlers, and takes it down
 * again. The constructor registers the message handlers, and Create must follow to make the menus,
 * status bar and main view. Menu items, shortcuts and the status bar link carry only a command id,
 * and one table of handlers serves them. The look and the window placement live in the registry,
 * and a scheduled run changes neither. Closing can still be refused until the placement is stored;
 * the destructor then waits for the workers before it closes the database.
 */
#include "app/MainFrame.h"

#include "app/HomeOptionView.h"
#include "app/HelpViewer.h"
#include "app/HomeView.h"
#include "app/MainView.h"
#include "app/TessarinApp.h"
#include "data/CancelFlag.h"
#include "platform/ui/KeyboardLocks.h"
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
#include <QPrintPreviewDialog>
#include <QThread>
#include <QTimer>
#include <QStatusBar>
#include <QUrl>

QString ProductPageUrl()
{
    return GetRegistryString(SettingsRegistryKey(), QStringLiteral("ProductPage"),
                             QStringLiteral("https://www.tolvane.example/tessarin/"));
}

CMainFrame::CMainFrame()
{
    setWindowTitle(ProductName());
    // Only read here; Create applies it. The number is the command id of a look in the View menu,
    // so the default 214 is the "Visual Studio.NET 2005" entry.
    theApp.m_nAppLook = GetRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), 214);
    // Setting a parent without flags would turn the dialog into a plain child widget drawn inside
    // the frame, so its own window flags are passed along. As a member it is destroyed before the
    // frame's base class deletes its children, so it is not deleted twice.
    m_dlgWait.setParent(this, m_dlgWait.windowFlags());
    InstallFramePlugins(m_plugins, *this);

    // Each of these two queries is answered with its own message number, so the sender can tell a
    // real answer from a plain 0 or 1.
    OnMessage(UWM_ARE_YOU_ME, [](WPARAM, LPARAM) { return static_cast<LRESULT>(UWM_ARE_YOU_ME); });
    OnMessage(UWM_IS_SCHDULE, [](WPARAM, LPARAM) { return static_cast<LRESULT>(UWM_IS_SCHDULE); });
    OnMessage(UWM_TAB_CHANGED, [this](WPARAM w, LPARAM) { return OnTabChanged(static_cast<int>(static_cast<LPARAM>(w))); });
    OnMessage(UWM_LOAD_TRAFFIC_SUMMARY, [this](WPARAM w, LPARAM l) { return OnLoadTrafficSummary(w, l); });
    OnMessage(UWM_LOAD_TRAFFIC_DETAIL, [this](WPARAM w, LPARAM l) { return OnLoadTrafficDetail(w, l); });
    OnMessage(UWM_LOAD_FOLDER_TREE, [this](WPARAM w, LPARAM) { return OnLoadFolderTree(w); });
    OnMessage(UWM_LOAD_FOLDER_MESSAGES, [this](WPARAM, LPARAM) { return OnLoadFolderMessages(); });
    OnMessage(UWM_SETUP_MESSAGE_LIST, [this](WPARAM, LPARAM l) { return OnSetupMessageList(l); });
    OnMessage(UWM_CANCEL_WAIT, [this](WPARAM, LPARAM) { return OnCancelWait(); });
    // The grid travels as a bare number that carries no type. The sender must pack it as
    // IReportGrid here and as CGridCtrl in the next message, since a pointer to another base of
    // the same object may be a different address.
    OnMessage(UWM_SAVE_REPORT_AS, [this](WPARAM w, LPARAM l) {
        return SaveReportAs(FromParam<IReportGrid>(w), static_cast<int>(l));
    });
    OnMessage(UWM_SAVE_SCHEDULED_REPORT, [this](WPARAM w, LPARAM l) {
        return SaveScheduledReport(FromParam<CGridCtrl>(w), static_cast<int>(l));
    });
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

CMainFrame::~CMainFrame()
{
    // No worker may outlive the records it reads.
    g_bCancelRequested = true;
    // The cancel flag is raised first so that workers watching it can end early. The wait has no
    // time limit, and the database is closed only after the last thread has ended.
    for (QThread* t : m_workers)
        t->wait();
    if (m_db.IsOpen())
        m_db.Close();
}

QString CMainFrame::CurrentServer() const
{
    // The server and domain names are program globals, not frame members, so code that changes
    // them directly is seen here at once.
    return g_strExchangeServer;
}

QString CMainFrame::CurrentDomain() const
{
    return g_strDomainName;
}

bool CMainFrame::IsScheduledRun() const
{
    return theApp.IsScheduledRun();
}

void CMainFrame::WriteScheduleLog(const QString& text, int append)
{
    theApp.WriteScheduleLog(text, append);
}

QString CMainFrame::PreviousServer() const
{
    return g_strPreviousServer;
}

void CMainFrame::SetPreviousServer(const QString& server)
{
    g_strPreviousServer = server;
}

void CMainFrame::RefreshHomeStatus(int refresh)
{
    // The cast gives null when the Settings tab has no view, and the request is then dropped.
    if (auto* settings = dynamic_cast<CHomeView*>(theApp.FindView(TAG_SETTINGS)))
        settings->HomePage()->RefreshStatus(refresh);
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
    // An unattended run shows the stored look and stores nothing: it changes no setting.
    if (theApp.IsScheduledRun())
        ShowApplicationLook(static_cast<UINT>(theApp.m_nAppLook));
    else
        OnApplicationLook(static_cast<UINT>(theApp.m_nAppLook));
    // The menus must exist before SetMenuImages, which looks up their actions by command id to
    // give them icons.
    BuildMenus();
    BuildStatusBar();
    if (!SetMenuImages())
        return -1;

    m_pMainView = new CMorvikTessarinView();
    m_pMainView->setParent(this);
    // The host is set before OnCreate, so the view can already reach the frame while it builds
    // itself. If OnCreate fails, the frame is left without a central widget and the caller gets
    // -1.
    m_pMainView->SetViewHost(this);
    if (m_pMainView->OnCreate() != 0)
        return -1;
    setCentralWidget(m_pMainView);
    // Needs the central widget in place, because the window's size hint is worked out from it. The
    // minimum set here is also the lower bound of the starting size below.
    FitMinimumSize();

    m_instanceServer = std::make_unique<CInstanceWindowServer>(this, [this]() { BringToFront(); });
    // The default size comes first and a stored placement then replaces it. With a minimum of 1040
    // x 660, for example, the window starts at 1040 x 720 when nothing is stored.
    resize(QSize(1000, 720).expandedTo(minimumSize()));
    LoadWindowPlacement();
    return 0;
}

void CMainFrame::FitMinimumSize()
{
    if (theApp.IsScheduledRun())
        return;
    // The main view asks for the width of its tab strip and server bar in the fonts used here.
    setMinimumSize(QSize(890, 660).expandedTo(QMainWindow::minimumSizeHint()));
}

bool CMainFrame::SetMenuImages()
{
    if (!CreateImageList16(m_imlMenu, 428))
        return false;
    const struct { UINT id; int image; } images[] = {
        {ID_ADD_EXCHANGE_SERVER, 3}, {ID_SCAN_NOW, 4}, {ID_SAVE_REPORT, 5}, {ID_PRINT_PREVIEW_REPORT, 6},
        {ID_PRINT_REPORT, 7}, {ID_REFRESH, 8}, {ID_APP_EXIT, 9}, {ID_FILTER, 10}, {ID_SCHEDULE, 11},
        {ID_DELETE_RECORDS, 12}, {ID_MAIL_SERVER_SETTINGS, 13}, {ID_HELP, 14}, {ID_APP_ABOUT, 15},
    };
    // An id without a menu action is skipped, so only a failed image list makes this function
    // return false.
    for (const auto& item : images)
        if (QAction* action = CommandAction(item.id))
            action->setIcon(m_imlMenu.GetIcon(item.image));
    return true;
}

void CMainFrame::LoadWindowPlacement()
{
    if (theApp.IsScheduledRun())
        return;
    // The geometry is binary data, kept as Base64 so that it fits a registry string. A missing
    // value decodes to an empty array, and the window keeps the size Create gave it.
    const QByteArray stored = QByteArray::fromBase64(
        GetRegistryString(WorkspaceRegistryKey(), QStringLiteral("WindowPlacement")).toLatin1());
    // A placement off every screen of this display comes back on the nearest one.
    if (!stored.isEmpty())
        restoreGeometry(stored);
}

void CMainFrame::StoreWindowPlacement() const
{
    if (theApp.IsScheduledRun())
        return;
    WriteRegistryString(WorkspaceRegistryKey(), QStringLiteral("WindowPlacement"), QString::fromLatin1(saveGeometry().toBase64()));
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
        // The handlers run long after this loop and its local table are gone, so they capture a
        // copy of the id and not the item.
        const UINT id = item.id;
        OnCommand(id, [this, id]() { OnApplicationLook(id); });
        // The id is compared with the look in use at each update, so the mark moves to the new
        // entry without further work.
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
    // Exit goes through close(), so closeEvent asks its question and stores the placement here
    // too.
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
    for (UINT id : {ID_REFRESH, ID_GROUP_BY_BOX, ID_SAVE_REPORT, ID_PRINT_REPORT, ID_FILE_PRINT, ID_PRINT_PREVIEW_REPORT,
                    ID_FILTER}) {
        // The rule is worked out again at each update from the tag and report selection of that
        // moment, so switching tabs needs no call to enable or disable these commands.
        OnUpdateCommand(id, [this, id](CCmdUI& ui) {
            ui.Enable(IsFrameCommandEnabled(id, m_nCurrentTag, m_bBuiltinReportSelected));
            if (id == ID_GROUP_BY_BOX)
                ui.SetCheck(m_bGroupByBox);
        });
    }
}

void CMainFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->addWidget(new QLabel(QStringLiteral("         "), bar));
    m_pStatusLink = new QLabel(bar);
    m_pStatusLink->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(ProductPageUrl()));
    m_pStatusLink->setToolTip(QStringLiteral("Link to website"));
    m_pStatusLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The label does not open the link itself. The click becomes an ordinary command, which ends
    // in the same handler as the homepage entry of the Help menu; the link text is ignored.
    QObject::connect(m_pStatusLink, &QLabel::linkActivated, this, [this](const QString&) { WindowProc(WM_COMMAND, ID_STATUS_LINK, 0); });
    bar->addWidget(m_pStatusLink);
    bar->addWidget(new QLabel(QStringLiteral("             "), bar));
    // UpdateLockPanes relies on this order and on there being exactly three panes. They start as
    // greyed names and stay so where the lock keys cannot be read.
    for (const char* pane : {"CAP", "NUM", "SCRL"}) {
        auto* label = new QLabel(QString::fromLatin1(pane), bar);
        label->setEnabled(false);
        bar->addPermanentWidget(label);
        m_lockPanes.push_back(label);
    }
    // The panes follow the keyboard where the display tells its lock keys (X11), at the pace
    // at which the framework refreshes its status bar when idle.
    if (!theApp.IsScheduledRun() && CurrentLockKeys()) {
        auto* timer = new QTimer(this);
        QObject::connect(timer, &QTimer::timeout, this, [this]() { UpdateLockPanes(); });
        timer->start(250);
        // Called once directly, so the panes are right before the first 250 millisecond tick.
        UpdateLockPanes();
    }
}

void CMainFrame::UpdateLockPanes()
{
    const std::optional<LockKeyState> keys = CurrentLockKeys();
    // When the keys cannot be read this time, the panes keep what they last showed.
    if (!keys || m_lockPanes.size() != 3)
        return;
    // As the framework's indicator panes do: the name while the key is on, an empty pane of
    // the same width while it is off.
    const bool on[] = {keys->caps, keys->num, keys->scroll};
    const char* const names[] = {"CAP", "NUM", "SCRL"};
    for (int i = 0; i < 3; ++i) {
        QLabel* pane = m_lockPanes[size_t(i)];
        // Set before the text is cleared, so an empty pane does not shrink and shift its
        // neighbours. Measuring on each call also follows a change of font.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QLatin1String(names[i])));
        pane->setEnabled(on[i]);
        pane->setText(on[i] ? QString::fromLatin1(names[i]) : QString());
    }
}

void CMainFrame::OnApplicationLook(UINT id)
{
    // Must come before the write, since it is what puts the new id into m_nAppLook, the value
    // stored below.
    ShowApplicationLook(id);
    WriteRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), theApp.m_nAppLook);
}

void CMainFrame::ShowApplicationLook(UINT id)
{
    // Override cursors form a stack in Qt, so each one set needs its own restore or the wait
    // cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    theApp.m_nAppLook = static_cast<int>(id);
    SetVisualManagerOfLook(id);
    QApplication::restoreOverrideCursor();
}

void CMainFrame::BringToFront()
{
    // A hidden frame, such as one still being created, is not forced onto the screen by a second
    // start.
    if (!isVisible())
        return;
    if (isMinimized())
        showNormal();
    // Raising changes only the stacking order; activating asks for the keyboard focus as well.
    raise();
    activateWindow();
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    // Closing while a report preview is open ends the preview only.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(w); preview && preview->isVisible()) {
            // The preview is dismissed as if cancelled, and the current view is told to reload
            // with the code for a finished preview. The ignored event keeps the main window open,
            // so the user has to close it again to leave.
            preview->reject();
            if (m_pCurrentView != nullptr)
                SendMessage(m_pCurrentView, UWM_RELOAD_REPORT, RELOAD_AFTER_PREVIEW, 0);
            e->ignore();
            return;
        }
    }
    // Any answer other than Yes, including dismissing the box, keeps the window open with nothing
    // stored or released.
    if (!m_bScheduledRun &&
        ShowMessageBoxEx(this, QStringLiteral("Are you sure you want to close Tolvane Tessarin?"), windowTitle(), 36) != IDYES) {
        e->ignore();
        return;
    }
    // Stored only once the close is certain, and while the window still has its size and position
    // on screen.
    StoreWindowPlacement();
    if (!theApp.IsScheduledRun()) {
        // A start from now on opens a window of its own: this instance lets its mutex go
        // first, then stops answering, so that no start hands over to a window that is going.
        theApp.OnMainWindowClosed();
        m_instanceServer.reset();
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
