// The analysis grid: its column and row semantics, rows that a worker adds, sorting by the
// values' kinds, grouping, the row a click leaves behind, the notifications and the print
// hooks.

#include "filters/ReportGridCtrl.h"

#include "platform/ui/UserMessages.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

namespace {

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

QStringList Column(const CReportGridCtrl& grid, int column)
{
    QStringList out;
    for (int r = 0; r < grid.GetRowCount(); ++r)
        out << grid.GetItemValue(r, column).toString();
    return out;
}

class Receiver : public CWndT<QObject>
{
public:
    Receiver()
    {
        for (UINT m : {UWM_GRID_ROW_SELECTED, UWM_GRID_CONTEXT_MENU})
            OnMessage(m, [this, m](WPARAM, LPARAM) {
                got << m;
                return LRESULT(1);
            });
    }
    QList<UINT> got;
};

TEST(ReportGridCtrl, ColumnsReplaceEverythingAndTakeTheirWidths)
{
    CReportGridCtrl grid;
    grid.resize(200, 300);
    QList<int> widths{100, 100};
    grid.SetColumns({Q("A"), Q("B")}, widths);
    EXPECT_TRUE(widths.isEmpty()); // the caller fills the list anew each time
    grid.AddRow({Q("x"), 1}, FALSE);
    ASSERT_EQ(grid.GetRowCount(), 1);
    widths = {5, 0, 60};
    grid.SetColumns({Q("C"), Q("D"), Q("E")}, widths);
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 3);
    EXPECT_EQ(grid.GetColumnTitle(1), Q("D"));
    EXPECT_GE(grid.GetColumnWidth(0), 20); // raised to the least width
    EXPECT_EQ(grid.GetColumnWidth(1), 0);  // hidden
    EXPECT_GT(grid.GetColumnWidth(2), 0);
    widths.clear();
    grid.SetColumns({}, widths);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetRowCount(), 0);
}

// The columns end at the window's right edge whether the window is wider or narrower than
// their widths, also once rows bring the vertical scroll bar; only the least widths scroll.
TEST(ReportGridCtrl, ColumnsFitTheWindowsWidth)
{
    CReportGridCtrl grid;
    grid.show();
    auto* view = grid.findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    auto shown = [&]() {
        int sum = 0;
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            sum += grid.GetColumnWidth(c);
        return sum;
    };
    for (const int width : {900, 300}) {
        grid.resize(width, 200);
        QList<int> widths{100, 100, 200, 100};
        grid.SetColumns({Q("A"), Q("B"), Q("C"), Q("D")}, widths);
        for (int r = 0; r < 50; ++r)
            grid.AddRow({Q("x"), r, Q("y"), Q("z")}, FALSE);
        QApplication::processEvents();
        EXPECT_TRUE(view->verticalScrollBar()->isVisible()) << width;
        EXPECT_EQ(shown(), view->viewport()->width()) << width;
        EXPECT_NEAR(grid.GetColumnWidth(2), 2 * grid.GetColumnWidth(0), 2) << width; // proportions kept
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << width;
    }
    // Thirty columns cannot all have their least width in this window.
    QStringList titles;
    QList<int> widths;
    for (int c = 0; c < 30; ++c) {
        titles << QString::number(c);
        widths << 100;
    }
    grid.SetColumns(titles, widths);
    QApplication::processEvents();
    EXPECT_GE(grid.GetColumnWidth(0), 20);
    EXPECT_TRUE(view->horizontalScrollBar()->isVisible());
}

// A column is never narrower than its title and the texts of its rows: a date keeps its time
// where the proportions would cut it, the other columns share the rest; a subject longer than
// half the window is cut there, and the grid scrolls for what does not fit. Once the user
// sizes a column, the columns keep the proportions on screen.
TEST(ReportGridCtrl, ColumnsOpenWideEnoughForTheirTexts)
{
    CReportGridCtrl grid;
    grid.resize(800, 200);
    grid.show();
    QTreeView* view = grid.View();
    const auto need = [view](int column) {
        const QAbstractItemView& items = *view;
        return std::max(items.sizeHintForColumn(column), view->header()->sectionSizeHint(column));
    };
    const QDateTime when(QDate(2009, 5, 1), QTime(15, 35, 12));
    QList<int> widths{100, 100, 100, 100, 100};
    grid.SetColumns({Q("Sender"), Q("Receiver"), Q("Subject"), Q("Creation Date"), Q("Size(in Bytes)")}, widths);
    grid.AddRow({Q("anna@tolvane.example"), Q("piotr@tolvane.example"), Q("Budget"), when, 48213}, FALSE);
    QApplication::processEvents();
    int sum = 0;
    for (int c = 0; c < 5; ++c) {
        EXPECT_GE(grid.GetColumnWidth(c), need(c)) << c;
        sum += grid.GetColumnWidth(c);
    }
    EXPECT_EQ(sum, view->viewport()->width());

    grid.AddRow({Q("anna@tolvane.example"), Q("piotr@tolvane.example"), QString(120, QLatin1Char('w')), when, 7}, FALSE);
    QApplication::processEvents();
    EXPECT_EQ(grid.GetColumnWidth(2), view->viewport()->width() / 2);
    EXPECT_GE(grid.GetColumnWidth(3), need(3));
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0); // the grid scrolls sideways

    view->header()->resizeSection(3, 40); // the user narrows the date
    grid.resize(900, 200);
    QApplication::processEvents();
    EXPECT_LT(grid.GetColumnWidth(3), need(3));
}

TEST(ReportGridCtrl, RowsKeepTheirValuesAndShowTheAttachmentImage)
{
    CReportGridCtrl grid;
    QList<int> widths{100, 100, 100};
    grid.SetColumns({Q("From"), Q("Size"), Q("Time")}, widths);
    const QDateTime when(QDate(2012, 5, 1), QTime(10, 0));
    grid.AddRow({Q("a"), 5, when}, TRUE);
    grid.AddRow({Q("b"), 7, QString()}, FALSE);
    EXPECT_EQ(grid.GetItemValue(0, 1).typeId(), QMetaType::Int);
    EXPECT_EQ(grid.GetItemValue(0, 2).toDateTime(), when);
    EXPECT_TRUE(grid.RowHasAttachments(0));
    EXPECT_EQ(grid.GetRowImage(1), 4);
    EXPECT_EQ(grid.GetRowImage(0), 5);
    EXPECT_EQ(grid.Images().GetImageCount(), 6);
    grid.RemoveAllRows();
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 3);
}

TEST(ReportGridCtrl, AWorkersCallsArriveInOrderOnTheGuiThread)
{
    CReportGridCtrl grid;
    QThread* worker = QThread::create([&grid]() {
        QList<int> widths{100};
        grid.SetColumns({Q("n")}, widths);
        for (int i = 0; i < 50000; ++i)
            grid.AddRow({i}, FALSE);
        widths = {100, 100};
        grid.SetColumns({Q("first"), Q("second")}, widths);
        grid.AddRow({Q("last"), 1}, FALSE);
    });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_EQ(grid.GetColumnCount(), 0); // nothing touched the grid from the worker
    grid.SyncView();
    EXPECT_EQ(grid.GetColumnCount(), 2);
    ASSERT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(grid.GetItemValue(0, 0).toString(), Q("last"));
}

// Rows handed over together, from a worker, are the rows AddRow would make one by one: values,
// shown texts, images, sorting and grouping alike, in the order the calls came.
TEST(ReportGridCtrl, RowsAddedTogetherAreTheRowsAddedOneByOne)
{
    const QDateTime may(QDate(2012, 5, 1), QTime(10, 0));
    const QList<QVariantList> rows = {
        {Q("b"), 10, may},         {Q("B"), 9, QString()}, {Q("a"), 100, may.addDays(-1)},
        {QString(), 2147483647, may}, {Q("c"), -1, may.addSecs(1)},
    };
    const QStringList titles = {Q("Text"), Q("Size"), Q("Date")};
    CReportGridCtrl single;
    CReportGridCtrl together;
    for (CReportGridCtrl* grid : {&single, &together}) {
        QList<int> widths{100, 100, 100};
        grid->SetColumns(titles, widths);
    }
    single.AddRow({Q("clip"), 1, may}, TRUE);
    for (int round = 0; round < 2000; ++round)
        for (const QVariantList& row : rows)
            single.AddRow(row, FALSE);
    QThread* worker = QThread::create([&]() {
        together.AddRow({Q("clip"), 1, may}, TRUE);
        // Portions of a thousand rows, more than one turn of the GUI thread's.
        for (int portion = 0; portion < 10; ++portion) {
            ReportGridRows batch{3, {}};
            for (int round = 0; round < 200; ++round)
                for (const QVariantList& row : rows)
                    batch.cells << row;
            together.AddRows(std::move(batch));
        }
        together.AddRows({3, {}}); // no rows
    });
    worker->start();
    worker->wait();
    delete worker;
    together.SyncView();
    ASSERT_EQ(together.GetRowCount(), single.GetRowCount());
    EXPECT_TRUE(together.RowHasAttachments(0));
    EXPECT_FALSE(together.RowHasAttachments(1));
    auto texts = [](const CReportGridCtrl& grid) {
        QStringList out;
        for (int r = 0; r < grid.GetRowCount(); ++r)
            for (int c = 0; c < grid.GetColumnCount(); ++c)
                out << grid.GetItemText(r, c) + QLatin1Char('/') + QString::number(grid.GetItemValue(r, c).typeId());
        return out;
    };
    EXPECT_EQ(texts(together), texts(single));
    for (int column : {0, 1, 2}) {
        single.SortByColumn(column, column != 1);
        together.SortByColumn(column, column != 1);
        EXPECT_EQ(texts(together), texts(single)) << "sorted by " << column;
    }
    single.GroupByColumn(0);
    together.GroupByColumn(0);
    ASSERT_EQ(together.GetGroupCount(), single.GetGroupCount());
    EXPECT_EQ(together.GetGroupCaption(1), single.GetGroupCaption(1));
}

TEST(ReportGridCtrl, HeadersSortNumbersDatesAndTextsAsTheirKinds)
{
    CReportGridCtrl grid;
    QList<int> widths{100, 100, 100};
    grid.SetColumns({Q("Size"), Q("Date"), Q("Text")}, widths);
    grid.AddRow({10, QDateTime(QDate(2012, 5, 2), QTime(0, 0)), Q("b")}, FALSE);
    grid.AddRow({9, QString(), Q("B")}, FALSE);
    grid.AddRow({100, QDateTime(QDate(2011, 1, 1), QTime(0, 0)), Q("a")}, FALSE);
    grid.SortByColumn(0, true);
    EXPECT_EQ(Column(grid, 0), (QStringList{Q("9"), Q("10"), Q("100")})); // not "10" < "100" < "9"
    grid.SortByColumn(1, false);
    EXPECT_EQ(Column(grid, 0), (QStringList{Q("10"), Q("100"), Q("9")})); // the empty date last
    grid.SortByColumn(2, true);
    EXPECT_EQ(Column(grid, 2), (QStringList{Q("a"), Q("b"), Q("B")})); // letter case aside, as they came
    EXPECT_EQ(grid.GetSortColumn(), 2);
}

TEST(ReportGridCtrl, RowsEqualInTheSortedColumnKeepTheOrderOfTheSortBefore)
{
    // Enough rows that a sort which is not stable moves equal ones (a few rows sort alike
    // either way): three senders, sixty sizes all different.
    CReportGridCtrl grid;
    QList<int> widths{100, 100};
    grid.SetColumns({Q("Sender"), Q("Size")}, widths);
    const QStringList senders{Q("anna@tolvane.example"), Q("bert@tolvane.example"), Q("carl@tolvane.example")};
    const auto senderOf = [&](int size) { return senders.at(size * 13 % 3); };
    for (int i = 0; i < 60; ++i)
        grid.AddRow({senderOf(i * 37 % 60), i * 37 % 60}, FALSE);
    const auto rows = [&grid] {
        QStringList out;
        for (int r = 0; r < grid.GetRowCount(); ++r)
            out << grid.GetItemText(r, 0) + QLatin1Char(' ') + grid.GetItemText(r, 1);
        return out;
    };
    grid.SortByColumn(1, true);
    for (const bool ascending : {true, false}) {
        grid.SortByColumn(0, ascending);
        // Each sender's rows in the order of their sizes, as the sort by size left them.
        QStringList expected;
        for (int k = 0; k < 3; ++k)
            for (int size = 0; size < 60; ++size)
                if (senderOf(size) == senders.at(ascending ? k : 2 - k))
                    expected << senderOf(size) + QLatin1Char(' ') + QString::number(size);
        EXPECT_EQ(rows(), expected) << (ascending ? "ascending" : "descending");
    }
}

TEST(ReportGridCtrl, GroupingMakesOneGroupPerValue)
{
    CReportGridCtrl grid;
    QList<int> widths{100, 100};
    grid.SetColumns({Q("From"), Q("Size")}, widths);
    for (const char* from : {"ann", "bob", "Ann", "carl"})
        grid.AddRow({Q(from), 1}, FALSE);
    grid.GroupByColumn(0);
    EXPECT_EQ(grid.GetGroupCount(), 3);
    EXPECT_EQ(grid.GetGroupCaption(0), Q("From: ann"));
    EXPECT_EQ(grid.View()->model()->rowCount(grid.View()->model()->index(0, 0)), 2);
    EXPECT_EQ(grid.GetRowCount(), 4); // the rows themselves stay
    grid.AddRow({Q("bob"), 2}, FALSE);
    EXPECT_EQ(grid.GetGroupCount(), 3);
    grid.GroupByColumn(-1);
    EXPECT_EQ(grid.GetGroupCount(), 0);
    EXPECT_EQ(grid.View()->model()->rowCount(), 5);
}

// Long values in a narrow first column: each group's caption still shows whole, after the
// rows are sorted and after a row arrives.
TEST(ReportGridCtrl, AGroupsCaptionShowsAcrossTheGrid)
{
    CReportGridCtrl grid;
    QList<int> widths{60, 150, 150};
    grid.SetColumns({Q("Receiver"), Q("Subject"), Q("Size")}, widths);
    grid.resize(400, 300);
    grid.show();
    for (const char* to : {"budget.office@tolvane.example", "builders@tolvane.example"})
        grid.AddRow({Q(to), Q("Plans"), 5}, FALSE);
    grid.GroupByColumn(0);
    const std::function<void()> steps[] = {
        [] {}, [&] { grid.SortByColumn(2, false); }, [&] { grid.AddRow({Q("buyers@tolvane.example"), Q("Offer"), 7}, FALSE); }};
    for (const auto& step : steps) {
        step();
        QAbstractItemModel* model = grid.View()->model();
        for (int g = 0; g < grid.GetGroupCount(); ++g) {
            const QModelIndex caption = model->index(g, 0);
            QFont bold = grid.View()->font();
            bold.setBold(true);
            EXPECT_GE(grid.View()->visualRect(caption).width(),
                      QFontMetrics(bold).horizontalAdvance(grid.GetGroupCaption(g)) + grid.View()->indentation())
                << grid.GetGroupCaption(g).toStdString();
        }
    }
    EXPECT_EQ(grid.GetGroupCount(), 3);
}

TEST(ReportGridCtrl, AClickIsRememberedUntilItsRowsGoAndTellsTheWindow)
{
    CReportGridCtrl grid;
    Receiver receiver;
    grid.SetNotifyWindow(&receiver);
    grid.resize(400, 300);
    grid.show();
    QList<int> widths{100, 100};
    grid.SetColumns({Q("From"), Q("Id")}, widths);
    grid.AddRow({Q("a"), Q("id-a")}, FALSE);
    grid.AddRow({Q("b"), Q("id-b")}, FALSE);
    QApplication::processEvents();
    const QPoint second = grid.View()->visualRect(grid.View()->model()->index(1, 0)).center();
    grid.OnLeftClick(second);
    EXPECT_EQ(grid.GetRememberedRow(), 1);
    EXPECT_EQ(grid.GetRememberedValue(1).toString(), Q("id-b"));
    grid.SortByColumn(0, false); // the remembered row moves with its data
    EXPECT_EQ(grid.GetRememberedValue(1).toString(), Q("id-b"));
    grid.OnLeftClick(QPoint(5, 290)); // below the rows: nothing is hit
    grid.OnKeyUp();
    EXPECT_EQ(receiver.got, (QList<UINT>{UWM_GRID_ROW_SELECTED, UWM_GRID_ROW_SELECTED}));
    grid.RemoveAllRows();
    EXPECT_EQ(grid.GetRememberedRow(), -1);
    // Outside Mailbox Folders a right click offers no menu.
    CReportGridCtrl::SetMenuHook([]() { return UINT(32808); });
    grid.AddRow({Q("c"), Q("id-c")}, FALSE);
    QApplication::processEvents();
    grid.OnRightClick(grid.View()->visualRect(grid.View()->model()->index(0, 0)).center());
    EXPECT_EQ(receiver.got.size(), 2);
    CReportGridCtrl::SetMenuHook({});
}

TEST(ReportGridCtrl, PrintingLeavesOnePageForTheView)
{
    QTemporaryDir dir;
    CReportGridCtrl grid;
    grid.resize(500, 300);
    QList<int> widths{100, 100};
    grid.SetColumns({Q("n"), Q("text")}, widths);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(Q("one.pdf")));
    grid.AddRow({1, Q("one")}, FALSE);
    QPainter painter(&printer);
    const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
    CPrintInfo info;
    grid.OnBeginPrinting(&painter, page, &info);
    EXPECT_EQ(grid.GetPrintPageCount(), 1);
    EXPECT_EQ(info.GetMaxPage(), 2u); // one grid page and the information page
    grid.OnEndPrinting();
    painter.end();
    for (int i = 0; i < 500; ++i)
        grid.AddRow({i, Q("row")}, FALSE);
    printer.setOutputFileName(dir.filePath(Q("many.pdf")));
    const int pages = grid.PrintGrid(&printer);
    EXPECT_GT(pages, 1);
    EXPECT_GT(QFileInfo(dir.filePath(Q("many.pdf"))).size(), 0);
}

// The Mailbox Folders grid printed: every column's text whole, the time included, and the
// hidden entry column left out.
TEST(ReportGridCtrl, PrintedColumnsKeepTheirWholeTexts)
{
    QTemporaryDir dir;
    CReportGridCtrl grid;
    grid.resize(700, 300);
    QList<int> widths{100, 100, 100, 100, 100, 0};
    grid.SetColumns({Q("From"), Q("Subject"), Q("Size(in Bytes)"), Q("Time"), Q("Priority"), Q("EntryID")}, widths);
    grid.AddRow({Q("Ann Archer <ann.archer@tolvane.test>"), Q("Quarterly figures for the board, second draft"), 48213,
                 Q("12/28/2012 11:47:03 PM"), Q("Normal"), Q("00AB")},
                FALSE);
    QApplication::processEvents();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = dir.filePath(Q("folders.pdf"));
    printer.setOutputFileName(path);
    ASSERT_EQ(grid.PrintGrid(&printer), 1);
    QProcess text;
    text.start(Q("pdftotext"), {Q("-layout"), path, Q("-")});
    ASSERT_TRUE(text.waitForFinished());
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* whole : {"12/28/2012 11:47:03 PM", "48213", "Normal", "Size(in Bytes)", "Priority"})
        EXPECT_TRUE(printed.contains(Q(whole))) << whole << "\n" << printed.toStdString();
    EXPECT_FALSE(printed.contains(Q("00AB")));
}

TEST(ReportGridCtrl, PrintedColumnsShareTheRoomFromTheWidest)
{
    const struct
    {
        QList<int> wanted;
        int room;
        QList<int> widths;
    } cases[] = {
        {{100, 200, 50}, 400, {100, 200, 50}}, // room enough: as wanted
        {{100, 600, 50}, 400, {100, 250, 50}}, // the widest alone gives way
        {{300, 600, 50}, 400, {175, 175, 50}}, // the two widest share
        {{0, 600, 50}, 400, {0, 350, 50}},     // a hidden column stays hidden
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShareColumnWidths(c.wanted, c.room), c.widths) << c.room;
}

} // namespace
