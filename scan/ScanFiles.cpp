/*
 * Lists, opens and measures files that are known by the Windows paths stored for the scanned
 * server. Each path is first tested for a share that is not mounted: if there is one, the share is
 * read under the given account, otherwise a local path is used. CurrentScanServer() supplies the
 * host, so it must be right before any call here.
 */
#include "scan/ScanFiles.h"

#include "platform/iislog/LogText.h"
#include "platform/win/ServerPaths.h"
#include "platform/win/UncPath.h"
#include "scan/ScanFlags.h"
#include "scan/ScanServices.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// The share of a stored path on the server being scanned that no one mounted; empty where the
// file is read below the shares root.
QString ScanSharePath(const QString& storedPath)
{
    return UnmountedSharePath(storedPath, CurrentScanServer());
}

void SortNames(QStringList& names)
{
    // Names that differ only in case, such as "A.log" and "a.log", fall back to an exact
    // comparison, so their order is the same on every run.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

} // namespace

QString LocalScanPath(const QString& storedPath)
{
    return ToLocalPath(storedPath, CurrentScanServer());
}

QStringList ListFolderFileNames(const QString& storedFolder, const ShareAccount& account, QStringList* skipped)
{
    QStringList names;
    if (const QString share = ScanSharePath(storedFolder); !share.isEmpty()) {
        ListShareFolder(share, account, &names, skipped);
    } else {
        // QDir::System brings in pipes, sockets, devices and dangling links, which would otherwise
        // go missing without a word. The order is left to SortNames().
        const QFileInfoList entries = QDir(LocalScanPath(storedFolder))
                                          .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                         QDir::Unsorted);
        for (const QFileInfo& e : entries) {
            if (IsScanStopped())
                break;
            if (e.isDir())
                continue;
            // isDir() and isFile() follow links, so a link counts as what it leads to; a dangling
            // one is neither and needs its own test.
            if (e.isFile() || (e.isSymLink() && !e.exists()))
                names.append(e.fileName());
            else if (skipped != nullptr)
                skipped->append(e.fileName());
        }
    }
    if (skipped != nullptr)
        std::sort(skipped->begin(), skipped->end());
    SortNames(names);
    return names;
}

DWORD FolderAccessError(const QString& storedFolder, const ShareAccount& account)
{
    if (const QString share = ScanSharePath(storedFolder); !share.isEmpty()) {
        ShareEntry entry;
        const DWORD code = StatShareEntry(share, account, &entry);
        // The share answers 2 for a missing entry; it becomes 3, the code the local branch gives
        // for a missing folder.
        if (code == ERROR_FILE_NOT_FOUND)
            return ERROR_PATH_NOT_FOUND;
        if (code != 0)
            return code;
        return entry.isFolder ? 0 : 267; // the directory name is invalid
    }
    const QFileInfo folder(LocalScanPath(storedFolder));
    // Tested before isDir(), which is also false for a missing folder and would turn code 3 into
    // 267.
    if (!folder.exists())
        return ERROR_PATH_NOT_FOUND;
    if (!folder.isDir())
        return 267; // the directory name is invalid
    // Listing a folder takes the read right, and reaching its entries the execute right.
    if (!folder.isReadable() || !folder.isExecutable())
        return ERROR_ACCESS_DENIED;
    return 0;
}

bool OpenScanLog(CLogLineReader& reader, const QString& storedPath, const ShareAccount& account)
{
    if (const QString share = ScanSharePath(storedPath); !share.isEmpty())
        return reader.OpenShare(share, account);
    return reader.Open(LocalScanPath(storedPath));
}

namespace {

DWORD StatScanFile(const QString& storedPath, const ShareAccount& account, ShareEntry* entry)
{
    const DWORD code = StatServerPath(storedPath, CurrentScanServer(), account, entry);
    if (code != 0)
        return code;
    return entry->isFolder ? ERROR_ACCESS_DENIED : 0; // a folder opens as no file
}

} // namespace

DWORD ScanFileSize(const QString& storedPath, const ShareAccount& account, qint64* size)
{
    ShareEntry entry;
    const DWORD code = StatScanFile(storedPath, account, &entry);
    // On failure the caller's value stays as it was.
    if (code == 0)
        *size = entry.size;
    return code;
}

DWORD ScanFileChangeTime(const QString& storedPath, const ShareAccount& account, QDateTime* changed)
{
    ShareEntry entry;
    const DWORD code = StatScanFile(storedPath, account, &entry);
    // The time counts seconds from the start of 1970 in UTC: 86400 gives midnight on 2 January
    // 1970.
    if (code == 0)
        *changed = QDateTime::fromSecsSinceEpoch(entry.changedSecs, Qt::UTC);
    return code;
}
