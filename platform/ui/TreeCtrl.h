#pragma once
// Stand-in for the framework's tree control. The items live in the control's own item table,
// guarded by a lock, so that a worker thread can fill and read the tree while the user
// interface goes on. Only the GUI thread touches the widget: a change made on another thread
// is queued and applied on the GUI thread, in order and in batches.
//
// Items are named by handles (HTREEITEM). An item may carry data that the tree owns and frees
// when the item goes (CTreeItemData); a handle of a deleted item names nothing.

#include "platform/ui/ImageList.h"
#include "platform/win/WindowMessages.h"

#include <QTreeWidget>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

struct TreeItemTag;
using HTREEITEM = TreeItemTag*;

// Insertion places and the root as the framework names them.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));

// Where a point lies (HitTest).
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;

// Item states (SetItemState).
constexpr UINT TVIS_BOLD = 0x0010;

// Expand codes.
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;

// The base of the data an item carries.
class CTreeItemData
{
public:
    virtual ~CTreeItemData() = default;
};

// As a tree control does, every item of the tree's one column shows its whole text, and a tree
// too narrow for its items scrolls sideways rather than cutting texts with "...".
void ShowWholeItemTexts(QTreeView& tree);
// The width of a pane that shows the tree's expanded items whole, with room for the vertical
// scroll bar that more items bring.
int WholeItemsWidth(const QTreeView& tree);
// Widens a list's column to its widest text where it is narrower: a name column shows its
// names whole.
void WidenColumnToTexts(QTreeView& list, int column);

class CTreeCtrl : public CWndT<QTreeWidget>
{
public:
    explicit CTreeCtrl(QWidget* parent = nullptr);
    ~CTreeCtrl() override;

    // --- Any thread ---------------------------------------------------------------------
    // A new item under parent (TVI_ROOT for a top item), after the sibling `after` or at
    // TVI_FIRST, TVI_LAST or TVI_SORT (by text, letter case ignored). Null when the parent
    // or the sibling is not an item of this tree.
    HTREEITEM InsertItem(const QString& text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const QString& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    // Removes the item with everything below it; their data is freed.
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();

    QString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const QString& text);
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    // The states of the mask take their values from state (TVIS_BOLD only).
    BOOL SetItemState(HTREEITEM item, UINT state, UINT stateMask);
    UINT GetItemState(HTREEITEM item, UINT stateMask) const;
    // The tree takes the data; data the item had before is freed.
    BOOL SetItemData(HTREEITEM item, std::unique_ptr<CTreeItemData> data);
    CTreeItemData* GetItemData(HTREEITEM item) const;
    template <class T> T* GetItemDataAs(HTREEITEM item) const { return dynamic_cast<T*>(GetItemData(item)); }
    // Shows an expand button on an item that has no children yet (1), or not (0).
    BOOL SetItemChildIndicator(HTREEITEM item, int children);

    HTREEITEM GetRootItem() const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    // True when the item has children or shows an expand button for children to come.
    BOOL ItemHasChildren(HTREEITEM item) const;
    UINT GetCount() const;

    BOOL Expand(HTREEITEM item, UINT code);
    bool IsExpanded(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM item);

    // --- GUI thread ---------------------------------------------------------------------
    void SetImageList(const CImageList* images);
    // The item at a point of the viewport and where on it the point lies (TVHT_ flags).
    HTREEITEM HitTest(const QPoint& pt, UINT* flags = nullptr) const;
    // The point of the viewport where the item's label starts (tests click there).
    QPoint LabelPoint(HTREEITEM item) const;
    QPoint IconPoint(HTREEITEM item) const;
    QPoint ButtonPoint(HTREEITEM item) const;
    // Applies every change made so far to the widget (the GUI thread does it by itself soon).
    void SyncView();

protected:
    // Notifications, on the GUI thread: a click (after the button went up), a double click and
    // a released key. The point is in viewport coordinates.
    virtual void OnClick(const QPoint& pt) {}
    virtual void OnDblClk(const QPoint& pt) {}
    virtual void OnKeyUp(int key) {}

    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    struct Node;
    struct Op;

    Node* Find(HTREEITEM item) const;
    static HTREEITEM Handle(const Node* node);
    void RemoveSubtree(Node* node);
    int IndexInParent(const Node* node) const;
    void Queue(Op op);
    void ApplyPending(bool all);
    void ApplyOp(const Op& op);
    QTreeWidgetItem* WidgetItem(std::uint64_t id) const;
    QIcon ImageIcon(int image) const;

    mutable std::recursive_mutex m_lock;
    std::unique_ptr<Node> m_root;
    std::unordered_map<std::uint64_t, Node*> m_nodes;
    std::uint64_t m_nextId = 1;
    std::uint64_t m_selected = 0;
    std::vector<Op> m_pending;
    bool m_bFlushQueued = false;

    // GUI side: the widget items by id.
    std::unordered_map<std::uint64_t, QTreeWidgetItem*> m_items;
    const CImageList* m_pImages = nullptr;
};
