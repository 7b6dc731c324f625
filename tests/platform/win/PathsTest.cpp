#include "platform/win/DiskSpace.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/Registry.h"
#include "platform/win/UncPath.h"
#include "support/TestHome.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(ModuleFolder, FollowsTessarinHomeWithATrailingSeparator)
{
    TestHome home;
    EXPECT_EQ(GetModuleFolder(), home.Path());
    EXPECT_TRUE(GetModuleFolder().endsWith(QLatin1Char('/')));
}

TEST(Registry, ValuesRoundTripAndDefaultsApplyWhenMissing)
{
    TestHome home;
    EXPECT_EQ(GetRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), 214), 214);
    EXPECT_TRUE(WriteRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), 216));
    EXPECT_EQ(GetRegistryInt(WorkspaceRegistryKey(), QStringLiteral("applicationlook"), 214), 216);
    EXPECT_TRUE(WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SharesRoot"), QStringLiteral("/srv/shares")));
    EXPECT_EQ(GetRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), 214), 216);
    EXPECT_EQ(GetRegistryString(SettingsRegistryKey(), QStringLiteral("SharesRoot")), QStringLiteral("/srv/shares"));
}

TEST(UncPath, MapsBelowTheSharesRootMatchingCaseOfExistingFolders)
{
    TestHome home;
    home.WriteFile(QStringLiteral("Shares/EXCH01/Logs$/Tracking/20261201.log"), "x");
    const QString root = home.Path() + QStringLiteral("Shares");
    EXPECT_EQ(GetSharesRoot(), root);
    struct Case { const char* in; const char* host; const char* out; };
    const Case cases[] = {
        {"\\\\exch01\\logs$\\tracking\\20261201.LOG", "", "/EXCH01/Logs$/Tracking/20261201.log"},
        {"\\\\exch01\\logs$\\new\\x.log", "", "/EXCH01/Logs$/new/x.log"},
        {"D:\\Exchsrvr\\mdbdata", "exch01", "/EXCH01/D$/Exchsrvr/mdbdata"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToLocalPath(QString::fromLatin1(c.in), QString::fromLatin1(c.host)), root + QString::fromLatin1(c.out)) << c.in;
    EXPECT_EQ(ToLocalPath(QStringLiteral("Settings\\MailSettings.ini")), home.Path() + QStringLiteral("Settings/MailSettings.ini"));
    EXPECT_EQ(UncHost(QStringLiteral("\\\\exch01\\c$")), QStringLiteral("exch01"));
}

TEST(DiskSpace, ReportsTheFreeBytesOfAnExistingFolder)
{
    EXPECT_TRUE(GetDiskFreeBytes(QDir::tempPath()).has_value());
    EXPECT_FALSE(GetDiskFreeBytes(QStringLiteral("/no/such/folder/anywhere")).has_value());
}
