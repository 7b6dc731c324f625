#include "scheduling/TaskConventions.h"

#include "platform/tasks/ProgramName.h"
#include "platform/win/ModuleFolder.h"

#include <QCoreApplication>
#include <QFile>

namespace {

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString ReportTaskApplication()
{
    return Quoted(QCoreApplication::applicationFilePath());
}

QString ReportTaskParameters(const QString& scheduleName)
{
    return Quoted(QStringLiteral("\\s")) + QLatin1Char(' ') + Quoted(QLatin1Char('\\') + scheduleName);
}

QString ReportTaskWorkingDirectory()
{
    return Quoted(GetModuleFolder());
}

QString ScanTaskApplication()
{
    return GetModuleFolder() + ProgramExecutableName();
}

QString ScanTaskParameters(const QString& scheduleName)
{
    return Quoted(QLatin1Char('^') + scheduleName);
}

ScheduleKind ScheduleKindOfParameters(const QString& parameters)
{
    if (parameters.size() > 1 && parameters.at(1) == QLatin1Char('^'))
        return ScheduleKind::Scan;
    if (parameters.mid(1, 2) == QLatin1String("\\s"))
        return ScheduleKind::Report;
    return ScheduleKind::None;
}

QString ScanScheduleFile(const QString& scheduleName)
{
    return GetModuleFolder() + QStringLiteral("SchScan/") + scheduleName + QStringLiteral(".ini");
}

QString ReportScheduleFile(const QString& scheduleName)
{
    return GetModuleFolder() + QStringLiteral("RepScheduleDir/") + scheduleName + QStringLiteral(".ini");
}

QString ReportFilterFile(const QString& scheduleName)
{
    return GetModuleFolder() + QStringLiteral("RepScheduleDir/Filter_") + scheduleName + QStringLiteral(".data");
}

QString ScheduleLogFile(ScheduleKind kind, const QString& scheduleName)
{
    if (kind == ScheduleKind::None)
        return {};
    return GetModuleFolder() + (kind == ScheduleKind::Scan ? QStringLiteral("ScheduleScanLogs/") : QStringLiteral("ScheduleLogs/")) +
           scheduleName + QStringLiteral(".log");
}

QString LastScheduleLogLine(ScheduleKind kind, const QString& scheduleName)
{
    QFile file(ScheduleLogFile(kind, scheduleName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}
