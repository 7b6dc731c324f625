// Kandrel removes exactly the program's tasks and nothing else.
#include "platform/tasks/TaskScheduler.h"
#include "support/FakeCrontab.h"
#include "support/TaskFixture.h"
#include "support/TestHome.h"
#include "taskremover/TaskRemover.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

class Kandrel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallFakeCrontab(home);
        ASSERT_EQ(CoCreateTaskScheduler(&scheduler), S_OK);
    }
    void Add(const QString& name, const QString& application, const QString& parameters = QStringLiteral("\"^x\""))
    {
        ASSERT_EQ(SaveTestTask(name, application, parameters), S_OK);
    }
    QStringList Names()
    {
        return QDir(home.Path() + "Tasks").entryList({"*.job"}, QDir::Files, QDir::Name);
    }
    int RunKandrel(QByteArray* output = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TESSARIN_HOME", home.Path());
        p.setProcessEnvironment(env);
        p.start(KANDREL_BIN, {"ignored", "arguments"});
        EXPECT_TRUE(p.waitForFinished(30000));
        if (output)
            *output = p.readAllStandardOutput() + p.readAllStandardError();
        return p.exitCode();
    }

    TestHome home;
    std::unique_ptr<ITaskScheduler> scheduler;
};

} // namespace

TEST_F(Kandrel, RemovesTheProgramsTasksOnlyAndLeavesTheScheduleFiles)
{
    Add("Scan", "C:\\a\\Tessarin.exe");
    Add("Report", "\"C:\\b\\TESSARIN.EXE\"", "\"\\s\" \"\\Report\"");
    Add("Here", "/opt/tessarin/tessarin");
    Add("Spaced", "\"/opt/Tolvane Tessarin/tessarin\"");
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
    EXPECT_EQ(home.ReadFile("SchScan/Scan.ini"), "scan");
    EXPECT_EQ(home.ReadFile("RepScheduleDir/Report.ini"), "report");
    EXPECT_EQ(home.ReadFile("RepScheduleDir/Filter_Report.data"), "filter");
}

TEST_F(Kandrel, SevenItemsAreTakenInABatchOfFiveAndOneOfTwo)
{
    for (int i = 1; i <= 7; ++i)
        Add(QStringLiteral("Nightly%1").arg(i), "/opt/t/tessarin");
    EXPECT_EQ(RemoveProgramTasks(*scheduler), S_OK);
    EXPECT_TRUE(Names().isEmpty()) << Names().join(' ').toStdString();
}

TEST_F(Kandrel, EndsWithZeroOnAnEmptyStoreAndWithTwoWhenThereIsNone)
{
    EXPECT_EQ(RunKandrel(), 0);
    QDir(home.Path() + "Tasks").removeRecursively();
    home.WriteFile("Tasks", "not a folder");
    QByteArray output;
    EXPECT_EQ(RunKandrel(&output), 2);
    EXPECT_TRUE(output.startsWith("Error 0x")) << output.constData();
}
