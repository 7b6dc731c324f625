// The schedule list: which of the store's tasks are the current server's scan and report
// schedules, and the texts of their columns.
#include "platform/tasks/TaskScheduler.h"
#include "platform/win/IniFile.h"
#include "scheduling/ScheduleList.h"
#include "scheduling/TaskConventions.h"
#include "support/FakeCrontab.h"
#include "support/TaskFixture.h"
#include "support/TestHome.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A schedule has two halves, a task in the store and an ini file that names its server. The
// helpers write the halves separately, so a test can leave one out or make the two disagree.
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
                 TASK_TRIGGER_TYPE type = TASK_TIME_TRIGGER_DAILY)
    {
        // A one-time task begins in 2020, already past, so it has no next run. Other kinds begin
        // on 5 March 2030 at 14:07, which the list shows as "3/5/2030 02:07 PM".
        TASK_TRIGGER t = DailyTrigger(type == TASK_TIME_TRIGGER_ONCE ? QDate(2020, 1, 1) : QDate(2030, 3, 5), QTime(14, 7));
        t.TriggerType = type;
        // A failed ASSERT leaves only this helper; the test that called it goes on and is reported
        // as failed.
        ASSERT_EQ(SaveTestTask(name, application, parameters, &t), S_OK);
    }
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
    // The quotes around the program and the lower case of "sales" and "exch1" must not keep this
    // schedule out of the list.
    AddTask("Sales", '"' + program + '"', ReportTaskParameters("Sales"));
    ReportFile("Sales", "sales", "exch1");
    AddTask("Old", program, ScanTaskParameters("Old"), TASK_TIME_TRIGGER_ONCE);
    ScanFile("Old", "Exch1");
    // From here on each task misses one condition: another server, no ini file, another program,
    // parameters that are not a schedule's, and an ini file without a section of the schedule's
    // name.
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
    // The result is 1 although three schedules are found, so it tells success and is not a count.
    ASSERT_EQ(ListSchedules("EXCH1", names, statuses, creators, lastRuns, nextRuns, kinds), 1);
    // Saved as Nightly, Sales, Old but listed by name. The lists run in parallel: index 1 is "Old"
    // in each of them.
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
    // One entry in each list beforehand shows that a call adds behind what is there and does not
    // clear it.
    QStringList names{"kept"}, statuses{"s"}, creators{"c"}, lastRuns{"l"}, nextRuns{"n"}, kinds{"k"};
    ASSERT_EQ(ListSchedules("EXCH1", names, statuses, creators, lastRuns, nextRuns, kinds), 1);
    EXPECT_EQ(names, (QStringList{"kept", "Nightly"}));
    EXPECT_EQ(kinds, (QStringList{"k", "Schedule Task"}));
}
