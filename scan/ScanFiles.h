#pragma once
// Files on the server being scanned. Settings keep Windows paths (UNC or drive paths on the
// server); they are mapped below the shares root only when a file is touched.

#include "platform/win/WinTypes.h"

#include <QString>
#include <QStringList>

// The local path of a stored path on the server being scanned.
QString LocalScanPath(const QString& storedPath);

// The names of the files of a local folder, in name order with case ignored: regular files
// and links that do not lead to a folder (a dangling one fails when it is opened). Folders are
// left out; so are pipes, sockets and devices, whose names go to skipped when it is given.
// Stops early, with what it has, when the scan is stopped.
QStringList ListFolderFileNames(const QString& localFolder, QStringList* skipped = nullptr);

// 0 when a stored folder on the server being scanned can be listed, else the system error
// code that stands for it: 53 when the server's folder is missing below the shares root, 3
// when the folder is missing, 267 when a file stands in its place, 5 when it cannot be read.
DWORD FolderAccessError(const QString& storedFolder);

// The system error code that stands for a stored path that cannot be opened: 53 when the
// server's folder is missing below the shares root (the server cannot be reached), 3 when the
// file's folder is missing, 2 when the file is, 5 when it exists but cannot be read.
DWORD FileAccessError(const QString& storedPath);
