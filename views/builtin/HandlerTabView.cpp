/*
 * Creates the report views as tabs and decides which of them a chosen report or a command reaches.
 * OnCreate fills the tab window, OnSelectReportTab switches tabs by report id, and the command
 * handlers send their message to whichever view is active at that moment, so a report has to be
 * selected before its commands make sense.
 */
#include "views/builtin/HandlerTabView.h"

#include "data/BuiltinReportCatalogue.h"
#include "data/FrameServices.h"
#include "platform/ui/TabWnd.h"
#include "platform/ui/UserMessages.h"
#include "views/builtin/BuiltInSimpleTabGridView.h"
#include "views/builtin/GraphReportView.h"
#include "views/builtin/PieReportView.h"

#include <QResizeEvent>
#include <QTabBar>

CAddSwitchView::CAddSwitchView(QWidget* parent) : CView(parent)
{
    m_wndTabs = new CTabWnd(this);
    // The tab row is never seen: the active view fills the pane.
    m_wndTabs->TabBar()->parentWidget()->hide();
}

BOOL CAddSwitchView::AddView(ViewFactory viewClass, const QString& label)
{
    CView* view = viewClass ? viewClass() : nullptr;
    if (view == nullptr)
        return FALSE;
    // The host is set before WM_INITIALUPDATE is sent, so a view handling that message already has
    // its host, its tab and its place in the list.
    view->SetViewHost(ViewHost());
    m_wndTabs->AddTab(view, label, -1, true);
    m_lstViews.append(view);
    SendMessage(view, WM_INITIALUPDATE, 0, 0);
    return TRUE;
}

CView* CAddSwitchView::ActiveView() const
{
    return dynamic_cast<CView*>(m_wndTabs->GetActiveWnd());
}

void CAddSwitchView::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    m_wndTabs->setGeometry(0, 0, width(), height());
}

CHandlerTabView::CHandlerTabView(QWidget* parent) : CAddSwitchView(parent)
{
    OnMessage(UWM_SELECT_REPORT_TAB, [this](WPARAM w, LPARAM) { return OnSelectReportTab(static_cast<int>(w)); });
    // These commands answer 1 whatever the view returns; only the reload below passes the view's
    // own result back.
    for (UINT m : {UWM_SAVE_REPORT_AS, UWM_REFRESH_VIEW, UWM_PRINT_REPORT, UWM_PRINT_PREVIEW, UWM_CAPTION_DBLCLICK})
        OnMessage(m, [this, m](WPARAM, LPARAM) {
            ForwardToActiveView(m);
            return LRESULT(1);
        });
    OnMessage(UWM_RELOAD_REPORT, [this](WPARAM w, LPARAM) -> LRESULT {
        // The preview code has to be caught here: forwarding sends WPARAM 0, so the view could not
        // tell it from a real reload.
        if (w == RELOAD_AFTER_PREVIEW)
            return 1;
        return ForwardToActiveView(UWM_RELOAD_REPORT);
    });
}

void CHandlerTabView::OnCreate()
{
    if (m_bCreated)
        return;
    m_bCreated = true;
    // The order fixes the tab indexes 0, 1 and 2 that ActivateTab takes.
    AddView(RUNTIME_VIEW(CBuiltInSimpleTabGridView), QStringLiteral("First View"));
    AddView(RUNTIME_VIEW(CBuiltInGraphTabGridView), QStringLiteral("Second View"));
    AddView(RUNTIME_VIEW(CBuiltInPieGraphTabView), QStringLiteral("Third View"));
}

LRESULT CHandlerTabView::OnSelectReportTab(int reportId)
{
    IMainFrame* frame = MainFrameOf(this);
    if (frame)
        frame->Flags().m_bBuiltinReportSelected = 1;
    const int tab = ReportViewTab(reportId);
    // A report without a view leaves the active tab alone and the flag set above at 1.
    if (tab < 0)
        return 1;
    ActivateTab(tab);
    if (frame && IsFilterOffReport(reportId))
        frame->Flags().m_bBuiltinReportSelected = 0;
    return 1;
}

void CHandlerTabView::ActivateTab(int index)
{
    if (index >= 0 && index < m_wndTabs->GetTabsNum())
        m_wndTabs->SetActiveTab(index);
}

LRESULT CHandlerTabView::ForwardToActiveView(UINT message)
{
    CView* view = ActiveView();
    return view ? SendMessage(view, message, 0, 0) : 0;
}
