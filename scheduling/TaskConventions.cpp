#include "scheduling/TaskConventions.h"

#include "platform/tasks/ProgramName.h"
#include "platform/win/ModuleFolder.h"

namespace {

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString ReportTaskApplication()
{
    return Quoted(ProgramFilePath());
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
    return ProgramFilePath();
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
