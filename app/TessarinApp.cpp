#include "app/TessarinApp.h"

#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/CurrentServer.h"
#include "app/MailboxHost.h"
#include "app/ScanHost.h"
#include "gridctrl/GridCtrl.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/DiskSpace.h"
#include "platform/win/InstanceProbe.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/NamedMutex.h"
#include "platform/win/ProcessEnd.h"
#include "platform/win/Registry.h"
#include "scan/ServerSettingsReader.h"
#include "setupwizard/Volmira.h"
#include "ui/DlgTopServer.h"

#include <QApplication>
#include <QThread>

#include <cstdio>
#include <utility>

namespace {
// The two fixed tags of the program; the same in every process of the system.
const char* const kAreYouMeTag = "{6F3A2C1E-8B4D-4E7A-9C52-1D0B7E9A3F64}";
const char* const kIsScheduleTag = "{A1D4E7F2-5C3B-4A98-B6E1-07C9D2F84E35}";
// How long an interactive run may go on ending once its window has closed.
constexpr int kEndAfterWindowClosedMs = 2000;
} // namespace

QString AreYouMeMessageName()
{
    return QStringLiteral("UWM_ARE_YOU_ME-") + QLatin1String(kAreYouMeTag);
}

QString IsScheduleMessageName()
{
    return QStringLiteral("UWM_IS_SCHDULE-") + QLatin1String(kIsScheduleTag);
}

const UINT UWM_ARE_YOU_ME = RegisterWindowMessage(AreYouMeMessageName());
const UINT UWM_IS_SCHDULE = RegisterWindowMessage(IsScheduleMessageName());

QString g_strExchangeServer;
QString g_strPreviousServer;
QString g_strDomainName;

CMorvikTessarinApp theApp;

CMainFrame* GetMainFrame()
{
    return theApp.m_pMainWnd;
}

RunMode DecideRunMode(const QStringList& args)
{
    if (args.size() < 2)
        return RunMode::Interactive;
    const QString& first = args.at(1);
    if (first.startsWith(QLatin1Char('^')))
        return RunMode::ScheduledScan;
    if (first.compare(QLatin1String("\\s"), Qt::CaseInsensitive) == 0)
        return RunMode::ScheduledReport;
    return RunMode::Interactive;
}

bool IsEnoughFreeSpace(std::uint64_t freeBytes)
{
    return freeBytes / 1048576u >= 50u;
}

CMorvikTessarinApp::CMorvikTessarinApp()
{
    // The scan and the mailbox sessions reach the current server, the frame and the schedule
    // log through these.
    GetScanServices() = DefaultScanServices();
    GetMailboxServices() = DefaultMailboxServices();
}
CMorvikTessarinApp::~CMorvikTessarinApp() = default;

bool CMorvikTessarinApp::IsScheduledRun() const
{
    return DecideRunMode(m_argv) != RunMode::Interactive;
}

bool CMorvikTessarinApp::IsScheduledScanRun() const
{
    return DecideRunMode(m_argv) == RunMode::ScheduledScan;
}

BOOL CMorvikTessarinApp::HasEnoughDiskSpace()
{
    const auto freeBytes = GetDiskFreeBytes(GetModuleFolder());
    // When the file system cannot tell, nothing speaks against starting.
    if (!freeBytes)
        return TRUE;
    return IsEnoughFreeSpace(*freeBytes) ? TRUE : FALSE;
}

void CMorvikTessarinApp::RegisterView(CView* view, int tag)
{
    m_views.append(view);
    m_tags.append(tag);
}

CView* CMorvikTessarinApp::FindView(int tag) const
{
    for (qsizetype i = 0; i < m_tags.size(); ++i)
        if (m_tags.at(i) == tag)
            return m_views.at(i);
    return nullptr;
}

void CMorvikTessarinApp::ClearViewRegistry()
{
    m_views.clear();
    m_tags.clear();
    m_pMainView = nullptr;
}

void CMorvikTessarinApp::OnAppAbout()
{
    if (m_pMainView != nullptr && m_pMainView->GetServerBar() != nullptr)
        m_pMainView->GetServerBar()->ShowCurrentServer();
    CAboutDlg dlg(m_pMainWnd);
    dlg.DoModal();
}

void CMorvikTessarinApp::RouteMessagesToScheduleLog()
{
    // Nobody is there to answer a box in a scheduled run: the text goes to the schedule log
    // (and standard error) and a question counts as answered "no".
    SetMessageSink([this](const MessageRequest& r) {
        std::fprintf(stderr, "%s\n", r.text.toLocal8Bit().constData());
        if (RunHasBegun())
            WriteScheduleLog(r.text, 1);
        else if (IsScheduledRun()) // a start that ends before the frame exists (too little disk space) begins the log
            WriteScheduleLogLine(r.text, std::exchange(m_bEarlyLogLine, true) ? 1 : 0);
        return UnattendedAnswer(r.style);
    });
}

BOOL CMorvikTessarinApp::RunSingleInstanceRule()
{
    if (!IsScheduledRun()) {
        // One interactive instance per program folder and display, as Windows has one per session.
        m_instanceMutex = std::make_unique<CNamedMutex>(AreYouMeMessageName() + QLatin1Char('-') + InstanceScope());
        const DWORD err = m_instanceMutex->LastError();
        if (err == ERROR_ALREADY_EXISTS || err == ERROR_ACCESS_DENIED) {
            // Another interactive instance runs: bring its window forward and end.
            for (const QString& window : EnumInstanceWindows()) {
                LRESULT reply = 0;
                if (SendInstanceMessage(window, UWM_ARE_YOU_ME, 0, 0, 200, &reply) &&
                    reply == static_cast<LRESULT>(UWM_ARE_YOU_ME)) {
                    ActivateInstanceWindow(window);
                    break;
                }
            }
            return FALSE;
        }
        return TRUE;
    }
    m_instanceMutex = std::make_unique<CNamedMutex>(IsScheduleMessageName());
    const DWORD err = m_instanceMutex->LastError();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_ACCESS_DENIED)
        QThread::msleep(7000);
    return TRUE;
}

BOOL CMorvikTessarinApp::CreateMainFrame()
{
    auto* frame = new CMainFrame();
    m_pMainWnd = frame;
    if (frame->Create() != 0) {
        m_pMainWnd = nullptr;
        delete frame;
        return FALSE;
    }
    return TRUE;
}

BOOL CMorvikTessarinApp::InitInstance()
{
    const bool scheduled = IsScheduledRun();
    KeepSettingsUnchanged(scheduled);
    m_bEarlyLogLine = false;
    m_bLogNotWritableSaid = false;
    if (scheduled)
        RouteMessagesToScheduleLog();
    if (scheduled && !IsSafeScheduleName(ScheduleName())) {
        // The name becomes file names below the program folder; it never leaves its folder.
        ShowProductMessage(QStringLiteral("The schedule name \"%1\" is not valid.").arg(ScheduleName()), MB_ICONERROR);
        m_nExitCode = 1;
        return FALSE;
    }

    if (!HasEnoughDiskSpace()) {
        ShowProductMessage(QStringLiteral("There is not enough free disk space. Delete one or more files to free disk space and then try again."),
                           MB_ICONINFORMATION);
        m_nExitCode = scheduled ? 1 : 0;
        return FALSE;
    }
    if (!SetCompatibilityLayer()) {
        ShowProductMessage(QStringLiteral("The software is unable to set compatibility. Please set compatibility manually and then try again."),
                           MB_ICONINFORMATION);
        m_nExitCode = scheduled ? 1 : 0;
        return FALSE;
    }
    if (!RunSingleInstanceRule()) {
        m_nExitCode = 0;
        return FALSE;
    }
    // A scheduled scan shows nothing and needs none of the window: it runs on a settings
    // record of its own.
    if (IsScheduledScanRun()) {
        m_pScanRecord = std::make_unique<ServerSettings>();
        return RunScheduledScan();
    }
    if (!CreateMainFrame()) {
        m_nExitCode = scheduled ? 1 : 0;
        return FALSE;
    }

    switch (DecideRunMode(m_argv)) {
    case RunMode::ScheduledScan:
        break;
    case RunMode::ScheduledReport:
        return RunScheduledReport();
    case RunMode::Interactive:
        return InitInteractive();
    }
    return FALSE;
}

BOOL CMorvikTessarinApp::InitInteractive()
{
    CMainFrame* frame = GetMainFrame();
    // Each step below opens the connection; a server that cannot be reached is reported once.
    CFrameConnection::OneAttempt once(frame->m_connection);
    // The registered servers fill the Settings tab, and the default one becomes current.
    frame->RefreshServerViews(0, 1);
    if (!ReadServerSettings(frame->m_serverSettings)) {
        // No settings for the current server: the set-up wizard lets the user choose one.
        CVolmira wizard;
        wizard.SetFromAdd();
        wizard.SetExchangeSrvr(L"abc");
        if (wizard.Scan()) {
            // Without a current server yet, the one just registered becomes it.
            if (g_strExchangeServer.isEmpty())
                g_strExchangeServer = wizard.GetExchangeSrvr();
            ReadServerSettings(frame->m_serverSettings);
            frame->RefreshServerViews(1, 1);
            // The dashboard finds its cache behind the wizard's scan and builds it on a thread
            // of its own, after the window is shown.
            frame->RefreshDashboard(FALSE);
        }
    }
    // The connection settings come from the record also when the wizard was cancelled and
    // the record is empty; opening then fails quietly and the first report repairs it.
    StoreServerConnection(*frame, frame->m_serverSettings);
    frame->EnsureConnection();
    frame->show();
    frame->UpdateCommandUI();
    return TRUE;
}

void CMorvikTessarinApp::EndScheduledRun(int exitCode)
{
    m_nExitCode = exitCode;
    m_bEnded = true;
    // Only a running loop is told to end: told before it runs, it would end at once whenever
    // it is started later in the same process.
    if (QCoreApplication::instance() != nullptr && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(exitCode);
}

void CMorvikTessarinApp::OnMainWindowClosed()
{
    m_instanceMutex.reset();
}

int CMorvikTessarinApp::ExitInstance()
{
    CloseExchangeSessions(); // the mailbox sessions log off
    if (m_pMainWnd != nullptr) {
        CMainFrame* frame = m_pMainWnd;
        m_pMainWnd = nullptr;
        ClearViewRegistry();
        delete frame;
    }
    m_pScanRecord.reset();
    m_instanceMutex.reset();
    KeepSettingsUnchanged(false);
    return m_nExitCode;
}

ServerSettings* CMorvikTessarinApp::CurrentServerRecord()
{
    if (m_pMainWnd != nullptr)
        return &m_pMainWnd->m_serverSettings;
    return m_pScanRecord.get();
}

int CMorvikTessarinApp::Run()
{
    if (InitInstance() && !m_bEnded) {
        const int code = QApplication::exec();
        if (!IsScheduledRun()) {
            m_nExitCode = 0;
            // The window has gone, and with it the only way to see or end the process. What is
            // left (threads that wait for a directory or mail server, sessions that log off)
            // gets a moment, not the time a server that does not answer takes.
            EndProcessAfter(kEndAfterWindowClosedMs, m_nExitCode);
        } else {
            m_nExitCode = code;
        }
    }
    // An unattended run ends with its process, its report saved and closed and its mail sent
    // or given up by now: the report grids' rows, a million for a large report, go back to
    // the system with the process instead of being freed one by one.
    if (IsScheduledRun() && m_pMainWnd != nullptr)
        for (QWidget* widget : m_pMainWnd->findChildren<QWidget*>())
            if (auto* grid = dynamic_cast<CGridCtrl*>(widget)) // the grid has no meta-object of its own
                grid->LeaveRowsToProcessEnd();
    return ExitInstance();
}
