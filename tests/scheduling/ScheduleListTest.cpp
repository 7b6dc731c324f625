// The schedule list: which of the store's tasks are the current server's scan and report
// schedules, and the texts of their columns; the same rule deciding which tasks go when a
// server is removed and which next scan the status pane shows.
#include "platform/tasks/TaskScheduler.h"
#include "platform/win/IniFile.h"
#include "scheduling/ScheduleList.h"
#include "scheduling/ServerSchedules.h"
#include "scheduling/TaskConventions.h"
#include "support/FakeCrontab.h"
#include "support/TaskFixture.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class ScheduleListing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallFakeCrontab(home);
        QDir().mkpath(home.Path() + "SchScan");
        QDir().mkpath(home.Path() + "RepScheduleDir");
    }
    void AddTask(const QString& name, const QString& application, const QString& parameters,
                 TASK_TRIGGER_TYPE type = TASK_TIME_TRIGGER_DAILY, const QDate& begin = QDate(2030, 3, 5))
    {
        TASK_TRIGGER t = DailyTrigger(type == TASK_TIME_TRIGGER_ONCE ? QDate(2020, 1, 1) : begin, QTime(14, 7));
        t.TriggerType = type;
        ASSERT_EQ(SaveTestTask(name, application, parameters, &t), S_OK);
    }
    std::unique_ptr<ITask> Open(const QString& name)
    {
        std::unique_ptr<ITaskScheduler> scheduler;
        std::unique_ptr<ITask> task;
        if (CoCreateTaskScheduler(&scheduler) == S_OK)
            scheduler->Activate(name, &task);
        return task;
    }
    bool Exists(const QString& relative) const { return QFile::exists(home.Path() + relative); }
    void ScanFile(const QString& name, const QString& server)
    {
        CIniFile ini(ScanScheduleFile(name), 0);
        ini.AddSection("ScheduleInfo")->SetKeyValue("ExchangeServerName", server);
        ASSERT_TRUE(ini.WriteIni());
    }
    void ReportFile(const QString& name, const QString& section, const QString& server)
    {
        CIniFile ini(ReportScheduleFile(name), 0);
        ini.AddSection(section)->SetKeyValue("Server Name", server);
        ASSERT_TRUE(ini.WriteIni());
    }

    TestHome home;
};

} // namespace

TEST_F(ScheduleListing, ListsTheCurrentServersSchedulesOfTheProgram)
{
    const QString program = home.Path() + "tessarin";
    AddTask("Nightly", program, ScanTaskParameters("Nightly"));
    ScanFile("Nightly", "EXCH1");
    AddTask("Sales", '"' + program + '"', ReportTaskParameters("Sales"));
    ReportFile("Sales", "sales", "exch1");
    AddTask("Old", program, ScanTaskParameters("Old"), TASK_TIME_TRIGGER_ONCE);
    ScanFile("Old", "Exch1");
    AddTask("Elsewhere", program, ScanTaskParameters("Elsewhere"));
    ScanFile("Elsewhere", "EXCH2");
    AddTask("Orphan", program, ScanTaskParameters("Orphan"));
    AddTask("Foreign", "/usr/bin/other", ScanTaskParameters("Foreign"));
    ScanFile("Foreign", "EXCH1");
    AddTask("Plain", program, "Plain");
    ScanFile("Plain", "EXCH1");
    AddTask("NoSection", program, ReportTaskParameters("NoSection"));
    ReportFile("NoSection", "Other", "EXCH1");

    QStringList names, statuses, creators, lastRuns, nextRuns, kinds;
    ASSERT_EQ(ListSchedules("EXCH1", names, statuses, creators, lastRuns, nextRuns, kinds), 1);
    EXPECT_EQ(names, (QStringList{"Nightly", "Old", "Sales"}));
    EXPECT_EQ(statuses, (QStringList{"", "", ""}));
    // The creator is the user who saved the task.
    ASSERT_EQ(creators.size(), 3);
    EXPECT_FALSE(creators.at(0).isEmpty());
    EXPECT_EQ(creators, QStringList(3, creators.at(0)));
    EXPECT_EQ(lastRuns, (QStringList{"Never", "Never", "Never"}));
    EXPECT_EQ(nextRuns, (QStringList{"3/5/2030 02:07 PM", "Never", "3/5/2030 02:07 PM"}));
    EXPECT_EQ(kinds, (QStringList{"Schedule Task", "Schedule Task", "Schedule Report"}));
}

TEST_F(ScheduleListing, TheListsAreOnlyAppendedTo)
{
    AddTask("Nightly", home.Path() + "tessarin", ScanTaskParameters("Nightly"));
    ScanFile("Nightly", "EXCH1");
    QStringList names{"kept"}, statuses{"s"}, creators{"c"}, lastRuns{"l"}, nextRuns{"n"}, kinds{"k"};
    ASSERT_EQ(ListSchedules("EXCH1", names, statuses, creators, lastRuns, nextRuns, kinds), 1);
    EXPECT_EQ(names, (QStringList{"kept", "Nightly"}));
    EXPECT_EQ(kinds, (QStringList{"k", "Schedule Task"}));
}

TEST_F(ScheduleListing, TheNextScanIsTheEarliestRunOfTheServersScanSchedules)
{
    const QString program = home.Path() + "tessarin";
    QString next = "kept";
    ASSERT_TRUE(NextScanTimeOfServer("EXCH1", next));
    EXPECT_EQ(next, "Never");

    AddTask("Later", program, ScanTaskParameters("Later"), TASK_TIME_TRIGGER_DAILY, QDate(2031, 1, 1));
    ScanFile("Later", "EXCH1");
    AddTask("Sooner", program, ScanTaskParameters("Sooner"), TASK_TIME_TRIGGER_DAILY, QDate(2030, 3, 5));
    ScanFile("Sooner", "exch1");
    // Each of these would run earlier but is not a scan of EXCH1 that runs again.
    const QDate earliest(2029, 6, 1);
    AddTask("OtherServer", program, ScanTaskParameters("OtherServer"), TASK_TIME_TRIGGER_DAILY, earliest);
    ScanFile("OtherServer", "EXCH2");
    AddTask("Report", program, ReportTaskParameters("Report"), TASK_TIME_TRIGGER_DAILY, earliest);
    ReportFile("Report", "Report", "EXCH1");
    AddTask("Foreign", "/usr/bin/other", ScanTaskParameters("Foreign"), TASK_TIME_TRIGGER_DAILY, earliest);
    ScanFile("Foreign", "EXCH1");
    AddTask("Off", program, ScanTaskParameters("Off"), TASK_TIME_TRIGGER_DAILY, earliest);
    ScanFile("Off", "EXCH1");
    std::unique_ptr<ITask> off = Open("Off");
    ASSERT_TRUE(off);
    off->SetFlags(TASK_FLAG_DISABLED);
    ASSERT_EQ(off->Save(), S_OK);
    AddTask("Done", program, ScanTaskParameters("Done"), TASK_TIME_TRIGGER_ONCE);
    ScanFile("Done", "EXCH1");

    ASSERT_TRUE(NextScanTimeOfServer("EXCH1", next));
    EXPECT_EQ(next, "3/5/2030 02:07 PM");
    ASSERT_TRUE(NextScanTimeOfServer("EXCH3", next));
    EXPECT_EQ(next, "Never");
}

TEST_F(ScheduleListing, RemovingAServerDeletesItsTasksAndFilesOnly)
{
    // Its running scan, a report with its filter file, and tasks that must stay: another
    // server's, another program's with a file naming the server, one of the program without a
    // schedule argument.
    const QString program = home.WriteFile("bin/tessarin", "#!/bin/sh\nexec sleep 60\n");
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    AddTask("Nightly", program, ScanTaskParameters("Nightly"));
    ScanFile("Nightly", "EXCH1");
    AddTask("Sales", '"' + program + '"', ReportTaskParameters("Sales"));
    ReportFile("Sales", "Sales", "Exch1");
    home.WriteFile("RepScheduleDir/Filter_Sales.data", "filter");
    AddTask("Elsewhere", program, ScanTaskParameters("Elsewhere"));
    ScanFile("Elsewhere", "EXCH2");
    AddTask("Foreign", "/usr/bin/other", ScanTaskParameters("Foreign"));
    ScanFile("Foreign", "EXCH1");
    AddTask("Plain", program, "Plain");
    ScanFile("Plain", "EXCH1");

    ASSERT_EQ(Open("Nightly")->Run(), S_OK);
    const ProcessIdentity running = ReadWorkItemState(home.Path() + "Tasks/Nightly.state").process;
    ASSERT_TRUE(IsProcessRunning(running));

    EXPECT_EQ(RemoveSchedulesOfServer("EXCH1"), 1);
    EXPECT_FALSE(IsProcessRunning(running));
    EXPECT_FALSE(Open("Nightly"));
    EXPECT_FALSE(Open("Sales"));
    EXPECT_FALSE(Exists("SchScan/Nightly.ini"));
    EXPECT_FALSE(Exists("RepScheduleDir/Sales.ini"));
    EXPECT_FALSE(Exists("RepScheduleDir/Filter_Sales.data"));
    for (const char* kept : {"Elsewhere", "Foreign", "Plain"}) {
        EXPECT_TRUE(Open(kept)) << kept;
        EXPECT_TRUE(Exists(QStringLiteral("SchScan/%1.ini").arg(QLatin1String(kept)))) << kept;
    }
}

TEST_F(ScheduleListing, AStoreThatCannotBeOpenedChangesNothing)
{
    home.WriteFile("Tasks", "not a folder");
    QString next = "Never";
    EXPECT_FALSE(NextScanTimeOfServer("EXCH1", next));
    EXPECT_EQ(next, "Never");
    EXPECT_EQ(RemoveSchedulesOfServer("EXCH1"), 0);
    QStringList names, statuses, creators, lastRuns, nextRuns, kinds;
    EXPECT_EQ(ListSchedules("EXCH1", names, statuses, creators, lastRuns, nextRuns, kinds), 0);
    EXPECT_TRUE(names.isEmpty());
}
