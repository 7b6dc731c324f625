/*
 * Builds a two-pane tab and keeps its list selection in step with g_strExchangeServer. The
 * constructor makes both panes inside the splitter, sends each its initial update, then registers
 * the message handlers. Both handlers share the selection routine; one refreshes the status pane
 * itself, the other goes through the frame.
 */
#include "app/HomeView.h"

#include "app/HomeOptionView.h"
#include "app/MainFrame.h"
#include "app/ServerPanel.h"
#include "app/TessarinApp.h"
#include "platform/ui/ExSplitter.h"
#include "platform/ui/UserMessages.h"
#include "ui/ServerListBox.h"

#include <QResizeEvent>

CHomeView::CHomeView(QWidget* parent) : CView(parent)
{
    // The split position is kept per user; the panel keeps 150 pixels, the home page 600.
    m_pSplitter = new CExSplitter(this);
    m_pSplitter->setObjectName(QStringLiteral("SettingsSplitter"));
    m_pSplitter->m_nSplitterId = IDC_SETTINGS_SPLITTER;
    m_pSplitter->m_nBarWidth = 1;
    m_pSplitter->m_bLiveDragging = true;
    m_pServers = new CFormViewExchange(m_pSplitter);
    m_pHome = new CHomeOptionView(m_pSplitter);
    m_pSplitter->InitVerticalSplit(m_pServers, m_pHome, 150, 600);
    SendMessage(m_pServers, WM_INITIALUPDATE, 0, 0);
    SendMessage(m_pHome, WM_INITIALUPDATE, 0, 0);
    OnMessage(UWM_REFRESH_VIEW, [this](WPARAM, LPARAM) { return OnRefreshView(); });
    OnMessage(UWM_RELOAD_REPORT, [this](WPARAM, LPARAM) { return OnReloadReport(); });
    // Enter in a pane closes nothing.
    OnCommand(IDOK, []() {});
}

void CHomeView::SelectCurrentServerInList()
{
    CBCGPExListBox* list = m_pServers->ServerList();
    for (int i = 0; i < list->count(); ++i) {
        // The row's text only has to begin with the server name, in either letter case. The first
        // match wins, and without one the selection stays as it was.
        if (list->item(i)->text().startsWith(g_strExchangeServer, Qt::CaseInsensitive)) {
            list->setCurrentRow(i);
            break;
        }
    }
    list->repaint();
    list->setFocus();
}

LRESULT CHomeView::OnRefreshView()
{
    SelectCurrentServerInList();
    m_pHome->RefreshStatus(1);
    return 1;
}

LRESULT CHomeView::OnReloadReport()
{
    if (CMainFrame* frame = GetMainFrame())
        frame->RefreshServerViews(1, 0);
    // Selected after the frame's refresh, so the row comes from the list as that refresh leaves
    // it.
    SelectCurrentServerInList();
    return 1;
}

void CHomeView::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    m_pSplitter->setGeometry(rect());
}
