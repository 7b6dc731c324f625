// The launcher: "tessarin-launcher <program folder>", which the crontab line runs every minute,
// starts the work items of that folder's store that came due; "tessarin-launcher --logon
// <program folder>", which the autostart entry runs when the user logs on, starts its items
// that start at logon. Without a folder it serves the program folder it lies in. The folder's
// own settings (Registry.ini) apply.

#include "platform/tasks/TaskLauncher.h"
#include "platform/win/ModuleFolder.h"

#include <QDateTime>

int main(int argc, char** argv)
{
    int next = 1;
    const bool logon = argc > next && qstrcmp(argv[next], "--logon") == 0;
    if (logon)
        ++next;
    const QString folder = argc > next ? QString::fromLocal8Bit(argv[next]) : GetModuleFolder();
    SetModuleFolderOverride(folder);
    const QDateTime now = QDateTime::currentDateTime();
    if (logon)
        LaunchLogonTasks(folder, now);
    else
        LaunchDueTasks(folder, now);
    return 0;
}
