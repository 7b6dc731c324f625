// Starting work items: by the launcher at their trigger's minute (with a clock set by the
// test), and at once through Run; ending them through Terminate. The programs started are
// small scripts that report how they were started.
#include "platform/tasks/TaskLauncher.h"
#include "platform/tasks/TaskScheduler.h"
#include "support/FakeCrontab.h"
#include "support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

const QDateTime kDue(QDate(2024, 3, 5), QTime(14, 7));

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

class TaskLauncher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallFakeCrontab(home);
        ASSERT_EQ(CoCreateTaskScheduler(&scheduler), S_OK);
        // Writes its arguments, folder and two variables, one line each, then waits a little.
        report = home.WriteFile("bin/report",
                                "#!/bin/sh\n"
                                "out=\"$TESSARIN_HOME/started-$$\"\n"
                                "{ for a in \"$@\"; do echo \"arg:$a\"; done; echo \"cwd:$(pwd)\";"
                                " echo \"qpa:$QT_QPA_PLATFORM\"; echo \"home:$TESSARIN_HOME\"; } > \"$out.tmp\"\n"
                                "mv \"$out.tmp\" \"$out.txt\"\n"
                                "exec sleep \"${SLEEP:-0}\"\n");
        QFile::setPermissions(report, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(home.Path() + "work");
    }
    void TearDown() override
    {
        for (const QString& name : {QStringLiteral("Sleeper"), QStringLiteral("Sales")}) {
            std::unique_ptr<ITask> task;
            if (scheduler->Activate(name, &task) == S_OK)
                task->Terminate();
        }
    }
    void Create(const QString& name, const QString& parameters, const TASK_TRIGGER& trigger,
                const QString& folder = QString())
    {
        std::unique_ptr<ITask> task;
        ASSERT_EQ(scheduler->NewWorkItem(name, &task), S_OK);
        task->SetApplicationName(QLatin1Char('"') + report + QLatin1Char('"'));
        task->SetParameters(parameters);
        task->SetWorkingDirectory(folder);
        WORD index = 0;
        std::unique_ptr<ITaskTrigger> t;
        task->CreateTrigger(&index, &t);
        ASSERT_EQ(t->SetTrigger(&trigger), S_OK);
        ASSERT_EQ(task->Save(), S_OK);
    }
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
    int Tick(const QDateTime& now) { return LaunchDueTasks(home.Path(), now); }

    TestHome home;
    std::unique_ptr<ITaskScheduler> scheduler;
    QString report;
};

} // namespace

TEST_F(TaskLauncher, StartsAnItemAtItsMinuteWithoutAShell)
{
    Create("Sales", R"x("\s" "\Sales $(touch pwned)")x", OnceAt(kDue), '"' + home.Path() + "work/\"");
    EXPECT_EQ(Tick(kDue.addSecs(-40)), 0);
    EXPECT_EQ(Tick(kDue.addSecs(3)), 1);
    ASSERT_TRUE(WaitFor([this] { return Reports().size() == 1; }));
    const QString home_ = QDir::cleanPath(home.Path());
    EXPECT_EQ(Reports().at(0), "arg:\\s\narg:\\Sales $(touch pwned)\ncwd:" + home_ + "/work\nqpa:offscreen\nhome:" +
                                   home_ + "\n");
    EXPECT_FALSE(QFile::exists(home.Path() + "work/pwned"));

    // Once started, the minute is not started again; the last run is the tick's minute.
    EXPECT_EQ(Tick(kDue.addSecs(30)), 0);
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
    EXPECT_EQ(Tick(kDue.addSecs(1)), 0);
    std::unique_ptr<ITask> task;
    ASSERT_EQ(scheduler->Activate("Shared", &task), S_OK);
    EXPECT_EQ(task->Run(), E_ACCESSDENIED);

    QFile::setPermissions(home.Path() + "Tasks/Shared.job", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::setPermissions(home.Path() + "Tasks", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                     QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    EXPECT_EQ(task->Run(), E_ACCESSDENIED);
    EXPECT_TRUE(Reports().isEmpty());
}

TEST_F(TaskLauncher, NothingStartsFromAProgramFolderOthersCouldWrite)
{
    Create("Sales", R"("x")", OnceAt(kDue));
    const QString folder = QDir::cleanPath(home.Path());
    const auto own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QFile::setPermissions(folder, own | QFileDevice::WriteOther | QFileDevice::ExeOther);
    EXPECT_EQ(Tick(kDue.addSecs(1)), 0);
    std::unique_ptr<ITask> task;
    ASSERT_EQ(scheduler->Activate("Sales", &task), S_OK);
    EXPECT_EQ(task->Run(), E_ACCESSDENIED);
    QFile::setPermissions(folder, own | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    EXPECT_EQ(task->Run(), E_ACCESSDENIED);
    // A folder of another user, where this one may give it away (as root).
    QFile::setPermissions(folder, own);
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
    Create("Sleeper", R"("nap")", OnceAt(QDateTime::currentDateTime().addDays(1)));
    std::unique_ptr<ITask> task;
    ASSERT_EQ(scheduler->Activate("Sleeper", &task), S_OK);
    EXPECT_EQ(Status("Sleeper"), SCHED_S_TASK_HAS_NOT_RUN);
    EXPECT_EQ(task->Terminate(), SCHED_E_TASK_NOT_RUNNING);

    qputenv("SLEEP", "60");
    ASSERT_EQ(task->Run(), S_OK);
    qunsetenv("SLEEP");
    EXPECT_EQ(Status("Sleeper"), SCHED_S_TASK_RUNNING);
    EXPECT_EQ(task->Run(), SCHED_S_TASK_RUNNING);
    ASSERT_TRUE(WaitFor([this] { return Reports().size() == 1; }));

    EXPECT_EQ(task->Terminate(), S_OK);
    EXPECT_EQ(Status("Sleeper"), SCHED_S_TASK_READY);
    EXPECT_EQ(task->Terminate(), SCHED_E_TASK_NOT_RUNNING);
    EXPECT_EQ(Reports().size(), 1);
}

TEST_F(TaskLauncher, ARecordedPidOfAnotherProcessIsNotTheTask)
{
    Create("Sleeper", R"("nap")", OnceAt(QDateTime::currentDateTime().addDays(1)));
    // This test's own pid with a start time that is not its own: a reused pid.
    home.WriteFile("Tasks/Sleeper.state",
                   QStringLiteral(R"({"LastRun":"2024-03-05T13:07:00Z","Pid":%1,"PidStartTime":"1"})")
                       .arg(::getpid()).toUtf8());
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
    ASSERT_EQ(task->Save(), S_OK);
    EXPECT_EQ(task->Run(), static_cast<HRESULT>(0x80070002));
    EXPECT_EQ(Status("Gone"), SCHED_S_TASK_NOT_SCHEDULED);
}
