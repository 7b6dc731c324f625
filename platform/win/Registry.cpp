#include "platform/win/Registry.h"

#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"

#include <QFile>
#include <QMutex>

namespace {

QMutex g_registryLock;

QString RegistryFile()
{
    return GetModuleFolder() + QStringLiteral("Registry.ini");
}

QString SectionName(const QString& key)
{
    return QStringLiteral("HKEY_CURRENT_USER\\") + key;
}

} // namespace

QString ProductRegistryKey()
{
    return QStringLiteral("Software\\Tolvane Tessarin");
}

QString WorkspaceRegistryKey()
{
    return ProductRegistryKey() + QStringLiteral("\\Workspace");
}

QString SettingsRegistryKey()
{
    return ProductRegistryKey() + QStringLiteral("\\Settings");
}

QString GetRegistryString(const QString& key, const QString& name, const QString& defaultValue)
{
    QMutexLocker lock(&g_registryLock);
    // A missing registry file is an empty registry, not a reason to complain.
    if (!QFile::exists(RegistryFile()))
        return defaultValue;
    CIniFile ini(RegistryFile(), 1);
    const CIniSection* section = ini.GetSection(SectionName(key));
    if (section == nullptr || section->GetKey(name) == nullptr)
        return defaultValue;
    return section->GetKeyValue(name);
}

bool WriteRegistryString(const QString& key, const QString& name, const QString& value)
{
    QMutexLocker lock(&g_registryLock);
    CIniFile ini(RegistryFile(), 0);
    if (!ini.IsOpen())
        return false;
    ini.AddSection(SectionName(key))->SetKeyValue(name, value);
    return ini.WriteIni();
}

int GetRegistryInt(const QString& key, const QString& name, int defaultValue)
{
    bool ok = false;
    const int v = GetRegistryString(key, name, QString()).toInt(&ok);
    return ok ? v : defaultValue;
}

bool WriteRegistryInt(const QString& key, const QString& name, int value)
{
    return WriteRegistryString(key, name, QString::number(value));
}
