// The README's first steps, taken as a new user takes them: its commands run in the order
// written in a clone that was never built, the build that scripts/run.sh starts, and what the
// README says of the files the program writes.

#include "platform/win/HostAliases.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/Registry.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString SourceFile(const QString& relative)
{
    QFile file(QStringLiteral(TSN_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The indented command block that follows the paragraph which ends with `lead`.
QString CommandBlockAfter(const QString& readme, const QString& lead)
{
    const qsizetype at = readme.indexOf(lead);
    if (at < 0)
        return {};
    QStringList commands;
    const QStringList lines = readme.mid(at).split(QLatin1Char('\n'));
    qsizetype i = 1;
    while (i < lines.size() && !lines[i].startsWith(QLatin1String("    ")))
        ++i;
    for (; i < lines.size() && lines[i].startsWith(QLatin1String("    ")); ++i)
        commands << lines[i].mid(4);
    return commands.join(QLatin1Char('\n'));
}

} // namespace

// The example that names the directory and a server writes its file before anything was built.
TEST(ReadmeSteps, TheRegistryExampleWorksInACloneThatWasNeverBuilt)
{
    const QString readme = SourceFile(QStringLiteral("README.md"));
    const QString commands = CommandBlockAfter(readme, QStringLiteral("For example, written as UTF-16"));
    ASSERT_TRUE(commands.contains(QLatin1String("Registry.ini"))) << commands.toStdString();

    TestHome clone; // a fresh clone: no build/ folder yet
    ASSERT_FALSE(QDir(clone.Path() + QStringLiteral("build")).exists());
    QProcess shell;
    shell.setWorkingDirectory(clone.Path());
    shell.start(QStringLiteral("bash"), {QStringLiteral("-euo"), QStringLiteral("pipefail"), QStringLiteral("-c"), commands});
    ASSERT_TRUE(shell.waitForFinished(30000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().constData();

    // The program reads it as its settings: the program folder is build/bin/.
    const QByteArray previous = qgetenv("TESSARIN_HOME");
    SetModuleFolderOverride(clone.Path() + QStringLiteral("build/bin"));
    EXPECT_EQ(GetRegistryString(SettingsRegistryKey(), QStringLiteral("DefaultDirectoryServer")),
              QStringLiteral("/srv/ad/corp.ldif"));
    EXPECT_EQ(GetRegistryString(HostAliasesRegistryKey(), QStringLiteral("EXCH1")), QStringLiteral("10.0.0.5"));
    qputenv("TESSARIN_HOME", previous);
}

// The first start builds the programs and what they start, none of the tests or benchmarks.
TEST(ReadmeSteps, RunBuildsTheProgramsOnly)
{
    if (!QFile::exists(QStringLiteral(TSN_BINARY_DIR "/build.ninja")))
        GTEST_SKIP() << "the build folder was not made by Ninja, whose build graph this test reads";
    const QString run = SourceFile(QStringLiteral("scripts/run.sh"));
    static const QRegularExpression build(QStringLiteral("^scripts/build\\.sh(.*)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = build.match(run);
    ASSERT_TRUE(m.hasMatch()) << run.toStdString();
    const QStringList targets = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_FALSE(targets.isEmpty()) << "scripts/run.sh builds every target";

    // Every command the build of those targets runs, built already or not.
    QProcess ninja;
    ninja.start(QStringLiteral("ninja"), QStringList{QStringLiteral("-C"), QStringLiteral(TSN_BINARY_DIR),
                                                     QStringLiteral("-t"), QStringLiteral("commands")} + targets);
    ASSERT_TRUE(ninja.waitForFinished(60000));
    ASSERT_EQ(ninja.exitCode(), 0) << ninja.readAllStandardError().constData();
    const QStringList commands = QString::fromUtf8(ninja.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList tests;
    for (const QString& command : commands)
        if (command.contains(QLatin1String("/tests/")) || command.contains(QLatin1String("/bench/")))
            tests << command.left(120);
    EXPECT_TRUE(tests.isEmpty()) << tests.size() << " commands build tests or benchmarks, as "
                                 << tests.value(0).toStdString();
    for (const char* program : {" -o bin/tessarin ", " -o bin/libvolmira.so ", " -o bin/kandrel ", " -o bin/tessarin-launcher "})
        EXPECT_FALSE(commands.filter(QLatin1String(program)).isEmpty()) << program;
}

// What the README says a CSV export is, the export writes (the golden file of the export tests).
TEST(ReadmeSteps, TheReadmeSaysWhatACsvExportHolds)
{
    const QString readme = SourceFile(QStringLiteral("README.md"));
    const qsizetype at = readme.indexOf(QStringLiteral("A CSV export is"));
    ASSERT_GE(at, 0);
    const QString paragraph = readme.mid(at, readme.indexOf(QStringLiteral("\n\n"), at) - at);
    for (const char* said : {"UTF-16", "little-endian", "byte-order mark", "TAB", "CR LF", "header block"})
        EXPECT_TRUE(paragraph.contains(QLatin1String(said))) << said;

    QFile golden(QStringLiteral(TSN_EXPORT_GOLDEN_DIR "/analysis.csv"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray bytes = golden.readAll();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.startsWith(QLatin1String("Tolvane Tessarin\r\n")));
    EXPECT_LT(text.indexOf(QLatin1String("Reviewed by:")), text.indexOf(QLatin1String("Recipient\tSubject\t")));
}
