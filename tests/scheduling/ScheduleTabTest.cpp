// The Schedule tab over a fixture program folder: its two modes, the details of a schedule,
// Remove, Modify, Create and the Run Task / End Task menu.
#include "platform/tasks/TaskLauncher.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/IniFile.h"
#include "scheduling/CurrentSettingView.h"
#include "scheduling/TaskConventions.h"
#include "scheduling/TaskPropertiesDlg.h"
#include "support/FakeCrontab.h"
#include "support/FakeMainFrame.h"
#include "support/TaskFixture.h"
#include "support/TestHome.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimeEdit>
#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Holds one scan schedule, Nightly, and one report schedule, Sales, both of server EXCH1, and a
// view already filled in scan mode. Tests drive the view by its command messages or handlers and
// read the outcome from the table, the details box, the recorded messages and the fake frame's
// counters.
class ScheduleTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server must be set before the view is refreshed below, because the list holds only
        // the current server's schedules.
        frame.currentServer = "EXCH1";
        InstallFakeCrontab(home);
        // The program of the fixture's tasks: it only waits, so that it can be seen running.
        const QString program = home.WriteFile("tessarin", "#!/bin/sh\nexec sleep 60\n");
        // The script needs the execute bit, or the Run Task test could not start it.
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        AddTask("Nightly", program, ScanTaskParameters("Nightly"));
        AddTask("Sales", '"' + program + '"', ReportTaskParameters("Sales"));
        WriteIni("SchScan/Nightly.ini", "ScheduleInfo",
                 {{"ExchangeServerName", "EXCH1"}, {"SQLServerName", "SQL01"}, {"SQLDatabaseName", "Tessarin"},
                  {"SQLAuthMode", "true"}, {"ScanType", "INCREMENTAL"}});
        WriteIni("RepScheduleDir/Sales.ini", "Sales",
                 {{"Server Name", "EXCH1"}, {"Report Category", "Traffic"}, {"Report Name", "Traffic per domain"},
                  {"Report Format", "Pdf"}, {"Schedular description", "Weekly figures"},
                  {"Schedular Type", "Weekly"}, {"Email Address", "boss@tolvane.test"}});
        // Two filter files in the report folder: the first goes with the report schedule Sales,
        // while the second only shares its name with the scan schedule and must outlive that
        // schedule's removal.
        home.WriteFile("RepScheduleDir/Filter_Sales.data", "filter");
        home.WriteFile("RepScheduleDir/Filter_Nightly.data", "not the scan's");
        // Message boxes are answered here without a user: the text is recorded, a yes/no question
        // gets the test's current answer, and other boxes get OK.
        SetMessageSink([this](const MessageRequest& r) {
            messages.append(r.text);
            return (r.style & MB_YESNO) ? answer : IDOK;
        });
        view.SetViewHost(&frame);
        view.resize(1000, 700);
        view.OnRefreshSchedules();
    }
    void TearDown() override
    {
        // The sink, the menu chooser and the modal hook are set for the whole program and capture
        // this fixture or a test's locals, so they are replaced before those go out of scope.
        SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
        CCurrentSettingView::SetTaskMenuChooser({});
        CDialog::SetModalHook({});
        std::unique_ptr<ITaskScheduler> scheduler;
        std::unique_ptr<ITask> task;
        // A test may leave Sales running, and its program sleeps for 60 seconds, so the task is
        // ended here.
        if (CoCreateTaskScheduler(&scheduler) == S_OK && scheduler->Activate("Sales", &task) == S_OK)
            task->Terminate();
    }
    void AddTask(const QString& name, const QString& application, const QString& parameters)
    {
        const TASK_TRIGGER t = DailyTrigger(QDate(2030, 3, 5), QTime(14, 7));
        ASSERT_EQ(SaveTestTask(name, application, parameters, &t), S_OK);
    }
    void WriteIni(const QString& file, const QString& section, const QList<QPair<QString, QString>>& keys)
    {
        QDir().mkpath(QFileInfo(home.Path() + file).absolutePath());
        CIniFile ini(home.Path() + file, 0);
        CIniSection* s = ini.AddSection(section);
        for (const auto& k : keys)
            s->AddKey(k.first)->SetValue(k.second);
        ASSERT_TRUE(ini.WriteIni());
    }
    QStringList Row(int row) const
    {
        QStringList cells;
        // An empty cell slot reads as "?", so a missing item fails a comparison instead of
        // dereferencing null.
        for (int c = 0; c < view.ScheduleList()->columnCount(); ++c)
            cells.append(view.ScheduleList()->item(row, c) ? view.ScheduleList()->item(row, c)->text() : "?");
        return cells;
    }
    QStringList Headers() const
    {
        QStringList headers;
        for (int c = 0; c < view.ScheduleList()->columnCount(); ++c)
            headers.append(view.ScheduleList()->horizontalHeaderItem(c)->text());
        return headers;
    }
    void Select(int row) { view.ScheduleList()->selectRow(row); }
    // A task counts as existing when the scheduler can activate it by name. The answer is also
    // false when no scheduler can be created.
    bool TaskExists(const QString& name)
    {
        std::unique_ptr<ITaskScheduler> scheduler;
        std::unique_ptr<ITask> task;
        return CoCreateTaskScheduler(&scheduler) == S_OK && scheduler->Activate(name, &task) == S_OK;
    }

    // Members are destroyed in reverse order: the view goes before the frame it was given as host,
    // and the home folder goes last of the three.
    TestHome home;
    FakeMainFrame frame;
    CCurrentSettingView view;
    QStringList messages;
    // No is the default, so a test that wants a deletion confirmed has to set IDYES itself.
    int answer = IDNO;
};

} // namespace

TEST_F(ScheduleTab, EachModeListsItsSchedulesWithTheirDetails)
{
    EXPECT_TRUE(view.IsScanMode());
    EXPECT_EQ(Headers(), (QStringList{"Schedule name", "Status", "Creator", "Last Run", "Next Run"}));
    ASSERT_EQ(view.ScheduleList()->rowCount(), 1);
    const QStringList row = Row(0);
    EXPECT_EQ(row.at(0), "Nightly");
    EXPECT_EQ(row.at(1), "");
    EXPECT_FALSE(row.at(2).isEmpty());
    EXPECT_EQ(row.at(3), "Never");
    EXPECT_EQ(row.at(4), "3/5/2030 02:07 PM");
    EXPECT_TRUE(view.HintText()->text().startsWith("Please schedule scan tasks."));

    Select(0);
    // The details come in an order of their own, not that of the ini keys, and SQLAuthMode "true"
    // is put into words as "SQL Server Authentication".
    EXPECT_EQ(view.DetailsBox()->toPlainText(),
              "Exchange Server:  EXCH1\nSql Server:  SQL01\nDatabase:  Tessarin\n"
              "SQL Authentication:  SQL Server Authentication\nScan Type:  INCREMENTAL\n");
    // Labels plain, values bold.
    const QTextBlock first = view.DetailsBox()->document()->firstBlock();
    // The first line has at least two runs of text: format 0 is the label "Exchange Server:",
    // format 1 the value "EXCH1".
    ASSERT_GE(first.textFormats().size(), 2);
    EXPECT_NE(first.textFormats().at(0).format.fontWeight(), QFont::Bold);
    EXPECT_EQ(first.textFormats().at(1).format.fontWeight(), QFont::Bold);

    // Set-up may already have shown the server bar, so only the increase by one from the mode
    // switch is checked.
    const int shown = frame.serverBarShown;
    view.WindowProc(WM_COMMAND, ID_REPORT_MODE, 0);
    EXPECT_EQ(frame.serverBarShown, shown + 1);
    EXPECT_FALSE(view.IsScanMode());
    EXPECT_EQ(Headers(), (QStringList{"Schedule name", "Status", "Creator", "Last Delivered", "Next Delivery"}));
    // The details of Nightly must not stay behind when its row leaves the list.
    EXPECT_TRUE(view.DetailsBox()->toPlainText().isEmpty());
    ASSERT_EQ(view.ScheduleList()->rowCount(), 1);
    EXPECT_EQ(Row(0).at(0), "Sales");
    EXPECT_TRUE(view.HintText()->text().startsWith("Please schedule reports."));
    Select(0);
    EXPECT_EQ(view.DetailsBox()->toPlainText(),
              "Report Name:  Traffic per domain\nReceiver:  boss@tolvane.test\nExchange Server:  EXCH1\n"
              "Report Category:  Traffic\nReport Format:  Pdf\nSchedular Description:  Weekly figures\n"
              "Schedular Type:  Weekly\n");

    // Another server's schedules are not this server's.
    frame.currentServer = "EXCH2";
    // The view is still in report mode. Sales names EXCH1, so with EXCH2 current the refill finds
    // nothing.
    view.OnRefreshSchedules();
    EXPECT_EQ(view.ScheduleList()->rowCount(), 0);
}

TEST_F(ScheduleTab, TheListIsRefilledOnItsMessagesButNotAfterAPreview)
{
    // This second scan schedule is saved without telling the view, so the row count shows whether
    // a message caused a refill: 1 means it did not, 2 means it did.
    AddTask("Weekly", ScanTaskApplication(), ScanTaskParameters("Weekly"));
    WriteIni("SchScan/Weekly.ini", "ScheduleInfo", {{"ExchangeServerName", "exch1"}});
    view.WindowProc(UWM_RELOAD_REPORT, RELOAD_AFTER_PREVIEW, 0);
    EXPECT_EQ(view.ScheduleList()->rowCount(), 1);
    view.WindowProc(UWM_RELOAD_REPORT, 1, TAG_SCHEDULE);
    EXPECT_EQ(view.ScheduleList()->rowCount(), 2);
    // The table is emptied by hand, so that the two rows below can only come from the refresh
    // message.
    view.ScheduleList()->setRowCount(0);
    EXPECT_EQ(view.WindowProc(UWM_REFRESH_SCHEDULES, 0, 0), 1);
    EXPECT_EQ(view.ScheduleList()->rowCount(), 2);
}

TEST_F(ScheduleTab, RemoveAsksThenDeletesTheTaskAndItsFiles)
{
    view.WindowProc(WM_COMMAND, ID_REPORT_MODE, 0);
    // With no row selected the command ends in a hint and asks no question. takeLast also removes
    // the text, so each later check reads a new message.
    view.WindowProc(WM_COMMAND, ID_REMOVE_SCHEDULE, 0);
    EXPECT_EQ(messages.takeLast(), "Please select the task which you want to Remove.");

    Select(0);
    answer = IDNO;
    view.WindowProc(WM_COMMAND, ID_REMOVE_SCHEDULE, 0);
    EXPECT_EQ(messages.takeLast(), "Are you sure you want to delete \"Sales\"");
    EXPECT_TRUE(TaskExists("Sales"));
    EXPECT_EQ(view.ScheduleList()->rowCount(), 1);

    // A file of the name in another case, as earlier versions could leave one, goes too.
    home.WriteFile("RepScheduleDir/SALES.ini", "left behind");
    answer = IDYES;
    view.WindowProc(WM_COMMAND, ID_REMOVE_SCHEDULE, 0);
    EXPECT_FALSE(TaskExists("Sales"));
    EXPECT_FALSE(QFile::exists(home.Path() + "RepScheduleDir/SALES.ini"));
    EXPECT_EQ(view.ScheduleList()->rowCount(), 0);
    EXPECT_FALSE(QFile::exists(home.Path() + "RepScheduleDir/Sales.ini"));
    EXPECT_FALSE(QFile::exists(home.Path() + "RepScheduleDir/Filter_Sales.data"));
    // The count runs from the start of the test: the removal without a selection, the refused one
    // and the confirmed one make a single refresh together.
    EXPECT_EQ(frame.viewRefreshes, 1);

    view.WindowProc(WM_COMMAND, ID_SCAN_MODE, 0);
    Select(0);
    // The answer is still IDYES from the report's removal, so this one is confirmed too.
    view.WindowProc(WM_COMMAND, ID_REMOVE_SCHEDULE, 0);
    EXPECT_FALSE(TaskExists("Nightly"));
    EXPECT_FALSE(QFile::exists(home.Path() + "SchScan/Nightly.ini"));
    EXPECT_TRUE(QFile::exists(home.Path() + "RepScheduleDir/Filter_Nightly.data"));
}

TEST_F(ScheduleTab, RunTaskAndEndTaskFromTheMenu)
{
    view.WindowProc(WM_COMMAND, ID_REPORT_MODE, 0);
    Select(0);
    QList<std::pair<bool, bool>> offered;
    UINT choice = ID_RUN_TASK;
    // Takes the place of the popup menu: it records which of Run Task and End Task are enabled and
    // returns the command to carry out. It reads choice by reference, so the test can change the
    // command between clicks.
    CCurrentSettingView::SetTaskMenuChooser([&](bool run, bool end) {
        offered.append({run, end});
        return choice;
    });
    EXPECT_EQ(Row(0).at(3), "Never");
    view.OnListRightClick();
    // The status changes within the right-click itself; no refresh is asked for in between.
    EXPECT_EQ(Row(0).at(1), "Running");
    EXPECT_EQ(offered.takeLast(), std::make_pair(true, false));
    // The run shows under "Last Delivered" at once, as a refill of the list shows it.
    CCurrentSettingView fresh;
    fresh.SetViewHost(&frame);
    fresh.WindowProc(WM_COMMAND, ID_REPORT_MODE, 0);
    ASSERT_EQ(fresh.ScheduleList()->rowCount(), 1);
    EXPECT_NE(Row(0).at(3), "Never");
    EXPECT_EQ(Row(0).at(3), fresh.ScheduleList()->item(0, 3)->text());

    choice = ID_END_TASK;
    view.OnListRightClick();
    // Run and End exclude each other: the idle task offered only Run, the running one offers only
    // End.
    EXPECT_EQ(offered.takeLast(), std::make_pair(false, true));
    // An ended task reads "Ready", unlike one that has not run yet, whose status is empty.
    EXPECT_EQ(Row(0).at(1), "Ready");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// A task that is refused its start says why, in the words the launcher logs.
TEST_F(ScheduleTab, RunTaskOfAFileOthersCanWriteSaysWhyItDidNotRun)
{
    view.WindowProc(WM_COMMAND, ID_REPORT_MODE, 0);
    Select(0);
    CCurrentSettingView::SetTaskMenuChooser([](bool, bool) { return UINT(ID_RUN_TASK); });
    const QString file = home.Path() + "Tasks/Sales.job";
    ASSERT_TRUE(QFile::exists(file));
    // Write permission for the group is the one thing changed here, and it is enough for the start
    // to be refused.
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteGroup);
    view.OnListRightClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Task could not run: the task file")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith("can be written by its group.")) << messages[0].toStdString();
    // A refused start does not count as a run, so the last delivery stays "Never".
    EXPECT_EQ(Row(0).at(3), "Never");
}

// A run that the launcher started while the user was on another tab shows when the tab comes
// back, with the selected schedule still selected.
TEST_F(ScheduleTab, ARunStartedOutsideShowsWhenTheTabIsShownAgain)
{
    view.WindowProc(WM_COMMAND, ID_REPORT_MODE, 0);
    view.show();
    Select(0);
    view.hide();
    ASSERT_EQ(Row(0).at(1), "");
    // Starts the task directly in the store while the view is hidden, so the row still has its old
    // texts until show() brings them up to date.
    ASSERT_EQ(StartWorkItem(TaskStoreFolder(home.Path()), "Sales", QDateTime::currentDateTime()), S_OK);
    view.show();
    EXPECT_EQ(Row(0).at(1), "Running");
    EXPECT_NE(Row(0).at(3), "Never");
    // With nothing selected, value() yields null and the check fails without reading past the end
    // of the list.
    EXPECT_EQ(view.ScheduleList()->selectedItems().value(0, nullptr), view.ScheduleList()->item(0, 0));
}

TEST_F(ScheduleTab, ARowWhoseTaskWasDeletedOutsideShowsNoMenu)
{
    Select(0);
    // Only the task file goes; the list is not refreshed, so the selected row now stands for a
    // task that no longer exists. The view has to look the task up before it offers the menu.
    QFile::remove(home.Path() + "Tasks/Nightly.job");
    bool menuShown = false;
    CCurrentSettingView::SetTaskMenuChooser([&](bool, bool) {
        menuShown = true;
        return 0u;
    });
    view.OnListRightClick();
    EXPECT_FALSE(menuShown);
    EXPECT_EQ(messages, QStringList{"Task was not found. It may have been deleted from system task."});
}

TEST_F(ScheduleTab, CreateStartsTheWizardOfTheMode)
{
    view.CreateButton()->click();
    EXPECT_EQ(frame.scanWizards, 1);
    view.OnListDblClk(); // nothing selected in scan mode: nothing to do
    EXPECT_EQ(frame.reportWizards, 0);
    view.WindowProc(WM_COMMAND, ID_REPORT_MODE, 0);
    // In report mode both Create and a double click with no row selected start the report wizard,
    // which makes two; the scan wizard's count stays at one.
    view.CreateButton()->click();
    view.OnListDblClk();
    EXPECT_EQ(frame.reportWizards, 2);
    EXPECT_EQ(frame.scanWizards, 1);
}

TEST_F(ScheduleTab, ModifyOpensTheTaskPagesAndKeepsWhatTheyChange)
{
    view.WindowProc(WM_COMMAND, ID_MODIFY_SCHEDULE, 0);
    EXPECT_EQ(messages.takeLast(), "Please select the task which you want to Modify.");

    Select(0);
    // The file's bytes are kept from before the change, to show at the end that only the task was
    // modified.
    const QByteArray scheduleFile = home.ReadFile("SchScan/Nightly.ini");
    QString caption;
    // Acts as the user while the dialog would be modal. The cast to a reference throws if the
    // command opens some other dialog.
    CDialog::SetModalHook([&](CDialog& dlg) {
        auto& pages = dynamic_cast<CTaskPropertiesDlg&>(dlg);
        caption = pages.windowTitle();
        // The pages must open with the task's saved trigger, which set-up made a daily one.
        EXPECT_EQ(pages.KindList()->currentIndex(), CTaskPropertiesDlg::Daily);
        pages.KindList()->setCurrentIndex(CTaskPropertiesDlg::Weekly);
        pages.StartTimeEdit()->setTime(QTime(9, 30));
        pages.WeekdayCheck(0)->setChecked(true); // Sunday
        // Called through QDialog, where accept() is public; being virtual, it still runs the
        // pages' own version if they have one.
        static_cast<QDialog&>(pages).accept();
        return pages.result();
    });
    view.WindowProc(WM_COMMAND, ID_MODIFY_SCHEDULE, 0);
    EXPECT_EQ(caption, "Nightly");
    // The begin date, 5 March 2030, is a Tuesday and stays as it was, so the next Sunday is the
    // 10th, at the new time of 09:30. The row shows it without a refresh by the test.
    EXPECT_EQ(Row(0).at(4), "3/10/2030 09:30 AM"); // the first Sunday from the begin date
    // The schedule file is not touched.
    EXPECT_EQ(home.ReadFile("SchScan/Nightly.ini"), scheduleFile);
}
