// Kandrel removes exactly the program's tasks, and what started them once none is left.
#include "platform/tasks/Crontab.h"
#include "platform/tasks/LogonEntry.h"
#include "platform/tasks/TaskScheduler.h"
#include "support/FakeCrontab.h"
#include "support/TaskFixture.h"
#include "support/TestHome.h"
#include "taskremover/TaskRemover.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Each test gets its own home folder and scheduler. Most tests start the built program as a child
// process, which shares nothing with the test but the files under that home, so results are read
// back from the task folder and the crontab file.
class Kandrel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallFakeCrontab(home);
        ASSERT_EQ(CoCreateTaskScheduler(&scheduler), S_OK);
    }
    // A failed ASSERT leaves only this helper; the test that called it runs on, already marked as
    // failed.
    void Add(const QString& name, const QString& application, const QString& parameters = QStringLiteral("\"^x\""))
    {
        ASSERT_EQ(SaveTestTask(name, application, parameters), S_OK);
    }
    // Sorted by name, so expected lists must be in that order. A missing folder also gives an
    // empty list, so emptiness alone does not prove that the folder is still there.
    QStringList Names()
    {
        return QDir(home.Path() + "Tasks").entryList({"*.job"}, QDir::Files, QDir::Name);
    }
    int RunKandrel(QByteArray* output = nullptr, const QStringList& arguments = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TESSARIN_HOME", home.Path());
        p.setProcessEnvironment(env);
        p.start(KANDREL_BIN, arguments);
        EXPECT_TRUE(p.waitForFinished(30000));
        // Standard output is put before standard error, whatever order the program wrote them in.
        if (output)
            *output = p.readAllStandardOutput() + p.readAllStandardError();
        return p.exitCode();
    }

    // Declared before the scheduler, so it is built first and destroyed last.
    TestHome home;
    std::unique_ptr<ITaskScheduler> scheduler;
};

} // namespace

TEST_F(Kandrel, RemovesTheProgramsTasksOnlyAndLeavesTheScheduleFiles)
{
    // These four must go: the file name decides, in either case, with or without .exe, quoted or
    // not, and with a space in the path.
    Add("Scan", "C:\\a\\Tessarin.exe");
    Add("Report", "\"C:\\b\\TESSARIN.EXE\"", "\"\\s\" \"\\Report\"");
    Add("Here", "/opt/tessarin/tessarin");
    Add("Spaced", "\"/opt/Tolvane Tessarin/tessarin\"");
    // These four must stay: a longer extension, the program's name as a folder, and another
    // program whose argument looks like one of ours.
    Add("Backup", "C:\\c\\Tessarin.exe.bak");
    Add("Lookalike", "/opt/t/tessarin.bak");
    Add("Folder", "C:\\Tessarin.exe\\x.exe");
    Add("Other", "/opt/tessarin/other", "\"^Scan\"");
    home.WriteFile("SchScan/Scan.ini", "scan");
    home.WriteFile("RepScheduleDir/Report.ini", "report");
    home.WriteFile("RepScheduleDir/Filter_Report.data", "filter");

    QByteArray output;
    EXPECT_EQ(RunKandrel(&output), 0);
    EXPECT_TRUE(output.isEmpty()) << output.constData();
    EXPECT_EQ(Names(), (QStringList{"Backup.job", "Folder.job", "Lookalike.job", "Other.job"}));
    // The launcher still has tasks to start.
    EXPECT_EQ(FakeCrontabLines(home), QStringList{LauncherCronLine(LauncherPath(), home.Path())});
    EXPECT_EQ(home.ReadFile("SchScan/Scan.ini"), "scan");
    EXPECT_EQ(home.ReadFile("RepScheduleDir/Report.ini"), "report");
    EXPECT_EQ(home.ReadFile("RepScheduleDir/Filter_Report.data"), "filter");
}

TEST_F(Kandrel, SevenItemsAreTakenInABatchOfFiveAndOneOfTwo)
{
    // Seven is no multiple of five, so removal has to go on after a full batch and still handle
    // the short one.
    for (int i = 1; i <= 7; ++i)
        Add(QStringLiteral("Nightly%1").arg(i), "/opt/t/tessarin");
    EXPECT_EQ(RemoveProgramTasks(*scheduler), S_OK);
    EXPECT_TRUE(Names().isEmpty()) << Names().join(' ').toStdString();
}

TEST_F(Kandrel, TheLastTaskTakesTheCrontabLineAndTheLogonEntryWithIt)
{
    home.WriteFile("crontab.txt", "MAILTO=admin\n0 3 * * * /usr/bin/backup\n");
    Add("Nightly", "/opt/t/tessarin");
    // A daily trigger supplies the other fields; only its type is changed to logon.
    TASK_TRIGGER logon = DailyTrigger(QDate::currentDate(), QTime(9, 0));
    logon.TriggerType = TASK_EVENT_TRIGGER_AT_LOGON;
    ASSERT_EQ(SaveTestTask("AtLogon", "/opt/t/tessarin", "\"^AtLogon\"", &logon), S_OK);
    ASSERT_TRUE(QFile::exists(LogonEntryPath(home.Path())));
    // The two foreign lines written above and the launcher's own.
    ASSERT_EQ(FakeCrontabLines(home).size(), 3);

    EXPECT_EQ(RunKandrel(), 0);
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_EQ(FakeCrontabLines(home), (QStringList{"MAILTO=admin", "0 3 * * * /usr/bin/backup"}));
    EXPECT_FALSE(QFile::exists(LogonEntryPath(home.Path())));
}

TEST_F(Kandrel, AFolderWithoutTasksGetsNoStoreAndLosesAStaleLine)
{
    // With the folder gone, the run must clear the leftover launcher line without creating the
    // folder again.
    QDir(home.Path() + "Tasks").removeRecursively();
    home.WriteFile("crontab.txt", (LauncherCronLine(LauncherPath(), home.Path()) + "\n").toUtf8());
    QByteArray output;
    EXPECT_EQ(RunKandrel(&output), 0);
    EXPECT_TRUE(output.isEmpty()) << output.constData();
    EXPECT_FALSE(QFileInfo::exists(home.Path() + "Tasks"));
    EXPECT_TRUE(FakeCrontabLines(home).isEmpty());
}

TEST_F(Kandrel, EndsWithZeroOnAnEmptyStoreAndWithTwoWhenThereIsNone)
{
    EXPECT_EQ(RunKandrel(), 0);
    QDir(home.Path() + "Tasks").removeRecursively();
    // A plain file in the folder's place is an error with exit code 2, whereas a folder that is
    // merely missing ends with 0.
    home.WriteFile("Tasks", "not a folder");
    QByteArray output;
    EXPECT_EQ(RunKandrel(&output), 2);
    EXPECT_TRUE(output.startsWith("Error 0x")) << output.constData();
}

// Someone who asks for help, or mistakes the program for another, loses no task.
TEST_F(Kandrel, AnArgumentGetsTheUsageAndRemovesNothing)
{
    Add("Scan", "/opt/tessarin/tessarin");
    home.WriteFile("crontab.txt", (LauncherCronLine(LauncherPath(), home.Path()) + "\n").toUtf8());
    // The last case names an existing task, which must not be taken as a request to remove it.
    // Exit code 2 also stands for a failed store, so the usage text is checked as well.
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"-h"}, QStringList{"Scan", "--all"}}) {
        QByteArray output;
        EXPECT_EQ(RunKandrel(&output, arguments), 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(output.contains("Usage: kandrel\n")) << output.constData();
        EXPECT_EQ(Names(), QStringList{"Scan.job"});
        EXPECT_EQ(FakeCrontabLines(home).size(), 1);
    }
}
