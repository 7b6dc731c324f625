#include "platform/tasks/Crontab.h"

#include "platform/tasks/ProgramName.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/win/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace {

constexpr int kCrontabTimeoutMs = 15000;

QString CrontabCommand()
{
    const QString command = GetRegistryString(SettingsRegistryKey(), QStringLiteral("TaskCrontabCommand")).trimmed();
    return command.isEmpty() ? QStringLiteral("crontab") : command;
}

QString ShellQuoted(QString text)
{
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    text.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The table as "crontab -l" gives it; a user without a table has an empty one.
bool ReadTable(const QString& command, QString& table)
{
    QProcess p;
    p.start(command, {QStringLiteral("-l")});
    if (!p.waitForFinished(kCrontabTimeoutMs) || p.exitStatus() != QProcess::NormalExit)
        return false;
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    if (p.exitCode() != 0) {
        if (!QString::fromLocal8Bit(p.readAllStandardError()).contains(QLatin1String("no crontab for")))
            return false;
        table.clear();
        return true;
    }
    table = out;
    return true;
}

bool WriteTable(const QString& command, const QString& table)
{
    QProcess p;
    p.start(command, {QStringLiteral("-")});
    if (!p.waitForStarted(kCrontabTimeoutMs))
        return false;
    p.write(table.toLocal8Bit());
    p.closeWriteChannel();
    return p.waitForFinished(kCrontabTimeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

QString LauncherPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(LauncherExecutableName());
}

QString LauncherCronLine(const QString& launcher, const QString& programFolder)
{
    for (const QString& s : {launcher, programFolder})
        if (s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')))
            return {};
    return QStringLiteral("* * * * * ") + ShellQuoted(launcher) + QLatin1Char(' ') + ShellQuoted(programFolder);
}

HRESULT EnsureLauncherCronLine(const QString& programFolder)
{
    const QString line = LauncherCronLine(LauncherPath(), programFolder);
    if (line.isEmpty())
        return E_INVALIDARG;
    const QString command = CrontabCommand();
    QString table;
    if (!ReadTable(command, table))
        return SCHED_E_SERVICE_NOT_RUNNING;
    if (table.split(QLatin1Char('\n')).contains(line))
        return S_OK;
    if (!table.isEmpty() && !table.endsWith(QLatin1Char('\n')))
        table += QLatin1Char('\n');
    table += line + QLatin1Char('\n');
    return WriteTable(command, table) ? S_OK : SCHED_E_SERVICE_NOT_RUNNING;
}
