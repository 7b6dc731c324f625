#pragma once
// The flags the scan shares with other threads, and the stop test of the scan code.
//
// g_bStopScan is set by the scan dialog's stop question; every scan step tests it through
// IsScanStopped(). While the question is open the dialog holds the worker: the worker waits
// inside IsScanStopped() until the question is answered, so a "No" loses nothing and a "Yes"
// takes effect at the very test where the worker stood.

#include "data/CancelFlag.h"

#include <atomic>

extern std::atomic<bool> g_bStopScan;
// Ends the credential-prompt filler (there is none on this platform; kept for the callers).
extern std::atomic<int> g_bStopCredentialPrompt;

// The scan code's stop test. Waits while the worker is held.
bool IsScanStopped();

// Called on the GUI thread around the stop question.
void HoldScanWorker();
void ReleaseScanWorker();
