// A scan schedule run by the launcher, end to end: the task made as the scan wizard makes it,
// the launcher ticked by the test at the trigger's minute, the program itself started with
// "^Nightly" in the program folder, and the Schedule tab showing the run afterwards.
#include "platform/tasks/TaskLauncher.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/win/IniFile.h"
#include "platform/win/Utf16Text.h"
#include "scheduling/CurrentSettingView.h"
#include "platform/ui/RichEditCtrlFS.h"
#include "scheduling/Task.h"
#include "scheduling/TaskConventions.h"
#include "support/FakeCrontab.h"
#include "support/FakeMainFrame.h"
#include "support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QThread>
#include <gtest/gtest.h>

TEST(ScheduleRun, TheLauncherStartsTheScanAtItsMinuteAndTheTabShowsTheRun)
{
    TestHome home;
    InstallFakeCrontab(home);
    // The program folder holds the program, as an installation does.
    ASSERT_TRUE(QFile::link(QStringLiteral(TESSARIN_BIN), home.Path() + "tessarin"));
    QStringList settings(21, QString());
    settings[1] = QStringLiteral(TSN_LDIF_FIXTURE);
    settings[6] = "EXCH1";
    settings[11] = "(embedded)";
    settings[15] = "Nowhere";
    home.WriteFile("EXCH1.bin", EncodeUtf16Le(settings.join('\n') + '\n'));
    QDir().mkpath(home.Path() + "SchScan");
    {
        CIniFile ini(home.Path() + "SchScan/Nightly.ini", 0);
        CIniSection* info = ini.AddSection("ScheduleInfo");
        for (const auto& [key, value] : QList<QPair<QString, QString>>{
                 {"DCName", TSN_LDIF_FIXTURE}, {"ScanType", "FULL"}, {"SQLServerName", "(embedded)"},
                 {"SQLAuthMode", "FALSE"}, {"SQLDatabaseName", "Nowhere"}, {"CurrentDomainCredential", "TRUE"},
                 {"ExchangeServerName", "EXCH1"}, {"CurrentExchangeCredential", "TRUE"}})
            info->AddKey(key)->SetValue(value);
        ASSERT_TRUE(ini.WriteIni());
    }

    CTask task;
    task.m_stStart = ToSystemTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    task.m_nTriggerKind = 1;
    task.m_strApplication = ScanTaskApplication();
    task.m_strParameters = ScanTaskParameters("Nightly");
    task.m_strAccountName = "CORP\\scanner";
    task.m_strAccountPassword = "secret";
    ASSERT_EQ(task.CreateTask("Nightly", TRUE), S_OK);
    EXPECT_EQ(FakeCrontabLines(home).size(), 1);

    const QDateTime minute(QDate(2024, 3, 5), QTime(14, 7));
    EXPECT_EQ(LaunchDueTasks(home.Path(), minute.addSecs(-50)), 0);
    ASSERT_EQ(LaunchDueTasks(home.Path(), minute.addSecs(2)), 1);

    std::unique_ptr<ITaskScheduler> scheduler;
    ASSERT_EQ(CoCreateTaskScheduler(&scheduler), S_OK);
    std::unique_ptr<ITask> item;
    ASSERT_EQ(scheduler->Activate("Nightly", &item), S_OK);
    QElapsedTimer timer;
    timer.start();
    HRESULT status = SCHED_S_TASK_RUNNING;
    while (status == SCHED_S_TASK_RUNNING && timer.elapsed() < 120000) {
        QThread::msleep(100);
        item->GetStatus(&status);
    }
    ASSERT_NE(status, SCHED_S_TASK_RUNNING) << "the scheduled scan did not end";
    // The run was the program's scan of that schedule, in the program folder; the database it
    // names does not exist, so it failed.
    const QString log = QString::fromUtf8(home.ReadFile("ScheduleScanLogs/Nightly.log"));
    EXPECT_TRUE(log.startsWith("Schedular started successfully.")) << log.toStdString();
    const QStringList lines = log.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const QString lastLine = lines.last();

    FakeMainFrame frame;
    frame.currentServer = "EXCH1";
    CCurrentSettingView view;
    view.SetViewHost(&frame);
    view.OnRefreshSchedules();
    ASSERT_EQ(view.ScheduleList()->rowCount(), 1);
    EXPECT_EQ(view.ScheduleList()->item(0, 0)->text(), "Nightly");
    // Nothing more to run, and the run failed: the status says so, with the log's last line.
    EXPECT_EQ(view.ScheduleList()->item(0, 1)->text(), "Failed");
    EXPECT_EQ(view.ScheduleList()->item(0, 1)->toolTip(), lastLine);
    EXPECT_EQ(view.ScheduleList()->item(0, 3)->text(), "3/5/2024 02:07 PM");
    EXPECT_EQ(view.ScheduleList()->item(0, 4)->text(), "Never");
    view.ScheduleList()->selectRow(0);
    EXPECT_TRUE(view.DetailsBox()->toPlainText().contains("Last Run Failed:  " + lastLine))
        << view.DetailsBox()->toPlainText().toStdString();
}
