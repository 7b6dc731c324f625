/*
 * Defines the two shared flags with their starting values: nothing cancelled, no worker running.
 */
#include "data/CancelFlag.h"

std::atomic<bool> g_bCancelRequested{false};
std::atomic<int> g_bWorkerDone{1};
