// The main frame at work: command states, the query workers with the wait dialog and cancel,
// the registered servers of the Settings tab and the server bar, with a real program folder and
// an embedded database.

#include "../platform/sqlserver/EmbeddedTestDatabase.h"

#include "app/AboutDlg.h"
#include "app/HelpViewer.h"
#include "app/HomeOptionView.h"
#include "app/HomeView.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/ServerPanel.h"
#include "app/TessarinApp.h"
#include "data/CancelFlag.h"
#include "gridctrl/GridCtrl.h"
#include "platform/win/ModuleFolder.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/HtmlView.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ReportGrid.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/IniFile.h"
#include "platform/win/Registry.h"
#include "platform/win/Utf16Text.h"
#include "scheduling/TaskConventions.h"
#include "support/FakeCrontab.h"
#include "support/FakeDirectory.h"
#include "support/TaskFixture.h"
#include "ui/DlgDeleteScanRecords.h"
#include "ui/DlgTopServer.h"
#include "ui/ServerListBox.h"
#include "ui/TaskPane.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <QToolButton>
#include <future>
#include <gtest/gtest.h>

namespace {

// The UTF-16 bytes of an INI text with LF line ends, as the program writes them.
QByteArray Ini(const char* text)
{
    // The tests compare whole files byte for byte with this result, so line ends and section order
    // in the text matter.
    return EncodeUtf16Le(QString::fromLatin1(text));
}

// A settings file of a registered server whose database is the fixture's embedded one.
QByteArray SettingsFile(const QString& domain, const QString& tracking, const QString& database,
                        const QString& pdc = QStringLiteral("pdc.corp"))
{
    const QStringList lines = {pdc, "",           "true",  "",  "", domain, "EX", "true", "", "",
                               "1",        "(embedded)", "false", "",  "", database, "15", "30", tracking,
                               "/logs/iis", "",          "EDB_E:\\mdbdata\\priv1.edb/Mailbox Store/First Group/1/-/-/-",
                               "STM_E:\\mdbdata\\priv1.stm"};
    return EncodeUtf16Le(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// A daily scan schedule of the server from the date on, at 14:07, run by the program.
void AddScanSchedule(const QString& name, const QString& server, const QDate& begin)
{
    const TASK_TRIGGER trigger = DailyTrigger(begin, QTime(14, 7));
    // An ASSERT in a helper leaves the helper alone; the calling test goes on.
    ASSERT_EQ(SaveTestTask(name, ScanTaskApplication(), ScanTaskParameters(name), &trigger), S_OK);
    QDir().mkpath(GetModuleFolder() + QStringLiteral("SchScan"));
    CIniFile ini(ScanScheduleFile(name), 0);
    // The task carries just the schedule's name. This INI file beside it says which server the
    // schedule belongs to, and both the removal of a server and the "Next Scan Info" line depend
    // on that link.
    ini.AddSection(QStringLiteral("ScheduleInfo"))->SetKeyValue(QStringLiteral("ExchangeServerName"), server);
    ASSERT_TRUE(ini.WriteIni());
}

// Pictures of the windows for a person to look at, in the tests' output folder.
void SaveShot(QWidget* window, const QString& name)
{
    // The pictures go beside the test program and not into the fixture's program folder, so they
    // are still there after the test.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/frame-output");
    QDir().mkpath(folder);
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A grid that takes every row and keeps none.
struct NullGrid : IReportGrid
{
    void SetColumns(const QStringList&, QList<int>& w) override { w.clear(); }
    // TRUE tells the filling code that the row was taken, so it carries on.
    BOOL AddRow(const QVariantList&, BOOL) override { return TRUE; }
    void RemoveAllRows() override {}
    int GetRowCount() const override { return 0; }
    int GetColumnCount() const override { return 0; }
    QString GetColumnTitle(int) const override { return {}; }
    int GetColumnWidth(int) const override { return 0; }
    QVariant GetItemValue(int, int) const override { return {}; }
    QStringList GetSelectedRowTexts() const override { return {}; }
    QWidget* GridWindow() override { return nullptr; }
};

// Each test gets a fresh main frame over its own program folder and embedded database. Message
// boxes go to a sink that records the text and answers for the user. The frame is built by hand in
// SetUp and deleted in TearDown, while the database, being a member, outlives it.
class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These names are global, so a value left by another test would make this frame start with
        // a server.
        g_strExchangeServer.clear();
        g_strPreviousServer.clear();
        g_strDomainName.clear();
        // The low four bits of the style hold the button set. A Yes/No box gets the test's answer
        // and any other box OK. The sink captures the fixture, so TearDown has to replace it.
        SetMessageSink([this](const MessageRequest& r) {
            messages << r.text;
            return (r.style & 0x0F) == MB_YESNO ? answer : IDOK;
        });
        frame = new CMainFrame();
        // The application points at the frame before Create runs, so start-up code that looks for
        // the main window finds this one.
        theApp.m_pMainWnd = frame;
        ASSERT_EQ(frame->Create(), 0);
        frame->resize(1000, 700);
    }
    void TearDown() override
    {
        // Workers may still use the frame and its connection, so they have to end before anything
        // is taken down.
        frame->WaitForWorkers();
        theApp.m_pMainWnd = nullptr;
        // The registry hands out views that belong to the frame; it is emptied before the frame is
        // deleted so that no dead view can be found.
        theApp.ClearViewRegistry();
        delete frame;
        SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
        g_strExchangeServer.clear();
        // The cancel flag is global too. Left set by a cancelled query, it would still read as
        // cancelled in the next test.
        g_bCancelRequested = false;
    }
    // Two registered servers, EXA the default, each with its settings file.
    void RegisterTwoServers()
    {
        // Each server is a section of its own, and "Default" names the one to start with. The
        // order of the sections is the order of the list, apart from the default, which goes on
        // top.
        db.Home().WriteFile("add.bin", Ini("[EXA]\n[Default]\nName=EXA\n[EXB]\n"));
        // Both servers use the same database. The domain and the tracking folder differ, so the
        // tests can tell whose settings were read.
        db.Home().WriteFile("EXA.bin", SettingsFile("alpha.corp", "/logs/a", db.Name()));
        db.Home().WriteFile("EXB.bin", SettingsFile("beta.corp", "/logs/b", db.Name()));
    }
    // Gives null if the tag has no such view; the tests use the result without asking.
    CHomeView* Settings() const { return dynamic_cast<CHomeView*>(theApp.FindView(TAG_SETTINGS)); }
    // The list's texts from top to bottom, so that a comparison covers the order as well as the
    // content.
    QStringList ListTexts() const
    {
        QStringList texts;
        CBCGPExListBox* list = Settings()->ServerPanel()->ServerList();
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    // Built before SetUp creates the frame and destroyed after TearDown has deleted it, so the
    // program folder and the database exist for the frame's whole life.
    EmbeddedTestDatabase db{QStringLiteral("Frame")};
    CMainFrame* frame = nullptr;
    QStringList messages;
    // "No" by default: when settings are missing, the offered set-up wizard then stays closed and
    // the test does not block.
    int answer = IDNO;
};

} // namespace

// Checks the enabling rules as a table, by setting the frame's fields directly rather than by
// switching tabs. Each row is tried without and with a current server, and the expected states are
// the same both times.
TEST_F(FrameTest, CommandStatesFollowTheTagAndTheChosenReport)
{
    struct Row
    {
        int tag;
        int builtinSelected;
        bool refresh, group, save, print, filter;
    };
    // Tags 53 and 54 allow a refresh and nothing else, tag 20 printing and filtering without a
    // refresh. Tag 56 appears twice because its filter needs a selected built-in report, while 57
    // filters without one. Tag -1 stands for no view and disables all of these commands.
    const Row rows[] = {
        {1, 0, true, true, true, true, true},     {19, 0, true, true, true, true, true},
        {20, 0, false, false, false, true, true}, {33, 0, true, true, true, true, true},
        {50, 0, true, true, true, true, true},    {51, 0, true, true, true, true, true},
        {52, 0, true, true, true, true, true},    {53, 0, true, false, false, false, false},
        {54, 0, true, false, false, false, false}, {56, 0, true, false, true, true, false},
        {56, 1, true, false, true, true, true},   {57, 0, true, false, true, true, true},
        {-1, 0, false, false, false, false, false},
    };
    for (bool server : {false, true}) {
        g_strExchangeServer = server ? QStringLiteral("EXA") : QString();
        for (const Row& r : rows) {
            frame->m_nCurrentTag = r.tag;
            frame->m_bBuiltinReportSelected = r.builtinSelected;
            const std::string at = "tag " + std::to_string(r.tag) + (server ? " with server" : " without server");
            EXPECT_EQ(frame->IsCommandEnabled(ID_REFRESH), r.refresh) << at;
            EXPECT_EQ(frame->IsCommandEnabled(ID_GROUP_BY_BOX), r.group) << at;
            EXPECT_EQ(frame->IsCommandEnabled(ID_SAVE_REPORT), r.save) << at;
            // The three print commands share one state, so a single column covers them.
            for (UINT id : {ID_PRINT_REPORT, ID_FILE_PRINT, ID_PRINT_PREVIEW_REPORT})
                EXPECT_EQ(frame->IsCommandEnabled(id), r.print) << at;
            EXPECT_EQ(frame->IsCommandEnabled(ID_FILTER), r.filter) << at;
            // These stay enabled for each tag, even without a server. The scan, schedule and
            // delete handlers look for a server themselves, as the next test shows.
            for (UINT id : {ID_SCAN_NOW, ID_SCHEDULE, ID_HELP, ID_ADD_EXCHANGE_SERVER, ID_DELETE_RECORDS})
                EXPECT_TRUE(frame->IsCommandEnabled(id)) << at << " command " << id;
        }
    }
    frame->m_nCurrentTag = 50;
    frame->m_bGroupByBox = 0;
    // The flag alone changes nothing visible; UpdateCommandUI carries it over to the action's
    // check mark.
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->CommandAction(ID_GROUP_BY_BOX)->isChecked());
}

TEST_F(FrameTest, CommandsWithoutAServerSaySo)
{
    // SetUp left no current server. Each handler has to stop at its message, as no modal hook is
    // installed here to close a dialog.
    frame->OnScanNow();
    frame->OnDeleteRecords();
    frame->OnSchedule();
    EXPECT_EQ(messages, (QStringList{"Please register exchange server.", "Please register exchange server.",
                                     "Please register exchange server."}));
}

TEST_F(FrameTest, HelpAndTheLicenceLieBesideTheProgramAndShowInItsHtmlView)
{
    // The program folder is another than the program's own, as with TESSARIN_HOME, and holds
    // neither file: they are found beside the program.
    ASSERT_NE(QDir(GetModuleFolder()).canonicalPath(), QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    for (const QString& name : {HelpFileName(), LicenseFileName()}) {
        // The two conditions make the test meaningful: each file exists beside the program and is
        // absent from the program folder, so a lookup in the wrong place cannot succeed.
        ASSERT_TRUE(QFile::exists(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name)) << name.toStdString();
        ASSERT_FALSE(QFile::exists(GetModuleFolder() + name)) << name.toStdString();
    }
    frame->OnHelp();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
    // Help is a modeless window: OnHelp has returned and the viewer is still open. The licence
    // below is modal and needs the hook.
    CHelpViewer* help = frame->HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Tolvane Tessarin Help"));
    EXPECT_TRUE(help->View()->toPlainText().contains(QStringLiteral("The first start")));
    SaveShot(help, QStringLiteral("help"));

    QString licence;
    // The licence viewer exists just while it is modal, so its text is copied inside the hook,
    // which then closes it.
    CDialog::SetModalHook([&](CDialog& d) {
        if (auto* viewer = dynamic_cast<CHelpViewer*>(&d))
            licence = viewer->View()->toPlainText();
        return IDCANCEL;
    });
    CAboutDlg about(frame);
    about.OnEula();
    // The hook refers to a local string, so it is removed before the test ends.
    CDialog::SetModalHook({});
    EXPECT_TRUE(licence.startsWith(QStringLiteral("TOLVANE TESSARIN END-USER LICENCE AGREEMENT"))) << licence.left(80).toStdString();
}

TEST_F(FrameTest, TheWindowComesBackWithTheSizePositionAndStateItWasLeftIn)
{
    // Closing the window asks a question; Yes lets it close and store its placement.
    answer = IDYES;
    const QRect placed(130, 90, 1111, 777);
    // Replaces the frame by a new one, in the order of TearDown and SetUp. The new frame shares no
    // memory with the old one, so whatever placement it shows was read back from storage.
    auto reopen = [this]() {
        frame->WaitForWorkers();
        theApp.m_pMainWnd = nullptr;
        theApp.ClearViewRegistry();
        delete frame;
        frame = new CMainFrame();
        theApp.m_pMainWnd = frame;
        frame->Create();
        frame->show();
    };
    frame->show();
    frame->setGeometry(placed);
    EXPECT_TRUE(frame->close());
    reopen();
    EXPECT_EQ(frame->geometry(), placed);
    EXPECT_FALSE(frame->isMaximized());
    // The maximized state is stored as well as the rectangle.
    frame->showMaximized();
    EXPECT_TRUE(frame->close());
    reopen();
    EXPECT_TRUE(frame->isMaximized());
    // Closing refused keeps the placement of the last close.
    answer = IDNO;
    // The window is made normal and moved, but the close is refused. The next frame must therefore
    // come up maximized, as the last accepted close left it, and not at 10,10 with 900 by 670.
    // Deleting the frame in reopen stores nothing either.
    frame->showNormal();
    frame->setGeometry(QRect(10, 10, 900, 670));
    EXPECT_FALSE(frame->close());
    reopen();
    EXPECT_TRUE(frame->isMaximized());
}

TEST_F(FrameTest, ACancelledQueryStopsWithinOneRowAndShowsNothing)
{
    // Settings are stored first and the connection opened from them; the query handlers below run
    // on that connection.
    frame->StoreConnectionSettings(QStringLiteral("(embedded)"), 0, QString(), QString(), db.Name(), 15, 30);
    ASSERT_TRUE(frame->EnsureConnection());
    std::atomic<int> rows{0}, rowsAfterCancel{0};
    std::atomic<bool> onGuiThread{false};
    // Takes the place of the real query and runs on the worker thread. Without a cancel it would
    // sleep for at least 50 seconds, 100000 rows at 500 microseconds each, so a low row count
    // shows that the cancel worked.
    frame->m_plugins.fillTrafficTree = [&](CErrorInfo&, CMorvikODBCRecordSet&, CTreeCtrl* tree, int tag, CFilter&) {
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        for (int i = 0; i < 100000; ++i) {
            const bool cancelled = g_bCancelRequested;
            if (cancelled)
                break;
            tree->InsertItem(QStringLiteral("row %1 of %2").arg(i).arg(tag));
            ++rows;
            // The flag can be set between the check at the top of the loop and this one. That row
            // is counted here, and the next turn breaks off, so the count can reach one but not
            // two.
            if (g_bCancelRequested)
                ++rowsAfterCancel;
            QThread::usleep(500);
        }
        return TRUE;
    };
    CTreeCtrl tree;
    // Cancel once the wait dialog is up and rows are coming in (however slowly the worker
    // starts on a loaded machine).
    QTimer poll;
    // The timer fires on the GUI thread while SendMessage below is still waiting, which works
    // because the wait keeps handling events.
    QObject::connect(&poll, &QTimer::timeout, frame, [this, &rows, &poll]() {
        if (rows.load() == 0)
            return;
        // Stopped before the click, so that Cancel is pressed once.
        poll.stop();
        ASSERT_TRUE(frame->WaitDialog().IsShown());
        SaveShot(&frame->WaitDialog(), QStringLiteral("wait-dialog"));
        frame->WaitDialog().CancelButton()->click();
    });
    poll.start(20);
    // The tree travels as a pointer in WPARAM and the view's tag in LPARAM. The call comes back
    // when the wait is over.
    EXPECT_EQ(SendMessage(frame, UWM_LOAD_TRAFFIC_SUMMARY, ToWParam(&tree), 13), 1);
    // After a cancel the worker may still be in its last row. It uses the local tree and counters,
    // so it has to end before they are read.
    frame->WaitForWorkers();
    QCoreApplication::processEvents();
    // The rows were inserted from the worker thread; the view is brought up to date before its
    // items are counted.
    tree.SyncView();
    EXPECT_FALSE(onGuiThread);
    EXPECT_GT(rows.load(), 0);
    EXPECT_LT(rows.load(), 100000);
    EXPECT_LE(rowsAfterCancel.load(), 1);
    EXPECT_EQ(tree.topLevelItemCount(), rows.load()); // what was added stays
    EXPECT_FALSE(frame->WaitDialog().IsShown());
    EXPECT_FALSE(frame->WaitDialog().CancelButton()->isEnabled());
    EXPECT_TRUE(messages.isEmpty());
}

// A server that does not answer keeps its worker waiting up to its time-out; Cancel does not:
// the window is free at once, and what the server says late is neither shown nor filled in.
TEST_F(FrameTest, CancelEndsTheWaitForASilentServerAndDropsItsLateAnswer)
{
    frame->StoreConnectionSettings(QStringLiteral("(embedded)"), 0, QString(), QString(), db.Name(), 15, 30);
    ASSERT_TRUE(frame->EnsureConnection());
    std::promise<void> answer;
    // The worker waits on the shared future, and the test decides when the server "answers" by
    // setting the promise.
    std::shared_future<void> answered = answer.get_future().share();
    std::atomic<bool> waiting{false}, ended{false};
    std::atomic<int> rows{0};
    frame->m_plugins.fillTrafficDetailGrid = [&](CErrorInfo& error, CMorvikODBCRecordSet&, IReportGrid*, int, CFilter&,
                                                 const QString&, const QString&) {
        // Tells the poll timer that the worker is now inside the server call, so the cancel comes
        // during the silence and not before it.
        waiting = true;
        answered.wait(); // the server's late answer, or its time-out
        // The cancel flag must still be set when the late answer arrives. If the window cleared it
        // on returning, this worker would take its query for a live one and add a row.
        if (!g_bCancelRequested)
            ++rows;
        // A late failure with a text is the harder case: it would normally bring up a box, and
        // after a cancel none may appear.
        error.SetMessage(QStringLiteral("The server did not answer in time."));
        ended = true;
        return FALSE;
    };
    NullGrid grid;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, frame, [this, &waiting, &poll]() {
        if (!waiting)
            return;
        poll.stop();
        frame->WaitDialog().CancelButton()->click();
    });
    poll.start(20);
    // Without a working Cancel the server "answers" after its time-out, so the test ends.
    QTimer timeout;
    timeout.setSingleShot(true);
    // A promise may be set once and throws on a second try. The code after SendMessage therefore
    // sets it just when this timer has not fired.
    QObject::connect(&timeout, &QTimer::timeout, frame, [&answer]() { answer.set_value(); });
    timeout.start(20000);

    ReportTreeItem node(QStringLiteral("anna@tolvane.test"), QString(), 1, 0);
    // The grid is converted to its interface before it becomes a number, because the receiver can
    // turn the number back into nothing but that same pointer type.
    EXPECT_EQ(SendMessage(frame, UWM_LOAD_TRAFFIC_DETAIL, ToWParam(&node), ToLParam(static_cast<IReportGrid*>(&grid))), 1);
    // Still false here means that the handler returned while the worker was waiting, so it was the
    // cancel that freed the window.
    EXPECT_FALSE(ended) << "the window waited for the server's answer";
    EXPECT_FALSE(frame->WaitDialog().IsShown());
    if (timeout.isActive()) {
        timeout.stop();
        answer.set_value();
    }
    // Once the answer is given the worker can finish. Waiting for it and then running the pending
    // events gives a late box or row its chance to show up before the checks.
    frame->WaitForWorkers();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ended);
    EXPECT_EQ(rows.load(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(frame->WaitDialog().IsShown());
}

TEST_F(FrameTest, AFailingQuerysBoxComesAfterTheWorkerEnded)
{
    frame->StoreConnectionSettings(QStringLiteral("(embedded)"), 0, QString(), QString(), db.Name(), 15, 30);
    ASSERT_TRUE(frame->EnsureConnection());
    bool boxOnGuiThreadAfterWorker = false;
    // Replaces the fixture's sink to note the moment of the box as well as its text: on the GUI
    // thread, with the worker done and the wait dialog already hidden.
    SetMessageSink([&](const MessageRequest& r) {
        messages << r.text;
        boxOnGuiThreadAfterWorker = QThread::currentThread() == QCoreApplication::instance()->thread() &&
                                    g_bWorkerDone == 1 && !frame->WaitDialog().IsShown();
        return IDOK;
    });
    frame->m_plugins.fillTrafficDetailGrid = [](CErrorInfo& error, CMorvikODBCRecordSet&, IReportGrid*, int, CFilter&,
                                                const QString& name, const QString&) {
        // The brackets make an empty name visible in the message.
        error.SetMessage(QStringLiteral("no rows for [") + name + QStringLiteral("]"));
        return FALSE;
    };
    QString owaName;
    frame->m_plugins.fillOwaDetailGrid = [&](CErrorInfo&, CMorvikODBCRecordSet&, IReportGrid*, CFilter&, int kind,
                                             const QString& name) {
        // Joins name and kind into one string, so that a single comparison checks both arguments.
        owaName = name + QString::number(kind);
        return TRUE;
    };
    NullGrid grid;
    // "<>" is what the tree shows for an empty subject. The query must receive the empty string
    // instead, which gives "no rows for []" below.
    ReportTreeItem subject(QStringLiteral("<>"), QString(), 4, 0);
    // Without a node or without a grid the handler returns 0 and starts no worker, so no wait
    // dialog comes up.
    EXPECT_EQ(SendMessage(frame, UWM_LOAD_TRAFFIC_DETAIL, 0, ToLParam(static_cast<IReportGrid*>(&grid))), 0);
    EXPECT_EQ(SendMessage(frame, UWM_LOAD_TRAFFIC_DETAIL, ToWParam(&subject), 0), 0);
    EXPECT_FALSE(frame->WaitDialog().IsShown());
    // The empty subject's node is queried with an empty name; the handler returns once done.
    EXPECT_EQ(SendMessage(frame, UWM_LOAD_TRAFFIC_DETAIL, ToWParam(&subject), ToLParam(static_cast<IReportGrid*>(&grid))), 1);
    EXPECT_EQ(messages, QStringList{"no rows for []"});
    EXPECT_TRUE(boxOnGuiThreadAfterWorker);
    EXPECT_EQ(frame->m_selectedNode.m_nViewTag, 4);
    ReportTreeItem owa(QStringLiteral("10.0.0.7"), QString(), 52, 6);
    EXPECT_EQ(SendMessage(frame, UWM_LOAD_TRAFFIC_DETAIL, ToWParam(&owa), ToLParam(static_cast<IReportGrid*>(&grid))), 1);
    EXPECT_EQ(owaName, QStringLiteral("10.0.0.76"));
}

TEST_F(FrameTest, RefillPutsTheDefaultOnTopAndWritesAMissingDefault)
{
    // One add.bin, with the list, the current server and the file expected after a refill.
    struct Case
    {
        const char* file;
        QStringList list;
        QString current;
        QByteArray after; // empty: the file stays as it was
    };
    const Case cases[] = {
        // An empty default: the first server becomes current and the default.
        {"[S1]\n[Default]\nName=\n[S2]\n", {"S1", "S2"}, "S1", Ini("[S1]\n[Default]\nName=S1\n[S2]\n")},
        // The default named in other letter case goes on top under the name "Default" gives.
        {"[S1]\n[Default]\nName=s2\n[S2]\n", {"s2", "S1"}, "s2", {}},
        {"[S1]\n[Default]\nName=S2\n[S2]\n", {"S2", "S1"}, "S2", {}},
        // No "Default" section: the first is current, and no section is added.
        {"[S1]\n[S2]\n", {"S1", "S2"}, "S1", Ini("[S1]\n[S2]\n")},
        // The listing's section test is case-sensitive, so "default" is a server; the file's
        // own lookup is not, so that section then takes the first server as default.
        {"[default]\nName=S1\n[S1]\n", {"default", "S1"}, "default", Ini("[default]\nName=default\n[S1]\n")},
    };
    // Every listed server has its settings, so no set-up wizard is asked for; "s2" finds S2's.
    for (const char* name : {"S1", "S2", "default"})
        db.Home().WriteFile(QString::fromLatin1(name) + ".bin", SettingsFile("corp", "/logs", db.Name()));
    // The current server of the case before is still set when the next one starts. After the third
    // case it is S2, yet the fourth expects S1, so the choice has to come from the file and not
    // from the old value.
    for (const Case& c : cases) {
        db.Home().WriteFile("add.bin", Ini(c.file));
        Settings()->ServerPanel()->RefillServerList();
        EXPECT_EQ(ListTexts(), c.list) << c.file;
        EXPECT_EQ(g_strExchangeServer, c.current) << c.file;
        EXPECT_EQ(Settings()->ServerPanel()->ServerList()->currentRow(), 0) << c.file;
        // Compared byte for byte: a refill that has no default to write must leave the file as it
        // was.
        EXPECT_EQ(db.Home().ReadFile("add.bin"), c.after.isEmpty() ? Ini(c.file) : c.after) << c.file;
    }
}

TEST_F(FrameTest, TheServerBarSwitchesTheServerAndTheStatusPaneFollows)
{
    RegisterTwoServers();
    frame->show();
    // The Settings tab is brought up first and its events run, so that the panes and their layout
    // exist when they are read and measured below.
    frame->MainView()->GetTabWnd()->SetActiveTab(1); // Settings
    QCoreApplication::processEvents();
    frame->RefreshServerViews(0, 1);
    ASSERT_EQ(g_strExchangeServer, QStringLiteral("EXA"));
    CTaskPane* pane = Settings()->HomePage()->TaskPane();
    EXPECT_EQ(pane->GroupCaptions(),
              (QStringList{"Server Settings", "Scan Info", "Database Status", "Schedule Report", "Reports"}));
    EXPECT_EQ(pane->GroupTexts(QStringLiteral("Server Settings")).value(0), QStringLiteral("Domain Name: alpha.corp"));

    CDlgTopServer* bar = frame->MainView()->GetServerBar();
    // The box is filled when it drops down; until then it need not list the other servers.
    bar->OnServerDropDown();
    EXPECT_EQ(bar->ServerList()->count(), 2);
    bar->ServerList()->setCurrentIndex(bar->ServerList()->findText(QStringLiteral("EXB")));
    // Choosing an entry changes nothing yet; the switch happens on Apply.
    bar->ApplyButton()->click();
    QCoreApplication::processEvents();

    EXPECT_EQ(g_strExchangeServer, QStringLiteral("EXB"));
    EXPECT_EQ(frame->PreviousServer(), QStringLiteral("EXA"));
    EXPECT_EQ(bar->CurrentServerLabel()->text(), QStringLiteral("EXB"));
    // After the switch the box holds the current server alone, until it is dropped down again.
    EXPECT_EQ(bar->ServerList()->count(), 1);
    const QStringList settings = pane->GroupTexts(QStringLiteral("Server Settings"));
    EXPECT_EQ(settings.value(0), QStringLiteral("Domain Name: beta.corp"));
    EXPECT_EQ(settings.value(1), QStringLiteral("Message Tracking Log File: /logs/b"));
    // The database has no scan record for EXB, which the pane shows as "Never".
    EXPECT_EQ(pane->GroupTexts(QStringLiteral("Scan Info")).value(0), QStringLiteral("Last Scan Info: Never"));
    EXPECT_EQ(pane->GroupTexts(QStringLiteral("Database Status")).value(0), QStringLiteral("The database is connected"));
    EXPECT_EQ(pane->LineColor(QStringLiteral("Database Status"), 0), QColor(13, 136, 22));
    EXPECT_EQ(pane->GroupTexts(QStringLiteral("Schedule Report")),
              (QStringList{"Mail server is not configured", "Mail Server : NA", "Mail Port : NA"}));
    EXPECT_EQ(Settings()->ServerPanel()->ServerList()->currentItem()->text(), QStringLiteral("EXB"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // A group's links stand at its right beside its first lines, not on a row of their own.
    QCoreApplication::processEvents();
    CImageStatic* links = pane->LinkRow(QStringLiteral("Scan Info"));
    ASSERT_NE(links, nullptr);
    QWidget* group = links->parentWidget();
    EXPECT_EQ(links->geometry().right(), group->rect().right());
    EXPECT_EQ(links->width(), 350);
    QLabel* first = nullptr;
    // Direct children only, so a label with the same text deeper in the pane cannot be taken for
    // it.
    for (QLabel* l : group->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->text() == QStringLiteral("Last Scan Info: Never"))
            first = l;
    ASSERT_NE(first, nullptr);
    // The label starts above the lower edge of the links, so the two share the same height. Links
    // on a row of their own above the text would fail this.
    EXPECT_LT(first->geometry().top(), links->geometry().bottom());
    SaveShot(frame, QStringLiteral("settings-after-switch"));
}

TEST_F(FrameTest, MakingAServerCurrentDoesNotWaitForItsDirectory)
{
    // A domain controller that accepts and never answers, with a time-out far beyond the test.
    FakeDirectory hung;
    // 300 seconds, against the 10 the loop below allows: a start that waited for the directory
    // could not pass by way of the time-out.
    WriteRegistryInt(SettingsRegistryKey(), QStringLiteral("DirectoryTimeout"), 300);
    db.Home().WriteFile("add.bin", Ini("[EXA]\n[Default]\nName=EXA\n"));
    // The fake directory's address goes into the first line, where the other files name the domain
    // controller.
    db.Home().WriteFile("EXA.bin", SettingsFile("alpha.corp", "/logs/a", db.Name(), hung.Address()));
    frame->show();
    frame->RefreshServerViews(0, 1);
    EXPECT_EQ(g_strExchangeServer, QStringLiteral("EXA"));
    // The window came back while the directory is still being asked.
    QElapsedTimer waited;
    waited.start();
    // This loop sleeps and handles no events, so the connection it waits for cannot depend on the
    // window's event loop.
    while (hung.OpenConnections() != 1 && waited.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(hung.OpenConnections(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(FrameTest, TheServerBarRefusesANeverScannedServerOnAReportTab)
{
    RegisterTwoServers();
    frame->RefreshServerViews(0, 1);
    // The refusal belongs to report tabs; on the Settings tab the switch to a server without a
    // scan is allowed, as in the test of the server bar above.
    frame->OnTabChanged(TAG_GENERAL_REPORTS);
    CDlgTopServer* bar = frame->MainView()->GetServerBar();
    bar->OnServerDropDown();
    bar->ServerList()->setCurrentIndex(bar->ServerList()->findText(QStringLiteral("EXB")));
    bar->OnApply();
    EXPECT_EQ(messages, QStringList{"Please scan exchange server and try again."});
    EXPECT_EQ(g_strExchangeServer, QStringLiteral("EXA"));
    // The refused choice is taken back in the box too, so it goes on naming the server that is
    // really current.
    EXPECT_EQ(bar->ServerList()->currentText(), QStringLiteral("EXA"));
}

TEST_F(FrameTest, RemovingTheDefaultServerRewritesAddBinAndDeletesOnlyItsFiles)
{
    // The default is the second section, so the list order S2, S1 differs from the file order and
    // the removal has to find the right section by name.
    db.Home().WriteFile("add.bin", Ini("[S1]\n[Default]\nName=S2\n[S2]\n"));
    for (const char* name : {"S1", "S2"}) {
        db.Home().WriteFile(QString::fromLatin1(name) + ".bin", SettingsFile("corp", "/logs", db.Name()));
        db.Home().WriteFile(QStringLiteral("Settings/SCAN_%1.info").arg(QLatin1String(name)), "cache");
    }
    // Installed before the first schedule is saved, so that saving tasks works on the fake and not
    // on the user's own crontab.
    InstallFakeCrontab(db.Home());
    AddScanSchedule(QStringLiteral("ScanS1"), QStringLiteral("S1"), QDate(2030, 3, 5));
    AddScanSchedule(QStringLiteral("ScanS2"), QStringLiteral("S2"), QDate(2030, 3, 5));
    const TASK_TRIGGER trigger = DailyTrigger(QDate(2030, 3, 5), QTime(14, 7));
    // Another program's task with the parameters of ScanS2. It must survive, so parameters alone
    // are not enough to make a task the server's.
    ASSERT_EQ(SaveTestTask(QStringLiteral("OtherProgram"), QStringLiteral("/usr/bin/other"),
                           ScanTaskParameters(QStringLiteral("ScanS2")), &trigger), S_OK);
    frame->RefreshServerViews(0, 1);
    ASSERT_EQ(g_strExchangeServer, QStringLiteral("S2"));
    ASSERT_EQ(ListTexts(), (QStringList{"S2", "S1"}));
    QStringList asked;
    // Yes to removing the server and No to deleting its database records; the two questions are
    // told apart by how they begin.
    SetMessageSink([&](const MessageRequest& r) {
        asked << r.text;
        return r.text.startsWith(QLatin1String("Are you sure to remove")) ? IDYES : IDNO;
    });
    // Works on the selected row. The refill selected row 0, which is the default S2.
    Settings()->ServerPanel()->OnRemoveServer();
    EXPECT_EQ(asked, (QStringList{"Are you sure to remove S2 from registered exchange servers list ?",
                                  "Do you want to delete database record?"}));
    // The removal empties the default; the refill then makes the first server the default.
    EXPECT_EQ(db.Home().ReadFile("add.bin"), Ini("[S1]\n[Default]\nName=S1\n"));
    EXPECT_FALSE(QFile::exists(db.Home().Path() + "S2.bin"));
    EXPECT_FALSE(QFile::exists(db.Home().Path() + "Settings/SCAN_S2.info"));
    EXPECT_TRUE(QFile::exists(db.Home().Path() + "S1.bin"));
    EXPECT_TRUE(QFile::exists(db.Home().Path() + "Settings/SCAN_S1.info"));
    EXPECT_EQ(ListTexts(), QStringList{"S1"});
    EXPECT_EQ(g_strExchangeServer, QStringLiteral("S1"));
    // Its schedule went with it; the other server's and another program's task stay.
    EXPECT_FALSE(QFile::exists(db.Home().Path() + "Tasks/ScanS2.job"));
    EXPECT_FALSE(QFile::exists(db.Home().Path() + "SchScan/ScanS2.ini"));
    EXPECT_TRUE(QFile::exists(db.Home().Path() + "Tasks/ScanS1.job"));
    EXPECT_TRUE(QFile::exists(db.Home().Path() + "SchScan/ScanS1.ini"));
    EXPECT_TRUE(QFile::exists(db.Home().Path() + "Tasks/OtherProgram.job"));
}

// A server's name matches its add.bin section, the default name and its files without regard
// to case, and what is stored keeps its spelling. A default spelt "ex01" beside [EX01] and
// EX01.bin opens EX01's settings and database, with no set-up wizard; so does the refill after
// another server is removed; and removing "ex01" removes [EX01] with its files.
TEST_F(FrameTest, ServerNamesMatchTheirSectionsAndFilesWithoutRegardToCase)
{
    // Collects the class name of each dialog that opens. An empty list later proves that no set-up
    // wizard was asked for, and a failure names the dialog that came.
    QStringList dialogs;
    CDialog::SetModalHook([&dialogs](CDialog& d) {
        dialogs << QString::fromLatin1(d.metaObject()->className());
        return IDCANCEL;
    });
    db.Home().WriteFile("add.bin", Ini("[Default]\nName=ex01\n[EX01]\n[EX02]\n"));
    db.Home().WriteFile("EX01.bin", SettingsFile("alpha.corp", "/logs/a", db.Name()));
    db.Home().WriteFile("EX02.bin", SettingsFile("beta.corp", "/logs/b", db.Name()));
    db.Home().WriteFile("Settings/SCAN_EX01.info", "cache");
    frame->show();
    frame->MainView()->GetTabWnd()->SetActiveTab(1); // Settings
    QCoreApplication::processEvents();
    CTaskPane* pane = Settings()->HomePage()->TaskPane();
    // Checked twice, after the first refresh and after the other server's removal. The name keeps
    // the spelling "ex01" of the default, while the domain and the connection show that EX01.bin
    // was found.
    const auto expectEx01 = [&] {
        EXPECT_EQ(dialogs, QStringList());
        EXPECT_EQ(g_strExchangeServer, QStringLiteral("ex01"));
        EXPECT_EQ(frame->m_serverSettings.m_strDomainName, QStringLiteral("alpha.corp"));
        EXPECT_EQ(pane->GroupTexts(QStringLiteral("Database Status")).value(0), QStringLiteral("The database is connected"));
    };
    frame->RefreshServerViews(0, 1);
    expectEx01();
    EXPECT_EQ(ListTexts(), (QStringList{"ex01", "EX02"}));

    SetMessageSink([](const MessageRequest& r) {
        return r.text.startsWith(QLatin1String("Are you sure to remove")) ? IDYES : IDNO;
    });
    CBCGPExListBox* list = Settings()->ServerPanel()->ServerList();
    // Setting the row from code selects EX02 without making it current; that takes a click. The
    // server to be removed is therefore not the current one.
    list->setCurrentRow(1);
    Settings()->ServerPanel()->OnRemoveServer();
    expectEx01();
    // Just the section [EX02] is gone, and the default is still spelt "ex01".
    EXPECT_EQ(db.Home().ReadFile("add.bin"), Ini("[Default]\nName=ex01\n[EX01]\n"));
    EXPECT_FALSE(QFile::exists(db.Home().Path() + "EX02.bin"));

    list->setCurrentRow(0);
    Settings()->ServerPanel()->OnRemoveServer();
    // The selected "ex01" took the section [EX01] with it. No server is left for the refill to
    // make the default, so the name stays empty.
    EXPECT_EQ(db.Home().ReadFile("add.bin"), Ini("[Default]\nName=\n"));
    EXPECT_FALSE(QFile::exists(db.Home().Path() + "EX01.bin"));
    EXPECT_FALSE(QFile::exists(db.Home().Path() + "Settings/SCAN_EX01.info"));
    CDialog::SetModalHook({});
}

TEST_F(FrameTest, RemovingWithNothingSelectedChangesNothing)
{
    // The file is written after the frame was created and the list is not refilled, so it has no
    // entry to select although a server is registered.
    db.Home().WriteFile("add.bin", Ini("[S1]\n"));
    Settings()->ServerPanel()->OnRemoveServer();
    EXPECT_EQ(messages, QStringList{"Select an item from server list."});
    EXPECT_EQ(db.Home().ReadFile("add.bin"), Ini("[S1]\n"));
}

TEST_F(FrameTest, TheScanAndDeleteDialogsForAPerson)
{
    // Each dialog is shown, pictured and cancelled.
    CDialog::SetModalHook([](CDialog& dlg) {
        // Shown and given its events first, so that the layout is done before the picture is
        // taken.
        dlg.show();
        QCoreApplication::processEvents();
        // The file name comes from the window title in lower case with hyphens, so "Delete
        // Records" becomes delete-records.png. A changed title breaks the checks below.
        SaveShot(&dlg, dlg.windowTitle().replace(QLatin1Char(' '), QLatin1Char('-')).toLower());
        dlg.hide();
        return IDCANCEL;
    });
    // With a server set, the two handlers go on to their dialogs and do not stop at the message
    // about registering one.
    g_strExchangeServer = QStringLiteral("EXA");
    frame->OnScanNow();
    frame->OnDeleteRecords();
    CDialog::SetModalHook({});
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/frame-output/");
    EXPECT_TRUE(QFile::exists(folder + "scan.png"));
    EXPECT_TRUE(QFile::exists(folder + "delete-records.png"));
}

TEST_F(FrameTest, ATabLoadsOnlyAfterTheSettingsCheck)
{
    g_strExchangeServer = QStringLiteral("EXA"); // registered, but its settings were never read
    std::vector<std::pair<UINT, LPARAM>> seen;
    CView* leaf = theApp.FindView(13);
    // Both messages are answered by recorders in place of the leaf's real work, so their order and
    // their tag can be compared.
    for (UINT m : {UWM_REFRESH_VIEW, UWM_LOAD_TRAFFIC_SUMMARY})
        leaf->OnMessage(m, [&seen, m](WPARAM, LPARAM l) { seen.emplace_back(m, l); return LRESULT(1); });
    EXPECT_EQ(frame->OnTabChanged(13), 0); // "No" to the set-up question: the leaf stays empty
    EXPECT_EQ(messages, QStringList{"Database not found. Please configure database."});
    // The leaf is told to refresh before the settings are checked; the message that loads its data
    // must not follow when the check fails.
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, LPARAM>>{{UWM_REFRESH_VIEW, 13}}));
    // The tag is remembered although the load was refused.
    EXPECT_EQ(frame->m_nLastTag, 13);

    // Marks the settings as read, which is what the check looks at. The same call now runs through
    // to the load.
    frame->m_serverSettings.m_bLoaded = true;
    seen.clear();
    EXPECT_EQ(frame->OnTabChanged(13), 1);
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, LPARAM>>{{UWM_REFRESH_VIEW, 13}, {UWM_LOAD_TRAFFIC_SUMMARY, 13}}));

    // Refresh asks the dashboard to reload its current report (WPARAM 1), every other view 0.
    std::vector<WPARAM> reloads;
    for (int tag : {57, 52})
        theApp.FindView(tag)->OnMessage(UWM_RELOAD_REPORT, [&reloads](WPARAM w, LPARAM) {
            reloads.push_back(w);
            return LRESULT(1);
        });
    // OnRefresh goes by the current tag, so setting it is enough and no tab has to be switched.
    frame->m_nCurrentTag = 57;
    frame->OnRefresh();
    frame->m_nCurrentTag = 52;
    frame->OnRefresh();
    EXPECT_EQ(reloads, (std::vector<WPARAM>{1, 0}));
}

TEST_F(FrameTest, SavingAppendsTheExtensionOnlyWhenTheNameLacksIt)
{
    // A grid of one row and two columns, the smallest content that gives each format something to
    // write.
    struct Grid : IReportGrid
    {
        void SetColumns(const QStringList&, QList<int>& w) override { w.clear(); }
        BOOL AddRow(const QVariantList&, BOOL) override { return TRUE; }
        void RemoveAllRows() override {}
        int GetRowCount() const override { return 1; }
        int GetColumnCount() const override { return 2; }
        QString GetColumnTitle(int c) const override { return c ? QStringLiteral("Count") : QStringLiteral("Sender"); }
        int GetColumnWidth(int) const override { return 100; }
        QVariant GetItemValue(int, int c) const override { return c ? QVariant(3) : QVariant(QStringLiteral("ann")); }
        QStringList GetSelectedRowTexts() const override { return {}; }
        QWidget* GridWindow() override { return nullptr; }
    } grid;
    const QString dir = db.Home().Path();
    // The folder name contains ".doc". A search for the extension in the whole path would find it
    // there and leave it off the file name.
    QDir().mkpath(dir + "out.docs");
    db.Home().WriteFile("taken.csv", "old");
    struct Case
    {
        QString typed;
        int type;
        int answer;
        LRESULT result;
        QString written; // empty: nothing written
        QString message;
    };
    // The type picks the extension: 1 .doc, 2 .html, 3 .csv, 4 .pdf. "r.HTML" does not end in
    // ".html" exactly, so it becomes "r.HTML.html", while "plain.pdf" already fits and stays.
    // "taken" becomes "taken.csv", which exists, so the question about replacing it comes up.
    const Case cases[] = {
        {"out.docs/report", 1, IDYES, 1, "out.docs/report", "Report saved successfully."}, // ".doc" in the folder
        {"r.HTML", 2, IDYES, 1, "r.HTML.html", "Report saved successfully."},               // letter case counts
        {"taken", 3, IDNO, 0, "", "taken.csv already exists. \nDo you want to replace it ?"},
        {"taken", 3, IDYES, 1, "taken.csv", "Report saved successfully."},
        {"plain.pdf", 4, IDYES, 1, "plain.pdf", "Report saved successfully."},
    };
    for (const Case& c : cases) {
        // Stands in for the save dialog: it hands back the path and the type through its
        // references, and true means that the user confirmed.
        SetSaveDialogHook([&](QString& file, int& type) {
            file = dir + c.typed;
            type = c.type;
            return true;
        });
        answer = c.answer;
        messages.clear();
        EXPECT_EQ(frame->SaveReportAs(&grid, 13), c.result) << c.typed.toStdString();
        // The last message counts, because a replaced file brings the question first and the
        // success text after it. The folder is cut out, as it differs from run to run.
        EXPECT_EQ(messages.value(messages.size() - 1).replace(dir, QString()), c.message) << c.typed.toStdString();
        if (!c.written.isEmpty()) {
            QFile file(dir + c.written);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.written.toStdString();
            EXPECT_GT(file.size(), 10) << c.written.toStdString();
        }
    }
    // The old file held three bytes, so more than three shows that it was really replaced.
    EXPECT_EQ(db.Home().ReadFile("taken.csv").size() > 3, true);
    SetSaveDialogHook([](QString&, int&) { return false; }); // cancelled: nothing, no message
    messages.clear();
    // Cancelling the dialog returns 1 like a successful save, whereas refusing to replace a file
    // returned 0 above.
    EXPECT_EQ(frame->SaveReportAs(&grid, 13), 1);
    EXPECT_TRUE(messages.isEmpty());
    SetSaveDialogHook({});
}

TEST_F(FrameTest, AScheduledSaveTakesTheSchedulesFormatAndStaysInThePrivateFolder)
{
    CGridCtrl grid;
    grid.SetRowCount(3);
    grid.SetColumnCount(2);
    grid.SetItemText(2, 0, QStringLiteral("Directory objects"));
    frame->m_bScheduledRun = 1;
    // The schedule's name carries a leading backslash, which is dropped for the file: "\Weekly" is
    // read from RepScheduleDir/Weekly.ini.
    frame->m_strRunningSchedule = QStringLiteral("\\Weekly");
    EXPECT_EQ(frame->SaveScheduledReport(&grid, 1), 0); // no schedule file
    db.Home().WriteFile("RepScheduleDir/Weekly.ini",
                        Ini("[Weekly]\nReport Format=pdf\nReport Name=Traffic\nReport Id=1\n"));
    // A report left by an earlier run would make the check below pass without a save, so it is
    // removed first.
    QFile::remove(ScheduledReportFile(QStringLiteral("Traffic"), 4));
    EXPECT_EQ(frame->SaveScheduledReport(&grid, 1), 1);
    EXPECT_TRUE(QFile::exists(ScheduledReportFile(QStringLiteral("Traffic"), 4)));
    EXPECT_TRUE(ScheduledReportFile(QStringLiteral("Traffic"), 4).startsWith(GetPrivateTempFolder()));
    // A report name that would leave the folder gives way to the schedule's name.
    db.Home().WriteFile("RepScheduleDir/Weekly.ini", Ini("[Weekly]\nReport Format=Csv\nReport Name=../../x\n"));
    QFile::remove(ScheduledReportFile(QStringLiteral("Weekly"), 3));
    EXPECT_EQ(frame->SaveScheduledReport(&grid, 1), 1);
    EXPECT_TRUE(QFile::exists(ScheduledReportFile(QStringLiteral("Weekly"), 3)));
    EXPECT_TRUE(messages.isEmpty());
    QFile::remove(ScheduledReportFile(QStringLiteral("Traffic"), 4));
    QFile::remove(ScheduledReportFile(QStringLiteral("Weekly"), 3));
}

TEST_F(FrameTest, TheStatusPaneShowsTheStoreFilesAndTheLastScan)
{
    RegisterTwoServers();
    // Adds a second store after the mailbox store. It has an EDB_ line and no STM_ line, so the
    // summary must list three files and not four.
    db.Home().WriteFile("EXA.bin", [&] {
        QByteArray bytes = SettingsFile("alpha.corp", "/logs/a", db.Name());
        return bytes + EncodeUtf16Le(QStringLiteral("EDB_E:\\pub1.edb/Public Store/First Group/0/-/-/-\n"));
    }());
    frame->RefreshServerViews(0, 1);
    QString pdc, dc, domain, exchange, sql, auth, database, tracking, iis, stores;
    int lines = -1;
    frame->ReadServerSummary(pdc, dc, domain, exchange, sql, auth, database, tracking, iis, stores, lines);
    const QString gap = QStringLiteral("\r\n") + QString(10, QLatin1Char(' '));
    // Each file is followed by a line break and ten blanks, the last one too, which lines the
    // names up in the pane.
    EXPECT_EQ(stores, "E:\\mdbdata\\priv1.edb" + gap + "E:\\mdbdata\\priv1.stm" + gap + "E:\\pub1.edb" + gap);
    EXPECT_EQ(lines, 4); // the three store lines and the one that ends them
    EXPECT_EQ(auth, QStringLiteral("Windows"));

    ASSERT_TRUE(frame->m_db.ExecuteSQL(
        QStringLiteral("INSERT INTO TOLVANE_TBL_SCAN_INFO (SCAN_DATE, SCAN_TYPE, DOAMIN_NAME, SERVER_NAME) VALUES (?, 1, ?, ?)"),
        {QStringLiteral("2024-03-05 14:07:00"), QStringLiteral("alpha.corp"), QStringLiteral("EXA")}));
    InstallFakeCrontab(db.Home());
    AddScanSchedule(QStringLiteral("Nightly"), QStringLiteral("EXA"), QDate(2030, 3, 5));
    // The other server's schedule has the earlier date. If schedules were not matched to their
    // server, the pane would show 1/1/2029.
    AddScanSchedule(QStringLiteral("OfB"), QStringLiteral("EXB"), QDate(2029, 1, 1));
    // The scan record and the schedules were added after the last refresh, so the pane has to read
    // them again.
    Settings()->HomePage()->RefreshStatus(1);
    // 14:07 is shown on the twelve-hour clock as 02:07 PM, with no leading zero in month or day.
    EXPECT_EQ(Settings()->HomePage()->TaskPane()->GroupTexts(QStringLiteral("Scan Info")),
              (QStringList{"Last Scan Info: 3/5/2024 02:07 PM", "Next Scan Info: 3/5/2030 02:07 PM"}));
    EXPECT_EQ(frame->GetLastScanText().left(10), QStringLiteral("2024-03-05"));

    // A later scan that could not read every log stored what it read: the server has been
    // scanned then, although the next incremental scan starts before it.
    ASSERT_TRUE(frame->m_db.ExecuteSQL(
        QStringLiteral("INSERT INTO TOLVANE_TBL_SCAN_INFO (SCAN_DATE, SCAN_TYPE, DOAMIN_NAME, SERVER_NAME) VALUES (?, -2, ?, ?)"),
        {QStringLiteral("2024-03-06 01:00:00"), QStringLiteral("alpha.corp"), QStringLiteral("EXA")}));
    // The record of type -2 is the newer one and counts here, so the date moves from 5 to 6 March.
    EXPECT_EQ(frame->GetLastScanDate().left(10), QStringLiteral("2024-03-06"));
}

TEST_F(FrameTest, TheServerListSwitchesOnAClickAndWritesTheDefault)
{
    RegisterTwoServers();
    frame->RefreshServerViews(0, 1);
    frame->show();
    CBCGPExListBox* list = Settings()->ServerPanel()->ServerList();
    frame->MainView()->GetTabWnd()->SetActiveTab(1);
    QCoreApplication::processEvents();
    // Sends a bare mouse press to the viewport without a release; the list acts on the press. The
    // position is in viewport coordinates, as visualItemRect gives it.
    auto click = [list](QPoint pt, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent press(QEvent::MouseButtonPress, pt, list->viewport()->mapToGlobal(pt), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &press);
    };
    click(list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(g_strExchangeServer, QStringLiteral("EXB"));
    EXPECT_EQ(frame->PreviousServer(), QStringLiteral("EXA"));
    // Three pixels above the lower edge lies below the two items. Such a press must neither switch
    // the server nor clear the selection.
    click(QPoint(5, list->viewport()->height() - 3)); // below the last item: nothing at all
    EXPECT_EQ(g_strExchangeServer, QStringLiteral("EXB"));
    EXPECT_EQ(list->currentRow(), 1);

    QList<QPair<UINT, bool>> offered;
    // Takes the place of the pop-up menu: it receives the commands with their enabled state and
    // returns the one the user would have chosen.
    CBCGPExListBox::SetMenuHook([&](const QList<QPair<UINT, bool>>& commands) {
        offered = commands;
        return UINT(32840); // "Set as Default"
    });
    click(list->visualItemRect(list->item(1)).center(), Qt::RightButton);
    CBCGPExListBox::SetMenuHook({});
    EXPECT_EQ(offered, (QList<QPair<UINT, bool>>{{1017, false}, {1041, true}, {32840, true}}));
    // Only the name in "Default" changes; the sections keep their order in the file.
    EXPECT_EQ(db.Home().ReadFile("add.bin"), Ini("[EXA]\n[Default]\nName=EXB\n[EXB]\n"));
    // The list is filled again after the change, so EXB moves from row 1 to row 0 and stays both
    // selected and current.
    EXPECT_EQ(ListTexts(), (QStringList{"EXB", "EXA"}));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(g_strExchangeServer, QStringLiteral("EXB"));
}

TEST_F(FrameTest, DeleteRecordsChecksTheRangeAndAsksFirst)
{
    frame->StoreConnectionSettings(QStringLiteral("(embedded)"), 0, QString(), QString(), db.Name(), 15, 30);
    g_strExchangeServer = QStringLiteral("EXA");
    CDlgDeleteScanRecords dlg(*frame, frame);
    // The dialog is never run modally. Its start-up is called by hand and the buttons' handlers
    // directly, so result() stays 0 until the dialog closes itself.
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.BetweenDates()->isChecked());
    dlg.StartDate()->setDate(QDate(2013, 3, 2));
    // One day before the start date, the smallest range that is the wrong way round. The check
    // comes first: the message is about the dates, and nothing was asked about deleting.
    dlg.EndDate()->setDate(QDate(2013, 3, 1));
    dlg.OnBnClickedOk();
    EXPECT_EQ(messages, QStringList{"Please select valid date range. End date can not be lesser then the Start date."});
    EXPECT_EQ(dlg.result(), 0); // still open
    messages.clear();
    dlg.AllRecords()->click();
    // The dates do not matter once all records are chosen, so they are disabled, and the reversed
    // range above no longer stops OK.
    EXPECT_FALSE(dlg.StartDate()->isEnabled());
    answer = IDNO;
    dlg.OnBnClickedOk();
    EXPECT_EQ(messages, QStringList{"Are you sure you want to delete all records?"});
    // After a No the dialog stays open and nothing has been deleted.
    EXPECT_EQ(dlg.result(), 0);
    messages.clear();
    // Yes to the deletion only: the refresh after it finds EXA's settings unread and offers the
    // set-up wizard, which must not open here.
    SetMessageSink([this](const MessageRequest& r) {
        messages << r.text;
        return r.text.startsWith(QLatin1String("Are you sure")) ? IDYES : IDNO;
    });
    dlg.OnBnClickedOk();
    // The first two messages are compared by position, since the refresh may add its question
    // about the set-up after them.
    EXPECT_EQ(messages.value(0), QStringLiteral("Are you sure you want to delete all records?"));
    EXPECT_EQ(messages.value(1), QStringLiteral("Records deleted successfully."));
    EXPECT_EQ(dlg.result(), IDOK);
}
