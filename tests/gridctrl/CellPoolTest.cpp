// The pool the grid's cells come from: distinct aligned slots, freed slots and slabs reused.

#include "gridctrl/CellPool.h"
#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

TEST(GridCellPool, HandsOutDistinctSlotsAndReusesWhatWasFreed)
{
    CGridCellPool pool(96);
    // Far more than one slab holds, written all over to show no two overlap.
    std::vector<void*> taken;
    for (int i = 0; i < 100000; ++i) {
        void* p = pool.Allocate();
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        std::memset(p, i & 0xff, 96);
        taken.push_back(p);
    }
    EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).size(), taken.size());
    for (std::size_t i = 0; i < taken.size(); ++i)
        ASSERT_EQ(*static_cast<unsigned char*>(taken[i]), static_cast<unsigned char>(i & 0xff)) << i;
    const std::size_t full = pool.SlabsInUse();
    EXPECT_GE(full, 100000u * 96 / (2u << 20));

    // Every other slot freed: the slabs stay, and new slots take the freed places.
    std::set<void*> freed;
    for (std::size_t i = 0; i < taken.size(); i += 2) {
        pool.Release(taken[i]);
        freed.insert(taken[i]);
    }
    EXPECT_EQ(pool.SlabsInUse(), full);
    for (std::size_t i = 0; i < taken.size(); i += 2) {
        taken[i] = pool.Allocate();
        ASSERT_EQ(freed.count(taken[i]), 1u);
    }
    EXPECT_EQ(pool.SlabsInUse(), full);

    // All freed: no slab holds a cell; making and freeing one at a time keeps it so.
    for (void* p : taken)
        pool.Release(p);
    EXPECT_EQ(pool.SlabsInUse(), 0u);
    for (int i = 0; i < 1000; ++i)
        pool.Release(pool.Allocate());
    EXPECT_EQ(pool.SlabsInUse(), 0u);

    // The freed slabs serve again, their memory writable as new.
    for (std::size_t i = 0; i < taken.size(); ++i) {
        taken[i] = pool.Allocate();
        std::memset(taken[i], int(i & 0xff), 96);
    }
    EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).size(), taken.size());
    for (std::size_t i = 0; i < taken.size(); ++i)
        ASSERT_EQ(*static_cast<unsigned char*>(taken[i]), static_cast<unsigned char>(i & 0xff)) << i;
    EXPECT_EQ(pool.SlabsInUse(), full);
    for (void* p : taken)
        pool.Release(p);
}

// New rows keep their cells in one block; the first GetCell of a row gives it cell objects,
// which are what the pool hands out.
static void GiveEveryRowItsCells(CGridCtrl& grid)
{
    for (int row = 0; row < grid.GetRowCount(); ++row)
        grid.GetCell(row, 0);
}

TEST(GridCellPool, AGridsCellsLeaveWithTheGrid)
{
    const std::size_t before = CGridCell::LiveCells();
    auto grid = std::make_unique<CGridCtrl>();
    grid->SetColumnCount(4);
    grid->SetRowCount(50000);
    grid->SetItemText(49999, 3, QStringLiteral("last"));
    GiveEveryRowItsCells(*grid);
    EXPECT_EQ(grid->GetItemText(49999, 3), QStringLiteral("last"));
    // A cell put in place of another is freed with the grid as well.
    auto* own = new CGridCell;
    own->SetText(QStringLiteral("own"));
    delete grid->GetCell(7, 1);
    grid->SetCell(7, 1, own);
    EXPECT_EQ(grid->GetItemText(7, 1), QStringLiteral("own"));
    EXPECT_GE(CGridCell::LiveCells(), before + 4u * 50000);
    grid.reset();
    EXPECT_EQ(CGridCell::LiveCells(), before);

    // Rows taken away, and the cells a smaller grid no longer has, are freed at once.
    grid = std::make_unique<CGridCtrl>();
    const std::size_t empty = CGridCell::LiveCells();
    grid->SetColumnCount(3);
    grid->SetRowCount(1000);
    GiveEveryRowItsCells(*grid);
    EXPECT_EQ(CGridCell::LiveCells(), empty + 3000);
    grid->SetRowCount(10);
    EXPECT_EQ(CGridCell::LiveCells(), empty + 30);
    grid->DeleteRow(0);
    EXPECT_EQ(CGridCell::LiveCells(), empty + 27);
    grid->DeleteAllItems();
    EXPECT_EQ(CGridCell::LiveCells(), empty);
    grid.reset();
    EXPECT_EQ(CGridCell::LiveCells(), before);
}
