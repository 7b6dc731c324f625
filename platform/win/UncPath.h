#pragma once
// Windows paths as the settings store them, mapped to local files only when a file is touched.
//   \\host\share\rest   ->  <shares root>/host/share/rest
//   D:\rest on a host   ->  <shares root>/host/D$/rest
// Path components below the shares root are matched without regard to case, since the
// servers' file systems ignore it. Relative paths with backslashes are taken relative to the
// program folder.

#include <QString>

// The folder where an administrator mounts the servers' shares: the setting "SharesRoot",
// by default <program folder>/Shares.
QString GetSharesRoot();

// The local path of a stored path. A drive path names a file on the given host; without a
// host it is a local file below the shares root's "localhost" folder.
QString ToLocalPath(const QString& path, const QString& host = QString());

// True for "\\host\..." and "//host/..." paths.
bool IsUncPath(const QString& path);
// The host part of a UNC path, empty for others.
QString UncHost(const QString& path);

// What a local path below the shares root stands for: <root>/host/share/rest is the server's
// \\host\share\rest, the form the settings keep and the messages show (a file dialog only
// knows the mount). Other paths come back as they are.
QString ServerPathOfLocalPath(const QString& localPath);

// "D:", "D:\rest" or "D:/rest".
bool IsDrivePath(const QString& path);
// The server path of a stored path: a UNC path as it is, a drive path on the host as the
// drive's administrative share (\\host\D$\rest); empty for a local path.
QString ServerUncPath(const QString& path, const QString& host);
