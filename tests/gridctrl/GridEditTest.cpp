// Editing, the clipboard, drag and drop, sorting and title tips: inert with the report view's
// settings, working when switched on.

#include "GridTestSupport.h"

#include "gridctrl/GridDropTarget.h"
#include "gridctrl/InPlaceEdit.h"
#include "gridctrl/TitleTip.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Null when the cell is missing or has no edit window, which is how the tests tell that no edit
// was started. Ask again after each start of an edit instead of keeping an earlier pointer.
CInPlaceEdit* EditorOf(CGridCtrl& grid, int row, int col)
{
    CGridCellBase* cell = grid.GetCell(row, col);
    return cell ? cell->GetEditWnd() : nullptr;
}

// The caller owns the object; the tests hold it in a unique_ptr.
QMimeData* TextData(const QString& text)
{
    auto* data = new QMimeData();
    data->setText(text);
    return data;
}

} // namespace

TEST(GridEditing, ReportSettingsLeaveEveryCommandInert)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    FillPlainTable(grid, 5, 3);
    // With text on the clipboard, a refused paste comes from the grid's settings and not from
    // having nothing to paste.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    // The click picks the cell that the keys below would change if one of them got through.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CentreOf(grid, 2, 1));
    for (UINT id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL})
        EXPECT_FALSE(grid.IsCommandEnabled(id)) << id;
    QTest::keyClick(&grid, Qt::Key_Delete);
    QTest::keyClick(&grid, Qt::Key_F2);
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_Q);
    EXPECT_EQ(grid.GetItemText(2, 1), QStringLiteral("r2c1"));
    EXPECT_EQ(EditorOf(grid, 2, 1), nullptr);
    // The parent was not even asked, so the edit was stopped before the begin notification and not
    // by the parent's answer.
    EXPECT_EQ(f.host->Count(LVN_BEGINLABELEDITW), 0);
}

TEST(GridEditing, TypingReplacesTheTextAndReturnStoresIt)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    FillPlainTable(grid, 5, 3);
    grid.SetEditable(TRUE);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CentreOf(grid, 2, 1));

    QTest::keyClick(&grid, Qt::Key_Z, Qt::NoModifier);
    // The editor exists as soon as the key press returns, but it has no typed text until the
    // posted character is delivered.
    CInPlaceEdit* editor = EditorOf(grid, 2, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(grid.GetCell(2, 1)->IsEditing());
    QCoreApplication::processEvents(); // the first character arrives posted
    EXPECT_EQ(editor->text(), QStringLiteral("z"));
    // These keys go straight to the editor and follow the "z" already there. The result "zed"
    // holds nothing of the old "r2c1", so the first key replaced the text.
    QTest::keyClicks(editor, QStringLiteral("ed"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();

    EXPECT_EQ(grid.GetItemText(2, 1), QStringLiteral("zed"));
    EXPECT_TRUE(grid.GetCell(2, 1)->IsModified());
    EXPECT_FALSE(grid.GetCell(2, 1)->IsEditing());
    // One begin and one end for the whole edit, however many keys were typed.
    EXPECT_EQ(f.host->Count(LVN_BEGINLABELEDITW), 1);
    EXPECT_EQ(f.host->Count(LVN_ENDLABELEDITW), 1);
}

TEST(GridEditing, EscapeRestoresAndTheParentCanVeto)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    FillPlainTable(grid, 5, 3);
    grid.SetEditable(TRUE);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CentreOf(grid, 3, 2));

    // F2 starts with the caret after the text; the arrows move the caret, not the focus.
    QTest::keyClick(&grid, Qt::Key_F2);
    CInPlaceEdit* editor = EditorOf(grid, 3, 2);
    ASSERT_NE(editor, nullptr);
    // 4 is the length of "r3c2", so the caret stands at the end. With nothing selected, typing
    // adds to the text, unlike an edit started by a character.
    EXPECT_EQ(editor->cursorPosition(), 4);
    EXPECT_FALSE(editor->hasSelectedText());
    QTest::keyClick(editor, Qt::Key_Left);
    EXPECT_EQ(editor->cursorPosition(), 3);
    // The editor now holds "r3cxyz2", which Escape must throw away.
    QTest::keyClicks(editor, QStringLiteral("xyz"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.GetItemText(3, 2), QStringLiteral("r3c2"));
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 2));

    // The parent says no: the old text stays.
    f.host->endEditAnswer = -1;
    // Return would store "r3c2!!" here, but the host's -1 to the end notification makes the grid
    // keep the old text. The editor is looked up anew, as this is a second edit.
    QTest::keyClick(&grid, Qt::Key_F2);
    editor = EditorOf(grid, 3, 2);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("!!"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.GetItemText(3, 2), QStringLiteral("r3c2"));

    // The end answer is put back first, so that only the refused begin is at work. A refused begin
    // leaves no editor at all.
    f.host->endEditAnswer = 0;
    f.host->beginEditAnswer = -1;
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_EQ(EditorOf(grid, 3, 2), nullptr);
}

TEST(GridEditing, TabEndsTheEditAndEditsTheNextCell)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    FillPlainTable(grid, 5, 3);
    grid.SetEditable(TRUE);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CentreOf(grid, 1, 1));
    QTest::keyClick(&grid, Qt::Key_A);
    // The posted "a" has to arrive before the keys sent directly to the editor, or it would not
    // stand in front of them.
    QCoreApplication::processEvents();
    CInPlaceEdit* editor = EditorOf(grid, 1, 1);
    ASSERT_NE(editor, nullptr);

    // The editor widens while typing, never past the grid.
    const int before = editor->width();
    QTest::keyClicks(editor, QString(60, u'w'));
    EXPECT_GT(editor->width(), before);
    EXPECT_LE(editor->geometry().right(), grid.viewport()->width());

    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    // Tab stores the text as Return does: the "a" that opened the edit and the 60 letters after
    // it.
    EXPECT_EQ(grid.GetItemText(1, 1), QStringLiteral("a") + QString(60, u'w'));
    EXPECT_EQ(grid.GetFocusCell(), CCellID(1, 2));
    EXPECT_NE(EditorOf(grid, 1, 2), nullptr);
}

TEST(GridClipboard, CopySkipsHiddenCellsAndPasteFillsVisibleOnes)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    FillPlainTable(grid, 6, 5);
    grid.SetEditable(TRUE);
    grid.SetListMode(FALSE);
    grid.EnableSelection(TRUE);
    // Width 0 is what hides column 2 for the copy and the pastes below; row 2 is hidden later by
    // height 0 in the same way.
    grid.SetColumnWidth(2, 0);

    // A 2 x 2 selection whose second column is hidden: one cell a line, with its tab.
    grid.SetSelectedRange(1, 1, 2, 2);
    ASSERT_TRUE(grid.IsCommandEnabled(ID_EDIT_COPY));
    grid.WindowProc(WM_COMMAND, ID_EDIT_COPY, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("r1c1\t\nr2c1\t"));

    // Commas and tabs both separate fields; hidden columns are passed over.
    std::unique_ptr<QMimeData> data(TextData(QStringLiteral(" a ,b\tc")));
    // The three fields go to the visible columns 1, 3 and 4, and the blanks around "a" are
    // trimmed. Column 2 keeps its text, so a hidden column uses up no field.
    ASSERT_TRUE(grid.PasteTextToGrid(CCellID(3, 1), data.get(), FALSE));
    EXPECT_EQ(grid.GetItemText(3, 1), QStringLiteral("a"));
    EXPECT_EQ(grid.GetItemText(3, 2), QStringLiteral("r3c2"));
    EXPECT_EQ(grid.GetItemText(3, 3), QStringLiteral("b"));
    EXPECT_EQ(grid.GetItemText(3, 4), QStringLiteral("c"));

    // CR LF line ends leave no carriage returns, and the last line end writes nothing more.
    grid.SetRowHeight(2, 0);
    data.reset(TextData(QStringLiteral("x\r\ny\r\n")));
    // The two lines land in rows 1 and 3. Row 4 keeping its text shows that the last line end does
    // not count as a third, empty line. Afterwards the selection spans the pasted block, hidden
    // row included.
    ASSERT_TRUE(grid.PasteTextToGrid(CCellID(1, 1), data.get(), TRUE));
    EXPECT_EQ(grid.GetItemText(1, 1), QStringLiteral("x"));
    EXPECT_EQ(grid.GetItemText(2, 1), QStringLiteral("r2c1")); // hidden row passed over
    EXPECT_EQ(grid.GetItemText(3, 1), QStringLiteral("y"));
    EXPECT_EQ(grid.GetItemText(4, 1), QStringLiteral("r4c1"));
    EXPECT_EQ(grid.GetSelectedCellRange(), CellRange(1, 1, 3, 1));

    // Cut copies and clears; paste goes to the top-left selected cell.
    grid.SetSelectedRange(5, 3, 5, 4);
    grid.WindowProc(WM_COMMAND, ID_EDIT_CUT, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("r5c3\tr5c4"));
    EXPECT_EQ(grid.GetItemText(5, 3), QString());
    grid.SetSelectedRange(4, 3, 4, 3);
    EXPECT_FALSE(grid.IsCommandEnabled(ID_EDIT_PASTE)); // no focus cell yet
    // A focus cell is needed for the command to be enabled, but it does not choose the place:
    // focus is at (1, 1), and the text goes to the selection at (4, 3).
    grid.SetFocusCell(1, 1);
    ASSERT_TRUE(grid.IsCommandEnabled(ID_EDIT_PASTE));
    grid.WindowProc(WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_EQ(grid.GetItemText(4, 3), QStringLiteral("r5c3"));
    EXPECT_EQ(grid.GetItemText(4, 4), QStringLiteral("r5c4"));

    grid.SetEditable(FALSE);
    data.reset(TextData(QStringLiteral("no")));
    // The call itself refuses, so a read-only grid is protected even when the paste does not come
    // through the command.
    EXPECT_FALSE(grid.PasteTextToGrid(CCellID(1, 1), data.get(), FALSE));
}

TEST(GridDragDrop, DropTargetGivesCopyWithCtrlAndPastesAtTheCell)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    FillPlainTable(grid, 5, 4);
    CGridDropTarget* target = grid.GetDropTarget();
    ASSERT_TRUE(target->IsRegistered()); // on the grid's first size
    // The grid has already registered its target, and a second registration is refused.
    EXPECT_FALSE(target->Register(&grid));
    QWidget* vp = grid.viewport();
    std::unique_ptr<QMimeData> data(TextData(QStringLiteral("dropped")));
    const QPoint over = CentreOf(grid, 2, 2);

    // Drag and drop off (the reports): nothing is accepted.
    EXPECT_EQ(target->OnDragEnter(vp, data.get(), 0, over), DROPEFFECT_NONE);

    grid.EnableDragAndDrop(TRUE);
    grid.SetEditable(TRUE);
    // No key held means move; the control key, passed as MK_CONTROL, turns it into copy.
    EXPECT_EQ(target->OnDragEnter(vp, data.get(), 0, over), DROPEFFECT_MOVE);
    EXPECT_TRUE(grid.GetCell(2, 2)->IsDropHighlighted());
    EXPECT_EQ(target->OnDragOver(vp, data.get(), MK_CONTROL, over), DROPEFFECT_COPY);
    EXPECT_EQ(target->OnDragScroll(vp, MK_CONTROL, over), DROPEFFECT_COPY);
    // The grid is accepted as the window as well as its viewport. Moving to another cell takes the
    // highlight along, so only the cell under the pointer is marked.
    EXPECT_EQ(target->OnDragOver(&grid, data.get(), 0, CentreOf(grid, 3, 3)), DROPEFFECT_MOVE);
    EXPECT_FALSE(grid.GetCell(2, 2)->IsDropHighlighted());
    EXPECT_TRUE(grid.GetCell(3, 3)->IsDropHighlighted());

    // A window that belongs to neither the grid nor its viewport gets no drop, even at a point
    // that would hit a cell.
    QWidget other;
    EXPECT_EQ(target->OnDragOver(&other, data.get(), 0, over), DROPEFFECT_NONE);
    // The flag is added to the present state so that the cell's other state bits stay.
    grid.GetCell(4, 1)->SetState(grid.GetCell(4, 1)->GetState() | GVIS_READONLY);
    EXPECT_EQ(target->OnDragOver(vp, data.get(), 0, CentreOf(grid, 4, 1)), DROPEFFECT_NONE);

    // The last drag-over was at the read-only cell (4, 1), yet the drop succeeds: its own point
    // decides where the text goes.
    ASSERT_TRUE(target->OnDrop(vp, data.get(), DROPEFFECT_MOVE, CentreOf(grid, 3, 3)));
    EXPECT_EQ(grid.GetItemText(3, 3), QStringLiteral("dropped"));
    EXPECT_FALSE(grid.GetCell(3, 3)->IsDropHighlighted());
}

TEST(GridSorting, HeaderClickSortsAndSortingAgainReverses)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(6);
    grid.SetFixedRowCount(1);
    grid.SetItemText(0, 1, QStringLiteral("Name"));
    // "Alpha" and "alpha" differ only in case, so they test both the case-blind comparison and the
    // order of equal names.
    const char* names[] = {"delta", "Alpha", "charlie", "bravo", "alpha"};
    for (int i = 0; i < 5; ++i) {
        grid.SetItemText(i + 1, 1, QString::fromLatin1(names[i]));
        grid.SetItemText(i + 1, 2, QString::number(i));
        // Column 2 and the height both carry the original index, so each row can be followed
        // through the sort: "Alpha" has index 1 and height 21.
        grid.SetRowHeight(i + 1, 20 + i);
    }
    grid.SetHeaderSort(TRUE);
    auto column = [&](int col) {
        QStringList out;
        for (int r = 1; r < grid.GetRowCount(); ++r)
            out << grid.GetItemText(r, col);
        return out;
    };

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CentreOf(grid, 0, 1));
    // The equal names keep their first order here, index 1 before 4. The descending sort below is
    // the exact reverse, with that pair turned round too.
    EXPECT_EQ(column(1), QStringList({"Alpha", "alpha", "bravo", "charlie", "delta"}));
    EXPECT_EQ(column(2), QStringList({"1", "4", "3", "2", "0"})); // whole rows move
    EXPECT_EQ(grid.GetRowHeight(1), 21);                           // with their heights
    EXPECT_EQ(grid.GetItemText(0, 1), QStringLiteral("Name"));    // the fixed row stays
    EXPECT_EQ(grid.GetSortColumn(), 1);
    EXPECT_TRUE(grid.GetSortAscending());

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CentreOf(grid, 0, 1));
    EXPECT_EQ(column(1), QStringList({"delta", "charlie", "bravo", "alpha", "Alpha"}));
    EXPECT_FALSE(grid.GetSortAscending());

    // Changing a cell of the sort column clears the sort column.
    grid.SetItemText(2, 1, QStringLiteral("echo"));
    EXPECT_EQ(grid.GetSortColumn(), -1);
}

TEST(GridTitleTips, ShowOnlyForTheWideTableAndOnlyWhenTheTextIsCut)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    FillPlainTable(grid, 5, 3);
    grid.SetColumnWidth(1, 40);
    grid.SetItemText(2, 1, QStringLiteral("a text far too long for its narrow cell"));
    f.host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.host.get()));
    grid.setFocus();
    CTitleTip* tip = grid.GetTitleTip();

    // Same cell and same cut text as in the shown case below, so the report type alone keeps the
    // tip away.
    grid.GridReportType = GRIDREPORT_USERS_DETAILS;
    QTest::mouseMove(grid.viewport(), CentreOf(grid, 2, 1));
    EXPECT_FALSE(tip->IsShown());

    grid.GridReportType = GRIDREPORT_WIDE_TABLE;
    QTest::mouseMove(grid.viewport(), CentreOf(grid, 3, 2)); // "r3c2" fits
    EXPECT_FALSE(tip->IsShown());
    QTest::mouseMove(grid.viewport(), CentreOf(grid, 2, 1));
    ASSERT_TRUE(tip->IsShown());
    // The tip's text has a blank on each side that the cell's text does not have.
    EXPECT_EQ(tip->GetShownText(), QStringLiteral(" a text far too long for its narrow cell "));

    // Moving on to another cell hides it; coming back shows it again.
    QTest::mouseMove(grid.viewport(), CentreOf(grid, 4, 2));
    EXPECT_FALSE(tip->IsShown());
    QTest::mouseMove(grid.viewport(), CentreOf(grid, 2, 1));
    ASSERT_TRUE(tip->IsShown());

    // A key press hides the tip and reaches the grid.
    grid.SetFocusCell(2, 1);
    // The key is sent to the tip and not to the grid. The focus going from row 2 to row 3 proves
    // that it was passed on, once the pending events have run.
    QTest::keyClick(tip, Qt::Key_Down);
    EXPECT_FALSE(tip->IsShown());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 1));
}
