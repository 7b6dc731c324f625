// A scheduled scan of a fixture program folder into the embedded database: the settings file,
// the scan schedule, the server's shares (logs, store files, registry) and the directory's
// offline backend. TZ is Europe/Berlin.
#include "app/TessarinApp.h"
#include "platform/win/IniFile.h"
#include "data/MorvikDatabase.h"
#include "platform/win/Utf16Text.h"
#include "platform/sqlserver/EmbeddedTestDatabase.h"
#include "app/ScanHost.h"
#include "data/Encryption.h"
#include "platform/win/Registry.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const QString kLdif = QStringLiteral(TSN_LDIF_FIXTURE);

QByteArray Gen1Log()
{
    QByteArray log = "#Software: Microsoft Exchange Server\r\n#Version: 8.0.0.0\r\n#Log-type: Message Tracking Log\r\n"
                     "#Fields: date-time,client-ip,client-hostname,server-ip,server-hostname,source-context,connector-id,"
                     "source,event-id,internal-message-id,message-id,recipient-address,recipient-status,total-bytes,"
                     "recipient-count,related-recipient-address,reference,message-subject,sender-address,return-path,"
                     "message-info,directionality,tenant-id,original-client-ip,original-server-ip,custom-data\r\n";
    log += "2009-05-01T05:03:02.123Z,10.0.0.5,client1,10.0.0.1,EXCH1,,,SMTP,DELIVER,1,<m1@tolvane.test>,"
           "anna@tolvane.test;bert@tolvane.test,250,2048,2,,,\"Hello, world\",carl@tolvane.test,carl@tolvane.test,"
           "2009-05-01T05:03:00.000Z,,,,,\r\n";
    log += "2009-05-01T22:30:00.000Z,10.0.0.5,client1,10.0.0.1,EXCH1,,,SMTP,SEND,2,<m2@tolvane.test>,"
           "dora@example.org,250,4096,1,,,Late,anna@tolvane.test,anna@tolvane.test,,,,,,\r\n";
    return log;
}

class EmbeddedScheduledScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetScanServices() = DefaultScanServices();
        // The registered server's settings file: line 2 the directory, line 7 the server.
        QStringList lines(21, QString());
        lines[1] = kLdif;
        lines[2] = "true";
        lines[6] = "EXCH1";
        lines[11] = "(embedded)";
        lines[15] = "Tessarin";
        home.WriteFile("EXCH1.bin", EncodeUtf16Le(lines.join('\n') + '\n'));
        QDir().mkpath(home.Path() + "Shares/EXCH1");
        QDir().mkpath(home.Path() + "SchScan");
        {
            CIniFile registry(home.Path() + "Shares/EXCH1/registry.ini", 0);
            registry.AddSection("HKLM\\SOFTWARE\\Microsoft\\Exchange\\v8.0");
            ASSERT_TRUE(registry.WriteIni());
        }
        home.WriteFile("Shares/EXCH1/D$/logs/tracking/MSGTRK20090501-1.LOG", Gen1Log());
        home.WriteFile("Shares/EXCH1/D$/logs/w3svc1/u_ex090501.log",
                       "#Fields: date time cs-uri-stem cs-username c-ip cs-method\r\n"
                       "2009-05-01 10:00:00 /exchange/anna/Inbox/ TOLVANE\\anna 10.0.0.9 GET\r\n");
        home.WriteFile("Shares/EXCH1/D$/mdbdata/priv1.edb", QByteArray(4096, 'e'));
        home.WriteFile("Shares/EXCH1/D$/mdbdata/priv1.stm", QByteArray(1024, 's'));
        WriteSchedule("nightly", "Tessarin");
        WriteSchedule("lost", "Nowhere");
    }
    void TearDown() override
    {
        theApp.SetCommandLine({QStringLiteral("tessarin")});
        g_strExchangeServer.clear();
    }
    // With an Exchange account the scan opens the mailboxes with it.
    void WriteSchedule(const QString& name, const QString& database, const QString& exchangeUser = {},
                       const QString& exchangePassword = {})
    {
        CIniFile ini(home.Path() + "SchScan/" + name + ".ini", 0);
        CIniSection* info = ini.AddSection("ScheduleInfo");
        const QList<QPair<QString, QString>> keys{
            {"PDCName", ""}, {"DCName", kLdif}, {"ScanType", "FULL"}, {"ScheduleName", name},
            {"SQLServerName", "(embedded)"}, {"SQLAuthMode", "FALSE"}, {"SQLLoginName", ""}, {"SQLLoginPasword", ""},
            {"SQLDatabaseName", database}, {"CurrentDomainCredential", "TRUE"}, {"DomainUserName", ""},
            {"DomainUserPassword", ""}, {"DomainName", ""}, {"ExchangeServerName", "EXCH1"},
            {"CurrentExchangeCredential", exchangeUser.isEmpty() ? "TRUE" : "FALSE"},
            {"ExchangeUserName", ScrambleForStorage(exchangeUser)}, {"ExchangeUserPassword", ScrambleForStorage(exchangePassword)}};
        for (const auto& k : keys)
            info->AddKey(k.first)->SetValue(k.second);
        CIniSection* logs = ini.AddSection("LogPath");
        logs->AddKey("MessageTrackingFileLocation")->SetValue("D:\\logs\\tracking");
        logs->AddKey("IISFileLocation")->SetValue("\\\\EXCH1\\D$\\logs\\w3svc1");
        logs->AddKey("ExchangeUserDN")->SetValue("");
        ini.AddSection("InformationStoreEDBPath")->AddKey("path0")->SetValue(
            "\\\\EXCH1\\D$\\mdbdata\\priv1.edb/Mailbox Store (EXCH1)/First Storage Group/1/-/-/-");
        ini.AddSection("InformationStoreSTMPath")->AddKey("path0")->SetValue("\\\\EXCH1\\D$\\mdbdata\\priv1.stm");
        ASSERT_TRUE(ini.WriteIni());
    }
    int Run(const QString& name)
    {
        theApp.SetCommandLine({"tessarin", "^" + name});
        EXPECT_FALSE(theApp.InitInstance());
        return theApp.ExitInstance();
    }
    QString Log(const QString& name) const { return QString::fromUtf8(home.ReadFile("ScheduleScanLogs/" + name + ".log")); }
    QString Value(const QString& sql)
    {
        CMorvikDatabase db;
        EXPECT_EQ(db.Open(database.ConnectionString()), 1);
        QString v;
        EXPECT_TRUE(db.QueryValue(sql, v)) << db.GetLastError().toStdString();
        return v;
    }
    QString Count(const QString& table) { return Value("SELECT COUNT(*) FROM " + table); }

    EmbeddedTestDatabase database;
    TestHome& home = database.Home();
};

} // namespace

TEST_F(EmbeddedScheduledScan, FillsTheTablesAndASecondScanOfTheDayAddsNoDuplicates)
{
    ASSERT_EQ(Run("nightly"), 0) << Log("nightly").toStdString();
    EXPECT_TRUE(Log("nightly").endsWith("Scanning completed successfully.\r\n"));
    EXPECT_EQ(Count("TOLVANE_TBL_SCAN_INFO"), "1");
    EXPECT_EQ(Count("TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"), "3"); // two recipients, then one
    EXPECT_EQ(Count("TOLVANE_TBL_IIS_LOG_FILE_INFO"), "1");
    EXPECT_EQ(Count("TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO"), "1");
    EXPECT_EQ(Value("SELECT INFO_STORE_SIZE FROM TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO"), "5120");
    EXPECT_EQ(Value("SELECT SCAN_LOG_SUBJECT FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_MSG_ID = '<m1@tolvane.test>'"),
              "Hello, world");
    // 22:30 UTC is the next day in Berlin.
    EXPECT_TRUE(Value("SELECT SCAN_LOG_ENTRY_DATE FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_MSG_ID = "
                      "'<m2@tolvane.test>'")
                    .startsWith("2009-05-02"));
    const QString groups = Value("SELECT COUNT(*) FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO WHERE "
                                 "IS_EXCHANGE_GROUP_MAIL_ADDRESS = 1");
    EXPECT_EQ(groups, "3");
    const QString addresses = Count("TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO");

    ASSERT_EQ(Run("nightly"), 0) << Log("nightly").toStdString();
    EXPECT_EQ(Count("TOLVANE_TBL_SCAN_INFO"), "1");
    EXPECT_EQ(Count("TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"), "3");
    EXPECT_EQ(Count("TOLVANE_TBL_IIS_LOG_FILE_INFO"), "1");
    EXPECT_EQ(Count("TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO"), "1");
    EXPECT_EQ(Count("TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO"), addresses);
}

TEST_F(EmbeddedScheduledScan, AMissingDatabaseEndsWithOneAndSaysWhy)
{
    EXPECT_EQ(Run("lost"), 1);
    const QString log = Log("lost");
    EXPECT_TRUE(log.contains("Nowhere")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("Error occurred while scanning\r\n")) << log.toStdString();
}

TEST_F(EmbeddedScheduledScan, StoresTheMailboxSizesThatTheMailServerGives)
{
    if (qEnvironmentVariable("TSN_IMAP_SERVER").isEmpty())
        GTEST_SKIP() << "TSN_IMAP_SERVER is not set: run the tests with tests/servers/with-servers.sh";
    // The Exchange server's mailboxes are those of the test mail server.
    const QString server = qEnvironmentVariable("TSN_IMAP_SERVER");
    WriteRegistryString(SettingsRegistryKey(), "MailboxHost", server.section(':', 0, 0));
    WriteRegistryInt(SettingsRegistryKey(), "MailboxPort", server.section(':', 1).toInt());
    WriteRegistryString(SettingsRegistryKey(), "MailboxCaCertFile", qEnvironmentVariable("TSN_IMAP_CACERT"));
    WriteSchedule("mailboxes", "Tessarin", qEnvironmentVariable("TSN_IMAP_ADMIN_USER"),
                  qEnvironmentVariable("TSN_IMAP_ADMIN_PASSWORD"));
    ASSERT_EQ(Run("mailboxes"), 0) << Log("mailboxes").toStdString();
    EXPECT_TRUE(Log("mailboxes").endsWith("Scanning completed successfully.\r\n"));
    // Carol's Inbox (4096 bytes) and Inbox Archive (1000): one row with both folders.
    EXPECT_EQ(Value("SELECT MAIL_BOX_SIZE FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO WHERE MAIL_BOX_NAME = 'Carol Clark'"),
              "5096");
    EXPECT_EQ(Value("SELECT MAIL_BOX_FOLDER_COUNT FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO WHERE MAIL_BOX_NAME = "
                    "'Carol Clark'"),
              "2");
    // Mailboxes the server does not open have no row; the ones it opens have one each.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO WHERE MAIL_BOX_NAME = "
                    "'Christopher Maximilian Longname'"),
              "0");
    EXPECT_EQ(Count("TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO"), "3"); // the administrator, Alice and Carol
}
