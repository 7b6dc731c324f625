// Rows of plain cells cost what their texts cost: a report's body rows hold no cell objects
// until a cell needs one, and read, draw, sort and export as rows of cell objects would.

#include "GridTestSupport.h"

#include "gridctrl/LeanRow.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// What a reader of the cell sees, field by field.
QString Describe(const CGridCellBase* cell)
{
    if (cell == nullptr)
        return Q("(none)");
    const LOGFONTW* font = cell->GetFont();
    return QStringLiteral("%1|state %2|format %3|back %4|text %5|font %6/%7|default font %8|margin %9")
        .arg(cell->GetText())
        .arg(cell->GetState())
        .arg(cell->GetFormat())
        .arg(cell->GetBackClr())
        .arg(cell->GetTextClr())
        .arg(font ? font->lfHeight : 0)
        .arg(font ? font->lfWeight : 0)
        .arg(cell->IsDefaultFont())
        .arg(cell->GetMargin());
}

// A report's rows as the builders write them: plain body cells, a shaded one, a wide
// character, an empty cell, a format and a colour of their own.
void WriteRows(CGridCtrl& grid, int first, int count)
{
    grid.SetRowCount(first + count);
    for (int row = first; row < first + count; ++row) {
        grid.SetItemTextFont(row, 0, QStringLiteral("5/%1/2009 10:%2 AM").arg(row % 28 + 1).arg(row % 60, 2, 10, QLatin1Char('0')), 13, 400, FALSE);
        grid.SetItemTextFont(row, 1, row % 7 == 0 ? Q("Übersicht – Quartal") : QStringLiteral("Subject number %1").arg(row % 500),
                             13, 400, row % 5 == 0);
        grid.SetItemTextFont(row, 2, QStringLiteral("%1.50 KB").arg(row % 900), 13, 400, FALSE);
        if (row % 3 != 0)
            grid.SetItemText(row, 3, row % 2 ? Q("Sent") : Q("Received"));
        if (row % 11 == 0)
            grid.SetItemFormat(row, 2, DT_RIGHT);
        if (row % 13 == 0) {
            GV_ITEM item;
            item.row = row;
            item.col = 3;
            item.mask = GVIF_FGCLR;
            item.crFgClr = RGB(0, 0, 255);
            grid.SetItem(&item);
        }
    }
}

// `rows` rows as above, the first three cells of row `merged` merged (which gives that row
// its cell objects).
CGridCtrl& RowsWithAMerge(ReportGridFixture& f, int rows, int merged)
{
    CGridCtrl& grid = *f.grid;
    grid.SetColumnCount(4);
    WriteRows(grid, 0, rows);
    grid.MergeCells(merged, 0, merged, 2);
    return grid;
}

std::vector<QString> Snapshot(CGridCtrl& grid, bool peek)
{
    std::vector<QString> out;
    for (int row = 0; row < grid.GetRowCount(); ++row)
        for (int col = 0; col < grid.GetColumnCount(); ++col)
            out.push_back(Describe(peek ? grid.PeekCell(row, col) : grid.GetCell(row, col)) +
                          QStringLiteral("|item %1 %2").arg(grid.GetItemText(row, col)).arg(grid.GetItemState(row, col)));
    return out;
}

std::size_t ResidentBytes()
{
    QFile status(Q("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    return std::size_t(status.readAll().split(' ').value(1).toULongLong()) * 4096;
}

} // namespace

// Read through a lent cell, a row reads as the same row after it has been given its cells.
TEST(LeanRows, ReadTheSameBeforeAndAfterTheyGetTheirCells)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    grid.SetColumnCount(4);
    WriteRows(grid, 0, 120);
    grid.SetItemState(9, 1, grid.GetItemState(9, 1) | GVIS_SELECTED);
    const std::vector<QString> lent = Snapshot(grid, true);
    const std::vector<QString> objects = Snapshot(grid, false);
    EXPECT_EQ(lent, objects);
    EXPECT_EQ(grid.GetItemText(7, 1), Q("Übersicht – Quartal"));
    EXPECT_EQ(grid.GetItemText(3, 3), QString());
    EXPECT_TRUE(grid.GetItemState(9, 1) & GVIS_SELECTED);
    EXPECT_EQ(grid.GetSelectedCount(), 1);

    // Writing after the row has its cells lands in the cells, read the same again.
    WriteRows(grid, 120, 40);
    grid.MergeCells(130, 0, 130, 2);
    EXPECT_TRUE(grid.GetCell(130, 0)->IsMergeOwner());
    EXPECT_EQ(grid.GetItemText(130, 1), QStringLiteral("Subject number 130"));
    EXPECT_EQ(Snapshot(grid, true), Snapshot(grid, false));
}

// The text alone, as the exports read it, is the text of the cell PeekCell lends or holds,
// in rows with cell objects, with missing cells and past the last column too.
TEST(LeanRows, TheirTextsReadAloneAsTheCellsHoldThem)
{
    ReportGridFixture f;
    CGridCtrl& grid = RowsWithAMerge(f, 40, 20);
    grid.DestroyCell(25, 1);
    QString hold;
    for (int row = 0; row < grid.GetRowCount(); ++row)
        for (int col = -1; col <= grid.GetColumnCount(); ++col) {
            QAnyStringView text;
            const CGridCellBase* cell = grid.PeekCell(row, col);
            ASSERT_EQ(grid.PeekText(row, col, text, hold), cell != nullptr) << row << "," << col;
            if (cell != nullptr) {
                EXPECT_EQ(text.toString(), cell->GetText()) << row << "," << col;
            }
        }
}

// Left to the process's end, the rows are no longer the grid's: it is empty and takes new
// ones, and neither it nor its end touches the old.
TEST(LeanRows, RowsLeftToTheProcessEndLeaveAnEmptyGrid)
{
    ReportGridFixture f;
    CGridCtrl& grid = RowsWithAMerge(f, 50, 10);
    grid.SetItemState(12, 1, grid.GetItemState(12, 1) | GVIS_SELECTED);
    grid.LeaveRowsToProcessEnd();
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    grid.SetColumnCount(4);
    WriteRows(grid, 0, 3);
    EXPECT_EQ(grid.GetItemText(2, 2), QStringLiteral("2.50 KB"));
}

// Sorting, deleting and shrinking move lean rows as whole rows, the selection with them.
TEST(LeanRows, SortDeleteAndShrinkLikeRowsOfCells)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(6);
    const QStringList names = {Q("delta"), Q("alpha"), Q("echo"), Q("charlie"), Q("bravo"), Q("foxtrot")};
    for (int row = 0; row < 6; ++row) {
        grid.SetItemText(row, 0, names[row]);
        grid.SetItemText(row, 1, QString::number(row));
    }
    grid.SetItemState(2, 1, GVIS_SELECTED);
    grid.SortItems(CompareCellText, 0, TRUE, 0);
    QStringList sorted, numbers;
    for (int row = 0; row < 6; ++row) {
        sorted << grid.GetItemText(row, 0);
        numbers << grid.GetItemText(row, 1);
    }
    EXPECT_EQ(sorted, (QStringList{Q("alpha"), Q("bravo"), Q("charlie"), Q("delta"), Q("echo"), Q("foxtrot")}));
    EXPECT_EQ(numbers, (QStringList{Q("1"), Q("4"), Q("3"), Q("0"), Q("2"), Q("5")}));

    grid.DeleteRow(0);
    EXPECT_EQ(grid.GetItemText(0, 0), Q("bravo"));
    EXPECT_EQ(grid.GetRowCount(), 5);
    grid.SetItemState(3, 1, GVIS_SELECTED);
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    grid.SetRowCount(3); // the selected cell goes with its row
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    grid.SetColumnCount(3);
    EXPECT_EQ(grid.GetItemText(2, 0), Q("delta"));
    EXPECT_EQ(grid.GetItemText(2, 2), QString());
}

// A report of many plain rows holds its texts and a few bytes a cell, not a cell object each.
TEST(LeanRows, ARowOfPlainCellsCostsItsTextsAndAFewBytes)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's red zones are what this would measure";
#endif
    constexpr int kRows = 200000;
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    grid.SetColumnCount(4);
    const std::size_t before = ResidentBytes();
    WriteRows(grid, 0, kRows);
    const std::size_t after = ResidentBytes();
    if (before == 0)
        GTEST_SKIP() << "no /proc/self/statm here";
    // The texts of a row: 46 characters or so, one byte each; with the row's block, its cells'
    // places and styles, its height and its two pointers, below 160 bytes.
    const double perRow = double(after > before ? after - before : 0) / kRows;
    EXPECT_LT(perRow, 160.0);
    RecordProperty("BytesPerRow", QString::number(perRow, 'f', 1).toStdString());
    EXPECT_EQ(grid.GetItemText(kRows - 1, 2), QStringLiteral("%1.50 KB").arg((kRows - 1) % 900));
}
