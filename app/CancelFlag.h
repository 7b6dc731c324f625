#pragma once
// The program-wide cancel flag of queries and report builders: set only by the main frame
// (the wait dialog's Cancel), cleared when a report starts, read between rows.

#include "platform/win/WinTypes.h"

#include <atomic>

extern std::atomic<BYTE> g_bCancelRequested;
