/*
 * Exercises CTreeCtrl as a store of items that a worker thread may fill, and as a widget that the
 * GUI thread brings up to date from that store. The first test follows that path from end to end:
 * insert and read back on the worker, then sync, look at the rows and delete on the GUI thread.
 * The others stay on one thread and check where insertions land and which part of a row a point
 * hits. Pending events are processed before the first look at rows or pixel positions.
 */
#include "platform/ui/TreeCtrl.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// Adds one to a shared counter when destroyed, which lets a test tell how many items had their
// data freed. The counter is held by reference and must outlive the object.
struct CountedData : CTreeItemData
{
    explicit CountedData(std::atomic<int>& gone) : m_gone(gone) {}
    ~CountedData() override { ++m_gone; }
    std::atomic<int>& m_gone;
};

QStringList ChildTexts(const CTreeCtrl& tree, HTREEITEM parent)
{
    QStringList texts;
    for (HTREEITEM h = tree.GetChildItem(parent); h; h = tree.GetNextSiblingItem(h))
        texts << tree.GetItemText(h);
    return texts;
}

} // namespace

TEST(TreeCtrlTest, AWorkerFillsTheItemsAndOnlyTheGuiThreadBuildsTheWidget)
{
    CTreeCtrl tree;
    std::atomic<int> gone{0};
    std::atomic<bool> wrongCount{false};
    constexpr int kParents = 50, kChildren = 100;
    QThread* worker = QThread::create([&]() {
        for (int p = 0; p < kParents; ++p) {
            HTREEITEM parent = tree.InsertItem(QStringLiteral("parent %1").arg(p));
            for (int c = 0; c < kChildren; ++c) {
                HTREEITEM child = tree.InsertItem(QStringLiteral("child %1").arg(c), parent);
                tree.SetItemData(child, std::make_unique<CountedData>(gone));
            }
            tree.Expand(parent, TVE_EXPAND);
        }
        // The worker reads back what it made at once, without waiting for the widget.
        if (tree.GetCount() != kParents * (kChildren + 1))
            wrongCount = true;
    });
    QEventLoop loop;
    // The loop belongs to this thread, so quit is queued to it and takes effect inside exec even
    // if the worker ends before exec begins.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // finished is emitted shortly before the thread really ends, and a QThread must not be deleted
    // while it still runs.
    worker->wait();
    delete worker;
    EXPECT_FALSE(wrongCount);

    QCoreApplication::processEvents();
    tree.SyncView();
    ASSERT_EQ(tree.topLevelItemCount(), kParents);
    EXPECT_EQ(tree.topLevelItem(7)->text(0), QStringLiteral("parent 7"));
    EXPECT_EQ(tree.topLevelItem(7)->childCount(), kChildren);
    EXPECT_TRUE(tree.topLevelItem(7)->isExpanded());

    // Deleting a branch frees its data once; a handle of a deleted item names nothing.
    HTREEITEM second = tree.GetNextSiblingItem(tree.GetRootItem());
    HTREEITEM child = tree.GetChildItem(second);
    EXPECT_TRUE(tree.DeleteItem(second));
    EXPECT_EQ(gone.load(), kChildren);
    EXPECT_EQ(tree.GetItemText(child), QString());
    EXPECT_FALSE(tree.DeleteItem(second));
    EXPECT_EQ(tree.topLevelItemCount(), kParents - 1);
    tree.DeleteAllItems();
    // 50 * 100 = 5000: the 100 freed with the branch are not counted again, and the other 4900 go
    // here.
    EXPECT_EQ(gone.load(), kParents * kChildren);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST(TreeCtrlTest, InsertionPlacesAndChildren)
{
    CTreeCtrl tree;
    HTREEITEM root = tree.InsertItem(QStringLiteral("root"));
    for (const char* name : {"delta", "Alpha", "charlie", "bravo"})
        tree.InsertItem(QString::fromLatin1(name), root, TVI_SORT);
    EXPECT_EQ(ChildTexts(tree, root), (QStringList{"Alpha", "bravo", "charlie", "delta"}));
    HTREEITEM first = tree.InsertItem(QStringLiteral("first"), root, TVI_FIRST);
    tree.InsertItem(QStringLiteral("after first"), root, first);
    EXPECT_EQ(ChildTexts(tree, root).mid(0, 3), (QStringList{"first", "after first", "Alpha"}));
    // A sibling of another parent is no place to insert.
    EXPECT_EQ(tree.InsertItem(QStringLiteral("x"), first, root), nullptr);

    HTREEITEM empty = tree.InsertItem(QStringLiteral("mailbox"), root);
    EXPECT_FALSE(tree.ItemHasChildren(empty));
    EXPECT_FALSE(tree.Expand(empty, TVE_EXPAND));
    // The indicator only claims children: ItemHasChildren turns true while GetChildItem still
    // finds none.
    tree.SetItemChildIndicator(empty, 1);
    EXPECT_TRUE(tree.ItemHasChildren(empty));
    EXPECT_EQ(tree.GetChildItem(empty), nullptr);
    EXPECT_EQ(tree.GetParentItem(empty), root);
}

TEST(TreeCtrlTest, HitTestTellsButtonIconAndLabelApart)
{
    CImageList images;
    images.Create(16, 16);
    // 32 pixels hold two images of 16, for the indexes 0 and 1 used below.
    QPixmap strip(32, 16);
    strip.fill(Qt::blue);
    images.Add(strip);
    CTreeCtrl tree;
    tree.SetImageList(&images);
    tree.resize(300, 200);
    tree.show();
    HTREEITEM root = tree.InsertItem(QStringLiteral("Server"), 0, 0);
    HTREEITEM box = tree.InsertItem(QStringLiteral("Mailbox(es)"), 1, 1, root);
    tree.Expand(root, TVE_EXPAND);
    tree.SetItemChildIndicator(box, 1);
    QCoreApplication::processEvents();

    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(tree.LabelPoint(box), &flags), box);
    EXPECT_EQ(flags, TVHT_ONITEMLABEL);
    EXPECT_EQ(tree.HitTest(tree.IconPoint(box), &flags), box);
    EXPECT_EQ(flags, TVHT_ONITEMICON);
    EXPECT_EQ(tree.HitTest(tree.ButtonPoint(box), &flags), box);
    EXPECT_EQ(flags, TVHT_ONITEMBUTTON);
    // The two rows lie at the top of a widget 200 pixels high, so y = 190 is below both.
    EXPECT_EQ(tree.HitTest(QPoint(5, 190), &flags), nullptr);
    EXPECT_EQ(flags, TVHT_NOWHERE);
}
