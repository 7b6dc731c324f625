#pragma once
// g_bCancelRequested: the program-wide cancel flag of queries and report builders. Only the
// main frame sets it (the wait dialog's Cancel); it is cleared when a query or report starts
// and read between rows by the record-set readers, from any thread.

#include <atomic>

extern std::atomic<bool> g_bCancelRequested;
