/*
 * Holds the tree twice: as nodes guarded by a lock, which worker threads may change too, and as
 * widget items, which are touched on the widget's own thread. An editing call changes the nodes at
 * once and queues an Op for what the widget has to show. On the widget's thread the queue is
 * applied immediately; from another thread a posted call applies it in portions. Ops must be
 * applied in the order they were queued, since an insert position counts on the ones before it.
 * Signals of the widget carry the user's expanding and selecting back to the nodes.
 */
#include "platform/ui/TreeCtrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QThread>

namespace {
// Changes a worker queued are applied in portions, so the window stays responsive while a
// big tree comes in.
constexpr std::size_t kOpsPerTurn = 4000;
} // namespace

// One item of the guarded tree. A parent owns its children while m_nodes only points at them, so
// an entry has to leave m_nodes before its node is freed. The root keeps id 0 and is not listed in
// m_nodes.
struct CTreeCtrl::Node
{
    std::uint64_t id = 0;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    QString text;
    int image = -1;
    int selectedImage = -1;
    int indicator = -1; // -1: by the children; 0 or 1 as set
    bool expanded = false;
    UINT state = 0;
    std::unique_ptr<CTreeItemData> data;
};

// A change to be repeated on the widget. It carries ids and copies of the values, not node
// pointers, because the node may be gone by the time the op is applied.
struct CTreeCtrl::Op
{
    enum Kind { Insert, Delete, DeleteAll, Text, Image, State, Indicator, Expand, Select };
    explicit Op(Kind k) : kind(k) {}
    Kind kind;
    std::uint64_t id = 0;
    std::uint64_t parentId = 0;
    int index = 0;
    QString text;
    int image = -1;
    int selectedImage = -1;
    // Depending on the kind, the merged state bits, the indicator, or 1 to expand and 0 to
    // collapse.
    int value = 0;
};

CTreeCtrl::CTreeCtrl(QWidget* parent) : CWndT<QTreeWidget>(parent), m_root(std::make_unique<Node>())
{
    setHeaderHidden(true);
    setColumnCount(1);
    ShowWholeItemTexts(*this);
    // Qt can then take one row's height for all rows, which saves measuring every item of a big
    // tree.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(true);
    // The user's own expanding and selecting keep the item table in step.
    QObject::connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
        // These signals also fire while ApplyOp changes the widget, sometimes with the lock
        // already held by the editing call on this same thread. The mutex has to be recursive for
        // that.
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (Node* n = Find(reinterpret_cast<HTREEITEM>(it->data(0, Qt::UserRole).toULongLong())))
            n->expanded = true;
    });
    QObject::connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (Node* n = Find(reinterpret_cast<HTREEITEM>(it->data(0, Qt::UserRole).toULongLong())))
            n->expanded = false;
    });
    QObject::connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it, QTreeWidgetItem*) {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Having no current item is stored as 0, which GetSelectedItem returns as nullptr.
        m_selected = it ? it->data(0, Qt::UserRole).toULongLong() : 0;
    });
}

CTreeCtrl::~CTreeCtrl() = default;

// The column follows its contents, so a long text brings a horizontal scroll bar and is not cut
// short.
void ShowWholeItemTexts(QTreeView& tree)
{
    tree.header()->setStretchLastSection(false);
    tree.header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

// The vertical scroll bar is counted even while it is hidden, so its appearance later does not
// cover any text. A column of 200 with a frame of 1 and a bar of 17 gives 219.
int WholeItemsWidth(const QTreeView& tree)
{
    const QAbstractItemView& items = tree; // the measure is public there
    return items.sizeHintForColumn(0) + 2 * tree.frameWidth() + tree.verticalScrollBar()->sizeHint().width();
}

// The column is only ever widened here; one the user has made wider than its texts stays as it is.
void WidenColumnToTexts(QTreeView& list, int column)
{
    const QAbstractItemView& items = list;
    if (items.sizeHintForColumn(column) > list.columnWidth(column))
        list.setColumnWidth(column, items.sizeHintForColumn(column));
}

// A handle is a node id in the shape of a pointer and must not be dereferenced. Ids count up and
// are not handed out again after a deletion, so a stale handle yields nullptr and not some newer
// item. The caller holds the lock.
CTreeCtrl::Node* CTreeCtrl::Find(HTREEITEM item) const
{
    if (item == TVI_ROOT)
        return m_root.get();
    const auto id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
    auto it = m_nodes.find(id);
    return it == m_nodes.end() ? nullptr : it->second;
}

// The root has no handle of its own and gives nullptr, which is how GetParentItem reports a
// top-level item.
HTREEITEM CTreeCtrl::Handle(const Node* node)
{
    return node == nullptr || node->id == 0 ? nullptr : reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(node->id));
}

// Searches the siblings one by one, so the cost grows with their number. The node must have a
// parent, which rules out the root.
int CTreeCtrl::IndexInParent(const Node* node) const
{
    const auto& siblings = node->parent->children;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return static_cast<int>(i);
    return -1;
}

HTREEITEM CTreeCtrl::InsertItem(const QString& text, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(text, -1, -1, parent, after);
}

// A null parent means the top level, and a null after means the end. It returns nullptr and
// changes nothing when the parent is gone, or when after is gone or belongs to another parent.
HTREEITEM CTreeCtrl::InsertItem(const QString& text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* p = Find(parent == nullptr ? TVI_ROOT : parent);
    if (p == nullptr)
        return nullptr;
    auto& siblings = p->children;
    std::size_t index = siblings.size();
    if (after == TVI_FIRST) {
        index = 0;
    } else if (after == TVI_SORT) {
        index = 0;
        // Passes the siblings that sort before or equal to the text, ignoring case. Adding "BETA"
        // to "Alpha" and "beta" gives index 2, so equal texts keep the order they came in. The
        // result is sorted only if the siblings already were.
        while (index < siblings.size() && siblings[index]->text.compare(text, Qt::CaseInsensitive) <= 0)
            ++index;
    } else if (after != TVI_LAST && after != nullptr) {
        Node* a = Find(after);
        if (a == nullptr || a->parent != p)
            return nullptr;
        index = static_cast<std::size_t>(IndexInParent(a)) + 1;
    }
    auto node = std::make_unique<Node>();
    node->id = m_nextId++;
    node->parent = p;
    node->text = text;
    node->image = image;
    node->selectedImage = selectedImage;
    // Taken before the move, which leaves node empty; the address stays valid because the vector
    // holds pointers to the nodes.
    Node* raw = node.get();
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(node));
    m_nodes[raw->id] = raw;
    Op op{Op::Insert};
    op.id = raw->id;
    op.parentId = p->id;
    // This position is right for the widget once all earlier ops have been applied.
    op.index = static_cast<int>(index);
    op.text = text;
    op.image = image;
    op.selectedImage = selectedImage;
    Queue(std::move(op));
    return Handle(raw);
}

// Only forgets the ids of the branch, and the selection if it lies within; the nodes themselves
// stay owned by their parent until the caller releases them. The caller holds the lock.
void CTreeCtrl::RemoveSubtree(Node* node)
{
    for (auto& child : node->children)
        RemoveSubtree(child.get());
    if (m_selected == node->id)
        m_selected = 0;
    m_nodes.erase(node->id);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
    if (item == TVI_ROOT)
        return DeleteAllItems();
    std::unique_ptr<Node> gone; // freed after the lock: item data may take time to release
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        Node* n = Find(item);
        if (n == nullptr)
            return FALSE;
        RemoveSubtree(n);
        auto& siblings = n->parent->children;
        // The index is looked up before the move, because the emptied slot would no longer match
        // the node.
        const int index = IndexInParent(n);
        gone = std::move(siblings[static_cast<std::size_t>(index)]);
        siblings.erase(siblings.begin() + index);
        Op op{Op::Delete};
        op.id = gone->id;
        Queue(std::move(op));
    }
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    // Takes over the nodes under the lock and frees them after it, as in DeleteItem. m_nextId is
    // not reset, so handles from before the clearing find nothing afterwards.
    std::vector<std::unique_ptr<Node>> gone;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        gone.swap(m_root->children);
        m_nodes.clear();
        m_selected = 0;
        Queue(Op{Op::DeleteAll});
    }
    return TRUE;
}

QString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item);
    return n && n != m_root.get() ? n->text : QString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const QString& text)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item);
    if (n == nullptr || n == m_root.get())
        return FALSE;
    n->text = text;
    Op op{Op::Text};
    op.id = n->id;
    op.text = text;
    Queue(std::move(op));
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item);
    if (n == nullptr || n == m_root.get())
        return FALSE;
    n->image = image;
    n->selectedImage = selectedImage;
    Op op{Op::Image};
    op.id = n->id;
    op.image = image;
    op.selectedImage = selectedImage;
    Queue(std::move(op));
    return TRUE;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT stateMask)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item);
    if (n == nullptr || n == m_root.get())
        return FALSE;
    // Bits outside the mask keep their value: state 5 with mask 3 and new bits 2 becomes 4 + 2 =
    // 6. The op carries the merged result, so the widget needs no mask.
    n->state = (n->state & ~stateMask) | (state & stateMask);
    Op op{Op::State};
    op.id = n->id;
    op.value = static_cast<int>(n->state);
    Queue(std::move(op));
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT stateMask) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item);
    return n && n != m_root.get() ? (n->state & stateMask) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, std::unique_ptr<CTreeItemData> data)
{
    // Declared before the lock and therefore destroyed after it is released, so the old data's
    // destructor does not run while other threads wait. No op is queued because the widget does
    // not show the data.
    std::unique_ptr<CTreeItemData> old;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item);
    if (n == nullptr || n == m_root.get())
        return FALSE;
    old = std::move(n->data);
    n->data = std::move(data);
    return TRUE;
}

// The node keeps ownership. The pointer holds until the data is replaced or the item deleted, and
// the lock does not protect it after the return.
CTreeItemData* CTreeCtrl::GetItemData(HTREEITEM item) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item);
    return n ? n->data.get() : nullptr;
}

BOOL CTreeCtrl::SetItemChildIndicator(HTREEITEM item, int children)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item);
    if (n == nullptr || n == m_root.get())
        return FALSE;
    n->indicator = children ? 1 : 0;
    Op op{Op::Indicator};
    op.id = n->id;
    op.value = n->indicator;
    Queue(std::move(op));
    return TRUE;
}

// This is the first top-level item, not the hidden root above it.
HTREEITEM CTreeCtrl::GetRootItem() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_root->children.empty() ? nullptr : Handle(m_root->children.front().get());
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item);
    return n && n->parent ? Handle(n->parent) : nullptr;
}

// A null item stands for the root, so it gives the first top-level item.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item == nullptr ? TVI_ROOT : item);
    return n && !n->children.empty() ? Handle(n->children.front().get()) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item);
    if (n == nullptr || n->parent == nullptr)
        return nullptr;
    // The index is one past the item, so for the last sibling it equals the size and there is no
    // next.
    const auto next = static_cast<std::size_t>(IndexInParent(n) + 1);
    return next < n->parent->children.size() ? Handle(n->parent->children[next].get()) : nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item);
    if (n == nullptr || n->parent == nullptr)
        return nullptr;
    const int prev = IndexInParent(n) - 1;
    return prev >= 0 ? Handle(n->parent->children[static_cast<std::size_t>(prev)].get()) : nullptr;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item);
    if (n == nullptr)
        return FALSE;
    // An indicator of 1 announces children that are not inserted yet. An indicator of 0 does not
    // hide children that exist.
    return (!n->children.empty() || n->indicator == 1) ? TRUE : FALSE;
}

UINT CTreeCtrl::GetCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return static_cast<UINT>(m_nodes.size());
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item);
    if (n == nullptr || n == m_root.get())
        return FALSE;
    const bool expand = code == TVE_TOGGLE ? !n->expanded : code == TVE_EXPAND;
    if (code != TVE_EXPAND && code != TVE_COLLAPSE && code != TVE_TOGGLE)
        return FALSE;
    // As the framework does, an item without children does not expand.
    if (expand && n->children.empty())
        return FALSE;
    // Set here and not left to the itemExpanded signal, so IsExpanded answers correctly before a
    // worker's op has reached the widget.
    n->expanded = expand;
    Op op{Op::Expand};
    op.id = n->id;
    op.value = expand ? 1 : 0;
    Queue(std::move(op));
    return TRUE;
}

bool CTreeCtrl::IsExpanded(HTREEITEM item) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = Find(item);
    return n != nullptr && n->expanded;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_selected ? reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(m_selected)) : nullptr;
}

// A null item clears the selection, while a handle that is not found fails and leaves it alone.
// GetSelectedItem sees the new value at once, even if the widget follows later.
BOOL CTreeCtrl::SelectItem(HTREEITEM item)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Node* n = item ? Find(item) : nullptr;
    if (item != nullptr && (n == nullptr || n == m_root.get()))
        return FALSE;
    m_selected = n ? n->id : 0;
    Op op{Op::Select};
    op.id = m_selected;
    Queue(std::move(op));
    return TRUE;
}

void CTreeCtrl::Queue(Op op)
{
    // The caller holds the lock.
    m_pending.push_back(std::move(op));
    // On the widget's thread everything waiting is applied first to last, this op at the end, so a
    // worker's earlier changes are in place before it.
    if (QThread::currentThread() == thread()) {
        ApplyPending(true);
        return;
    }
    // One posted call serves all ops queued until it runs, so a worker adding thousands of items
    // does not flood the event queue.
    if (!m_bFlushQueued) {
        m_bFlushQueued = true;
        QMetaObject::invokeMethod(this, [this]() { ApplyPending(false); }, Qt::QueuedConnection);
    }
}

// Brings the widget up to date before it is measured or hit-tested. It changes widget items and so
// belongs on the widget's thread.
void CTreeCtrl::SyncView()
{
    ApplyPending(true);
}

// With all set, the whole queue is taken, otherwise at most kOpsPerTurn of it. Ops are moved out
// under the lock and applied after this function releases it, so in a posted call workers can go
// on queuing while the widget changes.
void CTreeCtrl::ApplyPending(bool all)
{
    std::vector<Op> ops;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (all || m_pending.size() <= kOpsPerTurn) {
            ops.swap(m_pending);
            // A call posted earlier may still arrive; it then takes what has come in since, or
            // returns on an empty list.
            m_bFlushQueued = false;
        } else {
            ops.assign(std::make_move_iterator(m_pending.begin()),
                       std::make_move_iterator(m_pending.begin() + kOpsPerTurn));
            m_pending.erase(m_pending.begin(), m_pending.begin() + kOpsPerTurn);
            // The rest waits for another turn of the event loop, so 10000 ops go in as 4000, 4000
            // and 2000. The flag stays set meanwhile, which keeps Queue from posting a second
            // call.
            QMetaObject::invokeMethod(this, [this]() { ApplyPending(false); }, Qt::QueuedConnection);
        }
    }
    if (ops.empty())
        return;
    // A larger batch is painted once at the end and not after each change.
    const bool many = ops.size() > 64;
    if (many)
        setUpdatesEnabled(false);
    for (const Op& op : ops)
        ApplyOp(op);
    if (many)
        setUpdatesEnabled(true);
}

// Id 0 is the hidden root, whose children are the top-level items. That is why the cases of
// ApplyOp that edit an item also test the id: the hidden root must not be changed.
QTreeWidgetItem* CTreeCtrl::WidgetItem(std::uint64_t id) const
{
    if (id == 0)
        return invisibleRootItem();
    auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
}

QIcon CTreeCtrl::ImageIcon(int image) const
{
    if (m_pImages == nullptr || image < 0)
        return {};
    return m_pImages->GetIcon(image);
}

void CTreeCtrl::ApplyOp(const Op& op)
{
    switch (op.kind) {
    case Op::Insert: {
        QTreeWidgetItem* parent = WidgetItem(op.parentId);
        if (parent == nullptr)
            return;
        auto* item = new QTreeWidgetItem();
        item->setText(0, op.text);
        item->setIcon(0, ImageIcon(op.image));
        // The id lets signals and hit tests find the node again, and the image index beside it
        // lets SetImageList rebuild the icon.
        item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(op.id));
        item->setData(0, Qt::UserRole + 1, op.image);
        parent->insertChild(op.index, item);
        m_items[op.id] = item;
        return;
    }
    case Op::Delete: {
        QTreeWidgetItem* item = WidgetItem(op.id);
        if (item == nullptr || op.id == 0)
            return;
        // Forget the widget items of the whole branch before it goes.
        std::vector<QTreeWidgetItem*> stack{item};
        while (!stack.empty()) {
            QTreeWidgetItem* it = stack.back();
            stack.pop_back();
            // Ids are read while the items still exist, since deleting the top item also deletes
            // its children and would leave dangling pointers in m_items.
            m_items.erase(it->data(0, Qt::UserRole).toULongLong());
            for (int i = 0; i < it->childCount(); ++i)
                stack.push_back(it->child(i));
        }
        delete item;
        return;
    }
    case Op::DeleteAll:
        // The map is emptied first, so nothing called during the clearing can reach a deleted item
        // through it.
        m_items.clear();
        clear();
        return;
    case Op::Text:
        if (QTreeWidgetItem* item = WidgetItem(op.id); item && op.id)
            item->setText(0, op.text);
        return;
    case Op::Image:
        if (QTreeWidgetItem* item = WidgetItem(op.id); item && op.id) {
            item->setIcon(0, ImageIcon(op.image));
            item->setData(0, Qt::UserRole + 1, op.image);
        }
        return;
    case Op::State:
        if (QTreeWidgetItem* item = WidgetItem(op.id); item && op.id) {
            QFont font = item->font(0);
            // Of the state bits, only bold has a visible effect; the others are just kept in the
            // node.
            font.setBold((static_cast<UINT>(op.value) & TVIS_BOLD) != 0);
            item->setFont(0, font);
        }
        return;
    case Op::Indicator:
        if (QTreeWidgetItem* item = WidgetItem(op.id); item && op.id)
            item->setChildIndicatorPolicy(op.value ? QTreeWidgetItem::ShowIndicator
                                                   : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        return;
    case Op::Expand:
        if (QTreeWidgetItem* item = WidgetItem(op.id); item && op.id)
            item->setExpanded(op.value != 0);
        return;
    case Op::Select:
        setCurrentItem(op.id ? WidgetItem(op.id) : nullptr);
        return;
    }
}

void CTreeCtrl::SetImageList(const CImageList* images)
{
    // Only the pointer is kept, so the list must outlive its use by the tree. Passing nullptr
    // removes the icons.
    m_pImages = images;
    if (images != nullptr && images->Width() > 0)
        setIconSize(QSize(images->Width(), images->Width()));
    // Items already shown get their icon from the new list through the image index stored with
    // them.
    for (auto& [id, item] : m_items)
        item->setIcon(0, ImageIcon(item->data(0, Qt::UserRole + 1).toInt()));
}

namespace {
// The places on an item row: the expand button left of the row, then icon and label.
struct RowParts
{
    QRect button;
    QRect icon;
    QRect label;
};
} // namespace

HTREEITEM CTreeCtrl::HitTest(const QPoint& pt, UINT* flags) const
{
    // Changes still waiting could move rows, so they are applied before the point is looked up.
    const_cast<CTreeCtrl*>(this)->SyncView();
    UINT where = TVHT_NOWHERE;
    HTREEITEM hit = nullptr;
    if (QTreeWidgetItem* item = itemAt(pt)) {
        const QRect row = visualItemRect(item);
        const int indent = indentation();
        const bool hasIcon = !item->icon(0).isNull();
        // The zones are worked out from the row's left edge. With the edge at 40, an indentation
        // of 20, a 16 pixel icon and a text 50 wide, the button is 20 to 39, the icon 40 to 59,
        // the label 60 to 117, and the rest lies to the right.
        const int iconW = hasIcon ? iconSize().width() + 4 : 0;
        const int textW = fontMetrics().horizontalAdvance(item->text(0)) + 8;
        hit = reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(item->data(0, Qt::UserRole).toULongLong()));
        if (pt.x() < row.left() - indent)
            where = TVHT_ONITEMINDENT;
        else if (pt.x() < row.left())
            where = (item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)
                        ? TVHT_ONITEMBUTTON
                        : TVHT_ONITEMINDENT;
        else if (pt.x() < row.left() + iconW)
            where = TVHT_ONITEMICON;
        else if (pt.x() < row.left() + iconW + textW)
            where = TVHT_ONITEMLABEL;
        else
            where = TVHT_ONITEMRIGHT;
    }
    if (flags != nullptr)
        *flags = where;
    return hit;
}

// Gives a null point when the item is not found. The lock covers only the lookup; measuring the
// row needs the widget alone.
QPoint CTreeCtrl::LabelPoint(HTREEITEM item) const
{
    const_cast<CTreeCtrl*>(this)->SyncView();
    QTreeWidgetItem* it = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        Node* n = Find(item);
        if (n)
            it = WidgetItem(n->id);
    }
    if (it == nullptr)
        return {};
    const QRect row = visualItemRect(it);
    const int iconW = it->icon(0).isNull() ? 0 : iconSize().width() + 4;
    // Four pixels into the label, which HitTest counts as label even for an empty text because it
    // adds 8 to the text width.
    return {row.left() + iconW + 4, row.center().y()};
}

QPoint CTreeCtrl::IconPoint(HTREEITEM item) const
{
    const QPoint label = LabelPoint(item);
    // Steps back from the label point: with a 16 pixel icon that point is 24 right of the row's
    // edge, and 24 - 4 - 8 - 2 = 10 is the middle of the 20 pixels HitTest gives the icon.
    return {label.x() - 4 - iconSize().width() / 2 - 2, label.y()};
}

QPoint CTreeCtrl::ButtonPoint(HTREEITEM item) const
{
    const QPoint label = LabelPoint(item);
    QTreeWidgetItem* it = itemAt(label);
    if (it == nullptr)
        return {};
    // Half an indentation left of the row is inside the button zone of HitTest: an edge at 40 and
    // an indentation of 20 give 30, within 20 to 39.
    return {visualItemRect(it).left() - indentation() / 2, label.y()};
}

void CTreeCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    // The base class goes first, so OnClick finds the widget's own handling done. The point is in
    // viewport coordinates, as HitTest expects.
    QTreeWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        OnClick(e->position().toPoint());
}

void CTreeCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The base class may expand or collapse the item here, before OnDblClk runs. Qt sends a
    // release after each press, so OnClick is called both before and after OnDblClk.
    QTreeWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        OnDblClk(e->position().toPoint());
}

void CTreeCtrl::keyReleaseEvent(QKeyEvent* e)
{
    // Unlike the mouse handlers, the hook runs before the base class.
    OnKeyUp(e->key());
    QTreeWidget::keyReleaseEvent(e);
}
