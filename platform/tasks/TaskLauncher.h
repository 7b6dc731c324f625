#pragma once
// The launcher: what the crontab line runs every minute, and what ITask::Run asks for at once.
// It starts a work item's application without a shell, with the parameters split as a Windows
// program splits its command line, in the item's working folder (else the application's own),
// with Qt's offscreen platform (nobody watches a scheduled run) and TESSARIN_HOME set to the
// program folder of the store. It refuses an item whose file, store folder or program folder
// is not the user's own or can be written by others, since the item names a program to run.

#include "platform/win/SystemErrors.h"

#include <QDateTime>
#include <QString>

// The store folder of a program folder, and the reverse.
QString TaskStoreFolder(const QString& programFolder);   // "<folder>/Tasks/"
QString StoreProgramFolder(const QString& storeFolder);

// Starts the saved item now and records the start. S_OK when started; SCHED_S_TASK_RUNNING
// when it still runs from an earlier start (it is not started twice); E_ACCESSDENIED for an
// item the launcher refuses, with `why` (when given) saying in words which file or folder
// others may write or is not the user's; the HRESULT of ERROR_FILE_NOT_FOUND for a missing
// item; the failure of the start itself (a missing program or folder).
HRESULT StartWorkItem(const QString& storeFolder, const QString& name, const QDateTime& now, QString* why = nullptr);

// One tick: starts every item of the program folder's store whose trigger came due after the
// previous tick and not after `now`. Starts missed while nothing ticked are not made up, except
// those of the last ten minutes (a tick that cron started late). Ticks of one store take
// turns. Returns the number of items started.
//
// The battery settings are the launcher's (an explicit Run is the user's own and starts
// anyway): an item with TASK_FLAG_DONT_START_IF_ON_BATTERIES does not start while the computer
// runs on batteries (PowerSupply.h), and the running items with
// TASK_FLAG_KILL_IF_GOING_ON_BATTERIES are ended at the first tick that finds the computer on
// batteries after one that found it on mains.
int LaunchDueTasks(const QString& programFolder, const QDateTime& now);

// A logon of the user (the autostart entry of LogonEntry.h): starts every enabled item of the
// store with a logon trigger that fires today, under the same battery setting. Returns the
// number of items started.
int LaunchLogonTasks(const QString& programFolder, const QDateTime& now);
