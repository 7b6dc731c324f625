// Starting work items: by the launcher at their trigger's minute (with a clock set by the
// test), at a logon, and at once through Run; ending them through Terminate; the battery
// settings against a power-supply folder of the test's own. The programs started are small
// scripts that report how they were started.
#include "platform/tasks/LogonEntry.h"
#include "platform/tasks/PowerSupply.h"
#include "platform/tasks/TaskLauncher.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/win/Registry.h"
#include "support/FakeCrontab.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// The minute most items here are due, 14:07:00. Tests reach the minutes around it by adding
// seconds, so 65 means 14:08:05.
const QDateTime kDue(QDate(2024, 3, 5), QTime(14, 7));

// What the launcher writes to its error output (which cron mails) while the object lives.
class ErrorOutput
{
public:
    // Redirects descriptor 2 itself, so output that goes round the stderr stream is caught too.
    // The flush sends text buffered earlier to the old target first.
    ErrorOutput()
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        m_file.open();
        ::dup2(m_file.handle(), 2);
    }
    ~ErrorOutput() { Restore(); }
    // Ends the capture before reading: Restore flushes what is still buffered into the file, and
    // later output goes to the real error output again.
    QString Text()
    {
        Restore();
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    void Restore()
    {
        // Text and the destructor both come here. The -1 left by the first call keeps the second
        // from duplicating a closed descriptor.
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Checks the condition every 20 ms until it holds or ms have passed. It is tested before the
// clock, so a condition that already holds succeeds even with a limit of 0.
bool WaitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Each test has its own program folder, a scheduler and one script that serves as the program of
// the items. Due minutes are judged by the time given to Tick, but the scripts are real processes,
// so their effects have to be awaited with WaitFor.
class TaskLauncher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallFakeCrontab(home);
        ASSERT_EQ(CoCreateTaskScheduler(&scheduler), S_OK);
        // Writes its arguments, folder and two variables, one line each, then waits a little and
        // ends with the exit code asked for.
        report = home.WriteFile("bin/report",
                                "#!/bin/sh\n"
                                "out=\"$TESSARIN_HOME/started-$$\"\n"
                                "{ for a in \"$@\"; do echo \"arg:$a\"; done; echo \"cwd:$(pwd)\";"
                                " echo \"qpa:$QT_QPA_PLATFORM\"; echo \"home:$TESSARIN_HOME\"; } > \"$out.tmp\"\n"
                                "mv \"$out.tmp\" \"$out.txt\"\n"
                                "sleep \"${SLEEP:-0}\"\n"
                                "exit \"${EXIT:-0}\"\n");
        QFile::setPermissions(report, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(home.Path() + "work");
    }
    void TearDown() override
    {
        // Items with these two names are the ones the tests leave asleep for 60 seconds, so they
        // are ended here lest the scripts outlive the test. A test that starts a long sleeper
        // under another name must add it to this list.
        for (const QString& name : {QStringLiteral("Sleeper"), QStringLiteral("Sales")}) {
            std::unique_ptr<ITask> task;
            if (scheduler->Activate(name, &task) == S_OK)
                task->Terminate();
        }
    }
    // Saves a new item that runs the report script with one trigger. A failed ASSERT leaves only
    // this helper, not the calling test, so the test goes on without the item.
    void Create(const QString& name, const QString& parameters, const TASK_TRIGGER& trigger,
                const QString& folder = QString())
    {
        std::unique_ptr<ITask> task;
        ASSERT_EQ(scheduler->NewWorkItem(name, &task), S_OK);
        // The path is quoted here and bare in the logon entry test, so both spellings are run.
        task->SetApplicationName(QLatin1Char('"') + report + QLatin1Char('"'));
        task->SetParameters(parameters);
        task->SetWorkingDirectory(folder);
        WORD index = 0;
        std::unique_ptr<ITaskTrigger> t;
        task->CreateTrigger(&index, &t);
        ASSERT_EQ(t->SetTrigger(&trigger), S_OK);
        ASSERT_EQ(task->Save(), S_OK);
    }
    // Sets the start alone and leaves the trigger type at its default; the logon and daily tests
    // overwrite the type afterwards.
    static TASK_TRIGGER OnceAt(const QDateTime& at)
    {
        TASK_TRIGGER t;
        SetTriggerStart(t, at);
        return t;
    }
    // The reports of the started scripts.
    QStringList Reports() const
    {
        QStringList out;
        // The script writes to a .tmp name and renames it when done, so this pattern finds
        // finished reports only. File names carry the pid, so the order of the list says nothing
        // about which script started first.
        for (const QString& f : QDir(home.Path()).entryList({"started-*.txt"}, QDir::Files))
            out.append(QString::fromLocal8Bit(home.ReadFile(f)));
        return out;
    }
    HRESULT Status(const QString& name)
    {
        std::unique_ptr<ITask> task;
        EXPECT_EQ(scheduler->Activate(name, &task), S_OK);
        HRESULT status = 0;
        task->GetStatus(&status);
        return status;
    }
    // One run of the launcher at the given time; the result is the number of items it started.
    int Tick(const QDateTime& now) { return LaunchDueTasks(home.Path(), now); }

    TestHome home;
    std::unique_ptr<ITaskScheduler> scheduler;
    QString report;
};

} // namespace

TEST_F(TaskLauncher, StartsAnItemAtItsMinuteWithoutAShell)
{
    // The raw string needs its own delimiter x because the parameters contain a parenthesis
    // followed by a quote, which would end a plain one. If a shell ran the line, touch would leave
    // a file named pwned in the work folder, which is checked below.
    Create("Sales", R"x("\s" "\Sales $(touch pwned)")x", OnceAt(kDue), '"' + home.Path() + "work/\"");
    EXPECT_EQ(Tick(kDue.addSecs(-40)), 0);
    EXPECT_EQ(Tick(kDue.addSecs(3)), 1);
    ASSERT_TRUE(WaitFor([this] { return Reports().size() == 1; }));
    const QString home_ = QDir::cleanPath(home.Path());
    // The two quoted words arrive as two arguments, without their quotes but with the backslashes
    // and the dollar sign untouched. The folder, given in quotes and with a trailing slash,
    // becomes the working directory.
    EXPECT_EQ(Reports().at(0), "arg:\\s\narg:\\Sales $(touch pwned)\ncwd:" + home_ + "/work\nqpa:offscreen\nhome:" +
                                   home_ + "\n");
    EXPECT_FALSE(QFile::exists(home.Path() + "work/pwned"));

    // Once started, the minute is not started again; the last run is the tick's minute.
    EXPECT_EQ(Tick(kDue.addSecs(30)), 0);
    // 14:08:05 is a new minute, yet a start missed by so little would still be made up, as the
    // next test shows. Only the recorded start holds it back.
    EXPECT_EQ(Tick(kDue.addSecs(65)), 0);
    std::unique_ptr<ITask> task;
    ASSERT_EQ(scheduler->Activate("Sales", &task), S_OK);
    SYSTEMTIME last;
    ASSERT_EQ(task->GetMostRecentRunTime(&last), S_OK);
    EXPECT_EQ(last.wHour, 14);
    EXPECT_EQ(last.wMinute, 7);
    EXPECT_EQ(Reports().size(), 1);
}

TEST_F(TaskLauncher, LateTicksStartOnlyRecentRuns)
{
    Create("Recent", R"("recent")", OnceAt(kDue));
    Create("Old", R"("old")", OnceAt(kDue.addSecs(-20 * 60)));
    // This tick at 13:07 gives the launcher an earlier one to count from. Old is due at 13:47 and
    // Recent at 14:07, so the tick at 14:12 finds both in the gap, 25 and 5 minutes late.
    EXPECT_EQ(Tick(kDue.addSecs(-60 * 60)), 0);
    // Nothing ticked for an hour: the start of 20 minutes ago is not made up, that of 5 is.
    EXPECT_EQ(Tick(kDue.addSecs(5 * 60)), 1);
    ASSERT_TRUE(WaitFor([this] { return Reports().size() == 1; }));
    EXPECT_TRUE(Reports().at(0).startsWith("arg:recent\n"));
}

TEST_F(TaskLauncher, ItemsOthersCouldWriteAreNotStarted)
{
    Create("Shared", R"("x")", OnceAt(kDue));
    QFile::setPermissions(home.Path() + "Tasks/Shared.job", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                 QFileDevice::ReadOther | QFileDevice::WriteOther);
    ErrorOutput said;
    EXPECT_EQ(Tick(kDue.addSecs(1)), 0);
    // In words: which file, and who else may write it.
    EXPECT_TRUE(said.Text().contains("Shared: not started (the task file " + home.Path() +
                                     "Tasks/Shared.job can be written by every other user)"));
    std::unique_ptr<ITask> task;
    ASSERT_EQ(scheduler->Activate("Shared", &task), S_OK);
    EXPECT_EQ(task->Run(), E_ACCESSDENIED);

    // The file is closed to others again before the folder is opened, so the refusal that follows
    // can come from the folder alone. Write permission on a folder is enough to replace a file in
    // it, whatever the mode of the file.
    QFile::setPermissions(home.Path() + "Tasks/Shared.job", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::setPermissions(home.Path() + "Tasks", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                     QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    EXPECT_EQ(task->Run(), E_ACCESSDENIED);
    EXPECT_TRUE(Reports().isEmpty());
}

TEST_F(TaskLauncher, ATaskFolderOpenToOthersIsRefusedBeforeTheLauncherWritesInIt)
{
    Create("Sales", R"("x")", OnceAt(kDue));
    const QString tasks = QDir::cleanPath(home.Path() + "Tasks");
    const auto own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto group = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup;
    const auto others = QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const struct {
        QFileDevice::Permissions mode;
        const char* who;
    } modes[] = {{own | group, "its group"}, {own | group | others, "its group and every other user"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.who);
        ASSERT_TRUE(QFile::setPermissions(tasks, m.mode));
        // A new capture for each round, because reading the text ends it. The exact comparison
        // below also requires that the tick and the logon together say just one line.
        ErrorOutput said;
        EXPECT_EQ(Tick(kDue.addSecs(1)), 0);
        EXPECT_EQ(LaunchLogonTasks(home.Path(), kDue), 0);
        // The folder is as it was: the launcher's own files would have closed it to others,
        // and then its tasks would have passed.
        EXPECT_EQ(QFile::permissions(tasks) & (group | others), m.mode & (group | others));
        // A launcher that wrote any of its own files before checking the folder would leave one of
        // these behind.
        for (const char* mark : {".lock", ".tick", ".power"})
            EXPECT_FALSE(QFile::exists(tasks + "/" + mark)) << mark;
        EXPECT_EQ(said.Text(), "Sales: not started (the task folder " + tasks + " can be written by " + m.who + ")\n");
    }
    EXPECT_TRUE(Reports().isEmpty());
    // Closed to others again, its tasks start.
    ASSERT_TRUE(QFile::setPermissions(tasks, own));
    // Still within 14:07, so the refused ticks must not have used up the minute.
    EXPECT_EQ(Tick(kDue.addSecs(2)), 1);
    EXPECT_TRUE(WaitFor([this] { return Reports().size() == 1; }));
}

TEST_F(TaskLauncher, NothingStartsFromAProgramFolderOthersCouldWrite)
{
    Create("Sales", R"("x")", OnceAt(kDue));
    const QString folder = QDir::cleanPath(home.Path());
    const auto own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QFile::setPermissions(folder, own | QFileDevice::WriteOther | QFileDevice::ExeOther);
    EXPECT_EQ(Tick(kDue.addSecs(1)), 0);
    std::unique_ptr<ITask> task;
    // An item can be opened while the folder is open to others; it is the start that is refused.
    // The same ITask is used to the end, so a refusal must not be remembered once the folder is
    // closed again.
    ASSERT_EQ(scheduler->Activate("Sales", &task), S_OK);
    EXPECT_EQ(task->Run(), E_ACCESSDENIED);
    QFile::setPermissions(folder, own | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    EXPECT_EQ(task->Run(), E_ACCESSDENIED);
    // A folder of another user, where this one may give it away (as root).
    QFile::setPermissions(folder, own);
    // Giving a folder away needs privileges, so for an ordinary user chown fails and this part is
    // passed over. The -1 leaves the group as it is. The folder is taken back at once, since the
    // start expected below depends on its owner.
    if (::chown(QFile::encodeName(folder).constData(), 65534, static_cast<gid_t>(-1)) == 0) {
        EXPECT_EQ(task->Run(), E_ACCESSDENIED);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), ::geteuid(), static_cast<gid_t>(-1)), 0);
    }
    EXPECT_TRUE(Reports().isEmpty());
    // The user's own folder, closed to others, starts the task.
    EXPECT_EQ(task->Run(), S_OK);
    EXPECT_TRUE(WaitFor([this] { return Reports().size() == 1; }));
}

TEST_F(TaskLauncher, RunStartsOnceAndTerminateEndsOnlyThatProcess)
{
    // Due a day from now, so the item starts through Run and not by its trigger.
    Create("Sleeper", R"("nap")", OnceAt(QDateTime::currentDateTime().addDays(1)));
    std::unique_ptr<ITask> task;
    ASSERT_EQ(scheduler->Activate("Sleeper", &task), S_OK);
    EXPECT_EQ(Status("Sleeper"), SCHED_S_TASK_HAS_NOT_RUN);
    EXPECT_EQ(task->Terminate(), SCHED_E_TASK_NOT_RUNNING);

    // A child gets its copy of the environment when it starts, so the variable is needed only
    // around Run and is removed before it can slow down another script.
    qputenv("SLEEP", "60");
    ASSERT_EQ(task->Run(), S_OK);
    qunsetenv("SLEEP");
    EXPECT_EQ(Status("Sleeper"), SCHED_S_TASK_RUNNING);
    EXPECT_EQ(task->Run(), SCHED_S_TASK_RUNNING);
    // Waits for the report before ending the script, which could otherwise be gone before it had
    // written anything.
    ASSERT_TRUE(WaitFor([this] { return Reports().size() == 1; }));

    EXPECT_EQ(task->Terminate(), S_OK);
    // The item has run once and its trigger is still to come, so it is ready again and no longer
    // counts as one that has not run.
    EXPECT_EQ(Status("Sleeper"), SCHED_S_TASK_READY);
    EXPECT_EQ(task->Terminate(), SCHED_E_TASK_NOT_RUNNING);
    // Still one report, so the second Run above, which answered that the task was running, started
    // no other script.
    EXPECT_EQ(Reports().size(), 1);
}

TEST_F(TaskLauncher, TheExitCodeOfTheLastRunIsKept)
{
    Create("Sleeper", R"("nap")", OnceAt(kDue));
    std::unique_ptr<ITask> task;
    ASSERT_EQ(scheduler->Activate("Sleeper", &task), S_OK);
    DWORD code = 99;
    EXPECT_EQ(task->GetExitCode(&code), SCHED_S_TASK_HAS_NOT_RUN);
    // Asks and stores in one step: each poll that succeeds also fills code with the latest exit
    // code.
    const auto ended = [&] { return task->GetExitCode(&code) == S_OK; };

    qputenv("EXIT", "3");
    ASSERT_EQ(task->Run(), S_OK);
    qunsetenv("EXIT");
    ASSERT_TRUE(WaitFor(ended));
    EXPECT_EQ(code, 3u);
    ASSERT_EQ(task->Run(), S_OK);
    // The code 3 of the first run may still be there, so waiting for an ended run is not enough.
    // The call to ended comes first because it refreshes code before the comparison.
    ASSERT_TRUE(WaitFor([&] { return ended() && code == 0; }));

    // Started by the launcher and still running: no code yet, and the next tick is not held
    // up by the running task.
    qputenv("SLEEP", "60");
    ASSERT_EQ(Tick(kDue.addSecs(1)), 1);
    qunsetenv("SLEEP");
    EXPECT_EQ(Status("Sleeper"), SCHED_S_TASK_RUNNING);
    EXPECT_EQ(task->GetExitCode(&code), SCHED_S_TASK_HAS_NOT_RUN);
    EXPECT_EQ(Tick(kDue.addSecs(61)), 0);
    // A run that was ended counts as failed, as a shell counts it.
    ASSERT_EQ(task->Terminate(), S_OK);
    ASSERT_TRUE(WaitFor(ended));
    // 128 plus the signal number is the shell's convention; with SIGTERM as 15 that makes 143.
    // Terminate therefore has to end the script by that signal.
    EXPECT_EQ(code, 128u + SIGTERM);
    EXPECT_EQ(scheduler->Delete("Sleeper"), S_OK);
    // Deleting an item also removes the exit code kept beside its job file.
    EXPECT_FALSE(QFile::exists(home.Path() + "Tasks/Sleeper.exit"));
}

TEST_F(TaskLauncher, ARecordedPidOfAnotherProcessIsNotTheTask)
{
    Create("Sleeper", R"("nap")", OnceAt(QDateTime::currentDateTime().addDays(1)));
    // This test's own pid with a start time that is not its own: a reused pid.
    home.WriteFile("Tasks/Sleeper.state",
                   QStringLiteral(R"({"LastRun":"2024-03-05T13:07:00Z","Pid":%1,"PidStartTime":"1"})")
                       .arg(::getpid()).toUtf8());
    // The recorded pid is alive, so going by the pid alone would report a running task, and the
    // Terminate below would signal this test process. The start time has to match as well.
    EXPECT_EQ(Status("Sleeper"), SCHED_S_TASK_READY);
    std::unique_ptr<ITask> task;
    ASSERT_EQ(scheduler->Activate("Sleeper", &task), S_OK);
    EXPECT_EQ(task->Terminate(), SCHED_E_TASK_NOT_RUNNING);
}

TEST_F(TaskLauncher, AMissingProgramIsReported)
{
    std::unique_ptr<ITask> task;
    ASSERT_EQ(scheduler->NewWorkItem("Gone", &task), S_OK);
    task->SetApplicationName(home.Path() + "bin/none");
    // Saving does not look for the program, so its absence comes out only when the item is run.
    ASSERT_EQ(task->Save(), S_OK);
    EXPECT_EQ(task->Run(), static_cast<HRESULT>(0x80070002));
    // The item was saved without a trigger, so it is reported as not scheduled.
    EXPECT_EQ(Status("Gone"), SCHED_S_TASK_NOT_SCHEDULED);
}

namespace {

// A power-supply folder as the kernel shows one: each supply a folder of one-line files.
void WriteSupply(const TestHome& home, const QString& supply, const QMap<QString, QString>& attributes)
{
    for (auto a = attributes.constBegin(); a != attributes.constEnd(); ++a)
        home.WriteFile("power/" + supply + "/" + a.key(), (a.value() + "\n").toUtf8());
}

// Points the settings at the test's own supply folder and writes a mains and a battery entry that
// agree with each other. Calling it again in the middle of a test plugs the computer in or out for
// the next tick.
void OnBatteries(const TestHome& home, bool batteries)
{
    WriteRegistryString(SettingsRegistryKey(), "PowerSupplyFolder", home.Path() + "power");
    WriteSupply(home, "AC", {{"type", "Mains"}, {"online", batteries ? "0" : "1"}});
    WriteSupply(home, "BAT0", {{"type", "Battery"}, {"status", batteries ? "Discharging" : "Charging"}});
}

} // namespace

// The rows show what decides: a battery must be discharging, it must be the computer's own (scope
// Device marks that of a mouse), and no other supply may be online. USB power counts like mains
// here, and a full battery without mains listed is not taken as running on batteries.
TEST(PowerSupply, OnBatteriesOnlyWhenTheComputersBatteryDischargesWithoutMains)
{
    const struct {
        const char* what;
        QList<QPair<QString, QMap<QString, QString>>> supplies;
        bool batteries;
    } rows[] = {
        {"no supplies (a desktop, a server)", {}, false},
        {"mains online", {{"AC", {{"type", "Mains"}, {"online", "1"}}}, {"BAT0", {{"type", "Battery"}, {"status", "Charging"}}}}, false},
        {"mains offline, battery discharging",
         {{"AC", {{"type", "Mains"}, {"online", "0"}}}, {"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}}}, true},
        {"a battery that lists no mains", {{"BAT1", {{"type", "Battery"}, {"status", "Discharging"}}}}, true},
        {"charged battery, no mains listed", {{"BAT1", {{"type", "Battery"}, {"status", "Full"}}}}, false},
        {"USB-C power online", {{"ucsi", {{"type", "USB"}, {"online", "1"}}}, {"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}}}, false},
        {"only a mouse's battery discharges",
         {{"AC", {{"type", "Mains"}, {"online", "0"}}},
          {"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}}}}, false},
    };
    for (const auto& row : rows) {
        // A new home for each row, so supplies of an earlier row cannot affect the next. The first
        // row therefore reads a folder that exists but is empty.
        TestHome home;
        QDir().mkpath(home.Path() + "power");
        for (const auto& [name, attributes] : row.supplies)
            WriteSupply(home, name, attributes);
        EXPECT_EQ(IsOnBatteries(home.Path() + "power"), row.batteries) << row.what;
    }
}

TEST_F(TaskLauncher, OnBatteriesTheTasksThatMustNotRunThereDoNotStartAndRunningOnesStop)
{
    OnBatteries(home, true);
    Create("Careful", R"("careful")", OnceAt(kDue));
    Create("Anyway", R"("anyway")", OnceAt(kDue));
    {
        std::unique_ptr<ITask> task;
        ASSERT_EQ(scheduler->Activate("Careful", &task), S_OK);
        // The launcher goes by the saved item, so the flag takes effect only through the Save that
        // follows.
        task->SetFlags(TASK_FLAG_DONT_START_IF_ON_BATTERIES);
        ASSERT_EQ(task->Save(), S_OK);
    }
    EXPECT_EQ(Tick(kDue.addSecs(2)), 1);
    ASSERT_TRUE(WaitFor([this] { return Reports().size() == 1; }));
    EXPECT_TRUE(Reports().at(0).startsWith("arg:anyway\n"));
    std::unique_ptr<ITask> careful;
    ASSERT_EQ(scheduler->Activate("Careful", &careful), S_OK);
    SYSTEMTIME last;
    // An item held back on batteries must not be recorded as run.
    EXPECT_EQ(careful->GetMostRecentRunTime(&last), SCHED_S_TASK_HAS_NOT_RUN);

    // Running on mains, a task that is to stop on batteries ends at the first tick that finds
    // the computer on them; the other one runs on.
    OnBatteries(home, false);
    for (const char* name : {"Sleeper", "Sales"}) {
        // Due the next day, so the ticks below cannot start these two; Run does. Their names are
        // those that TearDown ends.
        Create(name, R"("nap")", OnceAt(kDue.addDays(1)));
        std::unique_ptr<ITask> task;
        ASSERT_EQ(scheduler->Activate(name, &task), S_OK);
        task->SetFlags(QByteArray(name) == "Sleeper" ? TASK_FLAG_KILL_IF_GOING_ON_BATTERIES : 0);
        ASSERT_EQ(task->Save(), S_OK);
        qputenv("SLEEP", "60");
        ASSERT_EQ(task->Run(), S_OK);
        qunsetenv("SLEEP");
    }
    // It is 14:08 and the computer is on mains again. The 0 also shows that Careful, held back at
    // 14:07, is not made up a minute later.
    EXPECT_EQ(Tick(kDue.addSecs(60)), 0);
    EXPECT_EQ(Status("Sleeper"), SCHED_S_TASK_RUNNING);
    OnBatteries(home, true);
    EXPECT_EQ(Tick(kDue.addSecs(120)), 0);
    // The tick need not wait for the process to go, so the status is polled. Sales carries no flag
    // and has to survive the same tick.
    EXPECT_TRUE(WaitFor([this] { return Status("Sleeper") != SCHED_S_TASK_RUNNING; }));
    EXPECT_EQ(Status("Sales"), SCHED_S_TASK_RUNNING);
}

TEST_F(TaskLauncher, ALogonStartsTheTasksThatStartAtLogon)
{
    OnBatteries(home, false);
    // For a logon trigger the start serves as a begin date. At the logon one day after kDue,
    // AtLogon has begun, NotYet has 29 days to go, Timed has no logon trigger and Off is disabled,
    // which leaves one start.
    TASK_TRIGGER logon = OnceAt(kDue);
    logon.TriggerType = TASK_EVENT_TRIGGER_AT_LOGON;
    TASK_TRIGGER later = OnceAt(kDue.addDays(30));
    later.TriggerType = TASK_EVENT_TRIGGER_AT_LOGON;
    Create("AtLogon", R"("logon")", logon);
    Create("NotYet", R"("not yet")", later);
    Create("Timed", R"("timed")", OnceAt(kDue));
    Create("Off", R"("off")", logon);
    {
        std::unique_ptr<ITask> task;
        ASSERT_EQ(scheduler->Activate("Off", &task), S_OK);
        task->SetFlags(TASK_FLAG_DISABLED);
        ASSERT_EQ(task->Save(), S_OK);
    }
    // Ticks never start them; a logon from the begin date on does.
    EXPECT_EQ(Tick(kDue.addSecs(2)), 1);
    EXPECT_EQ(LaunchLogonTasks(home.Path(), kDue.addDays(1)), 1);
    ASSERT_TRUE(WaitFor([this] { return Reports().size() == 2; }));
    QStringList first;
    for (const QString& r : Reports())
        first << r.section('\n', 0, 0);
    // Reports come in the order of their pids, so the arguments are sorted before the comparison.
    first.sort();
    EXPECT_EQ(first, (QStringList{"arg:logon", "arg:timed"}));
}

TEST_F(TaskLauncher, TheLogonEntryStartsTheLogonTasksAsTheDesktopRunsIt)
{
    // A program folder whose name the shell, cron and the entry's Exec key all treat specially.
    const QString folder = home.Path() + "It's $HOME \"100%\" `id` \\ x/";
    std::unique_ptr<ITaskScheduler> store;
    // A second store on the awkward folder. The fixture lends only its script; items, entry and
    // reports belong to this folder.
    ASSERT_EQ(CoCreateTaskScheduler(folder, &store), S_OK);
    const QString entry = LogonEntryPath(folder);
    const auto save = [&](const QString& name, TASK_TRIGGER_TYPE type) {
        std::unique_ptr<ITask> task;
        ASSERT_EQ(store->NewWorkItem(name, &task), S_OK);
        task->SetApplicationName(report);
        WORD index = 0;
        std::unique_ptr<ITaskTrigger> t;
        task->CreateTrigger(&index, &t);
        // Begun yesterday, so the begin date cannot hold back the logon task when the entry is
        // launched.
        TASK_TRIGGER trigger = OnceAt(QDateTime::currentDateTime().addDays(-1));
        trigger.TriggerType = type;
        trigger.Type.Daily.DaysInterval = 1;
        ASSERT_EQ(t->SetTrigger(&trigger), S_OK);
        ASSERT_EQ(task->Save(), S_OK);
    };
    save("Daily", TASK_TIME_TRIGGER_DAILY);
    EXPECT_FALSE(QFile::exists(entry)) << "no task starts at logon yet";
    save("AtLogon", TASK_EVENT_TRIGGER_AT_LOGON);
    ASSERT_TRUE(QFile::exists(entry));
    // The autostart folder below XDG_CONFIG_HOME is where desktops look for programs to start at
    // logon.
    EXPECT_TRUE(entry.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/")) << entry.toStdString();

    QProcess gio;
    // gio reads the entry and splits its Exec key as a desktop would, so the quoting of the folder
    // name is put to a real test and not compared as text.
    gio.start("gio", {"launch", entry});
    ASSERT_TRUE(gio.waitForFinished(30000));
    ASSERT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
    // Reports cannot be used here, since it looks in the fixture's home while the script writes to
    // the TESSARIN_HOME it was given, which is this folder.
    const auto started = [&] { return QDir(folder).entryList({"started-*.txt"}, QDir::Files); };
    ASSERT_TRUE(WaitFor([&] { return started().size() == 1; }, 30000));
    QFile out(folder + started().at(0));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The script prints its home last. Getting the name back unchanged shows that no quote, dollar
    // sign, percent sign, backtick or backslash was lost or expanded on the way.
    EXPECT_TRUE(QString::fromLocal8Bit(out.readAll()).endsWith("home:" + QDir::cleanPath(folder) + "\n"));

    // The entry goes with the last task that starts at logon.
    ASSERT_EQ(store->Delete("AtLogon"), S_OK);
    EXPECT_FALSE(QFile::exists(entry));
}
