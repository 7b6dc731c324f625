/*
 * Keeps an autostart file per program folder through which the desktop session runs the launcher.
 * The file's name comes from the folder, so adding and removing reach the same file without a
 * record of it, as long as XDG_CONFIG_HOME stays the same between the two. Adding builds the whole
 * text first and touches the disk only when the file there differs.
 */
#include "platform/tasks/LogonEntry.h"

#include "platform/tasks/Crontab.h"
#include "platform/tasks/ProgramName.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/SmallFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A line break in a path would end the Exec line early and let the rest of the path be read as
// further keys.
bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// One argument of an Exec key: in double quotes with ", `, $ and \ escaped by a backslash,
// "%" doubled (it starts field codes), and then, as every string value of the file, each
// backslash written twice.
QString ExecArgument(const QString& text)
{
    // The order matters: the last replacement also doubles the backslashes that the loop put in.
    // So "$" becomes "\$" and then "\\$", and one backslash ends as four.
    QString quoted;
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString AutostartFolder()
{
    // A relative XDG_CONFIG_HOME counts as unset; it would otherwise depend on the folder the
    // process was started in.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

} // namespace

QString LogonEntryPath(const QString& programFolder)
{
    // Cleaning makes "/opt/t/" and "/opt/t" give one name; symbolic links are not resolved. The
    // name keeps the first 16 hex digits of the hash.
    const QByteArray key = QDir::cleanPath(programFolder).toUtf8();
    const QString id = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    return AutostartFolder() + QLatin1Char('/') + ProgramExecutableName() + QStringLiteral("-logon-") + id +
           QStringLiteral(".desktop");
}

QString LogonEntryText(const QString& launcher, const QString& programFolder)
{
    if (HasControlCharacter(launcher) || HasControlCharacter(programFolder))
        return {};
    // One arg() call with all three values fills the places in a single pass, so a "%" sequence
    // inside a path is not taken for a place.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1 schedules at logon\n"
                          "Exec=%2 --logon %3\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(ProgramExecutableName(), ExecArgument(launcher), ExecArgument(programFolder));
}

HRESULT EnsureLogonEntry(const QString& programFolder)
{
    const QString text = LogonEntryText(LauncherPath(), programFolder);
    if (text.isEmpty())
        return E_INVALIDARG;
    const QString path = LogonEntryPath(programFolder);
    QByteArray current;
    // A file that is missing, unreadable or names another launcher falls through and is written
    // anew.
    if (ReadSmallFile(path, current) == SmallFileRead::Read && current == text.toUtf8())
        return S_OK;
    if (!QDir().mkpath(QFileInfo(path).path()))
        return HResultFromWin32(ERROR_ACCESS_DENIED);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return HResultFromWin32(ERROR_ACCESS_DENIED);
    file.write(text.toUtf8());
    return CommitWhole(file) ? S_OK : HResultFromWin32(ERROR_ACCESS_DENIED);
}

HRESULT RemoveLogonEntry(const QString& programFolder)
{
    const QString path = LogonEntryPath(programFolder);
    if (!QFileInfo::exists(path) || QFile::remove(path))
        return S_OK;
    return HResultFromWin32(ERROR_ACCESS_DENIED);
}
