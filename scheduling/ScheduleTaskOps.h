#pragma once
// What the Schedule tab does with one task, by the name shown in its list. Each operation opens
// the task store itself and shows its own failures in the product message box.

#include "platform/win/SystemErrors.h"

#include <QString>

class QWidget;

// The task's property pages (task, schedule, settings) over the parent; changes are saved by
// the pages. 0 when the pages were shown, 1 when the task could not be opened.
int ShowTaskProperties(const QString& name, QWidget* parent);
// Ends a running task first, then deletes it. 1 when deleted, 0 otherwise.
int DeleteScheduleTask(const QString& name);
// The status code, with text set to "Ready", "Running", "" (has not run) or "Not Scheduled"
// (other statuses leave it as it was); the failing HRESULT when the task cannot be read
// (0x80070002 when it is gone).
HRESULT GetTaskStatusText(const QString& name, QString& text);
// True when the task was started, or ended.
bool RunScheduleTask(const QString& name);
bool TerminateScheduleTask(const QString& name);
