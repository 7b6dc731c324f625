/*
 * Works out the folders the program uses, limits what it stores to its owner and writes files
 * whole. The folder getters return a trailing separator, so callers append a name directly.
 * Runtime and temporary folders are created through EnsureFolder, which checks owner and mode, and
 * the folder of a run sits inside the private temporary one. WritePrivateFile ends through
 * CommitWhole and then has KeepOwnerOnly tighten the folders between the file and the program
 * folder.
 */
#include "platform/win/ModuleFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString WithSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString ExecutableFolder()
{
    char buf[4096];
    // readlink() adds no terminator, so one byte of the buffer is held back for it.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QDir::currentPath();
    buf[n] = '\0';
    return QFileInfo(QString::fromLocal8Bit(buf)).absolutePath();
}

// A private folder is ours and closed to others; an existing one that is not is refused.
bool MakePrivate(const QString& folder)
{
    QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    // lstat() looks at the entry itself, so a symbolic link fails the folder test below even when
    // it points to a folder of this user.
    if (::lstat(path.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0777) != 0700)
        return ::chmod(path.constData(), 0700) == 0;
    return true;
}

// One entry: 0700 for a folder, 0600 for anything else; a link is left as it is.
bool SetOwnerOnlyMode(const QString& entry)
{
    const QByteArray path = QFile::encodeName(entry);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || st.st_uid != ::getuid())
        return false;
    // This has to come before chmod(), which would follow the link and change its target.
    if (S_ISLNK(st.st_mode))
        return true;
    const mode_t mode = S_ISDIR(st.st_mode) ? 0700 : 0600;
    return (st.st_mode & 07777) == mode || ::chmod(path.constData(), mode) == 0;
}

} // namespace

bool KeepOwnerOnly(const QString& path)
{
    const QString entry = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    bool ok = SetOwnerOnlyMode(entry);
    const QString base = QDir::cleanPath(GetModuleFolder()) + QLatin1Char('/');
    // Climbs from the entry towards the program folder. With base "/opt/app/" and entry
    // "/opt/app/logs/a/x.log" it sets "/opt/app/logs/a" and "/opt/app/logs", then stops, as
    // "/opt/app" lacks the trailing separator; the program folder keeps its mode. The call stands
    // before "&& ok" so that one failure does not skip the remaining folders.
    for (QString folder = QFileInfo(entry).path(); folder.startsWith(base); folder = QFileInfo(folder).path())
        ok = SetOwnerOnlyMode(folder) && ok;
    return ok;
}

QString GetModuleFolder()
{
    // The environment is read on each call, so an override takes effect at once; only the
    // executable's folder is cached.
    const QByteArray home = qgetenv("TESSARIN_HOME");
    if (!home.isEmpty())
        return WithSeparator(QFileInfo(QString::fromLocal8Bit(home)).absoluteFilePath());
    static const QString exeFolder = WithSeparator(ExecutableFolder());
    return exeFolder;
}

void SetModuleFolderOverride(const QString& folder)
{
    // Through the environment, so that the wizard library's copy of this code agrees.
    if (folder.isEmpty())
        qunsetenv("TESSARIN_HOME");
    else
        qputenv("TESSARIN_HOME", QFile::encodeName(QFileInfo(folder).absoluteFilePath()));
}

QStringList EntriesNamedAlike(const QString& folder, const QString& name)
{
    QStringList alike;
    if (name.isEmpty())
        return alike;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            alike << e;
    return alike;
}

QString FindEntryIgnoringCase(const QString& folder, const QString& name)
{
    if (name.isEmpty())
        return {};
    // An exact match wins, even if another spelling sorts before it.
    if (QFileInfo::exists(WithSeparator(folder) + name))
        return name;
    return EntriesNamedAlike(folder, name).value(0);
}

bool EnsureFolder(const QString& folder, bool privateMode)
{
    if (!QDir().mkpath(folder))
        return false;
    return !privateMode || MakePrivate(folder);
}

bool CommitWhole(QSaveFile& file)
{
    if (file.flush())
        return file.commit();
    // Saved because the clean-up calls below may overwrite the errno the caller is to read.
    const int err = errno;
    file.cancelWriting();
    file.commit(); // discards the temporary file
    errno = err;
    return false;
}

bool WritePrivateFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set before any byte is written, so the contents are not exposed under a wider mode.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // After a short write the function returns without a commit, and the QSaveFile destructor
    // discards the temporary file.
    if (file.write(bytes) != bytes.size() || !CommitWhole(file))
        return false;
    KeepOwnerOnly(path); // and the folders on its way from the program folder
    return true;
}

QString GetUserRuntimeFolder()
{
    QString base;
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    // The variable counts only when it names an existing folder; otherwise the cache below the
    // home folder is used.
    if (!xdg.isEmpty() && QFileInfo(QString::fromLocal8Bit(xdg)).isDir())
        base = QString::fromLocal8Bit(xdg) + QStringLiteral("/tolvane-tessarin");
    else
        base = QDir::homePath() + QStringLiteral("/.cache/tolvane-tessarin/run");
    EnsureFolder(base, true);
    return WithSeparator(base);
}

QString GetPrivateTempFolder()
{
    // The user id in the name keeps users who share the temporary folder apart.
    const QString folder = QDir::tempPath() + QStringLiteral("/tolvane-tessarin-") + QString::number(::getuid());
    // A folder of that name that belongs to someone else is never used: fall back to a
    // folder below the user's own cache.
    if (!EnsureFolder(folder, true)) {
        const QString own = QDir::homePath() + QStringLiteral("/.cache/tolvane-tessarin/tmp");
        EnsureFolder(own, true);
        return WithSeparator(own);
    }
    return WithSeparator(folder);
}

QString GetRunTempFolder()
{
    // Being static, the folder is made on the first call, keeps its name for the whole run and is
    // removed with its contents at normal exit.
    static QTemporaryDir folder(GetPrivateTempFolder() + QStringLiteral("run-XXXXXX"));
    if (!folder.isValid())
        return GetPrivateTempFolder();
    // Something that clears the temporary folder may have taken it while the program ran.
    EnsureFolder(folder.path(), true);
    return WithSeparator(folder.path());
}

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Refusing both separators also stops "../x" and "..\\x", while a name such as "..x" passes. A
    // NUL would cut the name short in system calls.
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            return false;
    return true;
}
