/*
 * Fills the home page's task pane with the state of the current server and turns clicks on it into
 * actions of the main frame. RefreshStatus collects settings, scan times, database and mail status
 * and hands them to the pane. OnReportTask and OnTaskLinkClicked work the other way, and both
 * first require that a server is registered. The view stores no server data: each call reads
 * g_strExchangeServer and the frame afresh.
 */
#include "app/HomeOptionView.h"

#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/ServerSchedules.h"
#include "app/TessarinApp.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "ui/TaskPane.h"

#include <QApplication>
#include <QDateTime>
#include <QResizeEvent>

namespace {

// A last-scan text of the database ("yyyy-MM-dd hh:mm:ss..."), as the schedule list writes
// times; "Never" when there is none.
QString LastScanShown(const QString& lastScan)
{
    if (lastScan.isEmpty() || lastScan.compare(QLatin1String("never"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Never");
    // The parts are cut at fixed positions: "2024-03-09 14:05:30" gives 2024 from 0, 3 from 5, 9
    // from 8 and 14 from 11. Text after the seconds is ignored, and a part that is missing or not
    // a number becomes 0.
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(lastScan.mid(0, 4).toInt());
    t.wMonth = static_cast<WORD>(lastScan.mid(5, 2).toInt());
    t.wDay = static_cast<WORD>(lastScan.mid(8, 2).toInt());
    t.wHour = static_cast<WORD>(lastScan.mid(11, 2).toInt());
    t.wMinute = static_cast<WORD>(lastScan.mid(14, 2).toInt());
    t.wSecond = static_cast<WORD>(lastScan.mid(17, 2).toInt());
    return ScheduleTimeText(t);
}

} // namespace

CHomeOptionView::CHomeOptionView(QWidget* parent) : CView(parent)
{
    m_pPane = new CTaskPane(this);
    OnMessage(UWM_TASK_LINK_CLICKED, [this](WPARAM w, LPARAM) { return OnTaskLinkClicked(static_cast<UINT>(w)); });
    for (int command : {TAG_EMAIL_FLOW, TAG_MAILBOX_FOLDERS, TAG_OWA_REPORTS, TAG_GENERAL_REPORTS})
        OnCommand(static_cast<UINT>(command), [this, command]() { OnReportTask(command); });
    // A reload of the home page asks the Settings tab to select the current server again.
    OnMessage(UWM_RELOAD_REPORT, [this](WPARAM, LPARAM) {
        // The search starts at the parent, so the message cannot come straight back to this
        // handler. The nearest ancestor that is a CMsgWnd gets it.
        for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
            if (auto* target = dynamic_cast<CMsgWnd*>(w))
                return SendMessage(target, UWM_RELOAD_REPORT, 0, 0);
        return LRESULT(0);
    });
}

CMainFrame* CHomeOptionView::Frame() const
{
    return GetMainFrame();
}

void CHomeOptionView::RefreshStatus(int refresh)
{
    CMainFrame* frame = Frame();
    if (frame == nullptr)
        return;
    // Nothing returns between setting and restoring the cursor; an early exit added here would
    // leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString host, port;
    const bool mail = frame->m_plugins.readMailServer && frame->m_plugins.readMailServer(host, port);
    const bool connected = frame->EnsureConnection() != FALSE;
    const QString lastScan = frame->GetLastScanDate();
    QString nextScan = QStringLiteral("Never");
    NextScanTimeOfServer(g_strExchangeServer, nextScan);
    QApplication::restoreOverrideCursor();

    QString pdc, dc, domain, exchange, sqlServer, authentication, database, tracking, iis, stores;
    int lines = 0;
    // If the settings file cannot be read, these strings stay empty and lines stays 0, and the
    // pane is filled with them all the same.
    frame->ReadServerSummary(pdc, dc, domain, exchange, sqlServer, authentication, database, tracking, iis, stores, lines);
    m_pPane->ShowServerSettings(domain, tracking, iis, stores, lines, refresh);
    m_pPane->ShowScanInfo(LastScanShown(lastScan), nextScan, refresh);
    m_pPane->ShowDatabaseStatus(connected, sqlServer, database, authentication, refresh);
    // The mail server counts as configured only when the plugin is present, reports success and
    // gives both host and port.
    if (mail && !host.isEmpty() && !port.isEmpty())
        m_pPane->ShowMailServerStatus(host, port, true, refresh);
    else
        m_pPane->ShowMailServerStatus(QStringLiteral("NA"), QStringLiteral("NA"), false, refresh);
    if (refresh == 0)
        m_pPane->ShowReportLinks();
}

void CHomeOptionView::OnReportTask(int command)
{
    CMainFrame* frame = Frame();
    if (frame == nullptr)
        return;
    if (g_strExchangeServer.isEmpty()) {
        ShowProductMessage(QStringLiteral("Please register exchange server."), MB_ICONINFORMATION);
        return;
    }
    // Mailbox folders are the one report that opens without an earlier scan.
    if (command != TAG_MAILBOX_FOLDERS) {
        const QString lastScan = frame->GetLastScanText();
        if (lastScan.isEmpty() || lastScan.compare(QLatin1String("Never"), Qt::CaseInsensitive) == 0) {
            ShowProductMessage(QStringLiteral("Please scan exchange server and try again."), MB_ICONINFORMATION);
            return;
        }
    }
    // These are tab positions in the main view, so adding or moving a tab there means changing
    // them here. General reports take the final 5.
    const int index = command == TAG_EMAIL_FLOW ? 2 : command == TAG_MAILBOX_FOLDERS ? 3 : command == TAG_OWA_REPORTS ? 4 : 5;
    if (frame->MainView() != nullptr)
        frame->MainView()->GetTabWnd()->SetActiveTab(index);
}

LRESULT CHomeOptionView::OnTaskLinkClicked(UINT linkId)
{
    CMainFrame* frame = Frame();
    if (frame == nullptr)
        return 1;
    // Without a server every link leads to adding one, and the action that was clicked is not
    // carried out afterwards.
    if (g_strExchangeServer.isEmpty()) {
        ShowProductMessage(QStringLiteral("Please register exchange server."), MB_ICONINFORMATION);
        frame->OnAddExchangeServer();
        return 1;
    }
    frame->ShowCurrentServer();
    switch (linkId) {
    case ID_LINK_SERVER_SETTINGS: frame->OnModifyServerSettings(); break;
    case ID_LINK_SCAN_NOW: frame->OnScanNow(); break;
    case ID_LINK_SCAN_SCHEDULE: frame->OnCreateScanSchedule(this); break;
    case ID_LINK_CONFIGURE_DATABASE: frame->OnConfigureSqlServer(); break;
    case ID_LINK_REPORT_SCHEDULE: frame->OnCreateReportSchedule(); break;
    case ID_LINK_DELETE_RECORDS: frame->OnDeleteRecords(); break;
    case ID_LINK_MAIL_SETTINGS: frame->OnMailServerSettings(); break;
    default: break;
    }
    return 1;
}

void CHomeOptionView::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    // The pane starts 2 pixels above the view and is 2 taller, so the bottom edges still meet: at
    // height 600 it spans -2 to 600.
    m_pPane->setGeometry(0, -2, width(), height() + 2);
}
