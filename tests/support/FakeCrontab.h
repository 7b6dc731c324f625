#pragma once
// A crontab for tests: the setting "TaskCrontabCommand" of the test's program folder names a
// small program that keeps the table in the file crontab.txt beside it, so saving a work item
// never touches the user's real crontab. Like a translated cron it says that a user has no table
// in the user's language, English only in the C locale.

#include "support/TestHome.h"

#include <QString>

// Installs the fake command in the program folder; returns the path of its table file.
QString InstallFakeCrontab(const TestHome& home);
// The table's lines (empty when there is no table).
QStringList FakeCrontabLines(const TestHome& home);
