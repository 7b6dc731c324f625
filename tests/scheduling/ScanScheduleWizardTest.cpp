// The scan-schedule wizard driven page by page, offscreen, over both test directories and the
// embedded engine: the full path to SchScan/<name>.ini and its work item, the default-settings
// path, the trigger page's refusals, the store walk of both Exchange generations, and the
// finish when the name is taken.
#include "../setupwizard/WizardTestSupport.h"
#include "data/Encryption.h"
#include "platform/directory/DirectoryTestEnv.h"
#include "platform/sqlserver/Database.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/win/IniFile.h"
#include "scheduling/ScanScheduleWizard.h"
#include "scheduling/TaskConventions.h"
#include "setupwizard/WizardControls.h"
#include "support/FakeCrontab.h"
#include "support/FakeMainFrame.h"
#include "support/TaskFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace dirtest;
using namespace wiztest;

namespace {

// The connection names no database, because the one wanted does not exist yet. The brackets let a
// name with an apostrophe, such as O'Brien, pass through without escaping.
void CreateEmbeddedDatabase(const QString& name)
{
    CDatabase master;
    master.OpenEx(QStringLiteral("Driver={SQL Server};Server=(embedded);"));
    master.ExecuteSQL(QStringLiteral("CREATE DATABASE [%1]").arg(name));
}

// Key presses reach the field as a user's typing would, edit signals and length limit included.
// They insert at the cursor, so the old text has to go first.
void Type(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

QStringList Column(const QTreeWidget* list, int column)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(column);
    return out;
}

// The result codes are not looked at here: the pointer starts out null, and the callers assert
// that it is set before using it.
std::unique_ptr<ITask> OpenTask(const QString& name)
{
    std::unique_ptr<ITaskScheduler> scheduler;
    CoCreateTaskScheduler(&scheduler);
    std::unique_ptr<ITask> task;
    scheduler->Activate(name, &task);
    return task;
}

// The fallback text keeps a missing section from passing for an empty value, which one test
// expects for a key.
QString Key(const QString& path, const char* section, const char* key)
{
    CIniFile ini(path, 1);
    const CIniSection* s = ini.GetSection(QLatin1String(section));
    return s ? s->GetKeyValue(QLatin1String(key)) : QStringLiteral("<none>");
}

// The pages as one user goes through them; each step acts on the page shown and presses a button.
using PageStep = std::function<void(CTaskSchedulingWiz&, CWizardPage*)>;

// Runs the wizard modally, with the step function in the user's place, and returns the wizard's
// result. A given seen list gets the caption of the page before each step, so a page that refuses
// to move on appears twice in a row.
int Drive(CTaskSchedulingWiz& wizard, const PageStep& step, QStringList* seen = nullptr)
{
    ModalSteps steps([&](CDialog& d) {
        // The limit turns a page that keeps refusing into a failed result instead of a hang. The
        // longest path in these tests takes 10 steps, so a longer one needs a higher limit.
        for (int i = 0; i < 12 && d.result() == 0; ++i) {
            if (seen)
                *seen << wizard.GetActivePage()->Caption();
            step(wizard, wizard.GetActivePage());
        }
        return d.result();
    });
    return wizard.DoModal();
}

const QDate kFrom(2010, 3, 7);

} // namespace

class ScanScheduleWizard : public OverBackends
{
protected:
    // A skip in the base SetUp returns from the base function only. Without the IsSkipped check
    // the code below would go on to use a home and an engine that a skipped test may not have.
    void SetUp() override
    {
        OverBackends::SetUp();
        if (IsSkipped())
            return;
        frame.currentServer = QStringLiteral("EXCH1");
        InstallFakeCrontab(*m_home);
        // The path through the SQL page names this database, so it has to exist before the wizard
        // gets there.
        CreateEmbeddedDatabase(QStringLiteral("O'Brien"));
    }
    // Gives the wizard the servers of the backend under test and a fixed answer for the Exchange
    // generation. The lambda holds the number by value, since it is called after this function has
    // returned.
    void Prepare(CTaskSchedulingWiz& wizard, int generation = 0)
    {
        wizard.SetWizardMode();
        wizard.m_strPrimaryDC = QStringLiteral("DC1");
        wizard.m_strDirectoryServer = Server();
        wizard.exchangeGeneration = [generation] { return generation; };
    }
    // The wizards get a pointer to this frame. As a fixture member it outlives them, because they
    // are local to the test bodies.
    FakeMainFrame frame;
};
TSN_DIRECTORY_BACKENDS(ScanScheduleWizard);

TEST_P(ScanScheduleWizard, EveryPageToFinishWritesTheScheduleFileAndTheWorkItem)
{
    Messages messages;
    CTaskSchedulingWiz wizard(QString(), &frame, nullptr);
    Prepare(wizard);
    QStringList seen, stores;
    int storeColumns = 0;
    // Pages are told apart by type and not by caption, because the domain and Exchange accounts
    // page and the run-as page are both captioned "Credentials".
    const int result = Drive(wizard, [&](CTaskSchedulingWiz& w, CWizardPage* page) {
        if (auto* p = dynamic_cast<CPage1*>(page)) {
            // The blanks around the name must be trimmed before it becomes the file name, the task
            // name and the ScheduleName value.
            Type(p->m_editName, "  Nightly ");
            QTest::mouseClick(p->m_radioIncremental, Qt::LeftButton);
            QTest::mouseClick(p->m_radioFrom, Qt::LeftButton);
            p->m_dateFrom->setDate(kFrom);
            // With the defaults unticked the wizard goes through the SQL, accounts and file
            // location pages. Ticked, it goes from the name straight to the trigger.
            p->m_checkDefaults->setChecked(false);
            w.PressNext();
        } else if (auto* p = dynamic_cast<CPage2*>(page)) {
            Type(p->m_cboServer->lineEdit(), "(embedded)");
            // Blanks again to be trimmed, around a name whose apostrophe would break an SQL text
            // that quoted it carelessly.
            Type(p->m_cboDatabase->lineEdit(), " O'Brien ");
            w.PressNext();
        } else if (auto* p = dynamic_cast<CPage3*>(page)) {
            QTest::mouseClick(p->m_radioDomainSpecific, Qt::LeftButton);
            Type(p->m_editDomainUser, kAdmin);
            Type(p->m_editDomainPassword, kAdminPassword);
            Type(p->m_editDomain, "TOLVANE");
            // The list is filled after the domain account is typed, because the directory is asked
            // with that account. The server can be picked only once the list is there.
            p->FillServerList();
            p->m_cboExchangeServer->setCurrentIndex(p->m_cboExchangeServer->findText("EXCH1"));
            QTest::mouseClick(p->m_radioExchangeSpecific, Qt::LeftButton);
            Type(p->m_editExchangeUser, kAdmin);
            Type(p->m_editExchangePassword, kAdminPassword);
            w.PressNext();
        } else if (auto* p = dynamic_cast<CPageFileLocations*>(page)) {
            // Copied while the page is active and compared after the wizard has ended, so that a
            // wrong list does not stop the walk halfway.
            stores = Column(p->m_listStores, 0);
            storeColumns = p->m_listStores->columnCount();
            QTest::mouseClick(p->m_checkTracking, Qt::LeftButton);
            Type(p->m_editTracking, "  \\\\EXCH1\\C$\\Logs  ");
            w.PressNext();
        } else if (auto* p = dynamic_cast<CPage4*>(page)) {
            // The trigger type is left alone: the daily one is the first in the list and the one
            // preselected.
            p->m_daily->m_timeStart->setTime(QTime(2, 30));
            p->m_daily->m_dateStart->setDate(QDate(2030, 1, 2));
            w.PressNext();
        } else if (auto* p = dynamic_cast<CPageCredentials*>(page)) {
            Type(p->m_editUser, " TOLVANE\\administrator ");
            Type(p->m_editPassword, kAdminPassword);
            w.PressNext();
        } else {
            w.PressFinish();
        }
    }, &seen);
    // On failure the messages shown and the pages passed tell where the wizard stopped.
    ASSERT_EQ(result, ID_WIZFINISH) << messages.texts.join(" | ").toStdString() << " pages: " << seen.join(",").toStdString();
    EXPECT_EQ(seen, (QStringList{"Schedule Name", "SQL Server Information", "Credentials", "File Location(s)", "Settings",
                                 "Credentials", "Scheduling Information"}));
    // A single message means that no page refused anything and that the finish found no schedule
    // of this name.
    EXPECT_EQ(messages.texts, QStringList{"Schedule is successfully created"});
    EXPECT_EQ(stores, (QStringList{"Mailbox Database", "Sales, Store", "Public Folder Database"}));
    EXPECT_EQ(storeColumns, 3);

    const QString path = m_home->Path() + "SchScan/Nightly.ini";
    EXPECT_EQ(Key(path, "ScheduleInfo", "ScheduleName"), "Nightly");
    EXPECT_EQ(Key(path, "ScheduleInfo", "ScanType"), "INCREMENTAL");
    EXPECT_EQ(Key(path, "ScheduleInfo", "ScanFromLast"), "FALSE");
    EXPECT_EQ(Key(path, "ScheduleInfo", "ScanFromDate"), "2010-03-07");
    EXPECT_EQ(Key(path, "ScheduleInfo", "SQLDatabaseName"), "O'Brien");
    EXPECT_EQ(Key(path, "ScheduleInfo", "PDCName"), "DC1");
    EXPECT_EQ(Key(path, "ScheduleInfo", "DCName"), Server());
    // Choosing a specific account turns the flag to FALSE; the domain is stored as typed, the user
    // name and password scrambled.
    EXPECT_EQ(Key(path, "ScheduleInfo", "CurrentDomainCredential"), "FALSE");
    EXPECT_EQ(Key(path, "ScheduleInfo", "DomainName"), "TOLVANE");
    EXPECT_EQ(UnscrambleFromStorage(Key(path, "ScheduleInfo", "DomainUserPassword")), kAdminPassword);
    EXPECT_EQ(UnscrambleFromStorage(Key(path, "ScheduleInfo", "ExchangeUserName")), kAdmin);
    // Checks that the password is not in the file as typed.
    EXPECT_NE(Key(path, "ScheduleInfo", "ExchangeUserPassword"), kAdminPassword);
    EXPECT_EQ(Key(path, "ScheduleInfo", "ExchangeServerName"), "EXCH1");
    EXPECT_EQ(Key(path, "LogPath", "MessageTrackingFileLocation"), "\\\\EXCH1\\C$\\Logs");
    // This name is typed on no page. It is looked up in the directory for the Exchange user
    // entered.
    EXPECT_EQ(Key(path, "LogPath", "ExchangeUserDN"), "/o=Tolvane/ou=First Administrative Group/cn=Recipients/cn=administrator");
    // Whole store records, as the scheduled scan stores each store by them.
    EXPECT_EQ(Key(path, "InformationStoreEDBPath", "path1"),
              "D:\\Exchange\\Second Storage Group\\Sales, Store.edb/Sales, Store/Second Storage Group/1/-/-/-");
    // The fourth part is 0 for a public store, where a mailbox store has 1. This store has just
    // the last of its three limits, so the record ends in "-/-/10240".
    EXPECT_EQ(Key(path, "InformationStoreEDBPath", "path2"),
              "C:\\Program Files\\Microsoft\\Exchange Server\\Mailbox\\First Storage Group\\Public Folder Database.edb"
              "/Public Folder Database/First Storage Group/0/-/-/10240");
    // The STM list has its own numbering: this store is path1 among the EDB paths but path0 here,
    // since it is the only one with an STM file. The two lists cannot be matched by index.
    EXPECT_EQ(Key(path, "InformationStoreSTMPath", "path0"), "D:\\Exchange\\Second Storage Group\\Sales, Store.stm");

    std::unique_ptr<ITask> task = OpenTask("Nightly");
    ASSERT_TRUE(task);
    QString text;
    task->GetApplicationName(&text);
    EXPECT_EQ(text, ScanTaskApplication());
    task->GetParameters(&text);
    // The caret comes before the schedule's name, and the quotes keep a name with a blank, such as
    // "Weekly full", together as one argument.
    EXPECT_EQ(text, "\"^Nightly\"");
    task->GetAccountInformation(&text);
    EXPECT_EQ(text, "TOLVANE\\administrator");
    std::unique_ptr<ITaskTrigger> trigger;
    // The trigger is asserted before use, as the pointer is read right after.
    ASSERT_EQ(task->GetTrigger(0, &trigger), S_OK);
    TASK_TRIGGER t;
    trigger->GetTrigger(&t);
    EXPECT_EQ(t.TriggerType, TASK_TIME_TRIGGER_DAILY);
    EXPECT_EQ(t.wBeginYear, 2030);
    EXPECT_EQ(t.wStartHour, 2);
    EXPECT_EQ(t.wStartMinute, 30);
}

// Both generations walk the same directory; only the generation number differs. Generation 0 shows
// three columns and finds one STM file, generation 1 shows two columns and finds none.
TEST_P(ScanScheduleWizard, TheStoreWalkOfBothGenerations)
{
    for (const int generation : {0, 1}) {
        CTaskSchedulingWiz wizard(QString(), &frame, nullptr);
        Prepare(wizard, generation);
        // Set by hand because the jump to page 3 passes over the accounts page, where the server
        // is picked. It has to come before the jump, since entering the page starts the walk.
        wizard.m_strExchangeServer = QStringLiteral("EXCH1");
        wizard.SetActivePage(3);
        CPageFileLocations& files = wizard.m_pageFileLocations;
        if (generation == 0) {
            EXPECT_EQ(files.m_listStores->columnCount(), 3);
            EXPECT_EQ(Column(files.m_listStores, 0), (QStringList{"Mailbox Database", "Sales, Store", "Public Folder Database"}));
        } else {
            // The administrative group without storage groups keeps its databases apart.
            EXPECT_EQ(files.m_listStores->columnCount(), 2);
            EXPECT_EQ(Column(files.m_listStores, 0),
                      (QStringList{"Mailbox Database", "Sales, Store", "Archive Database", "Public Folder Database"}));
        }
        // Saving turns the rows into records, one for each store listed. The counts are taken from
        // the wizard, where the schedule file gets them.
        ASSERT_TRUE(files.SaveLocations());
        EXPECT_EQ(wizard.m_arrEdbPaths.size(), files.m_listStores->topLevelItemCount());
        EXPECT_EQ(wizard.m_arrStmPaths.size(), generation == 0 ? 1 : 0) << generation;
    }
}

// The calls build on one another: each refusal is cured before the next is provoked, and the list
// at the end holds the messages in that order. Six refusals give six messages, and the accepted
// call adds none.
TEST_P(ScanScheduleWizard, AccountsPageRefusals)
{
    Messages messages;
    CTaskSchedulingWiz wizard(QString(), &frame, nullptr);
    Prepare(wizard);
    wizard.SetActivePage(2);
    CPage3& p = wizard.m_page3;
    // Current accounts are selected at the start, so the missing server is the first thing to
    // complain about.
    EXPECT_FALSE(p.CheckAccounts());
    QTest::mouseClick(p.m_radioDomainSpecific, Qt::LeftButton);
    // The server is still missing here, yet the message is about the user name: the domain account
    // is checked before the server. Blanks count as no name.
    Type(p.m_editDomainUser, "  ");
    EXPECT_FALSE(p.CheckAccounts());
    Type(p.m_editDomainUser, kAdmin);
    Type(p.m_editDomainPassword, kAdminPassword);
    EXPECT_FALSE(p.CheckAccounts());
    Type(p.m_editDomain, "TOLVANE");
    p.FillServerList();
    // Asserted, because index 0 is selected next and would select nothing in an empty list.
    ASSERT_EQ(p.m_cboExchangeServer->count(), 1);
    p.m_cboExchangeServer->setCurrentIndex(0);
    QTest::mouseClick(p.m_radioExchangeSpecific, Qt::LeftButton);
    EXPECT_FALSE(p.CheckAccounts());
    // A name with an empty password never binds.
    Type(p.m_editExchangeUser, kAdmin);
    EXPECT_FALSE(p.CheckAccounts());
    Type(p.m_editExchangePassword, "wrong");
    // A wrong password gives the same message as the empty one above, so the user is not told
    // which of the two was the cause.
    EXPECT_FALSE(p.CheckAccounts());
    Type(p.m_editExchangePassword, kAdminPassword);
    EXPECT_TRUE(p.CheckAccounts());
    EXPECT_EQ(messages.texts, (QStringList{"Please select or enter exchange server name", "Please enter user name.",
                                           "Please enter domain name or select domain name using Find button.",
                                           "Please enter valid exchange user name",
                                           "Exchange Server does not exists or not accessible",
                                           "Exchange Server does not exists or not accessible"}));
}

// The page is called directly: -1 from OnWizardNext keeps the wizard on it and 0 lets it go on.
// The first three refusals come from the fields alone, the fourth from the logon.
TEST_P(ScanScheduleWizard, RunAsAccountIsProvedByLoggingOn)
{
    Messages messages;
    CTaskSchedulingWiz wizard(QString(), &frame, nullptr);
    Prepare(wizard);
    wizard.SetActivePage(5);
    CPageCredentials& p = wizard.m_pageCredentials;
    EXPECT_EQ(p.OnWizardNext(), -1);
    Type(p.m_editUser, "   ");
    EXPECT_EQ(p.OnWizardNext(), -1);
    Type(p.m_editUser, "TOLVANE\\administrator");
    EXPECT_EQ(p.OnWizardNext(), -1);
    Type(p.m_editPassword, "wrong");
    EXPECT_EQ(p.OnWizardNext(), -1);
    // A refused account leaves nothing behind in the wizard; the name is stored only once the
    // logon has succeeded.
    EXPECT_TRUE(wizard.m_strRunAsUser.isEmpty());
    Type(p.m_editPassword, kAdminPassword + " ");
    EXPECT_EQ(p.m_editPassword->text().size(), 15);
    Type(p.m_editPassword, kAdminPassword);
    EXPECT_EQ(p.OnWizardNext(), 0);
    EXPECT_EQ(wizard.m_strRunAsUser, "TOLVANE\\administrator");
    // Asserted before the fourth message is read by index.
    ASSERT_EQ(messages.texts.size(), 4);
    EXPECT_EQ(messages.texts.mid(0, 3),
              (QStringList{"Please enter user name", "User name can not be blank space", "Please enter password"}));
    // 1326 is the Windows code for a wrong user name or password. Only the start is compared,
    // since the rest is the text that goes with the code.
    EXPECT_TRUE(messages.texts[3].startsWith("Error:1326-")) << messages.texts[3].toStdString();
    // An export holds no password of most accounts: such an account is taken, with the notice
    // that its password could not be checked, never as proved.
    if (GetParam() == Backend::Ldif) {
        // Without clearing, the four refusals above would still be in the list and the count of 1
        // below would fail.
        messages.texts.clear();
        Type(p.m_editUser, "TOLVANE\\bbrown");
        Type(p.m_editPassword, "anything");
        EXPECT_EQ(p.OnWizardNext(), 0);
        EXPECT_EQ(wizard.m_strRunAsUser, "TOLVANE\\bbrown");
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_TRUE(messages.texts[0].contains("cannot check a password")) << messages.texts[0].toStdString();
    }
}

namespace {

// A wizard outside any directory, for the pages that need none.
struct PlainWizard
{
    PlainWizard() : wizard(QString(), &frame, nullptr)
    {
        frame.currentServer = QStringLiteral("EXCH1");
        InstallFakeCrontab(home);
        wizard.SetWizardMode();
        wizard.exchangeGeneration = [] { return 0; };
    }
    // The order of these members matters. The wizard is built with the frame's address, so the
    // frame has to come first, and members are destroyed in reverse, so the wizard goes before the
    // frame and the home.
    TestHome home;
    FakeMainFrame frame;
    CTaskSchedulingWiz wizard;
};

} // namespace

TEST(ScanScheduleTrigger, RefusalsAndAcceptedValues)
{
    Messages messages;
    PlainWizard w;
    w.wizard.SetActivePage(4);
    CPage4& p = w.wizard.m_page4;
    // Hidden is asked for instead of visible: no window is shown in this test, so visibility would
    // be false for each dialog and tell nothing.
    EXPECT_FALSE(p.m_daily->isHidden());
    // The rows run in order on one page and keep what earlier rows set. The Sunday row, for
    // example, is accepted because the row before it left the week count at 1. Moving a row can
    // change the outcome of those after it.
    struct Case
    {
        const char* what;
        int type;
        std::function<void()> set;
        const char* message; // nullptr: accepted
    };
    // Selects the "every n days" form first, since the number is looked at only for that choice.
    const auto days = [&](const char* t) { p.m_daily->m_radioEvery->setChecked(true); p.m_daily->m_days->Edit()->setText(t); };
    const auto weeks = [&](const char* t) { p.m_weekly->m_weeks->Edit()->setText(t); };
    // Unticks the months of the row before, then ticks the given ones. Months are counted from 1
    // and the boxes from 0, so July is box 6.
    const auto month = [&](const char* day, std::initializer_list<int> months) {
        p.m_monthly->m_radioDay->setChecked(true);
        p.m_monthly->m_day->Edit()->setText(day);
        for (QCheckBox* c : p.m_monthly->m_checkMonths)
            c->setChecked(false);
        for (int m : months)
            p.m_monthly->m_checkMonths[m - 1]->setChecked(true);
    };
    // The rows sit on both sides of a limit: 365 days pass and 366 do not. Letters read as 0,
    // while "7x" is accepted for its leading number. Day 31 is refused only if none of the chosen
    // months has it: April, June, September and November fail, April, June and July pass. Day 30
    // is refused for February alone but passes once March is added.
    const Case cases[] = {
        {"every day", 0, [] {}, nullptr},
        {"empty days", 0, [&] { days(""); }, "Please enter day"},
        {"no days", 0, [&] { days("0"); }, "Day count should be greater than 0"},
        {"366 days", 0, [&] { days("366"); }, "Day count should be less than 366"},
        {"365 days", 0, [&] { days("365"); }, nullptr},
        {"empty weeks", 1, [&] { weeks(""); }, "Please enter weeks"},
        {"53 weeks", 1, [&] { weeks("53"); }, "Week count should be less than 53"},
        {"no weekday", 1, [&] { weeks("1"); }, "Select at least one day for task execution"},
        {"Sunday", 1, [&] { p.m_weekly->m_checkDays[6]->setChecked(true); }, nullptr},
        {"letters for a day", 2, [&] { month("ab", {1}); }, "Day count should be greater than 0"},
        {"7 and a letter", 2, [&] { month("7x", {1}); }, nullptr},
        {"day 32", 2, [&] { month("32", {1}); }, "Day count should be less than 32"},
        {"no month", 2, [&] { month("3", {}); }, "Select at least one month for task execution"},
        {"31 in short months", 2, [&] { month("31", {4, 6, 9, 11}); },
         "The day of the month to run is set to 31. This day is not valid for the month(s) selected, so the task will "
         "not run."},
        {"31 with July", 2, [&] { month("31", {4, 6, 7}); }, nullptr},
        {"30 in February", 2, [&] { month("30", {2}); },
         "The day of the month to run is set to 30, but the only selected month is February. The task will not run."},
        {"29 in February", 2, [&] { month("29", {2}); }, nullptr},
        {"30 in February and March", 2, [&] { month("30", {2, 3}); }, nullptr},
        {"once", 3, [] {}, nullptr},
        {"at logon", 4, [] {}, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that an accepted row also proves that no message was shown.
        messages.texts.clear();
        c.set();
        const BOOL accepted = p.ValidateTrigger(c.type);
        EXPECT_EQ(accepted, c.message == nullptr ? TRUE : FALSE) << c.what;
        EXPECT_EQ(messages.texts, c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{}) << c.what;
    }
    // What the last accepted rows left in the wizard: day 30 from "February and March", one week
    // from the weekly rows. The rows for once and at logon did not touch them.
    EXPECT_EQ(w.wizard.m_nMonthDay, 30);
    EXPECT_EQ(w.wizard.m_nWeeksInterval, 1);
    // Weekdays are counted from Monday as 0, so Sunday is 6.
    EXPECT_EQ(w.wizard.m_bWeekdays[6], TRUE);

    // The last Friday of every month.
    p.m_monthly->m_radioThe->setChecked(true);
    p.m_monthly->m_cboWhichWeek->setCurrentText("Last");
    p.m_monthly->m_cboWeekday->setCurrentText("Friday");
    for (QCheckBox* c : p.m_monthly->m_checkMonths)
        c->setChecked(true);
    ASSERT_TRUE(p.ValidateTrigger(2));
    // Kind 2 is the form with a week and a weekday; its two names are stored as the boxes show
    // them.
    EXPECT_EQ(w.wizard.m_nMonthlyKind, 2);
    EXPECT_EQ(w.wizard.m_strWhichWeek, "Last");
    EXPECT_EQ(w.wizard.m_strWeekdayName, "Friday");
    // Switching the type shows only its dialog.
    p.m_cboScheduleType->setCurrentIndex(4);
    p.OnSelChangeScheduleType();
    // The trigger at logon has no settings of its own, so the four dialogs must all be hidden,
    // including the daily one shown at the start.
    EXPECT_TRUE(p.m_daily->isHidden() && p.m_weekly->isHidden() && p.m_monthly->isHidden() && p.m_once->isHidden());
}

TEST(ScanScheduleName, RefusedNamesAndScanTypes)
{
    Messages messages;
    PlainWizard w;
    w.wizard.SetActivePage(0);
    CPage1& p = w.wizard.m_page1;
    // With the defaults off, the page takes its scan type from the radio buttons used further
    // down.
    p.m_checkDefaults->setChecked(false);
    const QString invalid = "Invalid schedule name. Schedule name can not have these characters \\/:*?<>\"|;'.";
    // An empty name and one of blanks have their own messages. The rest hold one forbidden
    // character apiece: the name becomes a file name, and the dot and the apostrophe are refused
    // as well as the usual ones.
    const struct { const char* name; QString message; } refused[] = {
        {"", "Please provide schedule name."}, {"   ", "Schedule name can not be blank."},
        {"a.b", invalid}, {"a;b", invalid}, {"O'Neil", invalid}};
    for (const auto& r : refused) {
        messages.texts.clear();
        p.m_editName->setText(r.name);
        EXPECT_EQ(p.OnWizardNext(), -1) << r.name;
        EXPECT_EQ(messages.texts, QStringList{r.message}) << r.name;
    }
    // None of the refused names got as far as the wizard.
    EXPECT_TRUE(w.wizard.m_strScheduleName.isEmpty());
    p.m_editName->setText(QString(100, 'n'));
    // The field cuts the text at 90 characters, for text set by code too, so a longer name never
    // reaches the check.
    EXPECT_EQ(p.m_editName->text().size(), 90);
    p.m_editName->setText(" Weekly full ");
    EXPECT_EQ(p.OnWizardNext(), 0);
    // The outer blanks go, the one inside the name stays.
    EXPECT_EQ(w.wizard.m_strScheduleName, "Weekly full");
    EXPECT_EQ(w.wizard.m_nScanType, 1);
    QTest::mouseClick(p.m_radioIncremental, Qt::LeftButton);
    // Choosing the incremental scan preselects "from last", so the page can be left at once with a
    // complete choice.
    EXPECT_TRUE(p.m_radioFromLast->isChecked());
    EXPECT_EQ(p.OnWizardNext(), 0);
    EXPECT_EQ(w.wizard.m_nScanType, 2);
    EXPECT_EQ(w.wizard.m_bScanFromLast, 1);
    QTest::mouseClick(p.m_radioFrom, Qt::LeftButton);
    p.m_dateFrom->setDate(QDate(2010, 12, 25));
    EXPECT_EQ(p.OnWizardNext(), 0);
    EXPECT_EQ(w.wizard.m_strScanFromDate, "2010-12-25");
    // Choosing a date has to take back the 1 that the previous pass stored, since the file writes
    // no date while it is set.
    EXPECT_EQ(w.wizard.m_bScanFromLast, 0);
}

// The walk goes back twice: once from the trigger page, by the test's own press, and once from the
// last page, after the answer No. Both land on the first page, as the pages in between were
// skipped on the way forward. That makes ten steps.
TEST(ScanScheduleDefaults, TheDefaultPathCopiesTheServerAndTheFinishAsksBeforeReplacing)
{
    Messages messages;
    PlainWizard w;
    ServerSettings& d = w.frame.Settings();
    d.m_bLoaded = true;
    d.m_strSqlServerName = "(embedded)";
    d.m_strDatabaseName = "Tolvane";
    d.m_bUseCurrentDomainCredential = false;
    d.m_strDomainUserName = "QA";
    d.m_strDomainUserPassword = "PASS";
    d.m_strDomainName = "CORP";
    d.m_strExchangeServerName = "EXCH1";
    d.m_strTrackingLogFolder = "\\\\EXCH1\\C$\\Logs";
    // The first entry is a bare path and gets its name, group, type and limits from the lists
    // below. The second is already a whole record and is taken unchanged, so none of the "x"
    // values may show up in it.
    d.m_arrEdbFiles = QStringList{"\\\\srv\\d$\\mdb\\priv1.edb", "a/b/c/0/1/2/3"};
    d.m_arrStoreNames = QStringList{"Priv", "x"};
    d.m_arrStorageGroups = QStringList{"SG1", "x"};
    d.m_arrStoreTypes = QStringList{"1", "x"};
    d.m_arrStoreLimit1 = QStringList{"10", "x"};
    d.m_arrStoreLimit2 = QStringList{"20", "x"};
    d.m_arrStoreLimit3 = QStringList{"30", "x"};
    d.m_arrStmFiles = QStringList{"\\\\srv\\d$\\mdb\\priv1.stm"};
    // The server's settings choose the current Exchange account, so this name is not overwritten.
    // It must not reach the file either.
    w.wizard.m_strExchangeUser = "kept";
    w.wizard.checkLogon = [](const QString&, const QString&) { return DWORD(0); };
    // The work item of the same name, for another program, is what brings up the question at the
    // finish.
    ASSERT_EQ(SaveTestTask("Nightly", "/opt/other/program"), S_OK);
    // The same name in another case. On a file system that tells case apart it would stay beside
    // the new file, so the finish has to remove it.
    w.home.WriteFile("SchScan/NIGHTLY.ini", "a file of the name in another case");

    int finishes = 0, triggerVisits = 0;
    QStringList seen;
    const int result = Drive(w.wizard, [&](CTaskSchedulingWiz& s, CWizardPage* page) {
        if (auto* p = dynamic_cast<CPage1*>(page)) {
            p->m_editName->setText("Nightly");
            s.PressNext();
        } else if (dynamic_cast<CPage4*>(page) && ++triggerVisits == 1) {
            // The visit is counted only when the trigger page is active, because the cast comes
            // first in the condition. Later visits fall through to the last branch and press Next.
            s.PressBack(); // straight back to the first page
        } else if (auto* p = dynamic_cast<CPageCredentials*>(page)) {
            p->m_editUser->setText("CORP\\scanner");
            p->m_editPassword->setText("pw");
            s.PressNext();
        } else if (dynamic_cast<CPage5*>(page)) {
            // Set right before the button is pressed, as the question is asked during that call:
            // No the first time, Yes the second.
            messages.answer = ++finishes == 1 ? IDNO : IDYES;
            s.PressFinish();
        } else {
            s.PressNext();
        }
    }, &seen);
    ASSERT_EQ(result, ID_WIZFINISH) << seen.join(",").toStdString();
    EXPECT_EQ(seen, (QStringList{"Schedule Name", "Settings", "Schedule Name", "Settings", "Credentials",
                                 "Scheduling Information", "Schedule Name", "Settings", "Credentials",
                                 "Scheduling Information"}));
    const QString question = "A schedule is already exists with this name. Do you want to continue anyway ?";
    // The question comes up twice because No leaves the old work item in place. The notice of
    // success appears once.
    EXPECT_EQ(messages.texts, (QStringList{question, question, "Schedule is successfully created"}));
    EXPECT_EQ(w.wizard.m_arrEdbPaths,
              (QStringList{"\\\\srv\\d$\\mdb\\priv1.edb/Priv/SG1/1/10/20/30", "a/b/c/0/1/2/3"}));
    // The wizard still holds the name, while the file has it empty for a current account, as
    // checked below.
    EXPECT_EQ(w.wizard.m_strExchangeUser, "kept");
    EXPECT_EQ(w.wizard.m_bCurrentExchangeAccount, TRUE);

    const QString path = w.home.Path() + "SchScan/Nightly.ini";
    // A single file is left: the one in the other case is gone and the new one has the name as
    // typed.
    EXPECT_EQ(QDir(w.home.Path() + "SchScan").entryList(QDir::Files).join(' ').toStdString(), "Nightly.ini");
    EXPECT_EQ(Key(path, "ScheduleInfo", "DomainUserName"), "e,");
    EXPECT_EQ(Key(path, "ScheduleInfo", "ExchangeUserName"), "");
    EXPECT_EQ(Key(path, "InformationStoreEDBPath", "path0"), "\\\\srv\\d$\\mdb\\priv1.edb/Priv/SG1/1/10/20/30");
    std::unique_ptr<ITask> task = OpenTask("Nightly");
    ASSERT_TRUE(task);
    QString application;
    task->GetApplicationName(&application);
    // The item now starts the scan program instead of the one saved at the beginning, so it was
    // replaced and not just given a new trigger.
    EXPECT_EQ(application, ScanTaskApplication());
    std::unique_ptr<ITaskTrigger> trigger;
    ASSERT_EQ(task->GetTrigger(0, &trigger), S_OK);
    TASK_TRIGGER t;
    trigger->GetTrigger(&t);
    // Nobody touched the trigger page, so its preselected daily type is what the work item gets.
    EXPECT_EQ(t.TriggerType, TASK_TIME_TRIGGER_DAILY);
}
