#include "platform/tasks/ProgramName.h"

#include "platform/tasks/TaskProcess.h"

QString ProgramExecutableName()
{
    return QStringLiteral(TSN_PROGRAM_EXECUTABLE);
}

QString LauncherExecutableName()
{
    return ProgramExecutableName() + QStringLiteral("-launcher");
}

bool IsProgramApplication(const QString& application)
{
    const QString path = StripEnclosingQuotes(application);
    QString file = path.mid(qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        file.chop(4);
    return file.compare(ProgramExecutableName(), Qt::CaseInsensitive) == 0;
}
