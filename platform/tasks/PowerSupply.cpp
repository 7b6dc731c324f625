/*
 * Decides from the kernel's text attributes whether the computer draws on its own battery. The
 * supplies are read afresh at each call, and nothing is kept between calls.
 */
#include "platform/tasks/PowerSupply.h"

#include "platform/win/Registry.h"

#include <QDir>
#include <QFile>

namespace {

QString Attribute(const QString& supply, const char* name)
{
    QFile f(supply + QLatin1Char('/') + QLatin1String(name));
    // A missing attribute reads as empty, so a battery without "scope" counts as the computer's
    // own.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.read(256)).trimmed();
}

} // namespace

QString PowerSupplyFolder()
{
    const QString folder = GetRegistryString(SettingsRegistryKey(), QStringLiteral("PowerSupplyFolder")).trimmed();
    return folder.isEmpty() ? QStringLiteral("/sys/class/power_supply") : folder;
}

bool IsOnBatteries(const QString& powerSupplyFolder)
{
    // Only noted, not returned at once: a supply listed after the battery may still be online, and
    // that settles the answer as false.
    bool discharging = false;
    const QDir folder(powerSupplyFolder);
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString supply = folder.filePath(name);
        const QString type = Attribute(supply, "type");
        if (type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB"))) {
            if (Attribute(supply, "online") == QLatin1String("1"))
                return false;
        } else if (type == QLatin1String("Battery") && Attribute(supply, "scope") != QLatin1String("Device") &&
                   Attribute(supply, "status") == QLatin1String("Discharging")) {
            discharging = true;
        }
    }
    return discharging;
}
