// The E-Mail Flow and OWA Reports tabs in the main window, offscreen, over the traffic
// fixture: the stack of categories and leaves, a leaf's tree filled by the frame's worker
// when it is activated, and a node click that fills the leaf's grid. The test reads the
// widgets, and leaves pictures of them for a person to look at.

#include "../queries/TrafficFixture.h"

#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/TessarinApp.h"
#include "data/CancelFlag.h"
#include "data/MorvikDatabase.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/ModuleFolder.h"
#include "support/TextFit.h"
#include "views/analysis/FinalView.h"
#include "views/analysis/TrafficAnalysisView.h"

#include <QCoreApplication>
#include <QDir>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// The result of the save is ignored, so a picture that cannot be written does not fail a test.
void SaveShot(QWidget* window, const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/analysis-output");
    QDir().mkpath(folder);
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The database is filled once for the whole suite, while each test gets a window of its own. Tests
// therefore should not change the fixture's data, or a later test would count other rows.
class AnalysisTabs : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new EmbeddedTestDatabase(QStringLiteral("Tabs"));
        CMorvikDatabase scan;
        ASSERT_EQ(scan.Open(s_db->ConnectionString()), 1);
        FillTrafficFixture(scan);
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override
    {
        // Messages are collected and answered with OK, so no box waits for a user and a test can
        // assert that none appeared. The sink captures this fixture, which is why TearDown has to
        // replace it.
        SetMessageSink([this](const MessageRequest& r) {
            messages << r.text;
            return IDOK;
        });
        g_strExchangeServer = QString::fromLatin1(kCurrentServer);
        // Each test opens the window as a first start: no splits or placement that the window
        // of the test before stored in the shared program folder.
        QFile::remove(GetModuleFolder() + QStringLiteral("Registry.ini"));
        frame = new CMainFrame();
        theApp.m_pMainWnd = frame;
        ASSERT_EQ(frame->Create(), 0);
        frame->resize(1100, 700);
        frame->show();
        frame->m_serverSettings.m_bLoaded = true;
        // The connection values are put in directly, and EnsureConnection then has to open the
        // embedded database with them.
        frame->StoreConnectionSettings(QStringLiteral("(embedded)"), 0, QString(), QString(), s_db->Name(), 15, 30);
        ASSERT_TRUE(frame->EnsureConnection());
    }
    void TearDown() override
    {
        // The workers have to end before the frame they work for is deleted.
        frame->WaitForWorkers();
        theApp.m_pMainWnd = nullptr;
        // Emptied so that FindView in the next test cannot return a view of the window deleted
        // here.
        theApp.ClearViewRegistry();
        delete frame;
        // The fixture object is gone after the test, so the sink that captured it must not stay
        // installed.
        SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
        g_strExchangeServer.clear();
    }
    // Activates a tab of the main window; the frame has the active leaf below it fill its tree.
    CFinalView* Activate(int tab, int leafTag)
    {
        CMorvikTabClass* tabs = frame->MainView()->GetTabWnd();
        // SetActiveTab takes a position, so the tag is looked up first. The check is an EXPECT
        // because an ASSERT cannot be used in a function that returns a value.
        const int index = int(tabs->m_lstTags.indexOf(tab));
        EXPECT_GE(index, 0) << tab;
        tabs->SetActiveTab(index);
        QCoreApplication::processEvents(); // the posted UWM_TAB_CHANGED
        // Waiting makes sense once the first event pass has handled the tab change that starts the
        // worker; the second pass handles what was posted in the meantime.
        frame->WaitForWorkers();
        QCoreApplication::processEvents();
        // Null when no view has the tag or the view is of another class; the tests assert on the
        // result before using it.
        auto* leaf = dynamic_cast<CFinalView*>(theApp.FindView(leafTag));
        if (leaf) {
            leaf->Tree()->SyncView();
            leaf->Grid()->SyncView();
        }
        return leaf;
    }
    static QStringList TopTexts(const QTreeWidget& tree)
    {
        // Lists two levels in display order, each top node followed by its children; deeper nodes
        // are left out. A root "Users" with two children gives entries 0, 1 and 2.
        QStringList out;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree.topLevelItem(i);
            out << top->text(0);
            for (int c = 0; c < top->childCount(); ++c)
                out << top->child(c)->text(0);
        }
        return out;
    }
    // Clicks the node of the text as the user does, on its label.
    void Click(CFinalView* leaf, const QString& text)
    {
        QList<QTreeWidgetItem*> found = leaf->Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        // Scrolled to first, because a node outside the visible area has no usable rectangle to
        // take the centre of.
        leaf->Tree()->scrollToItem(found.first());
        const QRect r = leaf->Tree()->visualItemRect(found.first());
        UINT flags = 0;
        HTREEITEM item = leaf->Tree()->HitTest(r.center(), &flags);
        ASSERT_NE(item, nullptr);
        // The label flag is passed explicitly instead of the flags from HitTest, so the click
        // counts as one on the label even if the centre of the row lies beside the text.
        leaf->Tree()->DispatchClick(item, TVHT_ONITEMLABEL);
        // The click's query runs in a worker, so the grid can be read after the wait and the event
        // pass.
        frame->WaitForWorkers();
        QCoreApplication::processEvents();
        leaf->Grid()->SyncView();
    }
    static QStringList GridRow(const CReportGridCtrl& grid, int row)
    {
        QStringList out;
        QAbstractItemModel* m = grid.View()->model();
        // A row that does not exist gives empty texts, so a wrong row shows up as a failed
        // comparison.
        for (int c = 0; c < m->columnCount(); ++c)
            out << m->index(row, c).data().toString();
        return out;
    }

    static EmbeddedTestDatabase* s_db;
    CMainFrame* frame = nullptr;
    QStringList messages;
};

EmbeddedTestDatabase* AnalysisTabs::s_db = nullptr;

TEST_F(AnalysisTabs, EmailFlowHasSixCategoriesAndFourteenLeaves)
{
    // No tab is activated here: the views already exist once the window has been created.
    auto* flow = dynamic_cast<CTrafficAnalysisView*>(theApp.FindView(TAG_EMAIL_FLOW));
    ASSERT_NE(flow, nullptr);
    CMorvikTabClass* categories = flow->GetTabWnd();
    QStringList captions;
    QStringList leaves;
    QList<int> tags;
    // Walks the two levels of tabs, categories outside and leaves inside, and collects leaves and
    // tags in display order across the categories.
    for (int i = 0; i < categories->GetTabsNum(); ++i) {
        captions << categories->GetTabLabel(i);
        auto* category = dynamic_cast<CCommonBaseView*>(categories->GetTabWnd(i));
        ASSERT_NE(category, nullptr);
        for (int j = 0; j < category->GetTabWnd()->GetTabsNum(); ++j) {
            leaves << category->GetTabWnd()->GetTabLabel(j);
            tags << category->GetTabTag(j);
            EXPECT_NE(dynamic_cast<CFinalView*>(category->GetTabWnd()->GetTabWnd(j)), nullptr);
        }
    }
    EXPECT_EQ(captions, (QStringList{Q("Users"), Q("Email Subjects"), Q("Receivers"), Q("Senders"), Q("Date Wise"),
                                     Q("Size Wise")}));
    EXPECT_EQ(leaves.size(), 14);
    // The order counts as well as the values, so a moved leaf fails the test. The tags are not
    // consecutive: 5 to 8 and 11 do not occur.
    EXPECT_EQ(tags, (QList<int>{1, 2, 3, 4, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_STREQ(theApp.FindView(TAG_OWA_REPORTS)->ViewClassName(), "COWAAnalysisView");
}

TEST_F(AnalysisTabs, ALeafFillsItsTreeAndANodeItsGrid)
{
    CFinalView* leaf = Activate(TAG_EMAIL_FLOW, 1);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetViewTag(), 1);
    const QStringList tree = TopTexts(*leaf->Tree());
    ASSERT_FALSE(tree.isEmpty());
    // The root comes first, then its children; the number in brackets is the one the grid's row
    // count is compared with below.
    EXPECT_EQ(tree.mid(0, 3), (QStringList{Q("Users"), Q("jsmith@corp.example  (6)"), Q("Mary Jones  (1)")}));
    EXPECT_TRUE(leaf->Tree()->topLevelItem(0)->font(0).bold());
    SaveShot(frame, QStringLiteral("email-flow-tree"));

    Click(leaf, Q("jsmith@corp.example  (6)"));
    CReportGridCtrl* grid = leaf->Grid();
    EXPECT_EQ(grid->GetColumnCount(), 5);
    // Six rows, matching the "(6)" in the node's label.
    EXPECT_EQ(grid->GetRowCount(), 6);
    EXPECT_EQ(GridRow(*grid, 0).mid(0, 3), (QStringList{Q("jsmith@corp.example"), Q("mary@corp.example"), Q("Budget")}));
    // The click also has to reach the frame: its selected node and filter hold the bare name,
    // without the count, and the title names the report.
    EXPECT_EQ(frame->m_selectedNode.m_strName, Q("jsmith@corp.example"));
    EXPECT_EQ(frame->m_header.m_strTitle, Q("E-Mail Flow by Users - Sent emails"));
    EXPECT_EQ(frame->m_filter.GetSelectedItem(), Q("jsmith@corp.example"));
    // An error during the fill would have been caught by the sink, so an empty list shows that the
    // click ran without a message.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    SaveShot(frame, QStringLiteral("email-flow-grid"));

    // A click on the root only empties the grid.
    Click(leaf, Q("Users"));
    EXPECT_EQ(grid->GetRowCount(), 0);
    // The five columns stay, although the rows are gone.
    EXPECT_EQ(grid->GetColumnCount(), 5);
}

TEST_F(AnalysisTabs, OwaReportsListsItsNodesAndTheirRequests)
{
    // The same tag serves twice, because this tab is itself the leaf and has no categories below
    // it.
    CFinalView* owa = Activate(TAG_OWA_REPORTS, TAG_OWA_REPORTS);
    ASSERT_NE(owa, nullptr);
    const QStringList tree = TopTexts(*owa->Tree());
    // Checked fatally, since the index 5 read below needs at least six entries.
    ASSERT_GE(tree.size(), 9);
    EXPECT_EQ(tree.first(), Q("OWA Reports"));
    EXPECT_EQ(tree[5], Q("Client computer which downloded maximum data"));
    // The pane opens wide enough for the nodes it shows.
    QCoreApplication::processEvents();
    // An empty list means that no fault was found; otherwise the entries are printed one per line
    // with the failure.
    const QStringList cut = LayoutFaults(owa->Tree());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    Click(owa, Q("Client computer which downloded maximum data"));
    EXPECT_EQ(owa->Grid()->GetRowCount(), 1);
    // The seventh column holds the user as domain and name. With fewer columns, value gives an
    // empty text and the comparison fails without a crash.
    EXPECT_EQ(GridRow(*owa->Grid(), 0).value(6), Q("CORP\\mary"));
    EXPECT_EQ(frame->m_header.m_strTitle, Q("OWA Report - Client computer which downloded maximum data"));
    // Opened for the picture alone; the checks above have already run.
    owa->Tree()->expandAll();
    SaveShot(frame, QStringLiteral("owa-reports"));
}

} // namespace
