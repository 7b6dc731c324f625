#include "app/HomeView.h"

#include "app/HomeOptionView.h"
#include "app/MainFrame.h"
#include "app/ServerPanel.h"
#include "app/TessarinApp.h"
#include "platform/ui/UserMessages.h"
#include "ui/ServerListBox.h"

#include <QResizeEvent>
#include <QSplitter>

CHomeView::CHomeView(QWidget* parent) : CView(parent)
{
    m_pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pSplitter->setObjectName(QStringLiteral("SettingsSplitter"));
    m_pSplitter->setHandleWidth(1);
    m_pSplitter->setOpaqueResize(true);
    m_pServers = new CFormViewExchange(m_pSplitter);
    m_pHome = new CHomeOptionView(m_pSplitter);
    m_pServers->setMinimumWidth(150);
    m_pHome->setMinimumWidth(600);
    m_pSplitter->setChildrenCollapsible(false);
    m_pSplitter->setSizes({300, 700});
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
    SelectCurrentServerInList();
    return 1;
}

void CHomeView::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    m_pSplitter->setGeometry(rect());
}
