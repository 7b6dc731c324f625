#pragma once
// g_bCancelRequested: the program-wide cancel flag of queries and report builders. Only the
// main frame sets it (the wait dialog's Cancel); it is cleared when a query or report starts
// and read between rows by the record-set readers, from any thread.
//
// g_bWorkerDone: 1 once the frame's last started query worker has finished; each worker
// clears it when it starts and sets it when it ends (the traffic tree query also sets it when
// its query ends).

#include <atomic>

extern std::atomic<bool> g_bCancelRequested;
extern std::atomic<int> g_bWorkerDone;
