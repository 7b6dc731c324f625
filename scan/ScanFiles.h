#pragma once
// Files on the server being scanned. Settings keep Windows paths (UNC or drive paths on the
// server); they are read below the shares root where the host's shares are mounted, else on
// the share itself over SMB as the account the scan is given (ServerPaths.h).

#include "platform/win/SmbShare.h"
#include "platform/win/WinTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class CLogLineReader;

// The local path of a stored path on the server being scanned.
QString LocalScanPath(const QString& storedPath);

// The names of the files of a stored folder, in name order with case ignored: regular files
// and links that do not lead to a folder (a dangling one fails when it is opened). Folders are
// left out; so are pipes, sockets and devices, whose names go to skipped when it is given.
// Stops early, with what it has, when the scan is stopped.
QStringList ListFolderFileNames(const QString& storedFolder, const ShareAccount& account, QStringList* skipped = nullptr);

// 0 when a stored folder on the server being scanned can be listed, else the system error
// code that stands for it: 53 when the server cannot be reached, 3 when the folder is missing,
// 267 when a file stands in its place, 5 when it cannot be read, and a share's own refusal
// (1326 for the account's logon).
DWORD FolderAccessError(const QString& storedFolder, const ShareAccount& account);

// Opens a stored log file of the server being scanned.
bool OpenScanLog(CLogLineReader& reader, const QString& storedPath, const ShareAccount& account);

// The size of a stored file on the server being scanned, read without its contents. 0 with
// the size, or the system error code that stands for the failure (ServerPaths.h).
DWORD ScanFileSize(const QString& storedPath, const ShareAccount& account, qint64* size);

// The same for the time of a stored file's last change (UTC).
DWORD ScanFileChangeTime(const QString& storedPath, const ShareAccount& account, QDateTime* changed);
