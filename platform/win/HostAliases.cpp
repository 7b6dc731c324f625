#include "platform/win/HostAliases.h"

#include "platform/win/Registry.h"

QString HostAliasesRegistryKey()
{
    return ProductRegistryKey() + QStringLiteral("\\Hosts");
}

QString ResolveHostAlias(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return name;
    const QString target = GetRegistryString(HostAliasesRegistryKey(), trimmed).trimmed();
    return target.isEmpty() ? name : target;
}
