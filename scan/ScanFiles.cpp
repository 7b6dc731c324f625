#include "scan/ScanFiles.h"

#include "platform/win/UncPath.h"
#include "scan/ScanFlags.h"
#include "scan/ScanServices.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

QString LocalScanPath(const QString& storedPath)
{
    return ToLocalPath(storedPath, CurrentScanServer());
}

QStringList ListFolderFileNames(const QString& localFolder, QStringList* skipped)
{
    QStringList names;
    const QFileInfoList entries = QDir(localFolder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& e : entries) {
        if (IsScanStopped())
            break;
        if (e.isDir())
            continue;
        if (e.isFile() || (e.isSymLink() && !e.exists()))
            names.append(e.fileName());
        else if (skipped != nullptr)
            skipped->append(e.fileName());
    }
    if (skipped != nullptr)
        std::sort(skipped->begin(), skipped->end());
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

namespace {

// True when a stored server path (UNC or a drive letter) names a host whose folder is missing
// below the shares root: the server cannot be reached.
bool IsHostUnreachable(const QString& storedPath)
{
    const bool drivePath = storedPath.size() >= 2 && storedPath[1] == QLatin1Char(':') && storedPath[0].isLetter();
    const QString host = IsUncPath(storedPath) ? UncHost(storedPath) : drivePath ? CurrentScanServer() : QString();
    return !host.isEmpty() && !QFileInfo(ToLocalPath(QStringLiteral("\\\\") + host, host)).isDir();
}

} // namespace

DWORD FolderAccessError(const QString& storedFolder)
{
    if (IsHostUnreachable(storedFolder))
        return 53;
    const QFileInfo folder(LocalScanPath(storedFolder));
    if (!folder.exists())
        return ERROR_PATH_NOT_FOUND;
    if (!folder.isDir())
        return 267; // the directory name is invalid
    if (!folder.isReadable() || !folder.isExecutable())
        return ERROR_ACCESS_DENIED;
    return 0;
}

DWORD FileAccessError(const QString& storedPath)
{
    if (IsHostUnreachable(storedPath))
        return 53;
    const QFileInfo file(LocalScanPath(storedPath));
    if (!file.dir().exists())
        return ERROR_PATH_NOT_FOUND;
    if (!file.exists())
        return ERROR_FILE_NOT_FOUND;
    return ERROR_ACCESS_DENIED;
}
