#pragma once
// The files of the work-item store: <name>.job holds the item as its creator saved it,
// <name>.state what its runs left (last start, the running process). Both are JSON written
// whole through a temporary file and renamed, mode 0600, in a folder of mode 0700. The exit
// code of the last start that ended is in <name>.exit, written by that start's watcher.

#include "platform/tasks/TaskProcess.h"
#include "platform/tasks/TaskTrigger.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Work-item flags.
constexpr DWORD TASK_FLAG_INTERACTIVE = 0x1;
constexpr DWORD TASK_FLAG_DISABLED = 0x4;
constexpr DWORD TASK_FLAG_DONT_START_IF_ON_BATTERIES = 0x40;
constexpr DWORD TASK_FLAG_KILL_IF_GOING_ON_BATTERIES = 0x80;

struct WorkItemData
{
    QString strApplication;
    QString strParameters;
    QString strWorkingDirectory;
    QString strComment;
    QString strCreator;
    QString strAccountName;
    DWORD dwFlags = 0;
    QList<TASK_TRIGGER> triggers;
};

struct WorkItemState
{
    QDateTime lastRun;          // invalid when it never ran
    ProcessIdentity process;    // of the last start; pid 0 when none was recorded
};

// The extension of item files, as the enumeration returns the names.
QString WorkItemExtension(); // ".job"

// The name without ".job"; empty when it cannot name a file of the store (empty, a separator,
// a leading dot, a control character).
QString WorkItemBaseName(const QString& name);

// The name of the item file that holds the name, matched without regard to case; empty when
// there is none.
QString FindWorkItem(const QString& storeFolder, const QString& baseName);
// Every item's name with ".job", in name order without regard to case.
QStringList ListWorkItems(const QString& storeFolder);

QString WorkItemPath(const QString& storeFolder, const QString& baseName);
QString WorkItemStatePath(const QString& storeFolder, const QString& baseName);
// Where the watcher of a start records its exit code (<name>.exit, see StartDetachedProcess).
QString WorkItemExitPath(const QString& storeFolder, const QString& baseName);

// Reading and writing; false when the file cannot be read, parsed or written.
bool ReadWorkItem(const QString& path, WorkItemData& item);
bool WriteWorkItem(const QString& path, const WorkItemData& item);
WorkItemState ReadWorkItemState(const QString& path);
bool WriteWorkItemState(const QString& path, const WorkItemState& state);

// Why the launcher may not start what a file or folder holds or names, in words: empty when it
// is the current user's and nobody else may write it. `what` names it ("the task file"), the
// text says who else may write it or whose it is ("the task file /p/Tasks/x.job can be written
// by its group").
QString WhyNotPrivateToUser(const QString& what, const QString& path);

// Whether one of the item's triggers is a logon trigger.
bool HasLogonTrigger(const WorkItemData& item);

// The next start of the item after the moment, over all its time triggers; none when the item
// is disabled or no trigger fires again.
std::optional<QDateTime> NextItemRunTime(const WorkItemData& item, const QDateTime& after);
