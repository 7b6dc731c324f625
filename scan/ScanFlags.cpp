/*
 * Lets one thread pause the scan worker at its next stop test, then release it to go on or end.
 */
#include "scan/ScanFlags.h"

#include <condition_variable>
#include <mutex>

std::atomic<bool> g_bStopScan{false};
std::atomic<int> g_bStopCredentialPrompt{0};

namespace {
std::atomic<bool> g_held{false};
std::mutex g_holdLock;
std::condition_variable g_holdChanged;
} // namespace

bool IsScanStopped()
{
    if (g_held.load(std::memory_order_acquire)) {
        std::unique_lock<std::mutex> lock(g_holdLock);
        g_holdChanged.wait(lock, [] { return !g_held.load(); });
    }
    return g_bStopScan.load(std::memory_order_acquire);
}

void HoldScanWorker()
{
    std::lock_guard<std::mutex> lock(g_holdLock);
    g_held = true;
}

void ReleaseScanWorker()
{
    {
        std::lock_guard<std::mutex> lock(g_holdLock);
        // Changed under the lock, so a worker between its test and its wait cannot miss the
        // wake-up.
        g_held = false;
    }
    g_holdChanged.notify_all();
}
