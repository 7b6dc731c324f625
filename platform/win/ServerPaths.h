#pragma once
// Files of the servers as the settings name them (\\host\share\rest, or a drive path on a
// host), found where they are: below the shares root where the share is mounted
// (<shares root>/host/share; the first choice), else on the share itself over SMB as the
// account given (SmbShare.h). Local paths are local files.

#include "platform/win/SmbShare.h"

#include <QString>

// The share path (\\host\share\rest) of a stored path whose share no one mounted below the
// shares root; host names the server of a drive path. Empty for a local path and for a path
// on a mounted share.
QString UnmountedSharePath(const QString& storedPath, const QString& host);

// The entry at a stored path. 0, or the code that stands for what is wrong: 2 no such file,
// 3 no such folder on the way, and the codes of SmbShare.h for an unmounted share (53 for a
// host that cannot be reached).
DWORD StatServerPath(const QString& storedPath, const QString& host, const ShareAccount& account, ShareEntry* entry);
