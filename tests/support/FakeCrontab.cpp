#include "support/FakeCrontab.h"

#include "platform/win/Registry.h"

#include <QFile>

QString InstallFakeCrontab(const TestHome& home)
{
    const QString script = home.WriteFile(QStringLiteral("fake-crontab"),
                                          "#!/bin/sh\n"
                                          "table=\"$(dirname \"$0\")/crontab.txt\"\n"
                                          "case \"$1\" in\n"
                                          "  -l) [ -f \"$table\" ] || { echo \"no crontab for $USER\" >&2; exit 1; }; cat \"$table\";;\n"
                                          "  -) cat > \"$table\";;\n"
                                          "  *) exit 2;;\n"
                                          "esac\n");
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("TaskCrontabCommand"), script);
    return home.Path() + QStringLiteral("crontab.txt");
}

QStringList FakeCrontabLines(const TestHome& home)
{
    const QString text = QString::fromLocal8Bit(home.ReadFile(QStringLiteral("crontab.txt")));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
