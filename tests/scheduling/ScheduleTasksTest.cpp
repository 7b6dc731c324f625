// The work items of report schedules and scan schedules as the wizards create them.
#include "platform/tasks/SecretBuffer.h"
#include "platform/tasks/TaskScheduler.h"
#include "scheduling/ScheduledTaskInfo.h"
#include "scheduling/Task.h"
#include "scheduling/TaskConventions.h"
#include "support/FakeCrontab.h"
#include "support/TaskFixture.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// Trigger records are first compared in memory. Created report and scan tasks are then read back
// through a newly made scheduler, so those checks see what was saved and not what the creating
// object still holds. Every fixture test has its own TestHome, and SetUp installs the fake crontab
// in it before a task can be saved. Report tasks are refused when their name is taken, whereas
// scan tasks can also be told to replace the holder. The last test needs no home, as it tries the
// password buffer alone.
class ScheduleTasks : public ::testing::Test
{
protected:
    void SetUp() override { InstallFakeCrontab(home); }

    // A null result means that no item of that name could be opened. Activate's result is left
    // unchecked because several tests expect the absence and test the pointer instead.
    std::unique_ptr<ITask> Open(const QString& name)
    {
        std::unique_ptr<ITaskScheduler> scheduler;
        EXPECT_EQ(CoCreateTaskScheduler(&scheduler), S_OK);
        std::unique_ptr<ITask> task;
        scheduler->Activate(name, &task);
        return task;
    }
    // Gives the trigger at index 0 as it was stored. If the task or its trigger is missing, the
    // default-constructed record comes back, so callers assert the success of the creation first.
    TASK_TRIGGER StoredTrigger(const QString& name)
    {
        std::unique_ptr<ITask> task = Open(name);
        std::unique_ptr<ITaskTrigger> trigger;
        TASK_TRIGGER t;
        if (task && task->GetTrigger(0, &trigger) == S_OK)
            trigger->GetTrigger(&t);
        return t;
    }
    // ASSERT_EQ needs a void function and leaves only this helper: after a failed save the calling
    // test runs on, with the failure recorded.
    void AddForeign(const QString& name, const QString& application)
    {
        ASSERT_EQ(SaveTestTask(name, application), S_OK);
    }
    // Fills a schedule that can be created as it stands; tests that need a refusal spoil one field
    // afterwards. The start is a Tuesday while the trigger asks for Monday and Friday, so the
    // start date need not be a day of the schedule.
    void FillReport(ScheduledTaskInfo& info, const QString& name)
    {
        info.m_strTaskName = name;
        info.m_strApplication = ReportTaskApplication();
        info.m_strParameters = ReportTaskParameters(name);
        info.m_strWorkingDirectory = ReportTaskWorkingDirectory();
        info.m_strAccountName = QStringLiteral("CORP\\reports");
        info.m_strAccountPassword = QStringLiteral("Pa55-word");
        info.SetWeeklyTrigger(start, TASK_MONDAY | TASK_FRIDAY);
    }

    TestHome home;
    // A trigger holds hours and minutes only, so the 33 seconds are dropped and the expected
    // records say 14:07.
    const QDateTime start{QDate(2030, 3, 5), QTime(14, 7, 33)};
};

// The program the build puts beside the tests: a task made here starts it, wherever the program
// folder (TESSARIN_HOME) lies.
QString InstalledProgram()
{
    return QCoreApplication::applicationDirPath() + "/tessarin";
}

// Takes a reference, so the task must exist. A temporary from Open may be passed, as it lives
// until the end of the full expression and the text is returned by value.
QString Application(ITask& task)
{
    QString text;
    task.GetApplicationName(&text);
    return text;
}

} // namespace

TEST_F(ScheduleTasks, ReportTriggerOperationsFillTheWholeRecord)
{
    ScheduledTaskInfo info;
    // Date and time come from different arguments: the record must take 2 January 2030 from the
    // first and 22:45 from the second. The 9:00, the year 2000 and the 59 seconds must not show
    // up.
    const QDateTime date(QDate(2030, 1, 2), QTime(9, 0));
    const QDateTime time(QDate(2000, 6, 6), QTime(22, 45, 59));
    const auto base = [](TASK_TRIGGER_TYPE type, WORD y, WORD m, WORD d, WORD h, WORD mi) {
        TASK_TRIGGER t;
        t.cbTriggerSize = 48;
        t.TriggerType = type;
        t.wBeginYear = y, t.wBeginMonth = m, t.wBeginDay = d, t.wStartHour = h, t.wStartMinute = mi;
        return t;
    };
    TASK_TRIGGER once = base(TASK_TIME_TRIGGER_ONCE, 2030, 1, 2, 22, 45);
    // SetOnceTrigger fills the daily interval even though a single run does not repeat, and
    // comparing whole records requires it. CTask leaves the union at its default for the same
    // kind.
    once.Type.Daily.DaysInterval = 1;
    TASK_TRIGGER daily = base(TASK_TIME_TRIGGER_DAILY, 2030, 1, 2, 22, 45);
    daily.Type.Daily.DaysInterval = 1;
    TASK_TRIGGER weekly = base(TASK_TIME_TRIGGER_WEEKLY, 2030, 3, 5, 14, 7);
    // Every week, on TASK_SUNDAY (1) plus TASK_SATURDAY (64), which makes 65.
    weekly.Type.Weekly = {1, 65};
    TASK_TRIGGER day31 = base(TASK_TIME_TRIGGER_MONTHLYDATE, 2030, 3, 5, 14, 7);
    // Day n is bit n - 1: day 31 gives 1 << 30 = 0x40000000 and day 1 gives 1. Day 32 has no bit,
    // so its mask is 0. 0xFFF sets all twelve months.
    day31.Type.MonthlyDate = {0x40000000, 0xFFF};
    TASK_TRIGGER day1 = day31;
    day1.Type.MonthlyDate.rgfDays = 1;
    TASK_TRIGGER day0 = day31;
    day0.Type.MonthlyDate.rgfDays = 0;
    TASK_TRIGGER lastSunday = base(TASK_TIME_TRIGGER_MONTHLYDOW, 2030, 3, 5, 14, 7);
    // Week 5 means the last one of the month. Months count from bit 0 for January, so 0x41 is
    // January and July (bit 6).
    lastSunday.Type.MonthlyDOW = {5, TASK_SUNDAY, 0x41};

    const struct {
        const char* what;
        std::function<void()> set;
        TASK_TRIGGER expected;
    } rows[] = {
        {"once", [&] { info.SetOnceTrigger(date, time); }, once},
        {"daily", [&] { info.SetDailyTrigger(date, time); }, daily},
        {"weekly, Saturday and Sunday", [&] { info.SetWeeklyTrigger(start, TASK_SATURDAY | TASK_SUNDAY); }, weekly},
        {"monthly on day 31", [&] { info.SetMonthlyDateTrigger(start, 0xFFF, 31); }, day31},
        {"monthly on day 1", [&] { info.SetMonthlyDateTrigger(start, 0xFFF, 1); }, day1},
        {"monthly on a typed day 32", [&] { info.SetMonthlyDateTrigger(start, 0xFFF, 32); }, day0},
        {"monthly on the last Sunday", [&] { info.SetMonthlyDowTrigger(start, 0x41, TASK_SUNDAY, 5); }, lastSunday},
    };
    // The rows share one info and run in order, so a value left over from the previous trigger
    // kind also fails the comparison.
    for (const auto& row : rows) {
        info.m_trigger.Reserved2 = 77; // the operations start from zeros
        row.set();
        EXPECT_EQ(info.m_trigger, row.expected) << row.what;
    }
}

TEST_F(ScheduleTasks, AReportTaskIsSavedWithItsConventionsAndNoPassword)
{
    {
        // The creating object is destroyed at the end of this block, before the task is opened
        // again.
        ScheduledTaskInfo info;
        FillReport(info, "Sales");
        ASSERT_EQ(info.CreateScheduledTask(), S_OK);
    }
    std::unique_ptr<ITask> task = Open("Sales");
    ASSERT_TRUE(task);
    QString text;
    task->GetParameters(&text);
    EXPECT_EQ(text, "\"\\s\" \"\\Sales\"");
    task->GetWorkingDirectory(&text);
    EXPECT_EQ(text, '"' + home.Path() + '"');
    EXPECT_TRUE(Application(*task).startsWith('"'));
    task->GetAccountInformation(&text);
    EXPECT_EQ(text, "CORP\\reports");
    EXPECT_EQ(StoredTrigger("Sales").Type.Weekly.rgfDaysOfTheWeek, TASK_MONDAY | TASK_FRIDAY);
    // The beginning of the password from FillReport is enough to find it as plain text in the job
    // file.
    EXPECT_FALSE(home.ReadFile("Tasks/Sales.job").contains("Pa55"));

    // A second schedule of that name fails without touching the first.
    ScheduledTaskInfo again;
    // Names are compared without regard to case, so "sales" collides with "Sales". 0x80070050 is
    // the HRESULT form of ERROR_FILE_EXISTS (80).
    FillReport(again, "sales");
    again.m_strParameters = "changed";
    EXPECT_EQ(again.CreateScheduledTask(), static_cast<HRESULT>(0x80070050));
    Open("Sales")->GetParameters(&text);
    EXPECT_EQ(text, "\"\\s\" \"\\Sales\"");

    // Nothing is left of a creation that fails at its trigger or its account.
    ScheduledTaskInfo bad;
    FillReport(bad, "Broken");
    // Day 0 has no bit in the day mask. The refusal comes from CreateScheduledTask, which must not
    // leave a half-made item behind.
    bad.SetMonthlyDateTrigger(start, 0xFFF, 0);
    EXPECT_EQ(bad.CreateScheduledTask(), E_INVALIDARG);
    ScheduledTaskInfo longPassword;
    FillReport(longPassword, "Long");
    longPassword.m_strAccountPassword = QString(256, 'p');
    EXPECT_EQ(longPassword.CreateScheduledTask(), E_INVALIDARG);
    EXPECT_FALSE(Open("Broken"));
    EXPECT_FALSE(Open("Long"));
}

// Ownership is decided by the file name of the application: quotes, folder, letter case and an
// .exe ending do not matter. The name must match as a whole, so neither "backup-tessarin-data" nor
// "tessarin.bak" counts.
TEST_F(ScheduleTasks, OnlyTheProgramsOwnTasksHoldAName)
{
    AddForeign("Mine", "/opt/t/tessarin");
    AddForeign("Quoted", "\"C:\\Program Files\\T\\TESSARIN.EXE\"");
    AddForeign("Backup", "/usr/bin/backup-tessarin-data");
    AddForeign("Lookalike", "/opt/t/tessarin.bak");
    EXPECT_FALSE(ScheduledTaskInfo::IsScheduleNameFree("Mine"));
    EXPECT_FALSE(ScheduledTaskInfo::IsScheduleNameFree("MINE"));
    EXPECT_FALSE(ScheduledTaskInfo::IsScheduleNameFree("Quoted"));
    EXPECT_TRUE(ScheduledTaskInfo::IsScheduleNameFree("Backup"));
    EXPECT_TRUE(ScheduledTaskInfo::IsScheduleNameFree("Lookalike"));
    EXPECT_TRUE(ScheduledTaskInfo::IsScheduleNameFree("Nobody"));

    // Another program's task keeps its name: creating over it fails and leaves it.
    ScheduledTaskInfo info;
    FillReport(info, "Backup");
    // IsScheduleNameFree has just called this name free, so a true answer does not promise that
    // creation succeeds; callers still have to check the result.
    EXPECT_EQ(info.CreateScheduledTask(), static_cast<HRESULT>(0x80070050));
    EXPECT_EQ(Application(*Open("Backup")), "/usr/bin/backup-tessarin-data");

    // 0 reports a deleted task; the repeated call below finds none and returns 1.
    EXPECT_EQ(ScheduledTaskInfo::StopAndDeleteTask("Mine"), 0);
    EXPECT_FALSE(Open("Mine"));
    EXPECT_EQ(ScheduledTaskInfo::StopAndDeleteTask("Mine"), 1);
}

TEST_F(ScheduleTasks, StopAndDeleteEndsARunningTaskFirst)
{
    // The file is called tessarin so that the task counts as the program's own. With exec, sleep
    // takes over the shell's process, so the identity recorded at the start is that of the
    // long-running process.
    const QString script = home.WriteFile("bin/tessarin", "#!/bin/sh\nexec sleep 60\n");
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    AddForeign("Busy", script);
    ASSERT_EQ(Open("Busy")->Run(), S_OK);
    HRESULT status = 0;
    Open("Busy")->GetStatus(&status);
    ASSERT_EQ(status, SCHED_S_TASK_RUNNING);
    // The identity is read before the deletion, because afterwards the task can no longer be asked
    // which process it had started.
    const ProcessIdentity process = ReadWorkItemState(home.Path() + "Tasks/Busy.state").process;
    ASSERT_TRUE(IsProcessRunning(process));
    EXPECT_EQ(ScheduledTaskInfo::StopAndDeleteTask("Busy"), 0);
    EXPECT_FALSE(Open("Busy"));
    EXPECT_FALSE(IsProcessRunning(process));
}

TEST_F(ScheduleTasks, ScanTasksOfEveryTriggerKind)
{
    // The weekday flags end with Saturday and Sunday, unlike the trigger mask, where Sunday is the
    // lowest bit: these two entries must become 64 + 1 = 65. Month flags keep their order, so
    // entries 0 and 6 become 0x41.
    const BOOL sundaySaturday[7] = {0, 0, 0, 0, 0, 1, 1};
    const BOOL janJul[12] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    const BOOL all[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Each row sets only what its kind needs and checks the union member belonging to that kind.
    // Monday to Friday is 2 + 4 + 8 + 16 + 32 = 62, and day 15 is 1 << 14 = 0x4000. The week
    // interval 0x10002 is cut to its low 16 bits, which gives 2.
    const struct {
        const char* what;
        std::function<void(CTask&)> set;
        TASK_TRIGGER_TYPE type;
        std::function<bool(const TASK_TRIGGER&)> check;
    } rows[] = {
        {"once", [](CTask& t) { t.m_nTriggerKind = 1; }, TASK_TIME_TRIGGER_ONCE,
         [](const TASK_TRIGGER& t) { return t.Type == TRIGGER_TYPE_UNION{}; }},
        {"every day", [](CTask& t) { t.m_nTriggerKind = 2; }, TASK_TIME_TRIGGER_DAILY,
         [](const TASK_TRIGGER& t) { return t.Type.Daily.DaysInterval == 1; }},
        {"weekdays", [](CTask& t) { t.m_nTriggerKind = 2, t.m_nDailyKind = 1; }, TASK_TIME_TRIGGER_WEEKLY,
         [](const TASK_TRIGGER& t) { return t.Type.Weekly.WeeksInterval == 1 && t.Type.Weekly.rgfDaysOfTheWeek == 62; }},
        {"every 3 days", [](CTask& t) { t.m_nTriggerKind = 2, t.m_nDailyKind = 2, t.m_nDaysInterval = 3; },
         TASK_TIME_TRIGGER_DAILY, [](const TASK_TRIGGER& t) { return t.Type.Daily.DaysInterval == 3; }},
        {"a daily kind out of range is once", [](CTask& t) { t.m_nTriggerKind = 2, t.m_nDailyKind = 7; },
         TASK_TIME_TRIGGER_ONCE, [](const TASK_TRIGGER& t) { return t.Type == TRIGGER_TYPE_UNION{}; }},
        {"every 2 weeks on Saturday and Sunday",
         [&](CTask& t) { t.m_nTriggerKind = 3, t.m_nWeeksInterval = 0x10002, t.m_pWeekdayFlags = sundaySaturday; },
         TASK_TIME_TRIGGER_WEEKLY,
         [](const TASK_TRIGGER& t) { return t.Type.Weekly.WeeksInterval == 2 && t.Type.Weekly.rgfDaysOfTheWeek == 65; }},
        {"day 15 of January and July",
         [&](CTask& t) { t.m_nTriggerKind = 4, t.m_nMonthlyKind = 1, t.m_nDayOfMonth = 15, t.m_pMonthFlags = janJul; },
         TASK_TIME_TRIGGER_MONTHLYDATE,
         [](const TASK_TRIGGER& t) { return t.Type.MonthlyDate.rgfDays == 0x4000 && t.Type.MonthlyDate.rgfMonths == 0x41; }},
        {"last Friday of every month",
         [&](CTask& t) {
             // Week and weekday are given as words, which must be translated into the numbers of
             // the trigger.
             t.m_nTriggerKind = 4, t.m_nMonthlyKind = 2, t.m_strWhichWeek = "Last", t.m_strWeekdayName = "Friday";
             t.m_pMonthFlags = all;
         },
         TASK_TIME_TRIGGER_MONTHLYDOW,
         [](const TASK_TRIGGER& t) {
             // "Last" becomes week 5 and "Friday" becomes bit 32; twelve set month flags become
             // 0xFFF.
             return t.Type.MonthlyDOW.wWhichWeek == 5 && t.Type.MonthlyDOW.rgfDaysOfTheWeek == 32 &&
                    t.Type.MonthlyDOW.rgfMonths == 0xFFF;
         }},
        {"when I log on", [](CTask& t) { t.m_nTriggerKind = 5; }, TASK_EVENT_TRIGGER_AT_LOGON,
         [](const TASK_TRIGGER& t) { return t.wBeginYear == 2030 && t.wStartHour == 14 && t.wStartMinute == 7; }},
    };
    int n = 0;
    for (const auto& row : rows) {
        // Every row needs a name of its own, since CreateTask with TRUE refuses one that exists.
        const QString name = QStringLiteral("Scan%1").arg(++n);
        // A new object per row keeps settings of one trigger kind from reaching the next.
        CTask task;
        task.m_stStart = ToSystemTime(start);
        task.m_strApplication = ScanTaskApplication();
        task.m_strParameters = ScanTaskParameters(name);
        task.m_strAccountName = "CORP\\scanner";
        task.m_strAccountPassword = "secret";
        row.set(task);
        ASSERT_EQ(task.CreateTask(name, TRUE), S_OK) << row.what;
        const TASK_TRIGGER t = StoredTrigger(name);
        EXPECT_EQ(t.TriggerType, row.type) << row.what;
        EXPECT_TRUE(row.check(t)) << row.what;
        // No row sets an end date, so the end-date flag must be absent.
        EXPECT_EQ(t.rgFlags, 0u) << row.what;
        DWORD flags = 0;
        Open(name)->GetFlags(&flags);
        // m_bWindowsNT keeps its default here; the next test sets it to FALSE and expects 0xC0,
        // without the lowest bit.
        EXPECT_EQ(flags, 0xC1u) << row.what;
    }
    EXPECT_EQ(Application(*Open("Scan1")), InstalledProgram());
}

TEST_F(ScheduleTasks, ScanTaskEndDateAccountAndReplacement)
{
    CTask task;
    task.m_stStart = ToSystemTime(start);
    // Filling year, month and day is enough to give the trigger an end date.
    task.m_stEnd.wYear = 2031, task.m_stEnd.wMonth = 1, task.m_stEnd.wDay = 31;
    task.m_nTriggerKind = 2;
    task.m_strApplication = ScanTaskApplication();
    task.m_strParameters = ScanTaskParameters("Nightly");
    task.m_strAccountName = "CORP\\scanner";
    // With FALSE the account name set above is not stored, as the empty account further down
    // shows.
    task.m_bWindowsNT = FALSE;
    ASSERT_EQ(task.CreateTask("Nightly", TRUE), S_OK);
    const TASK_TRIGGER t = StoredTrigger("Nightly");
    EXPECT_EQ(t.rgFlags, TASK_TRIGGER_FLAG_HAS_END_DATE);
    EXPECT_EQ(t.wEndYear, 2031);
    EXPECT_EQ(t.wEndMonth, 1);
    EXPECT_EQ(t.wEndDay, 31);
    DWORD flags = 0;
    Open("Nightly")->GetFlags(&flags);
    EXPECT_EQ(flags, 0xC0u);
    QString account;
    Open("Nightly")->GetAccountInformation(&account);
    EXPECT_TRUE(account.isEmpty());

    // An item of that name, of any program: refused, or replaced when allowed.
    AddForeign("Other", "/usr/bin/other");
    task.m_strParameters = ScanTaskParameters("Other");
    EXPECT_EQ(task.CreateTask("Other", TRUE), static_cast<HRESULT>(0x80070050));
    EXPECT_EQ(Application(*Open("Other")), "/usr/bin/other");
    // FALSE permits replacement, and it does so even though the item starts another program.
    EXPECT_EQ(task.CreateTask("Other", FALSE), S_OK);
    EXPECT_EQ(Application(*Open("Other")), InstalledProgram());
}

TEST_F(ScheduleTasks, ScanTasksThatCannotBeCreatedTouchNothing)
{
    // The start is left unset, so it has no year; the next object has a start but no application.
    CTask noYear;
    noYear.m_strApplication = ScanTaskApplication();
    CTask noApplication;
    noApplication.m_stStart = ToSystemTime(start);
    EXPECT_EQ(noYear.CreateTask("A", TRUE), E_FAIL);
    EXPECT_EQ(noApplication.CreateTask("A", TRUE), E_FAIL);
    CTask named;
    named.m_stStart = ToSystemTime(start);
    named.m_strApplication = ScanTaskApplication();
    EXPECT_EQ(named.CreateTask("", TRUE), E_FAIL);
    // The Tasks folder does not even exist, so all three refusals came before anything was
    // written.
    EXPECT_FALSE(QDir(home.Path() + "Tasks").exists());
}

TEST(SecretBuffer, HoldsWhatFitsAndIsZeroAfterWiping)
{
    // The capacity includes the terminating zero: "abc" needs 4 units and fits, "four" needs 5 and
    // is refused without leaving a part of it behind.
    CSecretBuffer<4> buffer;
    EXPECT_FALSE(buffer.Assign("four"));
    EXPECT_TRUE(buffer.IsWiped());
    ASSERT_TRUE(buffer.Assign("abc"));
    EXPECT_EQ(QString::fromUtf16(buffer.Data()), "abc");
    buffer.Wipe();
    EXPECT_TRUE(buffer.IsWiped());
}
