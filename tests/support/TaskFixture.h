#pragma once
// Work items for tests: saved in the program folder's store (install the fake crontab first).

#include "platform/tasks/TaskTrigger.h"
#include "platform/win/SystemErrors.h"

#include <QString>

// A daily trigger at the moment's date and minute.
TASK_TRIGGER DailyTrigger(const QDate& begin, const QTime& start);

// Saves an item that starts the application with the parameters, with the trigger when one is
// given; the result of the first step that failed, or of Save.
HRESULT SaveTestTask(const QString& name, const QString& application, const QString& parameters = {},
                     const TASK_TRIGGER* trigger = nullptr);

// Waits until the item's last start has ended; false when it still runs after the time.
bool WaitForTaskEnd(const QString& name, int ms = 120000);
// The item's application as saved, empty when there is no such item.
QString TaskApplication(const QString& name);
