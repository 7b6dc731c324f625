/*
 * Checks how the program finds its folders, settings and shares. A TestHome stands in for the
 * module folder, and the registry functions, host aliases and path mapping all work from what lies
 * in it, above all Registry.ini; a test therefore makes its TestHome before it reads or writes a
 * setting. The last test is of another kind: it searches the program's own sources for settings
 * that are read and compares them with the README.
 */
#include "platform/win/DiskSpace.h"
#include "platform/win/HostAliases.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/Registry.h"
#include "platform/win/RegistryFile.h"
#include "platform/win/UncPath.h"
#include "platform/win/Utf16Text.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(ModuleFolder, FollowsTessarinHomeWithATrailingSeparator)
{
    TestHome home;
    EXPECT_EQ(GetModuleFolder(), home.Path());
    EXPECT_TRUE(GetModuleFolder().endsWith(QLatin1Char('/')));
}

// A folder made inside another (a test database inside a test's folder) gives the outer one
// back when it goes, so later writes do not land beside the test program.
TEST(ModuleFolder, AnInnerTestFolderGivesTheOuterOneBack)
{
    // May be any folder, depending on how the tests are run; what counts is that the same one is
    // back once both homes are gone.
    const QString before = GetModuleFolder();
    {
        TestHome outer;
        {
            TestHome inner;
            EXPECT_EQ(GetModuleFolder(), inner.Path());
        }
        EXPECT_EQ(GetModuleFolder(), outer.Path());
    }
    EXPECT_EQ(GetModuleFolder(), before);
}

TEST(Registry, ValuesRoundTripAndDefaultsApplyWhenMissing)
{
    TestHome home;
    // The new home holds no value yet, so the caller's default comes back.
    EXPECT_EQ(GetRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), 214), 214);
    EXPECT_TRUE(WriteRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), 216));
    EXPECT_EQ(GetRegistryInt(WorkspaceRegistryKey(), QStringLiteral("applicationlook"), 214), 216);
    EXPECT_TRUE(WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SharesRoot"), QStringLiteral("/srv/shares")));
    // Writing to the Settings key must leave the Workspace value in the same file as it was.
    EXPECT_EQ(GetRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), 214), 216);
    EXPECT_EQ(GetRegistryString(SettingsRegistryKey(), QStringLiteral("SharesRoot")), QStringLiteral("/srv/shares"));
}

TEST(Registry, ReadsTheKeyPathsAsUsersWriteThemAndAsEarlierVersionsWroteThem)
{
    // directory and dc1 are the values expected from the lookups. A host without an alias resolves
    // to itself, hence "DC1" in the rows that have no Hosts section or whose file cannot be used.
    // The last row has a correct section name but is stored as UTF-8, and none of its values are
    // found.
    struct Case { const char* text; bool utf16; const char* directory; const char* dc1; bool problem; };
    const Case cases[] = {
        {"[Software\\Tolvane Tessarin\\Settings]\nDefaultDirectoryServer=dir.ldif\n"
         "[Software\\Tolvane Tessarin\\Hosts]\nDC1=dc1.example.com\n", true, "dir.ldif", "dc1.example.com", false},
        {"[HKEY_CURRENT_USER\\Software\\Tolvane Tessarin\\Settings]\nDefaultDirectoryServer=old.ldif\n", true, "old.ldif", "DC1", false},
        // Where both forms hold a value, the one the user wrote wins.
        {"[HKEY_CURRENT_USER\\Software\\Tolvane Tessarin\\Settings]\nDefaultDirectoryServer=old.ldif\n"
         "[software\\tolvane tessarin\\settings]\nDefaultDirectoryServer=new.ldif\n", true, "new.ldif", "DC1", false},
        {"[Settings]\nDefaultDirectoryServer=dir.ldif\n", true, "", "DC1", true},
        {"[Software\\Tolvane Tessarin\\Settings]\nDefaultDirectoryServer=dir.ldif\n", false, "", "DC1", true},
    };
    for (const Case& c : cases) {
        // A home for each row, so that no row sees the Registry.ini of the one before.
        TestHome home;
        const QString text = QString::fromLatin1(c.text);
        const QString path = home.WriteFile(QStringLiteral("Registry.ini"), c.utf16 ? EncodeUtf16Le(text) : text.toUtf8());
        EXPECT_EQ(GetRegistryString(SettingsRegistryKey(), QStringLiteral("DefaultDirectoryServer")), QString::fromLatin1(c.directory)) << c.text;
        EXPECT_EQ(ResolveHostAlias(QStringLiteral("DC1")), QString::fromLatin1(c.dc1)) << c.text;
        CIniFile ini(path, 1);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // Takes the raw bytes beside the parsed file. The two bad rows must be told apart: the
        // bare [Settings] section is a problem too, but not one of encoding.
        const QString problem = RegistryFileProblem(ini, f.readAll());
        EXPECT_EQ(problem.isEmpty(), !c.problem) << c.text;
        EXPECT_EQ(problem.contains(QLatin1String("not UTF-16")), !c.utf16) << c.text;
    }
    // A value the program writes goes where the user would write it, replacing an older copy.
    TestHome home;
    home.WriteFile(QStringLiteral("Registry.ini"),
                   EncodeUtf16Le(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Tolvane Tessarin\\Workspace]\nApplicationLook=216\n")));
    EXPECT_EQ(GetRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), 214), 216);
    EXPECT_TRUE(WriteRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), 217));
    // The whole file is compared, which shows that the old section has gone together with its
    // heading and not just its value.
    EXPECT_EQ(DecodeUtf16Le(home.ReadFile(QStringLiteral("Registry.ini"))),
              QStringLiteral("[Software\\Tolvane Tessarin\\Workspace]\nApplicationLook=217\n"));
}

TEST(UncPath, MapsBelowTheSharesRootMatchingCaseOfExistingFolders)
{
    TestHome home;
    // The mixed case of these folders is what the lower-case paths below must be matched to.
    home.WriteFile(QStringLiteral("Shares/EXCH01/Logs$/Tracking/20261201.log"), "x");
    const QString root = home.Path() + QStringLiteral("Shares");
    // No SharesRoot is set in this home, so the default applies: the Shares folder inside it.
    EXPECT_EQ(GetSharesRoot(), root);
    struct Case { const char* in; const char* host; const char* out; };
    const Case cases[] = {
        {"\\\\exch01\\logs$\\tracking\\20261201.LOG", "", "/EXCH01/Logs$/Tracking/20261201.log"},
        {"\\\\exch01\\logs$\\new\\x.log", "", "/EXCH01/Logs$/new/x.log"},
        {"D:\\Exchsrvr\\mdbdata", "exch01", "/EXCH01/D$/Exchsrvr/mdbdata"},
    };
    // Parts that exist take their spelling from the disk; from the first missing one on, the path
    // stays as written, as in "new/x.log". A drive path needs the host beside it: D: on exch01
    // becomes the share D$ below EXCH01.
    for (const Case& c : cases)
        EXPECT_EQ(ToLocalPath(QString::fromLatin1(c.in), QString::fromLatin1(c.host)), root + QString::fromLatin1(c.out)) << c.in;
    // A relative path without a host belongs to the module folder, not to the shares root.
    EXPECT_EQ(ToLocalPath(QStringLiteral("Settings\\MailSettings.ini")), home.Path() + QStringLiteral("Settings/MailSettings.ini"));
    EXPECT_EQ(UncHost(QStringLiteral("\\\\exch01\\c$")), QStringLiteral("exch01"));
}

TEST(DiskSpace, ReportsTheFreeBytesOfAnExistingFolder)
{
    EXPECT_TRUE(GetDiskFreeBytes(QDir::tempPath()).has_value());
    // A missing folder gives no value at all, which keeps it distinct from a full disk with 0
    // bytes free.
    EXPECT_FALSE(GetDiskFreeBytes(QStringLiteral("/no/such/folder/anywhere")).has_value());
}

// Every setting the program reads from Registry.ini is in the README's table of settings, so
// that a user who reads the README can set it.
TEST(Registry, TheReadmeTablesEverySettingTheProgramReads)
{
    const QString source = QStringLiteral(TSN_SOURCE_DIR);
    QFile readme(source + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype table = text.indexOf(QStringLiteral("\n## Settings"));
    ASSERT_GE(table, 0);
    // The search starts at table + 1 so that it does not find the Settings heading itself.
    // Headings of a deeper level do not end the section, since the pattern wants a space right
    // after the two signs.
    const QString settings = text.mid(table, text.indexOf(QStringLiteral("\n## "), table + 1) - table);

    // A read names its value by a literal after the key: GetRegistryInt(key, QStringLiteral("SmbPort"), 0).
    static const QRegularExpression read(QString::fromLatin1(R"re(GetRegistry(?:String|Int)\([^;]*?QStringLiteral\("(\w+)"\))re"));
    QStringList missing;
    int keys = 0;
    QDirIterator files(source, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = path.mid(source.size() + 1);
        // Settings read only by tests or benchmarks need no entry. "build" has no slash, so that
        // folders such as build-debug are left out too.
        if (relative.startsWith(QLatin1String("tests/")) || relative.startsWith(QLatin1String("bench/")) ||
            relative.startsWith(QLatin1String("build")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        // The pattern cannot cross a semicolon, so a match stays within one statement, though it
        // may span several lines. Capture 1 is the value's name: SharesRoot for
        // GetRegistryString(SettingsRegistryKey(), QStringLiteral("SharesRoot")).
        for (const QRegularExpressionMatch& m : read.globalMatch(QString::fromUtf8(file.readAll()))) {
            ++keys;
            // The backquotes make the whole name count: `SmbPort` in the table would not satisfy a
            // setting called Port.
            if (!settings.contains(QLatin1Char('`') + m.captured(1) + QLatin1Char('`')))
                missing << m.captured(1) + QStringLiteral(" (") + relative + QLatin1Char(')');
        }
    }
    // Without this a pattern that no longer matches anything would leave the list of missing names
    // empty and the test would pass. Reads are counted, not distinct names.
    EXPECT_GT(keys, 20);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
}
