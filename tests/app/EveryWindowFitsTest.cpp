// Every dialog, wizard page, filter page and main-window tab as it opens, and the main window
// at its smallest, in the default look and the black one: each caption shows whole in the font
// it is drawn with, no tab is cut off or covered, and no control lies over another. A picture
// of each goes to the tests' output folder for a person to look at.

#include "../filters/FilterTestSupport.h"
#include "../platform/sqlserver/EmbeddedTestDatabase.h"
#include "../setupwizard/WizardTestSupport.h"

#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/TessarinApp.h"
#include "data/MorvikDatabase.h"
#include "filters/FilterSheets.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/ui/ErrorTextDlg.h"
#include "platform/ui/VisualManagers.h"
#include "platform/ui/WaitDlg.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/Registry.h"
#include "platform/win/Utf16Text.h"
#include "scan/ScanningProgressDlg.h"
#include "scheduling/CredentialsDlg.h"
#include "scheduling/DlgEmailAddress.h"
#include "scheduling/DlgEmailSetting.h"
#include "scheduling/ScanScheduleWizard.h"
#include "scheduling/ScheduleReportWizard.h"
#include "scheduling/TaskConventions.h"
#include "scheduling/TaskPropertiesDlg.h"
#include "setupwizard/DatabaseInfoPage.h"
#include "setupwizard/DomainInfoPage.h"
#include "setupwizard/ExchangeInfoPage.h"
#include "setupwizard/FileLocationsPage.h"
#include "setupwizard/ScanPropertySheet.h"
#include "setupwizard/StoreFileLocationDlg.h"
#include "support/FakeCrontab.h"
#include "support/FakeMainFrame.h"
#include "support/TaskFixture.h"
#include "support/TextFit.h"
#include "ui/DlgDeleteScanRecords.h"
#include "ui/DlgMessage.h"
#include "ui/ScanDlg.h"
#include "views/analysis/FinalView.h"
#include "views/builtin/BuiltinReportsView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace volmira;

namespace {

// The faults of a window as it shows, each line led by the window's name; its picture is saved.
QStringList Inspect(QWidget& window, const QString& name)
{
    window.show();
    // Showing only queues the layout and paint work. Running the events first lets the window
    // settle to its real geometry before it is pictured and measured.
    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/layout-output");
    QDir().mkpath(folder);
    // Window names hold spaces and punctuation, so every run of characters other than ASCII
    // letters and digits becomes one hyphen: "look 214 filter sheet 5 tab X" is saved as
    // "look-214-filter-sheet-5-tab-X.png". Names that differ only in such characters would share a
    // file, the later picture replacing the earlier.
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    // The picture is taken whether or not faults follow, and the result of saving is ignored, so
    // an unwritable folder does not fail a test.
    window.grab().save(folder + QLatin1Char('/') + file + QStringLiteral(".png"));
    QStringList faults;
    for (const QString& fault : LayoutFaults(&window))
        faults << name + QStringLiteral(": ") + fault;
    // The window is still showing on return. A modal dialog goes when its hook returns IDCANCEL;
    // whoever inspects a modeless window has to hide or destroy it.
    return faults;
}

// Runs a dialog as the program does; while it is open, `look` inspects it.
QStringList RunDialog(CDialog& dialog, const QString& name, const std::function<QStringList(CDialog&)>& look = {})
{
    QStringList faults;
    // The hook stands in for the user: it inspects the dialog while DoModal has it open, then
    // cancels it. The address comparison keeps out other dialogs opened meanwhile, which are
    // cancelled without being inspected under this name.
    CDialog::SetModalHook([&](CDialog& shown) {
        if (&shown == &dialog)
            faults << (look ? look(shown) : Inspect(shown, name));
        return IDCANCEL;
    });
    dialog.DoModal();
    // The hook above refers to this function's locals and arguments, so it must not outlive the
    // call. What replaces it is the same plain cancelling hook that SetUp installs.
    CDialog::SetModalHook([](CDialog&) { return IDCANCEL; });
    return faults;
}

// A dialog of the class made with the arguments and run as the program does.
template <class Dialog, class... Args>
QStringList Opened(const QString& name, Args&&... args)
{
    // Forwarding keeps an lvalue argument a reference, so a dialog that takes the frame gets the
    // caller's own object and not a copy.
    Dialog dialog(std::forward<Args>(args)...);
    return RunDialog(dialog, name);
}

// Every page of a wizard, shown in turn.
QStringList WizardPages(CWizardSheet& sheet, const QString& name)
{
    // The pages are turned inside the callback, while the sheet is open. The page number, counted
    // from 1, goes into the name so that two pages with the same caption still get separate
    // pictures.
    return RunDialog(sheet, name, [&](CDialog&) {
        QStringList faults;
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            sheet.SetActivePage(i);
            faults << Inspect(sheet, name + QStringLiteral(" page %1 ").arg(i + 1) + sheet.GetActivePage()->Caption());
        }
        return faults;
    });
}

// Every tab of a property sheet, shown in turn.
QStringList SheetPages(CPropertySheet& sheet, const QString& name)
{
    // Unlike WizardPages, this does not run the sheet itself: it expects one that is already open,
    // as the filter sheets are when their script is called.
    QStringList faults;
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        sheet.SetActivePage(i);
        faults << Inspect(sheet, name + QStringLiteral(" tab ") + sheet.GetPage(i)->Caption());
    }
    return faults;
}

// The test parameter is the number of the look. Each test runs once per look, and Look() leads
// every window name, which keeps the fault lines and pictures of the looks apart.
class EveryWindowFits : public ::testing::TestWithParam<unsigned>
{
protected:
    void SetUp() override
    {
        // The look is set before a test makes its first window, so that the windows are built and
        // measured in it.
        SetVisualManagerOfLook(GetParam());
        // A dialog that the program opens on its own would otherwise wait for a user. This default
        // cancels it, and RunDialog puts the same hook back after each use.
        CDialog::SetModalHook([](CDialog&) { return IDCANCEL; });
        wiztest::PrepareOrganisation(home, DirectoryFixture());
    }
    void TearDown() override
    {
        // The hook and the look belong to the whole process, not to this fixture. Both are put
        // back so that tests run afterwards start with no hook and in look 214.
        CDialog::SetModalHook({});
        SetVisualManagerOfLook(214);
    }
    QString Look() const { return QStringLiteral("look %1 ").arg(GetParam()); }

    TestHome home;
    ShownMessages messages;
};

// The main window gone once its workers ended, with what the program set for it.
void CloseFrame(CMainFrame* frame)
{
    // The order matters: workers may still use the frame, so they end first. Then the
    // application's pointer and the view registry are cleared, so that neither leads to the frame
    // or its views once it is deleted.
    frame->WaitForWorkers();
    theApp.m_pMainWnd = nullptr;
    theApp.ClearViewRegistry();
    delete frame;
    g_strExchangeServer.clear();
}

} // namespace

TEST_P(EveryWindowFits, SetUpWizardPagesAndDialogs)
{
    QStringList faults;
    {
        // The pages are declared after the sheet and are therefore destroyed before it. A Qt
        // parent deletes the children it still has, which must not happen to objects on the stack.
        CScanPropertySheet sheet;
        CDomainInfo domain;
        CDomainExchangeInfoPage exchange;
        CDatabaseInfoPage database;
        CFileLocationsPage files;
        // The list type is spelled out because the four addresses have different types and would
        // not deduce to one. The order here is the order of the page numbers in the fault lines.
        for (CWizardPage* p : std::initializer_list<CWizardPage*>{&domain, &exchange, &database, &files})
            sheet.AddPage(p);
        sheet.SetWizardMode();
        faults << WizardPages(sheet, Look() + QStringLiteral("set-up wizard"));
    }
    faults << Opened<CDomainEnum>(Look() + QStringLiteral("Network Domains"))
           << Opened<CDCDialog>(Look() + QStringLiteral("Domain Controller"))
           << Opened<CConnProp>(Look() + QStringLiteral("Change Connection Property"))
           << Opened<CSelectInformationStoreFileLocation>(Look() + QStringLiteral("Information Store File Location"));
    // Faults are gathered from all the windows and checked once at the end, so one run reports
    // every window that does not fit instead of stopping at the first.
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_P(EveryWindowFits, ScheduleWizardsAndDialogs)
{
    InstallFakeCrontab(home);
    FakeMainFrame frame;
    frame.currentServer = QStringLiteral("EXCH1");
    QStringList faults;
    {
        CTaskSchedulingWiz wizard(QString(), &frame, nullptr);
        wizard.SetWizardMode();
        // The name is empty because RunDialog uses it only when no callback is given; here each
        // picture is named inside the callback.
        faults << RunDialog(wizard, QString(), [&](CDialog&) {
            QStringList shown;
            for (int i = 0; i < wizard.GetPageCount(); ++i) {
                wizard.SetActivePage(i);
                const QString name = Look() + QStringLiteral("scan schedule page ") + wizard.GetActivePage()->Caption();
                // The fourth page is inspected once for each schedule type, since its content
                // follows the type chosen; the other pages are inspected once.
                if (wizard.GetActivePage() != &wizard.m_page4) {
                    shown << Inspect(wizard, name);
                    continue;
                }
                for (int type = 0; type < wizard.m_page4.m_cboScheduleType->count(); ++type) {
                    wizard.m_page4.m_cboScheduleType->setCurrentIndex(type);
                    // The handler is called directly because QComboBox sends no change signal when
                    // the index set is already the current one, as can happen for type 0 on the
                    // first pass.
                    wizard.m_page4.OnSelChangeScheduleType();
                    shown << Inspect(wizard, name + QLatin1Char(' ') + wizard.m_page4.m_cboScheduleType->currentText());
                }
            }
            return shown;
        });
    }
    {
        FakeFilterHost host;
        CFilter filter;
        // The context keeps pointers to the filter and the host, so both are declared before it
        // and outlive the sheet that uses them.
        ReportScheduleContext context{&filter, &host, QStringLiteral("EXCH1"), DirectoryFixture()};
        CScheduleReportSheet sheet(context);
        CScheduleReportInfo info;
        CScheduleReportTime time;
        CScheduleReportMail mail;
        for (CWizardPage* p : std::initializer_list<CWizardPage*>{&info, &time, &mail})
            sheet.AddPage(p);
        sheet.SetWizardMode();
        faults << WizardPages(sheet, Look() + QStringLiteral("report schedule"));
    }
    faults << Opened<CCredentialsDlg>(Look() + QStringLiteral("Account Information"), DirectoryFixture())
           << Opened<CDlgEmailAddress>(Look() + QStringLiteral("Enter Email Address"))
           << Opened<CDlgEmailSetting>(Look() + QStringLiteral("E-mail Settings"));
    const TASK_TRIGGER trigger = DailyTrigger(QDate(2024, 5, 1), QTime(14, 7));
    // The task has to be saved before Activate can find it by name. The properties dialog then
    // works on the loaded object, so the scheduler and the task are declared ahead of it and
    // outlive it.
    ASSERT_EQ(SaveTestTask(QStringLiteral("Nightly"), QStringLiteral("tessarin"), QStringLiteral("^Nightly"), &trigger), S_OK);
    std::unique_ptr<ITaskScheduler> scheduler;
    CoCreateTaskScheduler(&scheduler);
    std::unique_ptr<ITask> task;
    ASSERT_EQ(scheduler->Activate(QStringLiteral("Nightly"), &task), S_OK);
    CTaskPropertiesDlg properties(*task, QStringLiteral("Nightly"));
    faults << RunDialog(properties, Look() + QStringLiteral("task properties"), [&](CDialog& d) {
        QStringList shown;
        auto* tabs = d.findChild<QTabWidget*>();
        // Each tab is brought to the front before it is inspected, because QTabWidget shows only
        // the current page and the controls of the others are hidden.
        for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            shown << Inspect(d, Look() + QStringLiteral("task properties tab ") + tabs->tabText(i));
        }
        return shown;
    });
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_P(EveryWindowFits, FilterSheetsOfEveryPageKind)
{
    FakeFilterHost host;
    QStringList faults;
    // Users and mailbox properties; dates and delivery buckets; users and age buckets; dates,
    // users and message conditions.
    for (int report : {5, 6, 12, 76}) {
        // The script answers the sheet that BuildFilterSheet opens, so it must exist before that
        // call and stay alive through it. Returning IDCANCEL closes the sheet without applying a
        // filter.
        SheetScript script([&](CFilterPropertySheet& sheet) {
            faults << SheetPages(sheet, Look() + QStringLiteral("filter sheet %1").arg(report));
            return IDCANCEL;
        });
        BuildFilterSheet(host, report);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_P(EveryWindowFits, CommonDialogs)
{
    FakeMainFrame frame;
    frame.currentServer = QStringLiteral("EXCH1");
    QStringList faults;
    faults << Opened<CScan>(Look() + QStringLiteral("scan type"))
           << Opened<CDlgDeleteScanRecords>(Look() + QStringLiteral("Delete Records"), frame)
           << Opened<CDlgMessage>(Look() + QStringLiteral("message"))
           << Opened<CDlgErrorDispaly>(Look() + QStringLiteral("error text"))
           << Opened<CAboutDlg>(Look() + QStringLiteral("About"));
    // The wait window is modeless and does not pass through the modal hook, so it is inspected
    // directly. Its owner is declared first and so outlives it.
    QWidget owner;
    CWaitDlg wait;
    wait.ShowModeless(&owner);
    faults << Inspect(wait, Look() + QStringLiteral("wait"));
    wait.DestroyWindow();
    CScanningProgressDlg progress;
    // DoModal is not used for this dialog, so its initialisation is called by hand before lines
    // are added to the log.
    progress.OnInitDialog();
    // A failed scan's last lines: what failed, and the directory's reason.
    progress.AppendLog(QStringLiteral("Error: The general network error. Domain not available.\r\n"));
    // This line is long on purpose of the check: it is in the log before the inspection, so the
    // dialog is measured with it.
    progress.AppendLog(QStringLiteral("The directory server dc1.tolvane.test:636 did not answer within 30 seconds "
                                      "(DirectoryTimeout).\r\n"));
    faults << Inspect(progress, Look() + QStringLiteral("scanning progress"));
    progress.hide();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_P(EveryWindowFits, MainWindowTabsAtTheDefaultAndTheSmallestSize)
{
    // The frame starts in the look the user chose last time.
    WriteRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), static_cast<int>(GetParam()));
    // A scan schedule of the server, due tomorrow: the Schedule tab lists it with its next run.
    InstallFakeCrontab(home);
    // The date is counted from today, so the next run lies in the future whenever the test is run.
    const TASK_TRIGGER trigger = DailyTrigger(QDate::currentDate().addDays(1), QTime(1, 15));
    ASSERT_EQ(SaveTestTask(QStringLiteral("Nightly scan of EXCH1"), ScanTaskApplication(),
                           ScanTaskParameters(QStringLiteral("Nightly scan of EXCH1")), &trigger),
              S_OK);
    // The settings file bears the same name as the task, "Nightly scan of EXCH1", and names the
    // server that the schedule belongs to.
    home.WriteFile(QStringLiteral("SchScan/Nightly scan of EXCH1.ini"),
                   EncodeUtf16Le(QStringLiteral("[ScheduleInfo]\nExchangeServerName=EXCH1\n")));
    g_strExchangeServer = QStringLiteral("EXCH1");
    auto* frame = new CMainFrame();
    theApp.m_pMainWnd = frame;
    ASSERT_EQ(frame->Create(), 0);
    // The Schedule tab is told to read its list again, so that the saved task is in it before the
    // tabs are inspected.
    SendMessage(theApp.FindView(TAG_SCHEDULE), UWM_REFRESH_SCHEDULES, 0, 0);
    CMorvikTabClass* tabs = frame->MainView()->GetTabWnd();
    QStringList faults;
    // The first size comes first because the resize is not undone. The size is part of the
    // window's name, so the second round does not overwrite the pictures of the first.
    for (bool smallest : {false, true}) {
        if (smallest)
            frame->resize(frame->minimumSize());
        for (int i = 0; i < tabs->GetTabsNum(); ++i) {
            tabs->SetActiveTab(i);
            faults << Inspect(*frame, Look() + (smallest ? QStringLiteral("smallest ") : QStringLiteral("default ")) +
                                          QStringLiteral("main window tab ") + tabs->GetTabLabel(i));
        }
    }
    CloseFrame(frame);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

namespace {

// What a scan of a small organisation leaves: mail between its people and a partner, and the
// web-mail reads of two of them, as the scan's insert procedures store them.
void FillSmallOrganisation(const EmbeddedTestDatabase& db)
{
    ::CMorvikDatabase scan;
    ASSERT_EQ(scan.Open(db.ConnectionString()), 1);
    // A failed ASSERT inside this lambda leaves only the lambda, and the inserts after it still
    // run. The caller learns of it through ASSERT_NO_FATAL_FAILURE.
    const auto exec = [&scan](const char* sql, const SqlParams& p) {
        ASSERT_TRUE(scan.ExecuteSQL(QString::fromLatin1(sql), p)) << sql << " " << scan.GetLastError().toStdString();
    };
    const struct
    {
        const char* id;
        const char* sender;
        const char* recipient;
        int event;
        int bytes;
        const char* when;
        const char* subject;
    } messages[] = {
        {"<4A1B9C07.5E2D@tolvane.example>", "anna.kowal@tolvane.example", "piotr.nowak@tolvane.example", 1027, 48213,
         "20090501 15:35:12", "Budget 2009"},
        {"<4A1B9D11.7F03@tolvane.example>", "anna.kowal@tolvane.example", "orders@partner.example", 1027, 7342,
         "20090501 16:10:45", "Order 2318"},
        {"<4A1C02E4.1A9B@tolvane.example>", "piotr.nowak@tolvane.example", "anna.kowal@tolvane.example", 1028, 51820,
         "20090502 09:11:07", "Re: Budget 2009"},
    };
    for (const auto& m : messages) {
        // The time is passed whole and also in parts: "20090501 15:35:12" gives the date
        // "20090501" from the first 8 characters and the time "15:35:12" from the 8 that start at
        // index 9.
        const QString when = QString::fromLatin1(m.when);
        exec("EXEC InsertMSGLogInfo ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?",
             {1, when.left(8), when.mid(9, 8), "EXCH1", "EXCH1",
              m.recipient, m.event, m.id, 0, m.bytes, 1, when, 0, m.subject, m.sender, "EXCH1"});
    }
    exec("EXEC InsertUserAddress ?, ?, ?, ?", {"Anna Kowal", "anna.kowal@tolvane.example", 0, "EXCH1"});
    exec("EXEC InsertUserAddress ?, ?, ?, ?", {"Piotr Nowak", "piotr.nowak@tolvane.example", 0, "EXCH1"});
    // Anna has two reads and Piotr one, and the grid check for Anna's web-mail node relies on that
    // two. The sizes are passed as text, unlike the byte counts of the messages above.
    const struct
    {
        const char* path;
        const char* when;
        const char* client;
        const char* requested;
        const char* sent;
        const char* method;
        const char* user;
    } reads[] = {
        {"/exchange/anna/Inbox/", "20090501 08:15:02", "192.168.10.24", "512", "18270", "GET", "TOLVANE\\anna"},
        {"/exchange/anna/Inbox/Budget%202009.EML", "20090501 08:15:33", "192.168.10.24", "498", "9415", "GET",
         "TOLVANE\\anna"},
        {"/exchange/piotr/Sent%20Items/", "20090502 10:02:11", "192.168.10.57", "530", "12044", "GET", "TOLVANE\\piotr"},
    };
    for (const auto& r : reads)
        exec("EXEC InsertIISLog ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?",
             {"1", r.path, r.when, r.client, r.requested, r.sent, r.method, "192.168.10.5", "EXCH1", "res", r.user, "EXCH1"});
}

// Clicks a node of an analysis tree on its label, as the user does, and waits for its grid.
void ClickNode(CMainFrame& frame, CFinalView& view, const QString& text)
{
    // The text need only begin the label, so a node that shows more after the address still
    // matches, and the search covers every level of the tree. The first match is clicked.
    const QList<QTreeWidgetItem*> found = view.Tree()->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    // Scrolling comes before the rectangle is read: it opens collapsed parents and brings the node
    // into view, and the rectangle is in viewport coordinates, which is also why the click goes to
    // the viewport.
    view.Tree()->scrollToItem(found.first());
    const QRect r = view.Tree()->visualItemRect(found.first());
    QTest::mouseClick(view.Tree()->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 30, r.center().y()));
    // The workers finish first, then the events run so that whatever they posted to the window's
    // thread is handled, and only then is the grid brought up to date.
    frame.WaitForWorkers();
    QCoreApplication::processEvents();
    view.Grid()->SyncView();
}

} // namespace

// The analysis grids and trees and the report catalogue filled as a scan leaves them, at the
// window's first size: their nodes, cells and labels show whole.
TEST_P(EveryWindowFits, AnalysisGridsAndTreesAtTheFirstSize)
{
    WriteRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), static_cast<int>(GetParam()));
    EmbeddedTestDatabase db;
    // An ASSERT in a helper ends only the helper, so this wrapper is what stops the test when the
    // database could not be filled.
    ASSERT_NO_FATAL_FAILURE(FillSmallOrganisation(db));
    g_strExchangeServer = QStringLiteral("EXCH1");
    auto* frame = new CMainFrame();
    theApp.m_pMainWnd = frame;
    ASSERT_EQ(frame->Create(), 0);
    frame->show();
    frame->m_serverSettings.m_bLoaded = true;
    // The frame is pointed at the embedded database by name. This has to precede EnsureConnection,
    // which needs to know where to connect.
    frame->StoreConnectionSettings(QStringLiteral("(embedded)"), 0, QString(), QString(), db.Name(), 15, 30);
    ASSERT_TRUE(frame->EnsureConnection());
    CMorvikTabClass* tabs = frame->MainView()->GetTabWnd();
    // Tabs are selected by position, so the tag is looked up first. Events run before the wait so
    // that the tab change can start its work, and again after it so that the results reach the
    // window.
    const auto activate = [&](int tag) {
        tabs->SetActiveTab(int(tabs->m_lstTags.indexOf(tag)));
        QCoreApplication::processEvents();
        frame->WaitForWorkers();
        QCoreApplication::processEvents();
    };
    QStringList faults;
    // An analysis tab with one of its users clicked: the user's two rows fill the grid.
    const auto inspectUser = [&](int tab, int viewTag, const QString& user, const QString& what) {
        // The tab's tag and the view's tag are separate arguments because they can differ: the
        // e-mail flow view is registered under 1, while the web-mail view uses its tab's own tag.
        activate(tab);
        auto* view = dynamic_cast<CFinalView*>(theApp.FindView(viewTag));
        ASSERT_NE(view, nullptr);
        view->Tree()->SyncView();
        ClickNode(*frame, *view, user);
        // Two is what the stored data gives: Anna sends two of the three messages, and two of the
        // three web-mail reads are hers. Changing the rows in FillSmallOrganisation changes this
        // number.
        EXPECT_EQ(view->Grid()->GetRowCount(), 2) << what.toStdString();
        faults << Inspect(*frame, Look() + QStringLiteral("first size ") + what);
    };
    inspectUser(TAG_EMAIL_FLOW, 1, QStringLiteral("anna.kowal@tolvane.example"),
                QStringLiteral("E-Mail Flow with a user's mails"));
    inspectUser(TAG_OWA_REPORTS, TAG_OWA_REPORTS, QStringLiteral("TOLVANE\\anna"),
                QStringLiteral("OWA Reports with a user's reads"));

    activate(TAG_GENERAL_REPORTS);
    auto* reports = dynamic_cast<CBuiltinReportsView*>(theApp.FindView(TAG_GENERAL_REPORTS));
    ASSERT_NE(reports, nullptr);
    // Every category is opened so that the nested labels are drawn and measured too, not just the
    // top level.
    reports->Tree()->expandAll();
    faults << Inspect(*frame, Look() + QStringLiteral("first size General Reports with every category open"));

    // The frame is closed here, while the embedded database still exists; the database is
    // destroyed only when the test returns.
    CloseFrame(frame);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// 214 is the look that TearDown goes back to. A look added here runs through every test above,
// with its own set of pictures.
INSTANTIATE_TEST_SUITE_P(Looks, EveryWindowFits, ::testing::Values(214u, 216u));
