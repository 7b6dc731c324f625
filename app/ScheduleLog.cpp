// The schedule logs: one plain text file per schedule, rewritten by every run, one message
// per line ended by CR LF. Lines are UTF-8, so server names and system texts outside ASCII
// keep their characters.

#include "app/TessarinApp.h"

#include "platform/win/ModuleFolder.h"
#include "platform/win/SmallFile.h"
#include "scheduling/TaskConventions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

QString CMorvikTessarinApp::ScheduleName() const
{
    switch (DecideRunMode(m_argv)) {
    case RunMode::ScheduledScan:
        // Carets are dropped from the name wherever they stand.
        return QString(m_argv.at(1)).remove(QLatin1Char('^'));
    case RunMode::ScheduledReport:
        // The first character is a prefix, not part of the name: \Daily gives Daily. A missing
        // argument gives an empty name, for which ScheduleLogPath returns no path.
        return m_argv.size() > 2 ? m_argv.at(2).mid(1) : QString();
    case RunMode::Interactive:
        break;
    }
    return QString();
}

// The log path is built from this name, so an empty one, the two dot names, either slash and
// control characters are refused.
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
    // An empty path is the sign for no log; WriteScheduleLogLine returns on it without a message.
    if (mode == RunMode::Interactive || !IsSafeScheduleName(ScheduleName()))
        return QString();
    return ScheduleLogFile(mode == RunMode::ScheduledReport ? ScheduleKind::Report : ScheduleKind::Scan, ScheduleName());
}

void CMorvikTessarinApp::WriteScheduleLog(const QString& message, int append)
{
    // This gate is what sets the method apart from WriteScheduleLogLine, which writes without
    // asking whether the run has begun.
    if (!IsScheduledRun() || !RunHasBegun())
        return;
    WriteScheduleLogLine(message, append);
}

void CMorvikTessarinApp::WriteScheduleLogLine(const QString& message, int append)
{
    const QString path = ScheduleLogPath();
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    // mkdir makes one level only, so the parent folder must be there already.
    if (!QDir(folder).exists() && !QDir().mkdir(folder)) {
        SayLogNotWritable(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    QFile file(path);
    if (append != 0) {
        // Appending never starts a log: opening for append would create a missing file, so this
        // test leaves that to a call with append 0.
        if (!file.exists())
            return;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            SayLogNotWritable(path, file.errorString());
            return;
        }
    } else if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        SayLogNotWritable(path, file.errorString());
        return;
    }
    KeepOwnerOnly(path);
    file.write(message.toUtf8() + "\r\n");
    file.flush();
}

bool CMorvikTessarinApp::EndIfNotReadable(const QStringList& files)
{
    for (const QString& file : files) {
        QByteArray bytes;
        QString why;
        const SmallFileRead read = ReadSmallFile(file, bytes, &why);
        // A missing file is no hindrance here; any other failure ends the run at the first such
        // file.
        if (read == SmallFileRead::Read || read == SmallFileRead::Missing)
            continue;
        // The reason is logged before the run is ended, and the true result tells the caller to
        // stop.
        WriteScheduleLog(why, 1);
        EndScheduledRun(1);
        return true;
    }
    return false;
}

void CMorvikTessarinApp::SayLogNotWritable(const QString& path, const QString& reason)
{
    // Where the log cannot be written, the run would end without a word: it says so on its
    // error output, once, naming the folder (or the file) that refuses it.
    if (std::exchange(m_bLogNotWritableSaid, true))
        return;
    // Climbs to the nearest folder that exists: if the log belongs in /a/b/c and only /a exists,
    // /a is tested and named.
    QFileInfo folder(QFileInfo(path).absolutePath());
    while (!folder.exists() && !folder.isRoot())
        folder = QFileInfo(folder.absolutePath());
    // If that folder is writable, the message names the file instead.
    const QString text = folder.isWritable()
                             ? QStringLiteral("The file %1 cannot be written: %2.").arg(QDir::cleanPath(path), reason)
                             : QStringLiteral("The folder %1 cannot be written: %2.").arg(folder.absoluteFilePath(), reason);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
