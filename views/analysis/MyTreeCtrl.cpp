/*
 * Translates mouse and keyboard actions on a tree node into messages for the view that shows the
 * node's data. A click goes from the hit test to DispatchClick, which records the node, empties
 * the folder message list and then branches on m_bFolderTree: folder trees load messages, report
 * trees clear a grid and load details. Double click and the Right arrow ask for a childless node
 * to be opened. Views are found by tag through the host of the nearest view above the tree that
 * has one.
 */
#include "views/analysis/MyTreeCtrl.h"

#include "data/FrameServices.h"
#include "platform/ui/ReportGrid.h"
#include "platform/ui/UserMessages.h"

#include <QApplication>

CMyTreeCtrl::CMyTreeCtrl(QWidget* parent) : CTreeCtrl(parent)
{
}

IViewHost* CMyTreeCtrl::Host() const
{
    // A view that has no host yet is passed over and the search goes on upwards.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* view = dynamic_cast<CView*>(w); view && view->ViewHost())
            return view->ViewHost();
    return nullptr;
}

void CMyTreeCtrl::RefreshServerBar() const
{
    if (auto* frame = dynamic_cast<IMainFrame*>(Host()))
        frame->ShowCurrentServer();
}

CMsgWnd* CMyTreeCtrl::ViewOfTag(int tag) const
{
    IViewHost* host = Host();
    return host ? host->FindView(tag) : nullptr;
}

void CMyTreeCtrl::OnClick(const QPoint& pt)
{
    RefreshServerBar();
    UINT flags = 0;
    HTREEITEM item = HitTest(pt, &flags);
    // A hit elsewhere on the row, such as its indent, leaves the last clicked item unchanged.
    if (item != nullptr && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON | TVHT_ONITEMBUTTON)))
        DispatchClick(item, flags);
}

void CMyTreeCtrl::DispatchClick(HTREEITEM item, UINT hitFlags)
{
    // Recorded before any message goes out, because the folder-messages worker takes its folder
    // from these fields.
    m_strLastClickedText = GetItemText(item);
    m_hLastClicked = item;

    // Every click empties the Mailbox Folders message list and makes it the frame's folder
    // grid, whichever tree was clicked.
    CMsgWnd* folderView = ViewOfTag(TAG_MAILBOX_FOLDERS);
    if (auto* owner = dynamic_cast<IFolderGridOwner*>(folderView)) {
        if (IReportGrid* grid = owner->FolderMessageGrid()) {
            if (auto* frame = dynamic_cast<IMainFrame*>(Host()))
                frame->Flags().m_pFolderGrid = grid;
            grid->RemoveAllRows();
        }
    }

    auto* data = GetItemDataAs<ReportTreeItem>(item);
    if (m_bFolderTree) {
        // A label click loads the messages whether or not the node has children; a click on the
        // expand button does so only while it has none. An icon click, or the button of a node
        // with children, goes on to the clearing below.
        const bool loads = (hitFlags & TVHT_ONITEMLABEL) ||
                           ((hitFlags & TVHT_ONITEMBUTTON) && GetChildItem(item) == nullptr);
        if (loads) {
            if (folderView != nullptr) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                SendMessage(folderView, UWM_LOAD_FOLDER_MESSAGES, 0, 0);
                QApplication::restoreOverrideCursor();
            }
            return;
        }
        QString name;
        int tag = 0;
        if (DataTarget(item, name, tag) && name.isEmpty())
            return;
        SendMessage(folderView, UWM_CLEAR_REPORT_GRID, ToWParam(GetItemData(item)), 0);
        return;
    }

    if (data == nullptr) {
        SendMessage(ViewOfTag(TAG_OWA_REPORTS), UWM_CLEAR_REPORT_GRID, 0, 0);
        return;
    }
    CMsgWnd* view = ViewOfTag(data->m_nViewTag);
    // A root node only has its view's grid cleared, with its data as the parameter. Other nodes
    // send the clear with 0 and then the load; the reverse order could empty what was just loaded.
    if (data->m_bRoot) {
        SendMessage(view, UWM_CLEAR_REPORT_GRID, ToWParam(data), 0);
        return;
    }
    if (view == nullptr)
        return;
    SendMessage(view, UWM_CLEAR_REPORT_GRID, 0, 0);
    SendMessage(view, UWM_LOAD_TRAFFIC_DETAIL, ToWParam(data), 0);
}

bool CMyTreeCtrl::DataTarget(HTREEITEM item, QString& name, int& tag) const
{
    CTreeItemData* data = GetItemData(item);
    if (data == nullptr)
        return false;
    if (auto* report = dynamic_cast<ReportTreeItem*>(data)) {
        name = report->m_strName;
        tag = report->m_nViewTag;
    } else {
        // The mailbox and public-folder nodes carry the mailbox layer's own data; their
        // requests go to the Mailbox Folders view.
        name = QStringLiteral("*");
        tag = TAG_MAILBOX_FOLDERS;
    }
    return true;
}

void CMyTreeCtrl::OnDblClk(const QPoint& pt)
{
    RefreshServerBar();
    UINT flags = 0;
    HTREEITEM item = HitTest(pt, &flags);
    // The expand button is left out here, unlike in OnClick.
    if (item == nullptr || !(flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)) || !m_bFolderTree)
        return;
    QString name;
    int tag = 0;
    // A node that has children counts as opened already and is not requested again.
    if (GetChildItem(item) != nullptr || !DataTarget(item, name, tag) || name.isEmpty())
        return;
    SendMessage(ViewOfTag(tag), UWM_FOLDER_NODE_OPEN, ToWParam(GetItemData(item)), 0);
}

void CMyTreeCtrl::OnKeyUp(int key)
{
    if (key != Qt::Key_Right)
        return;
    HTREEITEM item = GetSelectedItem();
    if (item == nullptr || GetChildItem(item) != nullptr)
        return;
    // Only direct children of the mailbox root react to the key, so the Right arrow on a deeper
    // folder requests nothing.
    if (GetItemText(GetParentItem(item)) != QLatin1String("Mailbox(es)"))
        return;
    QString name;
    int tag = 0;
    if (!DataTarget(item, name, tag))
        return;
    if (CMsgWnd* view = ViewOfTag(tag)) {
        SendMessage(view, UWM_FOLDER_NODE_OPEN, ToWParam(GetItemData(item)), 0);
        // Expanding after the send lets children that the handler adds during the call show at
        // once.
        Expand(item, TVE_EXPAND);
    }
}
