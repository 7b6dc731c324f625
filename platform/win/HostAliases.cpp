/*
 * Looks a name up among the registry's host entries and, for plain hosts, strips port and brackets
 * from the result.
 */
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

QString ResolveHostAliasHost(const QString& name)
{
    QString target = ResolveHostAlias(name).trimmed();
    // A single colon marks a port, so "dc1:389" gives "dc1"; an IPv6 address has more, and
    // "[::1]:389" becomes "::1" by its brackets below.
    if (target.count(QLatin1Char(':')) == 1)
        target = target.section(QLatin1Char(':'), 0, 0);
    if (target.startsWith(QLatin1Char('[')) && target.contains(QLatin1Char(']')))
        target = target.mid(1, target.indexOf(QLatin1Char(']')) - 1);
    return target;
}
