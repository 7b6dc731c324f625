// A scan schedule made by the wizard and run by the launcher, in a program folder chosen with
// TESSARIN_HOME: the wizard's default-settings path writes SchScan/Nightly.ini and its work
// item, the launcher ticks at the trigger's minute, and the program scans the fixture server's
// logs into the embedded database.
#include "data/MorvikDatabase.h"
#include "platform/sqlserver/EmbeddedTestDatabase.h"
#include "platform/tasks/TaskLauncher.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/IniFile.h"
#include "platform/win/Utf16Text.h"
#include "scheduling/ScanScheduleWizard.h"
#include "support/FakeCrontab.h"
#include "support/FakeMainFrame.h"
#include "support/TaskFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <gtest/gtest.h>

// Run with and without the server's settings file beside the program: the schedule's own
// values are all the scan needs.
class ScanScheduleRun : public ::testing::TestWithParam<bool>
{
};

// The parameter decides whether the settings file is written. What follows is the same for both
// runs, so a scan that leaned on that file would fail in one of them.
TEST_P(ScanScheduleRun, TheWizardsScheduleScansTheServerAtItsMinute)
{
    // The database brings its own home folder, which the crontab, the shares and the schedule all
    // use here.
    EmbeddedTestDatabase database;
    TestHome& home = database.Home();
    InstallFakeCrontab(home);
    if (GetParam()) {
        // Values are found by line position, so the 16 unused lines stay in as empty ones.
        QStringList lines(21, QString());
        lines[1] = QStringLiteral(TSN_LDIF_FIXTURE);
        lines[2] = "true";
        lines[6] = "EXCH1";
        lines[11] = "(embedded)";
        lines[15] = database.Name();
        home.WriteFile("EXCH1.bin", EncodeUtf16Le(lines.join('\n') + '\n'));
    }
    // A UNC path maps to a folder below Shares: \\EXCH1\D$\logs is Shares/EXCH1/D$/logs.
    QDir().mkpath(home.Path() + "Shares/EXCH1");
    {
        CIniFile registry(home.Path() + "Shares/EXCH1/registry.ini", 0);
        // The section has no keys; its presence is enough for this scan.
        registry.AddSection("HKLM\\SOFTWARE\\Microsoft\\Exchange\\v8.0");
        ASSERT_TRUE(registry.WriteIni());
    }
    // One delivery to two recipients, separated by a semicolon in a single field. The subject is
    // quoted because it holds a comma, which would otherwise shift the sender and the fields after
    // it by one.
    home.WriteFile("Shares/EXCH1/D$/logs/tracking/MSGTRK20090501-1.LOG",
                   "#Software: Microsoft Exchange Server\r\n#Version: 8.0.0.0\r\n#Log-type: Message Tracking Log\r\n"
                   "#Fields: date-time,client-ip,client-hostname,server-ip,server-hostname,source-context,connector-id,"
                   "source,event-id,internal-message-id,message-id,recipient-address,recipient-status,total-bytes,"
                   "recipient-count,related-recipient-address,reference,message-subject,sender-address,return-path,"
                   "message-info,directionality,tenant-id,original-client-ip,original-server-ip,custom-data\r\n"
                   "2009-05-01T05:03:02.123Z,10.0.0.5,client1,10.0.0.1,EXCH1,,,SMTP,DELIVER,1,<m1@tolvane.test>,"
                   "anna@tolvane.test;bert@tolvane.test,250,2048,2,,,\"Hello, world\",carl@tolvane.test,carl@tolvane.test,"
                   "2009-05-01T05:03:00.000Z,,,,,\r\n");
    home.WriteFile("Shares/EXCH1/D$/logs/w3svc1/u_ex090501.log",
                   "#Fields: date time cs-uri-stem cs-username c-ip cs-method\r\n"
                   "2009-05-01 10:00:00 /exchange/anna/Inbox/ TOLVANE\\anna 10.0.0.9 GET\r\n");
    home.WriteFile("Shares/EXCH1/D$/mdbdata/priv1.edb", QByteArray(4096, 'e'));
    home.WriteFile("Shares/EXCH1/D$/mdbdata/priv1.stm", QByteArray(1024, 's'));

    FakeMainFrame frame;
    frame.currentServer = "EXCH1";
    ServerSettings& d = frame.Settings();
    d.m_bLoaded = true;
    d.m_strSqlServerName = "(embedded)";
    d.m_strDatabaseName = database.Name();
    d.m_strExchangeServerName = "EXCH1";
    // A path local to the server, while the next one is in UNC form. Both lie on the same D$ share
    // of the fixture, so the scan has to resolve either form.
    d.m_strTrackingLogFolder = "D:\\logs\\tracking";
    d.m_strIisLogFolder = "\\\\EXCH1\\D$\\logs\\w3svc1";
    // A whole store record: path, store name, storage group, type and three limits, joined by
    // slashes, with "-" where a limit is not set.
    d.m_arrEdbFiles = QStringList{"\\\\EXCH1\\D$\\mdbdata\\priv1.edb/Mailbox Store (EXCH1)/First Storage Group/1/-/-/-"};
    d.m_arrStmFiles = QStringList{"\\\\EXCH1\\D$\\mdbdata\\priv1.stm"};

    // Answers stand in for a user: yes to a question, OK to a plain notice.
    SetMessageSink([](const MessageRequest& r) { return (r.style & MB_YESNO) ? IDYES : IDOK; });
    const QDateTime minute(QDate(2030, 1, 2), QTime(2, 30));
    CTaskSchedulingWiz wizard(QString(), &frame, nullptr);
    wizard.SetWizardMode();
    wizard.m_strDirectoryServer = QStringLiteral(TSN_LDIF_FIXTURE);
    wizard.exchangeGeneration = [] { return 0; };
    // Zero is the success code of a logon, so the made-up account and its password pass the run-as
    // page.
    wizard.checkLogon = [](const QString&, const QString&) { return DWORD(0); };
    // The hook runs in place of the dialog's own modal loop. It acts on whichever page is active
    // until the wizard has a result. Four steps are needed; the limit of 6 ends the loop if a page
    // refuses to move on.
    CDialog::SetModalHook([&](CDialog&) {
        for (int i = 0; i < 6 && wizard.result() == 0; ++i) {
            CWizardPage* page = wizard.GetActivePage();
            if (auto* p = dynamic_cast<CPage1*>(page)) {
                p->m_editName->setText("Nightly");
                wizard.PressNext();
            } else if (auto* p = dynamic_cast<CPage4*>(page)) {
                // Index 3 is the trigger that runs once, whose dialog then takes the date and
                // time.
                p->m_cboScheduleType->setCurrentIndex(3);
                p->OnSelChangeScheduleType();
                p->m_once->m_timeStart->setTime(minute.time());
                p->m_once->m_dateStart->setDate(minute.date());
                wizard.PressNext();
            } else if (auto* p = dynamic_cast<CPageCredentials*>(page)) {
                p->m_editUser->setText("TOLVANE\\scanner");
                p->m_editPassword->setText("pw");
                wizard.PressNext();
            } else {
                wizard.PressFinish();
            }
        }
        return wizard.result();
    });
    const int result = wizard.DoModal();
    // The hook refers to local variables of this test, so it is taken out before the first
    // assertion that could return early. The sink goes back to unattended answers for the same
    // stretch.
    CDialog::SetModalHook({});
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
    ASSERT_EQ(result, ID_WIZFINISH);

    // The program folder holds no program: the task starts the one that made it.
    EXPECT_EQ(QFileInfo(TaskApplication("Nightly")).canonicalFilePath(),
              QFileInfo(QStringLiteral(TESSARIN_BIN)).canonicalFilePath());
    // 02:29:30 still belongs to the minute before, so nothing is due. 02:30:03 is inside the
    // trigger's minute, and the seconds do not matter.
    EXPECT_EQ(LaunchDueTasks(home.Path(), minute.addSecs(-30)), 0);
    ASSERT_EQ(LaunchDueTasks(home.Path(), minute.addSecs(3)), 1);
    // The launcher returns once the task is started. The log and the table can be read only after
    // the scan has ended.
    ASSERT_TRUE(WaitForTaskEnd("Nightly")) << "the scheduled scan did not end";
    const QString log = QString::fromUtf8(home.ReadFile("ScheduleScanLogs/Nightly.log"));
    EXPECT_TRUE(log.endsWith("Scanning completed successfully.\r\n")) << log.toStdString();
    CMorvikDatabase db;
    ASSERT_EQ(db.Open(database.ConnectionString()), 1);
    QString rows;
    // The tracking log has a single DELIVER line, so a count of 2 shows that it was split by
    // recipient.
    ASSERT_TRUE(db.QueryValue("SELECT COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO", rows));
    EXPECT_EQ(rows, "2"); // two recipients
}

INSTANTIATE_TEST_SUITE_P(SettingsFile, ScanScheduleRun, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The name becomes part of the test's name, so it has to stay
                             // alphanumeric.
                             return info.param ? "WithSettingsFile" : "WithoutSettingsFile";
                         });
