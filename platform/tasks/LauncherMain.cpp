// The launcher that the crontab line runs every minute: "tessarin-launcher <program folder>"
// starts the work items of that folder's store that came due. Without an argument it serves
// the program folder it lies in.

#include "platform/tasks/TaskLauncher.h"
#include "platform/win/ModuleFolder.h"

#include <QDateTime>

int main(int argc, char** argv)
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : GetModuleFolder();
    LaunchDueTasks(folder, QDateTime::currentDateTime());
    return 0;
}
