// The schedule logs: one plain text file per schedule, rewritten by every run, one message
// per line ended by CR LF. Lines are UTF-8, so server names and system texts outside ASCII
// keep their characters.

#include "app/TessarinApp.h"

#include "platform/win/ModuleFolder.h"
#include "scheduling/TaskConventions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString CMorvikTessarinApp::ScheduleName() const
{
    switch (DecideRunMode(m_argv)) {
    case RunMode::ScheduledScan:
        return QString(m_argv.at(1)).remove(QLatin1Char('^'));
    case RunMode::ScheduledReport:
        return m_argv.size() > 2 ? m_argv.at(2).mid(1) : QString();
    case RunMode::Interactive:
        break;
    }
    return QString();
}

bool IsSafeScheduleName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

QString CMorvikTessarinApp::ScheduleLogPath() const
{
    const RunMode mode = DecideRunMode(m_argv);
    if (mode == RunMode::Interactive || !IsSafeScheduleName(ScheduleName()))
        return QString();
    return ScheduleLogFile(mode == RunMode::ScheduledReport ? ScheduleKind::Report : ScheduleKind::Scan, ScheduleName());
}

void CMorvikTessarinApp::WriteScheduleLog(const QString& message, int append)
{
    if (!IsScheduledRun() || m_pMainWnd == nullptr)
        return;
    WriteScheduleLogLine(message, append);
}

void CMorvikTessarinApp::WriteScheduleLogLine(const QString& message, int append)
{
    const QString path = ScheduleLogPath();
    if (path.isEmpty())
        return;
    QDir().mkdir(QFileInfo(path).absolutePath()); // a failure shows as a failed open below
    QFile file(path);
    if (append != 0) {
        if (!file.exists() || !file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    } else if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;
    }
    KeepOwnerOnly(path);
    file.write(message.toUtf8() + "\r\n");
    file.flush();
}
