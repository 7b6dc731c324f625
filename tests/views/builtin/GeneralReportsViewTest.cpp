// The General Reports tab on its own, offscreen, over the organisation fixture: the catalogue
// tree, what a click or a key runs, the grid view's runs (completed, cancelled, failed, never
// scanned), the scheduled run and its hand-over to the frame's save, and the refresh.

#include "data/BuiltinReportCatalogue.h"
#include "data/CancelFlag.h"
#include "gridctrl/GridCtrl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TabWnd.h"
#include "platform/ui/UserMessages.h"
#include "support/FakeMainFrame.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"
#include "views/builtin/BuiltInSimpleTabGridView.h"
#include "views/builtin/BuiltinReportsView.h"
#include "views/builtin/HandlerTabView.h"

#include <QApplication>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <ostream>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// Each test gets a fresh home folder, frame and view. It acts through mouse, keys or messages,
// then reads the grid, the frame's members and the recorded message texts.
class GeneralReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cancel flag is global, so a test that sets it would otherwise cancel the first
        // report of the next one. It is cleared on the way in and on the way out.
        g_bCancelRequested = false;
        // The folder carries the server name EX1, the same name the settings below and the frame's
        // current server use.
        for (const char* file : {"Shares/EX1/C$/Data/Mailbox Store.edb", "Shares/EX1/C$/Data/Mail+Store.edb"})
            m_home.WriteFile(QString::fromLatin1(file), "edb");
        ServerSettings& s = m_frame.settings;
        // Without this mark a scheduled run stops before it logs a line, as the scheduled failure
        // test shows.
        s.m_bLoaded = true;
        s.m_strDirectoryServer = QStringLiteral(TSN_REPORTS_LDIF);
        s.m_strDomainUserName = Q("aarcher");
        s.m_strDomainUserPassword = Q("Ann-Pass-1");
        s.m_strExchangeServerName = Q("EX1");
        // Takes the place of the message boxes, which would wait for a user. The text is kept for
        // the test and the answer comes from the box's style.
        SetMessageSink([this](const MessageRequest& r) {
            m_messages << r.text;
            return UnattendedAnswer(r.style);
        });
        m_view = std::make_unique<CBuiltinReportsView>();
        // The host is set before the initial update is sent, so the frame is in place when the
        // view handles that message.
        m_view->SetViewHost(&m_frame);
        SendMessage(m_view.get(), WM_INITIALUPDATE);
        m_view->resize(1100, 700);
        m_view->show();
        m_view->activateWindow();
        // Key tests need an active window with a focus, and mouse tests need items that have been
        // laid out; the pending show and layout events are served before the test body begins.
        QApplication::setActiveWindow(m_view.get());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The view goes first, while the frame it points to is still alive. The sink is replaced
        // next because the old one captured this fixture, which is about to be destroyed.
        m_view.reset();
        SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
        g_bCancelRequested = false;
    }

    CReportCatalogueTree* Tree() const { return m_view->Tree(); }
    CBuiltInSimpleTabGridView* GridView() const
    {
        // The grid view is the first tab's view. The cast gives null if another type stands there.
        return dynamic_cast<CBuiltInSimpleTabGridView*>(m_view->HandlerTabView()->Views().at(0));
    }
    CGridCtrl* Grid() const { return GridView()->Grid(); }
    // Looks through both levels of the tree, categories and then their reports, and gives null for
    // an id that has no item.
    QTreeWidgetItem* Item(int reportId) const
    {
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            for (int j = 0; j < Tree()->topLevelItem(i)->childCount(); ++j)
                if (CReportCatalogueTree::ReportIdOf(Tree()->topLevelItem(i)->child(j)) == reportId)
                    return Tree()->topLevelItem(i)->child(j);
        return nullptr;
    }
    // Positions count from 1 as in the catalogue, so Category(1) is top level item 0.
    QTreeWidgetItem* Category(int position) const { return Tree()->topLevelItem(position - 1); }
    // How many reports ran: each builder sets the report header once.
    int Runs() const { return static_cast<int>(m_frame.calls.filter(Q("header ")).size()); }
    // Column 0 of the last row is where a run leaves its closing line, either the completion time
    // or the cancel text.
    QString LastRowText() const { return Grid()->GetItemText(Grid()->GetRowCount() - 1, 0); }
    // The last argument picks the spot on the item, LabelPoint or IconPoint. It is evaluated after
    // the scroll because the point is in viewport coordinates, which change when the tree scrolls.
    void Click(QTreeWidgetItem* item, QPoint (CReportCatalogueTree::*where)(QTreeWidgetItem*) const)
    {
        Tree()->scrollToItem(item);
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, (Tree()->*where)(item));
        QApplication::processEvents();
    }

    TestHome m_home;
    FakeMainFrame m_frame;
    std::unique_ptr<CBuiltinReportsView> m_view;
    QStringList m_messages;
};

} // namespace

TEST_F(GeneralReports, TheTreeHoldsTheCatalogueInEightBoldCategories)
{
    ASSERT_EQ(Tree()->topLevelItemCount(), 8);
    int reports = 0;
    for (int i = 0; i < 8; ++i) {
        QTreeWidgetItem* c = Tree()->topLevelItem(i);
        EXPECT_TRUE(c->font(0).bold()) << c->text(0).toStdString();
        EXPECT_FALSE(c->isExpanded());
        EXPECT_FALSE(c->icon(0).isNull());
        // Id 0 stands for "no report", which is how a category is told from a report item.
        EXPECT_EQ(CReportCatalogueTree::ReportIdOf(c), 0);
        reports += c->childCount();
    }
    // Forty is the sum over the eight categories and leaves out the reports that can only be
    // scheduled.
    EXPECT_EQ(reports, 40);
    EXPECT_EQ(Category(1)->text(0), Q("Directory Reports"));
    EXPECT_EQ(Category(8)->text(0), Q("Storage Reports"));
    EXPECT_EQ(Category(3)->child(9)->text(0), Q("Mailbox Store Restrictions"));
    EXPECT_EQ(Item(3), nullptr); // schedule-only reports have no item
    EXPECT_EQ(Item(37), nullptr);
    // Every report of the catalogue, under its category, in the catalogue's order.
    for (const ReportCategory& c : BuiltinReportCategories()) {
        const QList<const BuiltinReport*> rows = ReportsOfCategory(c.position);
        // Stops the test on a mismatch, because the loop below would otherwise ask for a child
        // that does not exist.
        ASSERT_EQ(Category(c.position)->childCount(), rows.size()) << c.text;
        for (int j = 0; j < rows.size(); ++j) {
            EXPECT_EQ(Category(c.position)->child(j)->text(0), Q(rows.at(j)->treeText)) << c.text;
            EXPECT_EQ(CReportCatalogueTree::ReportIdOf(Category(c.position)->child(j)), rows.at(j)->id);
        }
    }
}

TEST_F(GeneralReports, AClickOnALabelRunsTheReportOnceTheIconOnlySelects)
{
    Category(1)->setExpanded(true);
    QApplication::processEvents();
    // The runs field is the total since the test began, not the count of one step, so 2 after the
    // third step means that one run was added. The current field is the id selected after the
    // click.
    struct Step { const char* what; int id; bool label; int runs; int current; };
    const Step steps[] = {
        {"the icon of Directory Objects selects it", 1, false, 0, 1},
        {"its label runs it, selected already", 1, true, 1, 1},
        {"the label of Users with Mailbox runs it once", 4, true, 2, 4},
        {"the icon of Distribution Groups runs nothing", 2, false, 2, 2},
    };
    for (const Step& s : steps) {
        Click(Item(s.id), s.label ? &CReportCatalogueTree::LabelPoint : &CReportCatalogueTree::IconPoint);
        // The third step is the one that could run twice: its click both changes the selection and
        // hits a label, yet the total goes only from 1 to 2.
        EXPECT_EQ(Runs(), s.runs) << s.what;
        EXPECT_EQ(m_view->GetSelectedReportId(), s.current) << s.what;
    }
    // A category's label selects it and runs nothing.
    Click(Category(2), &CReportCatalogueTree::LabelPoint);
    EXPECT_EQ(Runs(), 2);
    EXPECT_EQ(Tree()->currentItem(), Category(2));
    // Five clicks were made by now, four steps and the category. The bound is a lower one because
    // other actions may show the server too.
    EXPECT_GE(m_frame.serverBarShown, 5); // every click puts the current server back
}

// A press that slides over other reports before the button comes up runs only the report it
// was pressed on: the pointer passing a label selects nothing on its way.
TEST_F(GeneralReports, APressThatSlidesOverOtherReportsRunsOnlyThePressedOne)
{
    Category(1)->setExpanded(true);
    QApplication::processEvents();
    QWidget* area = Tree()->viewport();
    QTest::mousePress(area, Qt::LeftButton, {}, Tree()->LabelPoint(Item(1)));
    QApplication::processEvents();
    // The report runs on the press, before the button comes up, so the count is already 1 here.
    ASSERT_EQ(Runs(), 1);
    for (int id : {4, 2, 5}) {
        // The event is built by hand to look like a drag: no button caused it, but the left one is
        // held. The points of reports 4, 2 and 5 are passed in turn.
        QMouseEvent move(QEvent::MouseMove, Tree()->LabelPoint(Item(id)), area->mapToGlobal(Tree()->LabelPoint(Item(id))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        QApplication::processEvents();
    }
    // The button comes up over report 5, yet report 1 must stay selected and the count must stay
    // at 1.
    QTest::mouseRelease(area, Qt::LeftButton, {}, Tree()->LabelPoint(Item(5)));
    QApplication::processEvents();
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(m_view->GetSelectedReportId(), 1);
}

TEST_F(GeneralReports, KeysThatMoveTheSelectionRunTheReportTheyReach)
{
    Category(1)->setExpanded(true);
    Tree()->setFocus();
    // Clicking the icon gives the keys a starting point without adding a run.
    Click(Item(1), &CReportCatalogueTree::IconPoint);
    ASSERT_EQ(Runs(), 0);
    // Report 4 is the item below report 1, so the ids along the tree are not in number order.
    QTest::keyClick(Tree(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(m_view->GetSelectedReportId(), 4);
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(m_view->focusWidget(), Tree()); // the tree keeps the focus for the next key
    QTest::keyClick(Tree(), Qt::Key_Up);
    // Up returns to report 1 and runs it again, although it is not a new report to the view.
    EXPECT_EQ(Runs(), 2);
    // A click on the label of the selected report runs it and leaves the flag set; a letter
    // does not clear it, so the change it makes is skipped once.
    Click(Item(1), &CReportCatalogueTree::LabelPoint);
    EXPECT_EQ(Runs(), 3);
    // U finds "Users with Mailbox", report 4. The selection moves, but the count stays at 3
    // because this change uses up the flag left by the click.
    QTest::keyClick(Tree(), Qt::Key_U);
    EXPECT_EQ(m_view->GetSelectedReportId(), 4);
    EXPECT_EQ(Runs(), 3);
    QTest::qWait(QApplication::keyboardInputInterval() + 50); // a new search, not "UD"
    QTest::keyClick(Tree(), Qt::Key_D);
    EXPECT_EQ(m_view->GetSelectedReportId(), 2);
    // The flag was spent on the U, so the change to report 2 runs it as usual.
    EXPECT_EQ(Runs(), 4);
}

TEST_F(GeneralReports, AClickOnTheEmptyAreaSelectsTheFirstCategory)
{
    // Starts with no current item, so the category found afterwards can only come from the click.
    Tree()->setCurrentItem(nullptr);
    ASSERT_EQ(Tree()->currentItem(), nullptr);
    // All categories are collapsed, so a point five pixels above the bottom edge lies below the
    // last item.
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, QPoint(40, Tree()->viewport()->height() - 5));
    EXPECT_EQ(Tree()->currentItem(), Category(1));
    EXPECT_EQ(Runs(), 0);
}

TEST_F(GeneralReports, ACompletedReportEndsWithItsTime)
{
    // Launching by message goes past the tree, so the outcome does not depend on clicks or
    // selection.
    SendMessage(m_view.get(), UWM_LAUNCH_REPORT, 4);
    EXPECT_TRUE(GridView()->IsGridShown());
    EXPECT_EQ(Grid()->GetItemText(2, 0), Q("User with Mailbox"));
    EXPECT_TRUE(LastRowText().startsWith(Q("Report completed at: "))) << LastRowText().toStdString();
    // A blank row sits between the report's content and the closing line.
    EXPECT_TRUE(Grid()->GetItemText(Grid()->GetRowCount() - 2, 0).isEmpty());
    EXPECT_EQ(Grid()->GetCell(Grid()->GetRowCount() - 1, 0)->GetFont()->lfWeight, 500);
    EXPECT_EQ(Grid()->GridReportType, 4);
    EXPECT_EQ(GridView()->ReportId(), 4);
    // A completed report must not raise a box.
    EXPECT_TRUE(m_messages.isEmpty());

    // A report that succeeds without laying anything out gets the view's own title rows.
    m_frame.filter.SetMailboxProperties({Q("Hobby")}, {{Q("Hobby"), Q("hobby")}});
    // The one chosen property is Hobby, which leaves this report with no rows of its own.
    SendMessage(m_view.get(), UWM_LAUNCH_REPORT, 5);
    EXPECT_EQ(Grid()->GetColumnCount(), 2);
    // The four rows are counted from 0: the title is in row 1, row 2 is blank and the time is in
    // row 3. The assertion guards the reads that follow.
    ASSERT_EQ(Grid()->GetRowCount(), 4);
    EXPECT_EQ(Grid()->GetItemText(1, 0), Q("Users' Details"));
    EXPECT_EQ(Grid()->GetColumnWidth(1), 300);
    EXPECT_TRUE(Grid()->GetItemText(2, 0).isEmpty());
    EXPECT_TRUE(LastRowText().startsWith(Q("Report completed at: ")));
}

TEST_F(GeneralReports, EachDirectoryAndStoreReportFillsTheGridOnAClick)
{
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
        Tree()->topLevelItem(i)->setExpanded(true);
    QApplication::processEvents();
    // The last field is a text that must turn up somewhere in column 0, not necessarily right
    // below the title.
    struct Case { int id; const char* title; const char* firstHeading; };
    const Case cases[] = {
        {1, "Directory Objects", "Corp"},
        {4, "User with Mailbox", "Ann Archer"}, // the title row is singular
        {2, "Distribution Groups", "Sales Team"},
        {5, "Users' Details", "Ann Archer"},
        {45, "Mailbox Store Restrictions", "Mailbox Store Name"},
        {44, "Public Store Restrictions", "Public Store Name"},
    };
    int runs = 0;
    for (const Case& c : cases) {
        Click(Item(c.id), &CReportCatalogueTree::LabelPoint);
        // Each click must add exactly one run; the expected count grows along with the table.
        EXPECT_EQ(Runs(), ++runs) << c.id;
        EXPECT_TRUE(GridView()->IsGridShown()) << c.id;
        EXPECT_EQ(Grid()->GetItemText(2, 0), Q(c.title)) << c.id;
        bool headed = false;
        // Starts at the title row and stops at the first match, so the row number of the heading
        // is not pinned down.
        for (int r = 2; r < Grid()->GetRowCount() && !headed; ++r)
            headed = Grid()->GetItemText(r, 0) == Q(c.firstHeading);
        EXPECT_TRUE(headed) << c.id << " has no row " << c.firstHeading;
        EXPECT_TRUE(Grid()->GetItemText(Grid()->GetRowCount() - 2, 0).isEmpty()) << c.id;
        EXPECT_TRUE(LastRowText().startsWith(Q("Report completed at: "))) << c.id << " " << LastRowText().toStdString();
    }
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(Q("\n")).toStdString();
    // The users' details report without a choice made takes the default choice of properties.
    EXPECT_EQ(m_frame.filter.m_arrPropertyTitles.value(0), Q("First Name"));

    // The report without a tree item, scheduled by its id.
    m_frame.flags.m_bScheduledRun = 1;
    // Report 3 has no item to click, so only a message can start it. The frame must be in a
    // scheduled run first, or its log would drop the text.
    SendMessage(m_view.get(), UWM_RUN_SCHEDULED_REPORT, 56, 3);
    // The id reaches the frame's window unchanged along with the grid.
    EXPECT_EQ(m_frame.window.savedReport, 3);
    EXPECT_EQ(Grid()->GetItemText(2, 0), Q("Users with Mailbox"));
    EXPECT_TRUE(LastRowText().startsWith(Q("Report completed at: "))) << LastRowText().toStdString();
}

TEST_F(GeneralReports, ACancelEndsWithTheCancelLine)
{
    // The wait dialog's Cancel, pressed as soon as the report serves its messages: nothing is
    // laid out yet, so the view writes the title itself.
    QTimer::singleShot(0, [] { g_bCancelRequested = true; });
    // The zero timer cannot fire before events are served, and that first happens while this
    // message is being handled. The cancel therefore lands inside the run, not before it.
    SendMessage(m_view.get(), UWM_LAUNCH_REPORT, 4);
    EXPECT_EQ(Grid()->GetColumnCount(), 2);
    // Same layout as an empty success: title in row 1, blank row 2 and the closing line in row 3,
    // here the cancel text instead of a time.
    EXPECT_EQ(Grid()->GetRowCount(), 4);
    EXPECT_EQ(Grid()->GetItemText(1, 0), Q("Users with Mailbox"));
    EXPECT_EQ(LastRowText(), Q("Report generation was canceled by user."));
}

TEST_F(GeneralReports, FailuresShowTheTextAndTheTitleWithNoData)
{
    // Points the directory at a file that is not there, which makes the server unreachable for the
    // report.
    m_frame.settings.m_strDirectoryServer = Q("missing.ldif");
    SendMessage(m_view.get(), UWM_LAUNCH_REPORT, 2);
    // The whole list is compared, so a second box for the same failure would fail the test.
    EXPECT_EQ(m_messages, QStringList{Q("Server is not accessible.")});
    EXPECT_FALSE(GridView()->IsGridShown());
    EXPECT_EQ(GridView()->EmptyTitle(), Q("Distribution Groups"));
    // Saving then has nothing to save.
    SendMessage(m_view.get(), UWM_SAVE_REPORT);
    EXPECT_EQ(m_messages.last(), Q("There is no report to be saved."));
    // The request was refused in the view and did not reach the frame's window.
    EXPECT_EQ(m_frame.window.saves, 0);

    // A builder's own failure text: the frame's settings name no domain.
    m_messages.clear();
    // The missing directory file is still set, so the different text shows that this report fails
    // on the domain name before it needs the directory.
    SendMessage(m_view.get(), UWM_LAUNCH_REPORT, 81);
    EXPECT_EQ(m_messages, QStringList{Q("Unable to retrieve domain name.")});
    EXPECT_EQ(GridView()->EmptyTitle(), Q("Traffic Between Users"));
}

TEST_F(GeneralReports, AServerNeverScannedGetsNoReportAndNoBox)
{
    // An empty scan date is what marks a server as never scanned.
    m_frame.lastScan.clear();
    SendMessage(m_view.get(), UWM_LAUNCH_REPORT, 7);
    EXPECT_FALSE(GridView()->IsGridShown());
    EXPECT_EQ(GridView()->EmptyTitle(), Q("Message Delivery Detail"));
    EXPECT_TRUE(m_messages.isEmpty());
    // No header was set, so the run ended before any builder started.
    EXPECT_EQ(Runs(), 0);
    // Scheduled: the log says why no report came, and nothing is saved.
    m_frame.flags.m_bScheduledRun = 1;
    // The same check on the scheduled path, with report 76: the reason goes to the log instead of
    // a box.
    SendMessage(m_view.get(), UWM_RUN_SCHEDULED_REPORT, 56, 76);
    EXPECT_EQ(m_frame.log, (QStringList{Q("Ready to fetch data."), Q("Find Message Detail(No Data Found)")}));
    EXPECT_EQ(m_frame.window.saves, 0);
}

TEST_F(GeneralReports, AScheduledRunBuildsTheGridAndHandsItToTheFrame)
{
    m_frame.flags.m_bScheduledRun = 1;
    // The scheduled path in full: the run is logged, the grid is filled, and the view then sends
    // the frame's window its save message.
    SendMessage(m_view.get(), UWM_RUN_SCHEDULED_REPORT, 56, 45);
    EXPECT_EQ(m_frame.log, QStringList{Q("Ready to fetch data.")});
    EXPECT_EQ(m_frame.window.saves, 1);
    EXPECT_EQ(m_frame.window.savedReport, 45);
    // The frame receives the view's own grid, not a copy, so a later run would change what this
    // pointer shows.
    EXPECT_EQ(m_frame.window.savedGrid, Grid());
    EXPECT_EQ(Grid()->GetItemText(5, 0), Q("Mailbox Store"));
    EXPECT_TRUE(LastRowText().startsWith(Q("Report completed at: ")));
    EXPECT_TRUE(m_messages.isEmpty());
    // The filter flag belongs to interactive selections.
    EXPECT_EQ(m_frame.flags.m_bBuiltinReportSelected, 0);
}

TEST_F(GeneralReports, AScheduledFailureIsLoggedAndNothingIsSaved)
{
    m_frame.flags.m_bScheduledRun = 1;
    m_frame.settings.m_strDirectoryServer = Q("missing.ldif");
    // The error text that an interactive run shows in a box becomes part of the second log entry,
    // which is why the message list stays empty.
    SendMessage(m_view.get(), UWM_RUN_SCHEDULED_REPORT, 56, 4);
    EXPECT_EQ(m_frame.log,
              (QStringList{Q("Ready to fetch data."), Q("Server is not accessible.No data found or failed to fetch data.")}));
    EXPECT_FALSE(GridView()->IsGridShown());
    EXPECT_EQ(m_frame.window.saves, 0); // a failed report is no report to mail
    EXPECT_TRUE(m_messages.isEmpty());

    // Missing settings stop a scheduled run before anything: no line, no save.
    m_frame.log.clear();
    // The log was cleared first, so an empty log below speaks for this second run alone.
    m_frame.settings.m_bLoaded = false;
    SendMessage(m_view.get(), UWM_RUN_SCHEDULED_REPORT, 56, 4);
    EXPECT_TRUE(m_frame.log.isEmpty());
    EXPECT_EQ(m_frame.window.saves, 0);
    // The frame is not even asked to check its settings, since a prompt would have no one to
    // answer it.
    EXPECT_FALSE(m_frame.calls.contains(Q("check settings")));
}

TEST_F(GeneralReports, PrintCommandsPassOverGridsWithTooFewRows)
{
    // A preview that does open is closed as soon as it shows.
    const auto closePreview = [] {
        // The preview blocks the sender in its own modal loop. The timer fires inside that loop
        // and closes the window, which lets SendMessage return.
        QTimer::singleShot(0, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
    };
    // Tag and type go into the report header, rows into the grid, and result is what the command
    // must answer. The folder permissions pair marks the limit: 2 rows are refused, 3 are
    // accepted.
    struct Case { const char* what; int tag; int type; int rows; UINT command; LRESULT result; };
    const Case cases[] = {
        {"an empty grid prints nothing", 56, 4, 0, UWM_PRINT_REPORT, 0},
        {"an empty grid previews nothing", 56, 4, 0, UWM_PRINT_PREVIEW, 0},
        {"traffic between users, 3 rows", 56, 81, 3, UWM_PRINT_REPORT, 0},
        {"traffic between users, 3 rows, preview", 56, 81, 3, UWM_PRINT_PREVIEW, 0},
        {"traffic comparison, 6 rows", 56, 23, 6, UWM_PRINT_REPORT, 0},
        {"traffic per domain, 5 rows, preview", 56, 32, 5, UWM_PRINT_PREVIEW, 0},
        {"folder permissions, 2 rows, preview", 56, 9, 2, UWM_PRINT_PREVIEW, 0},
        {"folder permissions, 3 rows, preview", 56, 9, 3, UWM_PRINT_PREVIEW, 1},
        {"another tab's header has no limits", 50, 81, 3, UWM_PRINT_PREVIEW, 1},
    };
    for (const Case& c : cases) {
        // No report runs here. The grid is sized by hand and the header written directly, so the
        // answer rests on these values alone.
        Grid()->SetColumnCount(2);
        Grid()->SetRowCount(c.rows);
        m_frame.header.m_nViewTag = c.tag;
        m_frame.header.m_nReportType = c.type;
        // Armed only where a preview should open. Otherwise the timer would stay pending and could
        // close the window of a later case.
        if (c.result != 0)
            closePreview();
        EXPECT_EQ(SendMessage(GridView(), c.command), c.result) << c.what;
    }
    // A hidden grid (the last run failed) prints nothing; its preview ends before any page.
    m_frame.settings.m_strDirectoryServer = Q("missing.ldif");
    SendMessage(m_view.get(), UWM_LAUNCH_REPORT, 2);
    ASSERT_FALSE(GridView()->IsGridShown());
    // Ten rows exceed the counts refused above, so it is the hidden state and not the size that
    // stops the print.
    Grid()->SetRowCount(10);
    m_frame.header.m_nReportType = 2;
    EXPECT_EQ(SendMessage(GridView(), UWM_PRINT_REPORT), 0);
    // No closing timer is armed, because this preview ends by itself and still answers 1.
    EXPECT_EQ(SendMessage(GridView(), UWM_PRINT_PREVIEW), 1);
}

TEST_F(GeneralReports, SelectingAReportSetsTheFilterCommand)
{
    // Each case gives the report id, the expected filter flag and the index of the tab that must
    // come to the front.
    struct Case { int id; int filterAvailable; int tab; };
    const Case cases[] = {{1, 0, 0}, {45, 1, 0}, {34, 0, 1}, {35, 1, 1}, {33, 1, 2}, {18, 1, 2}};
    for (const Case& c : cases) {
        // Sent to the tab view and not to the tree, so no report has to run for the flag and the
        // tab to change.
        SendMessage(m_view->HandlerTabView(), UWM_SELECT_REPORT_TAB, c.id);
        EXPECT_EQ(m_frame.flags.m_bBuiltinReportSelected, c.filterAvailable) << c.id;
        EXPECT_EQ(m_view->HandlerTabView()->TabWnd()->GetActiveTab(), c.tab) << c.id;
    }
    // The filter command asks which report is selected: a category is none.
    Tree()->setCurrentItem(Category(2));
    // A value that is no answer, so the 0 below proves that the query wrote to the field.
    m_frame.flags.m_nSelectedBuiltinReport = 99;
    EXPECT_EQ(SendMessage(m_view.get(), UWM_FILTER_QUERY), 0);
    EXPECT_EQ(m_frame.flags.m_nSelectedBuiltinReport, 0);
}

TEST_F(GeneralReports, RefreshForgetsTheReportAndReloadThenRunsNothing)
{
    Category(1)->setExpanded(true);
    Click(Item(4), &CReportCatalogueTree::LabelPoint);
    ASSERT_EQ(Runs(), 1);
    // Reload runs it again and keeps the tree on it.
    SendMessage(m_view.get(), UWM_RELOAD_REPORT, 0);
    EXPECT_EQ(Runs(), 2);
    EXPECT_EQ(m_view->GetSelectedReportId(), 4);
    // After a preview the reload is answered with 1 but builds nothing, so the count stays at 2.
    EXPECT_EQ(SendMessage(m_view.get(), UWM_RELOAD_REPORT, RELOAD_AFTER_PREVIEW), 1);
    EXPECT_EQ(Runs(), 2);

    SendMessage(m_view.get(), UWM_REFRESH_VIEW);
    EXPECT_EQ(Grid()->GetRowCount(), 0);
    EXPECT_EQ(Tree()->currentItem(), Category(1));
    // Current and selected differ here: the first category is current, yet nothing is highlighted.
    EXPECT_TRUE(Tree()->selectedItems().isEmpty());
    SendMessage(m_view.get(), UWM_RELOAD_REPORT, 0);
    // The refresh dropped the remembered report, so this reload has nothing to run again.
    EXPECT_EQ(Runs(), 2);
    SendMessage(m_view.get(), UWM_SAVE_REPORT);
    EXPECT_EQ(m_messages.last(), Q("There is no report to be saved."));
}

TEST_F(GeneralReports, MailboxReportsOpenTheSessionFirst)
{
    QString opened;
    bool onWorker = false;
    const Qt::HANDLE gui = QThread::currentThreadId();
    // Replaces the real session opening with a note of the server name and of whether the call
    // came from another thread than the test's. The locals are captured by reference, so the runs
    // must end within this test.
    m_view->SetSessionOpener([&](const QString& server) {
        opened = server;
        onWorker = QThread::currentThreadId() != gui;
    });
    m_frame.flags.m_bScheduledRun = 1;
    SendMessage(m_view.get(), UWM_RUN_SCHEDULED_REPORT, 56, 9);
    EXPECT_EQ(opened, Q("EX1"));
    EXPECT_TRUE(onWorker);
    // Guards the two indexed reads below. Only the first two lines are fixed; what the run logs
    // after them is left open.
    ASSERT_GE(m_frame.log.size(), 2);
    EXPECT_EQ(m_frame.log.at(0), Q("Getting ready to create session."));
    EXPECT_EQ(m_frame.log.at(1), Q("Ready to fetch data."));
    // Other reports open nothing.
    opened.clear();
    // Report 44 is built from the stores and needs no mailbox session, so the cleared name must
    // stay empty.
    SendMessage(m_view.get(), UWM_RUN_SCHEDULED_REPORT, 56, 44);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(GeneralReports, Screenshot)
{
    const QString folder = qEnvironmentVariable("TSN_SCREENSHOTS");
    // Pictures are made on request only, so an ordinary run reports this test as skipped.
    if (folder.isEmpty())
        GTEST_SKIP() << "set TSN_SCREENSHOTS to a folder to keep pictures of the tab";
    // Opens the first three categories, which hold the reports clicked below, and closes the rest.
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
        Tree()->topLevelItem(i)->setExpanded(i < 3);
    Click(Item(1), &CReportCatalogueTree::LabelPoint);
    m_view->grab().save(folder + Q("/general-reports-1.png"));
    Click(Item(45), &CReportCatalogueTree::LabelPoint);
    m_view->grab().save(folder + Q("/general-reports-45.png"));
    // The changes to the frame add up from here on, so the pictures of good reports have to come
    // before those of the failed and the never scanned state.
    m_frame.settings.m_strDirectoryServer = Q("missing.ldif");
    Click(Item(2), &CReportCatalogueTree::LabelPoint);
    m_view->grab().save(folder + Q("/general-reports-failed.png"));
    m_frame.lastScan.clear();
    SendMessage(m_view.get(), UWM_LAUNCH_REPORT, 7);
    m_view->grab().save(folder + Q("/general-reports-never-scanned.png"));
}
