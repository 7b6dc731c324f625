#pragma once
// The one line of the user's crontab that runs the launcher every minute. It names the
// launcher and the program folder whose store it serves, nothing else: no task name or
// argument ever reaches it. The crontab command is the setting "TaskCrontabCommand" (default
// "crontab"); it is run as "<command> -l" to read the table and "<command> -" to write it, so
// tests can point it at a small program that keeps the table in a file.
//
// The line lives as long as the store holds a task: the store's first task adds it, its last
// removal takes it away. Each program folder has a line of its own. A line of the same folder
// that names another launcher, and a line whose launcher is gone (a program that was moved or
// removed), are dropped whenever the table is written.

#include "platform/win/SystemErrors.h"

#include <QString>

// The launcher beside the running program.
QString LauncherPath();
// The crontab line for the launcher and the program folder: each path single-quoted for the
// shell cron hands it to, "%" escaped for cron itself. Empty when a path holds a line break.
QString LauncherCronLine(const QString& launcher, const QString& programFolder);
// The launcher and the program folder of a line of that form whose launcher is the program's
// (its file name is LauncherExecutableName); false for every other line.
bool ParseLauncherCronLine(const QString& line, QString* launcher, QString* programFolder);

// Adds the line for the program folder to the user's crontab unless it is there already.
// S_OK, or SCHED_E_SERVICE_NOT_RUNNING when the table cannot be read or written.
HRESULT EnsureLauncherCronLine(const QString& programFolder);
// Removes the program folder's line. S_OK also when there was none, or no crontab at all;
// SCHED_E_SERVICE_NOT_RUNNING when the table cannot be read or written.
HRESULT RemoveLauncherCronLine(const QString& programFolder);
