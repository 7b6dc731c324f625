/*
 * Builds the paths of add.bin and of the files named after servers, letting the spelling of an
 * existing file win over the name given.
 */
#include "data/RegisteredServers.h"

#include "platform/win/ModuleFolder.h"

#include <QDir>

QString RegisteredServersFile()
{
    // Nothing is put between the two parts, so the module folder has to end with a separator.
    return GetModuleFolder() + QStringLiteral("add.bin");
}

bool SameServerName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString ServerFilePath(const QString& folder, const QString& prefix, const QString& server, const QString& suffix)
{
    if (!IsPlainFileName(server))
        return {};
    const QString name = prefix + server + suffix;
    const QString found = FindEntryIgnoringCase(folder, name);
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + (found.isEmpty() ? name : found);
}

QString ServerSettingsPath(const QString& server)
{
    return ServerFilePath(GetModuleFolder(), QString(), server, QStringLiteral(".bin"));
}
