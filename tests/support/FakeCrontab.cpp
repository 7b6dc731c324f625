/*
 * Writes a shell script that stands in for the crontab command, points the registry setting at it,
 * and reads back what it stored. The script finds its table through its own path ($0), and no
 * table file exists until something is piped into "-".
 */
#include "support/FakeCrontab.h"

#include "platform/win/Registry.h"

#include <QFile>

QString InstallFakeCrontab(const TestHome& home)
{
    const QString script = home.WriteFile(QStringLiteral("fake-crontab"),
                                          "#!/bin/sh\n"
                                          "table=\"$(dirname \"$0\")/crontab.txt\"\n"
                                          // Messages in the user's language, as a translated cron
                                          // speaks: English only in the C locale.
                                          "case \"${LC_ALL:-${LC_MESSAGES:-$LANG}}\" in\n"
                                          "  ''|C|C.*|POSIX) none=\"no crontab for $USER\";;\n"
                                          "  *) none=\"kein Crontab f\xC3\xBCr $USER\";;\n"
                                          "esac\n"
                                          "case \"$1\" in\n"
                                          "  -l) [ -f \"$table\" ] || { echo \"$none\" >&2; exit 1; }; cat \"$table\";;\n"
                                          "  -) cat > \"$table\";;\n"
                                          "  *) exit 2;;\n"
                                          "esac\n");
    // Starting the script needs the execute bit; setPermissions replaces the whole set, so read
    // and write are named again.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("TaskCrontabCommand"), script);
    return home.Path() + QStringLiteral("crontab.txt");
}

QStringList FakeCrontabLines(const TestHome& home)
{
    const QString text = QString::fromLocal8Bit(home.ReadFile(QStringLiteral("crontab.txt")));
    // Dropping empty parts removes the piece after the final newline: "a\nb\n" gives two lines,
    // not three.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
