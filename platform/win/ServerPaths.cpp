/*
 * Decides whether a stored path is reached through the local file system or over SMB.
 * StatServerPath asks UnmountedSharePath first: a non-empty answer goes to StatShareEntry, an
 * empty one means QFileInfo looks the path up.
 */
#include "platform/win/ServerPaths.h"

#include "platform/win/UncPath.h"

#include <QDir>
#include <QFileInfo>

QString UnmountedSharePath(const QString& storedPath, const QString& host)
{
    const QString unc = ServerUncPath(storedPath, host);
    if (unc.isEmpty())
        return QString();
    QString p = unc;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QStringList parts = p.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return QString(); // "\\host" names no share
    // Only host and share are tested: \\srv\data\a\b.txt is judged by whether \\srv\data maps to a
    // folder.
    const QString share = QStringLiteral("\\\\") + parts.at(0) + QLatin1Char('\\') + parts.at(1);
    return QFileInfo(ToLocalPath(share)).isDir() ? QString() : unc;
}

DWORD StatServerPath(const QString& storedPath, const QString& host, const ShareAccount& account, ShareEntry* entry)
{
    if (const QString share = UnmountedSharePath(storedPath, host); !share.isEmpty())
        return StatShareEntry(share, account, entry);
    const QFileInfo info(ToLocalPath(storedPath, host));
    // A missing entry gives 2 while its parent folder exists, otherwise 3.
    if (!info.exists())
        return info.dir().exists() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    if (entry != nullptr) {
        entry->isFolder = info.isDir();
        entry->size = info.isDir() ? 0 : info.size();
        entry->changedSecs = info.lastModified().toSecsSinceEpoch();
    }
    return 0;
}
