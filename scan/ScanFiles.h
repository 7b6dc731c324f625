#pragma once
// Files on the server being scanned. Settings keep Windows paths (UNC or drive paths on the
// server); they are mapped below the shares root only when a file is touched.

#include "platform/win/WinTypes.h"

#include <QString>
#include <QStringList>

// The local path of a stored path on the server being scanned.
QString LocalScanPath(const QString& storedPath);

// The names of the files (no folders) of a local folder, in name order with case ignored.
// Stops early, with what it has, when the scan is stopped.
QStringList ListFolderFileNames(const QString& localFolder);

// The system error code that stands for a stored path that cannot be opened: 53 when the
// server's folder is missing below the shares root (the server cannot be reached), 3 when the
// file's folder is missing, 2 when the file is, 5 when it exists but cannot be read.
DWORD FileAccessError(const QString& storedPath);
