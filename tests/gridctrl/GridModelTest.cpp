// The grid's model: counts, cells, items, default cells and the bounds every operation keeps.

#include "GridTestSupport.h"

#include <gtest/gtest.h>

// Drives a CGridCtrl directly, without a host or report fixture, and reads each change back
// through its getters. Every test builds its own grid or default cell, so no state passes between
// tests and their order does not matter. Where a table is needed, the columns are set before the
// rows. The early tests cover counts, bounds, focus and deletion, the middle ones item records and
// selection, and the last ones work on single cells, which take from a default cell what they do
// not hold themselves.
TEST(GridModel, StartsEmptyWithTheDocumentedSettings)
{
    CGridCtrl grid;
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetFixedRowCount(), 0);
    EXPECT_EQ(grid.GetFixedColumnCount(), 0);
    EXPECT_EQ(grid.GetGridLines(), GVL_BOTH);
    EXPECT_TRUE(grid.IsEditable());
    EXPECT_FALSE(grid.GetDragAndDrop());
    EXPECT_FALSE(grid.IsSelectable());
    EXPECT_EQ(grid.GetSortColumn(), -1);
    // A default-constructed CCellID is the grid's answer when no cell has the focus.
    EXPECT_EQ(grid.GetFocusCell(), CCellID());
    EXPECT_EQ(grid.GetGridBkColor(), RGB(255, 255, 255));
    EXPECT_EQ(grid.GetGridLineColor(), RGB(192, 192, 192));
    EXPECT_EQ(grid.GetTitleTipBackClr(), CLR_DEFAULT);
}

TEST(GridModel, GrowsWithCellsEverywhereAndRefusesWhatLiesOutside)
{
    CGridCtrl grid;
    ASSERT_TRUE(grid.SetColumnCount(4));
    ASSERT_TRUE(grid.SetRowCount(3));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            ASSERT_NE(grid.GetCell(r, c), nullptr) << r << "," << c;
    // New rows take the normal default cell's height; new columns the default width.
    EXPECT_EQ(grid.GetRowHeight(2), grid.GetDefaultCell(FALSE, FALSE)->GetHeight());
    EXPECT_EQ(grid.GetColumnWidth(3), grid.GetDefaultCell(FALSE, TRUE)->GetWidth());

    // With 3 rows and 4 columns the last valid cell is (2, 3). Each pair breaks one bound and
    // keeps the other index valid, so a missing check on either axis shows up by itself.
    const struct { int row, col; } outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 4}};
    for (const auto& o : outside) {
        EXPECT_EQ(grid.GetCell(o.row, o.col), nullptr);
        EXPECT_EQ(grid.GetItemText(o.row, o.col), QString());
        EXPECT_FALSE(grid.SetItemText(o.row, o.col, QStringLiteral("x")));
        EXPECT_FALSE(grid.SetItemFormat(o.row, o.col, DT_CENTER));
    }
    // An index outside the table gives -1 and not 0, because 0 is a legal size that hides a row or
    // column.
    EXPECT_EQ(grid.GetRowHeight(3), -1);
    EXPECT_EQ(grid.GetColumnWidth(-1), -1);
    EXPECT_FALSE(grid.SetRowHeight(3, 10));
    // Column 0 exists, so this refusal comes from the negative width alone.
    EXPECT_FALSE(grid.SetColumnWidth(0, -1));
    EXPECT_FALSE(grid.SetRowCount(-1));
    EXPECT_FALSE(grid.SetColumnCount(-1));
    // The refused negative counts must leave the table as it was.
    EXPECT_EQ(grid.GetRowCount(), 3);
}

TEST(GridModel, ShrinkingClearsTheFocusAndFixedCountsThatNoLongerFit)
{
    CGridCtrl grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(6);
    grid.SetFixedRowCount(2);
    // Row 4 lies below the two fixed rows 0 and 1, so the focus goes to an ordinary cell.
    grid.SetFocusCell(4, 1);
    ASSERT_EQ(grid.GetFocusCell(), CCellID(4, 1));
    EXPECT_TRUE(grid.GetCell(4, 1)->IsFocused());

    grid.SetRowCount(4); // the focus row is gone
    EXPECT_EQ(grid.GetFocusCell(), CCellID());
    // Two fixed rows cannot fit into one row, so the fixed count drops from 2 to 1 and the row
    // that is left stays fixed.
    grid.SetRowCount(1);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetRowCount(), 1);
    EXPECT_TRUE(grid.GetCell(0, 0)->IsFixedRow());
}

TEST(GridModel, RowCountUnchangedKeepsTheSortColumn)
{
    CGridCtrl grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(3);
    grid.SortTextItems(1, TRUE);
    ASSERT_EQ(grid.GetSortColumn(), 1);
    // Setting the count it already has succeeds but is not a change, so the sort order still
    // holds.
    EXPECT_TRUE(grid.SetRowCount(3));
    EXPECT_EQ(grid.GetSortColumn(), 1);
    // The fourth row was never sorted in, so the grid drops the sort column back to -1.
    grid.SetRowCount(4);
    EXPECT_EQ(grid.GetSortColumn(), -1);
}

TEST(GridModel, DeletingRowsKeepsColumnsAndMovesTheFocus)
{
    CGridCtrl grid;
    EXPECT_TRUE(grid.DeleteNonFixedRows()); // on an empty grid
    grid.SetColumnCount(3);
    // The width of 77 marks this column, so the later check can tell a kept column from one made
    // anew.
    grid.SetColumnWidth(1, 77);
    grid.SetRowCount(5);
    for (int r = 0; r < 5; ++r)
        grid.SetItemText(r, 0, QString::number(r));

    grid.SetFocusCell(3, 0);
    // Deleting row 1 moves rows 2 to 4 up by one. Four rows remain, the last being row 3, so
    // deleting row 4 is then refused, and row 1 now holds the text "2".
    EXPECT_TRUE(grid.DeleteRow(1));
    EXPECT_FALSE(grid.DeleteRow(4));
    EXPECT_EQ(grid.GetRowCount(), 4);
    EXPECT_EQ(grid.GetItemText(1, 0), QStringLiteral("2"));
    // DeleteRow clears the selection and the focus first.
    EXPECT_EQ(grid.GetFocusCell(), CCellID());

    // No row is fixed here, so all of them go, while the columns and their widths stay.
    // DeleteAllItems below removes the columns and the fixed counts too.
    EXPECT_TRUE(grid.DeleteNonFixedRows());
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 3);
    EXPECT_EQ(grid.GetColumnWidth(1), 77);

    grid.SetRowCount(2);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    EXPECT_TRUE(grid.DeleteAllItems());
    EXPECT_EQ(grid.GetRowCount() + grid.GetColumnCount() + grid.GetFixedRowCount() + grid.GetFixedColumnCount(), 0);
    EXPECT_EQ(grid.GetFocusCell(), CCellID());
}

TEST(GridModel, HiddenColumnAddsNothingToTheVirtualWidth)
{
    CGridCtrl grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(2);
    grid.SetColumnWidth(0, 0);
    grid.SetColumnWidth(1, 50);
    grid.SetColumnWidth(2, 70);
    grid.SetRowHeight(0, 0);
    grid.SetRowHeight(1, 20);
    // The width is 0 + 50 + 70 = 120 and the height is 0 + 20 = 20.
    EXPECT_EQ(grid.GetVirtualWidth(), 120);
    EXPECT_EQ(grid.GetVirtualHeight(), 20);
}

TEST(GridModel, ItemRecordWritesAndReadsByMask)
{
    CGridCtrl grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(2);

    GV_ITEM in;
    in.row = 1;
    in.col = 1;
    // The mask names the members that SetItem takes from the record; row and col are the address
    // and need no bit.
    in.mask = GVIF_TEXT | GVIF_PARAM | GVIF_FORMAT | GVIF_BKCLR | GVIF_FGCLR | GVIF_FONT | GVIF_MARGIN;
    in.strText = QStringLiteral("hello");
    in.lParam = 42;
    in.nFormat = DT_RIGHT;
    in.crBkClr = RGB(1, 2, 3);
    in.crFgClr = RGB(4, 5, 6);
    in.lfFont.lfHeight = 13;
    in.lfFont.lfWeight = 700;
    SetFaceName(in.lfFont, QStringLiteral("Tahoma"));
    in.nMargin = 7;
    ASSERT_TRUE(grid.SetItem(&in));
    EXPECT_TRUE(grid.GetCell(1, 1)->IsModified());

    GV_ITEM out;
    out.row = 1;
    out.col = 1;
    // Only the address and the mask are filled in, so the values checked below must come from the
    // cell.
    out.mask = in.mask;
    ASSERT_TRUE(grid.GetItem(&out));
    EXPECT_EQ(out.strText, QStringLiteral("hello"));
    EXPECT_EQ(out.lParam, 42);
    EXPECT_EQ(out.nFormat, DT_RIGHT);
    EXPECT_EQ(out.crBkClr, RGB(1, 2, 3));
    EXPECT_EQ(out.crFgClr, RGB(4, 5, 6));
    EXPECT_EQ(out.lfFont.lfWeight, 700);
    EXPECT_EQ(GetFaceName(out.lfFont), QStringLiteral("Tahoma"));
    EXPECT_EQ(out.nMargin, 7u);

    // Only the masked members are touched.
    GV_ITEM textOnly;
    textOnly.row = 1;
    textOnly.col = 1;
    textOnly.mask = GVIF_TEXT;
    textOnly.strText = QStringLiteral("bye");
    grid.SetItem(&textOnly);
    // The parameter bit was not in the mask, so the record's own lParam did not overwrite the 42
    // stored earlier.
    EXPECT_EQ(grid.GetCell(1, 1)->GetData(), 42);

    GV_ITEM missing;
    // Row 5 does not exist in a table of two rows, so both calls return FALSE.
    missing.row = 5;
    EXPECT_FALSE(grid.SetItem(&missing));
    EXPECT_FALSE(grid.GetItem(&missing));
}

TEST(GridModel, SelectedMapFollowsTheSelectedBitEvenForLargeRowNumbers)
{
    CGridCtrl grid;
    grid.EnableSelection(TRUE);
    grid.SetColumnCount(2);
    grid.SetRowCount(70000);
    // Rows 65536 apart must not share a selection entry.
    grid.SetItemState(1, 1, GVIS_SELECTED);
    // 65537 is 65536 + 1, so its low 16 bits equal those of row 1. A key that kept only 16 bits of
    // the row would merge the two cells and count one instead of two.
    grid.SetItemState(65537, 1, GVIS_SELECTED);
    EXPECT_EQ(grid.GetSelectedCount(), 2);
    // Writing a state without the selected bit must remove this cell's entry and leave the one for
    // row 1.
    grid.SetItemState(65537, 1, 0);
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    EXPECT_TRUE(grid.IsCellSelected(1, 1));
    const CellRange range = grid.GetSelectedCellRange();
    EXPECT_EQ(range, CellRange(1, 1, 1, 1));
    grid.ResetSelectedRange();
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    // With nothing selected the range is invalid; callers must test IsValid before they use its
    // corners.
    EXPECT_FALSE(grid.GetSelectedCellRange().IsValid());
}

TEST(GridCells, FallBackToTheirDefaultCell)
{
    CGridCtrl grid;
    grid.SetColumnCount(1);
    grid.SetRowCount(1);
    CGridCellBase* cell = grid.GetCell(0, 0);
    const CGridDefaultCell* def = grid.GetDefaultCell(FALSE, FALSE);

    // A fresh cell takes its default cell's format; -1 means the same.
    EXPECT_EQ(cell->GetFormat(), 0x8824u);
    // Cast to DWORD, -1 has all bits set. The cell reads it as "use the default", not as format
    // flags.
    cell->SetFormat(static_cast<DWORD>(-1));
    EXPECT_EQ(cell->GetFormat(), 0x8824u);
    EXPECT_EQ(cell->GetTextClr(), CLR_DEFAULT);
    EXPECT_TRUE(cell->IsDefaultFont());
    EXPECT_EQ(GetFaceName(*cell->GetFont()), GetFaceName(*def->GetFont()));
    EXPECT_EQ(cell->GetMargin(), def->GetMargin());
    EXPECT_TRUE(def->IsReadOnly());

    LOGFONTW lf;
    lf.lfHeight = 17;
    lf.lfWeight = 700;
    cell->SetFont(&lf);
    EXPECT_FALSE(cell->IsDefaultFont());
    EXPECT_EQ(cell->GetFont()->lfWeight, 700);
    // A null font drops the cell's own font, and it uses the default cell's again.
    cell->SetFont(nullptr);
    EXPECT_TRUE(cell->IsDefaultFont());
}

TEST(GridCells, DefaultCellMeasuresItsFont)
{
    CGridDefaultCell def;
    LOGFONTW lf = DefaultGuiLogFont();
    lf.lfHeight = -16;
    def.SetFont(&lf);
    const QFontMetrics fm(LogFontToQFont(lf));
    EXPECT_EQ(def.GetWidth(), fm.horizontalAdvance(QStringLiteral(" XXXXXXXXXXXX ")));
    // The multiplication comes first because this is integer arithmetic: a font height of 19 gives
    // 57 / 2 = 28, whereas 3 / 2 taken first would be 1.
    EXPECT_EQ(def.GetHeight(), fm.height() * 3 / 2);
    EXPECT_EQ(static_cast<int>(def.GetMargin()), fm.horizontalAdvance(u' '));
    def.SetFont(nullptr); // changes nothing
    EXPECT_EQ(def.GetHeight(), fm.height() * 3 / 2);
}

TEST(GridCells, CopyAndResetKeepWhatTheyShould)
{
    CGridCtrl grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(1);
    CGridCellBase* a = grid.GetCell(0, 0);
    CGridCellBase* b = grid.GetCell(0, 1);
    a->SetText(QStringLiteral("text"));
    a->SetTag(QStringLiteral("Set"));
    a->SetData(3);
    a->SetImageFile(QStringLiteral("logo.png"));
    a->SetImageHeight(10);
    a->SetImageWidth(20);
    a->SetExtraValue5(5);
    a->SetMergeParent(CCellID(4, 0));
    // These sizes differ from the 10 and 20 set on the source, so a copied size would be noticed.
    b->SetImageHeight(99);
    b->SetImageWidth(98);

    b->CopyFrom(*a);
    EXPECT_EQ(b->GetText(), QStringLiteral("text"));
    EXPECT_EQ(b->GetTag(), QStringLiteral("Set"));
    EXPECT_EQ(b->GetData(), 3);
    EXPECT_EQ(b->GetExtraValue5(), 5);
    EXPECT_TRUE(b->HasMergeParent());
    EXPECT_EQ(b->GetImageHeight(), 99); // the rendering size is not copied
    EXPECT_EQ(b->GetImageWidth(), 98);

    a->Reset();
    EXPECT_EQ(a->GetText(), QString());
    EXPECT_FALSE(a->HasMergeParent());
    EXPECT_EQ(a->GetData(), 3); // data, tag and picture file stay
    EXPECT_EQ(a->GetTag(), QStringLiteral("Set"));
    EXPECT_EQ(a->GetImageFile(), QStringLiteral("logo.png"));
    // Reset also detaches the cell from its grid, so GetGrid returns null from here on.
    EXPECT_EQ(a->GetGrid(), nullptr);

    // The copy gave this cell a merge parent. Passing (-1, -1) removes it, and the FALSE result
    // goes with having no parent.
    EXPECT_FALSE(b->SetMergeParent(CCellID(-1, -1)));
    EXPECT_FALSE(b->HasMergeParent());
}
