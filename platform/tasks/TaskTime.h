#pragma once
// Task times as the schedule list and the status pane show them.

#include "platform/win/SystemTime.h"

#include <QString>

// Appends month/day/year without leading zeros, a blank and the 12-hour time: two-digit hour
// and minute, the seconds only when not 0, " AM" or " PM". 5 March 2024 14:07:00 gives
// "3/5/2024 02:07 PM".
QString& FormatTaskTime(const SYSTEMTIME& time, QString& out);
