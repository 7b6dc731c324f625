/*
 * Derives the launcher's name, the program's path and the test of a task's application from one
 * build-time name, so that they cannot drift apart.
 */
#include "platform/tasks/ProgramName.h"

#include "platform/tasks/TaskProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ProgramExecutableName()
{
    return QStringLiteral(TSN_PROGRAM_EXECUTABLE);
}

QString LauncherExecutableName()
{
    return ProgramExecutableName() + QStringLiteral("-launcher");
}

QString ProgramFilePath()
{
    const QString running = QCoreApplication::applicationFilePath();
    if (QFileInfo(running).fileName() == ProgramExecutableName())
        return running;
    return QDir(QCoreApplication::applicationDirPath()).filePath(ProgramExecutableName());
}

bool IsProgramApplication(const QString& application)
{
    const QString path = StripEnclosingQuotes(application);
    // The later of the two separators counts; with neither, -1 + 1 = 0 keeps the whole text.
    QString file = path.mid(qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        file.chop(4);
    return file.compare(ProgramExecutableName(), Qt::CaseInsensitive) == 0;
}
