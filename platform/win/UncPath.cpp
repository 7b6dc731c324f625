/*
 * Translates between the server paths that settings store and the local files under the shares
 * root. ToLocalPath splits a UNC or drive path into components and walks them down from
 * GetSharesRoot, matching names on disk without regard to case; a drive letter becomes a "D$"
 * folder below the host. ServerPathOfLocalPath goes the other way by cutting the root off. Both
 * read the root setting at each call, so a changed setting takes effect at once.
 */
#include "platform/win/UncPath.h"

#include "platform/win/ModuleFolder.h"
#include "platform/win/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <utility>

namespace {

// Appends the components to base, taking for each the existing entry whose name matches
// without regard to case (the exact name when it exists, else the first match by name order).
QString JoinCaseInsensitive(QString base, const QStringList& parts)
{
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            base = QFileInfo(base).path();
            continue;
        }
        const QString found = FindEntryIgnoringCase(base, part);
        // A name with no match keeps its given spelling, so a file still to be created gets a path
        // too.
        base += QLatin1Char('/') + (found.isEmpty() ? part : found);
    }
    return base;
}

QStringList SplitParts(const QString& rest)
{
    QString r = rest;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return r.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

bool IsDrivePath(const QString& p)
{
    // The size is tested first, which makes the index accesses valid. "D:rest" is refused, since a
    // separator must follow the colon.
    return p.size() >= 2 && p[1] == QLatin1Char(':') && p[0].isLetter() &&
           (p.size() == 2 || p[2] == QLatin1Char('\\') || p[2] == QLatin1Char('/'));
}

QString ServerUncPath(const QString& path, const QString& host)
{
    if (IsUncPath(path))
        return path;
    if (IsDrivePath(path) && !host.isEmpty())
        return QStringLiteral("\\\\") + host + QLatin1Char('\\') + path.left(1) + QStringLiteral("$") + path.mid(2);
    return QString();
}

QString GetSharesRoot()
{
    QString root = GetRegistryString(SettingsRegistryKey(), QStringLiteral("SharesRoot"));
    if (root.isEmpty())
        root = GetModuleFolder() + QStringLiteral("Shares");
    else if (QDir::isRelativePath(root))
        root = GetModuleFolder() + root;
    // Callers append their own '/', so trailing ones go; a root of "/" alone is kept.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

bool IsUncPath(const QString& path)
{
    return path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"));
}

QString UncHost(const QString& path)
{
    if (!IsUncPath(path))
        return QString();
    return SplitParts(path.mid(2)).value(0);
}

QString ServerPathOfLocalPath(const QString& localPath)
{
    if (localPath.isEmpty() || IsUncPath(localPath) || IsDrivePath(localPath) || QDir::isRelativePath(localPath))
        return localPath;
    // As written, or with links resolved on both sides (a dialog may give either).
    QString below;
    const QString root = GetSharesRoot();
    // canonicalFilePath gives an empty text for a path that does not exist, hence the test for an
    // empty root: with it, the prefix would be a bare "/" and match any absolute path.
    for (const auto& [r, p] : {std::pair{QDir::cleanPath(root), QDir::cleanPath(localPath)},
                               std::pair{QFileInfo(root).canonicalFilePath(), QFileInfo(localPath).canonicalFilePath()}}) {
        // The added '/' ends the match at a whole component: with the root /mnt/Shares, the path
        // /mnt/Shares2/a is not below it.
        if (!r.isEmpty() && p.startsWith(r + QLatin1Char('/'))) {
            below = p.mid(r.size() + 1);
            break;
        }
    }
    const QStringList parts = below.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A host folder alone names no share.
    if (parts.size() < 2)
        return localPath;
    return QStringLiteral("\\\\") + parts.join(QLatin1Char('\\'));
}

QString ToLocalPath(const QString& path, const QString& host)
{
    if (path.isEmpty())
        return path;
    if (IsUncPath(path)) {
        const QStringList parts = SplitParts(path.mid(2));
        return JoinCaseInsensitive(GetSharesRoot(), parts);
    }
    if (IsDrivePath(path)) {
        QStringList parts;
        // On host srv, D:\logs\a.txt gives the parts srv, D$, logs, a.txt.
        parts << (host.isEmpty() ? QStringLiteral("localhost") : host) << path.left(1) + QStringLiteral("$");
        parts << SplitParts(path.mid(2));
        return JoinCaseInsensitive(GetSharesRoot(), parts);
    }
    QString local = path;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(local))
        local = GetModuleFolder() + local;
    return local;
}
