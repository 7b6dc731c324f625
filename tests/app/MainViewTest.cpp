/*
 * Builds a real CMainFrame with its nested tab hosts and checks how tabs, messages, commands and
 * looks work together. A message sent to the main view goes down through the active tab of each
 * host to a leaf view, while a tab change travels the other way as a posted message to the frame.
 * Views are found by number through theApp.FindView, so the fixture must empty that registry
 * between tests. The message sink, the visual manager and the style sheet are shared by the whole
 * process, so a test that changes them affects the ones after it.
 */
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/TessarinApp.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/MessageBox.h"
#include "support/TestHome.h"
#include "ui/DlgTopServer.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolButton>
#include "platform/ui/Dialog.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/VisualManagers.h"
#include "platform/win/Registry.h"

#include <QDir>
#include <QApplication>
#include <QMenuBar>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

// One main frame with its main view for each test, torn down afterwards.
class MainViewTest : public ::testing::Test
{
protected:
    // Runs before each test body. A failed ASSERT here makes gtest skip the body, so tests can use
    // frame and view without checking them again.
    void SetUp() override
    {
        // A set-up wizard that a command opens is cancelled at once.
        CDialog::SetModalHook([](CDialog&) { return IDCANCEL; });
        frame = new CMainFrame();
        // The frame is known as the main window before Create runs, so code that Create calls and
        // that looks at theApp.m_pMainWnd already finds it.
        theApp.m_pMainWnd = frame;
        ASSERT_EQ(frame->Create(), 0);
        frame->resize(1000, 700);
        view = frame->MainView();
    }
    // The order matters: the global pointer and the view registry are cleared while the frame
    // still exists, so neither is left pointing at views that the delete destroys.
    void TearDown() override
    {
        CDialog::SetModalHook({});
        theApp.m_pMainWnd = nullptr;
        theApp.ClearViewRegistry();
        delete frame;
    }
    // Records the messages that reach a view.
    struct Seen { UINT msg; WPARAM w; LPARAM l; };
    // Sets a recording handler on the view with this tag and returns its log. The handler answers
    // 7, a value a test can tell apart from a host's own reply.
    std::vector<Seen>* Watch(int tag, UINT msg)
    {
        // The handler keeps this pointer for the life of the view, so the log must not move when a
        // later Watch adds another one.
        auto* log = &logs.emplace_back();
        CView* v = theApp.FindView(tag);
        EXPECT_NE(v, nullptr) << tag;
        // EXPECT_NE reports a missing view but does not stop, so the null case is skipped here.
        // The log then stays empty and the caller's size check fails too.
        if (v)
            v->OnMessage(msg, [log, msg](WPARAM w, LPARAM l) { log->push_back({msg, w, l}); return LRESULT(7); });
        return log;
    }

    // Built before SetUp and destroyed after TearDown, so the home is in place for the whole life
    // of the frame.
    TestHome home;
    CMainFrame* frame = nullptr;
    CMorvikTessarinView* view = nullptr;
    // A list, because its elements keep their addresses as it grows; a vector would move the logs
    // and leave the handlers with dangling pointers. TearDown deletes the views before this member
    // goes.
    std::list<std::vector<Seen>> logs;
};

} // namespace

TEST_F(MainViewTest, SevenTabsInOrderUnderTheServerBar)
{
    CMorvikTabClass* tabs = view->GetTabWnd();
    const QStringList expected = {"Dash View", "Settings", "E-Mail Flow", "Mailbox Folders", "OWA Reports", "General Reports", "Schedule"};
    ASSERT_EQ(tabs->GetTabsNum(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(tabs->GetTabLabel(i), expected[i]);
    EXPECT_EQ(tabs->m_lstTags, (QList<int>{57, 54, 50, 51, 52, 56, 53}));
    // Index 7 is one past the last tab and -1 one before the first; both give -1 and not a tag.
    EXPECT_EQ(tabs->GetTabTag(7), -1);
    EXPECT_EQ(tabs->GetTabTag(-1), -1);
    EXPECT_TRUE(view->HasServerBar());
    EXPECT_EQ(view->GetServerBar()->height(), 35);
    // The bar is 35 pixels high and fills rows 0 to 34, so a strip starting at 35 touches it
    // without a gap or an overlap.
    EXPECT_EQ(tabs->geometry().top(), 35);
}

TEST_F(MainViewTest, RegistryFindsEveryViewByTagChildrenFirst)
{
    // 55 and 32 are gaps in the run of tags; looking them up gives null. A later test uses 55
    // again as a tag without a view.
    EXPECT_EQ(theApp.FindView(55), nullptr);
    EXPECT_EQ(theApp.FindView(32), nullptr);
    for (int tag : {1, 2, 3, 4, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 30, 31, 33, 34, 35, 36, 50, 51, 52, 53, 54, 56, 57})
        EXPECT_NE(theApp.FindView(tag), nullptr) << tag;
    EXPECT_STREQ(theApp.FindView(50)->ViewClassName(), "CTrafficAnalysisView");
    EXPECT_STREQ(theApp.FindView(57)->ViewClassName(), "CExchDashView");
    // Nested hosts show no server bar and their strip fills them.
    auto* container = dynamic_cast<CCommonBaseView*>(theApp.FindView(34));
    ASSERT_NE(container, nullptr);
    EXPECT_FALSE(container->HasServerBar());
    // The position in this list is the tab index, so index 1 of host 34 is view 13. The forwarding
    // and tab change tests depend on that.
    EXPECT_EQ(container->GetTabWnd()->m_lstTags, (QList<int>{12, 13}));
}

TEST_F(MainViewTest, HostsForwardToTheActiveTabWithItsTag)
{
    auto* flow = dynamic_cast<CCommonBaseView*>(theApp.FindView(50));
    auto* senders = dynamic_cast<CCommonBaseView*>(theApp.FindView(34));
    ASSERT_TRUE(flow && senders);
    // These three calls fix the route: the main view's index 2 is host 50, index 3 there is host
    // 34, and index 1 there is view 13. A message sent to the main view must end at 13.
    view->GetTabWnd()->SetActiveTab(2);  // E-Mail Flow
    flow->GetTabWnd()->SetActiveTab(3);  // Senders
    senders->GetTabWnd()->SetActiveTab(1); // Outside Organization (13)

    auto* atLeaf = Watch(13, UWM_LOAD_TRAFFIC_SUMMARY);
    // A filter change becomes a summary load on the way down; WPARAM passes unchanged, the
    // host's own LPARAM never does.
    EXPECT_EQ(SendMessage(view, UWM_FILTER_CHANGED, 99, 12345), 1);
    // Sent with 99 and 12345, the message arrives once with 99 and 13. The sender got 1 although
    // the watcher answered 7, so the leaf's reply is not what the main view returns.
    ASSERT_EQ(atLeaf->size(), 1u);
    EXPECT_EQ(atLeaf->at(0).w, 99u);
    EXPECT_EQ(atLeaf->at(0).l, 13);

    auto* saves = Watch(13, UWM_SAVE_REPORT);
    // This one enters one level lower, at host 50, and the leaf still receives its own tag 13.
    SendMessage(flow, UWM_SAVE_REPORT, 0, 0);
    ASSERT_EQ(saves->size(), 1u);
    EXPECT_EQ(saves->at(0).l, 13);

    // The first hop carries the container's tag.
    auto* atContainer = Watch(50, UWM_PRINT_PREVIEW);
    SendMessage(view, UWM_PRINT_PREVIEW, 0, 0);
    ASSERT_EQ(atContainer->size(), 1u);
    EXPECT_EQ(atContainer->at(0).l, 50);
}

TEST_F(MainViewTest, TabActivationPostsTheTagToTheFrame)
{
    std::vector<std::pair<WPARAM, LPARAM>> changes;
    // This handler stands in for the frame's reaction, so the test sees the raw parameters of the
    // message.
    frame->OnMessage(UWM_TAB_CHANGED, [&](WPARAM w, LPARAM l) { changes.emplace_back(w, l); return LRESULT(1); });
    auto* senders = dynamic_cast<CCommonBaseView*>(theApp.FindView(34));
    senders->GetTabWnd()->SetActiveTab(1);
    EXPECT_TRUE(changes.empty()); // posted, not sent
    // Posted messages wait in a queue until it is pumped; only now can the handler have filled the
    // list.
    PumpWaitingMessages();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, 13u);
    // The LPARAM is the host whose tab changed. The cast to CMsgWnd comes first because the
    // address of a base part can differ from that of the whole object, and the two numbers must
    // match.
    EXPECT_EQ(changes[0].second, ToLParam(static_cast<CMsgWnd*>(senders)));
    // Activating the current tab again posts nothing.
    senders->GetTabWnd()->SetActiveTab(1);
    // Without this second pump the count would stay at 1 even if a message had been posted.
    PumpWaitingMessages();
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(MainViewTest, MainStripButtonsFollowTheActiveTab)
{
    CMorvikTabClass* tabs = view->GetTabWnd();
    struct Case { int index; bool save, print, filter; };
    // Indices 0, 1, 2 and 6 are the tags 57, 54, 50 and 53. Going from 0 to 1 must hide save and
    // print again, and going to 2 must bring them back together with the filter.
    const Case cases[] = {{0, true, true, false}, {1, false, false, false}, {2, true, true, true}, {6, false, false, false}};
    for (const Case& c : cases) {
        tabs->SetActiveTab(c.index);
        // The frame is not shown in this test, so isVisible would be false for every button.
        // isHidden tells whether the button itself was hidden.
        EXPECT_EQ(!tabs->SaveButton()->isHidden(), c.save) << c.index;
        EXPECT_EQ(!tabs->PrintButton()->isHidden(), c.print) << c.index;
        EXPECT_EQ(!tabs->FilterButton()->isHidden(), c.filter) << c.index;
    }
}

// The report buttons and the menu commands show the program's own pictures by their numbers:
// the floppy disk, the printer and the funnel on the strip, each command's picture in the menus.
TEST_F(MainViewTest, ButtonsAndMenusShowTheirCommandPictures)
{
    CImageList pictures;
    ASSERT_TRUE(CreateImageList16(pictures, 428));
    // Compares pixels, not icon objects. Both sides are converted to one format because QImages of
    // different formats do not compare equal, and a null icon counts as a mismatch.
    auto same = [&](const QIcon& icon, int image) {
        return !icon.isNull() && icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32) ==
                                     pictures.GetImage(image).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    CMorvikTabClass* tabs = view->GetTabWnd();
    EXPECT_TRUE(same(tabs->SaveButton()->icon(), 20));
    EXPECT_TRUE(same(tabs->PrintButton()->icon(), 19));
    EXPECT_TRUE(same(tabs->FilterButton()->icon(), 10));
    // The menu pictures are not the strip's: save is 5 here and 20 on the strip, print 7 and 19.
    // Only the filter uses number 10 in both places.
    const struct { UINT id; int image; } commands[] = {
        {ID_ADD_EXCHANGE_SERVER, 3}, {ID_SCAN_NOW, 4}, {ID_SAVE_REPORT, 5}, {ID_PRINT_PREVIEW_REPORT, 6},
        {ID_PRINT_REPORT, 7}, {ID_REFRESH, 8}, {ID_APP_EXIT, 9}, {ID_FILTER, 10}, {ID_SCHEDULE, 11},
        {ID_DELETE_RECORDS, 12}, {ID_MAIL_SERVER_SETTINGS, 13}, {ID_HELP, 14}, {ID_APP_ABOUT, 15},
    };
    for (const auto& c : commands)
        EXPECT_TRUE(same(frame->CommandAction(c.id)->icon(), c.image)) << frame->CommandAction(c.id)->text().toStdString();
    // The pictures are drawn for the program, not the style's stock icons.
    EXPECT_FALSE(same(tabs->style()->standardIcon(QStyle::SP_DialogSaveButton), 20));
}

TEST_F(MainViewTest, ClicksNeedARegisteredServerExceptOnTheFirstTwoTabs)
{
    std::vector<QString> shown;
    SetMessageSink([&](const MessageRequest& r) { shown.push_back(r.text); return IDOK; });
    // An empty server name is the state in which clicks on the later tabs are refused.
    g_strExchangeServer.clear();
    frame->show();
    CMorvikTabClass* tabs = view->GetTabWnd();
    tabs->SetActiveTab(0);
    QTabBar* bar = tabs->TabBar();
    // Sends only the press, on which QTabBar switches by default. sendEvent returns after the
    // event is handled, so the result can be checked at once.
    auto click = [&](int index) {
        QMouseEvent press(QEvent::MouseButtonPress, bar->tabRect(index).center(), bar->mapToGlobal(bar->tabRect(index).center()),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &press);
    };
    click(1);
    EXPECT_EQ(tabs->GetActiveTab(), 1);
    EXPECT_TRUE(shown.empty());
    // Index 3 lies beyond the first two tabs, so the click brings a message and the strip stays on
    // index 1.
    click(3);
    EXPECT_EQ(tabs->GetActiveTab(), 1); // refused
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0], QStringLiteral("Please register exchange server."));
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
}

TEST_F(MainViewTest, CommandsGoToTheCurrentViewAndFollowTheTag)
{
    auto* printed = Watch(56, UWM_PRINT_REPORT);
    // Called directly in place of the posted message, so no pump is needed before the current tag
    // is 56.
    frame->OnTabChanged(56);
    EXPECT_EQ(frame->m_nCurrentTag, 56);
    EXPECT_TRUE(frame->ExecuteCommand(ID_PRINT_REPORT));
    ASSERT_EQ(printed->size(), 1u);
    EXPECT_EQ(printed->at(0).l, 56);
    // Filter waits for a report to be chosen in General Reports; Print is off in Settings.
    EXPECT_FALSE(frame->IsCommandEnabled(ID_FILTER));
    // With tag 56 still current, this flag alone turns the filter command from disabled to
    // enabled.
    frame->m_bBuiltinReportSelected = 1;
    EXPECT_TRUE(frame->IsCommandEnabled(ID_FILTER));
    frame->OnTabChanged(54);
    EXPECT_FALSE(frame->IsCommandEnabled(ID_PRINT_REPORT));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_SAVE_REPORT));
    // A tag without a view changes nothing.
    frame->OnTabChanged(55);
    EXPECT_EQ(frame->m_nCurrentTag, 54);
}

// The colour the open window's menu bar is drawn in (its right end has no items).
QColor MenuBarColour(CMainFrame* frame)
{
    // Reads the pixel 3 columns from the right edge at half height from a fresh drawing of the
    // bar, so the test sees the colour really painted and not the palette entry.
    QWidget* bar = frame->menuBar();
    return bar->grab().toImage().pixelColor(bar->width() - 3, bar->height() / 2);
}

// Pictures of the main window in a look, for a person to compare.
void SaveLookShot(CMainFrame* frame, UINT look)
{
    // The folder lies beside the test program and not in the test home, so the pictures remain
    // after the run.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/looks-output");
    QDir().mkpath(folder);
    frame->grab().save(folder + QStringLiteral("/main-window-%1.png").arg(look));
}

TEST_F(MainViewTest, LooksAreRememberedAndTheDefaultIsVisualStudio2005)
{
    frame->show();
    EXPECT_EQ(theApp.m_nAppLook, 214);
    EXPECT_STREQ(GetVisualManager()->ClassName(), "CMyVisualManagerVS2005");
    EXPECT_EQ(MenuBarColour(frame), CMyVisualManagerVS2005().Palette().menuBar);
    SaveLookShot(frame, 214);
    // The check marks are brought up to date by this call, so it comes before each group of
    // isChecked tests. The command ids are the look numbers themselves.
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->CommandAction(214)->isChecked());

    // Chosen from the View menu: the open window takes the look at once, and it is stored.
    frame->CommandAction(216)->trigger();
    EXPECT_EQ(theApp.m_nAppLook, 216);
    EXPECT_STREQ(GetVisualManager()->ClassName(), "CMyVisualManager2007");
    EXPECT_EQ(CMyVisualManager2007::GetStyle(), CMyVisualManager2007::ObsidianBlack);
    EXPECT_EQ(qApp->styleSheet(), BuildStyleSheet(CMyVisualManager2007().Palette()));
    EXPECT_EQ(MenuBarColour(frame), QColor(0xcf, 0xcf, 0xcf));
    EXPECT_NE(MenuBarColour(frame), CMyVisualManagerVS2005().Palette().menuBar);
    SaveLookShot(frame, 216);
    // The default 0 is no look used here, so a missing value cannot pass for a stored 216.
    EXPECT_EQ(GetRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), 0), 216);
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->CommandAction(216)->isChecked());
    EXPECT_FALSE(frame->CommandAction(214)->isChecked());

    // A restart: another look is current until the new frame reads and applies the stored one.
    SetVisualManagerOfLook(210);
    // Look 210 was set on the visual manager alone, so the 216 in the registry is still there. The
    // checks below hold only if this second frame brings it back.
    CMainFrame second;
    EXPECT_EQ(theApp.m_nAppLook, 216);
    ASSERT_EQ(second.Create(), 0);
    EXPECT_STREQ(GetVisualManager()->ClassName(), "CMyVisualManager2007");
    EXPECT_EQ(qApp->styleSheet(), BuildStyleSheet(CMyVisualManager2007().Palette()));
    // The style sheet on qApp and the visual manager outlive both frames, so the default look is
    // put back for the tests that follow.
    frame->OnApplicationLook(214);
}

TEST_F(MainViewTest, AStoredLookOutsideTheCommandsGivesThe2007LookInItsCurrentStyle)
{
    // Silver is set beforehand so that a change of style would show: look 300 selects the 2007
    // manager, keeps Silver and is stored as 300.
    CMyVisualManager2007::SetStyle(CMyVisualManager2007::Silver);
    frame->OnApplicationLook(300);
    EXPECT_STREQ(GetVisualManager()->ClassName(), "CMyVisualManager2007");
    EXPECT_EQ(CMyVisualManager2007::GetStyle(), CMyVisualManager2007::Silver);
    EXPECT_EQ(GetRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), 0), 300);
    frame->OnApplicationLook(214);
}

TEST_F(MainViewTest, ClosingAsksFirstExceptInScheduledRuns)
{
    std::vector<MessageRequest> asked;
    int answer = IDNO;
    SetMessageSink([&](const MessageRequest& r) { asked.push_back(r); return answer; });
    frame->show();
    frame->close();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QStringLiteral("Are you sure you want to close Tolvane Tessarin?"));
    EXPECT_EQ(asked[0].style, 36u);
    EXPECT_TRUE(frame->isVisible());
    // With the flag set, the close succeeds although the sink would still answer IDNO, and the
    // count of questions stays at 1.
    frame->m_bScheduledRun = 1;
    frame->close();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(frame->isVisible());
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
}
