/*
 * Builds and reads the fixed texts that tie a schedule name to its task and files. The task
 * functions give program, arguments and folder, ScheduleKindOfParameters reads the kind back from
 * the arguments, and the path functions derive the files from the same name. Claiming and removing
 * files go through FilesNamedAlike, so they cover every letter case. The argument builders and the
 * reader rely on the same quotes and marks and must change together.
 */
#include "scheduling/TaskConventions.h"

#include "platform/tasks/ProgramName.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/SmallFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The files of the path's folder whose names equal its file name without regard to case.
QStringList FilesNamedAlike(const QString& path)
{
    const QFileInfo info(path);
    QStringList files;
    for (const QString& name : EntriesNamedAlike(info.path(), info.fileName()))
        files << info.path() + QLatin1Char('/') + name;
    return files;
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
    // Index 0 is the opening quote, so the mark of a scan stands at index 1. The size test keeps
    // at(1) within the text.
    if (parameters.size() > 1 && parameters.at(1) == QLatin1Char('^'))
        return ScheduleKind::Scan;
    // mid() gives a shorter text when the parameters end early, which matches nothing, so no size
    // test is needed.
    if (parameters.mid(1, 2) == QLatin1String("\\s"))
        return ScheduleKind::Report;
    return ScheduleKind::None;
}

QString ScanScheduleFile(const QString& scheduleName)
{
    // GetModuleFolder() ends with a separator, so none is added.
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

QString ClaimScheduleFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QStringList others;
    for (const QString& file : FilesNamedAlike(path))
        if (QFileInfo(file).fileName() != name)
            others << file;
    // An exact match on disk is kept; otherwise the first other-case file takes the path, so a
    // claim of Nightly.ini renames a lone nightly.ini and keeps its content. The renamed file
    // leaves the list, or the loop below would try to remove its old name.
    if (!others.isEmpty() && !QFileInfo::exists(path) && QFile::rename(others.first(), path))
        others.removeFirst();
    for (const QString& file : others)
        QFile::remove(file);
    return path;
}

void RemoveScheduleFiles(ScheduleKind kind, const QString& scheduleName)
{
    // Any kind other than Scan selects the report pair.
    const QStringList paths = kind == ScheduleKind::Scan
                                  ? QStringList{ScanScheduleFile(scheduleName)}
                                  : QStringList{ReportScheduleFile(scheduleName), ReportFilterFile(scheduleName)};
    for (const QString& path : paths)
        for (const QString& file : FilesNamedAlike(path))
            QFile::remove(file);
}

QString ScheduleLogFile(ScheduleKind kind, const QString& scheduleName)
{
    if (kind == ScheduleKind::None)
        return {};
    return GetModuleFolder() + (kind == ScheduleKind::Scan ? QStringLiteral("ScheduleScanLogs/") : QStringLiteral("ScheduleLogs/")) +
           scheduleName + QStringLiteral(".log");
}

QString ScanFailedLogLine()
{
    return QStringLiteral("Error occurred while scanning");
}

QString FailedRunReason(ScheduleKind kind, const QString& scheduleName)
{
    QByteArray log;
    if (ReadSmallFile(ScheduleLogFile(kind, scheduleName), log) != SmallFileRead::Read)
        return {};
    QStringList lines = QString::fromUtf8(log).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The size test keeps a log that holds nothing but the failure line, which is then the reason
    // returned. "Cannot open file" followed by the failure line gives "Cannot open file".
    if (kind == ScheduleKind::Scan && lines.size() > 1 && lines.last().trimmed() == ScanFailedLogLine())
        lines.removeLast();
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}
