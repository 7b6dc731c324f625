/*
 * Clicks and key releases are fed to a CMyTreeCtrl, and the messages it sends to other views are
 * compared with what each kind of node should cause. SetUp registers plain views under the tags
 * 13, 51 and 52, and their handlers append to one shared list, seen. A node's ReportTreeItem
 * carries a tag, which the host's FindView turns into the view that receives the message. The
 * tests compare the whole list in order and clear it between steps, so an extra or misplaced
 * message fails too.
 */
#include "data/FrameRecords.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"
#include "views/analysis/MyTreeCtrl.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <map>

namespace {

// The views of a few tags, each recording the messages it gets.
class FakeHost : public IViewHost
{
public:
    CMsgWnd* FrameWindow() override { return nullptr; }
    void SaveReport() override {}
    void PrintReport() override {}
    void ChangeFilter() override {}
    void RegisterServer() override {}
    QString CurrentServer() const override { return QStringLiteral("EX1"); }
    QString LastScanText() const override { return {}; }
    // The map holds plain pointers and does not own the views. emplace keeps the first view under
    // a tag, so registering a second one with the same tag would have no effect.
    void RegisterView(CView* view, int tag) override { m_views.emplace(tag, view); }
    CView* FindView(int tag) const override
    {
        auto it = m_views.find(tag);
        return it == m_views.end() ? nullptr : it->second;
    }
    std::map<int, CView*> m_views;
};

struct Seen
{
    int tag;
    UINT msg;
    WPARAM w;
    bool operator==(const Seen&) const = default;
};

class MyTreeCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner.SetViewHost(&host);
        tree = new CMyTreeCtrl(&owner);
        for (int tag : {13, 51, 52}) {
            auto* view = new CView(&owner);
            // Tag and message are captured by value because the handlers run after both loops have
            // ended. The lParam is dropped, so these tests make no claim about it.
            for (UINT m : {UWM_CLEAR_REPORT_GRID, UWM_LOAD_TRAFFIC_DETAIL, UWM_LOAD_FOLDER_MESSAGES, UWM_FOLDER_NODE_OPEN})
                view->OnMessage(m, [this, tag, m](WPARAM w, LPARAM) { seen.push_back({tag, m, w}); return LRESULT(1); });
            host.RegisterView(view, tag);
        }
    }
    // Gives the item's data pointer as the number a message would carry in wParam. Comparing with
    // it shows that the very object attached to the node was passed, not just equal contents.
    WPARAM Data(HTREEITEM item) { return ToWParam(tree->GetItemData(item)); }

    FakeHost host;
    CView owner;
    CMyTreeCtrl* tree = nullptr;
    std::vector<Seen> seen;
};

} // namespace

TEST_F(MyTreeCtrlTest, AnalysisTreeClicksClearAndLoadThroughTheNodesView)
{
    HTREEITEM root = tree->InsertItem(QStringLiteral("Senders"));
    // The third argument is the tag that picks the receiving view, here 13. This top node is also
    // created with a final true, and clicking it sends only a clear that carries its own data.
    tree->SetItemData(root, std::make_unique<ReportTreeItem>(QStringLiteral("Senders"), QString(), 13, 0, true));
    HTREEITEM node = tree->InsertItem(QStringLiteral("ann@x"), root);
    tree->SetItemData(node, std::make_unique<ReportTreeItem>(QStringLiteral("ann@x"), QString(), 13, 4));
    HTREEITEM bare = tree->InsertItem(QStringLiteral("no data"), root);
    HTREEITEM orphan = tree->InsertItem(QStringLiteral("no view"), root);
    tree->SetItemData(orphan, std::make_unique<ReportTreeItem>(QStringLiteral("x"), QString(), 99, 0));

    tree->DispatchClick(root, TVHT_ONITEMLABEL);
    EXPECT_EQ(seen, (std::vector<Seen>{{13, UWM_CLEAR_REPORT_GRID, Data(root)}}));
    seen.clear();
    tree->DispatchClick(node, TVHT_ONITEMLABEL);
    // The order matters: the grid is cleared, with 0 in wParam, before the detail for the node is
    // requested.
    EXPECT_EQ(seen, (std::vector<Seen>{{13, UWM_CLEAR_REPORT_GRID, 0}, {13, UWM_LOAD_TRAFFIC_DETAIL, Data(node)}}));
    EXPECT_EQ(tree->m_hLastClicked, node);
    EXPECT_EQ(tree->m_strLastClickedText, QStringLiteral("ann@x"));
    seen.clear();
    tree->DispatchClick(bare, TVHT_ONITEMLABEL);
    // A node without data has no tag of its own, and its clear goes to the view under 52.
    EXPECT_EQ(seen, (std::vector<Seen>{{52, UWM_CLEAR_REPORT_GRID, 0}}));
    seen.clear();
    tree->DispatchClick(orphan, TVHT_ONITEMLABEL); // no view under its tag: nothing is sent
    EXPECT_TRUE(seen.empty());
}

TEST_F(MyTreeCtrlTest, FolderTreeLabelLoadsIconOnlyClears)
{
    // With this flag set, a label click loads folder messages with a wParam of 0 and sends no
    // clear first, unlike the analysis tree. A click on the icon sends just the clear, carrying
    // the node's data.
    tree->m_bFolderTree = 1;
    HTREEITEM server = tree->InsertItem(QStringLiteral("EX1"));
    HTREEITEM boxes = tree->InsertItem(QStringLiteral("Mailbox(es)"), server);
    HTREEITEM inbox = tree->InsertItem(QStringLiteral("Inbox"), boxes);
    tree->SetItemData(inbox, std::make_unique<ReportTreeItem>(QStringLiteral("Inbox"), QString(), 51, 0));

    tree->DispatchClick(inbox, TVHT_ONITEMICON);
    EXPECT_EQ(seen, (std::vector<Seen>{{51, UWM_CLEAR_REPORT_GRID, Data(inbox)}}));
    seen.clear();
    tree->DispatchClick(inbox, TVHT_ONITEMLABEL);
    EXPECT_EQ(seen, (std::vector<Seen>{{51, UWM_LOAD_FOLDER_MESSAGES, 0}}));
    seen.clear();
    // The expand button of an item without children loads it too.
    tree->DispatchClick(inbox, TVHT_ONITEMBUTTON);
    EXPECT_EQ(seen, (std::vector<Seen>{{51, UWM_LOAD_FOLDER_MESSAGES, 0}}));
}

TEST_F(MyTreeCtrlTest, RightArrowOpensAMailboxDirectlyUnderMailboxes)
{
    tree->resize(200, 200);
    tree->show();
    HTREEITEM boxes = tree->InsertItem(QStringLiteral("Mailbox(es)"));
    HTREEITEM ann = tree->InsertItem(QStringLiteral("Ann"), boxes);
    tree->SetItemData(ann, std::make_unique<ReportTreeItem>(QStringLiteral("Ann"), QString(), 51, 0));
    // Differs from the first parent only in its small m, and Bob has the same tag and kind of data
    // as Ann. The empty result for Bob therefore shows that the parent's text is matched with
    // regard to case.
    HTREEITEM lower = tree->InsertItem(QStringLiteral("mailbox(es)"));
    HTREEITEM bob = tree->InsertItem(QStringLiteral("Bob"), lower);
    tree->SetItemData(bob, std::make_unique<ReportTreeItem>(QStringLiteral("Bob"), QString(), 51, 0));

    auto pressRight = [this]() {
        // The tree acts on the release of the key, so no press is sent. sendEvent delivers at once
        // and does not take ownership, which lets the event live on the stack.
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(tree, &up);
    };
    // The key applies to the selected item. Selecting must send nothing itself, since the list is
    // expected to hold the open message alone.
    tree->SelectItem(ann);
    pressRight(); // the tree is not flagged as the folder tree: the key still opens it
    EXPECT_EQ(seen, (std::vector<Seen>{{51, UWM_FOLDER_NODE_OPEN, Data(ann)}}));
    seen.clear();
    tree->SelectItem(bob);
    pressRight();
    EXPECT_TRUE(seen.empty());
}
