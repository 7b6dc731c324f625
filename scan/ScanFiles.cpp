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

QStringList ListFolderFileNames(const QString& localFolder)
{
    QStringList names;
    const QFileInfoList entries =
        QDir(localFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& e : entries) {
        if (IsScanStopped())
            break;
        names.append(e.fileName());
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

DWORD FileAccessError(const QString& storedPath)
{
    // Only server paths (UNC or a drive letter) name a host below the shares root.
    const bool drivePath = storedPath.size() >= 2 && storedPath[1] == QLatin1Char(':') && storedPath[0].isLetter();
    const QString host = IsUncPath(storedPath) ? UncHost(storedPath) : drivePath ? CurrentScanServer() : QString();
    if (!host.isEmpty() && !QFileInfo(ToLocalPath(QStringLiteral("\\\\") + host, host)).isDir())
        return 53;
    const QFileInfo file(LocalScanPath(storedPath));
    if (!file.dir().exists())
        return ERROR_PATH_NOT_FOUND;
    if (!file.exists())
        return ERROR_FILE_NOT_FOUND;
    return ERROR_ACCESS_DENIED;
}
