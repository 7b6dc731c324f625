// The focus cell under the keys and the mouse, selection when it is enabled, scrolling by
// whole cells, auto-scroll, and the notices the parent gets.

#include "GridTestSupport.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void Click(CGridCtrl& grid, int row, int col, Qt::KeyboardModifiers mods = {})
{
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, CentreOf(grid, row, col));
}

void Key(CGridCtrl& grid, Qt::Key key, Qt::KeyboardModifiers mods = {})
{
    QTest::keyClick(&grid, key, mods);
}

} // namespace

TEST(GridKeys, MoveTheFocusPastTheHiddenColumnAndRow)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    FillPlainTable(grid, 6, 4);

    Key(grid, Qt::Key_Down); // no focus cell yet: nothing happens
    EXPECT_EQ(grid.GetFocusCell(), CCellID());

    Click(grid, 1, 1);
    ASSERT_EQ(grid.GetFocusCell(), CCellID(1, 1));
    EXPECT_TRUE(grid.GetCell(1, 1)->IsFocused());

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        CCellID expected;
        const char* what;
    } steps[] = {
        {Qt::Key_Left, {}, CCellID(1, 1), "left of column 1 is only the hidden column"},
        {Qt::Key_Up, {}, CCellID(1, 1), "above row 1 is only the hidden row"},
        {Qt::Key_Right, {}, CCellID(1, 2), "right"},
        {Qt::Key_Down, {}, CCellID(2, 2), "down"},
        {Qt::Key_Home, {}, CCellID(2, 1), "home goes to the first visible column"},
        {Qt::Key_End, {}, CCellID(2, 3), "end"},
        {Qt::Key_Tab, {}, CCellID(3, 1), "tab on the last column wraps to column 1 below"},
        {Qt::Key_Backtab, Qt::ShiftModifier, CCellID(3, 1), "shift+tab on column 1 does not wrap"},
        {Qt::Key_End, Qt::ControlModifier, CCellID(5, 3), "ctrl+end"},
        {Qt::Key_Tab, {}, CCellID(5, 3), "tab on the last cell stays"},
        {Qt::Key_Home, Qt::ControlModifier, CCellID(1, 1), "ctrl+home"},
        {Qt::Key_PageDown, {}, CCellID(5, 1), "page down on a grid that fits goes to the last row"},
        {Qt::Key_PageUp, {}, CCellID(0, 1), "page up at the top goes to row 0, hidden or not"},
    };
    for (const auto& s : steps) {
        Key(grid, s.key, s.mods);
        EXPECT_EQ(grid.GetFocusCell(), s.expected) << s.what;
    }
    // Only the focus cell carries the focused bit.
    int focused = 0;
    for (int r = 0; r < grid.GetRowCount(); ++r)
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            focused += grid.GetCell(r, c)->IsFocused() ? 1 : 0;
    EXPECT_EQ(focused, 1);
}

TEST(GridMouse, ClicksSetTheFocusAndTellTheParent)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    FillPlainTable(grid, 6, 4);
    GridHost& host = *f.host;

    Click(grid, 3, 2);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 2));
    ASSERT_NE(host.Last(LVN_ITEMCHANGING), nullptr);
    EXPECT_EQ(host.Last(LVN_ITEMCHANGING)->row, 3);
    ASSERT_NE(host.Last(NM_CLICK), nullptr);
    EXPECT_EQ(host.Last(NM_CLICK)->col, 2);
    EXPECT_EQ(host.Count(LVN_ITEMCHANGED), 1);
    EXPECT_EQ(host.commands, 0); // posted, not yet delivered
    PumpWaitingMessages();
    EXPECT_EQ(host.commands, 1);

    // A click on the white area below the rows changes nothing.
    host.Clear();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(100, 400));
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 2));
    PumpWaitingMessages();
    EXPECT_EQ(host.commands, 0);

    // A click in a merged range hits its top-left cell; a double-click is reported.
    grid.MergeCells(4, 0, 4, 3);
    EXPECT_EQ(grid.GetCellFromPt(QPoint(250, CentreOf(grid, 4, 0).y())), CCellID(4, 0));
    host.Clear();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, CentreOf(grid, 5, 1));
    ASSERT_NE(host.Last(NM_DBLCLK), nullptr);
    EXPECT_EQ(host.Last(NM_DBLCLK)->row, 5);
    // Editing is off in the reports: no edit starts.
    EXPECT_EQ(host.Count(LVN_BEGINLABELEDITW), 0);
}

TEST(GridSelection, NothingIsSelectedWithTheReportSettings)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    FillPlainTable(grid, 6, 4);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, CentreOf(grid, 1, 1));
    QTest::mouseMove(grid.viewport(), CentreOf(grid, 4, 3));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, CentreOf(grid, 4, 3));
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(4, 3));
    EXPECT_FALSE(grid.IsCommandEnabled(ID_EDIT_COPY));
    EXPECT_FALSE(grid.IsCommandEnabled(ID_EDIT_SELECT_ALL));
}

TEST(GridSelection, MouseAndKeysSelectARangeWhenSelectionIsEnabled)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    FillPlainTable(grid, 8, 5);
    grid.SetListMode(FALSE);
    grid.EnableSelection(TRUE);

    // A drag selects the rectangle between the press and the pointer.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, CentreOf(grid, 2, 1));
    QTest::mouseMove(grid.viewport(), CentreOf(grid, 3, 2));
    QTest::mouseMove(grid.viewport(), CentreOf(grid, 4, 3));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, CentreOf(grid, 4, 3));
    EXPECT_EQ(grid.GetSelectedCellRange(), CellRange(2, 1, 4, 3));
    EXPECT_EQ(grid.GetSelectedCount(), 9);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(4, 3));
    EXPECT_TRUE(grid.IsCommandEnabled(ID_EDIT_COPY));

    // A plain click starts anew; shift+click extends from the anchor.
    Click(grid, 6, 2);
    EXPECT_EQ(grid.GetSelectedCellRange(), CellRange(6, 2, 6, 2));
    Click(grid, 7, 4, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelectedCellRange(), CellRange(6, 2, 7, 4));

    // Shift with the arrow keys grows the range; a plain arrow moves the anchor.
    Click(grid, 3, 3);
    Key(grid, Qt::Key_Down, Qt::ShiftModifier);
    Key(grid, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelectedCellRange(), CellRange(3, 3, 4, 4));
    Key(grid, Qt::Key_Up);
    EXPECT_EQ(grid.GetSelectedCellRange(), CellRange(3, 4, 3, 4));

    // In list mode a click selects the whole row.
    grid.SetListMode(TRUE);
    Click(grid, 5, 2);
    EXPECT_EQ(grid.GetSelectedCellRange(), CellRange(5, 0, 5, 4));
    grid.SetSingleRowSelection(TRUE);
    Click(grid, 2, 2);
    Click(grid, 4, 2, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelectedCellRange(), CellRange(4, 0, 4, 4));
}

TEST(GridScrolling, ScrollsWholeCellsAndShowsBarsOnlyWhenNeeded)
{
    ReportGridFixture f(400, 200);
    CGridCtrl& grid = *f.grid;
    FillPlainTable(grid, 6, 3); // fits: 180 x 100
    EXPECT_FALSE(grid.IsScrollBarShown(SB_VERT));
    EXPECT_FALSE(grid.IsScrollBarShown(SB_HORZ));
    EXPECT_EQ(grid.GetScrollMax(SB_VERT), 0);
    EXPECT_EQ(grid.GetScrollMax(SB_HORZ), 0);

    FillPlainTable(grid, 40, 3); // taller than the window, narrow enough
    EXPECT_TRUE(grid.IsScrollBarShown(SB_VERT));
    EXPECT_FALSE(grid.IsScrollBarShown(SB_HORZ));
    EXPECT_EQ(grid.GetScrollMax(SB_VERT), 39 * 20 - 1);

    ASSERT_EQ(grid.GetTopLeftNonFixedCell(), CCellID(0, 0));
    grid.OnVScroll(SB_LINEDOWN);
    // The hidden row 0 gives no step: the first visible row is scrolled away.
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 20);
    EXPECT_EQ(grid.GetTopLeftNonFixedCell().row, 2);
    QPoint origin;
    grid.GetCellOrigin(2, 1, &origin);
    EXPECT_EQ(origin.y(), 0);
    grid.OnVScroll(SB_LINEUP);
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 0);
    grid.OnVScroll(SB_LINEUP); // at the top: nothing
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 0);

    // A wheel notch with three lines a notch moves three rows.
    QWheelEvent down(QPointF(50, 50), grid.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    grid.SetMouseScrollLines(3);
    QCoreApplication::sendEvent(grid.viewport(), &down);
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 60);
    grid.SetMouseScrollLines(-1); // page scrolling
    QCoreApplication::sendEvent(grid.viewport(), &down);
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 60 + grid.GetClientRect().bottom);

    // The end of the scroll range: a line down no longer moves.
    grid.OnVScroll(SB_BOTTOM);
    const int bottom = grid.GetScrollPos32(SB_VERT);
    grid.OnVScroll(SB_LINEDOWN);
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), bottom);
    // Moving the focus off the screen brings its row into view.
    grid.OnVScroll(SB_TOP);
    grid.SetFocusCell(1, 1);
    Key(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(39, 2));
    EXPECT_TRUE(grid.IsCellVisible(39, 2));
}

// The bars the window shows follow every change of the table's size, each way.
TEST(GridScrolling, ShownBarsFollowEachChangeOfTheTable)
{
    ReportGridFixture f(400, 200);
    CGridCtrl& grid = *f.grid;
    struct Case
    {
        int rows, cols;
        bool vertical, horizontal;
    };
    const Case cases[] = {
        {40, 3, true, false}, {40, 6, true, true}, {6, 6, false, true}, {6, 3, false, false}, {40, 6, true, true},
        {6, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
        FillPlainTable(grid, c.rows, c.cols);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid.IsScrollBarShown(SB_VERT), c.vertical);
        EXPECT_EQ(grid.IsScrollBarShown(SB_HORZ), c.horizontal);
        EXPECT_EQ(grid.verticalScrollBar()->isVisible(), c.vertical);
        EXPECT_EQ(grid.horizontalScrollBar()->isVisible(), c.horizontal);
    }
}

TEST(GridMouse, DraggingBelowTheGridScrollsAndMovesTheFocusUntilRelease)
{
    ReportGridFixture f(400, 200);
    CGridCtrl& grid = *f.grid;
    FillPlainTable(grid, 60, 3);

    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, CentreOf(grid, 2, 1));
    ASSERT_TRUE(grid.IsAutoScrollTimerRunning());
    QTest::mouseMove(grid.viewport(), QPoint(60, grid.viewport()->height() + 30));
    // Each tick moves the focus one row; past the last visible row the grid scrolls.
    for (int waited = 0; waited < 5000 && grid.GetScrollPos32(SB_VERT) < 60; waited += 25)
        QTest::qWait(25);
    const CCellID during = grid.GetFocusCell();
    EXPECT_GE(grid.GetScrollPos32(SB_VERT), 60);
    EXPECT_GT(during.row, 12);
    EXPECT_TRUE(grid.IsCellVisible(during));

    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(60, grid.viewport()->height() + 30));
    EXPECT_FALSE(grid.IsAutoScrollTimerRunning());
    const CCellID released = grid.GetFocusCell();
    QTest::qWait(100);
    EXPECT_EQ(grid.GetFocusCell(), released);
}
