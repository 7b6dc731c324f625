// The scheduled scan run: the schedule file, the scan without a window and the exit code.
#include "FakeScanDatabase.h"

#include "app/MainFrame.h"
#include "app/TessarinApp.h"
#include "data/Encryption.h"
#include "platform/win/IniFile.h"
#include "platform/win/Registry.h"
#include "platform/win/Utf16Text.h"
#include "scan/ScanFlags.h"
#include "app/ScanHost.h"
#include "support/TestHome.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE needs a function that returns void, and a failure leaves only this helper, so the
// calling test carries on. The old file is removed first so that a section left out of the new map
// can't survive from an earlier schedule at the same path.
void WriteSchedule(const QString& path, const QMap<QString, QMap<QString, QString>>& sections)
{
    QFile::remove(path);
    CIniFile ini(path, 0);
    for (auto s = sections.constBegin(); s != sections.constEnd(); ++s) {
        CIniSection* section = ini.AddSection(s.key());
        for (auto k = s.value().constBegin(); k != s.value().constEnd(); ++k)
            section->AddKey(k.key())->SetValue(k.value());
    }
    ASSERT_TRUE(ini.WriteIni());
}

// The full set of keys, returned by value so that a test can change its own copy. User name and
// password go in scrambled, and the reader is expected to give back the plain text. The password
// ends in a space to show that trailing blanks survive the round trip.
QMap<QString, QString> ScheduleInfo()
{
    return {{"PDCName", "pdc"},
            {"DCName", "dc"},
            {"ScanType", "FULL"},
            {"ScheduleName", "nightly"},
            {"SQLServerName", "(embedded)"},
            {"SQLAuthMode", "FALSE"},
            {"SQLLoginName", ""},
            {"SQLLoginPasword", ""},
            {"SQLDatabaseName", "Tessarin"},
            {"CurrentDomainCredential", "FALSE"},
            {"DomainUserName", ScrambleForStorage("CORP\\scan")},
            {"DomainUserPassword", ScrambleForStorage("secret pw ")},
            {"DomainName", "CORP"},
            {"ExchangeServerName", "SRV1"},
            {"CurrentExchangeCredential", "TRUE"},
            {"ExchangeUserName", ""},
            {"ExchangeUserPassword", ""}};
}

} // namespace

TEST(ScheduleFile, ValuesAndTheirExactWords)
{
    TestHome home;
    const QString path = home.Path() + "SchScan/a.ini";
    QDir().mkpath(home.Path() + "SchScan");
    QMap<QString, QString> info = ScheduleInfo();
    WriteSchedule(path, {{"ScheduleInfo", info},
                         {"LogPath", {{"MessageTrackingFileLocation", "D:\\logs"}, {"IISFileLocation", "D:\\w3"},
                                      {"ExchangeUserDN", "/o=Corp/cn=ex"}}},
                         {"InformationStoreEDBPath", {{"path0", "D:\\a.edb"}, {"path1", "D:\\b.edb"}}},
                         {"InformationStoreSTMPath", {{"other", "D:\\a.stm"}}}});
    ScanScheduleSettings s;
    ASSERT_TRUE(CMorvikTessarinApp::ReadScheduleScanSettings(path, s));
    EXPECT_EQ(s.strScanType, "FULL");
    // This flag is false for exactly "FALSE". The lower-case "false" further down is expected to
    // give true.
    EXPECT_FALSE(s.bSqlLogin);
    EXPECT_FALSE(s.bCurrentDomainAccount);
    EXPECT_TRUE(s.bCurrentExchangeAccount);
    EXPECT_EQ(s.strDomainUser, "CORP\\scan");
    EXPECT_EQ(s.strDomainPassword, "secret pw ");
    EXPECT_EQ(s.strTrackingLogFolder, "D:\\logs");
    EXPECT_EQ(s.arrEdbFiles, (QStringList{"D:\\a.edb", "D:\\b.edb"}));
    // The key in this section is "other" rather than "path0", so the STM list has to take a value
    // whatever its key is called.
    EXPECT_EQ(s.arrStmFiles, QStringList{"D:\\a.stm"});
    EXPECT_EQ(s.strDcName, "dc");

    // Only the exact words count.
    info["ScanType"] = "Incremental";
    info["ScanFromLast"] = "TRUE";
    info["SQLAuthMode"] = "false";
    info["CurrentExchangeCredential"] = "True";
    // The rewritten file has only the ScheduleInfo section, so the file lists and log folders have
    // to come back empty.
    WriteSchedule(path, {{"ScheduleInfo", info}});
    // A fresh struct is used because values left from the first read could hide a field that the
    // second read doesn't set.
    ScanScheduleSettings t;
    ASSERT_TRUE(CMorvikTessarinApp::ReadScheduleScanSettings(path, t));
    EXPECT_EQ(t.strScanType, "Incremental");
    EXPECT_EQ(t.strScanFromLast, ""); // read only after exactly "INCREMENTAL"
    EXPECT_TRUE(t.bSqlLogin);
    EXPECT_FALSE(t.bCurrentExchangeAccount);
    EXPECT_TRUE(t.arrEdbFiles.isEmpty());
    EXPECT_TRUE(t.strIisLogFolder.isEmpty());

    EXPECT_FALSE(CMorvikTessarinApp::ReadScheduleScanSettings(home.Path() + "SchScan/none.ini", t));
}

class ScheduledRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder D:\logs of server SRV1 is found here as Shares/SRV1/D$/logs. The file holds
        // one header line and one tab-separated record, which is why a successful scan is expected
        // to write exactly one row.
        home.WriteFile("Shares/SRV1/D$/logs/20090501.log",
                       "# Message Tracking Log File\r\n"
                       "2009-5-1\t10:0:16 GMT\tip\tclient1\t-\tSRV1\tip\tanna@corp.example\t1028\t<m1>\t0\t0\t"
                       "2048\t1\t-\t0\tv\t-\tHello\tbert@corp.example\t\r\n");
        QDir().mkpath(home.Path() + "SchScan");
        GetScanServices().getExchangeGeneration = [](int&) { return 0; };
        GetScanServices().enumerateGroups = [](const QString&, const QString&, const QString&, const QString&,
                                               QStringList&, QStringList&) { return true; };
        GetScanServices().enumerateMailboxUsers = [](const ServerSettings&, QStringList&, QStringList&, QStringList&,
                                                      QStringList&) {
            return 0;
        };
        // The caller owns the database, so a test can't inspect it after the run; the whenGone
        // callback copies the row count into the fixture instead. openError is read when the
        // factory is called, so it must be set before RunSchedule.
        SetScanDatabaseFactory([this]() -> std::unique_ptr<IScanDatabase> {
            auto db = std::make_unique<CFakeScanDatabase>();
            db->openError = openError;
            db->whenGone = [this](const CFakeScanDatabase& gone) {
                written = gone.Rows(ScanSql::kInsertMsgLogInfo).size();
            };
            return db;
        });
    }
    // The factory, services, command line and server name are global and would leak into later
    // tests. The factory also captures this fixture, so it must be dropped before the fixture is
    // destroyed.
    void TearDown() override
    {
        SetScanDatabaseFactory({});
        GetScanServices() = DefaultScanServices();
        theApp.SetCommandLine({QStringLiteral("tessarin")});
        g_strExchangeServer.clear();
    }
    // The schedule is chosen by an argument of "^" plus its name, such as "^nightly". InitInstance
    // has to return false, meaning no message loop follows, and the result is then taken from
    // ExitInstance. Resetting written keeps a count from an earlier run in the same test out of
    // this one.
    int RunSchedule(const QString& name)
    {
        theApp.SetCommandLine({"tessarin", "^" + name});
        written = 0;
        EXPECT_FALSE(theApp.InitInstance());
        return theApp.ExitInstance();
    }
    // Empty parts are skipped so that the line end after the final message doesn't make an empty
    // last entry; last() is then the final message.
    QStringList LogLines(const QString& name) const
    {
        return QString::fromUtf8(home.ReadFile("ScheduleScanLogs/" + name + ".log")).split("\r\n", Qt::SkipEmptyParts);
    }

    TestHome home;
    QString openError;
    qsizetype written = 0;
};

TEST_F(ScheduledRunTest, ASuccessfulScanEndsWithZero)
{
    WriteSchedule(home.Path() + "SchScan/nightly.ini",
                  {{"ScheduleInfo", ScheduleInfo()}, {"LogPath", {{"MessageTrackingFileLocation", "D:\\logs"}}}});
    EXPECT_EQ(RunSchedule("nightly"), 0);
    EXPECT_EQ(written, 1);
    const QStringList log = LogLines("nightly");
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), "Schedular started successfully.");
    EXPECT_TRUE(log.contains("Log on sql server"));
    EXPECT_TRUE(log.contains("Insert Msg log file info."));
    EXPECT_EQ(log.last(), "Scanning completed successfully.");
    EXPECT_EQ(g_strExchangeServer, "SRV1");
}

TEST_F(ScheduledRunTest, AFailedScanOrAMissingScheduleEndsWithOne)
{
    openError = "Cannot open database \"Tessarin\" requested by the login.";
    WriteSchedule(home.Path() + "SchScan/broken.ini", {{"ScheduleInfo", ScheduleInfo()}});
    EXPECT_EQ(RunSchedule("broken"), 1);
    const QStringList log = LogLines("broken");
    EXPECT_TRUE(log.contains(openError));
    EXPECT_EQ(log.last(), "Error occurred while scanning");

    EXPECT_EQ(RunSchedule("missing"), 1);
    // value(0) gives an empty string if the log has no lines, so the check fails instead of
    // reading out of range.
    EXPECT_TRUE(LogLines("missing").value(0).contains("was not found"));
}

TEST_F(ScheduledRunTest, AValueNeitherTheScheduleNorTheSettingsFileGivesEndsWithOne)
{
    const struct
    {
        const char* emptyKey;
        bool settingsFile; // SRV1.bin with a domain controller
        const char* lastLine;
    } cases[] = {
        {"ExchangeServerName", false, "gives no Exchange server (\"ExchangeServerName\")"},
        {"DCName", false, "gives no domain controller (\"DCName\")"},
        {"DCName", true, "Scanning completed successfully."},
    };
    for (const auto& c : cases) {
        // Each case starts without the settings file, so one written by an earlier case can't
        // supply the missing value.
        QFile::remove(home.Path() + "SRV1.bin");
        if (c.settingsFile) {
            // With 21 entries, join puts in 20 line breaks and the added one ends the last line.
            // Index 1 holds the domain controller and index 6 the server name.
            QStringList lines(21, QString());
            lines[1] = "dc.corp";
            lines[6] = "SRV1";
            home.WriteFile("SRV1.bin", EncodeUtf16Le(lines.join('\n') + '\n'));
        }
        QMap<QString, QString> info = ScheduleInfo();
        info[c.emptyKey] = QString();
        WriteSchedule(home.Path() + "SchScan/gap.ini",
                      {{"ScheduleInfo", info}, {"LogPath", {{"MessageTrackingFileLocation", "D:\\logs"}}}});
        // Only the case with a settings file can scan: the schedule leaves DCName empty and
        // "dc.corp" from SRV1.bin fills the gap.
        const bool scans = c.settingsFile;
        EXPECT_EQ(RunSchedule("gap"), scans ? 0 : 1) << c.emptyKey;
        const QStringList log = LogLines("gap");
        EXPECT_TRUE(log.value(log.size() - 1).contains(c.lastLine)) << log.join(" | ").toStdString();
        EXPECT_EQ(log.contains("Initializing scanning info."), scans) << c.emptyKey;
    }
}

TEST_F(ScheduledRunTest, AScanMakesNoWindowAndLeavesTheSettingsAsTheyWere)
{
    // Settings as an interactive run left them, the look not among them.
    WriteRegistryString(SettingsRegistryKey(), "SharesRoot", home.Path() + "Shares");
    const QByteArray settingsBefore = home.ReadFile("Registry.ini");
    // Without this check, two empty reads would compare equal at the end and prove nothing.
    ASSERT_FALSE(settingsBefore.isEmpty());
    QStringList windowsDuringScan;
    // Starts as true, the opposite of what is expected, so the test also fails if the scan never
    // reaches the callback below. The empty window list alone couldn't show that.
    bool frameDuringScan = true;
    GetScanServices().enumerateGroups = [&](const QString&, const QString&, const QString&, const QString&, QStringList&,
                                            QStringList&) {
        frameDuringScan = GetMainFrame() != nullptr;
        for (const QWidget* w : QApplication::topLevelWidgets())
            windowsDuringScan << QString::fromLatin1(w->metaObject()->className());
        return true;
    };
    WriteSchedule(home.Path() + "SchScan/nightly.ini",
                  {{"ScheduleInfo", ScheduleInfo()}, {"LogPath", {{"MessageTrackingFileLocation", "D:\\logs"}}}});
    EXPECT_EQ(RunSchedule("nightly"), 0);
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(frameDuringScan);
    EXPECT_EQ(windowsDuringScan, QStringList());
    EXPECT_EQ(home.ReadFile("Registry.ini"), settingsBefore);
    EXPECT_EQ(LogLines("nightly").value(LogLines("nightly").size() - 1), "Scanning completed successfully.");
}
