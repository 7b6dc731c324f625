// Schedules run by the launcher, end to end, in a program folder chosen with TESSARIN_HOME that
// holds no program (as when a user points the program at a folder of its own): the task made as
// the scan wizard makes it, or through the report wizard; the launcher ticked by the test at the
// trigger's minute; the program itself started with the schedule's arguments; and what the run
// left: the scan's log and the Schedule tab, the report's mail.
#include "data/MailSettings.h"
#include "platform/tasks/Crontab.h"
#include "platform/tasks/TaskLauncher.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/ui/RichEditCtrlFS.h"
#include "platform/win/IniFile.h"
#include "platform/win/Utf16Text.h"
#include "scheduling/CurrentSettingView.h"
#include "scheduling/ScheduleReportWizard.h"
#include "scheduling/Task.h"
#include "scheduling/TaskConventions.h"
#include "support/FakeCrontab.h"
#include "support/FakeMainFrame.h"
#include "support/QtPrinters.h"
#include "support/ReportWizardRun.h"
#include "support/SmtpSink.h"
#include "support/TaskFixture.h"
#include "support/TestHome.h"

#include <QComboBox>
#include <QDateEdit>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

// The task starts the program that made it, and the crontab line the launcher beside it.
void ExpectTaskOfTheInstalledProgram(const TestHome& home, const QString& name)
{
    EXPECT_EQ(QFileInfo(TaskApplication(name).remove('"')).canonicalFilePath(),
              QFileInfo(QStringLiteral(TESSARIN_BIN)).canonicalFilePath());
    EXPECT_EQ(FakeCrontabLines(home), QStringList{LauncherCronLine(LauncherPath(), home.Path())});
    EXPECT_TRUE(QFileInfo(LauncherPath()).isExecutable()) << LauncherPath().toStdString();
}

} // namespace

TEST(ScheduleRun, TheLauncherStartsTheScanAtItsMinuteAndTheTabShowsTheRun)
{
    TestHome home;
    InstallFakeCrontab(home);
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

    ExpectTaskOfTheInstalledProgram(home, "Nightly");

    const QDateTime minute(QDate(2024, 3, 5), QTime(14, 7));
    EXPECT_EQ(LaunchDueTasks(home.Path(), minute.addSecs(-50)), 0);
    ASSERT_EQ(LaunchDueTasks(home.Path(), minute.addSecs(2)), 1);
    ASSERT_TRUE(WaitForTaskEnd("Nightly")) << "the scheduled scan did not end";
    // The run was the program's scan of that schedule, in the program folder; the database it
    // names does not exist, so it failed, and said why before its closing line.
    const QString log = QString::fromUtf8(home.ReadFile("ScheduleScanLogs/Nightly.log"));
    EXPECT_TRUE(log.startsWith("Schedular started successfully.")) << log.toStdString();
    const QStringList lines = log.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.last(), "Error occurred while scanning");
    const QString why = lines.at(lines.size() - 2);
    EXPECT_TRUE(why.contains("Cannot open database \"Nowhere\"")) << log.toStdString();

    FakeMainFrame frame;
    frame.currentServer = "EXCH1";
    CCurrentSettingView view;
    view.SetViewHost(&frame);
    view.OnRefreshSchedules();
    ASSERT_EQ(view.ScheduleList()->rowCount(), 1);
    EXPECT_EQ(view.ScheduleList()->item(0, 0)->text(), "Nightly");
    // Nothing more to run, and the run failed: the status says so, with the reason.
    EXPECT_EQ(view.ScheduleList()->item(0, 1)->text(), "Failed");
    EXPECT_EQ(view.ScheduleList()->item(0, 1)->toolTip(), why);
    EXPECT_EQ(view.ScheduleList()->item(0, 3)->text(), "3/5/2024 02:07 PM");
    EXPECT_EQ(view.ScheduleList()->item(0, 4)->text(), "Never");
    view.ScheduleList()->selectRow(0);
    EXPECT_TRUE(view.DetailsBox()->toPlainText().contains("Last Run Failed:  " + why))
        << view.DetailsBox()->toPlainText().toStdString();
}

TEST(ScheduleRun, AReportScheduleOfTheWizardIsBuiltAndMailedAtItsMinute)
{
    TSN_NEED_SMTP_SINK();
    TestHome home;
    InstallFakeCrontab(home);
    smtptest::TrustSink();
    const QStringList settings = {"pdc", TSN_REPORTS_LDIF, "true", "", "", "CORP", "EX1", "true", "", "",
                                  "1", "(embedded)", "false", "", "", "Tessarin", "30", "30", "", "", ""};
    // EX1 registered as the set-up wizard registers it.
    home.WriteFile("add.bin", EncodeUtf16Le("[EX1]\n[Default]\nName=EX1\n"));
    home.WriteFile("EX1.bin", EncodeUtf16Le(settings.join('\n') + '\n'));
    ASSERT_TRUE(WriteMailSettingsFile(MailSettingsPath(), smtptest::AccountAt("starttls")));
    const QString recipient = smtptest::UniqueAddress("admin");

    // The wizard as a person fills it: "Users with Mailbox", one time at the minute, mailed as Csv.
    const QDateTime minute(QDate(2030, 1, 2), QTime(2, 30));
    WizardRun run;
    run.onInfo = [](CScheduleReportInfo& info) {
        info.m_pName->setText("Mailboxes");
        info.m_pCategory->setCurrentIndex(0);
        info.OnSelchangeCategory();
        info.m_pReport->setCurrentIndex(1);
    };
    run.onTime = [&minute](CScheduleReportTime& time) {
        time.m_pOneTime->click();
        time.m_pStartDate->setDate(minute.date());
        time.m_pTime->setTime(minute.time());
    };
    run.recipientsToAdd = {recipient};
    run.onMail = [](CScheduleReportMail& page) {
        page.m_pSubject->setText("Mailboxes of the night");
        page.m_pFormat->setCurrentText("Csv");
    };
    run.Run();
    ASSERT_EQ(run.result, ID_WIZFINISH) << run.messages.join('\n').toStdString();
    ExpectTaskOfTheInstalledProgram(home, "Mailboxes");

    // The Schedule tab is open on the report schedules while the launcher runs the task.
    FakeMainFrame frame;
    frame.currentServer = "EX1";
    CCurrentSettingView tab;
    tab.SetViewHost(&frame);
    tab.resize(1000, 700);
    tab.show();
    for (QRadioButton* mode : tab.findChildren<QRadioButton*>())
        if (mode->text() == "Report")
            mode->click();
    const auto row = [](const CCurrentSettingView& view) {
        QStringList cells;
        for (int c = 0; view.ScheduleList()->rowCount() == 1 && c < view.ScheduleList()->columnCount(); ++c)
            cells << view.ScheduleList()->item(0, c)->text();
        return cells;
    };
    ASSERT_EQ(row(tab).value(3), "Never");

    EXPECT_EQ(LaunchDueTasks(home.Path(), minute.addSecs(-30)), 0);
    ASSERT_EQ(LaunchDueTasks(home.Path(), minute.addSecs(3)), 1);
    ASSERT_TRUE(WaitForTaskEnd("Mailboxes")) << "the scheduled report did not end";
    // The tab shows the run as soon as it has ended, as a tab opened now shows it, without a
    // switch of its mode.
    QElapsedTimer waited;
    waited.start();
    while (row(tab).value(3) == "Never" && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(row(tab).value(3), "1/2/2030 02:30 AM");
    CCurrentSettingView opened;
    opened.SetViewHost(&frame);
    opened.OnReportMode();
    EXPECT_EQ(row(tab), row(opened));
    const QString log = QString::fromUtf8(home.ReadFile("ScheduleLogs/Mailboxes.log"));
    EXPECT_TRUE(log.endsWith("Schedule report sent successfully.\r\n")) << log.toStdString();
    const auto arrived = smtptest::MessagesTo(recipient);
    ASSERT_EQ(arrived.size(), 1);
    const smtptest::Mail m = smtptest::ReadMail(arrived[0].file);
    EXPECT_EQ(m.subject, "Mailboxes of the night");
    ASSERT_EQ(m.attachments.size(), 1);
    EXPECT_EQ(m.attachments[0].first, "Users with Mailbox.csv");
}
