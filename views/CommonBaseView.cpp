/*
 * Hosts child views as tabs and hands report messages down to whichever tab is active. A view
 * joins in a fixed order: parent and view host are set, a nested host gets its own strip, then the
 * tab, its tag and the list entry are added together, and only then is the view initialised and
 * registered. Messages go down one level at a time, so a nested host passes them on with the tag
 * of its own active tab.
 */
#include "views/CommonBaseView.h"

#include "platform/ui/UserMessages.h"
#include "platform/ui/ViewHost.h"

#include <QResizeEvent>

#include <algorithm>

CCommonBaseView::CCommonBaseView(QWidget* parent) : CView(parent)
{
    m_wndTabs = new CMorvikTabClass(this);
    // The forwarded messages: each goes to the active tab with that tab's tag.
    for (UINT m : {UWM_LOAD_TRAFFIC_SUMMARY, UWM_FILTER_CHANGED, UWM_TOGGLE_GROUP_BY_BOX, UWM_RELOAD_REPORT,
                   UWM_SAVE_REPORT, UWM_PRINT_REPORT, UWM_PRINT_PREVIEW, UWM_REFRESH_VIEW}) {
        OnMessage(m, [this, m](WPARAM w, LPARAM) { return ForwardToActiveTab(m, w); });
    }
}

CCommonBaseView::~CCommonBaseView()
{
    // Only empties the list of pointers; no view is deleted by this line.
    m_lstViews.clear();
}

int CCommonBaseView::OnCreate()
{
    m_bCreated = true;
    m_wndTabs->HideScrollButtons();
    m_wndTabs->EnableTabSwap(false);
    m_wndTabs->EnableAutoColor(false);
    return m_wndTabs->Create();
}

BOOL CCommonBaseView::AddView(ViewFactory viewClass, const QString& caption, int image, int tag)
{
    if (viewClass == nullptr)
        return FALSE;
    CView* view = viewClass();
    if (view == nullptr)
        return FALSE;
    view->setParent(m_wndTabs->PageParent());
    view->SetViewHost(ViewHost());
    if (auto* host = dynamic_cast<CCommonBaseView*>(view)) {
        // A nested host needs its strip before it can take tabs. m_bCreated keeps that step from
        // running twice, and a failure here deletes the view before any tab or tag exists.
        if (!host->m_bCreated && host->OnCreate() != 0) {
            delete view;
            return FALSE;
        }
    }
    m_wndTabs->AddTab(view, caption, image, true);
    // Tags are found by tab index, so each successful AddView must append exactly one tag for its
    // tab.
    m_wndTabs->m_lstTags.append(tag);
    m_lstViews.append(view);
    SendMessage(view, WM_INITIALUPDATE, 0, 0);
    if (IViewHost* host = ViewHost())
        host->RegisterView(view, tag);
    return TRUE;
}

LRESULT CCommonBaseView::ForwardToActiveTab(UINT message, WPARAM wParam)
{
    auto* active = dynamic_cast<CMsgWnd*>(m_wndTabs->GetActiveWnd());
    if (active == nullptr)
        return 1;
    const int tag = m_wndTabs->GetTabTag(m_wndTabs->GetActiveTab());
    // A filter change goes down as a request to load the summary; other messages keep their
    // number.
    const UINT down = message == UWM_FILTER_CHANGED ? UWM_LOAD_TRAFFIC_SUMMARY : message;
    SendMessage(active, down, wParam, static_cast<LPARAM>(tag));
    return 1;
}

// The tab window and the server bar reach 7 pixels beyond the host's width (see below).
constexpr int kHiddenBorders = 7;

QSize CCommonBaseView::minimumSizeHint() const
{
    int width = m_wndTabs->StripMinimumWidth();
    for (const CView* view : m_lstViews)
        if (const auto* host = dynamic_cast<const CCommonBaseView*>(view))
            width = std::max(width, host->minimumSizeHint().width() + m_wndTabs->PageMargins());
    if (m_bServerBar && m_pServerBar)
        width = std::max(width, m_pServerBar->minimumSizeHint().width());
    return QSize(width - kHiddenBorders, 0);
}

void CCommonBaseView::LayoutChildren()
{
    const int cx = width();
    const int cy = height();
    if (m_bServerBar) {
        if (m_pServerBar) {
            m_pServerBar->setGeometry(0, 0, cx + kHiddenBorders, 35);
            m_pServerBar->show();
        }
        // For a host 800 by 600 this gives x from -3 to 804 and y from 35 to 605, so the borders
        // fall outside the visible area.
        m_wndTabs->setGeometry(-3, 35, cx + kHiddenBorders, cy - 30);
    } else {
        m_wndTabs->setGeometry(-3, -1, cx + kHiddenBorders, cy + 5);
    }
}

void CCommonBaseView::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    LayoutChildren();
}

void CCommonBaseView::showEvent(QShowEvent* e)
{
    CView::showEvent(e);
    LayoutChildren();
}
