#include "platform/tasks/Crontab.h"

#include "platform/tasks/ProgramName.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/win/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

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

// Reads one word that ShellQuoted wrote, from `at`; false when the text holds none there.
bool ReadShellQuoted(const QString& text, qsizetype& at, QString& word)
{
    word.clear();
    if (at >= text.size() || text.at(at) != QLatin1Char('\''))
        return false;
    for (++at; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c == QLatin1Char('\'')) {
            if (text.mid(at, 4) != QLatin1String("'\\''")) {
                ++at;
                return true;
            }
            word += QLatin1Char('\'');
            at += 3;
        } else if (c == QLatin1Char('\\') && text.mid(at + 1, 1) == QLatin1String("%")) {
            word += QLatin1Char('%');
            ++at;
        } else {
            word += c;
        }
    }
    return false;
}

QString SameFolder(const QString& folder)
{
    return QDir::cleanPath(folder);
}

// Starts the crontab command with its messages in English: whether a user has no table is told
// only by its words, and a translated cron would say it in the user's language.
void StartCrontab(QProcess& p, const QString& command, const QString& argument)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.remove(QStringLiteral("LANGUAGE"));
    p.setProcessEnvironment(environment);
    p.start(command, {argument});
}

enum class TableRead { Read, NoCrontab, Failed };

// The table as "crontab -l" gives it; a user without a table has an empty one. NoCrontab when
// the command cannot be started at all (cron is not installed: there is no line either).
TableRead ReadTable(const QString& command, QString& table)
{
    table.clear();
    QProcess p;
    StartCrontab(p, command, QStringLiteral("-l"));
    if (!p.waitForStarted(kCrontabTimeoutMs))
        return p.error() == QProcess::FailedToStart ? TableRead::NoCrontab : TableRead::Failed;
    if (!p.waitForFinished(kCrontabTimeoutMs) || p.exitStatus() != QProcess::NormalExit)
        return TableRead::Failed;
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    if (p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAllStandardError()).contains(QLatin1String("no crontab for"))
                   ? TableRead::Read
                   : TableRead::Failed;
    table = out;
    return TableRead::Read;
}

bool WriteTable(const QString& command, const QString& table)
{
    QProcess p;
    StartCrontab(p, command, QStringLiteral("-"));
    if (!p.waitForStarted(kCrontabTimeoutMs))
        return false;
    p.write(table.toLocal8Bit());
    p.closeWriteChannel();
    return p.waitForFinished(kCrontabTimeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Rewrites the table with the program folder's line present (wanted non-empty) or absent:
// launcher lines of that folder other than the wanted one go, and so do launcher lines whose
// launcher no longer exists. The table is written only when that changed it.
HRESULT UpdateTable(const QString& programFolder, const QString& wanted, bool missingCrontabIsFine)
{
    const QString command = CrontabCommand();
    QString table;
    switch (ReadTable(command, table)) {
    case TableRead::Failed:
        return SCHED_E_SERVICE_NOT_RUNNING;
    case TableRead::NoCrontab:
        return missingCrontabIsFine ? S_OK : SCHED_E_SERVICE_NOT_RUNNING;
    case TableRead::Read:
        break;
    }
    QStringList lines = table.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList kept;
    bool present = false;
    for (const QString& line : lines) {
        QString launcher, folder;
        if (ParseLauncherCronLine(line, &launcher, &folder)) {
            if (!wanted.isEmpty() && line == wanted) {
                if (present)
                    continue;
                present = true;
            } else if (SameFolder(folder) == SameFolder(programFolder) || !QFileInfo::exists(launcher)) {
                continue;
            }
        }
        kept << line;
    }
    if (!wanted.isEmpty() && !present)
        kept << wanted;
    if (kept == lines)
        return S_OK;
    const QString text = kept.isEmpty() ? QString() : kept.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return WriteTable(command, text) ? S_OK : SCHED_E_SERVICE_NOT_RUNNING;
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

bool ParseLauncherCronLine(const QString& line, QString* launcher, QString* programFolder)
{
    const QString head = QStringLiteral("* * * * * ");
    if (!line.startsWith(head))
        return false;
    qsizetype at = head.size();
    QString first, second;
    if (!ReadShellQuoted(line, at, first) || at >= line.size() || line.at(at) != QLatin1Char(' '))
        return false;
    ++at;
    if (!ReadShellQuoted(line, at, second) || at != line.size())
        return false;
    if (QFileInfo(first).fileName() != LauncherExecutableName())
        return false;
    *launcher = first;
    *programFolder = second;
    return true;
}

HRESULT EnsureLauncherCronLine(const QString& programFolder)
{
    const QString line = LauncherCronLine(LauncherPath(), programFolder);
    if (line.isEmpty())
        return E_INVALIDARG;
    return UpdateTable(programFolder, line, false);
}

HRESULT RemoveLauncherCronLine(const QString& programFolder)
{
    return UpdateTable(programFolder, QString(), true);
}
