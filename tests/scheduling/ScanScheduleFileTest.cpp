// The scan-schedule file as the wizard's finish writes it, byte layout and all, and read back
// as the scheduled scan reads it.
#include "data/Encryption.h"
#include "platform/win/IniFile.h"
#include "platform/win/Utf16Text.h"
#include "scheduling/ScanScheduleFile.h"
#include "support/TestHome.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty list, so the comparisons fail with a readable
// difference instead of a crash.
QStringList Lines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = DecodeUtf16Le(f.readAll()).split(QLatin1Char('\n'));
    // The file ends in a line feed, so the split leaves an empty last element. Dropping it makes
    // the size the count of real lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The fields not set here keep their defaults, which the first test expects to come out as current
// accounts (TRUE), no SQL authentication (FALSE) and no stores.
ScanScheduleState FullScan()
{
    ScanScheduleState s;
    s.m_nScanType = 1;
    s.m_strScheduleName = "Nightly";
    s.m_strPrimaryDC = "DC1";
    s.m_strDirectoryServer = "DC2";
    s.m_strSqlServer = "(embedded)";
    s.m_strDatabase = "Tolvane";
    s.m_strExchangeServer = "EXCH1";
    return s;
}

QString Value(const QString& path, const char* section, const char* key)
{
    // Opened with 1 for reading; the tests that go on to call WriteIni pass 0.
    CIniFile ini(path, 1);
    const CIniSection* s = ini.GetSection(QLatin1String(section));
    // The marker tells a missing section apart from a key whose value is empty.
    return s ? s->GetKeyValue(QLatin1String(key)) : QStringLiteral("<no section>");
}

} // namespace

TEST(ScanScheduleFile, FullScanWithCurrentAccountsAndNoStoresHasEveryKeyInOrder)
{
    TestHome home;
    const QString path = ScanScheduleFolder() + "/Nightly.ini";
    ASSERT_TRUE(WriteScanScheduleFile(path, FullScan()));
    // The whole list is compared, so order and spelling of the keys both count. Unset values still
    // get their "Key=" line, and both store sections are written even with no stores. A full scan
    // has no ScanFromLast or ScanFromDate line.
    EXPECT_EQ(Lines(path), (QStringList{
                               "[ScheduleInfo]", "PDCName=DC1", "DCName=DC2", "ScanType=FULL", "ScheduleName=Nightly",
                               "SQLServerName=(embedded)", "SQLAuthMode=FALSE", "SQLLoginName=", "SQLLoginPasword=",
                               "SQLDatabaseName=Tolvane", "CurrentDomainCredential=TRUE", "DomainUserName=",
                               "DomainUserPassword=", "DomainName=", "ExchangeServerName=EXCH1",
                               "CurrentExchangeCredential=TRUE", "ExchangeUserName=", "ExchangeUserPassword=",
                               "[LogPath]", "MessageTrackingFileLocation=", "IISFileLocation=", "ExchangeUserDN=",
                               "[InformationStoreEDBPath]", "[InformationStoreSTMPath]"}));
    // UTF-16LE without a byte order mark: '[' and 'S' take two bytes apiece. The length 4 has to
    // be given, because the text would otherwise end at its first zero byte.
    EXPECT_TRUE(home.ReadFile("SchScan/Nightly.ini").startsWith(QByteArray("[\0S\0", 4)));
    // Equality also rules out group, other and execute bits. Qt reports the User bits for the
    // account running the test, here the same as the owner.
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QFile::permissions(ScanScheduleFolder()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST(ScanScheduleFile, IncrementalFormsAndSpecificAccountsScrambled)
{
    TestHome home;
    const QString path = ScanScheduleFolder() + "/Nightly.ini";
    ScanScheduleState s = FullScan();
    s.m_nScanType = 2;
    s.m_bScanFromLast = 1;
    s.m_strScanFromDate = "2010-03-07"; // ignored after TRUE
    ASSERT_TRUE(WriteScanScheduleFile(path, s));
    QStringList lines = Lines(path);
    // Index 0 is the section header and 1 and 2 are the two server names, so the scan type is at
    // 3. The date line stays, but empty.
    EXPECT_EQ(lines.mid(3, 3), (QStringList{"ScanType=INCREMENTAL", "ScanFromLast=TRUE", "ScanFromDate="}));

    // The date set above is still in s, and with the flag now 0 it must reach the file.
    s.m_bScanFromLast = 0;
    s.m_bSqlAuthentication = TRUE;
    s.m_strSqlLogin = "sa";
    s.m_strSqlPassword = "x;Database=master";
    s.m_bCurrentDomainAccount = FALSE;
    s.m_strDomainUser = "QA";
    s.m_strDomainPassword = "PASS";
    s.m_strDomain = "CORP";
    s.m_bCurrentExchangeAccount = FALSE;
    s.m_strExchangeUser = "jdoe"; // scrambles to a text with a line feed
    s.m_strExchangePassword = "Agnes";
    s.m_strTrackingLogFolder = "\\\\EXCH1\\C$\\Logs";
    // The empty entry in the middle must keep its number as "path1=", so that the third path stays
    // path2.
    s.m_arrEdbPaths = QStringList{"D:\\a.edb", "", "D:\\c.edb"};
    s.m_arrStmPaths = QStringList{"D:\\a.stm"};
    ASSERT_TRUE(WriteScanScheduleFile(path, s));
    lines = Lines(path);
    EXPECT_EQ(lines.mid(3, 3), (QStringList{"ScanType=INCREMENTAL", "ScanFromLast=FALSE", "ScanFromDate=2010-03-07"}));
    // User name and password are stored scrambled ("QA" becomes "e,"), while the domain stays
    // readable.
    EXPECT_TRUE(lines.contains("DomainUserName=e,"));
    EXPECT_TRUE(lines.contains("DomainUserPassword=d,6#"));
    EXPECT_TRUE(lines.contains("DomainName=CORP"));
    EXPECT_TRUE(lines.contains("SQLAuthMode=TRUE"));
    // The full scan's 24 lines, plus 2 for the incremental form, 3 EDB paths and 1 STM path make
    // 30.
    EXPECT_EQ(lines.size(), 30) << "a scrambled line feed split a line";
    EXPECT_EQ(lines.mid(24), (QStringList{"[InformationStoreEDBPath]", "path0=D:\\a.edb", "path1=", "path2=D:\\c.edb",
                                          "[InformationStoreSTMPath]", "path0=D:\\a.stm"}));
    // Read back as the scheduled scan reads it.
    const struct { const char* key; const char* clear; } secrets[] = {
        {"SQLLoginName", "sa"}, {"SQLLoginPasword", "x;Database=master"}, {"DomainUserName", "QA"},
        {"DomainUserPassword", "PASS"}, {"ExchangeUserName", "jdoe"}, {"ExchangeUserPassword", "Agnes"}};
    for (const auto& secret : secrets)
        EXPECT_EQ(UnscrambleFromStorage(Value(path, "ScheduleInfo", secret.key)), QString(secret.clear)) << secret.key;
    EXPECT_EQ(Value(path, "LogPath", "MessageTrackingFileLocation"), "\\\\EXCH1\\C$\\Logs");
}

TEST(ScanScheduleFile, AReplacedScheduleKeepsNothingOfTheOldOne)
{
    TestHome home;
    const QString path = ScanScheduleFolder() + "/Nightly.ini";
    ScanScheduleState old = FullScan();
    old.m_nScanType = 2;
    old.m_bScanFromLast = 1;
    old.m_arrEdbPaths = QStringList{"a", "b", "c"};
    ASSERT_TRUE(WriteScanScheduleFile(path, old));
    // A section the writer does not know, added by hand. If the next write merged into the old
    // file instead of replacing it, this section, the incremental lines and path1 would survive.
    CIniFile extra(path, 0);
    extra.AddSection("Other")->AddKey("x")->SetValue("1");
    ASSERT_TRUE(extra.WriteIni());

    ScanScheduleState now = FullScan();
    now.m_arrEdbPaths = QStringList{"z"};
    ASSERT_TRUE(WriteScanScheduleFile(path, now));
    const QStringList lines = Lines(path);
    // Joined into one text, so the key is found whatever its value; the checks below match whole
    // lines.
    EXPECT_FALSE(lines.join('|').contains("ScanFromLast"));
    EXPECT_FALSE(lines.contains("path1=b"));
    EXPECT_FALSE(lines.contains("[Other]"));
    EXPECT_TRUE(lines.contains("path0=z"));
}
