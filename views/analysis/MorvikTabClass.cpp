/*
 * Controls a tab strip: which tabs may be opened, what the rest of the program hears about it and
 * which report buttons show. A user's click enters at OnTabClick, which on the main view may
 * refuse it before the base class handles it. SetActiveTab makes none of those checks; it
 * announces a change to the frame, sets the buttons and records the index. Both translate tab
 * positions to view tags through m_lstTags, which is filled from outside and must stay in step
 * with the tabs.
 */
#include "views/analysis/MorvikTabClass.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"
#include "views/analysis/DashView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QToolButton>

CMorvikTabClass::CMorvikTabClass(QWidget* parent) : CTabWnd(parent)
{
    // The tab host places this window 3 pixels left of its view and 4 beyond its right and
    // bottom edges, to hide a tab window's border. This one draws no border there, so it keeps
    // its strip and pages inside those margins; otherwise each nested level would push its
    // page's right edge (a grid's last column, its scroll bar) further out of sight.
    layout()->setContentsMargins(3, 0, 4, 4);
}

// Returns 0 when the buttons exist or are not wanted, and -1 when the pictures fail to load. The
// highest picture index used below is 20, so the list must hold at least 21.
int CMorvikTabClass::Create()
{
    if (!m_bButtons)
        return 0;
    // The floppy disk, the printer and the funnel of the program's button pictures.
    if (!CreateImageList16(m_images, 428) || m_images.GetImageCount() <= 20)
        return -1;
    auto make = [this](UINT id, int image, const QString& tip, auto handler) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("ReportButton"));
        b->setAutoRaise(true);
        b->setIcon(m_images.GetIcon(image));
        b->setIconSize(QSize(16, 16));
        b->setFixedSize(20, 20);
        b->setToolTip(tip);
        b->setProperty("commandId", id);
        // The host is looked up at each click instead of being captured here, so a click without a
        // host does nothing.
        QObject::connect(b, &QToolButton::clicked, this, [this, handler]() {
            if (IViewHost* host = Host())
                (host->*handler)();
        });
        StripLayout()->addWidget(b);
        return b;
    };
    m_pSave = make(ID_TAB_SAVE_REPORT, 20, QStringLiteral("Save Report"), &IViewHost::SaveReport);
    m_pPrint = make(ID_TAB_PRINT_REPORT, 19, QStringLiteral("Print Report"), &IViewHost::PrintReport);
    m_pFilter = make(ID_TAB_CHANGE_FILTER, 10, QStringLiteral("Change Filter"), &IViewHost::ChangeFilter);
    ShowButtons(true, true, false);
    return 0;
}

int CMorvikTabClass::GetTabTag(int index) const
{
    if (index < 0 || index >= m_lstTags.size())
        return -1;
    return m_lstTags.at(index);
}

void CMorvikTabClass::ShowButtons(bool save, bool print, bool filter)
{
    // A strip without report buttons has null pointers here, so SetActiveTab can call this on
    // nested strips too.
    if (m_pSave)
        m_pSave->setVisible(save);
    if (m_pPrint)
        m_pPrint->setVisible(print);
    if (m_pFilter)
        m_pFilter->setVisible(filter);
}

bool CMorvikTabClass::SetActiveTab(int index)
{
    // Activating the current tab again sends the frame nothing, but the code below still sets the
    // buttons and refreshes the schedule view.
    if (index != m_nCurrentTab) {
        SetActiveTabBoldFont(true);
        if (CMsgWnd* frame = Host() != nullptr ? Host()->FrameWindow() : nullptr) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            auto* host = dynamic_cast<CMsgWnd*>(parentWidget());
            // The tag is widened through the signed LPARAM first, so that -1 keeps its sign.
            // Posting lets this activation finish before the frame reacts.
            PostMessage(frame, UWM_TAB_CHANGED, static_cast<WPARAM>(static_cast<LPARAM>(GetTabTag(index))), ToLParam(host));
            QApplication::restoreOverrideCursor();
        }
    }
    const int tag = GetTabTag(index);
    // An index without a tag leaves the buttons as they are.
    if (tag != -1) {
        if (tag == TAG_SCHEDULE || tag == TAG_SETTINGS) {
            ShowButtons(false, false, false);
            if (tag == TAG_SCHEDULE)
                SendMessage(FindView(TAG_SCHEDULE), UWM_REFRESH_VIEW, 0, TAG_SCHEDULE);
        } else {
            ShowButtons(true, true, tag != TAG_DASH_VIEW);
        }
    }
    // Stored only now because the test at the top needs the previous index.
    m_nCurrentTab = index;
    return CTabWnd::SetActiveTab(index);
}

bool CMorvikTabClass::IsOnMainView() const
{
    // Only the main view's strip carries the report buttons.
    return m_bButtons;
}

IViewHost* CMorvikTabClass::Host() const
{
    // Only the direct parent is examined, so the strip must be an immediate child of its host
    // view.
    const auto* view = dynamic_cast<const CView*>(parentWidget());
    return view != nullptr ? view->ViewHost() : nullptr;
}

CView* CMorvikTabClass::FindView(int tag) const
{
    IViewHost* host = Host();
    return host != nullptr ? host->FindView(tag) : nullptr;
}

void CMorvikTabClass::OnTabClick(int h)
{
    if (!IsOnMainView()) {
        CTabWnd::OnTabClick(h);
        return;
    }
    IViewHost* host = Host();
    // The numbers in this method are tab positions, not tags. Tabs 0 and 1 open without a server;
    // any other leads to registration instead.
    if ((host == nullptr || host->CurrentServer().isEmpty()) && h != 0 && h != 1) {
        ShowProductMessage(QStringLiteral("Please register exchange server."), MB_ICONINFORMATION);
        if (host != nullptr)
            host->RegisterServer();
        return;
    }
    if (h == 0 && m_nCurrentTab != 0 && GetTabTag(0) == TAG_DASH_VIEW) {
        if (auto* dash = dynamic_cast<CExchDashView*>(FindView(TAG_DASH_VIEW)))
            dash->ResetScrollSize();
    }
    if (host != nullptr) {
        const QString lastScan = host->LastScanText();
        // Tabs 2, 4 and 5 need a finished scan; tab 3, for example, passes without one.
        if ((lastScan == QLatin1String("Never") || lastScan.isEmpty()) && (h == 2 || h == 4 || h == 5)) {
            ShowProductMessage(QStringLiteral("Please scan exchange server and try again."), MB_ICONINFORMATION);
            return;
        }
    }
    // The view is refreshed before it comes to the front, and not when its tab is clicked again.
    if (h == 5 && m_nCurrentTab != 5)
        SendMessage(FindView(GetTabTag(5)), UWM_REFRESH_VIEW, 0, GetTabTag(5));
    CTabWnd::OnTabClick(h);
}
